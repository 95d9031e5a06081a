#pragma once
// A record's stored bytes through the streamed writer, in either byte order (no test framework, so
// that benchmarks use it too).
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace AnimationTest
{
template<class T>
dynamic_array<uint8_t> WriteStored(T& value, bool swap)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    if (swap)
    {
        StreamedBinaryWrite<true> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(value, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(value, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    return bytes;
}
} // namespace AnimationTest
