#pragma once
// One device buffer shared between a renderer and the render data of its in-flight nodes. The last
// reference deletes the buffer on the device; a writer unshares first, so a node still drawing keeps
// reading the bytes it was given.
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class GfxBuffer;

class SharedGfxBuffer : public ThreadSharedObject
{
public:
    // A holder with one reference, owning buffer (may be null).
    static SharedGfxBuffer* Create(GfxBuffer* buffer);
    // The holder itself while it has one reference; otherwise a new holder of an empty buffer of the
    // same kind, with holder's reference given up. The caller refills the buffer it gets.
    static SharedGfxBuffer* Unshare(SharedGfxBuffer* holder);

    ~SharedGfxBuffer() override;
    void Release() const { ThreadSharedObject::Release(kMemGeometry); }
    GfxBuffer* GetBuffer() const { return m_Buffer; }

private:
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}
    GfxBuffer* m_Buffer;
};
