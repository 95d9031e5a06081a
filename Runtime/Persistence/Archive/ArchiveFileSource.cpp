#include "Runtime/Persistence/Archive/ArchiveFileSource.h"

ArchiveFileSource::ArchiveFileSource(const FileSystemEntry& entry) : m_Entry(entry), m_Accessor(nullptr) {}

ArchiveFileSource::~ArchiveFileSource()
{
    Close();
}

bool ArchiveFileSource::Open()
{
    if (m_Accessor != nullptr)
        return true;
    m_Accessor = new FileAccessor();
    if (!m_Accessor->Open(m_Entry, kFilePermissionRead))
    {
        delete m_Accessor;
        m_Accessor = nullptr;
        return false;
    }
    return true;
}

void ArchiveFileSource::Close()
{
    if (m_Accessor == nullptr)
        return;
    m_Accessor->Close();
    delete m_Accessor;
    m_Accessor = nullptr;
}

bool ArchiveFileSource::ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    uint64_t got = 0;
    bool ok = m_Accessor != nullptr && m_Accessor->Read(position, size, buffer, &got);
    if (bytesRead)
        *bytesRead = (size_t)got;
    return ok;
}

uint64_t ArchiveFileSource::Size()
{
    return m_Accessor != nullptr ? m_Accessor->Size() : 0;
}
