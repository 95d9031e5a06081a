#include "Runtime/Player/PlayerInput.h"

#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"

namespace
{
// Written by host threads (Quit) and the main thread, read by the frame loop.
std::atomic<bool> gAlreadyClosing(false);
std::atomic<bool> gIsQuilletButtonPushed(false);

void RequestQuitFromInput()
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    if (managers.inputManagerExists != nullptr && managers.inputManagerExists() && managers.setQuitRequested != nullptr)
        managers.setQuitRequested(true);
    else
        gAlreadyClosing.store(true);
}

} // namespace

// The TV input layer (Runtime/Player/Input/TvInput) does the work: the remote's keys, the
// pointer, the touch pad, two-hand input, the sensors and the gamepads.
void InputInit()
{
    TvInputInit();
}

void InputProcess()
{
    TvInputProcess();
}

void InputShutdown()
{
    TvInputShutdown();
}

void MarkHubKeyPushed()
{
    gIsQuilletButtonPushed.store(true);
}

bool IsHubKeyPushed()
{
    return gIsQuilletButtonPushed.load();
}

void RequestPlayerQuit()
{
    RequestQuitFromInput();
}

bool IsPlayerAlreadyClosing()
{
    return gAlreadyClosing.load();
}

void SetPlayerAlreadyClosing()
{
    gAlreadyClosing.store(true);
}

void ResetPlayerInputState()
{
    gAlreadyClosing.store(false);
    gIsQuilletButtonPushed.store(false);
}
