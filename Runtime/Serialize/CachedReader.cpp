#include "Runtime/Serialize/CachedReader.h"

#include "Runtime/Foundation/Utilities/Log.h"

CachedReader::CachedReader()
    : m_Offset(0), m_CacheStart(nullptr), m_BlockLength(0), m_Cacher(nullptr), m_FileLength(0), m_Block(0),
      m_Locked(false), m_CacheSize(0), m_RangeStart(0), m_RangeEnd(0), m_OutOfBounds(false)
{
    for (int i = 0; i < kNbResourceImages; ++i)
        m_ResourceImages[i] = nullptr;
}

CachedReader::~CachedReader()
{
    UnlockBlock();
}

void CachedReader::MarkCorrupted()
{
    // Flagged by a transfer's own check (a refused count), the reader may still stand inside good
    // bytes: an empty block sends every later read down the slow path, which hands out zeros, so
    // the fields after the refusal never take the next field's bytes as their own.
    m_BlockLength = 0;
    if (m_OutOfBounds)
        return;
    m_OutOfBounds = true;
    core::string message("The file '");
    message += m_Cacher ? m_Cacher->GetPathName() : core::string("");
    message += "' is corrupted! Remove it and launch ostra again!\n[Position out of bounds!]";
    DebugStringToFile(message.c_str(), 0, "", __LINE__, kLogModeError);
}

void CachedReader::InitRead(CacheReaderBase& source, size_t start, size_t size)
{
    UnlockBlock();
    m_Cacher = &source;
    m_CacheSize = source.GetCacheSize();
    m_FileLength = source.GetFileLength();
    m_RangeStart = start;
    m_RangeEnd = size > (size_t)-1 - start ? (size_t)-1 : start + size;
    m_OutOfBounds = false;
    // Most reads start in the first block (a whole source, an object at its start): no division,
    // which the TV does in a library call.
    m_Block = start < m_CacheSize ? 0 : start / m_CacheSize;
    m_Offset = start - m_Block * m_CacheSize;
    m_CacheStart = nullptr;
    m_BlockLength = 0;
    if (m_Block * m_CacheSize < m_FileLength)
    {
        LockBlock(m_Block);
    }
    if (!m_Locked)
        CheckBounds(start, 0);
}

void CachedReader::InitResourceImages(ResourceImageGroup& group)
{
    for (int i = 0; i < kNbResourceImages; ++i)
        m_ResourceImages[i] = group.resourceImages[i];
}

void CachedReader::LockBlock(size_t block)
{
    unsigned char* begin = nullptr;
    unsigned char* end = nullptr;
    bool ok = m_Cacher->LockCacheBlock(block, &begin, &end);
    m_Block = block;
    m_Locked = true;
    m_CacheStart = begin;
    m_BlockLength = (size_t)(end - begin);
    // Every block is clipped to the range, so the fast path can never read past its end.
    size_t blockStart = block * m_CacheSize;
    if (m_RangeEnd < blockStart + m_BlockLength)
        m_BlockLength = m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0;
    if (!ok)
        MarkCorrupted();
}

void CachedReader::UnlockBlock()
{
    if (m_Locked && m_Cacher)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Locked = false;
}

bool CachedReader::CheckBounds(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return false;
    const size_t length = m_FileLength;
    if (position > length || size > length - position || position > m_RangeEnd || size > m_RangeEnd - position ||
        position < m_RangeStart)
    {
        MarkCorrupted();
        return false;
    }
    return true;
}

void CachedReader::SetPosition(size_t position)
{
    if (!CheckBounds(position, 0))
        return;
    const size_t block = position / m_CacheSize;
    if (block != m_Block || !m_Locked)
    {
        // A position at the very end of the source names a block that does not exist: stay put.
        if (block * m_CacheSize < m_FileLength)
        {
            UnlockBlock();
            LockBlock(block);
        }
        else if (!m_Locked)
        {
            m_Block = block;
            m_CacheStart = nullptr;
            m_BlockLength = 0;
        }
    }
    m_Offset = position - m_Block * m_CacheSize;
}

