// The shader system's global state starts with the engine's graphics.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LiveObjects.h"

TEST(PlayerShaderSystemStart, GraphicsStartUpInitialisesTheShaderSystemOnce)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    char folder[] = "/tmp/playershadersXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, mkdir((dir + "/app").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/storage").c_str(), 0755));
    RuntimeInitialize();
    PlayerSetApplicationPaths((dir + "/app").c_str(), (dir + "/storage").c_str());
    PlayerInitPersistentManager((dir + "/app").c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());

    ZazovoDor::CleanupZazovoDor();
    ZazovoDor::g_GlobalMaximumShaderLOD = 300;
    ASSERT_FALSE(ZazovoDor::IsZazovoDorInitialized());
    ASSERT_TRUE(InitializeEngineGraphics(false));
    EXPECT_TRUE(ZazovoDor::IsZazovoDorInitialized());
    EXPECT_EQ(2147483647, ZazovoDor::g_GlobalMaximumShaderLOD);
    // A second start-up of the shader system leaves a changed limit alone.
    ZazovoDor::g_GlobalMaximumShaderLOD = 300;
    ZazovoDor::InitZazovoDor();
    EXPECT_EQ(300, ZazovoDor::g_GlobalMaximumShaderLOD);

    CleanupEngine();
    TestSupport::DeleteAllLiveObjects();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}
