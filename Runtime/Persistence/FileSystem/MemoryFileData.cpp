#include "Runtime/Persistence/FileSystem/MemoryFileData.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

static uint8_t* AllocateBlock(MemLabelIdentifier label, size_t size, bool zero)
{
    uint8_t* block = static_cast<uint8_t*>(
        malloc_internal(size, kDefaultMemoryAlignment, label, kAllocNullOnFailure, "", __LINE__));
    if (block != nullptr && zero)
        memset(block, 0, size);
    return block;
}

void MemoryFileData::DestroyWhenUnreferenced()
{
    MemLabelIdentifier label = m_Label;
    this->~MemoryFileData();
    free_alloc_internal(this, label);
}

// ---------------------------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelIdentifier label, size_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : size_t(kDefaultBlockSize)), m_Blocks(label),
      m_Size(0), m_LockCopy(nullptr)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    FreeBlocksFrom(0);
}

void MultiBlocksMemoryFileData::FreeBlocksFrom(size_t first)
{
    for (size_t i = first; i < m_Blocks.size(); ++i)
        if (m_Blocks[i] != nullptr)
            free_alloc_internal(m_Blocks[i], GetMemoryLabel());
    if (first < m_Blocks.size())
        m_Blocks.resize_uninitialized(first);
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* dst)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    if (size > m_Size - position)
        size = m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        size_t index = size_t(at / m_BlockSize);
        size_t offset = size_t(at % m_BlockSize);
        uint64_t n = m_BlockSize - offset;
        if (n > size - done)
            n = size - done;
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            memcpy(out + done, m_Blocks[index] + offset, size_t(n));
        else
            memset(out + done, 0, size_t(n));
        done += n;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* src)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    // The block table must be addressable on a 32-bit target as well.
    uint64_t end = position + size;
    if (end < position || end / m_BlockSize + 1 > uint64_t(SIZE_MAX / sizeof(uint8_t*)))
        return 0;
    size_t needed = size_t(end / m_BlockSize + 1);
    if (m_Blocks.size() < needed)
        m_Blocks.resize_initialized(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t at = position + done;
        size_t index = size_t(at / m_BlockSize);
        size_t offset = size_t(at % m_BlockSize);
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = AllocateBlock(GetMemoryLabel(), m_BlockSize, true);
            if (m_Blocks[index] == nullptr)
                break;
        }
        uint64_t n = m_BlockSize - offset;
        if (n > size - done)
            n = size - done;
        memcpy(m_Blocks[index] + offset, in + done, size_t(n));
        done += n;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t blocks = (length + m_BlockSize - 1) / m_BlockSize;
    if (blocks > uint64_t(SIZE_MAX / sizeof(uint8_t*)))
        return;
    if (blocks < m_Blocks.size())
        FreeBlocksFrom(size_t(blocks));
    else
        m_Blocks.resize_initialized(size_t(blocks), nullptr);
    // Bytes cut off in the last kept block must read as zeros if the file grows again.
    size_t tail = size_t(length % m_BlockSize);
    if (length < m_Size && tail != 0 && m_Blocks[size_t(blocks - 1)] != nullptr)
        memset(m_Blocks[size_t(blocks - 1)] + tail, 0, m_BlockSize - tail);
    m_Size = length;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool MultiBlocksMemoryFileData::Lock(void** out)
{
    m_Mutex.Lock();
    m_LockCopy = nullptr;
    if (m_Size == 0)
    {
        *out = nullptr;
        return true;
    }
    if (m_Size <= m_BlockSize)
    {
        if (m_Blocks[0] == nullptr)
            m_Blocks[0] = AllocateBlock(GetMemoryLabel(), m_BlockSize, true);
        *out = m_Blocks[0];
        return *out != nullptr;
    }
    if (m_Size > uint64_t(SIZE_MAX))
    {
        *out = nullptr;
        return false;
    }
    m_LockCopy = AllocateBlock(GetMemoryLabel(), size_t(m_Size), false);
    if (m_LockCopy != nullptr)
        Read(0, m_Size, m_LockCopy);
    *out = m_LockCopy;
    return m_LockCopy != nullptr;
}