void CachedReader::UpdateReadCache(void* dst, size_t size)
{
    const size_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(dst, 0, size);
        return;
    }
    SetPosition(position);
    const size_t available = m_Offset < m_BlockLength ? m_BlockLength - m_Offset : 0;
    const size_t first = size < available ? size : available;
    if (m_OutOfBounds)
    {
        memset(dst, 0, size);
        return;
    }
    memcpy(dst, m_CacheStart + m_Offset, first);
    if (first == size)
    {
        m_Offset += size;
        return;
    }
    const size_t next = position + first;
    SetPosition(position + size);
    const size_t blockStart = m_Block * m_CacheSize;
    const size_t rest = size - first;
    // The rest must come from the block that starts where the first part ended.
    if (m_OutOfBounds || blockStart != next || rest > m_BlockLength)
    {
        MarkCorrupted();
        memset(dst, 0, size);
        return;
    }
    memcpy((char*)dst + first, m_CacheStart, rest);
}

void CachedReader::ReadSlow(void* dst, size_t size)
{
    unsigned char* out = (unsigned char*)dst;
    size_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(out, 0, size);
        return;
    }
    ReadPieces(out, position, size);
    // A value assembled partly from good bytes and partly from a failed block is not data either.
    if (m_OutOfBounds)
        memset(dst, 0, size);
}

void CachedReader::ReadPieces(unsigned char* out, size_t position, size_t size)
{
    const size_t inBlock = position % m_CacheSize;
    if (inBlock != 0)
    {
        size_t head = m_CacheSize - inBlock;
        if (head > size)
            head = size;
        UpdateReadCache(out, head);
        out += head;
        size -= head;
        position += head;
    }
    if (size == 0)
        return;
    const size_t length = m_FileLength;
    size_t n = length > position ? length - position : 0;
    if (n > size)
        n = size;
    const size_t whole = n / m_CacheSize * m_CacheSize;
    if (whole != 0)
    {
        if (!m_Cacher->DirectRead(out, position, whole))
        {
            MarkCorrupted();
            memset(out, 0, size);
            return;
        }
        m_Offset += whole;
        out += whole;
        size -= whole;
    }
    while (size != 0)
    {
        size_t piece = size < m_CacheSize ? size : m_CacheSize;
        UpdateReadCache(out, piece);
        out += piece;
        size -= piece;
    }
}

void CachedReader::Read(int& value, size_t position)
{
    SetPosition(position);
    Read(value);
}

void CachedReader::Skip(size_t size)
{
    if (m_Offset <= m_BlockLength && size <= m_BlockLength - m_Offset)
        m_Offset += size;
    else
        SetPosition(GetPosition() + size);
}

size_t CachedReader::End()
{
    size_t position = GetPosition();
    CheckBounds(position, 0);
    UnlockBlock();
    m_CacheStart = nullptr;
    m_BlockLength = 0;
    return position;
}

const unsigned char* CachedReader::FetchResourceImageData(ActiveResourceImage image, size_t offset, size_t size)
{
    ResourceImage* resource = (int)image >= 0 && image < kNbResourceImages ? m_ResourceImages[image] : nullptr;
    if (resource == nullptr || !resource->IsLoaded())
    {
        core::string message("Resource image for '");
        message += resource ? resource->GetPath() : GetSerializedFilePathName();
        message += "' couldn't be loaded!";
        DebugStringToFile(message.c_str(), 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    // A stored range outside the image would hand out memory past it.
    if (offset > resource->GetSize() || size > resource->GetSize() - offset)
    {
        MarkCorrupted();
        return nullptr;
    }
    return resource->GetData() + offset;
}

core::string CachedReader::GetSerializedFilePathName() const
{
    return m_Cacher ? m_Cacher->GetPathName() : core::string("");
}
