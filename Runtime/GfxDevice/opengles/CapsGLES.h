#pragma once
// Capability detection of the OpenGL ES backend: the GL strings, the version, the GPU family and
// its workarounds, the limits, and how far the device level must be lowered.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

struct GraphicsCaps;

namespace gles
{
void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level);
int GetShaderTargetLevel(GfxDeviceLevelGL level);
// The GPU family flags and workarounds from the renderer and vendor strings.
void DetectGPUFamily(const char* renderer, const char* vendor, GfxDeviceLevelGL level, GraphicsCaps* caps);
}
