// Stereo cameras on llvmpipe through a test-only VR device: which eyes draw for each target eye and
// mirror mode, with which matrices; one shared culling pass or one per eye; the camera left as it was;
// and, with no device installed, cameras that draw mono as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"

namespace CameraStereoTestsSupport
{
// A headset that derives its eyes from the camera it is handed, as a device without tracking does:
// each eye's view is the camera's shifted sideways by half the separation, each projection the
// camera's with the eye's lens offset.
class FakeVRDevice : public IVRDevice
{
public:
    bool active = true;
    bool stereoRendering = true;
    bool overrideSeparation = false;
    bool overrideFieldOfViewAndAspect = false;
    // What the device reports as its separation. EyeView keeps its own 0.064, so changing this
    // field does not move the eyes.
    float separation = 0.064f;
    // Not owned. While it is null, SetStereoRenderTarget leaves the camera's target alone and
    // changes just its viewport.
    RenderTexture* eyeTexture = nullptr;
    // Calls that belong to a render, in the order they came; the simple queries leave no entry, so
    // a test may ask them freely.
    std::vector<std::string> calls;
    // Handed out for a shared culling pass. They are made unlike the matrices of the test's
    // camera, so a recorded cull shows whose frustum it used.
    Matrix4x4f cullingView;
    Matrix4x4f cullingProjection;

    FakeVRDevice()
    {
        cullingView.SetTranslate(Vector3f(0.0f, 0.0f, -7.0f));
        cullingProjection.SetIdentity();
        cullingProjection.Get(2, 2) = -1.0f;
    }

    // Static so that the tests can work out the expected matrix from the camera's view with the
    // same arithmetic. The factor is -1 for eye 0 and +1 for eye 1, so x moves by -0.032 or
    // +0.032.
    static Matrix4x4f EyeView(const Matrix4x4f& cameraView, int eye)
    {
        Matrix4x4f view = cameraView;
        view.Get(0, 3) += (2.0f * eye - 1.0f) * 0.5f * 0.064f;
        return view;
    }
    static Matrix4x4f EyeProjection(const Matrix4x4f& cameraProjection, int eye)
    {
        Matrix4x4f projection = cameraProjection;
        // With a perspective projection w is -z, so adding 0.125 to this element moves the image
        // by -0.125 in normalized x for eye 0, and by +0.125 for eye 1.
        projection.Get(0, 2) += eye == 0 ? 0.125f : -0.125f;
        return projection;
    }

