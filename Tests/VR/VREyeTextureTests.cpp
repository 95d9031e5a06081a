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
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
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
// EyeOffered appends one "eye:stage:widthxheight" entry for each call, so the order of the entries
// is the order in which the backend made the textures.
std::vector<std::string> gEyeOffered;
// EyeInitialize copies this and gEyeLayout into the configuration, so a test has to set them
// before it calls StartDevice; later changes would not reach the running device.
int gEyeStages = 2;
int gEyeLayout = 1;

// A 64 by 32 screen makes an eye 32 by 32 at scale 1, half the width and the full height.
void EyeScreen(int& width, int& height)
{
    width = 64;
    height = 32;
}
// Only the screen size is supplied. The splash test copies this table and adds a clock and scene
// callbacks to its copy.
const VRPlayerServices kEyeServices = {nullptr, &EyeScreen, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Returning 0 without writing the last argument declines the offer, and the engine keeps the
// texture it made.
uint8_t EyeOffered(int eye, int stage, int, void*, int width, int height, int, int, int, void**)
{
    gEyeOffered.push_back(std::to_string(eye) + ":" + std::to_string(stage) + ":" + std::to_string(width) + "x" +
                       std::to_string(height));
    return 0;
}
// What the create entry does for each eye texture: nothing (0), hand back GL textures made here (1),
// hand back a value that names no texture (2), or give the engine's own texture its storage and hand
// back nothing (3). The textures made or given storage here, in order.
int gEyeHandBack = 0;
std::vector<unsigned> gEyeHanded;
std::vector<std::string> gEyeReleased;

uint8_t EyeHandedBack(int eye, int stage, int format, void* native, int width, int height, int samples, int flag,
                      int reserved, void** deviceTexture)
{
    // The offer is recorded in every mode. The 0 that EyeOffered returns is dropped, because this
    // entry gives its own answer.
    EyeOffered(eye, stage, format, native, width, height, samples, flag, reserved, deviceTexture);
    // Mode 2 makes no GL texture, so nothing joins gEyeHanded. 0x7ffffff0 is 2147483632 in
    // decimal, the number the refusal message is expected to print.
    if (gEyeHandBack == 2)
    {
        *deviceTexture = reinterpret_cast<void*>((uintptr_t)0x7ffffff0u);
        return 1;
    }
    ApiGLES& api = *gGL;
    GLint bound = 0;
    // The engine's 2D binding is saved here and restored below, because this callback runs in the
    // middle of the engine's own texture creation.
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The native argument carries the GL name of the engine's texture. Mode 3 keeps that name and
    // gives it storage; mode 1 overwrites it with a newly generated one.
    GLuint texture = (GLuint)(uintptr_t)native;
    if (gEyeHandBack != 3)
        api.glGenTextures(1, &texture);
    api.glBindTexture(GL_TEXTURE_2D, texture);
    // A null data pointer allocates storage and leaves the texels undefined, so a test that
    // expects black from an unrendered texture depends on a later clear, not on this call.
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api.glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    // Offers come stage by stage with the left eye first, so the index is stage * 2 + eye. Stage 1
    // of the right eye, for example, is entry 3.
    gEyeHanded.push_back(texture);
    if (gEyeHandBack != 3)
        *deviceTexture = reinterpret_cast<void*>((uintptr_t)texture);
    return 1;
}
// Logs "eye:stage" in release order, for comparison with the order of creation.
void EyeReleased(int eye, int stage)
{
    gEyeReleased.push_back(std::to_string(eye) + ":" + std::to_string(stage));
}

unsigned char IsTextureName(unsigned texture)
{
    // The entry point is looked up by name. If it cannot be found the answer is 0, and the checks
    // that expect a live texture fail rather than pass by accident.
    typedef unsigned char (*IsTexture)(unsigned);
    const IsTexture isTexture = reinterpret_cast<IsTexture>(gles::GetProcAddress_core("glIsTexture"));
    return isTexture != nullptr ? isTexture(texture) : 0;
}

// The middle texel of a GL texture, read through a framebuffer of its own; the engine's binding is put back.
std::vector<int> MiddleTexel(unsigned texture, int width, int height)
{
    ApiGLES& api = *gGL;
    GLint bound = 0;
    api.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    unsigned char texel[4] = {0, 0, 0, 0};
    // For a 32 by 32 texture this reads the single texel at (16, 16). Alpha is read too but left
    // out of the result, so callers compare three values.
    api.glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The engine's framebuffer is bound again before the temporary one is deleted, since deleting
    // a bound framebuffer would leave binding 0 in its place.
    api.glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)bound);
    api.glDeleteFramebuffers(1, &framebuffer);
    return {texel[0], texel[1], texel[2]};
}

