// The LOD group rows run from C# (Tests/ScriptBindings/Managed/LODChecks.cs) against the native
// LODGroup and the global LOD group manager: SetLODs' checks and clamps (a rejected call keeps the
// levels the group had), the renderer arrays GetLODs builds, the bounds, the forced level and the
// cross-fade duration. The export's list in its order is checked with the other exports' in
// RegistrationOrderTests.cpp.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace LODRowTests
{
class LODRowTest : public GraphicsBindingTest
{
protected:
    static LODGroup* LastGroup()
    {
        MonoObject* wrapper = BindingTest::RunObjectCheck("GraphicsChecks", "LODChecks", "LastGroup");
        return static_cast<LODGroup*>(Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    }
    static uint32_t ForcedMask(const LODGroup& group)
    {
        return GetLODGroupManager().GetSelectionData(group.GetLODGroupManagerIndex()).forceLODMask;
    }
};
} // namespace LODRowTests

using namespace LODRowTests;

TEST_F(LODRowTest, SetLODsClampsTruncatesAndRejectsAsAWhole)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("0.6 0.3 0.1: 3: 0.6/0.25 0.3/0.25 0.1/0.25\n"
              "0.6 0.6 (kept): 3: 0.6/0.25 0.3/0.25 0.1/0.25\n"
              "ten: 8: 0.95/0.25 0.85/0.25 0.75/0.25 0.65/0.25 0.55/0.25 0.45/0.25 0.35/0.25 0.25/0.25\n"
              "1.5 0.9: 2: 1/0.25 0.9/0.25\n"
              // Not a number counts as 0, not as a level every distance passes by.
              "0.5 NaN: 2: 0.5/0.25 0/0.25\n"
              "widths -1 2 NaN: 3: 0.5/0 0.2/1 0.1/0\n"
              "null: 0:\n"
              "SetLODs on a destroyed group: NullReferenceException ''",
              Check("LODChecks", "SetLODsRows"));
    ExpectLogged(log, {{"SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a "
                        "higher detail LOD level.",
                        1},
                       {"SetLODs: Attempting to set more then the maximum number of LODS (8) clamping", 1}});
    LODGroup* group = LastGroup();
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(0, group->GetLODCount());
    EXPECT_LE(1, group->GetLODGroupManagerIndex());
}

TEST_F(LODRowTest, GetLODsGivesEachLevelItsOwnRendererArrayWithGoneRenderersAsNull)
{
    EXPECT_EQ("same renderers: True\n"
              "arrays of their own: True\n"
              "after Second went: [First null null ][null ]",
              Check("LODChecks", "RendererLists"));
    LODGroup* group = LastGroup();
    ASSERT_NE(nullptr, group);
    ASSERT_EQ(2, group->GetLODCount());
    // The null element became an empty reference; the listed renderer is linked to the group.
    EXPECT_EQ(3u, group->GetLOD(0).renderers.size());
    EXPECT_EQ(0, group->GetLOD(0).renderers[1].renderer.GetInstanceID());
    ASSERT_EQ(1u, group->GetCachedRenderers().size());
    EXPECT_EQ(group, group->GetCachedRenderers()[0]->GetLODGroup());
}

TEST_F(LODRowTest, BoundsForcedLevelsAndTheCrossFadeDurationReachTheGroupAndTheManager)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("bounds from SetLODs: 2 1 0 size 4\n"
              "RecalculateBounds: 2 1 0 size 4\n"
              "fade: CrossFade True\n"
              "crossFadeAnimationDuration = 0: ArgumentException 'Duration must be positive.'\n"
              "crossFadeAnimationDuration = -1: ArgumentException 'Duration must be positive.'\n"
              "crossFadeAnimationDuration = NaN: ArgumentException 'Duration must be positive.'\n"
              "unchanged: True\n"
              "crossFadeAnimationDuration: 0.25",
              Check("LODChecks", "GroupRows"));
    ExpectLogged(log, {{"SetLODs: Attempting to force a LOD outside the number available LODs", 1}});
    LODGroup* group = LastGroup();
    ASSERT_NE(nullptr, group);
    ASSERT_LE(1, group->GetLODGroupManagerIndex());
    EXPECT_EQ(1u, ForcedMask(*group));
    EXPECT_EQ(LODGroup::kFadeModeCrossFade, group->GetFadeMode());

    int level = -1;
    void* force[] = {&level};
    Check("LODChecks", "Force", force, 1);
    EXPECT_EQ(0u, ForcedMask(*group));
    level = 0;
    Check("LODChecks", "Force", force, 1);

    // Switched off, the group stands in the reserved slot; back on, it takes a new one unforced.
    bool enabled = false;
    void* enable[] = {&enabled};
    Check("LODChecks", "Enable", enable, 1);
    EXPECT_EQ(0, group->GetLODGroupManagerIndex());
    EXPECT_FALSE(group->GetEnabled());
    enabled = true;
    Check("LODChecks", "Enable", enable, 1);
    ASSERT_LE(1, group->GetLODGroupManagerIndex());
    EXPECT_EQ(0u, ForcedMask(*group));
}