    bool GetActive() const override { return active; }
    bool GetStereoRenderingEnabled() const override { return stereoRendering; }
    void PreCull(Camera&, bool singleCull) override { calls.push_back(singleCull ? "PreCull single" : "PreCull per eye"); }
    void GetCullingParameters(Camera&, Matrix4x4f& view, Matrix4x4f& projection, float& eyeSeparation) override
    {
        calls.push_back("GetCullingParameters");
        view = cullingView;
        projection = cullingProjection;
        eyeSeparation = separation;
    }
    void SetStereoRenderTarget(Camera& camera, int eye, int singlePassMode) override
    {
        calls.push_back("SetStereoRenderTarget " + std::to_string(eye) + " " + std::to_string(singlePassMode));
        // A device binds its eye texture and points the camera at it, with the eye's half of the screen.
        if (eyeTexture != nullptr)
            camera.SetTargetTexture(eyeTexture);
        // Eye 0 gets the rectangle (0, 0, 0.5, 1) and eye 1 (0.5, 0, 0.5, 1). The device does not
        // undo this or the target; AStereoRenderLeavesTheCameraAsItFoundIt checks that both are
        // put back.
        camera.SetNormalizedViewportRect(Rectf(0.5f * eye, 0.0f, 0.5f, 1.0f));
    }
    void EndEye(Camera&, int eye) override { calls.push_back("EndEye " + std::to_string(eye)); }
    void PostRender(Camera&) override { calls.push_back("PostRender"); }
    Matrix4x4f GetViewMatrix(const Camera& camera, int eye) const override
    {
        // Reads the camera's view at the time of the call. Were the first eye's view still set
        // when the second is asked for, the shifts would cancel, -0.032 + 0.032 = 0, and the test
        // of the eyes would fail.
        return EyeView(camera.GetWorldToCameraMatrix(), eye);
    }
    Matrix4x4f GetProjectionMatrix(const Camera& camera, int eye) const override
    {
        return EyeProjection(camera.GetProjectionMatrix(), eye);
    }
    bool GetOverrideFieldOfView() const override { return overrideFieldOfViewAndAspect; }
    // Far from the camera's own 60, so an override that applies too early or too late is seen.
    float GetFieldOfView() const override { return 100.0f; }
    bool GetOverrideAspect() const override { return overrideFieldOfViewAndAspect; }
    float GetAspect() const override { return 1.5f; }
    bool GetOverrideStereoSeparation() const override { return overrideSeparation; }
    float GetStereoSeparation() const override { return separation; }
    int GetEyeTextureWidth() const override { return 32; }
    int GetEyeTextureHeight() const override { return 32; }
    void RenderOcclusionMesh() override { calls.push_back("RenderOcclusionMesh"); }
    bool GetIsParallelProjection() const override { return false; }
    // The device's frame, resource and player slots: cameras never call them.
    int GetAdapterId() const override { return 0; }
    bool GetDisableBackBufferMSAA() const override { return false; }
    bool GetStereoscopicBackbuffer() const override { return false; }
    void CleanupGfxResources() override {}
    bool CreateEyeTextureResources(void*, RenderSurfaceBase*, bool*, void**) override { return false; }
    bool ReleaseEyeTextureResources(void*, RenderSurfaceBase*) override { return false; }
    void ApplyExpensiveQualitySettings() override {}
    void BeforeRendering() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void AfterRendering() override {}
    void PostPresent() override {}
    void SetPause(bool) override {}
    bool GetDisableVSync() const override { return false; }
    bool GetViewportForEye(int, Rectf&) const override { return false; }
    void SendVRDeviceEvent(GfxDevice&, unsigned, unsigned) override {}
    bool GetShowVRSplashScreen() const override { return false; }
    void CreateVRSplashScreen() override {}
    bool GetOverrideApplicationPause() const override { return false; }
    bool CanSetPlayerPauseValue(bool) const override { return true; }
    bool SetCompositorLayer(Texture*, const Vector3f&, const Vector3f&) override { return false; }
    void ResetCompositorLayer() override {}
    const char* GetDeviceName() const override { return "fake"; }
    const char* GetDeviceModel() const override { return ""; }
};

// A copy of both matrices at the time of the callback, since the camera's own change from eye to
// eye.
struct Pass
{
    Matrix4x4f view;
    Matrix4x4f projection;
};

// The matrices of every camera render and of every culling pass, in order.
Camera* gWatched = nullptr;
// Kept for the whole process like Culls, so SetUp clears both; a test that renders more than once
// clears what it counts between renders.
std::vector<Pass>& Renders()
{
    static std::vector<Pass> passes;
    return passes;
}
std::vector<Pass>& Culls()
{
    static std::vector<Pass> passes;
    return passes;
}

void RecordRender(Camera& camera)
{
    Renders().push_back({camera.GetWorldToCameraMatrix(), camera.GetProjectionMatrix()});
}

// The callback is not given the camera, so the matrices come from gWatched, which MakeCamera
// points at the newest camera. What is recorded is the view and projection that camera holds while
// the scene is culled; with no watched camera nothing is recorded.
void RecordCull(const CullingOutput&, const RendererCullData*)
{
    if (gWatched != nullptr)
        Culls().push_back({gWatched->GetWorldToCameraMatrix(), gWatched->GetProjectionMatrix()});
}

::testing::AssertionResult SameMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual)
{
    // Stops at the first element that is off by more than 1e-5, far less than the 0.032 between an
    // eye and the camera, so mixed-up eyes do not pass as equal.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(expected[i] - actual[i]) > 1e-5f)
            return ::testing::AssertionFailure() << "element " << i << ": " << expected[i] << " != " << actual[i];
    return ::testing::AssertionSuccess();
}

