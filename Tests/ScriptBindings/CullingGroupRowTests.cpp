// The culling group's finaliser row, run from C# (Tests/ScriptBindings/Managed/CullingGroupChecks.cs)
// on a thread of its own: it logs its error and leaves the group to the main thread, which deletes
// it before the manager's next walk.
#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/CullingGroup.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

TEST_F(GraphicsBindingTest, AGroupFinalisedWithoutDisposeLeavesTheManagersListOnTheMainThread)
{
    CullingGroupManager* manager = GetCullingGroupManagerPtr();
    ASSERT_NE(nullptr, manager);
    const size_t before = manager->GetCullingGroupCount();
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("pointer cleared True", Check("CullingGroupChecks", "FinalizerFailureOffTheMainThread"));
    EXPECT_NE(nullptr, log.Find("Culling group was not disposed. You have to call Dispose explicitly from the main thread."));
    // The other thread changed nothing the main thread walks.
    EXPECT_EQ(before + 1, manager->GetCullingGroupCount());
    EXPECT_EQ(1u, manager->GetPendingDeleteCount());
    manager->DeletePendingGroups();
    EXPECT_EQ(before, manager->GetCullingGroupCount());
    EXPECT_EQ(0u, manager->GetPendingDeleteCount());
}