uint8_t EyeInitialize(OstraVRDeviceSpecificConfiguration* configuration)
{
    configuration->eyeTextures.layoutFlags = (uint32_t)gEyeLayout;
    configuration->eyeTextures.textureCount = gEyeStages;
    configuration->blitMode = kOstraVRBlitBothEyes;
    // The entry is chosen once, at initialization. A test that wants any hand-back mode must set a
    // nonzero mode before StartDevice; after that it can switch between 1, 2 and 3, because
    // EyeHandedBack reads the mode on each call.
    configuration->createEyeTextureEntry = gEyeHandBack != 0 ? &EyeHandedBack : &EyeOffered;
    configuration->releaseEyeTextureEntry = &EyeReleased;
    return 1;
}
uint8_t EyeConnected()
{
    return 1;
}

class VREyeTextureTest : public realdraw::HeadlessGLESTest
{
protected:
    // The surface has the same 64 by 32 size that EyeScreen reports.
    VREyeTextureTest() : HeadlessGLESTest(64, 32) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // The shared pass context is not destroyed in TearDown, so a later test in the same
        // process finds it already made.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        // Class registration has to come between StaticInitialize and InitializeAllClasses.
        // TearDown takes the object system down again, so this whole sequence runs afresh for each
        // test.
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
        // TearDown does not clear the registered messages, so they are initialized only when the
        // list is still empty.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        // A fatal failure here leaves SetUp and skips the test body, while TearDown still runs;
        // m_VR is then null and m_Objects empty, which TearDown accepts.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        RenderBufferManager::InitRenderBufferManager();
        SetVRPlayerServices(&kEyeServices);
        // These are globals shared by the tests in this process, so recordings and settings left
        // by an earlier test are reset here.
        gEyeOffered.clear();
        gEyeStages = 2;
        gEyeLayout = 1;
        gEyeHandBack = 0;
        gEyeHanded.clear();
        gEyeReleased.clear();
    }
    void TearDown() override
    {
        // The VR device goes first, while the graphics device and player services it may use for
        // releasing its textures are still installed. Deleting null is harmless for a test that
        // started no device.
        delete m_VR;
        m_VR = nullptr;
        SetIVRDevice(nullptr);
        SetVRPlayerServices(nullptr);
        // Objects go in reverse order of creation. Each ID is looked up again just before use,
        // because destroying one object may already have taken another with it, and a stored
        // pointer would then dangle.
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
        // Zeroing the definition leaves the callbacks that are not assigned below null.
        std::memset(&definition, 0, sizeof(definition));
        std::strcpy(definition.deviceName, "eyes");
        definition.initialize = &EyeInitialize;
        definition.connected = &EyeConnected;
        m_VR = new VRDevice(definition);
        SetIVRDevice(m_VR);
        // A fatal assertion needs a function that returns void, so this one only records the
        // failure and the function goes on to return the device.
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
        // The transform is attached before the camera, and all three instance IDs are recorded
        // before activation so that TearDown can find the objects.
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

    // Owned by the fixture: StartDevice creates it and TearDown deletes it. A test should call
    // StartDevice once, since a second call would overwrite the pointer.
    VRDevice* m_VR = nullptr;
    // Holds instance IDs instead of pointers, so an object destroyed early simply fails its lookup
    // in TearDown.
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
    // Three stages of two eyes give six offers, with the eye changing fastest.
    EXPECT_EQ((std::vector<std::string>{"0:0:32x32", "1:0:32x32", "0:1:32x32", "1:1:32x32", "0:2:32x32", "1:2:32x32"}),
              gEyeOffered);
    ASSERT_EQ(3, eyes->GetDeviceStageCount());
    EXPECT_STREQ("RTEyeTextureLeft0", eyes->GetDeviceStage(0).textures[0]->GetName());
    EXPECT_STREQ("RTEyeTextureRight2", eyes->GetDeviceStage(2).textures[1]->GetName());
    // No stage is current until the first BeforeRendering, so there is no texture to render into
    // yet.
    EXPECT_EQ(nullptr, eyes->GetOstraRenderTexture(0));
    // Four frames over three stages show the wrap: after stage 2 the device returns to stage 0.
    // Each pass makes the full set of frame calls in order, which the advance to the next stage
    // relies on.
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
    // Scales are clamped to 0.01 to 10 and the width is truncated: 32 * 0.01 = 0.32 becomes 0, 32
    // * 10 is 320 and 32 * 0.5 is 16. The result of creation is not checked in this loop, where
    // one case has a width of 0.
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
    // At this scale an eye would be 320,000,000 pixels wide. The message quotes the full request,
    // so this path refuses it rather than clamping it to 10, and neither the stored scale nor the
    // pending flag changes.
    device.SetRenderScale(1.0e7f);
    EXPECT_EQ(1u, log.Count("The Requested Render Scale: 10000000.000000, is too large. Not enough memory to allocate Eye "
                            "Textures. VRSettings.renderScale reverted to 1.000000."));
    EXPECT_EQ(1.0f, device.GetRenderScale());
    EXPECT_FALSE(device.GetRecreateEyeTexturesPending());
    // An accepted scale is stored at once, while the textures are only marked for recreation.
    device.SetRenderScale(0.5f);
    EXPECT_EQ(0.5f, device.GetRenderScale());
    EXPECT_TRUE(device.GetRecreateEyeTexturesPending());
}

