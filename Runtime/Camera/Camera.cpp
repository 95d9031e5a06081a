/*
 * Turns a camera's settings and transform into view, projection and clip matrices, pixel
 * rectangles and point conversions, and binds and clears its render targets. Setters mostly just
 * mark matrices dirty; the const getters rebuild them on demand and write the result into the
 * camera's state, so they are not pure reads. View and clip matrices take a new stamp when they
 * change, and the cached inverse and screen projection compare stamps to see whether they still
 * hold. Viewport and target changes carry no stamp, so the code that makes them drops the kept
 * screen projection and refreshes the implicit aspect itself.
 */
#include "Runtime/Camera/Camera.h"

#include <atomic>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/DestroyNowRefusal.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace
{
const int kCameraAnimatableFlag = 0x800;
const int kCameraCullingBitsFlags = 0x400001;

enum
{
    kAwakeFromLoadThreaded = 1,
    kAwakeFromCode = 4, // added as a component by code
    kSurfaceUseResolvedBuffer = 4,
    kClearColor = 1,
    kClearDepthStencil = 6,
    // These are bit masks: 7 is 1 | 6, so removing the bits of kClearDepthStencil from kClearAll
    // leaves colour alone.
    kClearAll = 7
};

// OpenGL ES gains nothing from clearing colour under a skybox that covers it.
const bool kClearColorBeforeSkybox = false;

// Not owned: the pointer is kept as given, so the table must outlive its installation. Without
// one, the screen is measured from the back buffer and velocities come out as zero.
const CameraScreenServices* gCameraScreenServices = nullptr;
// Every value the world-to-camera and world-to-clip matrices take gets a stamp of its own, so that
// what is kept from them (the view's inverse, the screen projection) is checked with one compare (a
// copied state carries its matrices' stamps).
std::atomic<uint32_t> gMatrixStamps{1};

// The culling mask, stored as a "BitField" of its own version 2. Version 1 kept 16 layers: a stored
// mask with layer 5 set stands for every layer from 16 on as well.
struct CameraCullingMaskField
{
    // Refers to the camera's own mask, so a read through this wrapper lands directly in the state.
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", kCameraCullingBitsFlags);
        // Runs after the transfer, so on a read it upgrades the value just loaded: a version 1
        // mask of 0x21 becomes 0xFFFF0021, while 0x01 has bit 5 clear and stays 0x01.
        if (transfer.IsVersionSmallerOrEqual(1) && (bits & 0x20u) != 0)
            bits = (bits & 0xFFFFu) | 0xFFFF0000u;
    }
};

// Wraps a rectangle by reference so that its four floats are stored by name, under the type name
// "Rectf" and with a version separate from the camera's.
struct CameraRectField
{
    Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

// The cast relies on the registration in InitializeClass, which ties this handler to the camera's
// class ID.
void CameraTransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

// Builds the projection that the settings describe. Orthographic size is half the height: size 5
// with orthoAspect 2 spans -10 to 10 across and -5 to 5 up. The two aspects are separate because a
// caller may override the perspective one while the orthographic one stays the camera's own; each
// branch ignores the other's.
Matrix4x4f ImplicitProjection(bool orthographic, float size, float orthoAspect, float fov, float aspect, float nearPlane,
                              float farPlane)
{
    Matrix4x4f m;
    if (orthographic)
        m.SetOrtho(-size * orthoAspect, size * orthoAspect, -size, size, nearPlane, farPlane);
    else
        m.SetPerspective(fov, aspect, nearPlane, farPlane);
    return m;
}

// The rectangles below are filled in place rather than returned: the pixel rectangle is asked for
// once per converted point, and rebuilding a returned rectangle from its separately stored fields
// stalls the load that follows.
void BackBufferRectInto(Rectf& rect)
{
    // Cleared first, so that a missing device or an invalid surface yields a default rectangle
    // instead of the caller's old values.
    rect = Rectf();
    if (!IsGfxDevice())
        return;
    RenderSurfaceHandle back = GetGfxDevice().GetBackBufferColorSurface();
    if (back.IsValid())
        rect.Set(0, 0, (float)back.object->width, (float)back.object->height);
}

// The screen rectangle: the player's screen, else the back buffer.
// True when the screen services answered, false when the back buffer did.
bool ScreenRectInto(Rectf& rect)
{
    rect = Rectf();
    // The service may be missing or may decline by returning false; both fall through to
    // BackBufferRectInto, which resets rect and so drops anything a declining service wrote into
    // it.
    if (gCameraScreenServices != nullptr && gCameraScreenServices->getScreenRect != nullptr &&
        gCameraScreenServices->getScreenRect(rect))
        return true;
    BackBufferRectInto(rect);
    return false;
}

Rectf ScreenRect()
{
    Rectf rect;
    ScreenRectInto(rect);
    return rect;
}

// An invalid handle is not the back buffer here. Callers that take an unset buffer to mean the
// screen have to test validity separately.
bool IsBackBufferSurface(RenderSurfaceHandle surface)
{
    return surface.IsValid() && surface.object->backBuffer != 0;
}
} // namespace

// ---- free helpers --------------------------------------------------------------------------------

namespace
{
// Both edge conversions keep to the int range; NaN counts as 0.
int64_t RoundEdgeToInt(float sum)
{
    // Half up: floor of the sum, negative sums rounded away from zero before truncating.
    if (!(sum > -2147483648.0f))
        return sum != sum ? 0 : INT32_MIN;
    // INT32_MAX has no exact float form; 2147483648 is the first float too large for an int, so
    // the limit is tested there.
    if (sum >= 2147483648.0f)
        return INT32_MAX;
    if (sum >= 0.0f)
        return (int64_t)sum;
    // Subtracting almost 1 pushes a negative sum past the next integer down before the cast cuts
    // the fraction off: an edge at -2 arrives as -1.5, becomes about -2.5 and gives -2.
    return (int64_t)(sum - 0.99999994f);
}

int64_t TruncateEdgeToInt(float sum)
{
    // The negated test catches NaN together with the negative sums, so a far edge never comes out
    // below 0.
    if (!(sum >= 0.0f))
        return 0;
    if (sum >= 2147483648.0f)
        return INT32_MAX;
    return (int64_t)sum;
}

// Needed because two edges that each fit an int can lie further apart than an int holds: an end of
// 2147483647 with a start of -10 is held at INT32_MAX.
int ClampToInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : (int)value);
}
} // namespace

// Rounds the edges rather than the size, so that rectangles sharing an edge meet on the same
// pixel. For x 0.6 and width 1.2 the edges plus one half are 1.1 and 2.3, which gives x 1, end 2
// and width 1.
RectT<int> RectfToRectInt(const Rectf& r)
{
    // Every edge non-negative and well inside int: plain truncation is the whole rule (the common
    // case, taken by every per-point conversion).
    const float xs = r.x + 0.5f, ys = r.y + 0.5f, xe = r.x + r.width + 0.5f, ye = r.y + r.height + 0.5f;
    // NaN fails these comparisons and goes to the guarded path below. The 1.0e9f limit keeps both
    // the casts and the subtractions inside int.
    if (xs >= 0.0f && ys >= 0.0f && xe >= 0.0f && ye >= 0.0f && xs < 1.0e9f && ys < 1.0e9f && xe < 1.0e9f && ye < 1.0e9f)
    {
        const int x0 = (int)xs, y0 = (int)ys;
        return RectT<int>(x0, y0, (int)xe - x0, (int)ye - y0);
    }
    // The slower path works in 64 bits until the final clamp. A rectangle from -3 with width 5
    // starts at -3 (sum -2.5), ends at 2 (sum 2.5) and keeps its width of 5.
    const int64_t x0 = RoundEdgeToInt(r.x + 0.5f);
    const int64_t y0 = RoundEdgeToInt(r.y + 0.5f);
    const int64_t x1 = TruncateEdgeToInt(r.x + r.width + 0.5f);
    const int64_t y1 = TruncateEdgeToInt(r.y + r.height + 0.5f);
    return RectT<int>((int)x0, (int)y0, ClampToInt(x1 - x0), ClampToInt(y1 - y0));
}

