// A stored controller constant of 50 layers, each over a state machine of its own, read natively
// into a reserved chained allocator as the controller asset reads it, beside memcpy of its bytes.
#include <benchmark/benchmark.h>

#include "Benchmarks/InterleavedPair.h"

#include <string.h>

#include <vector>

#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// Each layer is given a machine of its own, so this is also the state machine count that the read
// benchmarks expect back.
const uint32_t kLayers = 50;
const uint32_t kStates = 6;
const uint32_t kParameters = 24;

// Everything built in the constructor lives in `allocator`, while the benchmarks use only `bytes`,
// the serialized form. The vectors of pointers are locals, needed only until the constant has been
// created and written.
struct StoredController
{
    memory::ChainedAllocator allocator{1 << 16};
    dynamic_array<uint8_t> bytes;

    StoredController()
    {
        std::vector<uint32_t> types(kParameters, kValueFloat);
        // Indices 0, 4, ... 20 become bools, which leaves 18 of the 24 parameters as floats.
        for (uint32_t i = 0; i < kParameters; i += 4)
            types[i] = kValueBool;
        ValueArrayConstant* layout = CreateValueArrayConstant(types.data(), kParameters, allocator);
        // IDs run from 1000 to 1023. The conditions and blend trees below name parameters by these
        // IDs, so the base of 1000 has to change in all three places together.
        for (uint32_t i = 0; i < kParameters; ++i)
            layout->m_ValueArray[i].m_ID = 1000 + i;
        ValueArray* defaults = CreateValueArray(layout, allocator);
        std::vector<statemachine::StateMachineConstant*> machines(kLayers);
        std::vector<LayerConstant*> layers(kLayers);
        for (uint32_t l = 0; l < kLayers; ++l)
        {
            std::vector<statemachine::StateConstant*> states(kStates);
            for (uint32_t s = 0; s < kStates; ++s)
            {
                statemachine::TransitionConstant* transitions[3];
                for (uint32_t t = 0; t < 3; ++t)
                {
                    // s + t is at most 7, so the IDs used here are 1001 to 1008. The modulo by
                    // kParameters - 1 would keep a larger sum within 1001 to 1023 and never gives
                    // 1000.
                    statemachine::ConditionConstant* condition = statemachine::CreateConditionConstant(
                        statemachine::kConditionModeGreater, 1000 + 1 + (s + t) % (kParameters - 1), 0.5f, allocator);
                    // (s + t + 1) % kStates wraps within 0 to 5 and is never s itself, since t + 1
                    // is at most 3: state 4 gets 5, 0 and 1.
                    transitions[t] = statemachine::CreateTransitionConstant(&condition, 1, (s + t + 1) % kStates, 0.25f, 0.0f, 0.9f,
                                                                            t == 0, false, statemachine::kInterruptionNone, true, false,
                                                                            s * 10 + t, t, 0, allocator);
                }
                // A 1D tree over three leaves.
                const uint32_t children[] = {1, 2, 3};
                const float thresholds[] = {0.0f, 0.5f, 1.0f};
                // The root names its children by their index in this array, so it has to come
                // first and the three leaves have to stay at 1, 2 and 3.
                BlendTreeNodeConstant* nodes[] = {CreateBlendTreeNodeConstant(1001, 3, children, thresholds, allocator),
                                                  CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, allocator),
                                                  CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator),
                                                  CreateBlendTreeNodeConstant(2, 1.0f, true, 0.0f, allocator)};
                BlendTreeConstant* tree = CreateBlendTreeConstant(nodes, 4, allocator);
                // l * 100 + s differs for every state of the controller as long as kStates stays
                // below 100: layer 3, state 2 gives 302.
                states[s] = statemachine::CreateStateConstant(transitions, 3, 1.0f, 0, true, true, false, 0, 0.0f, 0, &tree, 1, s + 1,
                                                              s + 1, l * 100 + s, 0, true, allocator);
            }
            machines[l] = statemachine::CreateStateMachineConstant(states.data(), kStates, 0, nullptr, 0, nullptr, 0, 1, allocator);
            // Layer l is paired with machines[l], so both vectors are filled at the same index.
            layers[l] = CreateLayerConstant(l, 0, allocator);
        }
        ControllerConstant* constant =
            CreateControllerConstant(kLayers, layers.data(), kLayers, machines.data(), layout, defaults, 0, allocator);
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(*constant, "m_Controller");
        // The writer is cached, so it has to be completed before `bytes` is read.
        write.GetCachedWriter().CompleteWriting();
    }
};

