// A camera's render loop on llvmpipe: mesh renderers with our own GLSL ES shaders are extracted into a
// shared scene and drawn by DoRenderLoop, and the frame is read back. The shaders ignore depth, so the
// pixel shows the object drawn last: opaque objects draw nearest first, transparent ones farthest
// first. Path 0 draws the vertex-lit passes, paths 2 and 3 log and draw only the transparent objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "RenderLoops/RenderLoopSceneFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Reflection/CubemapGPUFilters.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/BuiltinBlitShaders.h"
#include "Support/BuiltinCubeShaders.h"
#include "Support/ShaderAssetWriter.h"
#include "Shaders/BuiltinShaderTestSupport.h"

namespace RenderLoopPixelTests
{
const int kSize = 64;

// A pass painting _Color over the mesh; depth is neither tested nor written.
const char* const kColourProgram = "#ifdef VERTEX\n"
                                   "attribute vec4 _glesVertex;\n"
                                   "uniform highp mat4 glstate_matrix_mvp;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "uniform lowp vec4 _Color;\n"
                                   "void main() { gl_FragColor = _Color; }\n"
                                   "#endif\n";

// A pass of the light mode painting a fixed colour.
std::string FixedProgram(const char* colour)
{
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "void main() { gl_FragColor = vec4(") +
           colour + "); }\n#endif\n";
}

struct PassSpec
{
    const char* lightMode; // null: no tag
    std::string program;
};

std::string ShaderSource(const char* name, const char* subShaderTags, const std::vector<PassSpec>& passes)
{
    std::string text = std::string("Shader \"") + name + "\" {\n"
                       "Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) }\n"
                       "SubShader {\n  Tags { " + subShaderTags + " }\n";
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const std::string index = std::to_string(i);
        text += "  Pass {\n";
        if (passes[i].lightMode != nullptr)
            text += std::string("    Tags { \"LightMode\" = \"") + passes[i].lightMode + "\" }\n";
        text += "    ZTest Always\n    ZWrite Off\n    Cull Off\n"
                "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "  }\n";
    }
    return text + "}\nFallback Off\n}\n";
}

class RenderLoopPixelTest : public renderloopscene::RenderLoopSceneTest
{
protected:
    RenderLoopPixelTest() : RenderLoopSceneTest(kSize, kSize) {}

    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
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
        RegisterClass_Texture2D();
        RegisterClass_Cubemap();
        RegisterClass_ScriptMapper();
        RegisterClass_ReflectionProbe();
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
        InitializeRegisteredClasses();
        Object::CallPostInitializeClass();
        ReflectionProbes::InitializeClass(); // the render settings class makes it in the player
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        InitializeRenderTargets();
    }
    void TearDown() override
    {
        DestroySceneObjects();
        ReflectionProbes::CleanupClass();
        CleanupClassesAndDevice();
    }


    Shader* MakeShader(const char* name, const char* tags, const std::vector<PassSpec>& passes, bool bindVertex = true)
    {
        std::vector<std::string> programs;
        for (const PassSpec& pass : passes)
            programs.push_back(pass.program);
        return MakeShaderFromSource(name, ShaderSource(name, tags, passes), programs, bindVertex);
    }
    // Program i of the blob is `programs[i]`; bindVertex binds the position channel to the vertex input.
    Shader* MakeShaderFromSource(const char* name, const std::string& source, const std::vector<std::string>& programs,
                                 bool bindVertex = true)
    {
        TestSupport::StoredShader stored;
        stored.name = name;
        stored.script = source.c_str();
        stored.baked = true;
        std::vector<std::string> pieces;
        for (const std::string& program : programs)
            pieces.push_back(TestSupport::MakeGlslProgramPiece(program, bindVertex ? std::vector<std::pair<int, int> >{{0, 0}}
                                                                                   : std::vector<std::pair<int, int> >{}));
        stored.SetPrograms(pieces);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        // As the loader does: the threaded half, then the main thread's.
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        return shader;
    }
    Shader* CheckedShader(const char* name, const char* tags, const std::vector<PassSpec>& passes)
    {
        Shader* shader = MakeShader(name, tags, passes);
        EXPECT_TRUE(shader->IsSupported()) << name;
        return shader;
    }
    Shader* ColourShader(bool transparent)
    {
        return CheckedShader(transparent ? "Test/Transparent" : "Test/Opaque",
                          transparent ? "\"Queue\" = \"Transparent\"" : "\"Queue\" = \"Geometry\"",
                          {{"ForwardBase", kColourProgram}});
    }
    Material* MakeMaterial(Shader* shader, const ColorRGBAf& colour)
    {
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        material->SetColor(ZazovoDor::FastPropertyName("_Color"), colour);
        return material;
    }
    // A square of side 2 facing the camera, centred at (x, y) and z; null mesh: indices refused.
    MeshRenderer* MakeQuad(Material* material, float x, float y, float z, bool refuseMesh = false)
    {
        Mesh* mesh = New<Mesh>();
        mesh->AwakeFromLoad(4);
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(corners, 4);
        const uint16_t good[6] = {0, 1, 2, 0, 2, 3};
        const uint16_t bad[6] = {0, 1, 9, 0, 2, 3};
        EXPECT_EQ(!refuseMesh, mesh->SetIndices(refuseMesh ? bad : good, 6, 0, kPrimitiveTriangles));
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(kClassID_MeshFilter, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *filter);
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *renderer);
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(transform->GetInstanceID());
        m_Objects.push_back(filter->GetInstanceID());
        m_Objects.push_back(renderer->GetInstanceID());
        go->Activate();
        renderer->AwakeFromLoad(0);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        transform->SetPosition(Vector3f(x, y, z));
        m_Renderers.push_back(renderer);
        return renderer;
    }
    // At the origin's -z side looking along +z, clearing to black.
    Camera* MakeCamera()
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(Vector3f(0, 0, -10), Quaternionf(0, 0, 0, 1));
        go->AddComponentInternal(camera);
        camera->Reset();
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(t->GetInstanceID());
        m_Objects.push_back(camera->GetInstanceID());
        go->Activate();
        camera->AwakeFromLoad(0);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return camera;
    }

    // Extracts the renderers, runs the loop on the path and reads the frame back.
    std::vector<uint8_t> Render(Camera& camera, int path, Shader* replacement = nullptr, int replacementTag = -1)
    {
        SharedRendererScene* scene = OSTRA_NEW_ALIGNED(SharedRendererScene, kMemTempJobAlloc, 16)();
        std::vector<BaseRenderer*> renderers(m_Renderers.begin(), m_Renderers.end());
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), scene->queue);
        // As the culling's shared scene does: the frame's reflection probes, when the lighting answers.
        const CameraLightingServices* lighting = GetCameraLightingServices();
        if (lighting != nullptr && lighting->copyReflectionProbesContext != nullptr)
            lighting->copyReflectionProbesContext(scene->reflectionProbesContext);
        CullResults results;
        results.sceneCullParameters.renderPath = path;
        results.replacementShader = replacement;
        results.replacementTag = replacementTag;
        ShadowMapCache* cache = CreateShadowMapCache();
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(RectT<int>(0, 0, kSize, kSize));
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        // The camera clears before its loop; the opaque run clears again, paths 2 and 3 do not.
        device.Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        RenderLoop* loop = CreateRenderLoop(camera);
        InitializeRenderLoopContext(&camera, *scene, loop);
        EXPECT_TRUE(IsInitializedRenderLoop(*loop));
        m_Opaque = (int)loop->context->opaqueObjects.size();
        DoRenderLoop(*loop, (RenderingPath)path, results, *cache, false);
        m_Opaque = (int)loop->context->opaqueObjects.size();
        m_Transparent = (int)loop->context->transparentObjects.size();
        m_OpaqueObjects.assign(loop->context->opaqueObjects.begin(), loop->context->opaqueObjects.end());
        m_TransparentObjects.assign(loop->context->transparentObjects.begin(), loop->context->transparentObjects.end());
        CleanupAfterRenderLoop(*loop);
        EXPECT_FALSE(IsInitializedRenderLoop(*loop));
        DeleteRenderLoop(loop);
        DestroyShadowMapCache(cache);
        scene->queue.Cleanup();
        scene->Release();
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
        return pixels;
    }
    static realdraw::Pixel At(const std::vector<uint8_t>& pixels, int x, int y) { return realdraw::At(pixels, kSize, x, y); }
    static bool Is(const realdraw::Pixel& p, int r, int g, int b)
    {
        return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
    }

    std::vector<MeshRenderer*> m_Renderers;
    int m_Opaque = 0;
    int m_Transparent = 0;
    std::vector<RenderObjectData> m_OpaqueObjects;
    std::vector<RenderObjectData> m_TransparentObjects;
};

