// The script calls of VRSettings, VRDevice, VRStats and InputTracking. Each works on the installed
// device; without one the getters answer false, 0, "", the zero vector, the identity rotation or
// null, and the setters do nothing. Booleans arrive as bytes: any non-zero value is true.
#include "Runtime/VR/VRBindings.h"

#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/VR/VRDevice.h"

namespace
{
// The engine's only IVRDevice is the VR library's.
VRDevice* Device()
{
    // The cast is unchecked at run time, so it holds only while the installed device is a
    // VRDevice. Null stays null, which the callers test for.
    return static_cast<VRDevice*>(GetIVRDevice());
}

// Shared by VRSettings.loadedDeviceName and VRDevice.family, which therefore return the same text.
MonoString* DeviceNameString()
{
    VRDevice* device = Device();
    return scripting_string_new(device != nullptr ? device->GetDeviceName() : "");
}

uint8_t VRSettings_Get_enabled()
{
    return Device() != nullptr && Device()->GetEnabled() ? 1 : 0;
}
// Enabling can leave the device off: SetEnabled starts rendering only on a connected device and
// stops again when the eye textures can't be made.
void VRSettings_Set_enabled(uint8_t value)
{
    if (VRDevice* device = Device())
        device->SetEnabled(value != 0);
}
uint8_t VRSettings_Get_showDeviceView()
{
    return Device() != nullptr && Device()->GetShowDeviceView() ? 1 : 0;
}
// A real change also makes the device clear the back buffer before its next frame.
void VRSettings_Set_showDeviceView(uint8_t value)
{
    if (VRDevice* device = Device())
        device->SetShowDeviceView(value != 0);
}
float VRSettings_Get_renderScale()
{
    return Device() != nullptr ? Device()->GetRenderScale() : 0.0f;
}
// SetRenderScale ignores a value that is not finite or needs too much texture memory, so the
// getter can still return the old scale afterwards.
void VRSettings_Set_renderScale(float value)
{
    if (VRDevice* device = Device())
        device->SetRenderScale(value);
}
// Without eye textures the device answers with a size derived from the screen, so 0 is not the
// sign of a stopped device.
int VRSettings_Get_eyeTextureWidth()
{
    return Device() != nullptr ? Device()->GetEyeTextureWidth() : 0;
}
int VRSettings_Get_eyeTextureHeight()
{
    return Device() != nullptr ? Device()->GetEyeTextureHeight() : 0;
}
float VRSettings_Get_renderViewportScaleInternal()
{
    return Device() != nullptr ? Device()->GetRenderViewportScale() : 0.0f;
}
// The device clamps the value to 0..1, so 1.5 is stored as 1. While cameras are rendering it logs
// an error and keeps the old value.
void VRSettings_Set_renderViewportScaleInternal(float value)
{
    if (VRDevice* device = Device())
        device->SetRenderViewportScale(value);
}
MonoString* VRSettings_Get_loadedDeviceName()
{
    return DeviceNameString();
}
// Works without an installed device too, since the reload request is static. A null array gives an
// empty list; otherwise the names keep their order.
void VRSettings_LoadDeviceByName(MonoArray* names)
{
    std::vector<std::string> list;
    const size_t count = names != nullptr ? scripting_array_length_safe(names) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The elements are string references, so the stride is the size of a pointer and the slot
        // is read through a pointer to a pointer.
        MonoString* name = *(MonoString**)scripting_array_element_ptr(names, i, sizeof(MonoString*));
        // A null entry names no device.
        list.push_back(name != nullptr ? scripting_cpp_string_for(name) : std::string());
    }
    VRDevice* device = Device();
    // The new device starts rendering only if the present one was enabled; without a device the
    // flag is false.
    VRDevice::RequestReloadVRDevice(list, device != nullptr && device->GetEnabled());
}
// Asks the VR module's list and not the device, so the result doesn't depend on one being
// installed. No names give an empty array, not null.
MonoArray* VRSettings_Get_supportedDevices()
{
    std::vector<std::string> names;
    VRDevice::GetSupportedDevices(names);
    MonoArray* array = scripting_array_new(GetMonoManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, i, scripting_string_new(names[i]));
    return array;
}
uint8_t VRDevice_Get_isPresent()
{
    return Device() != nullptr && Device()->GetDeviceConnected() ? 1 : 0;
}
MonoString* VRDevice_Get_family()
{
    return DeviceNameString();
}
MonoString* VRDevice_Get_model()
{
    VRDevice* device = Device();
    return scripting_string_new(device != nullptr ? device->GetDeviceModel() : "");
}
float VRDevice_Get_refreshRate()
{
    return Device() != nullptr ? Device()->GetDeviceRefreshRate() : 0.0f;
}
// The result goes out through the pointer instead of a return value; a null pointer is skipped.
void VRDevice_INTERNAL_CALL_GetNativePtr(void** value)
{
    if (value != nullptr)
        *value = Device() != nullptr ? Device()->GetNativePtr() : nullptr;
}
float VRStats_Get_gpuTimeLastFrame()
{
    return Device() != nullptr ? Device()->GetGPUTimeLastFrame() : 0.0f;
}
// The node number is passed on unchecked; VRDevice turns it into a tracked node name. The vector
// is written through the pointer, also when there is no device.
void InputTracking_INTERNAL_CALL_GetLocalPosition(int node, Vector3f* value)
{
    if (value != nullptr)
        *value = Device() != nullptr ? Device()->GetLocalPosition(node) : Vector3f(0.0f, 0.0f, 0.0f);
}
// Quaternion components are in the order x, y, z, w, so the fallback with w = 1 means no rotation.
void InputTracking_INTERNAL_CALL_GetLocalRotation(int node, Quaternionf* value)
{
    if (value != nullptr)
        *value = Device() != nullptr ? Device()->GetLocalRotation(node) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}
