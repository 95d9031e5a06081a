#pragma once
// Streams an engine object through its own virtual transfer redirect into bytes (either byte
// order) and reads such bytes back into an object, as a serialized file's data would.
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace TestSupport
{
template<bool kSwap>
dynamic_array<uint8_t> WriteObjectStreamed(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    object.VirtualRedirectTransfer(write);
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<bool kSwap>
void ReadObjectStreamed(dynamic_array<uint8_t>& bytes, Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(flags).InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}

// The four ways stored bytes come back: streamed, in either byte order, or tolerant (by type tree),
// in either byte order.
enum ReaderKind
{
    kStreamed,
    kStreamedSwapped,
    kSafe,
    kSafeSwapped
};

inline bool IsSwapped(ReaderKind kind)
{
    return kind == kStreamedSwapped || kind == kSafeSwapped;
}

inline const char* ReaderName(ReaderKind kind)
{
    static const char* names[] = {"streamed", "streamed byte-swapped", "tolerant", "tolerant byte-swapped"};
    return names[kind];
}

template<bool kSwap>
dynamic_array<uint8_t> WriteObject(Object& object)
{
    return WriteObjectStreamed<kSwap>(object);
}

inline dynamic_array<uint8_t> WriteObject(Object& object, bool swap)
{
    return swap ? WriteObjectStreamed<true>(object) : WriteObjectStreamed<false>(object);
}

// Reads bytes laid out in the reader's byte order into the object (tree: their layout, which the
// tolerant reader follows).
inline void ReadObject(ReaderKind kind, dynamic_array<uint8_t>& bytes, const TypeTree& tree, Object& object,
                       TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    if (kind == kStreamed)
    {
        ReadObjectStreamed<false>(bytes, object, flags);
        return;
    }
    if (kind == kStreamedSwapped)
    {
        ReadObjectStreamed<true>(bytes, object, flags);
        return;
    }
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), (TransferInstructionFlags)(flags | (kind == kSafeSwapped ? kSwapByteOrder : 0)),
              kMemDefault);
    read.InitRead(source);
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}
} // namespace TestSupport
