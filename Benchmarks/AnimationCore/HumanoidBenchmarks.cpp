// The humanoid steps on the generated test rig beside their floors: TwistSolve, RetargetTo,
// RetargetFrom and FullBodySolve (look-at and four goals) beside 52 SkeletonSetDoF calls, and the
// human pose blend of 8 inputs beside a plain weighted sum of the same floats.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/FullBodyIK.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Tests/AnimationCore/RetargetRig.h"

namespace
{
// Adds a scratch pose to the test rig and puts its local pose into a bent, repeatable state, so
// that the solvers do not start from the rest pose.
struct Rig : HumanoidTest::HumanoidRig
{
    trelim::skeleton::SkeletonPose* scratch;
    Rig()
    {
        // The axes are set up from the global pose before the muscle values are turned into a
        // local pose through the same human.
        trelim::human::HumanSetupAxes(human, global);
        scratch = trelim::skeleton::CreateSkeletonPose<math::trsX>(*skeleton, allocator);
        trelim::human::HumanPose pose;
        // m % 13 - 6 runs from -6 to 6, so the values stay within -0.18 and 0.18: muscle 15 gets
        // 0.03 * (2 - 6) = -0.12.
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
            // The muscle gives a human bone and humanBone turns that into a skeleton node. Both
            // lookups are part of the measured time. The third angle cycles through 0 to 0.2 with
            // m % 5.
            trelim::skeleton::SkeletonSetDoF(*rig.skeleton, *rig.local, Vector3f(0.1f, -0.2f, 0.05f * (float)(m % 5)), rig.humanBone[bone]);
        }
        benchmark::DoNotOptimize(rig.local->m_X.Get());
        benchmark::ClobberMemory();
    }
}

void BM_TwistSolve(benchmark::State& state)
{
    Rig rig;
    // TwistSolve works on the local pose in place, so the starting pose is kept aside.
    const std::vector<math::trsX> start(rig.local->m_X.Get(), rig.local->m_X.Get() + rig.local->m_Count);
    for (auto _ : state)
    {
        // Without this copy each iteration would solve the result of the one before. The copy is
        // inside the timed loop and counts towards the result.
        memcpy(rig.local->m_X.Get(), start.data(), start.size() * sizeof(math::trsX));
        trelim::human::TwistSolve(rig.human, rig.local, rig.scratch);
        benchmark::DoNotOptimize(rig.local->m_X.Get());
        benchmark::ClobberMemory();
    }
}