void SetGLViewport(const Rectf& r)
{
    GetGfxDevice().SetViewport(RectfToRectInt(r));
}

// Without a camera the screen's own offset is dropped, to match what GetCameraRect(true) does with
// the target's origin.
Rectf GetCameraOrWindowRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetCameraRect(true);
    Rectf screen = ScreenRect();
    screen.x = screen.y = 0.0f;
    return screen;
}


// Builds a projection for a single point and throws it away. Code with many points for the same
// matrices does better to keep a CameraScreenProjection, as WorldToScreenPointOutOfLine does.
bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectT<int>& viewport, Vector3f& out)
{
    CameraScreenProjection projection;
    projection.Set(cameraToWorld, worldToClip, viewport);
    return projection.Project(p, out);
}

// Finds the world point under a pixel, where s.z is the distance along the camera's forward axis
// and not a clip depth. It unprojects the pixel at one fixed depth to get a point q on the pixel's
// line, then moves along that line until the forward distance equals s.z. On failure it returns
// false and sets out to zero.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectT<int>& viewport, Vector3f& out)
{
    // Maps pixels to the range -1 to 1: with a viewport at x 0 and 200 wide, pixel 150 gives 150 *
    // 2 / 200 - 1 = 0.5. The depth of 0.95 just selects some point on the line; its distance is
    // corrected for below.
    const Vector3f n((s.x - (float)viewport.x) * 2.0f / (float)viewport.width - 1.0f,
                     (s.y - (float)viewport.y) * 2.0f / (float)viewport.height - 1.0f, 0.95f);
    Vector3f q;
    if (!clipToWorld.PerspectiveMultiplyPoint3(n, q))
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f position = cameraToWorld.GetPosition();
    // View space looks down negative Z, so the forward direction is the negated Z axis.
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    const float d = Dot(q - position, forward);
    // A point level with the camera gives no usable scale, since the perspective branch divides by
    // d.
    if (std::fabs(d) < 1e-6f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    // With these four elements at 0, 0, 0, 1 the inverse has no perspective divide, so the lines
    // under the pixels are parallel instead of meeting at the camera.
    const bool orthographic =
        clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f && clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    // With d 8 and s.z 3, the orthographic case moves q back by 5 along forward, while the
    // perspective case scales its offset from the camera by 3 / 8.
    if (orthographic)
        out = q - forward * (d - s.z);
    else
        out = position + (q - position) * (s.z / d);
    return true;
}

// Maps 0 to 1 in x and y onto the whole viewport. Where the device needs it, the range is shifted
// by half a pixel, for example 0.5 / 200 = 0.0025 for a width of 200, with the sign reversed when
// the back buffer is bound. The target and viewport must therefore be set on the device before
// this runs.
void CreateFullScreenOrthoMatrix(Matrix4x4f& out, float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device)
{
    float ox = 0.0f, oy = 0.0f;
    if (GetGraphicsCaps().needsHalfTexelOffset && !noTexelOffset)
    {
        const RectT<int> viewport = device.GetViewport();
        ox = viewport.width != 0 ? 0.5f / (float)viewport.width : 0.0f;
        oy = viewport.height != 0 ? 0.5f / (float)viewport.height : 0.0f;
        const RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
        if (color.IsValid() && color.object->backBuffer != 0)
        {
            ox = -ox;
            oy = -oy;
        }
    }
    out.SetOrtho(ox, ox + 1.0f, oy, oy + 1.0f, nearPlane, farPlane);
}

// Overwrites the device's view and projection matrices without saving them, so a caller that still
// needs the old ones has to put them back.
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device)
{
    Matrix4x4f projection;
    CreateFullScreenOrthoMatrix(projection, nearPlane, farPlane, noTexelOffset, device);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(projection);
}

// Takes the planes from projection times view as the device holds them now, which puts them in
// world space. It has to run after both matrices are set, and again when either changes.
void SetClippingPlaneShaderProps(GfxDevice& device)
{
    Plane planes[6];
    ExtractProjectionPlanes(device.GetDeviceProjectionMatrix() * device.GetViewMatrix(), planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Relies on the six plane parameters having consecutive indices from
    // kShaderVecCameraWorldClipPlanes0.
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam(kShaderVecCameraWorldClipPlanes0 + i,
                              Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

const CameraScreenServices* GetCameraScreenServices()
{
    return gCameraScreenServices;
}

// The change is announced even when the same table is installed again, because cached rectangles
// may have come from the services that were there before.
void SetCameraScreenServices(const CameraScreenServices* services)
{
    gCameraScreenServices = services;
    NotifyCameraScreenRectChanged();
}

// Cameras are not visited here. Their caches hold the version they were filled under and find it
// out of date at their next use.
void NotifyCameraScreenRectChanged()
{
    ++Camera::s_ScreenRectVersion;
}

uint32_t Camera::s_ScreenRectVersion = 1;

// Relaxed ordering is enough, since the counter hands out distinct numbers and publishes no other
// data.
uint32_t Camera::NextMatrixStamp()
{
    // 0 stands for "nothing kept" in the caches compared against these stamps: skipped on wrapping.
    uint32_t stamp = gMatrixStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    while (stamp == 0)
        stamp = gMatrixStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
}

// ---- the component -------------------------------------------------------------------------------

Camera::CopiableState::CopiableState()
    : m_FieldOfView(60.0f), m_TargetColorBufferCount(1), m_TargetDisplay(0), m_TargetEye(3), m_ClearFlags(kClearSkybox),
      m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f), m_NormalizedViewPortRect(0, 0, 1, 1),
      m_CullingMask(0xFFFFFFFFu), m_EventMask(0xFFFFFFFFu), m_Depth(0.0f), m_Velocity(0, 0, 0), m_LastPosition(0, 0, 0),
      m_OrthographicSize(5.0f), m_NearClipPlane(0.3f), m_FarClipPlane(1000.0f), m_RenderingPath(-1), m_Aspect(1.0f),
      m_OpaqueSortMode(0), m_TransparencySortMode(0), m_DepthTextureMode(0), m_DirtyWorldToCameraMatrix(true),
      m_DirtyProjectionMatrix(true), m_DirtyWorldToClipMatrix(true), m_DirtySkyboxProjectionMatrix(true),
      m_ImplicitWorldToCameraMatrix(true), m_ImplicitProjectionMatrix(true), m_ImplicitSkyboxProjectionMatrix(true),
      m_ImplicitStereoViewMatrices(true), m_ImplicitStereoProjectionMatrices(true), m_ImplicitCullingMatrix(true),
      m_ImplicitAspect(true), m_ImplicitFieldOfView(true), m_Orthographic(false), m_OcclusionCulling(true),
      m_LayerCullSpherical(false), m_HDR(false), m_UsingHDR(false), m_ClearStencilAfterLightingPass(false),
      m_StereoSeparation(0.022f), m_StereoConvergence(10.0f), m_CameraType(1), m_StereoMirrorMode(false),
      m_WorldToCameraStamp(NextMatrixStamp()), m_WorldToClipStamp(NextMatrixStamp())
{
    // Raw pointers and floats in these arrays get no value by themselves, so they are filled here.
    for (int i = 0; i < 8; ++i)
        m_TargetBuffersOriginatingRT[i] = nullptr;
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = 0.0f;
}

Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_IsRendering(false), m_StereoTargetTextureAllowed(false), m_IsCulling(false),
      m_NonJitteredProjectionMatrixSet(false), m_CurrentTargetTexture(nullptr), m_DepthTexture(nullptr),
      m_DepthNormalsTexture(nullptr), m_RenderEvents(kRenderCameraEventCount), m_RenderLoop(nullptr),
      m_ShadowMapCache(CreateShadowMapCache())
{
}

Camera::~Camera()
{
    // MainThreadCleanup destroys the render loop too, so DestroyRenderLoop has to tolerate running
    // a second time.
    DestroyRenderLoop();
    DestroyShadowMapCache(m_ShadowMapCache);
}

namespace
{
// Covers the game object and its descendants, because destroying the root takes the cameras below
// it along. The children are reached through the transform, so without one the walk ends at this
// object.
void CollectBusyCameras(GameObject& go, std::vector<Camera*>& busy)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != kClassID_Camera)
            continue;
        Camera* camera = static_cast<Camera*>(go.GetComponentPtrAtIndex(i));
        if (camera != nullptr && (camera->IsCulling() || camera->IsCurrentlyRendering()))
            busy.push_back(camera);
    }
    Transform* transform = static_cast<Transform*>(go.QueryComponentTransform());
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectBusyCameras(*child, busy);
}

