// Copying and moving entries between any two handlers. A move is the handler's own atomic move
// when it can be; otherwise a copy and a delete, guarded by a backup and by rollback steps.
#include <string.h>
#include <sys/stat.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

// Upper limit for the copy buffer; a smaller file gets a buffer of its own size.
static const uint64_t kCopyChunkSize = 65536;

static void LogFileError(const std::string& message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

static void LogCleanupFailure(const FileSystemEntry& from, const FileSystemEntry& to)
{
    LogFileError(Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                        from.Path(), to.Path()));
}

static void LogRollbackFailure(const FileSystemEntry& from, const FileSystemEntry& to, const char* backup)
{
    LogFileError(Format("Error while rolling data back after failed file move operation from '%s' to '%s'. "
                        "Backup is located at '%s'",
                        from.Path(), to.Path(), backup));
}

// Copies through a buffer when the two sides have no common handler. A failure can leave a partial
// destination, which MoveByCopying removes. For 150000 bytes the full reads move 65536, 65536 and
// then 18928.
static bool StreamedCopy(FileSystemEntry& from, FileSystemEntry& to)
{
    FileAccessor source;
    FileAccessor destination;
    if (!source.Open(from, kFilePermissionRead))
        return false;
    if (!destination.Open(to, kFilePermissionWrite))
        return false;
    uint64_t size = source.Size();
    // An empty file needs no buffer, so the result of closing the destination decides.
    if (size == 0)
        return destination.Close();
    size_t chunk = size_t(size < kCopyChunkSize ? size : kCopyChunkSize);
    dynamic_array<uint8_t> buffer(kMemFile);
    buffer.resize_uninitialized(chunk);
    uint64_t written = 0;
    bool ok = true;
    while (written < size)
    {
        uint64_t got = 0;
        // A read of zero bytes before the full size is reached counts as failure; the loop would
        // not end otherwise.
        if (!source.Read(chunk, buffer.data(), &got) || got == 0)
        {
            ok = false;
            break;
        }
        uint64_t put = 0;
        // A short write is a failure too and is not retried.
        if (!destination.Write(got, buffer.data(), &put) || put != got)
        {
            ok = false;
            break;
        }
        written += put;
    }
    // Closed by hand rather than by the destructor because a failed close must fail the copy.
    bool closed = destination.Close();
    return ok && closed && written == size;
}

static std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character so the root stays "/", while "/a//" becomes "/a".
    while (path.size() > 1 && path[path.size() - 1] == '/')
        path.resize(path.size() - 1);
    return path;
}

