#pragma once
// The OpenGL ES device factory the player's start-up installs with SetGfxRealDeviceFactory.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// The device for a renderer: always initialised at OpenGL ES 2.0 (the level the entry points and
// capabilities allow), null when it cannot be made.
GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer);
