/*
 * Exercises an animation state machine from its smallest parts up: conditions, exit times,
 * transition lists, selectors, the playable graph, and finally whole frames. Parameters supplies
 * an allocator, five typed values and a workspace, and the later fixtures build a bound machine
 * and a graph of recording playables on top of it. Tests create states and transitions first, then
 * the machine constant, and from that the memory, workspace and output, since these depend on the
 * constant. A frame reads the input and memory and writes the memory, output and graph, so
 * expectations look at all three. The last tests run machines side by side or count pose reads
 * over many frames.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/StateMachineGraph.h"

using namespace trelim;
using namespace trelim::statemachine;
using trelim::memory::ChainedAllocator;

namespace
{
// Parameters: 10 bool, 11 trigger, 12 int, 13 float, 14 a second trigger.
struct Parameters
{
    // The fixture's constants, values and per-machine records come from this allocator. Tests
    // mostly leave them to it rather than destroying them one by one, so nothing created through p
    // may be used after p is gone.
    ChainedAllocator allocator{16384};
    ValueArrayConstant* layout;
    ValueArray* values;
    bool resets[3] = {false, false, false}; // one per bool value: 10, 11, 14
    StateMachineWorkspace workspace;

    // The workspace receives plain pointers to the layout and to this object's own resets array. A
    // copy of Parameters would go on raising the flags of the original, so pass it by reference.
    Parameters()
    {
        // Triggers share storage with bools. Thus m_BoolValues[0], [1] and [2] belong to ids 10,
        // 11 and 14, while int 12 is m_IntValues[0] and float 13 is m_FloatValues[0]. Tests index
        // the arrays directly, so reordering the types here breaks them.
        const uint32_t types[] = {kValueBool, kValueTrigger, kValueInt, kValueFloat, kValueTrigger};
        layout = CreateValueArrayConstant(types, 5, allocator);
        // An id is 10 plus the position in the layout, so the float at position 3 is found as 13.
        // Ids such as 42 and 99 used by the tests name no value at all.
        for (uint32_t i = 0; i < 5; ++i)
            layout->m_ValueArray[i].m_ID = 10 + i;
        values = CreateValueArray(layout, allocator);
        workspace.m_ValuesConstant = layout;
        workspace.m_TriggerResetFlags = resets;
        workspace.m_TriggerResetFlagCount = 3;
    }
    // The condition lives in the fixture's allocator. The creating function may drop the id or
    // threshold that a mode has no use for, so what is passed in is not always what is stored.
    ConditionConstant* Condition(uint32_t mode, uint32_t id, float threshold = 0.0f)
    {
        return CreateConditionConstant(mode, id, threshold, allocator);
    }
};

// Serves as both the behaviour receiver and the sign of whether the sender is still alive. The
// evaluation asks it between messages, so clearing initialized in the middle of a walk acts on the
// very next question.
struct RecordingPlayer : StateMachineBehaviourPlayer
{
    bool initialized = true;
    bool behaviours = true;
    int fireToDisable = -1; // tears the sender down on that message
    std::vector<uint32_t> fired;
    bool IsSenderInitialized() const override { return initialized; }
    bool HasStateMachineBehaviour() const override { return behaviours; }
    void FireStateMachineBehaviour(uint32_t fullPathID, uint32_t layerIndex, StateMachineMessage message) override
    {
        // Path, layer and message are packed into one number: path 7 on layer 2 with message 32
        // gives 7232. This stays readable while the layer is below 10 and the message below 100.
        fired.push_back(fullPathID * 1000 + layerIndex * 100 + (uint32_t)message);
        // The size is compared after the push, so a value of 1 disables the sender on the first
        // message, which is itself still recorded. The default of -1 can never equal a size.
        if ((int)fired.size() == fireToDisable)
            initialized = false;
    }
};

TEST(StateMachine, ConstantsAndLookUps)
{
    Parameters p;
    // What is stored depends on the mode. Mode 5 loses both id 42 and threshold 1.5, If keeps the
    // id and zeroes the threshold, and NotEqual keeps its threshold of 1.5.
    ConditionConstant* other = p.Condition(5, 42, 1.5f);
    EXPECT_EQ(other->m_ConditionMode, 5u);
    EXPECT_EQ(other->m_EventID, 0u);
    EXPECT_EQ(other->m_EventThreshold, 0.0f);
    ConditionConstant* ifCondition = p.Condition(kConditionModeIf, 42, 1.5f);
    EXPECT_EQ(ifCondition->m_EventID, 42u);
    EXPECT_EQ(ifCondition->m_EventThreshold, 0.0f);
    EXPECT_EQ(p.Condition(kConditionModeNotEqual, 42, 1.5f)->m_EventThreshold, 1.5f);

    EXPECT_EQ(TransitionConstant().m_ExitTime, 0.9f);
    EXPECT_TRUE(TransitionConstant().m_OrderedInterruption);
    EXPECT_EQ(StateConstant().m_Speed, 1.0f);
    EXPECT_TRUE(StateConstant().m_IKOnFeet);
    EXPECT_TRUE(StateConstant().m_WriteDefaultValues);

    // Blend trees per motion set: running indices and -1.
    animation::BlendTreeConstant* a = (animation::BlendTreeConstant*)p.allocator.Allocate(16, 4);
    // The trees are raw blocks of 16 bytes with no constructor run on them. The expectations
    // compare their addresses and read nothing through them.
    animation::BlendTreeConstant* b = (animation::BlendTreeConstant*)p.allocator.Allocate(16, 4);
    animation::BlendTreeConstant* trees[] = {a, nullptr, b};
    StateConstant* first = CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, trees, 3, 1, 2, 3, 4, false, p.allocator);
    // The index array has an entry for each motion set, but it counts only the trees that exist.
    // With a, null and b the entries are 0, -1 and 1, so set 2 finds its tree at position 1. The
    // look-up must go through this array and answers null for an empty set as well as for set 3,
    // which is past the end.
    EXPECT_EQ(std::vector<int32_t>(first->m_BlendTreeConstantIndexArray.Get(), first->m_BlendTreeConstantIndexArray.Get() + 3),
              (std::vector<int32_t>{0, -1, 1}));
    EXPECT_EQ(first->m_BlendTreeConstantCount, 2u);
    EXPECT_EQ(GetBlendTreeConstant(*first, 0), a);
    EXPECT_EQ(GetBlendTreeConstant(*first, 1), nullptr);
    EXPECT_EQ(GetBlendTreeConstant(*first, 2), b);
    EXPECT_EQ(GetBlendTreeConstant(*first, 3), nullptr);

    // Look-up by any id: full path first, then path, then name, in state order.
    StateConstant* second = CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, nullptr, 0, 3, 20, 30, 0, false,
                                                p.allocator);
    StateConstant* states[] = {first, second};
    // State 1 is given as the starting state and 3 as the number of motion sets. The memory
    // created further down takes both from here: its current state is 1 and it has three weights.
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 1, nullptr, 0, nullptr, 0, 3, p.allocator);
    EXPECT_EQ(GetStateIndex(machine, 3), 0); // node 0's full path beats node 1's name
    EXPECT_EQ(GetStateIndex(machine, 20), 1);
    EXPECT_EQ(GetStateIndex(machine, 1), 0);
    EXPECT_EQ(GetStateIndex(machine, 99), -1);
    EXPECT_EQ(GetStateIndex(nullptr, 1), -1);

    struct SourceCase
    {
        TransitionInterruptionSource source;
        uint32_t count;
        int current, next;
    };
    // Any-state transitions always sit at position 0, even where the count is 0. The other sources
    // follow in the order of their priority: source-then-destination puts the current state at 1
    // and the next at 2, and the reverse order swaps them. A source that takes no part gives -1,
    // and the unknown value 9 behaves like no interruption.
    for (const SourceCase& c : {SourceCase{kInterruptionNone, 0, -1, -1}, SourceCase{kInterruptionFromSource, 2, 1, -1},
                                SourceCase{kInterruptionFromDestination, 2, -1, 1},
                                SourceCase{kInterruptionFromSourceThenDestination, 3, 1, 2},
                                SourceCase{kInterruptionFromDestinationThenSource, 3, 2, 1}, SourceCase{(TransitionInterruptionSource)9, 0, -1, -1}})
    {
        EXPECT_EQ(GetTransitionInterruptionSourceCount(c.source), c.count) << c.source;
        EXPECT_EQ(GetTransitionSourceIndex(c.source, kTransitionSourceCurrentState), c.current) << c.source;
        EXPECT_EQ(GetTransitionSourceIndex(c.source, kTransitionSourceNextState), c.next) << c.source;
        EXPECT_EQ(GetTransitionSourceIndex(c.source, kTransitionSourceAnyState), 0);
        EXPECT_EQ(GetTransitionSource(c.source, 0), kTransitionSourceAnyState);
        // Going from position to source and back must return the same position. Position 0 has
        // just been checked, and the sources with a count of 0 skip the loop.
        for (uint32_t position = 1; position < c.count; ++position)
            EXPECT_EQ(GetTransitionSourceIndex(c.source, GetTransitionSource(c.source, position)), (int)position);
    }

    // A new memory stands in the machine's starting state with no transition, which a transition
    // index of -1 expresses. Index 0 would name the first transition of a list.
    StateMachineMemory* memory = CreateStateMachineMemory(machine, p.allocator);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(memory->m_MotionSetCount, 3u);
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray[2], 0.0f);
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(memory->m_TransitionType, 1u);
    // The values changed here differ from those of a new memory, so a read that merely produced a
    // default record would be noticed. They cover a plain flag, a float and an element of the
    // separately stored weight array.
    memory->m_MotionSetAutoWeightArray[1] = 0.25f;
    memory->m_InTransition = true;
    memory->m_TransitionTime = 0.5f;
    dynamic_array<uint8_t> bytes = AnimationTest::WriteStored(*memory, false);
    ChainedAllocator owner(4096);
    owner.Reserve(bytes.size() + 64);
    StateMachineMemory* read = nullptr;
    // The result pointer is still null if the read fails, and the lines below go through it, so
    // this has to stop the test rather than just record a failure.
    ASSERT_TRUE(AnimationTest::ReadStreamed(bytes, false, read, owner));
    EXPECT_EQ(read->m_MotionSetAutoWeightArray[1], 0.25f);
    EXPECT_TRUE(read->m_InTransition);
    EXPECT_EQ(read->m_TransitionTime, 0.5f);
    EXPECT_EQ(read->m_CurrentStateIndex, 1u);

    // The destroy functions are called with null and must return without doing anything, so
    // callers may clean up records that were never created.
    DestroyStateMachineMemory(nullptr, p.allocator);
    DestroyStateMachineConstant(nullptr, p.allocator);
    DestroyStateConstant(nullptr, p.allocator);
    DestroyTransitionConstant(nullptr, p.allocator);
    DestroySelectorStateConstant(nullptr, p.allocator);
    DestroySelectorTransitionConstant(nullptr, p.allocator);
    DestroyConditionConstant(nullptr, p.allocator);
}

// One row is a condition and its answer over the values set by SetConditionCaseValues. Comparisons
// are strict: int 3 is above 2.5 but not above 3.0. Equals works on the int but is false for a
// float even at 0.5 against 0.5. A mode that does not suit the value's type, an id the layout
// lacks and an unknown mode all give false. The rows are used twice, by the direct test and
// through transitions.
struct ConditionCase
{
    uint32_t mode, id;
    float threshold;
    bool expected;
};
// Over the values bool 10 true, trigger 11 false, int 12 3, float 13 0.5.
const ConditionCase kConditionCases[] = {
    {kConditionModeIf, 10, 0, true},       {kConditionModeIfNot, 10, 0, false},    {kConditionModeIf, 11, 0, false},
    {kConditionModeIfNot, 11, 0, true},    {kConditionModeGreater, 12, 2.5f, true}, {kConditionModeGreater, 12, 3.0f, false},
    {kConditionModeLess, 12, 3.5f, true},  {kConditionModeEquals, 12, 3.0f, true},  {kConditionModeNotEqual, 12, 3.0f, false},
    {kConditionModeGreater, 13, 0.4f, true}, {kConditionModeLess, 13, 0.5f, false}, {kConditionModeEquals, 13, 0.5f, false},
    {kConditionModeGreater, 10, -1.0f, false}, {kConditionModeIf, 12, 0, false},    {5, 12, 0, false},
    {0, 10, 0, false},                     {kConditionModeIf, 99, 0, false},       {8, 10, 0, false},
    {kConditionModeGreater, 13, 0.5f, false}, {kConditionModeLess, 13, 0.6f, true},
};

// These must stay in step with the expected column of the table. Trigger 11 is not set here,
// because its rows count on the false it starts with.
void SetConditionCaseValues(Parameters& p)
{
    p.values->m_BoolValues[0] = true;
    p.values->m_IntValues[0] = 3;
    p.values->m_FloatValues[0] = 0.5f;
}

// The records one EvaluateTransitions call over a list of the machine reads and writes, fresh.
struct TransitionCall
{
    // The memory and output are pointers to records made for this one call. An evaluation that
    // fires changes them, so repeating it on the same object would start from a machine that is
    // already in transition.
    StateMachineMemory* memory;
    StateMachineOutput* output;
    StateMachineInput input;
    TransitionInput transitionInput;
    TransitionOutput transitionOutput;
    TransitionMemory transitionMemory;

    // The caller gives the previous time first, but TransitionInput stores the current time first,
    // so the two change places in the initializer. With 0.4 and 0.6 the frame runs from 0.4 to
    // 0.6. Swapping them would make time run backwards.
    TransitionCall(Parameters& p, const StateMachineConstant* machine, const ValueArrayConstant* layout, float previous, float time)
        : memory(CreateStateMachineMemory(machine, p.allocator)), output(CreateStateMachineOutput(machine, 0, p.allocator)),
          transitionInput{p.values, time, previous}, transitionMemory{layout, false}
    {
        input.m_Values = p.values;
    }
    // The list is picked with the help of the memory, since the current-state list is that of the
    // memory's current state. The source is what gets recorded as the owner of a transition: -1
    // for the any-state list, otherwise the index of the state.
    bool Evaluate(const StateMachineConstant* machine, TransitionSource list, uint32_t count, StateMachineWorkspace* workspace, int source)
    {
        return EvaluateTransitions(GetTransitionArray(list, machine, memory), count, transitionInput, transitionOutput, transitionMemory, machine,
                                   &input, output, memory, workspace, source);
    }
};

TEST(StateMachine, Conditions)
{
    Parameters p;
    SetConditionCaseValues(p);
    typedef ConditionCase Case;
    const auto& cases = kConditionCases;
    for (const Case& c : cases)
    {
        // The fields are filled in by hand instead of through CreateConditionConstant, which
        // clears the id of modes it does not know. This way the row with mode 5 really asks about
        // id 12.
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.id;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(&condition, p.layout, p.values), c.expected) << c.mode << " on " << c.id << " " << c.threshold;
    }
    // NaN is neither greater nor less.
    p.values->m_FloatValues[0] = NAN;
    // Each ordered comparison with NaN is false. Turning "not greater" into "less or equal" inside
    // EvaluateCondition would therefore change an answer here.
    for (uint32_t mode : {kConditionModeGreater, kConditionModeLess})
    {
        ConditionConstant condition;
        condition.m_ConditionMode = mode;
        condition.m_EventID = 13;
        EXPECT_FALSE(EvaluateCondition(&condition, p.layout, p.values));
    }
    ConditionConstant nanThreshold;
    nanThreshold.m_ConditionMode = kConditionModeNotEqual;
    nanThreshold.m_EventID = 12;
    nanThreshold.m_EventThreshold = NAN;
    EXPECT_TRUE(EvaluateCondition(&nanThreshold, p.layout, p.values)); // a NaN compares unequal
}

// A workspace made for its machine tests the lists through its table of resolved conditions; the
// answers are the layout search's, for the any-state list, around absent slots, with exit times,
// and again after the tests are handed another layout.
TEST(StateMachine, TransitionsTestedThroughAMadeWorkspaceAnswerAsTheSearch)
{
    Parameters p;
    SetConditionCaseValues(p);
    StateConstant* empty = CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator);
    // The destination is state 1 while the machines start in state 0, because a transition to the
    // current state would be refused whatever its condition says. The exit time is 0.5, so the
    // frame from 0.4 to 0.6 used below crosses it with an overshoot of 0.1.
    auto makeTransition = [&](uint32_t mode, uint32_t id, float threshold, bool exitTime) {
        ConditionConstant* condition = p.Condition(mode, id, threshold);
        return CreateTransitionConstant(&condition, 1, 1, 0.25f, 0.0f, 0.5f, exitTime, false, kInterruptionNone, true, false, 0, 0, 0,
                                        p.allocator);
    };
    struct Run
    {
        bool fired;
        int32_t index;
        float overshoot;
    };
    // Memory and output are made anew for each run, so both workspaces begin with the same machine
    // at rest. The layout is handed over by argument, and a workspace's table must not assume that
    // it stays the same between calls.
    auto test = [&](StateMachineConstant* machine, StateMachineWorkspace* workspace, int source, const ValueArrayConstant* layout) {
        TransitionCall call(p, machine, layout, 0.4f, 0.6f);
        const TransitionSource list = source == -1 ? kTransitionSourceAnyState : kTransitionSourceCurrentState;
        Run run;
        run.fired = call.Evaluate(machine, list, GetTransitionCount(list, machine, call.memory), workspace, source);
        run.index = call.memory->m_TransitionIndex;
        run.overshoot = call.transitionOutput.m_ExitOvershoot;
        return run;
    };

    for (const ConditionCase& c : kConditionCases)
        for (bool anyState : {false, true})
        {
            TransitionConstant* transition = makeTransition(c.mode, c.id, c.threshold, false);
            // The same transition is hung either on state 0 or on the machine's any-state list,
            // never on both. If it fires, it can only have come from the list under test.
            StateConstant* first = CreateStateConstant(anyState ? nullptr : &transition, anyState ? 0 : 1, 1, 0, true, true, false, 0, 0, 0,
                                                       nullptr, 0, 0, 0, 0, 0, false, p.allocator);
            StateConstant* states[] = {first, empty};
            StateMachineConstant* machine =
                CreateStateMachineConstant(states, 2, 0, anyState ? &transition : nullptr, anyState ? 1 : 0, nullptr, 0, 1, p.allocator);
            StateMachineWorkspace* made = CreateStateMachineWorkspace(machine, 1, p.allocator);
            // Without its table the made workspace would fall back to the search, and the two
            // expectations below would compare the search with itself.
            ASSERT_NE(made->m_ResolvedTransitions, nullptr);
            const int source = anyState ? -1 : 0;
            EXPECT_EQ(test(machine, made, source, p.layout).fired, c.expected) << c.mode << " on " << c.id << " " << c.threshold;
            // The fixture's workspace was not made for any machine and so has no table; it gives
            // the answer of the layout search.
            EXPECT_EQ(test(machine, &p.workspace, source, p.layout).fired, c.expected) << c.mode << " on " << c.id << " " << c.threshold;
            DestroyStateMachineWorkspace(made, p.allocator);
        }

    // One list: an absent slot, a condition that fails, an exit time that passes with a failing
    // condition, then two that fire; the layouts differ in which id names the float.
    const uint32_t types[] = {kValueBool, kValueTrigger, kValueInt, kValueFloat, kValueTrigger};
    // The renamed layout has the same types in the same places, so the same value array fits it.
    // Only the float's id differs, 40 in place of 13, which changes the conditions that can find
    // it.
    ValueArrayConstant* renamed = CreateValueArrayConstant(types, 5, p.allocator);
    for (uint32_t i = 0; i < 5; ++i)
        renamed->m_ValueArray[i].m_ID = 10 + i;
    renamed->m_ValueArray[3].m_ID = 40;
    // With the usual layout id 40 is unknown, so slot 2 fails and slot 3 fires with an overshoot
    // of 0.6 - 0.5 = 0.1. With the renamed layout slot 2 finds 0.5 above 0.4 and fires first. Its
    // overshoot must be 0, although slot 1 crossed its exit time just before and failed on its
    // condition.
    TransitionConstant* list[] = {makeTransition(kConditionModeIf, 99, 0, false), makeTransition(kConditionModeIfNot, 10, 0, true),
                                  makeTransition(kConditionModeGreater, 40, 0.4f, false), makeTransition(kConditionModeGreater, 13, 0.4f, true),
                                  makeTransition(kConditionModeGreater, 13, 0.4f, false)};
    StateConstant* withList = CreateStateConstant(list, 5, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator);
    // The slot is emptied after creation and the count stays 5, so the later transitions keep
    // their indices. Both ways of testing must step over the gap without renumbering what follows.
    withList->m_TransitionConstantArray[0] = nullptr;
    StateConstant* states[] = {withList, empty};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, p.allocator);
    StateMachineWorkspace* made = CreateStateMachineWorkspace(machine, 1, p.allocator);
    struct LayoutCase
    {
        const ValueArrayConstant* layout;
        int32_t index;
        float overshoot;
    };
    // The first layout comes back as the third case. A table that was resolved again for the
    // renamed layout, but not on the way back, would still answer 2 instead of 3.
    for (const LayoutCase& c : {LayoutCase{p.layout, 3, 0.1f}, LayoutCase{renamed, 2, 0.0f}, LayoutCase{p.layout, 3, 0.1f}})
        for (StateMachineWorkspace* workspace : {made, &p.workspace})
        {
            const Run run = test(machine, workspace, 0, c.layout);
            EXPECT_TRUE(run.fired);
            EXPECT_EQ(run.index, c.index) << (workspace == made ? "table" : "search");
            EXPECT_NEAR(run.overshoot, c.overshoot, 1e-6f);
        }
    DestroyStateMachineWorkspace(made, p.allocator);

    // A passing transition back to the current state is refused, and the search goes on to the next:
    // in a list of float conditions alone, and in one where the next also has an exit time.
    for (bool exitTime : {false, true})
    {
        // The first transition's condition holds, since 0.5 is above 0.4, but its destination is
        // 0, the state the machine is in. Index 1 is expected because the refusal must not end the
        // search.
        ConditionConstant* passing = p.Condition(kConditionModeGreater, 13, 0.4f);
        TransitionConstant* selfFirst[] = {CreateTransitionConstant(&passing, 1, 0, 0.25f, 0.0f, 0.5f, false, false, kInterruptionNone,
                                                                    true, false, 0, 0, 0, p.allocator),
                                           makeTransition(kConditionModeGreater, 13, 0.4f, exitTime)};
        StateConstant* withSelf =
            CreateStateConstant(selfFirst, 2, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator);
        StateConstant* selfStates[] = {withSelf, empty};
        StateMachineConstant* selfMachine = CreateStateMachineConstant(selfStates, 2, 0, nullptr, 0, nullptr, 0, 1, p.allocator);
        StateMachineWorkspace* selfMade = CreateStateMachineWorkspace(selfMachine, 1, p.allocator);
        for (StateMachineWorkspace* workspace : {selfMade, &p.workspace})
        {
            const Run run = test(selfMachine, workspace, 0, p.layout);
            EXPECT_TRUE(run.fired) << (workspace == selfMade ? "table" : "search") << " exit time " << exitTime;
            EXPECT_EQ(run.index, 1) << (workspace == selfMade ? "table" : "search") << " exit time " << exitTime;
        }
        DestroyStateMachineWorkspace(selfMade, p.allocator);
    }
    // A workspace that was never made can be destroyed like any other; null is accepted.
    DestroyStateMachineWorkspace(nullptr, p.allocator);
}

TEST(StateMachine, ExitTimes)
{
    Parameters p;
    struct Case
    {
        float exit, previous, time;
        bool fires;
        float overshoot;
    };
    // The exit time has to lie after the previous time and at or before the current one: 0.9 to
    // 1.0 reaches 1.0 and fires, 0.0 to 0.1 does not leave through 0. An exit time below 1 comes
    // round in each loop, so 0.8 to 1.76 passes 1.75 with 0.01 to spare. One above 1 counts from
    // the start of the state and passes once: 2.5 fires between 2.4 and 2.6 but not between 3.4
    // and 3.6.
    const Case cases[] = {
        {0.75f, 0.7f, 0.8f, true, 0.05f}, {0.75f, 1.7f, 1.8f, true, 0.05f}, {0.75f, 0.8f, 1.76f, true, 0.01f},
        {0.75f, 0.8f, 0.9f, false, 0.0f}, {0.0f, 0.0f, 0.1f, false, 0.0f},  {0.0f, 0.95f, 1.02f, true, 0.02f},
        {2.5f, 2.4f, 2.6f, true, 0.1f},   {2.5f, 3.4f, 3.6f, false, 0.0f},  {2.5f, 0.4f, 0.6f, false, 0.0f},
        {1.0f, 0.9f, 1.0f, true, 0.0f},
        // Running backwards below 0: the loop is the time truncated toward zero.
        {0.75f, -0.3f, -0.2f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // There are no conditions, so the exit time alone decides whether the transition is taken.
        TransitionConstant transition;
        transition.m_HasExitTime = true;
        transition.m_ExitTime = c.exit;
        TransitionInput input{p.values, c.time, c.previous};
        TransitionOutput output;
        TransitionMemory memory{p.layout, false};
        EvaluateTransition(&transition, &input, &output, &memory, &p.workspace);
        EXPECT_EQ(output.m_DoTransition, c.fires) << c.exit << ": " << c.previous << " -> " << c.time;
        EXPECT_NEAR(output.m_ExitOvershoot, c.overshoot, 1e-5f) << c.exit << ": " << c.previous << " -> " << c.time;
    }

    // Neither conditions nor exit time: never. Conditions alone: when they all hold. A failing
    // condition keeps the exit overshoot.
    TransitionConstant bare;
    // The time comes before the previous time in this record: the frame runs from 0.7 to 0.8 and
    // passes an exit time of 0.75 by 0.05.
    TransitionInput input{p.values, 0.8f, 0.7f};
    TransitionOutput output;
    TransitionMemory memory{p.layout, false};
    EvaluateTransition(&bare, &input, &output, &memory, &p.workspace);
    EXPECT_FALSE(output.m_DoTransition);
    // Both values start out false and 0, so neither condition holds at first. The transition fires
    // once the bool is true and the float is above 0, as all conditions must pass together with
    // the exit time.
    ConditionConstant* conditions[] = {p.Condition(kConditionModeIf, 10), p.Condition(kConditionModeGreater, 13, 0.0f)};
    TransitionConstant* gated = CreateTransitionConstant(conditions, 2, 0, 0.1f, 0, 0.75f, true, false, kInterruptionNone, true, false, 0, 0,
                                                         0, p.allocator);
    EvaluateTransition(gated, &input, &output, &memory, &p.workspace);
    EXPECT_FALSE(output.m_DoTransition);
    EXPECT_NEAR(output.m_ExitOvershoot, 0.05f, 1e-6f);
    p.values->m_BoolValues[0] = true;
    p.values->m_FloatValues[0] = 1.0f;
    EvaluateTransition(gated, &input, &output, &memory, &p.workspace);
    EXPECT_TRUE(output.m_DoTransition);
    // With the exit time switched off the frame is moved to 0.0 to 0.1, well away from 0.75. The
    // conditions alone must fire it, and the reused output must lose the 0.05 left by the
    // evaluation before.
    gated->m_HasExitTime = false;
    input.m_Time = 0.1f;
    input.m_PreviousTime = 0.0f;
    EvaluateTransition(gated, &input, &output, &memory, &p.workspace);
    EXPECT_TRUE(output.m_DoTransition);
    EXPECT_EQ(output.m_ExitOvershoot, 0.0f);
}

TEST(StateMachine, TriggersGoOnlyThroughIfConditions)
{
    Parameters p;
    // ResetTriggerConditions takes an array of OffsetPtr, so the slots are constructed empty in
    // the allocator and then assigned where they lie.
    OffsetPtr<ConditionConstant>* conditions = memory::ConstructArray<OffsetPtr<ConditionConstant> >(p.allocator, 4, OffsetPtr<ConditionConstant>());
    conditions[0] = p.Condition(kConditionModeIf, 11);    // a trigger
    conditions[1] = p.Condition(kConditionModeIfNot, 14); // a trigger under IfNot: kept
    conditions[2] = p.Condition(kConditionModeIf, 10);    // a bool: not a trigger
    conditions[3] = p.Condition(kConditionModeIf, 99);    // unknown
    // The function is given the layout but no values, so it raises the flag of trigger 11 although
    // that trigger was never set. Its caller must therefore use it only for a transition that is
    // really taken. The unknown id 99 has no flag and must not touch a neighbour's.
    ResetTriggerConditions(conditions, 4, p.layout, &p.workspace);
    const std::vector<bool> expected = {false, true, false};
    EXPECT_EQ(std::vector<bool>(p.resets, p.resets + 3), expected);
}

TEST(StateMachine, TransitionListsTakeTheFirstThatFires)
{
    Parameters p;
    // Both triggers are set from the start, so whether one is consumed depends on which transition
    // is taken and not on its value.
    p.values->m_BoolValues[1] = true; // trigger 11
    p.values->m_BoolValues[2] = true; // trigger 14
    StateConstant* plain[] = {CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator),
                              CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator),
                              CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator)};
    // 0: trigger 14 and a false bool (does not fire); 1: back to the current state (refused);
    // 2: trigger 11 at exit time 0.75 to state 2.
    ConditionConstant* notTaken[] = {p.Condition(kConditionModeIf, 14), p.Condition(kConditionModeIf, 10)};
    // The second and third transitions share this condition. The one that leads back to state 1 is
    // listed first, so its refusal is what decides between them.
    ConditionConstant* onTrigger[] = {p.Condition(kConditionModeIf, 11)};
    TransitionConstant* transitions[] = {
        CreateTransitionConstant(notTaken, 2, 2, 0.25f, 0.1f, 0.0f, false, false, kInterruptionNone, true, false, 0, 1, 0, p.allocator),
        CreateTransitionConstant(onTrigger, 1, 1, 0.25f, 0.1f, 0.0f, false, false, kInterruptionNone, true, false, 0, 2, 0, p.allocator),
        CreateTransitionConstant(onTrigger, 1, 2, 0.3f, 0.2f, 0.75f, true, true, kInterruptionNone, true, false, 0, 3, 0, p.allocator)};
    // The list is attached by hand to state 1, where the machine starts. The count and array have
    // to agree, and both are set before the machine constant is made from these states.
    plain[1]->m_TransitionConstantCount = 3;
    plain[1]->m_TransitionConstantArray = memory::ConstructArray<OffsetPtr<TransitionConstant> >(p.allocator, 3, OffsetPtr<TransitionConstant>());
    for (int i = 0; i < 3; ++i)
        plain[1]->m_TransitionConstantArray[i] = transitions[i];
    StateMachineConstant* machine = CreateStateMachineConstant(plain, 3, 1, nullptr, 0, nullptr, 0, 1, p.allocator);

    struct Case
    {
        const char* what;
        float duration;
        bool inTransition;
        int taken;
        float timeOffset;
    };
    // The overshoot of 0.8 - 0.75 = 0.05 is a fraction of the current state, so a state of 2 s
    // turns it into a time offset of 0.1 s. An infinite duration would give no usable time, and
    // the offset must then be 0. In a transition the self-transition at index 1 is accepted, and
    // having no exit time it has no offset.
    for (const Case& c : {Case{"idle", 2.0f, false, 2, 0.1f}, Case{"infinite duration", INFINITY, false, 2, 0.0f},
                          Case{"in a transition the self one goes", 2.0f, true, 1, 0.0f}})
    {
        StateMachineMemory* memory = CreateStateMachineMemory(machine, p.allocator);
        memory->m_CurrentStateDuration = c.duration;
        memory->m_InTransition = c.inTransition;
        StateMachineOutput* output = CreateStateMachineOutput(machine, 0, p.allocator);
        // The request begins with an id that no state has. A taken transition must overwrite it
        // with 0, since its destination is carried by the memory rather than by a look-up.
        GotoStateRequest request;
        request.m_StateID = 77;
        StateMachineInput input;
        input.m_Values = p.values;
        input.m_GotoStateInfo = &request;
        // The flags are only ever raised by the evaluation, so those of the case before have to be
        // lowered here or the checks at the end would pass by themselves.
        p.resets[1] = p.resets[2] = false;
        TransitionInput transitionInput{p.values, 0.8f, 0.7f};
        TransitionOutput transitionOutput;
        TransitionMemory transitionMemory{p.layout, false};
        EXPECT_TRUE(EvaluateTransitions(GetTransitionArray(kTransitionSourceCurrentState, machine, memory),
                                        GetTransitionCount(kTransitionSourceCurrentState, machine, memory), transitionInput, transitionOutput,
                                        transitionMemory, machine, &input, output, memory, &p.workspace, 1))
            << c.what;
        const TransitionConstant& taken = *transitions[c.taken];
        EXPECT_EQ(memory->m_TransitionIndex, c.taken) << c.what;
        EXPECT_EQ(GetTransitionConstant(machine, memory), &taken);
        EXPECT_FALSE(IsCurrentTransitionAnyState(memory));
        EXPECT_EQ(memory->m_NextStateIndex, taken.m_DestinationState);
        // A taken transition is handed on in the same form as a script's request: the active flag
        // is set in the memory and the starting point goes into the request. The step that enters
        // the next state can then treat both alike.
        EXPECT_TRUE(memory->m_InTransition && memory->m_ActiveGotoState);
        EXPECT_EQ(memory->m_FixedTransition, taken.m_HasFixedDuration);
        EXPECT_EQ(memory->m_TransitionDuration, taken.m_TransitionDuration);
        // With an exit time the transition starts at that time, 0.75, even though the frame had
        // already got to 0.8; the rest travels as the time offset. Without one it starts at the
        // current time.
        EXPECT_EQ(memory->m_TransitionStartTime, taken.m_HasExitTime ? 0.75f : 0.8f);
        EXPECT_EQ(request.m_StateID, 0u);
        EXPECT_EQ(request.m_NormalizedTime, taken.m_TransitionOffset);
        EXPECT_NEAR(request.m_TimeOffset, c.timeOffset, 1e-5f) << c.what;
        EXPECT_EQ(output->m_NextStateMessage, (uint32_t)kMessagesOnEnter);
        EXPECT_EQ(output->m_NextStateMessage, 25u);
        // Only the taken transition's trigger goes; the one behind a failed condition stays.
        EXPECT_TRUE(p.resets[1]);
        EXPECT_FALSE(p.resets[2]) << c.what;
    }

    // No trigger set: nothing fires and the memory is untouched.
    p.values->m_BoolValues[1] = false;
    // The frame from 0.7 to 0.8 still crosses the exit time of 0.75, so it is the missing trigger
    // alone that keeps the third transition from firing.
    TransitionCall call(p, machine, p.layout, 0.7f, 0.8f);
    StateMachineMemory* memory = call.memory;
    EXPECT_FALSE(call.Evaluate(machine, kTransitionSourceCurrentState, 3, &p.workspace, 1));
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(GetTransitionConstant(machine, memory), nullptr);
    EXPECT_EQ(call.output->m_NextStateMessage, (uint32_t)kMessageNone);
    EXPECT_EQ(GetTransitionCount(kTransitionSourceNextState, machine, memory), 0u); // state 0 has none
    EXPECT_EQ(GetTransitionSourceStateIndex(kTransitionSourceAnyState, memory), -1);
}

TEST(StateMachine, SelectorsRouteAndStayBounded)
{
    Parameters p;
    RecordingPlayer player;
    StateMachineInput input;
    input.m_BehaviourPlayer = &player;
    input.m_LayerIndex = 2;
    input.m_Values = p.values;
    p.values->m_BoolValues[1] = true; // the trigger

    // Selector 0 (entry): to selector 1 when the trigger is set, else to state 2.
    // Selector 1 (exit): to state 1 unconditionally.
    ConditionConstant* onTrigger[] = {p.Condition(kConditionModeIf, 11)};
    // Destinations share one number range: from kSelectorStateEncoding upwards they mean
    // selectors, below it states. Adding 1 thus names selector 1, and a plain 2 names state 2.
    SelectorTransitionConstant* toExit = CreateSelectorTransitionConstant(onTrigger, 1, kSelectorStateEncoding + 1, p.allocator);
    SelectorTransitionConstant* toTwo = CreateSelectorTransitionConstant(nullptr, 0, 2, p.allocator);
    SelectorTransitionConstant* toOne = CreateSelectorTransitionConstant(nullptr, 0, 1, p.allocator);
    // The order matters: the unconditional transition passes every time and has to come last, or
    // the one waiting for the trigger would never be reached.
    SelectorTransitionConstant* entryTransitions[] = {toExit, toTwo};
    SelectorTransitionConstant* exitTransitions[] = {toOne};
    SelectorStateConstant* selectors[] = {CreateSelectorStateConstant(entryTransitions, 2, 7, true, p.allocator),
                                          CreateSelectorStateConstant(exitTransitions, 1, 8, false, p.allocator)};
    StateConstant* states[] = {CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator),
                               CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator),
                               CreateStateConstant(nullptr, 0, 1, 0, true, true, false, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, false, p.allocator)};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 3, 0, nullptr, 0, selectors, 2, 1, p.allocator);
    StateMachineMemory* memory = CreateStateMachineMemory(machine, p.allocator);

    // The walk goes from selector 0 through the triggered transition to selector 1 and from there
    // to state 1. On the way the transition type gains bits 2 and 4 beside the 1 it was created
    // with, and each selector fires a message of its own, 7232 and 8264.
    EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, kSelectorStateEncoding, &input, memory, &p.workspace), 1u);
    EXPECT_EQ(memory->m_TransitionType, 1u | 2u | 4u);
    EXPECT_EQ(player.fired, (std::vector<uint32_t>{7 * 1000 + 200 + 32, 8 * 1000 + 200 + 64}));
    EXPECT_TRUE(p.resets[1]); // the taken selector transition consumed the trigger
    // The evaluation only asks for the reset and leaves the value alone, so the test lowers the
    // trigger itself. The same start then takes the second transition and ends in state 2.
    p.values->m_BoolValues[1] = false;
    EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, kSelectorStateEncoding, &input, memory, &p.workspace), 2u);

    struct Case
    {
        const char* what;
        uint32_t destination;
        uint32_t state;
    };
    // A destination that names neither an existing state nor an existing selector leads to state 0
    // rather than to an index out of range. With three states and two selectors, 5 and selector 2
    // are already beyond the end.
    const Case cases[] = {{"a state", 2, 2},
                          {"no destination", kNoDestination, 0},
                          {"beyond the states", 5, 0},
                          {"beyond the selectors", kSelectorStateEncoding + 2, 0},
                          {"far beyond", kSelectorStateEncoding + 1000000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, c.destination, &input, memory, &p.workspace), c.state) << c.what;

    // A selector that routes to itself ends after as many steps as there are selectors.
    toOne->m_Destination = kSelectorStateEncoding + 1;
    player.fired.clear();
    EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, kSelectorStateEncoding + 1, &input, memory, &p.workspace), 0u);
    // Two selectors allow two further steps after the first visit, so the self-routing selector is
    // visited three times. The bound comes from the selector count, and without it the walk would
    // never end.
    EXPECT_EQ(player.fired.size(), 3u);
    // No passing transition leads to state 0.
    toOne->m_Destination = 1;
    toOne->m_ConditionConstantCount = 1;
    // The conditions are borrowed from the other transition instead of being copied. The trigger
    // is lowered by now, so the selector has no way out and the walk ends in state 0.
    toOne->m_ConditionConstantArray = toExit->m_ConditionConstantArray.Get();
    EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, kSelectorStateEncoding + 1, &input, memory, &p.workspace), 0u);

    // A behaviour that tears the controller down stops the walk at once.
    player.fired.clear();
    player.fireToDisable = 1;
    // The route to state 1 is open again, so the 0 expected next can only come from the sender
    // being disabled after its first message.
    toOne->m_ConditionConstantCount = 0;
    EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, kSelectorStateEncoding + 1, &input, memory, &p.workspace), 0u);
    EXPECT_TRUE(IsDisabled(&input));
    EXPECT_EQ(player.fired.size(), 1u);
    // Without behaviours nothing is fired.
    RecordingPlayer quiet;
    // The sender still counts as initialized here. Having no behaviours silences the messages but
    // must not stop the walk, which reaches state 1.
    quiet.behaviours = false;
    input.m_BehaviourPlayer = &quiet;
    EXPECT_EQ(EvaluateSelectors(machine, p.layout, p.values, kSelectorStateEncoding + 1, &input, memory, &p.workspace), 1u);
    EXPECT_TRUE(quiet.fired.empty());
}
} // namespace

namespace
{
// A playable that keeps its inputs and records what it is told.
struct FakePlayable : StateMachineGraphPlayable
{
    // A weight belongs to the input slot and not to the playable connected there. Code that swaps
    // two playables therefore has to set the weights itself.
    struct Input
    {
        StateMachineGraphPlayable* playable;
        float weight;
    };
    std::vector<Input> inputs;
    uint32_t message = 0;
    const void* clip = nullptr;
    int captures = 0;

    int GetInputCount() const override { return (int)inputs.size(); }
    StateMachineGraphPlayable* GetInput(int index) const override { return inputs[index].playable; }
    float GetInputWeight(int index) const override { return inputs[index].weight; }
    void SetInputWeight(int index, float weight) override { inputs[index].weight = weight; }
    // An occupied slot must be disconnected before something else goes in. Swapping two mixers
    // thus means emptying both slots first, and this check reports a swap that overwrites one.
    void ConnectNoTopologyChange(int index, StateMachineGraphPlayable* input) override
    {
        EXPECT_EQ(inputs[index].playable, nullptr) << "connected over a connected input";
        inputs[index].playable = input;
    }
    void DisconnectNoTopologyChange(int index) override { inputs[index].playable = nullptr; }
    void SetStateMachineMessage(uint32_t value) override { message = value; }
    uint32_t GetStateMachineMessage() const override { return message; }
    void SetClip(const void* value) override { clip = value; }
    void RequestPoseCapture() override { ++captures; }
    // Clips are muscle constants when `muscleClips` is set, their length the average duration.
    bool GetClipAverageDuration(float& duration) const override
    {
        if (clip == nullptr)
            return false;
        // The pointer is only followed when muscleClips is set. In Graph the clips are the
        // addresses of two ints, so reading a start and stop time there would be invalid; such
        // clips count as 1 s long. With no clip the function answers false and leaves the duration
        // as it was.
        const auto* constant = (const trelim::animation::ClipMuscleConstant*)clip;
        duration = muscleClips ? constant->m_StopTime - constant->m_StartTime : 1.0f;
        return true;
    }
    void SetLeafState(const ClipPlayableLeafState& value) override { leaf = value; }
    void SetStateTiming(const ClipPlayableStateTiming& value) override
    {
        timing = value;
        // The count tells whether a playable was timed at all, which the timing record by itself
        // cannot show once it has been written.
        ++timings;
    }
    bool muscleClips = false;
    ClipPlayableLeafState leaf;
    ClipPlayableStateTiming timing;
    int timings = 0;
};

// One motion set: the state-machine mixer over two state mixers of two clips and a hold pose each,
// and the snapshot pose.
struct Graph
{
    FakePlayable clips[2][2], holds[2], stateMixers[2], snapshot, mixer;
    // This points at the mixer inside the same object, and the outputs made from it point here, so
    // a Graph must neither be copied nor go away while an output is in use.
    StateMachineGraphPlayable* mixers[1] = {&mixer};
    // Only the addresses of these ints are used, to tell two clips from each other and from null.
    const int clipA = 1, clipB = 2;
    Graph()
    {
        for (int s = 0; s < 2; ++s)
        {
            // The hold pose is the last input, after the clips. Code that clears or weighs clips
            // has to leave this slot out and treat it separately.
            stateMixers[s].inputs = {{&clips[s][0], 0.0f}, {&clips[s][1], 0.0f}, {&holds[s], 0.0f}};
            clips[s][0].clip = &clipA;
            clips[s][1].clip = &clipB;
        }
        // Input 0 is the current state, input 1 the next and input 2 the snapshot. The weights 0.4
        // and 0.3 are not 0, so it can be seen when ending a transition resets them.
        mixer.inputs = {{&stateMixers[0], 1.0f}, {&stateMixers[1], 0.4f}, {&snapshot, 0.3f}};
    }
    StateMachineOutput Output()
    {
        StateMachineOutput output;
        output.m_Mixers = mixers;
        output.m_MixerCount = 1;
        return output;
    }
};

TEST(StateMachineGraph, EndTransitionSwapsTheStateMixers)
{
    StateMachineMemory memory;
    memory.m_MotionSetCount = 1;
    memory.m_CleanAfterTransition = true;
    Graph graph;
    graph.stateMixers[0].inputs[0].weight = 0.7f;
    graph.stateMixers[0].inputs[2].weight = 0.5f;
    StateMachineOutput output = graph.Output();
    // The next state's mixer becomes input 0, and the former current one moves to input 1 as the
    // spare for the following transition. Its clips are dropped, so the spare does not hold on to
    // the state that was left.
    EndTransition(output, memory);
    EXPECT_EQ(graph.mixer.inputs[0].playable, &graph.stateMixers[1]);
    EXPECT_EQ(graph.mixer.inputs[1].playable, &graph.stateMixers[0]);
    EXPECT_EQ(graph.mixer.inputs[2].playable, &graph.snapshot);
    EXPECT_EQ(graph.mixer.inputs[1].weight, 0.0f);
    EXPECT_EQ(graph.mixer.inputs[2].weight, 0.0f);
    // The former current mixer's clips are cleared, its hold pose left alone.
    EXPECT_EQ(graph.stateMixers[0].inputs[0].weight, 0.0f);
    EXPECT_EQ(graph.clips[0][0].clip, nullptr);
    EXPECT_EQ(graph.clips[0][1].clip, nullptr);
    EXPECT_EQ(graph.stateMixers[0].inputs[2].weight, 0.5f);
    EXPECT_NE(graph.clips[1][0].clip, nullptr);
    EXPECT_FALSE(memory.m_CleanAfterTransition);

    // After an interruption: the snapshot (at input 0) returns to input 2, the destination comes
    // first and the spare mixer (at input 2) second.
    Graph interrupted;
    interrupted.mixer.inputs = {{&interrupted.snapshot, 1.0f}, {&interrupted.stateMixers[1], 0.6f}, {&interrupted.stateMixers[0], 0.2f}};
    // The call before has already lowered m_CleanAfterTransition, so the second one is driven by
    // the interruption flag alone.
    memory.m_InInterruptedTransition = true;
    StateMachineOutput second = interrupted.Output();
    EndTransition(second, memory);
    EXPECT_EQ(interrupted.mixer.inputs[0].playable, &interrupted.stateMixers[1]);
    EXPECT_EQ(interrupted.mixer.inputs[1].playable, &interrupted.stateMixers[0]);
    EXPECT_EQ(interrupted.mixer.inputs[2].playable, &interrupted.snapshot);
    EXPECT_EQ(interrupted.mixer.inputs[2].weight, 0.0f);
    EXPECT_NE(interrupted.clips[0][0].clip, nullptr); // nothing is cleared on this path
    EXPECT_FALSE(memory.m_InInterruptedTransition);
}

TEST(StateMachineGraph, MessagesAndActiveChildren)
{
    StateMachineMemory memory;
    memory.m_MotionSetCount = 1;
    Graph graph;
    graph.stateMixers[0].inputs[1].weight = 0.5f;
    graph.stateMixers[0].inputs[2].weight = 0.25f;
    StateMachineOutput output = graph.Output();
    // The last argument picks the side, true for the current state. A child with weight 0 gets
    // kMessageNone whatever is asked for, so clip 0 stays silent while clip 1 at 0.5 and the hold
    // pose at 0.25 get 28.
    SetMessageOnChildStates(kMessagesOnUpdate, memory, output, true);
    EXPECT_EQ(graph.clips[0][0].message, (uint32_t)kMessageNone);
    EXPECT_EQ(graph.clips[0][1].message, 28u);
    EXPECT_EQ(graph.holds[0].message, 28u);
    EXPECT_EQ(graph.clips[1][1].message, 0u); // the other side is not touched
    SetMessageOnChildStates(kMessagesOnExit, memory, output, false);
    EXPECT_EQ(graph.clips[1][1].message, (uint32_t)kMessageNone);

    // Clip 1 and the hold pose count, which makes two. During an interrupted transition the
    // current side is the snapshot, so the answer is 1 even after both of their weights have been
    // set to 0.
    EXPECT_EQ(GetActiveChildCount(output, memory, 0, true), 2u);
    EXPECT_EQ(GetActiveChildCount(output, memory, 0, false), 0u);
    EXPECT_EQ(GetActiveChildCount(output, memory, 1, true), 0u); // no such motion set
    memory.m_InInterruptedTransition = true;
    graph.stateMixers[0].inputs[1].weight = 0.0f;
    graph.stateMixers[0].inputs[2].weight = 0.0f;
    EXPECT_EQ(GetActiveChildCount(output, memory, 0, true), 1u); // the snapshot
    EXPECT_EQ(GetMirrorOffset(true), 0.5f);
    EXPECT_EQ(GetMirrorOffset(false), 0.0f);
}

// The frame's clearing of both sides in one pass against the two passes it stands for, over
// motion sets whose mixers are missing, lack the next or every port, or hold missing states and
// inputs: every node ends with the same message.
TEST(StateMachineGraph, ClearingBothSidesMatchesTwoPasses)
{
    // Per motion set: the mixer's port count (-1: no mixer) and, per side, whether its state mixer
    // is there and which of its three inputs are.
    struct MotionSet
    {
        // The inputs apply to both sides of the set. A port count of 0 means that the mixer exists
        // but has nothing connected, which is not the same as -1, where the mixer pointer itself
        // is null.
        int ports;
        bool states[2];
        bool inputs[3];
    };
    struct Case
    {
        const char* name;
        std::vector<MotionSet> sets;
        uint32_t motionSetCount;
    };
    const Case cases[] = {
        {"one full set", {{3, {true, true}, {true, true, true}}}, 1},
        {"a missing mixer first", {{-1, {true, true}, {true, true, true}}, {3, {true, true}, {true, false, true}}}, 2},
        {"one port stops the next side", {{1, {true, true}, {true, true, true}}, {3, {true, true}, {true, true, true}}}, 2},
        {"no port stops both", {{0, {true, true}, {true, true, true}}, {3, {true, true}, {true, true, true}}}, 2},
        {"a missing state mixer", {{3, {false, true}, {true, true, true}}, {2, {true, false}, {false, true, true}}}, 2},
        {"the set count bounds the mixers", {{3, {true, true}, {true, true, true}}, {3, {true, true}, {true, true, true}}}, 1},
        {"more sets than mixers", {{2, {true, true}, {true, true, false}}}, 3},
    };
    // Nodes start with a message that is not kMessageNone, so one that was cleared can be told
    // from one that was never visited.
    const uint32_t kStale = 0x1234u;
    for (const Case& c : cases)
    {
        struct Built
        {
            std::vector<FakePlayable> mixers, stateMixers, leaves;
            std::vector<StateMachineGraphPlayable*> faces;
        };
        auto build = [&](Built& b) {
            const size_t sets = c.sets.size();
            // All three vectors get their full size before any address is taken. Inputs and faces
            // hold pointers to the elements, and growing a vector later would leave them dangling.
            b.mixers.resize(sets);
            b.stateMixers.resize(sets * 2);
            b.leaves.resize(sets * 6);
            for (size_t m = 0; m < sets; ++m)
            {
                const MotionSet& set = c.sets[m];
                for (int side = 0; side < 2; ++side)
                {
                    FakePlayable& state = b.stateMixers[m * 2 + side];
                    state.message = kStale;
                    for (int i = 0; i < 3; ++i)
                    {
                        // Leaves are laid out by set, then side, then input: set 1, side 1, input
                        // 2 is leaf 6 + 3 + 2 = 11. The comparison below relies on both graphs
                        // using the same order.
                        FakePlayable& leaf = b.leaves[m * 6 + side * 3 + i];
                        leaf.message = kStale;
                        state.inputs.push_back({set.inputs[i] ? &leaf : nullptr, 0.5f});
                    }
                }
                FakePlayable& mixer = b.mixers[m];
                mixer.message = kStale;
                // Port 2, where a snapshot would be, stays null, and so does the port of a missing
                // state mixer. The passes have to cope with ports that exist but are empty.
                for (int port = 0; port < set.ports; ++port)
                    mixer.inputs.push_back({port < 2 && set.states[port] ? &b.stateMixers[m * 2 + port] : nullptr, 1.0f});
                b.faces.push_back(set.ports < 0 ? nullptr : &mixer);
            }
        };
        Built once, twice;
        build(once);
        build(twice);
        StateMachineMemory memory;
        memory.m_MotionSetCount = c.motionSetCount;
        StateMachineOutput first;
        first.m_Mixers = once.faces.data();
        first.m_MixerCount = (uint32_t)once.faces.size();
        StateMachineOutput second = first;
        second.m_Mixers = twice.faces.data();
        // The single pass runs on the first graph and the two passes on the second, so neither can
        // hide what the other failed to reach.
        graph::ClearMessagesOnChildStates<StateMachineGraphPlayable>(memory, first);
        SetMessageOnChildStates(kMessageNone, memory, second, true);
        SetMessageOnChildStates(kMessageNone, memory, second, false);
        bool cleared = false;
        for (size_t i = 0; i < once.leaves.size(); ++i)
        {
            EXPECT_EQ(once.leaves[i].message, twice.leaves[i].message) << c.name << ", leaf " << i;
            cleared = cleared || once.leaves[i].message == (uint32_t)kMessageNone;
        }
        for (size_t i = 0; i < once.stateMixers.size(); ++i)
            EXPECT_EQ(once.stateMixers[i].message, kStale) << c.name << ", state mixer " << i;
        // Two graphs left untouched would agree as well, so at least one leaf must have been
        // cleared. The exception is a first set without ports: it ends both passes, and the
        // complete second set is never reached. A missing mixer is merely skipped.
        EXPECT_EQ(cleared, std::string(c.name) != "no port stops both") << c.name;
    }
}
} // namespace

namespace
{
using trelim::animation::AnimationSet;
using trelim::animation::BlendTreeConstant;
using trelim::animation::ClipMuscleConstant;

// Per motion set a state-machine mixer over two state mixers of `clips` clip playables and a hold
// pose each, and the snapshot pose.
struct MotionGraph
{
    // The mixer's inputs point at the state mixers, holds and snapshot of the same set, so a set
    // must stay where it is once the graph has been wired.
    struct Set
    {
        std::vector<FakePlayable> clips[2];
        FakePlayable holds[2], stateMixers[2], snapshot, mixer;
    };
    std::vector<Set> sets;
    std::vector<StateMachineGraphPlayable*> mixers;
    // The sets are all created before the loop takes their addresses, and the same goes for the
    // clips of each side. Adding sets or clips afterwards would invalidate the links.
    MotionGraph(uint32_t motionSets, uint32_t clips) : sets(motionSets)
    {
        for (Set& set : sets)
        {
            for (int s = 0; s < 2; ++s)
            {
                set.clips[s].resize(clips);
                set.stateMixers[s].inputs.clear();
                for (FakePlayable& clip : set.clips[s])
                {
                    // The clips given to these playables are real muscle constants, so their
                    // durations may be read from the start and stop times.
                    clip.muscleClips = true;
                    set.stateMixers[s].inputs.push_back({&clip, 0.0f});
                }
                // The hold pose follows the clips, so its input index equals the clip count. With
                // one clip it is input 1, which is what Weight(0, true, 1) asks about.
                set.stateMixers[s].inputs.push_back({&set.holds[s], 0.0f});
            }
            set.mixer.inputs = {{&set.stateMixers[0], 1.0f}, {&set.stateMixers[1], 0.0f}, {&set.snapshot, 0.0f}};
            mixers.push_back(&set.mixer);
        }
    }
    StateMachineOutput Output()
    {
        StateMachineOutput output;
        output.m_Mixers = mixers.data();
        output.m_MixerCount = (uint32_t)mixers.size();
        return output;
    }
    // The clip playable at the side's input, wherever the swaps have put that state mixer.
    FakePlayable& Clip(uint32_t set, bool current, int input)
    {
        auto* mixer = (FakePlayable*)sets[set].mixer.inputs[current ? 0 : 1].playable;
        return *(FakePlayable*)mixer->inputs[input].playable;
    }
    float Weight(uint32_t set, bool current, int input)
    {
        auto* mixer = (FakePlayable*)sets[set].mixer.inputs[current ? 0 : 1].playable;
        return mixer->inputs[input].weight;
    }
};

// Clips of the given lengths in an animation set whose entries are their muscle constants.
struct Clips
{
    std::vector<ClipMuscleConstant> constants;
    // The entries of this set point into the constants vector, which is sized in the constructor
    // and must not grow afterwards.
    AnimationSet* set;
    trelim::animation::BlendTreeClipConstantFunction previous;
    Clips(ChainedAllocator& allocator, const std::vector<float>& lengths) : constants(lengths.size())
    {
        set = trelim::animation::CreateAnimationSet((uint32_t)lengths.size(), 0, 0, allocator);
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            constants[i].m_StopTime = lengths[i];
            set->m_ClipArray[i].m_Clip = &constants[i];
        }
        // The function that turns a clip into its muscle constant is global. The former one is
        // kept and put back by the destructor, so objects that overlap have to be destroyed in
        // reverse order of creation, as locals and members are.
        previous = trelim::animation::GetBlendTreeClipConstantFunction();
        trelim::animation::SetBlendTreeClipConstantFunction([](void* clip) { return (const ClipMuscleConstant*)clip; });
    }
    ~Clips() { trelim::animation::SetBlendTreeClipConstantFunction(previous); }
};

// A machine's records over one motion set, and its binding to a constant of the given states.
struct BoundMachine
{
    // Declared before clips because the constructor of clips already takes p.allocator; members
    // are constructed in the order of their declaration.
    Parameters p;
    Clips clips;
    StateMachineConstant* constant = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    RecordingPlayer player;
    GotoStateRequest request;
    StateMachineInput input;
    // One motion set with one clip playable on each side. This suits states with a single-clip
    // tree and the motion set count of 1 passed in Bind.
    MotionGraph graph{1, 1};

    explicit BoundMachine(const std::vector<float>& clipLengths) : clips(p.allocator, clipLengths) {}
    // Must be called once before the first frame, since the constant, memory, workspace and output
    // are null until then. The constant comes first because the other three are sized from it.
    void Bind(StateConstant* const* states, uint32_t count, TransitionConstant* const* any = nullptr, uint32_t anyCount = 0,
              SelectorStateConstant* const* selectors = nullptr, uint32_t selectorCount = 0)
    {
        constant = CreateStateMachineConstant(states, count, 0, any, anyCount, selectors, selectorCount, 1, p.allocator);
        memory = CreateStateMachineMemory(constant, p.allocator);
        workspace = CreateStateMachineWorkspace(constant, GetMaxBlendTreeNodeCount(constant), p.allocator);
        // A made workspace knows its machine but not the parameters. The layout and the reset
        // flags are lent by p, and the flag count has to match the size of its array.
        workspace->m_ValuesConstant = p.layout;
        workspace->m_TriggerResetFlags = p.resets;
        workspace->m_TriggerResetFlagCount = 3;
        output = CreateStateMachineOutput(constant, 0, p.allocator);
        *output = graph.Output();
        input.m_DeltaTime = 0.25f;
        input.m_AnimationSet = clips.set;
        input.m_Values = p.values;
        input.m_GotoStateInfo = &request;
        input.m_BehaviourPlayer = &player;
        // Marks the first evaluation. The frame functions of the derived fixtures lower it after a
        // frame, which Bind cannot do for them.
        input.m_FirstEval = 1;
    }
};

struct Machine : BoundMachine
{

    // States 0 (clip 0, 2 s) and 1 (clip 1, 4 s); state 0 goes to 1 at exit time `exit`.
    explicit Machine(float exit, float duration, bool fixed = false) : BoundMachine({2.0f, 4.0f})
    {
        // There are no conditions, so crossing the exit time is enough to leave state 0. The
        // duration is in seconds if fixed is set.
        TransitionConstant* toWalk = CreateTransitionConstant(nullptr, 0, 1, duration, 0.0f, exit, true, fixed, kInterruptionNone, true,
                                                              false, 0, 0, 0, p.allocator);
        BlendTreeConstant* idleTree = trelim::animation::CreateBlendTreeConstant(0, p.allocator);
        BlendTreeConstant* walkTree = trelim::animation::CreateBlendTreeConstant(1, p.allocator);
        // The two states differ in the foot IK flag, on for state 0 and off for state 1, which
        // lets a test see whose settings reach the output.
        StateConstant* states[] = {
            CreateStateConstant(&toWalk, 1, 1.0f, 0, true, true, false, 0, 0.0f, 0, &idleTree, 1, 100, 101, 102, 103, true, p.allocator),
            CreateStateConstant(nullptr, 0, 1.0f, 0, false, true, false, 0, 0.0f, 0, &walkTree, 1, 200, 201, 202, 203, true, p.allocator)};
        Bind(states, 2);
    }
    void Frame()
    {
        EvaluateStateMachine(*constant, input, *output, *memory, *workspace);
        input.m_FirstEval = 0;
    }
};
} // namespace

TEST(StateMachineEvaluation, AStateAdvancesThenAZeroDurationTransitionEndsInItsFrame)
{
    Machine m(0.5f, 0.0f);
    m.Frame();
    // This reference stays with the playable of state 0 even after the mixers have changed sides.
    // A quarter of a second in a state of 2 s moves the time by 0.125 a frame.
    FakePlayable& idle = m.graph.Clip(0, true, 0);
    EXPECT_EQ(idle.clip, &m.clips.constants[0]);
    EXPECT_EQ(m.graph.Weight(0, true, 0), 1.0f);
    EXPECT_FLOAT_EQ(m.memory->m_CurrentStatePreviousTime, 0.125f);
    EXPECT_FLOAT_EQ(m.memory->m_CurrentStateDuration, 2.0f);
    EXPECT_EQ(m.output->m_CurrentStateMessage, 25u);
    EXPECT_EQ(idle.message, 25u);
    EXPECT_FLOAT_EQ(idle.timing.m_Time, 0.125f * 2.0f);
    EXPECT_FLOAT_EQ(idle.timing.m_PreviousTime, 0.0f);
    EXPECT_EQ(idle.leaf.m_FullPathID, 102u);
    EXPECT_EQ(m.memory->m_MotionSetAutoWeightArray[0], 1.0f);
    EXPECT_TRUE(m.output->m_IKOnFeet);

    m.Frame();
    m.Frame();
    EXPECT_EQ(idle.message, 28u);
    EXPECT_EQ(m.output->m_CurrentStateMessage, 28u);
    EXPECT_FALSE(m.memory->m_InTransition);

    m.Frame(); // 0.375 -> 0.5 crosses the exit time; duration 0 ends the transition at once
    EXPECT_EQ(m.memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(m.memory->m_ExitStateIndex, 0u);
    EXPECT_FALSE(m.memory->m_InTransition);
    EXPECT_TRUE(m.memory->m_CleanAfterTransition);
    EXPECT_EQ(m.output->m_CurrentStateMessage, 26u);
    EXPECT_EQ(m.output->m_NextStateMessage, 25u);
    EXPECT_EQ(idle.message, 26u);
    // The memory already names state 1 as current, but its mixer is still at the next input, so it
    // has to be looked up on that side until the graph is swapped.
    FakePlayable& walk = m.graph.Clip(0, false, 0);
    EXPECT_EQ(walk.clip, &m.clips.constants[1]);
    EXPECT_EQ(walk.message, 25u);
    EXPECT_FLOAT_EQ(m.memory->m_CurrentStatePreviousTime, 0.0f);
    EXPECT_FLOAT_EQ(m.memory->m_CurrentStateDuration, 4.0f);

    m.Frame(); // the graph swaps at the start of the next frame
    EXPECT_FALSE(m.memory->m_CleanAfterTransition);
    EXPECT_EQ(&m.graph.Clip(0, true, 0), &walk);
    EXPECT_EQ(idle.clip, nullptr);
    // The new state begins at 0 and gets a full frame: 0.25 s of its 4 s is 0.0625.
    EXPECT_FLOAT_EQ(m.memory->m_CurrentStatePreviousTime, 0.0625f);
    EXPECT_EQ(walk.message, 28u);
    EXPECT_FALSE(m.output->m_IKOnFeet);
}

TEST(StateMachineEvaluation, ATransitionBlendsAndCarriesTheOvershoot)
{
    // Fixed 0.5 s transition at exit time 0.3: 0.25 -> 0.375 overshoots by 0.075, which is
    // 0.15 s of the 2 s state, so the transition starts at 0.3 and the destination at 0.15 s.
    Machine m(0.3f, 0.5f, true);
    m.Frame();
    m.Frame();
    m.Frame();
    // The fields read below only have a meaning in a transition, so the test stops here if none
    // has started.
    ASSERT_TRUE(m.memory->m_InTransition);
    EXPECT_EQ(m.memory->m_NextStateIndex, 1u);
    // The progress is measured in parts of the transition: 0.15 s of 0.5 s is 0.3, and the mixer
    // weights follow as 0.7 and 0.3. The destination has its own scale, where the same 0.15 s of 4
    // s is 0.0375.
    EXPECT_NEAR(m.memory->m_TransitionTime, 0.3f, 1e-5f);
    EXPECT_NEAR(m.memory->m_NextStatePreviousTime, 0.15f / 4.0f, 1e-6f);
    EXPECT_NEAR(m.graph.sets[0].mixer.inputs[0].weight, 0.7f, 1e-5f);
    EXPECT_NEAR(m.graph.sets[0].mixer.inputs[1].weight, 0.3f, 1e-5f);
    m.Frame(); // + 0.25 s of 0.5 s
    EXPECT_NEAR(m.memory->m_TransitionTime, 0.8f, 1e-5f);
    EXPECT_NEAR(m.memory->m_NextStatePreviousTime, (0.15f + 0.25f) / 4.0f, 1e-6f);
    // Another half brings the progress from 0.8 to 1.3, past the end, so the destination becomes
    // the current state.
    m.Frame();
    EXPECT_FALSE(m.memory->m_InTransition);
    EXPECT_EQ(m.memory->m_CurrentStateIndex, 1u);
}

TEST(StateMachineEvaluation, RequestsAndDegenerateMachines)
{
    Machine m(0.5f, 0.25f);
    m.Frame();
    // An unknown state stays pending and changes nothing.
    m.request.m_StateID = 999;
    // The request record alone does nothing; this flag is what makes a frame look at it. It stays
    // set as long as the state cannot be found.
    m.memory->m_ActiveGotoState = true;
    m.Frame();
    EXPECT_TRUE(m.memory->m_ActiveGotoState);
    EXPECT_FALSE(m.memory->m_InTransition);
    // A cross-fade by name id: a dynamic transition that the state's own transition cannot interrupt.
    m.request.m_StateID = 200;
    m.request.m_TransitionDuration = 1.0f;
    m.request.m_NormalizedTime = 0.5f;
    // The duration of 1.0 is meant in seconds. The frame that takes up the request already
    // advances the fade by 0.25 s, so it ends with the third frame after that one.
    m.request.m_FixedDuration = true;
    m.Frame();
    EXPECT_FALSE(m.memory->m_ActiveGotoState);
    EXPECT_TRUE(m.memory->m_InDynamicTransition);
    EXPECT_EQ(m.memory->m_NextStateIndex, 1u);
    EXPECT_EQ(m.memory->m_TransitionIndex, -1);
    // State 0 stood at 0.375 after the frame with the request, so the first of these frames brings
    // it to 0.5, where its own transition would fire. The index must stay -1, as a dynamic
    // transition belongs to no list.
    for (int i = 0; i < 2; ++i)
        m.Frame(); // past the exit time 0.5 of state 0
    EXPECT_EQ(m.memory->m_TransitionIndex, -1);
    EXPECT_TRUE(m.memory->m_InDynamicTransition);
    m.Frame();
    EXPECT_FALSE(m.memory->m_InTransition);
    EXPECT_EQ(m.memory->m_CurrentStateIndex, 1u);

    // A memory whose state lies beyond the constant (a damaged recording) evaluates nothing.
    m.memory->m_CurrentStateIndex = 7;
    // The weight is set to something other than 0 first, so that the 0 expected after the frame
    // shows a write and not a leftover.
    m.memory->m_MotionSetAutoWeightArray[0] = 0.5f;
    m.Frame();
    EXPECT_EQ(m.memory->m_MotionSetAutoWeightArray[0], 0.0f);
    // A machine without states weighs its motion sets 0 and touches nothing else.
    StateMachineConstant* empty = CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, m.p.allocator);
    StateMachineMemory* memory = CreateStateMachineMemory(empty, m.p.allocator);
    // Weight and time both start at values other than 0, since one must be reset and the other
    // must survive. The memory has to be the one made from the empty constant, while the workspace
    // and output may be borrowed from the other machine.
    memory->m_MotionSetAutoWeightArray[0] = 1.0f;
    memory->m_CurrentStatePreviousTime = 0.25f;
    EvaluateStateMachine(*empty, m.input, *m.output, *memory, *m.workspace);
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(memory->m_CurrentStatePreviousTime, 0.25f);
}

TEST(StateEvaluation, TimingSpeedsAndHeldPoses)
{
    Parameters p;
    Clips clips(p.allocator, {2.0f, 4.0f});
    // Two motion sets: clip 0 (2 s) and clip 1 (4 s) at timing weights 1 and 0.5.
    BlendTreeConstant* trees[] = {trelim::animation::CreateBlendTreeConstant(0, p.allocator),
                                  trelim::animation::CreateBlendTreeConstant(1, p.allocator)};
    trees[1]->m_NodeArray[0]->m_Mirror = true;
    trees[1]->m_NodeArray[0]->m_CycleOffset = 0.25f;
    const uint32_t speedParam = 13;
    // The state runs at speed -2, is mirrored, does not write defaults and has a cycle offset of
    // 0.3. Each of these is seen again in the leaf states or the hold pose below.
    StateConstant* state = CreateStateConstant(nullptr, 0, -2.0f, 0, true, false, true, 0, 0.3f, 0, trees, 2, 1, 2, 3, 4, true, p.allocator);
    const float timing[] = {1.0f, 0.5f};
    StateMachineInput input;
    input.m_Values = p.values;
    input.m_AnimationSet = clips.set;
    input.m_MotionSetTimingWeights = timing;
    input.m_DeltaTime = 0.5f;
    StateWorkspace* workspace = CreateStateWorkspace(2, 1, 1, p.allocator);
    MotionGraph graph(2, 1);
    StateOutput output;
    uint32_t message = kMessageNone;
    output.m_Message = &message;
    output.m_Mixers = graph.mixers.data();
    output.m_MixerCount = 2;
    // The result is 3 s: set 1 with weight 0.5 leaves set 0 half of its weight 1, so 2 s counts as
    // 1 and 4 s as 2. The state's speed of -2 does not enter this length.
    EXPECT_FLOAT_EQ(DoBlendTreeEvaluation(*state, output, *workspace, *p.layout, input, true), 2.0f * 1.0f * 0.5f + 4.0f * 0.5f);
    trees[1]->m_NodeArray[0]->m_Duration = 2.0f; // plays at half speed, counts twice its length
    EXPECT_FLOAT_EQ(DoBlendTreeEvaluation(*state, output, *workspace, *p.layout, input, true), 2.0f * 1.0f * 0.5f + 8.0f * 0.5f);
    const ClipPlayableLeafState& leaf = graph.Clip(1, true, 0).leaf;
    // The state's speed of -2 and the node's duration factor of 2 give -2 / 2 = -1. The leaf thus
    // combines both, while the length returned above uses only the factor.
    EXPECT_EQ(leaf.m_Speed, -1.0f);
    EXPECT_FALSE(leaf.m_Mirror); // mirrored state, mirrored leaf
    // The offsets of the state and the node add up with one mirror offset of 0.5, to 1.05. The sum
    // is not wrapped to the range from 0 to 1.
    EXPECT_FLOAT_EQ(leaf.m_CycleOffset, 0.3f + 0.25f + 0.5f);
    EXPECT_TRUE(graph.Clip(0, true, 0).leaf.m_Mirror);

    struct Case
    {
        const char* what;
        float stateSpeed, speedParameter;
        float time, duration;
    };
    // The length of 5 s comes from 2 * 0.5 + 8 * 0.5, and a step of 0.5 s is thus 0.1. The sign of
    // the state's speed does not turn the time round, but the sign of the speed parameter does. At
    // speed 0 the duration is infinite, so a caller dividing by it gets a step of 0.
    const Case cases[] = {
        {"speed 1", 1.0f, 1.0f, 0.5f / 5.0f, 5.0f},
        {"a negative state speed only reverses the clips", -1.0f, 1.0f, 0.5f / 5.0f, 5.0f},
        {"a speed parameter of -1 runs backwards", 1.0f, -1.0f, -0.5f / 5.0f, 5.0f},
        {"speed 0 stands still", 0.0f, 1.0f, 0.0f, INFINITY},
    };
    StateMachineMemory memory;
    memory.m_MotionSetCount = 2;
    StateMachineOutput machineOutput = graph.Output();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        state->m_Speed = c.stateSpeed;
        // The parameter takes effect from here on; the state was created with the id 0 in this
        // place and its speed was used unscaled.
        state->m_SpeedParamID = speedParam;
        p.values->m_FloatValues[0] = c.speedParameter;
        // Each case starts again from 0, because the evaluation stores the new time in this field
        // and the next case would add to it.
        memory.m_CurrentStatePreviousTime = 0.0f;
        EvaluateState(*p.layout, *state, input, machineOutput, memory, output, *workspace, true, false);
        EXPECT_FLOAT_EQ(memory.m_CurrentStatePreviousTime, c.time);
        EXPECT_EQ(memory.m_CurrentStateDuration, c.duration);
        EXPECT_EQ(memory.m_CurrentStateSpeedModifier, c.speedParameter);
    }

    // No clip weighs anything and defaults are not written: the hold pose keeps the last pose.
    graph.Clip(0, true, 0).clip = nullptr;
    graph.Clip(1, true, 0).clip = nullptr;
    // The evaluations above may already have asked for captures, so the test counts from here and
    // expects exactly one more.
    const int captures = graph.sets[0].holds[0].captures;
    EvaluateState(*p.layout, *state, input, machineOutput, memory, output, *workspace, true, false);
    EXPECT_EQ(graph.Weight(0, true, 1), 1.0f);
    EXPECT_EQ(graph.sets[0].holds[0].captures, captures + 1);
    state->m_WriteDefaultValues = true;
    EvaluateState(*p.layout, *state, input, machineOutput, memory, output, *workspace, true, false);
    EXPECT_EQ(graph.Weight(0, true, 1), 0.0f);
}

namespace
{
// A machine of up to three states over one motion set (states 0, 1, 2 play clips 0, 1, 2 and are
// named 100, 200 and 300), with everything a frame leaves behind written out: the memory, the
// output, every node of the graph, the behaviour calls, the trigger resets and the request.
struct RecordedMachine : BoundMachine
{
    RecordedMachine() : BoundMachine({2.0f, 4.0f, 3.0f}) {}

    // The states differ on purpose: only state 1 has foot IK, and only state 2 does not write
    // defaults. A case that ends in state 2 therefore also goes through the handling of unwritten
    // values.
    StateConstant* State(uint32_t index, std::vector<TransitionConstant*> transitions)
    {
        BlendTreeConstant* tree = trelim::animation::CreateBlendTreeConstant(index, p.allocator);
        const uint32_t id = 100 * (index + 1);
        return CreateStateConstant(transitions.data(), (uint32_t)transitions.size(), 1.0f, 0, index == 1, index != 2, false, 0, 0.0f, 0,
                                   &tree, 1, id, id + 1, id + 2, id + 3, true, p.allocator);
    }
    // The condition decides the kind of transition: without one it fires by its exit time, with
    // one the exit time is ignored. It is static and takes the parameters separately, so any
    // machine's p can be passed in.
    static TransitionConstant* Transition(Parameters& p, ConditionConstant* condition, uint32_t destination, float duration, float exit,
                                          TransitionInterruptionSource interruption = kInterruptionNone)
    {
        return CreateTransitionConstant(condition != nullptr ? &condition : nullptr, condition != nullptr ? 1 : 0, destination, duration,
                                        0.0f, exit, condition == nullptr, false, interruption, true, false, 0, 0, 0, p.allocator);
    }
    template<bool kEndIdleFrames>
    void Frame()
    {
        // The template is called directly because the flag that lets idle frames end early is a
        // template argument, which the ordinary entry function does not offer.
        graph::EvaluateStateMachine<StateMachineGraphPlayable, kEndIdleFrames>(*constant, input, *output, *memory, *workspace);
        input.m_FirstEval = 0;
    }
    // The controller's part after a frame: a trigger whose reset was asked for is cleared.
    void ConsumeTriggers()
    {
        for (int i = 0; i < 3; ++i)
            if (p.resets[i])
            {
                // Flag i and bool value i belong to the same parameter, as both follow the order
                // of the bools and triggers. The flag is lowered too, or the trigger would be
                // cleared again the next time it is set.
                p.values->m_BoolValues[i] = false;
                p.resets[i] = false;
            }
    }

    std::string Record() const
    {
        std::string s;
        auto add = [&](const char* name, uint32_t value) { s += std::string(name) + "=" + std::to_string(value) + " "; };
        auto addFloat = [&](const char* name, float value) {
            uint32_t bits;
            // Floats are recorded by their bits. This keeps the comparison exact, tells 0 from -0
            // and also works for infinite durations.
            memcpy(&bits, &value, sizeof(bits));
            add(name, bits);
        };
        const StateMachineMemory& m = *memory;
        add("current", m.m_CurrentStateIndex);
        add("next", m.m_NextStateIndex);
        add("exit", m.m_ExitStateIndex);
        add("transition", (uint32_t)m.m_TransitionIndex);
        add("source", (uint32_t)m.m_TransitionSourceStateIndex);
        add("type", m.m_TransitionType);
        addFloat("currentTime", m.m_CurrentStatePreviousTime);
        addFloat("nextTime", m.m_NextStatePreviousTime);
        addFloat("currentDuration", m.m_CurrentStateDuration);
        addFloat("nextDuration", m.m_NextStateDuration);
        addFloat("exitDuration", m.m_ExitStateDuration);
        addFloat("currentSpeed", m.m_CurrentStateSpeedModifier);
        addFloat("nextSpeed", m.m_NextStateSpeedModifier);
        addFloat("exitSpeed", m.m_ExitStateSpeedModifier);
        addFloat("start", m.m_TransitionStartTime);
        addFloat("transitionTime", m.m_TransitionTime);
        addFloat("transitionDuration", m.m_TransitionDuration);
        addFloat("offset", m.m_TransitionOffset);
        // Seven flags are packed into one number, a bit each, so a single differing flag changes
        // the record.
        add("flags", (uint32_t)m.m_InInterruptedTransition | (uint32_t)m.m_InTransition << 1 | (uint32_t)m.m_InDynamicTransition << 2 |
                         (uint32_t)m.m_ActiveGotoState << 3 | (uint32_t)m.m_FixedTransition << 4 |
                         (uint32_t)m.m_CleanAfterTransition << 5 | (uint32_t)m.m_ResetPlayableGraph << 6);
        addFloat("autoWeight", m.m_MotionSetAutoWeightArray[0]);
        add("ik", output->m_IKOnFeet);
        add("currentMessage", output->m_CurrentStateMessage);
        add("nextMessage", output->m_NextStateMessage);
        add("interrupted", output->m_Interrupted);

        const MotionGraph::Set& set = graph.sets[0];
        // The nodes are listed by identity and not by their present position. A swap therefore
        // shows up as changed input numbers, and two machines can be compared although their
        // addresses differ.
        const FakePlayable* nodes[] = {&set.mixer, &set.stateMixers[0], &set.stateMixers[1], &set.clips[0][0], &set.clips[1][0],
                                       &set.holds[0], &set.holds[1], &set.snapshot};
        auto nodeIndex = [&](const StateMachineGraphPlayable* node) {
            for (uint32_t i = 0; i < 8; ++i)
                if (nodes[i] == node)
                    return i;
            // An input that is null or outside the list gives 99. The clips are treated in a
            // similar way, with 98 for no clip and 99 for an unknown one.
            return 99u;
        };
        for (const FakePlayable* node : nodes)
        {
            s += "| ";
            for (const FakePlayable::Input& in : node->inputs)
            {
                add("in", nodeIndex(in.playable));
                addFloat("w", in.weight);
            }
            add("message", node->message);
            uint32_t clip = 99;
            for (uint32_t c = 0; c < clips.constants.size(); ++c)
                if (node->clip == &clips.constants[c])
                    clip = c;
            add("clip", node->clip == nullptr ? 98u : clip);
            add("captures", (uint32_t)node->captures);
            addFloat("leafSpeed", node->leaf.m_Speed);
            add("leafMirror", node->leaf.m_Mirror);
            addFloat("leafCycle", node->leaf.m_CycleOffset);
            add("leafName", node->leaf.m_NameID);
            add("leafPath", node->leaf.m_FullPathID);
            add("timings", (uint32_t)node->timings);
            add("ikFeet", node->timing.m_IKOnFeet);
            add("defaults", node->timing.m_WriteDefaultValues);
            addFloat("time", node->timing.m_Time);
            addFloat("previous", node->timing.m_PreviousTime);
            addFloat("normalized", node->timing.m_NormalizedTime);
            add("first", node->timing.m_FirstEval);
            // Whether the timing points to this machine's memory is recorded as yes or no, since
            // the address itself would differ between the two machines.
            add("memory", node->timing.m_Memory == memory);
            addFloat("duration", node->timing.m_StateDuration);
            addFloat("stateSpeed", node->timing.m_StateSpeed);
            addFloat("modifier", node->timing.m_SpeedModifier);
        }
        s += "| fired";
        for (uint32_t f : player.fired)
            s += " " + std::to_string(f);
        s += " | resets";
        for (bool r : p.resets)
            s += r ? " 1" : " 0";
        add(" request", request.m_StateID);
        addFloat("requestOffset", request.m_TimeOffset);
        return s;
    }
};

// What a case does before a frame: its machine when the frame is -1.
typedef void (*FrameScript)(RecordedMachine& r, int frame);

void OneStateAlone(RecordedMachine& r, int frame)
{
    if (frame < 0)
    {
        StateConstant* states[] = {r.State(0, {})};
        r.Bind(states, 1);
    }
    // The sender is away for frames 9 and 10. From frame 13 on there is no behaviour player at
    // all, so evaluation has to cope with a null one as well.
    if (frame == 9) // the sender goes away and comes back
        r.player.initialized = false;
    if (frame == 11)
        r.player.initialized = true;
    if (frame == 13)
        r.input.m_BehaviourPlayer = nullptr;
}

void AnExitTimeTransitionFires(RecordedMachine& r, int frame)
{
    if (frame < 0)
    {
        StateConstant* states[] = {r.State(0, {RecordedMachine::Transition(r.p, nullptr, 1, 0.5f, 0.5f)}), r.State(1, {})};
        r.Bind(states, 2);
    }
}

void AnInterruption(RecordedMachine& r, int frame)
{
    // Binding happens at frame -1 and the parameters change later, so the machine spends at least
    // one frame at rest. The interruption comes from the destination's list, which means that
    // state 1's transition is tested while state 1 is still being entered.
    if (frame < 0)
    {
        // 0 to 1 on bool 10, interrupted from its destination: 1 to 2 when int 12 is above 0.
        StateConstant* states[] = {
            r.State(0, {RecordedMachine::Transition(r.p, r.p.Condition(kConditionModeIf, 10), 1, 1.0f, 0.0f, kInterruptionFromDestination)}),
            r.State(1, {RecordedMachine::Transition(r.p, r.p.Condition(kConditionModeGreater, 12, 0.0f), 2, 0.25f, 0.0f)}), r.State(2, {})};
        r.Bind(states, 3);
    }
    if (frame == 1)
        r.p.values->m_BoolValues[0] = true;
    if (frame == 4)
        r.p.values->m_IntValues[0] = 1;
}

void AnAnyStateTransitionOnATrigger(RecordedMachine& r, int frame)
{
    if (frame < 0)
    {
        StateConstant* states[] = {r.State(0, {}), r.State(1, {})};
        TransitionConstant* any[] = {RecordedMachine::Transition(r.p, r.p.Condition(kConditionModeIf, 11), 1, 0.25f, 0.0f)};
        r.Bind(states, 2, any, 1);
    }
    if (frame == 3 || frame == 10) // the second one finds the machine in its destination already
        r.p.values->m_BoolValues[1] = true;
}

void ACrossFadeRequest(RecordedMachine& r, int frame)
{
    if (frame < 0)
    {
        StateConstant* states[] = {r.State(0, {}), r.State(1, {})};
        r.Bind(states, 2);
    }
    // The name 200 belongs to state 1. At 0.25 s a frame the fixed fade of 0.75 s takes three
    // frames, which leaves many idle frames after it.
    if (frame == 2)
    {
        r.request.m_StateID = 200;
        r.request.m_TransitionDuration = 0.75f;
        r.request.m_NormalizedTime = 0.25f;
        r.request.m_FixedDuration = true;
        r.memory->m_ActiveGotoState = true;
    }
}

void IntoASubStateMachine(RecordedMachine& r, int frame)
{
    if (frame < 0)
    {
        // 0 goes on bool 10 into a sub-machine whose entry leads to 2 on trigger 14, else to 1.
        ConditionConstant* onTrigger[] = {r.p.Condition(kConditionModeIf, 14)};
        SelectorTransitionConstant* entry[] = {CreateSelectorTransitionConstant(onTrigger, 1, 2, r.p.allocator),
                                               CreateSelectorTransitionConstant(nullptr, 0, 1, r.p.allocator)};
        SelectorStateConstant* selectors[] = {CreateSelectorStateConstant(entry, 2, 7, true, r.p.allocator)};
        StateConstant* states[] = {
            r.State(0, {RecordedMachine::Transition(r.p, r.p.Condition(kConditionModeIf, 10), kSelectorStateEncoding, 0.25f, 0.0f)}),
            r.State(1, {}), r.State(2, {})};
        r.Bind(states, 3, nullptr, 0, selectors, 1);
    }
    // Both values have to be set before the same frame. The bool opens the way out of state 0, and
    // the trigger is read in that evaluation to choose state 2 over state 1.
    if (frame == 2)
    {
        r.p.values->m_BoolValues[0] = true;
        r.p.values->m_BoolValues[2] = true;
    }
}

void ARecordingWithATransitionIndexAndNoneRunning(RecordedMachine& r, int frame)
{
    if (frame < 0)
    {
        // State 0 has no transition; the memory names state 1's as running, from its destination.
        StateConstant* states[] = {
            r.State(0, {}),
            r.State(1, {RecordedMachine::Transition(r.p, r.p.Condition(kConditionModeIf, 10), 2, 0.25f, 0.0f, kInterruptionFromDestination)}),
            r.State(2, {})};
        r.Bind(states, 3);
        r.p.values->m_BoolValues[0] = true;
    }
    if (frame == 3)
    {
        // The memory now names a transition of state 1 while m_InTransition stays false. State 0
        // has no list of its own, yet this frame must not end early: the transition named here
        // lets state 1's list be tested, and the machine gets to state 2.
        r.memory->m_TransitionIndex = 0;
        r.memory->m_TransitionSourceStateIndex = 1;
        r.memory->m_NextStateIndex = 1;
    }
}
} // namespace

// A frame that has no transition to test and none running ends before the transition lists' pass;
// over machines that go through every kind of transition, and through frames that may or may not
// end early, every frame leaves the same records bit for bit as the frame that always runs the pass.
TEST(StateMachineEvaluation, FramesEndedBeforeTheTransitionListsLeaveWhatTheFullFrameLeaves)
{
    struct Case
    {
        const char* name;
        FrameScript script;
        uint32_t finalState; // so that each case is seen to go where it says
    };
    const Case cases[] = {
        {"one state alone", OneStateAlone, 0},
        {"an exit-time transition fires", AnExitTimeTransitionFires, 1},
        {"an interruption", AnInterruption, 2},
        {"an any-state transition on a trigger", AnAnyStateTransitionOnATrigger, 1},
        {"a cross-fade request", ACrossFadeRequest, 1},
        {"into a sub-state machine", IntoASubStateMachine, 2},
        {"a recording with a transition index and none running", ARecordingWithATransitionIndexAndNoneRunning, 2},
    };
    for (const Case& c : cases)
    {
        // Each machine has its own parameters, graph and player, so nothing one of them writes can
        // reach the other. They also replace the global clip function in turn, and being locals
        // they restore it in the right order.
        RecordedMachine ended, full;
        c.script(ended, -1);
        c.script(full, -1);
        for (int frame = 0; frame < 16; ++frame)
        {
            // The script runs on both machines before either is evaluated, and it must do the same
            // to each. A script that kept state of its own would drive them apart.
            c.script(ended, frame);
            c.script(full, frame);
            ended.Frame<true>();
            full.Frame<false>();
            // Once the records differ, later frames would differ as a consequence, so the test
            // stops at the first frame that shows it.
            ASSERT_EQ(ended.Record(), full.Record()) << c.name << ", frame " << frame;
            // Triggers are cleared after the comparison, so the raised reset flags are part of
            // what is compared.
            ended.ConsumeTriggers();
            full.ConsumeTriggers();
        }
        EXPECT_EQ(ended.memory->m_CurrentStateIndex, c.finalState) << c.name;
        EXPECT_FALSE(ended.memory->m_InTransition) << c.name;
    }
}

namespace
{
// Frames of a machine over one motion set, counting every read of the pose its layer ended the
// pass before with: a hold pose or the snapshot asked to capture it, a clip timed to write no
// defaults (which takes its unwritten values from it).
struct PoseReadCount : BoundMachine
{
    // The clips are 2, 4 and 3 s long, and State can give any of them to any state, or none.
    PoseReadCount() : BoundMachine({2.0f, 4.0f, 3.0f}) {}

    // State `index` named 100 * (index + 1), playing clip `clip` (kBlendNoClip: none).
    StateConstant* State(uint32_t index, uint32_t clip, bool writeDefaults, std::vector<TransitionConstant*> transitions = {})
    {
        BlendTreeConstant* tree = trelim::animation::CreateBlendTreeConstant(clip, p.allocator);
        const uint32_t id = 100 * (index + 1);
        return CreateStateConstant(transitions.data(), (uint32_t)transitions.size(), 1.0f, 0, true, writeDefaults, false, 0, 0.0f, 0, &tree,
                                   1, id, id, id, 0, true, p.allocator);
    }
    // The transition has an If condition and no exit time, so the frame on which the parameter is
    // set decides when it starts. The duration is not fixed, that is, not given in seconds.
    TransitionConstant* Transition(uint32_t parameter, uint32_t destination, float duration,
                                   TransitionInterruptionSource interruption = kInterruptionNone)
    {
        ConditionConstant* condition = p.Condition(kConditionModeIf, parameter);
        return CreateTransitionConstant(&condition, 1, destination, duration, 0.0f, 0.0f, false, false, interruption, true, false, 0, 0, 0,
                                        p.allocator);
    }
    void Frame()
    {
        graph::EvaluateStateMachine<StateMachineGraphPlayable>(*constant, input, *output, *memory, *workspace);
        input.m_FirstEval = 0;
    }
    // Captures are totals since the machine was made, while the timing counts are set back to 0
    // here. The result therefore tells whether anything has read the pose, and the callers use it
    // as zero or not zero.
    int Reads()
    {
        int reads = 0;
        for (MotionGraph::Set& set : graph.sets)
        {
            reads += set.holds[0].captures + set.holds[1].captures + set.snapshot.captures;
            for (int s = 0; s < 2; ++s)
                for (FakePlayable& clip : set.clips[s])
                {
                    // The timing record stays in place from frame to frame, so the count is needed
                    // to tell a clip that was timed since the last call from one that still
                    // carries an old record.
                    reads += clip.timings > 0 && !clip.timing.m_WriteDefaultValues ? 1 : 0;
                    clip.timings = 0;
                }
        }
        return reads;
    }
};
} // namespace

// A machine that answers it never reads its layer's previous pose does not, whatever its
// parameters do frame by frame (the bool 10 set on frame 2, the trigger 11 on frame 3, the int
// and the float moving), and each kind of reader the answer looks for is seen to read in the same
// frames (the running transition is the second of its state's list: only the first may take over
// from it). Only a script's requests can make the one-state machine read: a cross-fade interrupted
// by another snapshots the pose, which is why the owner keeps it from the first request on.
TEST(StateMachineEvaluation, AMachineThatNeverReadsItsLayersPreviousPoseReadsItInNoFrame)
{
    enum Shape
    {
        kOneState,
        kTwoStatesNoTransition,
        kAClipLessStateWritingDefaults,
        kAStateWritingNoDefaults,
        kAClipLessStateWritingNoDefaultsReached,
        kATransitionNoneInterrupts,
        kAnInterruptibleTransitionInterrupted,
        kAnAnyStateTransition,
        kOneStateCrossFadedTwice
    };
    struct Case
    {
        const char* what;
        Shape shape;
        // This is the answer expected from NeverReadsPreviousLayerPose, judged from the constant
        // alone. It errs in one direction: true promises that no frame reads the pose by the
        // machine's own doing, while false only means that it might, as the rows with false in
        // both columns show.
        bool neverReads;
        bool reads;
    };
    const Case cases[] = {
        {"one state", kOneState, true, false},
        {"two states, no transition", kTwoStatesNoTransition, true, false},
        {"a state without a clip, writing defaults", kAClipLessStateWritingDefaults, true, false},
        {"a state writing no defaults", kAStateWritingNoDefaults, false, true},
        {"a state without a clip writing no defaults, reached", kAClipLessStateWritingNoDefaultsReached, false, true},
        {"a transition nothing interrupts", kATransitionNoneInterrupts, false, false},
        {"an interruptible transition, interrupted", kAnInterruptibleTransitionInterrupted, false, true},
        {"an any-state transition", kAnAnyStateTransition, false, false},
        {"one state, a script's cross-fade interrupted by another", kOneStateCrossFadedTwice, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PoseReadCount m;
        switch (c.shape)
        {
            case kOneState:
            case kOneStateCrossFadedTwice:
            {
                StateConstant* states[] = {m.State(0, 0, true)};
                m.Bind(states, 1);
                break;
            }
            case kTwoStatesNoTransition:
            {
                StateConstant* states[] = {m.State(0, 0, true), m.State(1, 1, true)};
                m.Bind(states, 2);
                break;
            }
            case kAClipLessStateWritingDefaults:
            {
                StateConstant* states[] = {m.State(0, kBlendNoClip, true)};
                m.Bind(states, 1);
                break;
            }
            case kAStateWritingNoDefaults:
            {
                StateConstant* states[] = {m.State(0, 0, false)};
                m.Bind(states, 1);
                break;
            }
            case kAClipLessStateWritingNoDefaultsReached:
            {
                // A duration of 0 takes the machine into the state without a clip on frame 2, when
                // the bool is set. With neither a clip nor defaults to write, that state has to
                // keep the last pose.
                StateConstant* states[] = {m.State(0, 0, true, {m.Transition(10, 1, 0.0f)}), m.State(1, kBlendNoClip, false)};
                m.Bind(states, 2);
                break;
            }
            case kATransitionNoneInterrupts:
            {
                // The bool starts the second transition on frame 2, and the trigger for the first
                // one follows on frame 3. As nothing may interrupt, the trigger finds no taker
                // during the transition and no snapshot is needed.
                StateConstant* states[] = {m.State(0, 0, true, {m.Transition(11, 2, 0.5f), m.Transition(10, 1, 1.0f)}), m.State(1, 1, true),
                                           m.State(2, 2, true)};
                m.Bind(states, 3);
                break;
            }
            case kAnInterruptibleTransitionInterrupted:
            {
                // The same two transitions as in the shape before, but the running one now accepts
                // interruptions from its source. On frame 3 the one listed ahead of it takes over,
                // and the pose reached so far is captured in the snapshot.
                StateConstant* states[] = {
                    m.State(0, 0, true, {m.Transition(11, 2, 0.5f), m.Transition(10, 1, 1.0f, kInterruptionFromSource)}),
                    m.State(1, 1, true), m.State(2, 2, true)};
                m.Bind(states, 3);
                break;
            }
            case kAnAnyStateTransition:
            {
                StateConstant* states[] = {m.State(0, 0, true), m.State(1, 1, true)};
                TransitionConstant* any[] = {m.Transition(11, 1, 0.5f)};
                m.Bind(states, 2, any, 1);
                break;
            }
        }
        EXPECT_EQ(c.neverReads, NeverReadsPreviousLayerPose(*m.constant));
        int reads = 0;
        for (int frame = 1; frame <= 8; ++frame)
        {
            // The bool is true on frame 2 alone, whereas the trigger set on frame 3 stays set
            // until an evaluation asks for its reset.
            m.p.values->m_BoolValues[0] = frame == 2;
            if (frame == 3)
                m.p.values->m_BoolValues[1] = true;
            m.p.values->m_IntValues[0] = frame;
            m.p.values->m_FloatValues[0] = 0.25f * (float)frame;
            if (c.shape == kOneStateCrossFadedTwice && (frame == 2 || frame == 3))
            {
                // Assigning a new request drops what the one before left in it. The request on
                // frame 2 starts a fade of state 0 into itself, and the one on frame 3 arrives
                // while that fade is still running.
                m.request = GotoStateRequest();
                m.request.m_StateID = 100;
                m.request.m_TransitionDuration = 1.0f;
                m.memory->m_ActiveGotoState = true;
            }
            m.Frame();
            // The evaluation raises a flag but does not lower the trigger, so this does it after
            // the frame. Otherwise a trigger already taken would fire again on the following
            // frame.
            for (int i = 0; i < 3; ++i)
                if (m.p.resets[i])
                {
                    m.p.values->m_BoolValues[i] = false;
                    m.p.resets[i] = false;
                }
            const int frameReads = m.Reads();
            if (c.neverReads && c.shape != kOneStateCrossFadedTwice)
            {
                EXPECT_EQ(0, frameReads) << "frame " << frame;
            }
            reads += frameReads;
        }
        // Over all eight frames each shape must show whether it reads. This keeps the case from
        // passing just because the counting missed the readers.
        EXPECT_EQ(c.reads, reads > 0);
    }
}
