// State-machine constants made of random bytes (counts clamped, ids, modes, thresholds and
// destinations as they come), then the frame's tests run over them: every list against random
// times, a taken transition routed through the selector states into the memory, and every
// selector state walked on its own. Cyclic or out-of-range selector data must end, and nothing
// may be read outside the arrays.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/StateMachine.h"

using namespace trelim;
using namespace trelim::statemachine;

namespace
{
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    float Float()
    {
        const uint32_t bits = Word();
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Mostly near the parameters, the states and the selectors, sometimes anything.
    uint32_t Destination()
    {
        const uint8_t kind = Byte();
        switch (kind & 3)
        {
            case 0: return kind >> 2;
            case 1: return kSelectorStateEncoding + (kind >> 2);
            case 2: return kNoDestination;
            default: return Word();
        }
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

class Player : public StateMachineBehaviourPlayer
{
public:
    explicit Player(uint32_t fireLimit) : m_FireLimit(fireLimit) {}
    bool IsSenderInitialized() const override { return m_Fired < m_FireLimit; }
    bool HasStateMachineBehaviour() const override { return true; }
    void FireStateMachineBehaviour(uint32_t, uint32_t, StateMachineMessage) override { ++m_Fired; }

private:
    uint32_t m_FireLimit;
    uint32_t m_Fired = 0;
};

std::vector<ConditionConstant*> MakeConditions(Bytes& in, memory::Allocator& allocator)
{
    std::vector<ConditionConstant*> conditions(in.Byte() % 4);
    for (ConditionConstant*& condition : conditions)
    {
        const uint8_t mode = in.Byte() % 9;
        const uint8_t id = in.Byte();
        condition = (id & 0x80) != 0 ? nullptr : CreateConditionConstant(mode, 10 + id % 6, in.Float(), allocator);
    }
    return conditions;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialized = [] {
        InitializeAnimationCore();
        return true;
    }();
    (void)initialized;
    Bytes in(data, size);
    memory::ChainedAllocator allocator(memory::kConstantBlockSize);

    // Parameters 10 bool, 11 trigger, 12 int, 13 float; 14 and 15 are unknown ids.
    const uint32_t types[] = {kValueBool, kValueTrigger, kValueInt, kValueFloat};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 4, allocator);
    for (uint32_t i = 0; i < 4; ++i)
        layout->m_ValueArray[i].m_ID = 10 + i;
    ValueArray* values = CreateValueArray(layout, allocator);
    values->m_BoolValues[0] = (in.Byte() & 1) != 0;
    values->m_BoolValues[1] = (in.Byte() & 1) != 0;
    values->m_IntValues[0] = (int32_t)in.Word();
    values->m_FloatValues[0] = in.Float();
    bool resets[2] = {false, false};
    StateMachineWorkspace workspace;
    workspace.m_ValuesConstant = layout;
    workspace.m_TriggerResetFlags = resets;
    workspace.m_TriggerResetFlagCount = 2;

    const auto makeTransitions = [&](uint32_t count) {
        std::vector<TransitionConstant*> transitions(count);
        for (TransitionConstant*& transition : transitions)
        {
            std::vector<ConditionConstant*> conditions = MakeConditions(in, allocator);
            const uint8_t flags = in.Byte();
            transition = CreateTransitionConstant(conditions.data(), (uint32_t)conditions.size(), in.Destination(), in.Float(), in.Float(),
                                                  in.Float(), (flags & 1) != 0, (flags & 2) != 0,
                                                  (TransitionInterruptionSource)(flags >> 5), (flags & 4) != 0, (flags & 8) != 0, 0, 0, 0,
                                                  allocator);
        }
        return transitions;
    };

    std::vector<StateConstant*> states(in.Byte() % 9);
    for (StateConstant*& state : states)
    {
        std::vector<TransitionConstant*> transitions = makeTransitions(in.Byte() % 4);
        state = CreateStateConstant(transitions.data(), (uint32_t)transitions.size(), 1.0f, 0, true, true, false, 0, 0.0f, 0, nullptr, 0,
                                    in.Word(), in.Word(), in.Word(), 0, false, allocator);
    }
    std::vector<TransitionConstant*> anyState = makeTransitions(in.Byte() % 4);
    std::vector<SelectorStateConstant*> selectors(in.Byte() % 9);
    for (SelectorStateConstant*& selector : selectors)
    {
        std::vector<SelectorTransitionConstant*> transitions(in.Byte() % 4);
        for (SelectorTransitionConstant*& transition : transitions)
        {
            std::vector<ConditionConstant*> conditions = MakeConditions(in, allocator);
            transition = CreateSelectorTransitionConstant(conditions.data(), (uint32_t)conditions.size(), in.Destination(), allocator);
        }
        selector = CreateSelectorStateConstant(transitions.data(), (uint32_t)transitions.size(), in.Word(), (in.Byte() & 1) != 0, allocator);
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states.data(), (uint32_t)states.size(), 0, anyState.data(),
                                                               (uint32_t)anyState.size(), selectors.data(), (uint32_t)selectors.size(), 1,
                                                               allocator);
    StateMachineMemory* memory = CreateStateMachineMemory(machine, allocator);
    Player player(in.Byte() % 16);
    StateMachineInput input;
    input.m_Values = values;
    input.m_BehaviourPlayer = &player;

    StateMachineOutput output;
    GotoStateRequest request;
    input.m_GotoStateInfo = &request;
    memory->m_CurrentStateDuration = in.Float();
    const auto runList = [&](const OffsetPtr<OffsetPtr<TransitionConstant> >& list, uint32_t count, int source) {
        for (int round = 0; round < 2; ++round)
        {
            TransitionInput transitionInput{values, in.Float(), in.Float()};
            TransitionOutput transitionOutput;
            TransitionMemory transitionMemory{layout, memory->m_InTransition};
            if (!EvaluateTransitions(list.Get(), count, transitionInput, transitionOutput, transitionMemory, machine, &input, &output, memory,
                                     &workspace, source))
                continue;
            if (memory->m_NextStateIndex >= machine->m_StateConstantCount && machine->m_StateConstantCount != 0)
                __builtin_trap();
            (void)GetTransitionConstant(machine, memory);
        }
    };
    runList(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount, -1);
    for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        runList(machine->m_StateConstantArray[s]->m_TransitionConstantArray, machine->m_StateConstantArray[s]->m_TransitionConstantCount, (int)s);
    for (uint32_t i = 0; i < machine->m_SelectorStateConstantCount; ++i)
    {
        const uint32_t state = EvaluateSelectors(machine, layout, values, kSelectorStateEncoding + i, &input, memory, &workspace);
        if (state >= machine->m_StateConstantCount && machine->m_StateConstantCount != 0)
            __builtin_trap();
    }
    (void)GetStateIndex(machine, in.Word());
    return 0;
}
