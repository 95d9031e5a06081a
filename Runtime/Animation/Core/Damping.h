#pragma once
// First-order damping towards a target: each step covers the fraction d / (dampTime + d) of the
// remaining distance, d being the step's length (its sign does not matter).
#include "Runtime/Foundation/Math/TRSX.h"

namespace trelim
{
namespace dynamics
{
struct ScalDamp
{
    float dampTime = 0.0f;
    float value = 0.0f;
    void Evaluate(float target, float deltaTime);
};

struct VectorDamp
{
    float dampTime = 0.0f;
    math::_float4 value;
    void Evaluate(const math::_float4& target, float deltaTime);
};
} // namespace dynamics
} // namespace trelim