// A camera that culls or renders reads itself, its render loop, its image filters and its lists
// until its render ends, and its own scripts (OnPreCull to OnRenderImage) run in between: such a
// camera, or a game object holding one, is not destroyed at once. The camera is switched off now.
bool RefuseDestroyingABusyCamera(Object& object)
{
    // The cameras are gathered first and switched off afterwards, so disabling one cannot disturb
    // the walk over components and children.
    std::vector<Camera*> busy;
    if (object.IsDerivedFrom(kClassID_Camera))
    {
        Camera& camera = static_cast<Camera&>(object);
        if (camera.IsCulling() || camera.IsCurrentlyRendering())
            busy.push_back(&camera);
    }
    else if (object.IsDerivedFrom(kClassID_GameObject))
        CollectBusyCameras(static_cast<GameObject&>(object), busy);
    // Returning false lets the destruction go ahead; true holds it back.
    if (busy.empty())
        return false;
    for (Camera* camera : busy)
    {
        GameObject* go = camera->GetGameObjectPtr();
        DebugStringToFile(Format("Camera '%s' is culling or rendering and cannot be destroyed now: it is switched off and "
                                 "destroyed at the end of the frame.",
                                 go != nullptr ? go->GetName() : ""),
                          0, __FILE__, __LINE__, kLogModeWarning, camera->GetInstanceID());
        camera->SetEnabled(false);
    }
    return true;
}
} // namespace

void Camera::InitializeClass()
{
    // The refusal is a single global slot, so this replaces whatever function was installed
    // before.
    SetDestroyNowRefusal(&RefuseDestroyingABusyCamera);
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &CameraTransformChangedHandler, 0);
    // Lets data stored under the name "is ortho graphic" load into the field that Transfer calls
    // "orthographic".
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    InitializeRenderClass();
}

void Camera::CleanupClass()
{
    // Cleared only while it still holds this class's function, so a refusal installed later by
    // other code stays in place.
    if (GetDestroyNowRefusal() == &RefuseDestroyingABusyCamera)
        SetDestroyNowRefusal(nullptr);
}

// Puts the listed settings back to the constructor's values. The flags for hand-set matrices are
// not among them, so a projection or view matrix set explicitly stays in force and the dirty flags
// below affect just the implicit ones.
void Camera::Reset()
{
    Super::Reset();
    CopiableState& s = m_State;
    s.m_ClearFlags = kClearSkybox;
    s.m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    s.m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    ForgetScreenProjection();
    s.m_Depth = 0.0f;
    s.m_FieldOfView = 60.0f;
    s.m_NearClipPlane = 0.3f;
    s.m_FarClipPlane = 1000.0f;
    s.m_OrthographicSize = 5.0f;
    s.m_RenderingPath = -1;
    s.m_TargetDisplay = 0;
    s.m_TargetEye = 3;
    s.m_HDR = false;
    s.m_Orthographic = false;
    s.m_Aspect = 1.0f;
    s.m_DirtyWorldToCameraMatrix = s.m_DirtyProjectionMatrix = s.m_DirtyWorldToClipMatrix =
        s.m_DirtySkyboxProjectionMatrix = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    CopiableState& s = m_State;
    if (s.m_RenderingPath < 0)
        s.m_RenderingPath = -1;
    else if (s.m_RenderingPath > 3)
        s.m_RenderingPath = 3;
    // Written so that NaN settings come out as the limits too.
    if (!s.m_Orthographic && !(s.m_NearClipPlane >= 0.01f))
        s.m_NearClipPlane = 0.01f;
    // Comes after the near plane is settled, because the limit depends on it: near 5 with far 2
    // gives far 5.01. The near limit itself is for perspective only, so an orthographic camera may
    // keep a zero or negative near plane.
    if (!(s.m_FarClipPlane >= s.m_NearClipPlane + 0.01f))
        s.m_FarClipPlane = s.m_NearClipPlane + 0.01f;
}

void Camera::MainThreadCleanup()
{
    // A camera destroyed while still listed leaves the manager now, so that it is no one's current camera.
    if (IsAddedToManager())
        RemoveFromManager();
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    CleanupAfterRendering(nullptr);
    m_RenderEvents.RemoveAllCommandBuffers();
    DestroyRenderLoop();
    m_CurrentTargetTexture = nullptr;
    // The LOD fades kept for this camera go now: a camera made later at the same address must not
    // start from them.
    dynamic_array<LODGroupManager*> lodManagers(kMemTempAlloc);
    // The managers are looked up by this camera's address, which is why this must happen while the
    // camera still exists.
    LODGroupManager::CollectAllLODGroupManagers(this, lodManagers, false);
    for (LODGroupManager* manager : lodManagers)
        if (manager != nullptr)
            manager->DestroyCameraLODData(this);
    Super::MainThreadCleanup();
}

namespace
{
// Called from AwakeFromLoad when the mode carries the kAwakeFromCode bit; null means that nobody
// is told.
CameraAddedByCodeHook gCameraAddedByCodeHook = nullptr;
} // namespace

CameraAddedByCodeHook GetCameraAddedByCodeHook()
{
    return gCameraAddedByCodeHook;
}

void SetCameraAddedByCodeHook(CameraAddedByCodeHook hook)
{
    gCameraAddedByCodeHook = hook;
}

namespace
{
CameraGUILayerHook gCameraGUILayerHook = nullptr;
} // namespace

CameraGUILayerHook GetCameraGUILayerHook()
{
    return gCameraGUILayerHook;
}

void SetCameraGUILayerHook(CameraGUILayerHook hook)
{
    gCameraGUILayerHook = hook;
}

Rectf GetCameraScreenRect()
{
    return ScreenRect();
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The camera may be listed under settings that the load has just replaced, so it is taken out
    // and added again for the manager to place it anew. A threaded load leaves the manager alone.
    if ((mode & kAwakeFromLoadThreaded) == 0 && IsAddedToManager())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    if ((mode & kAwakeFromCode) != 0 && gCameraAddedByCodeHook != nullptr)
        gCameraAddedByCodeHook(*this);
    // A load can change the transform and the projection settings alike, so all four matrices are
    // marked.
    m_State.m_DirtyWorldToCameraMatrix = m_State.m_DirtyProjectionMatrix = m_State.m_DirtyWorldToClipMatrix =
        m_State.m_DirtySkyboxProjectionMatrix = true;
    // Comes last, since the implicit aspect is worked out from the viewport and target that were
    // just loaded.
    WindowSizeHasChanged();
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    WindowSizeHasChanged();
    // Velocity starts from the present position, so the next UpdateVelocity does not report a jump
    // from wherever the camera was when it was last listed. The previous view-projection below is
    // set to the current one for the same reason.
    m_State.m_LastPosition = GetPosition();
    m_State.m_Velocity = Vector3f(0, 0, 0);
    UpdatePreviousViewProjectionMatrix();
}

void Camera::RemoveFromManager()
{
    // The culling record and the extracted nodes of a cull or render under way still name them.
    if (m_IsCulling || m_IsRendering)
        m_ClearIntermediateRenderersAfterRender = true;
    else
        ClearIntermediateRenderers(0);
    // The camera leaves the manager even in the middle of a cull or render; just the clearing of
    // its intermediate renderers waits.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

// Null when there is no game object or it has no transform. GetPosition then answers zero and
// GetWorldToCameraMatrix uses the bare Z flip.
Transform* Camera::GetCameraTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}

