#pragma once
// A circular buffer that many threads write and one thread reads. A writer reserves a record
// (a 32-bit payload length, then the payload padded to 4 bytes) with a compare-and-swap, fills it,
// and commits it; records become readable in reservation order. Records wrap around the end.
#include <stddef.h>
#include <stdint.h>
#include <atomic>

typedef uint32_t* AtomicCircularBufferHandle;

class MultiWriterSingleReaderAtomicCircularBuffer
{
public:
    // size must be a power of two (bytes); it is rounded up to one otherwise.
    explicit MultiWriterSingleReaderAtomicCircularBuffer(size_t size);
    ~MultiWriterSingleReaderAtomicCircularBuffer();

    // Any thread. Null when the record does not fit; the buffer never fills completely (a
    // record that would end exactly at the read position does not fit).
    AtomicCircularBufferHandle ReserveSpaceForData(size_t length);
    void CopyDataToBuffer(AtomicCircularBufferHandle handle, const void* source, size_t offset, size_t length);
    // Copies (when source is given and length > 0), waits for the records reserved before this
    // one to be committed, and commits this one.
    void CopyDataAndMakeAvailableForRead(AtomicCircularBufferHandle handle, const void* source, size_t offset,
                                         size_t length);

    // The one reader. 0 when nothing is committed.
    size_t GetNextPayloadSize() const;
    // False when nothing is committed, or when the next payload is larger than capacity (it then
    // stays in the buffer).
    bool ReadNextPayload(void* destination, size_t capacity);

    size_t GetSize() const { return m_Size; }

private:
    MultiWriterSingleReaderAtomicCircularBuffer(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;
    MultiWriterSingleReaderAtomicCircularBuffer& operator=(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;

    void CopyIn(size_t position, const void* source, size_t length);
    void CopyOut(size_t position, void* destination, size_t length) const;
    size_t PositionOf(AtomicCircularBufferHandle handle) const { return (uint8_t*)handle - m_BufferStart; }

    uint8_t* m_BufferStart;
    uint8_t* m_BufferEnd;
    size_t m_Size;
    std::atomic<size_t> m_ReadPosition;
    std::atomic<size_t> m_CommittedPosition;
    std::atomic<size_t> m_ReservedPosition;
};