struct Coloured
{
    float z;
    int r, g, b;
};

TEST_F(RenderLoopPixelTest, OpaqueObjectsDrawNearestFirstTransparentOnesFarthestFirst)
{
    // Camera at z -10. Distances 1.5, 3 and 6 differ in the coarse key too, so the order does not
    // hang on the materials' identifiers. The input order is neither near-to-far nor far-to-near.
    // A higher sorting order comes before the distance: raised on the quad the distance puts first,
    // that quad draws last.
    const Coloured kQuads[] = {{-4.0f, 0, 0, 255}, {-8.5f, 255, 0, 0}, {-7.0f, 0, 255, 0}};
    for (int transparent = 0; transparent < 2; ++transparent)
        for (int raised = 0; raised < 2; ++raised)
        {
            Camera* camera = MakeCamera();
            Shader* shader = ColourShader(transparent != 0);
            m_Renderers.clear();
            std::vector<MeshRenderer*> quads;
            for (const Coloured& q : kQuads)
                quads.push_back(MakeQuad(MakeMaterial(shader, ColorRGBAf(q.r / 255.0f, q.g / 255.0f, q.b / 255.0f, 1)), 0, 0, q.z));
            // The pixel shows the last quad drawn: the farthest for opaque, the nearest for transparent.
            size_t last = 0, first = 0;
            for (size_t i = 0; i < quads.size(); ++i)
            {
                if (transparent ? kQuads[i].z < kQuads[last].z : kQuads[i].z > kQuads[last].z)
                    last = i;
                if (transparent ? kQuads[i].z > kQuads[first].z : kQuads[i].z < kQuads[first].z)
                    first = i;
            }
            if (raised)
            {
                quads[first]->SetSortingOrder(1);
                last = first;
            }
            const std::vector<uint8_t> pixels = Render(*camera, kRenderPathForward);
            const Coloured& expected = kQuads[last];
            const realdraw::Pixel centre = At(pixels, kSize / 2, kSize / 2);
            EXPECT_TRUE(Is(centre, expected.r, expected.g, expected.b))
                << (transparent ? "transparent" : "opaque") << (raised ? ", sorting order raised" : "") << ": " << centre.r
                << " " << centre.g << " " << centre.b;
            EXPECT_EQ(transparent ? 0 : 3, m_Opaque);
            EXPECT_EQ(transparent ? 3 : 0, m_Transparent);
        }
}

TEST_F(RenderLoopPixelTest, PathsTwoAndThreeLogAndDrawOnlyTheTransparentObjects)
{
    const struct
    {
        int path;
        const char* error;
        bool opaqueDrawn;
    } kPaths[] = {{kRenderPathForward, nullptr, true},
                  {kRenderPathPrePass, "Pre-pass rendering loop should never happen on this platform!", false},
                  {kRenderPathDeferred, "Deferred rendering loop should never happen on this platform!", false}};
    Shader* opaque = ColourShader(false);
    Shader* transparent = ColourShader(true);
    Camera* camera = MakeCamera();
    // Opaque red on the left, transparent green on the right, both well inside the view.
    MakeQuad(MakeMaterial(opaque, ColorRGBAf(1, 0, 0, 1)), -1.2f, 0, -6);
    MakeQuad(MakeMaterial(transparent, ColorRGBAf(0, 1, 0, 1)), 1.2f, 0, -6);
    for (const auto& p : kPaths)
    {
        LogCapture log;
        const std::vector<uint8_t> pixels = Render(*camera, p.path);
        const realdraw::Pixel left = At(pixels, kSize / 4, kSize / 2);
        const realdraw::Pixel right = At(pixels, kSize * 3 / 4, kSize / 2);
        EXPECT_TRUE(p.opaqueDrawn ? Is(left, 255, 0, 0) : Is(left, 0, 0, 0)) << "path " << p.path;
        EXPECT_TRUE(Is(right, 0, 255, 0)) << "path " << p.path;
        EXPECT_EQ(p.error != nullptr ? 1u : 0u, log.Count("rendering loop should never happen on this platform!"))
            << "path " << p.path;
        if (p.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(p.error)) << "path " << p.path;
        }
    }
}

TEST_F(RenderLoopPixelTest, VertexLitPathDrawsTheVertexPassesAndForwardTheBasePass)
{
    // One sub-shader serving both paths: "Vertex" yellow, "VertexLM" white, "ForwardBase" cyan.
    Shader* shader = MakeShader("Test/Both", "\"Queue\" = \"Geometry\"",
                                {{"Vertex", FixedProgram("1.0, 1.0, 0.0, 1.0")},
                                 {"VertexLM", FixedProgram("1.0, 1.0, 1.0, 1.0")},
                                 {"ForwardBase", FixedProgram("0.0, 1.0, 1.0, 1.0")}});
    Camera* camera = MakeCamera();
    Material* material = MakeMaterial(shader, ColorRGBAf(1, 1, 1, 1));
    MakeQuad(material, -1.2f, 0, -6);
    MeshRenderer* lightmapped = MakeQuad(material, 1.2f, 0, -6);
    lightmapped->SetLightmapIndexInt(0, kLightmapTypeStatic);
    const struct
    {
        int path;
        int left[3], right[3];
    } kCases[] = {{kRenderPathVertex, {255, 255, 0}, {255, 255, 255}},
                  {kRenderPathForward, {0, 255, 255}, {0, 255, 255}}};
    for (const auto& c : kCases)
    {
        const std::vector<uint8_t> pixels = Render(*camera, c.path);
        const realdraw::Pixel left = At(pixels, kSize / 4, kSize / 2);
        const realdraw::Pixel right = At(pixels, kSize * 3 / 4, kSize / 2);
        EXPECT_TRUE(Is(left, c.left[0], c.left[1], c.left[2])) << "path " << c.path << ": " << left.r << " " << left.g << " " << left.b;
        EXPECT_TRUE(Is(right, c.right[0], c.right[1], c.right[2])) << "path " << c.path << ": " << right.r << " " << right.g << " " << right.b;
    }
}

TEST_F(RenderLoopPixelTest, ANodeWithARefusedMeshDrawsNothingAndTheRestStillDraws)
{
    Shader* shader = ColourShader(false);
    Camera* camera = MakeCamera();
    MakeQuad(MakeMaterial(shader, ColorRGBAf(1, 0, 0, 1)), -1.2f, 0, -6, true);
    MakeQuad(MakeMaterial(shader, ColorRGBAf(0, 0, 1, 1)), 1.2f, 0, -6);
    const std::vector<uint8_t> pixels = Render(*camera, kRenderPathForward);
    EXPECT_TRUE(Is(At(pixels, kSize / 4, kSize / 2), 0, 0, 0));
    EXPECT_TRUE(Is(At(pixels, kSize * 3 / 4, kSize / 2), 0, 0, 255));
}

