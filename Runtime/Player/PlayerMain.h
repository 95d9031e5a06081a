#pragma once
// The body of the host's entry points: start-up steps, the frame loop and the shut-down of
// Game_Main, and what Quit and the gamepad forwarders do. The shared library exports thin C
// wrappers of these (GameMain.cpp).
#include <cstdint>

int PlayerMain(const char* appPath, const char* appStoragePath);
// PlayerMain in its three parts: the runtime and the host-message queue before the start-up
// steps; the steps from the preferences' sync on (the graphics device, the engine's graphics, the
// resolution, the splash), the frame loop and the shut-down up to the runtime's clean-up, which
// sets normalEnd when the game ended through the frame loop; and the runtime's clean-up, with the
// memory leak report after a normal end. PlayerEndRun returns code.
void PlayerBeginRun();
int PlayerRunFromGraphicsStartUp(bool& normalEnd);
int PlayerEndRun(int code, bool normalEnd);
void PlayerQuit();
void PlayerSendMessage(const char* objectName, const char* methodName, const char* message);

// The splash state: 0 not started, 1 showing, 2 finished (the first scene was started).
int PlayerSplashStep();
int GetSplashState();
// Back to before the splash: the next start-up in this process shows its splash and loads its
// first scene again. The player's clean-up calls it.
void ResetSplashState();

// One pass of the frame loop after the splash: the frame's work, then the frame-rate limit.
// Returns false when the loop is to end.
bool PlayerFrameLoopStep();
// Sleeps in 1 ms steps until 1/targetFrameRate seconds have passed since frameStart; a target of
// 0 or less never sleeps.
void LimitFrameRate(int targetFrameRate, double frameStart);

void* PlayerGamepadCreate();
int PlayerGamepadDestroy();
void* PlayerGamepadGetManager();
