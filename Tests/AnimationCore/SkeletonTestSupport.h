#pragma once
// Skeletons for the pose, axes and solver tests: built from a parent list in a chained allocator,
// with poses filled from translations and rotations.
#include <vector>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/Skeleton.h"

namespace SkeletonTest
{
struct Rig
{
    trelim::memory::ChainedAllocator allocator{16384};
    trelim::skeleton::Skeleton* skeleton = nullptr;
    trelim::skeleton::SkeletonPose* local = nullptr;
    trelim::skeleton::SkeletonPose* global = nullptr;

    // Node i has parents[i] as parent and id 100 + i; `axes` lists the nodes that get an axes
    // record (the default one), in order.
    explicit Rig(const std::vector<int>& parents, const std::vector<int>& axes = {})
    {
        using namespace trelim::skeleton;
        skeleton = CreateSkeleton((int)parents.size(), (int)axes.size(), allocator);
        for (size_t i = 0; i < parents.size(); ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 100 + (uint32_t)i;
        }
        for (size_t k = 0; k < axes.size(); ++k)
            skeleton->m_Node[axes[k]].m_AxesId = (int)k;
        local = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        global = CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    }

    math::trsX& L(int node) { return local->m_X[node]; }
    math::trsX& G(int node) { return global->m_X[node]; }
    math::Axes& AxesOf(int node) { return skeleton->m_AxesArray[skeleton->m_Node[node].m_AxesId]; }
};

inline Quaternionf AxisRotation(const Vector3f& axis, float angle) { return AxisAngleToQuaternion(Normalize(axis), angle); }

// Distance between rotations, blind to the sign.
inline float RotationDistance(const Quaternionf& a, const Quaternionf& b)
{
    const Quaternionf d = a - b, e = a + b;
    return std::min(Magnitude(d), Magnitude(e));
}
} // namespace SkeletonTest
