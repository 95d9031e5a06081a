// The animation nodes of a playable graph: the clip node's clock and messages, and what the mixers
// make of their inputs' values, over nodes that write one float each.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Director/DirectorManager.h"
#include "Animation/LegacyAnimationWorld.h"
#include "Tests/Support/LogCapture.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// Writes its value into float 0 and marks it written.
class ValuePlayable : public AnimationPlayable
{
public:
    explicit ValuePlayable(float value) : m_Value(value) {}
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                          AnimationPlayableEvaluationOutput& output) override
    {
        ++m_Evaluations;
        output.nodeState->m_Values->m_FloatValues[0] = m_Value;
        SetValueMask(output.nodeState->m_ValuesMask, false);
        output.nodeState->m_ValuesMask->m_FloatValues[0] = true;
    }
    float m_Value;
    int m_Evaluations = 0;
};

class AnimationPlayableTest : public testing::Test
{
protected:
    AnimationPlayableTest() : m_Allocator(kMemAnimation), m_LayoutAllocator(memory::kConstantBlockSize) {}
    void SetUp() override
    {
        CreateDirectorManager();
        const uint32_t types[] = {kValueFloat};
        // The layout and the defaults are the animator's, made in one block as its constants are.
        m_LayoutAllocator.Reserve(1024);
        m_Layout = CreateValueArrayConstant(types, 1, m_LayoutAllocator);
        m_Defaults = CreateValueArray(m_Layout, m_LayoutAllocator);
        m_Defaults->m_FloatValues[0] = 7.0f;
        m_Constant.valueConstant = m_Layout;
        m_Constant.defaultValues = m_Defaults;
        m_State = CreatePlayableNodeState(m_Constant, m_Allocator);
        m_Output.nodeState = m_State;
    }
    void TearDown() override
    {
        DestroyPlayableRecord(m_State, m_Allocator);
        // The director frees every node the test made.
        GetDirectorManager().DestroyAll();
        DestroyDirectorManager();
    }

    template<class T, class... Args>
    T* Node(Args... args)
    {
        return OSTRA_NEW(T, kMemDirector)(args...);
    }
    // One pass as an animator runs it; the float it ends with.
    float Evaluate(AnimationPlayable& root)
    {
        root.PreProcessAnimation(m_Constant, nullptr);
        root.AnimationPlayableAllocateRecursive(m_Constant);
        AnimationPlayableEvaluateBegin(m_Constant, m_Input, m_Output);
        root.ProcessAnimation(m_Constant, m_Input, m_Output);
        AnimationPlayableEvaluateEnd(m_Constant, m_Input, m_Output);
        return m_State->m_Values->m_FloatValues[0];
    }

    memory::TrelimAllocator m_Allocator;
    memory::ChainedAllocator m_LayoutAllocator;
    ValueArrayConstant* m_Layout = nullptr;
    ValueArray* m_Defaults = nullptr;
    AnimationNodeState* m_State = nullptr;
    AnimationPlayableEvaluationConstant m_Constant;
    AnimationPlayableEvaluationInput m_Input;
    AnimationPlayableEvaluationOutput m_Output;
};

FrameData Frame(uint32_t id, double time, double lastTime)
{
    FrameData frame;
    frame.frameId = id;
    frame.time = time;
    frame.lastTime = lastTime;
    return frame;
}

