/*
 * Forwards every call to the object behind GetGraphicsCaps() and caches nothing here, so a getter
 * reports whatever the caps hold at that moment. SetShaderHardwareTier is the one call that writes
 * a value directly.
 */
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace gfxcaps
{
bool HasNativeQuads() { return GetGraphicsCaps().hasNativeQuads; }
// The OpenGL ES capabilities always use OpenGL clip conventions.
bool UsesOpenGLClipConventions() { return GetGraphicsCaps().usesOpenGLTextureCoords; }
bool ImmediateUsesDynamicVBO() { return GetGraphicsCaps().immediateUsesDynamicVBO; }
bool HasGeneralAttributeSlots() { return GetGraphicsCaps().hasGeneralAttributeSlots; }
int GetMaxRenderTextureSize() { return GetGraphicsCaps().maxRenderTextureSize; }
void SetShaderHardwareTier(int tier) { GetGraphicsCaps().activeTier = tier; }
int GetDeviceLevel() { return GetGraphicsCaps().gles.deviceLevel; }
bool HasES3Compatibility() { return GetGraphicsCaps().hasES3Compatibility; }
bool HasES31Compatibility() { return GetGraphicsCaps().hasES31Compatibility; }
// InitializeGfxDevice calls this once a device exists, for secondary devices too.
void SharedCapsPostInitialize() { GetGraphicsCaps().SharedCapsPostInitialize(); }
void CleanupCapsMemory() { GraphicsCaps::CleanupGraphicsCapsMemory(); }
} // namespace gfxcaps
