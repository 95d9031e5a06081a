// State-machine constants made of random bytes (counts clamped, ids, modes, thresholds and
// destinations as they come), then the frame's tests run over them: every list against random
// times, a taken transition routed through the selector states into the memory, and every
// selector state walked on its own. Then whole frames are evaluated over a graph of playables with
// random time steps, requests and memories. Cyclic or out-of-range selector data must end, and
// nothing may be read outside the arrays.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/StateMachine.h"

using namespace trelim;
using namespace trelim::statemachine;

namespace
{
// Hands out the input front to back without owning it. Past the end each read gives zero, so a
// short input still builds a whole machine and runs all frames instead of stopping early.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    // The first byte read ends up highest, and missing bytes count as zero: with only 0x12 left
    // the result is 0x12000000.
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    // Takes the four bytes as the bit pattern of the float, so 3F 80 00 00 gives 1.0 and NaN,
    // infinities and denormals can turn up wherever a float is read.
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
        // The low two bits choose the form and the upper six give an index from 0 to 63. Byte 0x0D
        // has form 1 and index 3, so it yields kSelectorStateEncoding + 3. At most eight states
        // and eight selectors are made, so many of these indices lie out of range.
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

// Claims to be initialized only until it has been fired m_FireLimit times, so the answer can
// change in the middle of an evaluation. A limit of 0 makes it uninitialized from the start.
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

// A playable with its inputs; clip playables report a duration while they hold a clip.
class Playable final : public StateMachineGraphPlayable
{
public:
    // Plain pointers to playables that live elsewhere; null means nothing is connected. Kept the
    // same length as weights, because At checks an index against inputs alone and then lets it
    // into either.
    std::vector<StateMachineGraphPlayable*> inputs;
    std::vector<float> weights;
    uint32_t message = kMessageNone;
    const void* clip = nullptr;

