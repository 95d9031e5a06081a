#include "Runtime/Player/Scripting/OtherPlatformStubs.h"

#include <cstring>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingThreads.h"

int GetOrientation()
{
    return 0;
}
int GetAccelerationCount()
{
    return 0;
}
void GetAcceleration(unsigned, Acceleration&) {}
bool IsTouchSupported()
{
    return false;
}
bool IsCompensatingSensors()
{
    return false;
}
void SetCompensatingSensors(bool) {}
bool GetBackButtonLeavesApp()
{
    return false;
}
void SetBackButtonLeavesApp(bool) {}
Vector3f GetAcceleration(int)
{
    return Vector3f(0, 0, 0);
}
Vector3f GetPosition(int)
{
    return Vector3f(0, 0, 0);
}
void GetRotation(int, float rotation[4])
{
    rotation[0] = rotation[1] = rotation[2] = rotation[3] = 0;
}
void SetActuator(int, unsigned) {}

LocationService::LocationInfo LocationService::GetLastLocation()
{
    LocationInfo info;
    memset(&info, 0, sizeof(info));
    return info;
}
int LocationService::GetLocationStatus()
{
    return 0;
}
bool LocationService::IsServiceEnabledByUser()
{
    return true;
}
void LocationService::StartUpdatingLocation() {}
void LocationService::StopUpdatingLocation() {}
void LocationService::SetDesiredAccuracy(float) {}
void LocationService::SetDistanceFilter(float) {}
void LocationService::SetHeadingUpdatesEnabled(bool) {}
bool LocationService::IsHeadingUpdatesEnabled()
{
    return false;
}
int LocationService::GetHeadingStatus()
{
    return 0;
}
bool LocationService::IsHeadingAvailable()
{
    return false;
}
const LocationService::HeadingInfo& LocationService::GetLastHeading()
{
    static const HeadingInfo s_Heading = {0, 0, 0, Vector3f(0, 0, 0), 0};
    return s_Heading;
}

void ExportEventProviderBindings() {}
void ExportGameCenterServicesBindings() {}
void ExportGradientUtilityBindings() {}
void ExportHandheldBindings() {}
void ExportSerializationBindings() {}
void ExportSecurityPublicBindings() {}
void ExportCommon2DBindings() {}
void ExportAndroidJavaBindings() {}
void ExportAndroidInputBindings() {}
void ExportSerializedStateReaderBindings() {}
void ExportSerializedStateWriterBindings() {}
void ExportPPtrRemapperBindings() {}
void ExportSpeechBindings() {}
void ExportWindowsFileBindings() {}
void ExportWindowsDirectoryBindings() {}
void ExportWindowsCryptoBindings() {}
void ExportWSAApplicationBindings() {}
void ExportWSACursorBindings() {}
void ExportWSATilesBindings() {}
void ExportWSALauncherBindings() {}
void ExportiADBindings() {}
void ExportiOSDeviceBindings() {}
void ExportiOSInputBindings() {}
void ExportiOSNotificationsBindings() {}
void ExportTVBindings() {}
void ExportOnDemandResourcesBindings() {}
void ExportiOSReplayKitBindings() {}

namespace
{
void ReplayKitInvokeBroadcastStatus(int callbackHandle, bool active, const char* message)
{
    if (callbackHandle == 0)
        return;
    if (MonoObject* target = scripting_gchandle_get_target((uint32_t)callbackHandle))
    {
        ScriptingMethodMono invoke =
            scripting_class_get_method_from_name(scripting_object_get_class(target), "Invoke", 2);
        if (!invoke.IsNull())
        {
            ScriptingInvocation invocation(target, invoke);
            invocation.arguments.AddBoolean(active);
            invocation.arguments.AddString(message != nullptr ? message : "");
            MonoException* exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    scripting_gchandle_free((uint32_t)callbackHandle);
}
} // namespace

extern "C" {
bool OstraReplayKitAPIAvailable()
{
    return false;
}
bool OstraReplayKitIsRecording()
{
    return false;
}

void OstraReplayKitTriggerBroadcastStatusCallback(int callbackHandle, bool active, const char* message)
{
    if (Thread::CurrentThreadIsMainThread())
    {
        ReplayKitInvokeBroadcastStatus(callbackHandle, active, message);
        return;
    }
    // Another thread takes an attachment slot for the call; with none free it may not call in.
    ScopedThreadAttach attach(mono_get_root_domain());
    if (attach.IsAttached())
        ReplayKitInvokeBroadcastStatus(callbackHandle, active, message);
}

bool OstraReplayKitStartBroadcasting(int callbackHandle)
{
    OstraReplayKitTriggerBroadcastStatusCallback(callbackHandle, false, "ReplayKit unsupported on this platform.");
    return false;
}
}
