#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/ClipSet.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/GenericBinding.h"

using namespace OstraEngine::Animation;
using namespace ClipSetSupport;
using trelim::animation::AnimationSet;

class SetBindingsTest : public ::testing::Test, protected ClipSet
{
};

namespace
{
std::vector<float> SetConstants(const AnimationSetBindings& set)
{
    return std::vector<float>(set.constantCurveValues, set.constantCurveValues + set.constantCurveValueCount);
}
} // namespace

// A position constant in both clips sits after the animated transform bindings with its values,
// unless a clip stores another value or animates it; a clip holding only such constants evaluates
// none of its curves.
TEST_F(SetBindingsTest, APositionConstantAlikeInEveryClipComesLastWithItsValues)
{
    struct Case
    {
        const char* name;
        bool secondAnimates;
        std::vector<float> secondValues;
        bool constant;
    } cases[] = {
        {"alike", false, {1, 2, 3}, true},
        {"one value differs", false, {1, 2, 3.0001f}, false},
        {"animated in one clip", true, {}, false},
    };
    for (const Case& c : cases)
    {
        Clear();
        AddClip({{TransformCurve("Hips", kBindTransformPosition), false, {1, 2, 3}}, {TransformCurve("Arm", kBindTransformScale), true, {}}});
        AddClip({{TransformCurve("Hips", kBindTransformPosition), c.secondAnimates, c.secondValues}});
        AnimationSetBindings* set = Build();
        ASSERT_NE(set, nullptr) << c.name;
        ASSERT_EQ(2u, set->transformBindingsCount) << c.name;
        const AnimationSet::Clip& second = set->animationSet->m_ClipArray[1];
        if (c.constant)
        {
            EXPECT_EQ(1u, set->transformBindingsNonConstantCount) << c.name;
            EXPECT_EQ((uint32_t)kBindTransformScale, set->transformBindings[0].bindType) << c.name;
            EXPECT_EQ(trelim::HashKeyString("Hips"), set->transformBindings[1].path) << c.name;
            EXPECT_EQ(std::vector<float>({1, 2, 3}), SetConstants(*set)) << c.name;
            EXPECT_EQ(0, second.m_Spare) << c.name;
        }
        else
        {
            EXPECT_EQ(2u, set->transformBindingsNonConstantCount) << c.name;
            EXPECT_EQ((uint32_t)kBindTransformPosition, set->transformBindings[0].bindType) << c.name;
            EXPECT_TRUE(SetConstants(*set).empty()) << c.name;
            EXPECT_EQ(3, second.m_Spare) << c.name;
        }
        // Either way each clip's position table points at its own curve.
        EXPECT_EQ(3, set->animationSet->m_ClipArray[0].m_Bindings.m_PositionBindings[0]) << c.name;
        EXPECT_EQ(0, second.m_Bindings.m_PositionBindings[0]) << c.name;
        EXPECT_EQ(set->animationSet->m_ClipArray[1].m_Clip, (void*)(uintptr_t)2) << c.name;
        DestroyAnimationSetBindings(set, m_Allocator);
    }
}

