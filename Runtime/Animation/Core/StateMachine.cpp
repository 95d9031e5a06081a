#include "Runtime/Animation/Core/StateMachine.h"

#include <math.h>

#include "Runtime/Serialize/SafeBinaryRead.h"

namespace trelim
{
namespace statemachine
{
namespace
{
// An array of `count` offset pointers to the given records (null entries stay null).
template<class T>
void StorePointers(uint32_t& count, OffsetPtr<OffsetPtr<T> >& array, T* const* records, uint32_t wanted, memory::Allocator& allocator)
{
    count = wanted;
    OffsetPtr<T>* pointers = memory::ConstructArray<OffsetPtr<T> >(allocator, wanted, OffsetPtr<T>(), 4);
    for (uint32_t i = 0; i < wanted && pointers != nullptr; ++i)
        pointers[i] = records[i];
    array = pointers;
}

template<class T>
void Release(OffsetPtr<T>& array, memory::Allocator& allocator)
{
    if (!array.IsNull())
        allocator.Deallocate(array.Get());
}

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

bool AllConditionsHold(const OffsetPtr<OffsetPtr<ConditionConstant> >& conditions, uint32_t count, const ValueArrayConstant* layout,
                       const ValueArray* values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!EvaluateCondition(conditions[i].Get(), layout, values))
            return false;
    return true;
}
} // namespace

void StateConstant::InitializeClass() { RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID"); }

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

void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator)
{
    if (transition == nullptr)
        return;
    Release(transition->m_ConditionConstantArray, allocator);
    allocator.Deallocate(transition);
}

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

StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed, uint32_t speedParamID,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, uint32_t mirrorParamID, float cycleOffset,
                                   uint32_t cycleOffsetParamID, animation::BlendTreeConstant* const* blendTrees, uint32_t blendTreeCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator)
{
    StateConstant* state = memory::Construct<StateConstant>(allocator, 4);
    StorePointers(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions, transitionCount, allocator);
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
    Release(state->m_TransitionConstantArray, allocator);
    Release(state->m_BlendTreeConstantIndexArray, allocator);
    Release(state->m_BlendTreeConstantArray, allocator);
    allocator.Deallocate(state);
}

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

