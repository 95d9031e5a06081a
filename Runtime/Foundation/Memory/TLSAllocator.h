#pragma once
// Routes every operation to the calling thread's own allocator (its temporary stack). The
// per-thread allocator is reached through a thread-specific value, so no lock is taken on the
// allocation path; a small table of all threads' stacks serves the size queries.
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ThreadSpecificValue.h"

template<class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    enum
    {
        kMaxThreadCount = 128
    };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAssigned() const override;
    bool CheckIntegrity() override { return true; }

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // Makes the allocator the calling thread's own; ThreadCleanup destroys it and releases it
    // under label 12 "Manager" (it must have been made with labelled new under that label).
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    UnderlyingAllocator* GetCurrentAllocator() const;

    // Never destroyed, so that late allocations during process exit still find no stack
    // rather than a deleted key.
    static ThreadSpecificValue<UnderlyingAllocator*>& m_UniqueThreadAllocator;
    static int s_NumberOfInstances;

private:
    UnderlyingAllocator* m_ThreadTempAllocators[kMaxThreadCount];
};

class StackAllocator;
// The statics of the one instantiation are defined in TLSAllocator.cpp.
template<>
ThreadSpecificValue<StackAllocator*>& TLSAllocator<StackAllocator>::m_UniqueThreadAllocator;
template<>
int TLSAllocator<StackAllocator>::s_NumberOfInstances;
extern template class TLSAllocator<StackAllocator>;
