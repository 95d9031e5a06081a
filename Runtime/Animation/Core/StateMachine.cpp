/*
 * Builds, checks and runs animation state machines: constant records describe states, transitions
 * and selectors, while memory, output and workspace records hold what changes at run time.
 * EvaluateTransitions tests one transition list in order, and the first transition that passes is
 * taken: its triggers are flagged, selectors route its destination to a state index, and the
 * memory is set to run it. Conditions name parameters by id; the workspace holds a table of them
 * resolved to array indices, filled on first use with a layout, and lists it does not cover are
 * tested by searching the layout. State evaluation itself is forwarded to the templates of the
 * graph namespace.
 */
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/StateMachineGraph.h"

#include <math.h>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/RecordArrays.h"

#include "Runtime/Serialize/SafeBinaryRead.h"

namespace trelim
{
namespace statemachine
{
namespace
{
using memory::Release;
using memory::StorePointers;

// The range test relies on the modes from kConditionModeIf to kConditionModeLess being consecutive
// values. A mode for which this returns false resolves to no test, so a condition that has it does
// not hold.
bool ModeReadsParameter(uint32_t mode)
{
    return (mode >= kConditionModeIf && mode <= kConditionModeLess) || mode == kConditionModeEquals || mode == kConditionModeNotEqual;
}

bool ModeHasThreshold(uint32_t mode)
{
    return mode == kConditionModeGreater || mode == kConditionModeLess || mode == kConditionModeEquals || mode == kConditionModeNotEqual;
}

// The parameter's entry, null when the layout lacks it.
const ValueConstant* FindParameter(const ValueArrayConstant* layout, uint32_t id)
{
    const int index = FindValueIndex(layout, id);
    return index < 0 ? nullptr : &layout->m_ValueArray[index];
}

// An empty list holds. A selector transition without conditions therefore passes unconditionally,
// unlike a state transition, where TestTransition starts from whether there are conditions at all.
bool AllConditionsHold(const OffsetPtr<OffsetPtr<ConditionConstant> >& conditions, uint32_t count, const ValueArrayConstant* layout,
                       const ValueArray* values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!EvaluateCondition(conditions[i].Get(), layout, values))
            return false;
    return true;
}
} // namespace

// Lets stored data that still names the field m_ID load into m_PathID.
void StateConstant::InitializeClass() { RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID"); }

// Rewrites the clip ids in the state's blend tree nodes to flat clip indices. With a leaf info of
// ids {50, 70} and an index offset of 3, a node storing 70 ends up with 1 + 3 = 4. Run it once on
// a loaded state: a second run would look the new indices up as if they were ids.
void UpgradeStateLeafClipIDs(StateConstant& state, const LeafInfoConstant* leafInfos, uint32_t leafInfoCount, memory::Allocator& allocator)
{
    // One leaf info per motion set. The stored index array may be missing or of another length:
    // it is rebuilt to one entry per leaf info (motion set m plays tree m) rather than given a count
    // its elements do not have.
    if (leafInfoCount != state.m_BlendTreeConstantIndexCount)
    {
        int32_t* indices = memory::ConstructArray<int32_t>(allocator, leafInfoCount, -1, 4);
        // Three leaf infos and two trees give 0, 1, -1, where -1 marks a motion set without a
        // tree. A failed allocation skips the loop, and the count below becomes 0 so that it still
        // agrees with the array.
        for (uint32_t m = 0; indices != nullptr && m < leafInfoCount; ++m)
            indices[m] = m < state.m_BlendTreeConstantCount ? (int32_t)m : -1;
        state.m_BlendTreeConstantIndexArray = indices;
        state.m_BlendTreeConstantIndexCount = indices != nullptr ? leafInfoCount : 0;
    }
    for (uint32_t t = 0; t < state.m_BlendTreeConstantCount && !state.m_BlendTreeConstantArray.IsNull(); ++t)
    {
        const animation::BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        for (uint32_t n = 0; tree != nullptr && !tree->m_NodeArray.IsNull() && n < tree->m_NodeCount; ++n)
        {
            animation::BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr)
                continue;
            // Every match overwrites, compared with the stored id: the last match wins.
            const uint32_t stored = node->m_ClipID;
            // The search compares with the copy and not with m_ClipID, which may already hold an
            // index. If id 7 had just been rewritten to 4, a later id 4 would otherwise match it
            // by accident. A node that matches nothing keeps its stored id.
            for (uint32_t l = 0; leafInfos != nullptr && l < leafInfoCount; ++l)
                for (uint32_t k = 0; k < leafInfos[l].m_IDCount; ++k)
                    if (leafInfos[l].m_IDArray[k] == stored)
                        node->m_ClipID = k + leafInfos[l].m_IndexOffset;
        }
    }
}

namespace
{
// True when the array exists and none of its entries is null. A count of 0 passes even with a null
// array, so an empty list need not own storage.
template<class T>
bool AllPresent(const OffsetPtr<OffsetPtr<T> >& array, uint32_t count)
{
    if (count > 0 && array.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (array[i].IsNull())
            return false;
    return true;
}

bool ConditionsPresent(const OffsetPtr<OffsetPtr<ConditionConstant> >& conditions, uint32_t count) { return AllPresent(conditions, count); }

// A state of the machine, one of its selectors, or none.
bool IsValidDestination(const StateMachineConstant& constant, uint32_t destination)
{
    if (destination == kNoDestination)
        return true;
    // One number space holds both kinds of target: values below kSelectorStateEncoding are state
    // indices, and the rest are selector indices with that constant added. kSelectorStateEncoding
    // + 2 means selector 2 and is valid only when there are at least three selectors.
    if (destination < (uint32_t)kSelectorStateEncoding)
        return destination < constant.m_StateConstantCount;
    return destination - kSelectorStateEncoding < constant.m_SelectorStateConstantCount;
}

// Presence is checked first because the loop follows each transition pointer to reach its
// conditions and destination.
bool TransitionsPresent(const StateMachineConstant& constant, const OffsetPtr<OffsetPtr<TransitionConstant> >& transitions, uint32_t count)
{
    if (!AllPresent(transitions, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!ConditionsPresent(transitions[i]->m_ConditionConstantArray, transitions[i]->m_ConditionConstantCount) ||
            !IsValidDestination(constant, transitions[i]->m_DestinationState))
            return false;
    return true;
}
} // namespace

// Checks the pointers and indices that evaluation follows without testing them again, such as a
// state's transition array. The order matters: each array is shown to be complete before its
// entries are dereferenced. Selectors that lead to one another in a circle pass here, because
// EvaluateSelectors limits the length of its walk.
bool IsValidStateMachineConstant(const StateMachineConstant& constant)
{
    if (!AllPresent(constant.m_StateConstantArray, constant.m_StateConstantCount) ||
        !TransitionsPresent(constant, constant.m_AnyStateTransitionConstantArray, constant.m_AnyStateTransitionConstantCount) ||
        !AllPresent(constant.m_SelectorStateConstantArray, constant.m_SelectorStateConstantCount))
        return false;
    // The default state becomes the first current state index in CreateStateMachineMemory, so it
    // has to name a state. A machine without states has no such index, and its default is not
    // looked at.
    if (constant.m_StateConstantCount > 0 && constant.m_DefaultState >= constant.m_StateConstantCount)
        return false;
    for (uint32_t i = 0; i < constant.m_SelectorStateConstantCount; ++i)
    {
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[i];
        if (!AllPresent(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount))
            return false;
        // Selector transitions are a separate type with its own destination field, so
        // TransitionsPresent cannot check them; the same two rules are applied by hand.
        for (uint32_t k = 0; k < selector.m_TransitionConstantCount; ++k)
            if (!ConditionsPresent(selector.m_TransitionConstantArray[k]->m_ConditionConstantArray,
                                   selector.m_TransitionConstantArray[k]->m_ConditionConstantCount) ||
                !IsValidDestination(constant, selector.m_TransitionConstantArray[k]->m_Destination))
                return false;
    }
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        // The index array is needed only when its count is above 0. It maps motion sets to trees,
        // while the tree array itself holds no null entries because CreateStateConstant packs it.
        if (!TransitionsPresent(constant, state.m_TransitionConstantArray, state.m_TransitionConstantCount) ||
            !AllPresent(state.m_BlendTreeConstantArray, state.m_BlendTreeConstantCount) ||
            (state.m_BlendTreeConstantIndexCount > 0 && state.m_BlendTreeConstantIndexArray.IsNull()))
            return false;
        for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
            if (!animation::IsValidBlendTreeConstant(*state.m_BlendTreeConstantArray[t]))
                return false;
    }
    return true;
}

// A field that the mode does not use keeps its constructed value. For kConditionModeIf the event
// id is stored and the threshold argument is dropped.
ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t eventID, float threshold, memory::Allocator& allocator)
{
    ConditionConstant* condition = memory::Construct<ConditionConstant>(allocator, 4);
    condition->m_ConditionMode = mode;
    if (ModeReadsParameter(mode))
        condition->m_EventID = eventID;
    if (ModeHasThreshold(mode))
        condition->m_EventThreshold = threshold;
    return condition;
}

void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& allocator)
{
    if (condition != nullptr)
        allocator.Deallocate(condition);
}

TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount, uint32_t destinationState,
                                             float transitionDuration, float transitionOffset, float exitTime, bool hasExitTime,
                                             bool hasFixedDuration, TransitionInterruptionSource interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf, uint32_t fullPathID, uint32_t id,
                                             uint32_t userID, memory::Allocator& allocator)
{
    TransitionConstant* transition = memory::Construct<TransitionConstant>(allocator, 4);
    // Sets the count and the array together from the caller's list of condition pointers.
    StorePointers(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, conditions, conditionCount, allocator);
    transition->m_DestinationState = destinationState;
    transition->m_FullPathID = fullPathID;
    transition->m_ID = id;
    transition->m_UserID = userID;
    transition->m_TransitionDuration = transitionDuration;
    transition->m_TransitionOffset = transitionOffset;
    transition->m_ExitTime = exitTime;
    transition->m_HasExitTime = hasExitTime;
    transition->m_HasFixedDuration = hasFixedDuration;
    transition->m_InterruptionSource = interruptionSource;
    transition->m_OrderedInterruption = orderedInterruption;
    transition->m_CanTransitionToSelf = canTransitionToSelf;
    return transition;
}

// Frees the pointer array and the transition but not the conditions, which were created separately
// and need their own DestroyConditionConstant. The other Destroy functions for constants follow
// the same rule: each frees its own record and arrays, not the records those arrays point to.
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator)
{
    if (transition == nullptr)
        return;
    Release(transition->m_ConditionConstantArray, allocator);
    allocator.Deallocate(transition);
}

// Selector transitions have no exit time, duration or offset: a selector is passed through within
// one evaluation, so conditions and a destination are all it needs.
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                                             uint32_t destination, memory::Allocator& allocator)
{
    SelectorTransitionConstant* transition = memory::Construct<SelectorTransitionConstant>(allocator, 4);
    transition->m_Destination = destination;
    StorePointers(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, conditions, conditionCount, allocator);
    return transition;
}

void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& allocator)
{
    if (transition == nullptr)
        return;
    Release(transition->m_ConditionConstantArray, allocator);
    allocator.Deallocate(transition);
}

SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t transitionCount,
                                                   uint32_t fullPathID, bool isEntry, memory::Allocator& allocator)
{
    SelectorStateConstant* selector = memory::Construct<SelectorStateConstant>(allocator, 4);
    StorePointers(selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, transitions, transitionCount, allocator);
    selector->m_FullPathID = fullPathID;
    // Decides which message EvaluateSelectors fires when it passes this selector, state machine
    // enter or exit, and which bit it adds to the transition type.
    selector->m_IsEntry = isEntry;
    return selector;
}

void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& allocator)
{
    if (selector == nullptr)
        return;
    Release(selector->m_TransitionConstantArray, allocator);
    allocator.Deallocate(selector);
}

// Accepts one blend tree pointer for each motion set, null where a set has none, and stores them
// packed. For {A, null, B} the tree array becomes {A, B} and the index array {0, -1, 1}. The index
// array keeps one entry for each motion set, so a set's number can be used directly to find its
// tree.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed, uint32_t speedParamID,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, uint32_t mirrorParamID, float cycleOffset,
                                   uint32_t cycleOffsetParamID, animation::BlendTreeConstant* const* blendTrees, uint32_t blendTreeCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator)
{
    StateConstant* state = memory::Construct<StateConstant>(allocator, 4);
    StorePointers(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions, transitionCount, allocator);
    // The trees are counted first because the packed array is allocated at its exact size.
    uint32_t present = 0;
    for (uint32_t m = 0; m < blendTreeCount; ++m)
        present += blendTrees[m] != nullptr ? 1 : 0;
    state->m_BlendTreeConstantIndexCount = blendTreeCount;
    int32_t* indices = memory::ConstructArray<int32_t>(allocator, blendTreeCount, -1, 4);
    state->m_BlendTreeConstantIndexArray = indices;
    state->m_BlendTreeConstantCount = present;
    OffsetPtr<animation::BlendTreeConstant>* trees =
        memory::ConstructArray<OffsetPtr<animation::BlendTreeConstant> >(allocator, present, OffsetPtr<animation::BlendTreeConstant>(), 4);
    state->m_BlendTreeConstantArray = trees;
    int32_t next = 0;
    for (uint32_t m = 0; m < blendTreeCount && indices != nullptr; ++m)
    {
        if (blendTrees[m] == nullptr)
            continue;
        // next advances only for a tree that is there, which keeps the stored index equal to the
        // tree's place in the packed array.
        indices[m] = next;
        if (trees != nullptr)
            trees[next] = blendTrees[m];
        ++next;
    }
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_FullPathID = fullPathID;
    state->m_TagID = tagID;
    state->m_SpeedParamID = speedParamID;
    state->m_MirrorParamID = mirrorParamID;
    state->m_CycleOffsetParamID = cycleOffsetParamID;
    state->m_Speed = speed;
    state->m_CycleOffset = cycleOffset;
    state->m_IKOnFeet = ikOnFeet;
    state->m_WriteDefaultValues = writeDefaultValues;
    state->m_Loop = loop;
    state->m_Mirror = mirror;
    return state;
}

void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    // The blend trees stay allocated here: the state refers to them through its packed array but
    // did not create them.
    Release(state->m_TransitionConstantArray, allocator);
    Release(state->m_BlendTreeConstantIndexArray, allocator);
    Release(state->m_BlendTreeConstantArray, allocator);
    allocator.Deallocate(state);
}

// Assembles the machine from records that already exist and does not check them.
// IsValidStateMachineConstant is the place that tests the default state and the destinations
// against the final counts.
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyStateTransitionCount,
                                                 SelectorStateConstant* const* selectorStates, uint32_t selectorStateCount,
                                                 uint32_t motionSetCount, memory::Allocator& allocator)
{
    StateMachineConstant* constant = memory::Construct<StateMachineConstant>(allocator, 4);
    StorePointers(constant->m_StateConstantCount, constant->m_StateConstantArray, states, stateCount, allocator);
    StorePointers(constant->m_AnyStateTransitionConstantCount, constant->m_AnyStateTransitionConstantArray, anyStateTransitions,
                  anyStateTransitionCount, allocator);
    StorePointers(constant->m_SelectorStateConstantCount, constant->m_SelectorStateConstantArray, selectorStates, selectorStateCount,
                  allocator);
    constant->m_DefaultState = defaultState;
    constant->m_MotionSetCount = motionSetCount;
    return constant;
}

void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    Release(constant->m_StateConstantArray, allocator);
    Release(constant->m_AnyStateTransitionConstantArray, allocator);
    Release(constant->m_SelectorStateConstantArray, allocator);
    allocator.Deallocate(constant);
}

