// The animation nodes of a playable graph: the clip node's clock and messages, and what the mixers
// make of their inputs' values, over nodes that write one float each.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Animation/StoredMuscleClip.h"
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
        // The count lets a test show whether a mixer ran this input at all, which the blended
        // value alone can't tell for an input of zero weight.
        ++m_Evaluations;
        output.nodeState->m_Values->m_FloatValues[0] = m_Value;
        // The marks are cleared first, so float 0 ends up as the only marked value whatever the
        // state held before.
        SetValueMask(output.nodeState->m_ValuesMask, false);
        output.nodeState->m_ValuesMask->m_FloatValues[0] = true;
    }
    float m_Value;
    int m_Evaluations = 0;
};

// Gives each test a director, a layout with a single float and a root node state. The float's
// default is 7, a value the writing nodes of the mixer tests don't use, so a result of 7 shows
// that the default was taken and not an input's value.
class AnimationPlayableTest : public testing::Test
{
protected:
    AnimationPlayableTest() : m_Allocator(kMemAnimation), m_LayoutAllocator(memory::kConstantBlockSize) {}
    void SetUp() override
    {
        // The director comes before any node, since the nodes made through Node are handed back to
        // it in TearDown.
        CreateDirectorManager();
        // The layout and the defaults are the animator's, made in one block as its constants are.
        m_LayoutAllocator.Reserve(1024);
        // The layout follows m_Types as it stands now. A derived fixture that wants other values
        // has to fill m_Types in its constructor, which runs before SetUp.
        m_Layout = CreateValueArrayConstant(m_Types.data(), (uint32_t)m_Types.size(), m_LayoutAllocator);
        m_Defaults = CreateValueArray(m_Layout, m_LayoutAllocator);
        m_Defaults->m_FloatValues[0] = 7.0f;
        m_Constant.valueConstant = m_Layout;
        m_Constant.defaultValues = m_Defaults;
        // The state is shaped by the constants, so the layout and the defaults must already be set
        // in m_Constant.
        m_State = CreatePlayableNodeState(m_Constant, m_Allocator);
        // The output refers to the same state as m_State, from which Evaluate reads its result. A
        // test that swaps one must swap the other.
        m_Output.nodeState = m_State;
    }
    void TearDown() override
    {
        // Frees whatever m_State points to at the end of the test, so a test that puts another
        // state there has to put this one back and free its own.
        DestroyPlayableRecord(m_State, m_Allocator);
        // The director frees every node the test made.
        GetDirectorManager().DestroyAll();
        // Goes last, as the nodes are destroyed through the director just before.
        DestroyDirectorManager();
    }

    // Makes a node that the test never deletes: the DestroyAll in TearDown ends it. Arguments are
    // taken by value and passed on to the node's constructor.
    template<class T, class... Args>
    T* Node(Args... args)
    {
        return OSTRA_NEW(T, kMemDirector)(args...);
    }
    // One pass as an animator runs it; the float it ends with.
    float Evaluate(AnimationPlayable& root)
    {
        // No kept state is offered here. A test that wants a pose node to take a snapshot calls
        // this step on that node itself, before the pass.
        root.PreProcessAnimation(m_Constant, nullptr);
        // Node states are made before the evaluation begins, because ProcessAnimation of a mixer
        // needs one to collect its inputs in.
        root.AnimationPlayableAllocateRecursive(m_Constant);
        AnimationPlayableEvaluateBegin(m_Constant, m_Input, m_Output);
        root.ProcessAnimation(m_Constant, m_Input, m_Output);
        // This step fills the unmarked values with the defaults, so the float read below is 7 when
        // no node marked it. Checks on what the nodes themselves wrote have to come before it.
        AnimationPlayableEvaluateEnd(m_Constant, m_Input, m_Output);
        return m_State->m_Values->m_FloatValues[0];
    }

    std::vector<uint32_t> m_Types = {kValueFloat};
    memory::TrelimAllocator m_Allocator;
    // Holds the layout and the defaults, which no test destroys one by one.
    memory::ChainedAllocator m_LayoutAllocator;
    ValueArrayConstant* m_Layout = nullptr;
    ValueArray* m_Defaults = nullptr;
    // The root state that a pass writes into. It comes from m_Allocator and is destroyed with it
    // in TearDown.
    AnimationNodeState* m_State = nullptr;
    AnimationPlayableEvaluationConstant m_Constant;
    AnimationPlayableEvaluationInput m_Input;
    AnimationPlayableEvaluationOutput m_Output;
};

// Builds a frame whose step is time minus lastTime. The id tells frames apart: a node prepared
// twice with the same id advances once.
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
    // With a speed of 2 the node's clock differs from the frame's, so a node that copied the frame
    // time would be caught: 0.5 seconds of frame make 1 second of node.
    clip->SetSpeed(2.0f);
    EXPECT_EQ(AnimationClipPlayable::kMessageNone, clip->GetStateMachineMessage());

    // A step of no length neither enters nor moves.
    clip->PrepareFrame(Frame(1, 0.0, 0.0), nullptr);
    // The enter state goes from 0 to 1 on the first step that has a length and to 2 on the next
    // one; the enter message accompanies only the 1.
    EXPECT_EQ(0, clip->GetEnterState());
    clip->PrepareFrame(Frame(2, 0.5, 0.0), nullptr);
    // The step is 0.5 - 0.0, times the speed of 2, which gives 1.
    EXPECT_FLOAT_EQ(1.0f, (float)clip->GetTime());
    EXPECT_EQ(AnimationClipPlayable::kMessageEnter, clip->GetStateMachineMessage());
    EXPECT_EQ(1, clip->GetEnterState());
    // A second traversal of the same frame changes nothing.
    clip->PrepareFrame(Frame(2, 0.5, 0.0), nullptr);
    // Advancing again would give 2. A node reached along two paths of the graph is prepared more
    // than once per frame, so the id has to guard both the clock and the enter state.
    EXPECT_FLOAT_EQ(1.0f, (float)clip->GetTime());
    EXPECT_EQ(1, clip->GetEnterState());
    clip->PrepareFrame(Frame(3, 1.0, 0.5), nullptr);
    // 1 + (1.0 - 0.5) * 2 = 2, and the previous time is the 1 the clock held before this step.
    EXPECT_FLOAT_EQ(2.0f, (float)clip->GetTime());
    EXPECT_FLOAT_EQ(1.0f, clip->GetPreviousTime());
    EXPECT_EQ(AnimationClipPlayable::kMessageNone, clip->GetStateMachineMessage());
    EXPECT_EQ(2, clip->GetEnterState());

    // Frame 4 has a new id and a step of 0.5, so a playing node would reach 3; the pause alone
    // keeps it at 2.
    clip->SetPlayState(kPlayStatePaused);
    clip->PrepareFrame(Frame(4, 1.5, 1.0), nullptr);
    EXPECT_FLOAT_EQ(2.0f, (float)clip->GetTime());
}

