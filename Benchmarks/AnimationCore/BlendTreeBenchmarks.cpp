// Blend trees: a freeform directional tree evaluated with its neighbour lists beside the same
// weights against every other child, and the freeform precomputation beside the 101 x 101
// neighbour-mode weight calls it makes; a state machine's frame beside its conditions tested alone.
#include <benchmark/benchmark.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// Children on two rings and the centre, as a locomotion tree places them.
std::vector<Vector2f> Positions(int count)
{
    // Child 0 is the centre; the others are spread evenly by angle, odd ones at radius 1 and even
    // ones at 2.5. With 8 children, child 1 sits at 2 pi / 7, about (0.62, 0.78), and child 7
    // comes full circle to about (1, 0). A count of 1 skips the loop and with it the division by
    // zero.
    std::vector<Vector2f> positions = {{0, 0}};
    for (int i = 1; i < count; ++i)
    {
        const float angle = 6.2831853f * (float)i / (float)(count - 1);
        const float radius = (i & 1) ? 1.0f : 2.5f;
        positions.push_back(Vector2f(radius * cosf(angle), radius * sinf(angle)));
    }
    return positions;
}

// A one-level tree with all that its evaluation needs. The records come from the one allocator and
// are released with it, so the raw pointers need no destructor and are valid only as long as the
// Tree lives.
struct Tree
{
    memory::ChainedAllocator allocator{1 << 16};
    BlendTreeConstant* tree = nullptr;
    Blend2dDataConstant* data = nullptr;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    BlendTreeInput input;
    BlendTreeOutput* output = nullptr;
    BlendTreeWorkspace* workspace = nullptr;

    explicit Tree(int count)
    {
        allocator.Reserve(1 << 20);
        const std::vector<Vector2f> positions = Positions(count);
        std::vector<uint32_t> children(count);
        std::vector<BlendTreeNodeConstant*> nodes(count + 1);
        for (int i = 0; i < count; ++i)
        {
            // Children are named by node index, and node 0 is the root, so child i is node i + 1.
            // Eight children make nine nodes.
            children[i] = (uint32_t)i + 1;
            nodes[i + 1] = CreateBlendTreeNodeConstant((uint32_t)i, 1.0f, false, 0.0f, allocator);
        }
        // The leading 1 and 2 are the parameter ids given to the two layout entries below; both
        // places must change together.
        nodes[0] = CreateBlendTreeNodeConstant(1, 2, kBlendFreeformDirectional2d, (uint32_t)count, children.data(), positions.data(), allocator);
        // Kept so that the all-pairs benchmark can reach the child positions without going through
        // the tree.
        data = nodes[0]->m_Blend2dData.Get();
        tree = CreateBlendTreeConstant(nodes.data(), (uint32_t)nodes.size(), allocator);
        const uint32_t types[] = {kValueFloat, kValueFloat};
        layout = CreateValueArrayConstant(types, 2, allocator);
        layout->m_ValueArray[0].m_ID = 1;
        layout->m_ValueArray[1].m_ID = 2;
        values = CreateValueArray(layout, allocator);
        input.valuesConstant = layout;
        input.values = values;
        // Output and workspace are sized by the node count, root included, not by the number of
        // children.
        output = CreateBlendTreeOutput(tree->m_NodeCount, allocator);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, allocator);
    }
};

// Four entries, so that `k++ & 3` cycles through them without a division. The first lies inside
// the inner ring (length about 0.36), the others between the two rings.
const Vector2f kBlendPositions[] = {{0.3f, 0.2f}, {-1.2f, 0.7f}, {1.9f, -1.4f}, {0.0f, 2.2f}};

void BM_EvaluateFreeformTree(benchmark::State& state)
{
    Tree t((int)state.range(0));
    size_t k = 0;
    for (auto _ : state)
    {
        // The parameters change with each iteration, so the timing covers different regions of the
        // tree instead of one repeated point.
        const Vector2f& b = kBlendPositions[k++ & 3];
        t.values->m_FloatValues[0] = b.x;
        t.values->m_FloatValues[1] = b.y;
        EvaluateBlendTree(*t.tree, t.input, *t.output, *t.workspace, nullptr);
        benchmark::DoNotOptimize(t.output->outputs[0].blendValue);
    }
}

