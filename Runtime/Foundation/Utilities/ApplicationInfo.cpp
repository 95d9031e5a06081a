/*
 * Looks up the bundle identifier and version through the player services on every call and stores
 * nothing, so a newly installed service takes effect at the next query. While no player service is
 * installed, both come back empty, and callers must cope with that.
 */
#include "Runtime/Foundation/Utilities/ApplicationInfo.h"

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

namespace
{
RuntimeStatic<ApplicationInfo> s_ApplicationInfo(kMemManager);
RegisterRuntimeInitializeAndCleanup s_ApplicationInfoRegistration(RuntimeStatic<ApplicationInfo>::StaticInitialize,
                                                                  RuntimeStatic<ApplicationInfo>::StaticDestroy, 0,
                                                                  &s_ApplicationInfo);
} // namespace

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
    return *s_ApplicationInfo;
}