TEST_F(RenderLoopPixelTest, SubShaderChoiceUnderReplacement)
{
    const int renderType = shadertag::GetShaderTagID("RenderType");
    const int opaqueValue = shadertag::GetShaderTagID("Opaque");
    const int cutoutValue = shadertag::GetShaderTagID("Cutout");
    const int otherValue = shadertag::GetShaderTagID("Sky");
    Shader* opaque = MakeShader("Test/TaggedOpaque", "\"RenderType\" = \"Opaque\"", {{nullptr, kColourProgram}});
    Shader* untagged = MakeShader("Test/Untagged", "\"Queue\" = \"Geometry\"", {{nullptr, kColourProgram}});
    // The replacement: sub-shader 0 "Cutout", 1 "Opaque" (two shaders' sub-shaders, read as one).
    const std::string replacementText = "Shader \"Test/Replacement\" {\n"
                                  "SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { Cull Off\n"
                                  "  Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                                  "  Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } } } }\n"
                                  "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Cull Off\n"
                                  "  Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                                  "  Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } } } }\n"
                                  "Fallback Off\n}\n";
    Shader* replacement = MakeShaderFromSource("Test/Replacement", replacementText, {kColourProgram});
    ASSERT_EQ(2, replacement->GetShader()->GetSubShaderCount());

    const struct
    {
        const Shader* shader;
        const Shader* replacement;
        int tag, materialValue;
        int expected;
    } kCases[] = {
        {opaque, nullptr, renderType, -1, 0},           // no replacement: the active sub-shader
        {opaque, replacement, -1, -1, 0},               // no tag: sub-shader 0 of the replacement
        {opaque, replacement, renderType, -1, 1},       // the shader's own value "Opaque"
        {untagged, replacement, renderType, -1, -1},    // neither the material nor the shader has it
        {untagged, replacement, renderType, cutoutValue, 0}, // the material's override decides
        {opaque, replacement, renderType, otherValue, -1},   // a value no replacement sub-shader has
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.expected, CalculateSubShaderIndexToUse(c.shader, c.replacement, c.tag, c.materialValue))
            << c.shader->GetName() << " tag " << c.tag << " value " << c.materialValue;

    // The first form reads the material's sorted override tags.
    SharedMaterialData material;
    material.overrideTags.push_back(std::make_pair(renderType, cutoutValue));
    EXPECT_EQ(0, CalculateSubShaderIndexToUse(untagged, ShaderReplaceData(replacement, renderType), material));
    SharedMaterialData plain;
    EXPECT_EQ(-1, CalculateSubShaderIndexToUse(untagged, ShaderReplaceData(replacement, renderType), plain));
    EXPECT_EQ(1, CalculateSubShaderIndexToUse(opaque, ShaderReplaceData(replacement, renderType), plain));
    (void)opaqueValue;

    // Drawn: an untagged object is left out under replacement; the tagged one draws with the
    // replacement's "Opaque" sub-shader (its pass paints the material's colour).
    Camera* camera = MakeCamera();
    MakeQuad(MakeMaterial(untagged, ColorRGBAf(1, 0, 0, 1)), -1.2f, 0, -6);
    MakeQuad(MakeMaterial(opaque, ColorRGBAf(0, 1, 0, 1)), 1.2f, 0, -6);
    const std::vector<uint8_t> pixels = Render(*camera, kRenderPathForward, replacement, renderType);
    EXPECT_EQ(1, m_Opaque);
    EXPECT_TRUE(Is(At(pixels, kSize / 4, kSize / 2), 0, 0, 0));
    EXPECT_TRUE(Is(At(pixels, kSize * 3 / 4, kSize / 2), 0, 255, 0));
}

// ---- batching ----------------------------------------------------------------------------------

struct DrawRecorder
{
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Single(const RenderNodeQueue&, unsigned node, const ChannelAssigns&, int)
    {
        Calls().push_back("single " + std::to_string(node));
    }
    static void Record(const char* kind, const RenderMultipleData& data)
    {
        std::string text = std::string(kind) + " x" + std::to_string(data.count);
        for (unsigned i = 0; i < data.count; ++i)
            text += " " + std::to_string(data.instances[i].nodeIndex);
        Calls().push_back(text + (data.dynamicBatching ? " dynamic" : ""));
    }
    static void BatchA(const RenderNodeQueue&, const RenderMultipleData& data, const ChannelAssigns&) { Record("A", data); }
    static void BatchB(const RenderNodeQueue&, const RenderMultipleData& data, const ChannelAssigns&) { Record("B", data); }
};

TEST_F(RenderLoopPixelTest, BatchesEndWhenTheCallbacksOrThePassChange)
{
    Shader* bound = CheckedShader("Test/Bound", "\"Queue\" = \"Geometry\"", {{nullptr, kColourProgram}});
    // A pass whose program reads no vertex attribute at all.
    const std::string noPositions = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n#endif\n"
                                    "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    Shader* unbound = MakeShader("Test/Unbound", "\"Queue\" = \"Geometry\"", {{nullptr, noPositions}}, false);
    Material* material = MakeMaterial(bound, ColorRGBAf(1, 1, 1, 1));
    Material* unboundMaterial = MakeMaterial(unbound, ColorRGBAf(1, 1, 1, 1));
    // Nodes 0, 1 and 3 share batch draw A, node 2 has B; all may join multi-node batches.
    RenderNodeQueue queue(kMemTempAlloc);
    dynamic_array<RenderNode>& nodes = queue.GetNodesInternal();
    nodes.resize_uninitialized(4);
    for (unsigned i = 0; i < 4; ++i)
    {
        RenderNode& node = nodes[i];
        std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        node.rendererData.transformInfo.worldMatrix.SetIdentity();
        node.renderCallback = &DrawRecorder::Single;
        node.renderMultipleCallback = i == 2 ? &DrawRecorder::BatchB : &DrawRecorder::BatchA;
        node.batchingFlags = kBatchingFlagMultiNode;
    }
    queue.SetNodeCount(4);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    SharedMaterialData* unboundData = unboundMaterial->AcquireSharedMaterialData();
    ZazovoDor::Pass* pass = bound->GetShader()->GetSubShader(0).GetPass(0);
    ZazovoDor::Pass* unboundPass = unbound->GetShader()->GetSubShader(0).GetPass(0);
    const struct
    {
        bool vertexBound, multiPass;
        std::vector<unsigned> nodes;
        std::vector<std::string> calls;
    } kCases[] = {
        // A change of batch callback draws the pending batch first; a lone instance draws singly.
        {true, false, {0, 1, 2, 3}, {"A x2 0 1 dynamic", "single 2", "single 3"}},
        {true, false, {0, 1, 3}, {"A x3 0 1 3 dynamic"}},
        // A multi-pass sub-shader's pass batches without dynamic batching.
        {true, true, {0, 1}, {"A x2 0 1"}},
        // A pass that does not read positions draws every instance at once and alone.
        {false, false, {0, 1}, {"single 0", "single 1"}},
    };
    for (const auto& c : kCases)
    {
        DrawRecorder::Calls().clear();
        RenderLoopStats stats;
        BatchRenderer batch(stats, queue, true, false);
        batch.ApplyShaderPass(*g_SharedPassContext, c.vertexBound ? *data : *unboundData, c.vertexBound ? bound : unbound,
                              c.vertexBound ? pass : unboundPass, 0, 0, c.multiPass, nullptr);
        ASSERT_NE(nullptr, batch.GetChannels());
        for (unsigned node : c.nodes)
            batch.Add(node, 0);
        if (!c.vertexBound)
        {
            EXPECT_FALSE(batch.HasPendingInstances());
        }
        batch.Flush();
        EXPECT_EQ(c.calls, DrawRecorder::Calls());
    }
    data->Release(kMemMaterial);
    unboundData->Release(kMemMaterial);
    nodes.resize_uninitialized(0);
    queue.SetNodeCount(0);
}

