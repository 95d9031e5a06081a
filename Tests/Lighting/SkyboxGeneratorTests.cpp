// The skybox buffers: the six-sided box and the tessellated sphere as uploaded, their formats, and
// how lost buffers are rebuilt and released.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LightingTestSupport.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"

namespace SkyboxGeneratorTestsSupport
{
using namespace LightingTestSupport;

// Runs against a recording device whose buffers keep the uploaded bytes and whose log counts
// calls, so geometry can be checked without drawing.
class SkyboxGeneratorTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        InitializeMeshVertexFormatManager();
    }
    // Returns a reference to the buffer's own storage. A test that loses or releases the buffer
    // must copy the bytes first.
    static const std::vector<uint8_t>& BytesOf(GfxBuffer* buffer)
    {
        return static_cast<RecordingGfxBuffer*>(buffer)->Bytes();
    }
};

// Mirrors the uploaded layout: 12 bytes of position, 4 of colour and 8 of texture coordinate, 24
// in all with no padding.
struct BoxVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
} // namespace SkyboxGeneratorTestsSupport

using namespace SkyboxGeneratorTestsSupport;

// The sphere is built once in a process; its count stays after a release. Whether anything was
// built before the first request is only seen in a process of its own (the suffix keeps the case
// out of whole-executable runs).
class SkyboxGeneratorOwnProcess : public SkyboxGeneratorTest
{
};

TEST_F(SkyboxGeneratorOwnProcess, NothingIsBuiltBeforeTheFirstRequest)
{
    // Must precede the buffer request, which is what builds the sphere and sets the count.
    EXPECT_EQ(0, SkyboxGenerator::GetCubemapSkyboxVertexCount());
    ASSERT_NE(nullptr, SkyboxGenerator::GetCubemapSkyboxVB());
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount());
}

TEST_F(SkyboxGeneratorTest, TheSphereIsBuiltOnFirstUseWithUnitDirections)
{
    GfxBuffer* sphere = SkyboxGenerator::GetCubemapSkyboxVB();
    ASSERT_NE(nullptr, sphere);
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount());
    const std::vector<uint8_t>& bytes = BytesOf(sphere);
    // 28 bytes per vertex: position 12, colour 4, direction 12. Checking the size first keeps the
    // copies below within the array.
    ASSERT_EQ(5040u * 28u, bytes.size());
    int nearHorizon = 0, nearPole = 0;
    for (size_t i = 0; i < 5040; ++i)
    {
        CubemapSkyboxVertex v;
        memcpy(&v, bytes.data() + i * 28, sizeof(v));
        EXPECT_NEAR(1.0f, Magnitude(v.position), 1e-5f) << i;
        EXPECT_EQ(v.position, v.texcoord) << i;
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v.color) << i;
        // On a unit sphere, the band with |y| below 0.2 and the two caps with |y| above 0.8 have
        // equal area, so evenly spread vertices would give similar counts. More than twice as many
        // in the band shows the extra density.
        nearHorizon += std::fabs(v.position.y) < 0.2f ? 1 : 0;
        nearPole += std::fabs(v.position.y) > 0.8f ? 1 : 0;
    }
    EXPECT_GT(nearHorizon, 2 * nearPole) << "the sphere is denser near the horizon";
    // The same buffer until it is lost or released.
    EXPECT_EQ(sphere, SkyboxGenerator::GetCubemapSkyboxVB());

    MeshVertexFormat* format = SkyboxGenerator::GetCubemapSkyboxVertexFormat();
    ASSERT_NE(nullptr, format);
    EXPECT_EQ(format, SkyboxGenerator::GetCubemapSkyboxVertexFormat());
    const VertexChannelsInfo& channels = format->GetChannelsInfo();
    // 13 is 1 + 4 + 8, so three channels are present, matching the three members of the vertex.
    EXPECT_EQ(13u, channels.GetChannelMask());
    EXPECT_EQ(3, channels.channels[kShaderChannelTexCoord0].dimension);
    // The direction follows 12 bytes of position and 4 of colour.
    EXPECT_EQ(16, channels.channels[kShaderChannelTexCoord0].offset);
}

