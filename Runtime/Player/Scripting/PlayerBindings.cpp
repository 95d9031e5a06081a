#include "Runtime/Player/Scripting/PlayerBindings.h"

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
bool PlayerIsDebugBuild()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}
} // namespace

void InstallPlayerBindingExports()
{
    InstallBindingExport(kInstalledExportSystemInfo, &ExportPlayerSystemInfoBindings);
    InstallBindingExport(kInstalledExportTime, &ExportPlayerTimeBindings);
    SetScriptingIsDebugBuildQuery(&PlayerIsDebugBuild);
    InstallBindingExport(kInstalledExportInput, &ExportPlayerInputBindings);
    InstallBindingExport(kInstalledExportApplication, &ExportPlayerApplicationBindings);
    InstallBindingExport(kInstalledExportPlayerPrefs, &ExportPlayerPrefsBindingsImpl);
    InstallBindingExport(kInstalledExportHalvordTV, &ExportPlayerHalvordTVBindings);
}