// Any of three ids can match: full path, path or name. The lowest state index wins, so a short
// name shared by states 2 and 5 finds state 2; pass the full path id to tell such states apart.
// Returns -1 for a null machine or an unknown id.
int GetStateIndex(const StateMachineConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_StateConstantCount; ++i)
    {
        const StateConstant* state = constant->m_StateConstantArray[i].Get();
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return (int)i;
    }
    return -1;
}

// True only when there is no transition in the any-state list or in any state, and each state
// writes default values. One null state is enough for false, and a machine without states gives
// true.
bool NeverReadsPreviousLayerPose(const StateMachineConstant& constant)
{
    if (constant.m_AnyStateTransitionConstantCount != 0)
        return false;
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant* state = constant.m_StateConstantArray[i].Get();
        if (state == nullptr || state->m_TransitionConstantCount != 0 || !state->m_WriteDefaultValues)
            return false;
    }
    return true;
}

// The number of lists to search while a transition runs, counting the any-state list as the first.
// One extra source makes 2 and both make 3. Other values, including no interruption, give 0, so
// not even the any-state list is counted.
uint32_t GetTransitionInterruptionSourceCount(TransitionInterruptionSource source)
{
    switch (source)
    {
        case kInterruptionFromSource:
        case kInterruptionFromDestination: return 2;
        case kInterruptionFromSourceThenDestination:
        case kInterruptionFromDestinationThenSource: return 3;
        default: return 0;
    }
}

TransitionSource GetTransitionSource(TransitionInterruptionSource source, uint32_t position)
{
    // One row for each interruption source, in the order of the enumeration's values, so a new
    // value needs a row at its own number. Places beyond the source's count are filled with the
    // any-state list and mean nothing by themselves.
    static const TransitionSource kOrders[5][3] = {
        {kTransitionSourceAnyState, kTransitionSourceAnyState, kTransitionSourceAnyState},
        {kTransitionSourceAnyState, kTransitionSourceCurrentState, kTransitionSourceAnyState},
        {kTransitionSourceAnyState, kTransitionSourceNextState, kTransitionSourceAnyState},
        {kTransitionSourceAnyState, kTransitionSourceCurrentState, kTransitionSourceNextState},
        {kTransitionSourceAnyState, kTransitionSourceNextState, kTransitionSourceCurrentState},
    };
    // The cast turns a negative source into a large number, so this one test covers both ends of
    // the table.
    if ((uint32_t)source > 4u || position > 2u)
        return kTransitionSourceAnyState;
    return kOrders[source][position];
}

// The reverse of GetTransitionSource. For kInterruptionFromDestinationThenSource the current
// state's list is at position 2, while for kInterruptionFromDestination it is not searched and the
// result is -1.
int GetTransitionSourceIndex(TransitionInterruptionSource source, TransitionSource list)
{
    if (list == kTransitionSourceAnyState)
        return 0;
    const uint32_t count = GetTransitionInterruptionSourceCount(source);
    // Starts at 1 because position 0 is the any-state list, answered above. A count of 0 skips the
    // loop and gives -1.
    for (uint32_t position = 1; position < count; ++position)
        if (GetTransitionSource(source, position) == list)
            return (int)position;
    return -1;
}

// The machine must not be null. Motion set weights start at 0 and the machine starts in its
// default state, with no transition set up here.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = memory::Construct<StateMachineMemory>(allocator, 4);
    memory->m_MotionSetCount = constant->m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray = memory::ConstructArray<float>(allocator, constant->m_MotionSetCount, 0.0f, 4);
    memory->m_CurrentStateIndex = constant->m_DefaultState;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The weight array is the only separate allocation that CreateStateMachineMemory made, and it
    // has to go before the record that points to it.
    Release(memory->m_MotionSetAutoWeightArray, allocator);
    allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant* constant, uint32_t unused, memory::Allocator& allocator)
{
    (void)constant;
    (void)unused;
    return memory::Construct<StateMachineOutput>(allocator); // holds a plain pointer: its own alignment
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}

// The graph's functions over the abstract view (StateMachineGraph.h has them for any view class).
void EndTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    graph::EndTransition<StateMachineGraphPlayable>(output, memory);
}

void SetMessageOnChildStates(uint32_t message, StateMachineMemory& memory, StateMachineOutput& output, bool current)
{
    graph::SetMessageOnChildStates<StateMachineGraphPlayable>(message, memory, output, current);
}

uint32_t GetActiveChildCount(StateMachineOutput& output, StateMachineMemory& memory, uint32_t motionSet, bool current)
{
    return graph::GetActiveChildCount<StateMachineGraphPlayable>(output, memory, motionSet, current);
}

namespace
{
// Joins a parameter's type and a condition's mode into one number, so that a test needs a single
// branch. Zero is the test that fails, and in m_OneFloatTest it also means that the slot has no
// such shortcut. Floats have no equality tests here.
enum ResolvedTest : uint32_t
{
    kTestFalse = 0,
    kTestBoolIf,
    kTestBoolIfNot,
    kTestIntGreater,
    kTestIntLess,
    kTestIntEquals,
    kTestIntNotEqual,
    kTestFloatGreater,
    kTestFloatLess
};

// The kind tells the search whether a slot is empty and whether it must read the transition record
// for an exit time.
enum ResolvedTransitionKind : uint32_t
{
    kResolvedAbsent = 0,
    kResolvedConditionsOnly,
    kResolvedWithExitTime
};

// Turns a condition's parameter id into a position in the value arrays and a combined test. A null
// condition, a mode without a parameter and an id the layout lacks each return early with the
// constructed record. ResolveConditions stores the results in the workspace, while
// EvaluateCondition calls this again for each test.
ResolvedCondition ResolveCondition(const ConditionConstant* condition, const ValueArrayConstant* layout)
{
    ResolvedCondition resolved;
    if (condition == nullptr || !ModeReadsParameter(condition->m_ConditionMode))
        return resolved;
    const ValueConstant* parameter = FindParameter(layout, condition->m_EventID);
    if (parameter == nullptr)
        return resolved;
    const uint32_t mode = condition->m_ConditionMode;
    // This is the position inside the array of the parameter's own type, not its place in the
    // layout. A float listed third in the layout but first among the floats is read from
    // floats[0].
    resolved.m_Index = parameter->m_Index;
    resolved.m_Threshold = condition->m_EventThreshold;
    switch (parameter->m_Type)
    {
        case kValueBool:
        case kValueTrigger:
            // Triggers are stored and tested as bools. A numeric mode on either one, such as
            // greater, gives the test that fails.
            resolved.m_Test = mode == kConditionModeIf ? kTestBoolIf : mode == kConditionModeIfNot ? kTestBoolIfNot : kTestFalse;
            break;
        case kValueInt:
            resolved.m_Test = mode == kConditionModeGreater ? kTestIntGreater
                              : mode == kConditionModeLess  ? kTestIntLess
                              : mode == kConditionModeEquals ? kTestIntEquals
                              : mode == kConditionModeNotEqual ? kTestIntNotEqual
                                                                : kTestFalse;
            break;
        case kValueFloat:
            // Equals and not-equal on a float parameter resolve to the test that fails, so such a
            // condition does not hold whatever the value is.
            resolved.m_Test = mode == kConditionModeGreater ? kTestFloatGreater : mode == kConditionModeLess ? kTestFloatLess : kTestFalse;
            break;
        default: break;
    }
    return resolved;
}

// The parameter values a list's tests read, taken out of their offset pointers once.
struct ParameterView
{
    // Borrowed pointers into the ValueArray the view was made from; the view must not outlive it.
    const bool* bools;
    const int32_t* ints;
    const float* floats;
    uint32_t boolCount, intCount, floatCount;

