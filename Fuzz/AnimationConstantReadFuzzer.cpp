// Random bytes read as a stored animation record through the streamed and the tolerant readers, in
// either byte order, into a chained allocator as an owner reads it. A clip the validator accepts
// is then sampled forward, backward and at +infinity; value arrays, skeleton masks and
// state-machine memories are walked over the counts they were read with.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-3: the
// record, 0 clip, 1 value array, 2 state-machine memory, 3 skeleton mask), the rest is the stored
// record.
#include <stddef.h>
#include <stdint.h>

#include <limits>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

using namespace trelim::animation;

namespace
{
template<bool kSwap, class T>
void ReadStreamed(dynamic_array<uint8_t>& bytes, T& record, trelim::memory::Allocator& allocator)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    read.SetUserData(&allocator);
    read.Transfer(record, "Base");
    read.GetCachedReader().End();
}

template<class T>
void ReadSafe(dynamic_array<uint8_t>& bytes, bool swap, T& record, trelim::memory::Allocator& allocator)
{
    static TypeTree* tree = [] {
        TypeTree* t = new TypeTree();
        T layout;
        GenerateTypeTreeForValue(layout, "Base", *t, kNoTransferInstructionFlags);
        return t;
    }();
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree->Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    read.SetUserData(&allocator);
    read.InitRead(source);
    read.Transfer(record, "Base");
    read.GetCachedReader().End();
}

// A record of T read in the input's mode.
template<class T>
T* Read(uint8_t mode, dynamic_array<uint8_t>& bytes, trelim::memory::ChainedAllocator& allocator)
{
    T* record = trelim::memory::Construct<T>(allocator);
    const bool swap = (mode & 1) != 0;
    if (mode & 2)
        ReadSafe(bytes, swap, *record, allocator);
    else if (swap)
        ReadStreamed<true>(bytes, *record, allocator);
    else
        ReadStreamed<false>(bytes, *record, allocator);
    return record;
}

// Every element the counts claim is read: a count that outgrew its array shows here.
volatile float s_Sink;

void WalkValueArray(const trelim::ValueArray& values)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        sum += values.m_BoolValues[i] ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        sum += (float)values.m_IntValues[i];
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        sum += values.m_FloatValues[i];
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        sum += values.m_PositionValues[i].x;
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        sum += values.m_QuaternionValues[i].w;
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        sum += values.m_ScaleValues[i].z;
    s_Sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialized = [] {
        InitializeAnimationCore();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);

    trelim::memory::ChainedAllocator constants(trelim::memory::kConstantBlockSize);
    constants.Reserve(bytes.size() + 64);
    switch ((mode >> 2) & 3)
    {
        case 1:
        {
            trelim::ValueArray* values = Read<trelim::ValueArray>(mode, bytes, constants);
            WalkValueArray(*values);
            trelim::ValueArray copy;
            trelim::ValueArrayCopy(values, &copy); // an empty destination takes nothing
            return 0;
        }
        case 2:
        {
            trelim::statemachine::StateMachineMemory* memory = Read<trelim::statemachine::StateMachineMemory>(mode, bytes, constants);
            float sum = 0.0f;
            for (uint32_t i = 0; i < memory->m_MotionSetCount; ++i)
                sum += memory->m_MotionSetAutoWeightArray[i];
            s_Sink = sum;
            return 0;
        }
        case 3:
        {
            trelim::skeleton::SkeletonMask* mask = Read<trelim::skeleton::SkeletonMask>(mode, bytes, constants);
            float sum = 0.0f;
            for (uint32_t i = 0; i < mask->m_Count; ++i)
                sum += mask->m_Data[i].m_Weight;
            s_Sink = sum;
            return 0;
        }
        default: break;
    }
    Clip* clip = Read<Clip>(mode, bytes, constants);
    if (!IsValidClip(*clip))
        return 0;
    trelim::memory::TrelimAllocator instances(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*clip, instances);
    ClipOutput* output = CreateClipOutput(*clip, instances);
    ClipInput input;
    for (float t : {0.0f, 0.5f, 3.0f, -1.0f, std::numeric_limits<float>::infinity()})
    {
        input.time = t;
        EvaluateClip(*clip, input, *memory, *output);
        for (uint32_t i = 0; i <= GetClipCurveCount(*clip); ++i)
            EvaluateClipAtIndex(*clip, input, *memory, i);
    }
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
    return 0;
}
