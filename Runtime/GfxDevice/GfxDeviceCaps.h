#pragma once
// The capability flags the device layer reads, in one place.
#include <cstdint>

namespace gfxcaps
{
bool HasNativeQuads();
bool UsesOpenGLClipConventions();
bool ImmediateUsesDynamicVBO();
bool HasGeneralAttributeSlots();
int GetMaxRenderTextureSize();
void SetShaderHardwareTier(int tier);
int GetDeviceLevel();
bool HasES3Compatibility();
bool HasES31Compatibility();
void SharedCapsPostInitialize();
void CleanupCapsMemory();
} // namespace gfxcaps