    explicit ParameterView(const ValueArray& values)
        : bools(values.m_BoolValues.Get()), ints(values.m_IntValues.Get()), floats(values.m_FloatValues.Get()),
          boolCount(values.m_BoolCount), intCount(values.m_IntCount), floatCount(values.m_FloatCount)
    {
    }
};

// An index outside its kind's values reads false.
bool TestResolvedBoolOrInt(const ResolvedCondition& c, const ParameterView& values)
{
    const uint32_t k = c.m_Index;
    switch (c.m_Test)
    {
        case kTestBoolIf: return k < values.boolCount && values.bools[k];
        case kTestBoolIfNot: return k < values.boolCount && !values.bools[k];
        // Thresholds are floats, so the integer is converted before comparing. Above 2^24
        // neighbouring integers can become equal: 16777217 converts to 16777216.
        case kTestIntGreater: return k < values.intCount && (float)values.ints[k] > c.m_Threshold;
        case kTestIntLess: return k < values.intCount && (float)values.ints[k] < c.m_Threshold;
        case kTestIntEquals: return k < values.intCount && (float)values.ints[k] == c.m_Threshold;
        case kTestIntNotEqual: return k < values.intCount && (float)values.ints[k] != c.m_Threshold;
        default: return false;
    }
}

// Float thresholds, the most common tests, inline; the others out of line.
inline __attribute__((always_inline)) bool TestResolved(const ResolvedCondition& c, const ParameterView& values)
{
    const uint32_t k = c.m_Index;
    // Strict comparison, so a value equal to the threshold passes neither test. The index is
    // checked first because the value array may be shorter than the layout suggests.
    if (c.m_Test == kTestFloatGreater)
        return k < values.floatCount && values.floats[k] > c.m_Threshold;
    if (c.m_Test == kTestFloatLess)
        return k < values.floatCount && values.floats[k] < c.m_Threshold;
    return TestResolvedBoolOrInt(c, values);
}

// Tests whether playback passed the exit point between the previous and the current normalized
// time, where 1.0 is one full loop. The start of the interval is excluded and its end included, so
// a point that falls exactly on an update's time is reported by that update and not again by the
// next one.
void TestExitTime(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output)
{
    output.m_DoTransition = false;
    const float exit = transition.m_ExitTime;
    const float previous = input.m_PreviousTime;
    const float time = input.m_Time;
    // An exit time above 1 is a single point on the running time and does not repeat. With an exit
    // time of 2.5, going from 2.4 to 2.6 fires with an overshoot of 0.1.
    if (exit > 1.0f)
    {
        if (previous < exit && exit <= time)
        {
            output.m_DoTransition = true;
            output.m_ExitOvershoot = time - exit;
        }
        return;
    }
    // A point within each loop: in the loop the previous time is in, or the one the time has
    // reached.
    const float loop = truncf(previous);
    // With an exit time of 0.9, going from 1.85 to 1.95 compares within loop 1: 0.85 < 0.9 <=
    // 0.95, so it fires with an overshoot of 0.05. The current time is taken relative to the same
    // loop and may exceed 1.
    if (previous - loop < exit && exit <= time - loop)
    {
        output.m_DoTransition = true;
        output.m_ExitOvershoot = (time - loop) - exit;
        return;
    }
    const float reached = truncf(time);
    // Needed when the step crosses a loop boundary and the exit point lies early in the new loop.
    // With an exit time of 0.1, going from 1.95 to 2.15 fails for loop 1, but relative to loop 2
    // it is -0.05 < 0.1 <= 0.15 and fires with an overshoot of 0.05.
    if (reached != loop && previous - reached < exit && exit <= time - reached)
    {
        output.m_DoTransition = true;
        output.m_ExitOvershoot = (time - reached) - exit;
    }
}

// The exit time, then every condition (`holds(i)` tests condition i); the exit overshoot stays
// even when a condition fails.
template<class ConditionHolds>
inline void TestTransition(const TransitionConstant& transition, const TransitionInput& input, TransitionOutput& output,
                           ConditionHolds holds)
{
    // A transition with neither conditions nor an exit time starts as false and cannot fire. With
    // an exit time TestExitTime overwrites this value, so the exit time alone is enough when there
    // are no conditions.
    output.m_DoTransition = transition.m_ConditionConstantCount > 0;
    output.m_ExitOvershoot = 0.0f;
    if (transition.m_HasExitTime)
        TestExitTime(transition, input, output);
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount && output.m_DoTransition; ++i)
        output.m_DoTransition = holds(i);
}

// The transition list of a state, or the any-state list for the state count.
inline const OffsetPtr<TransitionConstant>* MachineList(const StateMachineConstant& constant, uint32_t list, uint32_t& count)
{
    count = 0;
    // The any-state list takes the number just after the last state, so one index covers every
    // list. The caller must not pass a larger number, because it is used as a state index below.
    if (list == constant.m_StateConstantCount)
    {
        count = constant.m_AnyStateTransitionConstantCount;
        return constant.m_AnyStateTransitionConstantArray.Get();
    }
    const StateConstant* state = constant.m_StateConstantArray[list].Get();
    if (state == nullptr)
        return nullptr;
    count = state->m_TransitionConstantCount;
    return state->m_TransitionConstantArray.Get();
}

// Calls visit(list, transitions, count) for every list: each state's, then the any-state list.
template<class Visit>
void ForEachMachineList(const StateMachineConstant& constant, Visit visit)
{
    // The loop includes the state count itself, which stands for the any-state list. Counting,
    // making and filling the resolved table go through this one function, so their orders agree.
    for (uint32_t list = 0; list <= constant.m_StateConstantCount; ++list)
    {
        uint32_t count = 0;
        const OffsetPtr<TransitionConstant>* transitions = MachineList(constant, list, count);
        // A list without an array is passed on as empty, which lets visitors index up to the count
        // without a null test.
        visit(list, transitions, transitions != nullptr ? count : 0u);
    }
}

// Above this many transitions or conditions a machine's lists are tested by searching the layout.
const uint64_t kMaxResolvedEntries = 1u << 20;

// The slots and conditions of every list; false when the lists are not resolved (none, or too many).
bool CountResolvedEntries(const StateMachineConstant& constant, uint64_t& transitionTotal, uint64_t& conditionTotal)
{
    // Empty slots count as transitions, because the table keeps one entry for each slot, but they
    // add no conditions. The sums are 64-bit so that large counts cannot wrap before they are
    // compared with the limit.
    transitionTotal = 0;
    conditionTotal = 0;
    ForEachMachineList(constant, [&](uint32_t, const OffsetPtr<TransitionConstant>* transitions, uint32_t count) {
        transitionTotal += count;
        for (uint32_t i = 0; i < count; ++i)
            if (const TransitionConstant* transition = transitions[i].Get())
                conditionTotal += transition->m_ConditionConstantCount;
    });
    return transitionTotal != 0 && transitionTotal <= kMaxResolvedEntries && conditionTotal <= kMaxResolvedEntries;
}

