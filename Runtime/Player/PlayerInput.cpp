#include "Runtime/Player/PlayerInput.h"

#include <SDL.h>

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

void ProcessKey(const SDL_Event& event, bool down)
{
    const int symbol = (int)event.key.keysym.sym;
    if (!down)
        return;
    if (symbol == kTvKeyHub)
    {
        gIsQuilletButtonPushed.store(true);
        RequestQuitFromInput();
    }
    else if (symbol == kTvKeyExit)
        RequestQuitFromInput();
}
} // namespace

void InputInit()
{
    // The gamepad bridge and the motion sensors start here with their owners.
}

void InputProcess()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_KEYDOWN:
            ProcessKey(event, true);
            break;
        case SDL_KEYUP:
            ProcessKey(event, false);
            break;
        default:
            break;
        }
    }
}

void InputShutdown()
{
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
