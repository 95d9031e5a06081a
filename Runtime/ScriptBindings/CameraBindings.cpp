// The camera export: OstraEngine.Camera over the Camera component, the render manager's camera lists,
// on-demand renders, command-buffer events, the mouse-event ray casts into the physics modules and the
// oblique projection.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// These wrappers turn script arguments into native objects. Rows call GetReference where they
// cannot work without the object, and GetPtr where null has a meaning or gets its own error
// message.
typedef ReadOnlyScriptingObjectOfType<Camera> CameraArg;
typedef ReadOnlyScriptingObjectOfType<Shader> CameraShaderArg;
typedef ReadOnlyScriptingObjectOfType<RenderTexture> CameraRenderTextureArg;
typedef ReadOnlyScriptingObjectOfType<Cubemap> CameraCubemapArg;
typedef ReadOnlyScriptingObjectOfType<GameObject> CameraGameObjectArg;
// A command buffer is a script object with a native pointer in a field, not an engine object with
// an instance ID. GetCommandBuffers fills that field itself through SetPtr.
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> CameraCommandBufferArg;

// Bit 2, value 4. PrepareMouseRay takes it out of the mask, whatever the camera's own masks say.
const int kIgnoreRaycastLayerBit = 1 << 2;

// The first step of nearly every instance row. Rows that have more arguments to check keep the
// result in a local, so the camera is resolved before the other arguments are looked at.
Camera& CameraOf(MonoObject* self)
{
    return CameraArg(self).GetReference();
}

// The camera events a context holds; others would silently lose a buffer.
void CheckCameraEvent(int event)
{
    // The event is used as an index into per-event lists, so both ends are tested; a negative
    // number from a script's cast would otherwise get through. The message gives the last valid
    // event, one below the count.
    if (event < 0 || event >= kRenderCameraEventCount)
        Scripting::RaiseArgumentException("Invalid camera event %d: a camera has events 0 to %d", event,
                                          kRenderCameraEventCount - 1);
}

// Reports a mistake in the log without raising an exception, so the script goes on after the call.
// Rows that use it must return by themselves and leave the camera as it was. The instance ID ties
// the message to the camera.
void LogCameraError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// A buffer kept by a script past its render texture's release names a freed surface.
const char* const kReleasedTargetBufferError =
    "Camera.SetTargetBuffers called with a RenderBuffer whose RenderTexture was released; the camera's targets are unchanged.";