class CameraStereoTest : public realdraw::HeadlessGLESTest
{
protected:
    CameraStereoTest() : HeadlessGLESTest(64, 64) {}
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
        RegisterClass_GraphicsSettings();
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
        // The device is installed ahead of the render texture map, the back buffer and the buffer
        // pool. If it cannot be made, this returns from SetUp and the test body does not run,
        // though TearDown does.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        RenderBufferManager::InitRenderBufferManager();
        Renders().clear();
        Culls().clear();
        GlobalCallbacks::Get().beforeCameraRender.Register(&RecordRender);
        GlobalCallbacks::Get().cullingScene.Register(&RecordCull);
    }
    void TearDown() override
    {
        // The installed device is the fixture's own member and some tests leave it installed, so
        // the global pointer is cleared before the objects are destroyed and the fixture goes.
        SetIVRDevice(nullptr);
        SetCameraScreenServices(nullptr);
        // RecordCull reads through this pointer, so it is dropped before the camera behind it is
        // destroyed.
        gWatched = nullptr;
        GlobalCallbacks::Get().cullingScene.Unregister(&RecordCull);
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&RecordRender);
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

    // The target eye is a mask: 1 is eye 0, 2 is eye 1, 3 is both and 0 is neither. The camera
    // becomes the one RecordCull watches, so a test with several cameras watches the last one
    // made.
    Camera& MakeCamera(int targetEye)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        // Off the origin, so the view is not the identity and a lost camera view shows.
        t->SetPositionAndRotation(Vector3f(1, 2, -5), Quaternionf(0, 0, 0, 1));
        go->AddComponentInternal(camera);
        camera->Reset();
        camera->SetTargetEye(targetEye);
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(t->GetInstanceID());
        m_Objects.push_back(camera->GetInstanceID());
        go->Activate();
        camera->AwakeFromLoad(0);
        gWatched = camera;
        return *camera;
    }

    RenderTexture& MakeEyeTexture()
    {
        RenderTexture* texture =
            static_cast<RenderTexture*>(Object::Produce(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(32);
        texture->SetHeight(32);
        m_Objects.push_back(texture->GetInstanceID());
        return *texture;
    }

    FakeVRDevice m_VR;
    std::vector<int> m_Objects;
};
} // namespace CameraStereoTestsSupport
using namespace CameraStereoTestsSupport;

