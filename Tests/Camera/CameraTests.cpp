// The camera component and the render manager on llvmpipe: the stored form and its older versions,
// the repairs of bad settings, the matrices and pixel rectangles, the render order of the camera
// lists with changes during a walk, and the clear each camera gives its rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Support/BuiltinGUITextureShader.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/StoredBitField.h"
#include "Support/SafeReadObject.h"

namespace CameraTestsSupport
{
using realdraw::Pixel;

// The fixture makes its device at this size, and many expected values below spell out 1280, 720 or
// results worked from them, such as 640, 360 and 1152. Changing a constant here means reworking
// those numbers too.
enum { kScreenWidth = 1280, kScreenHeight = 720 };

// A camera as any version stored it; version 1 kept a 16-layer mask and older data names the
// projection switch "is ortho graphic".
using StoredCullingMask = TestSupport::StoredBitField;
// The defaults cover the whole target, so a case that leaves the viewport alone stores 0, 0, 1, 1.
// The type string and the field names end up in the type tree from which the tolerant read works,
// so they are part of what is tested.
struct StoredRect
{
    float x = 0, y = 0, width = 1, height = 1;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
// Zero in both ids is the null reference. The cases keep that default, so the stored camera has
// neither a game object nor a target texture.
struct StoredRef
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    const char* type = "PPtr<GameObject>";
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};
// GetTypeString is static, so the type name written to the tree is fixed by the C++ type. That is
// why each kind of reference needs its own struct, although the two share their data and their
// Transfer.
struct StoredGameObjectRef : StoredRef
{
    static const char* GetTypeString() { return "PPtr<GameObject>"; }
};
struct StoredRenderTextureRef : StoredRef
{
    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
};
// One record serves both the bytes and the type tree: the round-trip test passes it to a writer
// and then to the tree generator. Its defaults describe an ordinary perspective camera, so a case
// changes just the field it is about.
struct StoredCamera
{
    StoredGameObjectRef gameObject;
    uint8_t enabled = 1;
    uint32_t clearFlags = 2;
    ColorRGBAf background = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    StoredRect viewport;
    float nearPlane = 0.3f, farPlane = 1000.0f, fov = 60.0f;
    bool orthographic = false;
    // The name of the field is data here, so a case can store the same value under the older
    // spelling and check that the camera still finds it.
    const char* orthographicName = "orthographic";
    float orthographicSize = 5.0f, depth = 0.0f;
    StoredCullingMask cullingMask;
    int32_t renderingPath = -1;
    StoredRenderTextureRef target;
    int32_t targetDisplay = 0, targetEye = 3;
    bool hdr = false, occlusionCulling = true;
    float convergence = 10.0f, separation = 0.022f;
    bool mirror = false;

    static const char* GetTypeString() { return "Camera"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // Padding follows the one-byte flag. The bytes and the tree both come from this function,
        // so they agree on where it sits; a reader working from a tree without it would take every
        // later field from the wrong offset.
        transfer.Align();
        transfer.Transfer(clearFlags, "m_ClearFlags");
        transfer.Transfer(background, "m_BackGroundColor");
        transfer.Transfer(viewport, "m_NormalizedViewPortRect");
        transfer.Transfer(nearPlane, "near clip plane");
        transfer.Transfer(farPlane, "far clip plane");
        transfer.Transfer(fov, "field of view");
        // The name comes from the record instead of a literal, which makes this the one field that
        // can appear in the data under either of its two names.
        transfer.Transfer(orthographic, orthographicName);
        transfer.Align();
        transfer.Transfer(orthographicSize, "orthographic size");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(cullingMask, "m_CullingMask");
        transfer.Transfer(renderingPath, "m_RenderingPath");
        transfer.Transfer(target, "m_TargetTexture");
        transfer.Transfer(targetDisplay, "m_TargetDisplay");
        transfer.Transfer(targetEye, "m_TargetEye");
        transfer.Transfer(hdr, "m_HDR");
        transfer.Transfer(occlusionCulling, "m_OcclusionCulling");
        transfer.Align();
        transfer.Transfer(convergence, "m_StereoConvergence");
        transfer.Transfer(separation, "m_StereoSeparation");
        transfer.Transfer(mirror, "m_StereoMirrorMode");
    }
};

// The render manager's current camera after each on-screen camera, in render order.
std::vector<int>& RenderedCameras()
{
    static std::vector<int> ids;
    return ids;
}
std::vector<std::function<void()>>& AfterCameraActions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}
// This is handed to RenderCameras as its callback. The id is recorded before the action runs, so
// the index of the action equals the number of cameras recorded earlier: after the second camera
// the size is 2 and action 1 runs. Empty actions and indices past the end are skipped. A null
// current camera is noted as 0.
void RecordCurrentCamera()
{
    Camera* current = GetRenderManager().GetCurrentCameraPtr();
    RenderedCameras().push_back(current != nullptr ? current->GetInstanceID() : 0);
    const size_t index = RenderedCameras().size() - 1;
    if (index < AfterCameraActions().size() && AfterCameraActions()[index])
        AfterCameraActions()[index]();
}

// A width equal to the height gives an aspect of exactly 1, which cannot be mistaken for the 1280
// / 720 of the back buffer.
bool SquareScreen(Rectf& rect)
{
    rect = Rectf(0, 0, 800, 800);
    return true;
}

// The lighting services take a plain function without a context argument, so the material has to
// reach TestSkybox through a global.
Material* gSkybox = nullptr;
Material* TestSkybox()
{
    return gSkybox;
}

// The colour space query is a plain function pointer as well; a test changes this value and the
// installed function returns it on its next call.
int gCameraTestColorSpace = kGammaColorSpace;
int CameraTestColorSpace()
{
    return gCameraTestColorSpace;
}

// A 1280 x 720 device with the back buffer bound, the classes a camera needs and the render
// manager that the graphics settings class starts.
class CameraTest : public realdraw::HeadlessGLESTest
{
protected:
    CameraTest() : HeadlessGLESTest(kScreenWidth, kScreenHeight) {}
    void SetUp() override
    {
        // The order matters: classes are registered, then initialised as a group, then messages
        // are set up, and CallInitializeClass is what leaves a render manager behind for the
        // assertion below. The device is created and made current after that, because binding the
        // back buffer needs it.
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // The pass context is not torn down by this fixture, so a second test in the same process
        // finds it already there and must not initialise it again.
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
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        Object::InitializeAllClasses();
        // Registered messages also outlive a test. The guard runs the static step once per
        // process, while the class and object steps around it run for every test.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        ASSERT_NE(nullptr, GetRenderManagerPtr()) << "the graphics settings class starts the render manager";
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        // Both vectors are function statics shared by all tests, so what an earlier test recorded
        // or planned is dropped here.
        RenderedCameras().clear();
        AfterCameraActions().clear();
    }
    void TearDown() override
    {
        // Tests that install a colour space query leave it in place when they end, and this
        // removes it for the next one.
        SetValidatedColorSpaceQuery(nullptr);
        // Backwards order destroys the camera before its transform and the transform before its
        // game object, since MakeCamera lists them the other way round. Instance ids are kept
        // instead of pointers because many tests destroy cameras themselves; such an id resolves
        // to null here and is skipped.
        for (size_t i = m_SceneObjects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_SceneObjects[i]))
                DestroySingleObject(object);
        m_SceneObjects.clear();
        // Objects made with New are not in the scene list, so they are collected here. The device
        // remains set until the objects, the classes and the render texture map are gone, and is
        // cleared last, before the base fixture ends.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        RenderTextureMap::Cleanup();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // An active game object at the position, looking along +z, with a reset, enabled camera.
    Camera* MakeCamera(const Vector3f& position = Vector3f(0, 1, -6), float depth = 0.0f)
    {
        // The first argument is the class id: 1 makes the game object and 4 the transform, as the
        // casts show. The transform is attached and given its place before the camera joins, so
        // the camera has a position from the start.
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(position, Quaternionf(0, 0, 0, 1));
        go->AddComponentInternal(camera);
        // Reset gives the defaults on which many expected numbers rest: field of view 60, near
        // 0.3, far 1000, orthographic size 5 and the full viewport. The depth is set before the
        // object is activated, so the camera is sorted correctly when it first enters the render
        // manager's list.
        camera->Reset();
        camera->SetDepth(depth);
        m_SceneObjects.push_back(go->GetInstanceID());
        m_SceneObjects.push_back(t->GetInstanceID());
        m_SceneObjects.push_back(camera->GetInstanceID());
        go->Activate();
        camera->AwakeFromLoad(0);
        return camera;
    }
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        // Production alone leaves the object without an id, so one is assigned here. The object is
        // neither reset nor woken; callers do that where they need it, for example by calling
        // AwakeFromLoad on a texture after setting its size.
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // Our GUI-texture shader, parsed and supported on this device.
    static Shader* ReadShader()
    {
        // The shader takes the same way in as stored data would: it is written to memory as a
        // record, read back into a fresh object and then woken.
        TestSupport::StoredShader stored = TestSupport::MakeBuiltinGUITextureShader();
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        // The writer buffers its output, so the byte array is complete after this call and must
        // not be read earlier.
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        TestSupport::ReadObjectStreamed<false>(bytes, *shader);
        shader->AwakeFromLoad(0);
        return shader;
    }
    static Material* NewMaterial()
    {
        // Each call parses a shader of its own, so two materials made here do not share one.
        Material* material = New<Material>();
        material->SetShader(ReadShader());
        return material;
    }
    // The ids are read from the references without resolving them to cameras, and the order of the
    // list is kept, so one comparison checks both membership and render order.
    static std::vector<int> Ids(const RenderManager::CameraList& list)
    {
        std::vector<int> ids;
        for (const PPtr<Camera>& camera : list)
            ids.push_back(camera.GetInstanceID());
        return ids;
    }
    // Every pixel of the screen cleared to one colour, then one frame of the cameras.
    std::vector<uint8_t> RenderOver(const ColorRGBAf& before)
    {
        // A previous case may have left another target or an inset viewport, so both are set again
        // before the clear. The colour passed in should differ from what the cameras draw, because
        // the tests tell touched pixels from untouched ones by it.
        RenderTexture::SetBackbufferActive();
        m_Device->SetViewport(RectT<int>(0, 0, kScreenWidth, kScreenHeight));
        m_Device->Clear(7, before, 1.0f, 0);
        GetRenderManager().RenderCameras(0, nullptr);
        return realdraw::ReadPixels(m_Device->GetApi(), kScreenWidth, kScreenHeight);
    }

    std::vector<int> m_SceneObjects;
};

// Channels are rounded to the nearest byte, halves upwards: 0.5 * 255 = 127.5 becomes 128. Alpha
// is fixed at 255 whatever the colour holds.
Pixel CameraPixel(const ColorRGBAf& c)
{
    return Pixel{(int)std::lround(c.r * 255.0f), (int)std::lround(c.g * 255.0f), (int)std::lround(c.b * 255.0f), 255};
}
} // namespace CameraTestsSupport
using namespace CameraTestsSupport;

// The size comes from the edges and not from the width. For x 10.4 and width 100.2 the corner
// rounds to 10, the far edge 110.6 plus one half truncates to 111, and the width is 111 - 10 =
// 101. Adjacent rectangles that share an edge therefore meet without a gap. Rounding the width by
// itself would give 100.
TEST(CameraRectangles, RectfToRectIntRoundsTheCornerAndTruncatesTheFarEdgesWithNegativeEdgesAtZero)
{
    struct Case
    {
        Rectf in;
        RectT<int> out;
    };
    // In the last row the corner saturates at INT32_MIN while the far edge is 1e9. Their distance
    // is about 3.1e9, more than an int holds, so the width saturates as well. In the NaN row both
    // the corner and the far edge count as 0, which leaves a width of 0.
    const Case cases[] = {
        {Rectf(10.4f, 20.6f, 100.2f, 50.1f), RectT<int>(10, 21, 101, 50)},
        {Rectf(-0.6f, 0, 1, 1), RectT<int>(-1, 0, 1, 1)},
        {Rectf(0, 0, 1280, 720), RectT<int>(0, 0, 1280, 720)},
        {Rectf(1152, 0, 128, 720), RectT<int>(1152, 0, 128, 720)},
        // The right edge at -3.5 and the top edge at -9.5 are negative: they count as 0.
        {Rectf(-5, -11, 1, 1), RectT<int>(-5, -11, 5, 11)},
        {Rectf(-1.0f, -1.0f, 0.0f, 0.0f), RectT<int>(-1, -1, 1, 1)},
        // Out of range and NaN stay inside the int range.
        {Rectf(std::numeric_limits<float>::quiet_NaN(), 0, 1, 1), RectT<int>(0, 0, 0, 1)},
        {Rectf(-3e9f, 0, 4e9f, 1), RectT<int>(INT32_MIN, 0, INT32_MAX, 1)},
    };
    for (const Case& c : cases)
    {
        const RectT<int> r = RectfToRectInt(c.in);
        EXPECT_EQ(c.out, r) << c.in.x << ", " << c.in.y << ", " << c.in.width << ", " << c.in.height << " gave " << r.x
                            << ", " << r.y << ", " << r.width << ", " << r.height;
    }
}