// Unlike a plain sign, 0 stays 0. The oblique projection needs this: a plane that does not lean
// along an axis takes the middle of that axis rather than a side.
float SignOrZero(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// ---- plain rows

float Camera_Get_Custom_PropFieldOfView(MonoObject* self) { return CameraOf(self).GetFov(); }
// The plain setters pass the script's value on as it is and do no range check of their own.
void Camera_Set_Custom_PropFieldOfView(MonoObject* self, float value) { CameraOf(self).SetFov(value); }
float Camera_Get_Custom_PropNearClipPlane(MonoObject* self) { return CameraOf(self).GetNear(); }
void Camera_Set_Custom_PropNearClipPlane(MonoObject* self, float value) { CameraOf(self).SetNear(value); }
float Camera_Get_Custom_PropFarClipPlane(MonoObject* self) { return CameraOf(self).GetFar(); }
void Camera_Set_Custom_PropFarClipPlane(MonoObject* self, float value) { CameraOf(self).SetFar(value); }
// The path as it is set on the camera; the row for the actual path, two below, calculates it
// instead.
int Camera_Get_Custom_PropRenderingPath(MonoObject* self) { return CameraOf(self).GetRenderingPath(); }
void Camera_Set_Custom_PropRenderingPath(MonoObject* self, int value) { CameraOf(self).SetRenderingPath(value); }
// Calculated on each call, so it can differ from the value the setter was given.
int Camera_Get_Custom_PropActualRenderingPath(MonoObject* self) { return CameraOf(self).CalculateRenderingPath(); }
// Also a calculated answer, not the stored switch: a script that sets hdr to true may still read
// false.
MonoBoolean Camera_Get_Custom_PropHdr(MonoObject* self) { return CameraOf(self).CalculateUsingHDR(); }
// A managed boolean arrives as a byte-sized value, so this and the other boolean setters compare
// it with 0 to get a C++ bool.
void Camera_Set_Custom_PropHdr(MonoObject* self, MonoBoolean value) { CameraOf(self).SetHDR(value != 0); }
MonoArray* Camera_CUSTOM_GetHDRWarnings(MonoObject* self)
{
    // Taken as a local copy, so the list cannot change between sizing the array and filling it. A
    // camera without warnings gives an array of length 0, not null.
    const std::vector<std::string> warnings = CameraOf(self).GetHDRWarnings();
    MonoArray* result = scripting_array_new(GraphicsBindingSupport::StringClass(), sizeof(MonoString*), warnings.size());
    // Strings are references, so they are stored one at a time through the element setter. The
    // block copy in NewPlainArray is meant for plain values only.
    for (size_t i = 0; i < warnings.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(result, i, (MonoObject*)MonoStringNew(warnings[i]));
    return result;
}
float Camera_Get_Custom_PropOrthographicSize(MonoObject* self) { return CameraOf(self).GetOrthographicSize(); }
void Camera_Set_Custom_PropOrthographicSize(MonoObject* self, float value) { CameraOf(self).SetOrthographicSize(value); }
MonoBoolean Camera_Get_Custom_PropOrthographic(MonoObject* self) { return CameraOf(self).GetOrthographic(); }
void Camera_Set_Custom_PropOrthographic(MonoObject* self, MonoBoolean value) { CameraOf(self).SetOrthographic(value != 0); }
int Camera_Get_Custom_PropOpaqueSortMode(MonoObject* self) { return CameraOf(self).GetOpaqueSortMode(); }
void Camera_Set_Custom_PropOpaqueSortMode(MonoObject* self, int value) { CameraOf(self).SetOpaqueSortMode(value); }
int Camera_Get_Custom_PropTransparencySortMode(MonoObject* self) { return CameraOf(self).GetTransparencySortMode(); }
void Camera_Set_Custom_PropTransparencySortMode(MonoObject* self, int value) { CameraOf(self).SetTransparencySortMode(value); }
float Camera_Get_Custom_PropDepth(MonoObject* self) { return CameraOf(self).GetDepth(); }
void Camera_Set_Custom_PropDepth(MonoObject* self, float value) { CameraOf(self).SetDepth(value); }
float Camera_Get_Custom_PropAspect(MonoObject* self) { return CameraOf(self).GetAspect(); }
void Camera_Set_Custom_PropAspect(MonoObject* self, float value) { CameraOf(self).SetAspect(value); }
// Scripts have the mask as a signed int, while the camera keeps 32 unsigned bits. The casts keep
// the bits: -1 from a script is 0xFFFFFFFF, all 32 layers, and a mask with layer 31 reads back as
// a negative number.
int Camera_Get_Custom_PropCullingMask(MonoObject* self) { return (int)CameraOf(self).GetCullingMask(); }
void Camera_Set_Custom_PropCullingMask(MonoObject* self, int value) { CameraOf(self).SetCullingMask((uint32_t)value); }
// A static property, so no script object is passed. The value is the highest layer that fits in a
// 32-bit mask.
int Camera_Get_Custom_PropPreviewCullingLayer() { return 31; }
// This mask does not stand alone: the mouse ray casts combine it with the culling mask, so a layer
// has to be in both.
int Camera_Get_Custom_PropEventMask(MonoObject* self) { return (int)CameraOf(self).GetEventMask(); }
void Camera_Set_Custom_PropEventMask(MonoObject* self, int value) { CameraOf(self).SetEventMask((uint32_t)value); }
// Structs are not returned by value. In this and the other INTERNAL rows the caller passes the
// address of a slot to fill, or of the value to read, and the row dereferences it without a test.
void Camera_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value) { *value = CameraOf(self).GetBackgroundColor(); }
void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* value) { CameraOf(self).SetBackgroundColor(*value); }
void Camera_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value) { *value = CameraOf(self).GetNormalizedViewportRect(); }
void Camera_CUSTOM_INTERNAL_set_rect(MonoObject* self, const Rectf* value) { CameraOf(self).SetNormalizedViewportRect(*value); }
// Reading and writing use different members of the camera than the rect rows do, so the two pairs
// are not interchangeable.
void Camera_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value) { *value = CameraOf(self).GetCameraRect(true); }
void Camera_CUSTOM_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* value) { CameraOf(self).SetScreenViewportRect(*value); }
MonoObject* Camera_Get_Custom_PropTargetTexture(MonoObject* self) { return Scripting::ScriptingWrapperFor(CameraOf(self).GetTargetTexture()); }
void Camera_Set_Custom_PropTargetTexture(MonoObject* self, MonoObject* value)
{
    // A null value is passed on as a null texture rather than refused, which is how a script takes
    // a target away.
    Camera& camera = CameraOf(self);
    camera.SetTargetTexture(CameraRenderTextureArg(value).GetPtr());
}
void Camera_CUSTOM_SetTargetBuffersImpl(MonoObject* self, const void* color, const void* depth)
{
    // Both buffers are read and checked before the camera is touched, so the targets change
    // together or not at all. A null color or depth address reads as the empty buffer and is not
    // an error.
    Camera& camera = CameraOf(self);
    // Must start at false, as the reader only ever sets it. One flag serves both reads, so either
    // buffer can stop the call.
    bool stale = false;
    const ScriptingRenderBuffer colorBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(color, &stale);
    const ScriptingRenderBuffer depthBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(depth, &stale);
    if (stale)
    {
        // A stale buffer has already been read with a null surface. Passing it on would look like
        // an empty buffer, so the call stops here with an error instead.
        LogCameraError(kReleasedTargetBufferError, camera.GetInstanceID());
        return;
    }
    // One color buffer, given by address. The pointers lead to locals and are valid only during
    // the call.
    camera.SetTargetBuffersScript(1, &colorBuffer, &depthBuffer);
}
// The form for several color targets. It follows the same steps as the single form, with a count
// check first because the buffers go into an array of fixed size.
void Camera_CUSTOM_SetTargetBuffersMRTImpl(MonoObject* self, MonoArray* colors, const void* depth)
{
    Camera& camera = CameraOf(self);
    const size_t count = GraphicsBindingSupport::ArrayLength(colors);
    // The upper limit protects the local array below, which has exactly kMaxScriptRenderBuffers
    // entries. An empty array is refused as well, since at least one color buffer is needed.
    if (count < 1 || count > kMaxScriptRenderBuffers)
    {
        LogCameraError("Invalid color buffer count for SetTargetBuffers", camera.GetInstanceID());
        return;
    }
    // Entries from count upwards keep their default and are not used, because the count is passed
    // along with the array.
    ScriptingRenderBuffer colorBuffers[kMaxScriptRenderBuffers];
    bool stale = false;
    // The loop does not stop at the first stale element. The flag stays set, so a single check
    // after the depth buffer covers all of them.
    for (size_t i = 0; i < count; ++i)
        colorBuffers[i] = GraphicsBindingSupport::ReadScriptRenderBufferElement(colors, i, &stale);
    const ScriptingRenderBuffer depthBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(depth, &stale);
    if (stale)
    {
        LogCameraError(kReleasedTargetBufferError, camera.GetInstanceID());
        return;
    }
    camera.SetTargetBuffersScript((int)count, colorBuffers, &depthBuffer);
}
// Width and height both come from the integer viewport rectangle, so scripts get whole pixels and
// the two rows agree with each other.
int Camera_Get_Custom_PropPixelWidth(MonoObject* self) { return CameraOf(self).GetScreenViewportRectInt().width; }
int Camera_Get_Custom_PropPixelHeight(MonoObject* self) { return CameraOf(self).GetScreenViewportRectInt().height; }
// Read only for scripts: the setter exists just for the opposite direction, world to camera.
void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* value) { *value = CameraOf(self).GetCameraToWorldMatrix(); }
void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value) { *value = CameraOf(self).GetWorldToCameraMatrix(); }
void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f* value) { CameraOf(self).SetWorldToCameraMatrix(*value); }
// The counterpart of the setter above. A matrix given by a script is taken back through this row,
// not by setting some special matrix value.
void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self) { CameraOf(self).ResetWorldToCameraMatrix(); }
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* value) { *value = CameraOf(self).GetProjectionMatrix(); }
void Camera_CUSTOM_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f* value) { CameraOf(self).SetProjectionMatrix(*value); }
// Kept apart from the projection matrix, with its own getter and setter. The reset row below names
// only the projection matrix.
void Camera_CUSTOM_INTERNAL_get_nonJitteredProjectionMatrix(MonoObject* self, Matrix4x4f* value) { *value = CameraOf(self).GetNonJitteredProjectionMatrix(); }
void Camera_CUSTOM_INTERNAL_set_nonJitteredProjectionMatrix(MonoObject* self, const Matrix4x4f* value) { CameraOf(self).SetNonJitteredProjectionMatrix(*value); }
void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self) { CameraOf(self).ResetProjectionMatrix(); }
void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(MonoObject* self) { CameraOf(self).ResetAspect(); }
void Camera_CUSTOM_INTERNAL_CALL_ResetFieldOfView(MonoObject* self) { CameraOf(self).ResetFieldOfView(); }
void Camera_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = CameraOf(self).GetVelocity(); }
// The flags cross as a signed int and are cast in both directions without a check.
int Camera_Get_Custom_PropClearFlags(MonoObject* self) { return (int)CameraOf(self).GetClearFlags(); }
void Camera_Set_Custom_PropClearFlags(MonoObject* self, int value) { CameraOf(self).SetClearFlags((unsigned)value); }
MonoBoolean Camera_Get_Custom_PropStereoEnabled(MonoObject* self) { return CameraOf(self).GetStereoEnabled(); }
float Camera_Get_Custom_PropStereoSeparation(MonoObject* self) { return CameraOf(self).GetStereoSeparation(); }
void Camera_Set_Custom_PropStereoSeparation(MonoObject* self, float value) { CameraOf(self).SetStereoSeparation(value); }
float Camera_Get_Custom_PropStereoConvergence(MonoObject* self) { return CameraOf(self).GetStereoConvergence(); }
void Camera_Set_Custom_PropStereoConvergence(MonoObject* self, float value) { CameraOf(self).SetStereoConvergence(value); }
int Camera_Get_Custom_PropCameraType(MonoObject* self) { return CameraOf(self).GetCameraType(); }
void Camera_Set_Custom_PropCameraType(MonoObject* self, int value) { CameraOf(self).SetCameraType(value); }
MonoBoolean Camera_Get_Custom_PropStereoMirrorMode(MonoObject* self) { return CameraOf(self).GetStereoMirrorMode(); }
void Camera_Set_Custom_PropStereoMirrorMode(MonoObject* self, MonoBoolean value) { CameraOf(self).SetStereoMirrorMode(value != 0); }
int Camera_Get_Custom_PropStereoTargetEye(MonoObject* self) { return CameraOf(self).GetTargetEye(); }
void Camera_Set_Custom_PropStereoTargetEye(MonoObject* self, int value) { CameraOf(self).SetTargetEye(value); }
// A camera has two eyes; another index would read or write past the per-eye matrices.
Camera& CameraWithEye(MonoObject* self, int eye)
{
    // The camera is resolved first, then the eye is checked, so each row that names an eye needs
    // only this one call before its access.
    Camera& camera = CameraOf(self);
    if (eye != 0 && eye != 1)
        Scripting::RaiseArgumentException("Invalid stereoscopic eye %d: a camera has eyes 0 and 1", eye);
    return camera;
}
// The eye is checked before the matrix is fetched, so a bad index raises and leaves the caller's
// slot unwritten. The other three matrix rows for single eyes depend on the same order.
void Camera_CUSTOM_INTERNAL_CALL_GetStereoViewMatrix(MonoObject* self, int eye, Matrix4x4f* value) { *value = CameraWithEye(self, eye).GetStereoViewMatrix(eye); }
void Camera_CUSTOM_INTERNAL_CALL_SetStereoViewMatrix(MonoObject* self, int eye, const Matrix4x4f* value) { CameraWithEye(self, eye).SetStereoViewMatrix(eye, *value); }
// Takes no eye and so needs only CameraOf: there is no index to check.
void Camera_CUSTOM_ResetStereoViewMatrices(MonoObject* self) { CameraOf(self).ResetStereoViewMatrices(); }
void Camera_CUSTOM_INTERNAL_CALL_GetStereoProjectionMatrix(MonoObject* self, int eye, Matrix4x4f* value) { *value = CameraWithEye(self, eye).GetStereoProjectionMatrix(eye); }
void Camera_CUSTOM_INTERNAL_CALL_SetStereoProjectionMatrix(MonoObject* self, int eye, const Matrix4x4f* value) { CameraWithEye(self, eye).SetStereoProjectionMatrix(eye, *value); }
void Camera_CUSTOM_ResetStereoProjectionMatrices(MonoObject* self) { CameraOf(self).ResetStereoProjectionMatrices(); }
int Camera_Get_Custom_PropTargetDisplay(MonoObject* self) { return CameraOf(self).GetTargetDisplay(); }
void Camera_Set_Custom_PropTargetDisplay(MonoObject* self, int value) { CameraOf(self).SetTargetDisplay(value); }

