// The controller node over a built controller: the sub-graph it makes, parameters and their result
// codes, triggers spent by transitions, curve-driven parameters, layers, go-to-state requests and
// the state and clip queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "Animation/ControllerClasses.h"
#include "Animation/ControllerWriter.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Support/LogCapture.h"

using namespace trelim;
using namespace trelim::animation;
using TestSupport::ControllerNameHash;

namespace
{
// Fill hashes just the first 128 bytes of this name for layer 1, and the layer test cuts it at 128
// and 127 bytes, so it must stay longer than 128.
const char* const kLongLayerName =
    "A layer whose name runs past the hashed length: only the first one hundred and twenty-eight bytes of it "
    "count, so any tail after them names the same layer, however it goes on";

// A controller whose set bindings say which parameters clip curves drive, as a controller built
// over such clips answers.
class CurveDrivenController : public AnimatorController
{
public:
    CurveDrivenController() : AnimatorController(kMemBaseObject, kCreateObjectDefault), m_Allocator(1 << 14) {}
    // The animation set made in DriveByCurve lives in this allocator, and resetting it releases
    // the set's memory.
    ~CurveDrivenController() override { m_Allocator.Reset(); }
    OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() override { return &m_Bindings; }
    // Marks one parameter as driven by a curve. The first call creates the set, sized by the
    // parameter count of the controller's constant, so Fill must run before it. The index counts
    // all the parameters in their order, whatever their type, and must be below that count.
    void DriveByCurve(uint32_t valueIndex)
    {
        if (m_Bindings.animationSet == nullptr)
        {
            const uint32_t values = GetAsset(true)->m_Values->m_Count;
            m_Bindings.animationSet = CreateAnimationSet(0, 1, values, m_Allocator);
        }
        // Links the parameter to value 0, the one value in the set's layout. DriveByCurve(2)
        // writes entry 2; entries left as created mean that no curve drives the parameter, which
        // the test checks with "Blend".
        m_Bindings.animationSet->m_ValueIndexArray[valueIndex] = 0;
    }

private:
    memory::ChainedAllocator m_Allocator;
    OstraEngine::Animation::AnimationSetBindings m_Bindings;
};

// Shared set-up for the tests of the controller node. Fill builds one constant by hand,
// NewPlayable makes a node over a controller, and MakePoseRig digs the pose nodes out of the
// node's sub-graph. The nodes are not kept in a list, while objects with an instance ID are
// recorded in m_Objects.
class AnimatorControllerPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::StartControllerClasses();
        CreateDirectorManager();
    }
    void TearDown() override
    {
        // The tear-down runs in the reverse order of the set-up: first what the director manager
        // holds, then the manager, then the controllers and clips that the nodes referred to.
        GetDirectorManager().DestroyAll();
        DestroyDirectorManager();
        TestSupport::StopControllerClasses(m_Objects);
    }

    template<class T = AnimatorController>
    T* NewController(const char* name)
    {
        T* controller = Make<T>();
        // The object is constructed directly here, without Object::Produce, so it has to be given
        // its instance ID before that ID can be recorded.
        Object::AllocateAndAssignInstanceID(controller);
        m_Objects.push_back(controller->GetInstanceID());
        controller->SetName(name);
        return controller;
    }
    template<class T>
    static T* Make()
    {
        // CurveDrivenController has a default constructor, while AnimatorController takes a memory
        // label and a creation mode. The choice has to be made at compile time, because with a
        // plain "if" both constructor calls would have to compile for either type.
        if constexpr (std::is_default_constructible<T>::value)
            return OSTRA_NEW(T, kMemBaseObject)();
        else
            return OSTRA_NEW(T, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    }
    AnimationClip* NewClip(const char* name)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(clip->GetInstanceID());
        clip->SetName(name);
        return clip;
    }

    // Layer 0 runs "Idle" and "Run" (clips 0 and 1), "Go" (a trigger) taking Idle to Run over a
    // quarter of Idle's length; layer 1, additive at weight 0.5, is synchronised to layer 0's
    // machine. Parameters: the triggers "Go" and "Unused", float "Speed", float "Blend", int
    // "Count", bool "Flag".
    void Fill(AnimatorController& controller)
    {
        // Every record below comes from this one allocator, which belongs to the controller,
        // because the records point at each other by offsets. The size reserved here is also the
        // size given to SetAsset at the end.
        memory::ChainedAllocator& allocator = controller.ResetAllocator();
        allocator.Reserve(1 << 16);
        AnimatorController::TOSMap names;
        // The order of these names fixes the parameter indices that tests rely on: "Speed" is 2 in
        // DriveByCurve(2) and in GetParameters, "Count" is 4 and "Flag" is 5.
        const char* parameterNames[] = {"Go", "Unused", "Speed", "Blend", "Count", "Flag"};
        const uint32_t types[] = {kValueTrigger, kValueTrigger, kValueFloat, kValueFloat, kValueInt, kValueBool};
        ValueArrayConstant* layout = TestSupport::CreateParameterLayout(parameterNames, types, 6, allocator, names);
        ValueArray* defaults = CreateValueArray(layout, allocator);
        // Default values are stored in one array for each type, so float 0 is "Speed", the first
        // float parameter, although it is parameter 2 overall. In the same way int 0 is "Count".
        defaults->m_FloatValues[0] = 1.5f;
        defaults->m_IntValues[0] = 4;

        statemachine::ConditionConstant* go = statemachine::CreateConditionConstant(statemachine::kConditionModeIf, ControllerNameHash("Go"),
                                                                                    0.0f, allocator);
        // One condition leads to state 1, with a duration of 0.25. The three hashes at the end are
        // different on purpose, so that the transition query can show which of them it returns as
        // full path, name and user name.
        statemachine::TransitionConstant* toRun = statemachine::CreateTransitionConstant(
            &go, 1, 1, 0.25f, 0.0f, 0.9f, false, false, statemachine::kInterruptionNone, true, false, ControllerNameHash("Idle -> Run"),
            ControllerNameHash("ToRun"), ControllerNameHash("User"), allocator);
        std::vector<statemachine::StateConstant*> states;
        const char* stateNames[] = {"Idle", "Run"};
        for (uint32_t s = 0; s < 2; ++s)
        {
            // One tree for each motion set: the synchronised layer plays the same clips.
            BlendTreeConstant* trees[2] = {CreateBlendTreeConstant(s, allocator), CreateBlendTreeConstant(s, allocator)};
            const uint32_t id = ControllerNameHash(stateNames[s]);
            names[id] = stateNames[s];
            const uint32_t fullPath = ControllerNameHash(std::string("Base.") + stateNames[s]);
            // The transition goes to "Idle" alone, so "Run" has no way out and stays current once
            // it is reached. The short name is passed twice, while the full path carries the
            // "Base." prefix.
            states.push_back(statemachine::CreateStateConstant(s == 0 ? &toRun : nullptr, s == 0 ? 1 : 0, 1.0f, 0, true, true, false, 0, 0.0f,
                                                               0, trees, 2, id, id, fullPath, ControllerNameHash("Tag"), true, allocator));
        }
        statemachine::StateMachineConstant* machine =
            statemachine::CreateStateMachineConstant(states.data(), 2, 0, nullptr, 0, nullptr, 0, 2, allocator);
        // Both layers name state machine 0 and differ in their motion set, 0 and 1. That makes
        // layer 1 synchronised: it has no machine of its own and takes the second tree of every
        // state.
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, allocator), CreateLayerConstant(0, 1, allocator)};
        layers[0]->m_Binding = ControllerNameHash("Base");
        layers[0]->m_DefaultWeight = 1.0f;
        names[layers[0]->m_Binding] = "Base";
        // The binding is the CRC of the name's first 128 bytes, fed by hand. The name table still
        // stores the whole name under that hash.
        layers[1]->m_Binding = CRCDone(CRCFeed(CRCBegin(), kLongLayerName, 128));
        layers[1]->m_DefaultWeight = 0.5f;
        layers[1]->m_LayerBlendingMode = kLayerBlendingModeAdditive;
        names[layers[1]->m_Binding] = kLongLayerName;
        ControllerConstant* constant = CreateControllerConstant(2, layers, 1, &machine, layout, defaults, 0, allocator);
        // The clips stand in the order of the states, because the tree of state s plays clip ID s.
        std::vector<PPtr<AnimationClip> > clips = {PPtr<AnimationClip>(NewClip("IdleClip")), PPtr<AnimationClip>(NewClip("RunClip"))};
        controller.SetAsset(constant, 1 << 16, names, clips);
    }

    // A null controller is accepted as well; the parameter test uses such a node to see the
    // answers without a controller.
    AnimatorControllerPlayable* NewPlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
        playable->SetAnimatorController(controller);
        return playable;
    }

    // The evaluation constant of a one-float layout, for the pose nodes' walks.
    struct OneFloatLayout
    {
        // The constant's value layout points into this allocator, so the struct must stay alive
        // for as long as any rig or walk uses the constant.
        OneFloatLayout() : allocator(memory::kConstantBlockSize)
        {
            allocator.Reserve(1024);
            const uint32_t types[] = {kValueFloat};
            constant.valueConstant = CreateValueArrayConstant(types, 1, allocator);
        }
        memory::ChainedAllocator allocator;
        AnimationPlayableEvaluationConstant constant;
    };
    // A controller node over `Fill`'s two layers, its sub-graph allocated, and its six pose nodes: each
    // layer's machine pose, then the pose of each of the layer's two sides.
    struct PoseRig
    {
        AnimatorControllerPlayable* playable = nullptr;
        AnimationLayerMixerPlayable* layers = nullptr;
        Playable* machines[2] = {};
        // There are three entries for each layer: 0 is layer 0's machine pose, 1 and 2 its sides,
        // 3 is layer 1's machine pose, 4 and 5 its sides. The bit masks and the result strings of
        // the later tests follow this order.
        std::vector<AnimationPosePlayable*> poses;
    };
    // Fills the rig through a reference and returns nothing, because the ASSERT macros need a
    // function returning void. The ports it reads hold for Fill's controller with its one leaf in
    // each tree: port 2 of a machine mixer and port 1 of a state mixer are poses.
    void MakePoseRig(AnimatorController* controller, const AnimationPlayableEvaluationConstant& constant, PoseRig& rig)
    {
        rig.playable = NewPlayable(controller);
        ASSERT_TRUE(rig.playable->IsInitialized());
        rig.layers = static_cast<AnimationLayerMixerPlayable*>(rig.playable->GetInput(0));
        ASSERT_EQ(2, rig.layers->GetInputCount());
        for (int l = 0; l < 2; ++l)
        {
            rig.machines[l] = rig.layers->GetInput(l);
            rig.poses.push_back(static_cast<AnimationPosePlayable*>(rig.machines[l]->GetInput(2)));
            for (int side = 0; side < 2; ++side)
                rig.poses.push_back(static_cast<AnimationPosePlayable*>(rig.machines[l]->GetInput(side)->GetInput(1)));
        }
        // This allocation gives the mixer its kept layer states. MarkLayerStates writes through
        // them without a check, so the next line makes sure that they exist.
        rig.playable->AnimationPlayableAllocateRecursive(constant);
        ASSERT_NE(nullptr, rig.layers->GetLayerNodeState(1));
    }
    // Each layer's kept state holds a value of its own for the walk.
    static void MarkLayerStates(PoseRig& rig, int walk)
    {
        // The value tells both the walk and the layer: walk 0 writes 1 and 2, walk 1 writes 3 and
        // 4, walk 2 writes 5 and 6. A pose that replays 3 therefore copied layer 0 in walk 1. The
        // accessor returns a const pointer, hence the cast.
        for (int l = 0; l < 2; ++l)
            const_cast<AnimationNodeState*>(rig.layers->GetLayerNodeState(l))->m_Values->m_FloatValues[0] = (float)(walk * 2 + l + 1);
    }
    // The layer value each pose replays (the state it last copied), a digit a pose.
    static std::string ReplayedPoses(const PoseRig& rig, const AnimationPlayableEvaluationConstant& constant)
    {
        memory::TrelimAllocator allocator(kMemAnimation);
        std::string text;
        AnimationNodeState* out = CreatePlayableNodeState(constant, allocator);
        AnimationPlayableEvaluationInput input;
        AnimationPlayableEvaluationOutput output;
        output.nodeState = out;
        for (AnimationPosePlayable* pose : rig.poses)
        {
            // The output is shared by all the poses, so it is reset before each one. A pose that
            // writes nothing then shows as -1 and does not repeat the value of the pose before it.
            out->m_Values->m_FloatValues[0] = -1.0f;
            pose->ProcessAnimation(constant, input, output);
            text += std::to_string((int)out->m_Values->m_FloatValues[0]);
        }
        DestroyPlayableRecord(out, allocator);
        return text;
    }

    std::vector<int> m_Objects;
};