TEST_F(AnimationPlayableTest, ClipNodeGivenAnotherClipAnswersTheNewOneAfterHavingBeenAsked)
{
    // The clips are engine objects, so the world is started before the first is produced and
    // stopped after the last is destroyed.
    LegacyAnimationWorld::Start(nullptr);
    AnimationClip* first =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClip* second =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(first);
    // Asked twice on purpose, so that an answer the node may have remembered is in place before
    // the clip is changed.
    EXPECT_EQ(first, clip->GetClip());
    EXPECT_EQ(first, clip->GetClip());
    // Nothing was destroyed between the two settings.
    clip->SetClip(second);
    EXPECT_EQ(second, clip->GetClip());
    // GetAsset and GetClip must agree after a change; an answer kept from the first clip would
    // show in one of them.
    EXPECT_EQ(second, clip->GetAsset());
    // Null is a valid setting that takes the clip away, and a clip can be set again afterwards.
    clip->SetClip(nullptr);
    EXPECT_EQ(nullptr, clip->GetClip());
    clip->SetClip(first);
    EXPECT_EQ(first, clip->GetClip());
    // Another object going leaves the node its clip; its own clip going leaves it none.
    DestroySingleObject(second);
    // Destroying some object may make the node look its clip up again, and that lookup has to find
    // the same clip.
    EXPECT_EQ(first, clip->GetClip());
    DestroySingleObject(first);
    // The node outlives its clip here, so it must answer null and not the address of the destroyed
    // object.
    EXPECT_EQ(nullptr, clip->GetClip());
    LegacyAnimationWorld::Stop();
}

TEST_F(AnimationPlayableTest, ClipNodeKeepsItsClipsDurationAndForgetsADestroyedClip)
{
    LegacyAnimationWorld::Start(nullptr);
    AnimationClip* asset =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The length is read from the clip itself, so the check below doesn't depend on what an empty
    // clip's length happens to be.
    const double length = asset->GetLength();
    ASSERT_GT(length, 0.0);
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetClip(asset);
    {
        // The capture lives only for this block, which ties the single expected message to the one
        // SetDuration call.
        LogCapture log;
        clip->SetDuration(3.0);
        // The 3.0 is refused and the clip's own length stays.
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
    // The list still holds the clip found earlier, so it is emptied before the node is asked
    // again; otherwise a node that adds nothing would look like one that still finds the clip.
    clips.clear();
    clip->GetAnimationClips(clips);
    EXPECT_TRUE(clips.empty());
    // A node whose clip is gone evaluates like one that never had a clip: float 0 falls back to
    // its default of 7.
    EXPECT_FLOAT_EQ(7.0f, Evaluate(*clip));
    LegacyAnimationWorld::Stop();
}

TEST_F(AnimationPlayableTest, ClipNodeWithoutClipLeavesValuesToDefaultsOrKeepsThePreviousOnes)
{
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    // With write defaults as the node is made, a missing clip leaves float 0 to the default.
    EXPECT_FLOAT_EQ(7.0f, Evaluate(*clip));

    // Stands in for the values a layer keeps from the pass before. The test made this record, so
    // it also destroys it.
    ValueArray* previous = CreatePlayableValues(m_Layout, m_Allocator);
    previous->m_FloatValues[0] = 3.0f;
    m_Input.previousValues = previous;
    clip->m_WriteDefaults = false;
    // Only begin and process are run: the Evaluate above has already prepared the node, and
    // leaving out the end step keeps the defaults from hiding what the node itself wrote.
    AnimationPlayableEvaluateBegin(m_Constant, m_Input, m_Output);
    clip->ProcessAnimation(m_Constant, m_Input, m_Output);
    // The kept value has to be marked as well as copied, or the end of a pass would replace the 3
    // with 7.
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
        // The two weights, applied to inputs of 2 and 6. For example 0.25 * 2 + 0.75 * 6 = 5.
        float first;
        float second;
        float expected;
        // Expected runs of the first input: 0 when its weight is 0, since an input without weight
        // is not evaluated at all.
        int firstEvaluations;
    };
    // 2 and 6 by weight; weight 1 alone goes straight through, also through the node between; no
    // active input leaves the defaults.
    const Case cases[] = {{0.5f, 0.5f, 4.0f, 1}, {0.25f, 0.75f, 5.0f, 1}, {1.0f, 0.0f, 2.0f, 1}, {0.0f, 1.0f, 6.0f, 0},
                          {0.0f, 0.0f, 7.0f, 0}};
    // Each case builds its own nodes, so the evaluation counts start at 0 and the connections are
    // new to the mixer.
    for (const Case& c : cases)
    {
        AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
        ValuePlayable* first = Node<ValuePlayable>(2.0f);
        ValuePlayable* second = Node<ValuePlayable>(6.0f);
        // A generic node between the mixer and its second input is walked through its first port.
        Playable* between = Node<Playable>(kGenericPlayerType);
        // Inputs take their places in the order they are connected: first becomes input 0 and the
        // generic node input 1. The weights set below rely on this order.
        ASSERT_TRUE(Playable::Connect(first, mixer, -1, -1));
        ASSERT_TRUE(Playable::Connect(second, between, -1, -1));
        ASSERT_TRUE(Playable::Connect(between, mixer, -1, -1));
        // Input 1 itself is no animation node, so the search goes on below it and finds second. An
        // index past the last input gives null.
        EXPECT_EQ(second, mixer->GetNextCompatibleDescendant(1));
        EXPECT_EQ(nullptr, mixer->GetNextCompatibleDescendant(2));
        mixer->SetInputWeight(0, c.first);
        mixer->SetInputWeight(1, c.second);
        // New connections call for new bindings; after the pass the same question must be answered
        // with no, or the bindings would be rebuilt for nothing.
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
    // A lone layer ignores its weight: even at 0 its input is evaluated once and its 2 comes
    // through in full.
    layers->SetInputWeight(0, 0.0f);
    EXPECT_FLOAT_EQ(2.0f, Evaluate(*layers));
    EXPECT_EQ(1, base->m_Evaluations);

    ValuePlayable* top = Node<ValuePlayable>(6.0f);
    ASSERT_TRUE(Playable::Connect(top, layers, -1, -1));
    // Layer parameters follow the connected inputs, one for each, and a new layer starts out as an
    // override and not as additive.
    ASSERT_EQ(2, layers->GetLayerParameterCount());
    EXPECT_FALSE(layers->GetParameters(1).additive);
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 0.5f);
    // The input count changed: the next allocation makes a node state per layer.
    layers->DeallocateResources();
    // An override moves from the base towards the top by the weight: 2 + (6 - 2) * 0.5 = 4.
    EXPECT_FLOAT_EQ(4.0f, Evaluate(*layers));
    // An additive top layer adds its weighted value to the base.
    layers->GetParameters(1).additive = true;
    // 2 + 0.5 * 6 = 5. The additive flag takes effect on the next pass without the node states
    // being remade.
    EXPECT_FLOAT_EQ(5.0f, Evaluate(*layers));
}