// ---- conversions

void Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = CameraOf(self).WorldToScreenPoint(*p); }
// The point conversions hand over all three components and write the result into the caller's
// slot. They differ only in the camera member called.
void Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = CameraOf(self).WorldToViewportPoint(*p); }
void Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = CameraOf(self).ViewportToWorldPoint(*p); }
void Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = CameraOf(self).ScreenToWorldPoint(*p); }
void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = CameraOf(self).ScreenToViewportPoint(*p); }
void Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = CameraOf(self).ViewportToScreenPoint(*p); }
// A ray needs only a place on the viewport, so z is dropped: (0.5, 0.25, 7) and (0.5, 0.25, 0)
// give the same ray.
void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* p, Ray* value) { *value = CameraOf(self).ViewportPointToRay(Vector2f(p->x, p->y)); }
// The same for screen coordinates; z is ignored here too.
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* p, Ray* value) { *value = CameraOf(self).ScreenPointToRay(Vector2f(p->x, p->y)); }

// ---- the camera lists

MonoObject* Camera_Get_Custom_PropMain()
{
    // Static, so there is no script object. Whatever camera the search finds is wrapped, and a
    // null result is passed on as null.
    return Scripting::ScriptingWrapperFor(FindMainCamera());
}
MonoObject* Camera_Get_Custom_PropCurrent()
{
    // Asks for the manager by pointer, so a script that reads this while there is no render
    // manager gets a null camera instead of a failure.
    RenderManager* manager = GetRenderManagerPtr();
    return Scripting::ScriptingWrapperFor(manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr);
}
// The total of both lists, and 0 without a manager. The array rows use this one function for the
// size of a new array, for the length check and for the returned count, so these agree: 2
// on-screen and 1 off-screen camera give 3.
int CameraCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? (int)(manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size()) : 0;
}
int Camera_Get_Custom_PropAllCamerasCount()
{
    return CameraCount();
}
// On-screen cameras, then off-screen ones, each in depth order; the rest of the array null.
int FillCameraArray(MonoArray* cameras)
{
    // The array may be longer or shorter than the number of cameras; the length limits what is
    // written. With length 5 and 3 cameras, elements 0 to 2 get cameras, 3 and 4 get null, and 3
    // is returned.
    const size_t length = GraphicsBindingSupport::ArrayLength(cameras);
    // Shared by both lists and by the clearing loop, so the off-screen cameras follow directly
    // after the on-screen ones.
    size_t index = 0;
    // Without a manager the filling is skipped, but the clearing below still runs over the whole
    // array.
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // The bound is tested for each camera, so extra ones are skipped and nothing is written
        // past the end. Each entry is a PPtr and is resolved by the cast before it is wrapped.
        for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
            for (const PPtr<Camera>& camera : *list)
                if (index < length)
                    Scripting::SetScriptingArrayObjectElementImpl(cameras, index++, Scripting::ScriptingWrapperFor((Camera*)camera));
    }
    // A script may use the same array every frame. Without this, cameras from an earlier and
    // longer fill would remain at the end and be kept alive as references.
    for (; index < length; ++index)
        Scripting::SetScriptingArrayObjectElementImpl(cameras, index, nullptr);
    // The number of cameras that exist, which is not the number written when the array was too
    // short.
    return CameraCount();
}
MonoArray* Camera_Get_Custom_PropAllCameras()
{
    // Sized from the count just before filling, so normally no element is left to clear. Scripts
    // get a new array on each read.
    MonoArray* result = GraphicsBindingSupport::NewObjectArray(Camera::GetClassIDStatic(), (size_t)CameraCount());
    FillCameraArray(result);
    return result;
}
int Camera_CUSTOM_GetAllCameras(MonoArray* cameras)
{
    // Checked before the length, so that a null array is reported as null and not as too small.
    if (cameras == nullptr)
        Scripting::RaiseNullException("cameras");
    // A larger array is accepted and its rest set to null; only a shorter one is refused. For 3
    // cameras, length 2 raises and length 4 works. Nothing has been written when this raises.
    if (GraphicsBindingSupport::ArrayLength(cameras) < (size_t)CameraCount())
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. "
                                          "Use Camera.allCamerasCount to get the needed size.");
    return FillCameraArray(cameras);
}