TEST_F(AnimatorControllerPlayableTest, ItBuildsOneStateMachineMixerALayerWithTwoStateMixersAndAPoseOverPausedClipNodes)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ASSERT_TRUE(playable->IsInitialized());
    EXPECT_EQ(Playable::kCannotChangeInputs | Playable::kCannotSetWeights, playable->GetCapabilityFlags());
    ASSERT_EQ(1, playable->GetInputCount());
    Playable* layerMixer = playable->GetInput(0);
    ASSERT_NE(nullptr, dynamic_cast<AnimationLayerMixerPlayable*>(layerMixer));
    ASSERT_EQ(2, layerMixer->GetInputCount());
    for (int l = 0; l < 2; ++l)
    {
        Playable* machineMixer = layerMixer->GetInput(l);
        ASSERT_NE(nullptr, dynamic_cast<AnimationMixerPlayable*>(machineMixer)) << l;
        EXPECT_EQ(7u, machineMixer->GetCapabilityFlags());
        // Building the graph must not leave the changed mark behind on a mixer.
        EXPECT_FALSE(static_cast<AnimationPlayable*>(machineMixer)->IsTopologyChanged());
        ASSERT_EQ(3, machineMixer->GetInputCount());
        // Port 0, the side of the current state, has the full weight before the first update.
        EXPECT_EQ(1.0f, machineMixer->GetInputWeight(0));
        EXPECT_EQ(0.0f, machineMixer->GetInputWeight(1));
        EXPECT_NE(nullptr, dynamic_cast<AnimationPosePlayable*>(machineMixer->GetInput(2)));
        for (int side = 0; side < 2; ++side)
        {
            Playable* stateMixer = machineMixer->GetInput(side);
            // One clip node per motion the largest tree blends (one leaf here), then the pose.
            ASSERT_EQ(2, stateMixer->GetInputCount());
            AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(stateMixer->GetInput(0));
            ASSERT_NE(nullptr, clip);
            EXPECT_EQ(kPlayStatePaused, clip->GetPlayState());
            EXPECT_EQ(7u, clip->GetCapabilityFlags());
            EXPECT_NE(nullptr, dynamic_cast<AnimationPosePlayable*>(stateMixer->GetInput(1)));
        }
        EXPECT_EQ(machineMixer, playable->GetStateMachineMixer(l));
    }

    // A controller that lost its constant leaves the playable without records or sub-graph (the
    // old nodes go at the next stage); a new constant rebuilds both.
    controller->ClearAsset();
    LogCapture log;
    playable->SyncControllerConstant();
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_EQ(nullptr, playable->GetInput(0));
    EXPECT_EQ(1u, LogCapture::Count("The Animator Controller (Walker) you have used is not valid. Animations will not play"));
    // A second Fill resets the allocator and builds new records and clips. The last check
    // therefore requires the node's memory to point at the controller's present constant.
    Fill(*controller);
    playable->SyncControllerConstant();
    ASSERT_TRUE(playable->IsInitialized());
    EXPECT_EQ(1, playable->GetInputCount());
    EXPECT_NE(nullptr, dynamic_cast<AnimationLayerMixerPlayable*>(playable->GetInput(0)));
    EXPECT_EQ(controller->GetAsset(true), playable->GetMemory().constant);
}

TEST_F(AnimatorControllerPlayableTest, ATriggerATransitionUsedIsSpentAndAnUnusedOneStaysSet)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    const uint32_t go = ControllerNameHash("Go"), unused = ControllerNameHash("Unused");
    EXPECT_EQ(kParameterMatchType, playable->SetTrigger(go));
    EXPECT_EQ(kParameterMatchType, playable->SetTrigger(unused));
    // Two updates are needed. In the frame where a transition fires the weights are still 1 and 0,
    // as the weight table of a later test shows, and they move with the next one. The weight
    // checks below want a value strictly between 0 and 1.
    playable->UpdateGraph(0.1f); // the transition fires
    playable->UpdateGraph(0.1f); // and runs

    // Starts as true so that the false expected for the spent trigger has to be written by the
    // call.
    bool value = true;
    EXPECT_EQ(kParameterMatchType, playable->GetBool(go, value));
    EXPECT_FALSE(value);
    EXPECT_EQ(kParameterMatchType, playable->GetBool(unused, value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(playable->IsInTransition(0));

    AnimatorStateInfo next = {};
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kNextState, next));
    EXPECT_EQ((int32_t)ControllerNameHash("Run"), next.nameHash);
    EXPECT_EQ((int32_t)ControllerNameHash("Base.Run"), next.fullPathHash);
    EXPECT_EQ((int32_t)ControllerNameHash("Tag"), next.tagHash);
    EXPECT_EQ(1, next.loop);
    AnimatorTransitionInfo transition = {};
    ASSERT_TRUE(playable->GetAnimatorTransitionInfo(0, transition));
    EXPECT_EQ((int32_t)ControllerNameHash("Idle -> Run"), transition.fullPathHash);
    EXPECT_EQ((int32_t)ControllerNameHash("User"), transition.userNameHash);
    EXPECT_EQ((int32_t)ControllerNameHash("ToRun"), transition.nameHash);
    EXPECT_EQ(0, transition.anyState);
    EXPECT_STREQ("Idle", playable->GetAnimatorStateName(0, true).c_str());
    EXPECT_STREQ("Run", playable->GetAnimatorStateName(0, false).c_str());

    // The current state plays clip 0 through port 0, the next clip 1 through port 1, each weighed
    // by its side's share of the state-machine mixer.
    std::vector<AnimatorClipInfo> current, upcoming;
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, true, current));
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, false, upcoming));
    ASSERT_EQ(1u, current.size());
    ASSERT_EQ(1u, upcoming.size());
    const std::vector<PPtr<AnimationClip> >& clips = controller->GetAnimationClips();
    EXPECT_EQ(clips[0].GetInstanceID(), current[0].clipInstanceID);
    EXPECT_EQ(clips[1].GetInstanceID(), upcoming[0].clipInstanceID);
    const float first = playable->GetStateMachineMixer(0)->GetInputWeight(0);
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    // Each state plays a single clip at full weight, so the clip's reported weight equals the
    // weight of its side, and the two sides add up to 1.
    EXPECT_FLOAT_EQ(first, current[0].weight);
    EXPECT_FLOAT_EQ(1.0f - first, upcoming[0].weight);
}