TEST_F(CameraStereoTest, TargetEyesAndMirrorModeDrawTheirEyesWithTheDevicesMatrices)
{
    struct Case
    {
        int targetEye;
        bool mirror;
        std::vector<int> eyes;
        bool singleCull;
    };
    // Without mirroring, a camera for one eye draws that eye and culls for it alone; one for both
    // eyes shares a culling pass. Mirroring draws eye 0 with the shared pass even when the target
    // eye is 2.
    const Case cases[] = {
        {1, false, {0}, false},
        {2, false, {1}, false},
        {3, false, {0, 1}, true},
        {3, true, {0}, true},
        {2, true, {0}, true},
    };
    SetIVRDevice(&m_VR);
    for (const Case& c : cases)
    {
        const std::string label = "target eye " + std::to_string(c.targetEye) + (c.mirror ? " mirrored" : "");
        Camera& camera = MakeCamera(c.targetEye);
        camera.SetStereoMirrorMode(c.mirror);
        const Matrix4x4f view = camera.GetWorldToCameraMatrix();
        const Matrix4x4f projection = camera.GetProjectionMatrix();
        ASSERT_TRUE(camera.GetStereoEnabled()) << label;
        EXPECT_EQ(c.eyes.front(), camera.GetStereoEyeBegin()) << label;
        // The end is one past the last eye: eyes 0 and 1 give the range 0 to 2, eye 1 alone gives
        // 1 to 2.
        EXPECT_EQ(c.eyes.back() + 1, camera.GetStereoEyeEnd()) << label;
        EXPECT_EQ(c.singleCull, camera.GetStereoSingleCullEnabled()) << label;
        m_VR.calls.clear();
        Renders().clear();

        GetRenderManager().RenderCameras(0, nullptr);

        // For both eyes the list is: PreCull single, GetCullingParameters, then
        // SetStereoRenderTarget, RenderOcclusionMesh and EndEye for eye 0 and again for eye 1, and
        // one PostRender. A case that culls per eye has no GetCullingParameters entry.
        std::vector<std::string> expectedCalls = {c.singleCull ? "PreCull single" : "PreCull per eye"};
        if (c.singleCull)
            expectedCalls.push_back("GetCullingParameters");
        for (int eye : c.eyes)
        {
            expectedCalls.push_back("SetStereoRenderTarget " + std::to_string(eye) + " 0");
            // Each eye's opaque run masks what the lenses never show.
            expectedCalls.push_back("RenderOcclusionMesh");
            expectedCalls.push_back("EndEye " + std::to_string(eye));
        }
        expectedCalls.push_back("PostRender");
        EXPECT_EQ(expectedCalls, m_VR.calls) << label;
        // Every eye is derived from the camera's own matrices, never from the eye drawn before it.
        ASSERT_EQ(c.eyes.size(), Renders().size()) << label;
        for (size_t i = 0; i < c.eyes.size(); ++i)
        {
            EXPECT_TRUE(SameMatrix(FakeVRDevice::EyeView(view, c.eyes[i]), Renders()[i].view)) << label << " eye " << i;
            EXPECT_TRUE(SameMatrix(FakeVRDevice::EyeProjection(projection, c.eyes[i]), Renders()[i].projection))
                << label << " eye " << i;
        }
        // The camera lives on until TearDown; left enabled it would be drawn again in the next
        // case and add its calls to the list.
        camera.SetEnabled(false);
    }
}

TEST_F(CameraStereoTest, BothEyesShareOneCullUntilAScriptSetsAnEyesView)
{
    SetIVRDevice(&m_VR);
    Camera& camera = MakeCamera(3);

    GetRenderManager().RenderCameras(0, nullptr);
    ASSERT_EQ(1u, Culls().size()) << "one culling pass for both eyes";
    EXPECT_TRUE(SameMatrix(m_VR.cullingView, Culls()[0].view)) << "with the device's combined frustum";
    EXPECT_TRUE(SameMatrix(m_VR.cullingProjection, Culls()[0].projection));
    EXPECT_EQ(2u, Renders().size());

    Matrix4x4f left;
    left.SetTranslate(Vector3f(-0.5f, 0.0f, 3.0f));
    Matrix4x4f right;
    right.SetTranslate(Vector3f(0.5f, 0.0f, 3.0f));
    camera.SetStereoViewMatrix(0, left);
    camera.SetStereoViewMatrix(1, right);
    // The shared frustum comes from the device and knows nothing of a script's views, so with
    // these set each eye has to cull for itself.
    EXPECT_FALSE(camera.GetStereoSingleCullEnabled());
    EXPECT_TRUE(SameMatrix(left, camera.GetStereoViewMatrix(0))) << "a script's view wins over the device's";
    m_VR.calls.clear();
    Culls().clear();
    Renders().clear();

    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_EQ("PreCull per eye", m_VR.calls.front());
    // RecordCull reads the camera's own matrices, so these checks also show that the eye's view is
    // set on the camera before its culling starts.
    ASSERT_EQ(2u, Culls().size()) << "each eye culls with its own view";
    EXPECT_TRUE(SameMatrix(left, Culls()[0].view));
    EXPECT_TRUE(SameMatrix(right, Culls()[1].view));
    ASSERT_EQ(2u, Renders().size());
    EXPECT_TRUE(SameMatrix(left, Renders()[0].view));
    EXPECT_TRUE(SameMatrix(right, Renders()[1].view));

    // Back to implicit: one shared pass again.
    camera.ResetStereoViewMatrices();
    Culls().clear();
    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_EQ(1u, Culls().size());
}

