// The muscle clip builder: how curves are filed, the streamed and dense forms it writes, object
// references as integer curves, muscle curves found, and the settings stamped and read back.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "Animation/ClipSet.h"
#include "Runtime/Animation/ClipBuilder.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Support/LogCapture.h"

namespace ClipBuilderTestsSupport
{
using namespace OstraEngine::Animation;

AnimationCurveTpl<float> FloatCurve(const std::vector<float>& times, const std::vector<float>& values, float slope = 0.0f)
{
    AnimationCurveTpl<float> curve;
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeTpl<float> key(times[i], values[i]);
        key.inSlope = key.outSlope = i == 0 ? slope : 0.0f;
        curve.AddKey(key);
    }
    return curve;
}

GenericBinding FloatBinding(int classID, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = trelim::HashKeyString("Arm");
    binding.attribute = attribute;
    binding.classID = classID;
    binding.customType = customType;
    return binding;
}

float Word(const trelim::animation::StreamedClip& clip, size_t i)
{
    float f;
    memcpy(&f, &clip.data[(uint32_t)i], 4);
    return f;
}

class ClipBuilderTest : public ::testing::Test
{
protected:
    ClipBuilderTest() { trelim::crc32_table_t::init_table(); }
    trelim::memory::ChainedAllocator m_Allocator{1 << 16};
};

// Flat keys are constant; a slope makes the curve dense when its keys are a sample apart and
// streamed when closer, infinite or asked for; an empty curve is not added; a rotation whose keys
// alternate between q and -q is constant.
TEST_F(ClipBuilderTest, CurvesAreFiledConstantDenseOrStreamed)
{
    struct Case
    {
        const char* name;
        AnimationCurveTpl<float> curve;
        bool highQuality;
        int section;
    } cases[] = {
        {"flat", FloatCurve({0, 1}, {5, 5}), false, kConstantSection},
        {"tangent 1e-5", FloatCurve({0, 1}, {5, 5}, 1e-5f), false, kDenseSection},
        {"a sample apart", FloatCurve({0, 1.0f / 30.0f - 0.0004f}, {0, 1}), false, kDenseSection},
        {"closer", FloatCurve({0, 1.0f / 30.0f - 0.0006f}, {0, 1}), false, kStreamedSection},
        {"stepped", FloatCurve({0, 1}, {0, 1}, INFINITY), false, kStreamedSection},
        {"high quality", FloatCurve({0, 1}, {0, 1}), true, kStreamedSection},
        {"no keys", AnimationCurveTpl<float>(), false, kNotAdded},
    };
    for (const Case& c : cases)
    {
        TrelimClipBuilder builder;
        EXPECT_EQ(c.section, AddGenericCurveToClipBuilder(c.curve, FloatBinding(114, 1), builder, c.highQuality)) << c.name;
    }
    AnimationCurveTpl<Quaternionf> rotation;
    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 1.0f));
    for (int k = 0; k < 3; ++k)
    {
        KeyframeTpl<Quaternionf> key(float(k), k % 2 == 0 ? q : -q);
        key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
        rotation.AddKey(key);
    }
    TrelimClipBuilder builder;
    EXPECT_EQ(kConstantSection, AddRotationCurveToClipBuilder(rotation, "Arm", builder, false));
    ASSERT_EQ(1u, builder.sections[kConstantSection].bindings.size());
    EXPECT_EQ((uint32_t)kBindTransformRotation, builder.sections[kConstantSection].bindings[0].attribute);
}

// A generic curve bound to a transform is refused with the builder's error.
TEST_F(ClipBuilderTest, AGenericCurveOnTransformIsRefused)
{
    LogCapture log;
    TrelimClipBuilder builder;
    EXPECT_EQ(kNotAdded, AddGenericCurveToClipBuilder(FloatCurve({0, 1}, {0, 1}), FloatBinding(kClassTransform, 7), builder, false));
    EXPECT_EQ(1u, LogCapture::Count(
                      "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported."));
    EXPECT_TRUE(builder.sections[kStreamedSection].bindings.empty());
    EXPECT_FALSE(PrepareClipBuilder(builder));
}

