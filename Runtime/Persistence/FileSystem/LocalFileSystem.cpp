// Large files must work on the 32-bit target too: stdio and stat take 64-bit offsets.
#define _FILE_OFFSET_BITS 64

#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

FileSystemError ConvertErrnoToFileSystemError(int error)
{
    switch (error)
    {
        case 0: return kFileSystemErrorNone;
        case EPERM: return kFileSystemErrorAccessDenied;
        case ENOENT: return kFileSystemErrorNotFound;
        case EACCES: return kFileSystemErrorAccessDenied;
        case EXDEV: return kFileSystemErrorDifferentDevice;
        // Errors such as ENOSPC, EEXIST and ENOTEMPTY all end here, so lastError cannot tell them
        // apart.
        default: return kFileSystemErrorFailure;
    }
}

// ---------------------------------------------------------------------------------------------
// LocalFileSystemHandler: the process-wide application path and current directory.

static Mutex gLocalPathsMutex;
// Empty until the first SetCurrentDirectory, and read or written only under gLocalPathsMutex.
// Setting it does not change the working directory of the process itself.
static char gCurrentDirectory[kFileSystemPathBufferSize];

void LocalFileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

std::string LocalFileSystemHandler::ToAbsolute(const char* path)
{
    // IsAbsoluteFilePath is false for null, so the return below never builds a string from a null
    // pointer.
    if (IsAbsoluteFilePath(path))
        return path;
    return AppendPathName(CurrentDirectory(), path != nullptr ? path : "");
}

// Nothing is fetched or copied: an unforced call succeeds when the path exists, and a forced one
// is refused before the path is looked at.
bool LocalFileSystemHandler::MakeLocal(FileEntryData& entry, bool force)
{
    if (force)
        return false;
    return Exists(entry);
}

// The application path lives with the other application paths (FileUtilities), so that the
// file system and the folder getters never disagree.
std::string LocalFileSystemHandler::GetApplicationPath()
{
    return ::GetApplicationPath();
}

void LocalFileSystemHandler::SetApplicationPath(const char* path)
{
    // The path goes through a buffer of the same size as gCurrentDirectory, so both are held to
    // one length limit.
    char bounded[kFileSystemPathBufferSize];
    CopyFileSystemPath(bounded, path);
    ::SetApplicationPath(bounded);
}

std::string LocalFileSystemHandler::CurrentDirectory()
{
    // The returned string is built before the lock is released, so a concurrent
    // SetCurrentDirectory cannot change the characters halfway through the copy.
    Mutex::AutoLock lock(gLocalPathsMutex);
    return gCurrentDirectory;
}

std::string LocalFileSystemHandler::SetCurrentDirectory(const char* dir)
{
    // Reading the old value and storing the new one under one lock makes this an exchange: two
    // threads that set it at once each get the value they replaced.
    Mutex::AutoLock lock(gLocalPathsMutex);
    std::string previous = gCurrentDirectory;
    CopyFileSystemPath(gCurrentDirectory, dir);
    return previous;
}

// ---------------------------------------------------------------------------------------------
// LocalFileSystemPosix

// One stdio call moves at most what a size_t can count (4 GiB on the 32-bit target).
static inline size_t ClampToSize(uint64_t size)
{
    // On the 32-bit target a 5 GiB request becomes one byte less than 4 GiB. The call then moves
    // fewer bytes than asked, so callers must look at the returned count.
    return size > uint64_t(SIZE_MAX) ? SIZE_MAX : size_t(size);
}

// Null means that the entry is not open. The cast holds only for entries opened by this class,
// since another handler may keep something else in openFile.
static inline FILE* Stream(const FileEntryData& entry)
{
    return static_cast<FILE*>(entry.openFile);
}

// The caller must pass errno before another library call can overwrite it.
static inline void SetErrnoError(const FileEntryData& entry, int error)
{
    const_cast<FileEntryData&>(entry).lastError = ConvertErrnoToFileSystemError(error);
}

bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    // Indexed by permission, so the order has to follow the FilePermission values. "wb" empties an
    // existing file, while "r+b" keeps its contents.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    entry.handler = this;
    entry.fileHandler = this;
    // A value outside this range would index past kModes. No system call has failed yet, so the
    // error is set directly and not taken from errno.
    if (permission < kFilePermissionRead || permission > kFilePermissionAppend)
    {
        entry.lastError = kFileSystemErrorFailure;
        return false;
    }
    FILE* file = fopen(entry.path, kModes[permission]);
    // Read-write creates a missing file; an existing file that merely refused "r+b" must not be
    // truncated by the retry.
    if (file == nullptr && permission == kFilePermissionReadWrite && errno == ENOENT)
        file = fopen(entry.path, "w+b");
    if (file == nullptr)
    {
        // errno belongs to the last fopen tried, which for read-write on a missing path is the
        // "w+b" retry.
        SetErrnoError(entry, errno);
        return false;
    }
    // Appended writes reach the end without this. The C standard leaves the first position after
    // "ab" to the implementation, so the seek makes Position start at the file's length.
    if (permission == kFilePermissionAppend)
        fseeko(file, 0, SEEK_END);
    entry.openFile = file;
    entry.lastError = kFileSystemErrorNone;
    return true;
}