const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, int motionSetIndex)
{
    if (motionSetIndex < 0 || (uint32_t)motionSetIndex >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSetIndex];
    if (index < 0 || (uint32_t)index >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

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
    static const TransitionSource kOrders[5][3] = {
        {kTransitionSourceAnyState, kTransitionSourceAnyState, kTransitionSourceAnyState},
        {kTransitionSourceAnyState, kTransitionSourceCurrentState, kTransitionSourceAnyState},
        {kTransitionSourceAnyState, kTransitionSourceNextState, kTransitionSourceAnyState},
        {kTransitionSourceAnyState, kTransitionSourceCurrentState, kTransitionSourceNextState},
        {kTransitionSourceAnyState, kTransitionSourceNextState, kTransitionSourceCurrentState},
    };
    if ((uint32_t)source > 4u || position > 2u)
        return kTransitionSourceAnyState;
    return kOrders[source][position];
}

int GetTransitionSourceIndex(TransitionInterruptionSource source, TransitionSource list)
{
    if (list == kTransitionSourceAnyState)
        return 0;
    const uint32_t count = GetTransitionInterruptionSourceCount(source);
    for (uint32_t position = 1; position < count; ++position)
        if (GetTransitionSource(source, position) == list)
            return (int)position;
    return -1;
}

bool IsDisabled(const StateMachineInput* input)
{
    return input != nullptr && input->m_BehaviourPlayer != nullptr && !input->m_BehaviourPlayer->IsSenderInitialized();
}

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

const TransitionConstant* GetTransitionConstant(const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    if (memory->m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = (uint32_t)memory->m_TransitionIndex;
    if (memory->m_TransitionSourceStateIndex < 0)
        return index < constant->m_AnyStateTransitionConstantCount ? constant->m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    const uint32_t source = (uint32_t)memory->m_TransitionSourceStateIndex;
    if (source >= constant->m_StateConstantCount)
        return nullptr;
    const StateConstant* state = constant->m_StateConstantArray[source].Get();
    return state != nullptr && index < state->m_TransitionConstantCount ? state->m_TransitionConstantArray[index].Get() : nullptr;
}

bool IsCurrentTransitionAnyState(const StateMachineMemory* memory) { return memory->m_TransitionSourceStateIndex == -1; }

namespace
{
const StateConstant* SourceState(TransitionSource source, const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    const int index = GetTransitionSourceStateIndex(source, memory);
    if (index < 0 || (uint32_t)index >= constant->m_StateConstantCount)
        return nullptr;
    return constant->m_StateConstantArray[index].Get();
}
} // namespace

const OffsetPtr<TransitionConstant>* GetTransitionArray(TransitionSource source, const StateMachineConstant* constant,
                                                        const StateMachineMemory* memory)
{
    if (source != kTransitionSourceCurrentState && source != kTransitionSourceNextState)
        return constant->m_AnyStateTransitionConstantArray.Get();
    const StateConstant* state = SourceState(source, constant, memory);
    return state != nullptr ? state->m_TransitionConstantArray.Get() : nullptr;
}

uint32_t GetTransitionCount(TransitionSource source, const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    if (source != kTransitionSourceCurrentState && source != kTransitionSourceNextState)
        return constant->m_AnyStateTransitionConstantCount;
    const StateConstant* state = SourceState(source, constant, memory);
    return state != nullptr ? state->m_TransitionConstantCount : 0;
}

int GetTransitionSourceStateIndex(TransitionSource source, const StateMachineMemory* memory)
{
    if (source == kTransitionSourceCurrentState)
        return (int)memory->m_CurrentStateIndex;
    if (source == kTransitionSourceNextState)
        return (int)memory->m_NextStateIndex;
    return -1;
}

namespace
{
StateMachineGraphPlayable* SideMixer(StateMachineGraphPlayable* mixer, bool current)
{
    const int side = current ? kCurrentStateInput : kNextStateInput;
    return mixer != nullptr && side < mixer->GetInputCount() ? mixer->GetInput(side) : nullptr;
}

uint32_t MotionSets(const StateMachineOutput& output, const StateMachineMemory& memory)
{
    return output.m_MixerCount < memory.m_MotionSetCount ? output.m_MixerCount : memory.m_MotionSetCount;
}
} // namespace

void EndTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    for (uint32_t m = 0; m < MotionSets(output, memory); ++m)
    {
        StateMachineGraphPlayable* mixer = output.m_Mixers[m];
        if (mixer == nullptr || mixer->GetInputCount() < 3)
            continue;
        StateMachineGraphPlayable* current = mixer->GetInput(kCurrentStateInput);
        StateMachineGraphPlayable* next = mixer->GetInput(kNextStateInput);
        if (memory.m_InInterruptedTransition)
        {
            // The snapshot sat at input 0 and the spare state mixer at input 2.
            StateMachineGraphPlayable* spare = mixer->GetInput(kSnapshotInput);
            for (int i = 0; i < 3; ++i)
                mixer->DisconnectNoTopologyChange(i);
            mixer->ConnectNoTopologyChange(kCurrentStateInput, next);
            mixer->ConnectNoTopologyChange(kNextStateInput, spare);
            mixer->ConnectNoTopologyChange(kSnapshotInput, current);
        }
        else
        {
            mixer->DisconnectNoTopologyChange(kCurrentStateInput);
            mixer->DisconnectNoTopologyChange(kNextStateInput);
            mixer->ConnectNoTopologyChange(kCurrentStateInput, next);
            mixer->ConnectNoTopologyChange(kNextStateInput, current);
            if (current != nullptr)
            {
                // Every clip input, not the hold pose behind them.
                for (int i = 0; i + 1 < current->GetInputCount(); ++i)
                {
                    current->SetInputWeight(i, 0.0f);
                    if (StateMachineGraphPlayable* clip = current->GetInput(i))
                        clip->SetClip(nullptr);
                }
            }
        }
        mixer->SetInputWeight(kNextStateInput, 0.0f);
        mixer->SetInputWeight(kSnapshotInput, 0.0f);
    }
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

void SetMessageOnChildStates(uint32_t message, StateMachineMemory& memory, StateMachineOutput& output, bool current)
{
    for (uint32_t m = 0; m < MotionSets(output, memory); ++m)
    {
        StateMachineGraphPlayable* mixer = output.m_Mixers[m];
        const int side = current ? kCurrentStateInput : kNextStateInput;
        if (mixer == nullptr)
            continue;
        if (side >= mixer->GetInputCount())
            return;
        StateMachineGraphPlayable* state = mixer->GetInput(side);
        if (state == nullptr)
            continue;
        for (int i = 0; i < state->GetInputCount(); ++i)
            if (StateMachineGraphPlayable* input = state->GetInput(i))
                input->SetStateMachineMessage(state->GetInputWeight(i) > 0.0f ? message : (uint32_t)kMessageNone);
    }
}

uint32_t GetActiveChildCount(StateMachineOutput& output, StateMachineMemory& memory, uint32_t motionSet, bool current)
{
    if (current && memory.m_InInterruptedTransition)
        return 1;
    if (motionSet >= output.m_MixerCount)
        return 0;
    StateMachineGraphPlayable* state = SideMixer(output.m_Mixers[motionSet], current);
    if (state == nullptr)
        return 0;
    uint32_t active = 0;
    for (int i = 0; i < state->GetInputCount(); ++i)
        active += state->GetInputWeight(i) != 0.0f ? 1 : 0;
    return active;
}

bool EvaluateCondition(const ConditionConstant* condition, const ValueArrayConstant* layout, const ValueArray* values)
{
    if (condition == nullptr || values == nullptr || !ModeReadsParameter(condition->m_ConditionMode))
        return false;
    const ValueConstant* parameter = FindParameter(layout, condition->m_EventID);
    if (parameter == nullptr)
        return false;
    const uint32_t k = parameter->m_Index;
    const uint32_t mode = condition->m_ConditionMode;
    const float threshold = condition->m_EventThreshold;
    switch (parameter->m_Type)
    {
        case kValueBool:
        case kValueTrigger:
            if (k >= values->m_BoolCount)
                return false;
            if (mode == kConditionModeIf)
                return values->m_BoolValues[k];
            if (mode == kConditionModeIfNot)
                return !values->m_BoolValues[k];
            return false;
        case kValueInt:
        {
            if (k >= values->m_IntCount)
                return false;
            const float value = (float)values->m_IntValues[k];
            switch (mode)
            {
                case kConditionModeGreater: return value > threshold;
                case kConditionModeLess: return value < threshold;
                case kConditionModeEquals: return value == threshold;
                case kConditionModeNotEqual: return value != threshold;
                default: return false;
            }
        }
        case kValueFloat:
        {
            if (k >= values->m_FloatCount)
                return false;
            const float value = values->m_FloatValues[k];
            if (mode == kConditionModeGreater)
                return value > threshold;
            if (mode == kConditionModeLess)
                return value < threshold;
            return false;
        }
        default: return false;
    }
}

void EvaluateTransition(const TransitionConstant* transition, const TransitionInput* input, TransitionOutput* output,
                        const TransitionMemory* memory, StateMachineWorkspace* workspace)
{
    (void)workspace;
    output->m_DoTransition = transition->m_ConditionConstantCount > 0;
    output->m_ExitOvershoot = 0.0f;
    if (transition->m_HasExitTime)
    {
        output->m_DoTransition = false;
        const float exit = transition->m_ExitTime;
        const float previous = input->m_PreviousTime;
        const float time = input->m_Time;
        if (exit > 1.0f)
        {
            if (previous < exit && exit <= time)
            {
                output->m_DoTransition = true;
                output->m_ExitOvershoot = time - exit;
            }
        }
        else
        {
            // A point within each loop: in the loop the previous time is in, or the one the time
            // has reached.
            const float loop = truncf(previous);
            if (previous - loop < exit && exit <= time - loop)
            {
                output->m_DoTransition = true;
                output->m_ExitOvershoot = (time - loop) - exit;
            }
            else
            {
                const float reached = truncf(time);
                if (reached != loop && previous - reached < exit && exit <= time - reached)
                {
                    output->m_DoTransition = true;
                    output->m_ExitOvershoot = (time - reached) - exit;
                }
            }
        }
    }
    // Every condition must hold; the exit overshoot stays even when one fails.
    for (uint32_t i = 0; i < transition->m_ConditionConstantCount && output->m_DoTransition; ++i)
        output->m_DoTransition = EvaluateCondition(transition->m_ConditionConstantArray[i].Get(), memory->m_ValuesConstant, input->m_Values);
}

void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* layout,
                            StateMachineWorkspace* workspace)
{
    if (workspace == nullptr || workspace->m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = conditions[i].Get();
        if (condition == nullptr || condition->m_ConditionMode != kConditionModeIf)
            continue;
        const ValueConstant* parameter = FindParameter(layout, condition->m_EventID);
        if (parameter != nullptr && parameter->m_Type == kValueTrigger && parameter->m_Index < workspace->m_TriggerResetFlagCount)
            workspace->m_TriggerResetFlags[parameter->m_Index] = true;
    }
}

bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, TransitionInput& transitionInput,
                         TransitionOutput& transitionOutput, TransitionMemory& transitionMemory, const StateMachineConstant* constant,
                         const StateMachineInput* input, StateMachineOutput* output, StateMachineMemory* memory,
                         StateMachineWorkspace* workspace, int sourceStateIndex)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = transitions[i].Get();
        if (transition == nullptr)
            continue;
        transitionMemory.m_InTransition = memory->m_InTransition;
        EvaluateTransition(transition, &transitionInput, &transitionOutput, &transitionMemory, workspace);
        if (transitionOutput.m_DoTransition && !transition->m_CanTransitionToSelf && !memory->m_InTransition &&
            transition->m_DestinationState == memory->m_CurrentStateIndex)
            transitionOutput.m_DoTransition = false;
        if (!transitionOutput.m_DoTransition)
            continue;

        ResetTriggerConditions(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount, transitionMemory.m_ValuesConstant,
                               workspace);
        memory->m_InTransition = true;
        memory->m_TransitionType = 1;
        memory->m_NextStateIndex = EvaluateSelectors(constant, transitionMemory.m_ValuesConstant, input->m_Values,
                                                     transition->m_DestinationState, input, memory, workspace);
        if (IsDisabled(input))
            return false;
        memory->m_TransitionSourceStateIndex = sourceStateIndex;
        memory->m_TransitionIndex = (int32_t)i;
        memory->m_TransitionOffset = transition->m_TransitionOffset;
        memory->m_TransitionDuration = transition->m_TransitionDuration;
        memory->m_TransitionTime = 0.0f;
        memory->m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : transitionInput.m_Time;
        memory->m_ActiveGotoState = true;
        memory->m_FixedTransition = transition->m_HasFixedDuration;
        if (GotoStateRequest* request = input->m_GotoStateInfo)
        {
            request->m_StateID = 0;
            request->m_NormalizedTime = memory->m_TransitionOffset;
            const float duration = memory->m_CurrentStateDuration;
            request->m_TimeOffset = isinf(duration) ? 0.0f : transitionOutput.m_ExitOvershoot * duration;
        }
        output->m_NextStateMessage = kMessagesOnEnter;
        return true;
    }
    return false;
}

