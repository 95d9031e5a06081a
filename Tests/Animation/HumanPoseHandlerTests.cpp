// The human pose handler over a humanoid hierarchy with fingers: poses written and read back in
// muscle space, the reference pose from neutral muscles, and the cases it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Animation/AvatarFixture.h"
#include "AnimationCore/HumanoidRig.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanPoseHandler.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

namespace HumanPoseHandlerTestsSupport
{
class HumanPoseHandlerTest : public AvatarFixture
{
protected:
    // The animation core's test rig (T-pose, five-finger hands) as transforms, with a prop below the
    // head that no human bone names, built into a human avatar.
    Transform& Rig()
    {
        HumanoidTest::HumanoidRig rig;
        std::vector<Transform*> nodes;
        for (size_t i = 0; i < rig.names.size(); ++i)
        {
            const int parent = rig.skeleton->m_Node[i].m_ParentId;
            nodes.push_back(&Node(rig.names[i].c_str(), parent >= 0 ? nodes[parent] : nullptr, rig.local->m_X[i].t));
        }
        m_Prop = &Node("Prop", nodes[rig.Node("Head")], Vector3f(0, 0.2f, 0.1f));
        HumanDescription description;
        const std::vector<OstraStr> names = HumanTrait::GetBoneName();
        for (int bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
            if (rig.humanBone[bone] >= 0)
                Map(description, names[bone], rig.names[rig.humanBone[bone]]);
        for (int finger = 0; finger < HumanTrait::kFingerBoneCount; ++finger)
        {
            Map(description, names[HumanTrait::kLeftFingerBoneStart + finger], rig.names[rig.leftHand.m_HandBoneIndex[finger]]);
            Map(description, names[HumanTrait::kRightFingerBoneStart + finger], rig.names[rig.rightHand.m_HandBoneIndex[finger]]);
        }
        m_Avatar = NewAvatar();
        AvatarBuilder::Options options;
        options.avatarType = kAvatarTypeHuman;
        options.readLocalPose = true;
        EXPECT_EQ(std::string(), AvatarBuilder::BuildAvatar(*m_Avatar, *nodes[0]->GetGameObject(), description, options));
        return *nodes[0];
    }

    static void Map(HumanDescription& description, const OstraStr& human, const std::string& transform)
    {
        HumanBone bone{human};
        bone.m_BoneName = transform.c_str();
        description.m_Human.push_back(bone);
    }

    // Local rotations of every transform below the root, in hierarchy order.
    static void Rotations(Transform& transform, std::vector<Quaternionf>& out)
    {
        out.push_back(transform.GetLocalRotation());
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
            Rotations(transform.GetChild(i), out);
    }

    Avatar* m_Avatar = nullptr;
    Transform* m_Prop = nullptr;
};

// Muscles inside their limits, fingers included, come back as they were written; the transform no
// human bone names keeps its pose.
TEST_F(HumanPoseHandlerTest, AWrittenPoseReadsBackItsMuscles)
{
    Transform& root = Rig();
    ASSERT_TRUE(m_Avatar->IsHuman());
    HumanPoseHandler handler(m_Avatar, &root);
    ASSERT_TRUE(handler.IsValid());
    const Quaternionf propRotation = m_Prop->GetLocalRotation();
    const Vector3f propPosition = m_Prop->GetLocalPosition();

    float written[HumanPoseHandler::kMuscleCount];
    for (int m = 0; m < HumanPoseHandler::kMuscleCount; ++m)
        written[m] = 0.4f * std::sin(1.7f * (float)m + 0.3f);
    Vector3f position(0.1f, 0.9f, -0.2f);
    Quaternionf rotation = NormalizeSafe(Quaternionf(0.0f, 0.3f, 0.0f, 1.0f));
    ASSERT_TRUE(handler.SetHumanPose(position, rotation, written));

    float read[HumanPoseHandler::kMuscleCount];
    Vector3f readPosition;
    Quaternionf readRotation;
    ASSERT_TRUE(handler.GetHumanPose(readPosition, readRotation, read));
    for (int m = 0; m < HumanPoseHandler::kMuscleCount; ++m)
    {
        // Muscles of bones the rig does not have (the upper chest) hold nothing.
        if (HumanTrait::GetBoneId(*m_Avatar, HumanTrait::BoneFromMuscle(m)) < 0)
            continue;
        EXPECT_NEAR(written[m], read[m], 5e-3f) << m << " " << HumanTrait::GetMuscleName()[m];
    }
    EXPECT_NEAR(position.x, readPosition.x, 1e-3f);
    EXPECT_NEAR(position.y, readPosition.y, 1e-3f);
    EXPECT_NEAR(position.z, readPosition.z, 1e-3f);
    EXPECT_NEAR(1.0f, std::fabs(Dot(rotation, readRotation)), 1e-4f);
    EXPECT_EQ(propRotation, m_Prop->GetLocalRotation());
    EXPECT_EQ(propPosition, m_Prop->GetLocalPosition());
}

// Neutral muscles give one pose (the muscles' reference) whatever the hierarchy held before, and
// read back as neutral.
TEST_F(HumanPoseHandlerTest, NeutralMusclesGiveOnePoseWhateverTheHierarchyHeld)
{
    Transform& root = Rig();
    HumanPoseHandler handler(m_Avatar, &root);
    float muscles[HumanPoseHandler::kMuscleCount];
    Vector3f position;
    Quaternionf rotation;
    ASSERT_TRUE(handler.GetHumanPose(position, rotation, muscles));
    const float zeros[HumanPoseHandler::kMuscleCount] = {};
    std::vector<Quaternionf> poses[2];
    for (int run = 0; run < 2; ++run)
    {
        // Bend the hierarchy one way or another first.
        for (size_t i = 0; i < root.GetChild(0).GetChildrenCount(); ++i)
            root.GetChild(0).GetChild(i).SetLocalRotation(NormalizeSafe(Quaternionf(0.2f * (float)(run + 1), 0.1f, -0.1f * (float)run, 1.0f)));
        ASSERT_TRUE(handler.SetHumanPose(position, rotation, zeros));
        Rotations(root, poses[run]);
        ASSERT_TRUE(handler.GetHumanPose(position, rotation, muscles));
        for (int m = 0; m < HumanPoseHandler::kMuscleCount; ++m)
        {
            if (HumanTrait::GetBoneId(*m_Avatar, HumanTrait::BoneFromMuscle(m)) >= 0)
            {
                EXPECT_NEAR(0.0f, muscles[m], 5e-3f) << run << " " << m;
            }
        }
    }
    ASSERT_EQ(poses[0].size(), poses[1].size());
    for (size_t i = 0; i < poses[0].size(); ++i)
        EXPECT_NEAR(1.0f, std::fabs(Dot(poses[0][i], poses[1][i])), 1e-5f) << i;
}

// Without a human avatar with a constant and a root, or once the avatar's constant was replaced or
// the root destroyed, both calls do nothing and leave the buffers alone.
TEST_F(HumanPoseHandlerTest, AHandlerWithoutAHumanAvatarOrRootDoesNothing)
{
    Transform& root = Rig();
    Avatar* empty = NewAvatar();
    Avatar* generic = NewAvatar();
    AvatarBuilder::Options options;
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*generic, *root.GetGameObject(), HumanDescription(), options));
    struct Case
    {
        const char* name;
        Avatar* avatar;
        Transform* root;
    } cases[] = {{"no avatar", nullptr, &root}, {"no constant", empty, &root}, {"generic", generic, &root}, {"no root", m_Avatar, nullptr}};
    for (const Case& c : cases)
    {
        HumanPoseHandler handler(c.avatar, c.root);
        EXPECT_FALSE(handler.IsValid()) << c.name;
        float muscles[HumanPoseHandler::kMuscleCount] = {7.0f};
        Vector3f position(7, 7, 7);
        Quaternionf rotation(7, 7, 7, 7);
        EXPECT_FALSE(handler.GetHumanPose(position, rotation, muscles)) << c.name;
        EXPECT_EQ(7.0f, muscles[0]) << c.name;
        EXPECT_EQ(Vector3f(7, 7, 7), position) << c.name;
        EXPECT_FALSE(handler.SetHumanPose(position, Quaternionf::identity(), muscles)) << c.name;
    }

    float muscles[HumanPoseHandler::kMuscleCount] = {};
    Vector3f position;
    Quaternionf rotation;
    {
        HumanPoseHandler handler(m_Avatar, &root);
        ASSERT_TRUE(handler.GetHumanPose(position, rotation, muscles));
        // The avatar takes the generic constant: the handler's constant is gone with it.
        m_Avatar->SetAsset(generic->GetAsset(), generic->GetTOS());
        EXPECT_FALSE(handler.GetHumanPose(position, rotation, muscles));
        EXPECT_FALSE(handler.SetHumanPose(position, rotation, muscles));
    }
    Transform& other = Rig();
    HumanPoseHandler handler(m_Avatar, &other);
    ASSERT_TRUE(handler.IsValid());
    DestroyObjectHighLevel(other.GetGameObject());
    EXPECT_FALSE(handler.GetHumanPose(position, rotation, muscles));
    EXPECT_FALSE(handler.SetHumanPose(position, rotation, muscles));
}
} // namespace HumanPoseHandlerTestsSupport
