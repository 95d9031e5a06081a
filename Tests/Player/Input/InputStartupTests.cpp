// The input manager as the player's start-up loads it from "globalgamemanagers", and the
// manager-hook entries and scene-load reset the start-up root installs for it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Player/InputEvents/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Support/LiveObjects.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/EngineProcess.h"

TEST(InputStartupTest, TheInputManagerLoadsFromTheGlobalManagersAndTheFrameHooksReachIt)
{
    // Starting the engine sets up state for the whole process, so this case can run only if no
    // earlier one left the engine running.
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    // Has to be a writable array, because mkdtemp replaces the X characters in place with the name
    // it made.
    char folder[] = "/tmp/inputstartupXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, mkdir((dir + "/app").c_str(), 0755));
    RuntimeInitialize();
    // The paths and the persistent manager have to be in place before the engine starts and files
    // are loaded from the folder.
    PlayerSetApplicationPaths((dir + "/app").c_str(), dir.c_str());
    PlayerInitPersistentManager((dir + "/app").c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    {
        const PlayerManagerHooks& hooks = GetPlayerManagerHooks();
        ASSERT_NE(nullptr, hooks.inputManagerExists);
        // The hooks are installed before any manager exists, so each has to cope with a missing
        // one: the queries give false and the frame calls do nothing.
        EXPECT_FALSE(hooks.inputManagerExists()) << "nothing loaded yet";
        EXPECT_FALSE(hooks.getQuitRequested());
        hooks.processInput(); // harmless without a manager
        hooks.inputEndFrame();

        const std::string managers = dir + "/globalgamemanagers";
        const std::string assets = dir + "/globalgamemanagers.assets";
        {
            TestSupport::SerializedFileWriter writer(17, false, true);
            // This manager only supplies the data for the file. It is not put into the manager
            // context and is destroyed after writing, so the one found later must come from
            // loading.
            InputManager* input = static_cast<InputManager*>(
                Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            input->Reset();
            // Keeps the default "Horizontal" at index 0 and makes room for a new axis at index 1.
            input->GetAxes().resize(2);
            input->GetAxes()[1] = InputAxis("Select");
            // The second argument is the alternative key: button 3 of joystick 1 is 330 + 20 + 3 =
            // 353, the code expected after loading.
            input->GetAxes()[1].MakeButton(StringToKey("return"), StringToKey("joystick 1 button 3"));
            // Object identifiers in the managers file are the context slot plus 1.
            writer.AddObject(ManagerContext::kInputManager + 1, *input);
            ASSERT_TRUE(writer.WriteToFile(managers));
            DestroySingleObject(input);
        }
        {
            TestSupport::SerializedFileWriter writer(17, false, false);
            std::vector<uint8_t> empty(12, 0);
            writer.AddRawObjectOfClass(1, PreloadData::GetClassIDStatic(), empty.data(), empty.size());
            ASSERT_TRUE(writer.WriteToFile(assets));
        }
        // The result is an error text, empty on success. The last argument is a bit mask with only
        // the input manager's bit set.
        EXPECT_EQ("", PlayerLoadGlobalManagers(managers.c_str(), assets.c_str(), 1u << ManagerContext::kInputManager));

        InputManager* input = GetInputManagerPtr();
        ASSERT_NE(nullptr, input);
        ASSERT_EQ(2u, input->GetAxes().size());
        EXPECT_STREQ("Horizontal", input->GetAxes()[0].GetName().c_str());
        EXPECT_EQ(353, input->GetAxes()[1].GetAltPositiveButton());
        EXPECT_TRUE(hooks.inputManagerExists());

        // The frame's work through the hooks.
        input->SetKeyState(13, true);
        // Key 13 is "return", the main key of "Select". Processing turns the key state into the
        // axis value, so it has to run before the raw value is read.
        hooks.processInput();
        EXPECT_TRUE(input->GetButtonDown("Select"));
        EXPECT_EQ(1.0f, input->GetAxisRaw("Select"));
        InputEvent event;
        event.type = InputEvent::kMouseDown;
        GetGUIEventManager().QueueEvent(event);
        hooks.inputEndFrame();
        // Ending the frame drops the press but not the held state, as no release has arrived.
        EXPECT_FALSE(input->GetButtonDown("Select"));
        EXPECT_TRUE(input->GetButton("Select"));
        EXPECT_EQ(0, GetGUIEventManager().GetEventCount()) << "the GUI events end with the frame";

        // A scene load drops the input state.
        GetSceneLoadPlayerServices()->resetInput();
        EXPECT_FALSE(input->GetButton("Select"));
        EXPECT_EQ(0.0f, input->GetAxisRaw("Select"));

        // Quit goes to the input manager once it exists.
        ResetPlayerInputState();
        // With a manager present the request only sets its quit flag, which the hook reports; the
        // player is not closing yet, and clearing the flag through the hook takes the request
        // back.
        RequestPlayerQuit();
        EXPECT_TRUE(hooks.getQuitRequested());
        EXPECT_FALSE(IsPlayerAlreadyClosing());
        hooks.setQuitRequested(false);
        EXPECT_FALSE(input->GetShouldQuit());
    }
    if (GetPreloadManagerPtr() != nullptr)
        ReleasePreloadManager();
    // Empties the slots before the objects are deleted, so that no slot is left pointing at a
    // destroyed manager.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    // Objects go first, while the engine and the persistent manager they belong to are still up;
    // those are then taken down in the reverse order of their start.
    TestSupport::DeleteAllLiveObjects();
    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    const std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(0, system(command.c_str()));
}
