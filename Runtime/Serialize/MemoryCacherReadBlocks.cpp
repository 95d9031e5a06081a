/*
 * Serves byte ranges out of memory, either by copying them or by locking a block and handing out
 * its begin and end pointers. The two readers refuse ranges past their length, while the writer
 * grows its array to fit the locked block. CompleteWriting then cuts that array to the bytes
 * really written.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <string.h>

bool MemoryCacherReadBlocks::DirectRead(void* dst, size_t position, size_t size)
{
    // Subtracting after the position check avoids a wrapping sum. With length 100, position 90 and
    // size 20, 20 exceeds 10, so the whole destination is zeroed and nothing is partly read.
    if (position > m_FileLength || size > m_FileLength - position)
    {
        memset(dst, 0, size);
        return false;
    }
    return ReadFileCache(*this, dst, position, size);
}

bool MemoryCacherReadBlocks::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    const size_t start = block * m_BlockSize;
    if (start >= m_FileLength)
    {
        // No such block: an empty one, never memory past the block table.
        *begin = *end = m_Blocks[0];
        return false;
    }
    // The last block may be short: with length 600 and block size 256, block 2 starts at 512 and
    // has 88 valid bytes.
    size_t valid = m_FileLength - start < m_BlockSize ? m_FileLength - start : m_BlockSize;
    *begin = m_Blocks[block];
    *end = m_Blocks[block] + valid;
    return true;
}

bool MemoryCacheReader::DirectRead(void* dst, size_t position, size_t size)
{
    if (position > m_Data->size() || size > m_Data->size() - position)
    {
        memset(dst, 0, size);
        return false;
    }
    memcpy(dst, m_Data->data() + position, size);
    return true;
}

bool MemoryCacheReader::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    // Counted before the range checks, so a failed lock also needs its UnlockCacheBlock to bring
    // the count back.
    ++m_LockCount;
    const size_t length = m_Data->size();
    if (block > length / kMemoryCacheReadBlockSize)
    {
        *begin = *end = m_Data->data() + length;
        return false;
    }
    const size_t start = block * kMemoryCacheReadBlockSize;
    if (start >= length)
    {
        *begin = *end = m_Data->data() + length;
        // A block starting exactly at the end is empty but valid, as block 0 of an empty array is.
        return start == length;
    }
    size_t valid = length - start < kMemoryCacheReadBlockSize ? length - start : kMemoryCacheReadBlockSize;
    *begin = m_Data->data() + start;
    *end = *begin + valid;
    return true;
}

void MemoryCacheWriter::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    ++m_LockCount;
    // Block 2 needs 768 bytes. Growing may move the array, so pointers from earlier locks must not
    // be kept across this call.
    const size_t needed = kMemoryCacheBlockSize * (block + 1);
    if (m_Data->size() < needed)
        m_Data->resize_uninitialized(needed, true);
    *begin = m_Data->data() + kMemoryCacheBlockSize * block;
    *end = *begin + kMemoryCacheBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    // Drops the unused tail of the last block; spare capacity in an owned array is then shed by
    // copying into a new one.
    m_Data->resize_uninitialized(size);
    if (m_Data->owns_data() && m_Data->capacity() != size)
    {
        dynamic_array<unsigned char> trimmed(m_Data->get_memory_label());
        trimmed.assign(m_Data->begin(), m_Data->end());
        m_Data->swap(trimmed);
    }
    return true;
}
