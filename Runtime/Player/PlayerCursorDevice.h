#pragma once
// What the software cursor needs from graphics, input and the screen: 2D textures, the input
// manager's mouse position, the screen manager's cursor switch, and the GUI-texture draw in
// pixel-correct coordinates. Installed by the player's start-up.
#include "Runtime/ObjectModel/Cursors/Cursors.h"

const Cursors::CursorDeviceFunctions* GetPlayerCursorDeviceFunctions();
