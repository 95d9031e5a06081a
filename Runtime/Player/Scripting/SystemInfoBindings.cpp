// Internal calls of SystemInfo: the TV's device facts and the graphics capabilities record.
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Player/Input/TvSensors.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// The common condition for the render texture, cube-map, shadow and render target answers below,
// which keeps them consistent with each other.
bool SystemInfoHasRenderTextures()
{
    return GetGraphicsCaps().hasRenderTextures;
}

// Shadow maps need render textures, depth render targets, cube-map targets for point lights and
// non-power-of-two render textures at some level.
bool SystemInfoPlatformSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The last test is on a level and not a flag: 0 fails, and any other level is enough.
    return caps.hasRenderTextures && caps.hasNativeDepthTexture && caps.hasRenderToCubemap &&
           caps.npotRenderTextureSupport != 0;
}

MonoString* SystemInfo_Get_Custom_PropOperatingSystem()
{
    // Makes a new script string on each call, as the other string properties here do, so a script
    // that needs the text often does better to keep it.
    return scripting_string_new(systeminfo::GetOperatingSystem());
}
MonoString* SystemInfo_Get_Custom_PropProcessorType()
{
    return scripting_string_new(systeminfo::GetProcessorType());
}
int SystemInfo_Get_Custom_PropProcessorFrequency()
{
    // The value is in megahertz, as the name of the source function says; it goes out without
    // conversion.
    return systeminfo::GetProcessorFrequencyMHz();
}
int SystemInfo_Get_Custom_PropProcessorCount()
{
    return systeminfo::GetProcessorCount();
}
int SystemInfo_Get_Custom_PropSystemMemorySize()
{
    // Counted in megabytes, as is the graphics memory below, so the two can be compared directly.
    return systeminfo::GetPhysicalMemoryMB();
}
int SystemInfo_Get_Custom_PropGraphicsMemorySize()
{
    // The capabilities field is cast because the script property is an int.
    return (int)GetGraphicsCaps().graphicsMemoryMB;
}
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName()
{
    // Name, vendor and version come from the capabilities record and not from the device, so
    // reading them makes no call into GetGfxDevice.
    return scripting_string_new(GetGraphicsCaps().rendererString.c_str());
}
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor()
{
    return scripting_string_new(GetGraphicsCaps().vendorString.c_str());
}
int SystemInfo_Get_Custom_PropGraphicsDeviceID()
{
    return GetGraphicsCaps().deviceID;
}
int SystemInfo_Get_Custom_PropGraphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}
int SystemInfo_Get_Custom_PropGraphicsDeviceType()
{
    // The device may not exist when a script asks, so IsGfxDevice is tested before GetGfxDevice is
    // used. Without a device the answer is the null renderer.
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}
MonoBoolean SystemInfo_Get_Custom_PropUsesOpenGLTextureCoords()
{
    return GetGraphicsCaps().usesOpenGLTextureCoords ? 1 : 0;
}
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion()
{
    return scripting_string_new(GetGraphicsCaps().versionString.c_str());
}
int SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}
MonoBoolean SystemInfo_Get_Custom_PropGraphicsMultiThreaded()
{
    // Only the threaded mode reads as 1; whatever other mode is in use reads as 0.
    return GetGfxThreadingMode() == kGfxThreadingModeThreaded ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsShadows()
{
    BuildSettings* build = GetBuildSettingsPtr();
    // Shadows need three things at once: render textures, a build that was made with shadows, and
    // hardware that passes SystemInfoPlatformSupportsShadows. A capable device still reads 0 when
    // hasShadows is false or the build settings are not there. The null test has to stay before
    // the hasShadows read, because && stops at the first false operand.
    return SystemInfoHasRenderTextures() && build != nullptr && build->hasShadows &&
                   SystemInfoPlatformSupportsShadows()
               ? 1
               : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsRawShadowDepthSampling()
{
    // Builds on the shadows property, so it can never read 1 while supportsShadows reads 0. A
    // build without shadows therefore hides the raw depth capability even where the device has it.
    return GetGraphicsCaps().hasRawShadowDepthSampling && SystemInfo_Get_Custom_PropSupportsShadows() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsRenderTextures()
{
    return SystemInfoHasRenderTextures() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsMotionVectors()
{
    return SupportsMotionVectors() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsRenderToCubemap()
{
    // The cube-map flag alone is not enough: without render textures there is nothing to render
    // into, so the answer is 0.
    return SystemInfoHasRenderTextures() && GetGraphicsCaps().hasRenderToCubemap ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    return GetGraphicsCaps().SupportsImageEffects() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupports3DTextures()
{
    return GetGraphicsCaps().has3DTextures ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupports2DArrayTextures()
{
    return GetGraphicsCaps().has2DArrayTextures ? 1 : 0;
}
int SystemInfo_Get_Custom_PropCopyTextureSupport()
{
    // Passed on as a number and not reduced to 0 or 1, unlike the boolean capabilities around it.
    return GetGraphicsCaps().copyTextureSupport;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsComputeShaders()
{
    return GetGraphicsCaps().hasComputeShaders ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsInstancing()
{
    return GetGraphicsCaps().hasInstancing ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsSparseTextures()
{
    // The capabilities hold a support level, and a script only learns whether it is nonzero:
    // levels 1 and 2 both read as 1.
    return GetGraphicsCaps().sparseTextureSupport != 0 ? 1 : 0;
}
int SystemInfo_Get_Custom_PropSupportedRenderTargetCount()
{
    // Reads 0 without render textures, whatever maxRenderTargets holds, in line with
    // supportsRenderTextures.
    return SystemInfoHasRenderTextures() ? GetGraphicsCaps().maxRenderTargets : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsStencil()
{
    return GetGraphicsCaps().hasStencil ? 1 : 0;
}
MonoBoolean SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    // The number comes straight from a script and is used as an array index below, so both ends
    // are checked. Valid values run from 0 to kCapsRenderTextureFormatCount - 1. The code after
    // the raise relies on it not returning.
    if (format < 0 || format >= kCapsRenderTextureFormatCount)
        Scripting::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // Comes after the range check, so a wrong format raises the exception even on a device without
    // render textures, while a valid one simply reads 0 there.
    if (!SystemInfoHasRenderTextures())
        return 0;
    return GetGraphicsCaps().supportsRenderTextureFormat[format] ? 1 : 0;
}
MonoBoolean SystemInfo_CUSTOM_SupportsTextureFormat(int format)
{
    // Accepts 1 to 61, both included: 0 and 62 raise the exception, 1 and 61 are looked up. The
    // format is used as the index without an offset, so supportsTextureFormat must have at least
    // 62 entries. Raise the upper limit only together with that table.
    if (format < 1 || format > 61)
        Scripting::RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
    return GetGraphicsCaps().supportsTextureFormat[format] ? 1 : 0;
}
int SystemInfo_Get_Custom_PropNpotSupport()
{
    // About ordinary textures. The shadow test above uses a different field,
    // npotRenderTextureSupport, so the two can disagree.
    return GetGraphicsCaps().npotSupport;
}
MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier()
{
    // The identity strings come from systeminfo, not from the graphics capabilities, so they do
    // not depend on a graphics device.
    return scripting_string_new(systeminfo::GetDeviceUniqueIdentifier());
}
MonoString* SystemInfo_Get_Custom_PropDeviceName()
{
    return scripting_string_new(systeminfo::GetDeviceName());
}
MonoString* SystemInfo_Get_Custom_PropDeviceModel()
{
    return scripting_string_new(systeminfo::GetDeviceModel());
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsAccelerometer()
{
    return systeminfo::SupportsAccelerometer() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsGyroscope()
{
    // Answered by the sensor code through IsGyroAvailable, whereas the accelerometer and the other
    // device features here are answered by systeminfo.
    return IsGyroAvailable() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsLocationService()
{
    return systeminfo::SupportsLocationService() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsVibration()
{
    return systeminfo::SupportsVibration() ? 1 : 0;
}
MonoBoolean SystemInfo_Get_Custom_PropSupportsAudio()
{
    return systeminfo::SupportsAudio() ? 1 : 0;
}
int SystemInfo_Get_Custom_PropDeviceType()
{
    // A fixed answer: the device type does not depend on the hardware or on any setting.
    return 1;
}
int SystemInfo_Get_Custom_PropMaxTextureSize()
{
    return GetGraphicsCaps().maxTextureSize;
}

// Script names of the SystemInfo calls, matched by position with the handlers below. A new
// property needs its name here and its handler at the same index there; a row missing from one
// list would shift later names onto the wrong handlers. The nullptr stays last in both.
const char* const s_SystemInfoBindingNames[] = {
    "OstraEngine.SystemInfo::get_operatingSystem",
    "OstraEngine.SystemInfo::get_processorType",
    "OstraEngine.SystemInfo::get_processorFrequency",
    "OstraEngine.SystemInfo::get_processorCount",
    "OstraEngine.SystemInfo::get_systemMemorySize",
    "OstraEngine.SystemInfo::get_graphicsMemorySize",
    "OstraEngine.SystemInfo::get_graphicsDeviceName",
    "OstraEngine.SystemInfo::get_graphicsDeviceVendor",
    "OstraEngine.SystemInfo::get_graphicsDeviceID",
    "OstraEngine.SystemInfo::get_graphicsDeviceVendorID",
    "OstraEngine.SystemInfo::get_graphicsDeviceType",
    "OstraEngine.SystemInfo::get_usesOpenGLTextureCoords",
    "OstraEngine.SystemInfo::get_graphicsDeviceVersion",
    "OstraEngine.SystemInfo::get_graphicsShaderLevel",
    "OstraEngine.SystemInfo::get_graphicsMultiThreaded",
    "OstraEngine.SystemInfo::get_supportsShadows",
    "OstraEngine.SystemInfo::get_supportsRawShadowDepthSampling",
    "OstraEngine.SystemInfo::get_supportsRenderTextures",
    "OstraEngine.SystemInfo::get_supportsMotionVectors",
    "OstraEngine.SystemInfo::get_supportsRenderToCubemap",
    "OstraEngine.SystemInfo::get_supportsImageEffects",
    "OstraEngine.SystemInfo::get_supports3DTextures",
    "OstraEngine.SystemInfo::get_supports2DArrayTextures",
    "OstraEngine.SystemInfo::get_copyTextureSupport",
    "OstraEngine.SystemInfo::get_supportsComputeShaders",
    "OstraEngine.SystemInfo::get_supportsInstancing",
    "OstraEngine.SystemInfo::get_supportsSparseTextures",
    "OstraEngine.SystemInfo::get_supportedRenderTargetCount",
    "OstraEngine.SystemInfo::get_supportsStencil",
    "OstraEngine.SystemInfo::SupportsRenderTextureFormat",
    "OstraEngine.SystemInfo::SupportsTextureFormat",
    "OstraEngine.SystemInfo::get_npotSupport",
    "OstraEngine.SystemInfo::get_deviceUniqueIdentifier",
    "OstraEngine.SystemInfo::get_deviceName",
    "OstraEngine.SystemInfo::get_deviceModel",
    "OstraEngine.SystemInfo::get_supportsAccelerometer",
    "OstraEngine.SystemInfo::get_supportsGyroscope",
    "OstraEngine.SystemInfo::get_supportsLocationService",
    "OstraEngine.SystemInfo::get_supportsVibration",
    "OstraEngine.SystemInfo::get_supportsAudio",
    "OstraEngine.SystemInfo::get_deviceType",
    "OstraEngine.SystemInfo::get_maxTextureSize",
    nullptr,
};
// Same order as the names. The casts remove the types, so a handler that returns a MonoBoolean in
// a row declared as int on the script side would still compile.
const void* const s_SystemInfoBindingFunctions[] = {
    (const void*)&SystemInfo_Get_Custom_PropOperatingSystem,
    (const void*)&SystemInfo_Get_Custom_PropProcessorType,
    (const void*)&SystemInfo_Get_Custom_PropProcessorFrequency,
    (const void*)&SystemInfo_Get_Custom_PropProcessorCount,
    (const void*)&SystemInfo_Get_Custom_PropSystemMemorySize,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsMemorySize,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceName,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceVendor,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceID,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceVendorID,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceType,
    (const void*)&SystemInfo_Get_Custom_PropUsesOpenGLTextureCoords,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceVersion,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsShaderLevel,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsMultiThreaded,
    (const void*)&SystemInfo_Get_Custom_PropSupportsShadows,
    (const void*)&SystemInfo_Get_Custom_PropSupportsRawShadowDepthSampling,
    (const void*)&SystemInfo_Get_Custom_PropSupportsRenderTextures,
    (const void*)&SystemInfo_Get_Custom_PropSupportsMotionVectors,
    (const void*)&SystemInfo_Get_Custom_PropSupportsRenderToCubemap,
    (const void*)&SystemInfo_Get_Custom_PropSupportsImageEffects,
    (const void*)&SystemInfo_Get_Custom_PropSupports3DTextures,
    (const void*)&SystemInfo_Get_Custom_PropSupports2DArrayTextures,
    (const void*)&SystemInfo_Get_Custom_PropCopyTextureSupport,
    (const void*)&SystemInfo_Get_Custom_PropSupportsComputeShaders,
    (const void*)&SystemInfo_Get_Custom_PropSupportsInstancing,
    (const void*)&SystemInfo_Get_Custom_PropSupportsSparseTextures,
    (const void*)&SystemInfo_Get_Custom_PropSupportedRenderTargetCount,
    (const void*)&SystemInfo_Get_Custom_PropSupportsStencil,
    (const void*)&SystemInfo_CUSTOM_SupportsRenderTextureFormat,
    (const void*)&SystemInfo_CUSTOM_SupportsTextureFormat,
    (const void*)&SystemInfo_Get_Custom_PropNpotSupport,
    (const void*)&SystemInfo_Get_Custom_PropDeviceUniqueIdentifier,
    (const void*)&SystemInfo_Get_Custom_PropDeviceName,
    (const void*)&SystemInfo_Get_Custom_PropDeviceModel,
    (const void*)&SystemInfo_Get_Custom_PropSupportsAccelerometer,
    (const void*)&SystemInfo_Get_Custom_PropSupportsGyroscope,
    (const void*)&SystemInfo_Get_Custom_PropSupportsLocationService,
    (const void*)&SystemInfo_Get_Custom_PropSupportsVibration,
    (const void*)&SystemInfo_Get_Custom_PropSupportsAudio,
    (const void*)&SystemInfo_Get_Custom_PropDeviceType,
    (const void*)&SystemInfo_Get_Custom_PropMaxTextureSize,
    nullptr,
};
} // namespace

// Runs when the scripting library reaches its system info export, not when
// InstallPlayerBindingExports stores the pointer to it. Unlike the quality and screen table, which
// is handed over for the graphics export to register, this one is registered directly here.
void ExportPlayerSystemInfoBindings()
{
    RegisterBindingTable(s_SystemInfoBindingNames, s_SystemInfoBindingFunctions);
}
