#pragma once
// Notifications, advertising banners and screen recording of other platforms: none exists on this
// TV, so every query answers 0, false or null and every command does nothing. Engine and plug-in
// code written against them links and runs unchanged.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"

// A scheduled local notification; here a one-word record that stays empty.
class iPhoneLocalNotification
{
public:
    iPhoneLocalNotification() : m_Data(nullptr) {}
    iPhoneLocalNotification(const iPhoneLocalNotification&) : m_Data(nullptr) {}
    iPhoneLocalNotification& operator=(const iPhoneLocalNotification&) { return *this; }
    ~iPhoneLocalNotification() {}

    double GetFireDate() const { return 0.0; }
    const char* GetTimeZone() const { return nullptr; }
    int GetRepeatInterval() const { return 0; }
    int GetRepeatCalendar() const { return 0; }
    const char* GetAlertBody() const { return nullptr; }
    const char* GetAlertAction() const { return nullptr; }
    bool HasAction() const { return false; }
    const char* GetAlertLaunchImage() const { return nullptr; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    static const char* GetDefaultSoundName() { return nullptr; }
    void* GetUserInfo() const { return nullptr; }

    void SetFireDate(double) {}
    void SetTimeZone(const char*) {}
    void SetRepeatInterval(int) {}
    void SetRepeatCalendar(int) {}
    void SetAlertBody(const char*) {}
    void SetAlertAction(const char*) {}
    void HasAction(bool) {}
    void SetAlertLaunchImage(const char*) {}
    void SetApplicationIconBadgeNumber(int) {}
    void SetSoundName(const char*) {}
    void SetUserInfo(void*) {}

    void Schedule() {}
    void PresentNow() {}
    void Cancel() {}
    static void CancelAll() {}
    static std::vector<iPhoneLocalNotification*> GetScheduled() { return std::vector<iPhoneLocalNotification*>(); }

private:
    void* m_Data;
};

// A received remote notification; never filled here.
class iPhoneRemoteNotification
{
public:
    iPhoneRemoteNotification() { Clear(); }
    iPhoneRemoteNotification(const iPhoneRemoteNotification&) { Clear(); }
    iPhoneRemoteNotification& operator=(const iPhoneRemoteNotification&) { return *this; }
    ~iPhoneRemoteNotification() { Clear(); }

    const char* GetAlertBody() const { return nullptr; }
    bool HasAction() const { return false; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    void* GetUserInfo() const { return nullptr; }

    static int GetEnabledTypes() { return 0; }
    static int GetDeviceTokenLength() { return 0; }
    static const uint8_t* GetDeviceToken() { return nullptr; }
    static const char* GetError() { return nullptr; }
    static void Register(int, bool) {}
    static void Unregister() {}
    static void SetDeviceToken(const void*, int) {}
    static void SetError(const char*) {}

private:
    void Clear()
    {
        m_HasAction = false;
        m_BadgeNumber = 0;
        m_UserInfo = nullptr;
        core::string().swap(m_AlertBody);
        core::string().swap(m_SoundName);
    }

    bool m_HasAction;
    int m_BadgeNumber;
    void* m_UserInfo;
    core::string m_AlertBody;
    core::string m_SoundName;
};

int GetLocalNotificationCount();
iPhoneLocalNotification* CopyLocalNotification(int index);
void ClearLocalNotifications();
int GetRemoteNotificationCount();
iPhoneRemoteNotification* CopyRemoteNotification(int index);
void ClearRemoteNotifications();
void RegisterForNotifications(int types, bool registerForRemote);
int GetEnabledNotificationTypes();

extern "C" {
// Advertising: no banner or interstitial is ever created; the position and size outputs are left
// as the caller set them.
void* OstraAD_CreateBanner(int type, int layout);
bool OstraAD_BannerTypeAvailable(int type);
bool OstraAD_BannerAdLoaded(void* banner);
bool OstraAD_BannerAdVisible(void* banner);
void OstraAD_DestroyBanner(void* banner);
void OstraAD_ShowBanner(void* banner, bool show);
void OstraAD_MoveBanner(void* banner, float x, float y);
void OstraAD_LayoutBanner(void* banner, int layout);
void OstraAD_BannerPosition(void* banner, float* x, float* y);
void OstraAD_BannerSize(void* banner, float* width, float* height);
void* OstraAD_CreateInterstitial(bool autoReload);
bool OstraAD_InterstitialAvailable();
bool OstraAD_InterstitialAdLoaded(void* interstitial);
void OstraAD_DestroyInterstitial(void* interstitial);
void OstraAD_ShowInterstitial(void* interstitial);
void OstraAD_ReloadInterstitial(void* interstitial);

// Screen recording beyond the availability and broadcast calls of OtherPlatformStubs.h.
bool OstraReplayKitRecordingAvailable();
const char* OstraReplayKitLastError();
bool OstraReplayKitStartRecording(bool enableMicrophone, bool enableCamera);
bool OstraReplayKitStopRecording();
bool OstraReplayKitDiscard();
bool OstraReplayKitPreview();
bool OstraReplayKitIsCameraEnabled();
bool OstraReplayKitSetCameraEnabled(bool enabled);
bool OstraReplayKitIsMicrophoneEnabled();
bool OstraReplayKitSetMicrophoneEnabled(bool enabled);
bool OstraReplayKitShowCameraPreviewAt(float x, float y);
void OstraReplayKitHideCameraPreview();
bool OstraReplayKitBroadcastingAPIAvailable();
bool OstraReplayKitIsBroadcasting();
void OstraReplayKitStopBroadcasting();
const char* OstraReplayKitGetBroadcastURL();
}
