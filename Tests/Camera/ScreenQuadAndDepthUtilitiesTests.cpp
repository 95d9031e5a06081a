// The render loops' small utilities on the recording device: the full-screen quad's view rays
// (computed from the camera's field of view and aspect), the resolved depth texture only on the
// renderers that have one, and the masks of lighting layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ScreenQuadAndDepthUtilities.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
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
#include "Support/LiveObjects.h"

namespace ScreenQuadAndDepthUtilitiesTestsSupport
{
// The depth-resolve test reads these sizes back as the width and height of the texture it gets, so
// a change here must be matched there.
bool TestViewport(RectT<int>& viewport)
{
    viewport = RectT<int>(0, 0, 96, 64);
    return true;
}
const RenderBufferCameraFunctions kTestCameraFunctions = {&TestViewport};

// LightMask's neighbour CalculateLightingLayers takes its masks through a plain function pointer,
// which cannot carry state, so the list lives in a function static. It outlasts a test, so set it
// before each use.
std::vector<uint32_t>& FakeMasks()
{
    static std::vector<uint32_t> masks;
    return masks;
}
// Clearing first makes the output exactly the fake list, whatever the caller's array held before.
void FakeLightCullingMasks(dynamic_array<uint32_t>& masks)
{
    masks.clear();
    for (uint32_t m : FakeMasks())
        masks.push_back(m);
}

// Builds the object system, render texture map and buffer manager on a recording device for each
// test, and takes them down in roughly the reverse order. Tests read the device's call log instead
// of pixels.
class ScreenQuadUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // Created once and not destroyed in TearDown, so later tests in the same process find it
        // non-null and reuse it.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        // The caps are global, so the whole struct is copied here and put back at the end of
        // TearDown; otherwise the forced values below would leak into other tests.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        // The viewport is 96 wide, which is not a power of two, so the caps must admit such render
        // textures.
        caps.npotRenderTextureSupport = 2;
        for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
            caps.supportsRenderTextureFormat[i] = true;
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        // Base classes are registered ahead of the classes built on them, such as Component before
        // Transform and Texture before RenderTexture, and all of them before InitializeAllClasses
        // runs.
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Texture();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
        Object::InitializeAllClasses();
        // The registered messages outlive a test, so a second test skips this step instead of
        // registering them again.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
        SetRenderBufferCameraFunctions(&kTestCameraFunctions);
    }
    void TearDown() override
    {
        SetCameraLightingServices(nullptr);
        SetRenderBufferCameraFunctions(nullptr);
        // Walks backwards, so a camera goes before its transform and game object. Instance ids are
        // kept instead of pointers: an object already destroyed along with another resolves to
        // null and is skipped.
        for (size_t i = m_SceneObjects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_SceneObjects[i]))
                DestroySingleObject(object);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureMap::Cleanup();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        // Objects may release device resources as they die, so the device goes after them. The
        // global is unset before the delete so that it never points at freed memory.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The position is off the origin on purpose: the expected view rays contain no position, so a
    // ray that included it would fail. The rotation is identity, so the rays are not tested under
    // a turned camera.
    Camera* MakeCamera()
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPositionAndRotation(Vector3f(3, 1, -6), Quaternionf(0, 0, 0, 1));
        go->AddComponentInternal(camera);
        camera->Reset();
        // Recorded in creation order, which TearDown relies on when it destroys them in reverse.
        m_SceneObjects.push_back(go->GetInstanceID());
        m_SceneObjects.push_back(t->GetInstanceID());
        m_SceneObjects.push_back(camera->GetInstanceID());
        go->Activate();
        camera->AwakeFromLoad(0);
        return camera;
    }
    // The x, y, z of every logged call of that name.
    std::vector<Vector3f> Logged(const char* name) const
    {
        std::vector<Vector3f> out;
        for (const std::string& line : m_Device->CallsNamed(name))
        {
            Vector3f v;
            // Skips the call's name by its length, then needs three floats. A line with fewer is
            // dropped, which shows up as a wrong count in the caller's size check.
            if (std::sscanf(line.c_str() + std::string(name).size(), " %f %f %f", &v.x, &v.y, &v.z) == 3)
                out.push_back(v);
        }
        return out;
    }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<int> m_SceneObjects;
};
} // namespace ScreenQuadAndDepthUtilitiesTestsSupport
using namespace ScreenQuadAndDepthUtilitiesTestsSupport;

