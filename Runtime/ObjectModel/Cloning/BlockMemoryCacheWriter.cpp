#include "Runtime/ObjectModel/Cloning/BlockMemoryCacheWriter.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelIdentifier label)
    : m_LockCount(0), m_Label(label), m_Blocks(label), m_FileLength(0), m_AllocationFailed(false)
{
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

core::string BlockMemoryCacheWriter::GetPathName() const
{
    return core::string("MemoryStream");
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    size_t old = m_Blocks.size();
    for (size_t i = count; i < old; ++i)
        if (m_Blocks[i] != nullptr)
            OSTRA_FREE(m_Label, m_Blocks[i]);
    if (count <= old)
    {
        m_Blocks.resize_uninitialized(count);
        return;
    }
    if (m_Blocks.capacity() < count)
    {
        size_t grown = m_Blocks.capacity() * 2;
        m_Blocks.reserve(grown < count ? count : grown);
    }
    m_Blocks.resize_initialized(count, nullptr);
    for (size_t i = old; i < count; ++i)
    {
        m_Blocks[i] = (unsigned char*)OSTRA_MALLOC_ALIGNED(m_Label, kBlockSize, 16);
        if (m_Blocks[i] == nullptr)
            m_AllocationFailed = true;
    }
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t index, unsigned char** begin, unsigned char** end)
{
    if (index + 1 > m_Blocks.size())
        ResizeBlocks(index + 1);
    unsigned char* block = m_Blocks[index];
    if (block == nullptr)
    {
        // Retry once: an earlier failure may have been transient.
        block = (unsigned char*)OSTRA_MALLOC_ALIGNED(m_Label, kBlockSize, 16);
        m_Blocks[index] = block;
        if (block == nullptr)
        {
            m_AllocationFailed = true;
            block = m_Discard;
        }
    }
    *begin = block;
    *end = block + kBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t length)
{
    m_FileLength = length;
    ResizeBlocks(length / kBlockSize + 1);
    bool ok = !m_AllocationFailed;
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        if (m_Blocks[i] == nullptr)
            ok = false;
    // The next write starts over; a failure is reported once, for the write it spoiled.
    m_AllocationFailed = false;
    return ok;
}