// Three things are checked in turn: the camera's own bytes read back to the same values, its type
// tree keeps names, order and versions, and records in older forms convert. The last part goes
// through the tolerant reader, because older data differs from the current layout.
TEST_F(CameraTest, TheStoredFormRoundTripsAndOlderFormsReadAsTheyMeant)
{
    Camera* camera = MakeCamera();
    camera->SetClearFlags(3);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f));
    camera->SetOrthographic(true);
    camera->SetCullingMask(0x00F0F0F0u);
    camera->SetTargetDisplay(2);
    // A streamed record holds no field names, so this read works only if the camera writes and
    // reads its fields in exactly the same order. The changed values differ from the defaults;
    // otherwise a field that was skipped could still compare equal.
    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(*camera);
    Camera* copy = New<Camera>();
    TestSupport::ReadObjectStreamed<false>(bytes, *copy);
    EXPECT_EQ(3u, copy->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), copy->GetBackgroundColor());
    EXPECT_EQ(Rectf(0.25f, 0.5f, 0.5f, 0.25f), copy->GetNormalizedViewportRect());
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_EQ(0x00F0F0F0u, copy->GetCullingMask());
    EXPECT_EQ(2, copy->GetTargetDisplay());

    TypeTree tree;
    GenerateTypeTree(*camera, tree);
    std::vector<std::string> names;
    // Only the direct children of the root are visited, so the list has one name per stored field
    // and leaves out the parts of nested values such as the rectangle.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        names.push_back(it.Name().c_str());
        if (it.Name() == "field of view")
        {
            EXPECT_EQ(0x800u, it.GetNode()->m_MetaFlag & 0x800u);
        }
        if (it.Name() == "m_CullingMask")
        {
            // Version 2 marks the 32-layer form. The version is what tells a stored mask of 16
            // layers from one of 32 when their bits are the same, as the cases below show.
            EXPECT_EQ(2, (int)it.GetNode()->m_Version);
            // Masking and comparing with the same value requires both bits to be set and ignores
            // the others.
            EXPECT_EQ(0x400001u, it.Children().GetNode()->m_MetaFlag & 0x400001u);
        }
    }
    const std::vector<std::string> expected = {
        "m_GameObject", "m_Enabled", "m_ClearFlags", "m_BackGroundColor", "m_NormalizedViewPortRect", "near clip plane",
        "far clip plane", "field of view", "orthographic", "orthographic size", "m_Depth", "m_CullingMask",
        "m_RenderingPath", "m_TargetTexture", "m_TargetDisplay", "m_TargetEye", "m_HDR", "m_OcclusionCulling",
        "m_StereoConvergence", "m_StereoSeparation", "m_StereoMirrorMode"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ(2, (int)tree.Root().GetNode()->m_Version);

    struct Case
    {
        const char* what;
        void (*store)(StoredCamera&);
        bool (*check)(const Camera&);
    };
    // The same bits read differently by version. 0x21 stored as version 1 becomes 0xFFFF0021, with
    // the upper sixteen layers switched on, while version 2 keeps 0x21. A version 1 mask of 0x1
    // stays 0x1. The lambdas capture nothing, so they convert to the plain function pointers of
    // the struct.
    const Case cases[] = {
        {"a 16-layer mask with layers 0 and 5", [](StoredCamera& s) { s.cullingMask.version = 1; s.cullingMask.bits = 0x21; },
         [](const Camera& c) { return c.GetCullingMask() == 0xFFFF0021u; }},
        {"a 16-layer mask with layer 0 only", [](StoredCamera& s) { s.cullingMask.version = 1; s.cullingMask.bits = 0x1; },
         [](const Camera& c) { return c.GetCullingMask() == 0x1u; }},
        {"a 32-layer mask with layer 5", [](StoredCamera& s) { s.cullingMask.bits = 0x21; },
         [](const Camera& c) { return c.GetCullingMask() == 0x21u; }},
        {"the old projection switch", [](StoredCamera& s) { s.orthographicName = "is ortho graphic"; s.orthographic = true; },
         [](const Camera& c) { return c.GetOrthographic(); }},
        {"the stored colour and viewport", [](StoredCamera& s) { s.viewport.x = 0.75f; },
         [](const Camera& c) { return c.GetBackgroundColor() == ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f) &&
                                      c.GetNormalizedViewportRect().x == 0.75f && c.GetClearFlags() == 2u; }},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each case keeps one case's change out of the next.
        StoredCamera stored;
        c.store(stored);
        dynamic_array<uint8_t> storedBytes;
        MemoryCacheWriter sink(storedBytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        stored.Transfer(write);
        write.GetCachedWriter().CompleteWriting();
        TypeTree storedTree;
        // The tree is built from the changed record, not from a default one, because a case may
        // alter the mask's version or the name of the projection switch, and the reader learns of
        // both through the tree.
        GenerateTypeTreeForValue(stored, "Base", storedTree, kNoTransferInstructionFlags);
        Camera* read = New<Camera>();
        TestSupport::ReadObjectSafely(*read, storedTree, storedBytes);
        EXPECT_TRUE(c.check(*read)) << c.what << ": mask " << std::hex << read->GetCullingMask();
    }
}

// Setters accept bad values as they are, and two other places deal with them: CheckConsistency
// changes them to usable ones, and IsValidToRender reports a camera that must not draw. The test
// covers the repairs first, then validity, then the pixels of a whole frame.
TEST_F(CameraTest, BadSettingsAreRepairedAndMakeTheCameraInvalidToRender)
{
    struct Repair
    {
        int path;
        bool orthographic;
        float nearPlane, farPlane;
        int pathAfter;
        float nearAfter, farAfter;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The path is clamped to -1 through 3, so 7 becomes 3 and -5 becomes -1. A perspective near
    // plane is raised to at least 0.01, and the far plane to at least 0.01 beyond the near one:
    // 0.001 and 0.005 become 0.01 and 0.02. An orthographic near plane of 0.001 is left alone. NaN
    // takes the lower limits.
    const Repair repairs[] = {
        {7, false, 0.3f, 1000.0f, 3, 0.3f, 1000.0f},   {-5, false, 0.3f, 1000.0f, -1, 0.3f, 1000.0f},
        {1, false, 0.001f, 1000.0f, 1, 0.01f, 1000.0f}, {1, false, 0.001f, 0.005f, 1, 0.01f, 0.02f},
        {1, true, 0.001f, 1000.0f, 1, 0.001f, 1000.0f}, {1, false, nan, nan, 1, 0.01f, 0.02f},
    };
    Camera* camera = MakeCamera();
    for (const Repair& r : repairs)
    {
        // The same camera runs through all rows, so each row sets all four values. Otherwise a
        // repair from the row before would leak into this one.
        camera->SetRenderingPath(r.path);
        camera->SetOrthographic(r.orthographic);
        camera->SetNear(r.nearPlane);
        camera->SetFar(r.farPlane);
        camera->CheckConsistency();
        EXPECT_EQ(r.pathAfter, camera->GetRenderingPath()) << r.path;
        EXPECT_FLOAT_EQ(r.nearAfter, camera->GetNear()) << r.nearPlane;
        EXPECT_FLOAT_EQ(r.farAfter, camera->GetFar()) << r.farPlane;
    }
    // This camera would otherwise stay in the on-screen list and clear the screen during the
    // frames rendered at the end, hiding what the invalid cameras do.
    camera->SetEnabled(false);

    struct Validity
    {
        const char* what;
        void (*set)(Camera&);
        bool valid;
    };
    // The viewport rule asks for some overlap with the target: x 0.9 with width 0.5 sticks out but
    // is valid, while x -0.5 with width 0.5 ends exactly at 0 and is not. A near plane of 0 is
    // refused for perspective and allowed for orthographic, where the projection does not divide
    // by distance.
    const Validity validity[] = {
        {"defaults", [](Camera&) {}, true},
        {"viewport at x 1", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(1, 0, 0.5f, 1)); }, false},
        {"viewport width 0", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, 0, 0, 1)); }, false},
        {"viewport left of the target", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(-0.5f, 0, 0.5f, 1)); }, false},
        {"viewport partly outside", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0.9f, 0, 0.5f, 1)); }, true},
        {"far below near", [](Camera& c) { c.SetFar(0.1f); }, false},
        {"field of view 0", [](Camera& c) { c.SetFov(0.0f); }, false},
        {"field of view NaN", [](Camera& c) { c.SetFov(std::numeric_limits<float>::quiet_NaN()); }, false},
        {"near 0, perspective", [](Camera& c) { c.SetNear(0.0f); }, false},
        {"near 0, orthographic", [](Camera& c) { c.SetNear(0.0f); c.SetOrthographic(true); }, true},
        {"orthographic size 0", [](Camera& c) { c.SetOrthographic(true); c.SetOrthographicSize(0.0f); }, false},
    };
    for (const Validity& v : validity)
    {
        // Each row starts from a new camera with default settings, so a single bad value decides
        // the result.
        Camera* fresh = MakeCamera();
        v.set(*fresh);
        EXPECT_EQ(v.valid, fresh->IsValidToRender()) << v.what;
        // Drawing an invalid camera does nothing and never crashes.
        fresh->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
        fresh->SetEnabled(false);
    }
    // Listed and rendered with the frame, an invalid camera leaves every pixel as it was.
    for (const Validity& v : validity)
    {
        // Valid settings are skipped because such a camera would rightly clear to red and fail the
        // count below.
        if (v.valid)
            continue;
        Camera* listed = MakeCamera();
        // A solid red clear is the most visible thing the camera could do over the blue screen, so
        // a single drawn pixel would be counted.
        listed->SetClearFlags(Camera::kClearSolidColor);
        listed->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
        v.set(*listed);
        const std::vector<uint8_t> pixels = RenderOver(ColorRGBAf(0, 0, 1, 1));
        // The pixels are four bytes each. Red, green and blue are compared with pure blue, and
        // alpha is left out of the comparison.
        size_t changed = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            changed += (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 255) ? 1 : 0;
        EXPECT_EQ(0u, changed) << v.what;
        listed->SetEnabled(false);
    }
}

// The test changes one setting at a time and at once reads something derived from it: a matrix, a
// projected point, a ray or a pixel rectangle. A setter that forgot to mark its derived values as
// out of date would return the old answer here.
TEST_F(CameraTest, SettersKeepTheMatricesAndRectanglesInStep)
{
    LogCapture log;
    Camera* camera = MakeCamera();
    // The motion vector bit brings the depth bit with it: 4 becomes 5 and 6 becomes 7, with one
    // logged message each time. A mode of 2 has no motion vector bit, stays 2 and logs nothing, so
    // the message count below is two.
    camera->SetDepthTextureMode(4);
    EXPECT_EQ(5u, camera->GetDepthTextureMode());
    camera->SetDepthTextureMode(6);
    EXPECT_EQ(7u, camera->GetDepthTextureMode());
    camera->SetDepthTextureMode(2);
    EXPECT_EQ(2u, camera->GetDepthTextureMode());
    EXPECT_EQ(2u, log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"));

    // The aspect follows the screen while it is implicit.
    EXPECT_FLOAT_EQ(1280.0f / 720.0f, camera->GetAspect());
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1280.0f / 720.0f, 0.3f, 1000.0f);
    camera->SetFov(30.0f);
    // Element 5 is the vertical scale, 1 / tan(fov / 2): about 1.73 at 60 degrees and 3.73 at 30.
    // Reading it between the change and the reset also makes the camera compute the 30-degree
    // matrix, so the reset has an outdated one to replace.
    EXPECT_NE(expected[5], camera->GetProjectionMatrix()[5]);
    camera->ResetFieldOfView();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], camera->GetProjectionMatrix()[i]) << i;

    // The camera at (0, 1, -6) looks along +z: a point ahead lands on the screen's centre at its
    // distance, one behind still projects with a negative distance.
    bool ok = false;
    // The point is 6 units in front of the camera on its axis. The third component is that
    // distance in world units, not a depth buffer value, which also lets the conversion back below
    // take 12 as a distance.
    const Vector3f ahead = camera->WorldToScreenPoint(Vector3f(0, 1, 0), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(640.0f, ahead.x, 1e-3f);
    EXPECT_NEAR(360.0f, ahead.y, 1e-3f);
    EXPECT_NEAR(6.0f, ahead.z, 1e-4f);
    EXPECT_LT(camera->WorldToScreenPoint(Vector3f(0, 1, -10)).z, 0.0f);
    // An off-centre pixel is used because errors of scale or sign in x and y would cancel out at
    // the centre.
    const Vector3f back = camera->ScreenToWorldPoint(Vector3f(900, 100, 12));
    const Vector3f again = camera->WorldToScreenPoint(back);
    EXPECT_NEAR(900.0f, again.x, 0.01f);
    EXPECT_NEAR(100.0f, again.y, 0.01f);
    EXPECT_NEAR(12.0f, again.z, 1e-3f);
    // Moving the transform dirties the view.
    static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(2, 1, -6));
    // With the camera 2 to the right, the point is 2 to its left at distance 6. Half the screen's
    // height spans 6 * tan(30 degrees) = 3.464 units there, or 360 pixels, so 2 units are about
    // 207.8 pixels and x is about 432.2. The height serves for x too, because the pixels are
    // square.
    EXPECT_NEAR(640.0f - 2.0f * 360.0f / (6.0f * std::tan(30.0f * 3.14159265f / 180.0f)),
                camera->WorldToScreenPoint(Vector3f(0, 1, 0)).x, 0.01f);

    // Rays: the screen centre looks straight ahead; orthographic rays are parallel.
    static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentTransform())->SetPosition(Vector3f(0, 1, -6));
    const Ray centre = camera->ScreenPointToRay(Vector2f(640, 360));
    EXPECT_NEAR(1.0f, centre.GetDirection().z, 1e-4f);
    // A ray starts on the near plane and not at the camera, so its origin is at z = -6 + 0.3.
    EXPECT_NEAR(-6.0f + 0.3f, centre.GetOrigin().z, 1e-3f);
    const Ray corner = camera->ViewportPointToRay(Vector2f(1, 1));
    EXPECT_GT(corner.GetDirection().x, 0.1f);
    EXPECT_GT(corner.GetDirection().y, 0.1f);
    camera->SetOrthographic(true);
    const Ray a = camera->ScreenPointToRay(Vector2f(10, 10)), b = camera->ScreenPointToRay(Vector2f(1200, 700));
    EXPECT_NEAR(1.0f, a.GetDirection().z, 1e-5f);
    EXPECT_NEAR(1.0f, b.GetDirection().z, 1e-5f);
    // The orthographic half width is 5 * 1280 / 720 = 8.889. Pixel 10 lies at 20 / 1280 of the way
    // from the left edge to the centre, which gives x = -8.75. The tolerance of 0.02 is a little
    // more than one pixel's width in the world, about 0.014.
    EXPECT_NEAR(-5.0f * 1280.0f / 720.0f * (1.0f - 20.0f / 1280.0f), a.GetOrigin().x, 0.02f);
    camera->SetOrthographic(false);

    // Rendering publishes the frustum's world planes: the near plane faces +z at z = -5.7.
    camera->StandaloneRender(Camera::kRenderFlagBindTarget | Camera::kRenderFlagKeepDeviceState, nullptr, "");
    // Offset 4 in the plane array is the near plane, the same index the culling test uses. The
    // plane holds points with z + w = 0 for its normal (0, 0, 1), so a plane at z = -5.7 has w =
    // 5.7.
    const Vector4f nearPlane = m_Device->GetBuiltinParamValues().GetVectorParam(kShaderVecCameraWorldClipPlanes0 + 4);
    EXPECT_NEAR(1.0f, nearPlane.z, 1e-3f);
    EXPECT_NEAR(5.7f, nearPlane.w, 1e-2f);

    struct Viewport
    {
        Rectf normalized;
        Rectf pixels;
    };
    // A viewport is cut at the target's edge. x 0.9 starts at pixel 1152 and would be 640 wide,
    // but 128 pixels remain. The implicit aspect is worked out from the cut rectangle, here 128 /
    // 720, and not from the normalized one.
    const Viewport viewports[] = {{Rectf(0.5f, 0, 0.5f, 1), Rectf(640, 0, 640, 720)},
                                  {Rectf(0.9f, 0, 0.5f, 1), Rectf(1152, 0, 128, 720)},
                                  {Rectf(0.75f, 0.75f, 0.25f, 0.25f), Rectf(960, 540, 320, 180)}};
    for (const Viewport& v : viewports)
    {
        camera->SetNormalizedViewportRect(v.normalized);
        EXPECT_EQ(v.pixels, camera->GetCameraRect(true)) << v.normalized.x;
        EXPECT_FLOAT_EQ(v.pixels.width / v.pixels.height, camera->GetAspect()) << v.normalized.x;
    }
}

