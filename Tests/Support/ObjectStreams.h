#pragma once
// Streams an engine object through its own virtual transfer redirect into bytes (either byte
// order) and reads such bytes back into an object, as a serialized file's data would.
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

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
void ReadObjectStreamed(dynamic_array<uint8_t>& bytes, Object& object)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}
} // namespace TestSupport
