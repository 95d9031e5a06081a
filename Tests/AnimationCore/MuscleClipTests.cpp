/*
 * Checks the table that ties human muscle curves to the curves of an animation clip, and the poses
 * read through it. A test builds a clip, wraps it in a ClipMuscleConstant, sets entries of
 * m_IndexArray, and lets GetHumanPose pick values either from an array of curve values or from the
 * stored start and stop pairs. InitClipMuscleDeltaValues and InitClipMuscleDeltaPose sample the
 * clip themselves, so the indices and the start and stop times must be set before they run. The
 * later tests take a filled constant through storing, blob copying and validation, including
 * damaged forms.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

using namespace AnimationTest;
using namespace trelim::animation;
using trelim::human::HumanPose;
using trelim::memory::ChainedAllocator;
using trelim::memory::TrelimAllocator;

namespace
{
class MuscleClip : public ::testing::Test
{
protected:
    // Clips and constants made here are not destroyed one by one by the tests. What comes from
    // instances below is, each with the matching Destroy function and the same allocator.
    ChainedAllocator constants{4096};
    TrelimAllocator instances{kMemAnimation};

    // A pose whose every field the clip could write holds 9, so that what is written shows.
    static HumanPose SpoiledPose()
    {
        HumanPose pose;
        // The rotation is of unit length but not the identity, so a reset to the identity shows.
        pose.m_RootX = math::trsX(Vector3f(9, 9, 9), Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(9, 9, 9));
        for (auto& goal : pose.m_GoalArray)
        {
            goal.m_X = pose.m_RootX;
            goal.m_WeightT = 9.0f;
        }
        for (float& dof : pose.m_DoFArray)
            dof = 9.0f;
        for (float& dof : pose.m_LeftHandPose.m_DoFArray)
            dof = 9.0f;
        pose.m_LeftHandPose.m_Grab = 9.0f;
        for (auto& tdof : pose.m_TDoFArray)
            tdof = Vector3f(9, 9, 9);
        pose.m_LookAtPosition = Vector3f(9, 9, 9);
        return pose;
    }
};

TEST_F(MuscleClip, EmptyClipGivesTheRestPose)
{
    Clip* clip = MakeClip(constants, {}, 0, 0, 0, 0.0f, 0.0f, {}, {});
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, constants);
    // The delta array has one entry per curve of the clip, so a clip without curves gets a zero
    // count and a null array, and the validator accepts that pair.
    EXPECT_EQ(constant->m_ValueArrayDeltaCount, 0u);
    EXPECT_TRUE(constant->m_ValueArrayDelta.IsNull());
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    // -1 marks a muscle curve for which the clip has no curve.
    EXPECT_EQ(constant->m_IndexArray[154], -1);
    EXPECT_TRUE(IsValidClipMuscleConstant(*constant));

    HumanPose pose = SpoiledPose();
    // The values may be null because each index is -1, so no value is looked up and each field
    // gets its rest: translation 0, rotation (0, 0, 0, 1), scale 1 for the root, and 0 for the
    // muscles.
    GetHumanPose(*constant, (const float*)nullptr, pose);
    EXPECT_EQ(Vector3f(pose.m_RootX.t), Vector3f(0, 0, 0));
    EXPECT_EQ(Quaternionf(pose.m_RootX.q), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(Vector3f(pose.m_RootX.s), Vector3f(1, 1, 1));
    EXPECT_EQ(Quaternionf(pose.m_GoalArray[3].m_X.q), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(pose.m_DoFArray[51], 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[19], 0.0f);
    EXPECT_EQ(Vector3f(pose.m_TDoFArray[6]), Vector3f(0, 0, 0));
    // What the clip does not hold stays.
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 9.0f);
    // Only the goal's translation and rotation come from curves, so its scale keeps the 9 although
    // its rotation was reset.
    EXPECT_EQ(Vector3f(pose.m_GoalArray[0].m_X.s), Vector3f(9, 9, 9));
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 9.0f);
    EXPECT_EQ(Vector3f(pose.m_LookAtPosition), Vector3f(9, 9, 9));
}

TEST_F(MuscleClip, EachMuscleCurveLandsInItsPoseField)
{
    struct Case
    {
        int curve;
        float (*read)(const HumanPose&);
    };
    // The cases pin the layout of the index table at its block edges. The root starts at 7, the
    // goals at 14 with 7 entries each (goal 2 at 14 + 2 * 7 = 28), the muscles at 42, the left
    // hand at 94, the right hand at 114, and the translation vectors at 134 with 3 each. The last
    // entry is 154 = 134 + 6 * 3 + 2, the z of vector 6.
    const Case cases[] = {
        {7, [](const HumanPose& p) { return p.m_RootX.t.x; }},
        {9, [](const HumanPose& p) { return p.m_RootX.t.z; }},
        {28, [](const HumanPose& p) { return p.m_GoalArray[2].m_X.t.x; }},
        {42, [](const HumanPose& p) { return p.m_DoFArray[0]; }},
        {93, [](const HumanPose& p) { return p.m_DoFArray[51]; }},
        {99, [](const HumanPose& p) { return p.m_LeftHandPose.m_DoFArray[5]; }},
        {133, [](const HumanPose& p) { return p.m_RightHandPose.m_DoFArray[19]; }},
        {137, [](const HumanPose& p) { return p.m_TDoFArray[1].x; }},
        {154, [](const HumanPose& p) { return p.m_TDoFArray[6].z; }},
    };
    for (const Case& c : cases)
    {
        ChainedAllocator allocator(4096);
        Clip* clip = MakeClip(allocator, {}, 0, 0, 0, 0.0f, 0.0f, {}, {0.0f, 0.375f});
        ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
        // Points at value 1 and not 0, so that reading the wrong slot gives 0 instead of 0.375.
        constant->m_IndexArray[c.curve] = 1;
        ASSERT_TRUE(IsValidClipMuscleConstant(*constant));
        const float values[2] = {0.0f, 0.375f};
        HumanPose pose;
        GetHumanPose(*constant, values, pose);
        EXPECT_EQ(c.read(pose), 0.375f) << c.curve;
    }

    // Rotation curves are normalised; a missing w reads 1.
    Clip* clip = MakeClip(constants, {}, 0, 0, 0, 0.0f, 0.0f, {}, {0.0f, 3.0f});
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, constants);
    // The root quaternion becomes (0, 0, 0, 3), which normalises to the identity.
    constant->m_IndexArray[10] = 0; // root x
    constant->m_IndexArray[13] = 1; // root w
    // A goal's rotation follows its three translation entries: goal 1 starts at 14 + 7 = 21, so
    // its rotation x is at 24. With x = 3 and the missing w read as 1 the length is sqrt(10),
    // giving x about 0.949 and w about 0.316.
    constant->m_IndexArray[17 + 7] = 1; // goal 1 x, its w missing
    const float values[2] = {0.0f, 3.0f};
    HumanPose pose = SpoiledPose();
    GetHumanPose(*constant, values, pose);
    EXPECT_EQ(Quaternionf(pose.m_RootX.q), Quaternionf(0, 0, 0, 1));
    const float half = 1.0f / sqrtf(10.0f);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[1].m_X.q.x, 3.0f * half);
    EXPECT_FLOAT_EQ(pose.m_GoalArray[1].m_X.q.w, half);
}

TEST_F(MuscleClip, MotionAndRootCurvesAreToldApart)
{
    struct Case
    {
        int curve;
        bool motion, root;
    };
    // The cases stand at the edges of the two ranges: 0 to 6 are motion curves and 7 to 13 root
    // curves, and 14 already belongs to the first goal. One mapped curve is enough to make the
    // answer true.
    for (const Case& c : {Case{-1, false, false}, Case{0, true, false}, Case{6, true, false}, Case{7, false, true},
                          Case{13, false, true}, Case{14, false, false}})
    {
        Clip* clip = MakeClip(constants, {}, 0, 0, 0, 0.0f, 0.0f, {}, {1.0f});
        ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, constants);
        if (c.curve != -1)
            constant->m_IndexArray[c.curve] = 0;
        EXPECT_EQ(HasMotionCurves(*constant), c.motion) << c.curve;
        EXPECT_EQ(HasRootCurves(*constant), c.root) << c.curve;
    }
}

// Dense curves: 0 the root's x, 1 the first muscle, 2 the left foot goal's x; a constant 0.5.
Clip* MakeMovingClip(ChainedAllocator& allocator, float stopMuscle)
{
    // Three dense frames, one second apart from time 0, each with three values in curve order: (0,
    // 0.25, 1), (2, 0.5, 1) and (4, stopMuscle, 1). The constant follows the dense curves and so
    // is curve 3, for four curves in all.
    return MakeClip(allocator, {}, 0, 3, 3, 1.0f, 0.0f, {0.0f, 0.25f, 1.0f, 2.0f, 0.5f, 1.0f, 4.0f, stopMuscle, 1.0f}, {0.5f});
}

TEST_F(MuscleClip, DeltaValuesHoldStartAndStopAndGiveTheStartPose)
{
    ClipMuscleConstant* constant = CreateClipMuscleConstant(MakeMovingClip(constants, 0.75f), constants);
    constant->m_IndexArray[7] = 0;
    constant->m_IndexArray[42] = 1;
    constant->m_IndexArray[14] = 2;
    constant->m_IndexArray[43] = 3;
    // Between two frames, so that the start values have to be interpolated, while the stop time
    // falls on the last frame.
    constant->m_StartTime = 0.5f;
    constant->m_StopTime = 2.0f;
    InitClipMuscleDeltaValues(*constant);
    ASSERT_EQ(constant->m_ValueArrayDeltaCount, 4u);
    // At time 0.5 the root's x is halfway from 0 to 2, and the muscle halfway from 0.25 to 0.5,
    // which is 0.375.
    EXPECT_FLOAT_EQ(constant->m_ValueArrayDelta[0].m_Start, 1.0f);
    EXPECT_FLOAT_EQ(constant->m_ValueArrayDelta[0].m_Stop, 4.0f);
    EXPECT_FLOAT_EQ(constant->m_ValueArrayDelta[1].m_Start, 0.375f);
    EXPECT_FLOAT_EQ(constant->m_ValueArrayDelta[1].m_Stop, 0.75f);
    EXPECT_EQ(constant->m_ValueArrayDelta[3].m_Start, 0.5f);
    EXPECT_EQ(constant->m_ValueArrayDelta[3].m_Stop, 0.5f);

    ClipMemory* memory = CreateClipMemory(*constant->m_Clip, instances);
    ClipOutput* output = CreateClipOutput(*constant->m_Clip, instances);
    ClipInput input;
    // The same time as m_StartTime. A pose sampled now must equal the one GetHumanPose builds from
    // the m_Start values of the deltas, which spares evaluating the clip again.
    input.time = 0.5f;
    EvaluateClip(*constant->m_Clip, input, *memory, *output);
    HumanPose sampled, fromDeltas;
    GetHumanPose(*constant, output->values, sampled);
    GetHumanPose(*constant, constant->m_ValueArrayDelta.Get(), fromDeltas);
    EXPECT_EQ(Vector3f(sampled.m_RootX.t), Vector3f(fromDeltas.m_RootX.t));
    EXPECT_EQ(sampled.m_DoFArray[0], fromDeltas.m_DoFArray[0]);
    EXPECT_EQ(sampled.m_DoFArray[1], 0.5f);
    EXPECT_EQ(fromDeltas.m_DoFArray[1], 0.5f);
    EXPECT_EQ(Vector3f(sampled.m_GoalArray[0].m_X.t), Vector3f(fromDeltas.m_GoalArray[0].m_X.t));
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
}

TEST_F(MuscleClip, DeltaPoseIsStartLessStop)
{
    struct Case
    {
        float stopMuscle;
        float stopTime;
    };
    // A clip back at its start pose at the stop time has no delta; one that moved has its motion.
    for (const Case& c : {Case{0.25f, 0.0f}, Case{0.75f, 2.0f}})
    {
        ChainedAllocator allocator(4096);
        ClipMuscleConstant* constant = CreateClipMuscleConstant(MakeMovingClip(allocator, c.stopMuscle), allocator);
        constant->m_IndexArray[7] = 0;
        constant->m_IndexArray[42] = 1;
        constant->m_IndexArray[14] = 2;
        constant->m_StopTime = c.stopTime;
        // Needs no earlier call of InitClipMuscleDeltaValues, but reads the indices and the stop
        // time set above.
        InitClipMuscleDeltaPose(*constant);
        const HumanPose& delta = constant->m_DeltaPose;
        if (c.stopTime == 0.0f)
        {
            EXPECT_EQ(delta.m_DoFArray[0], 0.0f);
            EXPECT_EQ(Vector3f(delta.m_RootX.t), Vector3f(0, 0, 0));
            EXPECT_EQ(Quaternionf(delta.m_RootX.q), Quaternionf(0, 0, 0, 1));
        }
        else
        {
            // The sign is start minus stop, the reverse of the clip's movement: the muscle goes up
            // from 0.25 to 0.75 and the delta is -0.5.
            EXPECT_FLOAT_EQ(delta.m_DoFArray[0], 0.25f - 0.75f);
            EXPECT_FLOAT_EQ(delta.m_RootX.t.x, 0.0f - 4.0f);
            EXPECT_FLOAT_EQ(delta.m_GoalArray[0].m_X.t.x, 1.0f - 1.0f);
        }
        // Muscle 1 has no curve, so it rests at 0 in both poses and its delta is 0.
        EXPECT_EQ(delta.m_DoFArray[1], 0.0f);
        // The call also keeps the start transforms of the root and the feet. The left foot's comes
        // from goal 0, whose x is 1 in each frame; the right foot has no curves and gets the
        // identity.
        EXPECT_EQ(Vector3f(constant->m_StartX.t), Vector3f(0, 0, 0));
        EXPECT_EQ(Vector3f(constant->m_LeftFootStartX.t), Vector3f(1, 0, 0));
        EXPECT_EQ(Quaternionf(constant->m_RightFootStartX.q), Quaternionf(0, 0, 0, 1));
    }
}

TEST_F(MuscleClip, DestroyReleasesItsArraysAndAcceptsNull)
{
    TrackingAllocator tracking;
    Clip* clip = MakeClip(tracking.Kept(), {}, 0, 0, 0, 0.0f, 0.0f, {}, {1.0f, 2.0f});
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, tracking);
    EXPECT_EQ(constant->m_ValueArrayDeltaCount, 2u);
    // CreateClipMuscleConstant does not make this array, yet destroying the constant releases it,
    // so it has to come from the allocator later handed to DestroyClipMuscleConstant.
    constant->m_ValueArrayReferencePose = trelim::memory::ConstructArray<float>(tracking, 2, 0.0f);
    constant->m_ValueArrayReferencePoseCount = 2;
    DestroyClipMuscleConstant(constant, tracking);
    DestroyClipMuscleConstant(nullptr, tracking);
    // The input can be made without a constant and then starts with target time 1 and speed 1.
    ClipMuscleInput* input = CreateClipMuscleInput(nullptr, instances);
    EXPECT_EQ(input->m_TargetTime, 1.0f);
    EXPECT_EQ(input->m_Speed, 1.0f);
    DestroyClipMuscleInput(input, instances);
    DestroyClipMuscleInput(nullptr, instances);
}

// Builds one constant for the storing, copying and validation tests, with values moved away from
// their defaults so that a lost field shows: the stop time is 2 instead of 1, and
// m_KeepOriginalPositionY false instead of true. ExpectSameConstant checks these numbers, so the
// two must be changed together.
ClipMuscleConstant* MakeStoredConstant(ChainedAllocator& allocator)
{
    ClipMuscleConstant* constant = CreateClipMuscleConstant(MakeMovingClip(allocator, 0.75f), allocator);
    constant->m_IndexArray[42] = 1;
    constant->m_IndexArray[154] = 3;
    constant->m_StopTime = 2.0f;
    constant->m_LoopTime = true;
    constant->m_HeightFromFeet = true;
    constant->m_KeepOriginalPositionY = false;
    constant->m_AverageSpeed = Vector3f(0, 0, 1.5f);
    InitClipMuscleDeltaValues(*constant);
    InitClipMuscleDeltaPose(*constant);
    // Written after the init calls, because InitClipMuscleDeltaPose fills m_DeltaPose. No curve
    // feeds this finger value, so 0.125 can only come from here.
    constant->m_DeltaPose.m_RightHandPose.m_DoFArray[7] = 0.125f;
    constant->m_DeltaPose.m_GoalArray[3].m_HintWeightT = 0.5f;
    // The length has to match the clip's four curves, or the validator refuses the constant.
    constant->m_ValueArrayReferencePose = trelim::memory::ConstructArray<float>(allocator, 4, 0.0f);
    constant->m_ValueArrayReferencePoseCount = 4;
    constant->m_ValueArrayReferencePose[2] = -1.0f;
    return constant;
}

void ExpectSameConstant(const ClipMuscleConstant& read)
{
    // Stops here if the constant is not valid, since the lines below follow its pointers and index
    // its arrays.
    ASSERT_TRUE(IsValidClipMuscleConstant(read));
    EXPECT_EQ(read.m_IndexArray[42], 1);
    EXPECT_EQ(read.m_IndexArray[154], 3);
    EXPECT_EQ(read.m_IndexArray[0], -1);
    EXPECT_EQ(read.m_StopTime, 2.0f);
    EXPECT_TRUE(read.m_LoopTime);
    EXPECT_TRUE(read.m_HeightFromFeet);
    EXPECT_FALSE(read.m_KeepOriginalPositionY);
    EXPECT_FALSE(read.m_Mirror);
    EXPECT_EQ(read.m_AverageSpeed.z, 1.5f);
    EXPECT_FLOAT_EQ(read.m_ValueArrayDelta[1].m_Stop, 0.75f);
    EXPECT_FLOAT_EQ(read.m_DeltaPose.m_DoFArray[0], 0.25f - 0.75f);
    EXPECT_EQ(read.m_DeltaPose.m_RightHandPose.m_DoFArray[7], 0.125f);
    EXPECT_EQ(read.m_DeltaPose.m_GoalArray[3].m_HintWeightT, 0.5f);
    EXPECT_EQ(read.m_ValueArrayReferencePose[2], -1.0f);
    // Goes through the constant's pointer and then the clip's own: sample 4 is the muscle's value
    // in the middle frame, 1 * 3 + 1.
    EXPECT_EQ(read.m_Clip->m_DenseClip.m_SampleArray[4], 0.5f);
}

TEST_F(MuscleClip, StoredFormRoundTripsAndCopiesAsOneBlob)
{
    ClipMuscleConstant* constant = MakeStoredConstant(constants);
    ExpectStoredRoundTrip(*constant, ExpectSameConstant);

    ChainedAllocator destination(4096);
    // The list names the data reached by pointers, down to the samples inside the clip, that the
    // copy has to hold itself. A new array in the constant needs its pointer added here to be
    // covered.
    ClipMuscleConstant* copy = ExpectBlobCopyHoldsItsTargets(*constant, destination, [](const ClipMuscleConstant& c) {
        return std::vector<const void*>{c.m_Clip.Get(), c.m_Clip->m_DenseClip.m_SampleArray.Get(), c.m_ValueArrayDelta.Get(),
                                        c.m_ValueArrayReferencePose.Get()};
    });
    ASSERT_NE(copy, nullptr);
    ExpectSameConstant(*copy);
}

TEST_F(MuscleClip, ValidatorRefusesIndicesAndCountsOutsideTheClip)
{
    struct Case
    {
        const char* what;
        void (*spoil)(ClipMuscleConstant&);
    };
    // Each case changes one thing in a valid constant. With four curves the allowed indices are -1
    // to 3, so 4 and -2 lie just outside. The deltas and the reference pose must have exactly four
    // entries, and three frames of three dense curves need 9 samples, so 8 is one short.
    const Case cases[] = {
        {"muscle index at the curve count", [](ClipMuscleConstant& c) { c.m_IndexArray[50] = 4; }},
        {"negative muscle index", [](ClipMuscleConstant& c) { c.m_IndexArray[50] = -2; }},
        {"fewer deltas than curves", [](ClipMuscleConstant& c) { c.m_ValueArrayDeltaCount = 3; }},
        {"deltas missing", [](ClipMuscleConstant& c) { c.m_ValueArrayDelta = nullptr; }},
        {"reference pose of another length", [](ClipMuscleConstant& c) { c.m_ValueArrayReferencePoseCount = 5; }},
        {"no clip", [](ClipMuscleConstant& c) { c.m_Clip = nullptr; }},
        {"dense samples short", [](ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_SampleArraySize = 8; }},
    };
    for (const Case& c : cases)
    {
        ChainedAllocator allocator(4096);
        // Built anew for each case, since the change is made in place and would carry over to the
        // next.
        ClipMuscleConstant* constant = MakeStoredConstant(allocator);
        // Proves the constant good beforehand, so that the refusal below can only come from the
        // change.
        ASSERT_TRUE(IsValidClipMuscleConstant(*constant));
        c.spoil(*constant);
        EXPECT_FALSE(IsValidClipMuscleConstant(*constant)) << c.what;
    }
}
} // namespace

namespace
{
TEST(MuscleClipStored, CutOrSwappedStoredConstantsAreRefused)
{
    // The helper gets a maker and the validator instead of a finished constant, so it can build an
    // intact one in its own allocator before damaging the stored form.
    ExpectDamagedFormsRefused<ClipMuscleConstant>([](ChainedAllocator& a) { return MakeStoredConstant(a); },
                                                  [](const ClipMuscleConstant& c) { return IsValidClipMuscleConstant(c); });
}
} // namespace