// The pixel rectangle of the conversions follows every change between calls: the player's screen
// (which announces its changes), a target texture's size and the back buffer's (which do not), and
// the camera's own viewport and target.
TEST_F(CameraTest, ScreenPointsFollowTheScreenAndTargetSizeBetweenConversions)
{
    Camera* camera = MakeCamera();
    const Vector3f ahead(0, 1, 0);
    // The screen callback is a plain function pointer, so its lambda cannot capture and must read
    // a static. The value is assigned in a separate statement because a static's initialiser runs
    // once per process.
    static Rectf screen;
    screen = Rectf(0, 0, 800, 600);
    const CameraScreenServices services = {[](Rectf& rect) {
                                               rect = screen;
                                               return true;
                                           },
                                           nullptr};
    SetCameraScreenServices(&services);
    struct Step
    {
        const char* what;
        std::function<void()> change;
        Vector2f centre;
    };
    RenderTexture* texture = New<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->AwakeFromLoad(0);
    // The test writes the surface's width directly, which changes the size without telling the
    // camera. This is how the steps below check that the camera compares sizes itself when no
    // announcement comes.
    RenderSurfaceBase* back = GetGfxDevice().GetBackBufferColorSurface().object;
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(1280, back->width);
    ASSERT_EQ(720, back->height);
    // The steps build on each other. After the viewport step the camera covers the right half, so
    // the expected x lies at three quarters of the width: 750 of 1000, 48 of 64, 96 of 128, 960 of
    // 1280 and 480 of 640. The screen's own origin of 30, 40 does not move the result.
    const Step steps[] = {
        {"first screen", [] {}, Vector2f(400, 300)},
        {"screen resized", [] { screen = Rectf(0, 0, 1000, 500); NotifyCameraScreenRectChanged(); }, Vector2f(500, 250)},
        {"screen moved (zero origin kept)", [] { screen = Rectf(30, 40, 1000, 500); NotifyCameraScreenRectChanged(); },
         Vector2f(500, 250)},
        {"viewport", [camera] { camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1)); }, Vector2f(750, 250)},
        {"target texture", [camera, texture] { camera->SetTargetTexture(texture); }, Vector2f(48, 16)},
        {"target resized", [texture] { texture->SetWidth(128); }, Vector2f(96, 16)},
        {"target removed", [camera] { camera->SetTargetTexture(nullptr); }, Vector2f(750, 250)},
        {"no screen services: the back buffer", [] { SetCameraScreenServices(nullptr); }, Vector2f(960, 360)},
        {"back buffer resized", [back] { back->width = 640; }, Vector2f(480, 360)},
        {"back buffer restored", [back] { back->width = 1280; }, Vector2f(960, 360)},
        {"screen services again", [&services] { SetCameraScreenServices(&services); }, Vector2f(750, 250)},
    };
    for (const Step& step : steps)
    {
        step.change();
        // The point lies on the camera's axis, so it lands in the middle of the pixel rectangle
        // whatever the aspect is. That makes the expected value depend on the rectangle alone.
        const Vector3f s = camera->WorldToScreenPoint(ahead);
        EXPECT_NEAR(step.centre.x, s.x, 1e-3f) << step.what;
        EXPECT_NEAR(step.centre.y, s.y, 1e-3f) << step.what;
        // The integer rectangle that the camera hands out must equal one computed afresh from its
        // float rectangle at this moment; a difference would mean that an old one was kept.
        const RectT<int> expected = RectfToRectInt(camera->GetCameraRect(true));
        const RectT<int> got = camera->GetScreenViewportRectInt();
        EXPECT_TRUE(expected.x == got.x && expected.y == got.y && expected.width == got.width && expected.height == got.height)
            << step.what;
        // Viewport coordinates are relative to the camera's rectangle, so the middle stays at 0.5
        // through every step even as the pixel position changes.
        EXPECT_NEAR(1.0f, camera->WorldToViewportPoint(ahead).x * 2.0f, 1e-4f) << step.what;
    }
    // The installed pointer refers to a local variable, so it has to be withdrawn before the
    // function returns.
    SetCameraScreenServices(nullptr);
    DestroySingleObject(texture);
}

// The view behind the conversions follows moves, scripted view matrices, copies and stereo's
// save and restore between calls; each answer matches a projection with a freshly inverted view.
TEST_F(CameraTest, ScreenPointsFollowTheViewBetweenConversions)
{
    Camera* camera = MakeCamera();
    // A second camera 10 units from the test point gives a distance that no step of the first
    // camera has by then, so a copy that left the old view in place would show.
    Camera* far = MakeCamera(Vector3f(0, 1, -10));
    Transform* transform = static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentTransform());
    const Vector3f ahead(0, 1, 0);
    Matrix4x4f flip, shift, scripted;
    flip.SetScale(Vector3f(1, 1, -1));
    shift.SetTranslate(Vector3f(-2, -1, 7));
    // A view matrix looks down -z, which is why the shift is followed by the flip. The point (0,
    // 1, 0) becomes (-2, 0, 7) and then (-2, 0, -7), so its distance is 7.
    scripted = flip * shift; // a view from (2, 1, -7) along +z
    Camera::MatrixState saved;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float distance;
    };
    // The steps are cumulative. After the move to z = -4 the point is 4 away; the state saved
    // there brings 4 back after the scripted 7. Copying from the camera at z = -10 gives 10, and
    // resetting a scripted view returns to the transform, which the copy has also moved.
    const Step steps[] = {
        {"first view", [] {}, 6.0f},
        {"moved", [transform] { transform->SetPosition(Vector3f(0, 1, -4)); }, 4.0f},
        {"scripted view", [camera, &scripted, &saved] {
             // The state is saved before the scripted matrix is set, so it holds the view that
             // follows the transform.
             camera->SaveMatrixState(saved);
             camera->SetWorldToCameraMatrix(scripted);
         }, 7.0f},
        {"state restored", [camera, &saved] { camera->RestoreMatrixState(saved); }, 4.0f},
        {"copied from a camera further back", [camera, far] { camera->CopyFrom(*far); }, 10.0f},
        {"view reset after a scripted one", [camera, &scripted] {
             camera->SetWorldToCameraMatrix(scripted);
             // This conversion is made for its side effect: it works with the scripted view, so
             // anything derived from that view is filled in before the reset. Without it, the
             // reset would have nothing outdated to clear and the step would prove less.
             camera->WorldToScreenPoint(Vector3f(0, 0, 0));
             camera->ResetWorldToCameraMatrix();
         }, 10.0f},
    };
    for (const Step& step : steps)
    {
        step.change();
        const Vector3f got = camera->WorldToScreenPoint(ahead);
        Matrix4x4f cameraToWorld;
        // The expected value inverts the view again at each step and so does not depend on an
        // inverse the camera may hold from an earlier call.
        ASSERT_TRUE(InvertMatrix4x4_Full(camera->GetWorldToCameraMatrix().GetPtr(), cameraToWorld.GetPtr()));
        Vector3f want;
        ASSERT_TRUE(CameraProject(ahead, cameraToWorld, camera->GetWorldToClipMatrix(), camera->GetScreenViewportRectInt(), want))
            << step.what;
        EXPECT_NEAR(step.distance, got.z, 1e-4f) << step.what;
        EXPECT_NEAR(want.x, got.x, 1e-3f) << step.what;
        EXPECT_NEAR(want.y, got.y, 1e-3f) << step.what;
    }
}

// The list is sorted by depth, with equal depths in the order they were added. The test then
// changes it from inside the walk through the actions of RecordCurrentCamera. Its later parts
// reuse the same cameras, so their state carries on from section to section down to the end.
TEST_F(CameraTest, CamerasRenderInDepthOrderWithChangesDuringTheWalkAppliedAfterIt)
{
    RenderManager& manager = GetRenderManager();
    Camera* a = MakeCamera(Vector3f(0, 0, 0), 1.0f);
    Camera* b = MakeCamera(Vector3f(0, 0, 0), 0.0f);
    Camera* c = MakeCamera(Vector3f(0, 0, 0), 1.0f);
    Camera* display1 = MakeCamera(Vector3f(0, 0, 0), -1.0f);
    // A camera for another display stays in the on-screen list, here at the front with depth -1,
    // and is passed over when display 0 renders. The list and the rendered ids therefore differ by
    // this one entry.
    display1->SetTargetDisplay(1);
    const int A = a->GetInstanceID(), B = b->GetInstanceID(), C = c->GetInstanceID();
    EXPECT_EQ((std::vector<int>{display1->GetInstanceID(), B, A, C}), Ids(manager.GetOnscreenCameras()));

    struct Frame
    {
        const char* what;
        int displayIndex;
        std::function<void()> before;
        std::vector<std::function<void()>> during; // after the n-th rendered camera
        std::vector<int> rendered;
    };
    // The camera is made by an action in the middle of a frame, so its id does not exist yet when
    // the table is built. The 0 in the last row marks its place and is replaced inside the loop.
    Camera* made = nullptr;
    std::vector<Frame> frames;
    frames.push_back({"equal depths in the order added, display 1 never", 0, [] {}, {}, {B, A, C}});
    frames.push_back({"a display other than 0 renders nothing", 1, [] {}, {}, {}});
    // Setting a depth takes the camera out of its place and adds it again behind its equals, so b
    // moves from the front to after a and c, although it was made before c.
    frames.push_back({"a depth changed to an equal one goes after it", 0, [&] { b->SetDepth(1.0f); }, {}, {A, C, B}});
    // The new camera has depth 0.5 and would come before those at depth 1. It is made after a has
    // rendered, and this frame's result shows none of it: the walk keeps the order it began with.
    frames.push_back({"a camera made during the walk waits for the next frame", 0, [] {},
                      {[&] { made = MakeCamera(Vector3f(0, 0, 0), 0.5f); }}, {A, C, B}});
    frames.push_back({"... and then renders by its depth", 0, [] {}, {}, {0, A, C, B}});
    for (Frame& f : frames)
    {
        // The preparation runs before the record is emptied, and the actions are put in place
        // last, so nothing from the previous row can run in this frame.
        f.before();
        RenderedCameras().clear();
        AfterCameraActions() = f.during;
        manager.RenderCameras(f.displayIndex, &RecordCurrentCamera);
        std::vector<int> want = f.rendered;
        if (!want.empty() && want[0] == 0)
            want[0] = made->GetInstanceID();
        EXPECT_EQ(want, RenderedCameras()) << f.what;
    }

    // The current camera destroyed during the walk: the current camera falls back to the first
    // on-screen one, the walk goes on, and the camera leaves the list after it.
    RenderedCameras().clear();
    // The starting value of -1 differs from every result the action can store, including 0 for no
    // current camera, so it also shows whether the action ran at all.
    int currentAfterDestroy = -1;
    // The first action is empty and the second destroys a just after a has been recorded. Its id
    // therefore still appears in the rendered order, while the fallback finds the camera of
    // display 1, which is first in the list although it is not rendered in this walk.
    AfterCameraActions() = {nullptr, [&] {
                                DestroyObjectHighLevel(a);
                                currentAfterDestroy = manager.GetCurrentCameraPtr() != nullptr
                                                          ? manager.GetCurrentCameraPtr()->GetInstanceID() : 0;
                            }};
    manager.RenderCameras(0, &RecordCurrentCamera);
    EXPECT_EQ((std::vector<int>{made->GetInstanceID(), A, C, B}), RenderedCameras());
    EXPECT_EQ(display1->GetInstanceID(), currentAfterDestroy);
    EXPECT_EQ((std::vector<int>{display1->GetInstanceID(), made->GetInstanceID(), C, B}), Ids(manager.GetOnscreenCameras()));

    // A camera with a target texture draws off-screen, whatever its display; disabling takes it out.
    RenderTexture* texture = New<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->AwakeFromLoad(0);
    // Setting a target moves the camera from the on-screen list to the off-screen one, and its
    // pixel rectangle becomes that of the texture. A camera is in one of the two lists at a time.
    c->SetTargetTexture(texture);
    EXPECT_EQ((std::vector<int>{C}), Ids(manager.GetOffscreenCameras()));
    EXPECT_EQ((std::vector<int>{display1->GetInstanceID(), made->GetInstanceID(), B}), Ids(manager.GetOnscreenCameras()));
    EXPECT_EQ(Rectf(0, 0, 64, 32), c->GetCameraRect(true));
    manager.RenderOffscreenCameras();
    // The texture was given a size but not created, so it is the camera's render that has to
    // create it.
    EXPECT_TRUE(texture->IsCreated()) << "rendering created the target";
    {
        LogCapture log;
        // Destroying a texture in use is allowed: the camera is told, logs one message and drops
        // the reference, so it goes back to the full screen and neither of the walks below touches
        // the texture.
        DestroySingleObject(texture);
        EXPECT_EQ(1u, log.Count("Releasing render texture that is set as Camera.targetTexture!"));
    }
    EXPECT_EQ(nullptr, c->GetTargetTexture());
    EXPECT_EQ(Rectf(0, 0, 1280, 720), c->GetCameraRect(true));
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0, nullptr);
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
    b->SetEnabled(false);
    EXPECT_EQ((std::vector<int>{display1->GetInstanceID(), made->GetInstanceID(), C}), Ids(manager.GetOnscreenCameras()));

    // Buffers of a render texture set directly: releasing the texture takes them back to the screen.
    RenderTexture* buffers = New<RenderTexture>();
    buffers->SetWidth(32);
    buffers->SetHeight(16);
    buffers->AwakeFromLoad(0);
    ASSERT_TRUE(buffers->Create());
    RenderSurfaceHandle color = buffers->GetColorSurfaceHandle();
    RenderTexture* owner = buffers;
    // Unlike a target texture, this passes the surfaces together with the texture that owns each
    // of them. The owner is what links the camera to the texture when that texture is released.
    made->SetTargetBuffers(1, &color, buffers->GetDepthSurfaceHandle(), &owner);
    EXPECT_EQ(Rectf(0, 0, 32, 16), made->GetCameraRect(true));
    manager.RenderCameras(0, nullptr);
    {
        LogCapture log;
        // Release frees the surfaces while the texture object lives on, so a camera that merely
        // watched for the object's destruction would keep handles to freed surfaces.
        buffers->Release();
        EXPECT_EQ(1u, log.Count("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!"));
    }
    EXPECT_EQ(Rectf(0, 0, 1280, 720), made->GetCameraRect(true));
    DestroySingleObject(buffers);
    manager.RenderCameras(0, nullptr);
    // A camera out of the lists (disabled) is told as well: it keeps no surface of a released texture.
    RenderTexture* held = New<RenderTexture>();
    held->SetWidth(48);
    held->SetHeight(24);
    held->AwakeFromLoad(0);
    ASSERT_TRUE(held->Create());
    RenderSurfaceHandle heldColor = held->GetColorSurfaceHandle();
    RenderTexture* heldOwner = held;
    made->SetTargetBuffers(1, &heldColor, held->GetDepthSurfaceHandle(), &heldOwner);
    // Disabling takes the camera out of both lists, so telling the listed cameras alone would miss
    // it. The message and the restored rectangle below show that it was reached.
    made->SetEnabled(false);
    {
        LogCapture log;
        held->Release();
        EXPECT_EQ(1u, log.Count("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!"));
    }
    EXPECT_EQ(Rectf(0, 0, 1280, 720), made->GetCameraRect(true));
    DestroySingleObject(held);
    made->SetEnabled(true);
    manager.RenderCameras(0, nullptr);

    // Motion vectors on an enabled listed camera: the frame keeps every camera's view-projection.
    EXPECT_FALSE(manager.AreCamerasUsingMotionVectors());
    made->SetDepthTextureMode(Camera::kDepthTextureMotionVectors);
    EXPECT_TRUE(manager.AreCamerasUsingMotionVectors());
    Transform* madeTransform = static_cast<Transform*>(made->GetGameObjectPtr()->QueryComponentTransform());
    // Element 14 holds the z translation of the combined matrix and so changes when the camera
    // moves along z. Moving the transform leaves the previous matrix as it was, and it takes the
    // new place when the manager updates it at the frame step.
    const Matrix4x4f previous = made->GetPreviousViewProjectionMatrix();
    madeTransform->SetPosition(Vector3f(0, 0, 5));
    EXPECT_EQ(previous[14], made->GetPreviousViewProjectionMatrix()[14]);
    manager.UpdatePreviousFrameMatrices();
    EXPECT_NE(previous[14], made->GetPreviousViewProjectionMatrix()[14]);
    made->SetEnabled(false);
    EXPECT_FALSE(manager.AreCamerasUsingMotionVectors());
    made->SetEnabled(true);

    // A new screen size reaches the listed cameras whose aspect is implicit.
    const CameraScreenServices square = {&SquareScreen, nullptr};
    SetCameraScreenServices(&square);
    // An aspect set by hand must survive the change of screen size, so c keeps 2 while the listed
    // camera with an implicit aspect takes the square screen's 1. The disabled camera b is not
    // reached and keeps 1280 / 720.
    c->SetAspect(2.0f);
    manager.OnWindowSizeHasChanged();
    SetCameraScreenServices(nullptr);
    EXPECT_FLOAT_EQ(1.0f, made->GetAspect());
    EXPECT_FLOAT_EQ(2.0f, c->GetAspect());
    EXPECT_FLOAT_EQ(1280.0f / 720.0f, b->GetAspect()) << "not listed";
}

