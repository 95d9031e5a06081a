// stat and open must take 64-bit sizes on the 32-bit target too.
#define _FILE_OFFSET_BITS 64

#include "Runtime/Persistence/FileSystem/FileUtility.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"

bool IsAbsoluteFilePath(const char* path)
{
    if (FileSystemIsMounted())
        return GetFileSystem().IsAbsoluteFilePath(path);
    return path != nullptr && path[0] == '/';
}

std::string PathToAbsolutePath(const std::string& path)
{
    if (FileSystemIsMounted())
        return GetFileSystem().ToAbsolute(path.c_str());
    return path;
}

bool DeleteFile(const std::string& path)
{
    FileSystemEntry entry(path);
    return entry.Delete(false);
}

bool DeleteFileOrDirectory(const std::string& path)
{
    FileSystemEntry entry(path);
    return entry.Delete(true);
}

bool CreateDirectory(const std::string& path)
{
    std::string absolute = PathToAbsolutePath(path);
    FileSystemEntry entry(absolute);
    if (entry.Exists())
        return entry.IsDir();
    if (entry.CreateAsDir())
        return true;
    printf_console("CreateDirectory '%s' failed: %s\n", absolute.c_str(),
                   FileSystemIsMounted() ? GetFileSystem().LastErrorMessage().c_str() : "");
    return false;
}

bool CreateFile(const std::string& path, int, int)
{
    std::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty())
    {
        FileSystemEntry folder(parent);
        if (!folder.FolderExists())
            return false;
    }
    FileSystemEntry entry(path);
    return entry.CreateAsFile();
}

uint64_t GetFileLength(const std::string& path)
{
    FileSystemEntry entry(path);
    return entry.Size();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags)
{
    FileSystemEntry entry(path);
    return entry.SetFlags(mask, flags);
}

bool IsPathCreated(const std::string& path)
{
    FileSystemEntry entry(path);
    return entry.Exists();
}

bool isHiddenFile(const std::string& path)
{
    FileSystemEntry entry(path);
    return entry.IsHidden();
}

bool IsFileOrDirectoryInUse(const std::string& path)
{
    FileSystemEntry entry(path);
    return entry.IsLocked();
}

bool MoveReplaceFileOperation::Execute()
{
    FileSystemEntry source(from);
    FileSystemEntry destination(to);
    return source.Move(destination, kFileCopyMoveBackup);
}

bool MoveReplaceFile(const std::string& from, const std::string& to)
{
    FileSystemEntry source(from);
    if (source.FolderExists())
    {
        DebugStringToFile(Format("Path %s is a directory", from.c_str()), 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    MoveReplaceFileOperation operation = {from, to};
    return operation.Execute();
}

static void EnumerateInto(const std::string& path, bool recursive, int flags, std::set<std::string>& out)
{
    if (!FileSystemIsMounted())
        return;
    dynamic_array<FileEntryInfo> entries(kMemFile);
    GetFileSystem().Enumerate(path.c_str(), &entries, recursive, FileEnumerationFlag(flags));
    for (size_t i = 0; i < entries.size(); ++i)
        out.insert(entries[i].path);
}

bool GetFolderContentsAtPath(const std::string& path, int flags, std::set<std::string>& out)
{
    EnumerateInto(path, false, flags, out);
    return true;
}

bool GetDeepFolderContentsAtPath(const std::string& path, std::set<std::string>& out)
{
    EnumerateInto(path, true, kFileEnumerateAll, out);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Whole-file reads and writes

bool ReadBufferFromFile(dynamic_array<uint8_t>* out, const std::string& path)
{
    FileSystemEntry entry(path);
    uint64_t size = entry.Size();
    if (size > uint64_t(SIZE_MAX / 2))
        return false;
    FileAccessor file;
    if (!file.Open(entry, kFilePermissionRead))
        return false;
    out->resize_uninitialized(size_t(size));
    uint64_t got = 0;
    bool ok = size == 0 || (file.Read(size, out->data(), &got) && got == size);
    file.Close();
    if (!ok)
        *out = dynamic_array<uint8_t>(out->get_memory_label());
    return ok;
}

bool ReadStringFromFile(std::string* out, const std::string& path)
{
    FileSystemEntry entry(path);
    uint64_t size = entry.Size();
    if (size >= uint64_t(out->max_size()) || size > uint64_t(SIZE_MAX / 2))
        return false;
    FileAccessor file;
    if (!file.Open(entry, kFilePermissionRead))
        return false;
    out->assign(size_t(size), '\0');
    uint64_t got = 0;
    bool ok = size == 0 || (file.Read(size, &(*out)[0], &got) && got == size);
    file.Close();
    if (!ok)
    {
        out->clear();
        out->shrink_to_fit();
    }
    return ok;
}

// The whole file is written beside the target, flushed to the disk and renamed over it, so a crash
// at any moment leaves either the old or the new contents, never a part of them.
static bool WriteLocalFileAtomically(const void* data, size_t size, const std::string& path)
{
    static std::atomic<unsigned> counter(0);
    std::string temporary = Format("%s.tmp-%d-%u", path.c_str(), int(getpid()), counter.fetch_add(1));
    if (temporary.size() > kFileSystemMaxPathLength)
        return false;
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0)
        fchmod(fd, existing.st_mode & 07777);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t written = 0;
    bool ok = true;
    while (written < size)
    {
        size_t chunk = size - written < (1u << 20) ? size - written : (1u << 20);
        ssize_t n = write(fd, bytes + written, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = false;
            break;
        }
        written += size_t(n);
    }
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
    {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string folder = DeleteLastPathNameComponent(path);
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool WriteBytesToFile(const void* data, size_t size, const std::string& path)
{
    FileSystemEntry entry(path);
    if (entry.Handler() == nullptr)
        return false;
    FileSystem& fs = GetFileSystem();
    bool local = entry.Handler() == fs.LocalFileSystem() || entry.Handler() == fs.GetDefaultHandler();
    if (local && !entry.IsDir())
        return WriteLocalFileAtomically(data, size, entry.Path());
    FileAccessor file;
    if (!file.Open(entry, kFilePermissionWrite))
        return false;
    uint64_t written = 0;
    bool ok = size == 0 || (file.Write(size, data, &written) && written == size);
    bool closed = file.Close();
    return ok && closed;
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint32_t size)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionRead))
        return false;
    uint64_t got = 0;
    bool ok = file.Read(position, size, buffer, &got);
    file.Close();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// File

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0) {}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, Permission permission, int behavior)
{
    FileSystemEntry entry(path);
    return OpenFileSystemEntry(entry, permission, behavior);
}

