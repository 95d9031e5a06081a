#pragma once
// The registry of active cameras and where each frame's rendering enters the cameras: two lists in
// ascending depth, one for cameras that draw to the screen and one for cameras that draw into a
// render texture. While a list is walked, cameras added or removed (scripts run during culling and
// rendering) wait in pending lists and are applied after the walk. The lists hold references, not
// pointers: a camera destroyed without leaving resolves to null and is skipped. It also keeps the
// script components that receive "OnRenderObject" after each camera's scene.
#include <list>
#include <map>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class Projector;
class RenderTexture;

class RenderManager
{
public:
    typedef std::list<PPtr<Camera> > CameraList;
    // Called after each on-screen camera; may be null.
    typedef void (*AfterCameraCallback)();
    typedef List<RenderObjectScriptNode> RenderObjectScriptList;
    // Projectors by render queue, ascending; equal queues keep the order they were added in.
    typedef std::multimap<int, Projector*> ProjectorMap;

    static void InitializeClass();
    static void CleanupClass();

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void AddRemoveCamerasDelayed();

    // Every on-screen camera of display 0, in depth order (displayIndex other than 0: none).
    void RenderCameras(int displayIndex = 0, AfterCameraCallback afterCamera = nullptr);
    // Every off-screen camera, in depth order, whatever its display.
    void RenderOffscreenCameras();

    // A projector that moves to another queue removes itself first; removing takes every entry.
    void AddCameraProjector(Projector* projector, int renderQueue);
    void RemoveCameraProjector(Projector* projector);
    const ProjectorMap& GetProjectors() const { return m_Projectors; }

    // The frame's renderer update: pending renderers join or leave the renderer scene.
    static void UpdateAllRenderers();
    // The scene's and every camera's one-frame renderers go.
    static void RemoveAllIntermediateRenderers();

    // A script joins the "OnRenderObject" receivers (it leaves by unlinking its node).
    void AddOnRenderObjectCallback(RenderObjectScriptNode& node);
    // Every receiver in registration order; one may leave, or make another leave, during the walk.
    void InvokeOnRenderObjectCallbacks();
    const RenderObjectScriptList& GetOnRenderObjectCallbacks() const { return m_OnRenderObjectCallbacks; }
    // A frame that does not render: the renderers' moved bounds are still taken in and the cameras'
    // one-frame renderers still go.
    void BatchModeUpdate();

    void OnWindowSizeHasChanged();
    // A render texture or one of its surfaces goes: the cameras holding it let go (render textures
    // report both while the manager exists).
    void OnRenderTextureDestroyed(RenderTexture* texture);
    void OnRenderSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture);
    void UpdatePreviousFrameMatrices();
    bool AreCamerasUsingMotionVectors() const;

    Camera* GetCurrentCameraPtr() const;
    void SetCurrentCamera(Camera* camera);
    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffScreenCameras; }
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }

private:
    void RemoveCameraID(int instanceID);
    static void RemoveFrom(CameraList& list, int instanceID);
    static void InsertByDepth(CameraList& list, Camera* camera);

    PPtr<Camera> m_CurrentCamera;
    CameraList m_Cameras;
    CameraList m_OffScreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    // Newest first; its destruction unlinks the nodes, so their scripts see themselves unregistered.
    RenderObjectScriptList m_OnRenderObjectCallbacks;
    ProjectorMap m_Projectors;
};

// Null before RenderManager::InitializeClass (the graphics settings class does it) and after its
// clean-up.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();

// The pixel rectangle of the camera being rendered: the back buffer's viewport while a camera
// renders, so that what its passes and image filters draw to the screen stays inside the camera.
// False when no camera is rendering.
bool GetRenderingCameraViewport(RectT<int>& viewport);
// The back buffer's viewport as the player sets it (its BackBufferViewportQuery): the rendering
// camera's pixel rectangle, else the whole screen of the camera screen services; false without
// either.
bool CameraOrScreenBackBufferViewport(RectT<int>& viewport);