TEST_F(AnimatorControllerPlayableTest, ParametersAnswerWithTheirResultCodes)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    AnimatorControllerPlayable* none = NewPlayable(nullptr);
    const uint32_t speed = ControllerNameHash("Speed"), count = ControllerNameHash("Count"), flag = ControllerNameHash("Flag"),
                   go = ControllerNameHash("Go"), missing = ControllerNameHash("Missing");
    float f = -1.0f;
    int i = -1;
    bool b = true;
    struct Case
    {
        const char* what;
        int result;
        int expected;
    };
    // The calls run while the table is being built, from top to bottom, and some leave values that
    // are read after it. Triggering the bool sets "Flag" to true, and the last read into f, by the
    // node without a controller, replaces the 1.5 read in the first row.
    const Case cases[] = {
        {"get float", playable->GetFloat(speed, f), kParameterMatchType},
        {"get int", playable->GetInteger(count, i), kParameterMatchType},
        {"set float on an int", playable->SetFloat(count, 2.0f), kParameterMismatchType},
        {"set int on a bool", playable->SetInteger(flag, 2), kParameterMismatchType},
        {"get bool of a float", playable->GetBool(speed, b), kParameterMismatchType},
        {"set bool on a trigger", playable->SetBool(go, true), kParameterMatchType},
        {"reset a trigger", playable->ResetTrigger(go), kParameterMatchType},
        {"trigger a bool", playable->SetTrigger(flag), kParameterMatchType},
        {"missing", playable->SetFloat(missing, 1.0f), kParameterDoesNotExist},
        {"missing curve query", playable->ParameterControlledByCurve(missing), kParameterDoesNotExist},
        {"curve query", playable->ParameterControlledByCurve(speed), kParameterMatchType},
        {"no controller", none->GetFloat(speed, f), kAnimatorNotInitialized},
        {"no controller trigger", none->SetTrigger(go), kAnimatorNotInitialized},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.what;
    EXPECT_EQ(0.0f, f); // the uninitialised get leaves 0
    EXPECT_EQ(4, i);
    // The value is true because the "trigger a bool" row above set it.
    EXPECT_TRUE(playable->GetBool(flag, b) == kParameterMatchType && b);
    EXPECT_TRUE(playable->HasParameter(speed));
    EXPECT_FALSE(playable->HasParameter(missing));
    EXPECT_FALSE(none->HasParameter(speed));

    const std::vector<AnimatorControllerParameter> parameters = playable->GetParameters();
    ASSERT_EQ(6u, parameters.size());
    EXPECT_STREQ("Speed", parameters[2].m_Name.c_str());
    EXPECT_EQ(AnimatorControllerParameterTypeFloat, parameters[2].m_Type);
    EXPECT_EQ(1.5f, parameters[2].m_DefaultFloat);
    EXPECT_EQ(4, parameters[4].m_DefaultInt);
    // Fill gives "Flag" no default, so the true seen here is the value the rows above stored in
    // the node.
    EXPECT_TRUE(parameters[5].m_DefaultBool);
    EXPECT_TRUE(none->GetParameters().empty());

    LogCapture log;
    // The result codes combine as bits: a code with two of them set must log both warnings. The
    // call after it has no name to print and uses the hash in its place.
    playable->ValidateParameterString(kParameterMismatchType | kParameterIsControlledByCurve, "Speed");
    playable->ValidateParameterID(kParameterDoesNotExist, 77);
    EXPECT_EQ(1u, LogCapture::Count("Parameter type 'Speed' does not match."));
    EXPECT_EQ(1u, LogCapture::Count("Parameter 'Speed' is controlled by a curve."));
    EXPECT_EQ(1u, LogCapture::Count("Parameter 'Hash 77' does not exist."));
}

TEST_F(AnimatorControllerPlayableTest, AFloatACurveDrivesRefusesSetsAndTakesTheValueTheAnimationPassWrote)
{
    CurveDrivenController* controller = NewController<CurveDrivenController>("Driven");
    Fill(*controller);
    controller->DriveByCurve(2); // "Speed"
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    const uint32_t speed = ControllerNameHash("Speed"), blend = ControllerNameHash("Blend");
    // A driven parameter refuses the set and keeps its value, so the read below still answers 1.5.
    // "Blend", a float that no curve drives, accepts the same value.
    EXPECT_EQ(kParameterIsControlledByCurve, playable->SetFloat(speed, 3.0f));
    EXPECT_EQ(kParameterIsControlledByCurve, playable->ParameterControlledByCurve(speed));
    float value = 0.0f;
    EXPECT_EQ(kParameterMatchType, playable->GetFloat(speed, value));
    EXPECT_EQ(1.5f, value);
    EXPECT_EQ(kParameterMatchType, playable->SetFloat(blend, 3.0f));
    EXPECT_EQ(kParameterMatchType, playable->ParameterControlledByCurve(blend));

    // The pass's value 0 of the set's layout reaches the driven parameter (no clip animates it
    // here: the pass leaves it at its default).
    memory::ChainedAllocator allocator(1 << 14);
    // The layout, the defaults and the node state of this pass all come from a local allocator,
    // apart from the controller's own memory. It is reset at the end of the test, after the last
    // use of them.
    allocator.Reserve(8192);
    const uint32_t types[] = {kValueFloat};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 1, allocator);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    defaults->m_FloatValues[0] = 9.0f;
    AnimationPlayableEvaluationConstant constant;
    constant.valueConstant = layout;
    constant.defaultValues = defaults;
    AnimationNodeState* state = CreatePlayableNodeState(constant, allocator);
    state->m_Values->m_FloatValues[0] = 9.0f;
    AnimationPlayableEvaluationInput input;
    AnimationPlayableEvaluationOutput output;
    output.nodeState = state;
    // The pass takes value 0 of this state, 9, into "Speed". It arrives even though SetFloat was
    // refused on the same parameter.
    playable->ProcessAnimation(constant, input, output);
    ASSERT_EQ(kParameterMatchType, playable->GetFloat(speed, value));
    EXPECT_EQ(9.0f, value);
    allocator.Reset();
}

TEST_F(AnimatorControllerPlayableTest, AControllerWithoutAConstantIsNotValidAndEveryQueryAnswersUninitialised)
{
    AnimatorController* controller = NewController("Empty");
    // The capture begins before the node is made, because the warning is already logged when the
    // controller is given to the node.
    LogCapture log;
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    EXPECT_EQ(1u, LogCapture::Count("The Animator Controller (Empty) you have used is not valid. Animations will not play"));
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_EQ(0, playable->GetInputCount());
    float value = 1.0f;
    EXPECT_EQ(kAnimatorNotInitialized, playable->GetFloat(ControllerNameHash("Speed"), value));
    EXPECT_EQ(kAnimatorNotInitialized, playable->SetBool(ControllerNameHash("Flag"), true));
    EXPECT_EQ(0, playable->GetLayerCount());
    // Without a constant, layer 0 still reports the full weight and the other layer reports 0.
    EXPECT_EQ(1.0f, playable->GetLayerWeight(0));
    EXPECT_EQ(0.0f, playable->GetLayerWeight(1));
    EXPECT_EQ(-1, playable->GetLayerIndex("Base"));
    AnimatorStateInfo info = {};
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, info));
    std::vector<AnimatorClipInfo> clips;
    EXPECT_FALSE(playable->GetAnimatorClipInfo(0, true, clips));
    // With no state machine to receive it, the request must pass without effect, and so must the
    // update that follows.
    playable->GotoState(0, ControllerNameHash("Idle"), 0.0f, 0.0f, 0.0f);
    playable->UpdateGraph(0.1f);
    // Uninitialised queries say nothing more.
    EXPECT_EQ(0u, LogCapture::Count("Invalid Layer Index"));
}

TEST_F(AnimatorControllerPlayableTest, LayersAreNamedWeighedAndFoundByTheHashOfTheirNamesFirst128Bytes)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    EXPECT_EQ(2, playable->GetLayerCount());
    EXPECT_STREQ("Base", playable->GetLayerName(0).c_str());
    EXPECT_EQ(0, playable->GetLayerIndex("Base"));
    EXPECT_EQ(1, playable->GetLayerIndex(kLongLayerName));
    const std::string head(kLongLayerName, 128);
    // The tail differs after byte 128, so the hash and the layer are the same. Cut at 127 bytes
    // the hash is another one and no layer is found.
    EXPECT_EQ(1, playable->GetLayerIndex((head + " and a different tail").c_str()));
    EXPECT_EQ(1, playable->GetLayerIndex(head.c_str()));
    EXPECT_EQ(-1, playable->GetLayerIndex(head.substr(0, 127).c_str()));

    EXPECT_EQ(1.0f, playable->GetLayerWeight(0));
    EXPECT_EQ(0.5f, playable->GetLayerWeight(1));
    playable->SetLayerWeight(1, 0.8f);
    EXPECT_EQ(0.8f, playable->GetLayerWeight(1));

    // The layer mixer takes layer 0 whole, layer 1 at its weight times its motion set's share,
    // additive as the layer says.
    playable->UpdateGraph(0.1f);
    AnimationLayerMixerPlayable* layerMixer = static_cast<AnimationLayerMixerPlayable*>(playable->GetInput(0));
    EXPECT_EQ(1.0f, layerMixer->GetInputWeight(0));
    // The layer's weight of 0.8 times a motion set share of 1 gives 0.8 at the mixer's port.
    EXPECT_FLOAT_EQ(0.8f, layerMixer->GetInputWeight(1));
    EXPECT_FALSE(layerMixer->GetParameters(0).additive);
    EXPECT_TRUE(layerMixer->GetParameters(1).additive);

    LogCapture log;
    // Each wrong query uses another index, so that each warning can be counted apart from the
    // others. With two layers, 2 is the first index past the end.
    EXPECT_EQ(0.0f, playable->GetLayerWeight(5));
    EXPECT_STREQ("", playable->GetLayerName(-2).c_str());
    EXPECT_FALSE(playable->IsInTransition(2));
    EXPECT_EQ(1u, LogCapture::Count("Invalid Layer Index '5'"));
    EXPECT_EQ(1u, LogCapture::Count("Invalid Layer Index '-2'"));
    EXPECT_EQ(1u, LogCapture::Count("Invalid Layer Index '2'"));
}

TEST_F(AnimatorControllerPlayableTest, GoToStateRequestsAreValidatedAndTheStateMachineTakesThem)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    const uint32_t idle = ControllerNameHash("Idle"), run = ControllerNameHash("Run");
    EXPECT_TRUE(playable->HasState(0, run));
    // The state is found by its short name and by its full path, which have different hashes.
    EXPECT_TRUE(playable->HasState(0, ControllerNameHash("Base.Run")));
    EXPECT_FALSE(playable->HasState(0, ControllerNameHash("Swim")));
    int layer = -1, state = -1;
    // Finds a state when no layer is given: "Run" is state 1 of layer 0. Both results start at -1,
    // so the expected values have to be written by the call.
    EXPECT_TRUE(GetLayerAndStateIndex(playable->GetMemory().constant, run, layer, state));
    EXPECT_EQ(0, layer);
    EXPECT_EQ(1, state);

    // Minus infinity as a time means that none was asked for. A request for the state already
    // playing is then dropped, while a request for another state starts it at 0.
    const float keep = -std::numeric_limits<float>::infinity();
    struct Case
    {
        int layer;
        uint32_t id;
        float time;
        bool requested;
        std::vector<const char*> warnings;
    };
    // The second row logs twice: the name is not found in any layer, and the layer then remains
    // -1, which is not valid. The synchronised layer is refused because it has no machine of its
    // own to send anywhere.
    const Case cases[] = {
        {-1, 0, 0.0f, true, {}},
        {-1, ControllerNameHash("Swim"), 0.0f, false, {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"}},
        {1, run, 0.0f, false, {"Calling Animator.GotoState on Synchronize layer"}},
        {3, run, 0.0f, false, {"Invalid Layer Index '3'"}},
        {0, idle, keep, false, {}}, // already the current state: nothing to do
        {0, run, keep, true, {}},
    };
    for (const Case& c : cases)
    {
        // No update runs between the rows to use up a request, so the flag is lowered by hand.
        // Otherwise an accepted request would make the following rows look accepted too.
        playable->GetStateMachineMemory(0)->m_ActiveGotoState = false;
        LogCapture log;
        playable->GotoState(c.layer, c.id, c.time, 0.0f, 0.0f);
        EXPECT_EQ(c.requested, playable->GetStateMachineMemory(0)->m_ActiveGotoState) << c.layer << " " << c.id;
        for (const char* warning : c.warnings)
            EXPECT_EQ(1u, LogCapture::Count(warning)) << warning;
    }
    // Left by the last row, which asked for "Run" without a time: the stored time is 0, not minus
    // infinity.
    EXPECT_EQ(0.0f, playable->GetMemory().input->gotoStateInfos[0].m_NormalizedTime);

    playable->GotoStateInFixedTime(0, run, 0.3f, 0.0f, 0.0f);
    const GotoStateInfo& request = playable->GetMemory().input->gotoStateInfos[0];
    // The fixed-time form keeps the 0.3 as a time offset and marks the request as fixed, without
    // turning it into a normalised time at this point.
    EXPECT_TRUE(request.m_FixedDuration);
    EXPECT_EQ(0.3f, request.m_TimeOffset);
    playable->UpdateGraph(0.1f);
    playable->UpdateGraph(0.1f);
    AnimatorStateInfo current = {};
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, current));
    EXPECT_EQ((int32_t)run, current.nameHash);
}

