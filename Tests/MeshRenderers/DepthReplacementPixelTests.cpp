// The depth pass and the shader-replacement pass over mesh renderers' nodes on llvmpipe. An
// orthographic camera at (0, 0, -5) looks along +z at quads in the z = 0 plane; the pixel where a
// quad lands follows from the camera's view (x and y from -1 to 1 over the 64 x 64 screen). Our test
// shaders are written in the engine's shader source form with GLSL ES programs.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DepthAndReplacementPass.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "MeshRendererTestSupport.h"
#include "Support/BuiltinDepthShaders.h"
#include "Support/ShaderAssetWriter.h"


// The node's previous matrix, in a rare record from store when it has none (a node without one has
// not moved).
static Matrix4x4f& PreviousMatrixOf(RenderNode& node, std::deque<RenderNodeRareRecord>& store)
{
    if (node.rareRecord == nullptr)
    {
        store.emplace_back();
        RenderNodeRareRecord& record = store.back();
        record.reflectionProbeBounds = node.rendererData.transformInfo.worldAABB;
        record.lightProbeCoordinates = kNoLightProbeCoordinates;
        record.lightmapST[0] = record.lightmapST[1] = kNoLightmapST;
        record.explicitLightProbeIndex = -1;
        node.rareRecord = &record;
    }
    return node.rareRecord->prevWorldMatrix;
}