// Allocates the table and fills in what depends on the machine alone. The condition entries need a
// parameter layout and are filled by ResolveConditions at the first search. An early return leaves
// m_ResolvedMachine unset here, and EvaluateTransitions then searches the layout, which costs more
// time but gives the same answer.
void MakeResolvedConditions(StateMachineWorkspace& workspace, const StateMachineConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    uint64_t transitionTotal = 0, conditionTotal = 0;
    if (!CountResolvedEntries(*constant, transitionTotal, conditionTotal))
        return;
    // One entry for each state and one for the any-state list.
    const size_t lists = (size_t)constant->m_StateConstantCount + 1;
    workspace.m_ResolvedLists = memory::ConstructArray<ResolvedList>(allocator, lists, ResolvedList());
    workspace.m_ResolvedTransitions = memory::ConstructArray<ResolvedTransition>(allocator, (size_t)transitionTotal, ResolvedTransition());
    workspace.m_ResolvedConditions =
        conditionTotal != 0 ? memory::ConstructArray<ResolvedCondition>(allocator, (size_t)conditionTotal, ResolvedCondition()) : nullptr;
    // The table is usable only as a whole, so if one allocation fails the others are given back. A
    // null condition array is no failure when there are no conditions.
    if (workspace.m_ResolvedLists == nullptr || workspace.m_ResolvedTransitions == nullptr ||
        (conditionTotal != 0 && workspace.m_ResolvedConditions == nullptr))
    {
        Release(workspace.m_ResolvedLists, allocator);
        Release(workspace.m_ResolvedTransitions, allocator);
        Release(workspace.m_ResolvedConditions, allocator);
        return;
    }
    uint32_t nextTransition = 0, nextCondition = 0;
    ForEachMachineList(*constant, [&](uint32_t list, const OffsetPtr<TransitionConstant>* transitions, uint32_t count) {
        ResolvedList& entry = workspace.m_ResolvedLists[list];
        entry.m_Transitions = transitions;
        entry.m_Count = count;
        // Each list occupies one consecutive run in both shared arrays. If the first list has two
        // transitions with 1 and 3 conditions, the second starts at transition 2 and condition 4.
        entry.m_FirstTransition = nextTransition;
        entry.m_FirstCondition = nextCondition;
        for (uint32_t i = 0; i < count; ++i)
        {
            ResolvedTransition& head = workspace.m_ResolvedTransitions[nextTransition++];
            const TransitionConstant* transition = transitions[i].Get();
            // The slot has already been used up by nextTransition, so later transitions keep the
            // same position in the table as in their list.
            if (transition == nullptr)
                continue;
            head.m_Kind = transition->m_HasExitTime ? kResolvedWithExitTime : kResolvedConditionsOnly;
            head.m_ConditionCount = transition->m_ConditionConstantCount;
            nextCondition += transition->m_ConditionConstantCount;
        }
    });
    // Set last: FindResolvedList takes this pointer as the sign that the table exists and belongs
    // to this machine.
    workspace.m_ResolvedMachine = constant;
}

// Out of line: it runs once a layout, and inlined it would crowd the tests' registers.
__attribute__((noinline)) void ResolveConditions(StateMachineWorkspace& workspace, const StateMachineConstant& constant,
                                                 const ValueArrayConstant* layout)
{
    // Both pointers run through the shared arrays in the order in which MakeResolvedConditions
    // gave out the offsets. They are not set again for each list, so each slot has to advance them
    // by exactly its share.
    ResolvedCondition* out = workspace.m_ResolvedConditions;
    ResolvedTransition* head = workspace.m_ResolvedTransitions;
    ForEachMachineList(constant, [&](uint32_t list, const OffsetPtr<TransitionConstant>* transitions, uint32_t count) {
        const ResolvedTransition* firstHead = head;
        for (uint32_t i = 0; i < count; ++i, ++head)
        {
            // Cleared first because an earlier layout may have set it, and under the new one the
            // parameter may have another type or be gone.
            head->m_OneFloatTest = 0;
            const TransitionConstant* transition = transitions[i].Get();
            if (transition == nullptr)
                continue;
            const ResolvedCondition* first = out;
            for (uint32_t c = 0; c < transition->m_ConditionConstantCount; ++c)
                *out++ = ResolveCondition(transition->m_ConditionConstantArray[c].Get(), layout);
            // A slot with a single float comparison and no exit time is copied into its head, so a
            // search can decide it without touching the condition array.
            if (head->m_Kind == kResolvedConditionsOnly && head->m_ConditionCount == 1 &&
                (first->m_Test == kTestFloatGreater || first->m_Test == kTestFloatLess))
            {
                head->m_OneFloatTest = first->m_Test;
                head->m_Index = first->m_Index;
                head->m_Threshold = first->m_Threshold;
            }
        }
        // Starts as true, so an empty list counts as well. An empty slot has no float test and
        // makes its list take the general path.
        bool allOneFloat = true;
        for (const ResolvedTransition* h = firstHead; h != head && allOneFloat; ++h)
            allOneFloat = h->m_OneFloatTest != 0;
        workspace.m_ResolvedLists[list].m_AllOneFloat = allOneFloat;
    });
    // These three values identify the layout the table was filled for. The layout's entries must
    // therefore stay unchanged as long as its address, array and count do, or the table would keep
    // the old positions.
    workspace.m_ResolvedLayout = layout;
    workspace.m_ResolvedLayoutValues = layout->m_ValueArray.Get();
    workspace.m_ResolvedLayoutCount = layout->m_Count;
}

// The resolved transitions and conditions of the list being tested, from its first transition
// on; false when the workspace holds none for it (not made for this machine, or a list that is
// not the machine's own list of that source). Machines are constants: the list recorded when the
// workspace was made stands for the machine's list.
inline bool FindResolvedList(StateMachineWorkspace* workspace, const StateMachineConstant* constant,
                             const OffsetPtr<TransitionConstant>* transitions, uint32_t count, int sourceStateIndex,
                             const ValueArrayConstant* layout, const ResolvedTransition*& heads, const ResolvedCondition*& conditions,
                             bool& allOneFloat)
{
    if (workspace == nullptr || constant == nullptr || workspace->m_ResolvedMachine != constant || layout == nullptr)
        return false;
    // A source index of -1 stands for the any-state list, which the table stores after the last
    // state.
    const uint32_t list = sourceStateIndex == -1 ? constant->m_StateConstantCount : (uint32_t)sourceStateIndex;
    if (sourceStateIndex < -1 || list > constant->m_StateConstantCount)
        return false;
    const ResolvedList& entry = workspace->m_ResolvedLists[list];
    // The caller's array must be the recorded one. A smaller count is accepted: the table's first
    // entries still match, and if all slots of the full list are single float tests, so are those
    // of its first part.
    if (entry.m_Transitions != transitions || count > entry.m_Count)
        return false;
    // Filled on demand, at the first search and again after a change of layout. This must come
    // before m_AllOneFloat is read below, since the filling sets it.
    if (workspace->m_ResolvedLayout != layout || workspace->m_ResolvedLayoutValues != layout->m_ValueArray.Get() ||
        workspace->m_ResolvedLayoutCount != layout->m_Count)
        ResolveConditions(*workspace, *constant, layout);
    heads = workspace->m_ResolvedTransitions + entry.m_FirstTransition;
    conditions = workspace->m_ResolvedConditions + entry.m_FirstCondition;
    allOneFloat = entry.m_AllOneFloat;
    return true;
}

// The first of heads[first .. count - 1], all of one float condition, whose condition holds; count
// if none. Out of line: a leaf with few values live, apart from the general search's registers.
__attribute__((noinline)) uint32_t FirstPassingOneFloat(const ResolvedTransition* heads, uint32_t first, uint32_t count,
                                                       const float* floats, uint32_t floatCount)
{
    for (uint32_t i = first; i < count; ++i)
    {
        const ResolvedTransition& head = heads[i];
        const uint32_t k = head.m_Index;
        // A parameter without a value cannot pass, so its slot is skipped in the same way as a
        // failed comparison.
        if (k >= floatCount)
            continue;
        const float value = floats[k];
        if (head.m_OneFloatTest == kTestFloatGreater ? value > head.m_Threshold : value < head.m_Threshold)
            return i;
    }
    return count;
}

// What a search of a resolved list found: the first transition from where it started whose tests
// pass (the list's length if none), the conditions after it, whether any transition was tested
// and the last tested one's exit overshoot.
struct PassingTransition
{
    // next lets the caller go on after a transition it turns down without adding up the condition
    // counts again.
    uint32_t index;
    bool tested;
    float overshoot;
    const ResolvedCondition* next;
};