// The "OnRenderObject" receivers: the newest goes first in the list (the walk runs from the back,
// so calls follow registration), a node that unlinks itself leaves it, and the manager's end
// unlinks the rest so their scripts see themselves unregistered.
TEST(RenderManagerReceivers, ANewReceiverGoesFirstAndTheManagersEndUnlinksEveryOne)
{
    // The nodes are declared outside the inner block so that they outlive the manager. The checks
    // after the block can then ask whether its destructor unlinked them.
    RenderObjectScriptNode first, second, third;
    {
        RenderManager manager;
        manager.AddOnRenderObjectCallback(first);
        manager.AddOnRenderObjectCallback(second);
        manager.AddOnRenderObjectCallback(third);
        const RenderManager::RenderObjectScriptList& list = manager.GetOnRenderObjectCallbacks();
        EXPECT_EQ(&third, &list.front());
        EXPECT_EQ(&second, list.front().GetNext());
        EXPECT_EQ(&first, &list.back());
        // Unlinking happens through the node itself, without naming the list, which suits a script
        // that goes away by itself. The middle node is used because both of its neighbours then
        // have to be joined.
        second.RemoveFromList();
        EXPECT_EQ(2u, list.size_slow());
        // Registered again, it is the newest.
        manager.AddOnRenderObjectCallback(second);
        EXPECT_EQ(&second, &list.front());
        EXPECT_EQ(&first, &list.back());
    }
    EXPECT_FALSE(first.IsInList());
    EXPECT_FALSE(second.IsInList());
    EXPECT_FALSE(third.IsInList());
}

// Each case paints the screen magenta, renders one frame and checks every pixel: those inside the
// camera's rectangle must have the background colour if the case clears, and all the others must
// still be magenta. An area cleared too widely fails as surely as one not cleared.
TEST_F(CameraTest, EachCameraClearsItsRectangleAsItsClearFlagsSay)
{
    const ColorRGBAf before(1.0f, 0.0f, 1.0f, 1.0f);
    const ColorRGBAf background(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 1.0f);
    struct Case
    {
        unsigned clearFlags;
        bool linear;
        Rectf viewport;
        bool skybox;
        bool cleared;
    };
    // Flags 1 and 2 clear the colour, while 3 and 4 leave it. Flag 1 also leaves it when a skybox
    // material is present, so that case expects magenta everywhere. The 0.9 viewport checks that a
    // clear stays inside columns 1152 to 1279.
    const Case cases[] = {
        {1, false, Rectf(0, 0, 1, 1), false, true},  {2, false, Rectf(0, 0, 1, 1), false, true},
        {2, true, Rectf(0, 0, 1, 1), false, true},   {3, false, Rectf(0, 0, 1, 1), false, false},
        {4, false, Rectf(0, 0, 1, 1), false, false}, {2, false, Rectf(0.9f, 0, 0.5f, 1), false, true},
        // Under a skybox the colour is left for the sky to cover; a solid colour still clears.
        {1, false, Rectf(0, 0, 1, 1), true, false},  {2, false, Rectf(0, 0, 1, 1), true, true},
    };
    Camera* camera = MakeCamera();
    camera->SetBackgroundColor(background);
    gSkybox = NewMaterial();
    // Value initialisation sets the other callbacks to null, so the skybox is the one service
    // these cases supply.
    CameraLightingServices lighting = CameraLightingServices();
    for (const Case& c : cases)
    {
        lighting.getSkyboxMaterial = c.skybox ? &TestSkybox : nullptr;
        SetCameraLightingServices(&lighting);
        gCameraTestColorSpace = c.linear ? kLinearColorSpace : kGammaColorSpace;
        SetValidatedColorSpaceQuery(&CameraTestColorSpace);
        GetActiveColorSpace();
        camera->SetClearFlags(c.clearFlags);
        camera->SetNormalizedViewportRect(c.viewport);
        const std::vector<uint8_t> pixels = RenderOver(before);
        // In the linear case the background is converted before it is compared, so the pixels must
        // hold the linear value itself and not one encoded again on writing.
        const Pixel inside = CameraPixel(c.linear ? GammaToLinearSpace(background) : background);
        // The rectangle is half open: a pixel belongs to it from x up to but not including x +
        // width. The neighbours on both sides of an edge are therefore tested against different
        // colours.
        const RectT<int> rect = RectfToRectInt(camera->GetCameraRect(false));
        const std::string mismatch = realdraw::FirstMismatch(pixels, kScreenWidth, kScreenHeight, 1, [&](int x, int y) {
            const bool in = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            return in && c.cleared ? inside : CameraPixel(before);
        });
        EXPECT_EQ("", mismatch) << "clear flags " << c.clearFlags << (c.linear ? " linear" : "") << ", viewport x "
                                << c.viewport.x << (c.skybox ? ", skybox" : "");
    }
    // The services are a local variable, so the pointer is cleared before the function ends.
    SetCameraLightingServices(nullptr);
    camera->SetNormalizedViewportRect(Rectf(0.9f, 0, 0.5f, 1));
    EXPECT_EQ(RectT<int>(1152, 0, 128, 720), RectfToRectInt(camera->GetCameraRect(false)));
}

// CreateMaterialIfNeeded works on a material pointer owned by the caller. The test follows one
// pointer through five calls: refused for too few passes, created, kept, moved to another shader,
// and left alone when the shader reference resolves to nothing.
TEST_F(CameraTest, ABuiltinShaderGivesItsPassMaterialOnlyWithTheRequiredPasses)
{
    Shader* shader = ReadShader();
    Shader* other = ReadShader();
    ASSERT_TRUE(shader->IsSupported());
    // The pass count is asked from the shader, so the requirement of one pass more and the
    // expected message stay right if the test shader gains or loses a pass.
    const int passes = shader->GetShader()->GetActiveSubShader().GetValidPassCount();
    ASSERT_GT(passes, 0);
    BuiltinShaderSettings settings;
    settings.m_Shader = ShaderRef(shader->GetInstanceID());
    Material* material = nullptr;
    {
        LogCapture log;
        settings.CreateMaterialIfNeeded(&material, passes + 1, 61);
        EXPECT_EQ(nullptr, material);
        EXPECT_EQ(1u, log.Count("This custom render path shader needs to have at least " + std::to_string(passes + 1) +
                                " passes."));
    }
    settings.CreateMaterialIfNeeded(&material, passes, 61);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(shader, material->GetShader());
    EXPECT_EQ(61, (int)material->GetHideFlags());
    Material* made = material;
    settings.CreateMaterialIfNeeded(&material, passes, 61);
    EXPECT_EQ(made, material) << "a material on the shader is kept";

    BuiltinShaderSettings second;
    second.m_Shader = ShaderRef(other->GetInstanceID());
    // The material object stays and its shader is replaced, so other holders of the pointer remain
    // valid and see the new shader.
    second.CreateMaterialIfNeeded(&material, 1, 61);
    EXPECT_EQ(made, material);
    EXPECT_EQ(other, material->GetShader()) << "the material takes the other shader";

    BuiltinShaderSettings unresolved;
    // No object has this id, so the reference finds no shader. The existing material must then
    // keep its last shader and not lose it.
    unresolved.m_Shader = ShaderRef(123456);
    unresolved.CreateMaterialIfNeeded(&material, 1, 61);
    EXPECT_EQ(other, material->GetShader());
}

// A complete record is cut to every multiple of four bytes below its full length, starting with an
// empty one, and each piece is read by both readers. Whatever state the read leaves must survive a
// repair and a render.
TEST_F(CameraTest, TruncatedRecordsAreReportedAndLeaveAUsableCamera)
{
    Camera* source = MakeCamera();
    source->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    dynamic_array<uint8_t> full = TestSupport::WriteObjectStreamed<false>(*source);
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    for (size_t cut = 0; cut < full.size(); cut += 4)
    {
        for (bool tolerant : {false, true})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + (long)cut);
            Camera* target = New<Camera>();
            LogCapture log;
            if (tolerant)
                TestSupport::ReadObjectSafely(*target, tree, bytes);
            else
                TestSupport::ReadObjectStreamed<false>(bytes, *target);
            // At least one message is asked for and not exactly one, because a cut inside a nested
            // value may be reported more than once.
            EXPECT_GE(log.Count("corrupted"), 1u) << cut << (tolerant ? " tolerant" : " streamed");
            // The repair runs before the render, as fields after the cut were not read from the
            // record and may not form a usable combination.
            target->CheckConsistency();
            target->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
            // Every piece makes two cameras, so each is destroyed in its own round instead of
            // piling up until the fixture ends.
            DestroySingleObject(target);
        }
    }
}

// A frame that does not render drops the listed cameras' one-frame renderers (the scene's go at
// the frame's end anyway); a device reset drops the scene's and every listed camera's.
TEST_F(CameraTest, OneFrameRenderersGoInAFrameThatDoesNotRenderAndInADeviceReset)
{
    CallbackArray& resets = GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks;
    // Counts how often the manager's function stands in the device's reset list. The fixture has
    // already run the class step, so running it once more below shows that a second registration
    // does not add a second entry.
    auto entries = [&resets]() {
        size_t n = 0;
        for (size_t i = 0; i < resets.GetNumRegistered(); ++i)
            n += resets.GetEntry(i).function == &RenderManager::RemoveAllIntermediateRenderers ? 1 : 0;
        return n;
    };
    RenderManager::InitializeClass();
    EXPECT_EQ(1u, entries()) << "the class step joins the device resets once";

    Camera* onScreen = MakeCamera();
    Camera* offScreen = MakeCamera(Vector3f(0, 1, -6), 1.0f);
    RenderTexture* texture = New<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->AwakeFromLoad(0);
    offScreen->SetTargetTexture(texture);
    Camera* unlisted = MakeCamera();
    unlisted->SetEnabled(false);
    ASSERT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());
    // A null camera queues the renderer in the scene itself, otherwise it goes to that camera. The
    // mesh and material are empty because the test counts entries and draws none of them.
    auto queue = [](Camera* camera) {
        AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, PPtr<Material>(), 0, kShadowCastingOff, false, 0, camera);
    };
    queue(nullptr);
    queue(onScreen);
    queue(offScreen);
    // Both listed cameras lose their renderers whichever of the two lists holds them. The scene's
    // own entry stays at this point and is removed by the reset further down.
    GetRenderManager().BatchModeUpdate();
    EXPECT_EQ(1, GetRendererScene().GetIntermediateObjectCount());
    EXPECT_EQ(0u, onScreen->GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0u, offScreen->GetIntermediateRenderers().GetCount());

    queue(onScreen);
    queue(onScreen);
    queue(offScreen);
    queue(unlisted);
    ASSERT_EQ(2u, onScreen->GetIntermediateRenderers().GetCount());
    {
        LogCapture log; // the context's recovery also refuses to reload shaders here
        m_Device->ReloadResources();
    }
    EXPECT_EQ(0, GetRendererScene().GetIntermediateObjectCount());
    EXPECT_EQ(0u, onScreen->GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0u, offScreen->GetIntermediateRenderers().GetCount());
    EXPECT_EQ(1u, unlisted->GetIntermediateRenderers().GetCount()) << "a camera out of the manager is not reached";
    // The camera outside the lists kept its entry through the reset, so the test removes it by
    // hand.
    unlisted->ClearIntermediateRenderers(0);

    // Once the manager is gone the device no longer calls into it.
    RenderManager::CleanupClass();
    EXPECT_EQ(0u, entries());
    queue(nullptr);
    {
        LogCapture log;
        m_Device->ReloadResources();
    }
    // With the manager unregistered, the same reload leaves the scene's entry alone. That shows it
    // was the callback, and not the device, that removed the entries in the first reset.
    EXPECT_EQ(1, GetRendererScene().GetIntermediateObjectCount());
    GetRendererScene().ClearIntermediateRenderers();
    // The class step is run again so that the fixture's teardown finds the manager it expects to
    // clean up.
    RenderManager::InitializeClass();
    EXPECT_EQ(1u, entries());
}

