#pragma once
// What a camera's culling and rendering read of the player's settings and managers, which sit above
// this library: the player installs the table at start-up. Without it a camera renders forward,
// without anti-aliasing or soft particles, billboards face the camera's plane, and LOD fades see a
// zero frame time.
#include "Runtime/Foundation/Math/Rect.h"

class Camera;

struct CameraPlayerSettingsServices
{
    // The player settings' rendering path for cameras that say -1.
    int (*getRenderingPathRuntime)();
    // The current quality level's "antiAliasing" and "softParticles".
    int (*getQualityAntiAliasing)();
    bool (*getQualitySoftParticles)();
    // The time manager's current delta time.
    float (*getDeltaTime)();
    // The player settings' "uiUse16BitDepthBuffer": the depth-normals texture takes a 16-bit depth.
    bool (*getUse16BitDepthBuffer)();
    // The current quality level's "billboardsFaceCameraPosition".
    bool (*getQualityBillboardsFaceCameraPosition)();
};
const CameraPlayerSettingsServices* GetCameraPlayerSettingsServices();
void SetCameraPlayerSettingsServices(const CameraPlayerSettingsServices* services);

int GetCameraRenderingPathRuntime();
int GetCameraQualityAntiAliasing();
bool GetCameraQualitySoftParticles();
float GetCameraFrameDeltaTime();
bool GetCameraUse16BitDepthBuffer();
bool GetCameraQualityBillboardsFaceCameraPosition();

// The camera's static script events ("FireOnPreCull" and the others of the managed Camera class),
// sent when the script runtime is up.
enum CameraScriptEvent
{
    kCameraScriptPreCull,
    kCameraScriptPreRender,
    kCameraScriptPostRender
};
void InvokeCameraScriptEvent(Camera& camera, CameraScriptEvent event);

// A camera added to a game object by code: the script components already there (their image
// effects found no camera when they were enabled) join it. The script runtime sits above this
// library, so the player installs the hook; without it nothing joins.
typedef void (*CameraAddedByCodeHook)(Camera& camera);
CameraAddedByCodeHook GetCameraAddedByCodeHook();
void SetCameraAddedByCodeHook(CameraAddedByCodeHook hook);

// After a camera's image and before its after-everything command buffers: the GUI layer on the
// camera's game object draws. The GUI library sits above this one and installs the hook at
// start-up; without it nothing draws there.
typedef void (*CameraGUILayerHook)(Camera& camera);
CameraGUILayerHook GetCameraGUILayerHook();
void SetCameraGUILayerHook(CameraGUILayerHook hook);

// The screen's rectangle cameras use: the player's screen, else the back buffer's size.
Rectf GetCameraScreenRect();