// ---- rendering on demand

void Camera_CUSTOM_Render(MonoObject* self)
{
    // No shader and an empty tag, so nothing is replaced. The render happens inside this call and
    // not with the next frame.
    CameraOf(self).StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, std::string());
}
void Camera_CUSTOM_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    // Renders once, at once, with the given shader. The shader is passed on as an argument and not
    // set on the camera, unlike in SetReplacementShader below. A null shader makes this the same
    // call as Render except for the tag.
    Camera& camera = CameraOf(self);
    camera.StandaloneRender(Camera::kRenderFlagBindTarget, CameraShaderArg(shader).GetPtr(),
                            scripting_cpp_string_for(replacementTag));
}
void Camera_CUSTOM_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    // Renders nothing: it hands the shader and tag to the camera, and ResetReplacementShader takes
    // them back.
    Camera& camera = CameraOf(self);
    camera.SetReplacementShader(CameraShaderArg(shader).GetPtr(), scripting_cpp_string_for(replacementTag));
}
void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(MonoObject* self) { CameraOf(self).ResetReplacementShader(); }
MonoBoolean Camera_Get_Custom_PropUseOcclusionCulling(MonoObject* self) { return CameraOf(self).GetOcclusionCulling(); }
void Camera_Set_Custom_PropUseOcclusionCulling(MonoObject* self, MonoBoolean value) { CameraOf(self).SetOcclusionCulling(value != 0); }
void Camera_CUSTOM_INTERNAL_get_cullingMatrix(MonoObject* self, Matrix4x4f* value) { *value = CameraOf(self).GetCullingMatrix(); }
void Camera_CUSTOM_INTERNAL_set_cullingMatrix(MonoObject* self, const Matrix4x4f* value) { CameraOf(self).SetCullingMatrix(*value); }
void Camera_CUSTOM_INTERNAL_CALL_ResetCullingMatrix(MonoObject* self) { CameraOf(self).ResetCullingMatrix(); }
void Camera_CUSTOM_RenderDontRestore(MonoObject* self)
{
    // Differs from Render by one more flag, which asks for the device state to be kept. Render
    // leaves the flag out.
    CameraOf(self).StandaloneRender(Camera::kRenderFlagBindTarget | Camera::kRenderFlagKeepDeviceState, nullptr, std::string());
}
void Camera_CUSTOM_SetupCurrent(MonoObject* camera)
{
    // A static member, so null is a normal argument: it means that no camera shall be current. The
    // two cases share no steps, hence the early return.
    if (Camera* target = CameraArg(camera).GetPtr())
    {
        // Sets the camera up in the shared pass context without rendering it, so that drawing
        // which follows in the script uses this camera.
        target->StandaloneSetup(*g_SharedPassContext);
        return;
    }
    // The manager may be missing, in which case there is no current camera to clear.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(nullptr);
    // Runs with or without a manager. A null target makes the screen active again, so later
    // drawing does not end up in a texture left over from another camera.
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
}
// The common part of the two cubemap rows. They differ only in the script type of the target, and
// both types are passed on as a Texture.
MonoBoolean RenderToCubemap(MonoObject* self, Texture* texture, int faceMask)
{
    Camera& camera = CameraOf(self);
    // A null target is logged and answered with false, without an exception, so scripts have to
    // look at the result.
    if (texture == nullptr)
    {
        LogCameraError("Cubemap must not be null", camera.GetInstanceID());
        return false;
    }
    // The face mask goes on unchecked, and the result of the render is what the script gets.
    return camera.StandaloneRenderToCubemap(texture, faceMask, nullptr, nullptr);
}
MonoBoolean Camera_CUSTOM_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* renderTexture, int faceMask)
{
    // GetPtr and not GetReference, so that a null target reaches the shared error message.
    return RenderToCubemap(self, CameraRenderTextureArg(renderTexture).GetPtr(), faceMask);
}
MonoBoolean Camera_CUSTOM_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    return RenderToCubemap(self, CameraCubemapArg(cubemap).GetPtr(), faceMask);
}
MonoArray* Camera_Get_Custom_PropLayerCullDistances(MonoObject* self)
{
    Camera& camera = CameraOf(self);
    // One distance for each of the 32 layers of the culling mask, with the layer number as the
    // index.
    float distances[32];
    for (int i = 0; i < 32; ++i)
        distances[i] = camera.GetLayerCullDistance(i);
    // Scripts get a copy. Changing an element of it does nothing to the camera until the whole
    // array is assigned back.
    return GraphicsBindingSupport::NewPlainArray(GraphicsBindingSupport::SingleClass(), sizeof(float), 32, distances);
}
void Camera_Set_Custom_PropLayerCullDistances(MonoObject* self, MonoArray* distances)
{
    // The camera is resolved, then null is refused, then the length is checked, and only then are
    // the floats read.
    Camera& camera = CameraOf(self);
    if (distances == nullptr)
        Scripting::RaiseNullException("distances");
    // The length must be exact because the camera gets a bare pointer without a count. With 31
    // elements it would read past the end of the script's array.
    if (GraphicsBindingSupport::ArrayLength(distances) != 32)
        Scripting::RaiseMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    // Points straight into the managed array, so no copy is made on this side.
    camera.SetLayerCullDistances(GraphicsBindingSupport::ArrayData<float>(distances));
}
MonoBoolean Camera_Get_Custom_PropLayerCullSpherical(MonoObject* self) { return CameraOf(self).GetLayerCullSpherical(); }
void Camera_Set_Custom_PropLayerCullSpherical(MonoObject* self, MonoBoolean value) { CameraOf(self).SetLayerCullSpherical(value != 0); }
void Camera_CUSTOM_CopyFrom(MonoObject* self, MonoObject* other)
{
    // The order matters for the message: the error about a missing source is logged with the ID of
    // the camera that should have received the copy.
    Camera& camera = CameraOf(self);
    Camera* source = CameraArg(other).GetPtr();
    // Unlike the target texture, a missing source has no meaning here, so nothing is copied and
    // the camera keeps its settings.
    if (source == nullptr)
    {
        LogCameraError("Camera to copy from must not be null", camera.GetInstanceID());
        return;
    }
    camera.CopyFrom(*source);
}
int Camera_Get_Custom_PropDepthTextureMode(MonoObject* self) { return (int)CameraOf(self).GetDepthTextureMode(); }
void Camera_Set_Custom_PropDepthTextureMode(MonoObject* self, int value) { CameraOf(self).SetDepthTextureMode((unsigned)value); }
MonoBoolean Camera_Get_Custom_PropClearStencilAfterLightingPass(MonoObject* self) { return CameraOf(self).GetClearStencilAfterLightingPass(); }
void Camera_Set_Custom_PropClearStencilAfterLightingPass(MonoObject* self, MonoBoolean value) { CameraOf(self).SetClearStencilAfterLightingPass(value != 0); }
// The managed member passes the game object; every object passes the filter.
MonoBoolean Camera_CUSTOM_IsFiltered(MonoObject*, MonoObject*) { return true; }

