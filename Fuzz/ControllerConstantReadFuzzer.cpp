// Random bytes read as a stored blend tree, blend-tree node, controller memory or controller
// constant through the streamed and the tolerant readers, in either byte order, into a chained
// allocator as an owner reads it. A tree the validator accepts is evaluated over parameters at
// several values, with an animation set holding fewer clips than the leaves may name; a node is
// evaluated as the root of a tree over leaves; a memory is walked over the counts it was read with
// and copied as a blob; a valid controller gets its instance records, and its trees are evaluated.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-3: the
// record, 0 tree, 1 node, 2 controller memory, 3 controller constant), the rest is the stored record.
#include <stddef.h>
#include <stdint.h>

#include <limits>
#include <vector>

#include "AnimationReadSupport.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
using AnimationFuzz::Read;

volatile float s_Sink;

const float kValues[] = {0.0f, 0.3f, -2.0f, 1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

void UseTree(const BlendTreeConstant& tree, memory::ChainedAllocator& allocator)
{
    if (!IsValidBlendTreeConstant(tree))
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    GetAllBlendValue(tree, ids);
    // Every parameter the tree reads is a float here, but one.
    const uint32_t count = (uint32_t)ids.size();
    std::vector<uint32_t> types(count, kValueFloat);
    if (count > 1)
        types[count - 1] = kValueBool;
    ValueArrayConstant* layout = CreateValueArrayConstant(types.data(), count, allocator);
    for (uint32_t i = 0; i < count; ++i)
        layout->m_ValueArray[i].m_ID = (uint32_t)ids[i];
    ValueArray* values = CreateValueArray(layout, allocator);

    static ClipMuscleConstant clips[2];
    clips[0].m_StopTime = 2.0f;
    clips[1].m_StopTime = -1.0f;
    AnimationSet* set = CreateAnimationSet(3, 0, 0, allocator);
    set->m_ClipArray[0].m_Clip = &clips[0];
    set->m_ClipArray[1].m_Clip = &clips[1]; // entry 2 has no clip; leaves beyond 2 name none

    BlendTreeInput input;
    input.valuesConstant = layout;
    input.values = values;
    BlendTreeOutput* output = CreateBlendTreeOutput(GetMaxBlendCount(tree), allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeCount, allocator);
    for (size_t v = 0; v < sizeof(kValues) / sizeof(kValues[0]); ++v)
    {
        for (uint32_t i = 0; i < values->m_FloatCount; ++i)
            values->m_FloatValues[i] = kValues[(v + i) % (sizeof(kValues) / sizeof(kValues[0]))];
        EvaluateBlendTree(tree, input, *output, *workspace, set);
        for (uint32_t i = 0; i < output->maxBlendCount && output->outputs[i].clipID != kBlendNoClip; ++i)
            s_Sink = output->outputs[i].blendValue;
        s_Sink = output->duration;
    }
    // A workspace too small for the tree lists nothing rather than writing past it.
    BlendTreeWorkspace* small = CreateBlendTreeWorkspace(tree.m_NodeCount / 2, allocator);
    EvaluateBlendTree(tree, input, *output, *small, set);
}

void UseNode(BlendTreeNodeConstant& node, memory::ChainedAllocator& allocator)
{
    const uint32_t leaves = node.m_ChildCount < 64 ? node.m_ChildCount : 64;
    std::vector<BlendTreeNodeConstant*> nodes(1 + leaves);
    nodes[0] = &node;
    for (uint32_t i = 0; i < leaves; ++i)
        nodes[1 + i] = CreateBlendTreeNodeConstant(i, 1.0f, (i & 1) != 0, 0.5f, allocator);
    UseTree(*CreateBlendTreeConstant(nodes.data(), (uint32_t)nodes.size(), allocator), allocator);
}

void UseMemory(ControllerMemory& memory, memory::ChainedAllocator& allocator)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < memory.m_LayerCount; ++i)
        sum += memory.m_LayerWeights[i];
    for (uint32_t i = 0; i < memory.m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineMemory* machine = memory.m_StateMachineMemory[i].Get();
        for (uint32_t m = 0; machine != nullptr && m < machine->m_MotionSetCount; ++m)
            sum += machine->m_MotionSetAutoWeightArray[m];
    }
    if (const ValueArray* values = memory.m_Values.Get())
    {
        for (uint32_t i = 0; i < values->m_FloatCount; ++i)
            sum += values->m_FloatValues[i];
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
            sum += values->m_QuaternionValues[i].w;
    }
    s_Sink = sum;
    size_t size = 0;
    ControllerMemory* copy = CopyBlob(memory, allocator, size);
    if (copy != nullptr && copy->m_LayerCount != memory.m_LayerCount)
        __builtin_trap();
}
void UseController(const ControllerConstant& constant, memory::ChainedAllocator& allocator)
{
    if (!IsValidControllerConstant(constant))
        return;
    ControllerInput* input = CreateControllerInput(&constant, allocator);
    ControllerMemory* memory = CreateControllerMemory(&constant, allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(&constant, allocator);
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
                UseTree(*state.m_BlendTreeConstantArray[t], allocator);
            for (uint32_t m = 0; m < machine.m_MotionSetCount; ++m)
                s_Sink = statemachine::GetBlendTreeConstant(state, (int)m) != nullptr ? 1.0f : 0.0f;
        }
        (void)statemachine::GetTransitionConstant(&machine, memory->m_StateMachineMemory[i].Get());
    }
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
    DestroyControllerInput(input, allocator);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialized = [] {
        InitializeAnimationCore();
        SetBlendTreeClipConstantFunction([](void* clip) { return (const ClipMuscleConstant*)clip; });
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    memory::ChainedAllocator constants(memory::kConstantBlockSize);
    constants.Reserve(bytes.size() * 4 + 4096);
    switch ((mode >> 2) & 3)
    {
        case 1: UseNode(*Read<BlendTreeNodeConstant>(mode, bytes, constants), constants); break;
        case 2: UseMemory(*Read<ControllerMemory>(mode, bytes, constants), constants); break;
        case 3: UseController(*Read<ControllerConstant>(mode, bytes, constants), constants); break;
        default: UseTree(*Read<BlendTreeConstant>(mode, bytes, constants), constants); break;
    }
    return 0;
}
