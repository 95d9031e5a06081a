/*
 * Gives archive code its access to files: a random-access reader, a writer and a few path helpers.
 * The writer and the helpers ask FileSystemIsMounted() and go through the virtual file system when
 * it runs, else to the local file or plain POSIX calls. The reader has a FileAccessor just from a
 * successful Open until Close, so a null m_Accessor means closed.
 */
#include "Runtime/Persistence/Archive/ArchiveFileSource.h"

#include <sys/stat.h>
#include <unistd.h>

ArchiveFileSource::ArchiveFileSource(const FileSystemEntry& entry) : m_Entry(entry), m_Accessor(nullptr) {}

ArchiveFileSource::~ArchiveFileSource()
{
    Close();
}

bool ArchiveFileSource::Open()
{
    // Opens are not counted: a repeated Open succeeds at once, and a single Close ends the access.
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

bool ArchiveFileOutput::Open(const char* path)
{
    Close();
    // Chosen once per Open and kept, so later calls reach the object that was opened even if the
    // file system starts or stops in between.
    m_UseAccessor = FileSystemIsMounted();
    m_Open = m_UseAccessor ? m_Accessor.Open(path, kFilePermissionWrite) : m_Local.Open(path);
    return m_Open;
}

bool ArchiveFileOutput::Close()
{
    if (!m_Open)
        return true;
    // Cleared before closing, so a failed close also leaves the output closed and a repeated Close
    // returns true.
    m_Open = false;
    return m_UseAccessor ? m_Accessor.Close() : m_Local.Close();
}

bool ArchiveFileOutput::SetLength(uint64_t length)
{
    if (!m_Open)
        return false;
    return m_UseAccessor ? m_Accessor.SetLength(length) : m_Local.SetLength(length);
}

bool ArchiveFileOutput::SeekToEnd()
{
    if (!m_Open)
        return false;
    return m_UseAccessor ? m_Accessor.Seek(0, kFileOriginEnd) : m_Local.SeekToEnd();
}

bool ArchiveFileOutput::SeekTo(uint64_t position)
{
    if (!m_Open)
        return false;
    return m_UseAccessor ? m_Accessor.Seek((int64_t)position, kFileOriginBegin) : m_Local.SeekTo(position);
}

bool ArchiveFileOutput::Write(const void* data, size_t size)
{
    if (!m_Open)
        return false;
    if (!m_UseAccessor)
        return m_Local.Write(data, size);
    uint64_t written = 0;
    // A short write counts as a failure: 60 bytes written out of 100 gives false.
    return m_Accessor.Write(size, data, &written) && written == size;
}

uint64_t ArchiveFileOutput::Size()
{
    if (!m_Open)
        return 0;
    return m_UseAccessor ? m_Accessor.Size() : m_Local.Size();
}

ArchiveDataSource* CreateArchiveSourceForPath(const char* path)
{
    if (FileSystemIsMounted())
        return new ArchiveFileSource(FileSystemEntry(path));
    return new ArchivePosixFileSource(path);
}

bool ArchivePathIsDirectory(const char* path)
{
    if (FileSystemIsMounted())
    {
        FileSystemEntry entry(path);
        return entry.Exists() && entry.IsDir();
    }
    struct stat64 st;
    return ::stat64(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteArchivePath(const char* path)
{
    if (FileSystemIsMounted())
        return FileSystemEntry(path).Delete(false);
    return ::unlink(path) == 0;
}