// Built on the first call and shared by the benchmarks of this process. They call it before their
// timed loops, so building and writing the constant is not measured.
StoredController& GetStoredController()
{
    static StoredController stored;
    return stored;
}

// As the asset does: one reserved block, the constant constructed in it, then read. Gives the
// count of state machines read.
size_t ReadController(StoredController& stored, memory::ChainedAllocator& target)
{
    // The previous pass's constant lived in this memory, so no pointer into it may be kept from
    // one call to the next.
    target.Reset();
    // The constant in memory takes more room than its stream. The factor 4 is an allowance, not a
    // computed size.
    target.Reserve(stored.bytes.size() * 4);
    ControllerConstant* constant = memory::Construct<ControllerConstant>(target);
    MemoryCacheReader source(stored.bytes);
    StreamedBinaryRead<false> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, stored.bytes.size());
    // Has to be set before Transfer, which takes the memory for the constant's arrays from it. The
    // cast fixes the pointer's type as the base Allocator, not ChainedAllocator.
    read.SetUserData(static_cast<memory::Allocator*>(&target));
    read.Transfer(*constant, "m_Controller");
    read.GetCachedReader().End();
    benchmark::DoNotOptimize(constant->m_LayerCount);
    return constant->m_StateMachineCount;
}

// `copy` must already hold at least as many bytes as are stored, since memcpy does not grow it.
void CopyBytes(const StoredController& stored, std::vector<uint8_t>& copy)
{
    memcpy(copy.data(), stored.bytes.data(), stored.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

void BM_ReadStoredController50Layers(benchmark::State& state)
{
    StoredController& stored = GetStoredController();
    memory::ChainedAllocator target(memory::kConstantBlockSize);
    size_t used = 0;
    for (auto _ : state)
        used = ReadController(stored, target);
    // Checks the last pass only, and outside the timed loop. `used` starts at 0, so a read that
    // yields no machines is reported as well.
    if (used != kLayers)
        state.SkipWithError("the constant did not read back");
    state.counters["bytes"] = (double)stored.bytes.size();
    // A one-byte allocation with alignment 1 yields the allocator's present position, and its
    // distance from the block's start is the space used in that block. It takes a byte of
    // `target`, so it comes after the last read.
    state.counters["read_bytes"] = (double)((uint8_t*)target.Allocate(1, 1) - target.GetCurrentBlock()->data);
}
BENCHMARK(BM_ReadStoredController50Layers);

void BM_MemcpyOfTheStoredController(benchmark::State& state)
{
    StoredController& stored = GetStoredController();
    std::vector<uint8_t> copy(stored.bytes.size());
    for (auto _ : state)
        CopyBytes(stored, copy);
}
BENCHMARK(BM_MemcpyOfTheStoredController);

// Both of the above in alternating batches of one process.
void BM_ReadStoredController50LayersBesideMemcpyInterleaved(benchmark::State& state)
{
    StoredController& stored = GetStoredController();
    memory::ChainedAllocator target(memory::kConstantBlockSize);
    std::vector<uint8_t> copy(stored.bytes.size());
    size_t used = 0;
    // Both lambdas capture by reference, so `used` still holds the last read's count after the
    // interleaved run.
    const auto engine = [&] { used = ReadController(stored, target); };
    const auto reference = [&] { CopyBytes(stored, copy); };
    benchpair::RunInterleaved(state, 4, 64, engine, reference);
    if (used != kLayers)
        state.SkipWithError("the constant did not read back");
}
BENCHMARK(BM_ReadStoredController50LayersBesideMemcpyInterleaved);
} // namespace