// ---- command buffers

void Camera_CUSTOM_AddCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    // Camera, buffer and event are all resolved or checked before the context is touched, so a bad
    // argument leaves the lists as they were.
    Camera& camera = CameraOf(self);
    RenderingCommandBuffer& native = CameraCommandBufferArg(buffer).GetReference();
    CheckCameraEvent(event);
    // The context gets the native buffer, not the script object around it.
    camera.GetRenderEventsContext().AddCommandBuffer(event, &native);
}
void Camera_CUSTOM_RemoveCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    // Takes the same three steps in the same order as adding.
    Camera& camera = CameraOf(self);
    RenderingCommandBuffer& native = CameraCommandBufferArg(buffer).GetReference();
    CheckCameraEvent(event);
    // The buffer is named by its native address. Any script object around the same buffer will do,
    // such as one returned by GetCommandBuffers.
    camera.GetRenderEventsContext().RemoveCommandBuffer(event, &native);
}
// Clears the list of one event; the row after it clears all events and so has no event to check.
void Camera_CUSTOM_RemoveCommandBuffers(MonoObject* self, int event)
{
    Camera& camera = CameraOf(self);
    CheckCameraEvent(event);
    camera.GetRenderEventsContext().RemoveCommandBuffers(event);
}
void Camera_CUSTOM_RemoveAllCommandBuffers(MonoObject* self) { CameraOf(self).GetRenderEventsContext().RemoveAllCommandBuffers(); }
// Each element is a new script object holding one more reference to its buffer.
MonoArray* Camera_CUSTOM_GetCommandBuffers(MonoObject* self, int event)
{
    // The event is checked before it selects a list. The list is then used by reference, not
    // copied, and is only read while the result is built.
    Camera& camera = CameraOf(self);
    CheckCameraEvent(event);
    const RenderEventsContext::CommandBufferList& buffers = camera.GetRenderEventsContext().GetCommandBuffers(event);
    MonoClass* bufferClass = GetCoreScriptingClasses().commandBuffer;
    // Checked before anything is allocated or any reference is added, so this exit has nothing to
    // undo.
    if (bufferClass == nullptr)
        Scripting::RaiseMonoException("The engine assembly has no command buffer class");
    // An event without buffers gives an array of length 0, not null.
    MonoArray* result = scripting_array_new(bufferClass, sizeof(MonoObject*), buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        MonoObject* element = scripting_object_new(bufferClass);
        // The new script object will hold the pointer for as long as a script keeps it, so it
        // needs a reference of its own. Without this, disposing of the script object would give up
        // the reference that belongs to the camera's list.
        buffers[i]->AddRef();
        // Set only after the reference has been added, so the object never holds a pointer it has
        // no share in.
        CameraCommandBufferArg(element).SetPtr(buffers[i]);
        Scripting::SetScriptingArrayObjectElementImpl(result, i, element);
    }
    return result;
}
int Camera_Get_Custom_PropCommandBufferCount(MonoObject* self) { return CameraOf(self).GetRenderEventsContext().GetCommandBufferCount(); }

// ---- mouse-event ray casts

