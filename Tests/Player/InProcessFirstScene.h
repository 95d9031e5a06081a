// The in-process player the first-scene suites share: the engine started without graphics over a
// demo game whose level0 gets the suite's objects, its data folder selected, the test doubles'
// manager hooks and the suite's scripting hooks installed, and the world playing. The suite then
// steps frames with PlayerFrameLoopStep, cleans the player up, checks what it wants of the
// cleaned-up state and closes the rest.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"

namespace PlayerTest
{
class InProcessFirstScene
{
public:
    // `name` names the temporary folder. Fatal failures end the case: call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void Start(const char* name, TestSupport::DemoLevelWriter addToLevel, const PlayerScriptingHooks* scripting)
    {
        std::string pattern = std::string("/tmp/") + name + "XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        m_Folder = pattern;
        const std::string app = m_Folder + "/app";
        RuntimeInitialize();
        PlayerSetApplicationPaths(app.c_str(), (m_Folder + "/storage").c_str());
        PlayerInitPersistentManager(app.c_str());
        ASSERT_TRUE(InitializeEngineNoGraphics());
        TestSupport::AddDemoLevelWriter(addToLevel);
        std::string error;
        const bool written = TestSupport::WriteDemoGame(app, &error);
        TestSupport::RemoveDemoLevelWriter(addToLevel);
        ASSERT_TRUE(written) << error;
        File::SetCurrentDirectory(SelectDataFolder());
        Managers() = ManagerState();
        m_Managers = MakeManagerHooks();
        SetPlayerManagerHooks(&m_Managers);
        SetPlayerScriptingHooks(scripting);
        SetIsWorldPlaying(true);
    }

    // The player's own clean-up; no object may survive it.
    void CleanUpPlayer()
    {
        EXPECT_TRUE(PlayerCleanup(true));
        dynamic_array<int> left(kMemTempAlloc);
        Object::FindInstanceIDsOfType(0, left);
        EXPECT_EQ(0u, left.size()) << "objects survived the clean-up";
    }

    // The rest: hooks and state back to a process that never played, the folder removed.
    void Close()
    {
        SetIsWorldPlaying(false);
        SetPlayerScriptingHooks(nullptr);
        SetPlayerManagerHooks(nullptr);
        ClearSelectedDataFolder();
        Managers() = ManagerState();
        RuntimeCleanup();
        ResetPlayerInputState();
        ResetPlayerLoopState();
        EXPECT_EQ(0, system(("rm -rf '" + m_Folder + "'").c_str()));
    }

private:
    std::string m_Folder;
    PlayerManagerHooks m_Managers;
};
} // namespace PlayerTest