TEST_F(AnimatorControllerPlayableTest, ARecordedMemoryReplacesTheNodesOwnAndHoldsTheFrameUntilForced)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* recorded = NewPlayable(controller);
    AnimatorControllerPlayable* player = NewPlayable(controller);
    const uint32_t speed = ControllerNameHash("Speed");
    // The two nodes now differ in one parameter: 4 in the recorded node and 1.5, the default, in
    // the player. The reads below can then tell whose memory the player uses.
    ASSERT_EQ(kParameterMatchType, recorded->SetFloat(speed, 4.0f));
    memory::TrelimAllocator allocator(kMemAnimation);

    player->PrepareForPlayback(allocator);
    EXPECT_NE(0u, player->GetMemory().blobSize);
    float value = 0.0f;
    ASSERT_EQ(kParameterMatchType, player->GetFloat(speed, value));
    EXPECT_EQ(1.5f, value);
    player->SetRecorderData(recorded->GetRecorderData(), allocator);
    ASSERT_EQ(kParameterMatchType, player->GetFloat(speed, value));
    EXPECT_EQ(4.0f, value);
    ASSERT_TRUE(player->GetRecorderData()->m_InPlayback);
    // The playback mark is set on the player and not on the node that was the source, so the two
    // do not share one record.
    EXPECT_FALSE(recorded->GetRecorderData()->m_InPlayback);

    // A played-back frame is not advanced unless forced.
    FrameData frame;
    frame.time = 0.5;
    frame.lastTime = 0.25;
    // The evaluation mark stays 0 when a played-back frame is prepared in the usual way, becomes 1
    // when it is forced, and goes to 2 when the first-evaluation flag is cleared.
    player->PrepareFrame(frame, nullptr);
    EXPECT_EQ(0, player->GetRecorderData()->m_FirstEval);
    player->PrepareFrame(frame, nullptr, true);
    EXPECT_EQ(1, player->GetRecorderData()->m_FirstEval);
    player->ClearFirstEvaluationFlag();
    EXPECT_EQ(2, player->GetRecorderData()->m_FirstEval);
}

// A finished transition swaps the two state mixers between the state-machine mixer's ports: from
// then on the state machine must weigh, time and message the mixer now at the current port (the
// next state's), not the one it found there before the swap.
TEST_F(AnimatorControllerPlayableTest, AfterATransitionEndsTheStateMachineDrivesTheMixerNowAtTheCurrentPort)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ASSERT_EQ(kParameterMatchType, playable->SetTrigger(ControllerNameHash("Go")));
    playable->UpdateGraph(0.1f); // fires
    ASSERT_TRUE(playable->IsInTransition(0));
    int frames = 0;
    // The limit of 100 frames turns a transition that never ends into a failed check instead of an
    // endless loop.
    while (playable->IsInTransition(0) && frames++ < 100)
        playable->UpdateGraph(0.1f);
    ASSERT_FALSE(playable->IsInTransition(0));
    EXPECT_STREQ("Run", playable->GetAnimatorStateName(0, true).c_str());

    const AnimationClip* run = controller->GetAnimationClips()[1];
    // Starts below any time the state can report, so the first comparison in the loop passes and
    // the later ones require the time to grow.
    float lastTime = -1.0f;
    // Frames after the swap (the first one cleans up after the transition).
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        playable->UpdateGraph(0.1f);
        // The mixers and clips are fetched again in every frame, as the test is about which node
        // stands at each port now.
        AnimationMixerPlayable* machine = playable->GetStateMachineMixer(0);
        ASSERT_NE(nullptr, machine);
        EXPECT_FLOAT_EQ(1.0f, machine->GetInputWeight(0));
        EXPECT_FLOAT_EQ(0.0f, machine->GetInputWeight(1));
        Playable* current = machine->GetInput(0);
        ASSERT_NE(nullptr, current);
        ASSERT_GE(current->GetInputCount(), 1);
        AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(current->GetInput(0));
        ASSERT_NE(nullptr, clip);
        // Port 0 must hold the mixer that plays "Run", clip 1. It stood at port 1 while the
        // transition ran.
        EXPECT_EQ(run, clip->GetClip());
        EXPECT_FLOAT_EQ(1.0f, current->GetInputWeight(0));
        // The state runs on (it is not started again each frame) and the former state's mixer, now at
        // the next port, keeps no weight and no clip.
        AnimatorStateInfo state = {};
        ASSERT_TRUE(playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, state));
        // A state started anew in each frame would report the same time again and fail here.
        EXPECT_GT(state.normalizedTime, lastTime);
        lastTime = state.normalizedTime;
        Playable* former = machine->GetInput(1);
        ASSERT_NE(nullptr, former);
        ASSERT_GE(former->GetInputCount(), 1);
        EXPECT_FLOAT_EQ(0.0f, former->GetInputWeight(0));
        AnimationClipPlayable* formerClip = dynamic_cast<AnimationClipPlayable*>(former->GetInput(0));
        ASSERT_NE(nullptr, formerClip);
        EXPECT_EQ(nullptr, formerClip->GetClip());
        std::vector<AnimatorClipInfo> clips;
        ASSERT_TRUE(playable->GetAnimatorClipInfo(0, true, clips));
        ASSERT_EQ(1u, clips.size());
        EXPECT_EQ(run->GetInstanceID(), clips[0].clipInstanceID);
        EXPECT_FLOAT_EQ(1.0f, clips[0].weight);
    }
}

// The paused clip nodes keep only what the state machine tells them: each frame clears every clip
// of both sides, in both layers, before the weighted ones hear enter, update or exit, so a message
// lasts one frame. Per frame: the clip under each layer's port 0 and port 1 ("-" for none, the
// message otherwise).
TEST_F(AnimatorControllerPlayableTest, EveryClipNodeHearsTheFramesMessageAndNoneTheFrameAfter)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    // Lists layer 0's ports 0 and 1, then layer 1's. Any missing node on the way to a clip gives
    // "-", so a broken graph shows as a text difference and not as a crash.
    auto messages = [&]() {
        std::string line;
        for (int l = 0; l < 2; ++l)
            for (int port = 0; port < 2; ++port)
            {
                AnimationMixerPlayable* machine = playable->GetStateMachineMixer(l);
                Playable* state = machine != nullptr ? machine->GetInput(port) : nullptr;
                AnimationClipPlayable* clip =
                    state != nullptr && state->GetInputCount() > 0 ? dynamic_cast<AnimationClipPlayable*>(state->GetInput(0)) : nullptr;
                line += (line.empty() ? "" : " ") + (clip != nullptr ? std::to_string(clip->GetStateMachineMessage()) : std::string("-"));
            }
        return line;
    };
    struct Frame
    {
        bool go;
        const char* expected;
    };
    // An idle port reads 128. In the third row the trigger fires and the clip at port 1 reads 25
    // for that one frame, then 28 like the current one. In the sixth row the former state, still
    // at port 0, reads 26; the ports are swapped by the next frame, where port 0 reads 28 and port
    // 1 is idle again.
    const Frame frames[] = {
        {false, "28 128 28 128"}, {false, "28 128 28 128"}, {true, "28 25 28 25"}, {false, "28 28 28 28"}, {false, "28 28 28 28"},
        // The transition ends: the former state hears exit, then (at port 1 now) none.
        {false, "26 28 26 28"}, {false, "28 128 28 128"}, {false, "28 128 28 128"},
    };
    for (size_t f = 0; f < sizeof(frames) / sizeof(frames[0]); ++f)
    {
        if (frames[f].go)
        {
            // The trigger is set before the update, so that the transition fires within the same
            // frame.
            ASSERT_EQ(kParameterMatchType, playable->SetTrigger(ControllerNameHash("Go")));
        }
        playable->UpdateGraph(0.1f);
        EXPECT_EQ(frames[f].expected, messages()) << "frame " << f;
    }
}

TEST_F(AnimatorControllerPlayableTest, TheControllerGoesWhileTheNodePlaysAndTheNodeReadsNoneFromThenOn)
{
    AnimatorController* first = NewController("Walker");
    Fill(*first);
    AnimatorController* second = NewController("Runner");
    Fill(*second);
    AnimatorControllerPlayable* playable = NewPlayable(first);
    ASSERT_TRUE(playable->IsInitialized());
    FrameData frame;
    // The two times put the frames 0.1 apart, the step the other tests use with UpdateGraph.
    frame.time = 0.1;
    frame.lastTime = 0.0;
    // Frames read the controller several times over: each read after the first is the held one.
    playable->PrepareFrame(frame, nullptr);
    playable->PrepareFrame(frame, nullptr);
    EXPECT_EQ(first, playable->GetAnimatorController());

    // Another object going changes nothing for this node.
    DestroySingleObject(NewClip("Unrelated"));
    EXPECT_EQ(first, playable->GetAnimatorController());
    EXPECT_TRUE(playable->IsInitialized());

    // The node's own controller going: the next reads and the frame answer none.
    DestroySingleObject(first);
    // The getters answer null straight after the destruction, without a frame in between. The
    // records are dropped by the PrepareFrame below, after which the node is no longer
    // initialised.
    EXPECT_EQ(nullptr, playable->GetAnimatorController());
    EXPECT_EQ(nullptr, playable->GetAsset());
    playable->PrepareFrame(frame, nullptr);
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_EQ(0, playable->GetLayerCount());

    // A controller given afterwards is read, and held, anew.
    playable->SetAnimatorController(second);
    // Holding the first controller, and then losing it, must not stop the node from reading a new
    // one.
    EXPECT_EQ(second, playable->GetAnimatorController());
    playable->PrepareFrame(frame, nullptr);
    EXPECT_TRUE(playable->IsInitialized());
    EXPECT_EQ(2, playable->GetLayerCount());
    DestroySingleObject(second);
    EXPECT_EQ(nullptr, playable->GetAnimatorController());
}

