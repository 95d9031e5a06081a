/*
 * Runs one frame of the game from time step to present and keeps the state that outlives a frame:
 * pause, frame rate and whether a drawn image still waits for the screen. PlayerLoop drives the
 * stages in a fixed order: time, input, fixed steps, update, late update, renderer updates,
 * drawing, present. It reaches the subsystems through managers, hook tables that may have empty
 * entries, and numbered callback slots. PlayerRender draws and marks the image as waiting, and
 * PresentFrame shows it and clears the mark, in the same frame or early in the next as the
 * device's present mode demands. The pause, focus and quit functions change the state around the
 * loop and tell the game's objects by message.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Foundation/Startup/VRDeviceInterface.h"

#include <sys/time.h>
#include <cmath>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/Cursors/Cursors.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/WebStream/OstraWebStream.h"
#include "Runtime/Player/PlayerHostServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/RenderBufferManager.h"

namespace
{
PlayerPause gPauseState = kPlayerRunning;
// Zero or less means no limit of its own: GetActualTargetFrameRate then answers -1, which
// PlayerLoop turns into kMaxFrameRate for the time manager.
int gTargetFrameRate = -1;
bool gInsidePlayerLoop = false;
bool gWorldPlayingThisFrame = false;
bool gNeedToPerformRendering = true;
// Set by PlayerRender once an image is drawn and cleared by PresentFrame. With
// kPresentBeforeUpdate it carries the image over to the next PlayerLoop.
bool gFrameAwaitingPresent = false;
// With kPresentBeforeUpdate the first image after start-up or a change of screen mode would stay
// hidden until the next frame; this flag has it presented right after its draw instead.
bool gPresentAfterNextDraw = true;
bool gTextFieldInputBeforeUpdate = false;
PresentCallback gPresentCallback = nullptr;
int gPluginVersion = 0;
IHookEvent* gWebPlayerHook = nullptr;
FrameStats gFrameStats = {0, 0.0};

// Upper bound of the computed rate, and also the rate handed to the time manager when there is no
// limit.
enum { kMaxFrameRate = 1000 };

void Hook(int slot)
{
    gPlayerLoopCallbacks.Call(slot);
}

// The mask picks the point of the frame. The loop passes 4 before the fixed steps, 1 in a played
// fixed step, 2 after the update and again after the late update, and 32 once the frame is drawn.
void UpdateDelayedCalls(int mask)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(mask);
}

// The callback brackets the present. Code that calls PresentFrame directly, such as
// PlayerRender(true), shows the image without the callback.
void PresentWithCallback()
{
    if (gPresentCallback != nullptr)
        gPresentCallback(1);
    PresentFrame();
    if (gPresentCallback != nullptr)
        gPresentCallback(0);
}

// A missing device counts as invalid, so callers need no null test of their own.
bool DeviceValid(PlayerGfxDevice* device)
{
    return device != nullptr && device->IsValidState();
}

// The network manager (slot 13), then the master server interface (slot 14), each when it exists.
void NetworkManagersDo(void (GameManager::*call)())
{
    for (int slot : {(int)ManagerContext::kNetworkManager, (int)ManagerContext::kMasterServerInterface})
    {
        Object* object = GetManagerPtrFromContext(slot);
        // The slot hands out a plain Object, and the static cast below checks nothing at run time,
        // so the class test has to come first.
        if (object != nullptr && object->IsDerivedFrom(kClassID_GameManager))
            (static_cast<GameManager*>(object)->*call)();
    }
}

void SendBoolToEveryone(const MessageIdentifier& message, bool value)
{
    MessageData data;
    data.SetBool(value);
    SendMessageToEveryone(message, data);
}

// The loop must not re-enter while a frame runs; the guard is cleared on every way out.
struct InsidePlayerLoopScope
{
    InsidePlayerLoopScope() { gInsidePlayerLoop = true; }
    ~InsidePlayerLoopScope() { gInsidePlayerLoop = false; }
};
} // namespace

// With performRendering false the frame still updates everything but runs batchModeUpdate in place
// of drawing and presenting. The hook, when given, runs right before and right after the update
// manager.
void PlayerLoop(bool, bool performRendering, IHookEvent* hook)
{
    // A nested call leaves before the scope object below is made; otherwise its destructor would
    // clear the flag while the outer frame is still running.
    if (gInsidePlayerLoop)
    {
        DebugStringToFile("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                          "recursively. Please contact Customer Support with a sample project so that we can "
                          "reproduce the problem and troubleshoot it.",
                          0, __FILE__, 1903, 1);
        return;
    }
    InsidePlayerLoopScope inside;
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    const PlayerGraphicsHooks* graphics = GetPlayerGraphicsHooks();
    PlayerGfxDevice* device = GetPlayerGfxDevicePtr();

    SetNeedToPerformRendering(performRendering);
    SetWebPlayerHook(hook);
    gWorldPlayingThisFrame = IsWorldPlaying();
    // A copy taken once, so that the stages of one frame agree on it even if a script changes the
    // world's state halfway.
    const bool playing = gWorldPlayingThisFrame;
    ++gFrameStats.frameCount;

    // Time: the target frame rate paces the frame unless the device's swap interval does, which
    // it can only up to the largest vertical-sync count it supports.
    const int vSyncCount = managers.qualityVSyncCount != nullptr ? managers.qualityVSyncCount() : 0;
    const IVRDevice* vr = GetIVRDevice();
    // A VR device presenting without vertical sync paces the frames itself.
    const bool vrPaces = vr != nullptr && vr->GetDisableVSync();
    // Example: with a supported maximum of 4, a count of 2 is left to the device, while a count of
    // 5 is paced here, at 60 / 5 = 12 frames a second on a 60 Hz screen. A count of 0 is paced by
    // the target frame rate.
    if (!vrPaces && (vSyncCount == 0 || vSyncCount > GetGraphicsCaps().maxVSyncCount) && managers.timeSync != nullptr)
    {
        float rate = GetActualTargetFrameRate(vSyncCount);
        managers.timeSync(rate < 0.0f ? (float)kMaxFrameRate : rate, vSyncCount > 0);
    }
    if (managers.timeUpdate != nullptr)
        managers.timeUpdate();

    Hook(PlayerLoopCallbacks::kFreeSlot1);
    Hook(PlayerLoopCallbacks::kFreeSlot0);
    Hook(PlayerLoopCallbacks::kInitializationVREarlyUpdate);
    Hook(PlayerLoopCallbacks::kFreeSlot3);
    Hook(PlayerLoopCallbacks::kFreeSlot4);
    Hook(PlayerLoopCallbacks::kFreeSlot5);
    if (BackgroundJobQueue* jobs = GetBackgroundJobQueue())
        jobs->ExecuteMainThreadJobs();

    float mouseX = 0.0f, mouseY = 0.0f;
    ScreenManager* window = GetScreenManagerPtr();
    // Both edges count as inside: in a window 1280 wide, x = 1280 is in and 1280.5 is out. Without
    // a mouse position the window keeps its earlier state.
    if (!IsBatchmode() && window != nullptr && managers.getMousePosition != nullptr &&
        managers.getMousePosition(mouseX, mouseY))
        window->SetCursorInsideWindow(mouseX >= 0.0f && mouseX <= (float)window->GetWidth() && mouseY >= 0.0f &&
                                      mouseY <= (float)window->GetHeight());

    if (device != nullptr && device->GetPresentMode() == PlayerGfxDevice::kPresentBeforeUpdate)
    {
        // This is the previous frame's image. Nothing waits if it was already presented after its
        // draw, or if a new screen mode dropped it.
        if (gFrameAwaitingPresent)
            PresentWithCallback();
        // The statistics restart here in this mode; with kPresentAfterDraw they restart at the end
        // of the frame instead.
        device->ResetFrameStats();
    }

    OstraWebStream::UpdateAllOstraWebStreams();
    // Streamed texture reads land and upload within the quality level's time slice.
    LoadingServices::AsyncUploadTimeSlicedUpdate();
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
    // Motion vectors compare with the previous frame's matrices, kept before anything moves.
    if (RenderManager* cameras = GetRenderManagerPtr())
        if (cameras->AreCamerasUsingMotionVectors())
        {
            if (RendererScene* scene = GetRendererScenePtr())
                scene->UpdatePreviousFrameMatrices();
            cameras->UpdatePreviousFrameMatrices();
        }
    // Renderers no camera saw last frame hear of it before the scripts run.
    if (gNeedToPerformRendering)
        if (RendererScene* scene = GetRendererScenePtr())
            scene->NotifyInvisible();

    PlayerCleanupCachedData();
    Hook(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);

    if (playing && managers.processInput != nullptr)
        managers.processInput();
    Hook(PlayerLoopCallbacks::kEarlyUpdateVRUpdate);

    UpdateDelayedCalls(4);

    const float timeScale = managers.getTimeScale != nullptr ? managers.getTimeScale() : 1.0f;
    // The tolerance treats tiny scales as stopped: 0.0000005 counts as paused, 0.00001 does not. A
    // missing time manager hook counts as scale 1.
    if (std::fabs(timeScale) <= 1e-6f)
        Hook(PlayerLoopCallbacks::kEarlyUpdatePhysicsRefreshWhenPaused);
    Hook(PlayerLoopCallbacks::kEarlyUpdateDirectorAdvanceTime);

    if (managers.stepFixedTime != nullptr)
    {
        // The hook is asked before every step and ends the loop by answering false. Answers of
        // true, true, false give two steps, numbered 0 and 1; a first answer of false gives none,
        // and the loop moves on to the update.
        for (int step = 0; managers.stepFixedTime(); ++step)
        {
            // The steps are still used up while the world is not playing; only their work is left
            // out.
            if (!playing)
                continue;
            Hook(PlayerLoopCallbacks::kFixedUpdateDirectorFixedAdvanceTime);
            if (step == 0)
                Hook(PlayerLoopCallbacks::kFixedUpdatePhysicsResetInterpolation);
            // Audio first: the scripts' fixed update, animation and physics of this step see the
            // sound state it leaves.
            if (IAudio* audio = GetIAudio())
                audio->FixedUpdate();
            GetFixedBehaviourManager().Update();
            // Both ends are included, so the numeric order of the slots is the order in which
            // these stages run.
            for (int slot = PlayerLoopCallbacks::kFixedUpdateDirectorStage0;
                 slot <= PlayerLoopCallbacks::kFixedUpdateDirectorStage1; ++slot)
                Hook(slot);
            UpdateDelayedCalls(1);
        }
    }
    if (playing)
    {
        Hook(PlayerLoopCallbacks::kPreUpdatePhysicsUpdate);
        Hook(PlayerLoopCallbacks::kPreUpdatePhysics2DUpdate);
    }

    // Remembered before the scripts run, and compared at the end of the frame to find out whether
    // a text field took the input during it.
    gTextFieldInputBeforeUpdate = managers.getTextFieldInput != nullptr && managers.getTextFieldInput();
    Hook(PlayerLoopCallbacks::kPreUpdateSendQueuedGUIEvents);
    if (playing && managers.usesOnMouseEvents != nullptr && managers.usesOnMouseEvents())
    {
        const PlayerScriptingHooks* scripting = GetPlayerScriptingHooks();
        if (scripting != nullptr && scripting->sendMouseEvents != nullptr)
            scripting->sendMouseEvents(1);
    }
    Hook(PlayerLoopCallbacks::kPreUpdateNavMeshUpdate);
    Hook(PlayerLoopCallbacks::kPreUpdateWindUpdate);

    // Unlike the fixed update, this and the late update also run while the world is not playing.
    GetBehaviourManager().Update();
    Hook(PlayerLoopCallbacks::kUpdateDirectorStage2);
    UpdateDelayedCalls(2);
    Hook(PlayerLoopCallbacks::kUpdateNavMeshPostScript);

    if (playing)
    {
        Hook(PlayerLoopCallbacks::kPreLateUpdateDirectorStage3);
        Hook(PlayerLoopCallbacks::kPreLateUpdateAnimation);
        Hook(PlayerLoopCallbacks::kPreLateUpdateDirectorStage4);
        // The legacy network layer's managers: the network manager first, then the master server's.
        NetworkManagersDo(&GameManager::NetworkUpdate);
        Hook(PlayerLoopCallbacks::kPreLateUpdateONetUpdate);
    }
    // A pure threaded device gets this call from PlayerRender instead, after its drawing.
    if (device != nullptr && !device->IsPureThreaded())
        device->EndAsyncJobFrame();
    Hook(PlayerLoopCallbacks::kPreLateUpdateParticleSystemBeginUpdateAll);
    // Late scripts run after the animation and network stages and before the canvases and
    // renderers are updated, so what they move still shows in this frame.
    GetLateBehaviourManager().Update();

    PlayerSendFrameStarted(true);
    Hook(PlayerLoopCallbacks::kPostLateUpdateDirectorStage5);
    UpdateDelayedCalls(2);
    Hook(PlayerLoopCallbacks::kPostLateUpdateUpdateCanvasRectTransform);
    PlayerUpdateCanvases();

    // The audio module's frame update: scheduled starts, 3D attributes, the kit's notices.
    if (IAudio* audio = GetIAudio())
        audio->Update();
    Hook(PlayerLoopCallbacks::kPostLateUpdateLegacyParticles);
    if (gNeedToPerformRendering && DeviceValid(device))
        Hook(PlayerLoopCallbacks::kPostLateUpdatePhysicsSkinnedCloth);
    Hook(PlayerLoopCallbacks::kPostLateUpdateParticleSystemEndUpdateAll);
    if (graphics != nullptr && graphics->updateAllRenderers != nullptr)
        graphics->updateAllRenderers();
    // Skinning serves only the drawing, so it is left out when nothing will be drawn; the renderer
    // update above runs either way.
    if (gNeedToPerformRendering && DeviceValid(device) && graphics != nullptr && graphics->updateAllSkinnedMeshes != nullptr)
        graphics->updateAllSkinnedMeshes();
    Hook(PlayerLoopCallbacks::kFreeSlot36);
    if (hook != nullptr)
        hook->Execute();

    // Messages that host threads queued are handled here, on the loop's own thread, after the
    // scripts' updates.
    WebScripting::Get().ProcessSendMessages();
    GetUpdateManager().Update();
    if (hook != nullptr)
        hook->Execute();
    Hook(PlayerLoopCallbacks::kFreeSlot38);
    ExecuteOneJobInMainThread();
    PlayerEmitCanvasGeometry();

    if (gNeedToPerformRendering)
    {
        // Passing false leaves the device frame open and the image waiting. The end of the frame
        // and the present follow below, where the present goes through the callback.
        PlayerRender(false);
        PlayerSendFrameComplete(true);
        UpdateCaptureScreenshot();
        if (device != nullptr)
        {
            // Read before the frame ends, so that the choice below rests on the mode in which the
            // image was drawn.
            const PlayerGfxDevice::PresentMode mode = device->GetPresentMode();
            device->EndFrame();
            PresentAfterDraw(mode);
        }
    }
    else if (graphics != nullptr && graphics->batchModeUpdate != nullptr)
        graphics->batchModeUpdate();
    // The frame's one-frame renderers are gone once it is presented.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    PlayerSendFramePostPresent(true);

    // A new screen mode is applied between frames; the next frame is drawn and presented afresh.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->SetRequestedResolution())
    {
        // The waiting image belongs to the old screen mode; with the flag left set, the next frame
        // would begin by presenting it.
        gFrameAwaitingPresent = false;
        gPresentAfterNextDraw = true;
    }

    if (managers.inputEndFrame != nullptr)
        managers.inputEndFrame();
    Shader::HandleShadersWithErrors();
    // Only the change from no text input to text input resets the axes. If a field already had the
    // input before the update, they are left alone.
    if (managers.getTextFieldInput != nullptr && managers.getTextFieldInput() && !gTextFieldInputBeforeUpdate &&
        managers.resetInputAxes != nullptr)
        managers.resetInputAxes();

    GetMemoryManager()->FrameMaintenance(false);
    if (device != nullptr)
    {
        device->SwapDynamicVBOBuffers();
        if (device->GetPresentMode() == PlayerGfxDevice::kPresentAfterDraw)
            device->ResetFrameStats();
    }
}

// With presentNow the device frame is also ended and presented here; without it the caller has to
// do both. Both early returns leave the waiting mark as it was.
void PlayerRender(bool presentNow)
{
    PlayerGfxDevice* device = GetPlayerGfxDevicePtr();
    if (device == nullptr)
        return;
    // A true answer from HandleInvalidState means the state is worth testing again; a false one
    // gives up on this frame, and the next call tries anew.
    while (!device->IsValidState())
    {
        if (!device->HandleInvalidState())
        {
            DebugStringToFile("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0,
                              __FILE__, 953, 4);
            return;
        }
    }
    const PlayerGraphicsHooks* graphics = GetPlayerGraphicsHooks();
    if (graphics != nullptr && graphics->renderOffscreenCameras != nullptr)
        graphics->renderOffscreenCameras();
    // A device frame may already be open at this point; it is then continued rather than begun a
    // second time.
    if (!device->IsInsideFrame())
        device->BeginFrame();
    if (graphics != nullptr && graphics->renderCameras != nullptr)
        graphics->renderCameras();
    PlayerRenderCanvasOverlays(0);

    // The screen-space layer draws without sRGB conversion.
    const bool sRGB = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    PlayerRenderOstraGUI(0);
    DrawSplashAndWatermarks();
    Cursors::RenderSoftwareCursor();
    // Without this the next frame's cameras would draw with the conversion still off.
    device->SetSRGBWrite(sRGB);

    device->EndGeometryJobFrame();
    if (device->IsPureThreaded())
        device->EndAsyncJobFrame();
    gFrameAwaitingPresent = true;
    if (presentNow)
    {
        device->EndFrame();
        PresentFrame();
    }
}

// The waiting mark is cleared even when there is no device.
void PresentFrame()
{
    if (PlayerGfxDevice* device = GetPlayerGfxDevicePtr())
    {
        device->SetInvertProjectionMatrix(false);
        device->PresentFrame();
    }
    gFrameAwaitingPresent = false;
}

// With kPresentBeforeUpdate, the first call after start-up presents and clears the flag; later
// calls present nothing, and the image waits for the next PlayerLoop. With kPresentAfterDraw every
// call presents.
void PresentAfterDraw(int presentMode)
{
    if (presentMode == PlayerGfxDevice::kPresentAfterDraw ||
        (presentMode == PlayerGfxDevice::kPresentBeforeUpdate && gPresentAfterNextDraw))
        PresentWithCallback();
    gPresentAfterNextDraw = false;
}

void PlayerSendFrameStarted(bool send)
{
    if (send)
        Hook(PlayerLoopCallbacks::kFrameStartedVR);
}

void PlayerSendFrameComplete(bool send)
{
    // These delayed calls run even when send is false; the argument only holds back the slot.
    UpdateDelayedCalls(32);
    if (send)
        Hook(PlayerLoopCallbacks::kFrameCompleteVR);
}

void PlayerSendFramePostPresent(bool send)
{
    if (send)
        Hook(PlayerLoopCallbacks::kFramePostPresentVR);
}

// Alignment comes first, so that the will-render stage finds the canvases already placed for their
// cameras.
void PlayerUpdateCanvases()
{
    Hook(PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera);
    Hook(PlayerLoopCallbacks::kUpdateCanvasesWillRender);
}

void PlayerEmitCanvasGeometry()
{
    Hook(PlayerLoopCallbacks::kEmitCanvasWorldGeometry);
    Hook(PlayerLoopCallbacks::kEmitCanvasScreenSpaceCamerasGeometry);
}

void PlayerRenderCanvasOverlays(int display)
{
    gPlayerLoopCallbacks.CallDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, display);
}

void PlayerRenderOstraGUI(int display)
{
    gPlayerLoopCallbacks.CallDisplay(PlayerLoopCallbacks::kRenderGUIRepaint, display);
}

void PlayerCleanupCachedData()
{
    // Temporary render textures nobody asked for in the last 15 frames are destroyed.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect(15);
    Hook(PlayerLoopCallbacks::kCleanupCachedTextMeshes);
}

bool IsInsidePlayerLoop()
{
    return gInsidePlayerLoop;
}

bool IsWorldPlayingThisFrame()
{
    return gWorldPlayingThisFrame;
}

bool NeedToPerformRendering()
{
    return gNeedToPerformRendering;
}

// PlayerLoop overwrites this at the start of a frame. A change made during the frame affects the
// stages still to come, since they read the stored value and not the argument.
void SetNeedToPerformRendering(bool perform)
{
    gNeedToPerformRendering = perform;
}

PlayerPause GetPlayerPause()
{
    return gPauseState;
}

void SetPlayerPauseState(PlayerPause state)
{
    gPauseState = state;
}

// Pausing takes two steps. kPlayerPausing is only stored, without messages; the next frame step
// asks for kPlayerPaused, which stops time and sound and tells the scripts, and then still plays
// one frame. Resuming goes to kPlayerRunning in one step.
void SetPlayerPause(PlayerPause value, bool sendEvents)
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    // Repeating the current state does nothing. Going from paused back to pausing is refused too,
    // because it would start time and sound again and send the pause message twice.
    if (value == gPauseState || (gPauseState == kPlayerPaused && value == kPlayerPausing))
        return;
    if (managers.buildSettingsExist == nullptr || !managers.buildSettingsExist())
        return;
    const bool paused = value == kPlayerPaused;
    // A VR device that paused the player for a lost focus keeps it paused until the focus is back.
    if (IVRDevice* vr = GetIVRDevice())
        if (!vr->CanSetPlayerPauseValue(value != kPlayerRunning))
            return;
    if (managers.setTimePause != nullptr)
        managers.setTimePause(paused);
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(paused);
    if (paused)
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    // Stored before the messages go out, so that handlers asking for the state see the new one,
    // and a handler requesting the same state again returns at the top.
    gPauseState = value;
    if (value == kPlayerPausing)
        return;
    // Turning the events off silences only the callbacks and messages; the VR device below is told
    // in any case.
    if (sendEvents)
    {
        GlobalCallbacks::Get().playerPauseChanged.Invoke(paused);
        SendBoolToEveryone(kPlayerPause, paused);
    }
    // The scripts' pause handlers may have removed the device.
    if (IVRDevice* vr = GetIVRDevice())
        vr->SetPause(paused);
}

void SetPlayerFocus(bool focused)
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    if (managers.buildSettingsExist == nullptr || !managers.buildSettingsExist())
        return;
    // The release of a key held down while the focus goes may never arrive here, so the axes are
    // cleared rather than left pressed.
    if (!focused && managers.resetInputAxes != nullptr)
        managers.resetInputAxes();
    SendBoolToEveryone(kPlayerFocus, focused);
}

// The focus message goes out before any pause. Regained focus asks for the running state whatever
// caused the pause, which does nothing if the player never stopped.
void PlayerPlatformFocusChanged(bool focused)
{
    SetPlayerFocus(focused);
    if (!focused && !GetPlayerShouldRunInBackground())
        SetPlayerPause(kPlayerPausing, true);
    else if (focused)
        SetPlayerPause(kPlayerRunning, true);
}

// Gives the objects of a freshly loaded scene their starting state, pause first and then focus. A
// missing focus hook counts as focused.
void PlayerInitState()
{
    SendBoolToEveryone(kPlayerPause, gPauseState == kPlayerPaused);
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    SetPlayerFocus(managers.getScreenIsFocused == nullptr || managers.getScreenIsFocused());
}

// Returns whether the player may go down. The request is raised before the message, so a script
// can cancel the quit by clearing it in its handler; forceQuit ignores that.
bool NotifyPlayerQuit(bool forceQuit)
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    // Without player settings the quit is granted at once, with no message sent and no cursor or
    // preload work.
    if (managers.playerSettingsExist == nullptr || !managers.playerSettingsExist())
        return true;
    if (managers.setQuitRequested != nullptr)
        managers.setQuitRequested(true);
    MessageData data;
    SendMessageToEveryone(kPlayerQuit, data);
    if (!forceQuit && managers.getQuitRequested != nullptr && !managers.getQuitRequested())
        return false;
    // From here on the quit is final: the network, the cursor and the preloading are wound down,
    // so this has to stay behind the test for a cancelled quit.
    NetworkManagersDo(&GameManager::NetworkOnApplicationQuit);
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(kCursorLockNone);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
}

int GetTargetFrameRateFromScripting()
{
    return gTargetFrameRate;
}

// With vertical sync the rate is the refresh rate divided by the count: 60 Hz and 2 give 30. An
// unknown refresh rate is taken as 60. Without it the target rate counts: 30 gives 30, 5000 is cut
// to 1000, and 0 or -1 gives -1 for no limit.
float GetActualTargetFrameRate(int vSyncCount)
{
    float rate;
    if (vSyncCount <= 0)
        rate = (float)gTargetFrameRate;
    else
    {
        const PlayerManagerHooks& managers = GetPlayerManagerHooks();
        int refresh = managers.getScreenRefreshRate != nullptr ? managers.getScreenRefreshRate() : 0;
        if (refresh <= 0)
            refresh = 60;
        rate = (float)refresh / (float)vSyncCount;
    }
    if (rate <= 0.0f)
        return -1.0f;
    return rate > (float)kMaxFrameRate ? (float)kMaxFrameRate : rate;
}

float GetActualTargetFrameRate()
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    return GetActualTargetFrameRate(managers.qualityVSyncCount != nullptr ? managers.qualityVSyncCount() : 0);
}

int GetPluginVersion()
{
    return gPluginVersion;
}

void SetPluginVersion(int version)
{
    gPluginVersion = version;
}

IHookEvent* GetWebPlayerHook()
{
    return gWebPlayerHook;
}

// PlayerLoop stores its own argument here in every frame, null included, so a hook set from
// elsewhere lasts until the next frame and is not run by the loop.
void SetWebPlayerHook(IHookEvent* hook)
{
    gWebPlayerHook = hook;
}

bool IsProfilerEnabledThisFrame()
{
    return false;
}

uint64_t GetTimestamp()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // The clock counts in microseconds, so the last three digits are zero: 2 s and 5 us give
    // 2000005000. The casts come before the products to keep them in 64 bits.
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_usec * 1000ull;
}

bool GetPlayerSettingsRunInBackground()
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    return managers.runInBackground != nullptr && managers.runInBackground();
}

bool GetPlayerShouldRunInBackground()
{
    // A VR device that pauses the player for its own focus keeps it running otherwise.
    if (const IVRDevice* vr = GetIVRDevice())
        if (vr->GetOverrideApplicationPause())
            return true;
    return GetPlayerSettingsRunInBackground();
}

// Switching it on also lifts a pause in force; switching it off pauses nothing until the focus is
// next lost. While a VR device overrides the pause, the setting is left unchanged.
void SetPlayerSettingsRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == run)
        return;
    if (const IVRDevice* vr = GetIVRDevice())
        if (vr->GetOverrideApplicationPause())
            return;
    settings->runInBackground = run;
    if (run)
        SetPlayerPause(kPlayerRunning, true);
}

// Only waits, leaving the processor to other threads; it neither loads nor draws anything itself.
void SceneLoadingLoop()
{
    Thread::Sleep(0.01);
}

void SetPresentCallback(PresentCallback callback)
{
    gPresentCallback = callback;
}

const FrameStats& GetFrameStats()
{
    return gFrameStats;
}

// Without the reset, a pause left over from an earlier run would keep the next one from playing a
// frame. The present callback, the plugin version and the host hook are not part of it and stay as
// they were set.
void ResetPlayerLoopState()
{
    gPauseState = kPlayerRunning;
    gTargetFrameRate = -1;
    gInsidePlayerLoop = false;
    gWorldPlayingThisFrame = false;
    gNeedToPerformRendering = true;
    gFrameAwaitingPresent = false;
    gPresentAfterNextDraw = true;
    gTextFieldInputBeforeUpdate = false;
    gFrameStats = FrameStats{0, 0.0};
}
