// Notifications, advertising and screen recording of other platforms answer neutrally here.
#include <gtest/gtest.h>

#include "Runtime/Player/Scripting/OtherPlatformServiceStubs.h"
#include "Runtime/Player/Scripting/OtherPlatformStubs.h"

namespace
{
TEST(OtherPlatformServiceStubs, NotificationsStayEmptyWhateverIsSet)
{
    iPhoneLocalNotification local;
    local.SetFireDate(12.5);
    local.SetAlertBody("body");
    local.SetApplicationIconBadgeNumber(3);
    local.HasAction(true);
    local.Schedule();
    // Both copy construction and assignment are exercised, from a source whose setters have all
    // been called.
    iPhoneLocalNotification copy(local);
    copy = local;
    EXPECT_EQ(0.0, copy.GetFireDate());
    EXPECT_EQ(nullptr, copy.GetAlertBody());
    EXPECT_EQ(0, copy.GetApplicationIconBadgeNumber());
    EXPECT_FALSE(copy.HasAction());
    EXPECT_EQ(nullptr, iPhoneLocalNotification::GetDefaultSoundName());
    EXPECT_TRUE(iPhoneLocalNotification::GetScheduled().empty());

    iPhoneRemoteNotification remote;
    iPhoneRemoteNotification::SetDeviceToken("abc", 3);
    iPhoneRemoteNotification::SetError("failed");
    EXPECT_EQ(0, iPhoneRemoteNotification::GetDeviceTokenLength());
    EXPECT_EQ(nullptr, iPhoneRemoteNotification::GetDeviceToken());
    EXPECT_EQ(nullptr, iPhoneRemoteNotification::GetError());
    EXPECT_EQ(nullptr, remote.GetUserInfo());

    RegisterForNotifications(7, true);
    EXPECT_EQ(0, GetEnabledNotificationTypes());
    EXPECT_EQ(0, GetLocalNotificationCount());
    // With a count of 0 even index 0 is out of range, and the answer is null.
    EXPECT_EQ(nullptr, CopyLocalNotification(0));
    EXPECT_EQ(0, GetRemoteNotificationCount());
    EXPECT_EQ(nullptr, CopyRemoteNotification(0));
}

TEST(OtherPlatformServiceStubs, NoAdvertIsMadeAndItsOutputsAreLeftAlone)
{
    EXPECT_EQ(nullptr, OstraAD_CreateBanner(0, 1));
    EXPECT_FALSE(OstraAD_BannerTypeAvailable(0));
    EXPECT_EQ(nullptr, OstraAD_CreateInterstitial(true));
    EXPECT_FALSE(OstraAD_InterstitialAvailable());
    // The two values differ from each other and from 0, so an output that was zeroed or swapped
    // would be noticed.
    float x = 4.0f, y = 5.0f;
    OstraAD_BannerPosition(nullptr, &x, &y);
    OstraAD_BannerSize(nullptr, &x, &y);
    EXPECT_EQ(4.0f, x);
    EXPECT_EQ(5.0f, y);
    // Null is the handle the create calls return, so callers will pass it on to these functions.
    OstraAD_ShowBanner(nullptr, true);
    OstraAD_DestroyBanner(nullptr);
    OstraAD_ShowInterstitial(nullptr);
    OstraAD_DestroyInterstitial(nullptr);
}

TEST(OtherPlatformServiceStubs, ScreenRecordingIsNeverAvailable)
{
    EXPECT_FALSE(OstraReplayKitAPIAvailable());
    EXPECT_FALSE(OstraReplayKitRecordingAvailable());
    EXPECT_FALSE(OstraReplayKitStartRecording(true, true));
    // Asked after the start request, so this also shows that the refused start left no recording
    // state behind.
    EXPECT_FALSE(OstraReplayKitIsRecording());
    EXPECT_FALSE(OstraReplayKitSetCameraEnabled(true));
    EXPECT_FALSE(OstraReplayKitIsCameraEnabled());
    EXPECT_FALSE(OstraReplayKitSetMicrophoneEnabled(true));
    EXPECT_FALSE(OstraReplayKitIsMicrophoneEnabled());
    EXPECT_FALSE(OstraReplayKitBroadcastingAPIAvailable());
    EXPECT_FALSE(OstraReplayKitIsBroadcasting());
    EXPECT_EQ(nullptr, OstraReplayKitLastError());
    EXPECT_EQ(nullptr, OstraReplayKitGetBroadcastURL());
    // These two return nothing; the check is that they can be called with no recording or
    // broadcast running.
    OstraReplayKitHideCameraPreview();
    OstraReplayKitStopBroadcasting();
}
} // namespace
