/*
 * Checks that damping moves a value part of the way to its target on each Evaluate, for a scalar
 * and for four components. The value stays in the object, so a call starts where the last one
 * ended.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Core/Damping.h"

using trelim::dynamics::ScalDamp;
using trelim::dynamics::VectorDamp;

namespace
{
TEST(ScalDamp, StepsCoverTheirShareOfTheDistance)
{
    ScalDamp damp;
    damp.dampTime = 0.5f;
    damp.value = 0.0f;
    damp.Evaluate(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(damp.value, 0.5f);
    damp.Evaluate(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(damp.value, 0.75f);
}

TEST(ScalDamp, EdgeCases)
{
    struct Case
    {
        float dampTime, dt, expected;
    };
    // A damp time of zero or less lands on the target in one step, a zero dt moves nothing, and a
    // negative dt counts by its size: -0.5 covers half the distance, as 0.5 does.
    for (const Case& c : {Case{0.0f, 0.1f, 1.0f}, Case{-1.0f, 0.1f, 1.0f}, Case{0.5f, 0.0f, 0.0f},
                          Case{0.5f, -0.5f, 0.5f}})
    {
        ScalDamp damp;
        damp.dampTime = c.dampTime;
        damp.Evaluate(1.0f, c.dt);
        EXPECT_FLOAT_EQ(damp.value, c.expected) << c.dampTime << " " << c.dt;
    }
}

TEST(VectorDamp, MovesEveryComponentByTheSameFraction)
{
    VectorDamp damp;
    damp.dampTime = 0.5f;
    damp.value = math::_float4(0.0f, 2.0f, -4.0f, 10.0f);
    damp.Evaluate(math::_float4(1.0f, 4.0f, 0.0f, 10.0f), -0.5f);
    EXPECT_NEAR(damp.value.x, 0.5f, 1e-5f);
    EXPECT_NEAR(damp.value.y, 3.0f, 1e-5f);
    EXPECT_NEAR(damp.value.z, -2.0f, 1e-5f);
    EXPECT_NEAR(damp.value.w, 10.0f, 1e-5f);

    damp.dampTime = 0.0f;
    damp.Evaluate(math::_float4(9.0f, 8.0f, 7.0f, 6.0f), 0.1f);
    EXPECT_EQ(damp.value.x, 9.0f);
    EXPECT_EQ(damp.value.w, 6.0f);
}
} // namespace