TEST_F(CameraStereoTest, AStereoRenderLeavesTheCameraAsItFoundIt)
{
    SetIVRDevice(&m_VR);
    RenderTexture& eyeTexture = MakeEyeTexture();
    // With a texture set, the device changes the camera's target at each eye, which gives the
    // render something to put back.
    m_VR.eyeTexture = &eyeTexture;
    Camera& camera = MakeCamera(3);
    // x is neither the 0 nor the 0.5 that the device sets for the eyes, so a viewport left over
    // from an eye fails the check.
    const Rectf viewport(0.1f, 0.2f, 0.5f, 0.6f);
    camera.SetNormalizedViewportRect(viewport);
    Matrix4x4f scripted;
    scripted.SetTranslate(Vector3f(4.0f, 0.0f, 0.0f));
    camera.SetWorldToCameraMatrix(scripted);
    // Not set by a script, unlike the view; the two must come back in their own state, one fixed
    // and one still computed.
    const Matrix4x4f projection = camera.GetProjectionMatrix();

    GetRenderManager().RenderCameras(0, nullptr);
    ASSERT_EQ(2u, Renders().size());

    EXPECT_EQ(nullptr, camera.GetTargetTexture()) << "the device's eye texture is not kept";
    EXPECT_EQ(nullptr, camera.GetCurrentTargetTexture());
    EXPECT_EQ(viewport.x, camera.GetNormalizedViewportRect().x);
    EXPECT_EQ(viewport.width, camera.GetNormalizedViewportRect().width);
    EXPECT_TRUE(SameMatrix(scripted, camera.GetWorldToCameraMatrix())) << "a script's view stays set";
    EXPECT_TRUE(SameMatrix(projection, camera.GetProjectionMatrix()));
    EXPECT_TRUE(camera.GetStereoEnabled()) << "still listed and stereo";
    // The projection is still implicit: a new field of view reaches it.
    camera.SetFov(20.0f);
    EXPECT_FALSE(SameMatrix(projection, camera.GetProjectionMatrix()));
    // And the camera still draws to the screen on its own once the device is gone.
    SetIVRDevice(nullptr);
    Renders().clear();
    GetRenderManager().RenderCameras(0, nullptr);
    ASSERT_EQ(1u, Renders().size());
    EXPECT_TRUE(SameMatrix(scripted, Renders()[0].view));
}

TEST_F(CameraStereoTest, WhenStereoIsOnAndWhatTheSeparationIs)
{
    Camera& camera = MakeCamera(3);
    RenderTexture& texture = MakeEyeTexture();
    // Static so that the lambda can read it without a capture, as a plain function pointer
    // requires.
    static bool screenStereo = false;
    const CameraScreenServices screen = {nullptr, nullptr, [] { return screenStereo; }};
    SetCameraScreenServices(&screen);
    // No device: mono, the camera's own separation, and RenderStereo changes nothing (a camera drawing
    // into its texture on a stereoscopic screen stays mono after it).
    EXPECT_FALSE(camera.GetStereoEnabled());
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    camera.SetTargetTexture(&texture);
    screenStereo = true;
    camera.RenderStereo(Camera::kRenderFlagBindTarget);
    EXPECT_TRUE(Renders().empty());
    EXPECT_TRUE(SameMatrix(view, camera.GetWorldToCameraMatrix()));
    EXPECT_FALSE(camera.GetStereoEnabled());

    SetIVRDevice(&m_VR);
    struct Case
    {
        bool active;
        int targetEye;
        bool targetTexture;
        bool stereoScreen;
        bool stereo;
    };
    // The columns are active, target eye, target texture, stereo screen and the expected result.
    // In these rows a target texture rules stereo out whatever else is set; without one, an active
    // device with a target eye is enough, and so is a stereo screen on its own, even for target
    // eye 0.
    const Case cases[] = {
        {true, 3, false, false, true},  {true, 1, false, false, true},   {true, 0, false, false, false},
        {false, 3, false, false, false}, {true, 3, true, false, false},  {false, 0, false, true, true},
        {true, 3, true, true, false},
    };
    // One camera goes through the rows, so each row sets all four inputs and nothing carries over
    // from the one before.
    for (const Case& c : cases)
    {
        m_VR.active = c.active;
        camera.SetTargetEye(c.targetEye);
        camera.SetTargetTexture(c.targetTexture ? &texture : nullptr);
        screenStereo = c.stereoScreen;
        EXPECT_EQ(c.stereo, camera.GetStereoEnabled())
            << "active " << c.active << " eye " << c.targetEye << " texture " << c.targetTexture << " screen " << c.stereoScreen;
    }
    SetCameraScreenServices(nullptr);

    m_VR.overrideSeparation = true;
    // The camera still has the texture of the last row and so is not stereo, yet the headset's
    // value is used: the override does not depend on stereo being on.
    EXPECT_FLOAT_EQ(0.064f, camera.GetStereoSeparation()) << "the headset's";
    // Setting one eye's view is enough to switch back to the camera's 0.022.
    camera.SetStereoViewMatrix(0, view);
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation()) << "a script's eyes keep the camera's";
}