// Whether two entries name the same file or folder, however the paths are spelled.
static bool SameTarget(const FileSystemEntry& a, const FileSystemEntry& b)
{
    if (a.Handler() != b.Handler())
        return false;
    // Memory paths are compared in their relative form, since two spellings can name one entry.
    if (MemoryFileSystem* memory = dynamic_cast<MemoryFileSystem*>(a.Handler()))
        return memory->RelativePath(a.Path()) == memory->RelativePath(b.Path());
    if (WithoutTrailingSlash(a.Handler()->ToAbsolute(a.Path())) ==
        WithoutTrailingSlash(b.Handler()->ToAbsolute(b.Path())))
        return true;
    if (!FileSystemIsMounted() || a.Handler() != GetFileSystem().LocalFileSystem())
        return false;
    // Different paths can reach one file through links, so device and inode decide. Both paths
    // must exist for this to match.
    struct stat sa, sb;
    return stat(a.Path(), &sa) == 0 && stat(b.Path(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileSystemEntry::CopyTo(FileSystemEntry& to, int flags)
{
    if (Handler() == nullptr || to.Handler() == nullptr)
        return false;
    // Replacing the destination first would destroy the very thing being copied.
    if (SameTarget(*this, to))
    {
        SetLastError(kFileSystemErrorFailure);
        return false;
    }
    if (flags & kFileCopyMoveReplace)
        to.Delete(true);
    if (IsDir())
    {
        dynamic_array<FileEntryInfo> children(kMemFile);
        void* state = nullptr;
        // Lists one level only, because the CopyTo call on each child descends further. The list
        // is taken before the destination is created, so a new destination inside the source is
        // not part of it.
        Handler()->Enumerate(Path(), &children, false, &state, kFileEnumerateAll);
        to.CreateAsDir();
        for (size_t i = 0; i < children.size(); ++i)
        {
            const char* child = children[i].path;
            const char* slash = strrchr(child, '/');
            std::string target = AppendPathName(to.Path(), slash != nullptr ? slash + 1 : child);
            // A path cut to the entry's buffer would name some other file.
            if (target.size() > kFileSystemMaxPathLength)
                return false;
            FileSystemEntry childFrom(child, Handler());
            // Children are bound to the handlers of their parents instead of being looked up by
            // path.
            FileSystemEntry childTo(target.c_str(), to.Handler());
            // Children replace what has the same name, whatever flags the caller gave. Other
            // content of an existing destination folder stays unless the caller asked for
            // replacement.
            if (!childFrom.CopyTo(childTo, kFileCopyMoveReplace))
                return false;
        }
        return true;
    }
    if (Handler() == to.Handler() && FileHandler() == to.FileHandler())
        return Handler()->Copy(m_Data, to.m_Data);
    return StreamedCopy(*this, to);
}

bool FileSystemEntry::Move(FileSystemEntry& to, int flags)
{
    if (AtomicMove(to))
        return true;
    // Only these two errors mean that the handler cannot do it and copying may help. Any other
    // error ends the move before a backup is made.
    if (LastError() != kFileSystemErrorNotSupported && LastError() != kFileSystemErrorDifferentDevice)
        return false;

    FileSystemEntry backup;
    bool hasBackup = false;
    // With the replace flag no backup is made, as CopyTo deletes the destination anyway.
    if ((flags & kFileCopyMoveBackup) && !(flags & kFileCopyMoveReplace) && to.Exists())
    {
        // Uses the destination's handler, because AtomicMove refuses entries whose handlers
        // differ.
        backup.Set(AppendPathNameExtension(to.Path(), "bak").c_str(), to.Handler());
        if (!to.AtomicMove(backup))
            return false;
        backup.SetFlags(11, 3);
        hasBackup = true;
    }

    if (MoveByCopying(to, flags))
    {
        // The move itself has worked by now, so a backup that cannot be deleted is logged and left
        // behind.
        if (hasBackup && !backup.Delete(true))
            LogFileError(Format("Unable to delete backup after file move operation from '%s' to '%s'.", Path(),
                                to.Path()));
        return true;
    }
    if (hasBackup && !backup.AtomicMove(to))
        LogRollbackFailure(*this, to, backup.Path());
    return false;
}

bool FileSystemEntry::MoveByCopying(FileSystemEntry& to, int flags)
{
    if (!CopyTo(to, flags))
    {
        if (to.Exists() && !to.Delete(true))
            LogCleanupFailure(*this, to);
        return false;
    }
    if (!IsDir())
    {
        // When the source file cannot be deleted, the new copy is removed again, so a failed move
        // does not leave two files.
        if (Delete(false))
            return true;
        if (!to.Delete(false))
            LogCleanupFailure(*this, to);
        return false;
    }

    // Renaming the folder first frees its old name in one step, before the longer recursive delete
    // begins.
    FileSystemEntry temporary(AppendPathNameExtension(Path(), "tmp").c_str(), Handler());
    if (!AtomicMove(temporary))
    {
        if (LastError() == kFileSystemErrorNotSupported || LastError() == kFileSystemErrorDifferentDevice)
        {
            // The handler cannot rename, so the folder is deleted under its own name.
            temporary = *this;
        }
        else
        {
            if (!to.Delete(true))
                LogCleanupFailure(*this, to);
            return false;
        }
    }
    if (temporary.Delete(true))
        return true;
    // The caller sees only this entry, so the error has to be carried over from the temporary one.
    SetLastError(temporary.LastError());
    // The failed delete may already have removed part of the source, so it is restored from the
    // copy. If that fails as well, the log names the destination as the place where the data is.
    if (!to.CopyTo(*this, kFileCopyMoveNone))
        LogRollbackFailure(*this, to, to.Path());
    return false;
}