TEST_F(AnimationPlayableTest, ClipNodeAdvancesOncePerFrameWhilePlayingAndEntersOnItsFirstStep)
{
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetSpeed(2.0f);
    EXPECT_EQ(AnimationClipPlayable::kMessageNone, clip->GetStateMachineMessage());

    // A step of no length neither enters nor moves.
    clip->PrepareFrame(Frame(1, 0.0, 0.0), nullptr);
    EXPECT_EQ(0, clip->GetEnterState());
    clip->PrepareFrame(Frame(2, 0.5, 0.0), nullptr);
    EXPECT_FLOAT_EQ(1.0f, (float)clip->GetTime());
    EXPECT_EQ(AnimationClipPlayable::kMessageEnter, clip->GetStateMachineMessage());
    EXPECT_EQ(1, clip->GetEnterState());
    // A second traversal of the same frame changes nothing.
    clip->PrepareFrame(Frame(2, 0.5, 0.0), nullptr);
    EXPECT_FLOAT_EQ(1.0f, (float)clip->GetTime());
    EXPECT_EQ(1, clip->GetEnterState());
    clip->PrepareFrame(Frame(3, 1.0, 0.5), nullptr);
    EXPECT_FLOAT_EQ(2.0f, (float)clip->GetTime());
    EXPECT_FLOAT_EQ(1.0f, clip->GetPreviousTime());
    EXPECT_EQ(AnimationClipPlayable::kMessageNone, clip->GetStateMachineMessage());
    EXPECT_EQ(2, clip->GetEnterState());

    clip->SetPlayState(kPlayStatePaused);
    clip->PrepareFrame(Frame(4, 1.5, 1.0), nullptr);
    EXPECT_FLOAT_EQ(2.0f, (float)clip->GetTime());
}

TEST_F(AnimationPlayableTest, ClipNodeGivenAnotherClipAnswersTheNewOneAfterHavingBeenAsked)
{
    LegacyAnimationWorld::Start(nullptr);
    AnimationClip* first =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClip* second =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(first);
    EXPECT_EQ(first, clip->GetClip());
    EXPECT_EQ(first, clip->GetClip());
    // Nothing was destroyed between the two settings.
    clip->SetClip(second);
    EXPECT_EQ(second, clip->GetClip());
    EXPECT_EQ(second, clip->GetAsset());
    clip->SetClip(nullptr);
    EXPECT_EQ(nullptr, clip->GetClip());
    clip->SetClip(first);
    EXPECT_EQ(first, clip->GetClip());
    // Another object going leaves the node its clip; its own clip going leaves it none.
    DestroySingleObject(second);
    EXPECT_EQ(first, clip->GetClip());
    DestroySingleObject(first);
    EXPECT_EQ(nullptr, clip->GetClip());
    LegacyAnimationWorld::Stop();
}

TEST_F(AnimationPlayableTest, ClipNodeKeepsItsClipsDurationAndForgetsADestroyedClip)
{
    LegacyAnimationWorld::Start(nullptr);
    AnimationClip* asset =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    const double length = asset->GetLength();
    ASSERT_GT(length, 0.0);
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(asset);
    {
        LogCapture log;
        clip->SetDuration(3.0);
        EXPECT_DOUBLE_EQ(length, clip->GetDuration());
        EXPECT_EQ(1u, LogCapture::Count("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip"));
    }
    // Its inputs are fixed, like every clip node's.
    EXPECT_FALSE(clip->CanChangeInputs());
    std::vector<AnimationClip*> clips;
    clip->GetAnimationClips(clips);
    EXPECT_EQ(std::vector<AnimationClip*>{asset}, clips);

    // The clip goes while the node lives: the node answers no clip rather than a freed one.
    DestroySingleObject(asset);
    EXPECT_EQ(nullptr, clip->GetClip());
    EXPECT_EQ(nullptr, clip->GetAsset());
    clips.clear();
    clip->GetAnimationClips(clips);
    EXPECT_TRUE(clips.empty());
    EXPECT_FLOAT_EQ(7.0f, Evaluate(*clip));
    LegacyAnimationWorld::Stop();
}

TEST_F(AnimationPlayableTest, ClipNodeWithoutClipLeavesValuesToDefaultsOrKeepsThePreviousOnes)
{
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    EXPECT_FLOAT_EQ(7.0f, Evaluate(*clip));

    ValueArray* previous = CreatePlayableValues(m_Layout, m_Allocator);
    previous->m_FloatValues[0] = 3.0f;
    m_Input.previousValues = previous;
    clip->m_WriteDefaults = false;
    AnimationPlayableEvaluateBegin(m_Constant, m_Input, m_Output);
    clip->ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_TRUE(m_State->m_ValuesMask->m_FloatValues[0]);
    EXPECT_FLOAT_EQ(3.0f, m_State->m_Values->m_FloatValues[0]);
    // The clip node's foot IK flag reaches the output.
    EXPECT_TRUE(m_Output.ikOnFeet);
    DestroyPlayableRecord(previous, m_Allocator);
}

