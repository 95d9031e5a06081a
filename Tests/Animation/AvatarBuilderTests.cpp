// The avatar builder over real transform hierarchies: the checks' messages in their order, and a
// generic avatar's skeleton, path table, poses and root-motion chain.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Animation/AvatarFixture.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/ObjectStreams.h"

namespace AvatarBuilderTestsSupport
{
class AvatarBuilderTest : public AvatarFixture
{
};

int AvatarBuilderTestsSupportFind(const AvatarBuilder::NamedTransforms& transforms, const char* name)
{
    for (size_t i = 0; i < transforms.size(); ++i)
        if (transforms[i].name == name)
            return (int)i;
    return -1;
}

// Each description fault gives its message, the first check that fails winning; the avatar keeps
// no constant.
TEST_F(AvatarBuilderTest, TheChecksReportTheFirstFaultInTheirOrder)
{
    Transform& root = Humanoid();
    GameObject& rootObject = *root.GetGameObject();
    AvatarBuilder::Options human;
    human.avatarType = kAvatarTypeHuman;
    human.useSkeletonNames = true;

    struct Case
    {
        const char* what;
        void (*edit)(HumanDescription&);
        const char* message;
    };
    const Case cases[] = {
        {"no hips", [](HumanDescription& d) { d.m_Human.erase(d.m_Human.begin()); },
         "AvatarBuilder 'Root': Required human bone 'Hips' not found"},
        {"two heads and a shared transform",
         [](HumanDescription& d) {
             d.m_Human.push_back(Bone("Head", "Chest"));
             d.m_Human.push_back(Bone("Chest", "Spine"));
         },
         "AvatarBuilder 'Root': Found duplicate human bone 'Head' with transform 'Chest' and 'Head'"},
        {"a shared transform", [](HumanDescription& d) { d.m_Human.push_back(Bone("Chest", "Spine")); },
         "AvatarBuilder 'Root': Found duplicate transform 'Spine' for human bone 'Chest' and 'Spine'"},
        {"a NaN limit",
         [](HumanDescription& d) {
             d.m_Human[4].m_Limit.m_Modified = true;
             d.m_Human[4].m_Limit.m_Max.y = std::numeric_limits<float>::quiet_NaN();
         },
         "AvatarBuilder 'Root': Human bone 'LeftLowerLeg' has a limit that is not a finite number"},
        {"hips not in the hierarchy", [](HumanDescription& d) { d.m_Human[0].m_BoneName = "Pelvis"; },
         "AvatarBuilder 'Root': Transform 'Pelvis' for human bone 'Hips' not found"},
    };
    for (const Case& c : cases)
    {
        HumanDescription d = HumanoidDescription();
        c.edit(d);
        Avatar* avatar = NewAvatar();
        EXPECT_EQ(std::string(c.message), AvatarBuilder::BuildAvatar(*avatar, rootObject, d, human)) << c.what;
        EXPECT_FALSE(avatar->IsValid()) << c.what;
    }

    // The skeleton list names every transform but the one between the hips and the left leg.
    HumanDescription gap = HumanoidDescription();
    for (const char* name : {"Root", "Hips", "Spine", "Chest", "Head", "RightHip", "LeftLeg", "LeftKnee", "LeftFoot", "RightLeg",
                             "RightKnee", "RightFoot", "LeftShoulder", "LeftArm", "LeftElbow", "LeftWrist", "RightShoulder",
                             "RightArm", "RightElbow", "RightWrist"})
    {
        SkeletonBone bone;
        bone.m_Name = name;
        gap.m_Skeleton.push_back(bone);
    }
    Avatar* gapped = NewAvatar();
    EXPECT_EQ(std::string("AvatarBuilder 'Root': Transform 'LeftLeg' parent 'LeftHip' must be included in the HumanDescription Skeleton"),
              AvatarBuilder::BuildAvatar(*gapped, rootObject, gap, human));
    EXPECT_FALSE(gapped->IsValid());
    // With it the checks pass.
    SkeletonBone hip;
    hip.m_Name = "LeftHip";
    gap.m_Skeleton.push_back(hip);
    AvatarBuilder::NamedTransforms transforms;
    EXPECT_EQ(std::string(), AvatarBuilder::GenerateAvatarMap(rootObject, transforms, gap, kAvatarTypeHuman, true));
    EXPECT_EQ(21u, transforms.size());

    // From a child of the hierarchy.
    Transform& child = Node("Child", &root);
    Avatar* avatar = NewAvatar();
    EXPECT_EQ(std::string("AvatarBuilder 'Child': GameObject 'Child' must be the top most parent when you create the Avatar, found 'Root'"),
              AvatarBuilder::BuildAvatar(*avatar, *child.GetGameObject(), HumanoidDescription(), human));
    EXPECT_FALSE(avatar->IsValid());
}
// A generic avatar: one node per transform (ids the hashes of the paths, entered in the path table),
// the reference pose from the description's skeleton, the default pose from the transforms, and the
// root-motion chain of the named transform and its ancestors.
TEST_F(AvatarBuilderTest, AGenericAvatarHasItsHierarchyAsSkeletonAndTheNamedRootMotionChain)
{
    Transform& root = Humanoid();
    GameObject& rootObject = *root.GetGameObject();
    AvatarBuilder::Options generic;
    HumanDescription d;
    SkeletonBone rootPose;
    rootPose.m_Name = "Root";
    rootPose.m_Position = Vector3f(0, 0, 2);
    SkeletonBone kneePose;
    kneePose.m_Name = "LeftKnee";
    kneePose.m_Position = Vector3f(0, -0.5f, 0);
    d.m_Skeleton = {rootPose, kneePose};
    d.m_RootMotionBoneName = "Pelvis";
    Avatar* avatar = NewAvatar();
    EXPECT_EQ(std::string("AvatarBuilder 'Root': Cannot find root motion transform 'Pelvis'"),
              AvatarBuilder::BuildAvatar(*avatar, rootObject, d, generic));
    EXPECT_FALSE(avatar->IsValid());

    d.m_RootMotionBoneName = "";
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, rootObject, d, generic));
    ASSERT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());
    const trelim::animation::AvatarConstant& constant = *avatar->GetAsset();
    EXPECT_TRUE(trelim::animation::IsValidAvatarConstant(constant));
    ASSERT_EQ(21u, constant.m_AvatarSkeleton->m_Count);
    EXPECT_EQ(0u, constant.m_AvatarSkeleton->m_ID[0]);
    // Depth first in sibling order: Root, Hips, Spine, Chest, Head, the four left and the four right
    // arm transforms, then LeftHip, LeftLeg, LeftKnee.
    const int knee = 15;
    EXPECT_EQ(trelim::HashKeyString("Hips/LeftHip/LeftLeg/LeftKnee"), constant.m_AvatarSkeleton->m_ID[knee]);
    EXPECT_STREQ("Hips/LeftHip/LeftLeg/LeftKnee", avatar->GetTOS().Find(constant.m_AvatarSkeleton->m_ID[knee]));
    EXPECT_STREQ("", avatar->GetTOS().Find(0));
    EXPECT_EQ(21u, avatar->GetTOS().Size());
    EXPECT_EQ(trelim::HashKeyString("LeftKnee"), constant.m_SkeletonNameIDArray[knee]);
    EXPECT_EQ(knee - 1, constant.m_AvatarSkeleton->m_Node[knee].m_ParentId);
    EXPECT_EQ(3, constant.m_AvatarSkeleton->m_Node[5].m_ParentId); // LeftShoulder under Chest
    EXPECT_EQ(Vector3f(0, 0, 2), constant.m_AvatarSkeletonPose->m_X[0].t);
    EXPECT_EQ(Vector3f(0, -0.5f, 0), constant.m_AvatarSkeletonPose->m_X[knee].t);
    EXPECT_EQ(Vector3f(0, 0, 0), constant.m_AvatarSkeletonPose->m_X[1].t); // nothing names the hips
    EXPECT_EQ(Vector3f(0, 1, 0), constant.m_DefaultPose->m_X[1].t);
    EXPECT_EQ(Vector3f(0, -0.4f, 0), constant.m_DefaultPose->m_X[knee].t);

    d.m_RootMotionBoneName = "LeftKnee";
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, rootObject, d, generic));
    EXPECT_TRUE(avatar->HasRootMotion());
    const trelim::animation::AvatarConstant& moving = *avatar->GetAsset();
    EXPECT_TRUE(trelim::animation::IsValidAvatarConstant(moving));
    EXPECT_EQ(knee, moving.m_RootMotionBoneIndex);
    ASSERT_EQ(5u, moving.m_RootMotionSkeleton->m_Count); // Root, Hips, LeftHip, LeftLeg, LeftKnee
    EXPECT_EQ(moving.m_AvatarSkeleton->m_ID[knee], moving.m_RootMotionSkeleton->m_ID[4]);
    EXPECT_EQ(3, moving.m_RootMotionSkeleton->m_Node[4].m_ParentId);
    // Reference pose globally: (0, 0, 2) + (0, -0.5, 0).
    EXPECT_EQ(Vector3f(0, -0.5f, 2), moving.m_RootMotionBoneX.t);
}
// A humanoid: the human skeleton holds the mapped transforms and their ancestors up to the hips
// below a node for the hips' parent; no finger is named, so there are no hands; a modified limit
// replaces the set-up one. Stored and read back, the avatar answers the same.
TEST_F(AvatarBuilderTest, AHumanoidMapsItsBonesOntoTheHumanSkeletonWithoutHandsWhenNoFingerIsNamed)
{
    Transform& root = Humanoid();
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    options.readLocalPose = true;
    HumanDescription d = HumanoidDescription();
    d.m_Human[4].m_Limit.m_Modified = true; // LeftLowerLeg
    d.m_Human[4].m_Limit.m_Min = Vector3f(-10, 0, -70);
    d.m_Human[4].m_Limit.m_Max = Vector3f(10, 0, 60);
    d.m_ArmTwist = 0.25f;
    Avatar* avatar = NewAvatar();
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), d, options));
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());
    const trelim::animation::AvatarConstant& constant = *avatar->GetAsset();
    EXPECT_TRUE(trelim::animation::IsValidAvatarConstant(constant));
    const trelim::human::Human& human = *constant.m_Human;
    const trelim::skeleton::Skeleton& skeleton = *human.m_Skeleton;
    // Root (for the hips' parent), Hips, Spine, Chest, Head, both shoulders (ancestors of the arms),
    // three arm bones a side, both hip joints and three leg bones a side.
    EXPECT_EQ(21u, skeleton.m_Count);
    EXPECT_EQ(15u, skeleton.m_AxesCount);
    EXPECT_EQ(0u, skeleton.m_ID[0]);
    EXPECT_EQ(-1, skeleton.m_Node[0].m_ParentId);
    EXPECT_EQ(1, human.m_HumanBoneIndex[0]);
    EXPECT_EQ(trelim::HashKeyString("Hips"), skeleton.m_ID[1]);
    EXPECT_EQ(0, skeleton.m_Node[1].m_ParentId);
    EXPECT_EQ(-1, human.m_HumanBoneIndex[8]); // Chest is not a human bone here
    EXPECT_EQ(0.25f, human.m_ArmTwist);
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_EQ(-1, HumanTrait::GetBoneId(*avatar, 24));
    EXPECT_EQ(HumanTrait::GetBoneId(*avatar, 17), trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString("Hips/Spine/Chest/LeftShoulder/LeftArm/LeftElbow/LeftWrist")));
    // The hips stand 1 m up: the human's scale follows them.
    EXPECT_GT(avatar->GetHumanScale(), 0.5f);
    const int knee = HumanTrait::GetBoneId(*avatar, 3);
    const math::Limit& limit = skeleton.m_AxesArray[skeleton.m_Node[knee].m_AxesId].m_Limit;
    EXPECT_FLOAT_EQ(-70.0f * 0.017453292f, limit.m_Min.z);
    EXPECT_FLOAT_EQ(60.0f * 0.017453292f, limit.m_Max.z);
    const int foot = HumanTrait::GetBoneId(*avatar, 5);
    EXPECT_FLOAT_EQ(-30.0f * 0.017453292f, skeleton.m_AxesArray[skeleton.m_Node[foot].m_AxesId].m_Limit.m_Min.y); // the default

    TypeTree tree;
    GenerateTypeTree(*avatar, tree);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*avatar, false);
    Avatar* copy = NewAvatar();
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, tree, *copy);
    copy->CheckConsistency();
    ASSERT_TRUE(copy->IsHuman());
    for (int bone = 0; bone < HumanTrait::BoneCount; ++bone)
        EXPECT_EQ(HumanTrait::GetBoneId(*avatar, bone), HumanTrait::GetBoneId(*copy, bone)) << bone;
    EXPECT_EQ(avatar->GetHumanScale(), copy->GetHumanScale());
    EXPECT_EQ(avatar->GetLeftFeetBottomHeight(), copy->GetLeftFeetBottomHeight());
    EXPECT_EQ(avatar->GetTOS(), copy->GetTOS());
}

