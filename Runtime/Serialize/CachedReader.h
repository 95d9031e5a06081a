#pragma once
// Reads a byte range of a block source. The per-value path is one comparison and one copy; the
// source is called only when a read leaves the locked block. Reads outside the range (or of bytes
// the source could not deliver) flag the reader, log once, and yield zeros from then on.
#include <stddef.h>
#include <string.h>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"

class CachedReader
{
public:
    CachedReader();
    ~CachedReader();

    void InitRead(CacheReaderBase& source, size_t start, size_t size);
    void InitResourceImages(ResourceImageGroup& group);

    void Read(void* dst, size_t size)
    {
        if (m_Offset <= m_BlockLength && size <= m_BlockLength - m_Offset)
        {
            memcpy(dst, m_CacheStart + m_Offset, size);
            m_Offset += size;
        }
        else
            ReadSlow(dst, size);
    }
    // Always inlined: a record's fields read one by one would otherwise each pay a call.
    template<class T>
    __attribute__((always_inline)) void Read(T& value)
    {
        if (m_Offset <= m_BlockLength && sizeof(T) <= m_BlockLength - m_Offset)
        {
            memcpy(&value, m_CacheStart + m_Offset, sizeof(T));
            m_Offset += sizeof(T);
        }
        else
            ReadSlow(&value, sizeof(T));
    }
    // The same, returning the value: a value a read branches on (a count) then stays in a register
    // rather than waiting on a store and load through memory.
    template<class T>
    __attribute__((always_inline)) T ReadValue()
    {
        if (m_Offset <= m_BlockLength && sizeof(T) <= m_BlockLength - m_Offset)
        {
            T value;
            memcpy(&value, m_CacheStart + m_Offset, sizeof(T));
            m_Offset += sizeof(T);
            return value;
        }
        return ReadValueSlow<T>();
    }
    // True, and the reader past them, when the next `size` bytes lie in the current block and are
    // all 0 on a sound stream; otherwise nothing is read. Reading them one by one would give the
    // same values and fail no check.
    template<size_t size>
    __attribute__((always_inline)) bool ReadZeros()
    {
        static const uint8_t kZeros[size] = {};
        if (m_OutOfBounds || m_Offset > m_BlockLength || size > m_BlockLength - m_Offset ||
            memcmp(m_CacheStart + m_Offset, kZeros, size) != 0)
            return false;
        m_Offset += size;
        return true;
    }
    // Where the next `size` bytes are when they lie in the current block, as Read would take them,
    // the reader then standing past them; null, with nothing read, otherwise (the caller then reads
    // piece by piece, as it would have).
    template<size_t size>
    __attribute__((always_inline)) const uint8_t* TakeInBlock()
    {
        if (m_Offset > m_BlockLength || size > m_BlockLength - m_Offset)
            return nullptr;
        const uint8_t* bytes = m_CacheStart + m_Offset;
        m_Offset += size;
        return bytes;
    }
    // Where the next `size` bytes are when the reader stands on a 4-byte boundary of a sound stream
    // with them all in the current block, nothing read; null otherwise. A record whose stored form
    // is fixed from there (bytes and their alignment included) looks at them, then passes them
    // with PassPeeked, or reads as it would have.
    __attribute__((always_inline)) const uint8_t* PeekAligned(size_t size) const
    {
        if (m_OutOfBounds || (m_Offset & 3) != 0 || m_Offset > m_BlockLength || size > m_BlockLength - m_Offset)
            return nullptr;
        return m_CacheStart + m_Offset;
    }
    // Passes bytes a PeekAligned gave (no more than it was asked for).
    __attribute__((always_inline)) void PassPeeked(size_t size) { m_Offset += size; }
    // The same for a size known only at run time (a whole array's elements).
    __attribute__((always_inline)) const uint8_t* TakeRunInBlock(size_t size)
    {
        if (m_Offset > m_BlockLength || size > m_BlockLength - m_Offset)
            return nullptr;
        const uint8_t* bytes = m_CacheStart + m_Offset;
        m_Offset += size;
        return bytes;
    }
    // One 4-byte integer at an absolute position; the reader then stands after it.
    void Read(int& value, size_t position);

    void Skip(size_t size);
    void SetPosition(size_t position);
    void Align4Read() { m_Offset = (m_Offset + 3) & ~(size_t)3; }
    size_t GetPosition() const { return m_Block * m_CacheSize + m_Offset; }
    size_t End();

    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes between the position and the end of the range (0 when past it).
    size_t GetBytesLeft() const
    {
        size_t position = GetPosition();
        return position < m_RangeEnd ? m_RangeEnd - position : 0;
    }
    // Bytes between the position and the end of the current block, which ends at or before the
    // range's end (so never more than GetBytesLeft): a test against it needs no position.
    size_t GetBytesInBlock() const { return m_Offset <= m_BlockLength ? m_BlockLength - m_Offset : 0; }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Flags the data as corrupt (log once) for checks made by the transfers above the reader.
    void MarkCorrupted();

    const unsigned char* FetchResourceImageData(ActiveResourceImage image, size_t offset, size_t size);
    core::string GetSerializedFilePathName() const;

private:
    template<class T>
    __attribute__((noinline)) T ReadValueSlow()
    {
        T value;
        ReadSlow(&value, sizeof(T));
        return value;
    }
    void ReadSlow(void* dst, size_t size);
    void ReadPieces(unsigned char* out, size_t position, size_t size);
    void UpdateReadCache(void* dst, size_t size);
    bool CheckBounds(size_t position, size_t size);
    void LockBlock(size_t block);
    void UnlockBlock();

    enum { kNoBlock = (size_t)-1 };

    // The current position is m_Block * m_CacheSize + m_Offset. The offset may exceed the block's
    // valid length (after a direct read); it is an integer so that never forms a wild pointer.
    size_t m_Offset;
    unsigned char* m_CacheStart;
    size_t m_BlockLength;
    CacheReaderBase* m_Cacher;
    size_t m_FileLength; // the source's, asked once per InitRead
    size_t m_Block;
    bool m_Locked;
    size_t m_CacheSize;
    size_t m_RangeStart;
    size_t m_RangeEnd;
    bool m_OutOfBounds;
    ResourceImage* m_ResourceImages[kNbResourceImages];
};
