// Directional shadows on llvmpipe through the whole chain: the camera's shadow-culling record, the
// light step's shadowed-light entry and caster culling, shadow-map preparation and rendering from a
// "ShadowCaster" pass, and the forward loop handing the map and the world-to-shadow matrix to a
// receiver whose base pass darkens what the map says is in shadow. The receiver is drawn last and
// ignores depth, so the frame shows it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Support/EmulatedRun.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "RenderLoops/RenderLoopSceneFixture.h"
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
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/Base/ForwardLightsBlock.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/CommandBuffers/CommandBufferExecution.h"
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
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Support/BuiltinShadowShaders.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetWriter.h"

namespace ShadowPixelTests
{
const int kSize = 64;
// The light of the screen-space scenes: down and along the view.
const Vector3f kScreenSpaceLight(0, -2, 1);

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

// The receiver of screen-space shadows reads the collected attenuation at its own pixel.
const char* const kScreenReceiverProgram =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform highp sampler2D _ShadowMapTexture;\n"
    "void main() { lowp float lit = texture2D(_ShadowMapTexture, gl_FragCoord.xy / 64.0).r; gl_FragColor = vec4(lit, lit, lit, 1.0); }\n"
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

class ShadowPixelTest : public renderloopscene::RenderLoopSceneTest
{
protected:
    ShadowPixelTest() : RenderLoopSceneTest(kSize, kSize) {}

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
        RegisterClass_Light();
        RegisterClass_LevelGameManager();
        RegisterClass_RenderSettings(); // its class start-up makes the light manager
        InitializeRegisteredClasses();
        // Before the device: the render settings' post-initialize makes no built-in textures, which
        // would outlive the objects every test's tear-down destroys.
        Object::CallPostInitializeClass();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        InitializeRenderTargets();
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
        DestroySceneObjects();
        CleanupClassesAndDevice();
    }

