#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

#include <string.h>
#include <strings.h>

#include "Runtime/Persistence/FileSystem/FileSystem.h"

void CopyFileSystemPath(char (&dst)[kFileSystemPathBufferSize], const char* src)
{
    if (src == nullptr)
    {
        dst[0] = 0;
        return;
    }
    size_t length = strnlen(src, kFileSystemMaxPathLength);
    if (src != dst)
        memmove(dst, src, length);
    dst[length] = 0;
}

FileEntryData::FileEntryData() : handler(nullptr), fileHandler(nullptr), openFile(nullptr), lastError(0)
{
    path[0] = 0;
}

FileEntryData::FileEntryData(const FileEntryData& other)
    : handler(nullptr), fileHandler(nullptr), openFile(nullptr), lastError(0)
{
    path[0] = 0;
    *this = other;
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    if (this == &other)
        return *this;
    CopyFileSystemPath(path, other.path);
    handler = other.handler;
    fileHandler = other.fileHandler;
    openFile = nullptr;
    lastError = 0;
    if (handler != nullptr)
        handler->InitializeFileEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    if (handler != nullptr)
        handler->DestroyFileEntry(*this);
}

static bool EndsWithNoCase(const char* text, size_t length, const char* suffix)
{
    size_t n = strlen(suffix);
    return length >= n && strncasecmp(text + length - n, suffix, n) == 0;
}

bool FlaggedAsSkipped(const FileEntryInfo& info, const char* name, int flags)
{
    if (flags == 0)
        return false;
    if (name == nullptr)
        name = "";
    size_t length = strlen(name);
    bool hidden = name[0] == '.';
    if (info.isDirectory)
    {
        if ((flags & kFileEnumerateSkipHiddenDirectories) && hidden)
            return true;
        if ((flags & kFileEnumerateSkipVisibleDirectories) && !hidden)
            return true;
    }
    else
    {
        if ((flags & kFileEnumerateSkipHiddenFiles) && hidden)
            return true;
        if ((flags & kFileEnumerateSkipVisibleFiles) && !hidden)
            return true;
        if ((flags & kFileEnumerateSkipTmpFiles) && EndsWithNoCase(name, length, ".tmp"))
            return true;
    }
    if (flags & kFileEnumerateSkipIgnoredNames)
    {
        if (hidden || strcasecmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    return false;
}

void FileSystemHandler::SetNotSupported(const FileEntryData& entry)
{
    const_cast<FileEntryData&>(entry).lastError = kFileSystemErrorNotSupported;
}

bool FileSystemHandler::IsHidden(const FileEntryData& entry)
{
    SetNotSupported(entry);
    return false;
}

bool FileSystemHandler::IsSymLink(const FileEntryData& entry)
{
    SetNotSupported(entry);
    return false;
}

DateTime FileSystemHandler::LastModified(const FileEntryData& entry)
{
    SetNotSupported(entry);
    return DateTime();
}

bool FileSystemHandler::IsLocked(const FileEntryData& entry)
{
    SetNotSupported(entry);
    return false;
}

bool FileSystemHandler::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    SetNotSupported(entry);
    return false;
}

bool FileSystemHandler::Lock(FileEntryData& entry, FileLockMode mode)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileEntryData& from, FileEntryData& to)
{
    from.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    from.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::MakeLocal(FileEntryData& entry, bool force)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Touch(FileEntryData& entry)
{
    entry.lastError = kFileSystemErrorNotSupported;
    return false;
}