TEST_F(CameraTest, ADestroyedCameraTakesItsLODRecordWithIt)
{
    // The LOD manager may already exist in the process. It is created here only when absent, and
    // the flag makes sure that the test removes just the one it made. For the same reason the
    // counts below are relative to the number of records at the start.
    const bool ownManager = GetLODGroupManagerPtr() == nullptr;
    if (ownManager)
        InitializeLODGroupManager();
    LODGroupManager& lods = GetLODGroupManager();
    const size_t before = lods.GetCameraLODDataCount();
    Camera* kept = MakeCamera();
    Camera* destroyed = MakeCamera(Vector3f(2, 1, -6), 1.0f);
    // A record is made when a camera is culled, not when the camera is created, so both are culled
    // once before the count is checked.
    for (Camera* camera : {kept, destroyed})
    {
        CullResults results;
        camera->Cull(results, false);
    }
    ASSERT_EQ(before + 2, lods.GetCameraLODDataCount()) << "culling gives each camera its record";
    DestroySingleObject(destroyed);
    EXPECT_EQ(before + 1, lods.GetCameraLODDataCount());
    DestroySingleObject(kept);
    EXPECT_EQ(before, lods.GetCameraLODDataCount());
    if (ownManager)
        CleanupLODGroupManager();
}

namespace
{
// A device whose back buffer has the given sample count and maybe no depth surface.
class BackBufferDevice : public RecordingGfxDevice
{
public:
    // Colour and depth get the same sample count. The surfaces are plain members, so the handles
    // returned below stay valid as long as the device object does.
    BackBufferDevice(int samples, bool depth) : m_HasDepth(depth)
    {
        m_Color = RenderSurfaceBase();
        m_Depth = RenderSurfaceBase();
        m_Color.samples = m_Depth.samples = samples;
    }
    RenderSurfaceHandle GetBackBufferColorSurface() override { return RenderSurfaceHandle(&m_Color); }
    // A device without a depth surface still answers, with a null handle, and that is the case the
    // code under test has to notice.
    RenderSurfaceHandle GetBackBufferDepthSurface() override { return RenderSurfaceHandle(m_HasDepth ? &m_Depth : nullptr); }

private:
    RenderSurfaceBase m_Color;
    RenderSurfaceBase m_Depth;
    bool m_HasDepth;
};
} // namespace

// A null target means the back buffer of the current device. One call is made for each surface
// that exists, and none when the sample count is 0 or 1: four samples with depth give two calls,
// two samples without depth give one.
TEST(CameraResolvedBuffer, OnlyAMultisampledTargetIsToldToReadItsResolvedBuffer)
{
    struct Case
    {
        int samples;
        bool depth;
        size_t calls;
    };
    const Case cases[] = {{1, true, 0}, {0, true, 0}, {4, true, 2}, {2, false, 1}};
    for (const Case& c : cases)
    {
        BackBufferDevice device(c.samples, c.depth);
        SetGfxDevice(&device);
        Camera::SetSurfaceUseResolvedBuffer(nullptr);
        // The device is a local variable of the loop, so it is removed as the current one before
        // it goes out of scope. Its recorded calls remain readable until then.
        SetGfxDevice(nullptr);
        const std::vector<std::string> calls = device.CallsNamed("SetSurfaceFlags");
        EXPECT_EQ(c.calls, calls.size()) << c.samples << " samples";
        for (const std::string& call : calls)
            EXPECT_EQ("SetSurfaceFlags 4 0", call);
    }
}

namespace
{
struct QualityValues
{
    int antiAliasing = 0;
    bool softParticles = false;
    bool use16BitDepth = false;
};
// One shared set of values, changed by the tests through this reference and read by the service
// callbacks, which cannot capture anything.
QualityValues& Quality()
{
    static QualityValues values;
    return values;
}
// The callbacks read the shared values at each call, so a test may change them after the table is
// installed. The entries are matched to the fields of the struct by position and must keep its
// order.
const CameraPlayerSettingsServices kQualityServices = {
    []() { return 1; }, []() { return Quality().antiAliasing; }, []() { return Quality().softParticles; },
    []() { return 0.02f; }, []() { return Quality().use16BitDepth; }, []() { return false; }};

// The filter does nothing with its textures. Its presence on the camera is enough for the
// decisions, which ask what filters there are without running them.
void NoImageFilter(Ostra::Component*, RenderTexture*, RenderTexture*) {}

// The device and quality values of one case, put back when it ends.
class DecisionSetting
{
public:
    // The capabilities are copied by value, as tests write to the global ones, while for the
    // services the pointer is enough. Both are taken before anything is changed, and the
    // destructor puts them back even when an assertion leaves the test early.
    DecisionSetting() : m_Caps(GetGraphicsCaps()), m_Services(GetCameraPlayerSettingsServices())
    {
        SetCameraPlayerSettingsServices(&kQualityServices);
    }
    ~DecisionSetting()
    {
        GetGraphicsCaps() = m_Caps;
        SetCameraPlayerSettingsServices(m_Services);
        Quality() = QualityValues();
    }

private:
    GraphicsCaps m_Caps;
    const CameraPlayerSettingsServices* m_Services;
};

const char* const kForwardMSAAWarning =
    "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will render without HDR "
    "buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
const char* const kHDRFormatWarning =
    "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
} // namespace

// What a camera decides about HDR, an intermediate target, its anti-aliasing and compositing on the
// screen, from its settings, the quality level and the device; and the warnings that say why HDR
// is off.
TEST_F(CameraTest, RenderingDecisionsFollowThePathTheQualityLevelAndTheDevice)
{
    enum { kNoFilters, kOpaqueFilter, kFinalFilter };
    struct Case
    {
        const char* what;
        int path;
        bool hdr;
        int antiAliasing;
        bool msaaTargets, screenMSAA, resolve, hdrFormat;
        int filters;
        unsigned clearFlags;
        bool usingHDR, intoRT;
        int antiAliasingForRT;
        bool screenCompositing;
        std::vector<std::string> warnings;
    };
    // The warnings follow the path, the anti-aliasing and the format, not the camera's HDR switch:
    // rows with HDR off and anti-aliasing 4 still expect the forward warning. Path 3 acts as
    // forward, so it gets that warning too. Anti-aliasing for the texture needs both multisampled
    // targets and automatic resolve; without resolve the count falls from 4 to 1.
    const Case cases[] = {
        {"deferred falls back to forward with HDR", 3, true, 0, true, false, true, true, kNoFilters, 1, true, false, 1, false, {}},
        {"deferred fallback with MSAA: no HDR", 3, true, 2, true, false, true, true, kNoFilters, 1, false, false, 2, true,
         {kForwardMSAAWarning}},
        {"no HDR format", 1, true, 0, true, false, true, false, kNoFilters, 3, false, false, 1, true, {kHDRFormatWarning}},
        {"both warnings", 1, true, 2, false, false, false, false, kNoFilters, 2, false, false, 1, false,
         {kForwardMSAAWarning, kHDRFormatWarning}},
        {"vertex lit with MSAA: no HDR, no warning", 0, true, 2, false, false, false, true, kNoFilters, 1, false, false, 1,
         false, {}},
        {"an opaque filter renders into a texture", 1, false, 0, true, false, true, true, kOpaqueFilter, 4, false, true, 1,
         false, {}},
        {"MSAA with a final filter", 1, false, 4, true, false, true, true, kFinalFilter, 1, false, true, 4, false,
         {kForwardMSAAWarning}},
        {"MSAA without resolving targets", 1, false, 4, true, false, false, true, kOpaqueFilter, 1, false, false, 1, true,
         {kForwardMSAAWarning}},
        {"the screen keeps MSAA", 1, false, 4, true, true, true, true, kFinalFilter, 2, false, false, 1, false,
         {kForwardMSAAWarning}},
        {"no MSAA targets, final filter only", 1, false, 4, false, false, true, true, kFinalFilter, 1, false, false, 1, false,
         {kForwardMSAAWarning}},
    };
    const int hdrFormat = m_Device->GetDefaultHDRRTFormat();
    // The format is used as an index into the capability array below, so its range is checked
    // first and the test stops if it is outside.
    ASSERT_GE(hdrFormat, 0);
    ASSERT_LT(hdrFormat, (int)kCapsRenderTextureFormatCount);
    for (const Case& c : cases)
    {
        DecisionSetting setting;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasMultiSampleRenderTargets = c.msaaTargets;
        caps.cameraFlag0 = c.screenMSAA;
        caps.hasMultiSampleAutoResolve = c.resolve;
        // The device falls back to its default format when the half-float one is missing: both go.
        caps.supportsRenderTextureFormat[hdrFormat] = c.hdrFormat;
        // Once the first format is marked as unsupported, the same question returns the fallback,
        // so asking again gives the second entry to clear.
        if (!c.hdrFormat)
            caps.supportsRenderTextureFormat[m_Device->GetDefaultHDRRTFormat()] = false;
        Quality().antiAliasing = c.antiAliasing;
        Camera* camera = MakeCamera();
        camera->SetRenderingPath(c.path);
        camera->SetHDR(c.hdr);
        camera->SetClearFlags(c.clearFlags);
        if (c.filters != kNoFilters)
            camera->AddImageFilter(ImageFilter(camera, &NoImageFilter, false, c.filters == kOpaqueFilter));
        EXPECT_EQ(c.usingHDR, camera->CalculateUsingHDR()) << c.what;
        // The result is kept because compositing on the screen depends on it: the next decision
        // takes the answer of this one as its argument.
        const bool intoRT = camera->CalculateNeedsToRenderIntoRT();
        EXPECT_EQ(c.intoRT, intoRT) << c.what;
        EXPECT_EQ(c.antiAliasingForRT, camera->CalculateAntiAliasingForRT()) << c.what;
        EXPECT_EQ(c.screenCompositing, camera->GetUsesScreenForCompositing(intoRT)) << c.what;
        EXPECT_EQ(c.warnings, camera->GetHDRWarnings()) << c.what;
    }

    // A target texture gives its own anti-aliasing and never composites on the screen.
    {
        DecisionSetting setting;
        GetGraphicsCaps().hasMultiSampleRenderTargets = true;
        GetGraphicsCaps().hasMultiSampleAutoResolve = true;
        Quality().antiAliasing = 4;
        Camera* camera = MakeCamera();
        RenderTexture* texture = New<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(32);
        // The texture's count of 8 differs from the quality level's 4, so the result tells which
        // of the two was used. Removing the target brings back 4 and compositing on the screen.
        texture->SetAntiAliasing(8);
        texture->AwakeFromLoad(0);
        camera->SetTargetTexture(texture);
        EXPECT_EQ(8, camera->CalculateAntiAliasingForRT());
        EXPECT_FALSE(camera->GetUsesScreenForCompositing(false));
        camera->SetTargetTexture(nullptr);
        EXPECT_EQ(4, camera->CalculateAntiAliasingForRT());
        EXPECT_TRUE(camera->GetUsesScreenForCompositing(false));
    }

    // Soft particles read the depth texture: a perspective camera that renders one turns them on
    // for its render, an orthographic one never.
    struct Soft
    {
        bool orthographic;
        bool quality;
        bool on;
    };
    for (const Soft& s : {Soft{false, true, true}, Soft{true, true, false}, Soft{false, false, false}})
    {
        DecisionSetting setting;
        // A depth texture needs render textures and the depth format, so both are switched on.
        // Otherwise the device, and not the setting under test, could be the reason for soft
        // particles being off.
        GetGraphicsCaps().hasRenderTextures = true;
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = true;
        Quality().softParticles = s.quality;
        Camera* camera = MakeCamera();
        camera->SetOrthographic(s.orthographic);
        camera->SetDepthTextureMode(Camera::kDepthTextureDepth);
        // The keyword is switched on before the render, so in the two cases that expect it off the
        // render itself has to switch it off. Starting from off would pass even if the render did
        // nothing.
        g_SharedPassContext->keywordSet.Enable(kKeywordSoftParticlesOn);
        camera->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
        EXPECT_EQ(s.on, g_SharedPassContext->keywordSet.IsEnabled(kKeywordSoftParticlesOn))
            << (s.orthographic ? "orthographic" : "perspective") << ", quality " << s.quality;
        camera->SetEnabled(false);
    }
    // The keyword set belongs to the shared pass context, which outlives the test, so the keyword
    // is removed at the end.
    g_SharedPassContext->keywordSet.Disable(kKeywordSoftParticlesOn);
}

