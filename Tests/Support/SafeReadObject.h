#pragma once
// Reads an object back through the tolerant reader from bytes laid out by a stored type tree,
// as loading a file written by another version does.
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

namespace TestSupport
{
inline void ReadObjectSafely(Object& object, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    read.InitRead(source);
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}
} // namespace TestSupport
