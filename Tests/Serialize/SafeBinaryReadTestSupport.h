#pragma once
// Writes a value with the streamed writer (either byte order) and reads it back through the
// tolerant reader over a stored tree, or through the streamed reader.
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace SafeReadTest
{
template<bool kSwap, class T>
dynamic_array<uint8_t> WriteStreamed(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    write.Transfer(value, "Base");
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<class T>
dynamic_array<uint8_t> Write(T& value, bool swap)
{
    return swap ? WriteStreamed<true>(value) : WriteStreamed<false>(value);
}

// Reads `out` from all of bytes with the streamed reader of that byte order.
template<bool kSwap, class T>
void ReadStreamed(dynamic_array<uint8_t>& bytes, T& out)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    read.Transfer(out, "Base");
    read.GetCachedReader().End();
}

template<class T>
void StoredTree(T& value, TypeTree& tree)
{
    GenerateTypeTreeForValue(value, "Base", tree, kNoTransferInstructionFlags);
}

inline TransferInstructionFlags SwapFlags(bool swap)
{
    return swap ? kSwapByteOrder : kNoTransferInstructionFlags;
}

// Reads `out` from bytes[start, start + size) as laid out by `tree`.
template<class T>
void ReadSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, bool swap, T& out,
              AllowNameConversions* own = nullptr, size_t start = 0, size_t size = (size_t)-1)
{
    if (size == (size_t)-1)
        size = bytes.size() - start;
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), start, size, SwapFlags(swap), kMemDefault);
    read.SetAllowNameConversions(own);
    read.InitRead(source);
    read.Transfer(out, "Base");
    read.GetCachedReader().End();
}
} // namespace SafeReadTest