// Buffers handed in from scripts that mix a texture's and the screen's, or differ in size, are
// refused with their error and the camera keeps drawing where it drew.
// Screen-space shadows of a directional light make the camera render its depth texture, also under a
// replacement shader when that shader has lit passes (which read those shadows); an unlit replacement
// needs none. The depth-normals texture takes a 16-bit depth buffer when the player settings ask.
TEST_F(CameraTest, DepthTexturesFollowTheReplacementsLightModesAndTheDepthBufferSetting)
{
    DecisionSetting setting;
    RenderBufferManager::InitRenderBufferManager();
    // This source reports shadows as on with a distance of 40, without any quality manager. It is
    // a global setting and is cleared at the end of the test.
    SetShadowQualitySource([](ShadowQualityValues& out) {
        out = ShadowQualityValues();
        out.shadows = 1;
        out.hasShadows = true;
        out.shadowDistance = 40;
    });
    GraphicsSettings* settings = New<GraphicsSettings>();
    settings->Reset();
    // All three tiers are set because the test does not choose the tier the device will use.
    for (int tier = 0; tier < 3; ++tier)
        settings->GetTierSettings(tier).useCascadedShadowMaps = true;
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    Camera* camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(camera);
    SharedRendererScene* scene = OSTRA_NEW_ALIGNED(SharedRendererScene, kMemTempJobAlloc, 16)();

    Shader* unlit = ReadShader();
    TestSupport::StoredShader stored = TestSupport::MakeBuiltinGUITextureShader();
    std::string script = stored.script.c_str();
    // The tag is put inside the first pass by replacing the six characters of its opening with the
    // opening and a tag line. The two assertions on lit passes below confirm that this is the sole
    // thing separating the two shaders for this test.
    script.replace(script.find("Pass {"), 6, "Pass {\n    Tags { \"LightMode\" = \"ForwardBase\" }");
    stored.script = script.c_str();
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().CompleteWriting();
    Shader* lit = New<Shader>();
    TestSupport::ReadObjectStreamed<false>(bytes, *lit);
    lit->AwakeFromLoad(0);
    ASSERT_TRUE(lit->GetShader()->HasLitPasses());
    ASSERT_FALSE(unlit->GetShader()->HasLitPasses());

    struct Case
    {
        const char* what;
        Shader* replacement;
        bool depth;
    };
    // Without a replacement and with a lit one, something reads the screen-space shadows, so the
    // depth texture is needed. The unlit replacement reads none and no depth texture is made,
    // though the light still casts shadows.
    const Case cases[] = {{"no replacement", nullptr, true}, {"unlit replacement", unlit, false}, {"lit replacement", lit, true}};
    for (const Case& c : cases)
    {
        CullResults results;
        results.replacementShader = c.replacement;
        // The flag is set by hand, so neither a light nor a culling pass is needed to stand for a
        // shadowed directional light.
        results.activeLights.hasShadowedDirectionalLight = true;
        camera->UpdateDepthTextures(results, *scene, false);
        EXPECT_EQ(c.depth, camera->GetDepthTexture() != nullptr) << c.what;
        // The textures are given back after each case. If they stayed, the case that expects none
        // would find the one from the case before.
        camera->CleanupDepthTextures();
    }

    // The depth-normals pass takes its shader from the graphics settings. The unlit shader serves
    // here, since only the formats of the texture are checked and not its contents.
    settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = ShaderRef(unlit->GetInstanceID());
    camera->SetDepthTextureMode(Camera::kDepthTextureDepthNormals);
    for (bool use16 : {false, true})
    {
        Quality().use16BitDepth = use16;
        camera->UpdateDepthTextures(CullResults(), *scene, false);
        ASSERT_NE(nullptr, camera->GetDepthNormalsTexture()) << use16;
        EXPECT_EQ(use16 ? kDepthFormat16 : kDepthFormat24, camera->GetDepthNormalsTexture()->GetDepthFormat()) << use16;
        EXPECT_EQ(kRTFormatARGB32, camera->GetDepthNormalsTexture()->GetColorFormat()) << use16;
        camera->CleanupDepthTextures();
    }

    scene->queue.Cleanup();
    scene->Release();
    // The globals are undone before the fixture destroys the objects: the current camera and the
    // settings pointer would otherwise refer to deleted ones. The pool is emptied before it is
    // removed.
    RenderTexture::SetBackbufferActive();
    GetRenderManager().SetCurrentCamera(nullptr);
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
    SetShadowQualitySource(nullptr);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
}

TEST_F(CameraTest, TargetBuffersThatMixSourcesOrSizesAreRefusedAndTheCameraIsUnchanged)
{
    auto makeTexture = [](int width, int height) {
        RenderTexture* texture = New<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeFromLoad(0);
        EXPECT_TRUE(texture->Create());
        return texture;
    };
    RenderTexture* a = makeTexture(64, 32);
    RenderTexture* b = makeTexture(32, 16);
    // A script-side buffer is the id of its texture together with the surface. A default one, as
    // used for the screen below, names no texture, and this is how the camera tells the two
    // sources apart.
    auto colorOf = [](RenderTexture* t) { return ScriptingRenderBuffer{t->GetInstanceID(), t->GetColorSurfaceHandle().object}; };
    auto depthOf = [](RenderTexture* t) { return ScriptingRenderBuffer{t->GetInstanceID(), t->GetDepthSurfaceHandle().object}; };
    const ScriptingRenderBuffer screen;
    const char* const kMixColors = "You're trying to mix color buffers from RenderTexture and from screen.";
    const char* const kMixDepth = "You're trying to mix color and depth buffers from RenderTexture and from screen.";
    const char* const kSizes = "Camera.SetTargetBuffers can only accept RenderBuffers with same size.";
    struct Case
    {
        std::vector<ScriptingRenderBuffer> colors;
        ScriptingRenderBuffer depth;
        const char* error;
    };
    // Both orders of mixing colours are covered, so a check that looked at the first buffer alone
    // would fail. The next two rows mix colour and depth, and the last two differ in size: 64 by
    // 32 against 32 by 16, once between colours and once between colour and depth.
    const Case cases[] = {
        {{colorOf(a), screen}, depthOf(a), kMixColors},
        {{screen, colorOf(a)}, screen, kMixColors},
        {{colorOf(a)}, screen, kMixDepth},
        {{screen}, depthOf(a), kMixDepth},
        {{colorOf(a), colorOf(b)}, depthOf(a), kSizes},
        {{colorOf(a)}, depthOf(b), kSizes},
    };
    Camera* camera = MakeCamera();
    const std::vector<int> onScreen = Ids(GetRenderManager().GetOnscreenCameras());
    for (const Case& c : cases)
    {
        LogCapture log;
        camera->SetTargetBuffersScript((int)c.colors.size(), c.colors.data(), &c.depth);
        EXPECT_EQ(1u, log.Count(c.error)) << c.error;
        // The total is checked as well as the expected text, so a refusal logs one error and
        // nothing from a later step that should not have been reached.
        EXPECT_EQ(1u, log.Size()) << c.error;
        EXPECT_EQ(Rectf(0, 0, kScreenWidth, kScreenHeight), camera->GetCameraRect(true)) << c.error;
        // The list must be the same too, because accepting a texture's buffers would move the
        // camera to the off-screen list.
        EXPECT_EQ(onScreen, Ids(GetRenderManager().GetOnscreenCameras())) << c.error;
    }
    // Matching buffers of one texture are taken.
    const ScriptingRenderBuffer color = colorOf(a), depth = depthOf(a);
    camera->SetTargetBuffersScript(1, &color, &depth);
    EXPECT_EQ(Rectf(0, 0, 64, 32), camera->GetCameraRect(true));
    camera->SetEnabled(false);
}

TEST_F(CameraTest, ProjectorsAreOrderedByQueueWithEqualQueuesInTheOrderAdded)
{
    RenderManager& manager = GetRenderManager();
    // The map never looks at a projector: addresses stand for them.
    int storage[3] = {};
    // The addresses of three different integers give three distinct pointers that are valid to
    // compare and copy. They must not be dereferenced.
    Projector* const p0 = reinterpret_cast<Projector*>(&storage[0]);
    Projector* const p1 = reinterpret_cast<Projector*>(&storage[1]);
    Projector* const p2 = reinterpret_cast<Projector*>(&storage[2]);
    auto entries = [&manager]() {
        std::vector<std::pair<int, Projector*> > out;
        for (const auto& entry : manager.GetProjectors())
            out.push_back(entry);
        return out;
    };
    typedef std::vector<std::pair<int, Projector*> > Entries;
    manager.AddCameraProjector(p0, 2501);
    manager.AddCameraProjector(p1, 2000);
    manager.AddCameraProjector(p2, 2501);
    // The map is sorted by queue and allows equal keys: p0 and p2 share 2501 and keep the order in
    // which they were added, while p1 with 2000 goes first although it came second.
    EXPECT_EQ((Entries{{2000, p1}, {2501, p0}, {2501, p2}}), entries());
    // Adding again does not replace: removal takes every entry of the projector.
    manager.AddCameraProjector(p0, 1000);
    EXPECT_EQ((Entries{{1000, p0}, {2000, p1}, {2501, p0}, {2501, p2}}), entries());
    manager.RemoveCameraProjector(p0);
    EXPECT_EQ((Entries{{2000, p1}, {2501, p2}}), entries());
    // p0 has no entries left by now, so this also checks that removing an absent projector does no
    // harm.
    manager.RemoveCameraProjector(p0);
    manager.RemoveCameraProjector(p1);
    manager.RemoveCameraProjector(p2);
    EXPECT_TRUE(manager.GetProjectors().empty());
}

// Pixel matrices with and without the half-texel shift, the far plane's world width, the window
// rectangle and the viewport of a float rectangle.
TEST_F(CameraTest, PixelMatricesTheFarPlaneWidthAndTheWindowRectangle)
{
    struct Offsets
    {
        bool halfTexel, invertY, backBuffer;
        float m12, m13;
    };
    // Half a texel is 1 / 100 = 0.01 in x and 1 / 50 = 0.02 in y for this rectangle, since clip
    // space is 2 units wide. The x offset is always subtracted. The y offset changes sign when
    // exactly one of the two flags is set, giving -0.98 instead of -1.02.
    const Offsets offsets[] = {
        {false, false, true, -1.0f, -1.0f}, {false, true, false, -1.0f, -1.0f}, {true, false, false, -1.01f, -1.02f},
        {true, false, true, -1.01f, -0.98f}, {true, true, true, -1.01f, -1.02f}, {true, true, false, -1.01f, -0.98f},
    };
    // The capability is global to the process, so the original value is kept and put back once the
    // matrix checks are done.
    const bool halfTexelBefore = GetGraphicsCaps().needsHalfTexelOffset;
    for (const Offsets& o : offsets)
    {
        GetGraphicsCaps().needsHalfTexelOffset = o.halfTexel;
        Matrix4x4f m;
        CalcPixelMatrix(Rectf(0, 0, 100, 50), m);
        ApplyTexelOffsetsToPixelMatrix(o.invertY, m, o.backBuffer);
        EXPECT_FLOAT_EQ(o.m12, m.m_Data[12]) << o.halfTexel << o.invertY << o.backBuffer;
        EXPECT_FLOAT_EQ(o.m13, m.m_Data[13]) << o.halfTexel << o.invertY << o.backBuffer;
    }
    // Loaded on the back buffer: flipped offsets, an identity view when asked.
    GetGraphicsCaps().needsHalfTexelOffset = true;
    RenderTexture::SetBackbufferActive();
    EXPECT_TRUE(m_Device->IsRenderingToBackBuffer());
    Matrix4x4f view;
    view.SetTranslate(Vector3f(3, 0, 0));
    m_Device->SetViewMatrix(view);
    LoadPixelMatrix(Rectf(0, 0, 100, 50), *m_Device, false, false);
    // The value -0.98 matches the table row for the back buffer without inversion, so the loader
    // passed on that the back buffer is bound.
    EXPECT_FLOAT_EQ(-0.98f, m_Device->GetProjectionMatrix().m_Data[13]);
    // The view is kept when the third argument is false and replaced by identity when it is true,
    // so the translation of 3 is still there now and is 0 after the next call.
    EXPECT_FLOAT_EQ(3.0f, m_Device->GetViewMatrix().m_Data[12]);
    LoadPixelMatrix(Rectf(0, 0, 100, 50), *m_Device, true, false);
    EXPECT_FLOAT_EQ(0.0f, m_Device->GetViewMatrix().m_Data[12]);
    GetGraphicsCaps().needsHalfTexelOffset = halfTexelBefore;

    Camera* camera = MakeCamera();
    const float aspect = (float)kScreenWidth / kScreenHeight;
    // The width at the far plane is twice the distance times the tangent of half the field of view
    // times the aspect: 2 * 1000 * 0.577 * 1.778, about 2053. An orthographic camera has the same
    // width at every distance, here 2 * 5 * 1.778, about 17.8.
    EXPECT_NEAR(2.0f * 1000.0f * std::tan(30.0f * 3.14159265f / 180.0f) * aspect, camera->CalculateFarPlaneWorldSpaceLength(), 0.5f);
    camera->SetOrthographic(true);
    EXPECT_NEAR(2.0f * 5.0f * aspect, camera->CalculateFarPlaneWorldSpaceLength(), 1e-3f);

    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    // With a camera the function gives that camera's pixel rectangle, and with null the whole
    // window.
    EXPECT_EQ(camera->GetCameraRect(true), GetCameraOrWindowRect(camera));
    EXPECT_EQ(Rectf(0, 0, kScreenWidth, kScreenHeight), GetCameraOrWindowRect(nullptr));
    SetGLViewport(Rectf(10.4f, 20.6f, 100.2f, 50.1f));
    EXPECT_EQ(RectT<int>(10, 21, 101, 50), m_Device->GetViewport());
    camera->SetEnabled(false);
}

