/*
 * Checks how vertex data places its channels in streams, converts them between formats, edits them
 * and reads them back from stored form. Small helpers reach a component through the channel's
 * stride iterator, so the value checks don't depend on the stream or offset a layout chose.
 * Conversions are started by resizing or copying with another channel layout, not by a call of
 * their own. The stored-form tests pass either real data or hand-built tables through RoundTrip
 * with several reader kinds, then inspect the resulting tables, bytes and log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/VertexData.h"
#include "Support/LogCapture.h"

using namespace MeshesTest;
using namespace VertexLayouts;

namespace
{
// The channel must be present and hold 32-bit floats, since a component is taken to be 4 bytes.
// Copying the bytes avoids any demand on alignment.
float FloatAt(const VertexDataInfo& info, int channel, uint32_t vertex, int component)
{
    float v;
    memcpy(&v, info.MakeStrideIterator<uint8_t>(channel, vertex).ptr + 4 * component, 4);
    return v;
}

// Writes the values one after another from the channel's first component. More values than the
// channel has components would run into whatever follows it in the vertex.
void SetFloats(VertexDataInfo& info, int channel, uint32_t vertex, std::initializer_list<float> values)
{
    uint8_t* p = info.MakeStrideIterator<uint8_t>(channel, vertex).ptr;
    for (float v : values)
    {
        memcpy(p, &v, 4);
        p += 4;
    }
}

// Mind the order: channels come before the count here, the reverse of Resize.
VertexData& MakeDefault(VertexData& data, uint32_t channels, uint32_t count)
{
    data.Resize(count, channels, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    return data;
}
} // namespace

TEST(VertexDataLayout, DefaultAndHotColdSplitLayouts)
{
    VertexData all;
    MakeDefault(all, kShaderChannelsAll, 10);
    EXPECT_EQ(76u, all.GetStream(0).stride);
    EXPECT_EQ(760u, all.GetDataSize());
    EXPECT_EQ(76u, all.GetVertexSize());
    // Position and normal take 12 bytes each, colour 4, the four uv sets 8 each and the tangent
    // 16, which adds up to the stride of 76.
    const int offsets[8] = {0, 12, 24, 28, 36, 44, 52, 60};
    for (int c = 0; c < 8; ++c)
    {
        EXPECT_EQ(offsets[c], all.GetChannel(c).offset) << kShaderChannelNames[c];
        EXPECT_EQ(0, all.GetChannel(c).stream);
    }
    EXPECT_EQ(1, all.GetActiveStreamCount());
    EXPECT_TRUE(all.IsDynamicBatchCompatible());

    VertexData split;
    const uint32_t channels = (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal) | (1 << kShaderChannelTangent) |
                              (1 << kShaderChannelColor) | (1 << kShaderChannelTexCoord0);
    split.Resize(3, channels, 0, kVertexStreamsSkinnedHotColdSplit, kVertexChannelsDefault);
    // Position, normal and tangent share stream 0: 12 + 12 + 16 = 40 bytes.
    EXPECT_EQ(40u, split.GetStream(0).stride);
    EXPECT_EQ(0u, split.GetStream(0).offset);
    EXPECT_EQ(12u, split.GetStream(1).stride);
    // Three vertices fill 120 bytes of stream 0, and the next stream starts at the rounded-up 128.
    EXPECT_EQ(128u, split.GetStream(1).offset);
    // Stream 1 adds 3 x 12 = 36 bytes to the 128; no padding follows the last stream.
    EXPECT_EQ(164u, split.GetDataSize());
    EXPECT_EQ(1, split.GetStreamIndex(kShaderChannelColor));
    // Offsets count from the start of the vertex within its own stream, so the uv comes right
    // after the 4 colour bytes.
    EXPECT_EQ(4, split.GetChannel(kShaderChannelTexCoord0).offset);
    EXPECT_EQ(24, split.GetChannel(kShaderChannelTangent).offset);
    EXPECT_EQ(-1, split.GetStreamIndex(kShaderChannelTexCoord1));
    StrideIterator<float> absent = split.MakeStrideIterator<float>(kShaderChannelTexCoord1);
    // The null pointer is the sign of an absent channel; the stride is not zero and does not
    // reveal it.
    EXPECT_EQ(nullptr, absent.ptr);
    EXPECT_EQ(1, absent.stride);

    // A stream layout that holds no stream for a requested channel drops it.
    VertexData dropped;
    // Each entry is the channel mask of one stream, so only bit 0, the position, has a home.
    VertexStreamsLayout onlyPosition = {{1, 0, 0, 0}};
    dropped.Resize(4, 0x3, 0, onlyPosition, kVertexChannelsDefault);
    EXPECT_EQ(1u, dropped.GetChannelMask());
    // Dimension 0 marks a channel as absent.
    EXPECT_EQ(0, dropped.GetChannel(kShaderChannelNormal).dimension);
}

TEST(VertexDataLayout, ResizeKeepsValuesAndFreesAtZero)
{
    VertexData data;
    MakeDefault(data, 1 << kShaderChannelVertex, 3);
    for (uint32_t v = 0; v < 3; ++v)
        SetFloats(data, kShaderChannelVertex, v, {float(v), 2.0f * v, 3.0f * v});
    // Only the normal is requested, yet the stride below is 24: the new mask is added to the
    // channels already there, and the positions move to the new layout.
    data.Resize(5, 1 << kShaderChannelNormal, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(24u, data.GetStream(0).stride);
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(2.0f * v, FloatAt(data, kShaderChannelVertex, v, 1));
        EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelNormal, v, 0));
    }
    // Vertices 3 and 4 are new and read as zero.
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 4, 2));

    // Same tables, more vertices: the block grows in place and the new part reads zero.
    data.Resize(8, 0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(2.0f, FloatAt(data, kShaderChannelVertex, 1, 1));
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 7, 0));

    data.Resize(0, 0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
    // A count of zero releases the block, and the data pointer goes back to null.
    EXPECT_EQ(nullptr, data.GetDataPtr());
}

TEST(VertexDataConversion, FormatPairs)
{
    // float32 {0.5, -2} into SNorm8 x 4: normal pads with zeros, position puts 127 in the fourth byte.
    for (int channel : {kShaderChannelNormal, kShaderChannelVertex})
    {
        VertexData source;
        // Starts from the default table and overrides one entry, so the source and the target
        // differ only in the channel under test.
        VertexChannelsLayout floats = kVertexChannelsDefault;
        floats.channels[channel] = {kVertexFormatFloat32, 2};
        source.Resize(1, 1u << channel, 0, kVertexStreamsDefault, floats);
        SetFloats(source, channel, 0, {0.5f, -2.0f});
        VertexChannelsLayout bytes = kVertexChannelsDefault;
        bytes.channels[channel] = {kVertexFormatSNorm8, 4};
        VertexData converted(source, 1u << channel, kVertexStreamsDefault, bytes);
        const int8_t* out = (const int8_t*)converted.MakeStrideIterator<uint8_t>(channel).ptr;
        // 0.5 x 127 = 63.5 is rounded to 64.
        EXPECT_EQ(64, out[0]);
        // -2 is clamped to -1 before scaling, and -1 is stored as -127, not -128.
        EXPECT_EQ(-127, out[1]);
        EXPECT_EQ(0, out[2]);
        // 127 stands for 1.0, so a position without a w gets w = 1 and other channels get 0.
        EXPECT_EQ(channel == kShaderChannelVertex ? 127 : 0, out[3]) << kShaderChannelNames[channel];
    }

    // UNorm8 colour to float32 x 4.
    VertexData colours;
    MakeDefault(colours, 1 << kShaderChannelColor, 1);
    const uint8_t rgba[4] = {255, 0, 128, 255};
    memcpy(colours.MakeStrideIterator<uint8_t>(kShaderChannelColor).ptr, rgba, 4);
    VertexChannelsLayout floatColour = kVertexChannelsDefault;
    floatColour.channels[kShaderChannelColor] = {kVertexFormatFloat32, 4};
    // Count and mask stay the same; the different format alone makes Resize convert the existing
    // values.
    colours.Resize(1, 1 << kShaderChannelColor, 0, kVertexStreamsDefault, floatColour);
    EXPECT_FLOAT_EQ(1.0f, FloatAt(colours, kShaderChannelColor, 0, 0));
    EXPECT_FLOAT_EQ(0.0f, FloatAt(colours, kShaderChannelColor, 0, 1));
    // 128 / 255 is about 0.50196.
    EXPECT_NEAR(0.50196f, FloatAt(colours, kShaderChannelColor, 0, 2), 1e-5);
    EXPECT_FLOAT_EQ(1.0f, FloatAt(colours, kShaderChannelColor, 0, 3));

    // float32 to half is not a supported pair: logged, and the channel stays zero.
    LogCapture log;
    VertexData positions;
    MakeDefault(positions, 1 << kShaderChannelVertex, 2);
    // Values other than zero, so that zeros after the resize prove that nothing was carried over.
    SetFloats(positions, kShaderChannelVertex, 1, {1.0f, 2.0f, 3.0f});
    VertexChannelsLayout halves = kVertexChannelsDefault;
    halves.channels[kShaderChannelVertex] = {kVertexFormatFloat16, 4};
    positions.Resize(2, 1 << kShaderChannelVertex, 0, kVertexStreamsDefault, halves);
    // The message comes once for the channel, although there are two vertices.
    EXPECT_EQ(1u, log.Count("Unsupported conversion of vertex formats"));
    uint16_t h[4];
    memcpy(h, positions.MakeStrideIterator<uint8_t>(kShaderChannelVertex, 1).ptr, 8);
    EXPECT_EQ(0, h[0] | h[1] | h[2] | h[3]);
}

// The cases cover one, negative zero, the smallest subnormal, a negative number, a value with
// mantissa bits and infinity. For 0x3555 the exponent is 13 - 15 = -2 and the mantissa 341 / 1024,
// so the result is 1.3330078125 / 4 = 0.333251953125.
TEST(VertexDataConversion, HalfToFloat)
{
    const struct
    {
        uint16_t half;
        float value;
    } cases[] = {{0x3C00, 1.0f}, {0x8000, -0.0f}, {0x0001, std::ldexp(1.0f, -24)}, {0xC000, -2.0f},
                 {0x3555, 0.333251953125f}, {0x7C00, std::numeric_limits<float>::infinity()}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value, HalfToFloat(c.half)) << std::hex << c.half;
        // -0.0f equals 0.0f in the comparison above, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(c.value), std::signbit(HalfToFloat(c.half))) << std::hex << c.half;
    }
    // NaN is unequal even to itself and so cannot be a row of the table.
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(VertexDataChannels, ClearRemapAndSwap)
{
    VertexData data;
    MakeDefault(data, (1 << kShaderChannelVertex) | (1 << kShaderChannelColor), 3);
    for (uint32_t v = 0; v < 3; ++v)
        SetFloats(data, kShaderChannelVertex, v, {float(v + 1), 0.0f, 0.0f});
    // Starts at vertex 1 and covers two vertices; vertex 0 must keep its value.
    ClearVertexDataChannels(1, 2, (1 << kShaderChannelVertex) | (1 << kShaderChannelColor), data);
    EXPECT_EQ(1.0f, FloatAt(data, kShaderChannelVertex, 0, 0));
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 1, 0));
    EXPECT_EQ(0u, *data.MakeStrideIterator<uint32_t>(kShaderChannelColor, 0));
    // Cleared colours become white, not zero. Vertex 0 lies outside the range and still has the
    // zero from Resize.
    EXPECT_EQ(0xFFFFFFFFu, *data.MakeStrideIterator<uint32_t>(kShaderChannelColor, 2));

    // Puts back a value the clear removed, so that the remap has something to tell apart.
    SetFloats(data, kShaderChannelVertex, 2, {3.0f, 0.0f, 0.0f});
    LogCapture log;
    // New vertex i is taken from old vertex indices[i]. Index 2 is used twice, the count grows
    // from 3 to 4, and 9 is outside the three old vertices.
    const uint32_t indices[4] = {2, 0, 9, 2};
    RemapVertexDataChannels(indices, 4, data);
    ASSERT_EQ(4u, data.GetVertexCount());
    EXPECT_EQ(3.0f, FloatAt(data, kShaderChannelVertex, 0, 0));
    EXPECT_EQ(1.0f, FloatAt(data, kShaderChannelVertex, 1, 0));
    // The bad index leaves a zeroed vertex in its place instead of shifting the later ones.
    EXPECT_EQ(0.0f, FloatAt(data, kShaderChannelVertex, 2, 0));
    EXPECT_EQ(3.0f, FloatAt(data, kShaderChannelVertex, 3, 0));
    EXPECT_EQ(2u, log.Count("Index out of range in RemapVertexDataChannels()")); // once per channel

    // Floats are reversed word by word, byte colours stay.
    const uint32_t colour = *data.MakeStrideIterator<uint32_t>(kShaderChannelColor, 0);
    data.SwapEndianess();
    // On a little-endian host the bytes of 3.0f lie as 00 00 40 40 in memory, so a reversed word
    // begins with 40 40.
    const uint8_t* p = data.MakeStrideIterator<uint8_t>(kShaderChannelVertex, 0).ptr;
    EXPECT_EQ(0x40, p[0]); // 3.0f is 0x40400000
    EXPECT_EQ(0x40, p[1]);
    EXPECT_EQ(colour, *data.MakeStrideIterator<uint32_t>(kShaderChannelColor, 0));
}

TEST(VertexDataStoredForm, RoundTripThroughEveryReader)
{
    VertexData source;
    // 0x87 is position, normal, colour and tangent. That gives two streams with a gap between
    // them, since 3 x 40 = 120 is rounded up to 128.
    source.Resize(3, 0x87, 0, kVertexStreamsSkinnedHotColdSplit, kVertexChannelsDefault);
    // The block is 128 + 3 x 4 = 140 bytes. A step of 7 repeats only after 256 bytes, so each byte
    // is distinct and a misplaced one is noticed, even in the gap.
    for (uint32_t i = 0; i < source.GetDataSize(); ++i)
        source.GetDataPtr()[i] = (uint8_t)(i * 7 + 1);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        VertexData back;
        RoundTrip(kind, source, back);
        ASSERT_EQ(source.GetDataSize(), back.GetDataSize()) << ReaderName(kind);
        // Compares raw bytes, because a float comparison would miss changed zero signs and fail on
        // NaN patterns.
        EXPECT_EQ(0, memcmp(source.GetDataPtr(), back.GetDataPtr(), source.GetDataSize())) << ReaderName(kind);
        EXPECT_EQ(0, memcmp(source.GetChannels(), back.GetChannels(), 8 * sizeof(ChannelInfo))) << ReaderName(kind);
        // The second stream has to land at its old place, or the block would be read with the
        // wrong offsets.
        EXPECT_EQ(128u, back.GetStream(1).offset) << ReaderName(kind);
        EXPECT_EQ(0x87u, back.GetChannelMask());
    }
}

TEST(VertexDataStoredForm, OlderChannelTables)
{
    // Six entries: position, normal, colour (dimension 1 in old data), uv0, uv1, tangent.
    StoredVertexData six;
    six.vertexCount = 2;
    // Bits 0, 2 and 5, where bit 5 is the tangent in the six-entry numbering.
    six.currentChannels = 0x25;
    // The fields are stream, offset, format and dimension. Position takes bytes 0 to 11, colour 12
    // to 15 and tangent 16 to 31, a stride of 32.
    six.channels = {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 12, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 16, 0, 4}};
    six.bytes.assign(2 * 32, 0xAB);
    // Zero entries: the mask (old tangent bit 5) with the default layouts.
    StoredVertexData none;
    none.vertexCount = 1;
    none.currentChannels = 0x23;
    none.bytes.assign(40, 0);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe})
    {
        VertexData a;
        RoundTrip(kind, six, a);
        // The tangent moves from bit 5 to bit 7.
        EXPECT_EQ((1u << 0) | (1u << 2) | (1u << 7), a.GetChannelMask()) << ReaderName(kind);
        // One packed colour is turned into its four byte components, with no change in size.
        EXPECT_EQ(4, a.GetChannel(kShaderChannelColor).dimension);
        EXPECT_EQ(4, a.GetChannel(kShaderChannelTangent).dimension);
        EXPECT_EQ(16, a.GetChannel(kShaderChannelTangent).offset);
        // The old tangent entry must be emptied, or slot 5 would appear as a channel in its own
        // right.
        EXPECT_EQ(0, a.GetChannel(5).dimension);
        EXPECT_EQ(64u, a.GetDataSize());

        VertexData b;
        RoundTrip(kind, none, b);
        // 0x23 becomes 0x83: bits 0 and 1 stay, and bit 5 moves to 7.
        EXPECT_EQ(0x83u, b.GetChannelMask()) << ReaderName(kind);
        EXPECT_EQ(3, b.GetChannel(kShaderChannelNormal).dimension);
        EXPECT_EQ(4, b.GetChannel(kShaderChannelTangent).dimension);
        // 12 + 12 + 16, so the default formats were filled in for the three channels.
        EXPECT_EQ(40u, b.GetStream(0).stride);
    }

    LogCapture log;
    StoredVertexData three;
    three.vertexCount = 1;
    three.currentChannels = 1;
    // Three is none of the table sizes accepted in these tests, which are 0, 6 and 8. It is
    // reported and no channel is taken over.
    three.channels = {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    VertexData c;
    RoundTrip(kStreamed, three, c);
    EXPECT_EQ(1u, log.Count("Unknown shader channel count"));
    EXPECT_EQ(0u, c.GetChannelMask());
}

TEST(VertexDataStoredForm, DamagedTablesLeaveEmptyData)
{
    // Two vertices with a position and a normal of three floats each: 2 x 24 = 48 bytes.
    auto valid = [] {
        StoredVertexData d;
        d.vertexCount = 2;
        d.currentChannels = 0x3;
        d.channels.assign(8, ChannelInfo{0, 0, 0, 0});
        d.channels[0] = {0, 0, 0, 3};
        d.channels[1] = {0, 12, 0, 3};
        d.bytes.assign(48, 1);
        return d;
    };
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*damage)(StoredVertexData&);
    } cases[] = {
        {"stream 7", [](StoredVertexData& d) { d.channels[1].stream = 7; }},
        {"stream 4", [](StoredVertexData& d) { d.channels[0].stream = 4; }},
        {"format 5", [](StoredVertexData& d) { d.channels[1].format = 5; }},
        {"dimension 200", [](StoredVertexData& d) { d.channels[1].dimension = 200; }},
        {"stride over 255", [](StoredVertexData& d) {
             for (int c = 0; c < 8; ++c)
                 d.channels[c] = {0, 0, kVertexFormatUInt32, 4}; // 8 x 16 bytes
         }},
        {"float after three colour bytes", [](StoredVertexData& d) {
             // Packed in order, position and normal end at 24 and three bytes more end at 27,
             // which would put the floats off a 4-byte boundary.
             d.channels[2] = {0, 0, kVertexFormatUNorm8, 3};
             d.channels[3] = {0, 0, kVertexFormatFloat32, 2};
             // Enlarged beyond what two such vertices need, so a lack of bytes is not the cause of
             // the refusal.
             d.bytes.assign(96, 1);
         }},
        {"stride not a multiple of a float", [](StoredVertexData& d) {
             // 24 + 1 = 25 bytes per vertex would leave the floats of the second vertex unaligned.
             d.channels[2] = {0, 0, kVertexFormatUNorm8, 1};
             d.bytes.assign(64, 1);
         }},
        {"data size short of the layout", [](StoredVertexData& d) { d.bytes.resize(47); }},
        {"huge vertex count", [](StoredVertexData& d) { d.vertexCount = 0x7FFFFFFF; }},
        // No channel makes a layout of 0 bytes, which any count would pass.
        {"vertices without a channel", [](StoredVertexData& d) {
             d.vertexCount = 0xFFFFFFFFu;
             d.currentChannels = 0;
             d.channels.assign(8, ChannelInfo{0, 0, 0, 0});
             d.bytes.clear();
         }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so that damage does not add up.
        StoredVertexData stored = valid();
        c.damage(stored);
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            // One capture per read, because the message must appear exactly once for each reader.
            LogCapture log;
            VertexData read;
            RoundTrip(kind, stored, read);
            EXPECT_EQ(1u, log.Count("Vertex data with an invalid channel layout")) << c.what << ", " << ReaderName(kind);
            EXPECT_EQ(0u, read.GetChannelMask()) << c.what;
            // Mask, count and pointer must all be empty together: a count left over without a
            // block would lead later code to read through null.
            EXPECT_EQ(0u, read.GetVertexCount()) << c.what;
            EXPECT_EQ(nullptr, read.GetDataPtr()) << c.what;
        }
    }
    // The undamaged form reads.
    StoredVertexData stored = valid();
    VertexData read;
    RoundTrip(kStreamed, stored, read);
    EXPECT_EQ(0x3u, read.GetChannelMask());
    EXPECT_EQ(48u, read.GetDataSize());
}

TEST(VertexDataStoredForm, TypeTreeNamesAndFlags)
{
    VertexData data;
    TypeTree tree;
    GenerateTypeTreeForValue(data, "Base", tree, kNoTransferInstructionFlags);
    TypeTreeIterator root = tree.Root();
    // The names in the order in which the fields are stored.
    const char* names[] = {"m_CurrentChannels", "m_VertexCount", "m_Channels", "m_DataSize"};
    int i = 0;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next(), ++i)
    {
        // Stops the test before a fifth child could index past the names.
        ASSERT_LT(i, 4);
        EXPECT_STREQ(names[i], child.Name().c_str());
        EXPECT_TRUE(child.GetNode()->m_MetaFlag & kInternalField) << names[i];
    }
    // Catches a missing field, which the loop alone would let through.
    EXPECT_EQ(4, i);
}