// Writes its value into float 0, marked or left unmarked.
class WriterPlayable : public AnimationPlayable
{
public:
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                          AnimationPlayableEvaluationOutput& output) override
    {
        // The value is written even when it isn't marked. That is how a pass can end with the
        // default of 7 while the layer keeps the 5 that was written.
        output.nodeState->m_Values->m_FloatValues[0] = m_Value;
        SetValueMask(output.nodeState->m_ValuesMask, false);
        output.nodeState->m_ValuesMask->m_FloatValues[0] = m_Marks;
    }
    float m_Value = 0.0f;
    bool m_Marks = true;
};

// A lone layer keeps each pass's values as the layer left them (before the end of the pass put the
// defaults into the unmarked ones, and under the layer's mask), whether or not a node read them in
// that pass. A node that starts to read them, a clip node without write defaults or a pose node
// asked for a snapshot, gets the pass before's values, so the kept copy is taken on every pass.
TEST_F(AnimationPlayableTest, LoneLayerKeepsEveryPassForAReaderThatAppearsOnTheNext)
{
    // The passes run in order over the same nodes, and what a reader is expected to see comes from
    // rows further up. Moving or adding a row changes the expected values of the rows after it.
    struct Pass
    {
        const char* name;
        float value;      // the writer's
        bool marks;       // whether the writer marks it
        bool masked;      // whether the layer's mask leaves float 0 out
        // The order of the weights matches the order in which the nodes are connected to the mixer
        // below.
        float weights[3]; // writer, the clip node without a clip, the pose node
        bool clipWritesDefaults;
        bool capture; // the pose node asked for a snapshot before the pass
        // The value after the defaults have been applied, which can differ from the value the
        // layer keeps for the next pass.
        float expected;
    };
    // The unmarked pass ends at 7 but keeps 5, so the next reader gives 5. The mix of 0.3 and 0.7
    // gives 0.3 * 4 + 0.7 * 5 = 4.7. The pass that writes defaults ends at 7 and yet leaves the
    // kept 4.7 for the reader after it. Under the mask the pass ends at 7 while 9 is kept.
    const Pass passes[] = {
        {"writer", 2.0f, true, false, {1.0f, 0.0f, 0.0f}, true, false, 2.0f},
        {"writer again, no reader", 3.0f, true, false, {1.0f, 0.0f, 0.0f}, true, false, 3.0f},
        {"a reader appears", 0.0f, true, false, {0.0f, 1.0f, 0.0f}, false, false, 3.0f},
        {"writer unmarked", 5.0f, false, false, {1.0f, 0.0f, 0.0f}, false, false, 7.0f},
        {"reader after an unmarked pass", 0.0f, true, false, {0.0f, 1.0f, 0.0f}, false, false, 5.0f},
        {"writer and reader at 0.3 and 0.7", 4.0f, true, false, {0.3f, 0.7f, 0.0f}, false, false, 0.3f * 4.0f + 0.7f * 5.0f},
        {"the reader writes defaults", 0.0f, true, false, {0.0f, 1.0f, 0.0f}, true, false, 7.0f},
        {"the reader reads again", 0.0f, true, false, {0.0f, 1.0f, 0.0f}, false, false, 0.3f * 4.0f + 0.7f * 5.0f},
        {"writer under the layer's mask", 9.0f, true, true, {1.0f, 0.0f, 0.0f}, true, false, 7.0f},
        {"reader after a masked pass", 0.0f, true, false, {0.0f, 1.0f, 0.0f}, false, false, 9.0f},
        {"writer before a snapshot", 6.0f, true, false, {1.0f, 0.0f, 0.0f}, true, false, 6.0f},
        {"snapshot asked for", 8.0f, true, false, {0.0f, 0.0f, 1.0f}, true, true, 6.0f},
        {"snapshot replayed", 8.0f, true, false, {0.0f, 0.0f, 1.0f}, true, false, 6.0f},
        {"reader after the replay", 0.0f, true, false, {0.0f, 1.0f, 0.0f}, false, false, 6.0f},
    };
    memory::TrelimAllocator maskAllocator(kMemAnimation);
    ValueArrayMask* layerMask = CreateValueArrayMask(m_Layout, maskAllocator);
    // With no value marked, this mask keeps everything the layer writes out of the result.
    SetValueMask(layerMask, false);

    // The three source nodes feed a mixer, and the mixer is the only input of the layer mixer. All
    // of them live through every pass, because the kept values under test pass from one to the
    // next.
    AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    WriterPlayable* writer = Node<WriterPlayable>();
    AnimationClipPlayable* reader = Node<AnimationClipPlayable>();
    AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
    // Writer, clip node and pose node become inputs 0, 1 and 2 of the mixer, as the weights in the
    // table assume.
    ASSERT_TRUE(Playable::Connect(mixer, layers, -1, -1));
    ASSERT_TRUE(Playable::Connect(writer, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(reader, mixer, -1, -1));
    ASSERT_TRUE(Playable::Connect(pose, mixer, -1, -1));
    for (const Pass& pass : passes)
    {
        writer->m_Value = pass.value;
        writer->m_Marks = pass.marks;
        for (int i = 0; i < 3; ++i)
            mixer->SetInputWeight(i, pass.weights[i]);
        reader->m_WriteDefaults = pass.clipWritesDefaults;
        // The mask is set again on every pass, with null for none, so a masked pass doesn't affect
        // the one after it.
        layers->GetParameters(0).SetValueMask(pass.masked ? layerMask : nullptr);
        if (pass.capture)
        {
            // As the controller does: the layer's kept state is handed to its nodes before the pass.
            pose->m_MustCopy = true;
            // The layer's state exists only once a pass has run, so a snapshot can't be asked for
            // in the first row. Taking the copy clears the request, so the call with a null state
            // inside Evaluate leaves this snapshot alone. The state handed over still holds the 6
            // of the pass before.
            pose->PreProcessAnimation(m_Constant, layers->GetLayerNodeState(0));
        }
        EXPECT_FLOAT_EQ(pass.expected, Evaluate(*layers)) << pass.name;
    }
    // The last pass sets no mask, so the layer no longer refers to this one when it is destroyed.
    DestroyValueArrayMask(layerMask, maskAllocator);
}

// Writes the float it was handed as previous (or -1 with none) plus one into float 0, and keeps
// where it was handed it from.
class PreviousReaderPlayable : public AnimationPlayable
{
public:
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override
    {
        // The address is kept and not only the value, so a test can tell which record was handed
        // over.
        m_Seen = input.previousValues;
        // The result depends on the pass before: a kept 4 gives 5, and no previous values at all
        // give 0. A reader handed stale values would therefore end on another number.
        output.nodeState->m_Values->m_FloatValues[0] = (m_Seen != nullptr ? m_Seen->m_FloatValues[0] : -1.0f) + 1.0f;
        SetValueMask(output.nodeState->m_ValuesMask, false);
        output.nodeState->m_ValuesMask->m_FloatValues[0] = true;
    }
    const ValueArray* m_Seen = nullptr;
};

// Every input of a layer mixer is handed the first layer's kept values as its previous ones, the
// records as they are after each remaking of the layers' states (another input, another layout),
// and each pass ends with the same value as when they are read through the state records.
TEST_F(AnimationPlayableTest, LayerInputsAreHandedTheFirstLayersKeptValuesThroughEachRemaking)
{
    // The second layout's state records are larger, so they are not made where the first ones were.
    const std::vector<uint32_t> wider = {kValueFloat, kValueFloat, kValueFloat, kValueFloat, kValuePosition, kValuePosition};
    ValueArrayConstant* layout = CreateValueArrayConstant(wider.data(), (uint32_t)wider.size(), m_LayoutAllocator);
    ValueArray* defaults = CreateValueArray(layout, m_LayoutAllocator);
    // A default other than the 7 of the first layout keeps the two apart.
    defaults->m_FloatValues[0] = 11.0f;
    // A copy of the fixture's constants in which only the layout and the defaults are replaced.
    AnimationPlayableEvaluationConstant widerConstant = m_Constant;
    widerConstant.valueConstant = layout;
    widerConstant.defaultValues = defaults;
    // The fixture's state was made for the single float, so the wider layout needs a root state of
    // its own.
    AnimationNodeState* widerState = CreatePlayableNodeState(widerConstant, m_Allocator);
    // The fixture's own constants and state are remembered, because the wider ones take their
    // place during each run and both have to be back before TearDown.
    const AnimationPlayableEvaluationConstant narrowConstant = m_Constant;
    AnimationNodeState* const narrowState = m_State;

    // The float each pass ends with, one list for each way of reading the kept values.
    std::vector<float> ends[2];
    for (int through = 0; through < 2; ++through)
    {
        // This switch is static and so holds for every layer mixer; it is turned off again after
        // the loop so that later tests run as usual.
        AnimationLayerMixerPlayable::SetReadsKeptValuesThroughStatesForTests(through == 1);
        m_Constant = narrowConstant;
        m_Output.nodeState = m_State = narrowState;
        // Each run has new nodes, so both start without kept values and their results can be
        // compared pass by pass.
        AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
        PreviousReaderPlayable* first = Node<PreviousReaderPlayable>();
        PreviousReaderPlayable* second = Node<PreviousReaderPlayable>();
        ASSERT_TRUE(Playable::Connect(first, layers, -1, -1));
        // Runs one pass, records its result and checks which record the inputs were handed. A
        // failed assertion in here leaves only this lambda, and the test goes on.
        const auto pass = [&](bool twoLayers, const char* what) {
            SCOPED_TRACE(what);
            ends[through].push_back(Evaluate(*layers));
            ASSERT_NE(nullptr, layers->GetLayerNodeState(0));
            // Addresses are compared: after the states are remade, an input must be handed the new
            // record and not the one that was freed.
            EXPECT_EQ(layers->GetLayerNodeState(0)->m_Values, first->m_Seen);
            if (twoLayers)
            {
                // The second input, too, gets the first layer's values and not those of its own
                // layer.
                EXPECT_EQ(layers->GetLayerNodeState(0)->m_Values, second->m_Seen);
            }
        };
        pass(false, "the first pass");
        pass(false, "a lone layer again");
        ASSERT_TRUE(Playable::Connect(second, layers, -1, -1));
        layers->SetInputWeight(1, 0.5f);
        // The states were made for one layer. Giving them up makes the next pass allocate for two.
        layers->DeallocateResources();
        pass(true, "two layers");
        pass(true, "two layers again");
        // Another layout: a deallocation frees the states, and the next pass makes them for it.
        m_Constant = widerConstant;
        // The root state changes together with the constants, since a state made for one layout
        // can't take the values of another.
        m_Output.nodeState = m_State = widerState;
        layers->DeallocateResources();
        pass(true, "two layers of the wider layout");
        pass(true, "the wider layout again");
        // The second node need not run at zero weight. The address it saw earlier still matches,
        // as the states haven't been remade since the last pass.
        layers->SetInputWeight(1, 0.0f);
        pass(true, "the second layer at no weight");
    }
    AnimationLayerMixerPlayable::SetReadsKeptValuesThroughStatesForTests(false);
    // Both lists hold seven values and must match exactly, because the two ways of reading differ
    // only in how the same record is reached.
    EXPECT_EQ(ends[1], ends[0]);
    // The fixture's state goes back before the wider one is destroyed, so TearDown frees the right
    // record.
    m_Output.nodeState = m_State = narrowState;
    m_Constant = narrowConstant;
    DestroyPlayableRecord(widerState, m_Allocator);
}

// The five masked parts with more floats than one word of flags (and a tail that overlaps it).
const uint32_t kMaskedTypes[] = {kValueFloat, kValueFloat, kValueFloat, kValueFloat,      kValueFloat,  kValueFloat,
                                 kValueFloat, kValueFloat, kValueFloat, kValueFloat,      kValueFloat,  kValueInt,
                                 kValueInt,   kValuePosition, kValuePosition, kValueQuaternion, kValueScale};
// Must equal the number of kValueFloat entries in kMaskedTypes; the sizes in Flags depend on it.
const uint32_t kMaskedFloats = 11;

// A flag per value of each masked part, in the layout's order of parts: ints, floats, positions,
// quaternions, scales.
struct Flags
{
    // The sizes of the five lists repeat the counts in kMaskedTypes: 2 ints, 11 floats, 2
    // positions, 1 quaternion and 1 scale. WriteTo and Expect fail if the layout and these sizes
    // drift apart.
    std::vector<bool> ints = std::vector<bool>(2, true);
    std::vector<bool> floats = std::vector<bool>(kMaskedFloats, true);
    std::vector<bool> positions = std::vector<bool>(2, true);
    std::vector<bool> quaternions = std::vector<bool>(1, true);
    std::vector<bool> scales = std::vector<bool>(1, true);

    static Flags All(bool value)
    {
        Flags f;
        for (std::vector<bool>* part : f.Parts())
            part->assign(part->size(), value);
        return f;
    }
    // One flag cleared in each part, two of the floats in the overlapping tail word.
    static Flags Partial()
    {
        Flags f;
        // Ints and positions keep one marked value each, while quaternions and scales, having a
        // single flag, end up wholly unmarked.
        f.ints[1] = false;
        f.floats[2] = false;
        f.floats[9] = false;
        f.positions[0] = false;
        f.quaternions[0] = false;
        f.scales[0] = false;
        return f;
    }
    // Returns pointers into this object, so code can go through the parts by index. They are valid
    // only while the object lives, and writing through them changes it.
    std::vector<std::vector<bool>*> Parts() { return {&ints, &floats, &positions, &quaternions, &scales}; }
    // Keeps the flags that are set in both. Null stands for a layer without a mask and leaves the
    // flags as they are.
    Flags And(const Flags* other) const
    {
        Flags r = *this;
        if (other == nullptr)
            return r;
        // Parts can't be called on a const object, so the other side is copied before its parts
        // are taken.
        Flags o = *other;
        std::vector<std::vector<bool>*> a = r.Parts(), b = o.Parts();
        for (size_t p = 0; p < a.size(); ++p)
            for (size_t i = 0; i < a[p]->size(); ++i)
                (*a[p])[i] = (*a[p])[i] && (*b[p])[i];
        return r;
    }
    void WriteTo(ValueArrayMask& mask) const
    {
        // Copies flag by flag, because std::vector<bool> packs its elements and has no array of
        // bool to copy from. When the sizes differ, the assertion fails the test and the part
        // isn't written.
        const auto put = [](const std::vector<bool>& from, bool* to, uint32_t count) {
            ASSERT_EQ(from.size(), count);
            for (uint32_t i = 0; i < count; ++i)
                to[i] = from[i];
        };
        put(ints, mask.m_IntValues.Get(), mask.m_IntCount);
        put(floats, mask.m_FloatValues.Get(), mask.m_FloatCount);
        put(positions, mask.m_PositionValues.Get(), mask.m_PositionCount);
        put(quaternions, mask.m_QuaternionValues.Get(), mask.m_QuaternionCount);
        put(scales, mask.m_ScaleValues.Get(), mask.m_ScaleCount);
    }
    // Each stored byte exactly 0 or 1 as expected.
    void Expect(const ValueArrayMask& mask, const std::string& where) const
    {
        // Looks at the stored bytes. A flag stored as some other nonzero number would still pass
        // as true, yet break code that compares or combines flags many at a time.
        const auto check = [&](const std::vector<bool>& expected, const bool* flags, uint32_t count, const char* part) {
            ASSERT_EQ(expected.size(), count) << where << " " << part;
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(flags);
            for (uint32_t i = 0; i < count; ++i)
                EXPECT_EQ(expected[i] ? 1 : 0, bytes[i]) << where << " " << part << " " << i;
        };
        check(ints, mask.m_IntValues.Get(), mask.m_IntCount, "int");
        check(floats, mask.m_FloatValues.Get(), mask.m_FloatCount, "float");
        check(positions, mask.m_PositionValues.Get(), mask.m_PositionCount, "position");
        check(quaternions, mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, "quaternion");
        check(scales, mask.m_ScaleValues.Get(), mask.m_ScaleCount, "scale");
    }
};

// Writes value + i into float i and marks what its flags say written.
class MaskedValuePlayable : public AnimationPlayable
{
public:
    // The flags are held by value, so the node doesn't depend on the test's table of cases.
    MaskedValuePlayable(float value, Flags written) : m_Value(value), m_Written(written) {}
    void ProcessAnimation(const AnimationPlayableEvaluationConstant&, const AnimationPlayableEvaluationInput&,
                          AnimationPlayableEvaluationOutput& output) override
    {
        // All floats are written, including those that won't be marked, so a value that slips past
        // its mark shows up as value + i where 100 + i is expected.
        for (uint32_t i = 0; i < output.nodeState->m_Values->m_FloatCount; ++i)
            output.nodeState->m_Values->m_FloatValues[i] = m_Value + (float)i;
        m_Written.WriteTo(*output.nodeState->m_ValuesMask);
    }
    float m_Value;
    Flags m_Written;
};

// Widens the fixture's layout to values of five types, so masks are tested over parts of different
// lengths. Its tests look at the marks before the defaults are applied.
class LayerMaskTest : public AnimationPlayableTest
{
protected:
    // The types are replaced in the constructor because the base SetUp builds the layout from
    // them.
    LayerMaskTest() : m_MaskAllocator(4096) { m_Types.assign(std::begin(kMaskedTypes), std::end(kMaskedTypes)); }
    void SetUp() override
    {
        // The base SetUp goes first, since it makes the defaults that are filled in below.
        AnimationPlayableTest::SetUp();
        for (uint32_t i = 0; i < kMaskedFloats; ++i)
            m_Defaults->m_FloatValues[i] = 100.0f + (float)i;
    }
    // Makes a mask for the current layout. The tests never destroy these masks; they stay in
    // m_MaskAllocator, which outlives the nodes that point to them because TearDown runs before
    // the fixture's members are destroyed.
    ValueArrayMask* Mask(const Flags& flags)
    {
        ValueArrayMask* mask = CreateValueArrayMask(m_Layout, m_MaskAllocator);
        flags.WriteTo(*mask);
        return mask;
    }
    // The layer mixer's own pass, between the evaluation's begin and end.
    void Process(AnimationPlayable& root)
    {
        // The same steps as Evaluate without the last one, so the marks can be read as the layer
        // mixer left them. A test that also wants the defaults calls AnimationPlayableEvaluateEnd
        // afterwards.
        root.PreProcessAnimation(m_Constant, nullptr);
        root.AnimationPlayableAllocateRecursive(m_Constant);
        AnimationPlayableEvaluateBegin(m_Constant, m_Input, m_Output);
        root.ProcessAnimation(m_Constant, m_Input, m_Output);
    }

    memory::ChainedAllocator m_MaskAllocator;
};

TEST_F(LayerMaskTest, FullnessOfAMaskCoversEveryFlagOfEveryPart)
{
    EXPECT_TRUE(IsValueMaskFull(Mask(Flags::All(true))));
    EXPECT_FALSE(IsValueMaskFull(Mask(Flags::All(false))));
    EXPECT_FALSE(IsValueMaskFull(Mask(Flags::Partial())));
    // Clears just the last flag of one part at a time. A check that stops short of the end of a
    // part, or leaves a part out, would still call such a mask full.
    for (size_t p = 0; p < Flags().Parts().size(); ++p)
    {
        Flags one = Flags::All(true);
        std::vector<bool>& part = *one.Parts()[p];
        part[part.size() - 1] = false;
        EXPECT_FALSE(IsValueMaskFull(Mask(one))) << "part " << p;
    }
}

TEST_F(LayerMaskTest, ALoneLayerKeepsOnlyWhatItsMaskAndItsInputBothMark)
{
    struct Case
    {
        const char* name;
        bool hasMask;
        Flags mask;
        Flags written;
    };
    // The input leaves out other values than the partial mask does. Together they clear floats 2,
    // 9 and 10 and both positions, so a mixer that applied only one of the two would be found out.
    Flags unwritten = Flags::All(true);
    unwritten.floats[10] = false;
    unwritten.positions[1] = false;
    const Case cases[] = {
        {"no mask", false, Flags(), unwritten},          {"full mask", true, Flags::All(true), unwritten},
        {"partial mask", true, Flags::Partial(), unwritten}, {"empty mask", true, Flags::All(false), unwritten},
        {"full mask, all written", true, Flags::All(true), Flags::All(true)},
        {"partial mask, all written", true, Flags::Partial(), Flags::All(true)},
    };
    for (const Case& c : cases)
    {
        AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
        ASSERT_TRUE(Playable::Connect(Node<MaskedValuePlayable>(2.0f, c.written), layers, -1, -1));
        const ValueArrayMask* mask = c.hasMask ? Mask(c.mask) : nullptr;
        layers->GetParameters(0).SetValueMask(mask);
        EXPECT_EQ(mask, layers->GetParameters(0).GetValueMask()) << c.name;
        // A value stays marked only if the input wrote it and the mask, where there is one, lets
        // it through.
        const Flags expected = c.written.And(c.hasMask ? &c.mask : nullptr);
        Process(*layers);
        expected.Expect(*m_State->m_ValuesMask, c.name);
        // The marks have been checked, so the defaults can now go into the unmarked values for the
        // check on the floats.
        AnimationPlayableEvaluateEnd(m_Constant, m_Input, m_Output);
        // With no mask, float 10 is unwritten and ends at its default of 110, while float 3 keeps
        // the written 2 + 3 = 5.
        for (uint32_t i = 0; i < kMaskedFloats; ++i)
            EXPECT_FLOAT_EQ(expected.floats[i] ? 2.0f + (float)i : 100.0f + (float)i, m_State->m_Values->m_FloatValues[i])
                << c.name << " float " << i;
    }
}

TEST_F(LayerMaskTest, ALoneLayersMaskChangedBetweenPassesActsFromTheNextPass)
{
    AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
    ASSERT_TRUE(Playable::Connect(Node<MaskedValuePlayable>(2.0f, Flags::All(true)), layers, -1, -1));
    const Flags full = Flags::All(true);
    const Flags partial = Flags::Partial();
    Flags other = Flags::All(true);
    other.floats[0] = false;
    other.scales[0] = false;
    // Not const like the other masks, because its flags are rewritten in place further down.
    ValueArrayMask* changing = Mask(full);
    struct Step
    {
        const char* name;
        const ValueArrayMask* mask;
        const Flags* expected;
    };
    const ValueArrayMask* partialMask = Mask(partial);
    const ValueArrayMask* fullMask = Mask(full);
    // The order goes from full to partial and back, through no mask as well, so marks or an answer
    // about fullness left over from the step before would show. The last step sets the mask that
    // is then changed in place, while all its flags are still on.
    const Step steps[] = {{"full", fullMask, &full},
                          {"partial", partialMask, &partial},
                          {"full again", fullMask, &full},
                          {"none", nullptr, &full},
                          {"partial again", partialMask, &partial},
                          {"changing while full", changing, &full}};
    for (const Step& step : steps)
    {
        layers->GetParameters(0).SetValueMask(step.mask);
        Process(*layers);
        step.expected->Expect(*m_State->m_ValuesMask, step.name);
    }
    // The same mask's flags changed, then set again: the next pass applies the new flags.
    other.WriteTo(*changing);
    // The pointer is the one already set. SetValueMask still has to take in the new flags, so it
    // must not return early when the pointer is unchanged.
    layers->GetParameters(0).SetValueMask(changing);
    Process(*layers);
    other.Expect(*m_State->m_ValuesMask, "changed and set again");
    // The opposite change is tried too: a mask that was partial must count as full again after it
    // is set anew.
    full.WriteTo(*changing);
    layers->GetParameters(0).SetValueMask(changing);
    Process(*layers);
    full.Expect(*m_State->m_ValuesMask, "full and set again");
}

TEST_F(LayerMaskTest, StackedLayersBlendOnlyWhereTheirMasksAndInputsMark)
{
    struct Case
    {
        const char* name;
        bool baseHasMask;
        Flags baseMask;
        Flags topMask;
        float topWeight;
        bool additive;
    };
    // Float 3 in the first case goes from a base of 5 towards a top of 9 at 0.5 and ends at 7.
    // Float 2 is masked out of the top layer and stays at 4. With the empty base mask, float 0
    // starts from its default: 100 + (6 - 100) * 0.5 = 53.
    const Case cases[] = {
        {"full base, partial override top", true, Flags::All(true), Flags::Partial(), 0.5f, false},
        {"partial base, full additive top", true, Flags::Partial(), Flags::All(true), 0.5f, true},
        {"full base, full override top at 1", true, Flags::All(true), Flags::All(true), 1.0f, false},
        {"no base mask, partial additive top", false, Flags(), Flags::Partial(), 0.25f, true},
        {"empty base, full override top", true, Flags::All(false), Flags::All(true), 0.5f, false},
    };
    // The base never writes float 10, so a top layer that does write it blends with the default of
    // 110.
    Flags baseWritten = Flags::All(true);
    baseWritten.floats[10] = false;
    for (const Case& c : cases)
    {
        AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
        ASSERT_TRUE(Playable::Connect(Node<MaskedValuePlayable>(2.0f, baseWritten), layers, -1, -1));
        ASSERT_TRUE(Playable::Connect(Node<MaskedValuePlayable>(6.0f, Flags::All(true)), layers, -1, -1));
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, c.topWeight);
        layers->GetParameters(0).SetValueMask(c.baseHasMask ? Mask(c.baseMask) : nullptr);
        layers->GetParameters(1).SetValueMask(Mask(c.topMask));
        layers->GetParameters(1).additive = c.additive;
        const Flags base = baseWritten.And(c.baseHasMask ? &c.baseMask : nullptr);
        // The top input writes everything, so its layer's marks are those of its mask.
        const Flags top = Flags::All(true).And(&c.topMask);
        Process(*layers);
        // The mixer marks what some layer wrote.
        Flags written = base;
        // These pointers lead into written, so the loop below adds the top layer's marks to it
        // directly.
        std::vector<std::vector<bool>*> w = written.Parts();
        Flags topCopy = top;
        std::vector<std::vector<bool>*> t = topCopy.Parts();
        for (size_t p = 0; p < w.size(); ++p)
            for (size_t i = 0; i < w[p]->size(); ++i)
                (*w[p])[i] = (*w[p])[i] || (*t[p])[i];
        written.Expect(*m_State->m_ValuesMask, c.name);
        AnimationPlayableEvaluateEnd(m_Constant, m_Input, m_Output);
        for (uint32_t i = 0; i < kMaskedFloats; ++i)
        {
            // The value under the top layer: the base's own where it is marked, otherwise the
            // default.
            float expected = base.floats[i] ? 2.0f + (float)i : 100.0f + (float)i;
            const float topValue = 6.0f + (float)i;
            // An unmarked value passes the top layer unchanged, whatever the weight. An additive
            // layer adds weight * value; an override blends, and at a weight of 1 it takes the top
            // value itself, which avoids rounding in the comparison.
            if (top.floats[i])
                expected = c.additive ? expected + c.topWeight * topValue
                                      : (c.topWeight >= 1.0f ? topValue : expected + (topValue - expected) * c.topWeight);
            EXPECT_FLOAT_EQ(expected, m_State->m_Values->m_FloatValues[i]) << c.name << " float " << i;
        }
    }
}