// The clip matrix contains the projection, so it has to be marked as well. The view matrix does
// not depend on these settings and keeps its stamp, which spares the cached inverse.
void Camera::DirtyProjection()
{
    m_State.m_DirtyProjectionMatrix = m_State.m_DirtySkyboxProjectionMatrix = m_State.m_DirtyWorldToClipMatrix = true;
}

// ---- settings ------------------------------------------------------------------------------------

void Camera::SetDepth(float depth)
{
    m_State.m_Depth = depth;
    // A listed camera is removed and added so that the manager sees the new depth. This also
    // restarts its velocity and its previous view-projection, as AddToManager does each time. An
    // inactive or disabled camera just stores the value.
    if (IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

// Fixes the aspect by hand: WindowSizeHasChanged leaves it alone from here until ResetAspect hands
// it back to the rectangle.
void Camera::SetAspect(float aspect)
{
    m_State.m_Aspect = aspect;
    m_State.m_ImplicitAspect = false;
    DirtyProjection();
}

void Camera::ResetAspect()
{
    const Rectf r = GetCameraRect(true);
    m_State.m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    DirtyProjection();
    m_State.m_ImplicitAspect = true;
}

// Also called when the viewport, display or target changes, since each of these can alter the
// rectangle that the aspect comes from. An aspect set by hand is kept.
void Camera::WindowSizeHasChanged()
{
    if (m_State.m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetFov(float fov)
{
    m_State.m_FieldOfView = fov;
    m_State.m_ImplicitFieldOfView = false;
    DirtyProjection();
}

void Camera::ResetFieldOfView()
{
    m_State.m_ImplicitFieldOfView = true;
    m_State.m_FieldOfView = 60.0f;
    DirtyProjection();
}

// Stored as given: the limits of CheckConsistency are not applied here, and a near plane at or
// beyond the far plane makes IsValidToRender return false.
void Camera::SetNear(float value)
{
    m_State.m_NearClipPlane = value;
    DirtyProjection();
}

void Camera::SetFar(float value)
{
    m_State.m_FarClipPlane = value;
    DirtyProjection();
}

void Camera::SetOrthographicSize(float value)
{
    m_State.m_OrthographicSize = value;
    DirtyProjection();
}

void Camera::SetOrthographic(bool value)
{
    m_State.m_Orthographic = value;
    DirtyProjection();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_State.m_NormalizedViewPortRect = rect;
    // The kept projection is checked against the clip matrix stamp and the screen, not against the
    // viewport, so a new viewport has to drop it explicitly. It also has to go when the aspect is
    // fixed by hand and the matrices do not change at all.
    ForgetScreenProjection();
    WindowSizeHasChanged();
}

void Camera::SetTargetDisplay(int display)
{
    m_State.m_TargetDisplay = display;
    WindowSizeHasChanged();
}

void Camera::SetDepthTextureMode(unsigned mode)
{
    if ((mode & kDepthTextureMotionVectors) != 0 && (mode & kDepthTextureDepth) == 0)
    {
        DebugStringToFile("Motion vectors require depth texture. Adding this flag to depthTexureMode", 0, __FILE__, __LINE__,
                          0x200, GetInstanceID());
        mode |= kDepthTextureDepth;
    }
    m_State.m_DepthTextureMode = mode;
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetCameraTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Divides the movement since the last call by the frame time: going from x 2 to x 5 with an
// inverse delta time of 60 gives 180 units per second. Each call moves m_LastPosition, so a second
// call in the same frame would measure from the new position and give zero.
void Camera::UpdateVelocity()
{
    float inverseDeltaTime = 0.0f;
    if (gCameraScreenServices != nullptr && gCameraScreenServices->getInverseDeltaTime != nullptr)
        inverseDeltaTime = gCameraScreenServices->getInverseDeltaTime();
    const Vector3f position = GetPosition();
    m_State.m_Velocity = (position - m_State.m_LastPosition) * inverseDeltaTime;
    m_State.m_LastPosition = position;
}

// Just marks the matrices; the work waits for the next getter. A view matrix set by hand is not
// replaced, because GetWorldToCameraMatrix rebuilds the implicit one alone.
void Camera::TransformChanged()
{
    m_State.m_DirtyWorldToCameraMatrix = true;
    m_State.m_DirtyWorldToClipMatrix = true;
}

// The implicit flags are saved with the values, so that after SetTemporarySettings an aspect that
// followed the window goes on following it.
void Camera::GetTemporarySettings(CameraTemporarySettings& settings) const
{
    settings.renderingPath = m_State.m_RenderingPath;
    settings.fieldOfView = m_State.m_FieldOfView;
    settings.aspect = m_State.m_Aspect;
    settings.implicitAspect = m_State.m_ImplicitAspect;
    settings.implicitFieldOfView = m_State.m_ImplicitFieldOfView;
}

void Camera::SetTemporarySettings(const CameraTemporarySettings& settings)
{
    m_State.m_RenderingPath = settings.renderingPath;
    m_State.m_FieldOfView = settings.fieldOfView;
    m_State.m_Aspect = settings.aspect;
    m_State.m_ImplicitAspect = settings.implicitAspect;
    m_State.m_ImplicitFieldOfView = settings.implicitFieldOfView;
    // The restored angle and aspect feed the implicit projection, so it has to be rebuilt.
    DirtyProjection();
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = GetCameraTransform();
    Transform* theirs = other.GetCameraTransform();
    if (mine != nullptr && theirs != nullptr)
    {
        // Scale is copied as the local value, while position and rotation are copied in world
        // space, so the camera lands in the same place even under a different parent.
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(NormalizeSafe(theirs->GetRotation()));
    }
    GameObject* go = GetGameObjectPtr();
    GameObject* otherGo = other.GetGameObjectPtr();
    if (go != nullptr && otherGo != nullptr)
        go->SetLayer(otherGo->GetLayer());
    // Assigned after the transform has moved, so dirty flags raised by that move are replaced by
    // the other camera's matrices, flags and stamps as one consistent set.
    m_State = other.m_State;
    // The kept projection lives outside m_State and was made for this camera's former viewport and
    // target.
    ForgetScreenProjection();
}

// ---- matrices ------------------------------------------------------------------------------------

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    CopiableState& s = m_State;
    // Both flags are needed: a hand-set matrix stays in force even when the transform marks it
    // dirty, and the mark is acted on once the matrix is implicit again.
    if (s.m_DirtyWorldToCameraMatrix && s.m_ImplicitWorldToCameraMatrix)
    {
        // View space looks down negative Z, so a point at z 5 in front of the transform has to
        // land at view z -5. The matrix without scale keeps the object's scaling from changing
        // what the camera sees.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Transform* transform = GetCameraTransform();
        s.m_WorldToCameraMatrix = transform != nullptr ? flip * transform->GetWorldToLocalMatrixNoScale() : flip;
        s.m_WorldToCameraStamp = NextMatrixStamp();
        s.m_DirtyWorldToCameraMatrix = false;
    }
    return s.m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    return CachedCameraToWorldMatrix();
}

// Inverts the view matrix once per stamp. The result is a reference into the cache, so a later
// call may overwrite it; GetCameraToWorldMatrix returns a copy.
const Matrix4x4f& Camera::CachedCameraToWorldMatrix() const
{
    // Has to run before the stamps are compared, because rebuilding a dirty view matrix is what
    // gives it its new stamp.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    if (m_CameraToWorldStamp != m_State.m_WorldToCameraStamp)
    {
        InvertMatrix4x4_Full(worldToCamera.GetPtr(), m_CameraToWorldCache.GetPtr());
        m_CameraToWorldStamp = m_State.m_WorldToCameraStamp;
    }
    return m_CameraToWorldCache;
}

// The projection has no stamp of its own. Its changes show up through the clip matrix, which is
// marked dirty whenever the projection is.
const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    CopiableState& s = m_State;
    if (s.m_DirtyProjectionMatrix && s.m_ImplicitProjectionMatrix)
    {
        s.m_ProjectionMatrix = ImplicitProjection(s.m_Orthographic, s.m_OrthographicSize, s.m_Aspect, s.m_FieldOfView,
                                                  s.m_Aspect, s.m_NearClipPlane, s.m_FarClipPlane);
        s.m_DirtyProjectionMatrix = false;
    }
    return s.m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    CopiableState& s = m_State;
    if (s.m_DirtyWorldToClipMatrix)
    {
        // Each getter settles its own dirty matrix first. Points are multiplied from the right, so
        // the view is applied before the projection.
        s.m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        s.m_WorldToClipStamp = NextMatrixStamp();
        s.m_DirtyWorldToClipMatrix = false;
    }
    return s.m_WorldToClipMatrix;
}

void Camera::GetClipToWorldMatrix(Matrix4x4f& out) const
{
    InvertMatrix4x4_Full(GetWorldToClipMatrix().GetPtr(), out.GetPtr());
}

// While implicit, the clip matrix is copied on every call, which keeps the two in step without
// another dirty flag. After SetCullingMatrix, moving the camera no longer changes the result.
const Matrix4x4f& Camera::GetCullingMatrix() const
{
    if (m_State.m_ImplicitCullingMatrix)
        m_State.m_CullingMatrix = GetWorldToClipMatrix();
    return m_State.m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_State.m_CullingMatrix = matrix;
    m_State.m_ImplicitCullingMatrix = false;
}

// From here the transform no longer drives the view, until ResetWorldToCameraMatrix. The new stamp
// is what makes the cached inverse out of date; no dirty flag is needed for the matrix itself,
// since its value is already final.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_State.m_WorldToCameraMatrix = matrix;
    m_State.m_WorldToCameraStamp = NextMatrixStamp();
    m_State.m_ImplicitWorldToCameraMatrix = false;
    m_State.m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_State.m_ImplicitWorldToCameraMatrix = true;
    m_State.m_DirtyWorldToCameraMatrix = true;
    m_State.m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State.m_ProjectionMatrix = matrix;
    m_State.m_ImplicitProjectionMatrix = false;
    m_State.m_DirtyWorldToClipMatrix = true;
    // Without an oblique near plane the skybox can use the same projection.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        // For an oblique matrix this is skipped and the skybox goes on with what it had: the
        // implicit projection or the last plain matrix that was set.
        m_State.m_SkyboxProjectionMatrix = matrix;
        m_State.m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    // Both flags are raised because SetProjectionMatrix may have taken over the skybox projection
    // along with the main one.
    m_State.m_ImplicitProjectionMatrix = true;
    m_State.m_ImplicitSkyboxProjectionMatrix = true;
    DirtyProjection();
}

void Camera::GetSkyboxProjectionMatrix(float nearForSkybox, Matrix4x4f& out) const
{
    CopiableState& s = m_State;
    if (s.m_ImplicitSkyboxProjectionMatrix && s.m_DirtySkyboxProjectionMatrix)
    {
        s.m_SkyboxProjectionMatrix = ImplicitProjection(s.m_Orthographic, s.m_OrthographicSize, s.m_Aspect, s.m_FieldOfView,
                                                        s.m_Aspect, s.m_NearClipPlane, s.m_FarClipPlane);
        s.m_DirtySkyboxProjectionMatrix = false;
    }
    // The near plane is changed on the caller's copy, so the kept matrix retains the camera's own
    // range and calls with different nearForSkybox values do not build on each other.
    out = s.m_SkyboxProjectionMatrix;
    out.AdjustDepthRange(s.m_NearClipPlane, nearForSkybox, s.m_FarClipPlane);
}

// Works out a projection for other planes, angle or aspect without touching the kept one. For an
// orthographic camera fov and aspect have no effect, as its own size and aspect are used.
void Camera::GetImplicitProjectionMatrix(float nearPlane, float farPlane, float fov, float aspect, Matrix4x4f& out) const
{
    out = ImplicitProjection(m_State.m_Orthographic, m_State.m_OrthographicSize, m_State.m_Aspect, fov, aspect, nearPlane,
                             farPlane);
}

// With a hand-set projection the clip plane setting may say nothing about the matrix in use, so
// the distance is worked out from the matrix itself where its form allows.
float Camera::GetProjectionNear() const
{
    if (m_State.m_ImplicitProjectionMatrix)
        return m_State.m_NearClipPlane;
    const Matrix4x4f& p = m_State.m_ProjectionMatrix;
    // Any of these terms means a skewed, oblique or off-centre matrix, for which the setting is
    // returned instead.
    if (p[1] != 0 || p[2] != 0 || p[4] != 0 || p[6] != 0 || p[8] != 0 || p[9] != 0)
        return m_State.m_NearClipPlane;
    // The near clip plane is the matrix's last row plus its third. For near 1 and far 3, p[10] is
    // -2, p[11] is -1, p[14] is -3 and p[15] is 0, so this is 3 / |-1 - 2| = 1.
    return -(p[15] + p[14]) / Magnitude(Vector3f(p[3] + p[2], p[7] + p[6], p[11] + p[10]));
}

float Camera::GetProjectionFar() const
{
    if (m_State.m_ImplicitProjectionMatrix)
        return m_State.m_FarClipPlane;
    const Matrix4x4f& p = m_State.m_ProjectionMatrix;
    if (p[1] != 0 || p[2] != 0 || p[4] != 0 || p[6] != 0 || p[8] != 0 || p[9] != 0)
        return m_State.m_FarClipPlane;
    // The far clip plane is the last row minus the third: the matrix of near 1 and far 3 gives (0
    // + 3) / |-1 + 2| = 3.
    return (p[15] - p[14]) / Magnitude(Vector3f(p[3] - p[2], p[7] - p[6], p[11] - p[10]));
}

void Camera::UpdatePreviousViewProjectionMatrix()
{
    // A copy, because the device call below converts it in place to the device's clip conventions
    // and the kept projection must not change. Without a device the plain projection is recorded.
    Matrix4x4f projection = GetProjectionMatrix();
    if (IsGfxDevice())
    {
        const bool openGL = gfxcaps::UsesOpenGLClipConventions();
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, openGL, !openGL);
    }
    m_PreviousViewProjectionMatrix = projection * GetWorldToCameraMatrix();
    m_NonJitteredProjectionMatrixSet = false;
}

// ---- rectangles ----------------------------------------------------------------------------------

Rectf Camera::GetTargetRect(bool zeroOrigin) const
{
    Rectf t;
    TargetRectInto(zeroOrigin, t);
    return t;
}

// Looks for what the camera draws into in a fixed order: target texture, a first colour buffer
// other than the back buffer, the eye textures of an active headset, then the screen. The returned
// source tells the viewport cache whether the rectangle may be kept and how to check it.
Camera::ScreenViewportSource Camera::TargetRectInto(bool zeroOrigin, Rectf& out) const
{
    if (RenderTexture* target = GetTargetTexture())
    {
        out.Set(0, 0, (float)target->GetWidth(), (float)target->GetHeight());
        return kScreenViewportFromTarget;
    }
    const RenderSurfaceHandle color0 = m_State.m_TargetColorBuffers[0];
    if (color0.IsValid() && !IsBackBufferSurface(color0))
    {
        out.Set(0, 0, (float)color0.object->width, (float)color0.object->height);
        return kScreenViewportFromTarget;
    }
    // A stereo camera draws into the headset's eye textures.
    if (const IVRDevice* vr = GetIVRDevice())
        if (vr->GetActive() && GetStereoEnabled())
        {
            out.Set(0, 0, (float)vr->GetEyeTextureWidth(), (float)vr->GetEyeTextureHeight());
            return kScreenViewportFromTarget;
        }
    const bool fromServices = ScreenRectInto(out);
    // Only the screen can have an offset; the rectangles above start at zero anyway.
    if (zeroOrigin)
        out.x = out.y = 0.0f;
    return fromServices ? kScreenViewportFromServices : kScreenViewportFromBackBuffer;
}

namespace
{
// Comparing bits makes a NaN equal to itself, so a NaN in the viewport does not force a rebuild on
// every call. It also tells 0 from -0, which at worst costs one rebuild.
inline uint32_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Field by field, so that a rectangle just stored a field at a time is read back without a stall.
inline bool SameBits(const Rectf& a, const Rectf& b)
{
    return FloatBits(a.x) == FloatBits(b.x) && FloatBits(a.y) == FloatBits(b.y) && FloatBits(a.width) == FloatBits(b.width) &&
           FloatBits(a.height) == FloatBits(b.height);
}

// The viewport v is given in fractions of t. With t 800 x 600 and v (0.5, 0, 1, 1) the rectangle
// runs from x 400 to 1200 and is cut to 400 to 800. A viewport wholly outside the target gets size
// 0, not a negative one.
Rectf ClipViewportToTarget(const Rectf& t, const Rectf& v)
{
    const Rectf r(t.x + v.x * t.width, t.y + v.y * t.height, v.width * t.width, v.height * t.height);
    const float x0 = std::max(r.x, t.x);
    const float y0 = std::max(r.y, t.y);
    const float x1 = std::min(r.x + r.width, t.x + t.width);
    const float y1 = std::min(r.y + r.height, t.y + t.height);
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}
} // namespace

Rectf Camera::GetCameraRect(bool zeroOrigin) const
{
    return ClipViewportToTarget(GetTargetRect(zeroOrigin), m_State.m_NormalizedViewPortRect);
}

bool Camera::ScreenViewportCacheIsCurrent() const
{
    // A screen rectangle is kept between calls while the screen services' version stays (they announce
    // their changes); textures, buffers and headsets are asked every time, and so is the back buffer
    // (when the services give no screen), whose size the device may change unannounced.
    if (m_ScreenViewportSource == kScreenViewportFromTarget || m_ScreenViewportScreenVersion != Camera::s_ScreenRectVersion)
        return false;
    const CopiableState& s = m_State;
    if (!SameBits(m_ScreenViewportSourceViewport, s.m_NormalizedViewPortRect) || !s.m_TargetTexture.IsNull())
        return false;
    const RenderSurfaceHandle color0 = s.m_TargetColorBuffers[0];
    // A headset device that is present but inactive rules the cache out too; TargetRectInto then
    // asks for its current state.
    if ((color0.IsValid() && !IsBackBufferSurface(color0)) || GetIVRDevice() != nullptr)
        return false;
    if (m_ScreenViewportSource == kScreenViewportFromServices)
        return true;
    Rectf back;
    BackBufferRectInto(back);
    return SameBits(back, m_ScreenViewportSourceTarget);
}

// Reuses work at two levels. A current cache is returned at once; otherwise the target is measured
// again, but clipping and rounding are skipped if the target and viewport are bit for bit the same
// as last time.
RectT<int> Camera::GetScreenViewportRectInt() const
{
    if (ScreenViewportCacheIsCurrent())
        return m_ScreenViewportCache;
    Rectf t;
    const ScreenViewportSource source = TargetRectInto(true, t);
    const Rectf& v = m_State.m_NormalizedViewPortRect;
    if (!m_ScreenViewportCacheValid || !SameBits(m_ScreenViewportSourceTarget, t) || !SameBits(m_ScreenViewportSourceViewport, v))
    {
        m_ScreenViewportCache = RectfToRectInt(ClipViewportToTarget(t, v));
        m_ScreenViewportSourceTarget = t;
        m_ScreenViewportSourceViewport = v;
        m_ScreenViewportCacheValid = true;
    }
    // Recorded even when the rectangle was reused, so that the next call can take the short way at
    // the top.
    m_ScreenViewportSource = source;
    m_ScreenViewportScreenVersion = Camera::s_ScreenRectVersion;
    return m_ScreenViewportCache;
}

// While drawing goes to an intermediate texture, one that is neither the target texture nor the
// source of the first target buffer, the whole texture is used. The normalized viewport applies
// just to the final target.
Rectf Camera::GetRenderRectangle() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != GetTargetTexture() && current != m_State.m_TargetBuffersOriginatingRT[0])
        return Rectf(0, 0, (float)current->GetWidth(), (float)current->GetHeight());
    return GetCameraRect(false);
}