void InputTracking_Recenter()
{
    if (VRDevice* device = Device())
        device->Recenter();
}

// Adjacent literals join, so "VRSettings::get_enabled" is registered as
// "OstraEngine.VR.VRSettings::get_enabled". The cast to a plain pointer drops the function's type,
// so the compiler can't check a signature against its script declaration.
#define VR_CALL(name, function) {"OstraEngine.VR." name, (const void*)&function}
// One script call: its full name and the native function behind it.
struct CallEntry
{
    const char* name;
    const void* function;
};
// A new call needs a row here as well as its function, because ExportVRBindings registers just
// what this table lists.
const CallEntry kVRCalls[] = {
    VR_CALL("VRSettings::get_enabled", VRSettings_Get_enabled),
    VR_CALL("VRSettings::set_enabled", VRSettings_Set_enabled),
    VR_CALL("VRSettings::get_showDeviceView", VRSettings_Get_showDeviceView),
    VR_CALL("VRSettings::set_showDeviceView", VRSettings_Set_showDeviceView),
    VR_CALL("VRSettings::get_renderScale", VRSettings_Get_renderScale),
    VR_CALL("VRSettings::set_renderScale", VRSettings_Set_renderScale),
    VR_CALL("VRSettings::get_eyeTextureWidth", VRSettings_Get_eyeTextureWidth),
    VR_CALL("VRSettings::get_eyeTextureHeight", VRSettings_Get_eyeTextureHeight),
    VR_CALL("VRSettings::get_renderViewportScaleInternal", VRSettings_Get_renderViewportScaleInternal),
    VR_CALL("VRSettings::set_renderViewportScaleInternal", VRSettings_Set_renderViewportScaleInternal),
    VR_CALL("VRSettings::get_loadedDeviceName", VRSettings_Get_loadedDeviceName),
    VR_CALL("VRSettings::LoadDeviceByName", VRSettings_LoadDeviceByName),
    VR_CALL("VRSettings::get_supportedDevices", VRSettings_Get_supportedDevices),
    VR_CALL("VRDevice::get_isPresent", VRDevice_Get_isPresent),
    VR_CALL("VRDevice::get_family", VRDevice_Get_family),
    VR_CALL("VRDevice::get_model", VRDevice_Get_model),
    VR_CALL("VRDevice::get_refreshRate", VRDevice_Get_refreshRate),
    VR_CALL("VRDevice::INTERNAL_CALL_GetNativePtr", VRDevice_INTERNAL_CALL_GetNativePtr),
    VR_CALL("VRStats::get_gpuTimeLastFrame", VRStats_Get_gpuTimeLastFrame),
    VR_CALL("InputTracking::INTERNAL_CALL_GetLocalPosition", InputTracking_INTERNAL_CALL_GetLocalPosition),
    VR_CALL("InputTracking::INTERNAL_CALL_GetLocalRotation", InputTracking_INTERNAL_CALL_GetLocalRotation),
    VR_CALL("InputTracking::Recenter", InputTracking_Recenter),
};
#undef VR_CALL
} // namespace

// The names and the table have static storage, so the pointers passed on stay valid after the
// loop.
void ExportVRBindings()
{
    for (const CallEntry& entry : kVRCalls)
        scripting_add_internal_call(entry.name, entry.function);
}
