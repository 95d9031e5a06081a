/*
 * Wraps a device buffer in a counted holder, and deletes the buffer with the last reference if a
 * device still exists.
 */
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"

SharedGfxBuffer* SharedGfxBuffer::Create(GfxBuffer* buffer)
{
    return OSTRA_NEW(SharedGfxBuffer, kMemGeometry)(buffer);
}

SharedGfxBuffer* SharedGfxBuffer::Unshare(SharedGfxBuffer* holder)
{
    if (holder == nullptr || holder->GetRefCount() == 1)
        return holder;
    GfxDevice& device = GetGfxDevice();
    const bool index = holder->m_Buffer != nullptr && holder->m_Buffer->GetTarget() == kGfxBufferTargetIndex;
    SharedGfxBuffer* fresh = Create(index ? device.CreateIndexBuffer() : device.CreateVertexBuffer());
    // Only the caller's reference goes: of three, two remain, and the old buffer lives on for
    // them.
    holder->Release();
    return fresh;
}

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteBuffer(m_Buffer);
}