// The dense form counts its frames from the range and rate (at least two) and samples the curve
// clamped at each frame's time.
TEST_F(ClipBuilderTest, DenseClipsSampleEveryFrameOfTheirRange)
{
    // Offset pointers reach their arrays only from the allocator's memory.
    trelim::animation::DenseClip& clip = *trelim::memory::Construct<trelim::animation::DenseClip>(m_Allocator);
    CreateDenseClip(clip, 2, 0.0f, 1.0f, 30.0f, m_Allocator);
    EXPECT_EQ(31, clip.m_FrameCount);
    EXPECT_EQ(62u, clip.m_SampleArraySize);
    AddCurveToDenseClip(clip, 1, FloatCurve({0, 1}, {0, 3}));
    EXPECT_FLOAT_EQ(0.0f, clip.m_SampleArray[1]);
    EXPECT_NEAR(3.0f, clip.m_SampleArray[30 * 2 + 1], 1e-5f);
    EXPECT_EQ(0.0f, clip.m_SampleArray[30 * 2]);
    trelim::animation::DenseClip& empty = *trelim::memory::Construct<trelim::animation::DenseClip>(m_Allocator);
    CreateDenseClip(empty, 1, 0.0f, 0.0f, 30.0f, m_Allocator);
    EXPECT_EQ(2, empty.m_FrameCount);
}

// Streamed keys: a leading key at -FLT_MAX unless the curve starts there, one frame per time with
// its keys by curve index, and the closing frame at +infinity.
TEST_F(ClipBuilderTest, StreamedFramesHoldTheKeysOfEachTimeByCurveIndex)
{
    StreamedClipBuilder* builder = CreateStreamedClipBuilder(2, 8);
    AddCurveToStreamedClip(builder, 1, FloatCurve({0, 1}, {2, 4}));
    AddCurveToStreamedClip(builder, 0, FloatCurve({-FLT_MAX, 1}, {7, 9}));
    trelim::animation::StreamedClip& clip = *trelim::memory::Construct<trelim::animation::StreamedClip>(m_Allocator);
    CreateStreamClipConstant(builder, clip, m_Allocator);
    DestroyStreamedClipBuilder(builder);
    // Frames: -FLT_MAX {0, 1}, 0 {1}, 1 {0, 1}, +inf {}.
    ASSERT_EQ(2u + 2 * 5 + 2 + 5 + 2 + 2 * 5 + 2, clip.dataSize);
    EXPECT_EQ(-FLT_MAX, Word(clip, 0));
    EXPECT_EQ(2u, clip.data[1]);
    EXPECT_EQ(0u, clip.data[2]);
    EXPECT_EQ(1u, clip.data[7]);
    EXPECT_EQ(2.0f, Word(clip, 7 + 4)); // curve 1 holds its first value before its first key
    EXPECT_EQ(0.0f, Word(clip, 12));
    EXPECT_EQ(1u, clip.data[13]);
    EXPECT_EQ(1u, clip.data[14]);
    EXPECT_EQ(1.0f, Word(clip, 19));
    EXPECT_EQ(2u, clip.data[20]);
    EXPECT_TRUE(std::isinf(Word(clip, clip.dataSize - 2)));
    EXPECT_EQ(0u, clip.data[clip.dataSize - 1]);
    EXPECT_EQ(2u, clip.curveCount);
}