TEST_F(VREyeTextureTest, TheViewportScaleWaitsUntilTheFramesCamerasHaveRendered)
{
    VRDevice& device = StartDevice();
    Camera& camera = MakeCamera();
    device.BeforeRendering();
    // Points the camera at the current stage's texture for eye 0, which needs the stage chosen by
    // BeforeRendering.
    device.SetStereoRenderTarget(camera, 0, 0);
    EXPECT_EQ(device.GetEyeTextures()->GetOstraRenderTexture(0), camera.GetTargetTexture());
    {
        LogCapture log;
        device.SetRenderViewportScale(0.5f);
        EXPECT_EQ(1u, log.Count("Cannot change renderViewportScale while cameras are rendering!"));
        EXPECT_EQ(1.0f, device.GetRenderViewportScale());
    }
    device.EndEye(camera, 0);
    // The camera lets go of the eye texture here, because TearDown deletes the VR device and its
    // textures before it destroys the camera.
    camera.SetTargetTexture(nullptr);
    device.AfterRendering();
    // The same request that was refused during rendering is accepted once AfterRendering has
    // closed the frame.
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
    // Both eyes share one double wide texture, found in the first slot.
    RenderTexture* wide = eyes->GetDeviceStage(0).textures[0];
    ASSERT_NE(nullptr, wide);
    EXPECT_STREQ("RTEyeTextureDoubleWide0", wide->GetName());
    // A 32 pixel eye is rounded up to 128, and two of them make 256.
    EXPECT_EQ(256, wide->GetWidth());
    EXPECT_EQ(2, wide->GetVRUsage());
    device.BeforeRendering();
    // Cameras still get a texture for one eye: the engine's own right texture, not the device's
    // wide one.
    ASSERT_NE(nullptr, eyes->GetOstraRenderTexture(1));
    EXPECT_STREQ("RTEyeTextureRight0", eyes->GetOstraRenderTexture(1)->GetName());
}