// A leaf with its results in locals: stores through the caller's records inside the loop would
// make every value the loop reads load again.
PassingTransition FindPassingTransition(const ResolvedTransition* heads, const ResolvedCondition* next, uint32_t first, uint32_t count,
                                        const OffsetPtr<TransitionConstant>* transitions, const TransitionInput& input,
                                        const ParameterView& view)
{
    // Tests slots from first on and stops at the first that passes. The next argument must point
    // to the conditions of slot first; starting at another slot without the matching pointer would
    // test conditions that belong to a different transition.
    const float* const floats = view.floats;
    const uint32_t floatCount = view.floatCount;
    bool tested = false;
    float overshoot = 0.0f;
    for (uint32_t i = first; i < count; ++i)
    {
        const ResolvedTransition& head = heads[i];
        const ResolvedCondition* conditions = next;
        // Advanced before any test, so that each way of leaving the slot, including the continue
        // statements, has already moved on to the next slot's conditions.
        next += head.m_ConditionCount;
        bool passes;
        if (head.m_OneFloatTest != 0)
        {
            // The common slot: one float condition, no exit time (so no overshoot).
            tested = true;
            // Clears the overshoot of an earlier slot: the result describes the last transition
            // tested, as it does when the layout is searched.
            overshoot = 0.0f;
            const uint32_t k = head.m_Index;
            if (k >= floatCount)
                continue;
            const float value = floats[k];
            passes = head.m_OneFloatTest == kTestFloatGreater ? value > head.m_Threshold : value < head.m_Threshold;
        }
        else
        {
            // An empty slot does not count as tested, so a list made only of empty slots leaves
            // the caller's records alone.
            if (head.m_Kind == kResolvedAbsent)
                continue;
            tested = true;
            TransitionOutput result;
            // The same start as in TestTransition: without an exit time, a transition with no
            // conditions does not fire.
            result.m_DoTransition = head.m_ConditionCount > 0;
            if (head.m_Kind == kResolvedWithExitTime)
                TestExitTime(*transitions[i].Get(), input, result);
            // Taken before the conditions are tested, so the overshoot is kept even if one of them
            // fails.
            overshoot = result.m_ExitOvershoot;
            passes = result.m_DoTransition;
            for (uint32_t c = 0; c < head.m_ConditionCount && passes; ++c)
                passes = TestResolved(conditions[c], view);
        }
        if (passes)
            return PassingTransition{i, tested, overshoot, next};
    }
    return PassingTransition{count, tested, overshoot, next};
}

// Takes a transition that fired: its triggers are consumed, its destination routed, the memory set
// to run it and the hand-over left in the request. False when the routing disabled the machine.
__attribute__((noinline)) bool TakeTransition(const TransitionConstant& transition, uint32_t index, const TransitionInput& transitionInput,
                    const TransitionOutput& transitionOutput, const TransitionMemory& transitionMemory, const StateMachineConstant* constant,
                    const StateMachineInput* input, StateMachineOutput* output, StateMachineMemory* memory, StateMachineWorkspace* workspace,
                    int sourceStateIndex)
{
    // This only sets reset flags in the workspace and leaves the trigger values as they are, so a
    // selector evaluated just below can still test the same trigger.
    ResetTriggerConditions(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount, transitionMemory.m_ValuesConstant,
                           workspace);
    memory->m_InTransition = true;
    // Has to be set before the selectors run, because they add their bits to it: a route through
    // one entry selector ends as 1 | 2 = 3.
    memory->m_TransitionType = 1;
    memory->m_NextStateIndex =
        EvaluateSelectors(constant, transitionMemory.m_ValuesConstant, input->m_Values, transition.m_DestinationState, input, memory, workspace);
    // Selectors can fire state machine behaviours, and one of those may have disabled the machine;
    // the rest of the transition is then not set up.
    if (IsDisabled(input))
        return false;
    memory->m_TransitionSourceStateIndex = sourceStateIndex;
    memory->m_TransitionIndex = (int32_t)index;
    memory->m_TransitionOffset = transition.m_TransitionOffset;
    memory->m_TransitionDuration = transition.m_TransitionDuration;
    memory->m_TransitionTime = 0.0f;
    // With an exit time the transition counts from the exit point and not from the update that
    // noticed it. For an exit time of 0.9 noticed at 0.95, the start is 0.9 and the remaining 0.05
    // goes into the request below.
    memory->m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : transitionInput.m_Time;
    memory->m_ActiveGotoState = true;
    memory->m_FixedTransition = transition.m_HasFixedDuration;
    if (GotoStateRequest* request = input->m_GotoStateInfo)
    {
        request->m_StateID = 0;
        request->m_NormalizedTime = memory->m_TransitionOffset;
        const float duration = memory->m_CurrentStateDuration;
        // The overshoot is a fraction of a loop, so the current state's duration turns it into
        // time: 0.05 of a 2 second state is 0.1 seconds. An infinite duration is handled apart
        // because zero times infinity is not a number.
        request->m_TimeOffset = isinf(duration) ? 0.0f : transitionOutput.m_ExitOvershoot * duration;
    }
    output->m_NextStateMessage = kMessagesOnEnter;
    return true;
}

// A transition to the current state is taken only when it may go to itself or a transition runs.
bool RefusedAsSelf(const TransitionConstant& transition, const StateMachineMemory& memory)
{
    // Compares the destination as stored, before any routing. A transition that points to a
    // selector is not refused here, even if that selector leads back to the current state.
    return !transition.m_CanTransitionToSelf && !memory.m_InTransition && transition.m_DestinationState == memory.m_CurrentStateIndex;
}
} // namespace

// Finds the parameter in the layout on each call, so it needs no workspace. Without values the
// condition does not hold.
bool EvaluateCondition(const ConditionConstant* condition, const ValueArrayConstant* layout, const ValueArray* values)
{
    return values != nullptr && TestResolved(ResolveCondition(condition, layout), ParameterView(*values));
}

void EvaluateTransition(const TransitionConstant* transition, const TransitionInput* input, TransitionOutput* output,
                        const TransitionMemory* memory, StateMachineWorkspace* workspace)
{
    (void)workspace;
    // The conditions go through EvaluateCondition one by one, and the first that fails ends the
    // test. The search over the resolved table has to give the same result and overshoot as this
    // function.
    TestTransition(*transition, *input, *output, [&](uint32_t i) {
        return EvaluateCondition(transition->m_ConditionConstantArray[i].Get(), memory->m_ValuesConstant, input->m_Values);
    });
}

// Marks the triggers that a taken transition used. Without a workspace or its flag array nothing
// is marked.
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* layout,
                            StateMachineWorkspace* workspace)
{
    if (workspace == nullptr || workspace->m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        // Only a condition that requires the trigger to be set uses it up. One that requires it to
        // be unset leaves it alone.
        if (condition == nullptr || condition->m_ConditionMode != kConditionModeIf)
            continue;
        const ValueConstant* parameter = FindParameter(layout, condition->m_EventID);
        // Plain bools can be tested with the same mode but keep their value, hence the type test.
        // The flags are indexed by the parameter's position among the stored values, not by its
        // id.
        if (parameter != nullptr && parameter->m_Type == kValueTrigger && parameter->m_Index < workspace->m_TriggerResetFlagCount)
            workspace->m_TriggerResetFlags[parameter->m_Index] = true;
    }
}

namespace
{
// The list's tests with each condition's parameter searched in the layout.
__attribute__((noinline)) bool EvaluateTransitionsSearching(const OffsetPtr<TransitionConstant>* transitions, uint32_t count,
                                                           TransitionInput& transitionInput, TransitionOutput& transitionOutput,
                                                           TransitionMemory& transitionMemory, const StateMachineConstant* constant,
                                                           const StateMachineInput* input, StateMachineOutput* output,
                                                           StateMachineMemory* memory, StateMachineWorkspace* workspace, int sourceStateIndex)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = transitions[i].Get();
        if (transition == nullptr)
            continue;
        // Refreshed for each tested transition, so the record the caller passed in is left as the
        // last test saw it.
        transitionMemory.m_InTransition = memory->m_InTransition;
        EvaluateTransition(transition, &transitionInput, &transitionOutput, &transitionMemory, workspace);
        // The result is cleared and the search goes on, so a refused transition does not block
        // later ones and the caller does not see it as fired.
        if (transitionOutput.m_DoTransition && RefusedAsSelf(*transition, *memory))
            transitionOutput.m_DoTransition = false;
        // List order is priority: the first transition that passes is taken and the later ones are
        // not tested. If the routing disables the machine, the result is false, but the search
        // still ends here.
        if (transitionOutput.m_DoTransition)
            return TakeTransition(*transition, i, transitionInput, transitionOutput, transitionMemory, constant, input, output, memory,
                                  workspace, sourceStateIndex);
    }
    return false;
}
} // namespace