// The quad's normals carry the rays: each is the corner's point on the near plane, relative to the
// camera. Expected values are worked out here from field of view and aspect, independently of the
// camera's matrices.
TEST_F(ScreenQuadUtilitiesTest, TheFullScreenQuadCarriesTheViewRaysOfItsCorners)
{
    Camera* camera = MakeCamera();
    camera->SetFov(60.0f);
    camera->SetAspect(1.5f);
    camera->SetNear(0.3f);
    camera->SetFar(1000.0f);
    struct Case
    {
        RectT<float> rect;
    };
    // The second rectangle spans u 0.25 to 0.75 and v 0.5 to 0.75, so its rays have x at -0.5w and
    // 0.5w and y at 0 and 0.5h. An implementation that ignored the rectangle would pass the first
    // case but fail this one.
    const Case cases[] = {{RectT<float>(0.0f, 0.0f, 1.0f, 1.0f)}, {RectT<float>(0.25f, 0.5f, 0.5f, 0.25f)}};
    // On the near plane a viewport point (u, v) lies at ((2u - 1) w, (2v - 1) h) with the plane's
    // half-sizes h = near tan(30 degrees) and w = aspect h.
    const double h = 0.3 * std::tan(30.0 * 3.14159265358979 / 180.0);
    // With near 0.3, h is about 0.1732 and w about 0.2598.
    const double w = 1.5 * h;
    for (const Case& c : cases)
    {
        // Without this the second case would also count the first quad's four vertices.
        m_Device->ClearLog();
        RenderFullScreenQuad(*m_Device, *camera, nullptr, c.rect, 0.3f);
        const std::vector<Vector3f> normals = Logged("ImmediateNormal");
        const std::vector<Vector3f> vertices = Logged("ImmediateVertex");
        ASSERT_EQ(4u, normals.size());
        ASSERT_EQ(4u, vertices.size());
        // The order matters, since logged calls are matched by index: low-low, low-high,
        // high-high, high-low in (x, y).
        const float corners[4][2] = {{c.rect.x, c.rect.y},
                                     {c.rect.x, c.rect.y + c.rect.height},
                                     {c.rect.x + c.rect.width, c.rect.y + c.rect.height},
                                     {c.rect.x + c.rect.width, c.rect.y}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(corners[i][0], vertices[i].x) << i;
            EXPECT_FLOAT_EQ(corners[i][1], vertices[i].y) << i;
            EXPECT_EQ(0.0f, vertices[i].z) << i;
            // For corner 0 of the full rectangle this is (0 - 1) w, about -0.2598, and the next
            // line gives about -0.1732.
            EXPECT_NEAR((2.0 * corners[i][0] - 1.0) * w, normals[i].x, 1e-4) << "corner " << i;
            EXPECT_NEAR((2.0 * corners[i][1] - 1.0) * h, normals[i].y, 1e-4) << "corner " << i;
            EXPECT_FLOAT_EQ(0.3f, normals[i].z) << "corner " << i;
        }
        EXPECT_EQ(1u, m_Device->CallsNamed("ImmediateBegin").size());
        EXPECT_EQ(1u, m_Device->CallsNamed("ImmediateEnd").size());
    }
}

TEST_F(ScreenQuadUtilitiesTest, DepthIsResolvedOnlyOnTheRenderersThatHaveIt)
{
    Camera* camera = MakeCamera();
    RenderLoop* loop = CreateRenderLoop(*camera);
    ASSERT_NE(nullptr, loop);
    const GfxDeviceRenderer kinds[] = {kGfxRendererOpenGLES20, kGfxRendererNull, kGfxRendererOpenGL};
    for (GfxDeviceRenderer kind : kinds)
    {
        m_Device->SetRenderer(kind);
        // The pointer is compared and never dereferenced. Starting from null could not tell an
        // untouched output from one set to null.
        RenderTexture* out = reinterpret_cast<RenderTexture*>(camera); // any value: it must stay
        TextureID id;
        bool resolved = false;
        ResolveDepthIntoTextureIfNeeded(*m_Device, *loop, kDepthFormat24, out, &id, &resolved);
        EXPECT_EQ(reinterpret_cast<RenderTexture*>(camera), out) << kind;
        EXPECT_FALSE(resolved) << kind;
        // No temporary buffer may be taken either, as the caller would have no pointer to give it
        // back.
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << kind;
    }
    m_Device->SetRenderer(kGfxRendererOpenGLES3x);
    RenderTexture* out = nullptr;
    TextureID id;
    bool resolved = false;
    ResolveDepthIntoTextureIfNeeded(*m_Device, *loop, kDepthFormat24, out, &id, &resolved);
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(resolved);
    EXPECT_EQ(std::string("Deferred Depth"), out->GetName());
    EXPECT_EQ(kRTFormatDepth, out->GetColorFormat());
    EXPECT_EQ(96, out->GetWidth());
    EXPECT_EQ(64, out->GetHeight());
    EXPECT_EQ(out->GetTextureID().m_ID, id.m_ID);
    // The slot holds the same texture as the output, which ties it to the loop's clean-up below.
    EXPECT_EQ(out, loop->tempBuffers[kBuiltinRTResolvedDepth]);
    // The loop's clean-up gives it back.
    CleanupAfterRenderLoop(*loop);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    DeleteRenderLoop(loop);
}

