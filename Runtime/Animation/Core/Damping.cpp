#include "Runtime/Animation/Core/Damping.h"

#include <math.h>

namespace trelim
{
namespace dynamics
{
void ScalDamp::Evaluate(float target, float deltaTime)
{
    const float d = fabsf(deltaTime);
    if (dampTime > 0.0f)
        value = value + (target - value) * d / (dampTime + d);
    else
        value = target;
}

void VectorDamp::Evaluate(const math::_float4& target, float deltaTime)
{
    if (!(dampTime > 0.0f))
    {
        value = target;
        return;
    }
    const float d = fabsf(deltaTime);
    // dampTime > 0, so the sum is never 0: the exact reciprocal stands for the refined estimate.
    const float r = 1.0f / (dampTime + d);
    for (int i = 0; i < 4; ++i)
        value[i] = value[i] + (target[i] - value[i]) * d * r;
}
} // namespace dynamics
} // namespace trelim
