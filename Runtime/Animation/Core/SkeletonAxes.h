#pragma once
// Joint axes: the three degrees of freedom of a joint (a twist about the bone and two swings, each
// scaled into -1 ... 1 by the joint's limits) against its local rotation, the set-up of the axes
// from a reference pose, and the bone end point, alignment and global rotation built on them.
#include <stdint.h>

#include "Runtime/Animation/Core/Skeleton.h"

namespace math
{
// What SetupAxes derives a joint's axes from; the signs and the pre-rotation are the left side's.
struct SetupAxesInfo
{
    _float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    _float3 m_RefDirection;
    _float3 m_MinDeg;
    _float3 m_MaxDeg;
    _float3 m_Sgn{1.0f, 1.0f, 1.0f};
    int32_t m_Type = 0;
    int32_t m_FixedAxis = 0; // 0: the bone frame follows the bone; +-1, +-2, +-3: a fixed axis
};

// Per component: an angle to its limit-scaled value and back. A positive minimum or a negative
// maximum means no limit on that side (the value is the angle); a limit of 0 maps its side to 0.
float angleToDoF(float angle, float minimum, float maximum);
float dofToAngle(float value, float minimum, float maximum);
} // namespace math

namespace trelim
{
namespace skeleton
{
// Fills the node's axes from the reference pose (global transforms), its child (-1 for none) and
// the length factor. Nothing when the node has no axes.
void SetupAxes(Skeleton& skeleton, const SkeletonPose& pose, const math::SetupAxesInfo& info, int node, int child, bool left,
               float lengthFactor);
// The node's three values and 0; a node without axes gives its rotation's tangent form and 1.
math::_float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int node);
// Replaces the node's local rotation; t and s are untouched.
void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& local, const Vector3f& values, int node);
// The end of the node's bone in the pose's space; the node must have axes (without them the
// node's own position).
Vector3f SkeletonNodeEndPoint(const Skeleton& skeleton, int node, const SkeletonPose& pose);
// Turns `rotation` so that the node's bone axis points where it points under `reference`.
void SkeletonAlign(const Skeleton& skeleton, const Quaternionf& reference, Quaternionf& rotation, int node);
void SkeletonAlign(const Skeleton& skeleton, const SkeletonPose& reference, SkeletonPose& pose, int node);
// The node's rotation in root space, children mirrored by negative parent scales; not normalized.
math::_float4 SkeletonGetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int node);
} // namespace skeleton
} // namespace trelim