namespace DepthReplacementPixelTests
{
const int kSize = 64;

// Position through the object's matrices, one constant colour. The owner's name keeps programs of
// different tests apart in the device's program cache, which outlives a test's device.
std::string ColourProgram(const char* colour, const char* owner = "")
{
    return std::string("// ") + owner + "\n" +
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(" +
           colour + "); }\n#endif\n";
}

// The whole screen at clip depth 0.5, one colour.
std::string FarPlaneProgram(const char* colour)
{
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.5, 1.0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = vec4(") +
           colour + "); }\n#endif\n";
}

// The whole screen showing the red channel of "_CameraDepthTexture" as grey.
const char* const kShowDepthProgram = "varying highp vec2 uv;\n"
                                      "#ifdef VERTEX\n"
                                      "attribute vec4 _glesVertex;\n"
                                      "void main() { uv = _glesVertex.xy; gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "uniform highp sampler2D _CameraDepthTexture;\n"
                                      "void main() { highp float d = texture2D(_CameraDepthTexture, uv).r; gl_FragColor = vec4(d, d, d, 1.0); }\n"
                                      "#endif\n";

std::string PassText(int program, const char* tags, const char* state)
{
    const std::string index = std::to_string(program);
    return std::string("  Pass {\n") + (tags ? tags : "") + "\n    Cull Off\n" + (state ? state : "") +
           "\n    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " +
           index + " } }\n    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " + index +
           " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n  }\n";
}

class DepthReplacementPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    DepthReplacementPixelTest() : HeadlessGLESTest(kSize, kSize) {}

    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_Texture();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
        RegisterClass_Renderer();
        RegisterClass_LODGroup();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Mesh();
        RegisterClass_MeshFilter();
        RegisterClass_MeshRenderer();
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        Object::CallPostInitializeClass();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        InitializeMeshVertexFormatManager();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
        RenderTexture::SetBackbufferActive();
        m_Scene = OSTRA_NEW(SharedRendererScene, kMemTempJobAlloc)();
    }
    void TearDown() override
    {
        if (m_Scene != nullptr)
        {
            m_Scene->queue.Cleanup();
            m_Scene->Release();
        }
        if (GetRenderManagerPtr() != nullptr)
            GetRenderManager().SetCurrentCamera(nullptr);
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManager().Cleanup();
            RenderBufferManager::CleanupRenderBufferManager();
        }
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        MeshRendererTestSupport::CleanupMeshRendererClasses();
        // The vertex declarations belong to this test's device.
        if (MeshVertexFormatManager* formats = GetMeshVertexFormatManager())
            formats->ReleaseAll();
        RenderTextureMap::Cleanup();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    template<class T>
    T* Produce(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // A shader loaded from its stored form, program i of the blob being programs[i].
    Shader* LoadShader(const char* name, const std::string& source, const std::vector<std::string>& programs)
    {
        TestSupport::StoredShader stored;
        stored.name = name;
        stored.script = source.c_str();
        stored.baked = true;
        std::vector<std::string> pieces;
        for (const std::string& program : programs)
            pieces.push_back(TestSupport::MakeGlslProgramPiece(program, {{0, 0}}));
        stored.SetPrograms(pieces);
        return LoadStoredShader(stored);
    }
    Shader* LoadStoredShader(TestSupport::StoredShader& stored)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = Produce<Shader>(kClassID_Shader);
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoad(0);
        EXPECT_TRUE(shader->IsSupported()) << stored.name.c_str();
        return shader;
    }
    // An object shader: a red forward pass and a shadow-caster pass, under the sub-shader tags.
    Shader* ObjectShader(const char* name, const char* subShaderTags)
    {
        const std::string source = std::string("Shader \"") + name + "\" {\nSubShader {\n  Tags { " + subShaderTags + " }\n" +
                                   PassText(0, nullptr, nullptr) +
                                   PassText(1, "    Tags { \"LightMode\"=\"ShadowCaster\" }", nullptr) + "}\nFallback Off\n}\n";
        return LoadShader(name, source, {ColourProgram("1.0, 0.0, 0.0, 1.0", name), ColourProgram("0.0, 0.0, 0.0, 1.0", name)});
    }
    Material* MaterialOn(Shader* shader)
    {
        Material* material = Produce<Material>(kClassID_Material);
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return material;
    }

    // A quad over x0..x1, y0..y1 in the z = 0 plane with one material, its transform moved by z.
    MeshRenderer* Quad(float x0, float x1, float y0, float y1, Material* material, float z = 0.0f)
    {
        Mesh* mesh = Produce<Mesh>(kClassID_Mesh);
        mesh->AwakeFromLoad(4);
        const Vector3f corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        mesh->SetVertices(corners, 4);
        // Facing the camera, which looks along +z.
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        mesh->SetNormals(normals, 4);
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        GameObject* go = Produce<GameObject>(kClassID_GameObject);
        go->Reset();
        Transform* transform = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        MeshFilter* filter = Produce<MeshFilter>(kClassID_MeshFilter);
        GameObject::AddComponentInternal(*go, *filter);
        MeshRenderer* renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
        GameObject::AddComponentInternal(*go, *renderer);
        go->Activate();
        renderer->AwakeFromLoad(0);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        if (z != 0.0f)
            transform->SetPosition(Vector3f(0, 0, z));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        m_Renderers.push_back(renderer);
        return renderer;
    }

    // The orthographic camera the passes draw for, made current, its matrices in the device.
    Camera* MakeCamera(float nearPlane = 0.3f, float farPlane = 1000.0f)
    {
        GameObject* go = Produce<GameObject>(kClassID_GameObject);
        go->Reset();
        Transform* t = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(Vector3f(0, 0, -5), Quaternionf(0, 0, 0, 1));
        Camera* camera = Produce<Camera>(kClassID_Camera);
        go->AddComponentInternal(camera);
        camera->Reset();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetAspect(1.0f);
        camera->SetNear(nearPlane);
        camera->SetFar(farPlane);
        go->Activate();
        camera->AwakeFromLoad(0);
        GetRenderManager().SetCurrentCamera(camera);
        m_Device->SetProjectionMatrix(camera->GetProjectionMatrix());
        m_Device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        return camera;
    }
    void FlattenScene()
    {
        AddRenderersToRenderNodeQueue(m_Renderers.data(), (unsigned)m_Renderers.size(), m_Scene->queue);
        ASSERT_EQ(m_Renderers.size(), m_Scene->queue.GetNodeCount());
    }
    // The pixel column or row of a world coordinate between -1 and 1.
    static int ToPixel(float world) { return (int)((world + 1.0f) * 0.5f * kSize); }

    std::vector<int> m_Objects;
    std::vector<BaseRenderer*> m_Renderers;
    SharedRendererScene* m_Scene = nullptr;
};

struct ExpectedQuad
{
    float x0, x1, y0, y1;
    realdraw::Pixel colour;
};

// Every pixel inside a quad has its colour, every other pixel the background; a pixel within one
// pixel of a quad's edge is not judged (a round trip through a texture may move an edge by part of
// a pixel).
std::string CheckQuads(const std::vector<uint8_t>& pixels, const std::vector<ExpectedQuad>& quads, realdraw::Pixel background)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float wx = (x + 0.5f) / kSize * 2.0f - 1.0f, wy = (y + 0.5f) / kSize * 2.0f - 1.0f;
            realdraw::Pixel want = background;
            bool edge = false;
            for (const ExpectedQuad& q : quads)
            {
                const float margin = 2.0f / kSize;
                const bool inside = wx > q.x0 && wx < q.x1 && wy > q.y0 && wy < q.y1;
                const bool near = wx > q.x0 - margin && wx < q.x1 + margin && wy > q.y0 - margin && wy < q.y1 + margin;
                const bool deepInside = wx > q.x0 + margin && wx < q.x1 - margin && wy > q.y0 + margin && wy < q.y1 - margin;
                if (near && !deepInside)
                    edge = true;
                if (inside)
                    want = q.colour;
            }
            if (edge)
                continue;
            const realdraw::Pixel got = realdraw::At(pixels, kSize, x, y);
            if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 || std::abs(got.b - want.b) > 2)
                return std::to_string(x) + "," + std::to_string(y) + ": got " + std::to_string(got.r) + " " +
                       std::to_string(got.g) + " " + std::to_string(got.b);
        }
    return "";
}

