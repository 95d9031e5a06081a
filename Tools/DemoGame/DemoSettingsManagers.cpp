#include "Tools/DemoGame/DemoSettingsManagers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Tests/Support/BuiltinFlareShaders.h"
#include "Tests/Support/BuiltinDepthShaders.h"
#include "Tests/Support/BuiltinShadowShaders.h"
#include "Tools/DemoGame/DemoGameShadows.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DemoGame/DemoGameCursor.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
template<class T>
T* ProduceDemoManager()
{
    T* manager = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    return manager;
}

// A game's own headset splash image: 64 x 32 texels of pure green.
Texture2D* MakeDemoVRSplashTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("DemoVRSplash");
    const int width = 64, height = 32;
    if (!texture->InitTexture(width, height, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const std::vector<ColorRGBA32> texels((size_t)width * height, ColorRGBA32(0, 255, 0, 255));
    texture->SetPixels32(0, texels.data(), width * height);
    return texture;
}
} // namespace

std::vector<Object*> MakeDemoSettingsManagers()
{
    std::vector<Object*> managers;

    PlayerSettings* player = ProduceDemoManager<PlayerSettings>();
    player->companyName = core::string("Ostra Demo Studio");
    player->productName = core::string("Ostra Demo");
    player->bundleIdentifier = core::string("org.ostra.demo");
    player->bundleVersion = core::string("1.2.0");
    player->defaultScreenWidth = 1280;
    player->defaultScreenHeight = 720;
    player->runInBackground = true;
    // Played games that exercise the render thread ask for it through the environment.
    const char* threaded = std::getenv("OSTRA_DEMO_MT_RENDERING");
    player->SetMTRenderingRuntime(threaded != nullptr && std::strcmp(threaded, "1") == 0);
    managers.push_back(player);
    // The software cursor, drawn at the mouse over everything else.
    if (Texture2D* cursor = MakeDemoCursorTexture())
    {
        player->defaultCursor = PlayerSettingsTextureRef(cursor->GetInstanceID());
        managers.push_back(cursor);
    }
    // Played VR games that show a splash image of their own ask for it through the environment.
    const char* vrSplash = std::getenv("OSTRA_DEMO_VR_SPLASH_IMAGE");
    if (vrSplash != nullptr && std::strcmp(vrSplash, "1") == 0)
        if (Texture2D* splash = MakeDemoVRSplashTexture())
        {
            player->m_VirtualRealitySplashScreen = PlayerSettingsTextureRef(splash->GetInstanceID());
            managers.push_back(splash);
        }

    GraphicsSettings* graphics = ProduceDemoManager<GraphicsSettings>();
    graphics->GetTierSettings(2).useCascadedShadowMaps = true;
    // Our built-in shaders of the depth-normals texture and of motion vectors.
    const TestSupport::DemoBuiltinDepthShaderIDs depthShaders = TestSupport::AddDemoBuiltinDepthShaders();
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = ShaderRef(depthShaders.depthNormals);
    graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = ShaderRef(depthShaders.motionVectors);
    // The OpenGL ES 3 tiers (1 for ES 3.x, 2 above) collect the directional light's cascades into
    // screen space with our shader, which the demo's lit shader reads its shadow from.
    graphics->GetTierSettings(1).useCascadedShadowMaps = true;
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader =
        ShaderRef(TestSupport::AddDemoBuiltinScreenSpaceShadowsShader());
    // Halos and lens flares draw with our additive shaders.
    const TestSupport::DemoBuiltinFlareShaderIDs flareShaders = TestSupport::AddDemoBuiltinFlareShaders();
    graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = ShaderRef(flareShaders.halo);
    graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = ShaderRef(flareShaders.flare);
    managers.push_back(graphics);

    QualitySettings* quality = ProduceDemoManager<QualitySettings>();
    quality->SetCurrentIndex(3, false); // "Good"
    // The mirror sphere's probe renders in the frame loop only where the level allows realtime probes.
    quality->SetRealtimeReflectionProbes(true);
    quality->SetShadows(DemoShadowsOn() ? 2 : 0);
    managers.push_back(quality);

    TimeManager* time = ProduceDemoManager<TimeManager>();
    time->SetFixedDeltaTime(0.025f);
    time->SetMaximumDeltaTime(0.25f);
    managers.push_back(time);

    // 3D physics with its default settings.
    managers.push_back(ProduceDemoManager<PhysicsManager>());

    BuildSettings* build = ProduceDemoManager<BuildSettings>();
    build->SetScenes({core::string("Assets/Scenes/level0.ostra")});
    build->isDebugBuild = false;
    build->SetGraphicsAPIs({11}); // built for OpenGL ES 3
    // Played VR games name their device and the plug-in that registers it through the environment.
    const char* vrDevice = std::getenv("OSTRA_DEMO_VR_DEVICES");
    if (vrDevice != nullptr && vrDevice[0] != '\0')
        build->SetEnabledVRDevices({core::string(vrDevice)});
    const char* vrPlugin = std::getenv("OSTRA_DEMO_VR_PLUGIN");
    if (vrPlugin != nullptr && vrPlugin[0] != '\0')
        build->SetPreloadedPlugins({core::string(vrPlugin)});
    managers.push_back(build);

    // Two methods of the demo's assembly, one before and one after the first scene's objects wake.
    RuntimeInitializeOnLoadManager* onLoad = ProduceDemoManager<RuntimeInitializeOnLoadManager>();
    RuntimeInitializeOnLoadManager::ClassInfo startup;
    startup.m_ClassName = core::string("DemoStartup");
    startup.m_NumOfMethods = 2;
    RuntimeInitializeOnLoadManager::ClassMethodInfo before, after;
    before.m_MethodName = core::string("BeforeFirstScene");
    after.m_MethodName = core::string("AfterFirstScene");
    after.m_OrderNumber = 1;
    onLoad->SetRecords({core::string("Assembly-CSharp.dll")}, {core::string("Demo")}, {startup}, {before, after});
    onLoad->SetExecutionOrders({}, {}, {0}, {1});
    managers.push_back(onLoad);

    // 2D physics: the default settings, with layers 30 and 31 kept apart.
    Physics2DSettings* physics2D = ProduceDemoManager<Physics2DSettings>();
    physics2D->IgnoreLayerCollision(30, 31, true);
    managers.push_back(physics2D);

    // Delayed calls: Destroy, Invoke and coroutine waits of the demo's scripts.
    managers.push_back(ProduceDemoManager<DelayedCallManager>());
    // The project's navigation areas with their defaults ("Walkable", "Not Walkable", "Jump").
    managers.push_back(ProduceDemoManager<NavMeshAreas>());
    return managers;
}

void DestroyDemoSettingsManagers(std::vector<Object*>& managers)
{
    for (Object* manager : managers)
        DestroySingleObject(manager);
    TestSupport::DestroyDemoBuiltinFlareShaderStandIns();
    TestSupport::DestroyDemoBuiltinScreenSpaceShadowsShaderStandIn();
    TestSupport::DestroyDemoBuiltinDepthShaderStandIns();
    // The list's memory goes too, while the engine's allocators are still there.
    std::vector<Object*>().swap(managers);
}