TEST_F(CameraStereoTest, AStereoCameraDrawsNothingWhileTheDeviceDoesNotRenderStereo)
{
    SetIVRDevice(&m_VR);
    // The device stays active, so the camera counts as stereo; with stereo rendering off it is
    // skipped as a whole, before even PreCull.
    m_VR.stereoRendering = false;
    MakeCamera(3);
    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_TRUE(Renders().empty());
    EXPECT_TRUE(m_VR.calls.empty());
    // A camera with target eye 0 is not stereo and draws mono.
    MakeCamera(0);
    GetRenderManager().RenderCameras(0, nullptr);
    // The first camera is still enabled, so a count of one shows that it is still held back.
    EXPECT_EQ(1u, Renders().size());

    // A stereoscopic screen without a VR device: every camera is stereo, and none draws.
    SetIVRDevice(nullptr);
    const CameraScreenServices screen = {nullptr, nullptr, [] { return true; }};
    SetCameraScreenServices(&screen);
    Renders().clear();
    // The camera with target eye 0, which drew just now, is stereo on such a screen and stops
    // drawing as well.
    GetRenderManager().RenderCameras(0, nullptr);
    EXPECT_TRUE(Renders().empty());
}

TEST_F(CameraStereoTest, AStereoGameCameraTakesTheHeadsetsFieldOfViewAspectAndEyeTextureSize)
{
    Camera& camera = MakeCamera(3);
    const float aspect = camera.GetAspect();
    const float screenWidth = camera.GetCameraRect(true).width;
    // If the screen were 32 wide already, the checks for the eye texture's size would prove
    // nothing.
    ASSERT_NE(32.0f, screenWidth);
    SetIVRDevice(&m_VR);
    EXPECT_EQ(32.0f, camera.GetCameraRect(true).width) << "the eye texture's";
    EXPECT_EQ(32.0f, camera.GetCameraRect(true).height);
    m_VR.overrideFieldOfViewAndAspect = true;
    EXPECT_EQ(60.0f, camera.GetFov()) << "not while the world is stopped";

    SetIsWorldPlaying(true);
    // Taken before the camera type is set, so it does not have the headset's field of view yet.
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    camera.SetCameraType(2);
    EXPECT_EQ(60.0f, camera.GetFov()) << "not for a camera other than a game camera";
    camera.SetCameraType(1);
    EXPECT_EQ(100.0f, camera.GetFov());
    EXPECT_EQ(1.5f, camera.GetAspect());
    EXPECT_FALSE(SameMatrix(projection, camera.GetProjectionMatrix())) << "the projection follows the new field of view";
    camera.SetFov(50.0f);
    EXPECT_EQ(50.0f, camera.GetFov()) << "a set field of view wins";
    // A global that TearDown does not reset, so it must be put back here. With the world stopped
    // the aspect, never set by the test, is the camera's own again.
    SetIsWorldPlaying(false);

    EXPECT_EQ(aspect, camera.GetAspect());
    SetIVRDevice(nullptr);
    EXPECT_EQ(screenWidth, camera.GetCameraRect(true).width);
}