TEST_F(AnimationPlayableTest, PoseNodeReplaysTheStateItWasAskedToSnapshot)
{
    AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
    // The pose node is driven by hand here, so its own storage has to be allocated before it can
    // take a snapshot.
    pose->AnimationPlayableAllocate(m_Constant);
    AnimationNodeState* snapshot = CreatePlayableNodeState(m_Constant, m_Allocator);
    snapshot->m_Values->m_FloatValues[0] = 5.0f;
    // Everything is marked, so the replay has marks as well as values to bring back.
    SetValueMask(snapshot->m_ValuesMask, true);
    // Not asked: the pass's state is not taken.
    pose->PreProcessAnimation(m_Constant, snapshot);
    pose->ProcessAnimation(m_Constant, m_Input, m_Output);
    // The 5 offered above was not taken, since m_MustCopy was off.
    EXPECT_FLOAT_EQ(0.0f, m_State->m_Values->m_FloatValues[0]);
    // A new value, so the 4 found later can only come from the snapshot that was asked for.
    snapshot->m_Values->m_FloatValues[0] = 4.0f;
    pose->m_MustCopy = true;
    pose->PreProcessAnimation(m_Constant, snapshot);
    // One request gives one snapshot. If the flag stayed on, each later pass would replace the
    // pose that should be replayed.
    EXPECT_FALSE(pose->m_MustCopy);
    // The source changes after the snapshot. Reading 4 and not 9 shows that the node holds its own
    // copy and doesn't refer to the state it was given.
    snapshot->m_Values->m_FloatValues[0] = 9.0f;
    pose->ProcessAnimation(m_Constant, m_Input, m_Output);
    EXPECT_FLOAT_EQ(4.0f, m_State->m_Values->m_FloatValues[0]);
    EXPECT_TRUE(m_State->m_ValuesMask->m_FloatValues[0]);
    DestroyPlayableRecord(snapshot, m_Allocator);
}
} // namespace