// Three objects tagged "Opaque", "Other" and "Transparent"; the replacement shader has sub-shaders for
// the first two only (green, blue): the third object is not drawn at all.
TEST_F(DepthReplacementPixelTest, TheReplacementPassDrawsOnlyObjectsWhoseTagValueTheReplacementHas)
{
    Shader* opaque = ObjectShader("Test/TagOpaque", "\"RenderType\"=\"Opaque\"");
    Shader* other = ObjectShader("Test/TagOther", "\"RenderType\"=\"Other\"");
    Shader* transparent = ObjectShader("Test/TagTransparent", "\"RenderType\"=\"Transparent\"");
    const std::string replacementSource =
        "Shader \"Test/Replacement\" {\nSubShader {\n  Tags { \"RenderType\"=\"Opaque\" }\n" + PassText(0, nullptr, "ZTest Always") +
        "}\nSubShader {\n  Tags { \"RenderType\"=\"Other\" }\n" + PassText(1, nullptr, "ZTest Always") + "}\nFallback Off\n}\n";
    Shader* replacement =
        LoadShader("Test/Replacement", replacementSource, {ColourProgram("0.0, 1.0, 0.0, 1.0"), ColourProgram("0.0, 0.0, 1.0, 1.0")});
    Quad(-0.9f, -0.4f, -0.5f, 0.5f, MaterialOn(opaque));
    Quad(-0.25f, 0.25f, -0.5f, 0.5f, MaterialOn(other));
    Quad(0.4f, 0.9f, -0.5f, 0.5f, MaterialOn(transparent));
    FlattenScene();
    MakeCamera();

    m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderSceneShaderReplacement(*m_Scene, replacement, "RenderType", *g_SharedPassContext);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    EXPECT_EQ("", CheckQuads(pixels, {{-0.9f, -0.4f, -0.5f, 0.5f, {0, 255, 0, 255}}, {-0.25f, 0.25f, -0.5f, 0.5f, {0, 0, 255, 255}}},
                             {0, 0, 0, 255}));

    // Without a tag every object draws with sub-shader 0.
    m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderSceneShaderReplacement(*m_Scene, replacement, "", *g_SharedPassContext);
    const std::vector<uint8_t> untagged = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    const realdraw::Pixel green = {0, 255, 0, 255};
    EXPECT_EQ("", CheckQuads(untagged, {{-0.9f, -0.4f, -0.5f, 0.5f, green}, {-0.25f, 0.25f, -0.5f, 0.5f, green}, {0.4f, 0.9f, -0.5f, 0.5f, green}},
                             {0, 0, 0, 255}));
    // A null replacement shader draws nothing and does not crash.
    RenderSceneShaderReplacement(*m_Scene, nullptr, "RenderType", *g_SharedPassContext);
}