// The occlusion mesh goes before the opaque run of every camera while the headset is active, also
// for a camera that is not stereo; an inactive headset draws none.
TEST_F(CameraStereoTest, TheOcclusionMeshComesBeforeTheOpaqueRunOnlyWithAnActiveDevice)
{
    SetIVRDevice(&m_VR);
    Camera& camera = MakeCamera(0);
    ASSERT_FALSE(camera.GetStereoEnabled());
    for (const bool active : {true, false})
    {
        m_VR.active = active;
        m_VR.calls.clear();
        camera.StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
        EXPECT_EQ(active ? 1 : 0, std::count(m_VR.calls.begin(), m_VR.calls.end(), std::string("RenderOcclusionMesh")))
            << "active " << active;
    }
}

namespace
{
// The projection of p with every input taken afresh: the camera's pixel rectangle as asked now, its
// projection times its view, and the view's inverse.
bool FreshScreenPoint(const Camera& camera, const Vector3f& p, Vector3f& out)
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(camera.GetWorldToCameraMatrix().GetPtr(), cameraToWorld.GetPtr());
    // Points are column vectors, so the view on the right applies first. A product taken in
    // another way could round differently and break the comparison bit for bit.
    const Matrix4x4f worldToClip = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    return CameraProject(p, cameraToWorld, worldToClip, RectfToRectInt(camera.GetCameraRect(true)), out);
}

bool SameBits(const Vector3f& a, const Vector3f& b)
{
    // Stricter than ==: 0 and -0 differ here, while two equal NaN patterns match. A tolerance
    // could hide a small change that never reached the kept values.
    return std::memcmp(&a, &b, sizeof(Vector3f)) == 0;
}
} // namespace

