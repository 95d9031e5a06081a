/*
 * Builds the blob in an output that grows at its end, with a stack of contexts marking the
 * structures still being filled. Push reserves a whole structure, and its members then fill it at
 * the active position. For a pointer, TransferPtrImpl writes the distance first and requests a
 * push, the pointee's transfer appends it, and ReduceCopyImpl runs last. Nothing may be appended
 * between the first two steps, or the distance would miss its target.
 */
#include "Runtime/Serialize/Blobification/BlobWrite.h"

#include <stdio.h>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
size_t AlignUp(size_t value, size_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}
} // namespace

void ReportOffsetPtrOutOfRange()
{
    DebugStringToFile("Offset pointer target is out of the 32-bit range", 0, __FILE__, __LINE__, kLogModeError);
}

bool IsBuildTarget64BitBlob(BuildTargetPlatform platform)
{
    // kBuildNoTargetPlatform gives false, so CopyBlob writes the 4-byte pointers that OffsetPtr
    // reads in place.
    return platform == 19 || platform == 24 || platform == 25;
}

bool DoesBuildTargetSupportBlobification(BuildTargetPlatform platform, TransferInstructionFlags flags)
{
    return (flags & kBlobifyForTarget) != 0;
}

bool CheckBlobMatchesMemoryLayout(size_t blobSize, size_t memorySize, const char* typeName)
{
    if (blobSize == memorySize)
        return true;
    char message[160];
    snprintf(message, sizeof(message), "The blob layout of %s (%zu bytes) differs from its memory layout (%zu bytes)",
             typeName, blobSize, memorySize);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

BlobWrite::BlobWrite(container_type& output, TransferInstructionFlags flags, BuildTargetPlatform targetPlatform)
    : m_Flags(flags), m_Allocator(nullptr), m_Reserved(0), m_Output(output), m_TargetPlatform(targetPlatform),
      m_PushNeeded(true), m_ReduceCopy(false), m_Use64BitPointers(IsBuildTarget64BitBlob(targetPlatform)),
      m_Swap((flags & kSwapByteOrder) != 0)
{
}

void BlobWrite::Push(size_t size, const void* source, size_t alignment)
{
    const size_t offset = AlignUp(m_Output.size(), alignment);
    TypeContext context = {offset, 0, source, size};
    m_Context.push_back(context);
    m_Output.resize_initialized(offset + size, 0, true);
    // Members that follow belong to this structure, so they must not push contexts of their own.
    m_PushNeeded = false;
}

size_t BlobWrite::GetActiveOffset() const
{
    if (m_Context.empty())
        return m_Output.size();
    const TypeContext& top = m_Context.back();
    return top.m_Offset + top.m_ActiveOffset;
}

void BlobWrite::AlignActive(size_t alignment)
{
    if (m_Context.empty())
        return;
    TypeContext& top = m_Context.back();
    // Alignment applies to the position in the blob, not within the structure: a start of 20 with
    // 5 bytes written aligns to 8 at 32, a relative 12.
    top.m_ActiveOffset = AlignUp(top.m_Offset + top.m_ActiveOffset, alignment) - top.m_Offset;
}

void BlobWrite::WriteAt(size_t offset, const void* bytes, size_t size)
{
    // The size pass and the write pass walk the same transfer, so this stays inside the pushed
    // structure; growing keeps a disagreeing transfer from writing out of bounds.
    if (offset + size > m_Output.size())
        m_Output.resize_initialized(offset + size, 0, true);
    memcpy(m_Output.data() + offset, bytes, size);
}

void BlobWrite::WriteBytes(const void* bytes, size_t size)
{
    if (m_Context.empty())
        return;
    WriteAt(GetActiveOffset(), bytes, size);
    m_Context.back().m_ActiveOffset += size;
}

void BlobWrite::TransferPtrImpl(bool nonNull, ReduceCopyData& reduce, size_t alignment)
{
    m_PushNeeded = nonNull;
    const size_t target = AlignUp(m_Output.size(), alignment);
    const size_t position = GetActiveOffset();
    // The target is where Push will place the pointee, as both round the same output size. A
    // pointer at 4 in a 16-byte output, with a pointee aligned to 8, stores 12.
    WritePtrValueAtLocation(position, nonNull ? (int64_t)target - (int64_t)position : 0);
    if (nonNull)
    {
        reduce.ptrPosition = position;
        reduce.dataStart = target;
        // Taken before the pointee's padding, so cutting back to this size removes both.
        reduce.blobSize = m_Output.size();
    }
    else
        reduce.ptrPosition = reduce.dataStart = reduce.blobSize = ReduceCopyData::kNull;
    if (!m_Context.empty())
        m_Context.back().m_ActiveOffset += m_Use64BitPointers ? 8 : 4;
}

void BlobWrite::WritePtrValueAtLocation(size_t offset, int64_t value)
{
    uint8_t bytes[8];
    const size_t width = m_Use64BitPointers ? 8 : 4;
    const uint64_t bits = (uint64_t)value;
    for (size_t i = 0; i < width; ++i)
    {
        // A distance of 12 in 4 bytes is stored as 0C 00 00 00, or 00 00 00 0C when swapping.
        // Negative distances keep their two's complement low bytes.
        const size_t shift = 8 * (m_Swap ? width - 1 - i : i);
        bytes[i] = (uint8_t)((bits >> shift) & 0xFF);
    }
    WriteAt(offset, bytes, width);
}

void BlobWrite::ReduceCopyImpl(const ReduceCopyData& reduce, size_t alignment)
{
    if (!m_ReduceCopy || reduce.ptrPosition == (size_t)ReduceCopyData::kNull)
        return;
    const size_t length = m_Output.size() - reduce.dataStart;
    if (length == 0)
        return;
    const size_t step = alignment > 0 ? alignment : 1;
    // Candidates end at or before the pointee's start, so it cannot match itself, and stepping by
    // the alignment keeps a match aligned for the type.
    for (size_t at = 0; at + length <= reduce.dataStart; at += step)
        if (memcmp(m_Output.data() + at, m_Output.data() + reduce.dataStart, length) == 0)
        {
            WritePtrValueAtLocation(reduce.ptrPosition, (int64_t)at - (int64_t)reduce.ptrPosition);
            m_Output.resize_uninitialized(reduce.blobSize);
            return;
        }
}
