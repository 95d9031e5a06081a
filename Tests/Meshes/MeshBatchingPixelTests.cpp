// Ten cubes drawn as one dynamic batch on llvmpipe read back exactly the pixels of the same ten cubes
// drawn one by one with their world matrices.
#include <gtest/gtest.h>

#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBatching.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Support/LiveObjects.h"

namespace MeshBatchingPixelTestsSupport
{
// Width and height of the square target. A cube scaled by 0.125 is 0.25 wide in a clip space 2
// wide, which gives 12 pixels a side, or 144 pixels for each cube.
const int kBatchPixels = 96;


// A unit cube of 24 vertices, each face its own colour, 36 indices.
void BuildColouredCube(Mesh& mesh)
{
    // Corners lie at plus and minus 1, so the cube is 2 wide before CubeMatrix scales it. Corners
    // are repeated for each face because colour is stored per vertex, and a shared corner would
    // blend the colours of its faces.
    static const float kFaces[6][4][3] = {
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}}};
    static const ColorRGBA32 kColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                            {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colours;
    std::vector<uint16_t> indices;
    for (int f = 0; f < 6; ++f)
    {
        // Read before the four corners are added, so it is the index of the face's first vertex:
        // 0, 4, 8 and so on up to 20.
        const uint16_t base = (uint16_t)positions.size();
        for (int c = 0; c < 4; ++c)
        {
            positions.push_back(Vector3f(kFaces[f][c][0], kFaces[f][c][1], kFaces[f][c][2]));
            colours.push_back(kColours[f]);
        }
        // Splits the face along the diagonal from its first to its third corner. Face 1 gives 4,
        // 5, 6 and 4, 6, 7.
        const uint16_t quad[6] = {base, (uint16_t)(base + 1), (uint16_t)(base + 2), base, (uint16_t)(base + 2), (uint16_t)(base + 3)};
        indices.insert(indices.end(), quad, quad + 6);
    }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors(colours.data(), colours.size());
    mesh.SetIndices(indices.data(), (uint32_t)indices.size(), 0, kPrimitiveTriangles);
}

// Ten small cubes on a grid, turned a quarter about y so that no two are alike; every factor is a
// power of two, so the batch's CPU transform and the program's agree to the last bit.
Matrix4x4f CubeMatrix(int i)
{
    Matrix4x4f m = Matrix4x4f::identity;
    const float s = 0.125f;
    // Odd cubes are turned, so neighbours in a row show different faces. A batch that mixed up its
    // matrices would therefore change pixels.
    const bool turned = i % 2 == 1;
    m.m_Data[0] = turned ? 0.0f : s;
    m.m_Data[2] = turned ? -s : 0.0f;
    m.m_Data[5] = s;
    m.m_Data[8] = turned ? s : 0.0f;
    m.m_Data[10] = turned ? 0.0f : s;
    // Cube 7 lands in column 2 of the upper row, at x = 0 and y = 0.375. Centres are 0.375 apart
    // and cubes 0.25 wide, so there is a gap between them and the drawing order of the cubes
    // cannot affect the image.
    m.m_Data[12] = -0.75f + 0.375f * (float)(i % 5);
    m.m_Data[13] = i < 5 ? -0.375f : 0.375f;
    m.m_Data[14] = 0.0f;
    return m;
}
} // namespace MeshBatchingPixelTestsSupport
using namespace MeshBatchingPixelTestsSupport;

class MeshBatchingPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    MeshBatchingPixelTest() : HeadlessGLESTest(kBatchPixels, kBatchPixels) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        // Leaves without recording a failure; the test body then stops at its own check of
        // m_Device, and TearDown skips what was not started.
        if (CreateFramedDevice(realgles::PixelTestLevel()) == nullptr)
            return;
        // Installed globally because DrawUtil::DrawMesh takes no device argument, unlike
        // DrawDynamicBatch.
        SetGfxDevice(m_Device);
        // The runtime statics initialise once a process (ctest runs each case in its own process).
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        Object::StaticInitialize();
        RegisterClass_Mesh();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The program and the live objects are released while the device is still installed.
            // The base class tears down last, since this code still needs its device.
            if (m_Program)
                gles::DeleteProgram(m_Device->GetApi(), m_Program);
            TestSupport::DeleteAllLiveObjects();
            Object::CleanupAllClasses();
            Object::StaticDestroy();
            SetGfxDevice(nullptr);
        }
        HeadlessGLESTest::TearDown();
    }
    // Draws the ten cubes either way with the same clear, raster state, program and channels, and
    // returns the pixels. The two ways differ in who applies the world matrix: the program for
    // single draws, the batch on the CPU otherwise.
    std::vector<uint8_t> Draw(Mesh& cube, bool batched)
    {
        ApiGLES& api = m_Device->GetApi();
        // Clears to black, which is no face's colour, so the test can count any other pixel as
        // part of a cube.
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{2, 0, 0.0f}));
        api.BindProgram(m_Program);
        const GLint m = api.glGetUniformLocation(m_Program, "m");
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        if (batched)
        {
            // The vertices arrive in world space: the program's matrix stays the identity.
            api.glUniformMatrix4fv(m, 1, GL_FALSE, Matrix4x4f::identity.GetPtr());
            // The run and the draw both have to be given this same mask, or the run would be
            // accepted for other channels than those drawn.
            const uint32_t mask = WidenDynamicBatchChannels(channels.GetSourceMap());
            DynamicBatchCandidate candidate;
            candidate.data = &cube.GetSharedData();
            DynamicBatchRun run;
            // A non-fatal check, as the fatal ones need a function that returns void.
            EXPECT_TRUE(run.Start(candidate, mask, true));
            std::vector<DynamicBatchItem> items;
            for (int i = 0; i < 10; ++i)
            {
                // Start has already counted the first cube, so only the nine after it are added.
                // All ten still need an item with a matrix of their own.
                if (i > 0)
                {
                    EXPECT_TRUE(run.TryAdd(candidate));
                }
                items.push_back({const_cast<SharedMeshData*>(&cube.GetSharedData()), 0, CubeMatrix(i), false});
            }
            EXPECT_EQ(240u, run.GetVertexTotal());
            // Reset right before the draw, so the counters below hold this batch alone: 10 cubes
            // of 12 triangles make 120 primitives.
            m_Device->ResetFrameStats();
            m_Device->BeginFrameStats();
            DrawDynamicBatch(*m_Device, channels, mask, items.data(), 10, run.GetVertexTotal(), run.GetIndexTotal());
            EXPECT_EQ(1u, m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kDynamicBatches]);
            EXPECT_EQ(120u, m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kDynamicBatchedPrimitives]);
        }
        else
            for (int i = 0; i < 10; ++i)
            {
                const Matrix4x4f world = CubeMatrix(i);
                // The bound program reads its matrix from this uniform, so it has to be set before
                // each draw.
                api.glUniformMatrix4fv(m, 1, GL_FALSE, world.GetPtr());
                DrawUtil::DrawMesh(channels, cube, world, -1);
            }
        std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kBatchPixels, kBatchPixels);
        EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        return pixels;
    }
    uint32_t m_Program = 0;
};

TEST_F(MeshBatchingPixelTest, TenBatchedCubesReadBackThePixelsOfTenSingleDraws)
{
    ASSERT_NE(nullptr, m_Device);
    m_Program = realdraw::BuildMatrixVertexColorProgram(m_Device->GetApi());
    ASSERT_NE(0u, m_Program);
    Mesh* cube = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(cube);
    BuildColouredCube(*cube);
    // Done once before either draw, so both ways start from the same prepared mesh.
    cube->CreateMeshIfNeeded();
    const std::vector<uint8_t> single = Draw(*cube, false);
    const std::vector<uint8_t> batched = Draw(*cube, true);
    // The loops read both images at the same coordinates, so a shorter one has to stop the test.
    ASSERT_EQ(single.size(), batched.size());
    int coloured = 0, different = 0;
    for (int y = 0; y < kBatchPixels; ++y)
        for (int x = 0; x < kBatchPixels; ++x)
        {
            const realdraw::Pixel a = realdraw::At(single, kBatchPixels, x, y);
            const realdraw::Pixel b = realdraw::At(batched, kBatchPixels, x, y);
            coloured += (a.r | a.g | a.b) != 0 ? 1 : 0;
            different += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
        }
    // Guards against two equally black images passing as equal. The threshold is 360 pixels, while
    // ten whole cubes cover about 1440.
    EXPECT_GT(coloured, 10 * 36) << "every cube shows";
    EXPECT_EQ(0, different);
    // The middle of the first cube shows one of its faces' colours.
    const realdraw::Pixel centre = realdraw::At(batched, kBatchPixels, (int)((-0.75f * 0.5f + 0.5f) * kBatchPixels),
                                                (int)((-0.375f * 0.5f + 0.5f) * kBatchPixels));
    EXPECT_TRUE((centre.r == 0 || centre.r == 255) && (centre.g == 0 || centre.g == 255) && (centre.b == 0 || centre.b == 255) &&
                (centre.r | centre.g | centre.b) != 0)
        << centre.r << " " << centre.g << " " << centre.b;
}