namespace
{
// A resolved list with slots of other kinds: out of line, so that the lists of one float condition
// a slot are tested by a call with few values live.
__attribute__((noinline)) bool EvaluateResolvedList(const ResolvedTransition* heads, const ResolvedCondition* next,
                                                   const OffsetPtr<TransitionConstant>* transitions, uint32_t count,
                                                   const ValueArray* values, TransitionInput& transitionInput,
                                                   TransitionOutput& transitionOutput, TransitionMemory& transitionMemory,
                                                   const StateMachineConstant* constant, const StateMachineInput* input,
                                                   StateMachineOutput* output, StateMachineMemory* memory,
                                                   StateMachineWorkspace* workspace, int sourceStateIndex)
{
    // The same tests over the workspace's table: the transition record is read only for an exit
    // time and once a transition passes.
    const ParameterView view(*values);
    // Read once: nothing in the loop changes it before TakeTransition is called.
    const bool inTransition = memory->m_InTransition;
    bool tested = false;
    float overshoot = 0.0f;
    for (uint32_t first = 0; first < count;)
    {
        const PassingTransition found = FindPassingTransition(heads, next, first, count, transitions, transitionInput, view);
        // A search that tested nothing must not wipe out the overshoot of an earlier one. This
        // happens when a refused transition is followed only by empty slots.
        if (found.tested)
        {
            tested = true;
            overshoot = found.overshoot;
        }
        if (found.index >= count)
            break;
        const TransitionConstant* transition = transitions[found.index].Get();
        // The transition passed but would lead back to the current state, so the search goes on
        // from the next slot with the condition pointer that belongs to it.
        if (RefusedAsSelf(*transition, *memory))
        {
            first = found.index + 1;
            next = found.next;
            continue;
        }
        transitionMemory.m_InTransition = inTransition;
        // These records are filled just before the transition is taken, with what a direct test of
        // it would have left in them.
        transitionOutput.m_DoTransition = true;
        transitionOutput.m_ExitOvershoot = overshoot;
        return TakeTransition(*transition, found.index, transitionInput, transitionOutput, transitionMemory, constant, input, output,
                              memory, workspace, sourceStateIndex);
    }
    // Leaves the caller's records as the searching version does: the result is false with the last
    // tested overshoot, and they are untouched if nothing was tested.
    if (tested)
    {
        transitionMemory.m_InTransition = inTransition;
        transitionOutput.m_DoTransition = false;
        transitionOutput.m_ExitOvershoot = overshoot;
    }
    return false;
}

} // namespace

// Tests a list by the cheapest way that fits it. Lists without a matching table search the layout,
// lists made only of single float comparisons use a tight loop, and the rest walk the table's
// conditions. All three have to agree on which transition is taken and on what the caller's
// records hold afterwards, so a change to the rules in one must be made in the others.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, TransitionInput& transitionInput,
                         TransitionOutput& transitionOutput, TransitionMemory& transitionMemory, const StateMachineConstant* constant,
                         const StateMachineInput* input, StateMachineOutput* output, StateMachineMemory* memory,
                         StateMachineWorkspace* workspace, int sourceStateIndex)
{
    const ValueArray* values = transitionInput.m_Values;
    const ResolvedTransition* heads = nullptr;
    const ResolvedCondition* next = nullptr;
    bool allOneFloat = false;
    // No values means no view to test against, so that case also goes to the searching version,
    // where each condition then fails.
    if (values == nullptr || !FindResolvedList(workspace, constant, transitions, count, sourceStateIndex, transitionMemory.m_ValuesConstant,
                                               heads, next, allOneFloat))
        return EvaluateTransitionsSearching(transitions, count, transitionInput, transitionOutput, transitionMemory, constant, input, output,
                                            memory, workspace, sourceStateIndex);
    if (allOneFloat)
    {
        // No exit times (no overshoot) and no condition array to walk.
        const float* floats = values->m_FloatValues.Get();
        const uint32_t floatCount = values->m_FloatCount;
        for (uint32_t i = FirstPassingOneFloat(heads, 0, count, floats, floatCount); i < count;
             i = FirstPassingOneFloat(heads, i + 1, count, floats, floatCount))
        {
            const TransitionConstant* transition = transitions[i].Get();
            // The pointer can be followed without a test: an empty slot has no float test, so it
            // would have kept the list out of this branch.
            if (RefusedAsSelf(*transition, *memory))
                continue;
            transitionMemory.m_InTransition = memory->m_InTransition;
            transitionOutput.m_DoTransition = true;
            transitionOutput.m_ExitOvershoot = 0.0f;
            return TakeTransition(*transition, i, transitionInput, transitionOutput, transitionMemory, constant, input, output, memory,
                                  workspace, sourceStateIndex);
        }
        // In such a list each slot counts as tested, so a single entry is enough to write the
        // records. An empty list leaves them as they were.
        if (count != 0)
        {
            transitionMemory.m_InTransition = memory->m_InTransition;
            transitionOutput.m_DoTransition = false;
            transitionOutput.m_ExitOvershoot = 0.0f;
        }
        return false;
    }
    return EvaluateResolvedList(heads, next, transitions, count, values, transitionInput, transitionOutput, transitionMemory, constant, input,
                                output, memory, workspace, sourceStateIndex);
}

bool EvaluateSelectorTransition(const SelectorTransitionConstant* transition, const ValueArrayConstant* layout, const ValueArray* values)
{
    // The null test lets callers pass array entries directly; after a true result the transition
    // is known to exist.
    return transition != nullptr && AllConditionsHold(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, layout, values);
}

// Follows a destination through selectors until it reaches a state and returns that state's index.
// If selector 1 sends the walk to state 3, the first step replaces the destination with 3 and the
// second returns it. No destination, a bad index, a disabled machine or a selector with no passing
// transition gives 0.
uint32_t EvaluateSelectors(const StateMachineConstant* constant, const ValueArrayConstant* layout, ValueArray* values, uint32_t destination,
                           const StateMachineInput* input, StateMachineMemory* memory, StateMachineWorkspace* workspace)
{
    // A walk through more selectors than there are revisits one: stored data can hold a cycle.
    for (uint32_t step = 0; step <= constant->m_SelectorStateConstantCount; ++step)
    {
        if (IsDisabled(input) || destination == kNoDestination)
            return 0;
        // A plain state index ends the walk; one beyond the last state is replaced by 0.
        if (destination < (uint32_t)kSelectorStateEncoding)
            return destination < constant->m_StateConstantCount ? destination : 0;
        const uint32_t index = destination - kSelectorStateEncoding;
        if (index >= constant->m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant* selector = constant->m_SelectorStateConstantArray[index].Get();
        if (selector == nullptr)
            return 0;
        // Bits are added, not assigned: a route through both an entry and an exit selector keeps
        // both marks next to the value the caller set.
        memory->m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        StateMachineBehaviourPlayer* player = input != nullptr ? input->m_BehaviourPlayer : nullptr;
        if (player != nullptr && player->HasStateMachineBehaviour())
            player->FireStateMachineBehaviour(selector->m_FullPathID, input->m_LayerIndex,
                                              selector->m_IsEntry ? kMessageStateMachineEnter : kMessageStateMachineExit);
        // Asked again because the behaviour fired just above may have disabled the machine. The
        // walk then ends before another selector's message is sent or a trigger is used up.
        if (IsDisabled(input))
            return 0;
        bool found = false;
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount && !found; ++i)
        {
            const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[i].Get();
            if (!EvaluateSelectorTransition(transition, layout, values))
                continue;
            // Triggers are flagged for the selector transition that is followed and not for those
            // that failed before it.
            ResetTriggerConditions(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount, layout, workspace);
            destination = transition->m_Destination;
            found = true;
        }
        if (!found)
            return 0;
    }
    return 0;
}

