#pragma once
// One frame of the game (PlayerLoop), its rendering and presenting, and the player's pause,
// focus, quit and frame-rate state. Main thread only.
#include <cstdint>

#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

class PlayerGfxDevice;

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2
};

// A host hook with one operation, called twice a frame when given; the player passes null.
class IHookEvent
{
public:
    virtual ~IHookEvent() {}
    virtual void Execute() = 0;
};

void PlayerLoop(bool, bool performRendering, IHookEvent* hook);
void PlayerRender(bool presentNow);
void PresentFrame();
void PresentAfterDraw(int presentMode);

void PlayerSendFrameStarted(bool);
void PlayerSendFrameComplete(bool);
void PlayerSendFramePostPresent(bool);
void PlayerUpdateCanvases();
void PlayerEmitCanvasGeometry();
void PlayerRenderCanvasOverlays(int display);
void PlayerRenderOstraGUI(int display);
void PlayerCleanupCachedData();

bool IsInsidePlayerLoop();
bool IsWorldPlayingThisFrame();
bool NeedToPerformRendering();
void SetNeedToPerformRendering(bool perform);
PlayerPause GetPlayerPause();
// Stores the state without the work of SetPlayerPause (the quit path sets it directly).
void SetPlayerPauseState(PlayerPause state);
void SetPlayerPause(PlayerPause value, bool sendEvents);
void SetPlayerFocus(bool focused);
// The platform's notice that the player lost or regained the screen: the focus messages, and unless the
// player runs in the background, a pause until the focus comes back.
void PlayerPlatformFocusChanged(bool focused);
void PlayerInitState();
bool NotifyPlayerQuit(bool forceQuit);

int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
int GetTargetFrameRateFromScripting();
float GetActualTargetFrameRate(int vSyncCount);
float GetActualTargetFrameRate();

int GetPluginVersion();
void SetPluginVersion(int version);
IHookEvent* GetWebPlayerHook();
void SetWebPlayerHook(IHookEvent* hook);
bool IsProfilerEnabledThisFrame();
// Wall clock in nanoseconds.
uint64_t GetTimestamp();

bool GetPlayerSettingsRunInBackground();
bool GetPlayerShouldRunInBackground();
void SetPlayerSettingsRunInBackground(bool run);
void SceneLoadingLoop();

// Called with 1 right before and 0 right after every present of the loop's present step.
typedef void (*PresentCallback)(int);
void SetPresentCallback(PresentCallback callback);

struct FrameStats
{
    uint32_t frameCount;
    double lastFrameStart;
};
const FrameStats& GetFrameStats();

// Back to the start-up state (between runs of Game_Main in one process).
void ResetPlayerLoopState();