    Material* MakeMaterial(const char* name, const std::vector<PassSpec>& passes)
    {
        std::vector<std::string> programs;
        for (const PassSpec& pass : passes)
            programs.push_back(pass.program);
        return MakeMaterialFromSource(name, ShaderSource(name, passes), programs);
    }
    // A material on a shader of the given source whose programs (GLSL, position only) are in blob order.
    Material* MakeMaterialFromSource(const char* name, const std::string& source, const std::vector<std::string>& glsl)
    {
        TestSupport::StoredShader stored;
        stored.name = name;
        stored.script = source.c_str();
        stored.baked = true;
        std::vector<std::string> programs;
        for (const std::string& program : glsl)
            programs.push_back(TestSupport::MakeGlslProgramPiece(program, {{0, 0}}));
        stored.SetPrograms(programs);
        Shader* shader = LoadStoredShader(stored);
        EXPECT_TRUE(shader->IsSupported()) << name;
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return material;
    }
    // The stored form read back as the player reads it.
    Shader* LoadStoredShader(TestSupport::StoredShader stored)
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
    // Every tier collects directional shadows into screen space with our built-in shader.
    Shader* UseScreenSpaceShadows()
    {
        Shader* screenSpace = LoadStoredShader(TestSupport::MakeBuiltinScreenSpaceShadowsShader());
        EXPECT_TRUE(screenSpace->IsSupported());
        GraphicsSettings* settings = New<GraphicsSettings>();
        settings->Reset();
        for (int tier = 0; tier < 3; ++tier)
            settings->GetTierSettings(tier).useCascadedShadowMaps = true;
        settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = ShaderRef(screenSpace->GetInstanceID());
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
        return screenSpace;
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

    // The camera, made current (camera-sized temporaries, the depth texture and the screen-space map,
    // follow it), before a 10 x 10 receiver of screen-space shadows, which also writes the camera's
    // depth texture through its shadow-caster pass, and a caster above the view (4 in front of the
    // camera, 7 to 9 up): lit along kScreenSpaceLight it shadows the middle of the receiver, and the
    // depth texture holds the receiver alone there. Null without a render manager.
    Camera* MakeScreenSpaceScene()
    {
        if (GetRenderManagerPtr() == nullptr)
            return nullptr;
        Camera* camera = MakeCamera();
        GetRenderManager().SetCurrentCamera(camera);
        Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                        {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
        Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kScreenReceiverProgram},
                                                            {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
        // It only receives: the slanted light would have it shadow itself.
        MakeQuad(receiver, Vector3f(0, 0, -2), 5)->SetCastShadows(kShadowCastingOff);
        MakeQuad(caster, Vector3f(0, 8, -6), 1);
        m_DepthTexture = true;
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
        light->m_Shadows.m_Type = m_ShadowType;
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
        if (m_EditLight)
            m_EditLight(*light);

        CullResults results;
        SceneCullingParameters& params = results.sceneCullParameters;
        params.renderers[kDynamicRenderers] = RendererCullData(rendererScene.GetDynamicBoundingBoxes(),
                                                               rendererScene.GetDynamicSceneNodes(),
                                                               (uint32_t)rendererScene.GetDynamicObjectCount());
        params.renderPath = kRenderPathForward;
        params.cullingMask = 0xFFFFFFFFu;
        results.shadowCullData = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData();
        SetupShadowCullData(camera, m_Replacement, &params, *results.shadowCullData);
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
        if (m_PrepareOnly)
        {
            Prepare(results);
            gLight = nullptr;
            return std::vector<uint8_t>();
        }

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
        if (m_DepthTexture)
        {
            // What the camera renders before its loops when screen-space shadows need the depth.
            camera.RenderDepthTexture(results, *scene, *g_SharedPassContext, false);
            RenderTexture::SetBackbufferActive();
            device.SetViewport(RectT<int>(0, 0, kSize, kSize));
        }
        RenderLoop* loop = CreateRenderLoop(camera);
        InitializeRenderLoopContext(&camera, *scene, loop);
        DoRenderLoop(*loop, kRenderPathForward, results, *cache, false);
        CleanupAfterRenderLoop(*loop);
        DeleteRenderLoop(loop);
        m_CachedMaps = (int)cache->entries.size();
        // Clearing hands each cached map back to the pool once; an entry without a map gives nothing back.
        StoreShadowMapInCache(cache, ShadowCachingData(), -1);
        const int taken = GetRenderBufferManager().GetTakenCount();
        ClearShadowMapCache(cache);
        m_ReturnedMaps = taken - GetRenderBufferManager().GetTakenCount();
        DestroyShadowMapCache(cache);
        scene->queue.Cleanup();
        scene->Release();
        gLight = nullptr;
        return realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    }
    // What the light's preparation gives receivers in front of the camera, in place of the frame.
    struct Prepared
    {
        bool job = false;
        int width = 0, height = 0, format = -1, cascades = 0;
        bool finite = true; // every matrix the map would be drawn and read with
    };
    void Prepare(CullResults& results)
    {
        m_Prepared = Prepared();
        const MinMaxAABB receivers(Vector3f(-5, -5, -3), Vector3f(5, 5, -1));
        ShadowMapJobHeader* header = PrepareShadowMaps(results, results.activeLights.lights[0], receivers);
        if (header == nullptr)
            return;
        SyncFence(header->prepareFence);
        m_Prepared.job = true;
        m_Prepared.width = header->width;
        m_Prepared.height = header->height;
        m_Prepared.format = header->format;
        m_Prepared.cascades = header->cascadeCount;
        std::vector<const Matrix4x4f*> matrices;
        if (header->lightType == kLightPoint)
            for (int f = 0; f < 6; ++f)
                matrices.insert(matrices.end(), {&header->faceView[f], &header->faceProjection[f]});
        else if (header->lightType == kLightSpot)
            matrices.insert(matrices.end(), {&header->spotView, &header->spotProjection, &header->worldToShadow[0]});
        else
            for (int c = 0; c < header->cascadeCount; ++c)
                matrices.insert(matrices.end(), {&header->cascades[c].viewMatrix, &header->cascades[c].projectionMatrix,
                                                 &header->worldToShadow[c]});
        for (const Matrix4x4f* matrix : matrices)
            for (int i = 0; i < 16; ++i)
                m_Prepared.finite = m_Prepared.finite && std::isfinite(matrix->GetPtr()[i]);
        header->Release();
    }
    static int Grey(const std::vector<uint8_t>& pixels, int x, int y) { return realdraw::At(pixels, kSize, x, y).r; }

    std::vector<MeshRenderer*> m_Renderers;
    CameraLightingServices m_Services;
    const CameraLightingServices* m_SavedServices = nullptr;
    int m_Shadowed = 0;
    int m_CachedMaps = 0;
    int m_ReturnedMaps = 0;
    bool m_DepthTexture = false;
    int m_ShadowType = 1; // hard
    ShaderReplaceData m_Replacement; // the shadow culling record's shader replacement
    std::function<void(SharedLightData&)> m_EditLight; // changes the light after Render has set it up
    bool m_PrepareOnly = false;
    Prepared m_Prepared;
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
        EXPECT_EQ(0, m_ReturnedMaps) << k.name;
        gQuality.shadows = 1;
        const std::vector<uint8_t> shadowed = Render(*camera, k.lightDirection);
        EXPECT_EQ(1, m_Shadowed) << k.name;
        EXPECT_EQ(1, m_CachedMaps) << k.name;
        EXPECT_EQ(1, m_ReturnedMaps) << k.name;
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
// Under a tagged shader replacement the casters draw with the replacement's sub-shader of their
// tag's value: a caster whose own shader has no shadow-caster pass still throws its shadow through
// the replacement's; one whose value the replacement lacks throws none.
TEST_F(ShadowPixelTest, ATaggedReplacementCastsThroughTheSubShaderOfTheCastersTagValue)
{
    Camera* camera = MakeCamera();
    const std::string programs = "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                                 "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n";
    const auto source = [&programs](const char* name, const char* renderType, const char* lightMode, const char* state) {
        return std::string("Shader \"") + name + "\" {\nSubShader {\n  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"" +
               renderType + "\" }\n  Pass {\n    Tags { \"LightMode\" = \"" + lightMode + "\" }\n    " + state + "\n" + programs +
               "  }\n}\nFallback Off\n}\n";
    };
    Material* replacement =
        MakeMaterialFromSource("Test/Replacement", source("Test/Replacement", "Opaque", "ShadowCaster", "ZWrite On\n    Cull Off"),
                               {kCasterProgram});
    Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    MakeQuad(receiver, Vector3f(0, 0, -2), 5);
    m_Replacement = ShaderReplaceData(replacement->GetShader(), shadertag::GetShaderTagID("RenderType"));
    struct Case
    {
        const char* renderType;
        bool shadowed;
    };
    for (const Case& k : {Case{"Transparent", false}, Case{"Opaque", true}})
    {
        // Drawn in the base pass only: no shadow-caster pass of its own.
        const std::string name = std::string("Test/PlainCaster") + k.renderType;
        Material* caster = MakeMaterialFromSource(
            name.c_str(), source(name.c_str(), k.renderType, "ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off"),
            {kRedProgram});
        MeshRenderer* casterRenderer = MakeQuad(caster, Vector3f(0, 0, -6), 1);
        const std::vector<uint8_t> frame = Render(*camera, Vector3f(0, 0, 1));
        const int c = kSize / 2;
        if (k.shadowed)
        {
            EXPECT_LT(Grey(frame, c, c), 100) << k.renderType;
        }
        else
        {
            EXPECT_GT(Grey(frame, c, c), 240) << k.renderType;
        }
        EXPECT_GT(Grey(frame, c + 20, c), 240) << k.renderType;
        static_cast<Transform*>(casterRenderer->GetGameObjectPtr()->GetTransformPtr())->SetPosition(Vector3f(0, 0, 100));
    }
    m_Replacement = ShaderReplaceData();
}
// One map per light and camera frame: with an opaque and a transparent receiver in view, the opaque
// run renders the light's map and caches it; the transparent run renders no map of its own (it
// collects no receivers), so the frame's statistics count the caster's one part once. The opaque
// receiver darkens where the caster covers it; clearing the cache hands the one map back to the pool.
TEST_F(ShadowPixelTest, OneMapIsRenderedPerLightAndCameraFrame)
{
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    Material* opaque = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    std::string transparentSource = ShaderSource("Test/TransparentReceiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", ""}});
    const size_t queue = transparentSource.find("\"Geometry\"");
    ASSERT_NE(std::string::npos, queue);
    transparentSource.replace(queue, std::strlen("\"Geometry\""), "\"Transparent\"");
    Material* transparent = MakeMaterialFromSource("Test/TransparentReceiver", transparentSource, {kReceiverProgram});
    // The opaque receiver on the left half, the transparent one on the right; the caster's shadow
    // (2 wide, along the view) straddles both.
    MakeQuad(opaque, Vector3f(-2.5f, 0, -2), 2.5f);
    MakeQuad(transparent, Vector3f(2.5f, 0, -2), 2.5f);
    MakeQuad(caster, Vector3f(0, 0, -6), 1);
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    stats.ResetFrame();
    stats.BeginFrameStats();
    const std::vector<uint8_t> frame = Render(*camera, Vector3f(0, 0, 1));
    stats.EndClientFrameStats();
    EXPECT_EQ(1u, stats.GetDrawStats().counters[GfxDeviceStats::kShadowCasters]);
    EXPECT_EQ(1, m_CachedMaps);
    EXPECT_EQ(1, m_ReturnedMaps);
    const int c = kSize / 2;
    EXPECT_LT(Grey(frame, c - 3, c), 100); // the opaque receiver in the shadow
    EXPECT_GT(Grey(frame, c - 20, c), 240);
}
// The light's preparation through PrepareShadowMaps, a caster in front of receivers that the light
// covers: the map's size and format, and bad lights and settings that give the clamps or no job,
// never a broken matrix or a map past the device's ceilings. The tier collects cascades.
TEST_F(ShadowPixelTest, PreparationSizesTheMapAndRefusesOrClampsBadLights)
{
    UseScreenSpaceShadows();
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    MakeQuad(caster, Vector3f(0, 0, -6), 1);
    m_PrepareOnly = true;
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The render-texture formats of point-light distances, in the order they are tried.
    const int kFormatRFloat = 14, kFormatRGFloat = 12, kFormatRHalf = 15;
    enum Job
    {
        kNoJob,
        kJob,
        kEither // no job, or one of finite matrices within the ceilings
    };
    struct Case
    {
        const char* name;
        int type;
        std::function<void(SharedLightData&)> edit;
        std::function<void(GraphicsCaps&)> device;
        int cascades;
        Job job;
        int width, height, format; // when a job is expected; 0 and -1 check nothing
    };
    const auto none = [](SharedLightData&) {};
    const auto plain = [](GraphicsCaps&) {};
    const auto noSamplers = [](GraphicsCaps& c) { c.hasShadowSamplers = false; };
    const auto samplers = [](GraphicsCaps& c) { c.hasShadowSamplers = true; };
    const Case cases[] = {
        {"one cascade", kLightDirectional, none, noSamplers, 1, kJob, 256, 256, kRTFormatDepth},
        {"two cascades share a map of half the height", kLightDirectional, none, noSamplers, 2, kJob, 256, 128, kRTFormatDepth},
        {"shadow samplers take the comparison format", kLightDirectional, none, samplers, 2, kJob, 256, 128, kRTFormatShadowMap},
        {"four cascades", kLightDirectional, none, noSamplers, 4, kJob, 256, 256, kRTFormatDepth},
        {"a spot light", kLightSpot, none, noSamplers, 1, kJob, 256, 256, kRTFormatDepth},
        {"a point light, colour distances", kLightPoint, none,
         [](GraphicsCaps& c) { c.prefersRGBAPointShadows = true; c.supportsRenderTextureFormat[kRTFormatARGB32] = true; }, 1,
         kJob, 256, 256, kRTFormatARGB32},
        {"a point light, float distances first", kLightPoint, none,
         [=](GraphicsCaps& c) {
             c.prefersRGBAPointShadows = false;
             for (int f : {kFormatRFloat, kFormatRGFloat, kFormatRHalf})
                 c.supportsRenderTextureFormat[f] = true;
         },
         1, kJob, 256, 256, kFormatRFloat},
        {"a point light, half floats last", kLightPoint, none,
         [=](GraphicsCaps& c) {
             c.prefersRGBAPointShadows = false;
             c.supportsRenderTextureFormat[kFormatRFloat] = c.supportsRenderTextureFormat[kFormatRGFloat] = false;
             c.supportsRenderTextureFormat[kFormatRHalf] = true;
         },
         1, kJob, 256, 256, kFormatRHalf},
        {"a point light without a distance format", kLightPoint, none,
         [=](GraphicsCaps& c) {
             c.prefersRGBAPointShadows = false;
             for (int f : {kFormatRFloat, kFormatRGFloat, kFormatRHalf})
                 c.supportsRenderTextureFormat[f] = false;
         },
         1, kNoJob, 0, 0, -1},
        {"a spot light of range 0", kLightSpot, [](SharedLightData& l) { l.m_Range = 0; }, plain, 1, kEither, 0, 0, -1},
        {"a point light of range 0", kLightPoint, [](SharedLightData& l) { l.m_Range = 0; },
         [](GraphicsCaps& c) { c.prefersRGBAPointShadows = true; c.supportsRenderTextureFormat[kRTFormatARGB32] = true; }, 1,
         kEither, 0, 0, -1},
        {"a spot angle of 0", kLightSpot, [](SharedLightData& l) { l.m_SpotAngle = 0; l.m_CotanHalfSpotAngle = INFINITY; }, plain, 1,
         kEither, 0, 0, -1},
        {"a spot angle of 180", kLightSpot, [](SharedLightData& l) { l.m_SpotAngle = 180; l.m_CotanHalfSpotAngle = 0; }, plain, 1,
         kEither, 0, 0, -1},
        {"a NaN direction", kLightDirectional,
         [nan](SharedLightData& l) {
             for (int r = 0; r < 3; ++r)
                 l.m_LocalToWorld.Get(r, 2) = l.m_WorldToLocal.Get(2, r) = nan;
         },
         plain, 2, kEither, 0, 0, -1},
        {"a custom resolution of 10^6", kLightDirectional, [](SharedLightData& l) { l.m_Shadows.m_CustomResolution = 1000000; },
         plain, 1, kJob, 0, 0, -1},
        {"resolution setting 7", kLightSpot,
         [](SharedLightData& l) { l.m_Shadows.m_CustomResolution = 0; l.m_Shadows.m_Resolution = 7; }, plain, 1, kEither, 0, 0, -1},
        {"resolution setting -5", kLightSpot,
         [](SharedLightData& l) { l.m_Shadows.m_CustomResolution = 0; l.m_Shadows.m_Resolution = -5; }, plain, 1, kEither, 0, 0, -1},
    };
    for (const Case& k : cases)
    {
        caps = saved;
        k.device(caps);
        gQuality.shadowCascades = k.cascades;
        gQuality.shadowCascade2Split = 0.25f;
        m_EditLight = k.edit;
        const Vector3f position = k.type == kLightDirectional ? Vector3f(0, 0, 0) : Vector3f(0, 0, -9);
        Render(*camera, Vector3f(0, 0, 1), k.type, position);
        if (k.job == kNoJob)
        {
            EXPECT_FALSE(m_Prepared.job) << k.name;
            continue;
        }
        if (k.job == kJob)
        {
            EXPECT_TRUE(m_Prepared.job) << k.name;
        }
        if (!m_Prepared.job)
            continue;
        EXPECT_TRUE(m_Prepared.finite) << k.name;
        const int ceiling = k.type == kLightPoint ? std::min(caps.maxCubeMapSize, 1024) : std::min(caps.maxRenderTextureSize, 4096);
        EXPECT_LE(m_Prepared.width, ceiling) << k.name;
        EXPECT_LE(m_Prepared.height, ceiling) << k.name;
        EXPECT_GT(m_Prepared.height, 4) << k.name;
        if (k.width != 0)
        {
            EXPECT_EQ(k.width, m_Prepared.width) << k.name;
            EXPECT_EQ(k.height, m_Prepared.height) << k.name;
            EXPECT_EQ(k.cascades, m_Prepared.cascades) << k.name;
        }
        if (k.format != -1)
        {
            EXPECT_EQ(k.format, m_Prepared.format) << k.name;
        }
    }
    caps = saved;
    m_EditLight = nullptr;
    m_PrepareOnly = false;
    CleanupScreenSpaceShadows();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}
// Textures the device holds count against the shadow map's share of graphics memory like render
// textures do: a large one in use halves the map, deleting it gives the full size back.
TEST_F(ShadowPixelTest, ALargeTextureInUseShrinksTheShadowMapThroughTheBudget)
{
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    MakeQuad(caster, Vector3f(0, 0, -6), 1);
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    caps.hasShadowSamplers = false;
    gQuality.shadowCascades = 1;
    m_PrepareOnly = true;
    GfxDevice& device = GetGfxDevice();
    // 1 MB of graphics memory beside what render textures hold: room for the 256 x 256 map.
    caps.graphicsMemoryMB = 1.0f + (float)RenderTexture::GetTotalRenderTextureMemory() / (1024.0f * 1024.0f);
    Render(*camera, Vector3f(0, 0, 1), kLightDirectional, Vector3f(0, 0, 0));
    ASSERT_TRUE(m_Prepared.job);
    ASSERT_EQ(256, m_Prepared.width);

    // A 384 x 512 colour texture (768 KB) leaves a quarter of that memory.
    const TextureID texture = device.CreateTextureID();
    std::vector<uint8_t> pixels(384 * 512 * 4, 0x20);
    device.UploadTexture2D(texture, kTexDim2D, pixels.data(), (int)pixels.size(), 384, 512, kTexFormatRGBA32Bit, 1, 0, 0);
    const int64_t inUse = device.GetTextureMemory() + RenderTexture::GetTotalRenderTextureMemory();
    int expected = 256, height = 256;
    const bool fits = FitShadowMapIntoBudget(expected, height, kRTFormatDepth, false, caps.graphicsMemoryMB, inUse);
    Render(*camera, Vector3f(0, 0, 1), kLightDirectional, Vector3f(0, 0, 0));
    EXPECT_TRUE(fits);
    EXPECT_LT(expected, 256);
    EXPECT_TRUE(m_Prepared.job);
    EXPECT_EQ(expected, m_Prepared.width);
    EXPECT_EQ(expected, m_Prepared.height);

    device.DeleteTexture(texture);
    Render(*camera, Vector3f(0, 0, 1), kLightDirectional, Vector3f(0, 0, 0));
    EXPECT_EQ(256, m_Prepared.width);
    caps = saved;
    m_PrepareOnly = false;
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
    // The frame's statistics count the one caster part the map drew (the receiver has no caster pass).
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    stats.ResetFrame();
    stats.BeginFrameStats();
    const std::vector<uint8_t> shadowed = Render(*camera, Vector3f(0, 0, 1), kLightSpot, position);
    stats.EndClientFrameStats();
    EXPECT_EQ(1u, stats.GetDrawStats().counters[GfxDeviceStats::kShadowCasters]);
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
    ClearRepeatingLogMessageState();
    LogCapture log;
    const std::vector<uint8_t> frame = Render(*camera, Vector3f(0, 0, 1));
    EXPECT_EQ(1u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
    // A repeating warning: the next frames say nothing more until the repeated messages are forgotten.
    Render(*camera, Vector3f(0, 0, 1));
    EXPECT_EQ(1u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
    ClearRepeatingLogMessageState();
    Render(*camera, Vector3f(0, 0, 1));
    EXPECT_EQ(2u, log.Count("Screenspace cascaded shadow map support is disabled in graphics settings"));
    // The receiver still draws (this test shader has no unshadowed variant to switch to, so its
    // colour says nothing here); the cascaded map went back to the pool and nothing is cached.
    const realdraw::Pixel centre = realdraw::At(frame, kSize, kSize / 2, kSize / 2);
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(0, m_CachedMaps);
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}
// Shadows through the camera's own path for each light type: a real Light component found by the
// light manager, culled and ranked by the camera, its casters culled and its map rendered inside
// Camera::StandaloneRender, read by the receiver's pass of that light. Off, the same scene is lit.
namespace
{
// While it lives, the light's before-shadow-map event draws a quad many times behind the light.
class BufferedDraws
{
public:
    BufferedDraws(Light* light, Material* material, const Vector3f& lightPosition) : m_Light(light)
    {
        if (light == nullptr)
            return;
        m_Mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->AwakeFromLoad(4);
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        m_Mesh->SetVertices(corners, 4);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        m_Buffer = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)();
        Matrix4x4f behind;
        behind.SetTranslate(lightPosition - Vector3f(0, 0, 80));
        for (int i = 0; i < 64; ++i)
            m_Buffer->AddDrawMesh(behind, m_Mesh, material, 0, -1, nullptr);
        light->GetWritableLightData().m_RenderEvents.AddCommandBuffer(kLightEventBeforeShadowMap, m_Buffer);
        InstallCommandBufferRunFunctions();
    }
    ~BufferedDraws()
    {
        if (m_Light == nullptr)
            return;
        UninstallCommandBufferRunFunctions();
        m_Light->GetWritableLightData().m_RenderEvents.RemoveAllCommandBuffers();
        m_Buffer->Release();
        DestroySingleObject(m_Mesh);
    }
    BufferedDraws(const BufferedDraws&) = delete;
    BufferedDraws& operator=(const BufferedDraws&) = delete;

private:
    Light* m_Light;
    Mesh* m_Mesh = nullptr;
    RenderingCommandBuffer* m_Buffer = nullptr;
};
} // namespace

TEST_F(ShadowPixelTest, RealLightsOfEveryTypeShadowTheReceiverThroughTheCamerasRender)
{
    // The production lighting, but for the built-in cookie and attenuation textures: this fixture
    // makes none (they would outlive the objects every tear-down destroys), and the receivers here
    // read neither.
    CameraLightingServices lighting = GetProductionCameraLightingServices();
    lighting.getForwardLightTextures = nullptr;
    SetCameraLightingServices(&lighting);
    RenderSettings* renderSettings = New<RenderSettings>();
    renderSettings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, renderSettings);
    Camera* camera = MakeCamera();
    camera->SetEnabled(false); // drawn standalone
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kCasterProgram}});
    Material* distanceCaster =
        MakeMaterial("Test/DistanceCaster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                             {"ShadowCaster", "ZWrite On\n    Cull Off", kDistanceCasterProgram}});
    Material* baseReceiver =
        MakeMaterial("Test/BaseReceiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    Material* spotReceiver = MakeMaterial("Test/SpotReceiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                                {"ForwardAdd", "ZTest Always\n    ZWrite Off\n    Cull Off", kReceiverProgram}});
    Material* pointReceiver =
        MakeMaterial("Test/PointReceiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                            {"ForwardAdd", "ZTest Always\n    ZWrite Off\n    Cull Off", kCubeReceiverProgram}});
    struct Case
    {
        const char* name;
        int type;
        Material* receiver;
        Material* caster;
        Vector3f casterPosition;
        float casterScale;
        Vector3f lightPosition; // every light shines along +z
        std::pair<int, int> shadowedPixel;
        std::vector<std::pair<int, int> > litPixels;
    };
    const int c = kSize / 2;
    const Case cases[] = {
        {"directional", kLightDirectional, baseReceiver, caster, Vector3f(0, 0, -6), 1, Vector3f(0, 0, -20), {c, c}, {{c + 20, c}, {c, c - 20}}},
        // 1 behind the camera's near side, 90 degrees wide: the shadow is 2 x 7 / 3 wide in the middle.
        {"spot", kLightSpot, spotReceiver, caster, Vector3f(0, 0, -6), 1, Vector3f(0, 0, -9), {c, c}, {{c + 24, c}, {c, c - 24}}},
        // Off the axis to the right and up: the shadow lands near pixel (56, 56).
        {"point", kLightPoint, pointReceiver, distanceCaster, Vector3f(1.5f, 1.5f, -6), 0.5f, Vector3f(0, 0, -9), {56, 56}, {{8, 56}, {56, 8}, {c, c}}},
    };
    for (const Case& k : cases)
    {
        MeshRenderer* receiver = MakeQuad(k.receiver, Vector3f(0, 0, -2), 5);
        receiver->SetCastShadows(kShadowCastingOff);
        MeshRenderer* casterRenderer = MakeQuad(k.caster, k.casterPosition, k.casterScale);
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(k.lightPosition, Quaternionf(0, 0, 0, 1));
        Light* light = static_cast<Light*>(Object::Produce(kClassID_Light, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *light);
        m_Objects.insert(m_Objects.end(), {go->GetInstanceID(), t->GetInstanceID(), light->GetInstanceID()});
        light->Reset();
        light->SetType(k.type);
        SharedLightData& data = light->GetWritableLightData();
        data.m_Range = 20;
        data.m_SpotAngle = 90;
        data.m_Shadows.m_Strength = 1;
        data.m_Shadows.m_Bias = 0.05f;
        data.m_Shadows.m_NormalBias = 0;
        data.m_Shadows.m_CustomResolution = 256;
        light->Precalc();
        go->Activate();
        light->AwakeFromLoad(0);
        // Then again with a buffer at the light's before-shadow-map event whose draws (behind the
        // light, out of every map's way) add nodes to the queue, which moves its array, before the
        // casters are culled and drawn from their boxes.
        for (const bool shadowEventDraws : {false, true})
        {
            BufferedDraws buffered(shadowEventDraws ? light : nullptr, k.caster, k.lightPosition);
            const std::string name = std::string(k.name) + (shadowEventDraws ? " with shadow-event draws" : "");
            std::vector<uint8_t> frames[2];
            for (int shadows = 0; shadows < 2; ++shadows)
            {
                light->SetShadowType(shadows);
                // The receivers have no unshadowed variant: without a shadow their matrix puts every point
                // at depth 0 (as in Render).
                Matrix4x4f neverShadowed;
                for (int i = 0; i < 16; ++i)
                    neverShadowed.GetPtr()[i] = 0.0f;
                neverShadowed.Get(3, 3) = 1.0f;
                GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatWorldToShadow, neverShadowed);
                GetRendererScene().RecalculateDirtyBounds();
                Renderer::UpdateAllRenderersInternal(true);
                RenderTexture::SetBackbufferActive();
                camera->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
                frames[shadows] = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
            }
            const std::pair<int, int> s = k.shadowedPixel;
            // The first pass's unshadowed frame comes before any map (the point receiver reads the
            // last one bound).
            if (!shadowEventDraws)
            {
                EXPECT_GT(Grey(frames[0], s.first, s.second), 240) << name << ": lit without shadows";
            }
            EXPECT_LT(Grey(frames[1], s.first, s.second), 100) << name << ": in the caster's shadow";
            for (const std::pair<int, int>& p : k.litPixels)
                EXPECT_GT(Grey(frames[1], p.first, p.second), 240) << name << " at " << p.first << ", " << p.second;
        }
        // Out of the next case's way.
        light->SetEnabled(false);
        for (MeshRenderer* r : {receiver, casterRenderer})
        {
            r->SetEnabled(false);
            m_Renderers.erase(std::find(m_Renderers.begin(), m_Renderers.end(), r));
        }
    }
    SetCameraLightingServices(&m_Services);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
}
// A device whose cube-map ceiling is not a power of two: the point light's map is prepared at that
// size, the pool refuses a cube of it, and the light draws without a shadow: no map, nothing cached.
TEST_F(ShadowPixelTest, AShadowMapThePoolRefusesLeavesTheLightUnshadowed)
{
    Camera* camera = MakeCamera();
    Material* caster = MakeMaterial("Test/Caster", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                    {"ShadowCaster", "ZWrite On\n    Cull Off", kDistanceCasterProgram}});
    Material* receiver = MakeMaterial("Test/Receiver", {{"ForwardBase", "ZTest Always\n    ZWrite Off\n    Cull Off", kRedProgram},
                                                        {"ForwardAdd", "ZTest Always\n    ZWrite Off\n    Cull Off", kCubeReceiverProgram}});
    MakeQuad(receiver, Vector3f(0, 0, -2), 5);
    MakeQuad(caster, Vector3f(1.5f, 1.5f, -6), 0.5f);
    const Vector3f position(0, 0, -9);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int saved = caps.maxCubeMapSize;
    caps.maxCubeMapSize = 200;
    m_PrepareOnly = true;
    Render(*camera, Vector3f(0, 0, 1), kLightPoint, position);
    m_PrepareOnly = false;
    EXPECT_TRUE(m_Prepared.job);
    EXPECT_EQ(200, m_Prepared.width);
    const int taken = GetRenderBufferManager().GetTakenCount();
    const std::vector<uint8_t> frame = Render(*camera, Vector3f(0, 0, 1), kLightPoint, position);
    caps.maxCubeMapSize = saved;
    EXPECT_EQ(1, m_Shadowed);
    EXPECT_EQ(0, m_CachedMaps);
    EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount());
    // Where the shadow would land the receiver is as bright as everywhere else.
    EXPECT_GT(Grey(frame, 56, 56), 240);
    EXPECT_GT(Grey(frame, 32, 32), 240);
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
TEST_F(ShadowPixelTest, TheCameraRecordPlacesTheShadowFrustumAndSphere)
{
    Camera* camera = MakeCamera(); // at (0, 0, -10) looking along +z, 60 degrees, near 0.3, far 1000
    struct Case
    {
        const char* name;
        float qualityDistance;
        float far;
        int projection;
        float shadowDistance;
    };
    const Case cases[] = {{"quality distance", 40, 1000, 1, 40}, {"far clip first", 40, 25, 1, 25}, {"close fit", 40, 1000, 0, 40}};
    for (const Case& c : cases)
    {
        gQuality.shadowDistance = c.qualityDistance;
        gQuality.shadowProjection = c.projection;
        camera->SetFar(c.far);
        SceneCullingParameters params;
        ShadowCullData data;
        SetupShadowCullData(*camera, ShaderReplaceData(), &params, data);
        EXPECT_FLOAT_EQ(c.shadowDistance, data.shadowDistance) << c.name;
        EXPECT_NEAR(0.0f, Magnitude(data.viewDirection - Vector3f(0, 0, 1)), 1e-5f) << c.name;
        // The far planes face back along the view at the shadow distance and at the far clip.
        EXPECT_NEAR(0.0f, data.shadowFrustumPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -10 + c.shadowDistance)), 1e-3f) << c.name;
        EXPECT_NEAR(0.0f, data.cameraFrustumPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -10 + c.far)), 1e-2f) << c.name;
        EXPECT_GT(data.shadowFrustumPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -10 + c.shadowDistance - 1)), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(c.shadowDistance / c.far, data.shadowFarRatio) << c.name;
        // Stable fit: the sphere sits 0.4 x (1 - 60 / 180) of the distance along the view.
        const float offset = 0.4f * (1.0f - 60.0f / 180.0f);
        EXPECT_EQ(c.projection == 1, data.useSphereCulling) << c.name;
        if (c.projection == 1)
        {
            EXPECT_NEAR(-10 + offset * c.shadowDistance, data.shadowCullCenter.z, 1e-3f) << c.name;
            EXPECT_NEAR(c.shadowDistance * (1 - offset), data.shadowCullRadius, 1e-3f) << c.name;
        }
        EXPECT_EQ(&params, data.cameraCullParameters);
        EXPECT_EQ(0, std::memcmp(data.worldToClip.GetPtr(), data.shadowWorldToClip.GetPtr(), sizeof(float) * 16)) << c.name;
    }
    // An oblique near plane: shadows use the camera's plain frustum instead.
    camera->SetFar(1000);
    Matrix4x4f oblique = camera->GetProjectionMatrix();
    oblique.Get(2, 1) += 0.5f;
    camera->SetProjectionMatrix(oblique);
    ShadowCullData data;
    SetupShadowCullData(*camera, ShaderReplaceData(), nullptr, data);
    EXPECT_NE(0, std::memcmp(data.worldToClip.GetPtr(), data.shadowWorldToClip.GetPtr(), sizeof(float) * 16));
    Matrix4x4f plain;
    camera->GetImplicitProjectionMatrix(camera->GetNear(), camera->GetFar(), camera->GetFov(), camera->GetAspect(), plain);
    const Matrix4x4f expected = plain * camera->GetWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.GetPtr()[i], data.shadowWorldToClip.GetPtr()[i], 1e-4f) << i;
    EXPECT_EQ(nullptr, data.cameraCullParameters);
}
TEST_F(ShadowPixelTest, CascadedShadowsAreCollectedIntoTheScreenSpaceMap)
{
    Shader* screenSpace = UseScreenSpaceShadows();
    EXPECT_EQ(1, screenSpace->GetSubShaderWithTagValue(shadertag::GetShaderTagID("ShadowmapFilter"),
                                                       shadertag::GetShaderTagID("PCF_5x5")));

    Camera* camera = MakeScreenSpaceScene();
    ASSERT_NE(nullptr, camera);
    // Close fit picks cascades by depth, stable fit by split sphere.
    for (int projection : {0, 1})
        for (int cascades : {1, 2, 4})
        {
            gQuality.shadowProjection = projection;
            gQuality.shadowCascades = cascades;
            gQuality.shadowCascade2Split = 0.25f;
            LogCapture log;
            const std::vector<uint8_t> frame = Render(*camera, kScreenSpaceLight);
            const std::string at = std::to_string(cascades) + " cascades, projection " + std::to_string(projection);
            EXPECT_EQ(0u, log.Count("Screenspace cascaded shadow map support is disabled")) << at;
            EXPECT_EQ(1, m_CachedMaps) << at; // the screen-space map stands for the light in the cache
            EXPECT_EQ(1, m_ReturnedMaps) << at; // and goes back to the pool alone (the cascaded one went before)
            const int c = kSize / 2;
            EXPECT_LT(Grey(frame, c, c), 100) << at;
            EXPECT_GT(Grey(frame, c + 20, c), 240) << at;
            EXPECT_GT(Grey(frame, c, c - 20), 240) << at;
        }
    gQuality.shadowProjection = 0;
    // A camera away from the light's axis: each pixel's world position is rebuilt with the camera's
    // own placement (not the full-screen quad's identity view), so the shadow stays where the caster
    // throws it on the receiver, off the screen's centre, and the centre is lit.
    gQuality.shadowCascades = 2;
    Transform& placement = *static_cast<Transform*>(camera->GetGameObject()->GetTransformPtr());
    placement.SetPosition(Vector3f(1.5f, 1.0f, -10.0f));
    {
        const std::vector<uint8_t> frame = Render(*camera, kScreenSpaceLight);
        const Vector3f under = camera->WorldToScreenPoint(Vector3f(0, 0, -2));
        EXPECT_LT(Grey(frame, (int)under.x, (int)under.y), 100) << under.x << ", " << under.y;
        EXPECT_GT(Grey(frame, kSize / 2, kSize / 2), 240);
    }
    placement.SetPosition(Vector3f(0, 0, -10));
    // The collected map is a camera-sized temporary of its own name.
    SharedLightData light(kMemTempJobAlloc);
    light.m_Type = kLightDirectional;
    RenderTexture* screen = ComputeScreenSpaceShadowMap(*camera, light, nullptr, 1, 0, *g_SharedPassContext);
    ASSERT_NE(nullptr, screen);
    EXPECT_STREQ("Screenspace ShadowMap", screen->GetName());
    EXPECT_EQ(kSize, screen->GetWidth());
    GetRenderBufferManager().ReleaseTempBuffer(screen);
    RenderTexture::SetBackbufferActive();
    GetRenderManager().SetCurrentCamera(nullptr);
    CleanupScreenSpaceShadows();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}

