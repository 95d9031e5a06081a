// A camera rendered into cube faces on llvmpipe: the refused targets with their errors, the faces of
// the mask in order with their 90 degree square view, the temporary target taken and returned even
// for an empty mask, and the camera's settings as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Base/CubemapFaceBases.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"

namespace CameraCubemapTestsSupport
{
// The view direction of every camera render, in order.
std::vector<Vector3f>& RenderedForwards()
{
    // A local static, shared by the callback and the tests and living as long as the process;
    // SetUp empties it so that one test's renders do not count in the next.
    static std::vector<Vector3f> forwards;
    return forwards;
}

// Runs through the beforeCameraRender callback, so the view it reads is the one set for that
// render. It is a plain function because TearDown must unregister the same pointer that SetUp
// registered.
void RecordRender(Camera& camera)
{
    // The camera looks along -z of its view: the third row, negated.
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    RenderedForwards().push_back(Vector3f(-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)));
}

class CameraCubemapTest : public realdraw::HeadlessGLESTest
{
protected:
    CameraCubemapTest() : HeadlessGLESTest(64, 64) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // TearDown leaves this global alone, so it is set up only when no earlier test in the
        // process has done so.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        Object::StaticInitialize();
        // Texture comes before Texture2D, Cubemap and RenderTexture, which derive from it; keep a
        // new class after its base and ahead of InitializeAllClasses.
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_Cubemap();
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
        RenderedForwards().clear();
        GlobalCallbacks::Get().beforeCameraRender.Register(&RecordRender);
    }
    void TearDown() override
    {
        // The callback list is global and outlives the fixture, so a registration left behind
        // would go on recording in later tests.
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&RecordRender);
        // Goes from the last object made to the first; the test before the decrement lets the
        // unsigned index stop after 0 and skips an empty list. With the three ids of one camera it
        // visits 2, 1, 0: camera, transform, game object. An id whose object is already gone
        // resolves to null and is passed over.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        RenderBufferManager::CleanupRenderBufferManager();
        // Objects go while their classes still exist, and the device is detached only after the
        // pool and the texture map have been cleaned up.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // Builds the object by hand: the components are attached and reset first, and the game object
    // is activated and the camera woken only when all is in place. The rotation is the identity,
    // so the position alone sets the view.
    Camera& MakeCamera(const Vector3f& position)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(position, Quaternionf(0, 0, 0, 1));
        go->AddComponentInternal(camera);
        camera->Reset();
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(t->GetInstanceID());
        m_Objects.push_back(camera->GetInstanceID());
        go->Activate();
        camera->AwakeFromLoad(0);
        return *camera;
    }

    // The class id picks the object that is made and T only casts it without a check, so the two
    // must name the same class.
    template<class T>
    T& Make(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    RenderTexture& MakeRenderTexture(int dimension)
    {
        RenderTexture& texture = Make<RenderTexture>(kClassID_RenderTexture);
        texture.SetWidth(16);
        texture.SetHeight(16);
        texture.SetDimension((TextureDimension)dimension);
        return texture;
    }

    // Instance ids rather than pointers, so that TearDown can tell when an object was destroyed in
    // the meantime.
    std::vector<int> m_Objects;
};
} // namespace CameraCubemapTestsSupport
using namespace CameraCubemapTestsSupport;