// Logs its name, the layer whose kept state it was handed and which layers' humanoid masks were set
// by then; may run a change of the graph once, then walks its inputs as the base class does.
class LayerStateProbe : public AnimationPlayable
{
public:
    // The log is held by reference and belongs to the rig, so walks over the probe must take place
    // while that rig exists and stays where it is.
    LayerStateProbe(std::string& log, const char* name, AnimationLayerMixerPlayable* layers) : m_Log(log), m_Name(name), m_Layers(layers) {}
    // The handed state is recognised by its address, by comparing it with the kept state of each
    // layer. A null state is logged as "none", and one that belongs to no layer as "?".
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationNodeState* state) override
    {
        std::string layer = state == nullptr ? "none" : "?";
        for (int i = 0; i < m_Layers->GetLayerParameterCount(); ++i)
            if (state != nullptr && state == m_Layers->GetLayerNodeState(i))
                layer = std::to_string(i);
        m_Log += m_Name + "@" + layer + " masks:";
        for (int i = 0; i < m_Layers->GetLayerParameterCount(); ++i)
            m_Log += m_Layers->GetParameters(i).humanoidMask != nullptr ? "1" : "0";
        m_Log += " ";
        if (m_OnPreProcess)
        {
            std::function<void()> run;
            // The function is moved out before it runs, so the change happens once and later walks
            // are plain ones. It runs before the base class walks the inputs, so a node connected
            // below this probe is still reached in the same walk.
            run.swap(m_OnPreProcess);
            run();
        }
        AnimationPlayable::PreProcessAnimation(constant, state);
    }
    std::function<void()> m_OnPreProcess;

private:
    std::string& m_Log;
    std::string m_Name;
    AnimationLayerMixerPlayable* m_Layers;
};

// The controller's sub-graph, allocated, with a probe in each layer and every pose asked to copy.
struct ProbedController
{
    AnimatorControllerPlayable* playable;
    AnimationLayerMixerPlayable* layers;
    Playable* machines[2];
    LayerStateProbe* probes[2];
    LayerStateProbe* spare;
    std::vector<AnimationPosePlayable*> poses;
    std::string log;

    // Puts the rig in a known state before a walk. All the poses ask for a copy and all the masks
    // are null, so whatever differs afterwards was done by that walk.
    void Arm()
    {
        log.clear();
        for (AnimationPosePlayable* pose : poses)
            pose->m_MustCopy = true;
        for (int i = 0; i < layers->GetLayerParameterCount(); ++i)
            layers->GetParameters(i).humanoidMask = nullptr;
    }
    // What the walk left: the log, the poses still waiting to copy and the masks set.
    std::string Outcome() const
    {
        // The log part shows what was seen during the walk, the rest what it left behind. In
        // "waiting" a 1 is a pose that was not reached or could not copy.
        std::string outcome = log + "| waiting:";
        for (AnimationPosePlayable* pose : poses)
            outcome += pose->m_MustCopy ? "1" : "0";
        outcome += " masks:";
        for (int i = 0; i < layers->GetLayerParameterCount(); ++i)
            outcome += layers->GetParameters(i).humanoidMask != nullptr ? "1" : "0";
        return outcome;
    }
};

// The pre-process over the Animator's kept walk order hands each layer's nodes that layer's kept
// state, copies the requested poses and sets each layer's humanoid mask after its subtree, as the
// controller's own walk does, also when a node's own work rewires the graph in the middle.
TEST_F(AnimatorControllerPlayableTest, APlannedPreProcessHandsEachLayerItsStateAsTheControllersOwnWalk)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    memory::ChainedAllocator layoutAllocator(memory::kConstantBlockSize);
    layoutAllocator.Reserve(1024);
    const uint32_t types[] = {kValueFloat};
    AnimationPlayableEvaluationConstant constant;
    constant.valueConstant = CreateValueArrayConstant(types, 1, layoutAllocator);

    // Works on the rig in place, because the probes keep a reference to its log.
    const auto make = [&](ProbedController& rig) {
        rig.playable = NewPlayable(controller);
        ASSERT_TRUE(rig.playable->IsInitialized());
        rig.layers = static_cast<AnimationLayerMixerPlayable*>(rig.playable->GetInput(0));
        ASSERT_EQ(2, rig.layers->GetInputCount());
        const char* names[] = {"p0", "p1"};
        for (int l = 0; l < 2; ++l)
        {
            rig.machines[l] = rig.layers->GetInput(l);
            rig.poses.push_back(static_cast<AnimationPosePlayable*>(rig.machines[l]->GetInput(2)));
            for (int side = 0; side < 2; ++side)
                rig.poses.push_back(static_cast<AnimationPosePlayable*>(rig.machines[l]->GetInput(side)->GetInput(1)));
            rig.probes[l] = OSTRA_NEW(LayerStateProbe, kMemDirector)(rig.log, names[l], rig.layers);
            // With -1 for the ports the probe goes behind the machine mixer's three inputs, to
            // port 3. That is the port the first case below disconnects.
            ASSERT_TRUE(Playable::Connect(rig.probes[l], rig.machines[l], -1, -1));
        }
        // The spare is left unconnected, for the cases that add a node in the middle of a walk.
        rig.spare = OSTRA_NEW(LayerStateProbe, kMemDirector)(rig.log, "spare", rig.layers);
        rig.playable->AnimationPlayableAllocateRecursive(constant);
        ASSERT_NE(nullptr, rig.layers->GetLayerNodeState(1));
    };

    ProbedController recursive;
    make(recursive);
    recursive.Arm();
    recursive.playable->PreProcessAnimation(constant, nullptr);
    // Each probe gets its own layer's state. The first sees no mask and the second sees layer 0's,
    // so a layer's mask is set after that layer's subtree and before the next one. At the end no
    // pose is waiting and both masks are set.
    EXPECT_EQ("p0@0 masks:00 p1@1 masks:10 | waiting:000000 masks:11", recursive.Outcome());

    ProbedController planned;
    make(planned);
    AnimationWalkPlan plan(kMemAnimation);
    for (int walk = 0; walk < 2; ++walk)
    {
        planned.Arm();
        plan.PreProcess(planned.playable, constant);
        EXPECT_EQ(recursive.Outcome(), planned.Outcome());
    }
    // Two walks with one build: the second must use the order kept from the first.
    EXPECT_EQ(1u, plan.GetBuildCount());

    struct MidWalkCase
    {
        const char* name;
        void (*change)(ProbedController&);
    };
    // Each change is made while the first probe is being visited. The changes touch what is still
    // ahead in the walk, below the node itself, in its own layer or in the later one, and the kept
    // order does not know of them yet.
    const MidWalkCase cases[] = {
        {"a later layer's probe disconnected", [](ProbedController& r) { Playable::Disconnect(r.machines[1], 3); }},
        {"a probe added to the same layer", [](ProbedController& r) { Playable::Connect(r.spare, r.machines[0], -1, -1); }},
        {"a probe added below the node itself", [](ProbedController& r) { Playable::Connect(r.spare, r.probes[0], -1, -1); }},
        {"a probe added to the later layer", [](ProbedController& r) { Playable::Connect(r.spare, r.machines[1], -1, -1); }},
        {"the later layer disconnected", [](ProbedController& r) { Playable::Disconnect(r.layers, 1); }},
    };
    for (const MidWalkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbedController expected;
        make(expected);
        expected.Arm();
        // The controller's own walk makes the same change at the same node, and its outcome is
        // what the planned walk must match.
        expected.probes[0]->m_OnPreProcess = [&] { c.change(expected); };
        expected.playable->PreProcessAnimation(constant, nullptr);
        // Makes sure the change is visible in the outcome. If it were not, the comparison below
        // would also pass with a walk that ignored it.
        EXPECT_NE(recursive.Outcome(), expected.Outcome());

        ProbedController rig;
        make(rig);
        AnimationWalkPlan kept(kMemAnimation);
        rig.Arm();
        // The first walk builds the order without any change. The change then comes in the middle
        // of the second walk, when an order for the old graph is already in use.
        kept.PreProcess(rig.playable, constant);
        rig.Arm();
        rig.probes[0]->m_OnPreProcess = [&] { c.change(rig); };
        kept.PreProcess(rig.playable, constant);
        EXPECT_EQ(expected.Outcome(), rig.Outcome());
        // The walk that met the change had to finish correctly without a second build.
        EXPECT_EQ(1u, kept.GetBuildCount());
    }
}

// Every weight of the sub-graph, depth first from the layer mixer, as exact text ("-0" apart from
// "0"); nodes without inputs print nothing.
void AppendWeights(const Playable& node, std::string& out, int depth)
{
    // The depth limit ends the recursion even if a wrong connection made the graph circular.
    if (node.GetInputCount() == 0 || depth > 8)
        return;
    out += "[";
    for (int i = 0; i < node.GetInputCount(); ++i)
    {
        char text[32];
        // Nine significant digits are enough to tell any two float values apart, so equal text
        // means equal weights.
        snprintf(text, sizeof(text), "%s%.9g", i == 0 ? "" : " ", node.GetInputWeight(i));
        out += text;
    }
    out += "]";
    for (int i = 0; i < node.GetInputCount(); ++i)
        if (const Playable* input = node.GetInput(i))
            AppendWeights(*input, out, depth + 1);
}

