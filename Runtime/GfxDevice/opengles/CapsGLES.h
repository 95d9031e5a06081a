#pragma once
// Capability detection of the OpenGL ES backend: the GL strings, the version, the GPU family and
// its workarounds, the limits, and how far the device level must be lowered.
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

struct GraphicsCaps;
struct GraphicsCapsGLES;

// The OpenGL ES part of the global record, set once InitCaps has run.
extern GraphicsCapsGLES* g_GraphicsCapsGLES;

namespace gles
{
void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level);
// Creates a small framebuffer for each render-texture format the extensions allow and keeps the
// formats whose framebuffer is complete.
void InitRenderTextureFormatSupport(ApiGLES* api, GraphicsCaps* caps);
int GetShaderTargetLevel(GfxDeviceLevelGL level);
// The GPU family flags and workarounds from the renderer and vendor strings.
void DetectGPUFamily(const char* renderer, const char* vendor, GfxDeviceLevelGL level, GraphicsCaps* caps);

// Run each time the probe finds usable program binaries (the shader binary cache sets itself up
// there). Installed by the shader binary cache; until then nothing runs.
typedef void (*ShaderCacheInitFunc)();
void SetShaderCacheInitializer(ShaderCacheInitFunc init);

// Physical memory in MB from sysinfo; 1024 when it fails.
int GetPhysicalMemoryMBForCaps();
}
