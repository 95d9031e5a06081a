#include "Runtime/Player/Scripting/OtherPlatformServiceStubs.h"

int GetLocalNotificationCount()
{
    return 0;
}
iPhoneLocalNotification* CopyLocalNotification(int)
{
    return nullptr;
}
void ClearLocalNotifications() {}
int GetRemoteNotificationCount()
{
    return 0;
}
iPhoneRemoteNotification* CopyRemoteNotification(int)
{
    return nullptr;
}
void ClearRemoteNotifications() {}
void RegisterForNotifications(int, bool) {}
int GetEnabledNotificationTypes()
{
    return 0;
}

extern "C" {
void* OstraAD_CreateBanner(int, int)
{
    return nullptr;
}
bool OstraAD_BannerTypeAvailable(int)
{
    return false;
}
bool OstraAD_BannerAdLoaded(void*)
{
    return false;
}
bool OstraAD_BannerAdVisible(void*)
{
    return false;
}
void OstraAD_DestroyBanner(void*) {}
void OstraAD_ShowBanner(void*, bool) {}
void OstraAD_MoveBanner(void*, float, float) {}
void OstraAD_LayoutBanner(void*, int) {}
void OstraAD_BannerPosition(void*, float*, float*) {}
void OstraAD_BannerSize(void*, float*, float*) {}
void* OstraAD_CreateInterstitial(bool)
{
    return nullptr;
}
bool OstraAD_InterstitialAvailable()
{
    return false;
}
bool OstraAD_InterstitialAdLoaded(void*)
{
    return false;
}
void OstraAD_DestroyInterstitial(void*) {}
void OstraAD_ShowInterstitial(void*) {}
void OstraAD_ReloadInterstitial(void*) {}

bool OstraReplayKitRecordingAvailable()
{
    return false;
}
const char* OstraReplayKitLastError()
{
    return nullptr;
}
bool OstraReplayKitStartRecording(bool, bool)
{
    return false;
}
bool OstraReplayKitStopRecording()
{
    return false;
}
bool OstraReplayKitDiscard()
{
    return false;
}
bool OstraReplayKitPreview()
{
    return false;
}
bool OstraReplayKitIsCameraEnabled()
{
    return false;
}
bool OstraReplayKitSetCameraEnabled(bool)
{
    return false;
}
bool OstraReplayKitIsMicrophoneEnabled()
{
    return false;
}
bool OstraReplayKitSetMicrophoneEnabled(bool)
{
    return false;
}
bool OstraReplayKitShowCameraPreviewAt(float, float)
{
    return false;
}
void OstraReplayKitHideCameraPreview() {}
bool OstraReplayKitBroadcastingAPIAvailable()
{
    return false;
}
bool OstraReplayKitIsBroadcasting()
{
    return false;
}
void OstraReplayKitStopBroadcasting() {}
const char* OstraReplayKitGetBroadcastURL()
{
    return nullptr;
}
}