TEST_F(CameraTest, CopyFromTakesThePlaceAndEverySettingButNotTheEnabledFlag)
{
    // Every property set on the source differs from what MakeCamera gives the copy, so an equal
    // value after CopyFrom must have come from the source.
    Camera* source = MakeCamera(Vector3f(3, 4, 5), 2.0f);
    Transform* sourceTransform = static_cast<Transform*>(source->GetGameObjectPtr()->QueryComponentTransform());
    sourceTransform->SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    source->GetGameObjectPtr()->SetLayer(7);
    source->SetFov(35.0f);
    source->SetBackgroundColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1));
    Matrix4x4f custom;
    custom.SetOrtho(-1, 1, -1, 1, 0.5f, 50);
    // A projection set by hand has to be carried over as a matrix. Recomputing it from the copied
    // field of view would give a perspective one and fail the comparison below.
    source->SetProjectionMatrix(custom);
    // The source is disabled and the copy is enabled, so the check after the copy shows that this
    // flag is left out.
    source->SetEnabled(false);

    Camera* copy = MakeCamera();
    copy->CopyFrom(*source);
    EXPECT_TRUE(copy->GetEnabled());
    EXPECT_EQ(7u, copy->GetGameObjectPtr()->GetLayer());
    const Vector3f position = copy->GetPosition();
    EXPECT_NEAR(3.0f, position.x, 1e-5f);
    EXPECT_NEAR(5.0f, position.z, 1e-5f);
    EXPECT_FLOAT_EQ(35.0f, copy->GetFov());
    EXPECT_FLOAT_EQ(2.0f, copy->GetDepth());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 0.125f, 1), copy->GetBackgroundColor());
    // The projection is compared exactly because it is copied, while the view below allows a small
    // difference, as it passes through the position and rotation of the transform.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(custom[i], copy->GetProjectionMatrix()[i]) << i;
    const Matrix4x4f& view = copy->GetWorldToCameraMatrix();
    const Matrix4x4f& sourceView = source->GetWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(sourceView[i], view[i], 1e-5f) << i;
}

// The libraries below the cameras ask the render manager for the camera being rendered: grab passes
// for its rectangles, the temporary pool for its viewport when a request is screen-relative.
TEST_F(CameraTest, GrabPassesAndThePoolSizeFromTheCameraBeingRendered)
{
    RenderBufferManager::InitRenderBufferManager();
    Camera* camera = MakeCamera();
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    RenderManager& manager = GetRenderManager();
    const ZazovoDor::GrabPassCameraFunctions& grab = ZazovoDor::GetGrabPassCameraFunctions();
    RenderBufferManager& pool = GetRenderBufferManager();

    manager.SetCurrentCamera(nullptr);
    const Camera* current = nullptr;
    EXPECT_FALSE(grab.getCurrentCamera(current));
    // A negative size asks for a fraction of the viewport of the camera being rendered. With no
    // such camera there is nothing to take the fraction of, so the pool returns null.
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-2, -2, kDepthFormatNone, kRTFormatARGB32, 0, 0, 0, 1)) << "no camera is rendered";

    manager.SetCurrentCamera(camera);
    ASSERT_TRUE(grab.getCurrentCamera(current));
    EXPECT_EQ(camera, current);
    EXPECT_EQ(camera->GetCameraRect(true).width, grab.getCameraRect(current).width);
    // The camera covers 640 by 360 pixels. A width of -2 means half of that, 320 or a quarter of
    // the screen, and a height of 0 means all of it, 360 or half the screen.
    RenderTexture* half = pool.GetTempBuffer(-2, 0, kDepthFormatNone, kRTFormatARGB32, 0, 0, 0, 1);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(kScreenWidth / 4, half->GetWidth());
    EXPECT_EQ(kScreenHeight / 2, half->GetHeight());

    manager.SetCurrentCamera(nullptr);
    // The current camera is cleared and the pool emptied before the pool itself is removed, so its
    // textures are freed while their owner still exists.
    pool.Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
}

namespace
{
RectT<int> gFilterViewport;
// A final filter that binds its destination (the screen) and notes the viewport it got.
void ViewportNotingImageFilter(Ostra::Component*, RenderTexture*, RenderTexture* destination)
{
    // Binding the destination is what sets the viewport, so the viewport is read directly
    // afterwards and before anything else can change it.
    RenderTexture::SetActive(destination);
    gFilterViewport = GetGfxDevice().GetViewport();
}
} // namespace

// An image filter's final blit to the screen stays inside its inset camera: the back buffer bound
// while a camera renders has that camera's pixel rectangle as its viewport.
TEST_F(CameraTest, TheBackBufferBoundWhileACameraRendersGetsThatCamerasRectangle)
{
    RenderBufferManager::InitRenderBufferManager();
    // Binding the back buffer asks this query for the viewport. The fixture does not install it,
    // so the test does, and removes it again before it ends.
    SetBackBufferViewportQuery(&CameraOrScreenBackBufferViewport);
    Camera* camera = MakeCamera();
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 0.5f, 0.5f));
    camera->AddImageFilter(ImageFilter(camera, &ViewportNotingImageFilter, false, false));
    // No real viewport has these values, so a filter that was not called cannot pass the
    // comparison.
    gFilterViewport = RectT<int>(-1, -1, -1, -1);
    RenderOver(ColorRGBAf(0, 0, 0, 1));
    const RectT<int> inset = RectfToRectInt(camera->GetCameraRect(false));
    EXPECT_EQ(RectT<int>(640, 180, 640, 360), inset);
    EXPECT_EQ(inset, gFilterViewport);
    RectT<int> none;
    EXPECT_FALSE(GetRenderingCameraViewport(none)) << "no camera renders after the frame";
    RenderTexture::SetBackbufferActive();
    // Outside a camera's render the same binding gives the whole screen again, so the inset
    // rectangle does not leak past the frame.
    EXPECT_EQ(RectT<int>(0, 0, kScreenWidth, kScreenHeight), m_Device->GetViewport());
    SetBackBufferViewportQuery(nullptr);
    camera->SetEnabled(false);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
}

namespace
{
// What a script running inside a camera's render destroys, and where it runs.
Object* gDestroyWhileRendering = nullptr;
bool gDestroyedObjectStillThere = false;
// The pointer is cleared before the object is destroyed, so a callback that runs again, for
// another camera or in a later frame, does nothing. The id is read first because the object may be
// gone afterwards, and looking it up shows whether the destruction was put off.
void DestroyTheVictim()
{
    Object* victim = gDestroyWhileRendering;
    if (victim == nullptr)
        return;
    gDestroyWhileRendering = nullptr;
    const int id = victim->GetInstanceID();
    DestroyObjectHighLevel(victim, false);
    gDestroyedObjectStillThere = Object::IDToPointer(id) != nullptr;
}
void DestroyBeforeRender(Camera&)
{
    DestroyTheVictim();
}
void DestroyingImageFilter(Ostra::Component*, RenderTexture*, RenderTexture*)
{
    DestroyTheVictim();
}

// The first filter of a run takes the second one away (its component destroyed) before its turn.
std::vector<Ostra::Component*> gFilteredBy;
Camera* gFilterHolder = nullptr;
Ostra::Component* gSecondFilterComponent = nullptr;
void RecordingImageFilter(Ostra::Component* component, RenderTexture*, RenderTexture*)
{
    gFilteredBy.push_back(component);
}
// The first filter records itself, then unregisters the second and destroys its component, in that
// order, so the camera's filter list holds no entry for a dead component. Clearing the pointer
// makes this happen once; in later frames the filter simply records itself.
void RemovingImageFilter(Ostra::Component* component, RenderTexture* source, RenderTexture* destination)
{
    RecordingImageFilter(component, source, destination);
    if (gSecondFilterComponent == nullptr)
        return;
    gFilterHolder->RemoveImageFilter(ImageFilter(gSecondFilterComponent, &RecordingImageFilter, false, false));
    DestroyObjectHighLevel(gSecondFilterComponent, false);
    gSecondFilterComponent = nullptr;
}
} // namespace

// A script that destroys the camera being rendered, its game object or an ancestor, from inside
// the render (before the scene and from its final image filter): the camera is switched off at
// once and everything goes at the end of the frame, so the rest of its render and the camera walk
// read nothing freed.
TEST_F(CameraTest, DestroyingTheCameraBeingRenderedWaitsForTheEndOfTheFrame)
{
    RenderBufferManager::InitRenderBufferManager();
    // Destruction that is put off to the end of the frame waits in this manager. The fixture does
    // not create one, so the test makes it, places it in the context and later runs its update by
    // hand to play the frame's end.
    DelayedCallManager* delayed = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(delayed);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    GlobalCallbacks::Get().beforeCameraRender.Register(&DestroyBeforeRender);
    enum Victim
    {
        kTheCamera,
        kItsGameObject,
        kAnAncestor
    };
    struct Case
    {
        Victim victim;
        bool fromImageFilter;
    };
    // Each victim takes the camera with it by a different way: directly, as a component of its
    // game object, or as a descendant of the destroyed parent. All three are tried from both
    // places in the render.
    const Case cases[] = {{kTheCamera, false}, {kItsGameObject, false}, {kAnAncestor, false},
                          {kTheCamera, true},  {kItsGameObject, true},  {kAnAncestor, true}};
    for (const Case& c : cases)
    {
        const std::string what = std::to_string((int)c.victim) + (c.fromImageFilter ? " from the image filter" : " before the scene");
        Camera* camera = MakeCamera();
        camera->SetClearFlags(Camera::kClearSolidColor);
        // The parent is made with the same helper because that is the easy way to a complete game
        // object. Its camera is switched off, so the child is the one camera that renders.
        Camera* parent = MakeCamera(Vector3f(0, 0, 0), -1.0f);
        parent->SetEnabled(false);
        Transform* own = static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentTransform());
        own->SetParent(static_cast<Transform*>(parent->GetGameObjectPtr()->QueryComponentTransform()), Transform::kWorldPositionStays);
        if (c.fromImageFilter)
            camera->AddImageFilter(ImageFilter(camera, &DestroyingImageFilter, false, false));
        Object* victim = c.victim == kTheCamera       ? static_cast<Object*>(camera)
                         : c.victim == kItsGameObject ? static_cast<Object*>(camera->GetGameObjectPtr())
                                                      : static_cast<Object*>(parent->GetGameObjectPtr());
        // All ids are taken while the objects exist, since the pointers cannot be used once the
        // destruction has run.
        const int victimID = victim->GetInstanceID();
        const int cameraID = camera->GetInstanceID();
        const int parentID = parent->GetInstanceID();
        gDestroyWhileRendering = victim;
        gDestroyedObjectStillThere = false;
        // For the filter cases the callback before the scene is removed for this frame. Otherwise
        // it would run first and use up the victim before the filter is reached.
        if (c.fromImageFilter)
            GlobalCallbacks::Get().beforeCameraRender.Unregister(&DestroyBeforeRender);
        LogCapture log;
        RenderOver(ColorRGBAf(0, 0, 0, 1));
        if (c.fromImageFilter)
            GlobalCallbacks::Get().beforeCameraRender.Register(&DestroyBeforeRender);
        // A null pointer here shows that the callback really ran. Without this check, a render
        // that never reached it would look like a successful delay in some of the lines below.
        EXPECT_EQ(nullptr, gDestroyWhileRendering) << what;
        EXPECT_TRUE(gDestroyedObjectStillThere) << what;
        // This must stop the test if it fails, because the lines after it use the pointer.
        ASSERT_EQ(camera, Object::IDToPointer(cameraID)) << what;
        EXPECT_FALSE(camera->GetEnabled()) << what;
        EXPECT_FALSE(camera->IsCurrentlyRendering()) << what;
        EXPECT_EQ(1u, log.Count("is culling or rendering and cannot be destroyed now: it is switched off and destroyed at "
                                "the end of the frame."))
            << what;
        EXPECT_TRUE(Ids(GetRenderManager().GetOnscreenCameras()).empty()) << what;
        // The manager's update carries out the waiting destruction. After it both the victim and
        // the camera must be gone, whichever of the three was the victim.
        delayed->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_EQ(nullptr, Object::IDToPointer(victimID)) << what;
        EXPECT_EQ(nullptr, Object::IDToPointer(cameraID)) << what;
        // The parent is still there unless it was the victim. Destroying its game object also
        // removes the children that are left, so the next case starts from an empty scene.
        if (Camera* left = static_cast<Camera*>(Object::IDToPointer(parentID)))
            DestroyObjectHighLevel(left->GetGameObjectPtr());
        // Outside a render it goes at once.
        Camera* idle = MakeCamera();
        const int idleID = idle->GetInstanceID();
        DestroyObjectHighLevel(idle->GetGameObjectPtr());
        EXPECT_EQ(nullptr, Object::IDToPointer(idleID)) << what;
    }
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&DestroyBeforeRender);
    // The context lets go of the manager before the manager is deleted, so nothing can find it
    // through the context afterwards.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    delete_object_internal(delayed);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
}

// A filter that an earlier filter of the same run removed, destroying its component, is not called
// on the freed component: the image passes through to the next one.
TEST_F(CameraTest, AnImageFilterRemovedByAnEarlierOneOfTheSameRunIsNotCalled)
{
    RenderBufferManager::InitRenderBufferManager();
    Camera* camera = MakeCamera();
    camera->SetClearFlags(Camera::kClearSolidColor);
    Camera* other = MakeCamera(Vector3f(0, 0, 0), -1.0f);
    other->SetEnabled(false);
    gFilterHolder = camera;
    // Any component can own a filter. A disabled camera is used as the second one, on a game
    // object of its own, so destroying it leaves the rendering camera untouched.
    gSecondFilterComponent = other;
    gFilteredBy.clear();
    // The camera comes first on its game object; the other's component has index 1 on its own.
    camera->AddImageFilter(ImageFilter(camera, &RemovingImageFilter, false, false));
    camera->AddImageFilter(ImageFilter(other, &RecordingImageFilter, false, false));
    RenderOver(ColorRGBAf(0, 0, 0, 1));
    // Only the first filter has been recorded in this frame: the second was still planned when the
    // run began and was gone when its turn came.
    ASSERT_EQ(1u, gFilteredBy.size());
    EXPECT_EQ(static_cast<Ostra::Component*>(camera), gFilteredBy[0]);
    RenderOver(ColorRGBAf(0, 0, 0, 1));
    // The first filter runs once more and finds nothing left to remove, so the count goes from 1
    // to 2.
    EXPECT_EQ(2u, gFilteredBy.size()) << "the next frame runs the filter left";
    gFilterHolder = nullptr;
    camera->SetEnabled(false);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
}

// ---- the culling entry and the render pass -------------------------------------------------------

