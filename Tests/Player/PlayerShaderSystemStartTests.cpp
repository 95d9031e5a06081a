// The shader system's global state starts with the engine's graphics, which warm the variant
// collections the graphics settings preload.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LiveObjects.h"

// The limit 300 serves as a marker: a start-up that runs its set-up overwrites it, and one that
// returns early leaves it, so one variable tells both cases apart.
TEST(PlayerShaderSystemStart, GraphicsStartUpInitialisesTheShaderSystemOnce)
{
    // Starting and cleaning up the engine touches process-wide state, so a process where it still
    // runs skips the case instead of failing it.
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    // mkdtemp replaces the trailing X characters in place, so the name has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/playershadersXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, mkdir((dir + "/app").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/storage").c_str(), 0755));
    RuntimeInitialize();
    PlayerSetApplicationPaths((dir + "/app").c_str(), (dir + "/storage").c_str());
    PlayerInitPersistentManager((dir + "/app").c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());

    // Clears whatever the steps above may have set up, so that the graphics start-up alone
    // accounts for the initialised state checked below.
    ZazovoDor::CleanupZazovoDor();
    ZazovoDor::g_GlobalMaximumShaderLOD = 300;
    ASSERT_FALSE(ZazovoDor::IsZazovoDorInitialized());
    ASSERT_TRUE(InitializeEngineGraphics(false));
    EXPECT_TRUE(ZazovoDor::IsZazovoDorInitialized());
    // The largest 32-bit int, in effect no limit, has replaced the 300 set before the start-up.
    EXPECT_EQ(2147483647, ZazovoDor::g_GlobalMaximumShaderLOD);
    // A second start-up of the shader system leaves a changed limit alone.
    ZazovoDor::g_GlobalMaximumShaderLOD = 300;
    ZazovoDor::InitZazovoDor();
    EXPECT_EQ(300, ZazovoDor::g_GlobalMaximumShaderLOD);

    // Teardown runs against the start-up order: engine first, then the remaining objects, the
    // persistent manager and at last the runtime.
    CleanupEngine();
    TestSupport::DeleteAllLiveObjects();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}

// Of the preloaded references, those that resolve to a collection are warmed (an empty collection is
// marked warmed); a null reference and one to another class are passed over.
TEST(PlayerShaderSystemStart, GraphicsStartUpWarmsThePreloadedCollections)
{
    if (!TestSupport::EngineFreeToStartAndCleanUp())
        GTEST_SKIP() << "an earlier case left the engine running in this process; run this case on its own";
    char folder[] = "/tmp/playerwarmupXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    ASSERT_EQ(0, mkdir((dir + "/app").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/storage").c_str(), 0755));
    RuntimeInitialize();
    PlayerSetApplicationPaths((dir + "/app").c_str(), (dir + "/storage").c_str());
    PlayerInitPersistentManager((dir + "/app").c_str());
    ASSERT_TRUE(InitializeEngineNoGraphics());

    // The settings object is made by hand and put in the manager context before the graphics
    // start-up, which finds its preload list there.
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(GraphicsSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, settings);
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    ShaderVariantCollection* first = CreateShaderVariantCollection();
    ShaderVariantCollection* second = CreateShaderVariantCollection();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Four references: a collection, null, the settings object itself (a live object of the wrong
    // class) and a second collection. The last one shows that the pass goes on after the two it
    // skips.
    settings->GetPreloadedShaders() = {ShaderVariantCollectionRef(first->GetInstanceID()), ShaderVariantCollectionRef(),
                                       ShaderVariantCollectionRef(settings->GetInstanceID()),
                                       ShaderVariantCollectionRef(second->GetInstanceID())};
    // Checked beforehand so that the warmed state seen later must come from the start-up.
    ASSERT_FALSE(first->IsWarmedUp());
    ASSERT_TRUE(InitializeEngineGraphics(false));
    EXPECT_TRUE(first->IsWarmedUp());
    EXPECT_TRUE(second->IsWarmedUp());
    // The return value counts the references that resolve to collections, 2 of the 4 here, even
    // though both are already warmed.
    EXPECT_EQ(2, settings->WarmupPreloadedShaders());

    CleanupEngine();
    TestSupport::DeleteAllLiveObjects();
    PlayerCleanupPersistentManager();
    RuntimeCleanup();
    EXPECT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
}
