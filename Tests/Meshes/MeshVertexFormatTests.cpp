/*
 * Checks how a mesh vertex layout becomes the vertex declaration a draw uses, and that the buffers
 * bound for the draw agree with it. The tests build layouts with Layout, turn results into strings
 * with Describe and compare those. They cover the placing of appended and default streams, the
 * cache of declarations in each format, the sharing of formats by the manager, and the default
 * buffers added for channels the mesh lacks. The fixture fixes which channels have a default
 * stream, and the expected slots depend on that.
 */
#include <gtest/gtest.h>

#include <string>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
const uint32_t kPos = 1u << kShaderChannelVertex;
const uint32_t kNormal = 1u << kShaderChannelNormal;
const uint32_t kColor = 1u << kShaderChannelColor;
const uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
const uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
const uint32_t kTangent = 1u << kShaderChannelTangent;
// Bits 3 to 6, the four texture coordinate sets.
const uint32_t kAllUV = 0x78;

// Descriptors as built-in geometry declares them.
DefaultMeshVertexFormat gTestColoredFormat(0x0D);
// Bits 0 to 3 and 7: position, normal, colour, the first texture set and tangent. The 0x0D above
// is the same without normal and tangent.
DefaultMeshVertexFormat gTestLitFormat(0x8F);

// Builds a layout from pairs of channel index and placement. Channels not listed keep their
// default state, which Describe skips as invalid.
VertexChannelsInfo Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
{
    VertexChannelsInfo info;
    for (const auto& c : channels)
        info.channels[c.first] = c.second;
    return info;
}

// Writes each valid channel as index:stream/offset/format, an x, the dimension and a space. So
// "3:0/12/0x2 " is channel 3 in stream 0 at byte 12 with format 0 and two components; the 0x is
// not a hex prefix.
std::string Describe(const VertexChannelsInfo& info)
{
    std::string out;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        const ChannelInfo& c = info.channels[i];
        if (!c.IsValid())
            continue;
        out += std::to_string(i) + ":" + std::to_string(c.stream) + "/" + std::to_string(c.offset) + "/" +
               std::to_string(c.format) + "x" + std::to_string(c.dimension) + " ";
    }
    return out;
}

class MeshVertexFormatTest : public gfxtest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        // Set after the base SetUp and before any format is used, since the placement of missing
        // channels is worked out from these caps.
        GetGraphicsCaps().defaultStreamChannels = kNormal | kColor | kTangent;
    }
    int DeclarationsCreated() const { return (int)m_Device->CallsNamed("CreateVertexDeclaration").size(); }
};

TEST_F(MeshVertexFormatTest, DeclarationChannelsPlaceAppendedTexCoordAndDefaultStreams)
{
    const VertexChannelsInfo posUV = Layout({{kShaderChannelVertex, {0, 0, kVertexFormatFloat32, 3}},
                                             {kShaderChannelTexCoord0, {0, 12, kVertexFormatFloat32, 2}}});
    const VertexChannelsInfo twoStreams = Layout({{kShaderChannelTexCoord1, {0, 0, kVertexFormatFloat32, 2}},
                                                  {kShaderChannelTangent, {1, 0, kVertexFormatFloat32, 4}}});
    const MeshVertexFormat base(1, posUV, false);
    const MeshVertexFormat appended(2, twoStreams, false);
    EXPECT_EQ(1, base.GetUsedStreamCount());
    EXPECT_EQ(2, appended.GetUsedStreamCount());
    // A layout without channels still counts as one stream.
    EXPECT_EQ(1, MeshVertexFormat(3, VertexChannelsInfo(), false).GetUsedStreamCount());

    const struct
    {
        const char* name;
        uint32_t mask;
        const MeshVertexFormat* appended;
        const char* expected;
    } kCases[] = {
        // Appended streams follow ours; the colour default stream comes after both.
        {"appended", kPos | kColor | kUV1 | kTangent, &appended, "0:0/0/0x3 2:3/0/2x4 4:1/0/0x2 7:2/0/0x4 "},
        // Missing sets read the last present one.
        {"tex coords", kAllUV, nullptr, "3:0/12/0x2 4:0/12/0x2 5:0/12/0x2 6:0/12/0x2 "},
        // Colour in slot 0 at offset 0; normal and tangent share slot 1 at 0 and 4.
        {"defaults", kPos | kNormal | kColor | kTangent, nullptr, "0:0/0/0x3 1:1/0/2x4 2:2/0/2x4 7:1/4/2x4 "},
        {"colour only", kColor, nullptr, "2:1/0/2x4 "},
    };
    // In the first case base uses one stream, so appended streams 0 and 1 become 1 and 2, and the
    // default colour lands in 3. Without an appended format the defaults start at 1.
    for (const auto& c : kCases)
        EXPECT_EQ(c.expected, Describe(base.BuildDeclarationChannels(c.mask, c.appended))) << c.name;

    // Without a default stream a missing channel is simply left out.
    GetGraphicsCaps().defaultStreamChannels = 0;
    // The same base object now gives another result, so the caps are read when the channels are
    // built, not when the format is made.
    EXPECT_EQ("0:0/0/0x3 ", Describe(base.BuildDeclarationChannels(kPos | kNormal | kColor, nullptr)));
}