// The depth pass writes the depth of opaque objects only: a red plane drawn afterwards behind them
// (depth test less-or-equal) shows everywhere except over the opaque quad and the transparent quad
// whose custom queue makes it opaque.
TEST_F(DepthReplacementPixelTest, TheDepthPassWritesTheDepthOfOpaqueObjectsOnly)
{
    Shader* opaque = ObjectShader("Test/DepthOpaque", "\"RenderType\"=\"Opaque\"");
    Shader* transparent = ObjectShader("Test/DepthTransparent", "\"Queue\"=\"Transparent\"");
    Quad(-0.9f, -0.4f, -0.5f, 0.5f, MaterialOn(opaque));
    Quad(-0.25f, 0.25f, -0.5f, 0.5f, MaterialOn(transparent));
    Material* madeOpaque = MaterialOn(transparent);
    madeOpaque->SetCustomRenderQueue(2000);
    Quad(0.4f, 0.9f, -0.5f, 0.5f, madeOpaque);
    // A shadows-only renderer is left out of the depth texture.
    Quad(-0.9f, 0.9f, 0.7f, 0.9f, MaterialOn(opaque))->SetCastShadows(kShadowCastingShadowsOnly);
    FlattenScene();
    MakeCamera();
    Shader* plane = LoadShader("Test/FarPlane", "Shader \"Test/FarPlane\" {\nSubShader {\n" + PassText(0, nullptr, "ZWrite Off ZTest LEqual") + "}\n}\n",
                               {FarPlaneProgram("1.0, 0.0, 0.0, 1.0")});
    Material* planeMaterial = MaterialOn(plane);

    m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    RenderSceneDepthPass(*m_Scene, ShaderReplaceData(), false, *g_SharedPassContext);
    m_Device->Clear(1u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const ChannelAssigns* channels = planeMaterial->SetPass(0, *g_SharedPassContext);
    ASSERT_NE(nullptr, channels);
    GraphicsHelper::DrawQuad(*m_Device, channels, false, RectT<float>(0, 0, 1, 1));
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    const realdraw::Pixel black = {0, 0, 0, 255};
    EXPECT_EQ("", CheckQuads(pixels, {{-0.9f, -0.4f, -0.5f, 0.5f, black}, {0.4f, 0.9f, -0.5f, 0.5f, black}}, {255, 0, 0, 255}));
}
// The depth pass into a depth texture, as a camera makes its depth texture: read back through a
// shader, each pixel holds the depth of the nearest opaque quad there (orthographic, so linear in
// the distance between the near plane 1 and the far plane 10), and 1 where nothing is.
TEST_F(DepthReplacementPixelTest, TheDepthTextureReadBackHoldsTheDepthOfTheScene)
{
    Shader* opaque = ObjectShader("Test/DepthTextureOpaque", "\"RenderType\"=\"Opaque\"");
    Quad(-0.9f, 0.1f, -0.5f, 0.5f, MaterialOn(opaque));
    // Two units further away, partly behind the first quad.
    Quad(-0.3f, 0.9f, -0.5f, 0.5f, MaterialOn(opaque), 2.0f);
    FlattenScene();
    MakeCamera(1.0f, 10.0f);
    Shader* show = LoadShader("Test/ShowDepth", "Shader \"Test/ShowDepth\" {\nSubShader {\n" + PassText(0, nullptr, "ZWrite Off ZTest Always") + "}\n}\n",
                              {kShowDepthProgram});
    Material* showMaterial = MaterialOn(show);

    RenderTexture* depth = GetRenderBufferManager().GetTempBuffer(kSize, kSize, kDepthFormat24, kRTFormatDepth, 0, 1);
    ASSERT_NE(nullptr, depth);
    depth->SetFilterMode(0);
    ASSERT_TRUE(depth->Create());
    RenderTexture::SetActive(depth);
    m_Device->Clear(7u, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    RenderSceneDepthPass(*m_Scene, ShaderReplaceData(), false, *g_SharedPassContext);
    RenderTexture::SetBackbufferActive();
    m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
    depth->SetGlobalProperty(ShaderPropertySheet::FastPropertyName("_CameraDepthTexture"), *g_SharedPassContext);
    m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const ChannelAssigns* channels = showMaterial->SetPass(0, *g_SharedPassContext);
    ASSERT_NE(nullptr, channels);
    GraphicsHelper::DrawQuad(*m_Device, channels, false, RectT<float>(0, 0, 1, 1));
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    GetRenderBufferManager().ReleaseTempBuffer(depth);

    auto grey = [](float distance) {
        const int v = (int)((distance - 1.0f) / 9.0f * 255.0f + 0.5f);
        return realdraw::Pixel{v, v, v, 255};
    };
    EXPECT_EQ("", CheckQuads(pixels, {{-0.3f, 0.9f, -0.5f, 0.5f, grey(7.0f)}, {-0.9f, 0.1f, -0.5f, 0.5f, grey(5.0f)}}, {255, 255, 255, 255}));
}
// A full-screen pass at depth 0 of one colour (the camera passes of the motion-vector shader).
std::string ScreenProgram(const char* colour)
{
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "void main() { gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = vec4(") +
           colour + "); }\n#endif\n";
}

// The whole screen showing the two channels of "_CameraMotionVectorsTexture" as red and green.
const char* const kShowMotionProgram = "varying highp vec2 uv;\n"
                                       "#ifdef VERTEX\n"
                                       "attribute vec4 _glesVertex;\n"
                                       "void main() { uv = _glesVertex.xy; gl_Position = vec4(_glesVertex.xy * 2.0 - 1.0, 0.0, 1.0); }\n"
                                       "#endif\n"
                                       "#ifdef FRAGMENT\n"
                                       "uniform highp sampler2D _CameraMotionVectorsTexture;\n"
                                       "void main() { highp vec4 m = texture2D(_CameraMotionVectorsTexture, uv); gl_FragColor = vec4(m.r, m.g, 0.0, 1.0); }\n"
                                       "#endif\n";

class MotionVectorPixelTest : public DepthReplacementPixelTest
{
protected:
    void SetUp() override
    {
        DepthReplacementPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Settings = Produce<GraphicsSettings>(kClassID_GraphicsSettings);
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Settings);
        // Pass 0 draws objects (red and green), pass 1 the camera sharing the target's depth (red),
        // pass 2 the camera with the texture's own depth (green).
        const std::string source =
            "Shader \"Test/MotionVectors\" {\nSubShader {\n" + PassText(0, "    Tags { \"LightMode\"=\"MotionVectors\" }", "ZTest Always") +
            PassText(1, nullptr, "ZTest Always ZWrite Off") + PassText(2, nullptr, "ZTest Always ZWrite Off") + "}\nFallback Off\n}\n";
        m_MotionShader = LoadShader("Test/MotionVectors", source,
                                    {ColourProgram("1.0, 1.0, 0.0, 1.0", "motion"), ScreenProgram("1.0, 0.0, 0.0, 1.0"),
                                     ScreenProgram("0.0, 1.0, 0.0, 1.0")});
        m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = ShaderRef(m_MotionShader->GetInstanceID());
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
        DepthReplacementPixelTest::TearDown();
    }

    // One camera render's motion step over the scene's nodes as opaque objects; whether it published
    // the motion texture. The texture stays bound to the pass context until cleanup.
    bool RunMotionStep(Camera& camera, std::vector<uint8_t>* shown)
    {
        g_SharedPassContext->properties.Clear(false);
        RenderLoop* loop = CreateRenderLoop(camera);
        InitializeRenderLoopContext(&camera, *m_Scene, loop);
        loop->PrepareFrame(false, false);
        for (unsigned i = 0; i < m_Scene->queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = m_Scene->queue.GetNode(i);
            RenderObjectData object = RenderObjectData();
            object.shader = node.materials[0].sharedMaterialData->shader;
            object.materialInstanceID = node.materials[0].sharedMaterialData->materialInstanceID;
            object.nodeIndex = (int32_t)i;
            object.queue = 2000;
            loop->context->opaqueObjects.push_back(object);
        }
        m_Device->Clear(7u, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // The camera's rectangle, as the render loop has it when the step runs.
        m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize - 8));
        DoMotionVectorRenderLoop(*loop->context);
        const RectT<int> viewport = m_Device->GetViewport();
        EXPECT_TRUE(viewport.x == 0 && viewport.y == 0 && viewport.width == kSize && viewport.height == kSize - 8)
            << "the viewport is the camera's again";
        m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
        const ShaderPropertySheet::FastPropertyName name("_CameraMotionVectorsTexture");
        const bool published = g_SharedPassContext->properties.FindPropertyOffset(name, ShaderPropertySheet::kShaderPropTexture) >= 0;
        if (published && shown != nullptr)
        {
            RenderTexture::SetBackbufferActive();
            m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
            Shader* show = LoadShader("Test/ShowMotion", "Shader \"Test/ShowMotion\" {\nSubShader {\n" + PassText(0, nullptr, "ZWrite Off ZTest Always") + "}\n}\n",
                                      {kShowMotionProgram});
            const ChannelAssigns* channels = MaterialOn(show)->SetPass(0, *g_SharedPassContext);
            EXPECT_NE(nullptr, channels);
            if (channels != nullptr)
                GraphicsHelper::DrawQuad(*m_Device, channels, false, RectT<float>(0, 0, 1, 1));
            *shown = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
        }
        CleanupAfterRenderLoop(*loop);
        DeleteRenderLoop(loop);
        g_SharedPassContext->properties.Clear(false);
        return published;
    }

    GraphicsSettings* m_Settings = nullptr;
    Shader* m_MotionShader = nullptr;
};