// A quaternion curve in one clip and an Euler curve of the same transform in another are one
// rotation value; the first clip's quaternion table and the second's Euler and order tables point
// at their curves.
TEST_F(SetBindingsTest, QuaternionAndEulerCurvesOfOneTransformShareOneRotationValue)
{
    AddClip({{TransformCurve("Arm", kBindTransformPosition), true, {}}, {TransformCurve("Arm", kBindTransformRotation), true, {}}});
    AddClip({{TransformCurve("Arm", kBindTransformEuler, (uint8_t)(kEulerCustomTypeBase + 2)), true, {}}});
    AnimationSetBindings* set = Build();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(2u, set->transformBindingsCount);
    const trelim::ValueArrayConstant& values = *set->animationSet->m_ValueConstant;
    ASSERT_EQ(2u, values.m_Count);
    EXPECT_EQ((uint32_t)trelim::kValuePosition, values.m_ValueArray[0].m_Type);
    EXPECT_EQ((uint32_t)trelim::kValueQuaternion, values.m_ValueArray[1].m_Type);
    EXPECT_EQ(0u, values.m_ValueArray[1].m_Index);
    EXPECT_EQ(trelim::HashKeyString("Arm"), values.m_ValueArray[1].m_ID);
    const trelim::animation::ClipBindings& first = set->animationSet->m_ClipArray[0].m_Bindings;
    const trelim::animation::ClipBindings& second = set->animationSet->m_ClipArray[1].m_Bindings;
    EXPECT_EQ(3, first.m_QuaternionBindings[0]);
    EXPECT_EQ(-1, first.m_EulerBindings[0]);
    EXPECT_EQ(0, first.m_RotationOrders[0]);
    EXPECT_EQ(-1, second.m_QuaternionBindings[0]);
    EXPECT_EQ(0, second.m_EulerBindings[0]);
    EXPECT_EQ(2, second.m_RotationOrders[0]);
    EXPECT_EQ(-1, second.m_PositionBindings[0]);
    EXPECT_EQ(7, set->animationSet->m_ClipArray[0].m_Spare);
    DestroyAnimationSetBindings(set, m_Allocator);
}

// Floats, object references and transforms each get their part of the layout; bindings differing
// only in their script are two values; an animator parameter's curve is found from the controller's
// value, and "GravityWeight" is the set's gravity index.
TEST_F(SetBindingsTest, TheLayoutHoldsFloatsThenReferencesThenTransformsWithParametersAndGravityFound)
{
    const uint32_t speed = trelim::HashKeyString("Speed");
    const uint32_t gravity = trelim::HashKeyString("GravityWeight");
    AddClip({{TransformCurve("Arm", kBindTransformScale), true, {}},
             {OtherCurve(114, 77, 5), true, {}},
             {OtherCurve(114, 77, 6), true, {}},
             {OtherCurve(212, 9, 0, true), true, {}},
             {OtherCurve(95, speed), true, {}},
             {OtherCurve(95, gravity), true, {}}});
    trelim::ValueArrayConstant* parameters = trelim::CreateValueArrayConstant(trelim::kValueFloat, 3, m_Allocator);
    parameters->m_ValueArray[0].m_ID = 1234;
    parameters->m_ValueArray[1].m_ID = speed;
    parameters->m_ValueArray[2].m_ID = 99;
    AnimationSetBindings* set = Build(parameters);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(4u, set->genericBindingsCount);
    ASSERT_EQ(1u, set->genericPPtrBindingsCount);
    // By class: the animator's two before the scripts' two, the scripts by their instance ids.
    EXPECT_EQ(95, set->genericBindings[0].classID);
    EXPECT_EQ(5, set->genericBindings[2].scriptInstanceID);
    EXPECT_EQ(6, set->genericBindings[3].scriptInstanceID);
    const trelim::ValueArrayConstant& values = *set->animationSet->m_ValueConstant;
    ASSERT_EQ(6u, values.m_Count);
    const uint32_t types[] = {1, 1, 1, 1, 3, 8};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(types[i], values.m_ValueArray[i].m_Type) << i;
    EXPECT_EQ(9u, values.m_ValueArray[4].m_ID);
    const int speedBinding = set->genericBindings[0].attribute == speed ? 0 : 1;
    EXPECT_EQ(std::vector<int32_t>({-1, speedBinding, -1}),
              std::vector<int32_t>(set->animationSet->m_ValueIndexArray, set->animationSet->m_ValueIndexArray + 3));
    EXPECT_EQ(1 - speedBinding, set->animationSet->m_Spare);
    EXPECT_EQ(4, set->animationSet->m_IntegerStride);
    const trelim::animation::ClipBindings& clip = set->animationSet->m_ClipArray[0].m_Bindings;
    EXPECT_EQ(3, clip.m_FloatBindings[2]);
    EXPECT_EQ(4, clip.m_FloatBindings[3]);
    EXPECT_EQ(5, clip.m_IntBindings[0]);
    EXPECT_EQ(0, clip.m_ScaleBindings[0]);
    DestroyAnimationSetBindings(set, m_Allocator);
}

