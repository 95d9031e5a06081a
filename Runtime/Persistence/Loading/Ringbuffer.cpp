#include "Runtime/Persistence/Loading/Ringbuffer.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t size = 1;
    while (size < value && size < 0x80000000u)
        size <<= 1;
    return size;
}
}

Ringbuffer::Ringbuffer(MemLabelIdentifier label, uint32_t requestedSize)
    : m_Buffer(nullptr), m_OwnsBuffer(true), m_Label(label), m_Size(NextPowerOfTwo(requestedSize)), m_ReadPosition(0),
      m_WritePosition(0)
{
    m_Buffer = static_cast<uint8_t*>(OSTRA_MALLOC_ALIGNED(label, m_Size, 16));
}

Ringbuffer::~Ringbuffer()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        OSTRA_FREE(m_Label, m_Buffer);
}

void* Ringbuffer::WritePtr(uint32_t& count)
{
    uint32_t write = GetWritePosition();
    uint32_t offset = write & (m_Size - 1);
    uint32_t contiguous = m_Size - offset;
    uint32_t freeBytes = m_Size - (write - GetReadPosition());
    if (contiguous > freeBytes)
        contiguous = freeBytes;
    if (count > contiguous)
        count = contiguous;
    return m_Buffer + offset;
}

const void* Ringbuffer::ReadPtr(uint32_t& count)
{
    uint32_t read = GetReadPosition();
    uint32_t offset = read & (m_Size - 1);
    uint32_t contiguous = m_Size - offset;
    uint32_t readable = GetWritePosition() - read;
    if (contiguous > readable)
        contiguous = readable;
    if (count > contiguous)
        count = contiguous;
    return m_Buffer + offset;
}

GrowingRingbuffer::GrowingRingbuffer(MemLabelIdentifier label, uint32_t initialSize, uint32_t maximumSize)
    : m_MaximumSize(maximumSize), m_InitialSize(initialSize), m_Label(label), m_Capacity(0), m_Used(0), m_Head(nullptr),
      m_Tail(nullptr)
{
}

void GrowingRingbuffer::InitializeBuffers()
{
    RingbufferLink* link = OSTRA_NEW(RingbufferLink, m_Label)(m_Label, m_InitialSize);
    m_Head.store(link);
    m_Tail = link;
    m_Capacity.store(link->GetSize());
    m_Used.store(0);
}

void GrowingRingbuffer::DeleteBuffers()
{
    RingbufferLink* link = m_Head.load();
    while (link != nullptr)
    {
        RingbufferLink* next = link->next.load();
        OSTRA_DELETE(link, m_Label);
        link = next;
    }
    m_Head.store(nullptr);
    m_Tail = nullptr;
}

void GrowingRingbuffer::AppendLink(uint32_t requestedSize)
{
    RingbufferLink* link = OSTRA_NEW(RingbufferLink, m_Label)(m_Label, requestedSize);
    m_Capacity.fetch_add(link->GetSize());
    m_Tail->next.store(link, std::memory_order_seq_cst);
    m_Tail = link;
}

void* GrowingRingbuffer::BeginWrite(uint32_t n)
{
    if (m_Tail == nullptr)
        return nullptr;
    for (;;)
    {
        uint32_t room = m_MaximumSize - m_Used.load();
        if (room < n)
            return nullptr;
        uint32_t count = n;
        void* destination = m_Tail->WritePtr(count);
        if (count == n)
            return destination;

        uint32_t offset = m_Tail->GetWritePosition() & (m_Tail->GetSize() - 1);
        uint32_t toEnd = m_Tail->GetSize() - offset;
        if (count == toEnd && toEnd < n)
        {
            // A value never straddles the end of the storage: those bytes become padding, which the
            // reader skips the same way. Both the padding and the value must fit the limit.
            if (room < toEnd + n)
                return nullptr;
            m_Tail->AdvanceWrite(toEnd);
            m_Used.fetch_add(toEnd);
        }
        else
        {
            // The tail has too few free bytes: continue in a new link rather than padding the middle
            // of this one, where the reader could not tell padding from a later value.
            AppendLink(m_Capacity.load() > n ? m_Capacity.load() : n);
        }
        if (m_Tail->GetFreeBytes() == 0 && m_Used.load() != m_MaximumSize)
            AppendLink(m_Capacity.load());
    }
}

void GrowingRingbuffer::EndWrite(uint32_t n)
{
    m_Tail->AdvanceWrite(n);
    m_Used.fetch_add(n);
    if (m_Tail->GetFreeBytes() == 0 && m_Used.load() != m_MaximumSize)
        AppendLink(m_Capacity.load());
}

bool GrowingRingbuffer::RetireHeadIfDone()
{
    RingbufferLink* head = m_Head.load();
    if (head == nullptr || head->GetReadableBytes() != 0)
        return false;
    RingbufferLink* next = head->next.load(std::memory_order_seq_cst);
    if (next == nullptr)
        return false;
    // The writer published next only after its last write to head, so head is finished for good.
    if (head->GetReadableBytes() != 0)
        return false;
    m_Capacity.fetch_sub(head->GetSize());
    m_Head.store(next);
    OSTRA_DELETE(head, m_Label);
    return true;
}

const void* GrowingRingbuffer::Peek(uint32_t n)
{
    for (;;)
    {
        RingbufferLink* head = m_Head.load();
        if (head == nullptr)
            return nullptr;
        uint32_t count = n;
        const void* source = head->ReadPtr(count);
        if (count == n)
            return source;
        if (count == 0)
        {
            // An empty head whose writer has moved on must be retired here too, or the reader
            // would never see the later links.
            if (!RetireHeadIfDone())
                return nullptr;
            continue;
        }
        // Fewer than n readable bytes that the writer left behind are padding.
        head->AdvanceRead(count);
        m_Used.fetch_sub(count);
        RetireHeadIfDone();
    }
}

void GrowingRingbuffer::Pop(uint32_t n)
{
    RingbufferLink* head = m_Head.load();
    if (head == nullptr)
        return;
    head->AdvanceRead(n);
    m_Used.fetch_sub(n);
    RetireHeadIfDone();
}
