#pragma once
// Reading a stored animation record as an owner does: constructed in a chained allocator, read by the
// streamed reader (either byte order) or the tolerant one, with the allocator in the transfer.
//
// Mode bits: 0 byte-swapped data, 1 the tolerant reader.
#include <stdint.h>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

namespace AnimationFuzz
{
template<class T, bool kSwap>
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

template<class T>
T* Read(uint8_t mode, dynamic_array<uint8_t>& bytes, trelim::memory::ChainedAllocator& constants)
{
    T* record = trelim::memory::Construct<T>(constants);
    const bool swap = (mode & 1) != 0;
    if (mode & 2)
        ReadSafe(bytes, swap, *record, constants);
    else if (swap)
        ReadStreamed<T, true>(bytes, *record, constants);
    else
        ReadStreamed<T, false>(bytes, *record, constants);
    return record;
}
} // namespace AnimationFuzz
