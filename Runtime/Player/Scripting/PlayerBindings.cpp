/*
 * Connects the player's script bindings to the scripting library. InstallPlayerBindingExports only
 * hands over function pointers, so the export functions run later, when the library calls them.
 * The helpers in the anonymous namespace are handed over the same way, as queries and one setter.
 * They look up their settings object on each call and give a fixed answer, or do nothing, while it
 * is null.
 */
#include "Runtime/Player/Scripting/PlayerBindings.h"

#include "Runtime/Director/DirectorBindings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Networking/Legacy/NetworkBindings.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
bool PlayerIsDebugBuild()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->isDebugBuild;
}

bool PlayerSoftVegetationEnabled()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // Missing settings count as soft vegetation on, whereas the pixel light count below falls back
    // to 0.
    return quality == nullptr || quality->GetCurrent().softVegetation;
}

int PlayerPixelLightCount()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
}

void SetPlayerPixelLightCount(int count)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetPixelLightCount(count);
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
    InstallDirectorBindingExports();
    InstallBindingExport(kInstalledExportHalvordTV, &ExportPlayerHalvordTVBindings);
    InstallBindingExport(kInstalledExportDisplay, &ExportPlayerDisplayBindings);
    InstallGraphicsScriptBindings();
    SetSoftVegetationQuery(&PlayerSoftVegetationEnabled);
    // Getter and setter go in together, so a count written through one is read back from the same
    // QualitySettings object.
    SetPixelLightCountAccess(&PlayerPixelLightCount, &SetPlayerPixelLightCount);
    InstallQualityAndScreenBindings();
    InstallLegacyNetworkingBindings();
}
