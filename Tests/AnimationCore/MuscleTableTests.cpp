/*
 * Checks the table that ties curve names, name hashes, curve indices, pose components and mask
 * bits together. Indices run in blocks: motion transform 0 to 6, root 7 to 13, four goals of seven
 * from 14, body muscles from 42, left fingers from 94, right fingers from 114 and translation DoFs
 * from 134 to 154. The tests look names up by hash, read values out of a HumanPose by index and
 * probe mask bits at the block edges. SetUp initialises the core before a test makes its first
 * lookup.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <set>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleTable.h"

using namespace trelim::animation;

namespace
{
class MuscleTable : public ::testing::Test
{
protected:
    void SetUp() override { InitializeAnimationCore(); }
};

TEST_F(MuscleTable, FindsCurvesByTheHashOfTheirNames)
{
    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"MotionT.x", 0}, Case{"RootQ.w", 13}, Case{"LeftFootT.x", 14}, Case{"RightHandQ.w", 41},
                          Case{"Spine Front-Back", 42}, Case{"Jaw Close", 58}, Case{"LeftHand.Thumb.1 Stretched", 94},
                          Case{"RightHand.Little.3 Stretched", 133}, Case{"SpineTDOF.x", 134},
                          Case{"RightShoulderTDOF.z", 154}, Case{"Jaw close", -1}, Case{"", -1}})
    {
        EXPECT_EQ(FindMuscleIndex(trelim::HashKeyString(c.name)), c.index) << c.name;
        if (c.index >= 0)
        {
            EXPECT_STREQ(GetMuscleCurveName(c.index), c.name);
        }
    }
    EXPECT_EQ(GetMuscleCurveName(155), nullptr);
}

TEST_F(MuscleTable, EveryNameIsDistinctAndFindsItself)
{
    std::set<uint32_t> ids;
    for (int i = 0; i < kMuscleCurveCount; ++i)
    {
        const uint32_t id = trelim::HashKeyString(GetMuscleCurveName(i));
        // insert reports false for a repeated value, so two names sharing a hash fail here; a
        // lookup by hash alone could not tell them apart.
        EXPECT_TRUE(ids.insert(id).second) << GetMuscleCurveName(i);
        EXPECT_EQ(FindMuscleIndex(id), i);
        EXPECT_LT(strlen(GetMuscleCurveName(i)), 128u);
    }
    // A second build gives the same table.
    InitializeMuscleClipTables();
    EXPECT_EQ(FindMuscleIndex(trelim::HashKeyString("Jaw Close")), 58);
}

TEST_F(MuscleTable, TransformComponentsAndValues)
{
    // Within a block of seven, t.x to t.z are 0 to 2 and q.x to q.w are 3 to 6: (41 - 14) % 7 = 6.
    EXPECT_EQ(GetMuscleCurveTQIndex(41), 6);
    EXPECT_EQ(GetMuscleCurveTQIndex(42), -1);
    EXPECT_EQ(GetMuscleCurveTQIndex(10), 3);

    trelim::human::HumanPose pose;
    math::trsX motion(Vector3f(1, 2, 3), Quaternionf(0.5f, 0, 0, 0.5f), Vector3f(1, 1, 1));
    pose.m_RootX.t = Vector3f(7, 8, 9);
    pose.m_GoalArray[3].m_X.q = Quaternionf(0, 0, 0.25f, 0.75f);
    pose.m_DoFArray[16] = 0.3f;
    pose.m_LeftHandPose.m_DoFArray[5] = 0.4f;
    pose.m_RightHandPose.m_DoFArray[19] = 0.6f;
    pose.m_TDoFArray[2] = Vector3f(0, 0.7f, 0);
    struct Case
    {
        int index;
        float value;
    };
    // Index 99 is left finger 99 - 94 = 5, and 141 is 134 + 2 * 3 + 1, the y of translation slot
    // 2.
    for (const Case& c : {Case{3, 0.5f}, Case{2, 3.0f}, Case{7, 7.0f}, Case{40, 0.25f}, Case{41, 0.75f}, Case{58, 0.3f}, Case{99, 0.4f},
                          Case{133, 0.6f}, Case{141, 0.7f}, Case{155, 0.0f}, Case{-1, 0.0f}})
        EXPECT_EQ(GetMuscleCurveValue(pose, motion, c.index), c.value) << c.index;
    EXPECT_EQ(GetXformCurveValue(motion, 7), 0.0f);
    EXPECT_EQ(GetVectorCurveValue(pose.m_TDoFArray[2], 3), 0.0f);
}

TEST_F(MuscleTable, MaskBitsOfTheCurves)
{
    trelim::bitset<66u> empty;
    EXPECT_TRUE(GetMuscleCurveInMask(empty, 0));
    EXPECT_TRUE(GetMuscleCurveInMask(empty, 6));
    EXPECT_FALSE(GetMuscleCurveInMask(empty, 7));
    struct Case
    {
        int index;
        uint32_t bit;
    };
    for (const Case& c : {Case{7, 0}, Case{14, 53}, Case{41, 56}, Case{42, 1}, Case{93, 52}, Case{100, 57},
                          Case{113, 57}, Case{114, 58}, Case{134, 59}, Case{140, 61}, Case{154, 65}})
    {
        trelim::bitset<66u> mask;
        mask.set(c.bit);
        EXPECT_TRUE(GetMuscleCurveInMask(mask, c.index)) << c.index;
        trelim::bitset<66u> others;
        // The complement mask shows that no other bit lets the curve through.
        for (uint32_t b = 0; b < trelim::bitset<66u>::kBitCount; ++b)
            others.set(b, b != c.bit);
        EXPECT_FALSE(GetMuscleCurveInMask(others, c.index)) << c.index;
    }
    trelim::bitset<66u> full;
    for (uint32_t b = 0; b < trelim::bitset<66u>::kBitCount; ++b)
        full.set(b);
    EXPECT_FALSE(GetMuscleCurveInMask(full, 155));
}
} // namespace