// Stable fit: each cascade's tile covers its split sphere, and its depth range does not match that
// sphere at the screen's edges, so a pixel takes the first sphere that holds it. Every pixel here lies
// at eye depth 8, inside the depth range of the last cascade; the spheres are centred on the view and
// nest outwards, and each cascade's matrix sends every point to a stripe of the map that is either
// nearer the light than anything (shadowed) or as far as can be (lit). The collected map shows the
// spheres' rings; beyond the last sphere a pixel is lit.
TEST_F(ShadowPixelTest, StableFitPicksTheFirstSplitSphereThatHoldsThePixel)
{
    UseScreenSpaceShadows();
    Camera* camera = MakeCamera();
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    GetRenderManager().SetCurrentCamera(camera);
    ShaderPassContext& context = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    const float eye = 8.0f;
    const Vector3f centre = camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, eye));
    const float half = Magnitude(camera->ViewportToWorldPoint(Vector3f(1.0f, 0.5f, eye)) - centre);
    RenderBufferManager& pool = GetRenderBufferManager();
    struct Case
    {
        int cascades;
        float radii[4];   // in halves of the view's width at the pixels' depth; 0 for none
        bool shadowed[4]; // what each cascade's stripe of the map says
        // Pixels along the view's middle row and one corner, and what they show.
        std::vector<std::pair<std::pair<int, int>, bool> > pixels;
    };
    const Case cases[] = {
        {2, {0.5f, 10.0f, 0, 0}, {true, false, false, false}, {{{32, 32}, true}, {{44, 32}, true}, {{56, 32}, false}, {{1, 1}, false}}},
        {4,
         {0.3f, 0.6f, 0.9f, 1.2f},
         {true, false, true, true},
         {{{32, 32}, true}, {{46, 32}, false}, {{56, 32}, true}, {{2, 32}, true}, {{1, 1}, false}}},
    };
    for (const Case& c : cases)
    {
        RenderTexture* depth = pool.GetTempBuffer(kSize, kSize, kDepthFormatNone, kRTFormatARGB32, 0, 1, 0, 1);
        ASSERT_NE(nullptr, depth);
        RenderTexture::SetActive(depth, 0, kCubeFaceUnknown, 0, 0);
        device.Clear(1 /* colour */, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
        const int format = GetGraphicsCaps().hasShadowSamplers ? kRTFormatShadowMap : kRTFormatDepth;
        RenderTexture* map = pool.GetTempBuffer(kSize, kSize, kDepthFormat16, (RenderTextureFormat)format, 0, 1, 0, 1);
        ASSERT_NE(nullptr, map);
        map->SetFilterMode(kTexFilterNearest);
        ASSERT_TRUE(map->IsCreated() || map->Create());
        RenderTexture::SetActive(map, 0, kCubeFaceUnknown, 0, 0);
        device.SetViewport(RectT<int>(0, 0, kSize, kSize));
        device.Clear(2 /* depth */, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        Matrix4x4f worldToShadow[4];
        Vector4f spheres[4];
        for (int i = 0; i < 4; ++i)
        {
            // Cascade i reads the middle of the i-th of four vertical stripes, at depth 0.5.
            for (int k = 0; k < 16; ++k)
                worldToShadow[i].GetPtr()[k] = 0.0f;
            worldToShadow[i].Get(0, 3) = (i + 0.5f) / 4.0f;
            worldToShadow[i].Get(1, 3) = 0.5f;
            worldToShadow[i].Get(2, 3) = 0.5f;
            worldToShadow[i].Get(3, 3) = 1.0f;
            const float r = c.radii[i] * half;
            spheres[i] = i < c.cascades ? Vector4f(centre.x, centre.y, centre.z, r * r)
                                        : Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
            if (c.shadowed[i])
            {
                device.SetScissorRect(RectT<int>(i * kSize / 4, 0, kSize / 4, kSize));
                device.Clear(2 /* depth */, ColorRGBAf(0, 0, 0, 0), 0.0f, 0);
                device.DisableScissor();
            }
        }
        // By depth every pixel falls to the last cascade.
        const float splits[5] = {0.3f, 0.31f, 0.32f, 0.33f, 1000.0f};
        float distances[5];
        for (int i = 0; i < 5; ++i)
            distances[i] = i < c.cascades ? splits[i] : splits[4];

        camera->SetupRender(context, Camera::kRenderFlagBindTarget);
        depth->SetGlobalProperty(ZazovoDor::FastPropertyName("_CameraDepthTexture"), context);
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        values.SetVectorParam(kShaderVecZBufferParams, Vector4f(0, 0, 0, 1.0f / eye)); // every pixel at eye depth 8
        values.SetVectorParam(kShaderVecLightShadowData, Vector4f(0.25f, 0, 0, 0));
        SetCascadedShadowShaderParams(worldToShadow, c.cascades, distances, spheres, context);
        values.SetMatrixParam(kShaderMatWorldToShadow, worldToShadow[0]);

        SharedLightData light(kMemTempJobAlloc);
        light.m_Type = kLightDirectional;
        RenderTexture* screen = ComputeScreenSpaceShadowMap(*camera, light, map, 1, 1, context); // hands the map back
        ASSERT_NE(nullptr, screen) << c.cascades;
        RenderTexture::SetActive(screen, 0, kCubeFaceUnknown, 0, 0);
        // From ES 3 on the read binding is its own: it still names the back buffer.
        m_Device->GetApi().BindFramebuffer(gl::kReadFramebuffer, m_Device->GetFramebuffer().GetCurrentFramebufferName());
        const std::vector<uint8_t> frame = realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
        for (const auto& pixel : c.pixels)
        {
            const int grey = Grey(frame, pixel.first.first, pixel.first.second);
            if (pixel.second)
                EXPECT_LT(grey, 100) << c.cascades << " cascades, pixel " << pixel.first.first << ", " << pixel.first.second;
            else
                EXPECT_GT(grey, 240) << c.cascades << " cascades, pixel " << pixel.first.first << ", " << pixel.first.second;
        }
        pool.ReleaseTempBuffer(screen);
        pool.ReleaseTempBuffer(depth);
    }
    RenderTexture::SetBackbufferActive();
    SetNoShadowsKeywords(context);
    GetRenderManager().SetCurrentCamera(nullptr);
    CleanupScreenSpaceShadows();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}

// Hard and soft shadows through the screen-space map. A soft light (shadow type 2) at a quality
// level of soft shadows takes the screen-space shader's "PCF_5x5" sub-shader: its 5 x 5 taps spread
// the shadow's edge over a band of greys between lit and shadowed, several times wider than the
// hard sub-shader's (whose only in-between pixels are the bilinear comparison's one texel). A soft
// light whose quality level allows hard shadows alone keeps the hard sub-shader.
TEST_F(ShadowPixelTest, SoftShadowsTakeThePcfSubShaderAndSpreadTheEdge)
{
    OSTRA_SKIP_WITHOUT_LLVMPIPE("its shadow-compare filter spreads the edge over fewer pixels");
    if (GetGraphicsCaps().isES2Level || GetGraphicsCaps().shaderLevel < 30)
        GTEST_SKIP() << "soft shadows need an OpenGL ES 3 level (OSTRA_GLES_TEST_LEVEL=es3)";
    // The ES 3 programs of the screen-space shader compare through a shadow sampler.
    GetGraphicsCaps().hasShadowSamplers = true;
    UseScreenSpaceShadows();
    Camera* camera = MakeScreenSpaceScene();
    ASSERT_NE(nullptr, camera);
    gQuality.hasSoftShadows = true;
    gQuality.shadowCascades = 1;
    struct Case
    {
        const char* name;
        int lightType;
        int qualityShadows;
        bool softEdge;
    };
    const Case cases[] = {{"hard light", 1, 2, false}, {"soft light, hard-only quality", 2, 1, false}, {"soft light", 2, 2, true}};
    int hardBand = -1;
    for (const Case& k : cases)
    {
        m_ShadowType = k.lightType;
        gQuality.shadows = k.qualityShadows;
        const std::vector<uint8_t> frame = Render(*camera, kScreenSpaceLight);
        const int c = kSize / 2;
        EXPECT_LT(Grey(frame, c, c), 60) << k.name;
        EXPECT_GT(Grey(frame, c + 20, c), 240) << k.name;
        int band = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                band += Grey(frame, x, y) > 60 && Grey(frame, x, y) < 200 ? 1 : 0;
        if (!k.softEdge)
        {
            hardBand = std::max(hardBand, band);
            continue;
        }
        EXPECT_GT(band, 24) << k.name; // the 7-pixel square's edge, a few pixels wide all round
        EXPECT_GT(band, 2 * hardBand) << k.name;
    }
    GetRenderManager().SetCurrentCamera(nullptr);
    CleanupScreenSpaceShadows();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}
} // namespace ShadowPixelTests
