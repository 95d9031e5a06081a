#include "Runtime/Foundation/Utilities/ApplicationInfo.h"

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

OstraStr ApplicationInfo::GetBundleIdentifier() const
{
    return GetUtilityPlayerServices().GetPlayerSettingsString("bundleIdentifier");
}

OstraStr ApplicationInfo::GetVersion() const
{
    return GetUtilityPlayerServices().GetPlayerSettingsString("bundleVersion");
}

ApplicationInfo& GetApplicationInfo()
{
    static ApplicationInfo info;
    return info;
}
