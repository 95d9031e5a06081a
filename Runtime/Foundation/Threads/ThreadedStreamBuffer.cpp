/*
 * Moves records between one writing and one reading thread through a ring of bytes, or through a
 * block that grows or is replayed. The inline calls in the header only advance a private offset;
 * when that offset would pass the known limit, the overflow handlers here wrap it, grow the block,
 * or wait for the other side. Progress crosses threads through two shared stream positions, stored
 * before the waiting flags are examined, so that a sleeping side is woken. The streaming functions
 * cut large payloads into pieces and publish each one, and the reader has to walk them with the
 * same chunk size and alignment.
 */
#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"

#include <stdio.h>
#include <time.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/AtomicContainers.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
    // Stream positions are 32-bit and wrap; a buffer must stay well inside that range so that
    // position differences keep their sign.
    const size_t kMaxBufferSize = 0x40000000u;

    // Monotonic time, so that setting the wall clock during a sleep does not distort the wait
    // totals.
    double NowSeconds()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
    }

    // The format has to consume exactly two %lu values, since both sizes are cast to unsigned long
    // here. Text beyond 191 characters is cut.
    void LogStreamError(const char* format, size_t a, size_t b, int line)
    {
        char message[192];
        snprintf(message, sizeof(message), format, (unsigned long)a, (unsigned long)b);
        DebugStringToFile(message, 0, "", line, kLogModeError);
    }

    inline void FullBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }
}

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    SetDefaults();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_t size)
{
    SetDefaults();
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

// Only overwrites the fields: a buffer still held has to go through Destroy first, or its pointer
// is lost.
void ThreadedStreamBuffer::SetDefaults()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_GrowStep = kDefaultGrowStep;
    m_SpinCount = kDefaultSpinCount;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_ReaderWaitTime = 0.0;
    m_WriterWaitTime = 0.0;
    m_ReaderWaitNotification = nullptr;
    m_WriterWaitNotification = nullptr;
    m_ReaderPoll = nullptr;
    ResetStates();
}

void ThreadedStreamBuffer::ResetStates()
{
    m_Shared.Reset();
    m_Reader.Reset();
    m_Writer.Reset();
}

// Meant for a fresh or destroyed object, because the old buffer pointer is overwritten. A refused
// size or a failed allocation leaves a buffer of 0 bytes; in threaded mode each non-empty record
// is then rejected as too large instead of waiting for space.
void ThreadedStreamBuffer::Create(Mode mode, size_t size)
{
    m_Mode = mode;
    if (size > kMaxBufferSize)
    {
        LogStreamError("ThreadedStreamBuffer: a buffer of %lu bytes exceeds the limit of %lu bytes", size,
                       kMaxBufferSize, 61);
        size = 0;
    }
    if (size != 0)
    {
        m_Buffer = static_cast<uint8_t*>(malloc_internal(size, 64, kMemUtility, kAllocDefault, "", 38));
        if (m_Buffer == nullptr)
            size = 0;
    }
    m_BufferSize = size;
    ResetStates();
    // The whole buffer is free at first, so early writes need no look at the reader's position.
    // This has to follow ResetStates, which zeroes the limit. The reader's limit stays 0, which
    // sends its first read to HandleReadOverflow.
    m_Writer.bufferEnd = (uint32_t)size;
    if (mode == kModeThreaded)
    {
        m_ReadSignal.Create();
        m_WriteSignal.Create();
    }
}

// The data is borrowed, not copied: it has to outlive the replay, and Destroy does not free it in
// this mode.
void ThreadedStreamBuffer::CreateReadOnly(const void* data, size_t size)
{
    if (size > kMaxBufferSize)
    {
        LogStreamError("ThreadedStreamBuffer: a buffer of %lu bytes exceeds the limit of %lu bytes", size,
                       kMaxBufferSize, 61);
        size = 0;
    }
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_BufferSize = size;
    ResetStates();
    m_Reader.bufferEnd = (uint32_t)size;
    // The complete recording counts as submitted, which is what HasDataToRead and
    // HandleReadOverflow compare against.
    m_Shared.submittedPos.store((uint32_t)size);
}

// Rewinds to offset 0 but keeps the memory at its grown size, so the next recording overwrites the
// old one and allocates only when it outgrows it.
void ThreadedStreamBuffer::ResetGrowable()
{
    m_Reader.Reset();
    m_Writer.Reset();
    m_Writer.bufferEnd = (uint32_t)m_BufferSize;
}