bool File::OpenFileSystemEntry(const FileSystemEntry& entry, Permission permission, int behavior)
{
    Close();
    m_Position = 0;
    m_Entry = OSTRA_NEW(FileSystemEntry, kMemResource)(entry);
    m_Accessor = OSTRA_NEW(FileAccessor, kMemResource)();
    int attempts = (behavior & kRetryOnOpenFail) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        if (m_Accessor->Open(*m_Entry, permission, kFileAutoBehaviorNone))
            return true;
    }
    // Nothing was opened, so there is nothing to report on closing.
    OSTRA_DELETE(m_Accessor, kMemResource);
    OSTRA_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    return false;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t got = 0;
    m_Accessor->Read(position, size, buffer, &got);
    m_Position = position + got;
    return got;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t got = 0;
    m_Accessor->Read(size, buffer, &got);
    m_Position += got;
    return got;
}

bool File::Write(const void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t put = 0;
    bool ok = m_Accessor->Write(size, buffer, &put);
    m_Position += put;
    return ok && put == size;
}

bool File::Write(uint64_t position, const void* buffer, uint64_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t put = 0;
    bool ok = m_Accessor->Write(position, size, buffer, &put);
    m_Position = position + put;
    return ok && put == size;
}

bool File::Lock(LockMode mode, bool)
{
    return m_Entry != nullptr && m_Entry->Lock(mode);
}

uint64_t File::GetFileLength()
{
    return m_Entry != nullptr ? m_Entry->Size() : 0;
}

bool File::SetFileLength(uint64_t length)
{
    return m_Accessor != nullptr && m_Accessor->SetLength(length);
}

bool File::Close()
{
    bool ok = true;
    // A lock taken through Lock holds a file of the entry's own; closing releases it, as closing
    // a locked file does on the platform.
    if (m_Entry != nullptr && m_Entry->Data().openFile != nullptr)
        m_Entry->Lock(kFileLockUnlock);
    if (m_Accessor != nullptr)
    {
        ok = m_Accessor->Close();
        if (!ok)
            DebugStringToFile(std::string("Closing file ") + (m_Entry != nullptr ? m_Entry->Path() : ""), 0,
                              __FILE__, __LINE__, kLogModeError);
    }
    OSTRA_DELETE(m_Accessor, kMemResource);
    OSTRA_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    return ok;
}

void File::SetCurrentDirectory(const std::string& dir)
{
    LocalFileSystemHandler::SetCurrentDirectory(dir.c_str());
}

std::string File::GetCurrentDirectory()
{
    return LocalFileSystemHandler::CurrentDirectory();
}

void File::CleanupClass()
{
    LocalFileSystemHandler::SetCurrentDirectory("");
}
