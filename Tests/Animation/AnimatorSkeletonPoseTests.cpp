// The animator's skeleton without bone transforms: the global pose written into the exposed
// transforms relative to the skeleton root, and the default pose placed at the avatar root.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Animation/AvatarFixture.h"
#include "Runtime/Animation/AnimatorSkeletonPose.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Memory.h"

using namespace OstraEngine::Animation;

namespace
{
// A global pose and its nodes in one block, so that the pose's offset pointer reaches them.
struct PoseBlock
{
    trelim::skeleton::SkeletonPoseAffine pose;
    math::affineX nodes[4];
    PoseBlock()
    {
        pose.m_Count = 4;
        pose.m_X = nodes;
    }
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, const std::string& what)
{
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, actual)), 1e-4f) << what;
}

class AnimatorSkeletonPoseTest : public AvatarFixture
{
};

// Node 0 (the skeleton root) moved and turned; node 1 scaled and turned under it, node 2 mirrored in
// x, node 3 exposed by no transform. Each exposed transform gets its node relative to the root;
// only the entry the bindings flag takes scale.
TEST_F(AnimatorSkeletonPoseTest, ExposedTransformsTakeTheirNodeRelativeToTheSkeletonRoot)
{
    const math::trsX root(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.8f), Vector3f(1, 1, 1));
    const math::trsX one(Vector3f(0.5f, -1, 2), AxisAngleToQuaternion(Vector3f(1, 0, 0), -0.6f), Vector3f(2, 0.5f, 3));
    const math::trsX two(Vector3f(0, 1, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f), Vector3f(1, 1, -2));
    PoseBlock block;
    block.nodes[0] = math::convert(root);
    block.nodes[1] = math::convert(math::mul(root, one));
    block.nodes[2] = math::convert(math::mul(root, two));

    Transform& a = Node("A", nullptr);
    Transform& b = Node("B", nullptr);
    a.SetLocalScale(Vector3f(7, 7, 7));
    b.SetLocalScale(Vector3f(7, 7, 7));
    ExposedTransform entries[3] = {{&a, 1, 1}, {nullptr, 3, 3}, {&b, 2, 2}};
    AvatarBindingConstant avatarBinding;
    avatarBinding.exposedTransformCount = 3;
    avatarBinding.exposedTransforms = entries;
    uint8_t scaleFlags[3] = {0, 1, 1};
    AnimatorGenericBindingConstant generic;
    generic.exposedTransformScaleFlags = scaleFlags;

    WriteExposedSkeletonTransforms(generic, block.pose, avatarBinding);
    ExpectNear(one.t, a.GetLocalPosition(), "a position");
    ExpectSameRotation(one.q, a.GetLocalRotation(), "a rotation");
    ExpectNear(Vector3f(7, 7, 7), a.GetLocalScale(), "a keeps its scale");
    ExpectNear(two.t, b.GetLocalPosition(), "b position");
    // A negative axis keeps the rotation of the first two axes and shows in the scale's sign.
    ExpectSameRotation(two.q, b.GetLocalRotation(), "b rotation");
    ExpectNear(two.s, b.GetLocalScale(), "b scale");
}

TEST_F(AnimatorSkeletonPoseTest, ASingularSkeletonRootExposesTheGlobalTransformsUnchanged)
{
    PoseBlock block;
    block.nodes[0].rs[0] = block.nodes[0].rs[1] = block.nodes[0].rs[2] = math::_float3(0, 0, 0);
    block.nodes[0].t = math::_float3(5, 5, 5);
    const math::trsX node(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f), Vector3f(1, 1, 1));
    block.nodes[1] = math::convert(node);
    Transform& a = Node("A", nullptr);
    ExposedTransform entry = {&a, 1, 1};
    AvatarBindingConstant avatarBinding;
    avatarBinding.exposedTransformCount = 1;
    avatarBinding.exposedTransforms = &entry;
    WriteExposedSkeletonTransforms(AnimatorGenericBindingConstant(), block.pose, avatarBinding);
    // The identity stands for the root's inverse, so its translation is not taken off either.
    ExpectNear(Vector3f(1, 2, 3), a.GetLocalPosition(), "position");
    ExpectSameRotation(node.q, a.GetLocalRotation(), "rotation");
}

// Root -> Hips (0, 1, 0) -> Spine (0, 0.5, 0) as a generic avatar: the default pose placed at a
// root turned a quarter about y puts the spine at the root plus the turned offsets.
TEST_F(AnimatorSkeletonPoseTest, TheDefaultPoseIsComposedDownTheSkeletonFromTheGivenRoot)
{
    Transform& root = Node("Root", nullptr);
    Transform& hips = Node("Hips", &root, Vector3f(0, 1, 0));
    Node("Spine", &hips, Vector3f(0.5f, 0, 0));
    Avatar* avatar = NewAvatar();
    ASSERT_EQ(std::string(), AvatarBuilder::BuildAvatar(*avatar, *root.GetGameObject(), HumanDescription(), AvatarBuilder::Options()));
    const trelim::animation::AvatarConstant& constant = *avatar->GetAsset();
    ASSERT_EQ(3u, constant.m_AvatarSkeleton->m_Count);

    trelim::memory::TrelimAllocator allocator(kMemAnimation);
    const Quaternionf quarter = AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f);
    const math::trsX rootX(Vector3f(10, 0, 0), quarter, Vector3f(1, 1, 1));
    math::_float4 rotation;
    trelim::skeleton::SkeletonPoseAffine* pose = CreateDefaultGlobalSkeletonPose(constant, rootX, 2, rotation, allocator);
    ASSERT_NE(nullptr, pose);
    ExpectNear(Vector3f(10, 0, 0), pose->m_X[0].t, "root");
    ExpectNear(Vector3f(10, 1, 0), pose->m_X[1].t, "hips");
    ExpectNear(Vector3f(10, 1, -0.5f), pose->m_X[2].t, "spine");
    ExpectSameRotation(quarter, rotation, "the spine's global rotation");
    trelim::skeleton::DestroySkeletonPose(pose, allocator);

    // A node outside the skeleton reads the identity.
    pose = CreateDefaultGlobalSkeletonPose(constant, rootX, 9, rotation, allocator);
    ExpectSameRotation(Quaternionf::identity(), rotation, "outside");
    trelim::skeleton::DestroySkeletonPose(pose, allocator);
}
} // namespace