// Only depth and motion vectors together (mode 5, or 7) publish "_CameraMotionVectorsTexture". On the
// screen the camera pass with its own depth (green) covers the texture; the quad that moved since
// the last frame is drawn over it with the object pass (red and green), the static one is not.
TEST_F(MotionVectorPixelTest, OnlyDepthWithMotionVectorsPublishesTheMotionTexture)
{
    if (!GetGraphicsCaps().supportsRenderTextureFormat[13])
        GTEST_SKIP() << "no two-channel half-float render textures at this level";
    ASSERT_TRUE(SupportsMotionVectors());
    Shader* opaque = ObjectShader("Test/MotionOpaque", "\"RenderType\"=\"Opaque\"");
    Quad(-0.9f, -0.4f, -0.5f, 0.5f, MaterialOn(opaque));
    Quad(0.4f, 0.9f, -0.5f, 0.5f, MaterialOn(opaque));
    FlattenScene();
    Camera* camera = MakeCamera();
    std::deque<RenderNodeRareRecord> records;
    for (unsigned i = 0; i < m_Scene->queue.GetNodeCount(); ++i)
    {
        RenderNode& node = m_Scene->queue.GetNode(i);
        PreviousMatrixOf(node, records) = node.rendererData.transformInfo.worldMatrix;
        node.rendererData.motionVectors = 1;
    }
    // The right quad was a little to the left last frame.
    PreviousMatrixOf(m_Scene->queue.GetNode(1), records).SetTranslate(Vector3f(-0.05f, 0, 0));

    const unsigned withoutMotion[] = {0, Camera::kDepthTextureDepth, Camera::kDepthTextureDepthNormals,
                                      Camera::kDepthTextureDepth | Camera::kDepthTextureDepthNormals};
    for (unsigned mode : withoutMotion)
    {
        camera->SetDepthTextureMode(mode);
        EXPECT_FALSE(RunMotionStep(*camera, nullptr)) << "mode " << mode;
    }
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors | Camera::kDepthTextureDepthNormals);
    EXPECT_TRUE(RunMotionStep(*camera, nullptr)) << "mode 7";

    camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors);
    std::vector<uint8_t> shown;
    ASSERT_TRUE(RunMotionStep(*camera, &shown)) << "mode 5";
    EXPECT_EQ("", CheckQuads(shown, {{0.4f, 0.9f, -0.5f, 0.5f, {255, 255, 0, 255}}}, {0, 255, 0, 255}));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << "the motion texture went back with the loop's buffers";

    // A built-in shader switched off, or one with fewer than three passes, gives no texture.
    m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = BuiltinShaderSettings::kDisabled;
    EXPECT_FALSE(SupportsMotionVectors());
    EXPECT_FALSE(RunMotionStep(*camera, nullptr));
    m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = BuiltinShaderSettings::kBuiltin;
    Shader* twoPasses = LoadShader("Test/TwoPassMotion",
                                   "Shader \"Test/TwoPassMotion\" {\nSubShader {\n" + PassText(0, "    Tags { \"LightMode\"=\"MotionVectors\" }", nullptr) +
                                       PassText(0, nullptr, nullptr) + "}\n}\n",
                                   {ColourProgram("1.0, 1.0, 0.0, 1.0", "two passes")});
    m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = ShaderRef(twoPasses->GetInstanceID());
    EXPECT_FALSE(RunMotionStep(*camera, nullptr));
}
// Our built-in depth-normals shader as the camera uses it: a quad facing the camera packs the normal
// pointing at the viewer (0.5, 0.5) and its linear depth, distance 5 over the far plane 10, as 0.5
// in two bytes (127, 128); elsewhere the camera's clear colour (0.5, 0.5, 1, 1) stays.
TEST_F(DepthReplacementPixelTest, TheBuiltinDepthNormalsShaderPacksNormalAndDepth)
{
    TestSupport::StoredShader stored = TestSupport::MakeBuiltinDepthNormalsShader();
    Shader* depthNormals = LoadStoredShader(stored);
    Quad(-0.5f, 0.5f, -0.5f, 0.5f, MaterialOn(ObjectShader("Test/DepthNormalsOpaque", "\"RenderType\"=\"Opaque\"")));
    Quad(0.6f, 0.9f, -0.5f, 0.5f, MaterialOn(ObjectShader("Test/DepthNormalsTransparent", "\"RenderType\"=\"Transparent\"")));
    FlattenScene();
    MakeCamera(1.0f, 10.0f);
    m_Device->GetBuiltinParamValues().SetVectorParam(kShaderVecProjectionParams, Vector4f(1.0f, 1.0f, 10.0f, 0.1f));

    m_Device->Clear(7u, ColorRGBAf(0.5f, 0.5f, 1, 1), 1.0f, 0);
    RenderSceneShaderReplacement(*m_Scene, depthNormals, "RenderType", *g_SharedPassContext);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    EXPECT_EQ("", CheckQuads(pixels, {{-0.5f, 0.5f, -0.5f, 0.5f, {128, 128, 127, 255}}}, {128, 128, 255, 255}));
    const realdraw::Pixel centre = realdraw::At(pixels, kSize, kSize / 2, kSize / 2);
    EXPECT_NEAR(128, centre.a, 2) << "the depth's second byte";
}

