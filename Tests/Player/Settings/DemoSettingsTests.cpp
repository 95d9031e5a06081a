// The demo data tool's global managers file, as the player's start-up loads it: every settings
// manager the tool writes comes back with the values the tool gave it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LiveObjects.h"

#ifdef OSTRA_DEMO_DATA_TOOL
namespace
{
// Runs the demo tool as a separate program, starts the engine without graphics on its output,
// checks the managers and then takes the engine down again. It is built only when
// OSTRA_DEMO_DATA_TOOL supplies the tool's path.
TEST(DemoSettingsTest, TheDemoToolsSettingsManagersLoadWithTheirValues)
{
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    // A writable array is needed because mkdtemp replaces the six X characters in place with the
    // unique name it creates.
    char folder[] = "/tmp/demosettingsXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    const std::string app = dir + "/app";
    // The single quotes keep a path with spaces as one argument for the shell. Normal output is
    // discarded, but error output still reaches the test log, and a non-zero exit ends the test.
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_DEMO_DATA_TOOL) + "' '" + app + "' > /dev/null").c_str()));
    const std::string data = app + "/resources/Data";

    // The start order matters: runtime, paths, persistent manager, then engine. The end of the
    // test undoes the engine, the persistent manager and the runtime in the reverse order.
    RuntimeInitialize();
    PlayerSetApplicationPaths(app.c_str(), dir.c_str());
    PlayerInitPersistentManager(app.c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    {
        // One bit for each of seven manager slots. All but the tag manager are looked at below.
        const unsigned slots = (1u << ManagerContext::kPlayerSettings) | (1u << ManagerContext::kTagManager) |
                               (1u << ManagerContext::kGraphicsSettings) | (1u << ManagerContext::kTimeManager) |
                               (1u << ManagerContext::kBuildSettings) | (1u << ManagerContext::kQualitySettings) |
                               (1u << ManagerContext::kRuntimeInitializeOnLoadManager);
        // The result is an error text, so an empty string means that loading succeeded.
        EXPECT_EQ("", PlayerLoadGlobalManagers((data + "/globalgamemanagers").c_str(),
                                               (data + "/globalgamemanagers.assets").c_str(), slots));

        const PlayerSettings* player = GetPlayerSettingsPtr();
        ASSERT_NE(nullptr, player);
        EXPECT_EQ(std::string("Ostra Demo"), player->GetProductName().c_str());
        EXPECT_EQ(std::string("org.ostra.demo"), player->GetBundleIdentifier().c_str());
        EXPECT_TRUE(player->runInBackground);
        EXPECT_FALSE(player->GetMTRenderingRuntime());
        EXPECT_EQ(1280, player->defaultScreenWidth);
        ASSERT_NE(nullptr, GetGraphicsSettingsPtr());
        EXPECT_TRUE(GetGraphicsSettings().GetTierSettings(2).useCascadedShadowMaps);
        // Our built-in depth-normals and motion-vector shaders, stored beside the managers.
        const struct
        {
            int type;
            const char* name;
        } kBuiltinShaders[] = {{kBuiltinShaderDepthNormals, "Hidden/Internal-DepthNormalsTexture"},
                               {kBuiltinShaderMotionVectors, "Hidden/Internal-MotionVectors"}};
        for (const auto& builtin : kBuiltinShaders)
        {
            const BuiltinShaderSettings& settings = GetGraphicsSettings().GetBuiltinShaderSettings(builtin.type);
            EXPECT_EQ(BuiltinShaderSettings::kBuiltin, settings.m_Mode) << builtin.name;
            // The settings hold a reference, so its instance ID is turned into a typed pointer. A
            // null here means that the reference did not lead to a shader object.
            Shader* shader = PPtr<Shader>(settings.m_Shader.GetInstanceID());
            ASSERT_NE(nullptr, shader) << builtin.name;
            // The script is the whole shader text, so the name is searched for inside it and not
            // compared with it.
            EXPECT_NE(std::string::npos, std::string(shader->GetScript().c_str()).find(builtin.name));
        }
        ASSERT_NE(nullptr, GetTimeManagerPtr());
        // Exact comparison works because the value is expected back as the very same float, with
        // no arithmetic in between.
        EXPECT_EQ(0.025f, GetTimeManagerPtr()->GetFixedDeltaTime());
        ASSERT_NE(nullptr, GetQualitySettingsPtr());
        EXPECT_EQ(3, GetQualitySettings().GetCurrentIndex());
        ASSERT_NE(nullptr, GetBuildSettingsPtr());
        // The scene's name is its path, checked next, without the folders and the extension.
        EXPECT_EQ(std::string("level0"), GetBuildSettings().GetSceneName(0));
        EXPECT_EQ(std::string("Assets/Scenes/level0.ostra"), GetPlayerManagerHooks().firstScenePath());
        const RuntimeInitializeOnLoadManager* onLoad = GetRuntimeInitializeOnLoadManagerPtr();
        ASSERT_NE(nullptr, onLoad);
        ASSERT_EQ(1u, onLoad->GetClassInfos().size());
        EXPECT_EQ(std::string("DemoStartup"), onLoad->GetClassInfos()[0].m_ClassName.c_str());
        ASSERT_EQ(2u, onLoad->GetClassMethodInfos().size());
        EXPECT_EQ(std::string("BeforeFirstScene"), onLoad->GetClassMethodInfos()[0].m_MethodName.c_str());
        // The before list holds 0, the position of BeforeFirstScene in the method list, and the
        // after list holds 1, the position of the other method.
        EXPECT_EQ(std::vector<int32_t>{0}, onLoad->GetBeforeMethodOrder());
        EXPECT_EQ(std::vector<int32_t>{1}, onLoad->GetAfterMethodOrder());
    }
    // The preferences store belongs to the process, so it is replaced with an empty one to keep
    // values from this run out of later tests.
    PlayerPrefs::GetStore() = XmlOptions();
    if (GetPreloadManagerPtr() != nullptr)
        ReleasePreloadManager();
    // The slots are emptied before the objects are deleted, so that none is left pointing at a
    // manager that is gone.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    TestSupport::DeleteAllLiveObjects();
    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    // Removes the temporary folder with everything the tool wrote into it.
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}
} // namespace
#endif