TEST_F(RenderLoopPixelTest, ASubShaderThatCannotRunHereFallsToTheNextAndAShaderWithoutOneDrawsNothing)
{
    // Sub-shader 0 has programs for another renderer only; sub-shader 1 paints green.
    const char* const foreignPass = "Pass { Tags { \"LightMode\" = \"ForwardBase\" } ZTest Always ZWrite Off Cull Off\n"
                                    "  Program \"vp\" { SubProgram \"d3d11 \" { GpuProgramIndex 0 } }\n"
                                    "  Program \"fp\" { SubProgram \"d3d11 \" { GpuProgramIndex 0 } } }\n";
    const char* const glesPass = "Pass { Tags { \"LightMode\" = \"ForwardBase\" } ZTest Always ZWrite Off Cull Off\n"
                                 "  Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                                 "  Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } } }\n";
    const std::string twoSubShaders = std::string("Shader \"Test/TwoWays\" {\nSubShader { ") + foreignPass + "}\nSubShader { " +
                                      glesPass + "}\nFallback Off\n}\n";
    Shader* twoWays = MakeShaderFromSource("Test/TwoWays", twoSubShaders,
                                           {FixedProgram("1.0, 0.0, 0.0, 1.0"), FixedProgram("0.0, 1.0, 0.0, 1.0")});
    ASSERT_TRUE(twoWays->IsSupported());
    ASSERT_EQ(1, twoWays->GetShader()->GetSubShaderCount());
    EXPECT_EQ(0, twoWays->GetShader()->GetPathSubShaderIndex(ZazovoDor::kPathForward));
    EXPECT_EQ(1, twoWays->GetShader()->GetSubShader(0).GetValidPassCount());
    const std::string foreignOnly = std::string("Shader \"Test/ForeignOnly\" {\nSubShader { ") + foreignPass +
                                    "}\nFallback Off\n}\n";
    Shader* foreign = MakeShaderFromSource("Test/ForeignOnly", foreignOnly, {FixedProgram("1.0, 0.0, 0.0, 1.0")});
    EXPECT_FALSE(foreign->IsSupported());

    Camera* camera = MakeCamera();
    MakeQuad(MakeMaterial(twoWays, ColorRGBAf(1, 1, 1, 1)), 1.2f, 0, -6);
    MakeQuad(MakeMaterial(foreign, ColorRGBAf(1, 1, 1, 1)), -1.2f, 0, -6);
    const std::vector<uint8_t> pixels = Render(*camera, kRenderPathForward);
    const realdraw::Pixel right = At(pixels, kSize * 3 / 4, kSize / 2);
    EXPECT_TRUE(Is(right, 0, 255, 0)) << right.r << " " << right.g << " " << right.b;
    // Without the built-in error shader (this fixture loads none) the unsupported shader has no
    // form to draw with: the object is left out.
    const realdraw::Pixel left = At(pixels, kSize / 4, kSize / 2);
    EXPECT_TRUE(Is(left, 0, 0, 0)) << left.r << " " << left.g << " " << left.b;
}

// A mesh renderer whose shader's GLSL does not compile still draws: its only sub-shader cannot run,
// so the shader takes the built-in error shader's form when it loads, and the camera's loop draws
// that (magenta) at the renderer's pixels, beside a sound renderer's green, frame after frame.
TEST_F(RenderLoopPixelTest, AShaderThatFailsToCompileDrawsTheErrorShaderAtItsPixels)
{
    builtinshadertest::BuiltinShaderEnvironment builtins;
    builtins.StartBuiltinResources();
    ASSERT_NE(nullptr, Shader::GetDefault());
    // The fragment stage assigns a vec3 to gl_FragColor: the compiler refuses it.
    const char* const broken = "#ifdef VERTEX\n"
                               "attribute vec4 _glesVertex;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "void main() { gl_FragColor = vec3(0.0, 1.0, 1.0); }\n"
                               "#endif\n";
    Shader* sound = ColourShader(false);
    Shader* brokenShader = MakeShader("Test/Broken", "\"Queue\" = \"Geometry\"", {{"ForwardBase", broken}});
    EXPECT_EQ(Shader::GetDefaultZazovoDorShader(), brokenShader->GetShader());
    Camera* camera = MakeCamera();
    MakeQuad(MakeMaterial(sound, ColorRGBAf(0, 1, 0, 1)), 1.2f, 0, -6);
    MakeQuad(MakeMaterial(brokenShader, ColorRGBAf(1, 1, 1, 1)), -1.2f, 0, -6);
    // The quads' centres (side 2 at distance 4 in the camera's 60 degree view) and the gap between.
    const int left = kSize / 4, right = kSize * 3 / 4, y = kSize / 2;
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::vector<uint8_t> pixels = Render(*camera, kRenderPathForward);
        const realdraw::Pixel l = At(pixels, left, y), r = At(pixels, right, y), gap = At(pixels, kSize / 2, y);
        EXPECT_TRUE(Is(l, 255, 0, 255)) << frame << ": " << l.r << " " << l.g << " " << l.b;
        EXPECT_TRUE(Is(r, 0, 255, 0)) << frame << ": " << r.r << " " << r.g << " " << r.b;
        EXPECT_TRUE(Is(gap, 0, 0, 0)) << frame << ": " << gap.r << " " << gap.g << " " << gap.b;
        // What the camera does after its loop.
        Shader::HandleShadersWithErrors();
    }
    builtins.StopBuiltinResources();
}

