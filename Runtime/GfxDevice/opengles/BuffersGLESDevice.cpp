// The OpenGL ES device's vertex and index buffers over the buffer pool.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"

// The buffer keeps a reference to the process-wide pool, which is created here if it does not
// exist yet, so the pool has to outlive the buffers made from it.
GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    DrawBufferGLES* buffer = OSTRA_NEW(DrawBufferGLES, kMemGfxDevice)(*GetBufferManagerGLES(m_Api), kGfxBufferTargetIndex);
    OnCreateBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    DrawBufferGLES* buffer = OSTRA_NEW(DrawBufferGLES, kMemGfxDevice)(*GetBufferManagerGLES(m_Api), kGfxBufferTargetVertex);
    OnCreateBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned size, const void* data, unsigned)
{
    if (buffer)
        static_cast<DrawBufferGLES*>(buffer)->Update(mode, label, size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, unsigned offset, unsigned size)
{
    // A null buffer yields a null write pointer, so callers must test the result before writing.
    return buffer ? static_cast<DrawBufferGLES*>(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, unsigned bytesWritten)
{
    if (buffer)
        static_cast<DrawBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    // The device is told while the object is still alive; after the delete the pointer could no
    // longer be looked at.
    OnDeleteBuffer(buffer);
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    OSTRA_DELETE(b, kMemGfxDevice);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // The label goes on the GL object, not on the device buffer. With no GL buffer or name at this
    // moment the call does nothing, and the label is not kept for later.
    const DataBufferGLES* gl = buffer ? static_cast<DrawBufferGLES*>(buffer)->GetGLBuffer() : nullptr;
    if (gl && gl->GetName() && name)
        gles::DebugLabel(m_Api, GetTranslate(), gl::kBuffer, gl->GetName(), -1, name);
}
