#pragma once
// An object's stored form through its own transfer redirect, in either byte order (test-only: the
// engine writes objects through its serialized files).
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace TestSupport
{
inline dynamic_array<uint8_t> WriteObjectBytes(Object& object, bool swap = false,
                                               TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    if (swap)
    {
        StreamedBinaryWrite<true> write;
        write.Init(flags).InitWrite(sink);
        object.VirtualRedirectTransfer(write);
        write.GetCachedWriter().CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        write.Init(flags).InitWrite(sink);
        object.VirtualRedirectTransfer(write);
        write.GetCachedWriter().CompleteWriting();
    }
    return bytes;
}
} // namespace TestSupport