// Turns pixels into fractions of the target: (200, 150, 400, 300) on an 800 x 600 target becomes
// (0.25, 0.25, 0.5, 0.5). An empty target allows no fractions, so the viewport becomes empty,
// which IsValidToRender rejects.
void Camera::SetScreenViewportRect(const Rectf& r)
{
    const Rectf t = GetTargetRect(true);
    if (t.width > 0.0f && t.height > 0.0f)
        SetNormalizedViewportRect(Rectf((r.x - t.x) / t.width, (r.y - t.y) / t.height, r.width / t.width, r.height / t.height));
    else
        SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
}

bool Camera::IsValidToRender() const
{
    const CopiableState& s = m_State;
    const Rectf& v = s.m_NormalizedViewPortRect;
    // Each test is written so that NaN fails it.
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    // The viewport has to overlap the square from 0 to 1: x -0.5 with width 0.4 ends at -0.1 and
    // fails.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(s.m_FarClipPlane > s.m_NearClipPlane))
        return false;
    // Orthographic cameras are decided here, before the near plane test, so a zero or negative
    // near plane is fine for them. Only the magnitude of size and angle counts, so negative values
    // pass.
    if (s.m_Orthographic)
        return std::fabs(s.m_OrthographicSize) >= 1e-6f;
    if (!(s.m_NearClipPlane > 0.0f))
        return false;
    return std::fabs(s.m_FieldOfView) >= 1e-6f;
}

