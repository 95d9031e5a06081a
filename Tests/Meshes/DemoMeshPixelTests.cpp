// The demo tool's meshes, loaded from its shared assets and drawn by DrawUtil::DrawMesh on llvmpipe:
// every face the camera sees shows its colour at its centre; the corners keep the clear colour.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"

#ifdef OSTRA_DEMO_DATA_TOOL
namespace
{
const int kSize = 64;


class DemoMeshPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    DemoMeshPixelTest() : HeadlessGLESTest(kSize, kSize) {}

    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/demomeshXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        s_Dir = folder;
        ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + s_Dir + "/app' > /dev/null").c_str()));
    }
    static void TearDownTestSuite()
    {
        if (!s_Dir.empty() && system(("rm -rf '" + s_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << s_Dir;
    }
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        if (CreateFramedDevice(realgles::PixelTestLevel()) == nullptr)
            return;
        SetGfxDevice(m_Device);
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        Object::StaticInitialize();
        RegisterClass_Mesh();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            if (m_Program)
                gles::DeleteProgram(m_Device->GetApi(), m_Program);
            TestSupport::DeleteAllLiveObjects();
            CleanupPersistentManager();
            Object::CleanupAllClasses();
            Object::StaticDestroy();
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            SetGfxDevice(nullptr);
        }
        HeadlessGLESTest::TearDown();
    }
    Mesh* Load(int64_t pathID, const char* file = "sharedassets0.assets")
    {
        const std::string path = s_Dir + "/app/resources/Data/" + file;
        const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, pathID);
        return dynamic_cast<Mesh*>(ReadObjectFromPersistentManager(id));
    }
    // Draws the mesh with back faces culled (the meshes are convex, so no face seen hides another)
    // over a black clear and reads the frame back.
    std::vector<uint8_t> DrawCulled(Mesh& mesh, const ChannelAssigns& channels, const Matrix4x4f& matrix)
    {
        ApiGLES& api = m_Device->GetApi();
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{2, 0, 0.0f}));
        api.BindProgram(m_Program);
        api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, matrix.GetPtr());
        mesh.CreateMeshIfNeeded();
        DrawUtil::DrawMesh(channels, mesh, matrix, -1);
        std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
        EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        return pixels;
    }
    static std::string s_Dir;
    uint32_t m_Program = 0;
};
std::string DemoMeshPixelTest::s_Dir;

TEST_F(DemoMeshPixelTest, EachDemoMeshShowsItsFaceColours)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);

    // Turned so that three sides of the cube face the camera, small enough to leave the corners clear.
    Matrix4x4f matrix;
    QuaternionToMatrix(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f) * AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f),
                       matrix);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix.Get(r, c) *= 0.8f;

    struct Case
    {
        int64_t pathID;
        const char* name;
        int facesExpected; // at least this many faces seen well enough to check
    } cases[] = {{2, "DemoCube", 3}, {3, "DemoCubeCompressed", 3}, {4, "DemoCylinder", 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Mesh* mesh = Load(c.pathID);
        ASSERT_NE(nullptr, mesh);
        ASSERT_STREQ(c.name, mesh->GetName());
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");

        const std::vector<uint8_t> pixels = DrawCulled(*mesh, channels, matrix);

        for (int x : {0, kSize - 1})
            for (int y : {0, kSize - 1})
            {
                const realdraw::Pixel p = realdraw::At(pixels, kSize, x, y);
                EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 0) << x << "," << y;
            }

        // Each face is a quad of four vertices of one colour, two triangles; check the centre of
        // those that face the camera with a sizeable area.
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        int checked = 0;
        for (size_t t = 0; t + 6 <= triangles.size(); t += 6)
        {
            Vector3f screen[4];
            const uint32_t corners[4] = {triangles[t], triangles[t + 1], triangles[t + 2], triangles[t + 5]};
            Vector3f centre(0, 0, 0);
            for (int i = 0; i < 4; ++i)
            {
                screen[i] = matrix.MultiplyPoint3(mesh->GetVertexBegin()[corners[i]]);
                centre += screen[i] * 0.25f;
            }
            // The device's front faces wind clockwise on screen (the engine's space is left-handed).
            const float area = -Cross(screen[1] - screen[0], screen[2] - screen[0]).z;
            if (area < 0.08f)
                continue;
            ++checked;
            const int px = (int)((centre.x * 0.5f + 0.5f) * kSize), py = (int)((centre.y * 0.5f + 0.5f) * kSize);
            const ColorRGBA32 want = mesh->GetColorBegin()[corners[0]];
            const realdraw::Pixel got = realdraw::At(pixels, kSize, px, py);
            EXPECT_TRUE(std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
                << "face " << t / 6 << " at " << px << "," << py << ": " << got.r << " " << got.g << " " << got.b
                << " instead of " << (int)want.r << " " << (int)want.g << " " << (int)want.b;
        }
        EXPECT_GE(checked, c.facesExpected);
    }
}

