#pragma once
// Lock-free byte queues for exactly one writing and one reading thread. The loading thread hands
// instance IDs to the main thread through them; the socket streams use them too.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <atomic>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// A fixed power-of-two buffer. Positions only grow; offsets are positions masked with size - 1,
// so the wrap of the 32-bit counters is harmless.
class Ringbuffer
{
public:
    Ringbuffer(MemLabelIdentifier label, uint32_t requestedSize);
    ~Ringbuffer();

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetReadPosition() const { return m_ReadPosition.load(std::memory_order_acquire); }
    uint32_t GetWritePosition() const { return m_WritePosition.load(std::memory_order_acquire); }
    uint32_t GetReadableBytes() const { return GetWritePosition() - GetReadPosition(); }
    uint32_t GetFreeBytes() const { return m_Size - GetReadableBytes(); }

    // The address at the write (read) offset; count is lowered to the contiguous bytes there.
    void* WritePtr(uint32_t& count);
    const void* ReadPtr(uint32_t& count);
    void AdvanceWrite(uint32_t bytes) { m_WritePosition.fetch_add(bytes, std::memory_order_seq_cst); }
    void AdvanceRead(uint32_t bytes) { m_ReadPosition.fetch_add(bytes, std::memory_order_seq_cst); }

private:
    Ringbuffer(const Ringbuffer&) = delete;
    Ringbuffer& operator=(const Ringbuffer&) = delete;

    uint8_t* m_Buffer;
    bool m_OwnsBuffer;
    MemLabelIdentifier m_Label;
    uint32_t m_Size;
    std::atomic<uint32_t> m_ReadPosition;
    std::atomic<uint32_t> m_WritePosition;
};

// A queue of ring buffers that grows while the reader lags (each new link as large as the whole
// chain so far) and frees exhausted links as the reader moves on.
class GrowingRingbuffer
{
public:
    enum : uint32_t { kUnlimited = 0xFFFFFFFFu };

    struct RingbufferLink : public Ringbuffer
    {
        RingbufferLink(MemLabelIdentifier label, uint32_t requestedSize) : Ringbuffer(label, requestedSize), next(nullptr) {}
        std::atomic<RingbufferLink*> next;
    };

    GrowingRingbuffer(MemLabelIdentifier label, uint32_t initialSize, uint32_t maximumSize = kUnlimited);
    ~GrowingRingbuffer() { DeleteBuffers(); }

    void InitializeBuffers();
    void DeleteBuffers();

    uint32_t GetCapacity() const { return m_Capacity.load(); }
    uint32_t GetUsed() const { return m_Used.load(); }
    uint32_t GetMaximumSize() const { return m_MaximumSize; }

    // Writer side: reserves n contiguous bytes, skipping the tail's storage end as padding.
    // Null when the in-flight limit leaves no room.
    void* BeginWrite(uint32_t n);
    void EndWrite(uint32_t n);
    // Reader side: the oldest n-byte value, or null when none is available.
    const void* Peek(uint32_t n);
    void Pop(uint32_t n);

private:
    GrowingRingbuffer(const GrowingRingbuffer&) = delete;
    GrowingRingbuffer& operator=(const GrowingRingbuffer&) = delete;

    void AppendLink(uint32_t requestedSize);
    // Reader: frees the head when it is empty and the writer has moved on to a later link.
    bool RetireHeadIfDone();

    uint32_t m_MaximumSize;
    uint32_t m_InitialSize;
    MemLabelIdentifier m_Label;
    std::atomic<uint32_t> m_Capacity;
    std::atomic<uint32_t> m_Used;
    std::atomic<RingbufferLink*> m_Head;
    RingbufferLink* m_Tail;
};

namespace RingbufferTemplates
{
template<class T>
bool WriteValueToRingBuffer(GrowingRingbuffer& buffer, const T& value)
{
    void* destination = buffer.BeginWrite((uint32_t)sizeof(T));
    if (destination == nullptr)
        return false;
    memcpy(destination, &value, sizeof(T));
    buffer.EndWrite((uint32_t)sizeof(T));
    return true;
}

// Points value at the oldest T, which stays queued until the reader pops it.
template<class T>
bool PeekValueFromRingBuffer(GrowingRingbuffer& buffer, T*& value)
{
    const void* source = buffer.Peek((uint32_t)sizeof(T));
    if (source == nullptr)
        return false;
    value = static_cast<T*>(const_cast<void*>(source));
    return true;
}

template<class T>
void PopValueFromRingBuffer(GrowingRingbuffer& buffer)
{
    buffer.Pop((uint32_t)sizeof(T));
}
}