// The same weights against every other child, as without neighbour lists.
void BM_FreeformWeightsOverAllPairs(benchmark::State& state)
{
    Tree t((int)state.range(0));
    const uint32_t n = t.data->m_ChildCount;
    std::vector<float> weights(n);
    std::vector<Vector2f> vectors(n);
    std::vector<int> neighbors(n);
    size_t k = 0;
    for (auto _ : state)
    {
        const Vector2f& b = kBlendPositions[k++ & 3];
        const float length = sqrtf(b.x * b.x + b.y * b.y);
        for (uint32_t i = 0; i < n; ++i)
        {
            // The centre child has no direction, so its angle is set to 0 instead of being
            // measured against a zero vector.
            const Vector2f& p = t.data->m_ChildPositionArray[i];
            float angle = p.x == 0.0f && p.y == 0.0f ? 0.0f : Angle(p, b);
            // The cross product gives the turn's sign: negative when the blend position lies
            // clockwise of the child. For b = (0.3, 0.2), a child at (1, 0) gives +0.2 and one at
            // (0, 1) gives -0.3, so only the second angle is negated.
            if (p.x * b.y - p.y * b.x < 0.0f)
                angle = -angle;
            // x holds the signed angle and y the difference in length: for b = (0.3, 0.2) and a
            // child at radius 1, y is about 0.36 - 1 = -0.64. All vectors are filled before the
            // weight loop, as a pair needs those of both children.
            vectors[i] = Vector2f(angle, length - sqrtf(p.x * p.x + p.y * p.y));
        }
        float sum = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            // The starting bound falls with the angle, from 1 when aligned to 0 at an angle of pi.
            // Each other child can then only lower it, which takes n * (n - 1) pair calls: 56 for
            // 8 children, 380 for 20.
            float h = 1.0f - fabsf(vectors[i].x) * 0.31830987f;
            for (uint32_t j = 0; j < n; ++j)
                if (j != i)
                    h = fminf(h, GetWeightFreeformDirectional(*t.data, vectors.data(), (int)i, (int)j, b));
            // Clamped before it is summed, so a negative bound cannot reduce the total by which
            // the weights are divided.
            weights[i] = fmaxf(h, 0.0f);
            sum += weights[i];
        }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
        benchmark::DoNotOptimize(weights.data());
    }
}

void BM_PrecomputeFreeform20(benchmark::State& state)
{
    const std::vector<Vector2f> positions = Positions(20);
    for (auto _ : state)
    {
        // A new allocator per iteration gives the precomputation a fresh record each time. Its
        // construction and the copy of the positions are therefore timed too, while computing the
        // positions is not.
        memory::ChainedAllocator allocator(1 << 16);
        Blend2dDataConstant* data = memory::Construct<Blend2dDataConstant>(allocator);
        data->m_ChildCount = 20;
        // The positions are copied into the allocator that holds the record, so both have the same
        // lifetime.
        Vector2f* copy = memory::ConstructArray<Vector2f>(allocator, 20, Vector2f(0, 0));
        std::copy(positions.begin(), positions.end(), copy);
        data->m_ChildPositionArray = copy;
        PrecomputeFreeform(kBlendFreeformDirectional2d, *data, allocator);
        benchmark::DoNotOptimize(data->m_ChildNeighborListArray.Get());
    }
}