// The round primitives GameObject.CreatePrimitive takes from the built-in resource file, drawn with
// their normals as colours, turned a quarter segment about y so that the centre of the target sees
// a column of vertices: the side is drawn (front faces survive back-face culling) in the colour of
// the normal facing the camera, and each shape ends where its size says.
TEST_F(DemoMeshPixelTest, TheBuiltinRoundPrimitivesDrawWithOutwardNormalsAtTheirSize)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompColor);

    const float scale = 0.5f;
    Matrix4x4f matrix;
    QuaternionToMatrix(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f * 0.75f), matrix);
    // The object-space normal that faces the camera (world -z).
    const Vector3f facing(-matrix.Get(2, 0), -matrix.Get(2, 1), -matrix.Get(2, 2));
    ASSERT_NEAR(0.7071f, facing.x, 1e-3f);
    ASSERT_NEAR(0.7071f, facing.z, 1e-3f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix.Get(r, c) *= scale;

    const struct
    {
        int64_t fileID;
        const char* name;
        float halfHeight;
    } cases[] = {{10207, "Sphere", 0.5f}, {10208, "Capsule", 1.0f}, {10206, "Cylinder", 1.0f}};
    const int centre = kSize / 2;
    const int halfWidthPixels = (int)(0.5f * scale * centre);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Mesh* mesh = Load(c.fileID, "Resources/ostra default resources");
        ASSERT_NE(nullptr, mesh);
        ASSERT_STREQ(c.name, mesh->GetName());
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");

        const std::vector<uint8_t> pixels = DrawCulled(*mesh, channels, matrix);

        // The pixel's centre lies half a pixel off the column, a few degrees round the shape; a normal
        // turned inwards, or a back face shown, would read black.
        const realdraw::Pixel middle = realdraw::At(pixels, kSize, centre, centre);
        const int want = (int)(facing.x * 255.0f + 0.5f);
        EXPECT_TRUE(std::abs(middle.r - want) <= 25 && middle.g <= 25 && std::abs(middle.b - want) <= 25)
            << middle.r << " " << middle.g << " " << middle.b << " instead of " << want << " 0 " << want;

        const int halfHeightPixels = (int)(c.halfHeight * scale * centre);
        struct Probe
        {
            int x, y;
            bool drawn;
        } probes[] = {{centre, centre + halfHeightPixels - 2, true},  {centre, centre - halfHeightPixels + 2, true},
                      {centre, centre + halfHeightPixels + 2, false}, {centre, centre - halfHeightPixels - 3, false},
                      {centre + halfWidthPixels - 2, centre, true},   {centre - halfWidthPixels + 2, centre, true},
                      {centre + halfWidthPixels + 2, centre, false},  {centre - halfWidthPixels - 3, centre, false}};
        for (const Probe& probe : probes)
        {
            const realdraw::Pixel p = realdraw::At(pixels, kSize, probe.x, probe.y);
            EXPECT_EQ(probe.drawn, p.r != 0 || p.g != 0 || p.b != 0)
                << probe.x << "," << probe.y << ": " << p.r << " " << p.g << " " << p.b;
        }
    }
}
} // namespace
#endif
