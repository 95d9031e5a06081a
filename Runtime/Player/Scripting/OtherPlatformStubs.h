#pragma once
// Features of other platforms (phone sensors, location, back button) with the neutral answers of
// this TV, so that scripts and engine code written against them run unchanged.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

struct Acceleration
{
    Vector3f acceleration;
    float deltaTime;
};

int GetOrientation();
int GetAccelerationCount();
void GetAcceleration(unsigned index, Acceleration& acceleration);
bool IsTouchSupported();
bool IsCompensatingSensors();
void SetCompensatingSensors(bool compensate);
bool GetBackButtonLeavesApp();
void SetBackButtonLeavesApp(bool leaves);
Vector3f GetAcceleration(int controller);
Vector3f GetPosition(int controller);
void GetRotation(int controller, float rotation[4]);
void SetActuator(int controller, unsigned value);

class LocationService
{
public:
    // 32 bytes, as scripts read them.
    struct LocationInfo
    {
        double timestamp;
        float latitude;
        float longitude;
        float altitude;
        float horizontalAccuracy;
        float verticalAccuracy;
        float reserved;
    };
    struct HeadingInfo
    {
        float magneticHeading;
        float trueHeading;
        float headingAccuracy;
        Vector3f raw;
        double timestamp;
    };

    static LocationInfo GetLastLocation();
    static int GetLocationStatus();
    static bool IsServiceEnabledByUser();
    static void StartUpdatingLocation();
    static void StopUpdatingLocation();
    static void SetDesiredAccuracy(float meters);
    static void SetDistanceFilter(float meters);
    static void SetHeadingUpdatesEnabled(bool enabled);
    static bool IsHeadingUpdatesEnabled();
    static int GetHeadingStatus();
    static bool IsHeadingAvailable();
    static const HeadingInfo& GetLastHeading();
};

// The Java-interop table (146 calls); never called on this player.
void ExportAndroidJNIBindings();
int GetAndroidJNIBindingCount();

// Binding files of other platforms: each registers nothing here.
void ExportEventProviderBindings();
void ExportGameCenterServicesBindings();
void ExportGradientUtilityBindings();
void ExportHandheldBindings();
void ExportSerializationBindings();
void ExportSecurityPublicBindings();
void ExportCommon2DBindings();
void ExportAndroidJavaBindings();
void ExportAndroidInputBindings();
void ExportSerializedStateReaderBindings();
void ExportSerializedStateWriterBindings();
void ExportPPtrRemapperBindings();
void ExportSpeechBindings();
void ExportWindowsFileBindings();
void ExportWindowsDirectoryBindings();
void ExportWindowsCryptoBindings();
void ExportWSAApplicationBindings();
void ExportWSACursorBindings();
void ExportWSATilesBindings();
void ExportWSALauncherBindings();
void ExportiADBindings();
void ExportiOSDeviceBindings();
void ExportiOSInputBindings();
void ExportiOSNotificationsBindings();
void ExportTVBindings();
void ExportOnDemandResourcesBindings();
void ExportiOSReplayKitBindings();

// Screen recording: never available here. A broadcast request is answered at once through its
// callback handle with false and "ReplayKit unsupported on this platform.".
extern "C" {
bool OstraReplayKitAPIAvailable();
bool OstraReplayKitIsRecording();
void OstraReplayKitTriggerBroadcastStatusCallback(int callbackHandle, bool active, const char* message);
bool OstraReplayKitStartBroadcasting(int callbackHandle);
}