// Reaching the end is not a failure here: reading at position 10 of a 10-byte file returns true
// with a count of 0. The overload without a position returns false in that case.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                                uint64_t* bytesRead)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (position > uint64_t(INT64_MAX) || fseeko(file, off_t(position), SEEK_SET) != 0)
    {
        SetErrnoError(entry, errno);
        return false;
    }
    // The stream's error mark stays set until cleared, so an old error would be taken for a
    // failure of this read. Clearing errno shows below whether fread set a new one.
    clearerr(file);
    errno = 0;
    size_t n = fread(buffer, 1, ClampToSize(size), file);
    if (bytesRead != nullptr)
        *bytesRead = n;
    // If the stream failed but errno is still 0, EIO stands in. Converting 0 would give
    // kFileSystemErrorNone and turn the failure into a success.
    entry.lastError = ferror(file) ? ConvertErrnoToFileSystemError(errno != 0 ? errno : EIO) : kFileSystemErrorNone;
    return entry.lastError == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    // This also clears the end-of-file mark, so a file that has grown since the last read can be
    // read further.
    clearerr(file);
    errno = 0;
    size_t n = fread(buffer, 1, ClampToSize(size), file);
    if (bytesRead != nullptr)
        *bytesRead = n;
    entry.lastError = ferror(file) ? ConvertErrnoToFileSystemError(errno != 0 ? errno : EIO) : kFileSystemErrorNone;
    // At the end of the file this returns false with lastError at kFileSystemErrorNone, which is
    // how a caller tells the end from an error. Copy needs the n > 0 test: without it, a source
    // that shrank would make its loop spin on empty reads.
    return entry.lastError == kFileSystemErrorNone && n > 0;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data,
                                 uint64_t* bytesWritten)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    if (position > uint64_t(INT64_MAX) || fseeko(file, off_t(position), SEEK_SET) != 0)
    {
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        SetErrnoError(entry, errno);
        return false;
    }
    // The other overload clears the old error state and does the error check. Seek and write are
    // two steps, so threads sharing an entry need their own lock. A stream opened for appending
    // writes at the end whatever the position.
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    clearerr(file);
    errno = 0;
    size_t n = fwrite(data, 1, ClampToSize(size), file);
    // The bytes may still sit in the stdio buffer, so a full disk can first show up in Close. A
    // clamped request returns true with a count below size.
    if (bytesWritten != nullptr)
        *bytesWritten = n;
    entry.lastError = ferror(file) ? ConvertErrnoToFileSystemError(errno != 0 ? errno : EIO) : kFileSystemErrorNone;
    return entry.lastError == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    FILE* file = Stream(entry);
    // Closing an entry that is not open succeeds, so a second Close does no harm.
    if (file == nullptr)
        return true;
    // Cleared before fclose because the stream is gone even when fclose reports an error, and must
    // not be used or closed again.
    entry.openFile = nullptr;
    if (fclose(file) != 0)
        SetErrnoError(entry, errno);
    // The result rests on lastError, so an error left by an earlier read or write also makes Close
    // return false, even when fclose itself worked.
    return entry.lastError == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return false;
    // Any origin other than current or end counts from the start of the file. A failed seek shows
    // only in the return value; lastError keeps its old content.
    int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return fseeko(file, off_t(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(const FileEntryData& entry)
{
    FILE* file = Stream(entry);
    if (file == nullptr)
        return 0;
    off_t position = ftello(file);
    // ftello gives -1 on failure, which would become a huge unsigned number. The answer 0
    // therefore means the start, a closed entry or a failure.
    return position < 0 ? 0 : uint64_t(position);
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    // off_t is signed, so a larger length would turn negative in the casts below.
    if (length > uint64_t(INT64_MAX))
        return false;
    FILE* file = Stream(entry);
    if (file != nullptr)
    {
        // Buffered bytes must reach the file before it is cut, or they would be written past
        // the new end afterwards.
        fflush(file);
        // The stream position does not move: after a cut from 100 to 10 bytes it may still be at
        // 100. Growing a file fills the new part with zeros.
        return ftruncate(fileno(file), off_t(length)) == 0;
    }
    return truncate(entry.path, off_t(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(const FileEntryData& entry)
{
    FILE* file = Stream(entry);
    if (file != nullptr)
        fflush(file); // so that bytes written through this entry count
    // The size comes from the path and not from the stream, and links are followed. A missing file
    // gives 0, just as an empty one does.
    struct stat st;
    if (stat(entry.path, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

std::string LocalFileSystemPosix::GetHomeDirectory()
{
    // Held for the whole lookup, so that two threads cannot fill m_HomeDirectory at the same time.
    Mutex::AutoLock lock(m_HomeMutex);
    if (!m_HomeDirectory.empty())
        return m_HomeDirectory;
    const char* home = getenv("HOME");
    // HOME wins over the user database whenever it is set. An empty HOME gives an empty result,
    // which the test above does not take as cached, so the next call looks again.
    if (home != nullptr)
    {
        m_HomeDirectory = home;
        return m_HomeDirectory;
    }
    struct passwd record;
    struct passwd* found = nullptr;
    // getpwuid_r puts the strings of the record into this buffer, so pw_dir must be copied into
    // m_HomeDirectory before the buffer is destroyed.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        m_HomeDirectory = found->pw_dir;
    return m_HomeDirectory;
}

std::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (IsAbsoluteFilePath(path))
        return path;
    // Only the tilde is dropped: with the home directory "/h", "~/saves" becomes "/h/saves".
    if (path != nullptr && path[0] == '~')
        return GetHomeDirectory() + (path + 1);
    return AppendPathName(CurrentDirectory(), path != nullptr ? path : "");
}

bool LocalFileSystemPosix::Parent(const FileEntryData& entry, std::string& parentPath)
{
    // Works on a copy, so the entry keeps its path. For "a\b/c/" the steps give "a/b/c/", then
    // "a/b/c", and the parent is "a/b".
    std::string text(entry.path);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\\')
            text[i] = '/';
    while (!text.empty() && text[text.size() - 1] == '/')
        text.resize(text.size() - 1);
    size_t slash = text.rfind('/');
    // A bare name such as "x" has no slash, and "/" was stripped to an empty string above. Both
    // return false and leave parentPath as it was.
    if (slash == std::string::npos)
        return false;
    // The parent of "/x" is the root itself, not the empty path.
    parentPath = slash == 0 ? std::string("/") : text.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::Filename(const FileEntryData& entry)
{
    // The result points into entry.path and is no copy, so it lasts only as long as that path is
    // unchanged. A backslash counts only when there is no '/' at all, and "dir/" gives an empty
    // name.
    const char* slash = strrchr(entry.path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = strrchr(entry.path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return entry.path;
}

bool LocalFileSystemPosix::IsDir(const FileEntryData& entry)
{
    struct stat st;
    return stat(entry.path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(const FileEntryData& entry)
{
    struct stat st;
    // lstat looks at the link itself where IsDir follows it, so a link to a folder is true for
    // both.
    return lstat(entry.path, &st) == 0 && S_ISLNK(st.st_mode);
}

DateTime LocalFileSystemPosix::LastModified(const FileEntryData& entry)
{
    // Stays as default constructed when stat fails, so a missing file raises no error here.
    DateTime result;
    struct stat st;
    if (stat(entry.path, &st) == 0)
        UnixTimeToOstraTime(int64_t(st.st_mtime), result);
    return result;
}

bool LocalFileSystemPosix::IsLocked(const FileEntryData& entry)
{
    // A folder counts as locked as soon as one entry inside it is; an empty folder is not locked.
    if (IsDir(entry))
    {
        dynamic_array<FileEntryInfo> children(kMemFile);
        Enumerate(entry.path, &children, false, nullptr, kFileEnumerateAll);
        for (size_t i = 0; i < children.size(); ++i)
        {
            FileEntryData child;
            InitializeFileEntry(child);
            child.SetPath(children[i].path);
            if (IsLocked(child))
                return true;
        }
        return false;
    }
    if (!Exists(entry))
        return false;
    FILE* file = fopen(entry.path, "rb");
    // The path exists but cannot be opened for reading, for example for lack of permission, and
    // that is reported as locked.
    if (file == nullptr)
        return true;
    int fd = fileno(file);
    // flock ties a lock to the open file description. This new one is therefore refused even when
    // the exclusive lock is held by this same process through another entry. LOCK_NB makes the
    // probe return at once.
    bool refused = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(fd, LOCK_UN | LOCK_NB);
    fclose(file);
    return refused;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    // "w" creates a missing file and empties an existing one. The stream is closed again, so the
    // entry is not left open.
    FILE* file = fopen(entry.path, "w");
    if (file == nullptr)
    {
        SetErrnoError(entry, errno);
        return false;
    }
    fclose(file);
    return true;
}

bool LocalFileSystemPosix::CreateAsDir(FileEntryData& entry)
{
    // Makes one level only: a missing parent gives kFileSystemErrorNotFound, and a path that
    // already exists gives kFileSystemErrorFailure.
    if (mkdir(entry.path, 0755) != 0)
    {
        SetErrnoError(entry, errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    struct stat st;
    // lstat keeps a link to a folder out of this branch: the link itself is unlinked below and the
    // folder behind it keeps its contents.
    if (lstat(entry.path, &st) == 0 && S_ISDIR(st.st_mode))
    {
        if (recursive)
        {
            dynamic_array<FileEntryInfo> children(kMemFile);
            Enumerate(entry.path, &children, false, nullptr, kFileEnumerateAll);
            for (size_t i = 0; i < children.size(); ++i)
            {
                // The children are on this disk whatever their names look like ("mem:" included),
                // so they are deleted here rather than through the path-routing entry.
                FileEntryData child;
                InitializeFileEntry(child);
                child.SetPath(children[i].path);
                // The result can be ignored because a child that stays behind makes the rmdir
                // below fail, which reports the error for the whole folder.
                Delete(child, true);
            }
        }
        if (rmdir(entry.path) != 0)
        {
            SetErrnoError(entry, errno);
            return false;
        }
        return true;
    }
    if (unlink(entry.path) != 0)
    {
        SetErrnoError(entry, errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Target(const FileEntryData& entry, FileSystemEntry& target)
{
    if (IsSymLink(entry))
    {
        char buffer[1024];
        ssize_t n = readlink(entry.path, buffer, sizeof(buffer));
        // readlink adds no terminator and cuts long targets without notice. A full buffer of 1024
        // may be a cut one, so 1023 characters is the longest accepted and leaves room for the
        // zero.
        if (n < 0 || size_t(n) >= sizeof(buffer))
            return false;
        buffer[n] = 0;
        target.Set(buffer);
        return true;
    }
    // A path that is not a link is its own target, and it need not exist.
    target.Set(entry.path);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    // Unlocking also closes the entry, so it must be opened again before further reads or writes.
    if (mode == kFileLockUnlock)
    {
        FILE* file = Stream(entry);
        if (file == nullptr || flock(fileno(file), LOCK_UN) != 0)
            return false;
        return Close(entry);
    }
    // An entry that is not open is opened for read-write, which creates a missing file, so locking
    // can leave a new empty file.
    if (Stream(entry) == nullptr && !Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorLock))
        return false;
    // The mode goes to flock as a number, so the FileLockMode values have to equal flock's own
    // flags. With LOCK_NB a lock held elsewhere fails at once and does not wait.
    if (flock(fileno(Stream(entry)), int(mode) | LOCK_NB) == 0)
        return true;
    SetErrnoError(entry, errno);
    // Close may replace lastError if fclose fails, so the reason for the refused lock is kept and
    // put back. After a refusal the entry is closed.
    int error = entry.lastError;
    Close(entry);
    entry.lastError = error;
    return false;
}

// Device and inode together identify a file, so this also catches hard links and symbolic links
// that a comparison of paths would miss. A missing destination gives false and lets the copy go
// on.
static bool SameLocalFile(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    // Opening the destination for writing would empty the source when both are one file.
    if (SameLocalFile(from.path, to.path))
    {
        from.lastError = kFileSystemErrorFailure;
        return false;
    }
    // Working on duplicates keeps the streams and positions of the caller's entries untouched.
    // Only from.lastError reports back, even when the destination failed.
    FileEntryData source(from);
    FileEntryData destination(to);
    InitializeFileEntry(source);
    InitializeFileEntry(destination);
    if (!Open(source, kFilePermissionRead, kFileAutoBehaviorNone))
    {
        from.lastError = source.lastError;
        return false;
    }
    if (!Open(destination, kFilePermissionWrite, kFileAutoBehaviorNone))
    {
        from.lastError = destination.lastError;
        Close(source);
        return false;
    }
    uint64_t size = Size(source);
    uint64_t written = 0;
    bool ok = true;
    // An empty source skips the loop, where a read of no bytes would count as failure. Opening the
    // destination has already made it an empty file.
    if (size != 0)
    {
        // A source of 150000 bytes is copied in chunks of 65536, 65536 and 18928 bytes; a small
        // file gets a buffer of just its own size.
        size_t chunk = size_t(size < 65536 ? size : 65536);
        dynamic_array<uint8_t> buffer(kMemFile);
        buffer.resize_uninitialized(chunk);
        while (written < size)
        {
            uint64_t got = 0;
            if (!Read(source, chunk, buffer.data(), &got))
            {
                ok = false;
                break;
            }
            uint64_t put = 0;
            if (!Write(destination, got, buffer.data(), &put) || put != got)
            {
                ok = false;
                break;
            }
            written += put;
        }
    }
    Close(source);
    // The last buffered bytes are written during this close, so its result decides success as much
    // as the loop does.
    bool closed = Close(destination);
    // The count also catches a source that grew during the copy and gave more bytes than size.
    if (!(ok && closed && written == size))
    {
        from.lastError = kFileSystemErrorFailure;
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    std::string source = ToAbsolute(from.path);
    std::string destination = ToAbsolute(to.path);
    // rename replaces an existing destination file in one step but cannot cross devices. That case
    // gives kFileSystemErrorDifferentDevice, by which a caller can tell that it has to copy
    // instead.
    if (rename(source.c_str(), destination.c_str()) != 0)
    {
        SetErrnoError(from, errno);
        return false;
    }
    return true;
}

// Deep enough for any real tree; a bound keeps a pathological one from exhausting the stack.
static const int kMaxEnumerationDepth = 128;

static bool EnumerateLocal(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive,
                           FileEnumerationFlag flags, int depth)
{
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    // The separator is added only when missing, so "a" gives "a/x" and the root gives "/x", not
    // "//x".
    std::string prefix(path);
    if (prefix.empty() || prefix[prefix.size() - 1] != '/')
        prefix += '/';
    bool result = true;
    while (struct dirent* item = readdir(dir))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        FileEntryInfo info;
        std::string full = prefix + name;
        CopyFileSystemPath(info.path, full.c_str());
        struct stat st;
        // stat follows links, so a link to a folder is marked as both directory and link. A link
        // whose target is missing fails here but still goes on to the filter below.
        if (stat(info.path, &st) == 0)
        {
            info.isDirectory = S_ISDIR(st.st_mode);
            UnixTimeToOstraTime(int64_t(st.st_mtime), info.lastModified);
        }
        struct stat lst;
        info.isSymLink = lstat(info.path, &lst) == 0 && S_ISLNK(lst.st_mode);
        info.isHidden = name[0] == '.';
        // A skipped folder is not entered either, so nothing below it is listed.
        if (FlaggedAsSkipped(info, name, flags))
            continue;
        // Added before the descent, so a folder comes before its contents in out.
        out->push_back(info);
        // Linked directories are listed but not entered: a link back up the tree would never end.
        if (recursive && info.isDirectory && !info.isSymLink)
        {
            if (depth >= kMaxEnumerationDepth ||
                !EnumerateLocal(full.c_str(), out, recursive, flags, depth + 1))
            {
                // One subfolder that cannot be opened or lies too deep ends the whole walk with
                // false. What was found so far stays in out, and the break still reaches closedir.
                result = false;
                break;
            }
        }
    }
    closedir(dir);
    return result;
}

bool LocalFileSystemPosix::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive,
                                     void** state, FileEnumerationFlag flags)
{
    if (path == nullptr || out == nullptr)
        return false;
    // New entries are appended to whatever out already holds.
    return EnumerateLocal(path, out, recursive, flags, 0);
}

bool LocalFileSystemPosix::Exists(const FileEntryData& entry)
{
    // access follows links, so a link whose target is missing does not exist here, although
    // IsSymLink is true for it and Delete can remove it.
    return access(entry.path, F_OK) == 0;
}

std::string LocalFileSystemPosix::GetApplicationFolder()
{
    // The base of the next two paths: an application at "/opt/g/run" gives "/opt/g", then
    // "/opt/g/Data" and "/opt/g/Data/Managed".
    return DeleteLastPathNameComponent(GetApplicationPath());
}

std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return AppendPathName(GetApplicationFolder(), "Data");
}

std::string LocalFileSystemPosix::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Managed");
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = getenv("HOME");
    // An empty result means there is no such folder. HOME is read directly, without the user
    // database that GetHomeDirectory falls back on.
    if (home == nullptr || home[0] == 0)
        return std::string();
    std::string folder = AppendPathName(home, ".config/ostra3d");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
    {
        printf_console("Creating user config folder: %s\n", folder.c_str());
        // Makes only the last level, open to its owner alone. The path is returned whatever mkdir
        // answers, so it does not prove that the folder exists.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

std::string LocalFileSystemPosix::GetUserAppDataFolder()
{
    return GetUserConfigFolder();
}

std::string LocalFileSystemPosix::GetUserAppCacheFolder()
{
    std::string data = GetUserAppDataFolder();
    if (data.empty())
        return std::string();
    std::string caches = AppendPathName(data, "Caches");
    // CreateDirectory is used only once the file system is mounted; before that, plain mkdir does
    // the work, so the call can be made at either stage. An existing folder makes mkdir fail,
    // which changes nothing.
    if (FileSystemIsMounted())
        CreateDirectory(caches);
    else
        mkdir(caches.c_str(), 0755);
    return caches;
}
