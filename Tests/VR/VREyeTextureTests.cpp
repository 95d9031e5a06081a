// Eye textures and the device's frame on llvmpipe: the render scale's range, the stages each frame
// renders into, their names and sizes, what the graphics backend offers the device, a render scale
// too large for memory, and a viewport scale set while a camera renders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextureManager.h"
#include "Runtime/VR/VRModule.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"

namespace VREyeTextureTestsSupport
{
std::vector<std::string> gEyeOffered;
int gEyeStages = 2;
int gEyeLayout = 1;

void EyeScreen(int& width, int& height)
{
    width = 64;
    height = 32;
}
const VRPlayerServices kEyeServices = {nullptr, &EyeScreen, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

uint8_t EyeOffered(int eye, int stage, int, void*, int width, int height, int, int, int, void**)
{
    gEyeOffered.push_back(std::to_string(eye) + ":" + std::to_string(stage) + ":" + std::to_string(width) + "x" +
                       std::to_string(height));
    return 0;
}
uint8_t EyeInitialize(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->eyeTextures.layoutFlags = (uint32_t)gEyeLayout;
    configuration->eyeTextures.textureCount = gEyeStages;
    configuration->blitMode = kOstraVRBlitBothEyes;
    configuration->createEyeTextureEntry = &EyeOffered;
    return 1;
}
uint8_t EyeConnected()
{
    return 1;
}

class VREyeTextureTest : public realdraw::HeadlessGLESTest
{
protected:
    VREyeTextureTest() : HeadlessGLESTest(64, 32) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        RenderBufferManager::InitRenderBufferManager();
        SetVRPlayerServices(&kEyeServices);
        gEyeOffered.clear();
        gEyeStages = 2;
        gEyeLayout = 1;
    }
    void TearDown() override
    {
        delete m_VR;
        m_VR = nullptr;
        SetIVRDevice(nullptr);
        SetVRPlayerServices(nullptr);
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        RenderBufferManager::CleanupRenderBufferManager();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // A started device of the test's stages and layout, installed as the engine's.
    VRDevice& StartDevice()
    {
        OstraVRDeviceDefinition definition;
        std::memset(&definition, 0, sizeof(definition));
        std::strcpy(definition.deviceName, "eyes");
        definition.initialize = &EyeInitialize;
        definition.connected = &EyeConnected;
        m_VR = new VRDevice(definition);
        SetIVRDevice(m_VR);
        EXPECT_TRUE(m_VR->Initialize());
        m_VR->StartRenderingToDevice();
        return *m_VR;
    }

    Camera& MakeCamera()
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        go->AddComponentInternal(camera);
        camera->Reset();
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(t->GetInstanceID());
        m_Objects.push_back(camera->GetInstanceID());
        go->Activate();
        camera->AwakeFromLoad(0);
        return *camera;
    }

    VRDevice* m_VR = nullptr;
    std::vector<int> m_Objects;
};
} // namespace VREyeTextureTestsSupport
using namespace VREyeTextureTestsSupport;

TEST_F(VREyeTextureTest, EachFrameRendersIntoItsStageAndTheBackendOffersEveryEyeTexture)
{
    gEyeStages = 3;
    VRDevice& device = StartDevice();
    ASSERT_TRUE(device.GetEnabled());
    VREyeTextureManager* eyes = device.GetEyeTextures();
    ASSERT_NE(nullptr, eyes);
    // Half the screen's width, the screen's height; separate textures shared with the engine.
    EXPECT_EQ(32, device.GetEyeTextureWidth());
    EXPECT_EQ(32, device.GetEyeTextureHeight());
    EXPECT_FALSE(eyes->GetSeparateEngineTextures());
    EXPECT_EQ((std::vector<std::string>{"0:0:32x32", "1:0:32x32", "0:1:32x32", "1:1:32x32", "0:2:32x32", "1:2:32x32"}),
              gEyeOffered);
    ASSERT_EQ(3, eyes->GetDeviceStageCount());
    EXPECT_STREQ("RTEyeTextureLeft0", eyes->GetDeviceStage(0).textures[0]->GetName());
    EXPECT_STREQ("RTEyeTextureRight2", eyes->GetDeviceStage(2).textures[1]->GetName());
    EXPECT_EQ(nullptr, eyes->GetOstraRenderTexture(0));
    for (const int stage : {0, 1, 2, 0})
    {
        device.BeforeRendering();
        EXPECT_EQ(stage, eyes->GetCurrentDeviceStageIndex());
        EXPECT_EQ(eyes->GetDeviceStage(stage).textures[1], eyes->GetOstraRenderTexture(1));
        device.AfterRendering();
        device.PostPresent();
    }
}

TEST_F(VREyeTextureTest, RenderScalesAreKeptInRangeAndOneTooLargeForMemoryIsRefused)
{
    VRDevice& device = StartDevice();
    VREyeTextureManager* eyes = device.GetEyeTextures();
    ASSERT_NE(nullptr, eyes);
    struct Case
    {
        float requested;
        float used;
        int width;
    };
    for (const Case& c : {Case{0.001f, 0.01f, 0}, Case{20.0f, 10.0f, 320}, Case{0.5f, 0.5f, 16}})
    {
        eyes->ReleaseEyeTextures();
        eyes->CreateEyeTextures(c.requested);
        EXPECT_FLOAT_EQ(c.used, eyes->GetRenderScale()) << c.requested;
        EXPECT_EQ(c.width, eyes->GetEyeTextureWidth()) << c.requested;
    }
    eyes->ReleaseEyeTextures();
    ASSERT_TRUE(eyes->CreateEyeTextures(1.0f));
    LogCapture log;
    device.SetRenderScale(1.0e7f);
    EXPECT_EQ(1u, log.Count("The Requested Render Scale: 10000000.000000, is too large. Not enough memory to allocate Eye "
                            "Textures. VRSettings.renderScale reverted to 1.000000."));
    EXPECT_EQ(1.0f, device.GetRenderScale());
    EXPECT_FALSE(device.GetRecreateEyeTexturesPending());
    device.SetRenderScale(0.5f);
    EXPECT_EQ(0.5f, device.GetRenderScale());
    EXPECT_TRUE(device.GetRecreateEyeTexturesPending());
}

