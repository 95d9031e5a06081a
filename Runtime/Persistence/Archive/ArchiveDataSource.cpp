/*
 * Moves archive bytes between the format code and memory or POSIX file descriptors. ArchiveInput
 * holds the read position and hands it to the source with each read, so cursors over one source do
 * not disturb each other. File reads and writes fail until Open has succeeded, while the memory
 * classes need no opening. Reads report how much arrived apart from whether an error occurred, and
 * ArchiveInput joins the two into one result.
 */
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"

#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ArchiveMemorySource::ArchiveMemorySource(const void* data, size_t size, const char* path)
    : m_Data((const uint8_t*)data), m_Size(size), m_Path(path ? path : "")
{
}

ArchiveMemorySource::ArchiveMemorySource(std::vector<uint8_t> bytes, const char* path)
    : m_Owned(std::move(bytes)), m_Path(path ? path : "")
{
    // Taken from m_Owned, since the parameter has already been moved from.
    m_Data = m_Owned.data();
    m_Size = m_Owned.size();
}

bool ArchiveMemorySource::ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    size_t n = 0;
    // Guards the unsigned subtraction below. With 10 bytes, a read of 4 at position 8 copies 2 and
    // still returns true, so callers must check bytesRead.
    if (position < m_Size)
    {
        uint64_t left = m_Size - position;
        n = left < size ? (size_t)left : size;
        if (n != 0)
            memcpy(buffer, m_Data + position, n);
    }
    if (bytesRead)
        *bytesRead = n;
    return true;
}

ArchivePosixFileSource::ArchivePosixFileSource(const char* path) : m_Path(path ? path : ""), m_Fd(-1) {}

ArchivePosixFileSource::~ArchivePosixFileSource()
{
    Close();
}

bool ArchivePosixFileSource::Open()
{
    if (m_Fd >= 0)
        return true;
    m_Fd = ::open64(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_Fd >= 0;
}

void ArchivePosixFileSource::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

bool ArchivePosixFileSource::ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    size_t total = 0;
    bool ok = m_Fd >= 0;
    while (ok && total < size)
    {
        ssize_t n = ::pread64(m_Fd, (char*)buffer + total, size - total, (off64_t)(position + total));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // End of file is no error: the result stays true with a short count.
        if (n == 0)
            break;
        total += (size_t)n;
    }
    if (bytesRead)
        *bytesRead = total;
    return ok;
}

uint64_t ArchivePosixFileSource::Size()
{
    struct stat64 st;
    // Falls back to the path while closed, so the size can be asked before Open. A failure gives
    // 0, just like an empty file.
    if (m_Fd >= 0 ? ::fstat64(m_Fd, &st) != 0 : ::stat64(m_Path.c_str(), &st) != 0)
        return 0;
    return (uint64_t)st.st_size;
}

bool ArchiveInput::Read(void* buffer, size_t size)
{
    size_t got = 0;
    bool ok = m_Source->ReadAt(m_Position, size, buffer, &got);
    m_Position += got;
    return ok && got == size;
}

uint64_t ArchiveInput::Remaining() const
{
    uint64_t size = m_Source->Size();
    // Seek accepts positions past the end, where the subtraction would wrap.
    return size > m_Position ? size - m_Position : 0;
}

bool ArchiveMemoryOutput::Write(const void* data, size_t size)
{
    const uint8_t* p = (const uint8_t*)data;
    bytes.insert(bytes.end(), p, p + size);
    return true;
}

ArchivePosixOutputFile::~ArchivePosixOutputFile()
{
    Close();
}

bool ArchivePosixOutputFile::Open(const char* path)
{
    Close();
    m_Fd = ::open64(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return m_Fd >= 0;
}

bool ArchivePosixOutputFile::Close()
{
    if (m_Fd < 0)
        return true;
    int r = ::close(m_Fd);
    // Reset even if close failed, so the descriptor is never closed twice.
    m_Fd = -1;
    return r == 0;
}

bool ArchivePosixOutputFile::SetLength(uint64_t length)
{
    // Leaves the write position where it was.
    return m_Fd >= 0 && ::ftruncate64(m_Fd, (off64_t)length) == 0;
}

bool ArchivePosixOutputFile::SeekToEnd()
{
    return m_Fd >= 0 && ::lseek64(m_Fd, 0, SEEK_END) >= 0;
}

bool ArchivePosixOutputFile::SeekTo(uint64_t position)
{
    return m_Fd >= 0 && ::lseek64(m_Fd, (off64_t)position, SEEK_SET) >= 0;
}

bool ArchivePosixOutputFile::Write(const void* data, size_t size)
{
    const char* p = (const char*)data;
    while (m_Fd >= 0 && size > 0)
    {
        ssize_t n = ::write(m_Fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part: if 6 of 10 bytes go out, the next pass sends the other 4.
        // After a failure, earlier parts remain in the file.
        p += n;
        size -= (size_t)n;
    }
    return m_Fd >= 0;
}

uint64_t ArchivePosixOutputFile::Size()
{
    struct stat64 st;
    if (m_Fd < 0 || ::fstat64(m_Fd, &st) != 0)
        return 0;
    return (uint64_t)st.st_size;
}
