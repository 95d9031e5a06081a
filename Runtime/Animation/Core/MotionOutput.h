#pragma once
// The root motion one animation node produced in one evaluation step, and the blends that combine
// the outputs of several nodes. Velocities are the step's movement divided by its length, so
// outputs of steps of different lengths blend alike.
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Foundation/Math/TRSX.h"

namespace trelim
{
namespace animation
{
// Two groups of fields follow the functions' flags: the root-motion group (the three motion
// transforms with `hasRootMotion`; the velocities and gravity weight also with `isHuman` and mask
// bit 0) and the human group (previous root and target on bit 0, the feet on their goal bits, the
// feet pivot weight and the foot speeds always). `m_DeltaTime` and `m_PrevMotionX` belong to
// neither and are never blended or copied.
struct MotionOutput
{
    float m_DeltaTime = 0.0f;
    math::_float3 m_LinearVelocity;  // in the motion frame at the step's start
    math::_float3 m_AngularVelocity; // rotation vector (axis times radians) per second
    math::trsX m_PrevMotionX;
    math::trsX m_MotionX;
    math::trsX m_MotionStartX;
    math::trsX m_MotionStopX;
    math::trsX m_PrevRootX;
    math::trsX m_PrevLeftFootX;
    math::trsX m_PrevRightFootX;
    math::trsX m_TargetX; // relative to the current motion transform
    float m_GravityWeight = 0.0f;
    float m_FeetPivotWeight = 0.0f;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
};

// Keeps `m_PrevMotionX` and the foot speeds.
void MotionOutputClear(MotionOutput* output);
void MotionOutputCopy(MotionOutput* out, const MotionOutput* in, bool hasRootMotion, bool isHuman, const bitset<66u>& mask);
// The accumulator's rotations start as the empty sum (0, 0, 0, 0); the end fills the weight
// missing to 1 with the identity and normalises.
void MotionOutputBlendBegin(MotionOutput* out, bool hasRootMotion, bool isHuman);
void MotionOutputBlendNode(MotionOutput* out, MotionOutput* in, float weight, bool hasRootMotion, bool isHuman, const bitset<66u>& mask);
void MotionOutputBlendEnd(MotionOutput* out, bool hasRootMotion, bool isHuman, const bitset<66u>& mask, float& weightSum);
// A weight of 1 or more copies; the foot speeds always keep the larger of the two.
void MotionAddOverrideLayer(MotionOutput* out, const MotionOutput* in, float weight, bool hasRootMotion, bool isHuman,
                            const bitset<66u>& mask);

math::_float3 MotionOutputGetDeltaPosition(const MotionOutput* output);
math::_float4 MotionOutputGetDeltaRotation(const MotionOutput* output);
math::trsX MotionOutputGetDeltaTransform(const MotionOutput* output);
// The setters divide by `m_DeltaTime`, which must be set first; a step of length 0 stores zero.
void MotionOutputSetDeltaPosition(MotionOutput* output, const math::_float3& position);
void MotionOutputSetDeltaRotation(MotionOutput* output, const math::_float4& rotation);
// The scale is ignored.
void MotionOutputSetDeltaTransform(MotionOutput* output, const math::trsX& delta);
} // namespace animation
} // namespace trelim
