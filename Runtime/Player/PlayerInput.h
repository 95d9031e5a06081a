#pragma once
// The TV's input as the frame loop pumps it: SDL's event queue, into which the TV's SDL and the
// game-player host service post remote-control keys. The input manager's key states, axes, the
// virtual cursor and the gamepads join here with the input manager.
#include <atomic>

enum
{
    kTvKeyHub = 333,       // ends the game; Game_Main then returns 100
    kTvKeyExit = 345       // asks the game to quit
};

void InputInit();
void InputProcess();
void InputShutdown();

// Set when the hub key ended the game.
bool IsHubKeyPushed();
void MarkHubKeyPushed();
// Asks the game to quit at the end of the frame: through the input manager when it exists, else
// through the player's own closing flag. Safe on any thread.
void RequestPlayerQuit();
// The closing flag: set by a quit request without an input manager, or by the frame loop.
bool IsPlayerAlreadyClosing();
void SetPlayerAlreadyClosing();
void ResetPlayerInputState();