bool EvaluateSelectorTransition(const SelectorTransitionConstant* transition, const ValueArrayConstant* layout, const ValueArray* values)
{
    return transition != nullptr && AllConditionsHold(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, layout, values);
}

uint32_t EvaluateSelectors(const StateMachineConstant* constant, const ValueArrayConstant* layout, ValueArray* values, uint32_t destination,
                           const StateMachineInput* input, StateMachineMemory* memory, StateMachineWorkspace* workspace)
{
    // A walk through more selectors than there are revisits one: stored data can hold a cycle.
    for (uint32_t step = 0; step <= constant->m_SelectorStateConstantCount; ++step)
    {
        if (IsDisabled(input) || destination == kNoDestination)
            return 0;
        if (destination < (uint32_t)kSelectorStateEncoding)
            return destination < constant->m_StateConstantCount ? destination : 0;
        const uint32_t index = destination - kSelectorStateEncoding;
        if (index >= constant->m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant* selector = constant->m_SelectorStateConstantArray[index].Get();
        if (selector == nullptr)
            return 0;
        memory->m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        StateMachineBehaviourPlayer* player = input != nullptr ? input->m_BehaviourPlayer : nullptr;
        if (player != nullptr && player->HasStateMachineBehaviour())
            player->FireStateMachineBehaviour(selector->m_FullPathID, input->m_LayerIndex,
                                              selector->m_IsEntry ? kMessageStateMachineEnter : kMessageStateMachineExit);
        if (IsDisabled(input))
            return 0;
        bool found = false;
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount && !found; ++i)
        {
            const SelectorTransitionConstant* transition = selector->m_TransitionConstantArray[i].Get();
            if (!EvaluateSelectorTransition(transition, layout, values))
                continue;
            ResetTriggerConditions(transition->m_ConditionConstantArray.Get(), transition->m_ConditionConstantCount, layout, workspace);
            destination = transition->m_Destination;
            found = true;
        }
        if (!found)
            return 0;
    }
    return 0;
}
} // namespace statemachine
} // namespace trelim