TEST_F(CameraCubemapTest, TargetsThatCannotTakeTheFacesAreRefusedWithTheirErrors)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    Cubemap& unreadable = Make<Cubemap>(Cubemap::GetClassIDStatic());
    // ARGB32 is an accepted format, so the missing readable flag is the one reason to refuse this
    // target; the float cubemap below is readable and fails on its format.
    unreadable.InitTexture(16, 16, kTexFormatARGB32Bit, Texture2D::kNoneInitFlags, 6);
    unreadable.SetIsReadable(false);
    Cubemap& floats = Make<Cubemap>(Cubemap::GetClassIDStatic());
    floats.InitTexture(16, 16, kTexFormatARGBFloat, Texture2D::kNoneInitFlags, 6);
    floats.SetIsReadable(true);
    RenderTexture& flat = MakeRenderTexture(kTexDim2D);
    Texture2D& plain = Make<Texture2D>(kClassID_Texture2D);
    struct Case
    {
        Texture* target;
        const char* error;
    };
    const Case cases[] = {
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {&plain, "A valid Cubemap texture or render texture must be provided"},
        {&unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {&floats, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {&flat, "Render texture must be a cubemap"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each target, so the count of one covers this call alone.
        LogCapture log;
        // 63 has the bits of all six faces set (1 + 2 + 4 + 8 + 16 + 32), so nothing is refused
        // for want of a face.
        EXPECT_FALSE(camera.StandaloneRenderToCubemap(c.target, 63)) << c.error;
        EXPECT_EQ(1u, log.Count(c.error)) << c.error;
    }
    EXPECT_TRUE(RenderedForwards().empty());
}

TEST_F(CameraCubemapTest, TheMasksFacesRenderInOrderWithASquareViewAndTheCameraIsLeftAsItWas)
{
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    // Different from the 90 degrees of a face, so a field of view left behind by the render would
    // show below.
    camera.SetFov(40.0f);
    const float fieldOfView = camera.GetFov();
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    RenderTexture& cube = MakeRenderTexture(kTexDimCUBE);

    ASSERT_TRUE(camera.StandaloneRenderToCubemap(&cube, 63));
    // Fatal, because the loop indexes the list; with all bits set the index in the list equals the
    // face.
    ASSERT_EQ(6u, RenderedForwards().size());
    for (int face = 0; face < 6; ++face)
    {
        // The face looks along -b2 of its basis.
        const Vector3f expected = -kCubemapOrthoBases[face][2];
        EXPECT_NEAR(expected.x, RenderedForwards()[(size_t)face].x, 1e-5f) << face;
        EXPECT_NEAR(expected.y, RenderedForwards()[(size_t)face].y, 1e-5f) << face;
        EXPECT_NEAR(expected.z, RenderedForwards()[(size_t)face].z, 1e-5f) << face;
    }
    EXPECT_EQ(fieldOfView, camera.GetFov());
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(view[i], camera.GetWorldToCameraMatrix()[i]) << i;

    // Faces 1 and 4 only (-X, +Z).
    RenderedForwards().clear();
    // The mask is 2 + 16 = 18. Faces are drawn in rising order and skipped ones leave no gap, so
    // entry 0 is face 1 and entry 1 is face 4.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(&cube, (1 << 1) | (1 << 4)));
    ASSERT_EQ(2u, RenderedForwards().size());
    EXPECT_NEAR(-1.0f, RenderedForwards()[0].x, 1e-5f);
    EXPECT_NEAR(1.0f, RenderedForwards()[1].z, 1e-5f);
}

TEST_F(CameraCubemapTest, AnEmptyMaskStillTakesItsTemporaryTargetAndGivesItBack)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    RenderTexture& cube = MakeRenderTexture(kTexDimCUBE);
    RenderBufferManager& pool = GetRenderBufferManager();
    const int before = pool.GetTempBufferCount();
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(&cube, 0));
    EXPECT_TRUE(RenderedForwards().empty());
    // The pool goes on counting a buffer after its return, so the count stays one higher while
    // nothing is taken.
    EXPECT_EQ(before + 1, pool.GetTempBufferCount()) << "one temporary was made";
    EXPECT_EQ(0, pool.GetTakenCount()) << "and returned";
}

TEST_F(CameraCubemapTest, ACubemapTakesEachRenderedFaceIntoItsPixels)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Cubemap& cubemap = Make<Cubemap>(Cubemap::GetClassIDStatic());
    cubemap.InitTexture(16, 16, kTexFormatARGB32Bit, Texture2D::kNoneInitFlags, 6);
    cubemap.SetIsReadable(true);
    // Blue and the red background differ in both channels checked below, so each face shows
    // whether it was written.
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                cubemap.SetPixel(face, x, y, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

    // Faces +X and -Z only: they take the camera's background, the others keep their blue.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(&cubemap, (1 << 0) | (1 << 5)));
    EXPECT_EQ(kTexColorSpaceSRGB, cubemap.GetStoredColorSpace());
    for (int face = 0; face < 6; ++face)
    {
        const ColorRGBAf pixel = cubemap.GetPixel(face, 8, 8);
        const bool rendered = face == 0 || face == 5;
        // The tolerance allows for rounding in 8-bit channels: one step is 1/255, about 0.004. The
        // scene holds nothing to draw, so a rendered face is plain background.
        EXPECT_NEAR(rendered ? 1.0f : 0.0f, pixel.r, 0.01f) << face;
        EXPECT_NEAR(rendered ? 0.0f : 1.0f, pixel.b, 0.01f) << face;
    }
}