// A built generic avatar, with and without a root-motion chain, reads back in every reader.
TEST_F(AvatarBuilderTest, AGenericAvatarReadsBackWhatItWroteInEveryReader)
{
    Transform& root = Humanoid();
    for (const char* motion : {"", "LeftKnee"})
    {
        Avatar* avatar = NewAvatar();
        HumanDescription d;
        d.m_RootMotionBoneName = motion;
        ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), d, AvatarBuilder::Options()));
        TypeTree tree;
        GenerateTypeTree(*avatar, tree);
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
        {
            dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*avatar, TestSupport::IsSwapped(kind));
            Avatar* copy = NewAvatar();
            TestSupport::ReadObject(kind, bytes, tree, *copy);
            copy->CheckConsistency();
            const std::string how = std::string(TestSupport::ReaderName(kind)) + " root motion '" + motion + "'";
            ASSERT_TRUE(copy->IsValid()) << how;
            EXPECT_EQ(avatar->HasRootMotion(), copy->HasRootMotion()) << how;
            EXPECT_EQ(avatar->GetAsset()->m_AvatarSkeleton->m_Count, copy->GetAsset()->m_AvatarSkeleton->m_Count) << how;
        }
    }
}

// The hierarchy the avatar was built from matches its reference pose; a bone moved off it is a
// position error, a node without a bone turned is a rotation error, each with its transform's name
// (nodes are checked from the left upper leg's on, in node order).
TEST_F(AvatarBuilderTest, TPoseMatchNamesTheTransformsOffTheReferencePose)
{
    Transform& root = Humanoid();
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    options.readLocalPose = true;
    const HumanDescription d = HumanoidDescription();
    Avatar* avatar = NewAvatar();
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), d, options));
    AvatarBuilder::NamedTransforms transforms;
    ASSERT_EQ(std::string(), AvatarBuilder::GenerateAvatarMap(*root.GetGameObject(), transforms, d, kAvatarTypeHuman, false));
    std::string positions, rotations;
    EXPECT_TRUE(AvatarBuilder::TPoseMatch(*avatar->GetAsset(), transforms, positions, rotations));
    EXPECT_EQ(std::string(), positions + rotations);

    Transform& hips = root.GetChild(0);
    Transform& hip = hips.GetChild(2); // no human bone here
    ASSERT_EQ(std::string("RightHip"), hip.GetName());
    Transform& knee = hips.GetChild(1).GetChild(0).GetChild(0);
    ASSERT_EQ(std::string("LeftKnee"), knee.GetName());
    knee.SetLocalPosition(knee.GetLocalPosition() + Vector3f(0.05f, 0, 0));
    hip.SetLocalRotation(NormalizeSafe(Quaternionf(0, 0, 0.01f, 1)));
    EXPECT_FALSE(AvatarBuilder::TPoseMatch(*avatar->GetAsset(), transforms, positions, rotations));
    EXPECT_NE(std::string::npos, positions.find("\t'LeftKnee' : position error = ")) << positions;
    EXPECT_EQ(std::string::npos, positions.find("'RightHip'")) << positions;
    EXPECT_NE(std::string::npos, rotations.find("\t'RightHip' : rotation error = 1.1")) << rotations;
    EXPECT_EQ(std::string::npos, rotations.find("'LeftKnee'")) << rotations;
}