TEST_F(MeshVertexFormatTest, DeclarationsAreCachedPerAppendedFormatAndEffectiveMask)
{
    const VertexChannelsInfo pos = Layout({{kShaderChannelVertex, {0, 0, kVertexFormatFloat32, 3}}});
    MeshVertexFormat format(1, pos, false);
    MeshVertexFormat other(7, Layout({{kShaderChannelTexCoord1, {0, 0, kVertexFormatFloat32, 2}}}), false);

    VertexDeclaration* plain = format.GetVertexDeclaration(kPos);
    ASSERT_NE(nullptr, plain);
    // 0x100 is no channel: 0x01 and 0x101 share the entry.
    EXPECT_EQ(plain, format.GetVertexDeclaration(kPos | 0x100));
    EXPECT_EQ(1u, format.GetCachedDeclarationCount());
    // The same mask with another appended format is a separate entry, even though the channels
    // come out equal to those of plain.
    VertexDeclaration* withOther = format.GetVertexDeclaration(kPos, &other);
    EXPECT_EQ(2u, format.GetCachedDeclarationCount());
    EXPECT_EQ(withOther, format.GetVertexDeclaration(kPos, &other));
    // Sorted insertion: a smaller key after a larger one is still found.
    format.GetVertexDeclaration(kPos | kColor);
    EXPECT_EQ(plain, format.GetVertexDeclaration(kPos));
    EXPECT_EQ(withOther, format.GetVertexDeclaration(kPos, &other));
    EXPECT_EQ(3u, format.GetCachedDeclarationCount());

    const RecordingVertexDeclaration* recorded = static_cast<RecordingVertexDeclaration*>(withOther);
    EXPECT_EQ("0:0/0/0x3 ", Describe(recorded->channels)) << "a texture set not requested stays out";

    // A new device: the old device's declarations are gone and never handed out again.
    RecreateDevice();
    // Counted after the new device is in place, so the difference covers only the request below.
    // The pointers plain and withOther belong to the old device and are not used from here on.
    const int before = DeclarationsCreated();
    VertexDeclaration* fresh = format.GetVertexDeclaration(kPos);
    EXPECT_EQ(before + 1, DeclarationsCreated());
    // The three entries made for the old device were dropped before this one was added.
    EXPECT_EQ(1u, format.GetCachedDeclarationCount());
    EXPECT_EQ("0:0/0/0x3 ", Describe(static_cast<RecordingVertexDeclaration*>(fresh)->channels));
}

