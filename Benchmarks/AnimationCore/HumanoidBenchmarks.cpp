// The humanoid steps on the generated test rig beside their floors: TwistSolve beside 52
// SkeletonSetDoF calls, and the human pose blend of 8 inputs beside a plain weighted sum of the
// same floats.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Tests/AnimationCore/HumanoidRig.h"

namespace
{
struct Rig : HumanoidTest::HumanoidRig
{
    trelim::skeleton::SkeletonPose* scratch;
    Rig()
    {
        trelim::human::HumanSetupAxes(human, global);
        scratch = trelim::skeleton::CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        trelim::human::HumanPose pose;
        for (int m = 0; m < trelim::human::kMuscleCount; ++m)
            pose.m_DoFArray[m] = 0.03f * (float)((m % 13) - 6);
        trelim::human::Human2SkeletonPose(human, &pose, local);
    }
};

void BM_SetDoF52(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        for (int m = 0; m < trelim::human::kMuscleCount; ++m)
        {
            const int bone = trelim::human::BoneFromMuscle(m);
            trelim::skeleton::SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(0.1f, -0.2f, 0.05f * (float)(m % 5)), rig.humanBone[bone]);
        }
        benchmark::DoNotOptimize(rig.local->m_X.Get());
        benchmark::ClobberMemory();
    }
}

void BM_TwistSolve(benchmark::State& state)
{
    Rig rig;
    const std::vector<math::trsX> start(rig.local->m_X.Get(), rig.local->m_X.Get() + rig.local->m_Count);
    for (auto _ : state)
    {
        memcpy(rig.local->m_X.Get(), start.data(), start.size() * sizeof(math::trsX));
        trelim::human::TwistSolve(rig.human, rig.local, rig.scratch);
        benchmark::DoNotOptimize(rig.local->m_X.Get());
        benchmark::ClobberMemory();
    }
}

std::vector<trelim::human::HumanPose> Inputs()
{
    std::vector<trelim::human::HumanPose> inputs(8);
    for (int i = 0; i < 8; ++i)
    {
        for (int m = 0; m < trelim::human::kMuscleCount; ++m)
            inputs[i].m_DoFArray[m] = 0.01f * (float)(i + m);
        inputs[i].m_RootX.q = math::_float4(0.1f * (float)i, 0.0f, 0.0f, 1.0f);
    }
    return inputs;
}

void BM_HumanPoseBlend8(benchmark::State& state)
{
    const std::vector<trelim::human::HumanPose> inputs = Inputs();
    trelim::human::HumanPose acc;
    for (auto _ : state)
    {
        trelim::human::HumanPoseBlendBegin(acc);
        for (int i = 0; i < 8; ++i)
            trelim::human::HumanPoseBlendNode(acc, &inputs[i], 0.125f);
        const float sum = 1.0f;
        trelim::human::HumanPoseBlendEnd(acc, sum);
        benchmark::DoNotOptimize(&acc);
        benchmark::ClobberMemory();
    }
}

// The same floats a blend accumulates (52 + 40 muscles, 7 translations, 5 transforms of translation
// and rotation), as one contiguous weighted sum.
void BM_PlainPoseWeightedSum8(benchmark::State& state)
{
    const int kFloats = 52 + 40 + 7 * 3 + 5 * 7;
    std::vector<float> inputs(8 * kFloats, 0.25f), sum(kFloats);
    for (auto _ : state)
    {
        for (int k = 0; k < kFloats; ++k)
            sum[k] = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            const float* x = &inputs[i * kFloats];
            for (int k = 0; k < kFloats; ++k)
                sum[k] += 0.125f * x[k];
        }
        benchmark::DoNotOptimize(sum.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SetDoF52);
BENCHMARK(BM_TwistSolve);
BENCHMARK(BM_HumanPoseBlend8);
BENCHMARK(BM_PlainPoseWeightedSum8);
} // namespace