// One pass drops the leaves that are no description bone; a parent left as a leaf waits for the
// next pass, and bones stay.
TEST_F(AvatarBuilderTest, RemoveAllNoneHumanLeafDropsOneLayerOfLeavesAPass)
{
    Transform& root = Humanoid();
    Transform& head = root.GetChild(0).GetChild(0).GetChild(0).GetChild(0);
    Transform& prop = Node("Prop", &head);
    Node("PropTip", &prop);
    const HumanDescription d = HumanoidDescription();
    AvatarBuilder::NamedTransforms transforms;
    AvatarBuilder::GetAllChildren(root, transforms, {});
    const size_t all = transforms.size();
    ASSERT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(transforms, d));
    EXPECT_EQ(all - 1, transforms.size());
    EXPECT_LT(AvatarBuilderTestsSupportFind(transforms, "PropTip"), 0);
    EXPECT_GE(AvatarBuilderTestsSupportFind(transforms, "Prop"), 0);
    ASSERT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(transforms, d));
    EXPECT_LT(AvatarBuilderTestsSupportFind(transforms, "Prop"), 0);
    EXPECT_FALSE(AvatarBuilder::RemoveAllNoneHumanLeaf(transforms, d));
    EXPECT_GE(AvatarBuilderTestsSupportFind(transforms, "LeftFoot"), 0);
    EXPECT_GE(AvatarBuilderTestsSupportFind(transforms, "Head"), 0);
}