TEST_F(MeshVertexFormatTest, ManagerSharesOneFormatPerLayoutAndBindsDefaults)
{
    MeshVertexFormatManager manager;
    const VertexChannelsInfo pos = Layout({{kShaderChannelVertex, {0, 0, kVertexFormatFloat32, 3}}});
    MeshVertexFormat* first = manager.GetMeshVertexFormat(pos);
    MeshVertexFormat* colored = manager.GetDefault(0x0D);
    EXPECT_EQ(first, manager.GetMeshVertexFormat(pos));
    // IDs count up from 1 in order of creation, and asking for a known layout uses up none.
    EXPECT_EQ(1u, first->GetFormatID());
    EXPECT_EQ(2u, colored->GetFormatID());
    EXPECT_EQ(colored, manager.GetDefault(0x0D));
    EXPECT_EQ(2u, manager.GetFormatCount());
    // The default layout is packed into one stream: 12 bytes of position, 4 of colour, then the
    // texture coordinates at 16.
    EXPECT_EQ("0:0/0/0x3 2:0/12/2x4 3:0/16/0x2 ", Describe(colored->GetChannelsInfo()));

    colored->GetVertexDeclaration(0x0D);
    EXPECT_EQ(1u, colored->GetCachedDeclarationCount());
    manager.ReleaseAll();
    // ReleaseAll empties the declaration cache but keeps the format object, so colored can still
    // be asked.
    EXPECT_EQ(0u, colored->GetCachedDeclarationCount());

    // Start-up: the runtime statics make the global manager, graphics start-up binds descriptors.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    MeshVertexFormatManager* global = GetMeshVertexFormatManager();
    ASSERT_NE(nullptr, global);
    InitializeMeshVertexFormatManager();
    // The file-scope descriptors hold the very formats the global manager returns for their masks,
    // so the pointers can be compared.
    EXPECT_EQ(global->GetDefault(0x0D), gTestColoredFormat.GetVertexFormat());
    EXPECT_EQ(global->GetDefault(0x8F), gTestLitFormat.GetVertexFormat());
    EXPECT_EQ(0x8Fu, gTestLitFormat.GetVertexFormat()->GetAvailableChannels());
    EXPECT_LE(DefaultMeshVertexFormat::GetRegisteredCount(), (int)DefaultMeshVertexFormat::kMaxRegistered);
}

TEST_F(MeshVertexFormatTest, DefaultStreamsLandWhereTheDeclarationReadsThem)
{
    const VertexChannelsInfo pos = Layout({{kShaderChannelVertex, {0, 0, kVertexFormatFloat32, 3}}});
    MeshVertexFormat format(1, pos, false);
    const uint32_t required = kPos | kNormal | kColor | kTangent | kUV0;
    const VertexChannelsInfo declared = format.BuildDeclarationChannels(required, nullptr);

    MeshBuffers buffers = {};
    GfxBuffer* own = m_Device->CreateVertexBuffer();
    buffers.vertexStreams[0] = {own, 12};
    buffers.vertexStreamCount = 1;
    DrawBuffersRange range = {};
    // The default buffers must cover every index the draw can reach: 2 + 3 + 5 = 10 vertices, the
    // count used in the lookups below.
    range.baseVertex = 2;
    range.firstVertex = 3;
    range.vertexCount = 5;
    AddDefaultStreamsToMeshBuffers(*m_Device, buffers, range, required, format.GetAvailableChannels());
    // The mesh's own stream, one shared by normal and tangent, and one for colour.
    ASSERT_EQ(3, buffers.vertexStreamCount) << "each slot once, texture sets have no default";
    // The slot is taken from the declaration, so a change in the slot order of only one of the two
    // functions fails here.
    EXPECT_EQ(m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, 10),
              buffers.vertexStreams[declared.channels[kShaderChannelNormal].stream].buffer);
    EXPECT_EQ(m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, 10),
              buffers.vertexStreams[declared.channels[kShaderChannelColor].stream].buffer);
    EXPECT_EQ(declared.channels[kShaderChannelNormal].stream, declared.channels[kShaderChannelTangent].stream);
    // Two 4-byte values a vertex; normal reads the first and tangent the second.
    EXPECT_EQ(8u, buffers.vertexStreams[1].stride);
    EXPECT_EQ(8u, buffers.vertexStreams[2].stride);
    // The vertex count covers base + first + count.
    EXPECT_GE(buffers.vertexStreams[1].buffer->GetBufferSize(), 10u * 8u);

    // A full record takes no more streams.
    MeshBuffers full = {};
    full.vertexStreamCount = MeshBuffers::kMaxStreams;
    // This overload takes a plain vertex count. The missing normal would need one more slot, and
    // the count must stay at the limit.
    AddDefaultStreamsToMeshBuffers(*m_Device, full, 4, kNormal, 0);
    EXPECT_EQ(MeshBuffers::kMaxStreams, full.vertexStreamCount);
    // Only the buffer the test created is deleted here; the default ones came from the device.
    m_Device->DeleteBuffer(own);
}
} // namespace