// Both threads must have finished with the stream. Past the early return the settings go back to
// their defaults too, so the spin count, grow step and callbacks have to be installed again before
// reuse.
void ThreadedStreamBuffer::Destroy()
{
    bool hasSignals = m_ReadSignal.IsCreated() || m_WriteSignal.IsCreated();
    if (m_Buffer == nullptr && !hasSignals)
        return;
    if (m_Buffer != nullptr && m_Mode != kModeReadOnly)
        free_alloc_internal(m_Buffer, kMemUtility);
    m_Buffer = nullptr;
    m_Reader.Reset();
    m_Writer.Reset();
    // A threaded buffer whose memory could not be allocated still owns its semaphores.
    m_ReadSignal.Destroy();
    m_WriteSignal.Destroy();
    SetDefaults();
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    // The first barrier makes the record bytes visible before the position that announces them.
    // The second puts the position store before the read of the waiting flag in SendWriteSignal;
    // without it a reader about to sleep could be missed.
    FullBarrier();
    m_Shared.submittedPos.store(GetWriterStreamPosition(), std::memory_order_seq_cst);
    FullBarrier();
    SendWriteSignal();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    // The reader's accesses to the records have to be finished before the writer learns that it
    // may overwrite them, so pointers from GetReadDataPointer are dead after this call.
    FullBarrier();
    m_Shared.releasedPos.store(GetReaderStreamPosition(), std::memory_order_seq_cst);
    FullBarrier();
    SendReadSignal();
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    // The exchange from 1 to 0 lets only one caller post for each sleep, even when both threads
    // get here together. The plain load before it spares the exchange in the usual case where
    // nobody waits.
    int expected = 1;
    if (m_ReaderWaiting.load() == 1 && m_ReaderWaiting.compare_exchange_strong(expected, 0))
        m_WriteSignal.Signal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    int expected = 1;
    if (m_WriterWaiting.load() == 1 && m_WriterWaiting.compare_exchange_strong(expected, 0))
        m_ReadSignal.Signal();
}

bool ThreadedStreamBuffer::HandleWriteOverflow(size_t& start, size_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        // Grows by the step or by the record, whichever is larger. With 8192 bytes, a step of 8192
        // and a record from 8000 to 8400, need is 400 and the new size is 16384.
        size_t need = end - start;
        size_t grow = need > m_GrowStep ? need : m_GrowStep;
        size_t newSize = m_BufferSize + grow;
        // An aligned start may lie beyond the old end; the record must fit entirely.
        if (newSize < end)
            newSize = end;
        if (newSize > kMaxBufferSize)
        {
            LogStreamError("ThreadedStreamBuffer: growing to %lu bytes exceeds the limit of %lu bytes", newSize,
                           kMaxBufferSize, 329);
            return false;
        }
        // The buffer keeps the 64-byte alignment it was created with, so that aligned records
        // stay aligned in memory and not only relative to the buffer.
        uint8_t* grown = static_cast<uint8_t*>(realloc_internal(m_Buffer, newSize, 64, kMemUtility, kAllocDefault, "", 329));
        if (grown == nullptr)
            return false;
        // Growth can move the block, so pointers returned by earlier GetWriteDataPointer calls
        // must not be used after a later reservation. Offsets stay valid, and start and end are
        // unchanged.
        m_Buffer = grown;
        m_BufferSize = newSize;
        m_Writer.bufferEnd = (uint32_t)newSize;
        return true;
    }

    if (m_Mode != kModeThreaded)
    {
        DebugStringToFile("ThreadedStreamBuffer: cannot write to a read-only buffer", 0, "", 340, kLogModeError);
        return false;
    }

    // A record larger than the whole buffer would wait forever for space.
    if (end - start > m_BufferSize)
    {
        LogStreamError("ThreadedStreamBuffer: a record of %lu bytes does not fit in a buffer of %lu bytes",
                       end - start, m_BufferSize, 347);
        return false;
    }

    // The record must be contiguous, so the tail is skipped and counted in bufferBase. With 1024
    // bytes, start 1000 and end 1100, the record becomes 0 to 100 and the base rises by 1024. The
    // size check above guarantees that the moved record fits.
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Writer.bufferPos = 0;
        m_Writer.bufferBase += (uint32_t)m_BufferSize;
    }

    unsigned checks = 0;
    for (;;)
    {
        uint32_t released = m_Shared.releasedPos.load(std::memory_order_seq_cst);
        // The writer may run at most one buffer length ahead of the released position. Continuing
        // with base 1024: released 50 gives a limit of 50, too little for 100 bytes, while
        // released 100 is enough. A reader still behind in the previous lap can make the
        // difference negative, which clamps to 0.
        m_Writer.bufferEnd = ClampToBufferSize((int32_t)(released + (uint32_t)m_BufferSize - m_Writer.bufferBase));
        if (end <= m_Writer.bufferEnd)
            return true;
        if (checks < m_SpinCount)
        {
            checks++;
            continue;
        }

        // The flag goes up before the position is read again, while the reader stores its position
        // before reading the flag, so at least one of them notices the other. If the position has
        // moved, SendReadSignal posts this thread's own semaphore, unless the reader already did,
        // and the wait below returns at once. The flag is back at 0 after each wake.
        m_WriterWaiting.fetch_add(1);
        FullBarrier();
        // The reader may have released between our check and the flag: then nobody would post.
        if (m_Shared.releasedPos.load(std::memory_order_seq_cst) != released)
            SendReadSignal();
        // Never sleep while the reader sleeps on data that is already submitted.
        SendWriteSignal();
        if (m_WriterWaitNotification)
            m_WriterWaitNotification(1);
        double before = NowSeconds();
        // A wake only means that some space was released, perhaps less than needed, so the loop
        // computes the limit again.
        m_ReadSignal.WaitForSignal();
        m_WriterWaitTime += (float)(NowSeconds() - before);
        if (m_WriterWaitNotification)
            m_WriterWaitNotification(0);
    }
}

