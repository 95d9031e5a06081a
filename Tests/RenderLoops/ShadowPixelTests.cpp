// Directional shadows on llvmpipe through the whole chain: the camera's shadow-culling record, the
// light step's shadowed-light entry and caster culling, shadow-map preparation and rendering from a
// "ShadowCaster" pass, and the forward loop handing the map and the world-to-shadow matrix to a
// receiver whose base pass darkens what the map says is in shadow. The receiver is drawn last and
// ignores depth, so the frame shows it whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/Base/ForwardLightsBlock.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetWriter.h"

namespace ShadowPixelTests
{
const int kSize = 64;

const char* const kCasterProgram = "#ifdef VERTEX\n"
                                   "attribute vec4 _glesVertex;\n"
                                   "uniform highp mat4 glstate_matrix_mvp;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "void main() { gl_FragColor = vec4(1.0); }\n"
                                   "#endif\n";
const char* const kRedProgram = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                                "#endif\n";
// White where lit, a quarter where the map holds something nearer the light.
const char* const kReceiverProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 ostra_ObjectToWorld;\n"
    "uniform highp mat4 ostra_WorldToShadow0;\n"
    "varying highp vec4 shadowCoord;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; shadowCoord = ostra_WorldToShadow0 * (ostra_ObjectToWorld * _glesVertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _ShadowMapTexture;\n"
    "varying highp vec4 shadowCoord;\n"
    "void main() {\n"
    "  highp vec3 c = shadowCoord.xyz / shadowCoord.w;\n"
    "  highp float nearest = texture2D(_ShadowMapTexture, c.xy).r;\n"
    "  lowp float lit = c.z - 0.01 > nearest ? 0.25 : 1.0;\n"
    "  gl_FragColor = vec4(lit, lit, lit, 1.0);\n"
    "}\n"
    "#endif\n";

// Point lights: the caster writes its distance to the light over the range; the receiver compares its
// own with the cube map's in its direction.
const char* const kDistanceCasterProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 ostra_ObjectToWorld;\n"
    "varying highp vec3 world;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; world = (ostra_ObjectToWorld * _glesVertex).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp vec4 _LightPositionRange;\n"
    "varying highp vec3 world;\n"
    "void main() { highp float d = length(world - _LightPositionRange.xyz) * _LightPositionRange.w; gl_FragColor = vec4(d, d, d, 1.0); }\n"
    "#endif\n";
const char* const kCubeReceiverProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp mat4 ostra_ObjectToWorld;\n"
    "varying highp vec3 world;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; world = (ostra_ObjectToWorld * _glesVertex).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp vec4 _LightPositionRange;\n"
    "uniform highp samplerCube _ShadowMapTexture;\n"
    "varying highp vec3 world;\n"
    "void main() {\n"
    "  highp vec3 d = world - _LightPositionRange.xyz;\n"
    "  highp float stored = textureCube(_ShadowMapTexture, d).r;\n"
    "  lowp float lit = length(d) * _LightPositionRange.w - 0.03 > stored ? 0.25 : 1.0;\n"
    "  gl_FragColor = vec4(lit, lit, lit, 1.0);\n"
    "}\n"
    "#endif\n";

struct PassSpec
{
    const char* lightMode;
    const char* state;
    std::string program;
};

std::string ShaderSource(const char* name, const std::vector<PassSpec>& passes)
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader {\n  Tags { \"Queue\" = \"Geometry\" }\n";
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const std::string index = std::to_string(i);
        // Additive passes say they take every light's shadow.
        const std::string extra = std::string(passes[i].lightMode) == "ForwardAdd" ? " \"ShadowSupport\" = \"true\"" : "";
        text += std::string("  Pass {\n    Tags { \"LightMode\" = \"") + passes[i].lightMode + "\"" + extra + " }\n    " + passes[i].state +
                "\n    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " +
                index + " } }\n    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " + index +
                " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n  }\n";
    }
    return text + "}\nFallback Off\n}\n";
}

ShadowQualityValues gQuality;
void QualitySource(ShadowQualityValues& out)
{
    out = gQuality;
}
void LoopSettings(RenderLoopSettings& out)
{
    out = RenderLoopSettings();
    out.shadows = gQuality.shadows;
    out.shadowDistance = gQuality.shadowDistance;
    out.shadowProjection = gQuality.shadowProjection;
    out.hasShadows = gQuality.hasShadows;
    out.hasLocalLightShadows = true;
    out.pixelLightCount = 1;
}
const RenderLoopSettingsServices kLoopSettings = {&LoopSettings};

// Every object is lit by the one light of the test: a directional one in the base pass, a local one
// in an additive pass.
const ActiveLight* gLight = nullptr;
void FindLights(ForwardLightsBuffer& buffer, const CulledLight*, unsigned, const ActiveLights&, const RenderNode&, bool,
                const FindForwardLightsParams&)
{
    ForwardLightsBlock block = ForwardLightsBlock();
    const bool local = gLight != nullptr && gLight->type != kLightDirectional;
    block.mainLight = local ? nullptr : gLight;
    block.addLightCount = local ? 1 : 0;
    block.lastAddLightFade = 1.0f;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&block);
    buffer.insert(buffer.end(), bytes, bytes + sizeof(block));
    if (local)
    {
        const uint8_t* pointer = reinterpret_cast<const uint8_t*>(&gLight);
        buffer.insert(buffer.end(), pointer, pointer + sizeof(gLight));
    }
}

class ShadowPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    ShadowPixelTest() : HeadlessGLESTest(kSize, kSize) {}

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
        // Receivers read the map's depth with a plain sampler.
        GetGraphicsCaps().hasShadowSamplers = false;
        gQuality = ShadowQualityValues();
        gQuality.shadows = 1;
        gQuality.hasShadows = true;
        gQuality.shadowDistance = 40;
        gQuality.shadowProjection = 0;
        SetShadowQualitySource(&QualitySource);
        SetRenderLoopSettingsServices(&kLoopSettings);
        m_Services = CameraLightingServices();
        m_Services.findForwardLightsForObject = &FindLights;
        m_SavedServices = GetCameraLightingServices();
        SetCameraLightingServices(&m_Services);
    }
    void TearDown() override
    {
        SetCameraLightingServices(m_SavedServices);
        SetRenderLoopSettingsServices(nullptr);
        SetShadowQualitySource(nullptr);
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        GetRendererScene().RecalculateDirtyBounds();
        Renderer::UpdateAllRenderersInternal(true);
        if (GetRenderBufferManagerPtr() != nullptr)
        {
            GetRenderBufferManager().Cleanup();
            RenderBufferManager::CleanupRenderBufferManager();
        }
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    template<class T>
    T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    Material* MakeMaterial(const char* name, const std::vector<PassSpec>& passes)
    {
        TestSupport::StoredShader stored;
        stored.name = name;
        const std::string source = ShaderSource(name, passes);
        stored.script = source.c_str();
        stored.baked = true;
        std::vector<std::string> programs;
        for (const PassSpec& pass : passes)
            programs.push_back(TestSupport::MakeGlslProgramPiece(pass.program, {{0, 0}}));
        stored.SetPrograms(programs);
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
        EXPECT_TRUE(shader->IsSupported()) << name;
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return material;
    }
    // A square of side 2 x scale facing the camera, centred at (x, y, z).
    MeshRenderer* MakeQuad(Material* material, const Vector3f& position, float scale)
    {
        Mesh* mesh = New<Mesh>();
        mesh->AwakeFromLoad(4);
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(corners, 4);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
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
        transform->SetPosition(position);
        transform->SetLocalScale(Vector3f(scale, scale, 1));
        m_Renderers.push_back(renderer);
        return renderer;
    }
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

    // Culls the light's casters from the scene's dynamic list, renders the forward loop and reads
    // the frame back. The light of the type shines along `direction` (from `position`).
    std::vector<uint8_t> Render(Camera& camera, const Vector3f& direction, int type = kLightDirectional,
                                const Vector3f& position = Vector3f(0, 0, 0))
    {
        GetRendererScene().RecalculateDirtyBounds();
        Renderer::UpdateAllRenderersInternal(true);
        RendererScene& rendererScene = GetRendererScene();
        SharedLightData* light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
        light->m_Type = type;
        light->m_Range = 20;
        light->m_SpotAngle = 90;
        light->m_CotanHalfSpotAngle = 1.0f;
        light->m_CullingMask = 0xFFFFFFFFu;
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_Strength = 1;
        light->m_Shadows.m_Bias = 0.05f;
        light->m_Shadows.m_NormalBias = 0;
        light->m_Shadows.m_CustomResolution = 256;
        const Vector3f z = direction / Magnitude(direction);
        const Vector3f x = Cross(Vector3f(0, 1, 0), z) / Magnitude(Cross(Vector3f(0, 1, 0), z));
        Matrix4x4f m = Matrix4x4f::identity;
        m.SetBasis(x, Cross(z, x), z);
        m.Get(0, 3) = position.x;
        m.Get(1, 3) = position.y;
        m.Get(2, 3) = position.z;
        light->m_LocalToWorld = m;
        InvertMatrix4x4_Full(m.GetPtr(), light->m_WorldToLocal.GetPtr());

        CullResults results;
        SceneCullingParameters& params = results.sceneCullParameters;
        params.renderers[kDynamicRenderers] = RendererCullData(rendererScene.GetDynamicBoundingBoxes(),
                                                               rendererScene.GetDynamicSceneNodes(),
                                                               (uint32_t)rendererScene.GetDynamicObjectCount());
        params.renderPath = kRenderPathForward;
        params.cullingMask = 0xFFFFFFFFu;
        results.shadowCullData = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData();
        SetupShadowCullData(camera, ShaderReplaceData(), &params, *results.shadowCullData);
        ActiveLight active;
        active.lightData = light; // the active lights release this reference
        active.isOnScreen = true;
        active.withinShadowRange = true;
        active.type = type;
        active.cullingMask = 0xFFFFFFFFu;
        active.positionRange = Vector4f(position.x, position.y, position.z, light->m_Range);
        active.screenRect[0] = Rectf(0, 0, 1, 1);
        results.activeLights.lights.push_back(active);
        const bool directional = type == kLightDirectional;
        results.activeLights.numDirLights = directional ? 1 : 0;
        results.activeLights.numOnscreenSpotLights = directional ? 0 : 1;
        results.activeLights.hasMainLight = directional;
        results.activeLights.localLightBoundingSpheres.push_back(Vector4f(position.x, position.y, position.z, light->m_Range));
        m_Shadowed = AddShadowedLights(results, 0, 1);
        if (directional)
            CullDirectionalShadowCasters(m_Shadowed, params, results);
        else
            CullLocalLightShadowCasters(0, m_Shadowed, false, results);
        gLight = &results.activeLights.lights[0];

        SharedRendererScene* scene = OSTRA_NEW_ALIGNED(SharedRendererScene, kMemTempJobAlloc, 16)();
        std::vector<BaseRenderer*> renderers(m_Renderers.begin(), m_Renderers.end());
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), scene->queue);
        ShadowMapCache* cache = CreateShadowMapCache();
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(RectT<int>(0, 0, kSize, kSize));
        device.SetProjectionMatrix(camera.GetProjectionMatrix());
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        device.Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // The receiver has no unshadowed variant: a world-to-shadow matrix that puts every point at
        // depth 0 stands for it until the loop sets the light's.
        Matrix4x4f neverShadowed;
        for (int i = 0; i < 16; ++i)
            neverShadowed.GetPtr()[i] = 0.0f;
        neverShadowed.Get(3, 3) = 1.0f;
        device.GetBuiltinParamValues().SetMatrixParam(kShaderMatWorldToShadow, neverShadowed);
        RenderLoop* loop = CreateRenderLoop(camera);
        InitializeRenderLoopContext(&camera, *scene, loop);
        DoRenderLoop(*loop, kRenderPathForward, results, *cache, false);
        CleanupAfterRenderLoop(*loop);
        DeleteRenderLoop(loop);
        m_CachedMaps = (int)cache->entries.size();
        ClearShadowMapCache(cache);
        DestroyShadowMapCache(cache);
        scene->queue.Cleanup();
        scene->Release();
        gLight = nullptr;
        return realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    }
    static int Grey(const std::vector<uint8_t>& pixels, int x, int y) { return realdraw::At(pixels, kSize, x, y).r; }

    std::vector<int> m_Objects;
    std::vector<MeshRenderer*> m_Renderers;
    CameraLightingServices m_Services;
    const CameraLightingServices* m_SavedServices = nullptr;
    int m_Shadowed = 0;
    int m_CachedMaps = 0;
};

