#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/Human.h"
#include "Tests/AnimationCore/HumanoidRig.h"

using namespace trelim::human;
using HumanoidTest::HumanoidRig;
using HumanoidTest::RigOptions;

namespace
{
RigOptions WithoutOptionalBones()
{
    RigOptions options;
    options.optionalBones = false;
    return options;
}

TEST(HumanModel, BoneTableEntryByEntry)
{
    struct Row
    {
        const char* name;
        bool required;
        int x, y, z;
        float mass;
    };
    const Row rows[24] = {{"Hips", true, -1, -1, -1, 12},         {"LeftUpperLeg", true, 20, 19, 18, 10},
                          {"RightUpperLeg", true, 28, 27, 26, 10}, {"LeftLowerLeg", true, 22, -1, 21, 4},
                          {"RightLowerLeg", true, 30, -1, 29, 4},  {"LeftFoot", true, -1, 24, 23, 0.8f},
                          {"RightFoot", true, -1, 32, 31, 0.8f},   {"Spine", true, 2, 1, 0, 2.5f},
                          {"Chest", false, 5, 4, 3, 24},           {"Neck", false, 8, 7, 6, 1},
                          {"Head", true, 11, 10, 9, 4},            {"LeftShoulder", false, -1, 35, 34, 0.5f},
                          {"RightShoulder", false, -1, 44, 43, 0.5f}, {"LeftUpperArm", true, 38, 37, 36, 2},
                          {"RightUpperArm", true, 47, 46, 45, 2},  {"LeftLowerArm", true, 40, -1, 39, 1.5f},
                          {"RightLowerArm", true, 49, -1, 48, 1.5f}, {"LeftHand", true, -1, 42, 41, 0.5f},
                          {"RightHand", true, -1, 51, 50, 0.5f},   {"LeftToes", false, -1, -1, 25, 0.2f},
                          {"RightToes", false, -1, -1, 33, 0.2f},  {"LeftEye", false, -1, 13, 12, 0},
                          {"RightEye", false, -1, 15, 14, 0},      {"Jaw", false, -1, 17, 16, 0}};
    const Human human;
    float sum = 0.0f;
    for (uint32_t bone = 0; bone < 24; ++bone)
    {
        const Row& row = rows[bone];
        EXPECT_STREQ(BoneName(bone), row.name);
        EXPECT_EQ(RequiredBone(bone), row.required) << row.name;
        const int cells[3] = {row.x, row.y, row.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(MuscleFromBone((int)bone, axis), cells[axis]) << row.name << " " << axis;
            if (cells[axis] >= 0)
            {
                EXPECT_EQ(BoneFromMuscle(cells[axis]), (int)bone);
                EXPECT_EQ(AxisFromMuscle(cells[axis]), axis);
            }
        }
        EXPECT_EQ(kHumanBoneDefaultMass[bone], row.mass) << row.name;
        EXPECT_EQ(human.m_HumanBoneMass[bone], row.mass / 82.5f) << row.name;
        sum += human.m_HumanBoneMass[bone];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FALSE(RequiredBone(24));
    EXPECT_EQ(MuscleFromBone(24, 0), -1);
    EXPECT_EQ(MuscleFromBone(0, 3), -1);
    EXPECT_EQ(MuscleFromBone(-1, 0), -1);
    EXPECT_EQ(BoneFromMuscle(52), -1);
    EXPECT_EQ(BoneFromMuscle(-1), -1);

    const char* muscles[52] = {
        "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
        "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
        "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
        "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
        "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
        "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
        "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
        "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
        "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
        "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
        "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
        "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
    for (uint32_t m = 0; m < 52; ++m)
        EXPECT_STREQ(MuscleName(m), muscles[m]);

    const int tdof[7][2] = {{7, 0}, {8, 7}, {9, 8}, {1, 0}, {2, 0}, {11, 8}, {12, 8}};
    for (int t = 0; t < 7; ++t)
    {
        EXPECT_EQ(BoneFromTDoF((uint32_t)t), tdof[t][0]) << t;
        EXPECT_EQ(BoneParentFromTDoF(t), tdof[t][1]) << t;
    }
    EXPECT_EQ(BoneParentFromTDoF(7), -1);
    EXPECT_EQ(BoneParentFromTDoF(-1), -1);
}

TEST(HumanModel, AxesTableEntryByEntry)
{
    struct Row
    {
        float pre[4], ref[3], min[3], max[3], sgn[3];
        int fixed;
    };
    const Row rows[24] = {
        {{0, 0, 0, 1}, {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 0},
        {{-0.268f, 0, 0, 1}, {1, 0, 0}, {-60, -60, -90}, {60, 60, 50}, {1, 1, 1}, 0},
        {{-0.268f, 0, 0, 1}, {1, 0, 0}, {-60, -60, -90}, {60, 60, 50}, {-1, -1, 1}, 0},
        {{0.839f, 0, 0, 1}, {1, 0, 0}, {-90, 0, -80}, {90, 0, 80}, {1, 1, -1}, 0},
        {{0.839f, 0, 0, 1}, {1, 0, 0}, {-90, 0, -80}, {90, 0, 80}, {-1, 1, -1}, 0},
        {{0, 0, 0, 1}, {1, 0, 0}, {0, -30, -50}, {0, 30, 50}, {1, 1, 1}, -2},
        {{0, 0, 0, 1}, {1, 0, 0}, {0, -30, -50}, {0, 30, 50}, {1, -1, 1}, -2},
        {{0, 0, 0, 1}, {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 0},
        {{0, 0, 0, 1}, {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 0},
        {{0, 0, 0, 1}, {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 0},
        {{0, 0, 0, 1}, {-1, 0, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, 2},
        {{0, 0, 0, 1}, {0, 0, 1}, {0, -15, -15}, {0, 15, 30}, {1, 1, -1}, 0},
        {{0, 0, 0, 1}, {0, 0, 1}, {0, -15, -15}, {0, 15, 30}, {1, 1, 1}, 0},
        {{0, 0.268f, 0.364f, 1}, {0, 0, 1}, {-90, -100, -60}, {90, 100, 100}, {1, 1, -1}, 0},
        {{0, -0.268f, -0.364f, 1}, {0, 0, 1}, {-90, -100, -60}, {90, 100, 100}, {-1, 1, 1}, 0},
        {{0, 0.839f, 0, 1}, {0, 1, 0}, {-90, 0, -80}, {90, 0, 80}, {1, 1, -1}, 0},
        {{0, -0.839f, 0, 1}, {0, 1, 0}, {-90, 0, -80}, {90, 0, 80}, {-1, 1, 1}, 0},
        {{0, 0, 0, 1}, {0, 0, 1}, {0, -40, -80}, {0, 40, 80}, {1, 1, -1}, 0},
        {{0, 0, 0, 1}, {0, 0, 1}, {0, -40, -80}, {0, 40, 80}, {1, 1, 1}, 0},
        {{0, 0, 0, 1}, {1, 0, 0}, {0, 0, -50}, {0, 0, 50}, {1, 1, 1}, 3},
        {{0, 0, 0, 1}, {1, 0, 0}, {0, 0, -50}, {0, 0, 50}, {1, 1, 1}, 3},
        {{0, 0, 0, 1}, {1, 0, 0}, {0, -20, -10}, {0, 20, 15}, {1, 1, -1}, 3},
        {{0, 0, 0, 1}, {1, 0, 0}, {0, -20, -10}, {0, 20, 15}, {1, -1, -1}, 3},
        {{0.09f, 0, 0, 1}, {1, 0, 0}, {0, -10, -10}, {0, 10, 10}, {1, 1, -1}, 3},
    };
    for (uint32_t bone = 0; bone < 24; ++bone)
    {
        const math::SetupAxesInfo& info = GetAxeInfo(bone);
        const Row& row = rows[bone];
        const float pre[4] = {info.m_PreQ.x, info.m_PreQ.y, info.m_PreQ.z, info.m_PreQ.w};
        const Vector3f* vectors[4] = {&info.m_RefDirection, &info.m_MinDeg, &info.m_MaxDeg, &info.m_Sgn};
        const float* expected[4] = {row.ref, row.min, row.max, row.sgn};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pre[i], row.pre[i]) << BoneName(bone);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(vectors[v]->x, expected[v][0]) << BoneName(bone) << " " << v;
            EXPECT_EQ(vectors[v]->y, expected[v][1]) << BoneName(bone) << " " << v;
            EXPECT_EQ(vectors[v]->z, expected[v][2]) << BoneName(bone) << " " << v;
        }
        EXPECT_EQ(info.m_Type, 1);
        EXPECT_EQ(info.m_FixedAxis, row.fixed) << BoneName(bone);
    }
}

TEST(HumanModel, FullBodyMaskAndFootGoals)
{
    const trelim::bitset<66u> full = FullBodyMask();
    for (uint32_t bit = 0; bit < 66; ++bit)
        EXPECT_TRUE(full.test(bit)) << bit;
    EXPECT_FALSE(full.test(66));
    EXPECT_EQ(full.words[2], 3u);
    trelim::bitset<66u> mask;
    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    mask.set(53);
    EXPECT_TRUE(MaskHasLeftFootGoal(mask));
    EXPECT_FALSE(MaskHasRightFootGoal(mask));
    mask.set(54);
    EXPECT_TRUE(MaskHasRightFootGoal(mask));
}

TEST(HumanModel, AbsentOptionalBonesGiveTheirMass)
{
    struct Case
    {
        std::vector<int> absent;
        std::vector<std::pair<int, float>> raw; // bone, expected raw mass (before / 82.5)
    };
    const Case cases[] = {
        {{}, {{7, 2.5f}, {8, 24}, {9, 1}, {5, 0.8f}}},
        {{9}, {{8, 25}, {9, 0}, {7, 2.5f}}},
        {{11, 12}, {{8, 25}, {11, 0}, {12, 0}}},
        {{8, 9, 11, 12}, {{7, 28.5f}, {8, 0}, {9, 0}, {11, 0}, {12, 0}}},
        {{19, 20}, {{5, 1.0f}, {6, 1.0f}, {19, 0}, {20, 0}}},
    };
    for (const Case& c : cases)
    {
        Human human;
        for (int bone = 0; bone < 24; ++bone)
            human.m_HumanBoneIndex[bone] = bone + 1;
        for (int bone : c.absent)
            human.m_HumanBoneIndex[bone] = -1;
        HumanAdjustMass(&human);
        float sum = 0.0f;
        for (float mass : human.m_HumanBoneMass)
            sum += mass;
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        for (const auto& expected : c.raw)
            EXPECT_NEAR(human.m_HumanBoneMass[expected.first], expected.second / 82.5f, 1e-7f) << BoneName((uint32_t)expected.first);
    }
    const HumanoidRig bare(WithoutOptionalBones());
    EXPECT_NEAR(bare.human->m_HumanBoneMass[7], 28.5f / 82.5f, 1e-7f);
}

TEST(HumanModel, CreateGivesDefaultHandlesAndColliders)
{
    // Offsets are 32-bit: the human shares the rig's allocator, as it shares the avatar's blob.
    HumanoidRig rig;
    trelim::memory::Allocator& allocator = rig.allocator;
    Human* human = CreateHuman(rig.skeleton, rig.local, 2, 3, allocator);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ((uintptr_t)human % 8, 0u);
    EXPECT_EQ(human->m_Skeleton.Get(), rig.skeleton);
    EXPECT_EQ(human->m_SkeletonPose.Get(), rig.local);
    EXPECT_TRUE(human->m_LeftHand.IsNull());
    ASSERT_EQ(human->m_HandlesCount, 2u);
    ASSERT_EQ(human->m_ColliderCount, 3u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(human->m_Handles[i].m_ParentHumanIndex, -1);
        EXPECT_EQ(human->m_Handles[i].m_ID, 0xFFFFFFFFu);
        EXPECT_EQ(human->m_Handles[i].m_X.q.w, 1.0f);
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(human->m_ColliderArray[i].m_Type, 1u);
        EXPECT_EQ(human->m_ColliderArray[i].m_MaxLimitZ, 0.0f);
    }
    for (int bone = 0; bone < 24; ++bone)
    {
        EXPECT_EQ(human->m_HumanBoneIndex[bone], -1);
        EXPECT_EQ(human->m_ColliderIndex[bone], -1);
    }
    EXPECT_EQ(human->m_Scale, 1.0f);
    EXPECT_FALSE(human->m_HasTDoF);
    Human* empty = CreateHuman(nullptr, nullptr, 0, 0, allocator);
    EXPECT_TRUE(empty->m_Handles.IsNull());
    EXPECT_TRUE(empty->m_ColliderArray.IsNull());
    DestroyHuman(empty, allocator);
    DestroyHuman(human, allocator);
    DestroyHuman(nullptr, allocator);
}

TEST(HumanModel, AxesAccessRangesAndAxisFrames)
{
    HumanoidRig rig(WithoutOptionalBones());
    const int upperArm = rig.humanBone[13];
    math::Axes& axes = rig.skeleton->m_AxesArray[rig.skeleton->m_Node[upperArm].m_AxesId];
    axes.m_Limit.m_Min = Vector3f(-0.1f, -0.2f, -0.3f);
    axes.m_Limit.m_Max = Vector3f(0.4f, 0.5f, 0.6f);
    axes.m_PostQ = math::_float4(0.1f, 0.2f, 0.3f, 0.927362f);
    const float expected[3][2] = {{-0.1f, 0.4f}, {-0.2f, 0.5f}, {-0.3f, 0.6f}}; // muscles 38, 37, 36: X, Y, Z
    for (int axis = 0; axis < 3; ++axis)
    {
        float min = 0, max = 0;
        GetMuscleRange(rig.human, MuscleFromBone(13, axis), min, max);
        EXPECT_EQ(min, expected[axis][0]);
        EXPECT_EQ(max, expected[axis][1]);
    }
    // The chest is absent: default axes, an empty limit.
    float min = 0, max = 0;
    GetMuscleRange(rig.human, 3, min, max);
    EXPECT_EQ(min, 1.0f);
    EXPECT_EQ(max, -1.0f);
    const math::Axes none = GetAxes(rig.human, 8);
    EXPECT_EQ(none.m_Type, 3u);
    EXPECT_EQ(none.m_Length, 1.0f);

    const Quaternionf q = math::normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f));
    const Quaternionf added = AddAxis(rig.human, upperArm, q);
    const Quaternionf back = RemoveAxis(rig.human, upperArm, added);
    EXPECT_NEAR(back.x, q.x, 1e-6f);
    EXPECT_NEAR(back.w, q.w, 1e-6f);
    const Quaternionf post = math::normalize(Quaternionf(axes.m_PostQ));
    const Quaternionf direct = q * post;
    EXPECT_NEAR(added.y, direct.y, 1e-6f);

    HumanoidRig other(WithoutOptionalBones());
    HumanCopyAxes(rig.human, other.human);
    EXPECT_EQ(memcmp(&other.skeleton->m_AxesArray[other.skeleton->m_Node[other.humanBone[13]].m_AxesId], &axes, sizeof(axes)), 0);
}

TEST(HumanModel, MusclesToTheSkeletonAndBack)
{
    HumanoidRig rig;
    rig.local->m_X[rig.humanBone[0]].q = math::normalize(Quaternionf(0.1f, 0.2f, 0.0f, 1.0f));
    rig.local->m_X[rig.humanBone[13]].q = math::normalize(Quaternionf(0.3f, 0.0f, 0.1f, 1.0f));
    const math::trsX hips = rig.local->m_X[rig.humanBone[0]];
    HumanPose zero;
    Human2SkeletonPose(rig.human, &zero, rig.local);
    EXPECT_EQ(memcmp(&rig.local->m_X[rig.humanBone[0]], &hips, sizeof(hips)), 0) << "the hips are never written";
    for (int bone = 1; bone < 24; ++bone)
        EXPECT_NEAR(fabsf(rig.local->m_X[rig.humanBone[bone]].q.w), 1.0f, 1e-6f) << BoneName((uint32_t)bone);

    HumanPose pose;
    for (int m = 0; m < 52; ++m)
        pose.m_DoFArray[m] = 0.02f * (float)((m % 11) - 5);
    for (int m = 0; m < 20; ++m)
        pose.m_LeftHandPose.m_DoFArray[m] = pose.m_RightHandPose.m_DoFArray[m] = 0.01f * (float)(m - 10);
    Human2SkeletonPose(rig.human, &pose, rig.local);
    // Default axes read angles through the fast arc tangent: within its error, not exactly.
    HumanPose back;
    Skeleton2HumanPose(rig.human, rig.local, &back);
    for (int m = 0; m < 52; ++m)
        EXPECT_NEAR(back.m_DoFArray[m], pose.m_DoFArray[m], 5e-3f) << MuscleName((uint32_t)m);
    for (int m = 0; m < 20; ++m)
    {
        EXPECT_NEAR(back.m_LeftHandPose.m_DoFArray[m], pose.m_LeftHandPose.m_DoFArray[m], 5e-3f) << m;
        EXPECT_NEAR(back.m_RightHandPose.m_DoFArray[m], pose.m_RightHandPose.m_DoFArray[m], 5e-3f) << m;
    }
    // A human without hands leaves the finger muscles alone.
    rig.human->m_HasLeftHand = false;
    HumanPose untouched;
    untouched.m_LeftHandPose.m_DoFArray[0] = 9.0f;
    Skeleton2HumanPose(rig.human, rig.local, &untouched);
    EXPECT_EQ(untouched.m_LeftHandPose.m_DoFArray[0], 9.0f);
}

TEST(HumanModel, MissingBonesFoldTheirMuscles)
{
    struct Case
    {
        std::vector<int> absent;
        std::vector<std::pair<int, float>> expected; // muscle, value, starting from muscle m = 1 for all
    };
    const Case cases[] = {
        {{}, {{6, 1}, {9, 1}, {3, 1}, {0, 1}, {34, 1}, {36, 1}}},
        {{9}, {{6, 0}, {7, 0}, {8, 0}, {9, 2}, {10, 2}, {11, 2}}},
        {{8}, {{3, 0}, {4, 0}, {5, 0}, {0, 2}, {1, 2}, {2, 2}}},
        {{11}, {{34, 0}, {35, 0}, {36, 1.15f}, {37, 1.28125f}, {43, 1}}},
        {{12}, {{43, 0}, {44, 0}, {45, 1.15f}, {46, 1.28125f}, {34, 1}}},
    };
    for (const Case& c : cases)
    {
        HumanoidRig rig;
        for (int bone : c.absent)
            rig.human->m_HumanBoneIndex[bone] = -1;
        HumanPose pose;
        for (float& value : pose.m_DoFArray)
            value = 1.0f;
        HumanPoseAdjustForMissingBones(rig.human, &pose);
        for (const auto& e : c.expected)
            EXPECT_FLOAT_EQ(pose.m_DoFArray[e.first], e.second) << MuscleName((uint32_t)e.first);
    }
}

TEST(HumanModel, FootHeightIsTheFootAxesLength)
{
    HumanoidRig rig;
    rig.skeleton->m_AxesArray[rig.skeleton->m_Node[rig.humanBone[5]].m_AxesId].m_Length = 0.08f;
    rig.skeleton->m_AxesArray[rig.skeleton->m_Node[rig.humanBone[6]].m_AxesId].m_Length = 0.09f;
    EXPECT_EQ(HumanGetFootHeight(rig.human, true), 0.08f);
    EXPECT_EQ(HumanGetFootHeight(rig.human, false), 0.09f);
    const math::_float4 bottom = HumanGetFootBottom(rig.human, false);
    EXPECT_EQ(bottom.x, 0.09f);
    EXPECT_EQ(bottom.y, 0.0f);
    EXPECT_EQ(bottom.w, 0.0f);
    rig.human->m_HumanBoneIndex[5] = -1;
    EXPECT_EQ(HumanGetFootHeight(rig.human, true), 0.0f);
}
} // namespace