void MultiBlocksMemoryFileData::Unlock(void* p)
{
    if (p != nullptr && p == m_LockCopy)
    {
        free_alloc_internal(m_LockCopy, GetMemoryLabel());
        m_LockCopy = nullptr;
    }
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelIdentifier label, void* buffer, size_t size,
                                                     bool takeOwnership)
    : MemoryFileData(label), m_Buffer(nullptr), m_Length(0), m_Capacity(0), m_Owned(true)
{
    if (buffer != nullptr && size != 0)
    {
        m_Buffer = static_cast<uint8_t*>(buffer);
        m_Length = m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else
    {
        if (buffer != nullptr && takeOwnership)
            free_alloc_internal(buffer, label);
        if (size != 0)
            Reserve(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Buffer != nullptr)
        free_alloc_internal(m_Buffer, GetMemoryLabel());
}

bool SingleBlockMemoryFileData::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    if (!m_Owned)
        return false;
    uint8_t* grown = static_cast<uint8_t*>(realloc_internal(m_Buffer, capacity, kDefaultMemoryAlignment,
                                                            GetMemoryLabel(), kAllocNullOnFailure, "", __LINE__));
    if (grown == nullptr)
        return false;
    m_Buffer = grown;
    m_Capacity = capacity;
    return true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* dst)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Length)
        return 0;
    if (size > m_Length - position)
        size = m_Length - position;
    memcpy(dst, m_Buffer + size_t(position), size_t(size));
    return size;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* src)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    uint64_t end = position + size;
    if (end < position || end > uint64_t(SIZE_MAX / 2))
        return 0;
    if (!m_Owned)
    {
        if (position >= m_Capacity)
            return 0;
        if (end > m_Capacity)
        {
            end = m_Capacity;
            size = end - position;
        }
    }
    else if (end > m_Capacity)
    {
        size_t wanted = m_Capacity * 2 > size_t(end) ? m_Capacity * 2 : size_t(end);
        if (!Reserve(wanted))
            return 0;
    }
    if (position > m_Length)
        memset(m_Buffer + m_Length, 0, size_t(position) - m_Length); // a gap reads as zeros
    memcpy(m_Buffer + size_t(position), src, size_t(size));
    if (end > m_Length)
        m_Length = size_t(end);
    return size;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    if (length > uint64_t(SIZE_MAX / 2))
        return;
    size_t n = size_t(length);
    // A borrowed buffer cannot grow, so its length stops at its capacity.
    if (n > m_Capacity && !Reserve(n))
        n = m_Capacity;
    if (n > m_Length)
        memset(m_Buffer + m_Length, 0, n - m_Length);
    m_Length = n;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Length;
}

bool SingleBlockMemoryFileData::Lock(void** out)
{
    m_Mutex.Lock();
    *out = m_Length != 0 ? m_Buffer : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void* p)
{
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------------------------
// SuspendableSemaphore

uint64_t SuspendableSemaphore::Generation()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Generation;
}

void SuspendableSemaphore::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Generation;
    }
    m_Condition.notify_all();
}

void SuspendableSemaphore::WaitForSignal(uint64_t seen)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Condition.wait(lock, [&] { return m_Suspended || m_Generation != seen; });
}

void SuspendableSemaphore::Suspend()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Suspended = true;
    }
    m_Condition.notify_all();
}

void SuspendableSemaphore::Resume()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Disposed)
        m_Suspended = false;
}

void SuspendableSemaphore::Dispose()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Disposed = true;
        m_Suspended = true;
        ++m_Generation;
    }
    m_Condition.notify_all();
}

bool SuspendableSemaphore::IsSuspended()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Suspended;
}

// ---------------------------------------------------------------------------------------------
// RingBufferMemoryFileData

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelIdentifier label)
    : MemoryFileData(label), m_BlockSize(kDefaultRingBufferBlockSize), m_AllocatedBlocks(0),
      m_MaxAllocatedBlocks(kDefaultRingBufferMaxBlocks), m_Growable(true), m_WriteBlock(nullptr),
      m_WriteBlockFill(0), m_FirstHeldPosition(0), m_HeldBytes(0), m_FilledBlocks(label), m_FreeBlocks(label),
      m_WriteDone(false)
{
    m_FilledBlocks.reserve(kDefaultRingBufferMaxBlocks);
    m_FreeBlocks.reserve(kDefaultRingBufferMaxBlocks);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_BlockFreed.Dispose();
    m_DataWritten.Dispose();
    MemLabelIdentifier label = GetMemoryLabel();
    if (m_WriteBlock != nullptr)
        free_alloc_internal(m_WriteBlock, label);
    for (size_t i = 0; i < m_FilledBlocks.size(); ++i)
        free_alloc_internal(m_FilledBlocks[i], label);
    for (size_t i = 0; i < m_FreeBlocks.size(); ++i)
        free_alloc_internal(m_FreeBlocks[i], label);
}

void RingBufferMemoryFileData::SetBlockSize(size_t size)
{
    Mutex::AutoLock lock(m_FreeMutex);
    if (m_AllocatedBlocks == 0 && size != 0)
        m_BlockSize = size;
}

void RingBufferMemoryFileData::SetMaxAllocatedBlocksCount(size_t count)
{
    Mutex::AutoLock lock(m_FreeMutex);
    if (count > m_MaxAllocatedBlocks)
        m_MaxAllocatedBlocks = count;
}

void RingBufferMemoryFileData::SetGrowable(bool growable)
{
    Mutex::AutoLock lock(m_FreeMutex);
    m_Growable = growable;
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    if (blocking)
    {
        m_BlockFreed.Resume();
        m_DataWritten.Resume();
    }
    else
    {
        m_BlockFreed.Suspend();
        m_DataWritten.Suspend();
        m_BlockFreed.Signal();
        m_DataWritten.Signal();
    }
}

size_t RingBufferMemoryFileData::GetAllocatedBlocksCount()
{
    Mutex::AutoLock lock(m_FreeMutex);
    return m_AllocatedBlocks;
}