// A camera at the origin surrounded by six quads of six colours renders each face of a cube map
// from its own direction, +X to -Z; a mask without faces draws nothing but still borrows and returns
// its temporary; targets the render cannot take are refused with their messages.
TEST_F(RenderLoopPixelTest, CubemapRendersDrawEachFaceFromItsDirection)
{
    Camera* camera = MakeCamera();
    static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(0, 0, 0));
    Shader* shader = ColourShader(false);
    const struct
    {
        Vector3f position;
        Vector3f axis;
        int r, g, b;
    } kSides[6] = {{{5, 0, 0}, {0, 1, 0}, 255, 0, 0},   {{-5, 0, 0}, {0, 1, 0}, 0, 255, 0},
                   {{0, 5, 0}, {1, 0, 0}, 0, 0, 255},   {{0, -5, 0}, {1, 0, 0}, 255, 255, 0},
                   {{0, 0, 5}, {0, 0, 1}, 255, 0, 255}, {{0, 0, -5}, {0, 0, 1}, 0, 255, 255}};
    for (const auto& side : kSides)
    {
        MeshRenderer* quad = MakeQuad(MakeMaterial(shader, ColorRGBAf(side.r / 255.0f, side.g / 255.0f, side.b / 255.0f, 1)),
                                      side.position.x, side.position.y, side.position.z);
        // Turned to face the centre (x and y sides); the z sides already do.
        if (side.position.z == 0.0f)
            static_cast<Transform*>(quad->GetGameObjectPtr()->QueryComponentTransform())
                ->SetRotation(AxisAngleToQuaternion(side.axis, 1.5707964f));
    }

    const int kFace = 16;
    Cubemap* cubemap = New<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(kFace, kFace, kTexFormatARGB32Bit, Texture2D::kNoneInitFlags, 6));
    cubemap->AwakeFromLoad(4);
    ASSERT_TRUE(camera->StandaloneRenderToCubemap(cubemap, 63, nullptr, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf c = cubemap->GetPixel(face, kFace / 2, kFace / 2);
        EXPECT_TRUE(Is(realdraw::Pixel{(int)(c.r * 255 + 0.5f), (int)(c.g * 255 + 0.5f), (int)(c.b * 255 + 0.5f), 255},
                       kSides[face].r, kSides[face].g, kSides[face].b))
            << "face " << face << ": " << c.r << " " << c.g << " " << c.b;
    }
    // The camera is as it was: its own target, field of view and matrices.
    EXPECT_EQ(nullptr, camera->GetTargetTexture());
    EXPECT_FLOAT_EQ(60.0f, camera->GetFov());

    // No face: nothing drawn into a fresh cube map, and the one temporary of this size is back in the pool.
    Cubemap* untouched = New<Cubemap>();
    ASSERT_TRUE(untouched->InitTexture(kFace, kFace, kTexFormatARGB32Bit, Texture2D::kNoneInitFlags, 6));
    untouched->AwakeFromLoad(4);
    const ColorRGBAf before = untouched->GetPixel(0, kFace / 2, kFace / 2);
    const int temporaries = GetRenderBufferManager().GetTempBufferCount();
    EXPECT_TRUE(camera->StandaloneRenderToCubemap(untouched, 0, nullptr, nullptr));
    EXPECT_EQ(temporaries, GetRenderBufferManager().GetTempBufferCount());
    EXPECT_EQ(before.r, untouched->GetPixel(0, kFace / 2, kFace / 2).r);

    LogCapture log;
    RenderTexture* flat = New<RenderTexture>();
    flat->SetWidth(kFace);
    flat->SetHeight(kFace);
    Cubemap* compressed = New<Cubemap>();
    ASSERT_TRUE(compressed->InitTexture(kFace, kFace, kTexFormatDXT1RGB, Texture2D::kNoneInitFlags, 6));
    Cubemap* unreadable = New<Cubemap>();
    ASSERT_TRUE(unreadable->InitTexture(kFace, kFace, kTexFormatRGB24Bit, Texture2D::kNoneInitFlags, 6));
    unreadable->SetIsReadable(false);
    const struct
    {
        Texture* target;
        const char* message;
    } kRefused[] = {{nullptr, "A valid Cubemap texture or render texture must be provided"},
                    {flat, "Render texture must be a cubemap"},
                    {compressed, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
                    {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"}};
    for (const auto& refused : kRefused)
    {
        EXPECT_FALSE(camera->StandaloneRenderToCubemap(refused.target, 63, nullptr, nullptr)) << refused.message;
        EXPECT_EQ(1u, log.Count(refused.message)) << refused.message;
    }
}

// The script mapper the reflection-probe filters find their shaders in.
class ProbeFilterPixelTest : public RenderLoopPixelTest
{
protected:
    void SetUp() override
    {
        RenderLoopPixelTest::SetUp();
        m_Mapper = New<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        for (TestSupport::StoredShader stored : {TestSupport::MakeCubeCopyShader(), TestSupport::MakeCubeBlurShader(),
                                                 TestSupport::MakeCubeBlendShader(), TestSupport::MakeBuiltinBlitCopyShader()})
        {
            std::string name = std::string("Hidden/") + stored.name.c_str();
            m_Mapper->AddBuiltinShader(core::string(name.c_str()), PPtr<Shader>(ReadStoredShader(stored)));
        }
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        RenderLoopPixelTest::TearDown();
    }
    Shader* ReadStoredShader(TestSupport::StoredShader& stored)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader reader(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(reader, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoad(0);
        return shader;
    }
    RenderTexture* NewCube(int size, bool mipmaps)
    {
        RenderTexture* texture = New<RenderTexture>();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCUBE);
        texture->SetColorFormat(0);
        // As the probes' own textures: no depth, so the levels stay ours to draw rather than GL's to
        // generate from level 0.
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetMipMap(mipmaps);
        texture->SetGenerateMips(false);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    void FillFace(RenderTexture* texture, int face, int mip, const ColorRGBAf& colour)
    {
        RenderTexture::SetActive(texture, mip, (CubemapFace)face, 0);
        GetGfxDevice().Clear(7, colour, 1.0f, 0);
    }
    // One level of one face through a framebuffer of our own, read with GL directly.
    realdraw::Pixel FaceCentre(RenderTexture* texture, int face, int mip)
    {
        GfxDevice& device = GetGfxDevice();
        device.FinishRendering();
        ApiGLES& api = m_Device->GetApi();
        const GLESTexture* native = gles::QueryNativeTexture(texture->GetColorSurfaceHandle().object->textureID);
        EXPECT_NE(nullptr, native);
        if (native == nullptr)
            return realdraw::Pixel{-1, -1, -1, -1};
        const int side = std::max(texture->GetWidth() >> mip, 1);
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, native->name, mip);
        const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, side, side);
        api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        m_Device->InvalidateState();
        RenderTexture::SetBackbufferActive();
        return realdraw::At(pixels, side, side / 2, side / 2);
    }
    static bool IsES3() { return IsGfxLevelES3(realgles::PixelTestLevel()); }
    // An active realtime probe of resolution 16 at `position`, refreshed only when scripts ask.
    ReflectionProbe* MakeRealtimeProbe(const Vector3f& position)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        transform->SetPosition(position);
        ReflectionProbe* probe =
            static_cast<ReflectionProbe*>(Object::Produce(kClassID_ReflectionProbe, 0, kMemBaseObject, kCreateObjectDefault));
        probe->Reset();
        probe->SetMode(ReflectionProbe::kModeRealtime);
        probe->SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
        probe->SetHDR(false);
        probe->SetResolution(16);
        GameObject::AddComponentInternal(*go, *probe);
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(transform->GetInstanceID());
        m_Objects.push_back(probe->GetInstanceID());
        go->Activate();
        return probe;
    }
    // A mapper whose blend and blur shaders do not parse, so never compile.
    void UseBrokenFilterShaders()
    {
        ScriptMapper* broken = New<ScriptMapper>();
        for (const char* name : {"Hidden/CubeBlur", "Hidden/CubeBlend"})
        {
            const std::string source = std::string("Shader \"") + name + "\" { SubShader { Pass { ZTest Nowhere { } } }";
            Shader* shader = MakeShaderFromSource(name, source, {});
            EXPECT_FALSE(shader->IsSupported()) << name;
            broken->AddBuiltinShader(core::string(name), PPtr<Shader>(shader));
        }
        TestSupport::StoredShader copy = TestSupport::MakeCubeCopyShader();
        broken->AddBuiltinShader(core::string("Hidden/CubeCopy"), PPtr<Shader>(ReadStoredShader(copy)));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, broken);
    }

    ScriptMapper* m_Mapper = nullptr;
};

const int kFaceColours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// A blend of a cube map with itself at weight 1 copies it; weights clamp to 0..1; a constant cube
// blurs to the same constant down its chain; without the shaders nothing is drawn.
TEST_F(ProbeFilterPixelTest, CubeMapsBlendAndBlurOnTheGPU)
{
    if (!IsES3())
        GTEST_SKIP() << "rendering into cube mip levels needs OpenGL ES 3";
    // Without the shaders nothing is made and nothing drawn.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    EXPECT_EQ(-1, CubemapGPUConvolution(NewCube(16, true), NewCube(16, true), false, 63, 0, kCubemapConvolutionAllMips, true));
    EXPECT_FALSE(CubemapGPUBlend(nullptr, nullptr, 1.0f, NewCube(16, true)));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    RenderTexture* a = NewCube(16, true);
    RenderTexture* black = NewCube(16, true);
    for (int face = 0; face < 6; ++face)
    {
        FillFace(a, face, 0, ColorRGBAf(kFaceColours[face][0] / 255.0f, kFaceColours[face][1] / 255.0f, kFaceColours[face][2] / 255.0f, 1));
        FillFace(black, face, 0, ColorRGBAf(0, 0, 0, 1));
    }
    const struct
    {
        float weight;
        bool expectA;
    } kWeights[] = {{1.0f, false}, {1.7f, false}, {-0.2f, true}, {0.0f, true}};
    for (const auto& w : kWeights)
    {
        RenderTexture* target = NewCube(16, true);
        for (int face = 0; face < 6; ++face)
            FillFace(target, face, 0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        ASSERT_TRUE(CubemapGPUBlend(a, black, w.weight, target));
        for (int face = 0; face < 6; ++face)
        {
            const realdraw::Pixel p = FaceCentre(target, face, 0);
            const int* c = w.expectA ? kFaceColours[face] : kFaceColours[0];
            if (w.expectA)
                EXPECT_TRUE(Is(p, c[0], c[1], c[2])) << w.weight << " face " << face << ": " << p.r << " " << p.g << " " << p.b;
            else
                EXPECT_TRUE(Is(p, 0, 0, 0)) << w.weight << " face " << face << ": " << p.r << " " << p.g << " " << p.b;
        }
    }
    // The copy takes every level: each level of `a` gets colours of its own.
    for (int mip = 1; (16 >> mip) > 0; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            const int* c = kFaceColours[(face + mip) % 6];
            FillFace(a, face, mip, ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1));
        }
    RenderTexture* copy = NewCube(16, true);
    ASSERT_TRUE(CubemapGPUBlend(a, a, 1.0f, copy));
    for (int mip = 0; (16 >> mip) > 0; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            const realdraw::Pixel p = FaceCentre(copy, face, mip);
            const int* c = kFaceColours[(face + mip) % 6];
            EXPECT_TRUE(Is(p, c[0], c[1], c[2])) << "copy, level " << mip << " face " << face << ": " << p.r << " " << p.g << " " << p.b;
        }

    RenderTexture* uniform = NewCube(16, true);
    RenderTexture* scratch = NewCube(16, true);
    for (int face = 0; face < 6; ++face)
        FillFace(uniform, face, 0, ColorRGBAf(0.4f, 0.6f, 0.2f, 1));
    EXPECT_EQ(1, CubemapGPUConvolution(uniform, scratch, false, 63, 0, kCubemapConvolutionAllMips, true));
    // Level 0 is the source of the chain and stays as it was; a constant blurs to itself on every level.
    for (int mip = 0; (16 >> mip) > 0; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            const realdraw::Pixel p = FaceCentre(uniform, face, mip);
            EXPECT_TRUE(Is(p, 102, 153, 51)) << "level " << mip << " face " << face << ": " << p.r << " " << p.g << " " << p.b;
        }
    // A call for level 1 of one face neither finishes the chain nor the last face.
    EXPECT_EQ(0, CubemapGPUConvolution(uniform, scratch, true, 1 << 2, 1, 1, false));
    // A texture without a chain of its own is never convolved by the probe renderer.
    ProbeRenderer flat(NewCube(16, false), NewCube(16, false), false);
    EXPECT_EQ(0, flat.Convolve());

    RenderTexture::SetBackbufferActive();
}