void BM_NeighbourModeCalls20(benchmark::State& state)
{
    Tree t(20);
    std::vector<float> weights(20);
    std::vector<Vector2f> vectors(20);
    std::vector<int> neighbors(20);
    // The samples the precomputation takes: the positions' box widened by half its extent.
    Vector2f low(10000.0f, 10000.0f), high(-10000.0f, -10000.0f);
    // The starting values lie far outside the rings, so the first position replaces all four
    // bounds.
    for (const Vector2f& p : Positions(20))
    {
        low = Vector2f(fminf(low.x, p.x), fminf(low.y, p.y));
        high = Vector2f(fmaxf(high.x, p.x), fmaxf(high.y, p.y));
    }
    // Taken before either corner moves, so both sides widen by the same amount and the box doubles
    // about its centre: -2 to 2 becomes -4 to 4.
    const Vector2f half = (high - low) * 0.5f;
    low -= half;
    high += half;
    for (auto _ : state)
    {
        // Both ends are included, which makes 101 * 101 = 10,201 calls per iteration.
        for (int ix = 0; ix <= 100; ++ix)
            for (int iy = 0; iy <= 100; ++iy)
            {
                // Fractions across the box: index 0 is the low corner, 50 the middle and 100 the
                // high corner.
                const float fx = (float)ix * 0.01f, fy = (float)iy * 0.01f;
                GetWeightsFreeformDirectional(*t.data, weights.data(), neighbors.data(), vectors.data(), high.x * fx + low.x * (1.0f - fx),
                                              high.y * fy + low.y * (1.0f - fy), true);
            }
        benchmark::DoNotOptimize(neighbors.data());
    }
}
// Run with 8 and 20 children to show how each way grows with the child count; the two
// precomputation benchmarks are fixed at 20.
BENCHMARK(BM_EvaluateFreeformTree)->Arg(8)->Arg(20);
BENCHMARK(BM_FreeformWeightsOverAllPairs)->Arg(8)->Arg(20);
BENCHMARK(BM_PrecomputeFreeform20);
BENCHMARK(BM_NeighbourModeCalls20);
} // namespace

namespace
{
// A layer of 20 states with 5 transitions each, every transition gated by a float condition that
// does not hold, over a graph of inert playables: one frame of the state machine beside a loop
// testing the same conditions by pre-found parameter index.
class Inert final : public statemachine::StateMachineGraphPlayable
{
public:
    // The two arrays run in parallel. The accessors index them unchecked, so both must be filled
    // to the same length before the graph is evaluated. The input pointers are not owned.
    std::vector<StateMachineGraphPlayable*> inputs;
    std::vector<float> weights;
    const void* clip = nullptr;
    int GetInputCount() const override { return (int)inputs.size(); }
    StateMachineGraphPlayable* GetInput(int index) const override { return inputs[index]; }
    float GetInputWeight(int index) const override { return weights[index]; }
    void SetInputWeight(int index, float weight) override { weights[index] = weight; }
    void ConnectNoTopologyChange(int index, StateMachineGraphPlayable* input) override { inputs[index] = input; }
    // Clears the slot but keeps it, so the input count stays the same and GetInput can return
    // null.
    void DisconnectNoTopologyChange(int index) override { inputs[index] = nullptr; }
    void SetStateMachineMessage(uint32_t) override {}
    // Messages that are set are dropped, so a reader sees none pending.
    uint32_t GetStateMachineMessage() const override { return statemachine::kMessageNone; }
    void SetClip(const void* value) override { clip = value; }
    void RequestPoseCapture() override {}
    // Every clip lasts one second. The duration is written even when the result is false, which
    // means that no clip has been set.
    bool GetClipAverageDuration(float& duration) const override
    {
        duration = 1.0f;
        return clip != nullptr;
    }
    void SetLeafState(const statemachine::ClipPlayableLeafState&) override {}
    void SetStateTiming(const statemachine::ClipPlayableStateTiming&) override {}
};

// Reports itself initialized but without behaviours, and ignores whatever is fired, so no callback
// work enters the timing.
class Sender : public statemachine::StateMachineBehaviourPlayer
{
public:
    bool IsSenderInitialized() const override { return true; }
    bool HasStateMachineBehaviour() const override { return false; }
    void FireStateMachineBehaviour(uint32_t, uint32_t, statemachine::StateMachineMessage) override {}
};

// Everything one state machine frame needs, wired together by raw pointers into the object itself
// (mixers, playables, request, sender). It must stay where it was built: a copy would still point
// into the original.
struct Layer
{
    memory::ChainedAllocator allocator{1 << 16};
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    statemachine::StateMachineConstant* machine = nullptr;
    statemachine::StateMachineMemory* memory = nullptr;
    statemachine::StateMachineWorkspace* workspace = nullptr;
    statemachine::StateMachineOutput* output = nullptr;
    statemachine::StateMachineInput input;
    statemachine::GotoStateRequest request;
    Sender sender;
    Inert mixer, stateMixers[2], clips[2], holds[2], snapshot;
    statemachine::StateMachineGraphPlayable* mixers[1] = {&mixer};
    AnimationSet* set = nullptr;
    // Only its address matters: it gives the animation set a non-null clip pointer, and the value
    // is not read here.
    int clipAsset = 0;