uint8_t* RingBufferMemoryFileData::GetNewWriteBlock()
{
    m_FreeMutex.Lock();
    for (;;)
    {
        if (!m_FreeBlocks.empty())
        {
            uint8_t* block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
            m_FreeMutex.Unlock();
            return block;
        }
        if (m_Growable || m_AllocatedBlocks < m_MaxAllocatedBlocks)
        {
            uint8_t* block = AllocateBlock(GetMemoryLabel(), m_BlockSize, false);
            if (block != nullptr)
                ++m_AllocatedBlocks;
            m_FreeMutex.Unlock();
            return block;
        }
        uint64_t seen = m_BlockFreed.Generation();
        if (m_BlockFreed.IsSuspended())
            break;
        m_FreeMutex.Unlock();
        m_BlockFreed.WaitForSignal(seen);
        m_FreeMutex.Lock();
    }
    m_FreeMutex.Unlock();
    return nullptr;
}

uint64_t RingBufferMemoryFileData::Write(uint64_t position, uint64_t size, const void* src)
{
    if (m_WriteDone.load())
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint64_t stored = 0;
    while (stored < size)
    {
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = GetNewWriteBlock();
            m_WriteBlockFill = 0;
            if (m_WriteBlock == nullptr)
                break;
        }
        uint64_t n = m_BlockSize - m_WriteBlockFill;
        if (n > size - stored)
            n = size - stored;
        memcpy(m_WriteBlock + m_WriteBlockFill, in + stored, size_t(n));
        m_WriteBlockFill += size_t(n);
        stored += n;
        if (m_WriteBlockFill == m_BlockSize)
        {
            {
                Mutex::AutoLock lock(m_FilledMutex);
                m_FilledBlocks.push_back(m_WriteBlock);
                m_HeldBytes += m_BlockSize;
            }
            m_WriteBlock = nullptr;
            m_WriteBlockFill = 0;
            m_DataWritten.Signal();
        }
    }
    return stored;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* dst)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint64_t copied = 0;
    m_FilledMutex.Lock();
    if (position < m_FirstHeldPosition)
    {
        m_FilledMutex.Unlock();
        return 0;
    }
    while (copied < size)
    {
        uint64_t at = position + copied;
        if (at < m_FirstHeldPosition)
            break; // consumed while this read waited
        uint64_t offset = at - m_FirstHeldPosition;
        size_t index = size_t(offset / m_BlockSize);
        uint64_t available = m_HeldBytes > offset ? m_HeldBytes - offset : 0;
        if (available > size - copied)
            available = size - copied;
        if (available > 0 && index < m_FilledBlocks.size())
        {
            size_t inBlock = size_t(offset % m_BlockSize);
            uint64_t n = m_BlockSize - inBlock;
            if (n > available)
                n = available;
            memcpy(out + copied, m_FilledBlocks[index] + inBlock, size_t(n));
            copied += n;
            continue;
        }
        // A finished stream has nothing more to wait for.
        if (m_WriteDone.load())
            break;
        uint64_t seen = m_DataWritten.Generation();
        if (m_DataWritten.IsSuspended())
            break;
        m_FilledMutex.Unlock();
        m_DataWritten.WaitForSignal(seen);
        m_FilledMutex.Lock();
    }
    m_FilledMutex.Unlock();
    return copied;
}

void RingBufferMemoryFileData::ConsumeReadBytes(uint64_t position)
{
    dynamic_array<uint8_t*> released(GetMemoryLabel());
    {
        Mutex::AutoLock lock(m_FilledMutex);
        while (!m_FilledBlocks.empty() && m_HeldBytes >= m_BlockSize &&
               m_FirstHeldPosition + m_BlockSize <= position)
        {
            released.push_back(m_FilledBlocks[0]);
            m_FilledBlocks.erase(m_FilledBlocks.begin());
            m_FirstHeldPosition += m_BlockSize;
            m_HeldBytes -= m_BlockSize;
        }
    }
    if (released.empty())
        return;
    {
        Mutex::AutoLock lock(m_FreeMutex);
        for (size_t i = 0; i < released.size(); ++i)
            m_FreeBlocks.push_back(released[i]);
    }
    m_BlockFreed.Signal();
}

void RingBufferMemoryFileData::NotifyWriteDone()
{
    if (m_WriteBlock != nullptr)
    {
        if (m_WriteBlockFill > 0)
        {
            Mutex::AutoLock lock(m_FilledMutex);
            m_FilledBlocks.push_back(m_WriteBlock);
            m_HeldBytes += m_WriteBlockFill;
        }
        else
        {
            Mutex::AutoLock lock(m_FreeMutex);
            m_FreeBlocks.push_back(m_WriteBlock);
        }
        m_WriteBlock = nullptr;
        m_WriteBlockFill = 0;
    }
    {
        // Set under the readers' mutex so that a reader deciding to wait sees it.
        Mutex::AutoLock lock(m_FilledMutex);
        m_WriteDone.store(true);
    }
    m_DataWritten.Signal();
}

uint64_t RingBufferMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_FilledMutex);
    return m_FirstHeldPosition + m_HeldBytes;
}
