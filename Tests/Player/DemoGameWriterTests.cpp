// The demo game's writer in a process that writes several games, one after another as the cases of
// a shared test process do: a level writer added for one write runs in that write only once it is
// taken out again, and one left in runs a second time in the next write.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"

namespace
{
int gFloorLightWrites = 0;

// A light on the floor: the floor takes one only.
bool AddFloorLight(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    ++gFloorLightWrites;
    for (GameObject* gameObject : gameObjects)
        if (std::strcmp(gameObject->GetName(), "Demo Floor") == 0)
        {
            std::string error;
            Object* light = AddComponent(*gameObject, kClassID_Light, nullptr, &error);
            if (light == nullptr)
                return false;
            extra.push_back(light);
        }
    return true;
}

TEST(DemoGameWriterTest, ALevelWriterTakenOutAfterItsWriteRunsInThatWriteOnly)
{
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    char folder[] = "/tmp/demowriterXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    RuntimeInitialize();
    PlayerSetApplicationPaths((dir + "/app0").c_str(), dir.c_str());
    PlayerInitPersistentManager((dir + "/app0").c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());
    gFloorLightWrites = 0;
    for (int write = 0; write < 2; ++write)
    {
        TestSupport::AddDemoLevelWriter(&AddFloorLight);
        std::string error;
        const bool written = TestSupport::WriteDemoGame(dir + "/app" + std::to_string(write), &error);
        TestSupport::RemoveDemoLevelWriter(&AddFloorLight);
        EXPECT_TRUE(written) << "write " << write << ": " << error;
    }
    EXPECT_EQ(2, gFloorLightWrites);

    // Left in by an earlier write and added again: the floor refuses the second light.
    TestSupport::AddDemoLevelWriter(&AddFloorLight);
    TestSupport::AddDemoLevelWriter(&AddFloorLight);
    std::string error;
    EXPECT_FALSE(TestSupport::WriteDemoGame(dir + "/app2", &error));
    EXPECT_EQ("cannot write level0", error);
    TestSupport::RemoveDemoLevelWriter(&AddFloorLight);
    EXPECT_EQ(4, gFloorLightWrites);

    CleanupEngineNoGraphics();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}
} // namespace
