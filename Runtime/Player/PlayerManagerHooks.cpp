#include "Runtime/Player/PlayerManagerHooks.h"

#include "Runtime/Player/Input/InputManagerHooks.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
void ManagerHooksPrefsSync()
{
    PlayerPrefs::Sync();
}

int ManagerHooksPrefsGetInt(const char* key, int defaultValue)
{
    return PlayerPrefs::GetInt(key != nullptr ? key : "", defaultValue);
}

void ManagerHooksSetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetResolutionImmediate(width, height, fullScreen, refreshRate);
}

int ManagerHooksScreenRefreshRate()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCurrentResolution().refreshRate : 0;
}

bool ManagerHooksScreenIsFocused()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen == nullptr || screen->GetIsFocused();
}

void ManagerHooksTimeSync(float targetFrameRate, bool vSync)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Sync(targetFrameRate, vSync);
}

void ManagerHooksTimeUpdate()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

bool ManagerHooksStepFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->StepFixedTime();
}

float ManagerHooksTimeScale()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetTimeScale() : 1.0f;
}

void ManagerHooksSetTimePause(bool paused)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(paused);
}

void ManagerHooksResetTime(bool playing)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(playing);
}

bool ManagerHooksBuildSettingsExist()
{
    return GetBuildSettingsPtr() != nullptr;
}

bool ManagerHooksUsesOnMouseEvents()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->usesOnMouseEvents;
}

// Points into the loaded build settings, which live until the engine's clean-up.
const char* ManagerHooksFirstScenePath()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->GetScenes().empty())
        return nullptr;
    return build->GetScenes()[0].c_str();
}

int ManagerHooksQualityVSyncCount()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
}

bool ManagerHooksPlayerSettingsExist()
{
    return GetPlayerSettingsPtr() != nullptr;
}

bool ManagerHooksShowSplashScreen()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->m_ShowOstraSplashScreen;
}

bool ManagerHooksRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

PlayerManagerHooks MakeProductionPlayerManagerHooks()
{
    PlayerManagerHooks hooks = {};
    hooks.prefsSync = &ManagerHooksPrefsSync;
    hooks.prefsGetInt = &ManagerHooksPrefsGetInt;
    hooks.initScreenManager = &InitScreenManager;
    hooks.releaseScreenManager = &ReleaseScreenManager;
    hooks.setResolutionImmediate = &ManagerHooksSetResolutionImmediate;
    hooks.getScreenRefreshRate = &ManagerHooksScreenRefreshRate;
    hooks.getScreenIsFocused = &ManagerHooksScreenIsFocused;
    FillPlayerInputManagerHooks(hooks);
    hooks.timeSync = &ManagerHooksTimeSync;
    hooks.timeUpdate = &ManagerHooksTimeUpdate;
    hooks.stepFixedTime = &ManagerHooksStepFixedTime;
    hooks.getTimeScale = &ManagerHooksTimeScale;
    hooks.setTimePause = &ManagerHooksSetTimePause;
    hooks.resetTime = &ManagerHooksResetTime;
    hooks.buildSettingsExist = &ManagerHooksBuildSettingsExist;
    hooks.usesOnMouseEvents = &ManagerHooksUsesOnMouseEvents;
    hooks.firstScenePath = &ManagerHooksFirstScenePath;
    hooks.qualityVSyncCount = &ManagerHooksQualityVSyncCount;
    hooks.playerSettingsExist = &ManagerHooksPlayerSettingsExist;
    hooks.showSplashScreen = &ManagerHooksShowSplashScreen;
    hooks.runInBackground = &ManagerHooksRunInBackground;
    return hooks;
}

PlayerManagerHooks gProductionManagerHooks = {};
} // namespace

void InstallPlayerManagerHooks()
{
    gProductionManagerHooks = MakeProductionPlayerManagerHooks();
    SetPlayerManagerHooks(&gProductionManagerHooks);
}

void UninstallPlayerManagerHooks()
{
    if (IsPlayerManagerHooksInstalled() && &GetPlayerManagerHooks() == &gProductionManagerHooks)
        SetPlayerManagerHooks(nullptr);
}

const PlayerManagerHooks& GetProductionPlayerManagerHooks()
{
    return gProductionManagerHooks;
}