TEST_F(ShadowPixelTest, ADirectionalShadowDarkensTheReceiverWhereTheCasterCoversIt)
{
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    // The receiver 8 in front of the camera, 10 x 10, drawn last.
    MakeQuad(receiver, Vector3f(0, 0, -2), 5);
    struct Case
    {
        const char* name;
        Vector3f casterPosition;
        Vector3f lightDirection;
    };
    // Along the view the shadow sits right behind the caster. From above, a caster outside the view
    // (4 in front of the camera, 7 to 9 up) throws its shadow onto the middle of the receiver.
    const Case cases[] = {{"caster in view", Vector3f(0, 0, -6), Vector3f(0, 0, 1)},
                          {"caster outside the view", Vector3f(0, 8, -6), Vector3f(0, -2, 1)}};
    for (const Case& k : cases)
    {
        MeshRenderer* casterRenderer = MakeQuad(caster, k.casterPosition, 1);
        gQuality.shadows = 0;
        const std::vector<uint8_t> lit = Render(*camera, k.lightDirection);
        EXPECT_EQ(0, m_CachedMaps) << k.name;
        gQuality.shadows = 1;
        const std::vector<uint8_t> shadowed = Render(*camera, k.lightDirection);
        EXPECT_EQ(1, m_Shadowed) << k.name;
        EXPECT_EQ(1, m_CachedMaps) << k.name;
        const int c = kSize / 2;
        EXPECT_GT(Grey(lit, c, c), 240) << k.name;
        EXPECT_LT(Grey(shadowed, c, c), 100) << k.name;
        EXPECT_GT(Grey(shadowed, c + 20, c), 240) << k.name;
        EXPECT_GT(Grey(shadowed, c, c - 20), 240) << k.name;
        int darker = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                darker += Grey(shadowed, x, y) * 3 < Grey(lit, x, y) * 2 ? 1 : 0;
        EXPECT_GT(darker, 40) << k.name;
        EXPECT_LT(darker, 400) << k.name;
        // Out of the next case's way: far behind the receiver.
        static_cast<Transform*>(casterRenderer->GetGameObjectPtr()->GetTransformPtr())->SetPosition(Vector3f(0, 0, 100));
    }
}
TEST_F(ShadowPixelTest, ASpotShadowDarkensTheReceiverInItsAdditivePass)
{
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                        {"ForwardAdd", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    MakeQuad(receiver, Vector3f(0, 0, -2), 5);
    MakeQuad(caster, Vector3f(0, 0, -6), 1);
    // A 90 degree spot 1 behind the camera's near side: the caster's shadow on the receiver is 2 x 7 / 3
    // wide, in the middle of the frame; the receiver's edge region stays lit.
    const Vector3f position(0, 0, -9);
    gQuality.shadows = 0;
    const std::vector<uint8_t> lit = Render(*camera, Vector3f(0, 0, 1), kLightSpot, position);
    gQuality.shadows = 1;
    const std::vector<uint8_t> shadowed = Render(*camera, Vector3f(0, 0, 1), kLightSpot, position);
    EXPECT_EQ(1, m_Shadowed);
    EXPECT_EQ(1, m_CachedMaps);
    const int c = kSize / 2;
    EXPECT_GT(Grey(lit, c, c), 240);
    EXPECT_LT(Grey(shadowed, c, c), 100);
    EXPECT_GT(Grey(shadowed, c + 24, c), 240);
    EXPECT_GT(Grey(shadowed, c, c - 24), 240);
}
TEST_F(ShadowPixelTest, WithCascadesButNoScreenSpaceShaderTheLightWarnsAndDrawsUnshadowed)
{
    // The tier collects directional shadows into screen space, but the graphics settings name no
    // screen-space shadow shader.
    GraphicsSettings* settings = New<GraphicsSettings>();
    settings->Reset();
    for (int tier = 0; tier < 3; ++tier)
        settings->GetTierSettings(tier).useCascadedShadowMaps = true;
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    MakeQuad(receiver, Vector3f(0, 0, -2), 5);
    MakeQuad(caster, Vector3f(0, 0, -6), 1);
    LogCapture log;
    const std::vector<uint8_t> frame = Render(*camera, Vector3f(0, 0, 1));
    EXPECT_EQ(1u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
    // The receiver still draws (this test shader has no unshadowed variant to switch to, so its
    // colour says nothing here); the cascaded map went back to the pool and nothing is cached.
    const realdraw::Pixel centre = realdraw::At(frame, kSize, kSize / 2, kSize / 2);
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(0, m_CachedMaps);
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}
TEST_F(ShadowPixelTest, APointShadowLandsWhereTheCubeFaceSendsIt)
{
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kDistanceCasterProgram}});
    Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                        {"ForwardAdd", "ZTest Always\n    ZWrite Off\n    Cull Off", kCubeReceiverProgram}});
    MakeQuad(receiver, Vector3f(0, 0, -2), 5);
    // Off the axis to the right and up: its shadow lands 3.5 right and 3.5 up on the receiver, near
    // pixel (56, 56); a face drawn mirrored would put it on the other side.
    MakeQuad(caster, Vector3f(1.5f, 1.5f, -6), 0.5f);
    const Vector3f position(0, 0, -9);
    gQuality.shadows = 0;
    const std::vector<uint8_t> lit = Render(*camera, Vector3f(0, 0, 1), kLightPoint, position);
    gQuality.shadows = 1;
    const std::vector<uint8_t> shadowed = Render(*camera, Vector3f(0, 0, 1), kLightPoint, position);
    EXPECT_EQ(1, m_Shadowed);
    EXPECT_EQ(1, m_CachedMaps);
    EXPECT_GT(Grey(lit, 56, 56), 240);
    EXPECT_LT(Grey(shadowed, 56, 56), 100);
    EXPECT_GT(Grey(shadowed, 8, 56), 240);
    EXPECT_GT(Grey(shadowed, 56, 8), 240);
    EXPECT_GT(Grey(shadowed, 8, 8), 240);
    EXPECT_GT(Grey(shadowed, 32, 32), 240);
}
} // namespace ShadowPixelTests