    Layer()
    {
        allocator.Reserve(1 << 18);
        std::vector<uint32_t> types(8, kValueFloat);
        layout = CreateValueArrayConstant(types.data(), 8, allocator);
        // The eight float parameters get ids 100 to 107, the range from which the conditions below
        // pick.
        for (uint32_t i = 0; i < 8; ++i)
            layout->m_ValueArray[i].m_ID = 100 + i;
        values = CreateValueArray(layout, allocator);
        std::vector<statemachine::StateConstant*> states(20);
        for (uint32_t s = 0; s < 20; ++s)
        {
            statemachine::TransitionConstant* transitions[5];
            for (uint32_t t = 0; t < 5; ++t)
            {
                // Ids wrap within the eight parameters: state 6 tests 106, 107, 100, 101 and 102.
                // The parameter must be greater than 1 for the condition to hold.
                statemachine::ConditionConstant* condition =
                    statemachine::CreateConditionConstant(statemachine::kConditionModeGreater, 100 + (s + t) % 8, 1.0f, allocator);
                // The destination wraps around the 20 states and is never the state itself, as the
                // offset runs from 1 to 5: state 18 leads to 19, 0, 1, 2 and 3.
                transitions[t] = statemachine::CreateTransitionConstant(&condition, 1, (s + t + 1) % 20, 0.25f, 0.0f, 0.9f, false, false,
                                                                        statemachine::kInterruptionNone, true, false, 0, 0, 0, allocator);
            }
            BlendTreeConstant* tree = CreateBlendTreeConstant(0, allocator);
            states[s] = statemachine::CreateStateConstant(transitions, 5, 1.0f, 0, true, true, false, 0, 0.0f, 0, &tree, 1, s + 1, s + 1,
                                                          s + 1, 0, true, allocator);
        }
        machine = statemachine::CreateStateMachineConstant(states.data(), 20, 0, nullptr, 0, nullptr, 0, 1, allocator);
        memory = statemachine::CreateStateMachineMemory(machine, allocator);
        workspace = statemachine::CreateStateMachineWorkspace(machine, 1, allocator);
        // Conditions name their parameters by id, so the workspace needs the layout that maps ids
        // to value slots.
        workspace->m_ValuesConstant = layout;
        output = statemachine::CreateStateMachineOutput(machine, 0, allocator);
        output->m_Mixers = mixers;
        output->m_MixerCount = 1;
        for (int side = 0; side < 2; ++side)
        {
            // Each side has a clip and a hold input, both starting at weight 0. Both arrays must
            // have two entries, since the setters write by index.
            stateMixers[side].inputs = {&clips[side], &holds[side]};
            stateMixers[side].weights = {0.0f, 0.0f};
        }
        // The top mixer takes the two state mixers and the snapshot, and starts fully on the first
        // state mixer.
        mixer.inputs = {&stateMixers[0], &stateMixers[1], &snapshot};
        mixer.weights = {1.0f, 0.0f, 0.0f};
        set = CreateAnimationSet(1, 0, 0, allocator);
        set->m_ClipArray[0].m_Clip = &clipAsset;
        // One frame at 60 per second, so the one-second clip takes 60 iterations to play through.
        input.m_DeltaTime = 1.0f / 60.0f;
        input.m_AnimationSet = set;
        input.m_Values = values;
        input.m_GotoStateInfo = &request;
        input.m_BehaviourPlayer = &sender;
    }
};

void BM_StateMachineFrame20x5(benchmark::State& state)
{
    Layer layer;
    for (auto _ : state)
    {
        // The layer's memory carries over between iterations, so each call advances the same
        // playback by one frame.
        statemachine::EvaluateStateMachine(*layer.machine, layer.input, *layer.output, *layer.memory, *layer.workspace);
        benchmark::DoNotOptimize(layer.memory->m_CurrentStatePreviousTime);
    }
}

// The frame's transition tests alone: the current state's list, its conditions found by id.
void BM_StateMachineTransitionTests20x5(benchmark::State& state)
{
    Layer layer;
    statemachine::TransitionInput transitionInput;
    transitionInput.m_Values = layer.values;
    statemachine::TransitionOutput transitionOutput;
    statemachine::TransitionMemory transitionMemory;
    transitionMemory.m_ValuesConstant = layer.layout;
    for (auto _ : state)
    {
        // The old time is saved before the step, so the input spans exactly the last frame; in the
        // other order both times would be equal and the span empty.
        transitionInput.m_PreviousTime = transitionInput.m_Time;
        transitionInput.m_Time += 1.0f / 60.0f;
        // This benchmark doesn't evaluate the state machine itself, so the transition tests run
        // without its other per-frame work.
        const uint32_t current = layer.memory->m_CurrentStateIndex;
        const statemachine::StateConstant& s = *layer.machine->m_StateConstantArray[current];
        const bool fired = statemachine::EvaluateTransitions(s.m_TransitionConstantArray.Get(), s.m_TransitionConstantCount, transitionInput,
                                                             transitionOutput, transitionMemory, layer.machine, &layer.input, layer.output,
                                                             layer.memory, layer.workspace, (int)current);
        benchmark::DoNotOptimize(fired);
    }
}

// The current state's five conditions and the frame's time advance, by pre-found index.
void BM_PlainConditionLoop20x5(benchmark::State& state)
{
    Layer layer;
    // One flat table of 20 * 5 entries: state s, transition t is at s * 5 + t, so state 3,
    // transition 2 is entry 17.
    std::vector<uint32_t> indices(100);
    std::vector<float> thresholds(100);
    for (uint32_t s = 0; s < 20; ++s)
        for (uint32_t t = 0; t < 5; ++t)
        {
            const statemachine::TransitionConstant& transition = *layer.machine->m_StateConstantArray[s]->m_TransitionConstantArray[t];
            const statemachine::ConditionConstant& condition = *transition.m_ConditionConstantArray[0];
            // Two steps: the id finds the layout entry, and that entry's m_Index is the slot in
            // the float values. Doing it here keeps the lookup by id out of the timed loop.
            indices[s * 5 + t] = layer.layout->m_ValueArray[FindValueIndex(layer.layout, condition.m_EventID)].m_Index;
            thresholds[s * 5 + t] = condition.m_EventThreshold;
        }
    float time = 0.0f;
    // Nothing changes the current state, so the loop reads the first five table entries.
    uint32_t current = 0;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        bool fired = false;
        // Stops at the first condition that holds. As none does, all five are compared in each
        // frame, with the same greater-than test as the conditions' mode.
        for (uint32_t t = 0; t < 5 && !fired; ++t)
            fired = layer.values->m_FloatValues[indices[current * 5 + t]] > thresholds[current * 5 + t];
        benchmark::DoNotOptimize(fired);
        // The time is used nowhere else, so without this the compiler could drop the advance that
        // belongs to the measured work.
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_StateMachineFrame20x5);
BENCHMARK(BM_StateMachineTransitionTests20x5);
BENCHMARK(BM_PlainConditionLoop20x5);
} // namespace