    void Resize(size_t count)
    {
        inputs.assign(count, nullptr);
        weights.assign(count, 0.0f);
    }
    int GetInputCount() const override { return (int)inputs.size(); }
    // An index out of range is tolerated on reads, giving null here and 0 from GetInputWeight,
    // while the two setters trap on it.
    StateMachineGraphPlayable* GetInput(int index) const override { return At(index) ? inputs[index] : nullptr; }
    float GetInputWeight(int index) const override { return At(index) ? weights[index] : 0.0f; }
    void SetInputWeight(int index, float weight) override
    {
        // Writing to an input that does not exist means the evaluation lost track of the graph's
        // size, so it stops the run rather than being ignored.
        if (!At(index))
            __builtin_trap();
        weights[index] = weight;
    }
    void ConnectNoTopologyChange(int index, StateMachineGraphPlayable* input) override
    {
        if (!At(index))
            __builtin_trap();
        inputs[index] = input;
    }
    // Goes through ConnectNoTopologyChange to get the same index check; the slot stays and the
    // input count does not change.
    void DisconnectNoTopologyChange(int index) override { ConnectNoTopologyChange(index, nullptr); }
    void SetStateMachineMessage(uint32_t value) override { message = value; }
    uint32_t GetStateMachineMessage() const override { return message; }
    void SetClip(const void* value) override { clip = value; }
    void RequestPoseCapture() override {}
    bool GetClipAverageDuration(float& duration) const override
    {
        // Written even without a clip; the return value tells the caller whether the duration
        // counts.
        duration = 1.5f;
        return clip != nullptr;
    }
    void SetLeafState(const ClipPlayableLeafState&) override {}
    void SetStateTiming(const ClipPlayableStateTiming&) override {}

private:
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    bool At(int index) const { return index >= 0 && (size_t)index < inputs.size(); }
};

// Per motion set a state-machine mixer over two state mixers of `clips` clip inputs and a hold
// pose each, and the snapshot.
struct Graph
{
    // Sized once in the constructor and never grown: the mixers and inputs hold pointers to its
    // elements, which a reallocation would leave dangling.
    std::vector<Playable> playables;
    std::vector<StateMachineGraphPlayable*> mixers;
    // Each motion set takes one mixer, its three children, and clips + 1 inputs for each of the
    // first two children. With clips = 3 that is 4 + 2 * 4 = 12 playables, exactly what the loops
    // below use up through next.
    Graph(uint32_t motionSets, uint32_t clips) : playables(motionSets * (4 + 2 * (clips + 1)))
    {
        size_t next = 0;
        for (uint32_t m = 0; m < motionSets; ++m)
        {
            Playable& mixer = playables[next++];
            mixer.Resize(3);
            for (int side = 0; side < 3; ++side)
            {
                Playable& child = playables[next++];
                mixer.inputs[side] = &child;
                // The third child is the snapshot, which has no inputs of its own.
                if (side == 2)
                    continue;
                child.Resize(clips + 1);
                // Runs to clips inclusive, the last input being the hold pose.
                for (uint32_t k = 0; k <= clips; ++k)
                    child.inputs[k] = &playables[next++];
            }
            mixer.weights[0] = 1.0f;
            mixers.push_back(&mixer);
        }
    }
};

// Makes 0 to 3 conditions, some of which may be null, so the evaluation also meets lists with
// gaps.
std::vector<ConditionConstant*> MakeConditions(Bytes& in, memory::Allocator& allocator)
{
    std::vector<ConditionConstant*> conditions(in.Byte() % 4);
    for (ConditionConstant*& condition : conditions)
    {
        const uint8_t mode = in.Byte() % 9;
        const uint8_t id = in.Byte();
        // The top bit of the id byte leaves the entry null, and then no threshold is read from the
        // input. Otherwise the id falls in 10 to 15: byte 0x0F gives 10 + 15 % 6 = 13, the float
        // parameter.
        condition = (id & 0x80) != 0 ? nullptr : CreateConditionConstant(mode, 10 + id % 6, in.Float(), allocator);
    }
    return conditions;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initializer runs once per process, so the animation core is set up on the first
    // input only.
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
    // Values are stored by type: the trigger sits in the bool array behind the bool, at slot 1,
    // while the int and the float each have slot 0 of their own array.
    values->m_BoolValues[0] = (in.Byte() & 1) != 0;
    values->m_BoolValues[1] = (in.Byte() & 1) != 0;
    values->m_IntValues[0] = (int32_t)in.Word();
    values->m_FloatValues[0] = in.Float();
    // One flag for each of the two bool slots. The list tests and the whole frames use the same
    // array, so flags set by the first are still there for the second.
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
            // Bits 0 to 3 of flags are the four switches and the top three bits the interruption
            // source, so any value from 0 to 7 can come: 0xA0 gives 5.
            transition = CreateTransitionConstant(conditions.data(), (uint32_t)conditions.size(), in.Destination(), in.Float(), in.Float(),
                                                  in.Float(), (flags & 1) != 0, (flags & 2) != 0,
                                                  (TransitionInterruptionSource)(flags >> 5), (flags & 4) != 0, (flags & 8) != 0, 0, 0, 0,
                                                  allocator);
        }
        return transitions;
    };

    // Per state and motion set none, one leaf, or a 1D node on parameter 13 over two leaves; clip
    // ids may lie beyond the animation set's two clips.
    const uint32_t motionSets = 1 + in.Byte() % 2;
    const auto makeTree = [&]() -> animation::BlendTreeConstant* {
        const uint8_t kind = in.Byte();
        if (kind % 3 == 0)
            return nullptr;
        // The clip id is 0 to 15. Byte 0x31 is 49, 49 % 3 is 1, and the leaf then names clip 3,
        // beyond the set.
        if (kind % 3 == 1)
            return animation::CreateBlendTreeConstant(kind >> 4, allocator);
        // Indices into the nodes array below, where entry 0 is the parent and entries 1 and 2 its
        // leaves.
        const uint32_t children[] = {1, 2};
        const float thresholds[] = {0.0f, 1.0f};
        animation::BlendTreeNodeConstant* nodes[] = {
            animation::CreateBlendTreeNodeConstant(13, 2, children, thresholds, allocator),
            animation::CreateBlendTreeNodeConstant(kind >> 6, in.Float(), (kind & 8) != 0, in.Float(), allocator),
            animation::CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator)};
        return animation::CreateBlendTreeConstant(nodes, 3, allocator);
    };
    // Zero to eight states. A machine without states is a valid case here, which is why the later
    // checks on state indices look at the count.
    std::vector<StateConstant*> states(in.Byte() % 9);
    for (StateConstant*& state : states)
    {
        std::vector<TransitionConstant*> transitions = makeTransitions(in.Byte() % 4);
        // Both trees are made even with a single motion set, so the number of motion sets does not
        // shift how the following bytes are read.
        animation::BlendTreeConstant* trees[2] = {makeTree(), makeTree()};
        const uint8_t flags = in.Byte();
        // The optional parameter ids are either one from the layout, 13 or 10, or 0, which no
        // parameter in the layout has.
        state = CreateStateConstant(transitions.data(), (uint32_t)transitions.size(), in.Float(), (flags & 1) ? 13 : 0, true,
                                    (flags & 2) != 0, (flags & 4) != 0, (flags & 8) ? 10 : 0, in.Float(), (flags & 16) ? 13 : 0, trees,
                                    motionSets, in.Word(), in.Word(), in.Word(), 0, (flags & 32) != 0, allocator);
    }
    std::vector<TransitionConstant*> anyState = makeTransitions(in.Byte() % 4);
    std::vector<SelectorStateConstant*> selectors(in.Byte() % 9);
    for (SelectorStateConstant*& selector : selectors)
    {
        std::vector<SelectorTransitionConstant*> transitions(in.Byte() % 4);
        for (SelectorTransitionConstant*& transition : transitions)
        {
            std::vector<ConditionConstant*> conditions = MakeConditions(in, allocator);
            // The destination may be another selector or this same one, so chains can loop.
            transition = CreateSelectorTransitionConstant(conditions.data(), (uint32_t)conditions.size(), in.Destination(), allocator);
        }
        selector = CreateSelectorStateConstant(transitions.data(), (uint32_t)transitions.size(), in.Word(), (in.Byte() & 1) != 0, allocator);
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states.data(), (uint32_t)states.size(), 0, anyState.data(),
                                                               (uint32_t)anyState.size(), selectors.data(), (uint32_t)selectors.size(),
                                                               motionSets, allocator);
    StateMachineMemory* memory = CreateStateMachineMemory(machine, allocator);
    // A limit of 0 to 15, low enough for the player to turn uninitialized while the lists are
    // still being run.
    Player player(in.Byte() % 16);
    StateMachineInput input;
    input.m_Values = values;
    input.m_BehaviourPlayer = &player;

    StateMachineOutput output;
    GotoStateRequest request;
    input.m_GotoStateInfo = &request;
    memory->m_CurrentStateDuration = in.Float();
    // Runs one list twice against the same memory, so the second round starts from whatever
    // transition the first one left. source is the index of the state that owns the list, or -1
    // for the any-state list.
    const auto runList = [&](const OffsetPtr<OffsetPtr<TransitionConstant> >& list, uint32_t count, int source) {
        for (int round = 0; round < 2; ++round)
        {
            TransitionInput transitionInput{values, in.Float(), in.Float()};
            TransitionOutput transitionOutput;
            TransitionMemory transitionMemory{layout, memory->m_InTransition};
            if (!EvaluateTransitions(list.Get(), count, transitionInput, transitionOutput, transitionMemory, machine, &input, &output, memory,
                                     &workspace, source))
                continue;
            // A taken transition must have been resolved to a real state, not to a selector or an
            // exit value. With no states at all no index could pass, so that case is let through.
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
        // Starts from each selector directly, which also reaches those that no transition leads
        // to. The result must be a plain state index, whatever loops or bad destinations lie on
        // the way.
        const uint32_t state = EvaluateSelectors(machine, layout, values, kSelectorStateEncoding + i, &input, memory, &workspace);
        if (state >= machine->m_StateConstantCount && machine->m_StateConstantCount != 0)
            __builtin_trap();
    }
    (void)GetStateIndex(machine, in.Word());

    // Whole frames over a graph sized as the controller sizes it.
    static animation::ClipMuscleConstant clips[2];
    animation::AnimationSet* set = animation::CreateAnimationSet(2, 0, 0, allocator);
    set->m_ClipArray[0].m_Clip = &clips[0];
    set->m_ClipArray[1].m_Clip = &clips[1];
    // The graph and the workspace must be built with this same capacity; an evaluation that
    // connects clips beyond the graph's inputs would hit the traps in Playable.
    const uint32_t capacity = GetMaxBlendTreeNodeCount(machine);
    Graph graph(motionSets, capacity);
    StateMachineWorkspace* frameWorkspace = CreateStateMachineWorkspace(machine, capacity, allocator);
    frameWorkspace->m_ValuesConstant = layout;
    frameWorkspace->m_TriggerResetFlags = resets;
    frameWorkspace->m_TriggerResetFlagCount = 2;
    // A fresh memory, so the frames do not begin in a transition left over from the list tests.
    StateMachineMemory* frameMemory = CreateStateMachineMemory(machine, allocator);
    StateMachineOutput* frameOutput = CreateStateMachineOutput(machine, 0, allocator);
    // Points into graph, which has one mixer per motion set and has to outlive the frames.
    frameOutput->m_Mixers = graph.mixers.data();
    frameOutput->m_MixerCount = motionSets;
    // Two entries cover the largest number of motion sets; the first weight stays at 1 and the
    // second can be any float.
    const float timing[2] = {1.0f, in.Float()};
    Player framePlayer(1000);
    StateMachineInput frameInput;
    frameInput.m_Values = values;
    frameInput.m_AnimationSet = set;
    frameInput.m_MotionSetTimingWeights = timing;
    frameInput.m_GotoStateInfo = &request;
    frameInput.m_BehaviourPlayer = &framePlayer;
    frameInput.m_FirstEval = 1;
    for (int frame = 0; frame < 12; ++frame)
    {
        // Each bit switches one disturbance on. Once the input has run out the byte is 0, and the
        // remaining frames are ordinary ones: a 0.1 step, speed 1, parameter 13 at 0.5 and no
        // request.
        const uint8_t event = in.Byte();
        frameInput.m_DeltaTime = (event & 1) ? in.Float() : 0.1f;
        frameInput.m_AnimatorSpeed = (event & 2) ? in.Float() : 1.0f;
        values->m_FloatValues[0] = (event & 4) ? in.Float() : 0.5f;
        if (event & 8)
        {
            // The + 1 keeps the divisor above zero when there are no states. With three states the
            // small form gives 0 to 3.
            request.m_StateID = (event & 16) ? in.Word() : (in.Byte() % (machine->m_StateConstantCount + 1));
            request.m_NormalizedTime = in.Float();
            request.m_TransitionDuration = in.Float();
            request.m_TransitionTime = in.Float();
            frameMemory->m_ActiveGotoState = true;
        }
        // The byte allows an index up to 255 where at most eight states exist, so the evaluation
        // has to cope with a current state that is not there.
        if (event & 32)
            frameMemory->m_CurrentStateIndex = in.Byte(); // a damaged recording
        frameMemory->m_ResetPlayableGraph = (event & 64) != 0;
        // Memory, workspace, output and graph carry over from frame to frame, so damage done in
        // one frame is also met by the later ones.
        EvaluateStateMachine(*machine, frameInput, *frameOutput, *frameMemory, *frameWorkspace);
        frameInput.m_FirstEval = 0;
        // Unlike the checks above this has no exception for an empty machine: without states,
        // being in a transition at all is already wrong.
        if (frameMemory->m_InTransition && frameMemory->m_NextStateIndex >= machine->m_StateConstantCount)
            __builtin_trap();
    }
    return 0;
}