// Layer 0 runs "Mix", a direct blend of clips 0-2 by the floats "A", "B" and "C" that writes no
// defaults (nothing weighted holds the pose), and "Solo" (clip 3), which "Go" reaches over a
// quarter of Mix's length; layer 1, additive and synchronised to layer 0's machine, its timing
// weighted, plays the same blend in Mix (its weight follows whether any leaf plays) and clip 3 in Solo.
TEST_F(AnimatorControllerPlayableTest, TheSubGraphsWeightsFollowTheBlendTreeTheTransitionAndTheLayerWeightFrameByFrame)
{
    AnimatorController* controller = NewController("Mixer");
    {
        memory::ChainedAllocator& allocator = controller->ResetAllocator();
        allocator.Reserve(1 << 16);
        AnimatorController::TOSMap names;
        const char* parameterNames[] = {"Go", "A", "B", "C"};
        const uint32_t types[] = {kValueTrigger, kValueFloat, kValueFloat, kValueFloat};
        ValueArrayConstant* layout = TestSupport::CreateParameterLayout(parameterNames, types, 4, allocator, names);
        ValueArray* defaults = CreateValueArray(layout, allocator);
        statemachine::ConditionConstant* go = statemachine::CreateConditionConstant(statemachine::kConditionModeIf, ControllerNameHash("Go"),
                                                                                    0.0f, allocator);
        statemachine::TransitionConstant* toSolo = statemachine::CreateTransitionConstant(
            &go, 1, 1, 0.25f, 0.0f, 0.9f, false, false, statemachine::kInterruptionNone, true, false, ControllerNameHash("Mix -> Solo"),
            ControllerNameHash("ToSolo"), ControllerNameHash("User"), allocator);

        // Node 0 of the tree is the blend and nodes 1 to 3 are its leaves; the leaves play clips 0
        // to 2. Each entry of the events array names the float that weighs the child at the same
        // place.
        const uint32_t children[] = {1, 2, 3};
        const uint32_t events[] = {ControllerNameHash("A"), ControllerNameHash("B"), ControllerNameHash("C")};
        // Builds a new tree on each call, as each of the two motion sets needs one of its own.
        const auto direct = [&]() {
            BlendTreeNodeConstant* nodes[4] = {CreateBlendTreeNodeConstant(3, children, events, false, allocator),
                                               CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, allocator),
                                               CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator),
                                               CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, allocator)};
            return CreateBlendTreeConstant(nodes, 4, allocator);
        };
        BlendTreeConstant* mixTrees[2] = {direct(), direct()};
        BlendTreeConstant* soloTrees[2] = {CreateBlendTreeConstant(3, allocator), CreateBlendTreeConstant(3, allocator)};
        const uint32_t mix = ControllerNameHash("Mix"), solo = ControllerNameHash("Solo");
        names[mix] = "Mix";
        names[solo] = "Solo";
        statemachine::StateConstant* states[2] = {
            statemachine::CreateStateConstant(&toSolo, 1, 1.0f, 0, false, false, false, 0, 0.0f, 0, mixTrees, 2, mix, mix,
                                              ControllerNameHash("Base.Mix"), 0, true, allocator),
            statemachine::CreateStateConstant(nullptr, 0, 1.0f, 0, false, true, false, 0, 0.0f, 0, soloTrees, 2, solo, solo,
                                              ControllerNameHash("Base.Solo"), 0, true, allocator)};
        statemachine::StateMachineConstant* machine = statemachine::CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 2, allocator);
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, allocator), CreateLayerConstant(0, 1, allocator)};
        layers[0]->m_Binding = ControllerNameHash("Base");
        layers[0]->m_DefaultWeight = 1.0f;
        layers[1]->m_Binding = ControllerNameHash("Synced");
        layers[1]->m_DefaultWeight = 0.5f;
        layers[1]->m_LayerBlendingMode = kLayerBlendingModeAdditive;
        layers[1]->m_SyncedLayerAffectsTiming = true;
        names[layers[0]->m_Binding] = "Base";
        names[layers[1]->m_Binding] = "Synced";
        ControllerConstant* constant = CreateControllerConstant(2, layers, 1, &machine, layout, defaults, 0, allocator);
        std::vector<PPtr<AnimationClip> > clips = {PPtr<AnimationClip>(NewClip("Clip0")), PPtr<AnimationClip>(NewClip("Clip1")),
                                                   PPtr<AnimationClip>(NewClip("Clip2")), PPtr<AnimationClip>(NewClip("Clip3"))};
        controller->SetAsset(constant, 1 << 16, names, clips);
    }
    AnimatorControllerPlayable* playable = NewPlayable(controller);
    ASSERT_TRUE(playable->IsInitialized());
    ASSERT_EQ(1, playable->GetInputCount());
    const Playable* layerMixer = playable->GetInput(0);
    ASSERT_NE(nullptr, layerMixer);

    // In the text the layer mixer comes first, then layer 0's machine mixer and its two state
    // mixers, then the same three for layer 1. The last port of a machine or state mixer is its
    // pose. After the brackets stand the current state, its normalised time and whether a
    // transition runs.
    struct Frame
    {
        float a, b, c, layerWeight;
        bool go;
        const char* weights;
    };
    // Leaves moving on and off (the one in the middle at 0 between two weighted ones), all off (the
    // held pose), a weight the tree clamps at 0, the transition and the frames after it, the
    // synchronised layer's weight changing and coming back.
    const Frame frames[] = {
        {1.0f, 0.0f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][1 0 0 0 0][0 0 0 0 0][1 0 0][1 0 0 0 0][0 0 0 0 0] Mix 0.100000001"},
        {1.0f, 0.0f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][1 0 0 0 0][0 0 0 0 0][1 0 0][1 0 0 0 0][0 0 0 0 0] Mix 0.200000003"},
        {0.25f, 0.0f, 0.75f, 0.5f, false,
            "[1 0.5][1 0 0][0.25 0 0.75 0 0][0 0 0 0 0][1 0 0][0.25 0 0.75 0 0][0 0 0 0 0] Mix 0.300000012"},
        {0.0f, 0.5f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][0 0.5 0 0 0][0 0 0 0 0][1 0 0][0 0.5 0 0 0][0 0 0 0 0] Mix 0.400000006"},
        {0.0f, 0.0f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][0 0 0 0 1][0 0 0 0 0][1 0 0][0 0 0 0 1][0 0 0 0 0] Mix 0.5"},
        {0.0f, 0.0f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][0 0 0 0 1][0 0 0 0 0][1 0 0][0 0 0 0 1][0 0 0 0 0] Mix 0.600000024"},
        {-1.0f, 2.0f, 3.0f, 0.25f, false,
            "[1 0.25][1 0 0][0 2 3 0 0][0 0 0 0 0][1 0 0][0 2 3 0 0][0 0 0 0 0] Mix 0.700000048"},
        {0.5f, 0.5f, 0.0f, 0.25f, true,
            "[1 0.25][1 0 0][0.5 0.5 0 0 0][1 0 0 0 0][1 0 0][0.5 0.5 0 0 0][1 0 0 0 0] Mix 0.800000072 in transition"},
        {0.5f, 0.5f, 0.0f, 0.0f, false,
            "[1 0][0.600000024 0.400000006 0][0.5 0.5 0 0 0][1 0 0 0 0][0.600000024 0.400000006 0][0.5 0.5 0 0 0][1 0 0 0 0] Mix 0.900000095 in transition"},
        {0.5f, 0.5f, 0.0f, 1.0f, false,
            "[1 1][0.199999988 0.800000012 0][0.5 0.5 0 0 0][1 0 0 0 0][0.199999988 0.800000012 0][0.5 0.5 0 0 0][1 0 0 0 0] Mix 1.00000012 in transition"},
        {0.0f, 1.0f, 0.0f, 1.0f, false,
            "[1 1][0 1 0][0 1 0 0 0][1 0 0 0 0][0 1 0][0 1 0 0 0][1 0 0 0 0] Solo 0.300000012"},
        {0.0f, 1.0f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][1 0 0 0 0][0 0 0 0 0][1 0 0][1 0 0 0 0][0 0 0 0 0] Solo 0.400000006"},
        {0.0f, 1.0f, 0.0f, 0.5f, false,
            "[1 0.5][1 0 0][1 0 0 0 0][0 0 0 0 0][1 0 0][1 0 0 0 0][0 0 0 0 0] Solo 0.5"},
    };
    // Traced through the transition: a step of 0.1 over a length of 0.25 is a share of 0.4, so
    // port 1 gets 0 in the firing frame, then 0.4 and 0.8. The next step would pass 1 and the
    // transition ends: "Solo" is current but still weighed at port 1. One frame later the mixers
    // have changed ports. Direct blend weights are not scaled to a sum of 1: -1, 2 and 3 give 0, 2
    // and 3.
    for (size_t f = 0; f < sizeof(frames) / sizeof(frames[0]); ++f)
    {
        const Frame& frame = frames[f];
        ASSERT_EQ(kParameterMatchType, playable->SetFloat(ControllerNameHash("A"), frame.a));
        ASSERT_EQ(kParameterMatchType, playable->SetFloat(ControllerNameHash("B"), frame.b));
        ASSERT_EQ(kParameterMatchType, playable->SetFloat(ControllerNameHash("C"), frame.c));
        // Set before the update, like the three floats, so that the second weight of the first
        // bracket changes in the same frame.
        playable->SetLayerWeight(1, frame.layerWeight);
        if (frame.go)
        {
            ASSERT_EQ(kParameterMatchType, playable->SetTrigger(ControllerNameHash("Go")));
        }
        playable->UpdateGraph(0.1f);
        std::string weights;
        AppendWeights(*layerMixer, weights, 0);
        AnimatorStateInfo state = {};
        ASSERT_TRUE(playable->GetAnimatorStateInfo(0, AnimatorControllerPlayable::kCurrentState, state));
        char time[64];
        // The time is compared as exact text as well, including the rounding that adding 0.1 again
        // and again builds up, such as 0.800000072 after eight steps.
        snprintf(time, sizeof(time), " %s %.9g%s", playable->GetAnimatorStateName(0, true).c_str(), state.normalizedTime,
                 playable->IsInTransition(0) ? " in transition" : "");
        EXPECT_EQ(frame.weights, weights + time) << "frame " << f;
    }
}

