/*
 * Keeps the enabled cameras in two depth-sorted lists and walks them to cull and render, while
 * answering lower-level libraries that ask about the current camera. InitializeClass creates the
 * single manager and installs the hooks through which grab passes, the temporary buffer pool,
 * render texture destruction and device resets reach it. During a walk a flag sends AddCamera and
 * RemoveCamera to the pending lists, and AddRemoveCamerasDelayed applies them once the flag is
 * down. Both render loops set the current camera before culling, since the hooks and viewport
 * queries read it from there.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/ParticleSystemInterface.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
RenderManager* gRenderManager = nullptr;

void RenderManagerSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture)
{
    // The listener can be called at a time when no manager exists, so the hooks test the global
    // instead of using GetRenderManager, which dereferences it unchecked.
    if (gRenderManager != nullptr)
        gRenderManager->OnRenderSurfaceDestroyed(surface, texture);
}

void RenderManagerTextureDestroyed(RenderTexture* texture)
{
    if (gRenderManager != nullptr)
        gRenderManager->OnRenderTextureDestroyed(texture);
}

const RenderTextureDestructionListener kRenderManagerListener = {&RenderManagerSurfaceDestroyed, &RenderManagerTextureDestroyed};

// What the libraries below the cameras ask of the camera being rendered: grab passes (its
// rectangles and HDR) and the temporary pool (its screen viewport for screen-relative sizes).
bool GrabPassCurrentCamera(const Camera*& camera)
{
    // The pointer is written in both cases, null included. The three functions below dereference
    // their camera without a test, so a caller has to get true from here before using them.
    camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    return camera != nullptr;
}

Rectf GrabPassCameraRect(const Camera* camera)
{
    return camera->GetCameraRect(true);
}

Rectf GrabPassRenderRectangle(const Camera* camera)
{
    return camera->GetRenderRectangle();
}

bool GrabPassUsesHDR(const Camera* camera)
{
    return camera->GetUsingHDR();
}

const ZazovoDor::GrabPassCameraFunctions kGrabPassCameraFunctions = {&GrabPassCurrentCamera, &GrabPassCameraRect,
                                                                     &GrabPassRenderRectangle, &GrabPassUsesHDR};

bool PoolCurrentCameraViewport(RectT<int>& viewport)
{
    // Having a current camera is enough here; unlike GetRenderingCameraViewport, this does not ask
    // whether that camera is rendering at the moment. The viewport is left untouched when the
    // result is false.
    const Camera* camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return false;
    viewport = camera->GetScreenViewportRectInt();
    return true;
}

const RenderBufferCameraFunctions kPoolCameraFunctions = {&PoolCurrentCameraViewport};

// Walks a copy of the list's references: a call may change the list itself.
template<class F>
void ForEachCamera(const RenderManager::CameraList& list, F f)
{
    for (RenderManager::CameraList::const_iterator it = list.begin(); it != list.end();)
    {
        // The successor is taken before the call because erasing a std::list entry invalidates
        // iterators to that entry alone. The call may therefore drop the camera it is given, but
        // the walk relies on the following entry staying in the list.
        RenderManager::CameraList::const_iterator next = it;
        ++next;
        if (Camera* camera = *it)
            f(*camera);
        it = next;
    }
}

void CullAndRender(Camera& camera)
{
    CullResults results;
    if (!camera.GetEnabled())
        return;
    camera.Cull(results, false);
    // Scripts run by culling may disable the camera.
    if (!camera.GetEnabled())
        return;
    camera.UpdateVelocity();
    camera.Render(results, *g_SharedPassContext, Camera::kRenderFlagBindTarget);
}

// A stereo camera draws once per eye through the VR device, and only while the device renders stereo;
// without one (a stereoscopic screen alone) it draws nothing.
void RenderStereoOrNothing(Camera& camera)
{
    const IVRDevice* vr = GetIVRDevice();
    if (vr != nullptr && vr->GetStereoRenderingEnabled())
        camera.RenderStereo(Camera::kRenderFlagBindTarget);
}

void CullAndRenderOnScreen(Camera& camera)
{
    // A disabled stereo camera falls through to CullAndRender, which returns at its own enabled
    // test. Off-screen cameras call CullAndRender directly, so their stereo setting plays no part.
    if (camera.GetEnabled() && camera.GetStereoEnabled())
        RenderStereoOrNothing(camera);
    else
        CullAndRender(camera);
}
} // namespace

void RenderManager::InitializeClass()
{
    // A repeated call keeps the existing manager and its lists; the hooks are merely set again,
    // and the reset callback is tested first so that it is not registered twice.
    if (gRenderManager == nullptr)
        gRenderManager = OSTRA_NEW(RenderManager, kMemRenderer)();
    SetRenderTextureDestructionListener(&kRenderManagerListener);
    ZazovoDor::SetGrabPassCameraFunctions(&kGrabPassCameraFunctions);
    SetRenderBufferCameraFunctions(&kPoolCameraFunctions);
    // A device reset loses the buffers the one-frame renderers draw from.
    CallbackArray& resets = GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks;
    if (!resets.IsRegistered(&RenderManager::RemoveAllIntermediateRenderers))
        resets.Register(&RenderManager::RemoveAllIntermediateRenderers);
}

void RenderManager::CleanupClass()
{
    // The hooks go before the manager does: the global stays non-null while the destructor runs,
    // so a hook called at that moment would pass its null test and reach a half-destroyed object.
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Unregister(&RenderManager::RemoveAllIntermediateRenderers);
    SetRenderTextureDestructionListener(nullptr);
    ZazovoDor::SetGrabPassCameraFunctions(nullptr);
    SetRenderBufferCameraFunctions(nullptr);
    OSTRA_DELETE(gRenderManager, kMemRenderer);
    gRenderManager = nullptr;
}

RenderManager& GetRenderManager()
{
    // Valid only between InitializeClass and CleanupClass; code that may run outside that span has
    // to use GetRenderManagerPtr and test the result.
    return *gRenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return gRenderManager;
}

// Compares instance IDs without resolving the references, so the entry of a camera that is already
// destroyed can still be found. Every match goes, not just the first.
void RenderManager::RemoveFrom(CameraList& list, int instanceID)
{
    for (CameraList::iterator it = list.begin(); it != list.end();)
    {
        if (it->GetInstanceID() == instanceID)
            it = list.erase(it);
        else
            ++it;
    }
}

void RenderManager::InsertByDepth(CameraList& list, Camera* camera)
{
    const float depth = camera->GetDepth();
    CameraList::iterator it = list.begin();
    for (; it != list.end(); ++it)
    {
        Camera* other = *it;
        // The comparison is strict, so a camera goes after those of equal depth: adding depth 1 to
        // 0, 1, 1, 2 puts it just before the 2. References that resolve to null have no depth and
        // are stepped over.
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    list.insert(it, PPtr<Camera>(camera));
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int id = camera->GetInstanceID();
    if (m_InsideRenderOrCull)
    {
        // The newest request wins: an addition cancels a pending removal of the same camera, and
        // RemoveCameraID does the reverse, so an ID waits in at most one of the two lists.
        RemoveFrom(m_CamerasToRemove, id);
        RemoveFrom(m_CamerasToAdd, id);
        m_CamerasToAdd.push_back(PPtr<Camera>(camera));
        return;
    }
    RemoveFrom(m_CamerasToAdd, id);
    RemoveFrom(m_CamerasToRemove, id);
    // Leaving both lists first makes adding a listed camera again a move: it is filed anew by its
    // present depth and target texture, and never stands in the lists twice.
    RemoveFrom(m_Cameras, id);
    RemoveFrom(m_OffScreenCameras, id);
    InsertByDepth(camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera != nullptr)
        RemoveCameraID(camera->GetInstanceID());
}

void RenderManager::RemoveCameraID(int id)
{
    RemoveFrom(m_CamerasToAdd, id);
    RemoveFrom(m_CamerasToRemove, id);
    // The waiting entry is built from the ID alone, so a removal can be queued without the camera
    // object at hand.
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(PPtr<Camera>(id));
    else
    {
        RemoveFrom(m_Cameras, id);
        RemoveFrom(m_OffScreenCameras, id);
    }
    // When the current camera leaves, the front of the on-screen list takes over, or null if that
    // list is empty. Outside a walk the erasing above has to come first, or the front could be the
    // very camera that is leaving.
    if (m_CurrentCamera.GetInstanceID() == id)
        m_CurrentCamera = m_Cameras.empty() ? PPtr<Camera>() : m_Cameras.front();
}

// Must run with m_InsideRenderOrCull false; otherwise RemoveCameraID and AddCamera would only
// queue the same requests again.
void RenderManager::AddRemoveCamerasDelayed()
{
    // Each call removes the entry it is given: the lists are taken over first. A camera destroyed
    // during the walk no longer resolves; its entries go by its instance ID.
    CameraList removals;
    removals.swap(m_CamerasToRemove);
    for (const PPtr<Camera>& camera : removals)
        RemoveCameraID(camera.GetInstanceID());
    CameraList additions;
    additions.swap(m_CamerasToAdd);
    ForEachCamera(additions, [this](Camera& camera) { AddCamera(&camera); });
}

Camera* RenderManager::GetCurrentCameraPtr() const
{
    return m_CurrentCamera;
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = PPtr<Camera>(camera);
}

bool GetRenderingCameraViewport(RectT<int>& viewport)
{
    const Camera* camera = gRenderManager != nullptr ? gRenderManager->GetCurrentCameraPtr() : nullptr;
    // Neither render loop clears the current camera when it ends, so one can be set long after its
    // rendering is over; the second test rules that out.
    if (camera == nullptr || !camera->IsCurrentlyRendering())
        return false;
    viewport = RectfToRectInt(camera->GetCameraRect(false));
    return true;
}

bool CameraOrScreenBackBufferViewport(RectT<int>& viewport)
{
    if (GetRenderingCameraViewport(viewport))
        return true;
    const CameraScreenServices* screen = GetCameraScreenServices();
    Rectf rect;
    // The services, the function in them and its answer can each be absent, and the viewport is
    // written only once a rectangle was obtained.
    if (screen == nullptr || screen->getScreenRect == nullptr || !screen->getScreenRect(rect))
        return false;
    viewport = RectfToRectInt(rect);
    return true;
}

void RenderManager::RenderCameras(int displayIndex, AfterCameraCallback afterCamera)
{
    m_InsideRenderOrCull = true;
    RendererScene* scene = GetRendererScenePtr();
    // Additions and removals wait until the walk ends, so the list stays as it is.
    for (CameraList::iterator it = m_Cameras.begin(); it != m_Cameras.end(); ++it)
    {
        Camera* camera = *it;
        // With a displayIndex other than 0 every camera is skipped, yet the pending additions and
        // removals are still applied at the end.
        if (camera == nullptr || camera->GetTargetDisplay() != 0 || displayIndex != 0)
            continue;
        if (scene != nullptr)
            scene->BeginCameraRender();
        // Set before culling because code run from there asks for it, such as the grab pass
        // functions, the buffer pool and BaseRenderer::RendererCullingCallback.
        m_CurrentCamera = *it;
        CullAndRenderOnScreen(*camera);
        // One-frame renderers go as soon as their camera had its turn, even if it was disabled and
        // drew nothing, so they do not carry over into the next frame.
        camera->ClearIntermediateRenderers(0);
        if (scene != nullptr)
            scene->EndCameraRender();
        // Runs after the scene's camera bracket is closed but still inside the walk, so cameras it
        // adds or removes wait like the others.
        if (afterCamera != nullptr)
            afterCamera();
    }
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    for (CameraList::iterator it = m_OffScreenCameras.begin(); it != m_OffScreenCameras.end(); ++it)
    {
        m_CurrentCamera = *it;
        Camera* camera = *it;
        if (camera == nullptr)
            continue;
        CullAndRender(*camera);
        camera->ClearIntermediateRenderers(0);
    }
    // Realtime reflection probes render between the off-screen and the on-screen cameras.
    const CameraLightingServices* lighting = GetCameraLightingServices();
    // The flag is still up here, so cameras registered or removed while the probes update also
    // wait for the call below.
    if (lighting != nullptr && lighting->updateReflectionProbes != nullptr)
        lighting->updateReflectionProbes();
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::UpdateAllRenderers()
{
    // The particle jobs of the frame hand their bounds to the renderers first.
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    const CameraLightingServices* lighting = GetCameraLightingServices();
    if (lighting != nullptr && lighting->updateLightProbeProxyVolumes != nullptr)
        lighting->updateLightProbeProxyVolumes();
    Renderer::UpdateAllRenderersInternal(true);
}

void RenderManager::RemoveAllIntermediateRenderers()
{
    // Static, because it is registered as a plain device reset callback. The scene's renderers are
    // cleared even when there is no manager to supply cameras.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    if (gRenderManager == nullptr)
        return;
    ForEachCamera(gRenderManager->m_OffScreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
    ForEachCamera(gRenderManager->m_Cameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
}

void RenderManager::AddOnRenderObjectCallback(RenderObjectScriptNode& node)
{
    m_OnRenderObjectCallbacks.push_front(node);
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjectCallbacks.empty())
        return;
    // The receivers wait in a list of their own and go back one by one before their call, oldest
    // first: a receiver that leaves during the walk just unlinks from whichever list holds it.
    RenderObjectScriptList pending;
    // Registering A, B, C leaves the list as C, B, A. Taking pending from the back calls A, B, C,
    // and pushing each to the front rebuilds C, B, A. A receiver that first registers during the
    // walk joins the main list and is not called until the next one.
    pending.append(m_OnRenderObjectCallbacks);
    while (!pending.empty())
    {
        RenderObjectScriptNode& node = pending.back();
        // Moving the node out of pending is what ends the loop. It happens before the call because
        // the receiver may unlink itself in it, and the node is not touched afterwards.
        m_OnRenderObjectCallbacks.push_front(node);
        node->InvokeOnRenderObject();
    }
}

void RenderManager::AddCameraProjector(Projector* projector, int renderQueue)
{
    // A multimap puts an equal key after the ones already there.
    m_Projectors.insert(ProjectorMap::value_type(renderQueue, projector));
}

void RenderManager::RemoveCameraProjector(Projector* projector)
{
    // The map is keyed by render queue and the caller names only the projector, so the whole map
    // is searched by value.
    for (ProjectorMap::iterator it = m_Projectors.begin(); it != m_Projectors.end();)
    {
        if (it->second == projector)
            it = m_Projectors.erase(it);
        else
            ++it;
    }
}

void RenderManager::BatchModeUpdate()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->RecalculateDirtyBounds();
    // The render loops do this clearing after each camera; in a frame where neither runs,
    // one-frame renderers would otherwise pile up.
    ForEachCamera(m_OffScreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
    ForEachCamera(m_Cameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
}

void RenderManager::OnWindowSizeHasChanged()
{
    NotifyCameraScreenRectChanged();
    ForEachCamera(m_Cameras, [](Camera& camera) { camera.WindowSizeHasChanged(); });
}

void RenderManager::OnRenderTextureDestroyed(RenderTexture* texture)
{
    // The off-screen list is enough here, as AddCamera files cameras with a target texture there.
    ForEachCamera(m_OffScreenCameras, [texture](Camera& camera) { camera.OnRenderTextureDestroyed(texture); });
}

void RenderManager::OnRenderSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture)
{
    // Every camera, listed or not: a disabled camera, or one on an inactive object, keeps its target
    // surfaces for when it renders or converts points again.
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_Camera, cameras);
    for (size_t i = 0; i < cameras.size(); ++i)
        static_cast<Camera*>(cameras[i])->OnRenderSurfaceDestroyed(surface, texture);
}

void RenderManager::UpdatePreviousFrameMatrices()
{
    // AddCamera keeps a camera out of one list when it enters the other, so each is updated once
    // per call.
    ForEachCamera(m_Cameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
    ForEachCamera(m_OffScreenCameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
}

bool RenderManager::AreCamerasUsingMotionVectors() const
{
    for (const CameraList* list : {&m_Cameras, &m_OffScreenCameras})
        for (CameraList::const_iterator it = list->begin(); it != list->end(); ++it)
        {
            Camera* camera = *it;
            // Tests one bit of the mode, so other depth texture modes may be set beside it.
            // Disabled cameras and those still waiting to be added do not count.
            if (camera != nullptr && camera->GetEnabled() &&
                (camera->GetDepthTextureMode() & Camera::kDepthTextureMotionVectors) != 0)
                return true;
        }
    return false;
}