bool ProbesRealtime()
{
    return true;
}
const ReflectionProbeServices kProbeTestServices = {nullptr, &ProbesRealtime, nullptr, nullptr};

// A realtime probe refreshed at once renders its six faces with the hidden camera (an empty scene:
// the probe's background colour), blurs them and presents the result in its realtime texture.
TEST_F(ProbeFilterPixelTest, ARealtimeProbeRendersBlursAndPresentsItsCube)
{
    if (!IsES3())
        GTEST_SKIP() << "rendering into cube mip levels needs OpenGL ES 3";
    SetReflectionProbeServices(&kProbeTestServices);
    ReflectionProbe* probe = MakeRealtimeProbe(Vector3f(0, 0, 0));

    ReflectionProbes* manager = GetReflectionProbes();
    ASSERT_NE(nullptr, manager);
    probe->ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true);
    manager->Update();
    ASSERT_TRUE(probe->IsRealtimeTextureValid());
    RenderTexture* result = probe->GetRealtimeTexture();
    ASSERT_NE(nullptr, result);
    // The default probe background (0.192, 0.302, 0.475) on every face.
    for (int face = 0; face < 6; ++face)
    {
        const realdraw::Pixel p = FaceCentre(result, face, 0);
        EXPECT_TRUE(Is(p, 49, 77, 121)) << "face " << face << ": " << p.r << " " << p.g << " " << p.b;
    }
    EXPECT_FALSE(probe->IsDirty());
    EXPECT_EQ(0, manager->GetPendingJobCount());
    // The hidden camera exists once and stays disabled.
    Camera* camera = manager->GetCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera, manager->GetCamera());
    RenderTexture::SetBackbufferActive();
    SetReflectionProbeServices(nullptr);
}

// A realtime probe with a red wall on its +z side: the face toward the wall is red, the face away shows
// the background, and the blur leaves no level of any face unwritten.
TEST_F(ProbeFilterPixelTest, AProbeBesideARedWallFillsEveryLevel)
{
    if (!IsES3())
        GTEST_SKIP() << "rendering into cube mip levels needs OpenGL ES 3";
    SetReflectionProbeServices(&kProbeTestServices);
    MakeQuad(MakeMaterial(ColourShader(false), ColorRGBAf(1, 0, 0, 1)), 0, 0, 3);
    ReflectionProbe* probe = MakeRealtimeProbe(Vector3f(0, 0, 0));
    probe->ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true);
    GetReflectionProbes()->Update();
    ASSERT_TRUE(probe->IsRealtimeTextureValid());
    RenderTexture* result = probe->GetRealtimeTexture();
    ASSERT_NE(nullptr, result);
    const realdraw::Pixel wall = FaceCentre(result, kCubeFacePositiveZ, 0);
    EXPECT_TRUE(wall.r > 2 * wall.g && wall.r > 2 * wall.b) << wall.r << " " << wall.g << " " << wall.b;
    const realdraw::Pixel away = FaceCentre(result, kCubeFaceNegativeZ, 0);
    EXPECT_TRUE(Is(away, 49, 77, 121)) << away.r << " " << away.g << " " << away.b;
    for (int mip = 0; (result->GetWidth() >> mip) > 0; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            // An unwritten level reads as zero; everything the probe sees is brighter.
            const realdraw::Pixel p = FaceCentre(result, face, mip);
            EXPECT_GT(p.r + p.g + p.b, 60) << "level " << mip << " face " << face << ": " << p.r << " " << p.g << " " << p.b;
            if (face == kCubeFacePositiveZ && mip <= 1)
            {
                EXPECT_GT(p.r, p.b) << "level " << mip;
            }
        }
    RenderTexture::SetBackbufferActive();
    SetReflectionProbeServices(nullptr);
}

int gProbeFrame = 0;
int ProbeFrame()
{
    return gProbeFrame;
}
const ReflectionProbeServices kCountedProbeServices = {&ProbeFrame, &ProbesRealtime, nullptr, nullptr};

// A render into a caller's target finishes like any other, so the next render is not refused; a render
// face by face takes one job a frame, eight frames in all.
TEST_F(ProbeFilterPixelTest, RendersIntoATargetAndFaceByFaceFinish)
{
    if (!IsES3())
        GTEST_SKIP() << "rendering into cube mip levels needs OpenGL ES 3";
    SetReflectionProbeServices(&kCountedProbeServices);
    gProbeFrame = 10;
    ReflectionProbe* probe = MakeRealtimeProbe(Vector3f(0, 0, 0));
    ReflectionProbes* manager = GetReflectionProbes();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(-1, manager->GetRealtimeEnabled()) << "unknown until the first update";

    RenderTexture* target = NewCube(16, true);
    const int id = probe->ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(target), true);
    EXPECT_FALSE(probe->IsFinishedRendering(id));
    manager->Update();
    EXPECT_EQ(1, manager->GetRealtimeEnabled());
    EXPECT_TRUE(probe->IsFinishedRendering(id));
    EXPECT_FALSE(probe->IsRenderPending());
    for (int face = 0; face < 6; ++face)
    {
        const realdraw::Pixel p = FaceCentre(target, face, 0);
        EXPECT_TRUE(Is(p, 49, 77, 121)) << "target face " << face << ": " << p.r << " " << p.g << " " << p.b;
    }

    gProbeFrame = 20;
    const int faces = probe->ScheduleRender(ReflectionProbe::kTimeSlicingIndividualFaces, PPtr<RenderTexture>(), false);
    EXPECT_EQ(20, faces) << "a finished render does not hold the next one back";
    for (int frame = 1; frame <= 8; ++frame)
    {
        ++gProbeFrame;
        manager->Update();
        EXPECT_EQ(frame == 8, probe->IsFinishedRendering(faces)) << "frame " << frame;
    }
    EXPECT_TRUE(probe->IsRealtimeTextureValid());
    EXPECT_FALSE(probe->IsRenderPending());
    RenderTexture::SetBackbufferActive();
    SetReflectionProbeServices(nullptr);
}

