using System.Runtime.CompilerServices;

namespace OstraEngine.Advertisements
{
    // Advertisements are not offered on this platform: the calls do nothing and nothing can be shown.
    internal static class OstraAdsInternal
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RegisterNative();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Init(string gameId, bool testModeEnabled, bool debugModeEnabled, string gameObjectName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Show(string zoneId, string rewardItemKey, string options);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CanShowAds(string zoneId);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLogLevel(int logLevel);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetCampaignDataURL(string url);
    }
}
