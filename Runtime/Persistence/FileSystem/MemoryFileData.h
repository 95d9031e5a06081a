#pragma once
// The reference-counted bytes of a memory file: many fixed-size blocks for random access, one
// contiguous buffer (possibly the caller's), or a bounded ring of blocks through which one writer
// thread streams data to readers.
#include <stddef.h>
#include <stdint.h>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

enum
{
    kDefaultBlockSize = 8192,
    kDefaultRingBufferBlockSize = 32768,
    kDefaultRingBufferMaxBlocks = 4
};

// Objects of every kind are created with OSTRA_NEW under the label they are given and start with
// one reference; the last Release destroys them and frees them under that label.
class MemoryFileData : public RefCounted
{
public:
    explicit MemoryFileData(MemLabelIdentifier label) : m_Label(label) {}

    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Lock keeps the data's mutex until Unlock: no Read or Write from the same caller in between.
    virtual bool Lock(void** out) = 0;
    virtual void Unlock(void* p) = 0;
    virtual uint64_t Read(uint64_t position, uint64_t size, void* dst) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* src) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;

protected:
    ~MemoryFileData() override {}
    void DestroyWhenUnreferenced() override;

private:
    MemLabelIdentifier m_Label;
};

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    MultiBlocksMemoryFileData(MemLabelIdentifier label, size_t blockSize = kDefaultBlockSize);

    bool Lock(void** out) override;
    void Unlock(void* p) override;
    uint64_t Read(uint64_t position, uint64_t size, void* dst) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* src) override;
    void SetLength(uint64_t length) override;
    uint64_t Size() override;

    size_t GetBlockSize() const { return m_BlockSize; }

protected:
    ~MultiBlocksMemoryFileData() override;

private:
    void FreeBlocksFrom(size_t first);

    size_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks; // a null block was never written and reads as zeros
    uint64_t m_Size;
    void* m_LockCopy;
    Mutex m_Mutex;
};

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With a buffer and a size the buffer is adopted (owned when takeOwnership is set, else borrowed:
    // never freed and never grown); with a size only that capacity is allocated. An owned buffer
    // must come from OSTRA_MALLOC under the same label.
    SingleBlockMemoryFileData(MemLabelIdentifier label, void* buffer = nullptr, size_t size = 0,
                              bool takeOwnership = false);

    bool Lock(void** out) override;
    void Unlock(void* p) override;
    uint64_t Read(uint64_t position, uint64_t size, void* dst) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* src) override;
    void SetLength(uint64_t length) override;
    uint64_t Size() override;

protected:
    ~SingleBlockMemoryFileData() override;

private:
    bool Reserve(size_t capacity);

    uint8_t* m_Buffer;
    size_t m_Length;
    size_t m_Capacity;
    bool m_Owned;
    Mutex m_Mutex;
};

// A wake-up source that can be switched off: while suspended, waiting returns at once. Signal
// wakes every thread waiting at that moment; a waiter that read Generation() before checking its
// condition never misses a signal given after that check.
class SuspendableSemaphore
{
public:
    SuspendableSemaphore() : m_Generation(0), m_Suspended(false), m_Disposed(false) {}

    uint64_t Generation();
    void Signal();
    // Returns at once when suspended or when a signal came after `seen` was read.
    void WaitForSignal(uint64_t seen);
    void Suspend();
    // Lifts the suspension unless disposed.
    void Resume();
    void Dispose();
    bool IsSuspended();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    uint64_t m_Generation;
    bool m_Suspended;
    bool m_Disposed;
};

class RingBufferMemoryFileData : public MemoryFileData
{
public:
    explicit RingBufferMemoryFileData(MemLabelIdentifier label);

    bool Lock(void** out) override { return false; }
    void Unlock(void* p) override {}
    // Appends (the position is ignored); blocks while the block limit is reached.
    uint64_t Write(uint64_t position, uint64_t size, const void* src) override;
    // Blocks until the bytes arrive or blocking is switched off.
    uint64_t Read(uint64_t position, uint64_t size, void* dst) override;
    void SetLength(uint64_t length) override {}
    uint64_t Size() override;

    void SetBlockSize(size_t size);
    void SetMaxAllocatedBlocksCount(size_t count);
    void SetGrowable(bool growable);
    void SetBlocking(bool blocking);
    void ConsumeReadBytes(uint64_t position);
    void NotifyWriteDone();
    bool IsWriteDone() const { return m_WriteDone.load(); }
    uint8_t* GetNewWriteBlock();

    size_t GetAllocatedBlocksCount();

protected:
    ~RingBufferMemoryFileData() override;

private:
    size_t m_BlockSize;
    size_t m_AllocatedBlocks;
    size_t m_MaxAllocatedBlocks;
    bool m_Growable;

    uint8_t* m_WriteBlock;
    size_t m_WriteBlockFill;

    Mutex m_FilledMutex;
    uint64_t m_FirstHeldPosition;
    uint64_t m_HeldBytes;
    dynamic_array<uint8_t*> m_FilledBlocks; // only the last one may be partly filled (write done)

    Mutex m_FreeMutex;
    dynamic_array<uint8_t*> m_FreeBlocks;

    std::atomic<bool> m_WriteDone;
    SuspendableSemaphore m_BlockFreed;
    SuspendableSemaphore m_DataWritten;
};