// A state's cycle offset parameter is clamped to [0, 1] (NaN to 0) before the leaf's own offset is
// added: the clip node gets the same bits as fminf(fmaxf(x, 0), 1) + leaf offset + 0 would give.
TEST_F(AnimatorControllerPlayableTest, AStatesCycleOffsetParameterIsClampedBeforeTheLeafsOffsetIsAdded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The values cover below, within and above the range, both zeros, both infinities, NaN and the
    // smallest positive float. With a leaf offset of 0.125, the 1.5 is clamped to 1 and gives
    // 1.125, and NaN becomes 0 and gives 0.125.
    const float offsets[] = {-1.0f, -0.0f, 0.0f, 0.25f, 1.0f, 1.5f, inf, -inf, nan, 1e-45f};
    for (const float leafOffset : {0.125f, -0.0f, 0.0f})
    {
        AnimatorController* controller = NewController("Cycler");
        {
            memory::ChainedAllocator& allocator = controller->ResetAllocator();
            allocator.Reserve(1 << 14);
            AnimatorController::TOSMap names;
            const uint32_t types[] = {kValueFloat};
            ValueArrayConstant* layout = CreateValueArrayConstant(types, 1, allocator);
            // This layout is not made by CreateParameterLayout, so the parameter's hash and its
            // entry in the name table are set by hand. SetFloat finds the parameter by that hash.
            layout->m_ValueArray[0].m_ID = ControllerNameHash("Offset");
            names[layout->m_ValueArray[0].m_ID] = "Offset";
            ValueArray* defaults = CreateValueArray(layout, allocator);
            BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(0, 1.0f, false, leafOffset, allocator);
            BlendTreeConstant* tree = CreateBlendTreeConstant(&leaf, 1, allocator);
            const uint32_t id = ControllerNameHash("Cycle");
            names[id] = "Cycle";
            // The state also has a fixed cycle offset of 0.5, which must have no effect while a
            // parameter is named: the expected value below does not contain it.
            statemachine::StateConstant* state = statemachine::CreateStateConstant(
                nullptr, 0, 1.0f, 0, false, true, false, 0, 0.5f, ControllerNameHash("Offset"), &tree, 1, id, id,
                ControllerNameHash("Base.Cycle"), 0, true, allocator);
            statemachine::StateMachineConstant* machine = statemachine::CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, allocator);
            LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
            layer->m_Binding = ControllerNameHash("Base");
            layer->m_DefaultWeight = 1.0f;
            names[layer->m_Binding] = "Base";
            ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, layout, defaults, 0, allocator);
            std::vector<PPtr<AnimationClip> > clips = {PPtr<AnimationClip>(NewClip("CycleClip"))};
            controller->SetAsset(constant, 1 << 14, names, clips);
        }
        AnimatorControllerPlayable* playable = NewPlayable(controller);
        ASSERT_TRUE(playable->IsInitialized());
        AnimationMixerPlayable* machine = playable->GetStateMachineMixer(0);
        ASSERT_NE(nullptr, machine);
        const Playable* current = machine->GetInput(0);
        ASSERT_TRUE(current != nullptr && current->GetInputCount() > 0);
        // Looked up once for all the offsets. The machine has a single state and no transition, so
        // the mixers are never swapped and this clip node stays at the current port.
        const AnimationClipPlayable* clip = dynamic_cast<const AnimationClipPlayable*>(current->GetInput(0));
        ASSERT_NE(nullptr, clip);
        for (const float offset : offsets)
        {
            ASSERT_EQ(kParameterMatchType, playable->SetFloat(ControllerNameHash("Offset"), offset));
            playable->UpdateGraph(0.1f);
            // The final + 0.0f matters for the sign of zero. A clamped zero plus a leaf offset of
            // -0 could be -0, and adding +0 turns it into +0, which has other bits.
            const float expected = fminf(fmaxf(offset, 0.0f), 1.0f) + leafOffset + 0.0f;
            uint32_t got = 0, want = 0;
            // The bits are copied out and compared as integers, because a float comparison would
            // take -0 and 0 as equal.
            memcpy(&got, &clip->m_CycleOffset, sizeof(got));
            memcpy(&want, &expected, sizeof(want));
            EXPECT_EQ(want, got) << "offset " << offset << " leaf " << leafOffset << ": " << clip->m_CycleOffset << " against " << expected;
        }
    }
}

// The controller's sub-graph of exact classes only: once a planned pre-process cleared every changed
// mark, later ones take only the poses' requested copies and set the layers' masks, while a mark set
// again between walks (a connection, refused or not, or the shape changed) is cleared as the
// controller's own walk clears it. Each walk is checked against the controller's own walk over a
// rig given the same change.
TEST_F(AnimatorControllerPlayableTest, APlannedPreProcessClearsAMarkSetAgainAndTakesEveryRequestedCopy)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    const OneFloatLayout layout;
    const AnimationPlayableEvaluationConstant& constant = layout.constant;

    // Adds to the pose rig a list of all animation nodes in the sub-graph, whose changed marks are
    // read, and a node outside the graph for the cases that need something to connect.
    struct Rig : PoseRig
    {
        std::vector<AnimationPlayable*> nodes;
        AnimationPlayable* spare = nullptr;
    };
    // A lambda cannot call itself by name, so it receives itself as the last argument. The list
    // runs depth first, and each digit after "marks:" in the outcome text belongs to the node at
    // that place.
    const auto collect = [](Playable* node, std::vector<AnimationPlayable*>& out, const auto& self) -> void {
        if (AnimationPlayable* animation = dynamic_cast<AnimationPlayable*>(node))
            out.push_back(animation);
        for (int i = 0; i < node->GetInputCount(); ++i)
            if (node->GetInput(i) != nullptr)
                self(node->GetInput(i), out, self);
    };
    const auto make = [&](Rig& rig) {
        MakePoseRig(controller, constant, rig);
        collect(rig.playable, rig.nodes, collect);
        // Created after the nodes were collected, so the spare's own mark does not appear in the
        // outcome.
        rig.spare = OSTRA_NEW(AnimationPlayable, kMemDirector)();
    };
    // The poses asked to copy (`which` bit i: pose i) and the masks cleared.
    const auto arm = [](Rig& rig, unsigned which) {
        // Sets each request to the wanted value, raising or lowering it, so requests left from an
        // earlier walk do not carry over.
        for (size_t i = 0; i < rig.poses.size(); ++i)
            rig.poses[i]->m_MustCopy = (which & (1u << i)) != 0;
        for (int i = 0; i < rig.layers->GetLayerParameterCount(); ++i)
            rig.layers->GetParameters(i).humanoidMask = nullptr;
    };
    const auto replayed = [&](const Rig& rig) { return " replays:" + ReplayedPoses(rig, constant); };
    const auto markLayers = [](Rig& rig, int walk) { MarkLayerStates(rig, walk); };
    // The marks left, the poses still waiting and the masks set.
    const auto outcome = [](const Rig& rig) {
        std::string text = "marks:";
        for (AnimationPlayable* node : rig.nodes)
            text += node->IsTopologyChanged() ? "1" : "0";
        text += " waiting:";
        for (AnimationPosePlayable* pose : rig.poses)
            text += pose->m_MustCopy ? "1" : "0";
        text += " masks:";
        for (int i = 0; i < rig.layers->GetLayerParameterCount(); ++i)
            text += rig.layers->GetParameters(i).humanoidMask != nullptr ? "1" : "0";
        return text;
    };

    struct Case
    {
        const char* name;
        void (*change)(Rig&);
        unsigned copies;
    };
    // A pose is chosen by its bit: 16 is pose 4, on the first side of layer 1, and 63 is all six.
    // The refused connections name ports that cannot be used, such as 99 or -7. They change no
    // input but still set the changed mark, which the next walk has to clear.
    const Case cases[] = {
        {"nothing changed", [](Rig&) {}, 0u},
        {"one pose asked to copy", [](Rig&) {}, 16u},
        {"every pose asked to copy", [](Rig&) {}, 63u},
        {"a refused connection on a state mixer", [](Rig& r) { r.machines[0]->GetInput(1)->SetInputConnection(r.spare, 99); }, 2u},
        {"a refused connection on a pose", [](Rig& r) { r.poses[4]->SetInputConnection(r.spare, 5); }, 0u},
        {"a refused connection on a machine mixer", [](Rig& r) { r.machines[1]->SetInputConnection(r.spare, -7); }, 8u},
        {"a port of a pose set to a node", [](Rig& r) { r.poses[0]->SetInputConnection(r.spare, -1); }, 1u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig expected;
        make(expected);
        Rig planned;
        make(planned);
        AnimationWalkPlan plan(kMemAnimation);
        // Two walks, so that the second knows every mark clear.
        for (int walk = 0; walk < 2; ++walk)
        {
            // Both rigs get the same layer values and the same requests before every walk, so any
            // difference in the outcome comes from the way of walking.
            markLayers(expected, walk);
            arm(expected, 63u);
            expected.playable->PreProcessAnimation(constant, nullptr);
            markLayers(planned, walk);
            arm(planned, 63u);
            plan.PreProcess(planned.playable, constant);
            ASSERT_EQ(outcome(expected) + replayed(expected), outcome(planned) + replayed(planned));
        }
        // Walk 1 wrote 3 for layer 0 and 4 for layer 1, and all the poses copied in it. In the
        // third walk the layers hold 5 and 6, so with pose 4 alone asked the replay would read
        // 333464.
        EXPECT_EQ(" replays:333444", replayed(planned));
        markLayers(expected, 2);
        arm(expected, c.copies);
        c.change(expected);
        markLayers(planned, 2);
        arm(planned, c.copies);
        c.change(planned);
        if (c.copies != 0u)
        {
            // Confirms that the requests are still pending before the last walk. The masks were
            // cleared just before, so a 1 found after "waiting:" is a pose's and not a mask's.
            EXPECT_NE(std::string::npos, outcome(planned).find('1', outcome(planned).find("waiting:")));
        }
        expected.playable->PreProcessAnimation(constant, nullptr);
        plan.PreProcess(planned.playable, constant);
        EXPECT_EQ(outcome(expected) + replayed(expected), outcome(planned) + replayed(planned));
        // The masks were null before this walk. Both must be set again even when there was no mark
        // to clear and no copy to take.
        EXPECT_EQ("masks:11", outcome(planned).substr(outcome(planned).size() - 8));
        // The port set above names the spare without the spare naming it back (the connection's
        // low-level half): it is emptied, so that destroying the spare leaves no port naming it.
        for (Rig* rig : {&expected, &planned})
            for (AnimationPlayable* node : rig->nodes)
                for (int i = 0; i < node->GetInputCount(); ++i)
                    if (node->GetInput(i) == rig->spare)
                        node->SetInputConnection(nullptr, i);
    }
}

