#pragma once
// Base of reference-counted records shared with render jobs and the render thread. The count is 1
// after construction; the last Release destroys the record and frees it under the given label.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryManager.h"

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    virtual ~ThreadSharedObject() {}

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release(MemLabelIdentifier label) const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            ThreadSharedObject* self = const_cast<ThreadSharedObject*>(this);
            self->~ThreadSharedObject();
            free_alloc_internal(self, label);
        }
    }
    // Several references in one step, for a caller that hands them to as many holders.
    void AddRefs(int32_t count) const { m_RefCount.fetch_add(count, std::memory_order_seq_cst); }
    void ReleaseRefs(int32_t count, MemLabelIdentifier label) const
    {
        if (m_RefCount.fetch_sub(count, std::memory_order_seq_cst) == count)
        {
            ThreadSharedObject* self = const_cast<ThreadSharedObject*>(this);
            self->~ThreadSharedObject();
            free_alloc_internal(self, label);
        }
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

private:
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    mutable std::atomic<int32_t> m_RefCount;
};