// Hidden shaders that do not compile draw nothing: the convolution answers -1, the blend false, and a
// probe rendered with them keeps showing the black cube, never an unwritten texture.
TEST_F(ProbeFilterPixelTest, HiddenShadersThatDoNotCompileLeaveTheProbesTexture)
{
    if (!IsES3())
        GTEST_SKIP() << "rendering into cube mip levels needs OpenGL ES 3";
    LogCapture log;
    UseBrokenFilterShaders();
    RenderTexture* cube = NewCube(16, true);
    EXPECT_EQ(-1, CubemapGPUConvolution(cube, NewCube(16, true), false, 63, 0, kCubemapConvolutionAllMips, true));
    EXPECT_FALSE(CubemapGPUBlend(cube, cube, 1.0f, NewCube(16, true)));

    SetReflectionProbeServices(&kCountedProbeServices);
    gProbeFrame = 5;
    ReflectionProbe* probe = MakeRealtimeProbe(Vector3f(0, 0, 0));
    const int id = probe->ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true);
    GetReflectionProbes()->Update();
    EXPECT_FALSE(probe->IsRealtimeTextureValid());
    EXPECT_EQ(nullptr, probe->GetRealtimeTexture());
    EXPECT_EQ(builtintex::GetBlackCube(), probe->GetTexture());
    EXPECT_FALSE(probe->IsFinishedRendering(id));
    EXPECT_FALSE(probe->IsRenderPending());
    RenderTexture::SetBackbufferActive();
    SetReflectionProbeServices(nullptr);
}

// A pass painting the cube bound to the named built-in ("ostra_SpecCube0" or "ostra_SpecCube1"),
// looked up toward the camera.
std::string SpecCubeProgram(const char* cube)
{
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform lowp samplerCube ") +
           cube + ";\nvoid main() { gl_FragColor = textureCube(" + cube + ", vec3(0.0, 0.0, -1.0)); }\n#endif\n";
}

class ReflectionSamplePixelTest : public ProbeFilterPixelTest
{
protected:
    void SetUp() override
    {
        ProbeFilterPixelTest::SetUp();
        // Only what reflection probes need of the lighting: the anchor, the context copy and the sampling.
        const CameraLightingServices& production = GetProductionCameraLightingServices();
        m_Services = CameraLightingServices();
        m_Services.findReflectionProbeFromAnchor = production.findReflectionProbeFromAnchor;
        m_Services.copyReflectionProbesContext = production.copyReflectionProbesContext;
        m_Services.sampleReflectionProbes = production.sampleReflectionProbes;
        m_Saved = GetCameraLightingServices();
        SetCameraLightingServices(&m_Services);
        SetReflectionProbeServices(&kProbeTestServices);
    }
    void TearDown() override
    {
        SetReflectionProbeServices(nullptr);
        SetCameraLightingServices(m_Saved);
        ProbeFilterPixelTest::TearDown();
    }
    RenderTexture* UniformCube(const ColorRGBAf& colour)
    {
        RenderTexture* cube = NewCube(16, false);
        for (int face = 0; face < 6; ++face)
            FillFace(cube, face, 0, colour);
        RenderTexture::SetBackbufferActive();
        return cube;
    }
    // A probe of the mode centred at `position` with a box of `size`; baked and custom probes show
    // `texture`.
    ReflectionProbe* MakeProbe(ReflectionProbe::Mode mode, const Vector3f& position, const Vector3f& size, Texture* texture)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        transform->SetPosition(position);
        ReflectionProbe* probe =
            static_cast<ReflectionProbe*>(Object::Produce(kClassID_ReflectionProbe, 0, kMemBaseObject, kCreateObjectDefault));
        probe->Reset();
        probe->SetMode(mode);
        probe->SetRefreshMode(ReflectionProbe::kRefreshViaScripting);
        probe->SetHDR(false);
        probe->SetResolution(16);
        probe->SetBoxSize(size);
        if (mode == ReflectionProbe::kModeBaked)
            probe->SetBakedTexture(PPtr<Texture>(texture));
        else if (mode == ReflectionProbe::kModeCustom)
            probe->SetCustomBakedTexture(PPtr<Texture>(texture));
        GameObject::AddComponentInternal(*go, *probe);
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(transform->GetInstanceID());
        m_Objects.push_back(probe->GetInstanceID());
        go->Activate();
        return probe;
    }
    // The pixel at the centre of a quad at (x, y, 0) seen by MakeCamera's camera.
    static realdraw::Pixel QuadCentre(const std::vector<uint8_t>& pixels, float x, float y)
    {
        const float halfView = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
        const int px = (int)std::lround(kSize * 0.5f * (1.0f + x / halfView));
        const int py = (int)std::lround(kSize * 0.5f * (1.0f + y / halfView));
        return At(pixels, px, py);
    }

    CameraLightingServices m_Services;
    const CameraLightingServices* m_Saved = nullptr;
};

// Each object binds the cube of the probe whose box holds it: a baked probe's, a custom probe's and,
// at ES 3 where probes render, a realtime probe's; an object outside every box and an object that
// uses no probes bind the default reflection; an object in two probes binds the less important one
// as the second cube.
TEST_F(ReflectionSamplePixelTest, EachObjectBindsTheCubeOfTheProbeAroundIt)
{
    ReflectionProbes* manager = GetReflectionProbes();
    ASSERT_NE(nullptr, manager);
    const bool realtime = IsES3();
    if (realtime)
    {
        // Refreshed before the objects exist: its faces show the probe's background alone.
        ReflectionProbe* probe = MakeProbe(ReflectionProbe::kModeRealtime, Vector3f(0, -3, 0), Vector3f(2.5f, 2.5f, 2.5f), nullptr);
        probe->ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true);
        manager->Update();
        ASSERT_TRUE(probe->IsRealtimeTextureValid());
        RenderTexture::SetBackbufferActive();
    }
    // The baked box reaches up over the quad that uses no probes.
    MakeProbe(ReflectionProbe::kModeBaked, Vector3f(-3, 1.5f, 0), Vector3f(2.5f, 5.5f, 2.5f), UniformCube(ColorRGBAf(1, 0, 0, 1)));
    MakeProbe(ReflectionProbe::kModeCustom, Vector3f(3, 0, 0), Vector3f(2.5f, 2.5f, 2.5f), UniformCube(ColorRGBAf(1, 1, 0, 1)));
    MakeProbe(ReflectionProbe::kModeCustom, Vector3f(3, 3, 0), Vector3f(2.5f, 2.5f, 2.5f), UniformCube(ColorRGBAf(0, 0, 1, 1)))
        ->SetImportance(2);
    MakeProbe(ReflectionProbe::kModeCustom, Vector3f(3, 3, 0), Vector3f(3, 3, 3), UniformCube(ColorRGBAf(1, 0, 1, 1)));
    manager->SetDefaultTexture(PPtr<Texture>(UniformCube(ColorRGBAf(0, 1, 0, 1))), 1.0f);

    Material* materials[2] = {
        MakeMaterial(CheckedShader("Test/SpecCube0", "\"Queue\" = \"Geometry\"", {{"ForwardBase", SpecCubeProgram("ostra_SpecCube0")}}),
                     ColorRGBAf(1, 1, 1, 1)),
        MakeMaterial(CheckedShader("Test/SpecCube1", "\"Queue\" = \"Geometry\"", {{"ForwardBase", SpecCubeProgram("ostra_SpecCube1")}}),
                     ColorRGBAf(1, 1, 1, 1))};
    const struct
    {
        float x, y;
        int usage;
        int cube; // the built-in cube the quad's shader paints
        int r, g, b;
        bool needsRealtime;
    } kCases[] = {
        {-3, 0, kReflectionProbesBlendProbes, 0, 255, 0, 0, false},   // inside the baked probe
        {3, 0, kReflectionProbesSimple, 0, 255, 255, 0, false},       // inside the custom probe
        {0, 3, kReflectionProbesBlendProbes, 0, 0, 255, 0, false},    // outside every box
        {-3, 3, kReflectionProbesOff, 0, 0, 255, 0, false},           // no probes, though inside the baked box
        {3, 3, kReflectionProbesBlendProbes, 1, 255, 0, 255, false},  // the second of two probes
        {0, -3, kReflectionProbesBlendProbes, 0, 49, 77, 121, true},  // inside the realtime probe
    };
    for (const auto& c : kCases)
        if (!c.needsRealtime || realtime)
            MakeQuad(materials[c.cube], c.x, c.y, 0.0f)->SetReflectionProbeUsage(c.usage);
    manager->UpdateSampleData();

    Camera* camera = MakeCamera();
    const std::vector<uint8_t> pixels = Render(*camera, 1);
    for (const auto& c : kCases)
    {
        if (c.needsRealtime && !realtime)
            continue;
        const realdraw::Pixel p = QuadCentre(pixels, c.x, c.y);
        EXPECT_TRUE(Is(p, c.r, c.g, c.b)) << "quad at " << c.x << ", " << c.y << ": " << p.r << " " << p.g << " " << p.b;
    }
}