// Once a planned pre-process left no pose asking for a copy, later ones read no pose until a pose is
// asked again: a request after any number of quiet walks, on this rig or only on another rig, is
// taken at the next walk as the controller's own walk takes it, and the walks after it are quiet.
TEST_F(AnimatorControllerPlayableTest, APlannedPreProcessTakesACopyAskedAfterQuietWalks)
{
    AnimatorController* controller = NewController("Walker");
    Fill(*controller);
    const OneFloatLayout layout;
    const AnimationPlayableEvaluationConstant& constant = layout.constant;

    typedef PoseRig Rig;
    const auto make = [&](Rig& rig) { MakePoseRig(controller, constant, rig); };
    // Raises requests and lowers none, unlike the arming in the test before, so a request that a
    // walk failed to take stays visible.
    const auto ask = [](Rig& rig, unsigned which) {
        for (size_t i = 0; i < rig.poses.size(); ++i)
            if ((which & (1u << i)) != 0)
                rig.poses[i]->m_MustCopy = true;
    };
    const auto markLayers = [](Rig& rig, int walk) { MarkLayerStates(rig, walk); };
    // Each pose's request left and the layer value it replays.
    const auto outcome = [&](const Rig& rig) {
        std::string text = "waiting:";
        for (AnimationPosePlayable* pose : rig.poses)
            text += pose->m_MustCopy ? "1" : "0";
        return text + " replays:" + ReplayedPoses(rig, constant);
    };

    struct Case
    {
        const char* name;
        int quietWalks;
        unsigned here;  // the poses of this rig asked (bit i: pose i)
        unsigned other; // the poses of another rig asked
        int unallocated; // a pose of this rig without its state when asked (its copy waits), or -1
    };
    // As bits, 9 is poses 0 and 3, the machine pose of each layer, 4 is pose 2 and 32 is pose 5.
    // In the last row pose 3 loses its state before its bit, 8, is asked.
    const Case cases[] = {
        {"one pose after one quiet walk", 1, 16u, 0u, -1},
        {"one pose after two quiet walks", 2, 1u, 0u, -1},
        {"every pose after five quiet walks", 5, 63u, 0u, -1},
        {"a pose of each layer after three quiet walks", 3, 9u, 0u, -1},
        {"only another rig's pose", 3, 0u, 2u, -1},
        {"this rig's and another rig's", 3, 4u, 32u, -1},
        {"a pose whose copy waits for its state", 3, 8u, 0u, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig expected;
        make(expected);
        Rig planned;
        make(planned);
        // The third rig has its own plan. A request made on one rig must be taken by that rig's
        // plan and must not disturb the other.
        Rig other;
        make(other);
        AnimationWalkPlan plan(kMemAnimation);
        AnimationWalkPlan otherPlan(kMemAnimation);
        int walk = 0;
        // Walks all three rigs with the same layer values, so the first two must agree after each
        // walk. The counter is raised before the check, so the walks in a failure message count
        // from 1.
        const auto walkBoth = [&]() {
            markLayers(expected, walk);
            expected.playable->PreProcessAnimation(constant, nullptr);
            markLayers(planned, walk);
            plan.PreProcess(planned.playable, constant);
            markLayers(other, walk);
            otherPlan.PreProcess(other.playable, constant);
            ++walk;
            EXPECT_EQ(outcome(expected), outcome(planned)) << "walk " << walk;
        };
        // The first walk clears the marks; the quiet walks after it take nothing.
        ask(expected, 63u);
        ask(planned, 63u);
        walkBoth();
        for (int i = 0; i < c.quietWalks; ++i)
            walkBoth();
        // The layers held new values in each quiet walk, yet the poses still replay the 1 and 2 of
        // the first walk: no copy was made without a request.
        EXPECT_EQ("waiting:000000 replays:111222", outcome(planned));
        if (c.unallocated >= 0)
        {
            // The state is released on both rigs before the request, so that the next walk finds a
            // pose that asks for a copy and has nowhere to keep it.
            expected.poses[(size_t)c.unallocated]->DeallocateResources();
            planned.poses[(size_t)c.unallocated]->DeallocateResources();
        }
        ask(expected, c.here);
        ask(planned, c.here);
        ask(other, c.other);
        walkBoth();
        if (c.unallocated >= 0)
        {
            // The request waits through a walk; with the state back the next walk takes it.
            EXPECT_EQ("waiting:000100", outcome(planned).substr(0, 14));
            // A second walk without the state: the request must survive more than one attempt,
            // until the state is allocated again below.
            walkBoth();
            expected.poses[(size_t)c.unallocated]->AnimationPlayableAllocate(constant);
            planned.poses[(size_t)c.unallocated]->AnimationPlayableAllocate(constant);
            walkBoth();
        }
        // The first 14 characters are the word "waiting:" and the six digits, without the replayed
        // values.
        EXPECT_EQ("waiting:000000", outcome(planned).substr(0, 14));
        EXPECT_EQ("waiting:000000", outcome(other).substr(0, 14));
        // Further walks after the request was taken must again leave the planned rig like the one
        // walked by the controller itself.
        for (int i = 0; i < 2; ++i)
            walkBoth();
    }
}

// A controller node keeps its lone layer's state at every pass unless the constant it built its
// sub-graph for can never read it; each script path that could bring a reader in (a request for a
// state, whose cross-fade another may interrupt; a recorded memory, which may be in a transition)
// turns the keeping on before the next pass, and it stays on over the override's new sub-graph (the
// memory, maybe mid-transition, stays) until a new memory is made for a controller.
TEST_F(AnimatorControllerPlayableTest, ALoneLayersStateIsKeptFromEveryScriptPathThatCanBringAReaderIn)
{
    // Three controllers with the same two states: the first has nothing that reads a kept layer
    // state, the second has a state that writes no defaults, and the third has a transition from
    // state 0 to state 1.
    AnimatorController* plain = NewController("Plain");
    TestSupport::FillStateController(*plain, {"Idle", "Run"}, {"Go"});
    AnimatorController* holding = NewController("Holding");
    TestSupport::FillStateController(*holding, {"Idle", "Run"}, {"Go"}, {}, {}, {}, {}, {true, false});
    AnimatorController* moving = NewController("Moving");
    TestSupport::FillStateController(*moving, {"Idle", "Run"}, {"Go"}, {}, {}, {}, {{0, 1, "Go", 0.25f}});
    AnimatorOverrideController* over = NewController<AnimatorOverrideController>("Over");
    over->SetAnimatorController(PPtr<RuntimeAnimatorController>(plain));
    const auto keeps = [](const AnimatorControllerPlayable& node) {
        const AnimationLayerMixerPlayable* mixer =
            node.GetInputCount() > 0 ? dynamic_cast<const AnimationLayerMixerPlayable*>(node.GetInput(0)) : nullptr;
        EXPECT_NE(nullptr, mixer);
        // A missing mixer has already failed the check above; answering true here just avoids
        // reading through the null pointer.
        return mixer == nullptr || mixer->KeepsLoneLayerState();
    };
    {
        // One node is taken through all the controllers. Each SetAnimatorController makes a new
        // memory and decides again, so going back to the plain controller turns the keeping off.
        AnimatorControllerPlayable* node = NewPlayable(plain);
        EXPECT_FALSE(keeps(*node));
        node->SetAnimatorController(holding);
        EXPECT_TRUE(keeps(*node)) << "a state writing no defaults";
        node->SetAnimatorController(moving);
        EXPECT_TRUE(keeps(*node)) << "a transition";
        node->SetAnimatorController(plain);
        EXPECT_FALSE(keeps(*node));
        node->SetOverrideController(over);
        EXPECT_FALSE(keeps(*node)) << "the override of a controller without a reader";
    }
    memory::TrelimAllocator allocator(kMemAnimation);
    AnimatorControllerPlayable* recorded = NewPlayable(plain);
    const uint32_t idle = ControllerNameHash("Idle"), run = ControllerNameHash("Run");
    // The calls capture the hashes, the allocator and the recorded node, hence std::function and
    // not a plain function pointer. The request for an unknown state turns the keeping on as well,
    // although no such state can be entered.
    const struct
    {
        const char* what;
        std::function<void(AnimatorControllerPlayable&)> call;
    } paths[] = {
        {"a cross-fade", [&](AnimatorControllerPlayable& node) { node.GotoState(0, run, 0.0f, 0.5f, 0.0f); }},
        {"a jump to the playing state", [&](AnimatorControllerPlayable& node) { node.GotoState(0, idle, 0.0f, 0.0f, 0.0f); }},
        {"a cross-fade in fixed time", [&](AnimatorControllerPlayable& node) { node.GotoStateInFixedTime(0, run, 0.0f, 0.5f, 0.0f); }},
        {"a request for no such state", [&](AnimatorControllerPlayable& node) { node.GotoState(0, 12345, 0.0f, 0.5f, 0.0f); }},
        {"a recorded memory", [&](AnimatorControllerPlayable& node) { node.SetRecorderData(recorded->GetRecorderData(), allocator); }},
    };
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.what);
        AnimatorControllerPlayable* node = NewPlayable(plain);
        // A new node for each path, checked to start without the keeping, so that the call below
        // is what turned it on.
        ASSERT_FALSE(keeps(*node));
        {
            // Takes in what the call logs, such as the warning for the unknown state, and ends
            // with this block.
            LogCapture log;
            path.call(*node);
        }
        EXPECT_TRUE(keeps(*node));
        node->SetOverrideController(over);
        EXPECT_TRUE(keeps(*node)) << "the override's sub-graph over the same memory";
        node->SetAnimatorController(plain);
        EXPECT_FALSE(keeps(*node)) << "a new memory";
    }
    // A node told nothing of its constant's changes, and any node made for the comparing tests.
    AnimatorControllerPlayable* unheard = NewPlayable(plain);
    unheard->KeepLayerStateAlways();
    EXPECT_TRUE(keeps(*unheard));
    // Two changes of controller, each with a new memory, would reset the choice of an ordinary
    // node; this one must keep its setting through both.
    unheard->SetAnimatorController(moving);
    unheard->SetAnimatorController(plain);
    EXPECT_TRUE(keeps(*unheard));
    // The switch is global to the class, so it is on just while this one node is made and is
    // turned off at once for the tests that follow. The node keeps what it was made with, as the
    // check after the switch-off shows.
    AnimatorControllerPlayable::SetKeepEveryLayerStateForTests(true);
    AnimatorControllerPlayable* compared = NewPlayable(plain);
    AnimatorControllerPlayable::SetKeepEveryLayerStateForTests(false);
    EXPECT_TRUE(keeps(*compared));
}
} // namespace