// The ray normalised and the camera's event layers (never the layer that ignores ray casts); false
// when the cast cannot hit anything.
bool PrepareMouseRay(const Camera& camera, const Ray& in, float distance, Ray& out, int& mask)
{
    // The limit is the float epsilon: zero, negative and vanishing distances are turned away
    // before any work is done.
    if (distance < 1.1920929e-07f)
        return false;
    // The caller's distance is meant along a direction of length 1, so the direction is scaled:
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The distance itself is not changed.
    const float length = Magnitude(in.m_Direction);
    // Keeps the division below from running on a direction that is zero or nearly so.
    if (length <= Vector3f::epsilon)
        return false;
    out = Ray(in.m_Origin, in.m_Direction / length);
    // A layer must be both drawn by the camera and open to events. A culling mask of 23 and an
    // event mask of 7 leave 7; taking out bit 2 gives 3, layers 0 and 1.
    mask = (int)(camera.GetCullingMask() & camera.GetEventMask()) & ~kIgnoreRaycastLayerBit;
    return true;
}
// The unnamed int is part of the row's signature but is not used: the layers come from the
// camera's masks. All failures, from a missing module to a miss, give the script a null object.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry(MonoObject* self, const Ray* ray, float distance, int, int queryTriggerInteraction)
{
    Camera& camera = CameraOf(self);
    // Physics is a separate module reached through an interface, and the pointer is null when
    // there is none.
    IRaycast* raycast = GetRaycastInterface();
    Ray normalized;
    int mask = 0;
    // The module is tested first, so no ray is prepared without it. The ray and mask are filled
    // only when PrepareMouseRay returns true, and are not used otherwise.
    if (raycast == nullptr || !PrepareMouseRay(camera, *ray, distance, normalized, mask))
        return nullptr;
    RaycastHit hit;
    if (!raycast->Raycast(normalized, distance, mask, queryTriggerInteraction, hit))
        return nullptr;
    // A hit names what was struck in the physics module's own terms, so the module is asked for
    // the game object that belongs to it.
    return Scripting::ScriptingWrapperFor(raycast->GetGameObjectForRaycastHit(hit));
}
// The 2D twin, with the same preparation and the same null results. It has no trigger argument,
// and its unnamed int is not used either.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(MonoObject* self, const Ray* ray, float distance, int)
{
    Camera& camera = CameraOf(self);
    IPhysics2D* physics = GetIPhysics2D();
    Ray normalized;
    int mask = 0;
    // The same masks and limits apply as in 3D, so an object's layer counts alike in both kinds of
    // physics.
    if (physics == nullptr || !PrepareMouseRay(camera, *ray, distance, normalized, mask))
        return nullptr;
    RaycastHit2D hit;
    if (!physics->Raycast(normalized, distance, mask, hit))
        return nullptr;
    return Scripting::ScriptingWrapperFor(physics->GetGameObjectForRaycastHit(hit));
}

// The projection with its near plane replaced by the camera-space clip plane.
void Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix(MonoObject* self, const Vector4f* clipPlane, Matrix4x4f* value)
{
    // A copy that is changed in place; the camera keeps its own projection. Only row 2, which
    // makes clip-space z, is replaced, so x, y and w of each projected point stay the same.
    Matrix4x4f projection = CameraOf(self).GetProjectionMatrix();
    Matrix4x4f inverse;
    // The full inverse is needed because a perspective projection has a last row other than (0, 0,
    // 0, 1), which a shortcut for affine matrices would get wrong.
    InvertMatrix4x4_Full(projection.GetPtr(), inverse.GetPtr());
    const Vector4f& c = *clipPlane;
    // The clip-space corner of the far plane towards which the clip plane's normal points. A
    // normal with x = 0 takes the middle of that axis.
    const float corner[4] = {SignOrZero(c.x), SignOrZero(c.y), 1.0f, 1.0f};
    // That corner brought back into camera space, where the clip plane is given.
    float q[4];
    for (int row = 0; row < 4; ++row)
        q[row] = inverse.Get(row, 0) * corner[0] + inverse.Get(row, 1) * corner[1] + inverse.Get(row, 2) * corner[2] +
                 inverse.Get(row, 3) * corner[3];
    // Scales the plane so that the new far plane still goes through q. There row 3 gives w = 1, so
    // z becomes 2 - 1 = 1 = w, which is the far limit. The plane must not pass through q, as the
    // sum would be 0.
    const float s = 2.0f / (c.x * q[0] + c.y * q[1] + c.z * q[2] + c.w * q[3]);
    const float plane[4] = {c.x, c.y, c.z, c.w};
    // On the plane the first term is 0, so z = -w, the near limit. With an identity projection and
    // the plane (0, 0, 1, 0.5), q is (0, 0, 1, 1) and s is 1.333, so row 2 becomes (0, 0, 1.333,
    // -0.333): z = -0.5 maps to -1 and z = 1 to 1.
    for (int column = 0; column < 4; ++column)
        projection.Get(2, column) = plane[column] * s - projection.Get(3, column);
    *value = projection;
}