// Eight poses that differ in every muscle: input 3 has 0.01 * (3 + 10) = 0.13 at muscle 10. The
// root rotation also grows with the index and is not normalized, (0.7, 0, 0, 1) for the last one.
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
        // Begin has to run in every iteration because `acc` is reused, and End has to follow the
        // last node.
        trelim::human::HumanPoseBlendBegin(acc);
        for (int i = 0; i < 8; ++i)
            trelim::human::HumanPoseBlendNode(acc, &inputs[i], 0.125f);
        // The total of the weights passed above: 8 * 0.125 is exactly 1 in floating point.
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
    // 52 + 40 + 21 + 35 = 148 floats for each pose, so the inputs take 8 * 148 = 1184 floats in
    // one block.
    const int kFloats = 52 + 40 + 7 * 3 + 5 * 7;
    std::vector<float> inputs(8 * kFloats, 0.25f), sum(kFloats);
    for (auto _ : state)
    {
        // Clearing the sum is timed, as Begin is in the pose blend. With every input at 0.25 the
        // sum comes back to 8 * 0.125 * 0.25 = 0.25.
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

// A pose of the rig retargeted onto it: `out` its local pose, `work` the global one.
struct Retargeted : HumanoidTest::RetargetRig
{
    // `pose` is the input in muscle space. `placed` is filled by RetargetTo and later carries the
    // goals and the look-at for the full-body solve.
    trelim::human::HumanPose pose, placed;
    Retargeted()
    {
        pose = RandomPose(7, 0.5f);
        trelim::human::RetargetTo(human, &pose, nullptr, math::trsX(), &placed, out, work);
        // Recomputed from the finished local pose, so that `out` and `work` describe the same pose
        // when the full-body solve takes them as its start.
        trelim::skeleton::SkeletonPoseComputeGlobal(*skeleton, *out, *work);
    }
};

void BM_RetargetTo(benchmark::State& state)
{
    Retargeted rig;
    for (auto _ : state)
    {
        // Writes to the clean poses and leaves `out` and `work` alone. The input pose is the same
        // in each iteration, so nothing has to be restored.
        trelim::human::RetargetTo(rig.human, &rig.pose, nullptr, math::trsX(), &rig.placed, rig.cleanLocal, rig.cleanGlobal);
        benchmark::DoNotOptimize(rig.cleanLocal->m_X.Get());
        benchmark::ClobberMemory();
    }
}

void BM_RetargetFrom(benchmark::State& state)
{
    Retargeted rig;
    trelim::human::HumanPose back;
    for (auto _ : state)
    {
        // Reads the local pose that the fixture's constructor made and gives the human pose in
        // `back`. The other poses passed are buffers of the rig, reused by each iteration.
        trelim::human::RetargetFrom(rig.human, rig.out, &back, rig.sourceGlobal, rig.cleanGlobal, rig.cleanLocal, rig.scratch, nullptr);
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
    // Read after the loop, so the counters show the passes of the last iteration, not a sum or an
    // average.
    const trelim::human::RetargetFixPasses passes = trelim::human::LastRetargetFixPasses();
    state.counters["middleFixPasses"] = passes.middle;
    state.counters["endFixPasses"] = passes.end;
}

void BM_FullBodySolveLookAtAndFourGoals(benchmark::State& state)
{
    // `rig` is the one solved. `target` only takes the second pose, so that goal positions can be
    // read from its global pose.
    Retargeted rig, target;
    // Goals where a second pose has its hands and feet, hints a little forward of the knees and elbows.
    trelim::human::HumanPose other = rig.RandomPose(8, 0.5f), placed;
    trelim::human::RetargetTo(target.human, &other, nullptr, math::trsX(), &placed, target.out, target.work);
    trelim::skeleton::SkeletonPoseComputeGlobal(*target.skeleton, *target.out, *target.work);
    for (int j = 0; j < trelim::human::kGoalCount; ++j)
    {
        trelim::human::HumanGoal& goal = rig.placed.m_GoalArray[j];
        // A goal index gives a human bone, and N turns that into the skeleton node that indexes
        // the global pose.
        const int end = rig.N(trelim::human::GoalBoneIndex(j, trelim::human::kGoalEnd));
        goal.m_X.t = target.work->m_X[end].t;
        // The position is taken as it is, but the rotation goes through AddAxis, because a goal's
        // rotation includes the bone's axis.
        goal.m_X.q = trelim::human::AddAxis(rig.human, end, target.work->m_X[end].q);
        // Full weight on position, rotation and hint, so each goal takes part completely.
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1.0f;
        goal.m_HintT = Vector3f(target.work->m_X[rig.N(trelim::human::GoalBoneIndex(j, trelim::human::kGoalMid))].t) + Vector3f(0, 0, 0.2f);
    }
    rig.placed.m_LookAtPosition = Vector3f(0.5f, 1.8f, 1.5f);
    rig.placed.m_LookAtWeight = math::_float4(0.5f, 0.5f, 1.0f, 1.0f);
    // Taken after the goals are set and before the loop. The solve changes both the local and the
    // global pose, so both need a copy.
    const std::vector<math::trsX> local(rig.out->m_X.Get(), rig.out->m_X.Get() + rig.out->m_Count);
    const std::vector<math::trsX> global(rig.work->m_X.Get(), rig.work->m_X.Get() + rig.work->m_Count);
    for (auto _ : state)
    {
        // The two poses are restored together: restoring just one would leave local and global
        // describing different poses. Both copies are within the timed loop.
        memcpy(rig.out->m_X.Get(), local.data(), local.size() * sizeof(math::trsX));
        memcpy(rig.work->m_X.Get(), global.data(), global.size() * sizeof(math::trsX));
        trelim::human::FullBodySolve(rig.human, &rig.placed, rig.out, rig.work, rig.scratch);
        benchmark::DoNotOptimize(rig.out->m_X.Get());
        benchmark::ClobberMemory();
    }
}

// The floor for the retarget and solve benchmarks is registered first, and the plain sum directly
// after the pose blend it is compared with.
BENCHMARK(BM_SetDoF52);
BENCHMARK(BM_RetargetTo);
BENCHMARK(BM_RetargetFrom);
BENCHMARK(BM_FullBodySolveLookAtAndFourGoals);
BENCHMARK(BM_TwistSolve);
BENCHMARK(BM_HumanPoseBlend8);
BENCHMARK(BM_PlainPoseWeightedSum8);
} // namespace
