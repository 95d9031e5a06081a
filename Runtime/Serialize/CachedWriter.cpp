#include "Runtime/Serialize/CachedWriter.h"

void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    m_Cacher = &sink;
    m_CacheSize = sink.GetCacheSize();
    m_Block = 0;
    m_Cacher->LockCacheBlock(0, &m_CacheStart, &m_CacheEnd);
    m_Current = m_CacheStart;
}

void CachedWriter::WriteSlow(const void* src, size_t size)
{
    const unsigned char* in = (const unsigned char*)src;
    while (size != 0)
    {
        size_t piece = size < m_CacheSize ? size : m_CacheSize;
        UpdateWriteCache(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedWriter::UpdateWriteCache(const void* src, size_t size)
{
    if (size > m_CacheSize)
        return;
    const size_t position = GetPosition();
    size_t room = (size_t)(m_CacheEnd - m_Current);
    size_t first = size < room ? size : room;
    memcpy(m_Current, src, first);
    m_Current += first;
    SetPosition(position + size);
    size_t rest = size - first;
    if (rest)
        memcpy(m_Current - rest, (const unsigned char*)src + first, rest);
}

void CachedWriter::SetPosition(size_t position)
{
    const size_t block = position / m_CacheSize;
    if (block == m_Block)
    {
        m_Current = m_CacheStart + (position - block * m_CacheSize);
    }
    else if (block == m_Block + 1)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
        m_Current = m_CacheStart + (position - block * m_CacheSize);
    }
}

void CachedWriter::Align4Write()
{
    const unsigned char zero = 0;
    while (((size_t)(m_Current - m_CacheStart) & 3) != 0)
        Write(zero);
}

bool CachedWriter::CompleteWriting()
{
    size_t size = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    return m_Cacher->CompleteWriting(size);
}