// A binding list naming more curves than the clip holds (damaged data) gives those bindings no
// table entry, so the clip's evaluation never reads past its curves; the clip's own curves still
// bind.
TEST_F(SetBindingsTest, BindingsPastTheClipsCurvesAreNotRead)
{
    AddClip({{TransformCurve("Arm", kBindTransformPosition), true, {}}});
    m_Bindings[0].genericBindings.push_back(TransformCurve("Leg", kBindTransformRotation));
    m_Bindings[0].genericBindings.push_back(OtherCurve(114, 3));
    AnimationSetBindings* set = Build();
    ASSERT_NE(set, nullptr);
    const trelim::animation::ClipBindings& clip = set->animationSet->m_ClipArray[0].m_Bindings;
    EXPECT_EQ(0, clip.m_PositionBindings[0]);
    EXPECT_EQ(-1, clip.m_QuaternionBindings[0]);
    EXPECT_EQ(-1, clip.m_FloatBindings[0]);
    EXPECT_EQ(3, set->animationSet->m_ClipArray[0].m_Spare);
    DestroyAnimationSetBindings(set, m_Allocator);
}

// A layer with an empty skeleton mask writes every value; one with a mask writes the floats and the
// transforms its weighted entries name.
TEST_F(SetBindingsTest, LayerMasksFollowTheLayersSkeletonMasks)
{
    AddClip({{TransformCurve("Arm", kBindTransformPosition), true, {}},
             {TransformCurve("Leg", kBindTransformPosition), true, {}},
             {TransformCurve("Neck", kBindTransformPosition), true, {}},
             {OtherCurve(114, 3), true, {}}});
    AnimationSetBindings* set = Build(nullptr, 2);
    ASSERT_NE(set, nullptr);

    trelim::animation::LayerConstant open;
    trelim::animation::LayerConstant masked;
    trelim::skeleton::SkeletonMask mask;
    trelim::skeleton::SkeletonMaskElement elements[2];
    elements[0].m_PathHash = trelim::HashKeyString("Leg");
    elements[0].m_Weight = 1.0f;
    elements[1].m_PathHash = trelim::HashKeyString("Neck");
    elements[1].m_Weight = 0.0f;
    mask.m_Count = 2;
    mask.m_Data = elements;
    masked.m_SkeletonMask = &mask;
    OffsetPtr<trelim::animation::LayerConstant> layers[2];
    layers[0] = &open;
    layers[1] = &masked;
    trelim::animation::ControllerConstant controller;
    controller.m_LayerCount = 2;
    controller.m_LayerArray = layers;
    CreateAnimationSetLayerMasks(controller, *set->animationSet, m_Allocator);

    const trelim::ValueArrayMask* all = set->animationSet->m_LayerMaskArray[0];
    const trelim::ValueArrayMask* some = set->animationSet->m_LayerMaskArray[1];
    ASSERT_NE(all, nullptr);
    ASSERT_NE(some, nullptr);
    ASSERT_EQ(3u, some->m_PositionCount);
    // Positions sort by path hash: find each path's index from the layout.
    const trelim::ValueArrayConstant& values = *set->animationSet->m_ValueConstant;
    for (uint32_t i = 0; i < values.m_Count; ++i)
    {
        const trelim::ValueConstant& value = values.m_ValueArray[i];
        if (value.m_Type == trelim::kValueFloat)
        {
            EXPECT_TRUE(all->m_FloatValues[value.m_Index]);
            EXPECT_TRUE(some->m_FloatValues[value.m_Index]);
            continue;
        }
        EXPECT_TRUE(all->m_PositionValues[value.m_Index]) << i;
        EXPECT_EQ(value.m_ID == trelim::HashKeyString("Leg"), some->m_PositionValues[value.m_Index]) << i;
    }
    DestroyAnimationSetBindings(set, m_Allocator);
}
