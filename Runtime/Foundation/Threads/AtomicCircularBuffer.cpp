/*
 * Carries variable-length records from many writer threads to one reader through a fixed block of
 * memory. A writer reserves a range by moving the reserved position, copies its bytes in, then
 * moves the committed position past it. The reader stops at the committed position and moves the
 * read position to give space back. Positions are multiples of 4 and wrap at the power-of-two
 * size; equal read and committed positions mean nothing is readable.
 */
#include "Runtime/Foundation/Threads/AtomicCircularBuffer.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
    inline size_t RoundUp4(size_t value) { return (value + 3) & ~(size_t)3; }

    inline size_t RoundUpToPowerOfTwo(size_t value)
    {
        size_t result = 4;
        while (result < value)
            result <<= 1;
        return result;
    }
}

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(size_t size)
    : m_ReadPosition(0)
    , m_CommittedPosition(0)
    , m_ReservedPosition(0)
{
    // The wrap arithmetic relies on a power-of-two size that holds whole length words.
    m_Size = RoundUpToPowerOfTwo(size);
    m_BufferStart = static_cast<uint8_t*>(malloc_internal(m_Size, 16, kMemThread, kAllocDefault, "", 20));
    // With a size of 0 every reservation is refused, so a failed allocation shows up as null
    // handles.
    if (m_BufferStart == nullptr)
        m_Size = 0;
    m_BufferEnd = m_BufferStart + m_Size;
}

MultiWriterSingleReaderAtomicCircularBuffer::~MultiWriterSingleReaderAtomicCircularBuffer()
{
    free_alloc_internal(m_BufferStart, kMemThread);
}

AtomicCircularBufferHandle MultiWriterSingleReaderAtomicCircularBuffer::ReserveSpaceForData(size_t length)
{
    // A record can never be as large as the whole buffer; refusing early also keeps the end
    // computation below from wrapping.
    if (m_BufferStart == nullptr || length >= m_Size)
        return nullptr;

    size_t reserved = m_ReservedPosition.load();
    for (;;)
    {
        size_t read = m_ReadPosition.load();
        // With 16 bytes and both positions at 0, a payload of 8 ends at 12 and fits. One of 12
        // ends at 16, wraps onto the read position and is refused, because a full buffer would
        // look like an empty one.
        size_t end = reserved + 4 + RoundUp4(length);
        if (reserved < read && end >= read)
            return nullptr;
        if (reserved >= read && end >= m_Size && end - m_Size >= read)
            return nullptr;
        // A failed exchange loads the current position into reserved, so the next pass checks the
        // space again from there.
        if (m_ReservedPosition.compare_exchange_weak(reserved, end & (m_Size - 1)))
            break;
    }

    AtomicCircularBufferHandle handle = reinterpret_cast<AtomicCircularBufferHandle>(m_BufferStart + reserved);
    *handle = (uint32_t)length;
    return handle;
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyIn(size_t position, const void* source, size_t length)
{
    // Callers pass unwrapped positions. In a 16-byte buffer, 8 bytes at position 12 go to 12..15
    // and then 0..3.
    position &= m_Size - 1;
    size_t first = m_Size - position;
    if (first > length)
        first = length;
    memcpy(m_BufferStart + position, source, first);
    if (first < length)
        memcpy(m_BufferStart, (const uint8_t*)source + first, length - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyOut(size_t position, void* destination, size_t length) const
{
    position &= m_Size - 1;
    size_t first = m_Size - position;
    if (first > length)
        first = length;
    memcpy(destination, m_BufferStart + position, first);
    if (first < length)
        memcpy((uint8_t*)destination + first, m_BufferStart, length - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataToBuffer(AtomicCircularBufferHandle handle,
                                                                   const void* source, size_t offset, size_t length)
{
    if (handle == nullptr || source == nullptr || length == 0)
        return;
    // Stay inside the record that was reserved.
    size_t payload = *handle;
    // Subtracting the checked offset cannot wrap, as offset + length could.
    if (offset > payload || length > payload - offset)
        return;
    CopyIn(PositionOf(handle) + 4 + offset, source, length);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataAndMakeAvailableForRead(AtomicCircularBufferHandle handle,
                                                                                  const void* source, size_t offset,
                                                                                  size_t length)
{
    if (handle == nullptr)
        return;
    if (source != nullptr && length > 0)
        CopyDataToBuffer(handle, source, offset, length);

    size_t position = PositionOf(handle);
    size_t next = (position + 4 + RoundUp4(*handle)) & (m_Size - 1);
    for (;;)
    {
        // A failed exchange overwrites expected, so it is set again on each pass. A reserved
        // record that is never committed stalls every later one here.
        size_t expected = position;
        if (m_CommittedPosition.compare_exchange_strong(expected, next))
            break;
        ThreadHelper::Sleep(0.000001);
    }
}

// Also 0 for a committed record with an empty payload, which ReadNextPayload still has to consume.
size_t MultiWriterSingleReaderAtomicCircularBuffer::GetNextPayloadSize() const
{
    size_t read = m_ReadPosition.load();
    if (read == m_CommittedPosition.load())
        return 0;
    return *reinterpret_cast<const uint32_t*>(m_BufferStart + read);
}

bool MultiWriterSingleReaderAtomicCircularBuffer::ReadNextPayload(void* destination, size_t capacity)
{
    size_t read = m_ReadPosition.load();
    if (read == m_CommittedPosition.load())
        return false;
    size_t length = *reinterpret_cast<const uint32_t*>(m_BufferStart + read);
    // Copying more than the caller can hold would overrun its memory; only the payload itself is
    // handed out, never the padding.
    if (length > capacity)
        return false;
    if (length > 0)
        CopyOut(read + 4, destination, length);
    // Stored only after the copy, since writers may reuse these bytes from here on.
    m_ReadPosition.store((read + 4 + RoundUp4(length)) & (m_Size - 1));
    return true;
}
