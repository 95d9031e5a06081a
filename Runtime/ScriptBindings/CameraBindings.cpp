// The camera export: OstraEngine.Camera over the Camera component, in the export's row order. Rows
// whose camera operation does not exist yet (stereo matrices, target buffers, cube-map renders, the
// physics ray casts, HDR warnings, the setters that only store) are left out; the engine assembly does
// not declare them either.
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<Camera> CameraArg;
typedef ReadOnlyScriptingObjectOfType<RenderTexture> CameraRenderTextureArg;
typedef ReadOnlyScriptingObjectOfType<Shader> CameraShaderArg;
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> CameraCommandBufferArg;

const int kPreviewCullingLayer = 31;
const int kLayerCount = 32;

Camera& CameraOf(MonoObject* self)
{
    return CameraArg(self).GetReference();
}

// The lists of the events a camera does not have are empty natively, so an out-of-range event would
// silently lose the buffer: it is refused before anything changes.
void CheckCameraEvent(int event)
{
    if (event < 0 || event >= kRenderCameraEventCount)
        Scripting::RaiseArgumentException("Invalid camera event %d: a camera has events 0 to %d", event,
                                          kRenderCameraEventCount - 1);
}

std::string TagOf(MonoString* tag)
{
    return tag != nullptr ? MonoStringToCpp(tag) : std::string();
}

float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// The on-screen cameras, then the off-screen ones, each list in ascending depth.
size_t AllCamerasCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size() : 0u;
}

size_t FillCameras(MonoArray* cameras)
{
    RenderManager* manager = GetRenderManagerPtr();
    size_t index = 0;
    if (manager != nullptr)
    {
        for (Camera* camera : manager->GetOnscreenCameras())
            Scripting::SetScriptingArrayObjectElementImpl(cameras, index++, Scripting::ScriptingWrapperFor(camera));
        for (Camera* camera : manager->GetOffscreenCameras())
            Scripting::SetScriptingArrayObjectElementImpl(cameras, index++, Scripting::ScriptingWrapperFor(camera));
    }
    const size_t count = index;
    for (const size_t length = GraphicsBindingSupport::ArrayLength(cameras); index < length; ++index)
        Scripting::SetScriptingArrayObjectElementImpl(cameras, index, nullptr);
    return count;
}