TEST_F(VREyeTextureTest, TheViewportScaleWaitsUntilTheFramesCamerasHaveRendered)
{
    VRDevice& device = StartDevice();
    Camera& camera = MakeCamera();
    device.BeforeRendering();
    device.SetStereoRenderTarget(camera, 0, 0);
    EXPECT_EQ(device.GetEyeTextures()->GetOstraRenderTexture(0), camera.GetTargetTexture());
    {
        LogCapture log;
        device.SetRenderViewportScale(0.5f);
        EXPECT_EQ(1u, log.Count("Cannot change renderViewportScale while cameras are rendering!"));
        EXPECT_EQ(1.0f, device.GetRenderViewportScale());
    }
    device.EndEye(camera, 0);
    camera.SetTargetTexture(nullptr);
    device.AfterRendering();
    device.SetRenderViewportScale(0.5f);
    EXPECT_EQ(0.5f, device.GetRenderViewportScale());
}

TEST_F(VREyeTextureTest, ADoubleWideDeviceTextureRoundsEachEyeUpTo128Pixels)
{
    gEyeLayout = 2;
    gEyeStages = 1;
    VRDevice& device = StartDevice();
    VREyeTextureManager* eyes = device.GetEyeTextures();
    ASSERT_NE(nullptr, eyes);
    // The engine renders separate eyes, so it keeps its own textures and the device's is double wide.
    EXPECT_TRUE(eyes->GetSeparateEngineTextures());
    ASSERT_EQ(1, eyes->GetDeviceStageCount());
    RenderTexture* wide = eyes->GetDeviceStage(0).textures[0];
    ASSERT_NE(nullptr, wide);
    EXPECT_STREQ("RTEyeTextureDoubleWide0", wide->GetName());
    EXPECT_EQ(256, wide->GetWidth());
    EXPECT_EQ(2, wide->GetVRUsage());
    device.BeforeRendering();
    ASSERT_NE(nullptr, eyes->GetOstraRenderTexture(1));
    EXPECT_STREQ("RTEyeTextureRight0", eyes->GetOstraRenderTexture(1)->GetName());
}

namespace
{
double gSplashNow = 0.0;
int gSynchronousStarts = 0;
int gAsynchronousStarts = 0;
int gSceneUnloads = 0;
double SplashNow()
{
    return gSplashNow;
}
LoadSceneOperation* StartFirstScene(bool async)
{
    ++(async ? gAsynchronousStarts : gSynchronousStarts);
    return nullptr;
}
void UnloadScene()
{
    ++gSceneUnloads;
}
VRSplashScreen* SynchronousSplash()
{
    return new VRSplashScreen(false, 4.5f, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0, 1.0f, Vector3f(0.0f, 0.0f, 0.0f));
}
} // namespace

// The first scene waits for the splash's minimum time on the player's clock, stepped here half a
// second a frame: no real time passes.
TEST_F(VREyeTextureTest, TheDevicesSplashHoldsTheFirstSceneForItsTimeOnThePlayersClock)
{
    VRPlayerServices services = kEyeServices;
    services.timeSinceStartup = &SplashNow;
    services.startFirstScene = &StartFirstScene;
    services.unloadGameScene = &UnloadScene;
    SetVRPlayerServices(&services);
    gSplashNow = 100.0;
    gSynchronousStarts = gAsynchronousStarts = gSceneUnloads = 0;
    VRDevice& device = StartDevice();
    device.SetCustomSplashScreenCallback(&SynchronousSplash);
    device.CreateVRSplashScreen();
    ASSERT_TRUE(device.HasVRSplashScreen());
    VRSplashScreen* splash = device.GetVRSplashScreen();
    device.CreateVRSplashScreen();
    EXPECT_EQ(splash, device.GetVRSplashScreen()) << "one splash at a time";
    ASSERT_NE(nullptr, splash->GetCamera());
    ASSERT_NE(nullptr, splash->GetRoot());
    const Camera* camera = splash->GetCamera()->QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);
    // Without a VR image of the game's the splash keeps the colour it was given.
    EXPECT_EQ(0.75f, camera->GetBackgroundColor().b);
    EXPECT_EQ(2u, (unsigned)camera->GetClearFlags());

    device.UpdateVRSplashScreen(); // builds; no image here, so no quad
    EXPECT_EQ(nullptr, splash->GetQuad());
    for (int frame = 1; frame < 9; ++frame)
    {
        gSplashNow += 0.5;
        device.UpdateVRSplashScreen();
        ASSERT_TRUE(device.HasVRSplashScreen()) << frame;
        EXPECT_EQ(0, gSynchronousStarts + gSceneUnloads) << frame;
    }
    gSplashNow += 0.5; // 4.5 s after the first update
    device.UpdateVRSplashScreen();
    EXPECT_EQ(1, gSceneUnloads);
    EXPECT_EQ(1, gSynchronousStarts);
    EXPECT_EQ(0, gAsynchronousStarts);
    EXPECT_FALSE(device.HasVRSplashScreen()) << "the device lets the finished splash go";
    device.UpdateVRSplashScreen();
    EXPECT_EQ(1, gSynchronousStarts);
    SetVRPlayerServices(&kEyeServices);
}
