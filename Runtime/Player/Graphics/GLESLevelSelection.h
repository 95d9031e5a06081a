#pragma once
// Hands the build's graphics API list to the EGL version probe and the probe's answer to the
// OpenGL ES device, before the device (and its window) is created.

// Returns the level the device will be asked to run at.
int SelectGLESDeviceLevelFromBuildSettings();