// Our built-in motion-vector shader: the camera does not move, so its pass writes no motion; the
// quad that was 0.05 to the left last frame moves 0.05 of the half-width 1 to the right, which is
// 0.025 in the texture's red channel (6 of 255).
TEST_F(MotionVectorPixelTest, TheBuiltinMotionVectorShaderWritesTheObjectsMotion)
{
    if (!GetGraphicsCaps().supportsRenderTextureFormat[13])
        GTEST_SKIP() << "no two-channel half-float render textures at this level";
    TestSupport::StoredShader stored = TestSupport::MakeBuiltinMotionVectorsShader();
    Shader* builtin = LoadStoredShader(stored);
    m_Settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = ShaderRef(builtin->GetInstanceID());
    Shader* opaque = ObjectShader("Test/BuiltinMotionOpaque", "\"RenderType\"=\"Opaque\"");
    Quad(-0.9f, -0.4f, -0.5f, 0.5f, MaterialOn(opaque));
    Quad(0.4f, 0.9f, -0.5f, 0.5f, MaterialOn(opaque));
    FlattenScene();
    Camera* camera = MakeCamera();
    camera->UpdatePreviousViewProjectionMatrix();
    std::deque<RenderNodeRareRecord> records;
    for (unsigned i = 0; i < m_Scene->queue.GetNodeCount(); ++i)
    {
        RenderNode& node = m_Scene->queue.GetNode(i);
        PreviousMatrixOf(node, records) = node.rendererData.transformInfo.worldMatrix;
        node.rendererData.motionVectors = 1;
    }
    PreviousMatrixOf(m_Scene->queue.GetNode(1), records).SetTranslate(Vector3f(-0.05f, 0, 0));
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors);
    std::vector<uint8_t> shown;
    ASSERT_TRUE(RunMotionStep(*camera, &shown));
    EXPECT_EQ("", CheckQuads(shown, {{0.4f, 0.9f, -0.5f, 0.5f, {6, 0, 0, 255}}}, {0, 0, 0, 255}));
}
// A camera drawing into a render texture without anti-aliasing: the motion texture takes the
// target's size and shares its depth, and the camera pass is pass 1 (red).
TEST_F(MotionVectorPixelTest, ATargetTextureWithoutAntiAliasingSharesItsDepthAndUsesPassOne)
{
    if (!GetGraphicsCaps().supportsRenderTextureFormat[13])
        GTEST_SKIP() << "no two-channel half-float render textures at this level";
    Quad(-0.9f, -0.4f, -0.5f, 0.5f, MaterialOn(ObjectShader("Test/TargetMotionOpaque", "\"RenderType\"=\"Opaque\"")));
    FlattenScene();
    // The quad has not moved: only the camera pass draws.
    std::deque<RenderNodeRareRecord> records;
    RenderNode& node = m_Scene->queue.GetNode(0);
    PreviousMatrixOf(node, records) = node.rendererData.transformInfo.worldMatrix;
    Camera* camera = MakeCamera();
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors);
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(kSize, kSize, kDepthFormat24, kRTFormatARGB32, 0, 0, 0, 1);
    ASSERT_NE(nullptr, target);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    camera->ApplyRenderTexture();
    ASSERT_EQ(target, camera->GetCurrentTargetTexture());
    std::vector<uint8_t> shown;
    ASSERT_TRUE(RunMotionStep(*camera, &shown));
    EXPECT_EQ("", CheckQuads(shown, {}, {255, 0, 0, 255}));
    camera->SetTargetTexture(nullptr);
    camera->ApplyRenderTexture();
    GetRenderBufferManager().ReleaseTempBuffer(target);
}
} // namespace DepthReplacementPixelTests