TEST_F(SkyboxGeneratorTest, TheBoxHasSixFacesOfTwoTrianglesWithTheirCorners)
{
    GfxBuffer* box = SkyboxGenerator::GetSixFaceSkyboxVB();
    ASSERT_NE(nullptr, box);
    const std::vector<uint8_t>& bytes = BytesOf(box);
    // 6 faces * 6 vertices * 24 bytes = 864.
    ASSERT_EQ(864u, bytes.size());
    BoxVertex v[36];
    memcpy(v, bytes.data(), sizeof(v));
    struct Expect
    {
        int index;
        float x, y, z, u, v;
    };
    // The index is face * 6 + corner, with corners in the order TL, TR, BR, TL, BR, BL. Index 13
    // is 2 * 6 + 1, the top right of +X; index 26 is 4 * 6 + 2, the bottom right of +Y. In texture
    // coordinates v = 1 is the top edge.
    const Expect expected[] = {
        {0, -1, 1, 1, 0, 1},    // +Z TL
        {2, 1, -1, 1, 1, 0},    // +Z BR
        {5, -1, -1, 1, 0, 0},   // +Z BL (second triangle TL, BR, BL)
        {6, 1, 1, -1, 0, 1},    // -Z TL
        {13, 1, 1, -1, 1, 1},   // +X TR
        {23, -1, -1, -1, 0, 0}, // -X BL
        {26, 1, 1, 1, 1, 0},    // +Y BR
        {30, -1, -1, 1, 0, 1},  // -Y TL
        {35, -1, -1, -1, 0, 0}, // -Y BL
    };
    for (const Expect& e : expected)
    {
        EXPECT_EQ(e.x, v[e.index].x) << e.index;
        EXPECT_EQ(e.y, v[e.index].y) << e.index;
        EXPECT_EQ(e.z, v[e.index].z) << e.index;
        EXPECT_EQ(e.u, v[e.index].u) << e.index;
        EXPECT_EQ(e.v, v[e.index].v) << e.index;
        EXPECT_EQ(255, v[e.index].color[0]);
    }
    MeshVertexFormat* format = SkyboxGenerator::GetSixFaceSkyboxVertexFormat();
    ASSERT_NE(nullptr, format);
    EXPECT_EQ(13u, format->GetChannelsInfo().GetChannelMask());
}

TEST_F(SkyboxGeneratorTest, ALostBufferIsReplacedByOneWithTheSameContents)
{
    GfxBuffer* box = SkyboxGenerator::GetSixFaceSkyboxVB();
    GfxBuffer* sphere = SkyboxGenerator::GetCubemapSkyboxVB();
    // Copies, because the old buffers are deleted when replacements are made.
    const std::vector<uint8_t> boxBytes = BytesOf(box);
    const std::vector<uint8_t> sphereBytes = BytesOf(sphere);
    static_cast<RecordingGfxBuffer*>(box)->SetLost(true);
    static_cast<RecordingGfxBuffer*>(sphere)->SetLost(true);
    // Loss is noticed only on the next request, which deletes the old buffer and uploads the
    // contents again.
    GfxBuffer* newBox = SkyboxGenerator::GetSixFaceSkyboxVB();
    GfxBuffer* newSphere = SkyboxGenerator::GetCubemapSkyboxVB();
    EXPECT_FALSE(static_cast<RecordingGfxBuffer*>(newBox)->IsLost());
    EXPECT_EQ(boxBytes, BytesOf(newBox));
    EXPECT_EQ(sphereBytes, BytesOf(newSphere));
    // One deletion for the box and one for the sphere.
    EXPECT_EQ(2u, m_Device->CallsNamed("DeleteBuffer").size());
}

TEST_F(SkyboxGeneratorTest, ReleasingNeedsTheDevice)
{
    // Only the box is requested, so the later release has exactly one buffer to delete.
    GfxBuffer* box = SkyboxGenerator::GetSixFaceSkyboxVB();
    SetGfxDevice(nullptr);
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    SetGfxDevice(m_Device);
    EXPECT_EQ(box, SkyboxGenerator::GetSixFaceSkyboxVB()) << "without a device the buffers stay";
    // Clears the log so the count below covers this release alone.
    m_Device->ClearLog();
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    EXPECT_EQ(1u, m_Device->CallsNamed("DeleteBuffer").size());
    m_Device->ClearLog();
    EXPECT_NE(nullptr, SkyboxGenerator::GetSixFaceSkyboxVB());
    EXPECT_EQ(1u, m_Device->CallsNamed("CreateVertexBuffer").size()) << "made again on the next request";
}

// Needs no fixture, as these functions work on plain vertices without a device.
TEST(SkyboxGeometry, SubdividedVerticesStayOnTheSphere)
{
    CubemapSkyboxVertex a, b;
    a.position = a.texcoord = Vector3f(1, 0, 0);
    b.position = b.texcoord = Vector3f(0, 1, 0);
    // The plain midpoint (0.5, 0.5, 0) has length 0.7071; scaling it back to length 1 gives 0.7071
    // in both x and y.
    const CubemapSkyboxVertex mid = SkyboxGenerator::SubDivVert(a, b);
    EXPECT_NEAR(0.70710677f, mid.position.x, 1e-6f);
    EXPECT_NEAR(0.70710677f, mid.position.y, 1e-6f);
    EXPECT_EQ(mid.position, mid.texcoord);
    // With a null array the call still returns the full vertex count, so a caller can size its
    // storage first.
    EXPECT_EQ(5040, SkyboxGenerator::GenerateCubemapSkyboxVertices(nullptr, 0));
}
