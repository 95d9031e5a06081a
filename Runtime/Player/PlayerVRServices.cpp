/*
 * Adapts the player's managers to the table of plain functions that SetVRPlayerServices takes.
 * Adapters that need a manager look it up on each call instead of keeping a pointer, and give a
 * fixed answer or do nothing while it does not exist. Installing passes the address of one
 * constant table, and uninstalling replaces it with null.
 */
#include "Runtime/Player/PlayerVRServices.h"

#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/VR/VRModule.h"

namespace
{
void EnabledVRDevices(std::vector<std::string>& names)
{
    // Names are appended: whatever the caller's vector already holds stays in front, and without
    // build settings nothing is added.
    if (const BuildSettings* build = GetBuildSettingsPtr())
        for (const core::string& name : build->GetEnabledVRDevices())
            names.push_back(std::string(name.c_str()));
}

void ScreenSize(int& width, int& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Both outputs are written in either case, so 0 by 0 tells the caller there is no screen
    // manager.
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
}

bool SinglePassStereo()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->singlePassStereoRendering;
}

int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
}

int RenderingPath()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetRenderingPathRuntime() : 1;
}

bool ShowSplashScreen()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->m_ShowOstraSplashScreen;
}

bool HasVRSplashImage()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && !settings->m_VirtualRealitySplashScreen.IsNull();
}

bool RunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetPause(bool pause)
{
    SetPlayerPause(pause ? kPlayerPaused : kPlayerRunning, true);
}

void RequestQuit()
{
    // Only raises the input manager's quit flag and returns; nothing is torn down inside this
    // call.
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

// The screen manager keeps 0 for "no request".
int RequestedOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const int requested = screen != nullptr ? screen->GetRequestedOrientation() : 0;
    // A missing manager and a stored 0 both come out as -1, while a request of 3 passes through as
    // 3.
    return requested == 0 ? -1 : requested;
}

int Orientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Here -1 stands only for a missing manager; the manager's own value is passed on unchanged.
    return screen != nullptr ? screen->GetScreenOrientation() : -1;
}

void RequestOrientation(int orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(orientation);
}

Texture* VRSplashImage()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // Instance ID 0 is the null reference and is not looked up. The class check has to come before
    // the static_cast, because the ID alone does not prove that the object is a texture.
    const int instanceID = settings->m_VirtualRealitySplashScreen.GetInstanceID();
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(kClassID_Texture) ? static_cast<Texture*>(object) : nullptr;
}

// Entries are matched to the members of VRPlayerServices by position alone. Several adapters share
// a signature, such as ShowSplashScreen and RunInBackground, so swapping two of them still
// compiles and answers the wrong question.
const VRPlayerServices kVRPlayerServices = {&EnabledVRDevices, &ScreenSize,     &SinglePassStereo,   &QualityAntiAliasing,
                                            &RenderingPath,    &ShowSplashScreen, &HasVRSplashImage, &RunInBackground,
                                            &SetPause,         &RequestQuit,    &RequestedOrientation, &Orientation,
                                            &RequestOrientation, &GetTimeSinceStartup, &VRSplashImage,
                                            &PlayerStartFirstScene, &UnloadGameScene};
} // namespace

void InstallPlayerVRServices()
{
    SetVRPlayerServices(&kVRPlayerServices);
}

void UninstallPlayerVRServices()
{
    SetVRPlayerServices(nullptr);
}