// Conversions keep what they project with between calls. Each step changes one thing the answer
// depends on between two conversions; the next answer (and the one after, taken from what was kept)
// is bit for bit the projection made afresh, and differs from the step before.
TEST_F(CameraStereoTest, ScreenPointsFollowEveryChangeBetweenConversions)
{
    Camera& camera = MakeCamera(3);
    Camera& other = MakeCamera(3);
    other.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.6f, 0.5f));
    static_cast<Transform*>(other.GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(2, 2, -9));
    Transform* transform = static_cast<Transform*>(camera.GetGameObjectPtr()->QueryComponentTransform());
    RenderTexture& first = MakeEyeTexture();
    RenderTexture& second = MakeEyeTexture();
    second.SetWidth(16);
    // The steps change the width straight in this surface, with no notice to the camera, so a
    // conversion has to find the new size itself.
    RenderSurfaceBase* back = GetGfxDevice().GetBackBufferColorSurface().object;
    ASSERT_NE(nullptr, back);
    const int backWidth = back->width;
    // Static for the capture-free lambda below. It is assigned separately because a static's
    // initializer would run just once, while the steps change the value.
    static Rectf screen;
    screen = Rectf(0, 0, 64, 48);
    const CameraScreenServices services = {[](Rectf& rect) {
                                               rect = screen;
                                               return true;
                                           },
                                           nullptr, nullptr};
    SetCameraScreenServices(&services);
    Matrix4x4f scripted;
    scripted.SetPerspective(80.0f, 1.25f, 0.5f, 100.0f);
    // About 0.2 radians (11.5 degrees) around y: the half angle 0.1 has sine 0.0998 and cosine
    // 0.995. The rounded numbers are not quite of unit length, hence the normalizing.
    Quaternionf turned;
    turned.Set(0.0f, 0.0998f, 0.0f, 0.995f);
    turned = NormalizeSafe(turned);

    // Each change works on the state left by the steps before it, so the order of the table is
    // part of the test. The last field tells whether the point can still be projected afterwards.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool projects;
    };
    const Step steps[] = {
        {"first conversion", [] {}, true},
        {"screen resized", [] { screen = Rectf(0, 0, 40, 30); NotifyCameraScreenRectChanged(); }, true},
        {"viewport", [&] { camera.SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1)); }, true},
        {"moved", [&] { transform->SetPosition(Vector3f(0.5f, 2, -6)); }, true},
        {"turned", [&] { transform->SetRotation(turned); }, true},
        {"field of view", [&] { camera.SetFov(35.0f); }, true},
        {"aspect", [&] { camera.SetAspect(2.0f); }, true},
        {"viewport under a set aspect", [&] { camera.SetNormalizedViewportRect(Rectf(0, 0.25f, 1, 0.5f)); }, true},
        {"orthographic", [&] { camera.SetOrthographic(true); }, true},
        {"orthographic size", [&] { camera.SetOrthographicSize(2.0f); }, true},
        {"perspective again", [&] { camera.SetOrthographic(false); }, true},
        {"scripted projection", [&] { camera.SetProjectionMatrix(scripted); }, true},
        {"projection reset", [&] { camera.ResetProjectionMatrix(); }, true},
        {"target texture", [&] { camera.SetTargetTexture(&first); }, true},
        {"target texture resized", [&] { first.SetWidth(80); }, true},
        {"another target texture", [&] { camera.SetTargetTexture(&second); }, true},
        {"target texture removed", [&] { camera.SetTargetTexture(nullptr); }, true},
        {"headset on: the eye texture", [&] { SetIVRDevice(&m_VR); }, true},
        {"headset, camera for no eye", [&] { camera.SetTargetEye(0); }, true},
        {"headset, camera for both eyes", [&] { camera.SetTargetEye(3); }, true},
        {"headset inactive", [&] { m_VR.active = false; }, true},
        {"headset active", [&] { m_VR.active = true; }, true},
        {"headset off", [] { SetIVRDevice(nullptr); }, true},
        {"no screen services: the back buffer", [] { SetCameraScreenServices(nullptr); }, true},
        {"back buffer resized", [&] { back->width = backWidth / 2; }, true},
        {"back buffer resized again, its rectangle asked first", [&] {
             // A quarter, not the half of the earlier step, so the width changes again. The
             // rectangle is then asked for before the conversion, which must notice the new width
             // even though another call has seen it first.
             back->width = backWidth / 4;
             camera.GetScreenViewportRectInt();
         }, true},
        {"back buffer restored", [&] { back->width = backWidth; }, true},
        {"screen services again", [&] { SetCameraScreenServices(&services); }, true},
        {"copied from another camera", [&] { camera.CopyFrom(other); }, true},
        {"level with the point", [&] { transform->SetPositionAndRotation(Vector3f(0.5f, 2, 3), Quaternionf(0, 0, 0, 1)); },
         false},
    };
    // The last step puts the unrotated camera at z = 3, the z of this point: the offset is (1,
    // 0.4, 0), its depth is 0 and there is no perspective divide to make.
    const Vector3f p(1.5f, 2.4f, 3.0f);
    Vector3f previous(-1, -1, -1);
    for (const Step& step : steps)
    {
        step.change();
        // Both start as the opposite of the expected answer, so a call that leaves its flag
        // untouched fails.
        bool ok = !step.projects, keptOk = !step.projects;
        const Vector3f got = camera.WorldToScreenPoint(p, &ok);
        const Vector3f kept = camera.WorldToScreenPoint(p, &keptOk);
        Vector3f want;
        // Worked out after both conversions: asking the camera for its matrices and rectangle
        // first could bring its kept values up to date and hide a conversion that does not do so
        // itself.
        ASSERT_EQ(step.projects, FreshScreenPoint(camera, p, want)) << step.what;
        EXPECT_EQ(step.projects, ok) << step.what;
        EXPECT_EQ(step.projects, keptOk) << step.what;
        EXPECT_TRUE(SameBits(want, got)) << step.what << ": " << got.x << ", " << got.y << ", " << got.z << " for " << want.x
                                         << ", " << want.y << ", " << want.z;
        EXPECT_TRUE(SameBits(want, kept)) << step.what;
        EXPECT_FALSE(SameBits(previous, got)) << step.what << ": the change did not reach the answer";
        previous = got;
    }
    back->width = backWidth;
}
