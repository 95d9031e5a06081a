#pragma once
// A stream of fixed-layout records from exactly one writer thread to exactly one reader thread
// through one circular byte buffer. Neither side locks: each publishes its stream position
// (WriteSubmitData / ReadReleaseData), spins while the other side has not caught up and sleeps on
// a semaphore only after a long spin. The growable mode records into memory that grows instead
// of wrapping; the read-only mode replays such a recording.
//
// Both sides must read the same sequence of record sizes (and alignments) that was written:
// a record that does not fit before the end of the buffer moves to its start on both sides.
// Record sizes are rounded up to multiples of 4 bytes.
//
// The two sides' states sit on separate 64-byte cache lines, so the object is 64-byte aligned:
// allocate it with an alignment of 64 (OSTRA_NEW_ALIGNED(ThreadedStreamBuffer, label, 64)).
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <atomic>

#include "Runtime/Foundation/Threads/PlatformSemaphore.h"

class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2
    };

    enum
    {
        kDefaultGrowStep = 8192,
        kDefaultSpinCount = 10000,
        kStreamingMarker = 1234,
        kDefaultStreamingChunkSize = 16384
    };

    // One side's view of the buffer: its current offset, how far it may go without looking at
    // the other side, and the stream position of the buffer's start (the sizes skipped by wraps).
    struct BufferState
    {
        void Reset()
        {
            bufferPos = 0;
            bufferEnd = 0;
            bufferBase = 0;
        }
        uint32_t bufferPos;
        uint32_t bufferEnd;
        uint32_t bufferBase;
    };

    struct SharedState
    {
        void Reset()
        {
            releasedPos.store(0);
            submittedPos.store(0);
        }
        alignas(64) std::atomic<uint32_t> releasedPos;  // the reader's published stream position
        alignas(64) std::atomic<uint32_t> submittedPos; // the writer's published stream position
    };

    // Called with 1 just before the side sleeps and with 0 just after it wakes.
    typedef void (*WaitNotificationFunc)(int waiting);
    // Called while the reader spins; a non-zero result (useful work done) restarts the spin.
    typedef int (*ReaderPollFunc)();

    // Fills up to capacity bytes at destination, stores the count in written and answers whether
    // more pieces follow.
    typedef bool (*StreamProducer)(void* destination, unsigned capacity, unsigned& written, void* userData);
    typedef void (*StreamConsumer)(const void* data, unsigned size, void* userData);

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, size_t size);
    ~ThreadedStreamBuffer();

    void SetDefaults();
    void Create(Mode mode, size_t size);
    void CreateReadOnly(const void* data, size_t size);
    void ResetGrowable();
    void Destroy();

    Mode GetMode() const { return m_Mode; }
    uint8_t* GetBuffer() const { return m_Buffer; }
    size_t GetBufferSize() const { return m_BufferSize; }
    size_t GetCurrentSize() const { return m_Mode == kModeGrowable ? m_Writer.bufferPos : m_BufferSize; }
    size_t GetMaxNonStreamSize() const { return m_BufferSize / 2; }
    bool HasDataToRead() const
    {
        return (int32_t)(m_Shared.submittedPos.load() - (m_Reader.bufferPos + m_Reader.bufferBase)) > 0;
    }
    uint32_t ClampToBufferSize(int32_t value) const
    {
        if (value < 0)
            return 0;
        return (uint32_t)value > m_BufferSize ? (uint32_t)m_BufferSize : (uint32_t)value;
    }

    uint32_t GetWriterStreamPosition() const { return m_Writer.bufferPos + m_Writer.bufferBase; }
    uint32_t GetReaderStreamPosition() const { return m_Reader.bufferPos + m_Reader.bufferBase; }
    uint32_t GetWriterBufferPosition() const { return m_Writer.bufferPos; }
    uint32_t GetReaderBufferPosition() const { return m_Reader.bufferPos; }

    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    void ResetWaitTimes() { m_ReaderWaitTime = m_WriterWaitTime = 0.0; }
    // Each side resets only its own figure, so the two threads never write the same field.
    void ResetReaderWaitTime() { m_ReaderWaitTime = 0.0; }
    void ResetWriterWaitTime() { m_WriterWaitTime = 0.0; }

    void SetSpinCount(unsigned count) { m_SpinCount = count; }
    void SetGrowStep(unsigned step) { m_GrowStep = step; }

    // ---- writer ----------------------------------------------------------------------------
    // Reserves a record of size bytes (rounded up to 4) starting at a multiple of alignment
    // (alignments above 4) and returns where to write it. Null when the record can never be
    // written (read-only buffer, record larger than a threaded buffer, growth failed): nothing is
    // reserved then.
    void* GetWriteDataPointer(size_t size, size_t alignment = 4)
    {
        size_t start = m_Writer.bufferPos;
        if (alignment > 4)
            start = AlignUp(start, alignment);
        size_t end = start + RoundUp4(size);
        if (end > m_Writer.bufferEnd && !HandleWriteOverflow(start, end))
            return nullptr;
        m_Writer.bufferPos = (uint32_t)end;
        return m_Buffer != nullptr ? m_Buffer + start : nullptr;
    }

    template<class T>
    void WriteValueType(const T& value)
    {
        void* destination = GetWriteDataPointer(sizeof(T));
        if (destination != nullptr)
            memcpy(destination, &value, sizeof(T));
    }

    void WriteData(const void* data, size_t size)
    {
        void* destination = GetWriteDataPointer(size);
        if (destination != nullptr && size > 0)
            memcpy(destination, data, size);
    }

    // Publishes everything written so far to the reader.
    void WriteSubmitData();

    // ---- reader ----------------------------------------------------------------------------
    // The record of size bytes written with the same alignment. Null when it can never be read
    // (past the end of a read-only or growable buffer, larger than a threaded buffer).
    const void* GetReadDataPointer(size_t size, size_t alignment = 4)
    {
        size_t start = m_Reader.bufferPos;
        if (alignment > 4)
            start = AlignUp(start, alignment);
        size_t end = start + RoundUp4(size);
        if (end > m_Reader.bufferEnd && !HandleReadOverflow(start, end))
            return nullptr;
        m_Reader.bufferPos = (uint32_t)end;
        return m_Buffer != nullptr ? m_Buffer + start : nullptr;
    }

    // A value-initialised T when the record cannot be read.
    template<class T>
    T ReadValueType()
    {
        T value = T();
        const void* source = GetReadDataPointer(sizeof(T));
        if (source != nullptr)
            memcpy(&value, source, sizeof(T));
        return value;
    }

    // Returns false (destination untouched) when the record cannot be read.
    bool ReadData(void* destination, size_t size)
    {
        const void* source = GetReadDataPointer(size);
        if (source == nullptr)
            return false;
        if (size > 0)
            memcpy(destination, source, size);
        return true;
    }

    // Hands the space of everything read so far back to the writer.
    void ReadReleaseData();

    void SendWriteSignal();
    void SendReadSignal();

    // Both return false when the range can never become available; start and end may move to
    // the start of the buffer.
    bool HandleWriteOverflow(size_t& start, size_t& end);
    bool HandleReadOverflow(size_t& start, size_t& end);

    // ---- payloads larger than one record -----------------------------------------------------
    void WriteStreamingData(const void* data, size_t size, size_t alignment = 4,
                            size_t chunkSize = kDefaultStreamingChunkSize);
    // The caller passes the size that was written; destination may be null to skip the data.
    void ReadStreamingData(void* destination, size_t size, size_t alignment = 4,
                           size_t chunkSize = kDefaultStreamingChunkSize);
    void WriteStreamingData(StreamProducer producer, void* userData, size_t alignment, size_t chunkSize);
    // Returns the total of the piece lengths handed to the consumer.
    size_t ReadStreamingData(StreamConsumer consumer, void* userData, size_t alignment, size_t chunkSize);

    // Installed by the owner; null when unused.
    WaitNotificationFunc m_ReaderWaitNotification;
    WaitNotificationFunc m_WriterWaitNotification;
    ReaderPollFunc m_ReaderPoll;

private:
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    static size_t RoundUp4(size_t value) { return (value + 3) & ~(size_t)3; }
    static size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

    void ResetStates();

    Mode m_Mode;
    uint8_t* m_Buffer;
    size_t m_BufferSize;
    unsigned m_GrowStep;
    unsigned m_SpinCount;
    PlatformSemaphore m_ReadSignal;  // the writer sleeps on it: space was released
    PlatformSemaphore m_WriteSignal; // the reader sleeps on it: data was submitted
    std::atomic<int> m_WriterWaiting;
    std::atomic<int> m_ReaderWaiting;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;

    SharedState m_Shared;
    alignas(64) BufferState m_Reader;
    alignas(64) BufferState m_Writer;
    char m_PadAfterWriter[64 - sizeof(BufferState)];
};