// Every stage's eye texture shares the eye's depth buffer (and, where the device resolves
// multisampled colour itself, its multisampled buffer); each keeps a colour texture of its own.
TEST_F(VREyeTextureTest, TheStagesOfAnEyeShareItsDepthBufferAndKeepTheirOwnColour)
{
    VRDevice& device = StartDevice();
    VREyeTextureManager* eyes = device.GetEyeTextures();
    ASSERT_NE(nullptr, eyes);
    for (const int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        // The old textures go before the format changes, so that both sample counts start without
        // recorded surfaces.
        eyes->ReleaseEyeTextures();
        EXPECT_EQ(nullptr, eyes->GetRecordedDepthSurface(0)) << "forgotten with the textures";
        eyes->SetOstraTextureFormat(kOstraVRTextureLayoutSeparate, false, samples);
        ASSERT_TRUE(eyes->CreateEyeTextures(1.0f));
        ASSERT_EQ(2, eyes->GetDeviceStageCount());
        for (int eye : {0, 1})
        {
            SCOPED_TRACE(eye);
            const RenderTexture* first = eyes->GetDeviceStage(0).textures[eye];
            const RenderTexture* second = eyes->GetDeviceStage(1).textures[eye];
            ASSERT_TRUE(first != nullptr && second != nullptr);
            const auto* depth0 = static_cast<const RenderSurfaceGLES*>(first->GetDepthSurfaceHandle().object);
            const auto* depth1 = static_cast<const RenderSurfaceGLES*>(second->GetDepthSurfaceHandle().object);
            ASSERT_TRUE(depth0 != nullptr && depth1 != nullptr);
            EXPECT_EQ(depth0, eyes->GetRecordedDepthSurface(eye));
            // Each render texture has a surface record of its own, so sharing does not show in the
            // record's address. It shows in refCount, a pointer that both records hold to one
            // counter.
            EXPECT_NE(depth0, depth1);
            EXPECT_EQ(depth0->refCount, depth1->refCount) << "one depth buffer under both";
            // One reference for each of the two stages.
            EXPECT_EQ(2, *depth0->refCount);
            EXPECT_NE(first->GetTextureID(), second->GetTextureID());
            const auto* color0 = static_cast<const RenderSurfaceGLES*>(first->GetColorSurfaceHandle().object);
            const auto* color1 = static_cast<const RenderSurfaceGLES*>(second->GetColorSurfaceHandle().object);
            // The colour buffer is shared only when the surface really is multisampled and the
            // driver does not resolve it by itself. This reads the samples the surface got, which
            // may differ from the number asked for; with 1 sample the result is false.
            const bool resolvedHere = color0->samples > 1 && !GetGraphicsCaps().hasMultiSampleAutoResolve;
            EXPECT_EQ(resolvedHere ? color0 : nullptr, eyes->GetRecordedColorSurface(eye));
            // Equal counter pointers mean one shared buffer, so they must match exactly when the
            // colour is resolved here and differ otherwise.
            EXPECT_EQ(resolvedHere, color0->refCount == color1->refCount);
            if (resolvedHere)
            {
                // A shared multisampled buffer still resolves into a separate texture for each
                // stage, which keeps a finished stage from being overwritten by the next.
                EXPECT_NE(first->GetResolveSurfaceHandle().object, second->GetResolveSurfaceHandle().object);
            }
        }
        const auto* left = static_cast<const RenderSurfaceGLES*>(eyes->GetDeviceStage(0).textures[0]->GetDepthSurfaceHandle().object);
        const auto* right = static_cast<const RenderSurfaceGLES*>(eyes->GetDeviceStage(0).textures[1]->GetDepthSurfaceHandle().object);
        EXPECT_NE(left->refCount, right->refCount) << "each eye its own";
    }
}

