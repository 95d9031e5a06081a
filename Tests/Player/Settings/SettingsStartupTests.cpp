// The settings managers as the player's start-up loads them: written into a "globalgamemanagers"
// at the local identifiers of their slots, loaded through the persistent manager, and reached
// through the services the start-up root installs.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerManagerHooks.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Support/LiveObjects.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/EngineProcess.h"

namespace
{
// The case makes a round trip: five managers are built in memory, written to disk and destroyed,
// then loaded back as start-up does it. Most values set before writing differ from the defaults,
// for instance a fixed step of 0.05 against the usual 0.02, so a manager that was merely reset
// instead of read would fail the checks.
TEST(SettingsStartupTest, TheSettingsManagersLoadFromTheGlobalManagersFileAndServeTheInstalledTables)
{
    // The skip comes before the folder and the runtime exist, so there is nothing to undo on this
    // path.
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/settingsstartupXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, mkdir((dir + "/app").c_str(), 0755));
    // The order matters: runtime, paths, persistent manager, engine. The end of the case takes
    // them down in reverse.
    RuntimeInitialize();
    PlayerSetApplicationPaths((dir + "/app").c_str(), dir.c_str());
    PlayerInitPersistentManager((dir + "/app").c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());

    // Everything allocated after the runtime started is gone before it cleans up.
    {
        const std::string managers = dir + "/globalgamemanagers";
        const std::string assets = dir + "/globalgamemanagers.assets";
        {
            TestSupport::SerializedFileWriter writer(17, false, true);
            TimeManager* time = static_cast<TimeManager*>(
                Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            // Reset comes before the setters, because it puts the defaults back and would wipe out
            // values set earlier. The other four managers follow the same order.
            time->Reset();
            time->SetFixedDeltaTime(0.05f);
            time->SetTimeScale(2.0f);
            // The local identifier is the slot number plus one, so slot 0 would be stored at
            // identifier 1.
            writer.AddObject(ManagerContext::kTimeManager + 1, *time);
            BuildSettings* build = static_cast<BuildSettings*>(
                Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            build->Reset();
            build->isDebugBuild = false;
            writer.AddObject(ManagerContext::kBuildSettings + 1, *build);
            QualitySettings* quality = static_cast<QualitySettings*>(
                Object::Produce(QualitySettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            quality->Reset();
            quality->SetAntiAliasing(8);
            writer.AddObject(ManagerContext::kQualitySettings + 1, *quality);
            PlayerSettings* player = static_cast<PlayerSettings*>(
                Object::Produce(PlayerSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            player->Reset();
            player->bundleIdentifier = core::string("org.example.settings");
            player->runInBackground = true;
            player->m_ShowOstraSplashScreen = false;
            player->SetMTRenderingRuntime(false);
            player->graphicsJobs = true;
            writer.AddObject(ManagerContext::kPlayerSettings + 1, *player);
            GraphicsSettings* graphics = static_cast<GraphicsSettings*>(
                Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            graphics->Reset();
            graphics->GetTierSettings(1).useCascadedShadowMaps = true;
            writer.AddObject(ManagerContext::kGraphicsSettings + 1, *graphics);
            ASSERT_TRUE(writer.WriteToFile(managers));
            // The source objects go once the file is written, so whatever the checks below read
            // comes from the loaded instances.
            DestroySingleObject(time);
            DestroySingleObject(build);
            DestroySingleObject(quality);
            DestroySingleObject(player);
            DestroySingleObject(graphics);
        }
        {
            TestSupport::SerializedFileWriter writer(17, false, false);
            // The PreloadData object is stored as a raw body of twelve zero bytes at identifier 1,
            // without producing an instance of the class.
            std::vector<uint8_t> empty(12, 0);
            writer.AddRawObjectOfClass(1, PreloadData::GetClassIDStatic(), empty.data(), empty.size());
            ASSERT_TRUE(writer.WriteToFile(assets));
        }
        // The level in effect comes from the preferences.
        PlayerPrefs::SetInt("OstraGraphicsQuality", 9);

        // The mask has one bit per slot, counted from the slot number itself and not from the
        // identifier in the file: slot n is bit n here but identifier n + 1 above.
        const unsigned slots = (1u << ManagerContext::kTimeManager) | (1u << ManagerContext::kBuildSettings) |
                               (1u << ManagerContext::kQualitySettings) | (1u << ManagerContext::kPlayerSettings) |
                               (1u << ManagerContext::kGraphicsSettings);
        EXPECT_EQ("", PlayerLoadGlobalManagers(managers.c_str(), assets.c_str(), slots));

        TimeManager* time = GetTimeManagerPtr();
        ASSERT_NE(nullptr, time);
        // Exact comparison is fine here, since the same float is stored and read back with no
        // arithmetic in between.
        EXPECT_EQ(0.05f, time->GetFixedDeltaTime());
        EXPECT_EQ(2.0f, time->GetTimeScale());
        // The first update after a reset leaves the time at 0 and the second advances by a set
        // 0.02 s times the scale, which gives 0.02 * 2 = 0.04. The loaded fixed step of 0.05 plays
        // no part in this; it would have given 0.1.
        time->ResetTime(true);
        time->Update();
        time->Update();
        DelayedCallTimes times;
        GetDelayedCallTimeSource()(times);
        EXPECT_NEAR(0.04, times.frameTime, 1e-7) << "the delayed calls run on the loaded time manager";
        // Both updates count as frames, including the first one that does not move the time.
        EXPECT_EQ(2, times.frameCount);

        BuildSettings* build = GetBuildSettingsPtr();
        ASSERT_NE(nullptr, build);
        EXPECT_FALSE(build->isDebugBuild);
        // The build settings were written without scenes, so the count is 0 and a lookup by name
        // answers -1.
        EXPECT_EQ(0, GetSceneManagerServices()->getBuildSceneCount());
        EXPECT_EQ(-1, GetSceneManagerServices()->getBuildSceneIndex(OstraStr("level")));
        EXPECT_EQ(Hash128(), GetAssetBundleBuildHashServices()->getHashOfClass(1));

        QualitySettings* quality = GetQualitySettingsPtr();
        ASSERT_NE(nullptr, quality);
        // The stored preference of 9 lies beyond the last quality level and comes back as index 5,
        // so too high a level is brought down instead of being refused.
        EXPECT_EQ(5, quality->GetCurrentIndex());
        EXPECT_EQ(8, quality->GetCurrent().antiAliasing);

        ASSERT_NE(nullptr, GetGraphicsSettingsPtr());
        EXPECT_TRUE(GetGraphicsSettings().GetTierSettings(1).useCascadedShadowMaps);
        ASSERT_NE(nullptr, GetPlayerSettingsPtr());
        EXPECT_EQ("org.example.settings", GetUtilityPlayerServices().GetPlayerSettingsString("bundleIdentifier"));
        // The version was not set before writing, so this is the default from Reset after its trip
        // through the file.
        EXPECT_EQ("1.0", GetUtilityPlayerServices().GetPlayerSettingsString("bundleVersion"));
        // The call hands the loaded player settings to the device's start-up inputs, so it has to
        // precede the three checks. Threaded rendering was stored as false and graphics jobs as
        // true, so mixing up the two would show.
        ApplyPlayerSettingsToGfxDeviceStartup();
        EXPECT_TRUE(GetGfxDeviceStartupInputs().hasPlayerSettings);
        EXPECT_FALSE(GetGfxDeviceStartupInputs().mtRenderingRuntime);
        EXPECT_TRUE(GfxDeviceGraphicsJobsEnabled());

        // The start-up root installed the manager table; it answers from the loaded managers.
        ASSERT_EQ(&GetProductionPlayerManagerHooks(), &GetPlayerManagerHooks());
        const PlayerManagerHooks& hooks = GetPlayerManagerHooks();
        EXPECT_TRUE(hooks.playerSettingsExist());
        EXPECT_TRUE(hooks.runInBackground());
        EXPECT_FALSE(hooks.showSplashScreen());
        EXPECT_TRUE(hooks.buildSettingsExist());
        EXPECT_EQ(nullptr, hooks.firstScenePath()) << "no scenes in these build settings";
        // The expected count is read from the loaded level instead of being written out, so the
        // check holds whatever that level's default is.
        EXPECT_EQ(quality->GetCurrent().vSyncCount, hooks.qualityVSyncCount());
        EXPECT_EQ(2.0f, hooks.getTimeScale());
        hooks.setTimePause(true);
        hooks.resetTime(true);
        // The store still answers 9 although level 5 is in effect: limiting the level does not
        // write back to the preferences.
        EXPECT_EQ(9, hooks.prefsGetInt("OstraGraphicsQuality", 0));
        // The entry is a function pointer, so it must be known to be non-null before the next line
        // calls through it.
        ASSERT_NE(nullptr, hooks.inputManagerExists) << "the input manager's entries are in the same table";
        EXPECT_FALSE(hooks.inputManagerExists()) << "these global managers hold no input manager";
        EXPECT_EQ(0, hooks.getScreenRefreshRate()) << "no screen manager without the TV window";
        EXPECT_TRUE(hooks.getScreenIsFocused());
        // Without a screen manager there is no result to compare; the call only has to return.
        hooks.setResolutionImmediate(1280, 720, true, 0);
    }
    // The preference store outlives this case, so it is emptied to keep the quality level of 9
    // from reaching later ones.
    PlayerPrefs::GetStore() = XmlOptions();
    if (GetPreloadManagerPtr() != nullptr)
        ReleasePreloadManager();
    // The slots hold plain pointers to the managers. They are cleared before the objects are
    // deleted, so that no slot is left pointing at freed memory while the engine shuts down.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    TestSupport::DeleteAllLiveObjects();
    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    const std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, system(command.c_str()));
}
} // namespace