namespace
{
using OstraEngine::Animation::AnimationSetBindings;
using OstraEngine::Animation::CreateAnimationSetBindings;
using OstraEngine::Animation::DestroyAnimationSetBindings;
using OstraEngine::Animation::kMuscleBindingCustomType;

// A human clip played additively gives its move from its own start, not its pose: at half way a
// muscle running 0.2 to 0.6 reads 0.4 played plainly and 0.2 added; an additive pose keeps no goal
// and no motion. A clip stored with a reference pose moves from that instead.
TEST_F(AnimationPlayableTest, AnAdditiveHumanClipGivesItsMoveFromItsReferencePose)
{
    LegacyAnimationWorld::Start(nullptr);
    AnimationClip* asset =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    // The same index binds the curve and reads the result back from the human pose.
    const int muscle = kBodyMuscleCurveStart + 3;
    std::vector<StoredMuscleClip::BoundFloatCurve> curves(1);
    curves[0].binding.attribute = (uint32_t)muscle;
    curves[0].binding.classID = 95;
    curves[0].binding.customType = kMuscleBindingCustomType;
    // A straight line over one second, so the value at 0.5 is 0.2 + 0.4 * 0.5 = 0.4.
    curves[0].curve = StoredMuscleClip::LineCurve(0.2f, 0.6f, 1.0f);
    ASSERT_TRUE(StoredMuscleClip::Bake(*asset, 1.0f, false, curves));
    // The same clip stored with a reference pose of 0.5 for every curve.
    AnimationClip* posed =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    posed->Reset();
    ASSERT_TRUE(StoredMuscleClip::Bake(*posed, 1.0f, false, curves, [](ClipMuscleConstant& constant, memory::ChainedAllocator& allocator) {
        // The pose needs one float for each value the clip has a delta for, so the array takes its
        // length from that count, and the stored count is set to match.
        const uint32_t count = constant.m_ValueArrayDeltaCount;
        constant.m_ValueArrayReferencePose = memory::ConstructArray<float>(allocator, count, 0.5f, 4);
        constant.m_ValueArrayReferencePoseCount = count;
    }));
    // Without a stored pose this clip would play additively from its start and give 0.2, not the
    // expected -0.1, so the setup is checked first.
    ASSERT_NE(0u, posed->GetRuntimeAsset()->m_ValueArrayReferencePoseCount);
    // The start and stop values a stored clip carries.
    InitClipMuscleDeltaValues(*asset->GetRuntimeAsset());
    InitClipMuscleDeltaValues(*posed->GetRuntimeAsset());

    // The order in this list decides the places in m_ClipArray: asset is 0 and posed is 1, as the
    // bindings below use them.
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(asset);
    clips.push_back(posed);
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, m_Allocator);
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, set->animationSet);
    // The test uses its own constants and not m_Constant, because the layout has to be the one
    // built from the two clips.
    AnimationPlayableEvaluationConstant constant;
    constant.valueConstant = set->animationSet->m_ValueConstant;
    ValueArray* defaults = CreatePlayableValues(constant.valueConstant, m_Allocator);
    constant.defaultValues = defaults;
    // Set before the state is created, which then has a human pose; the check below depends on
    // that.
    constant.isHuman = true;
    // Pairs each clip with its bindings in the set, which is how the node finds where its curves
    // go. The constants only point to this array, so it has to live as long as the passes.
    AnimationPlayableEvaluationConstant::ClipBinding bindings[2] = {{asset, 0, &set->animationSet->m_ClipArray[0].m_Bindings},
                                                                    {posed, 0, &set->animationSet->m_ClipArray[1].m_Bindings}};
    constant.clipBindings = bindings;
    constant.clipBindingCount = 2;
    AnimationNodeState* state = CreatePlayableNodeState(constant, m_Allocator);
    ASSERT_NE(nullptr, state->m_HumanPose);
    AnimationPlayableEvaluationOutput output;
    output.nodeState = state;

    const struct
    {
        const char* what;
        bool additive;
        bool stored; // the clip carries a reference pose of 0.5
        // The value at half way less the reference: 0.4 - 0.2 from the clip's start, 0.4 - 0.5
        // from the stored pose.
        float expected;
    } cases[] = {
        {"plain", false, false, 0.4f},
        {"additive from its start", true, false, 0.2f},
        {"additive from its stored pose", true, true, -0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
        clip->SetClip(c.stored ? posed : asset);
        // The time is set directly, so no frame has to be prepared to reach the middle of the
        // clip.
        clip->SetTime(0.5);
        clip->AnimationPlayableAllocate(constant);
        AnimationPlayableEvaluationInput input;
        // Additive play is asked for through the input, as a layer would do it; the clip and the
        // node are the same kind in all cases.
        input.additive = c.additive;
        AnimationPlayableEvaluateBegin(constant, input, output);
        // Put in after the begin step, so the zero expected in the additive cases must come from
        // the clip node clearing the goal.
        state->m_HumanPose->m_GoalArray[0].m_X.t = math::_float3(Vector3f(9.0f, 9.0f, 9.0f));
        clip->ProcessAnimation(constant, input, output);
        // The tolerance leaves room for the rounding of baking and sampling the curve.
        EXPECT_NEAR(c.expected, GetMuscleCurveValue(*state->m_HumanPose, math::trsX(), muscle), 1e-4f);
        if (c.additive)
        {
            // Goes over all goals, including the one that was given 9s, and then checks that the
            // motion output covers no time.
            for (const human::HumanGoal& goal : state->m_HumanPose->m_GoalArray)
                EXPECT_EQ(0.0f, Vector3f(goal.m_X.t).x);
            EXPECT_EQ(0.0f, state->m_MotionOutput->m_DeltaTime);
        }
    }
    // The state and the defaults were made from the layout inside the set, so they are destroyed
    // before it.
    DestroyPlayableRecord(state, m_Allocator);
    DestroyPlayableRecord(defaults, m_Allocator);
    DestroyAnimationSetBindings(set, m_Allocator);
    // The nodes still refer to the clips, so they go before the clips do. TearDown calls
    // DestroyAll once more, when the nodes of this test are already gone.
    GetDirectorManager().DestroyAll();
    DestroySingleObject(asset);
    DestroySingleObject(posed);
    LegacyAnimationWorld::Stop();
}
} // namespace