// ---- state evaluation

StateOutput* CreateStateOutput(const StateConstant* state, memory::Allocator& allocator)
{
    (void)state;
    return memory::Construct<StateOutput>(allocator);
}

void DestroyStateOutput(StateOutput* output, memory::Allocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}

// Makes one blend tree input, output and workspace for each motion set, sized so that any state of
// the machine can use them in turn. Returns null only if the record itself cannot be allocated.
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t maxNodeCount, uint32_t motionCapacity, memory::Allocator& allocator)
{
    StateWorkspace* workspace = memory::Construct<StateWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BlendTreeInputArray = memory::ConstructArray<animation::BlendTreeInput*>(allocator, motionSetCount, nullptr);
    workspace->m_BlendTreeOutputArray = memory::ConstructArray<animation::BlendTreeOutput*>(allocator, motionSetCount, nullptr);
    workspace->m_BlendTreeWorkspaceArray = memory::ConstructArray<animation::BlendTreeWorkspace*>(allocator, motionSetCount, nullptr);
    // Returns before the motion set count is stored, so DestroyStateWorkspace is not told of
    // entries that were never created. It still frees the arrays that do exist.
    if (workspace->m_BlendTreeInputArray == nullptr || workspace->m_BlendTreeOutputArray == nullptr ||
        workspace->m_BlendTreeWorkspaceArray == nullptr)
        return workspace;
    workspace->m_MotionSetCount = motionSetCount;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        workspace->m_BlendTreeInputArray[m] = animation::CreateBlendTreeInput(allocator);
        workspace->m_BlendTreeOutputArray[m] = animation::CreateBlendTreeOutput(motionCapacity, allocator);
        workspace->m_BlendTreeWorkspaceArray[m] = animation::CreateBlendTreeWorkspace(maxNodeCount, allocator);
    }
    return workspace;
}

void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The objects go first because they are reached through the arrays freed below.
    for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        animation::DestroyBlendTreeInput(workspace->m_BlendTreeInputArray[m], allocator);
        animation::DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[m], allocator);
        animation::DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[m], allocator);
    }
    if (workspace->m_BlendTreeInputArray != nullptr)
        allocator.Deallocate(workspace->m_BlendTreeInputArray);
    if (workspace->m_BlendTreeOutputArray != nullptr)
        allocator.Deallocate(workspace->m_BlendTreeOutputArray);
    if (workspace->m_BlendTreeWorkspaceArray != nullptr)
        allocator.Deallocate(workspace->m_BlendTreeWorkspaceArray);
    allocator.Deallocate(workspace);
}

// The largest tree over all states and motion sets. One state workspace is shared by the states,
// so it has to fit the biggest of them. A null machine gives 0.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant* constant)
{
    uint32_t largest = 0;
    for (uint32_t k = 0; constant != nullptr && k < constant->m_StateConstantCount; ++k)
    {
        const StateConstant* state = constant->m_StateConstantArray[k].Get();
        // Goes by motion set and not by packed tree, so GetBlendTreeConstant does the mapping; a
        // set without a tree is passed over.
        for (uint32_t l = 0; state != nullptr && l < constant->m_MotionSetCount; ++l)
            if (const animation::BlendTreeConstant* tree = GetBlendTreeConstant(*state, (int)l))
                largest = tree->m_NodeCount > largest ? tree->m_NodeCount : largest;
    }
    return largest;
}

// A null machine gives a workspace with no motion sets and no resolved table. The motion capacity
// sizes the output of each motion set's blend tree.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant* constant, uint32_t motionCapacity, memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = memory::Construct<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_MotionCapacity = motionCapacity;
    workspace->m_StateWorkspace =
        CreateStateWorkspace(constant != nullptr ? constant->m_MotionSetCount : 0, GetMaxBlendTreeNodeCount(constant), motionCapacity, allocator);
    // May leave the table out; the workspace is then still usable.
    MakeResolvedConditions(*workspace, constant, allocator);
    return workspace;
}

// An upper estimate of the memory that CreateStateMachineWorkspace takes, with slack added once
// for each allocation. It has to follow the allocations of that function, CreateStateWorkspace and
// MakeResolvedConditions: an array added there needs a term here.
uint64_t StateMachineWorkspaceSize(const StateMachineConstant* constant, uint32_t motionCapacity, uint64_t slack)
{
    const uint64_t motionSets = constant != nullptr ? constant->m_MotionSetCount : 0;
    const uint64_t nodes = GetMaxBlendTreeNodeCount(constant);
    // Bounds that keep the sums below far from overflowing.
    const uint64_t kLarge = 1u << 20;
    // Larger machines get UINT64_MAX in place of a size, so a caller that compares the result with
    // a limit turns them down.
    if (motionSets > kLarge || nodes > kLarge || motionCapacity > kLarge || slack > kLarge)
        return UINT64_MAX;
    uint64_t size = sizeof(StateMachineWorkspace) + slack + sizeof(StateWorkspace) + slack;
    // The input, output and workspace pointer arrays of the state workspace.
    size += 3 * (motionSets * sizeof(void*) + slack);
    const uint64_t perMotionSet = sizeof(animation::BlendTreeInput) + slack + sizeof(animation::BlendTreeOutput) + slack +
                                  motionCapacity * sizeof(animation::BlendTreeLeafOutput) + slack + sizeof(animation::BlendTreeWorkspace) +
                                  slack + nodes * (2 * sizeof(float) + sizeof(int32_t) + sizeof(Vector2f)) + 4 * slack;
    size += motionSets * perMotionSet;
    uint64_t transitions = 0, conditions = 0;
    // Asks the same function that decides whether the table is made, so its bytes are counted
    // exactly when it will be allocated.
    if (constant != nullptr && CountResolvedEntries(*constant, transitions, conditions))
        size += ((uint64_t)constant->m_StateConstantCount + 1) * sizeof(ResolvedList) + slack + transitions * sizeof(ResolvedTransition) + slack +
                conditions * sizeof(ResolvedCondition) + slack;
    return size;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The state workspace and the three table arrays are separate allocations, released before the
    // record that holds their pointers.
    DestroyStateWorkspace(workspace->m_StateWorkspace, allocator);
    Release(workspace->m_ResolvedLists, allocator);
    Release(workspace->m_ResolvedTransitions, allocator);
    Release(workspace->m_ResolvedConditions, allocator);
    allocator.Deallocate(workspace);
}

// Like the three functions after it, this fixes the graph template to the abstract
// StateMachineGraphPlayable and adds nothing else; changes to the evaluation belong in the
// template.
float DoBlendTreeEvaluation(const StateConstant& state, StateOutput& output, StateWorkspace& workspace, const ValueArrayConstant& values,
                            const StateMachineInput& input, bool current)
{
    return graph::DoBlendTreeEvaluation<StateMachineGraphPlayable>(state, output, workspace, values, input, current);
}

void EvaluateState(const ValueArrayConstant& values, const StateConstant& state, const StateMachineInput& input,
                   StateMachineOutput& stateMachineOutput, StateMachineMemory& memory, StateOutput& output, StateWorkspace& workspace,
                   bool current, bool useGotoTime)
{
    graph::EvaluateState<StateMachineGraphPlayable>(values, state, input, stateMachineOutput, memory, output, workspace, current,
                                                    useGotoTime);
}

void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                bool current)
{
    graph::StartState<StateMachineGraphPlayable>(constant, input, output, memory, current);
}

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    graph::EvaluateStateMachine<StateMachineGraphPlayable>(constant, input, output, memory, workspace);
}
} // namespace statemachine
} // namespace trelim