float Camera_CUSTOM_get_fieldOfView(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetFov();
}
void Camera_CUSTOM_set_fieldOfView(MonoObject* self, float value)
{
    Camera& camera = CameraOf(self);
    camera.SetFov(value);
}
float Camera_CUSTOM_get_nearClipPlane(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetNear();
}
void Camera_CUSTOM_set_nearClipPlane(MonoObject* self, float value)
{
    Camera& camera = CameraOf(self);
    camera.SetNear(value);
}
float Camera_CUSTOM_get_farClipPlane(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetFar();
}
void Camera_CUSTOM_set_farClipPlane(MonoObject* self, float value)
{
    Camera& camera = CameraOf(self);
    camera.SetFar(value);
}
int Camera_CUSTOM_get_renderingPath(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetRenderingPath();
}
void Camera_CUSTOM_set_renderingPath(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetRenderingPath(value);
}
int Camera_CUSTOM_get_actualRenderingPath(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.CalculateRenderingPath();
}
MonoBoolean Camera_CUSTOM_get_hdr(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.CalculateUsingHDR();
}
void Camera_CUSTOM_set_hdr(MonoObject* self, MonoBoolean value)
{
    Camera& camera = CameraOf(self);
    camera.SetHDR(value != 0);
}
float Camera_CUSTOM_get_orthographicSize(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetOrthographicSize();
}
void Camera_CUSTOM_set_orthographicSize(MonoObject* self, float value)
{
    Camera& camera = CameraOf(self);
    camera.SetOrthographicSize(value);
}
MonoBoolean Camera_CUSTOM_get_orthographic(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetOrthographic();
}
void Camera_CUSTOM_set_orthographic(MonoObject* self, MonoBoolean value)
{
    Camera& camera = CameraOf(self);
    camera.SetOrthographic(value != 0);
}
int Camera_CUSTOM_get_opaqueSortMode(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetOpaqueSortMode();
}
int Camera_CUSTOM_get_transparencySortMode(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetTransparencySortMode();
}
float Camera_CUSTOM_get_depth(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetDepth();
}
void Camera_CUSTOM_set_depth(MonoObject* self, float value)
{
    Camera& camera = CameraOf(self);
    camera.SetDepth(value);
}
float Camera_CUSTOM_get_aspect(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetAspect();
}
void Camera_CUSTOM_set_aspect(MonoObject* self, float value)
{
    Camera& camera = CameraOf(self);
    camera.SetAspect(value);
}
int Camera_CUSTOM_get_cullingMask(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return (int)camera.GetCullingMask();
}
void Camera_CUSTOM_set_cullingMask(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetCullingMask((uint32_t)value);
}
int Camera_CUSTOM_get_eventMask(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return (int)camera.GetEventMask();
}
void Camera_CUSTOM_set_eventMask(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetEventMask((uint32_t)value);
}
void Camera_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetBackgroundColor();
}
void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* value)
{
    Camera& camera = CameraOf(self);
    camera.SetBackgroundColor(*value);
}
void Camera_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetNormalizedViewportRect();
}
void Camera_CUSTOM_INTERNAL_set_rect(MonoObject* self, const Rectf* value)
{
    Camera& camera = CameraOf(self);
    camera.SetNormalizedViewportRect(*value);
}
void Camera_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetCameraRect(true);
}
void Camera_CUSTOM_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* value)
{
    Camera& camera = CameraOf(self);
    camera.SetScreenViewportRect(*value);
}
int Camera_CUSTOM_get_pixelWidth(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetScreenViewportRectInt().width;
}
int Camera_CUSTOM_get_pixelHeight(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetScreenViewportRectInt().height;
}
void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetCameraToWorldMatrix();
}
void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetWorldToCameraMatrix();
}
void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f* value)
{
    Camera& camera = CameraOf(self);
    camera.SetWorldToCameraMatrix(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    Camera& camera = CameraOf(self);
    camera.ResetWorldToCameraMatrix();
}
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetProjectionMatrix();
}
void Camera_CUSTOM_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f* value)
{
    Camera& camera = CameraOf(self);
    camera.SetProjectionMatrix(*value);
}
void Camera_CUSTOM_INTERNAL_get_nonJitteredProjectionMatrix(MonoObject* self, Matrix4x4f* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetNonJitteredProjectionMatrix();
}
void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    Camera& camera = CameraOf(self);
    camera.ResetProjectionMatrix();
}
void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    Camera& camera = CameraOf(self);
    camera.ResetAspect();
}
void Camera_CUSTOM_INTERNAL_CALL_ResetFieldOfView(MonoObject* self)
{
    Camera& camera = CameraOf(self);
    camera.ResetFieldOfView();
}
void Camera_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetVelocity();
}
int Camera_CUSTOM_get_clearFlags(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return (int)camera.GetClearFlags();
}
void Camera_CUSTOM_set_clearFlags(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetClearFlags((unsigned)value);
}
float Camera_CUSTOM_get_stereoSeparation(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetStereoSeparation();
}
float Camera_CUSTOM_get_stereoConvergence(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetStereoConvergence();
}
int Camera_CUSTOM_get_cameraType(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetCameraType();
}
void Camera_CUSTOM_set_cameraType(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetCameraType(value);
}
MonoBoolean Camera_CUSTOM_get_stereoMirrorMode(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetStereoMirrorMode();
}
int Camera_CUSTOM_get_stereoTargetEye(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetTargetEye();
}
int Camera_CUSTOM_get_targetDisplay(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetTargetDisplay();
}
void Camera_CUSTOM_set_targetDisplay(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetTargetDisplay(value);
}
void Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* value, Vector3f* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.WorldToScreenPoint(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* value, Vector3f* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.WorldToViewportPoint(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* value, Vector3f* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.ViewportToWorldPoint(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* value, Vector3f* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.ScreenToWorldPoint(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, const Vector3f* value, Vector3f* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.ScreenToViewportPoint(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, const Vector3f* value, Vector3f* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.ViewportToScreenPoint(*value);
}
void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* value, Ray* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.ViewportPointToRay(Vector2f(value->x, value->y));
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* value, Ray* result)
{
    const Camera& camera = CameraOf(self);
    *result = camera.ScreenPointToRay(Vector2f(value->x, value->y));
}
void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    Camera& camera = CameraOf(self);
    camera.ResetReplacementShader();
}
MonoBoolean Camera_CUSTOM_get_useOcclusionCulling(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetOcclusionCulling();
}
void Camera_CUSTOM_set_useOcclusionCulling(MonoObject* self, MonoBoolean value)
{
    Camera& camera = CameraOf(self);
    camera.SetOcclusionCulling(value != 0);
}
void Camera_CUSTOM_INTERNAL_get_cullingMatrix(MonoObject* self, Matrix4x4f* value)
{
    const Camera& camera = CameraOf(self);
    *value = camera.GetCullingMatrix();
}
void Camera_CUSTOM_INTERNAL_set_cullingMatrix(MonoObject* self, const Matrix4x4f* value)
{
    Camera& camera = CameraOf(self);
    camera.SetCullingMatrix(*value);
}
MonoBoolean Camera_CUSTOM_get_layerCullSpherical(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetLayerCullSpherical();
}
void Camera_CUSTOM_set_layerCullSpherical(MonoObject* self, MonoBoolean value)
{
    Camera& camera = CameraOf(self);
    camera.SetLayerCullSpherical(value != 0);
}
int Camera_CUSTOM_get_depthTextureMode(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return (int)camera.GetDepthTextureMode();
}
void Camera_CUSTOM_set_depthTextureMode(MonoObject* self, int value)
{
    Camera& camera = CameraOf(self);
    camera.SetDepthTextureMode((unsigned)value);
}
int Camera_CUSTOM_get_commandBufferCount(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    return camera.GetRenderEventsContext().GetCommandBufferCount();
}

int Camera_CUSTOM_get_PreviewCullingLayer(MonoObject*)
{
    return kPreviewCullingLayer;
}
MonoObject* Camera_CUSTOM_get_targetTexture(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(CameraOf(self).GetTargetTexture());
}
void Camera_CUSTOM_set_targetTexture(MonoObject* self, MonoObject* texture)
{
    CameraOf(self).SetTargetTexture(CameraRenderTextureArg(texture).GetPtr());
}
MonoObject* Camera_CUSTOM_get_main()
{
    return Scripting::ScriptingWrapperFor(FindMainCamera());
}
MonoObject* Camera_CUSTOM_get_current()
{
    RenderManager* manager = GetRenderManagerPtr();
    return Scripting::ScriptingWrapperFor(manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr);
}
MonoArray* Camera_CUSTOM_get_allCameras()
{
    MonoArray* cameras = GraphicsBindingSupport::NewObjectArray(kClassID_Camera, AllCamerasCount());
    FillCameras(cameras);
    return cameras;
}
int Camera_CUSTOM_get_allCamerasCount()
{
    return (int)AllCamerasCount();
}
int Camera_CUSTOM_GetAllCameras(MonoArray* cameras)
{
    if (cameras == nullptr)
        Scripting::RaiseNullException("cameras");
    if (GraphicsBindingSupport::ArrayLength(cameras) < AllCamerasCount())
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of "
                                          "cameras. Use Camera.allCamerasCount to get the needed size.");
    return (int)FillCameras(cameras);
}
void Camera_CUSTOM_Render(MonoObject* self)
{
    CameraOf(self).StandaloneRender(Camera::kRenderFlagBindTarget, nullptr, std::string());
}
void Camera_CUSTOM_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = CameraOf(self);
    camera.StandaloneRender(Camera::kRenderFlagBindTarget, CameraShaderArg(shader).GetPtr(), TagOf(replacementTag));
}
void Camera_CUSTOM_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = CameraOf(self);
    camera.SetReplacementShader(CameraShaderArg(shader).GetPtr(), TagOf(replacementTag));
}
void Camera_CUSTOM_RenderDontRestore(MonoObject* self)
{
    CameraOf(self).StandaloneRender(Camera::kRenderFlagBindTarget | Camera::kRenderFlagKeepDeviceState, nullptr,
                                    std::string());
}
void Camera_CUSTOM_SetupCurrent(MonoObject* camera)
{
    if (Camera* native = CameraArg(camera).GetPtr())
    {
        native->StandaloneSetup(*g_SharedPassContext);
        return;
    }
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0, 0);
}
MonoArray* Camera_CUSTOM_get_layerCullDistances(MonoObject* self)
{
    const Camera& camera = CameraOf(self);
    float values[kLayerCount];
    for (int layer = 0; layer < kLayerCount; ++layer)
        values[layer] = camera.GetLayerCullDistance(layer);
    return GraphicsBindingSupport::NewPlainArray(GraphicsBindingSupport::SingleClass(), sizeof(float), kLayerCount, values);
}
void Camera_CUSTOM_set_layerCullDistances(MonoObject* self, MonoArray* distances)
{
    Camera& camera = CameraOf(self);
    if (distances == nullptr)
        Scripting::RaiseNullException("layerCullDistances");
    if (GraphicsBindingSupport::ArrayLength(distances) != (size_t)kLayerCount)
        Scripting::RaiseMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    camera.SetLayerCullDistances(GraphicsBindingSupport::ArrayData<float>(distances));
}
void Camera_CUSTOM_CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera& camera = CameraOf(self);
    Camera* source = CameraArg(other).GetPtr();
    if (source == nullptr)
    {
        DebugStringToFile("Camera to copy from must not be null", 0, __FILE__, __LINE__, kLogModeError,
                          camera.GetInstanceID());
        return;
    }
    camera.CopyFrom(*source);
}
MonoBoolean Camera_CUSTOM_IsFiltered(MonoObject*, MonoObject*)
{
    return 1;
}
void Camera_CUSTOM_AddCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    Camera& camera = CameraOf(self);
    RenderingCommandBuffer& native = CameraCommandBufferArg(buffer).GetReference();
    CheckCameraEvent(event);
    camera.GetRenderEventsContext().AddCommandBuffer(event, &native);
}
void Camera_CUSTOM_RemoveCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    Camera& camera = CameraOf(self);
    RenderingCommandBuffer& native = CameraCommandBufferArg(buffer).GetReference();
    CheckCameraEvent(event);
    camera.GetRenderEventsContext().RemoveCommandBuffer(event, &native);
}
void Camera_CUSTOM_RemoveCommandBuffers(MonoObject* self, int event)
{
    Camera& camera = CameraOf(self);
    CheckCameraEvent(event);
    camera.GetRenderEventsContext().RemoveCommandBuffers(event);
}
void Camera_CUSTOM_RemoveAllCommandBuffers(MonoObject* self)
{
    CameraOf(self).GetRenderEventsContext().RemoveAllCommandBuffers();
}
// Each element is a new script object of its own that holds one more reference to the buffer; its
// release drops that reference only.
MonoArray* Camera_CUSTOM_GetCommandBuffers(MonoObject* self, int event)
{
    const Camera& camera = CameraOf(self);
    CheckCameraEvent(event);
    const RenderEventsContext::CommandBufferList& buffers = camera.GetRenderEventsContext().GetCommandBuffers(event);
    MonoClass* bufferClass = GetCoreScriptingClasses().commandBuffer;
    if (bufferClass == nullptr)
        Scripting::RaiseMonoException("The engine assembly has no command buffer class");
    MonoArray* result = scripting_array_new(bufferClass, sizeof(MonoObject*), buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        MonoObject* element = scripting_object_new(bufferClass);
        buffers[i]->AddRef();
        CameraCommandBufferArg(element).SetPtr(buffers[i]);
        Scripting::SetScriptingArrayObjectElementImpl(result, i, element);
    }
    return result;
}
// The projection whose near plane is the given camera-space plane; the camera is not changed.
void Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix(MonoObject* self, const Vector4f* clipPlane, Matrix4x4f* result)
{
    const Camera& camera = CameraOf(self);
    Matrix4x4f projection = camera.GetProjectionMatrix();
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(projection.GetPtr(), inverse.GetPtr());
    const float corner[4] = {Sign(clipPlane->x), Sign(clipPlane->y), 1.0f, 1.0f};
    float q[4];
    for (int row = 0; row < 4; ++row)
    {
        q[row] = 0.0f;
        for (int column = 0; column < 4; ++column)
            q[row] += inverse.Get(row, column) * corner[column];
    }
    const float plane[4] = {clipPlane->x, clipPlane->y, clipPlane->z, clipPlane->w};
    const float scale = 2.0f / (plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3] * q[3]);
    for (int column = 0; column < 4; ++column)
        projection.Get(2, column) = plane[column] * scale - projection.Get(3, column);
    *result = projection;
}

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
    "OstraEngine.Camera::get_orthographicSize",
    "OstraEngine.Camera::set_orthographicSize",
    "OstraEngine.Camera::get_orthographic",
    "OstraEngine.Camera::set_orthographic",
    "OstraEngine.Camera::get_opaqueSortMode",
    "OstraEngine.Camera::get_transparencySortMode",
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
    "OstraEngine.Camera::get_pixelWidth",
    "OstraEngine.Camera::get_pixelHeight",
    "OstraEngine.Camera::INTERNAL_get_cameraToWorldMatrix",
    "OstraEngine.Camera::INTERNAL_get_worldToCameraMatrix",
    "OstraEngine.Camera::INTERNAL_set_worldToCameraMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix",
    "OstraEngine.Camera::INTERNAL_get_projectionMatrix",
    "OstraEngine.Camera::INTERNAL_set_projectionMatrix",
    "OstraEngine.Camera::INTERNAL_get_nonJitteredProjectionMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix",
    "OstraEngine.Camera::INTERNAL_CALL_ResetAspect",
    "OstraEngine.Camera::INTERNAL_CALL_ResetFieldOfView",
    "OstraEngine.Camera::INTERNAL_get_velocity",
    "OstraEngine.Camera::get_clearFlags",
    "OstraEngine.Camera::set_clearFlags",
    "OstraEngine.Camera::get_stereoSeparation",
    "OstraEngine.Camera::get_stereoConvergence",
    "OstraEngine.Camera::get_cameraType",
    "OstraEngine.Camera::set_cameraType",
    "OstraEngine.Camera::get_stereoMirrorMode",
    "OstraEngine.Camera::get_stereoTargetEye",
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
    "OstraEngine.Camera::RenderDontRestore",
    "OstraEngine.Camera::SetupCurrent",
    "OstraEngine.Camera::get_layerCullDistances",
    "OstraEngine.Camera::set_layerCullDistances",
    "OstraEngine.Camera::get_layerCullSpherical",
    "OstraEngine.Camera::set_layerCullSpherical",
    "OstraEngine.Camera::CopyFrom",
    "OstraEngine.Camera::get_depthTextureMode",
    "OstraEngine.Camera::set_depthTextureMode",
    "OstraEngine.Camera::IsFiltered",
    "OstraEngine.Camera::AddCommandBuffer",
    "OstraEngine.Camera::RemoveCommandBuffer",
    "OstraEngine.Camera::RemoveCommandBuffers",
    "OstraEngine.Camera::RemoveAllCommandBuffers",
    "OstraEngine.Camera::GetCommandBuffers",
    "OstraEngine.Camera::get_commandBufferCount",
    "OstraEngine.Camera::INTERNAL_CALL_CalculateObliqueMatrix",
    nullptr,
};
const void* const s_CameraBindingFunctions[] = {
    (const void*)&Camera_CUSTOM_get_fieldOfView,
    (const void*)&Camera_CUSTOM_set_fieldOfView,
    (const void*)&Camera_CUSTOM_get_nearClipPlane,
    (const void*)&Camera_CUSTOM_set_nearClipPlane,
    (const void*)&Camera_CUSTOM_get_farClipPlane,
    (const void*)&Camera_CUSTOM_set_farClipPlane,
    (const void*)&Camera_CUSTOM_get_renderingPath,
    (const void*)&Camera_CUSTOM_set_renderingPath,
    (const void*)&Camera_CUSTOM_get_actualRenderingPath,
    (const void*)&Camera_CUSTOM_get_hdr,
    (const void*)&Camera_CUSTOM_set_hdr,
    (const void*)&Camera_CUSTOM_get_orthographicSize,
    (const void*)&Camera_CUSTOM_set_orthographicSize,
    (const void*)&Camera_CUSTOM_get_orthographic,
    (const void*)&Camera_CUSTOM_set_orthographic,
    (const void*)&Camera_CUSTOM_get_opaqueSortMode,
    (const void*)&Camera_CUSTOM_get_transparencySortMode,
    (const void*)&Camera_CUSTOM_get_depth,
    (const void*)&Camera_CUSTOM_set_depth,
    (const void*)&Camera_CUSTOM_get_aspect,
    (const void*)&Camera_CUSTOM_set_aspect,
    (const void*)&Camera_CUSTOM_get_cullingMask,
    (const void*)&Camera_CUSTOM_set_cullingMask,
    (const void*)&Camera_CUSTOM_get_PreviewCullingLayer,
    (const void*)&Camera_CUSTOM_get_eventMask,
    (const void*)&Camera_CUSTOM_set_eventMask,
    (const void*)&Camera_CUSTOM_INTERNAL_get_backgroundColor,
    (const void*)&Camera_CUSTOM_INTERNAL_set_backgroundColor,
    (const void*)&Camera_CUSTOM_INTERNAL_get_rect,
    (const void*)&Camera_CUSTOM_INTERNAL_set_rect,
    (const void*)&Camera_CUSTOM_INTERNAL_get_pixelRect,
    (const void*)&Camera_CUSTOM_INTERNAL_set_pixelRect,
    (const void*)&Camera_CUSTOM_get_targetTexture,
    (const void*)&Camera_CUSTOM_set_targetTexture,
    (const void*)&Camera_CUSTOM_get_pixelWidth,
    (const void*)&Camera_CUSTOM_get_pixelHeight,
    (const void*)&Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_projectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_projectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_get_nonJitteredProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetAspect,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetFieldOfView,
    (const void*)&Camera_CUSTOM_INTERNAL_get_velocity,
    (const void*)&Camera_CUSTOM_get_clearFlags,
    (const void*)&Camera_CUSTOM_set_clearFlags,
    (const void*)&Camera_CUSTOM_get_stereoSeparation,
    (const void*)&Camera_CUSTOM_get_stereoConvergence,
    (const void*)&Camera_CUSTOM_get_cameraType,
    (const void*)&Camera_CUSTOM_set_cameraType,
    (const void*)&Camera_CUSTOM_get_stereoMirrorMode,
    (const void*)&Camera_CUSTOM_get_stereoTargetEye,
    (const void*)&Camera_CUSTOM_get_targetDisplay,
    (const void*)&Camera_CUSTOM_set_targetDisplay,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay,
    (const void*)&Camera_CUSTOM_get_main,
    (const void*)&Camera_CUSTOM_get_current,
    (const void*)&Camera_CUSTOM_get_allCameras,
    (const void*)&Camera_CUSTOM_get_allCamerasCount,
    (const void*)&Camera_CUSTOM_GetAllCameras,
    (const void*)&Camera_CUSTOM_Render,
    (const void*)&Camera_CUSTOM_RenderWithShader,
    (const void*)&Camera_CUSTOM_SetReplacementShader,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader,
    (const void*)&Camera_CUSTOM_get_useOcclusionCulling,
    (const void*)&Camera_CUSTOM_set_useOcclusionCulling,
    (const void*)&Camera_CUSTOM_INTERNAL_get_cullingMatrix,
    (const void*)&Camera_CUSTOM_INTERNAL_set_cullingMatrix,
    (const void*)&Camera_CUSTOM_RenderDontRestore,
    (const void*)&Camera_CUSTOM_SetupCurrent,
    (const void*)&Camera_CUSTOM_get_layerCullDistances,
    (const void*)&Camera_CUSTOM_set_layerCullDistances,
    (const void*)&Camera_CUSTOM_get_layerCullSpherical,
    (const void*)&Camera_CUSTOM_set_layerCullSpherical,
    (const void*)&Camera_CUSTOM_CopyFrom,
    (const void*)&Camera_CUSTOM_get_depthTextureMode,
    (const void*)&Camera_CUSTOM_set_depthTextureMode,
    (const void*)&Camera_CUSTOM_IsFiltered,
    (const void*)&Camera_CUSTOM_AddCommandBuffer,
    (const void*)&Camera_CUSTOM_RemoveCommandBuffer,
    (const void*)&Camera_CUSTOM_RemoveCommandBuffers,
    (const void*)&Camera_CUSTOM_RemoveAllCommandBuffers,
    (const void*)&Camera_CUSTOM_GetCommandBuffers,
    (const void*)&Camera_CUSTOM_get_commandBufferCount,
    (const void*)&Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix,
    nullptr,
};
static_assert(sizeof(s_CameraBindingNames) == sizeof(s_CameraBindingFunctions), "one handler per name");
} // namespace

void RegisterCameraInternalCalls()
{
    RegisterBindingTable(s_CameraBindingNames, s_CameraBindingFunctions);
}