bool ThreadedStreamBuffer::HandleReadOverflow(size_t& start, size_t& end)
{
    if (end - start > m_BufferSize)
    {
        LogStreamError("ThreadedStreamBuffer: a record of %lu bytes does not fit in a buffer of %lu bytes",
                       end - start, m_BufferSize, 380);
        return false;
    }

    if (m_Mode != kModeThreaded)
    {
        // One thread reads what has been recorded: there is nothing to wait for, and a recording
        // never wraps, so reading beyond it is an error.
        m_Reader.bufferEnd = ClampToBufferSize((int32_t)(m_Shared.submittedPos.load() - m_Reader.bufferBase));
        if (end <= m_Reader.bufferEnd)
            return true;
        LogStreamError("ThreadedStreamBuffer: reading up to offset %lu beyond the %lu bytes recorded", end,
                       m_Reader.bufferEnd, 393);
        return false;
    }

    // Mirrors the writer's wrap and must use the same condition, or the two sides would look for
    // the next record at different offsets.
    if (end > m_BufferSize)
    {
        end -= start;
        start = 0;
        m_Reader.bufferPos = 0;
        m_Reader.bufferBase += (uint32_t)m_BufferSize;
    }

    unsigned checks = 0;
    for (;;)
    {
        uint32_t submitted = m_Shared.submittedPos.load(std::memory_order_seq_cst);
        // After wrapping ahead of the writer the difference is negative: submitted 1000 with base
        // 1024 gives -24, which clamps to 0, so the reader waits. Records written but not yet
        // submitted do not count.
        m_Reader.bufferEnd = ClampToBufferSize((int32_t)(submitted - m_Reader.bufferBase));
        if (end <= m_Reader.bufferEnd)
            return true;
        if (m_ReaderPoll)
        {
            // Useful work resets the count, so the reader goes to sleep only after a full run of
            // polls that found nothing to do.
            if (m_ReaderPoll() != 0)
            {
                checks = 0;
                continue;
            }
            AtomicList::Relax();
        }
        if (checks < m_SpinCount)
        {
            checks++;
            continue;
        }

        // Same handshake as in HandleWriteOverflow with the roles swapped: raise the flag, read
        // the position again, and post the own semaphore if data arrived in between.
        m_ReaderWaiting.fetch_add(1);
        FullBarrier();
        if (m_Shared.submittedPos.load(std::memory_order_seq_cst) != submitted)
            SendWriteSignal();
        // Never sleep while the writer sleeps on space that is already released.
        SendReadSignal();
        if (m_ReaderWaitNotification)
            m_ReaderWaitNotification(1);
        double before = NowSeconds();
        m_WriteSignal.WaitForSignal();
        m_ReaderWaitTime += (float)(NowSeconds() - before);
        if (m_ReaderWaitNotification)
            m_ReaderWaitNotification(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Streaming

void ThreadedStreamBuffer::WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize)
{
    // The size record goes out with the first piece. Submitting piece by piece lets the reader
    // release space meanwhile, so the payload may exceed the buffer as long as each padded piece
    // fits. A size of 40000 with chunks of 16384 gives pieces of 16384, 16384 and 7232 bytes.
    WriteValueType<uint32_t>((uint32_t)size);
    size_t alignment4 = alignment > 4 ? alignment : 4;
    // A zero chunk would never make progress.
    if (chunkSize == 0)
        chunkSize = alignment4;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    for (size_t offset = 0; offset < size;)
    {
        size_t piece = size - offset < chunkSize ? size - offset : chunkSize;
        void* destination = GetWriteDataPointer(AlignUp(piece, alignment4), alignment);
        if (destination != nullptr && source != nullptr)
            memcpy(destination, source + offset, piece);
        WriteValueType<uint32_t>(kStreamingMarker);
        WriteSubmitData();
        offset += piece;
    }
    // Matters for a size of 0, where the loop never runs and the size record would otherwise stay
    // unpublished.
    WriteSubmitData();
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    // The stored size is consumed only to keep the stream in step; the loop is driven by the size
    // argument.
    ReadValueType<uint32_t>();
    size_t alignment4 = alignment > 4 ? alignment : 4;
    if (chunkSize == 0)
        chunkSize = alignment4;
    uint8_t* target = static_cast<uint8_t*>(destination);
    for (size_t offset = 0; offset < size;)
    {
        size_t piece = size - offset < chunkSize ? size - offset : chunkSize;
        const void* source = GetReadDataPointer(AlignUp(piece, alignment4), alignment);
        if (source != nullptr && target != nullptr)
            memcpy(target + offset, source, piece);
        ReadValueType<uint32_t>();
        ReadReleaseData();
        offset += piece;
    }
}

void ThreadedStreamBuffer::WriteStreamingData(StreamProducer producer, void* userData, size_t alignment,
                                              size_t chunkSize)
{
    size_t alignment4 = alignment > 4 ? alignment : 4;
    // Each piece takes the full record size however little the producer writes, because the reader
    // has to ask for the record before it knows the length. A chunk of 1000 with alignment 16
    // gives 1004, rounded up to 1008. The payload starts 4 bytes after the aligned start, behind
    // its length.
    size_t recordSize = AlignUp(chunkSize + 4, alignment4);
    bool more;
    do
    {
        uint8_t* record = static_cast<uint8_t*>(GetWriteDataPointer(recordSize, alignment));
        // Stays false when no record could be reserved, which ends the loop instead of retrying
        // forever.
        more = false;
        if (record != nullptr)
        {
            unsigned written = 0;
            more = producer(record + 4, (unsigned)chunkSize, written, userData);
            // The reader trusts this length: never let it reach past the piece.
            if (written > chunkSize)
                written = (unsigned)chunkSize;
            uint32_t length = written;
            memcpy(record, &length, sizeof(length));
        }
        WriteValueType<uint32_t>(kStreamingMarker);
        uint8_t moreRecord[4] = {(uint8_t)(more ? 1 : 0), 0, 0, 0};
        WriteValueType(moreRecord);
        WriteSubmitData();
    } while (more);
    WriteSubmitData();
}

size_t ThreadedStreamBuffer::ReadStreamingData(StreamConsumer consumer, void* userData, size_t alignment,
                                               size_t chunkSize)
{
    size_t alignment4 = alignment > 4 ? alignment : 4;
    size_t recordSize = AlignUp(chunkSize + 4, alignment4);
    size_t total = 0;
    bool more;
    do
    {
        const uint8_t* record = static_cast<const uint8_t*>(GetReadDataPointer(recordSize, alignment));
        if (record != nullptr)
        {
            uint32_t length;
            memcpy(&length, record, sizeof(length));
            if (length > chunkSize)
                length = (uint32_t)chunkSize;
            // A null consumer skips the data, yet the piece still counts towards the total.
            if (consumer)
                consumer(record + 4, length, userData);
            total += length;
        }
        ReadValueType<uint32_t>();
        // A function cannot return an array, so the four bytes the writer sent are read as a
        // struct of the same size. An unreadable record yields zeros and thereby ends the loop.
        struct MoreRecord
        {
            uint8_t bytes[4];
        } moreRecord = ReadValueType<MoreRecord>();
        more = moreRecord.bytes[0] != 0;
        // Released only after the consumer has returned, so the pointer it received is valid just
        // for the duration of that call.
        ReadReleaseData();
    } while (more);
    return total;
}