TEST_F(CameraTest, CullingFillsTheRecordFromTheCameraAndMarksTheResultsValid)
{
    Camera* camera = MakeCamera();
    float distances[32] = {};
    // Layer 8 gets a distance of its own and the others keep 0. The checks below use layer 8 for
    // the set value and layers 0, 9 and 31 for the default.
    distances[8] = 50.0f;
    camera->SetLayerCullDistances(distances);
    camera->SetCullingMask(0x0000FF0Fu);

    struct Case
    {
        const char* what;
        bool spherical;
        int renderingPath;
        int storedPath;
    };
    // The player's path and the deferred and pre-pass ones are all stored as 1, and vertex lit
    // stays 0. The record thus holds the path that will be used and not the one that was asked
    // for.
    const Case cases[] = {
        {"planar, player's path", false, -1, 1}, {"spherical, vertex lit", true, 0, 0},
        {"planar, deferred falls back", false, 3, 1}, {"planar, pre-pass falls back", false, 2, 1},
    };
    for (const Case& c : cases)
    {
        camera->SetLayerCullSpherical(c.spherical);
        camera->SetRenderingPath(c.renderingPath);
        CullResults results;
        camera->Cull(results, false);
        const SceneCullingParameters& record = results.sceneCullParameters;
        EXPECT_TRUE(results.isValid) << c.what;
        EXPECT_FALSE(camera->IsCulling()) << c.what;
        EXPECT_EQ(c.storedPath, record.renderPath) << c.what;
        EXPECT_EQ(0x0000FF0Fu, record.cullingMask) << c.what;
        EXPECT_TRUE(record.cullLights) << c.what;
        EXPECT_FALSE(record.stereo) << c.what;
        EXPECT_EQ(6, record.cullingPlaneCount) << c.what;
        EXPECT_EQ(&results.sceneCullingOutput, record.sceneCullingOutput) << c.what;
        if (c.spherical)
        {
            EXPECT_EQ((int)kLayerCullSpherical, record.layerCull) << c.what;
            // Spherical culling compares plain distances from the camera, so the 50 is stored
            // unchanged.
            EXPECT_FLOAT_EQ(50.0f, record.layerFarCullDistances[8]) << c.what;
            EXPECT_FLOAT_EQ(0.0f, record.layerFarCullDistances[9]) << c.what << ": 0 culls nothing by distance";
        }
        else
        {
            // The camera at z = -6 looks along +z: the far plane's base term is -6 (n = (0, 0, -1)).
            EXPECT_EQ((int)kLayerCullPlanar, record.layerCull) << c.what;
            // Planar culling moves the far plane for each layer. The plane's normal is (0, 0, -1),
            // so its distance term for a plane 50 ahead of z = -6 is 44, meaning that z = 44 lies
            // on it. Layers with a distance of 0 use the camera's far plane: -6 + 1000 = 994.
            EXPECT_NEAR(-6.0f + 50.0f, record.layerFarCullDistances[8], 1e-3f) << c.what;
            EXPECT_NEAR(-6.0f + 1000.0f, record.layerFarCullDistances[0], 1e-3f) << c.what;
            EXPECT_NEAR(-6.0f + 1000.0f, record.layerFarCullDistances[31], 1e-3f) << c.what;
            EXPECT_NEAR(-1.0f, record.cullingPlanes[5].normal.z, 1e-5f) << c.what;
            EXPECT_NEAR(1.0f, record.cullingPlanes[4].normal.z, 1e-5f) << c.what;
            // The near plane faces the other way. It lies at z = -5.7 with normal (0, 0, 1), so
            // its distance term is 5.7.
            EXPECT_NEAR(6.0f - 0.3f, record.cullingPlanes[4].distance, 1e-4f) << c.what;
        }
    }

    // A disabled camera is not culled by the camera list but is by a standalone render.
    camera->SetEnabled(false);
    {
        CullResults results;
        camera->Cull(results, false);
        EXPECT_FALSE(results.isValid);
    }
    {
        CullResults results;
        camera->StandaloneCull(nullptr, "", results);
        EXPECT_TRUE(results.isValid);
        // An empty replacement tag with no shader is stored as null and -1, which stand for no
        // replacement.
        EXPECT_EQ(nullptr, results.replacementShader);
        EXPECT_EQ(-1, results.replacementTag);
    }
    // An invalid camera never is.
    camera->SetEnabled(true);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    {
        CullResults results;
        camera->StandaloneCull(nullptr, "", results);
        EXPECT_FALSE(results.isValid);
    }
}

namespace CameraTestsSupport
{
std::string PixelText(const Pixel& p)
{
    return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}
Camera* gReenteringCamera = nullptr;
int gNestedRenders = 0;
// The callback fires for any camera that renders, hence the comparison. The nested culling is
// meant to succeed, so that the refusal comes from Render itself. A refused render does not reach
// the callback again, which is what keeps this from recursing without end.
void RenderAgainFromInside(Camera& camera)
{
    if (&camera != gReenteringCamera)
        return;
    ++gNestedRenders;
    CullResults nested;
    camera.StandaloneCull(nullptr, "", nested);
    EXPECT_TRUE(camera.IsCulling() == false);
    camera.Render(nested, *g_SharedPassContext, Camera::kRenderFlagBindTarget);
}
} // namespace CameraTestsSupport

TEST_F(CameraTest, ACameraRenderedWhileItRendersIsRefusedAndDrawsNothing)
{
    Camera* camera = MakeCamera();
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    gReenteringCamera = camera;
    gNestedRenders = 0;
    GlobalCallbacks::Get().beforeCameraRender.Register(&RenderAgainFromInside);
    LogCapture log;
    CullResults results;
    // The camera is culled and rendered in two separate steps here, so the outer render is a
    // direct call to the function that has to refuse the inner one.
    camera->Cull(results, false);
    RenderTexture::SetBackbufferActive();
    // Blue before and red as the background tell a screen that the outer render has cleared from
    // one that it has not.
    m_Device->Clear(7, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    camera->Render(results, *g_SharedPassContext, Camera::kRenderFlagBindTarget);
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&RenderAgainFromInside);
    gReenteringCamera = nullptr;
    // Exactly one nested attempt was made, and the message below appears once, so the attempt was
    // refused and did not go deeper.
    EXPECT_EQ(1, gNestedRenders);
    EXPECT_EQ(1u, log.Count("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                            "(Camera.CopyFrom) if you wish to do this."));
    EXPECT_FALSE(camera->IsCurrentlyRendering());
    // The outer render cleared; the refused one changed nothing.
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kScreenWidth, kScreenHeight);
    EXPECT_EQ("255 0 0", PixelText(realdraw::At(pixels, kScreenWidth, 640, 360)));
    // After it a render goes through again.
    CullResults again;
    camera->Cull(again, false);
    // A separate log is used for the second render, since the first one already holds the refusal.
    // No message now shows that the mark for being in a render was taken back.
    LogCapture second;
    camera->Render(again, *g_SharedPassContext, Camera::kRenderFlagBindTarget);
    EXPECT_EQ(0u, second.Count("Attempting to render"));
}

TEST_F(CameraTest, CameraShaderValuesForNearAndFarAndTheProjection)
{
    Camera* camera = MakeCamera();
    struct Case
    {
        float nearPlane, farPlane;
        bool orthographic;
        Vector4f zBuffer;
        float orthoW;
    };
    // With r = far / near the values are 1 - r, r, (1 - r) / far and r / far. For 0.3 and 1000, r
    // is 3333.333, which gives -3332.333, 3333.333, -3.332333 and 3.333333. For 1 and 100 they are
    // -99, 100, -0.99 and 1.
    const Case cases[] = {
        {0.3f, 1000.0f, false, Vector4f(-3332.333f, 3333.333f, -3.332333f, 3.333333f), 0.0f},
        {1.0f, 100.0f, true, Vector4f(-99.0f, 100.0f, -0.99f, 1.0f), 1.0f},
    };
    for (const Case& c : cases)
    {
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetCameraShaderProps(*g_SharedPassContext, camera->ExtractCameraRenderingParams());
        const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
        const Vector4f z = values.GetVectorParam(kShaderVecZBufferParams);
        // The first two components run into the thousands, where a float cannot hold a fixed small
        // error, so their tolerance grows with the value.
        EXPECT_NEAR(c.zBuffer.x, z.x, std::fabs(c.zBuffer.x) * 1e-6f + 1e-6f) << c.nearPlane;
        EXPECT_NEAR(c.zBuffer.y, z.y, std::fabs(c.zBuffer.y) * 1e-6f) << c.nearPlane;
        EXPECT_NEAR(c.zBuffer.z, z.z, 1e-6f) << c.nearPlane;
        EXPECT_NEAR(c.zBuffer.w, z.w, 1e-6f) << c.nearPlane;
        const Vector4f p = values.GetVectorParam(kShaderVecProjectionParams);
        EXPECT_EQ(1.0f, p.x) << "the back buffer is not flipped on OpenGL ES";
        EXPECT_FLOAT_EQ(c.nearPlane, p.y);
        EXPECT_FLOAT_EQ(c.farPlane, p.z);
        EXPECT_FLOAT_EQ(1.0f / c.farPlane, p.w);
        const Vector4f screen = values.GetVectorParam(kShaderVecScreenParams);
        // The last two components are 1 plus the size of one pixel, and not the size of the pixel
        // itself.
        EXPECT_EQ(Vector4f(1280.0f, 720.0f, 1.0f + 1.0f / 1280.0f, 1.0f + 1.0f / 720.0f), screen);
        const Vector4f ortho = values.GetVectorParam(kShaderVecOrthoParams);
        EXPECT_FLOAT_EQ(c.orthoW, ortho.w);
        EXPECT_FLOAT_EQ(5.0f, ortho.y);
        EXPECT_FLOAT_EQ(5.0f * 1280.0f / 720.0f, ortho.x);
        // The camera at (0, 1, -6): the world-to-camera value looks down -z, and its inverse puts the
        // origin back at the camera.
        const Vector3f origin = values.GetMatrixParam(kShaderMatCameraToWorld).MultiplyPoint3(Vector3f(0, 0, 0));
        EXPECT_NEAR(-6.0f, origin.z, 1e-4f);
        EXPECT_NEAR(1.0f, origin.y, 1e-4f);
        const Vector3f ahead = values.GetMatrixParam(kShaderMatWorldToCamera).MultiplyPoint3(Vector3f(0, 1, 0));
        EXPECT_NEAR(6.0f, ahead.z, 1e-4f);
        EXPECT_EQ(Vector4f(0, 1, -6, 0), values.GetVectorParam(kShaderVecWorldSpaceCameraPos));
    }
}

TEST_F(CameraTest, AStandaloneRenderLeavesTheDeviceStateAsItWas)
{
    // The second camera is there to be the current one before the render, so the test can see that
    // the render puts it back and does not leave null or itself.
    Camera* other = MakeCamera(Vector3f(5, 5, 5));
    Camera* camera = MakeCamera();
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    // The camera is disabled, which also keeps it out of the lists; the standalone render has to
    // work without either.
    camera->SetEnabled(false);
    GetRenderManager().SetCurrentCamera(other);
    RenderTexture::SetBackbufferActive();
    m_Device->Clear(7, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // The values are odd on purpose: none of them could come from the camera's own rectangle, so
    // finding them afterwards means they were restored.
    const RectT<int> viewport(10, 20, 300, 200), scissor(11, 22, 33, 44);
    m_Device->SetViewport(viewport);
    m_Device->SetScissorRect(scissor);
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetTranslate(Vector3f(-4, 0, 0));
    projection.SetOrtho(-2, 2, -1, 1, 0.5f, 20.0f);
    m_Device->SetViewMatrix(view);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetWorldMatrix(world);
    const bool sRGB = m_Device->GetSRGBWrite();
    ShaderPropertySheet& sheet = g_SharedPassContext->properties;
    const ZazovoDor::FastPropertyName depthName("_CameraDepthTexture");
    // The camera's depth texture is bound by this name during a render. A made-up texture id is
    // placed there first, and it must be back afterwards, as an outer render would still need its
    // own texture.
    sheet.SetTextureWithNoAuxiliaryProperties(depthName, TextureID(77), kTexDim2D);

    camera->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");

    EXPECT_EQ(viewport, m_Device->GetViewport());
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(scissor, m_Device->GetScissorRect());
    EXPECT_EQ(sRGB, m_Device->GetSRGBWrite());
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(world[i], m_Device->GetWorldMatrix()[i]) << i;
        EXPECT_FLOAT_EQ(view[i], m_Device->GetViewMatrix()[i]) << i;
    }
    EXPECT_EQ(other, GetRenderManager().GetCurrentCameraPtr());
    const int offset = sheet.FindTextureOffset(depthName);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(77u, sheet.GetTexture(offset).texEnv.m_TextureID.m_ID);
    // The disabled camera still drew: a standalone render is even if disabled.
    m_Device->DisableScissor();
    // The restored scissor rectangle is switched off before the pixels are read. Of the two points
    // checked next, (1000, 600) is inside the upper right quarter that the camera covers and (100,
    // 100) is outside it and must still be blue.
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(m_Device->GetApi(), kScreenWidth, kScreenHeight);
    EXPECT_EQ(PixelText(CameraPixel(camera->GetBackgroundColor())), PixelText(realdraw::At(pixels, kScreenWidth, 1000, 600)));
    EXPECT_EQ("0 0 255", PixelText(realdraw::At(pixels, kScreenWidth, 100, 100)));
}

namespace
{
// The callbacks are plain functions and share this list. Each adds its own line, so comparing the
// whole list checks both which ones ran and in what order.
std::vector<std::string>& StandaloneSteps()
{
    static std::vector<std::string> steps;
    return steps;
}
void AlignCanvases()
{
    StandaloneSteps().push_back("align canvases");
}
void CanvasesWillRender()
{
    StandaloneSteps().push_back("canvases will render");
}
void BeforeStandalone(Camera&)
{
    StandaloneSteps().push_back("before standalone render");
}
} // namespace

// A standalone render first runs the frame's canvas update (the UI slots of the player loop's
// table), then the before-standalone-render callbacks; a camera of type 4 runs neither.
TEST_F(CameraTest, AStandaloneRenderUpdatesTheCanvasesBeforeItsCallbacksUnlessTheCameraIsOfType4)
{
    Camera* camera = MakeCamera();
    // The whole table is copied and put back at the end, so the slots that other code may have
    // filled return with it.
    const PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera] = &AlignCanvases;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kUpdateCanvasesWillRender] = &CanvasesWillRender;
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Register(&BeforeStandalone);
    for (const int type : {1, 4})
    {
        // The list is emptied for each type; otherwise the steps of type 1 would still be there
        // when type 4 is expected to add none.
        StandaloneSteps().clear();
        camera->SetCameraType(type);
        camera->StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, "");
        const std::vector<std::string> expected =
            type == 4 ? std::vector<std::string>{}
                      : std::vector<std::string>{"align canvases", "canvases will render", "before standalone render"};
        EXPECT_EQ(expected, StandaloneSteps()) << "camera type " << type;
    }
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&BeforeStandalone);
    gPlayerLoopCallbacks = saved;
}