// ---- conversions ---------------------------------------------------------------------------------

Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    // Uses the clipped rectangle, so fractions refer to the visible part. On a camera 800 wide
    // starting at 0, x 0.5 gives 400; z passes through unchanged as a distance.
    const Rectf r = GetCameraRect(true);
    return Vector3f(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetCameraRect(true);
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::WorldToScreenPointRefreshed(const Vector3f& p, bool* ok) const
{
    return WorldToScreenPointOutOfLine(p, ok);
}

// Projects through the kept CameraScreenProjection, rebuilding it when it no longer applies.
// Separate stamps record whether it was made for the services' screen or for the back buffer, and
// this method tests just the back buffer's. For textures, other buffers or an installed headset
// neither stamp is set, so each call here rebuilds.
Vector3f Camera::WorldToScreenPointOutOfLine(const Vector3f& p, bool* ok) const
{
    const CopiableState& s = m_State;
    // The back buffer's size changes unannounced: a projection kept for it is used while the back
    // buffer still measures what it did when the projection was made.
    bool kept = false;
    if (m_ScreenProjectionBackBufferStamp == s.m_WorldToClipStamp && !s.m_DirtyWorldToClipMatrix &&
        m_ScreenProjectionScreenVersion == s_ScreenRectVersion && !IsIVRDeviceInstalled())
    {
        Rectf back;
        BackBufferRectInto(back);
        kept = SameBits(back, m_ScreenProjectionBackBuffer);
    }
    if (!kept)
    {
        // Taken before the screen is asked, so that a change announced while it answers is not missed.
        const uint32_t screenVersion = s_ScreenRectVersion;
        const RectT<int> viewport = GetScreenViewportRectInt();
        const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
        // By now both matrices have been refreshed, so the clip stamp stored below belongs to the
        // matrix used here.
        m_ScreenProjection.Set(CachedCameraToWorldMatrix(), worldToClip, viewport);
        // Dropped before one stamp is set, so that a stamp from an earlier source cannot vouch for
        // the new projection.
        ForgetScreenProjection();
        // Colour buffer 0 is the back buffer's after a target texture is removed: that is the screen too.
        const RenderSurfaceHandle color0 = s.m_TargetColorBuffers[0];
        if (s.m_TargetTexture.IsNull() && (!color0.IsValid() || IsBackBufferSurface(color0)) && !IsIVRDeviceInstalled())
        {
            if (m_ScreenViewportSource == kScreenViewportFromServices)
                m_ScreenProjectionServicesStamp = s.m_WorldToClipStamp;
            else if (m_ScreenViewportSource == kScreenViewportFromBackBuffer)
            {
                m_ScreenProjectionBackBufferStamp = s.m_WorldToClipStamp;
                // The size is stored next to the stamp, because the test at the top compares it
                // with the back buffer's size at the time of the call.
                BackBufferRectInto(m_ScreenProjectionBackBuffer);
            }
        }
        m_ScreenProjectionScreenVersion = screenVersion;
    }
    Vector3f out;
    const bool projected = m_ScreenProjection.Project(p, out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

// Measures the far plane's width in world units by unprojecting the two lower corners of the
// camera's rectangle at the far distance. An orthographic camera of size 5 and aspect 2 gives 20.
float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf r = GetCameraRect(true);
    const float farPlane = m_State.m_FarClipPlane;
    const Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, farPlane));
    const Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, farPlane));
    return Magnitude(right - left);
}

