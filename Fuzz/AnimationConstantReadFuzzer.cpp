// Random bytes read as a stored clip constant through the streamed and the tolerant readers, in
// either byte order, into a chained allocator as an owner reads it; a clip the validator accepts
// is then sampled forward, backward and at +infinity.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), the rest is
// the stored clip.
#include <stddef.h>
#include <stdint.h>

#include <limits>

#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

using namespace trelim::animation;

namespace
{
template<bool kSwap>
void ReadStreamed(dynamic_array<uint8_t>& bytes, Clip& clip, trelim::memory::Allocator& allocator)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    read.SetUserData(&allocator);
    read.Transfer(clip, "Base");
    read.GetCachedReader().End();
}

void ReadSafe(dynamic_array<uint8_t>& bytes, bool swap, Clip& clip, trelim::memory::Allocator& allocator)
{
    static TypeTree* tree = [] {
        TypeTree* t = new TypeTree();
        Clip layout;
        GenerateTypeTreeForValue(layout, "Base", *t, kNoTransferInstructionFlags);
        return t;
    }();
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree->Root(), 0, bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    read.SetUserData(&allocator);
    read.InitRead(source);
    read.Transfer(clip, "Base");
    read.GetCachedReader().End();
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
    Clip* clip = trelim::memory::Construct<Clip>(constants);
    const bool swap = (mode & 1) != 0;
    if (mode & 2)
        ReadSafe(bytes, swap, *clip, constants);
    else if (swap)
        ReadStreamed<true>(bytes, *clip, constants);
    else
        ReadStreamed<false>(bytes, *clip, constants);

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