TEST_F(RenderLoopPixelTest, RenderObjectsFollowTheQueuesAndTheMaterialSlots)
{
    Shader* shader = ColourShader(false);
    Camera* camera = MakeCamera();
    Material* at2500 = MakeMaterial(shader, ColorRGBAf(1, 0, 0, 1));
    at2500->SetCustomRenderQueue(2500);
    Material* at2501 = MakeMaterial(shader, ColorRGBAf(0, 1, 0, 1));
    at2501->SetCustomRenderQueue(2501);
    MakeQuad(at2500, -1.2f, 0, -6);
    MakeQuad(at2501, 1.2f, 0, -6);
    MakeQuad(MakeMaterial(shader, ColorRGBAf(0, 0, 1, 1)), 0, 1.2f, -6)->SetCastShadows(kShadowCastingShadowsOnly);
    // Three slots on one renderer: three objects, one distance.
    MeshRenderer* three = MakeQuad(at2500, 0, -1.2f, -3);
    three->SetMaterialCount(3);
    for (int i = 0; i < 3; ++i)
        three->SetMaterial(PPtr<Material>(at2500), i);
    Render(*camera, kRenderPathForward);

    ASSERT_EQ(4u, m_OpaqueObjects.size()) << "queue 2500 is opaque; the shadows-only renderer gives none";
    ASSERT_EQ(1u, m_TransparentObjects.size());
    EXPECT_EQ(2501, m_TransparentObjects[0].queue);
    EXPECT_EQ(2500, m_OpaqueObjects[0].queue);
    // The camera is at z -10 and looks along +z: the quad at (0, -1.2, -3) is 7.1 away.
    const float squared = 1.2f * 1.2f + 7.0f * 7.0f;
    for (int i = 0; i < 3; ++i)
    {
        const RenderObjectData& o = m_OpaqueObjects[1 + i];
        EXPECT_EQ(i, o.materialIndex);
        EXPECT_EQ(m_OpaqueObjects[1].nodeIndex, o.nodeIndex);
        EXPECT_NEAR(-squared, o.sortDistance, 1e-3f);
        EXPECT_NEAR(7.0f, o.viewDepth, 1e-4f);
        EXPECT_EQ(-1, o.subShaderIndex);
    }
    // An orthographic camera measures along the view axis: the camera-space z, negative in front, so
    // nearer is still larger.
    camera->SetOrthographic(true);
    Render(*camera, kRenderPathForward);
    ASSERT_EQ(4u, m_OpaqueObjects.size());
    EXPECT_NEAR(-7.0f, m_OpaqueObjects[1].sortDistance, 1e-4f);
}

// The sorted pass loop visits the objects out of their node order: what it takes of each object (its
// material, property block, winding and lightmap state) must be that object's own. The shadows-only
// renderer first gives no object, so object and node indices differ by one; two materials make the
// sort group the objects by material, unlike their node order; one quad is mirrored, which only its
// own flip of the winding keeps drawn under face culling, and whose shader sees its own sign. The
// transparent objects blend additively: each is drawn once, by the transparent run only.
TEST_F(RenderLoopPixelTest, EachPassDrawsWithItsOwnObjectsMaterialBlockAndWindingInTheSortedOrder)
{
    struct Quad
    {
        float x;
        bool red;       // else the green material
        bool block;     // a property block painting it blue
        bool mirrored;  // scale -1 along x
        int r, g, b;    // expected at its centre
    };
    const Quad kQuads[] = {
        {-3.0f, false, false, false, 0, 255, 0},
        {-1.0f, true, true, false, 0, 0, 255},
        {1.0f, false, false, true, 0, 128, 0},
        {3.0f, true, false, false, 255, 0, 0},
    };
    const ZazovoDor::FastPropertyName colour("_Color");
    // The colour, halved where the object's transform sign says it is mirrored.
    const std::string signedColour = "#ifdef VERTEX\n"
                                     "attribute vec4 _glesVertex;\n"
                                     "uniform highp mat4 glstate_matrix_mvp;\n"
                                     "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "uniform lowp vec4 _Color;\n"
                                     "uniform highp vec4 ostra_WorldTransformParams;\n"
                                     "void main() { gl_FragColor = ostra_WorldTransformParams.w < 0.0 ? _Color * 0.5 : _Color; }\n"
                                     "#endif\n";
    for (int transparent = 0; transparent < 2; ++transparent)
    {
        std::string source = ShaderSource(transparent ? "Test/CulledTransparent" : "Test/CulledOpaque",
                                          transparent ? "\"Queue\" = \"Transparent\"" : "\"Queue\" = \"Geometry\"",
                                          {{"ForwardBase", signedColour}});
        const size_t cull = source.find("Cull Off");
        ASSERT_NE(std::string::npos, cull);
        // The transparent pass adds what it draws, so an object drawn twice (or by the opaque run as
        // well) shows twice its colour.
        source.replace(cull, 8, transparent ? "Cull Front\n    Blend One One" : "Cull Front");
        Shader* shader = MakeShaderFromSource(transparent ? "Test/CulledTransparent" : "Test/CulledOpaque", source,
                                              {signedColour});
        ASSERT_TRUE(shader->IsSupported());
        m_Renderers.clear();
        Camera* camera = MakeCamera();
        const float scale = transparent ? 0.5f : 1.0f;
        Material* red = MakeMaterial(shader, ColorRGBAf(scale, 0, 0, 1));
        Material* green = MakeMaterial(shader, ColorRGBAf(0, scale, 0, 1));
        MakeQuad(green, 0, 3.0f, 0)->SetCastShadows(kShadowCastingShadowsOnly);
        for (const Quad& q : kQuads)
        {
            MeshRenderer* renderer = MakeQuad(q.red ? red : green, q.x, 0, 0);
            if (q.block)
            {
                ShaderPropertySheet* sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
                sheet->SetVector(colour, Vector4f(0, 0, scale, 1));
                sheet->ComputeHash();
            }
            if (q.mirrored)
                static_cast<Transform*>(renderer->GetGameObjectPtr()->QueryComponentTransform())->SetLocalScale(Vector3f(-1, 1, 1));
        }
        const std::vector<uint8_t> pixels = Render(*camera, kRenderPathForward);
        EXPECT_EQ(transparent ? 0 : 4, m_Opaque);
        EXPECT_EQ(transparent ? 4 : 0, m_Transparent);
        // Camera at z -10 with a 60 degree view: at distance 10 the half width is 10 tan 30.
        const float halfWidth = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
        for (const Quad& q : kQuads)
        {
            const int x = (int)std::lround((0.5f + 0.5f * q.x / halfWidth) * kSize);
            const realdraw::Pixel p = At(pixels, x, kSize / 2);
            const int r = (int)std::lround(q.r * scale), g = (int)std::lround(q.g * scale), b = (int)std::lround(q.b * scale);
            EXPECT_TRUE(Is(p, r, g, b)) << (transparent ? "transparent" : "opaque") << ", quad at x " << q.x
                                              << ": " << p.r << " " << p.g << " " << p.b;
        }
    }
}
} // namespace RenderLoopPixelTests