// Inverts the clip matrix on every call. The success flag of CameraUnProject is dropped, so a
// point that cannot be unprojected comes back as (0, 0, 0); call that function directly to tell
// this from a real origin.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s) const
{
    Matrix4x4f clipToWorld;
    GetClipToWorldMatrix(clipToWorld);
    Vector3f out;
    CameraUnProject(s, GetCameraToWorldMatrix(), clipToWorld, GetScreenViewportRectInt(), out);
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(v));
}

// The ray starts on the near plane under the pixel, not at the camera. Orthographic rays all share
// the camera's forward direction, while perspective ones are aimed at a second point on the same
// pixel. If unprojecting fails, the ray starts at the camera and points along world Z.
Ray Camera::ScreenPointToRay(const Vector2f& s) const
{
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    GetClipToWorldMatrix(clipToWorld);
    const RectT<int> viewport = GetScreenViewportRectInt();
    const float nearPlane = m_State.m_NearClipPlane;
    Vector3f origin, far;
    if (!CameraUnProject(Vector3f(s.x, s.y, nearPlane), cameraToWorld, clipToWorld, viewport, origin))
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    if (m_State.m_Orthographic)
        return Ray(origin, NormalizeSafe(-cameraToWorld.GetAxisZ(), Vector3f(0, 0, 1)));
    // The second point lies 1000 units deeper so that the difference stays large against rounding
    // errors; only its direction is used.
    if (!CameraUnProject(Vector3f(s.x, s.y, nearPlane + 1000.0f), cameraToWorld, clipToWorld, viewport, far))
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    return Ray(origin, NormalizeSafe(far - origin, Vector3f(0, 0, 1)));
}

Ray Camera::ViewportPointToRay(const Vector2f& v) const
{
    // The z of 0 is a filler, since ScreenPointToRay chooses its own depths.
    const Vector3f s = ViewportToScreenPoint(Vector3f(v.x, v.y, 0.0f));
    return ScreenPointToRay(Vector2f(s.x, s.y));
}

// ---- targets -------------------------------------------------------------------------------------

RenderTexture* Camera::GetTargetTexture() const
{
    return m_State.m_TargetTexture;
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
    }
    else if (IsGfxDevice())
    {
        // The back buffer's handles are stored explicitly, so after a target is removed colour
        // buffer 0 is valid although the camera draws to the screen. This is why tests for the
        // screen ask IsBackBufferSurface as well as IsValid.
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    RenderTexture* originating = texture;
    SetTargetTextureBuffers(texture, 1, &color, depth, &originating);
}

void Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture** originating)
{
    SetTargetTextureBuffers(nullptr, count, colors, depth, originating);
}

// Both public setters end here. An unchanged target returns early; otherwise the new one is
// stored, the values that depend on it are refreshed, and a listed camera is added to the manager
// again. The count is held to 1 to 8, the size of the buffer arrays.
void Camera::SetTargetTextureBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                                     RenderSurfaceHandle depth, RenderTexture** originating)
{
    if (count < 1)
        count = 1;
    else if (count > 8)
        count = 8;
    CopiableState& s = m_State;
    const int textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (textureID == s.m_TargetTexture.GetInstanceID())
    {
        // For a texture the matching ID is enough. Without one the count, the depth surface and
        // each colour surface have to match, since different buffers all share the ID 0.
        bool same = texture != nullptr || (count == s.m_TargetColorBufferCount && depth.object == s.m_TargetDepthBuffer.object);
        for (int i = 0; same && texture == nullptr && i < count; ++i)
            same = colors[i].object == s.m_TargetColorBuffers[i].object;
        if (same)
            return;
    }
    const bool hadTarget = GetTargetTexture() != nullptr || s.m_TargetBuffersOriginatingRT[0] != nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    // Has to be asked before the camera is removed from the manager below, which may change the
    // current camera.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraPtr() == this;

    s.m_TargetTexture = PPtr<RenderTexture>(textureID);
    ForgetScreenProjection();
    for (int i = 0; i < 8; ++i)
    {
        // Slots past the count are emptied, so that going from four buffers to two leaves no old
        // surface or texture pointer in slots 2 and 3.
        s.m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
        s.m_TargetBuffersOriginatingRT[i] = i < count && originating != nullptr ? originating[i] : nullptr;
    }
    s.m_TargetColorBufferCount = count;
    s.m_TargetDepthBuffer = depth;
    // Comes after the new target is stored, because the implicit aspect is measured from it.
    WindowSizeHasChanged();

    if (manager != nullptr && IsAddedToManager())
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
        // Makes this the current camera again if it was before, but only when both the old and the
        // new target involve a render texture.
        if (wasCurrent && hadTarget && (texture != nullptr || s.m_TargetBuffersOriginatingRT[0] != nullptr))
            manager->SetCurrentCamera(this);
    }
}

void Camera::SetSurfaceUseResolvedBuffer(RenderTexture* texture)
{
    GfxDevice& device = GetGfxDevice();
    const RenderSurfaceHandle color = texture != nullptr ? texture->GetColorSurfaceHandle() : device.GetBackBufferColorSurface();
    const RenderSurfaceHandle depth = texture != nullptr ? texture->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
    // Only a multisampled surface has a resolved buffer to read from.
    if (!color.IsValid() || color.object->samples <= 1)
        return;
    device.SetSurfaceFlags(color, kSurfaceUseResolvedBuffer, 0);
    if (depth.IsValid())
        device.SetSurfaceFlags(depth, kSurfaceUseResolvedBuffer, 0);
}

// Binds the camera's surfaces and tells whether the bound colour surface is the back buffer. A
// current target texture, once set, is bound again; otherwise the target texture, the target
// buffers or the back buffer are chosen and remembered. The viewport is kept as it was, so setting
// it is left to the caller.
bool Camera::ApplyRenderTexture()
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colors[8];
    // Works on copies, so that the back buffer defaults filled in below are not written into the
    // camera's state.
    for (int i = 0; i < 8; ++i)
        colors[i] = m_State.m_TargetColorBuffers[i];
    if (!colors[0].IsValid())
        colors[0] = device.GetBackBufferColorSurface();
    RenderSurfaceHandle depth = m_State.m_TargetDepthBuffer;
    if (!depth.IsValid())
        depth = device.GetBackBufferDepthSurface();

    RenderSurfaceHandle bound;
    if (m_CurrentTargetTexture != nullptr)
    {
        bound = m_CurrentTargetTexture->GetColorSurfaceHandle();
        RenderSurfaceHandle color = bound;
        RenderTexture::SetActive(1, &color, m_CurrentTargetTexture->GetDepthSurfaceHandle(), &m_CurrentTargetTexture, 0,
                                 kCubeFaceUnknown, 0, kRTActiveKeepViewport);
    }
    else
    {
        // A target texture not yet created gets its surfaces now.
        if (RenderTexture* target = GetTargetTexture())
        {
            if (!target->IsCreated())
                target->Create();
            // Read again after Create, because the handles kept in the state may date from before
            // the texture had surfaces.
            colors[0] = target->GetColorSurfaceHandle();
            depth = target->GetDepthSurfaceHandle();
            m_State.m_TargetBuffersOriginatingRT[0] = target;
        }
        // Null when drawing to the screen or to buffers without an originating texture, so the
        // next call comes through this branch again.
        m_CurrentTargetTexture = m_State.m_TargetBuffersOriginatingRT[0];
        bound = colors[0];
        RenderTexture::SetActive(m_State.m_TargetColorBufferCount, colors, depth, m_State.m_TargetBuffersOriginatingRT, 0,
                                 kCubeFaceUnknown, 0, kRTActiveKeepViewport);
    }
    return IsBackBufferSurface(bound);
}