// A GL texture the device hands back for an eye texture is the one cameras render into; the engine
// never deletes it, and tells the device when it lets it go. A value naming no texture is refused. A
// texture of the engine's that the device gave its storage stays the engine's.
TEST_F(VREyeTextureTest, ATextureTheDeviceHandsBackIsRenderedIntoAndLeftToIt)
{
    gEyeHandBack = 1;
    VRDevice& device = StartDevice();
    VREyeTextureManager* eyes = device.GetEyeTextures();
    ASSERT_NE(nullptr, eyes);
    ASSERT_EQ(4u, gEyeHanded.size());
    ASSERT_EQ(2, eyes->GetDeviceStageCount());
    RenderTexture* right1 = eyes->GetDeviceStage(1).textures[1];
    // Entry 3 is stage 1, right eye (1 * 2 + 1). The engine's texture ID must now lead to the GL
    // name the device supplied.
    EXPECT_EQ((intptr_t)gEyeHanded[3], m_Device->GetNativeTexturePointer(right1->GetTextureID()));
    RenderTexture::SetActive(right1);
    // The clear goes through the engine's render target and the read below through raw GL, so
    // finding magenta proves that both reach the same texture.
    GraphicsHelper::Clear(7, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0, *g_SharedPassContext);
    RenderTexture::SetActive(nullptr);
    m_Device->FinishRendering();
    EXPECT_EQ((std::vector<int>{255, 0, 255}), MiddleTexel(gEyeHanded[3], 32, 32));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), MiddleTexel(gEyeHanded[2], 32, 32)) << "cleared when made";
    EXPECT_TRUE(eyes->ReleaseEyeTextures());
    EXPECT_EQ((std::vector<std::string>{"0:0", "1:0", "0:1", "1:1"}), gEyeReleased);
    for (unsigned texture : gEyeHanded)
    {
        // The engine has released its eye textures, yet the names are still alive. They belong to
        // the device, so the test deletes them itself.
        EXPECT_EQ(GL_TRUE, IsTextureName(texture)) << texture;
        gGL->glDeleteTextures(1, &texture);
    }

    gEyeHandBack = 2;
    LogCapture log;
    // A refused hand-back does not make creation fail. Each of the four textures logs one message
    // and falls back to the engine's own.
    ASSERT_TRUE(eyes->CreateEyeTextures(1.0f));
    EXPECT_EQ(4u, log.Count("VR: the device's eye texture 2147483632 is no GL texture; the engine makes its own."));
    RenderTexture* left0 = eyes->GetDeviceStage(0).textures[0];
    const intptr_t own = m_Device->GetNativeTexturePointer(left0->GetTextureID());
    EXPECT_NE(0, own);
    EXPECT_NE(0x7ffffff0, own);
    RenderTexture::SetActive(left0);
    GraphicsHelper::Clear(7, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0, *g_SharedPassContext);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ((std::vector<int>{0, 255, 0}), MiddleTexel((unsigned)own, 32, 32));
    eyes->ReleaseEyeTextures();

    // The device gave the engine's own textures their storage: they stay the engine's to delete.
    gEyeHandBack = 3;
    // The list still holds the names from mode 1, which were deleted above; mode 2 added none.
    gEyeHanded.clear();
    ASSERT_TRUE(eyes->CreateEyeTextures(1.0f));
    ASSERT_EQ(4u, gEyeHanded.size());
    RenderTexture* left1 = eyes->GetDeviceStage(1).textures[0];
    // Entry 2 is stage 1, left eye (1 * 2 + 0).
    EXPECT_EQ((intptr_t)gEyeHanded[2], m_Device->GetNativeTexturePointer(left1->GetTextureID()));
    RenderTexture::SetActive(left1);
    GraphicsHelper::Clear(7, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0, *g_SharedPassContext);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ((std::vector<int>{0, 0, 255}), MiddleTexel(gEyeHanded[2], 32, 32));
    eyes->ReleaseEyeTextures();
    // Here the names were the engine's from the start, so releasing the eye textures must have
    // deleted them, the opposite of mode 1.
    for (unsigned texture : gEyeHanded)
        EXPECT_NE(GL_TRUE, IsTextureName(texture)) << texture;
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
    // The conditional picks one of the two counters itself, not a copy, so the increment lands on
    // the chosen one.
    ++(async ? gAsynchronousStarts : gSynchronousStarts);
    return nullptr;
}
void UnloadScene()
{
    ++gSceneUnloads;
}
VRSplashScreen* SynchronousSplash()
{
    // The first argument selects the synchronous start and 4.5 is the minimum time in seconds, as
    // the counters and the clock in the test below show.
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
    // Starting at 100 shows that the wait is measured from the first update and not from the zero
    // of the clock.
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
    // Eight frames of half a second reach 104.0, which is 4.0 seconds in and still short of 4.5,
    // so nothing may start yet.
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
    // With the splash gone a further update does nothing, and the scene is not started twice.
    device.UpdateVRSplashScreen();
    EXPECT_EQ(1, gSynchronousStarts);
    // The services table above is a local variable, so the static one is put back before it goes
    // out of scope; TearDown still runs with services installed.
    SetVRPlayerServices(&kEyeServices);
}
