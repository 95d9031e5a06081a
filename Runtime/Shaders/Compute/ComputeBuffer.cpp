/*
 * Ties each buffer object to device storage and to one list of live buffers. The constructor links
 * the object and creates its storage; the destructor releases the storage and unlinks it. The
 * static unload and reload walk that list, and transfers do nothing while a buffer has no valid
 * ID.
 */
#include "Runtime/Shaders/Compute/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Head of the list of live buffers; the main thread alone touches it.
struct ComputeBufferList
{
    ComputeBuffer* first = nullptr;
    ComputeBuffer* last = nullptr;
};
ComputeBufferList s_ComputeBuffers;
} // namespace

ComputeBuffer* ComputeBuffer::GetFirst() { return s_ComputeBuffers.first; }

// New buffers go to the head, so the tail is the oldest. The list points into the object itself,
// which must therefore stay at its address.
ComputeBuffer::ComputeBuffer(uint32_t count, uint32_t stride, uint32_t type) : m_Count(count), m_Stride(stride), m_Type(type)
{
    m_Node.owner = this;
    if (s_ComputeBuffers.first)
    {
        m_Node.next = &s_ComputeBuffers.first->m_Node;
        s_ComputeBuffers.first->m_Node.prev = &m_Node;
    }
    else
        s_ComputeBuffers.last = this;
    s_ComputeBuffers.first = this;
    ReloadToGfxDevice();
}

ComputeBuffer::~ComputeBuffer()
{
    UnloadFromGfxDevice();
    if (m_Node.prev)
        m_Node.prev->next = m_Node.next;
    else
        s_ComputeBuffers.first = GetNext();
    if (m_Node.next)
        m_Node.next->prev = m_Node.prev;
    else
        s_ComputeBuffers.last = m_Node.prev ? m_Node.prev->owner : nullptr;
}

// Count, stride and type survive an unload, so the storage can be made again, but its contents are
// not restored.
void ComputeBuffer::ReloadToGfxDevice()
{
    if (!IsGfxDevice())
        return;
    m_BufferID = GetRealGfxDevice().CreateComputeBufferID();
    GetGfxDevice().CreateComputeBuffer(m_BufferID, m_Count, m_Stride, m_Type);
}

void ComputeBuffer::UnloadFromGfxDevice()
{
    // Without a device there is nothing to destroy, so the ID is just forgotten.
    if (!m_BufferID.IsValid() || !IsGfxDevice())
    {
        m_BufferID = ComputeBufferID();
        return;
    }
    // Storage goes before its ID, so the ID cannot be handed out again while still in use.
    GetGfxDevice().DestroyComputeBuffer(m_BufferID);
    GetRealGfxDevice().FreeComputeBufferID(m_BufferID);
    m_BufferID = ComputeBufferID();
}

void ComputeBuffer::UnloadAllFromGfxDevice()
{
    for (ComputeBuffer* b = s_ComputeBuffers.last; b; b = b->m_Node.prev ? b->m_Node.prev->owner : nullptr)
        b->UnloadFromGfxDevice();
}

void ComputeBuffer::ReloadAllToGfxDevice()
{
    for (ComputeBuffer* b = s_ComputeBuffers.last; b; b = b->m_Node.prev ? b->m_Node.prev->owner : nullptr)
        b->ReloadToGfxDevice();
}

size_t ComputeBuffer::ClampedSize(size_t byteCount) const
{
    // Guards the modulo below against a zero stride.
    if (m_Stride == 0)
        return 0;
    // Widened to 64 bits because count times stride can pass 32. With 10 elements of 12 bytes, a
    // request for 50 gives 48 and one for 500 gives 120.
    const unsigned long long capacity = (unsigned long long)m_Count * m_Stride;
    unsigned long long size = byteCount < capacity ? byteCount : capacity;
    size -= size % m_Stride;
    return (size_t)size;
}

void ComputeBuffer::SetData(const void* data, size_t byteCount)
{
    if (byteCount == 0 || data == nullptr || !m_BufferID.IsValid())
        return;
    GetGfxDevice().SetComputeBufferData(m_BufferID, data, ClampedSize(byteCount));
}

void ComputeBuffer::GetData(void* data, size_t byteCount)
{
    if (byteCount == 0 || data == nullptr || !m_BufferID.IsValid())
        return;
    GetGfxDevice().GetComputeBufferData(m_BufferID, data, ClampedSize(byteCount));
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (m_BufferID.IsValid() && HasCounter())
        GetGfxDevice().SetComputeBufferCounterValue(m_BufferID, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* src, ComputeBuffer* dst, uint32_t dstOffset)
{
    // Only the source needs a counter; the destination just receives the value.
    if (!src || !dst || !src->m_BufferID.IsValid() || !dst->m_BufferID.IsValid() || !src->HasCounter())
        return;
    GetGfxDevice().CopyComputeBufferCount(src->m_BufferID, dst->m_BufferID, dstOffset);
}