TEST_F(ScreenQuadUtilitiesTest, TheBasePassDepthIsAClearedScreenDepthTextureInItsSlot)
{
    Camera* camera = MakeCamera();
    RenderLoop* loop = CreateRenderLoop(*camera);
    RenderNodeQueue queue(kMemTempAlloc);
    // Made on the heap because its life ends through Release below, not at the end of a scope.
    RenderLoopContext* context = new RenderLoopContext();
    context->camera = camera;
    context->renderLoop = loop;
    context->nodeQueue = &queue;
    dynamic_array<RenderObjectData> objects(kMemTempAlloc);
    dynamic_array<PrePassRenderData> list(kMemTempAlloc);
    // Entries that name no object, or an object of no node, are passed over.
    list.push_back(PrePassRenderData{3});
    list.push_back(PrePassRenderData{-1});
    // The list asks for objects 3, -1 and 0, while the array holds one. Object 0 exists, but its
    // node index 7 lies past the end of the empty queue, so all three entries lead to no draw.
    RenderObjectData object = RenderObjectData();
    object.nodeIndex = 7;
    objects.push_back(object);
    list.push_back(PrePassRenderData{0});
    m_Device->ClearLog();
    RenderTexture* depth = RenderBasePassDepth(*context, objects, list, *g_SharedPassContext);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(std::string("Deferred BasePassDepth"), depth->GetName());
    EXPECT_EQ(kRTFormatDepth, depth->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, depth->GetDepthFormat());
    EXPECT_EQ(depth, loop->tempBuffers[kBuiltinRTPrePassDepth]);
    // The clear must happen even though nothing is drawn, or the depth texture would keep stale
    // contents.
    EXPECT_EQ(1u, m_Device->CallsNamed("Clear").size()) << m_Device->GetLogText();
    EXPECT_TRUE(m_Device->CallsNamed("DrawBuffers").empty());
    // Makes the back buffer the target first, so the depth texture is not active when the clean-up
    // gives it back.
    RenderTexture::SetBackbufferActive();
    CleanupAfterRenderLoop(*loop);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    context->Release();
    DeleteRenderLoop(loop);
}

// A slot maps a layer to a bit: each layer missing from a light's culling mask sets the bit its
// slot names, and a slot of -1 sets none.
TEST(LightingLayers, LightMasksAndTheLayersSomeLightExcludes)
{
    LightingLayers layers;
    layers.count = 3;
    // Zero is a valid bit number, so unused layers need -1; left at 0 they would all set bit 0.
    for (int32_t& slot : layers.slots)
        slot = -1;
    layers.slots[0] = 3;
    layers.slots[5] = 0;
    layers.slots[31] = 31;
    struct Case
    {
        uint32_t cullingMask;
        uint32_t mask;
    };
    // In the third case, 0xFFFFFFDE lacks layers 0 and 5. Their slots 3 and 0 give 8 + 1 = 9.
    const Case cases[] = {{0xFFFFFFFFu, 0u},
                          {0xFFFFFFFEu, 8u},
                          {0xFFFFFFDEu, 9u},              // layers 0 and 5 excluded
                          {0x7FFFFFFFu, 0x80000000u},     // layer 31
                          {0xFFFFFFFDu, 0u},              // layer 1 has no slot
                          {0u, 0x80000009u}};             // every layer excluded
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, LightMask(c.cullingMask, layers)) << std::hex << c.cullingMask;

    // Lights whose mask is 0 do not count; no lights exclude nothing.
    SetCameraLightingServices(nullptr);
    EXPECT_EQ(0u, CalculateLightingLayers());
    CameraLightingServices services = CameraLightingServices();
    services.getLightCullingMasks = &FakeLightCullingMasks;
    SetCameraLightingServices(&services);
    FakeMasks() = {};
    EXPECT_EQ(0u, CalculateLightingLayers());
    // The complements are 0, 0xF and 0xF000 for the non-zero masks, and their union is 0xF00F.
    // Counting the zero mask would add all 32 layers.
    FakeMasks() = {0xFFFFFFFFu, 0u, 0xFFFFFFF0u, 0xFFFF0FFFu};
    EXPECT_EQ(0x0000F00Fu, CalculateLightingLayers());
    // The services struct is a local and this test has no fixture to reset it, so the pointer is
    // withdrawn before the struct goes out of scope.
    SetCameraLightingServices(nullptr);
}
