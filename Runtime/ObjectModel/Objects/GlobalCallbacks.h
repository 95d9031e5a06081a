#pragma once
// Engine-wide hooks: fixed-capacity callback arrays that modules and engine parts register with
// to hear of engine events, and the player-loop slots that the frame loop calls when set.
#include "Runtime/Foundation/Utilities/CallbackArray.h"
#include "Runtime/Foundation/Utilities/LogCallbacks.h"

class AwakeFromLoadQueue;
class BaseRenderer;
class Camera;
class OstraScene;
struct CullingOutput;
struct RendererCullData;
struct GarbageCollectorThreadState;
struct Matrix4x4f;

class GlobalCallbacks
{
public:
    typedef CallbackArray3<int, AwakeFromLoadQueue&, int> SceneAwakeCallbacks;                   // (scene handle, queue, mode)
    // (renderers, count, camera or null, its world-to-camera matrix or the identity)
    typedef CallbackArray4<BaseRenderer* const*, int, Camera*, const Matrix4x4f&> RendererCullingCallbacks;

    GlobalCallbacks();
    ~GlobalCallbacks();

    static GlobalCallbacks& Get();

    CallbackArray didLoadSceneOnLoadingPath;                        // 0
    CallbackArray didReloadMonoDomain;                              // 1
    CallbackArray1<int> sceneUnloaded;                              // 2: scene handle
    CallbackArray didDestroyWorld;                                  // 3
    CallbackArray afterPreloadOperation;                            // 4: on the loading thread
    SceneAwakeCallbacks beforeSceneAwake;                           // 5
    SceneAwakeCallbacks sceneLoaded;                                // 6
    CallbackArray1<GarbageCollectorThreadState&> collectAssetRoots; // 7
    CallbackArray didCompleteLoad;                                  // 8
    CallbackArray unused9;                                          // 9
    CallbackArray initializedEngineNoGraphics;                      // 10
    CallbackArray beforeInitializeEngineGraphics;                   // 11
    CallbackArray initializedEngineGraphics;                        // 12
    CallbackArray playerInitializedEngineGraphics;                  // 13
    CallbackArray sharedCapsPostInitialize;                         // 14
    CallbackArray beforeCleanupAllObjects;                          // 15
    CallbackArray cleanupAllObjects;                                // 16
    CallbackArray unloadDomain;                                     // 17
    CallbackArray unused18;                                         // 18
    CallbackArray unused19;                                         // 19
    CallbackArray unused20;                                         // 20
    CallbackArray audioConfigurationChanged;                        // 21
    CallbackArray1<const void*> unused22;                           // 22
    CallbackArray1<bool> playerPauseChanged;                        // 23: the new pause state
    CallbackArray whilePaused;                                      // 24
    CallbackArray playerQuit;                                       // 25
    CallbackArray enterPlayModePreAwake;                            // 26
    CallbackArray unused27;                                         // 27
    CallbackArray unused28;                                         // 28
    CallbackArray exitPlayMode;                                     // 29
    CallbackArray playerLoadFirstScenePreAwake;                     // 30
    CallbackArray1<Camera&> beforeCameraRender;                     // 31
    CallbackArray1<Camera&> beforeStandaloneCameraRender;           // 32
    CallbackArray2<const CullingOutput&, const RendererCullData*> cullingScene; // 33: a camera's output, its five lists
    // 34 + renderer type: the visible renderers of that type after culling (41 is the particle type).
    RendererCullingCallbacks rendererCullingOutput[10];             // 34 .. 43
    LogEntryCallbackArray logMessage;                               // 44: every log entry
    CallbackArray2<OstraScene*, OstraScene*> activeSceneChanged;    // 45: previous (or null), new
    CallbackArray lightProbesChanged;                               // 46
    CallbackArray1<int> graphicsDeviceEvent;                        // 47: event type

private:
    GlobalCallbacks(const GlobalCallbacks&) = delete;
    GlobalCallbacks& operator=(const GlobalCallbacks&) = delete;
};

enum { kPlayerLoopCallbackCount = 49 };

// The frame loop calls each slot at its fixed point of the frame when the slot is set.
// The table is the contract between the frame loop and the modules: each module writes its slots
// at registration, and the loop calls every set slot at its fixed place.
struct PlayerLoopCallbacks
{
    typedef void (*Callback)();
    // Slots 43 and 44 take the display index.
    typedef void (*DisplayCallback)(int display);

    enum Slot
    {
        kFreeSlot0 = 0,
        kFreeSlot1,
        kInitializationVREarlyUpdate,
        kFreeSlot3,
        kFreeSlot4,
        kFreeSlot5,
        kEarlyUpdateUpdateCanvasRectTransform,
        kEarlyUpdatePhysicsRefreshWhenPaused,
        kEarlyUpdateDirectorAdvanceTime,
        kFixedUpdateDirectorFixedAdvanceTime,
        kFixedUpdatePhysicsResetInterpolation, // 10
        kFixedUpdateDirectorStage0,
        kFixedUpdateAnimation,
        kFixedUpdateVR,
        kFixedUpdatePhysics,
        kFixedUpdatePhysics2D,
        kFixedUpdateDirectorStage1,
        kPreUpdatePhysicsUpdate,
        kPreUpdatePhysics2DUpdate,
        kPreUpdateSendQueuedGUIEvents,
        kPreUpdateNavMeshUpdate, // 20
        kPreUpdateWindUpdate,
        kUpdateDirectorStage2,
        kUpdateNavMeshPostScript,
        kPreLateUpdateDirectorStage3,
        kPreLateUpdateAnimation,
        kPreLateUpdateDirectorStage4,
        kPreLateUpdateONetUpdate,
        kPreLateUpdateParticleSystemBeginUpdateAll,
        kFreeSlot29,
        kPostLateUpdateUpdateCanvasRectTransform, // 30
        kEarlyUpdateVRUpdate,
        kPostLateUpdateDirectorStage5,
        kPostLateUpdateLegacyParticles,
        kPostLateUpdatePhysicsSkinnedCloth,
        kPostLateUpdateParticleSystemEndUpdateAll,
        kFreeSlot36,
        kPostLateUpdateDirectorStage6,
        kFreeSlot38,
        kUpdateCanvasesAlignWithCamera,
        kUpdateCanvasesWillRender, // 40
        kEmitCanvasWorldGeometry,
        kEmitCanvasScreenSpaceCamerasGeometry,
        kRenderCanvasOverlays,
        kRenderGUIRepaint,
        kFrameStartedVR,
        kFrameCompleteVR,
        kFramePostPresentVR,
        kCleanupCachedTextMeshes // 48
    };

    constexpr PlayerLoopCallbacks() : slots() {}

    // Calls the slot when it is set; an unset or out-of-range slot does nothing.
    void Call(int slot) const
    {
        if (slot >= 0 && slot < kPlayerLoopCallbackCount && slots[slot])
            slots[slot]();
    }

    // The display slots store their callback in the same table; it is cast back before the call.
    static bool IsDisplaySlot(int slot) { return slot == kRenderCanvasOverlays || slot == kRenderGUIRepaint; }
    void SetDisplay(int slot, DisplayCallback callback)
    {
        if (IsDisplaySlot(slot))
            slots[slot] = reinterpret_cast<Callback>(callback);
    }
    void CallDisplay(int slot, int display) const
    {
        if (IsDisplaySlot(slot) && slots[slot])
            reinterpret_cast<DisplayCallback>(slots[slot])(display);
    }

    Callback slots[kPlayerLoopCallbackCount];
};

extern PlayerLoopCallbacks gPlayerLoopCallbacks;