// A built clip lays its curves out streamed, dense, constant with the bindings in that order; its
// object-reference curve's keys become the indices 0, 1, 2 of the clip's reference table; a muscle
// curve is found in the muscle index table; evaluated, the clip gives back the curves' values.
TEST_F(ClipBuilderTest, ABuiltClipEvaluatesItsCurvesAndReferences)
{
    AnimationCurveTpl<Vector3f> position;
    for (int k = 0; k < 2; ++k)
    {
        KeyframeTpl<Vector3f> key(float(k), Vector3f(float(k), 2.0f * k, 0));
        key.inSlope = key.outSlope = Vector3f(1, 2, 0);
        position.AddKey(key);
    }
    const AnimationCurveTpl<float> flat = FloatCurve({0, 1}, {5, 5});
    const AnimationCurveTpl<float> muscle = FloatCurve({0, 1}, {0, 1}, 1.0f);
    std::vector<PPtrKeyframe> references(3);
    for (int k = 0; k < 3; ++k)
    {
        references[k].time = 0.25f * k;
        references[k].value = PPtr<Object>(100 + k);
    }
    TrelimClipBuilder builder;
    builder.startTime = 0.0f;
    builder.stopTime = 1.0f;
    EXPECT_EQ(kDenseSection, AddPositionCurveToClipBuilder(position, "Arm", builder, false));
    EXPECT_EQ(kConstantSection, AddGenericCurveToClipBuilder(flat, FloatBinding(114, 3), builder, false));
    EXPECT_EQ(kDenseSection, AddGenericCurveToClipBuilder(muscle, FloatBinding(kClassAnimator, 12, kMuscleBindingCustomType), builder, false));
    EXPECT_EQ(kStreamedSection, AddPPtrCurveToClipBuilder(references, FloatBinding(212, 4), builder));
    ASSERT_TRUE(PrepareClipBuilder(builder));
    EXPECT_EQ(6u, builder.totalCurveCount);
    EXPECT_EQ(4u, builder.totalBindingCount);
    EXPECT_EQ(1 + 3, builder.muscleIndexArray[12]);

    AnimationClipBindingConstant bindings;
    trelim::animation::ClipMuscleConstant* clip = BuildMuscleClip(builder, bindings, m_Allocator);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(4u, bindings.genericBindings.size());
    EXPECT_EQ(212, bindings.genericBindings[0].classID);
    EXPECT_EQ((uint32_t)kBindTransformPosition, bindings.genericBindings[1].attribute);
    EXPECT_EQ(114, bindings.genericBindings[3].classID);
    ASSERT_EQ(3u, bindings.pptrCurveMapping.size());
    EXPECT_EQ(102, bindings.pptrCurveMapping[2].GetInstanceID());
    EXPECT_EQ(4, clip->m_IndexArray[12]);

    const trelim::animation::Clip& curves = *clip->m_Clip;
    EXPECT_EQ(6u, trelim::animation::GetClipCurveCount(curves));
    trelim::animation::ClipMemory* memory = trelim::animation::CreateClipMemory(curves, m_Allocator);
    trelim::animation::ClipOutput* output = trelim::animation::CreateClipOutput(curves, m_Allocator);
    const float times[] = {0.0f, 0.3f, 0.6f, 1.0f};
    const float expectedReference[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; ++i)
    {
        trelim::animation::ClipInput input;
        input.time = times[i];
        trelim::animation::EvaluateClip(curves, input, *memory, *output);
        EXPECT_EQ(expectedReference[i], output->values[0]) << times[i];
        EXPECT_NEAR(times[i], output->values[1], 0.02f) << times[i];
        EXPECT_NEAR(2.0f * times[i], output->values[2], 0.04f) << times[i];
        EXPECT_EQ(5.0f, output->values[5]) << times[i];
    }

    AnimationClipSettings settings;
    settings.m_StartTime = 0.25f;
    settings.m_StopTime = 0.75f;
    settings.m_LoopTime = true;
    settings.m_Mirror = true;
    settings.m_KeepOriginalPositionY = false;
    PatchMuscleClipWithInfo(nullptr, settings, false, *clip, m_Allocator);
    AnimationClipSettings back;
    back.m_AdditiveReferencePoseTime = 9.0f;
    CstToAnimationClipSettings(clip, back);
    EXPECT_EQ(0.25f, back.m_StartTime);
    EXPECT_EQ(0.75f, back.m_StopTime);
    EXPECT_TRUE(back.m_LoopTime);
    EXPECT_TRUE(back.m_Mirror);
    EXPECT_FALSE(back.m_KeepOriginalPositionY);
    EXPECT_EQ(9.0f, back.m_AdditiveReferencePoseTime);
}

// The additive reference pose takes the reference clip's values at the time for the values both
// clips animate (a rotation only when both use one form), zero elsewhere.
TEST_F(ClipBuilderTest, TheAdditiveReferencePoseTakesTheReferencesSharedValues)
{
    ClipSetSupport::ClipSet clips;
    clips.AddClip({{ClipSetSupport::TransformCurve("Arm", kBindTransformPosition), true, {}},
                   {ClipSetSupport::OtherCurve(114, 3), true, {}},
                   {ClipSetSupport::TransformCurve("Leg", kBindTransformRotation), true, {}}});
    clips.AddClip({{ClipSetSupport::TransformCurve("Leg", kBindTransformEuler, (uint8_t)(kEulerCustomTypeBase + 4)), true, {}},
                   {ClipSetSupport::TransformCurve("Arm", kBindTransformPosition), false, {1, 2, 3}},
                   {ClipSetSupport::OtherCurve(114, 3), false, {7}}});
    AnimationSetBindings* set = clips.Build();
    ASSERT_NE(set, nullptr);
    trelim::animation::ClipMuscleConstant& clip = *clips.m_Muscles[0];
    InitClipMuscleAdditivePose(clip, *clips.m_Muscles[1], *set, 0.0f, clips.m_Allocator);
    ASSERT_EQ(8u, clip.m_ValueArrayReferencePoseCount);
    EXPECT_EQ(std::vector<float>({1, 2, 3, 7, 0, 0, 0, 0}),
              std::vector<float>(clip.m_ValueArrayReferencePose.Get(), clip.m_ValueArrayReferencePose.Get() + 8));
    DestroyAnimationSetBindings(set, clips.m_Allocator);
}
} // namespace ClipBuilderTestsSupport