// Each name belongs to the handler at the same index in s_CameraBindingFunctions, and the null
// entry ends the table. The order follows the handlers above only roughly: get_allCameras comes
// before get_allCamerasCount here, so new rows have to be matched against the other table and not
// against the code.
const char* const s_CameraBindingNames[] = {
    "OstraEngine.Camera::get_fieldOfView",
    "OstraEngine.Camera::set_fieldOfView",
    "OstraEngine.Camera::get_nearClipPlane",
    "OstraEngine.Camera::set_nearClipPlane",
    "OstraEngine.Camera::get_farClipPlane",
    "OstraEngine.Camera::set_farClipPlane",
    "OstraEngine.Camera::get_renderingPath",
    "OstraEngine.Camera::set_renderingPath",
    "OstraEngine.Camera::get_actualRenderingPath",
    "OstraEngine.Camera::get_hdr",
    "OstraEngine.Camera::set_hdr",
    "OstraEngine.Camera::GetHDRWarnings",
    "OstraEngine.Camera::get_orthographicSize",
    "OstraEngine.Camera::set_orthographicSize",
    "OstraEngine.Camera::get_orthographic",
    "OstraEngine.Camera::set_orthographic",
    "OstraEngine.Camera::get_opaqueSortMode",
    "OstraEngine.Camera::set_opaqueSortMode",
    "OstraEngine.Camera::get_transparencySortMode",
    "OstraEngine.Camera::set_transparencySortMode",
    "OstraEngine.Camera::get_depth",
    "OstraEngine.Camera::set_depth",
    "OstraEngine.Camera::get_aspect",
    "OstraEngine.Camera::set_aspect",
    "OstraEngine.Camera::get_cullingMask",
    "OstraEngine.Camera::set_cullingMask",
    "OstraEngine.Camera::get_PreviewCullingLayer",
    "OstraEngine.Camera::get_eventMask",
    "OstraEngine.Camera::set_eventMask",
    "OstraEngine.Camera::INTERNAL_get_backgroundColor",
    "OstraEngine.Camera::INTERNAL_set_backgroundColor",
    "OstraEngine.Camera::INTERNAL_get_rect",
    "OstraEngine.Camera::INTERNAL_set_rect",
    "OstraEngine.Camera::INTERNAL_get_pixelRect",
    "OstraEngine.Camera::INTERNAL_set_pixelRect",
    "OstraEngine.Camera::get_targetTexture",
    "OstraEngine.Camera::set_targetTexture",
    "OstraEngine.Camera::SetTargetBuffersImpl",
    "OstraEngine.Camera::SetTargetBuffersMRTImpl",
    "OstraEngine.Camera::get_pixelWidth",
    "OstraEngine.Camera::get_pixelHeight",
    "OstraEngine.Camera::INTERNAL_get_cameraToWorldMatrix",
    "OstraEngine.Camera::INTERNAL_get_worldToCameraMatrix",
    "OstraEngine.Camera::INTERNAL_set_worldToCameraMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix",
    "OstraEngine.Camera::INTERNAL_get_projectionMatrix",
    "OstraEngine.Camera::INTERNAL_set_projectionMatrix",
    "OstraEngine.Camera::INTERNAL_get_nonJitteredProjectionMatrix",
    "OstraEngine.Camera::INTERNAL_set_nonJitteredProjectionMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetAspect",
    "OstraEngine.Camera::INTERNAL_CALL_ResetFieldOfView",
    "OstraEngine.Camera::INTERNAL_get_velocity",
    "OstraEngine.Camera::get_clearFlags",
    "OstraEngine.Camera::set_clearFlags",
    "OstraEngine.Camera::get_stereoEnabled",
    "OstraEngine.Camera::get_stereoSeparation",
    "OstraEngine.Camera::set_stereoSeparation",
    "OstraEngine.Camera::get_stereoConvergence",
    "OstraEngine.Camera::set_stereoConvergence",
    "OstraEngine.Camera::get_cameraType",
    "OstraEngine.Camera::set_cameraType",
    "OstraEngine.Camera::get_stereoMirrorMode",
    "OstraEngine.Camera::set_stereoMirrorMode",
    "OstraEngine.Camera::get_stereoTargetEye",
    "OstraEngine.Camera::set_stereoTargetEye",
    "OstraEngine.Camera::INTERNAL_CALL_GetStereoViewMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_SetStereoViewMatrix",
    "OstraEngine.Camera::ResetStereoViewMatrices",
    "OstraEngine.Camera::INTERNAL_CALL_GetStereoProjectionMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_SetStereoProjectionMatrix",
    "OstraEngine.Camera::ResetStereoProjectionMatrices",
    "OstraEngine.Camera::get_targetDisplay",
    "OstraEngine.Camera::set_targetDisplay",
    "OstraEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
    "OstraEngine.Camera::INTERNAL_CALL_WorldToViewportPoint",
    "OstraEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint",
    "OstraEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
    "OstraEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
    "OstraEngine.Camera::INTERNAL_CALL_ViewportToScreenPoint",
    "OstraEngine.Camera::INTERNAL_CALL_ViewportPointToRay",
    "OstraEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
    "OstraEngine.Camera::get_main",
    "OstraEngine.Camera::get_current",
    "OstraEngine.Camera::get_allCameras",
    "OstraEngine.Camera::get_allCamerasCount",
    "OstraEngine.Camera::GetAllCameras",
    "OstraEngine.Camera::Render",
    "OstraEngine.Camera::RenderWithShader",
    "OstraEngine.Camera::SetReplacementShader",
    "OstraEngine.Camera::INTERNAL_CALL_ResetReplacementShader",
    "OstraEngine.Camera::get_useOcclusionCulling",
    "OstraEngine.Camera::set_useOcclusionCulling",
    "OstraEngine.Camera::INTERNAL_get_cullingMatrix",
    "OstraEngine.Camera::INTERNAL_set_cullingMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetCullingMatrix",
    "OstraEngine.Camera::RenderDontRestore",
    "OstraEngine.Camera::SetupCurrent",
    "OstraEngine.Camera::Internal_RenderToCubemapRT",
    "OstraEngine.Camera::Internal_RenderToCubemapTexture",
    "OstraEngine.Camera::get_layerCullDistances",
    "OstraEngine.Camera::set_layerCullDistances",
    "OstraEngine.Camera::get_layerCullSpherical",
    "OstraEngine.Camera::set_layerCullSpherical",
    "OstraEngine.Camera::CopyFrom",
    "OstraEngine.Camera::get_depthTextureMode",
    "OstraEngine.Camera::set_depthTextureMode",
    "OstraEngine.Camera::get_clearStencilAfterLightingPass",
    "OstraEngine.Camera::set_clearStencilAfterLightingPass",
    "OstraEngine.Camera::IsFiltered",
    "OstraEngine.Camera::AddCommandBuffer",
    "OstraEngine.Camera::RemoveCommandBuffer",
    "OstraEngine.Camera::RemoveCommandBuffers",
    "OstraEngine.Camera::RemoveAllCommandBuffers",
    "OstraEngine.Camera::GetCommandBuffers",
    "OstraEngine.Camera::get_commandBufferCount",
    "OstraEngine.Camera::INTERNAL_CALL_RaycastTry",
    "OstraEngine.Camera::INTERNAL_CALL_RaycastTry2D",
    "OstraEngine.Camera::INTERNAL_CALL_CalculateObliqueMatrix",
    nullptr,
};
// The casts remove the signatures, so a handler with a wrong parameter list still compiles. Static
// members, such as get_main and get_allCameras, take no script object; instance members take it
// first.
const void* const s_CameraBindingFunctions[] = {
    (const void*)&Camera_Get_Custom_PropFieldOfView,
    (const void*)&Camera_Set_Custom_PropFieldOfView,
    (const void*)&Camera_Get_Custom_PropNearClipPlane,
    (const void*)&Camera_Set_Custom_PropNearClipPlane,
    (const void*)&Camera_Get_Custom_PropFarClipPlane,
    (const void*)&Camera_Set_Custom_PropFarClipPlane,
    (const void*)&Camera_Get_Custom_PropRenderingPath,
    (const void*)&Camera_Set_Custom_PropRenderingPath,
    (const void*)&Camera_Get_Custom_PropActualRenderingPath,
    (const void*)&Camera_Get_Custom_PropHdr,
    (const void*)&Camera_Set_Custom_PropHdr,
    (const void*)&Camera_CUSTOM_GetHDRWarnings,
    (const void*)&Camera_Get_Custom_PropOrthographicSize,
    (const void*)&Camera_Set_Custom_PropOrthographicSize,
    (const void*)&Camera_Get_Custom_PropOrthographic,
    (const void*)&Camera_Set_Custom_PropOrthographic,
    (const void*)&Camera_Get_Custom_PropOpaqueSortMode,
    (const void*)&Camera_Set_Custom_PropOpaqueSortMode,
    (const void*)&Camera_Get_Custom_PropTransparencySortMode,
    (const void*)&Camera_Set_Custom_PropTransparencySortMode,
    (const void*)&Camera_Get_Custom_PropDepth,
    (const void*)&Camera_Set_Custom_PropDepth,
    (const void*)&Camera_Get_Custom_PropAspect,
    (const void*)&Camera_Set_Custom_PropAspect,
    (const void*)&Camera_Get_Custom_PropCullingMask,
    (const void*)&Camera_Set_Custom_PropCullingMask,
    (const void*)&Camera_Get_Custom_PropPreviewCullingLayer,
    (const void*)&Camera_Get_Custom_PropEventMask,
    (const void*)&Camera_Set_Custom_PropEventMask,
    (const void*)&Camera_CUSTOM_INTERNAL_get_backgroundColor,
    (const void*)&Camera_CUSTOM_INTERNAL_set_backgroundColor,
    (const void*)&Camera_CUSTOM_INTERNAL_get_rect,
    (const void*)&Camera_CUSTOM_INTERNAL_set_rect,
    (const void*)&Camera_CUSTOM_INTERNAL_get_pixelRect,
    (const void*)&Camera_CUSTOM_INTERNAL_set_pixelRect,
    (const void*)&Camera_Get_Custom_PropTargetTexture,
    (const void*)&Camera_Set_Custom_PropTargetTexture,
    (const void*)&Camera_CUSTOM_SetTargetBuffersImpl,
    (const void*)&Camera_CUSTOM_SetTargetBuffersMRTImpl,
    (const void*)&Camera_Get_Custom_PropPixelWidth,
    (const void*)&Camera_Get_Custom_PropPixelHeight,
    (const void*)&Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_projectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_projectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_nonJitteredProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_nonJitteredProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetAspect,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetFieldOfView,
    (const void*)&Camera_CUSTOM_INTERNAL_get_velocity,
    (const void*)&Camera_Get_Custom_PropClearFlags,
    (const void*)&Camera_Set_Custom_PropClearFlags,
    (const void*)&Camera_Get_Custom_PropStereoEnabled,
    (const void*)&Camera_Get_Custom_PropStereoSeparation,
    (const void*)&Camera_Set_Custom_PropStereoSeparation,
    (const void*)&Camera_Get_Custom_PropStereoConvergence,
    (const void*)&Camera_Set_Custom_PropStereoConvergence,
    (const void*)&Camera_Get_Custom_PropCameraType,
    (const void*)&Camera_Set_Custom_PropCameraType,
    (const void*)&Camera_Get_Custom_PropStereoMirrorMode,
    (const void*)&Camera_Set_Custom_PropStereoMirrorMode,
    (const void*)&Camera_Get_Custom_PropStereoTargetEye,
    (const void*)&Camera_Set_Custom_PropStereoTargetEye,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_GetStereoViewMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_SetStereoViewMatrix,
    (const void*)&Camera_CUSTOM_ResetStereoViewMatrices,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_GetStereoProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_SetStereoProjectionMatrix,
    (const void*)&Camera_CUSTOM_ResetStereoProjectionMatrices,
    (const void*)&Camera_Get_Custom_PropTargetDisplay,
    (const void*)&Camera_Set_Custom_PropTargetDisplay,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay,
    (const void*)&Camera_Get_Custom_PropMain,
    (const void*)&Camera_Get_Custom_PropCurrent,
    (const void*)&Camera_Get_Custom_PropAllCameras,
    (const void*)&Camera_Get_Custom_PropAllCamerasCount,
    (const void*)&Camera_CUSTOM_GetAllCameras,
    (const void*)&Camera_CUSTOM_Render,
    (const void*)&Camera_CUSTOM_RenderWithShader,
    (const void*)&Camera_CUSTOM_SetReplacementShader,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader,
    (const void*)&Camera_Get_Custom_PropUseOcclusionCulling,
    (const void*)&Camera_Set_Custom_PropUseOcclusionCulling,
    (const void*)&Camera_CUSTOM_INTERNAL_get_cullingMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_cullingMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetCullingMatrix,
    (const void*)&Camera_CUSTOM_RenderDontRestore,
    (const void*)&Camera_CUSTOM_SetupCurrent,
    (const void*)&Camera_CUSTOM_Internal_RenderToCubemapRT,
    (const void*)&Camera_CUSTOM_Internal_RenderToCubemapTexture,
    (const void*)&Camera_Get_Custom_PropLayerCullDistances,
    (const void*)&Camera_Set_Custom_PropLayerCullDistances,
    (const void*)&Camera_Get_Custom_PropLayerCullSpherical,
    (const void*)&Camera_Set_Custom_PropLayerCullSpherical,
    (const void*)&Camera_CUSTOM_CopyFrom,
    (const void*)&Camera_Get_Custom_PropDepthTextureMode,
    (const void*)&Camera_Set_Custom_PropDepthTextureMode,
    (const void*)&Camera_Get_Custom_PropClearStencilAfterLightingPass,
    (const void*)&Camera_Set_Custom_PropClearStencilAfterLightingPass,
    (const void*)&Camera_CUSTOM_IsFiltered,
    (const void*)&Camera_CUSTOM_AddCommandBuffer,
    (const void*)&Camera_CUSTOM_RemoveCommandBuffer,
    (const void*)&Camera_CUSTOM_RemoveCommandBuffers,
    (const void*)&Camera_CUSTOM_RemoveAllCommandBuffers,
    (const void*)&Camera_CUSTOM_GetCommandBuffers,
    (const void*)&Camera_Get_Custom_PropCommandBufferCount,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_RaycastTry,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix,
    nullptr,
};
// Both tables hold pointers of one size, so equal bytes mean equal row counts, and a row added to
// only one of them stops the build. Two rows swapped in one table still pass.
static_assert(sizeof(s_CameraBindingNames) == sizeof(s_CameraBindingFunctions), "one handler per camera row");
} // namespace

// The way in from outside: it hands both tables over together, and the handlers themselves stay
// private to this file.
void RegisterCameraInternalCalls()
{
    RegisterBindingTable(s_CameraBindingNames, s_CameraBindingFunctions);
}
