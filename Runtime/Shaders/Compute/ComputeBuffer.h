#pragma once
// A GPU buffer of fixed-size elements that compute kernels read and write and scripts fill and read
// back. A plain object (the script binding owns it); the device names its storage by an ID. Every
// live buffer is on one list so that all of them can be dropped and rebuilt with the device.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeBuffer
{
public:
    enum
    {
        kTypeAppend = 2,
        kTypeCounter = 4
    };

    ComputeBuffer(uint32_t count, uint32_t stride, uint32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    void ReloadToGfxDevice();
    void UnloadFromGfxDevice();
    // Oldest buffer first, so that reloading hands out new IDs in creation order.
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();

    // Whole elements only, and never more than the buffer holds.
    void SetData(const void* data, size_t byteCount);
    void GetData(void* data, size_t byteCount);
    void SetCounterValue(uint32_t value);
    static void CopyCount(ComputeBuffer* src, ComputeBuffer* dst, uint32_t dstOffset);

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    bool HasCounter() const { return (m_Type & (kTypeAppend | kTypeCounter)) != 0; }

    // The live buffers, newest first.
    static ComputeBuffer* GetFirst();
    ComputeBuffer* GetNext() const { return m_Node.next ? m_Node.next->owner : nullptr; }

private:
    struct Node
    {
        Node* prev = nullptr;
        Node* next = nullptr;
        ComputeBuffer* owner = nullptr;
    };
    size_t ClampedSize(size_t byteCount) const;

    uint32_t m_Count;
    uint32_t m_Stride;
    uint32_t m_Type;
    ComputeBufferID m_BufferID;
    Node m_Node;
};