TEST_F(AnimationPlayableTest, MixerBlendsActiveInputsAndReachesThroughOtherNodes)
{
    struct Case
    {
        float first;
        float second;
        float expected;
        int firstEvaluations;
    };
    // 2 and 6 by weight; weight 1 alone goes straight through; no active input leaves the defaults.
    const Case cases[] = {{0.5f, 0.5f, 4.0f, 1}, {0.25f, 0.75f, 5.0f, 1}, {1.0f, 0.0f, 2.0f, 1}, {0.0f, 0.0f, 7.0f, 0}};
    for (const Case& c : cases)
    {
        AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
        ValuePlayable* first = Node<ValuePlayable>(2.0f);
        ValuePlayable* second = Node<ValuePlayable>(6.0f);
        // A generic node between the mixer and its second input is walked through its first port.
        Playable* between = Node<Playable>(kGenericPlayerType);
        ASSERT_TRUE(Playable::Connect(first, mixer, -1, -1));
        ASSERT_TRUE(Playable::Connect(second, between, -1, -1));
        ASSERT_TRUE(Playable::Connect(between, mixer, -1, -1));
        EXPECT_EQ(second, mixer->GetNextCompatibleDescendant(1));
        EXPECT_EQ(nullptr, mixer->GetNextCompatibleDescendant(2));
        mixer->SetInputWeight(0, c.first);
        mixer->SetInputWeight(1, c.second);
        EXPECT_TRUE(mixer->ComputeNeedsBindingRebuilded());
        EXPECT_FLOAT_EQ(c.expected, Evaluate(*mixer)) << c.first << " " << c.second;
        EXPECT_EQ(c.firstEvaluations, first->m_Evaluations) << c.first << " " << c.second;
        EXPECT_FALSE(mixer->ComputeNeedsBindingRebuilded());
    }
}

TEST_F(AnimationPlayableTest, LayerMixerStacksLayersAndEvaluatesALoneLayerAtAnyWeight)
{
    AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
    ValuePlayable* base = Node<ValuePlayable>(2.0f);
    ASSERT_TRUE(Playable::Connect(base, layers, -1, -1));
    layers->SetInputWeight(0, 0.0f);
    EXPECT_FLOAT_EQ(2.0f, Evaluate(*layers));
    EXPECT_EQ(1, base->m_Evaluations);

    ValuePlayable* top = Node<ValuePlayable>(6.0f);
    ASSERT_TRUE(Playable::Connect(top, layers, -1, -1));
    ASSERT_EQ(2, layers->GetLayerParameterCount());
    EXPECT_FALSE(layers->GetParameters(1).additive);
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 0.5f);
    // The input count changed: the next allocation makes a node state per layer.
    layers->DeallocateResources();
    EXPECT_FLOAT_EQ(4.0f, Evaluate(*layers));
    // An additive top layer adds its weighted value to the base.
    layers->GetParameters(1).additive = true;
    EXPECT_FLOAT_EQ(5.0f, Evaluate(*layers));
}

TEST_F(AnimationPlayableTest, PoseNodeReplaysTheStateItWasAskedToSnapshot)
{
    AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
    pose->AnimationPlayableAllocate(m_Constant);
    AnimationNodeState* snapshot = CreatePlayableNodeState(m_Constant, m_Allocator);
    snapshot->m_Values->m_FloatValues[0] = 5.0f;
    SetValueMask(snapshot->m_ValuesMask, true);
    // Not asked: the pass's state is not taken.
    pose->PreProcessAnimation(m_Constant, snapshot);
    pose->ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_FLOAT_EQ(0.0f, m_State->m_Values->m_FloatValues[0]);
    snapshot->m_Values->m_FloatValues[0] = 4.0f;
    pose->m_MustCopy = true;
    pose->PreProcessAnimation(m_Constant, snapshot);
    EXPECT_FALSE(pose->m_MustCopy);
    snapshot->m_Values->m_FloatValues[0] = 9.0f;
    pose->ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_FLOAT_EQ(4.0f, m_State->m_Values->m_FloatValues[0]);
    EXPECT_TRUE(m_State->m_ValuesMask->m_FloatValues[0]);
    DestroyPlayableRecord(snapshot, m_Allocator);
}
} // namespace
