/*
 * Holds two independent paths between skeleton poses and the scene. One takes a finished global
 * pose, expresses each exposed node relative to node 0 and splits the matrix into position,
 * rotation and scale for its Transform. The other builds a global pose from the avatar's defaults
 * for a caller that has none, and leaves that caller owning the result.
 */
#include "Runtime/Animation/AnimatorSkeletonPose.h"

#include <math.h>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/SkeletonAxes.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

using OstraEngine::Animation::AnimatorGenericBindingConstant;
using OstraEngine::Animation::AvatarBindingConstant;
using OstraEngine::Animation::ExposedTransform;

namespace
{
Vector3f UnitOr(const Vector3f& v, const Vector3f& fallback)
{
    // Guards the division: an axis scaled to zero takes the fallback direction, so the basis still
    // has a unit vector there.
    const float length = Magnitude(v);
    return length <= 1e-30f ? fallback : v / length;
}

// Rotation and signed scale of a rotation-scale matrix, its axes orthonormalised from the first.
void DecomposeRotationScale(const math::_float3 (&rs)[3], Quaternionf& rotation, Vector3f& scale)
{
    const Vector3f x = UnitOr(rs[0], Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f y = UnitOr(rs[1] - x * Dot(x, rs[1]), Vector3f(0.0f, 1.0f, 0.0f));
    // Taken from x and y rather than from the third axis, so a mirrored matrix shows up as a
    // negative z scale: axes (-2,0,0), (0,3,0), (0,0,4) give z = (0,0,-1) and scale (2,3,-4).
    // Shear is dropped.
    const Vector3f z = UnitOr(Cross(x, y), Vector3f(0.0f, 0.0f, 1.0f));
    Matrix3x3f basis;
    basis.SetBasis(x, y, z);
    MatrixToQuaternion(basis, rotation);
    rotation = math::normalize(rotation);
    scale = Vector3f(Dot(x, rs[0]), Dot(y, rs[1]), Dot(z, rs[2]));
}
} // namespace

void WriteExposedSkeletonTransforms(const AnimatorGenericBindingConstant& genericConstant, const trelim::skeleton::SkeletonPoseAffine& pose,
                                    AvatarBindingConstant& avatarBinding)
{
    if (pose.m_Count == 0 || avatarBinding.exposedTransforms == nullptr)
        return;
    const math::affineX& root = pose.m_X[0];
    // A root that cannot be inverted counts as the identity, translation included.
    const bool singularRoot = !(fabsf(Dot(root.rs[0], Cross(root.rs[1], root.rs[2]))) >= 1e-30f);
    for (uint32_t i = 0; i < avatarBinding.exposedTransformCount; ++i)
    {
        const ExposedTransform& entry = avatarBinding.exposedTransforms[i];
        if (entry.transform == nullptr || entry.skeletonIndex < 0 || (uint32_t)entry.skeletonIndex >= pose.m_Count)
            continue;
        const math::affineX& global = pose.m_X[entry.skeletonIndex];
        // Root inverse times node: with an unrotated, unscaled root at (1,0,0) and a node at
        // (1,2,0), the local position is (0,2,0).
        const math::affineX local = singularRoot ? global : math::invMul(root, global);
        Quaternionf rotation;
        Vector3f scale;
        DecomposeRotationScale(local.rs, rotation, scale);
        entry.transform->SetLocalPositionWithoutNotification(local.t);
        entry.transform->SetLocalRotationWithoutNotification(rotation);
        // The flags run parallel to the exposed transforms, so they are indexed by `i` and not by
        // the skeleton index.
        if (genericConstant.exposedTransformScaleFlags != nullptr && genericConstant.exposedTransformScaleFlags[i] != 0)
            entry.transform->SetLocalScaleWithoutNotification(scale);
    }
}

trelim::skeleton::SkeletonPoseAffine* CreateDefaultGlobalSkeletonPose(const trelim::animation::AvatarConstant& constant, const math::trsX& rootX,
                                                              int node, math::_float4& rotation, trelim::memory::Allocator& allocator)
{
    rotation = Quaternionf::identity();
    if (constant.m_AvatarSkeleton.IsNull() || constant.m_DefaultPose.IsNull())
        return nullptr;
    const trelim::skeleton::Skeleton& bones = *constant.m_AvatarSkeleton;
    const trelim::skeleton::SkeletonPose& defaults = *constant.m_DefaultPose;
    if (bones.m_Count == 0 || defaults.m_Count < bones.m_Count)
        return nullptr;
    trelim::skeleton::SkeletonPose* local = trelim::skeleton::CreateSkeletonPose<math::trsX>(bones, allocator);
    trelim::skeleton::SkeletonPoseAffine* global = trelim::skeleton::CreateSkeletonPose<math::affineX>(bones, allocator);
    if (local == nullptr || global == nullptr)
    {
        trelim::skeleton::DestroySkeletonPose(local, allocator);
        trelim::skeleton::DestroySkeletonPose(global, allocator);
        return nullptr;
    }
    trelim::skeleton::SkeletonPoseCopy(defaults, *local);
    // Replaced before the global pass, so the whole skeleton moves with the root.
    local->m_X[0] = rootX;
    trelim::skeleton::SkeletonPoseCopy(*local, *global);
    trelim::skeleton::SkeletonPoseComputeGlobal(bones, *global, *global);
    // Read from the local pose, so it must come before that pose is destroyed.
    if (node >= 0 && (uint32_t)node < bones.m_Count)
        rotation = trelim::skeleton::SkeletonGetGlobalRotation(bones, *local, node);
    trelim::skeleton::DestroySkeletonPose(local, allocator);
    return global;
}
