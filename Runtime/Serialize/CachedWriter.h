#pragma once
// Writes a stream into a block sink. A write that would end exactly at the block end already
// moves to the next block, so the current pointer always stands inside a locked block.
#include <stddef.h>
#include <string.h>

#include "Runtime/Serialize/CacheReaderBase.h"

class CachedWriter
{
public:
    CachedWriter() : m_Current(nullptr), m_CacheStart(nullptr), m_CacheEnd(nullptr), m_Block(0), m_Cacher(nullptr) {}

    void InitWrite(CacheWriterBase& sink);

    void Write(const void* src, size_t size)
    {
        if (size < (size_t)(m_CacheEnd - m_Current))
        {
            memcpy(m_Current, src, size);
            m_Current += size;
        }
        else
            WriteSlow(src, size);
    }
    template<class T>
    void Write(const T& value)
    {
        if (sizeof(T) < (size_t)(m_CacheEnd - m_Current))
        {
            memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            WriteSlow(&value, sizeof(T));
    }

    void Align4Write();
    size_t GetPosition() const { return (size_t)(m_Current - m_CacheStart) + m_Block * m_CacheSize; }
    // Moves within the current block or into the next one only; any other target is ignored.
    void SetPosition(size_t position);
    bool CompleteWriting();
    CacheWriterBase* GetCacheBase() const { return m_Cacher; }

private:
    void WriteSlow(const void* src, size_t size);
    void UpdateWriteCache(const void* src, size_t size);

    unsigned char* m_Current;
    unsigned char* m_CacheStart;
    unsigned char* m_CacheEnd;
    size_t m_Block;
    size_t m_CacheSize = 0;
    CacheWriterBase* m_Cacher;
};