// The path table keeps the first text of a key and finds nothing it was not given; the name helpers
// fill empty transition ends and read a file name with either slash.
TEST(AvatarPathTable, EntriesStayFirstComeAndTheNameHelpersFillTheirGaps)
{
    TOSMap table;
    const uint32_t key = ProccessString(table, core::string("Hips/Spine"));
    EXPECT_EQ(key, ProccessString(table, core::string("Hips/Spine")));
    EXPECT_EQ(0u, ProccessString(table, core::string("")));
    EXPECT_EQ(2u, table.Size());
    EXPECT_STREQ("Hips/Spine", FindString(table, key).c_str());
    EXPECT_STREQ("", FindString(table, 0).c_str());
    EXPECT_STREQ("", FindString(table, key + 1).c_str());
    EXPECT_EQ(2u, table.Size());

    struct NameCase
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    const NameCase transitions[] = {
        {"", "", "Entry -> Exit"}, {"Idle", "", "Idle -> Exit"}, {"", "Run", "Entry -> Run"}, {"Idle", "Run", "Idle -> Run"}};
    for (const NameCase& test : transitions)
        EXPECT_STREQ(test.expected, BuildTransitionName(core::string(test.a), core::string(test.b)).c_str()) << test.expected;
    const NameCase files[] = {
        {"a\\b\\c.anim", "c.anim", "c"}, {"a/b/c.anim", "c.anim", "c"}, {"Walk.fbx", "Walk.fbx", "Walk"}, {"dir/Clip", "Clip", "Clip"}};
    for (const NameCase& test : files)
    {
        EXPECT_STREQ(test.b, FileName(core::string(test.a)).c_str()) << test.a;
        EXPECT_STREQ(test.expected, FileNameNoExt(core::string(test.a)).c_str()) << test.a;
    }
}
} // namespace AvatarBuilderTestsSupport