void Camera::OnRenderTextureDestroyed(RenderTexture* texture)
{
    // Compares instance IDs, so the stored reference need not be resolved to a texture that is on
    // its way out.
    if (texture == nullptr || texture->GetInstanceID() != m_State.m_TargetTexture.GetInstanceID())
        return;
    SetTargetTexture(nullptr);
    DebugStringToFile("Releasing render texture that is set as Camera.targetTexture!", 0, __FILE__, __LINE__, 1, GetInstanceID());
}

// Runs when a surface goes away, which can happen while its texture object lives on. The camera
// drops its handles and pointers, but m_TargetTexture stays, so ApplyRenderTexture can create the
// surfaces again and fetch new handles.
void Camera::OnRenderSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture)
{
    CopiableState& s = m_State;
    const bool isTarget = texture != nullptr && texture->GetInstanceID() == s.m_TargetTexture.GetInstanceID();
    bool isOurSurface = surface.IsValid() && surface.object == s.m_TargetDepthBuffer.object;
    for (int i = 0; i < s.m_TargetColorBufferCount && i < 8; ++i)
        isOurSurface = isOurSurface || (surface.IsValid() && surface.object == s.m_TargetColorBuffers[i].object);
    if (isTarget || isOurSurface)
    {
        // One lost surface resets the whole set, including slots whose surfaces did not match, so
        // what remains is a single empty colour buffer that stands for the screen.
        s.m_TargetColorBuffers[0] = RenderSurfaceHandle();
        s.m_TargetDepthBuffer = RenderSurfaceHandle();
        s.m_TargetColorBufferCount = 1;
        ForgetScreenProjection();
        // No pointer to the texture may outlive its surfaces.
        for (int i = 0; i < 8; ++i)
        {
            if (s.m_TargetBuffersOriginatingRT[i] == texture)
                s.m_TargetBuffersOriginatingRT[i] = nullptr;
            if (i > 0)
                s.m_TargetColorBuffers[i] = RenderSurfaceHandle();
        }
        if (m_CurrentTargetTexture == texture)
            m_CurrentTargetTexture = nullptr;
    }
    // Reported for loose buffers alone; a target texture may release its surfaces and get them
    // back later.
    if (isOurSurface && GetTargetTexture() == nullptr)
        DebugStringToFile("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!",
                          0, __FILE__, __LINE__, 1, GetInstanceID());
}

// ---- clearing and rendering ----------------------------------------------------------------------

Material* Camera::GetSkyboxMaterial() const
{
    // An enabled Skybox component with a material wins; a disabled or empty one falls through to
    // the lighting services. A null result makes ClearNoSkybox treat the skybox mode as a plain
    // colour clear.
    if (const GameObject* go = GetGameObjectPtr())
        if (const Skybox* skybox = go->QueryComponent<Skybox>())
            if (skybox->GetEnabled() && skybox->GetMaterial() != nullptr)
                return skybox->GetMaterial();
    const CameraLightingServices* lighting = GetCameraLightingServices();
    if (lighting != nullptr && lighting->getSkyboxMaterial != nullptr)
        return lighting->getSkyboxMaterial();
    return nullptr;
}

void Camera::RenderSkybox()
{
    if (m_State.m_ClearFlags != kClearSkybox)
        return;
    Material* material = GetSkyboxMaterial();
    // Without a material the events before and after the skybox are not fired either.
    if (material == nullptr || g_SharedPassContext == nullptr)
        return;
    {
        // The inner scope ends the first queue's life before the skybox is drawn, and the events
        // after it get a queue of their own.
        RenderNodeQueue queue(kMemTempJobAlloc);
        PrepareRenderEventCB(kCameraEventBeforeSkybox, *g_SharedPassContext, queue);
        InvokeRenderEventCB(kCameraEventBeforeSkybox, *g_SharedPassContext, queue);
    }
    Skybox::RenderSkybox(material, *this);
    RenderNodeQueue queue(kMemTempJobAlloc);
    PrepareRenderEventCB(kCameraEventAfterSkybox, *g_SharedPassContext, queue);
    InvokeRenderEventCB(kCameraEventAfterSkybox, *g_SharedPassContext, queue);
}

// Clears what the coming skybox will not cover. The scissor and the clear act on whatever target
// is bound, so ApplyRenderTexture has to come first.
void Camera::ClearNoSkybox(bool colorOnly)
{
    const bool hasSkybox = GetSkyboxMaterial() != nullptr;
    const unsigned mode = m_State.m_ClearFlags;
    if (mode == kClearDontClear)
        return;
    ColorRGBAf color(0, 0, 0, 0);
    if (mode != kClearSkybox || !hasSkybox)
    {
        color = m_State.m_BackGroundColor;
        // The background colour is kept in gamma space and converted just for the clear, so
        // m_BackGroundColor itself stays unchanged.
        if (GetActiveColorSpace() == kLinearColorSpace)
            color = GammaToLinearSpace(color);
    }
    // Skybox mode with a material gives 6, depth and stencil alone; without a material it counts
    // as a colour clear and gives 7. With colorOnly, 7 becomes 1 and 6 becomes 0, which leaves
    // nothing to do.
    unsigned flags = kClearColorBeforeSkybox ? kClearAll : kClearDepthStencil;
    if (mode == kClearDepthOnly)
        flags = kClearDepthStencil;
    else if (!(mode == kClearSkybox && hasSkybox))
        flags = kClearAll;
    if (colorOnly)
        flags &= ~(unsigned)kClearDepthStencil;
    if (flags == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // The scissor keeps the clear inside this camera's rectangle, so cameras sharing a target do
    // not wipe each other's parts. It is switched off afterwards so that later drawing is not cut.
    device.SetScissorRect(RectfToRectInt(GetRenderRectangle()));
    GraphicsHelper::Clear(flags, color, 1.0f, 0, *g_SharedPassContext);
    device.DisableScissor();
}

// ---- stored form ---------------------------------------------------------------------------------

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    // The names, spaces included, and the order of these calls are the stored layout, so renaming
    // a field needs a conversion like the one registered in InitializeClass. Matrices and the
    // aspect are not stored; AwakeFromLoad marks the matrices dirty and works out the implicit
    // aspect.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    CopiableState& s = m_State;
    // A read may change the viewport and target under the kept projection.
    ForgetScreenProjection();
    transfer.Transfer(s.m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(s.m_BackGroundColor, "m_BackGroundColor");
    // The wrapper holds a reference, so reading through this local writes straight into the
    // camera's state, as it does for the culling mask below.
    CameraRectField viewport = {s.m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(s.m_NearClipPlane, "near clip plane");
    transfer.Transfer(s.m_FarClipPlane, "far clip plane");
    transfer.Transfer(s.m_FieldOfView, "field of view", kCameraAnimatableFlag);
    transfer.Transfer(s.m_Orthographic, "orthographic");
    // Pads after the single-byte flag so that the next float starts aligned. The padding is part
    // of the layout, so a new flag belongs before this call.
    transfer.Align();
    transfer.Transfer(s.m_OrthographicSize, "orthographic size");
    transfer.Transfer(s.m_Depth, "m_Depth");
    CameraCullingMaskField mask = {s.m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(s.m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(s.m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(s.m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(s.m_TargetEye, "m_TargetEye");
    transfer.Transfer(s.m_HDR, "m_HDR");
    transfer.Transfer(s.m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(s.m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(s.m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(s.m_StereoMirrorMode, "m_StereoMirrorMode");
}

void RegisterClass_Camera()
{
    // Registers InitializeClass and CleanupClass as a pair, so that the destroy refusal installed
    // by the first is taken out by the second.
    RegisterInitializeClassCallback(Camera::GetClassIDStatic(), &Camera::RegisterClass, &Camera::InitializeClass, nullptr,
                                    &Camera::CleanupClass);
}
