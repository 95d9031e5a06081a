/*
 * Routes file work on paths to handlers: mounted handlers are asked from the newest to the oldest,
 * and the default handler takes what none of them claims. An entry keeps the handler chosen when
 * it was set and forwards its calls to it, giving false, zero or an empty value when it has none.
 * An accessor copies an entry's data, opens the file through the file handler and closes only what
 * it opened itself. One global instance ties this together: it must be started before
 * GetFileSystem is used, and the file helper bridge is put in after it exists and taken out before
 * it goes.
 */
#include "Runtime/Persistence/FileSystem/FileSystem.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/FileSystem/FileHelperBridge.h"
#include "Runtime/Persistence/FileSystem/HandlerChain.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

const char kMemoryFileSystemMountPoint[] = "mem:/";
const char kPlayerDataBundleFilename[] = "data.ostra3d";

// Null means not mounted; Start sets it and Shutdown clears it.
static FileSystem* gFileSystem = nullptr;
static PlayerDataArchiveFactory gPlayerDataArchiveFactory = nullptr;
// The file system that the start-up table started, if it did.
static FileSystem* gFileSystemStartedByTable = nullptr;
static RegisterRuntimeInitializeAndCleanup gFileSystemRegistration(&FileSystem::StaticInitialize,
                                                                   &FileSystem::StaticDestroy, 0, nullptr);

void SetPlayerDataArchiveFactory(PlayerDataArchiveFactory factory)
{
    // Has to be set before MountDataFolderFileSystem runs, which otherwise logs a failure and
    // leaves the default handler as it was.
    gPlayerDataArchiveFactory = factory;
}

PlayerDataArchiveFactory GetPlayerDataArchiveFactory()
{
    return gPlayerDataArchiveFactory;
}

FileSystem& GetFileSystem()
{
    // There is no null check, so callers must know that the file system is mounted.
    return *gFileSystem;
}

bool FileSystemIsMounted()
{
    return gFileSystem != nullptr;
}

// ---------------------------------------------------------------------------------------------
// FileSystem

FileSystem::FileSystem()
    : m_DefaultHandler(nullptr), m_LocalFileSystem(nullptr), m_PlayerDataArchive(nullptr), m_DataChain(nullptr),
      m_MemoryFileSystem(nullptr), m_Handlers(kMemFile)
{
    m_LocalFileSystem = OSTRA_NEW(LocalFileSystemPosix, kMemFile)();
    // The memory file system is created here but not put in the handler list. Until
    // MountMemoryFileSystem is called, its paths fall through to the other handlers.
    m_MemoryFileSystem = OSTRA_NEW(MemoryFileSystem, kMemFile)(kMemoryFileSystemMountPoint);
    m_DefaultHandler = m_LocalFileSystem;
}

FileSystem::~FileSystem()
{
    {
        ReadWriteLock::AutoWriteLock lock(m_HandlersLock);
        // The list goes first, so no lookup can return a handler that is about to be deleted.
        // Handlers mounted from outside are only forgotten, not deleted: their owner must destroy
        // them.
        m_Handlers.clear();
    }
    m_DefaultHandler = nullptr;
    OSTRA_DELETE(m_MemoryFileSystem, kMemFile);
    // The chain is deleted before the archive and the local file system, the two handlers it was
    // given.
    OSTRA_DELETE(m_DataChain, kMemFile);
    OSTRA_DELETE(m_PlayerDataArchive, kMemFile);
    OSTRA_DELETE(m_LocalFileSystem, kMemFile);
}

void FileSystem::Start()
{
    if (gFileSystem != nullptr)
        return;
    gFileSystem = OSTRA_NEW(FileSystem, kMemFile)();
    // Follows the assignment above because the bridge functions ask FileSystemIsMounted, which
    // reads that pointer.
    InstallFileHelperBridge();
}

void FileSystem::Shutdown()
{
    // The helpers are detached first and the global pointer is cleared next, so
    // FileSystemIsMounted already answers false while the destructor runs.
    RemoveFileHelperBridge();
    FileSystem* fs = gFileSystem;
    gFileSystem = nullptr;
    gFileSystemStartedByTable = nullptr;
    if (fs == nullptr)
        return;
    fs->~FileSystem();
    // The memory label must match the one Start allocated with.
    free_alloc_internal(fs, kMemFile);
}

void FileSystem::StaticInitialize(void*)
{
    // Start would return early as well, but the line after it would then mark a file system
    // started by the host as started by the table, and StaticDestroy would shut it down.
    if (gFileSystem != nullptr)
        return;
    Start();
    gFileSystemStartedByTable = gFileSystem;
}

void FileSystem::StaticDestroy(void*)
{
    // The marker must still equal the running instance. If the host calls Shutdown and then Start,
    // the marker is null by then, and the new instance is left running.
    if (gFileSystemStartedByTable != nullptr && gFileSystemStartedByTable == gFileSystem)
        Shutdown();
    gFileSystemStartedByTable = nullptr;
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    // One write lock covers both the search and the insertion, so two threads cannot add the same
    // handler twice.
    ReadWriteLock::AutoWriteLock lock(m_HandlersLock);
    for (size_t i = 0; i < m_Handlers.size(); ++i)
        if (m_Handlers[i] == handler)
            return false;
    // The end of the list has the highest priority, since lookups run backwards.
    m_Handlers.push_back(handler);
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_HandlersLock);
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] == handler)
        {
            // Only the pointer is removed. The handler lives on, and entries already bound to it
            // keep using it.
            m_Handlers.erase(m_Handlers.begin() + i);
            return true;
        }
    }
    return false;
}

bool FileSystem::IsHandlerMounted(FileSystemHandler* handler)
{
    ReadWriteLock::AutoReadLock lock(m_HandlersLock);
    for (size_t i = 0; i < m_Handlers.size(); ++i)
        if (m_Handlers[i] == handler)
            return true;
    return false;
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    // The result is ignored because false here just means already mounted. A caller may need to
    // mount again later, since deleting the last entry unmounts this file system.
    MountHandler(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::MountDataFolderFileSystem(const char* mountPoint, const char* archivePath)
{
    FileEntryData archive;
    archive.SetPath(archivePath);
    // A missing archive is a normal case and returns without a message, while the failures below
    // are logged. The check asks the local file system directly, not the mounted handlers.
    if (!m_LocalFileSystem->Exists(archive))
        return;
    if (m_PlayerDataArchive != nullptr)
    {
        printf_console("Player data archive is already mounted!\n");
        return;
    }
    // The mount point is used only by the factory. A missing factory is treated like one that
    // returned null.
    FileSystemHandler* handler =
        gPlayerDataArchiveFactory != nullptr ? gPlayerDataArchiveFactory(mountPoint, archivePath) : nullptr;
    if (handler == nullptr)
    {
        printf_console("Failed to install Player data archive: %s!\n", archivePath);
        return;
    }
    // From here on the file system owns the handler and deletes it in its destructor.
    m_PlayerDataArchive = handler;
    m_DataChain = OSTRA_NEW(HandlerChain, kMemFile)();
    m_DataChain->First(m_LocalFileSystem).Then(handler);
    // Only entries set from now on reach the archive through the default handler. Those bound
    // earlier keep the local file system.
    m_DefaultHandler = m_DataChain;
}

FileSystemHandler* FileSystem::GetHandlerForPath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_HandlersLock);
        // Counting from size down to 1 and reading i - 1 keeps the unsigned index from wrapping on
        // an empty list. With handlers A and B mounted in that order and both claiming a path, i
        // starts at 2 and B is returned.
        for (size_t i = m_Handlers.size(); i > 0; --i)
            if (m_Handlers[i - 1]->CanHandle(path))
                return m_Handlers[i - 1];
    }
    return m_DefaultHandler;
}

std::string FileSystem::ToAbsolute(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_HandlersLock);
        for (size_t i = m_Handlers.size(); i > 0; --i)
            if (m_Handlers[i - 1]->IsAbsoluteFilePath(path))
                return path;
    }
    return m_LocalFileSystem->ToAbsolute(path);
}

bool FileSystem::IsAbsoluteFilePath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_HandlersLock);
        for (size_t i = m_Handlers.size(); i > 0; --i)
            if (m_Handlers[i - 1]->IsAbsoluteFilePath(path))
                return true;
    }
    return m_LocalFileSystem->IsAbsoluteFilePath(path);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive,
                           FileEnumerationFlag flags)
{
    // Going through an entry turns backslashes into slashes and picks the handler in one step.
    FileSystemEntry entry(path);
    if (entry.Handler() == nullptr)
        return false;
    // A null state begins a new enumeration.
    void* state = nullptr;
    return entry.Handler()->Enumerate(entry.Path(), out, recursive, &state, flags);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::MoveToTrash(const char* path)
{
    FileSystemEntry entry(path);
    return entry.MoveToTrash();
}

bool FileSystem::CopyTo(const char* from, const char* to)
{
    FileSystemEntry source(from);
    FileSystemEntry destination(to);
    // The replace flag deletes an existing destination, folders included, before the copy starts.
    return source.CopyTo(destination, kFileCopyMoveReplace);
}

// Tries a rooted path in one call first, then builds it level by level. "a//b/" gives the levels
// "a" and "a/b": the empty piece between the slashes and the one at the end are skipped.
bool FileSystem::CreatePath(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    std::string text(path);
    std::string accumulated;
    if (text[0] == '/')
    {
        FileSystemEntry whole(path);
        if (whole.CreateAsDir())
            return true;
        // Starting from "/" keeps every level rooted, and the separator check below adds no second
        // slash.
        accumulated = "/";
    }
    size_t start = 0;
    // The equal case is reached after a trailing slash: find gives npos, slash becomes the size,
    // and the next start lies past the end, which stops the loop.
    while (start <= text.size())
    {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > start)
        {
            if (!accumulated.empty() && accumulated[accumulated.size() - 1] != '/')
                accumulated += '/';
            accumulated.append(text, start, slash - start);
            FileSystemEntry level(accumulated.c_str());
            level.CreateAsDir();
        }
        start = slash + 1;
    }
    // Levels that could not be made are skipped silently; the answer is whether the path is there.
    FileSystemEntry result(path);
    return result.FolderExists();
}

// The local file system answers these path queries whatever is mounted, so a data archive does not
// change them.
std::string FileSystem::GetApplicationPath() { return m_LocalFileSystem->GetApplicationPath(); }
std::string FileSystem::GetApplicationFolder() { return m_LocalFileSystem->GetApplicationFolder(); }
std::string FileSystem::GetApplicationContentsPath() { return m_LocalFileSystem->GetApplicationContentsPath(); }
std::string FileSystem::GetApplicationManagedPath() { return m_LocalFileSystem->GetApplicationManagedPath(); }
std::string FileSystem::GetUserAppDataFolder() { return m_LocalFileSystem->GetUserAppDataFolder(); }
std::string FileSystem::GetUserAppCacheFolder() { return m_LocalFileSystem->GetUserAppCacheFolder(); }
std::string FileSystem::GetUserConfigFolder() { return m_LocalFileSystem->GetUserConfigFolder(); }
// This and the two directory calls below use static functions, so they do not depend on which
// instance makes the call.
void FileSystem::SetApplicationPath(const char* path) { LocalFileSystemHandler::SetApplicationPath(path); }
std::string FileSystem::CurrentDirectory() { return LocalFileSystemHandler::CurrentDirectory(); }
std::string FileSystem::SetCurrentDirectory(const char* dir) { return LocalFileSystemHandler::SetCurrentDirectory(dir); }
// Reports the local file system's error only. A failure on a particular entry is kept in that
// entry's own lastError.
std::string FileSystem::LastErrorMessage() { return m_LocalFileSystem->LastErrorMessage(); }
int FileSystem::LastError() { return m_LocalFileSystem->LastError(); }

// ---------------------------------------------------------------------------------------------
// FileSystemEntry

FileSystemEntry::FileSystemEntry() {}

FileSystemEntry::FileSystemEntry(const char* path)
{
    Set(path);
}

FileSystemEntry::FileSystemEntry(const std::string& path)
{
    Set(path.c_str());
}

FileSystemEntry::FileSystemEntry(const char* path, FileSystemHandler* handler)
{
    Set(path, handler);
}

// Takes the data as it is: no handler is looked up and InitializeFileEntry is not called. The copy
// constructor and the assignment work the same way.
FileSystemEntry::FileSystemEntry(const FileEntryData& data) : m_Data(data) {}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other) : m_Data(other.m_Data) {}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    m_Data = other.m_Data;
    return *this;
}

void FileSystemEntry::Set(const char* path)
{
    // A null path becomes an empty one, and slashes are unified before the lookup, so a handler
    // sees "mem:/a" for "mem:\a".
    std::string text(path != nullptr ? path : "");
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\\')
            text[i] = '/';
    // An entry set while nothing is mounted gets no handler and stays that way until it is set
    // again, even if the file system starts later.
    Set(text.c_str(), FileSystemIsMounted() ? GetFileSystem().GetHandlerForPath(text.c_str()) : nullptr);
}

void FileSystemEntry::Set(const char* path, FileSystemHandler* handler)
{
    // The old handler must release the entry while the data still holds the old path, so this
    // comes before SetPath.
    if (m_Data.handler != nullptr)
        m_Data.handler->DestroyFileEntry(m_Data);
    m_Data.SetPath(path);
    m_Data.handler = handler;
    // The handler serves path operations, and the file handler serves opening, reading and sizes.
    // Both start out equal, but AtomicMove and CopyTo compare them separately.
    m_Data.fileHandler = handler;
    m_Data.openFile = nullptr;
    m_Data.lastError = 0;
    if (handler != nullptr)
        handler->InitializeFileEntry(m_Data);
}

// Returns a pointer into the entry's own path, valid until the entry changes. "a/b.txt" gives
// "b.txt", and "a/b/" gives an empty name.
const char* FileSystemEntry::Filename() const
{
    const char* slash = strrchr(m_Data.path, '/');
    if (slash != nullptr)
        return slash + 1;
    // Backslashes can remain when the path was set together with a handler, as that form of Set
    // does not convert them.
    const char* backslash = strrchr(m_Data.path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return m_Data.path;
}

bool FileSystemEntry::IsDir() const { return m_Data.handler != nullptr && m_Data.handler->IsDir(m_Data); }
bool FileSystemEntry::IsHidden() const { return m_Data.handler != nullptr && m_Data.handler->IsHidden(m_Data); }
bool FileSystemEntry::IsSymLink() const { return m_Data.handler != nullptr && m_Data.handler->IsSymLink(m_Data); }
DateTime FileSystemEntry::LastModified() const
{
    return m_Data.handler != nullptr ? m_Data.handler->LastModified(m_Data) : DateTime();
}
bool FileSystemEntry::Touch() { return m_Data.handler != nullptr && m_Data.handler->Touch(m_Data); }
bool FileSystemEntry::Target(FileSystemEntry& out) const
{
    return m_Data.handler != nullptr && m_Data.handler->Target(m_Data, out);
}
bool FileSystemEntry::CreateAsFile() { return m_Data.handler != nullptr && m_Data.handler->CreateAsFile(m_Data); }
bool FileSystemEntry::CreateAsDir() { return m_Data.handler != nullptr && m_Data.handler->CreateAsDir(m_Data); }
bool FileSystemEntry::MoveToTrash() { return m_Data.handler != nullptr && m_Data.handler->MoveToTrash(m_Data); }
// False can also mean that the entry has no handler, not just that the path is missing.
bool FileSystemEntry::Exists() const { return m_Data.handler != nullptr && m_Data.handler->Exists(m_Data); }
bool FileSystemEntry::IsLocked() const { return m_Data.handler != nullptr && m_Data.handler->IsLocked(m_Data); }
OstraGUID FileSystemEntry::GetAssetGUID() const
{
    return m_Data.handler != nullptr ? m_Data.handler->GetAssetGUID(m_Data) : OstraGUID();
}
bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t flags)
{
    return m_Data.handler != nullptr && m_Data.handler->SetFlags(m_Data, mask, flags);
}
bool FileSystemEntry::MakeLocal(bool force)
{
    // An entry without a handler has nothing to make local, so it answers false instead of crashing.
    return m_Data.handler != nullptr && m_Data.handler->MakeLocal(m_Data, force);
}
uint64_t FileSystemEntry::Size() const
{
    return m_Data.fileHandler != nullptr ? m_Data.fileHandler->Size(m_Data) : 0;
}

bool FileSystemEntry::Parent(FileSystemEntry& out) const
{
    if (m_Data.handler == nullptr)
        return false;
    std::string parent;
    if (!m_Data.handler->Parent(m_Data, parent))
        return false;
    // The parent is looked up anew, so it may be bound to another handler than this entry. On
    // failure out is left alone.
    out.Set(parent.c_str());
    return true;
}

bool FileSystemEntry::IsLocal() const
{
    if (!FileSystemIsMounted())
        return false;
    FileEntryData local;
    local.SetPath(m_Data.path);
    // Asks the local file system about the path whichever handler the entry has, so an entry
    // served by another handler counts as local when the same path exists on disk.
    return GetFileSystem().LocalFileSystem()->Exists(local);
}

bool FileSystemEntry::HasFastHash(Hash128& out) const
{
    // Cleared first, so an early false never leaves an old hash behind. A path that exists locally
    // gets no fast hash.
    out.Reset();
    if (IsLocal())
        return false;
    return m_Data.handler != nullptr && m_Data.handler->HasFastHash(m_Data, out);
}

bool FileSystemEntry::AtomicMove(FileSystemEntry& to)
{
    if (m_Data.handler != nullptr && m_Data.handler == to.m_Data.handler &&
        m_Data.fileHandler == to.m_Data.fileHandler)
        return m_Data.handler->AtomicMove(m_Data, to.m_Data);
    // Move takes this error as leave to copy and delete instead, so it must be set whenever the
    // handlers differ. An entry without a handler ends here too.
    m_Data.lastError = kFileSystemErrorDifferentDevice;
    return false;
}

bool FileSystemEntry::Delete(bool recursive)
{
    if (m_Data.handler == nullptr)
        return false;
    bool result = m_Data.handler->Delete(m_Data, recursive);
    if (FileSystemIsMounted())
    {
        MemoryFileSystem* memory = GetFileSystem().GetMemoryFileSystem();
        // An emptied memory file system leaves the handler list, whatever the delete returned. The
        // object itself stays alive, so this entry's handler pointer remains valid.
        if (m_Data.handler == memory && memory->IsEmpty())
            GetFileSystem().UnmountHandler(memory);
    }
    return result;
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (m_Data.handler == nullptr)
        return false;
    if (!m_Data.handler->Lock(m_Data, mode))
        return false;
    if (accessor != nullptr)
    {
        // Closes the accessor's own file before its data is overwritten, as the handle would be
        // lost otherwise. When the lock fails, the accessor is not touched.
        accessor->Close();
        accessor->m_Data = m_Data;
        accessor->m_Data.openFile = m_Data.openFile;
        accessor->m_OpenedHere = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// FileAccessor

FileAccessor::FileAccessor() : m_OpenedHere(false) {}

FileAccessor::~FileAccessor()
{
    // The result is lost here, so a writer that needs to know whether closing worked must call
    // Close itself.
    Close();
}

bool FileAccessor::Open(const FileSystemEntry& entry, FilePermission permission, FileAutoBehavior behavior)
{
    Close();
    m_Data = entry.Data();
    // The copied entry may carry a file opened by a lock; clearing it keeps this accessor from
    // using that one.
    m_Data.openFile = nullptr;
    // Raised before the outcome is known, so Close after a failed open still reaches the file
    // handler.
    m_OpenedHere = true;
    if (m_Data.fileHandler == nullptr)
        return false;
    return m_Data.fileHandler->Open(m_Data, permission, behavior);
}

bool FileAccessor::Open(const char* path, FilePermission permission, FileAutoBehavior behavior)
{
    FileSystemEntry entry(path);
    return Open(entry, permission, behavior);
}

bool FileAccessor::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    // Without a file handler this returns false and leaves *bytesRead as it was, so callers should
    // set it beforehand.
    return m_Data.fileHandler != nullptr && m_Data.fileHandler->Read(m_Data, position, size, buffer, bytesRead);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Data.fileHandler != nullptr && m_Data.fileHandler->Read(m_Data, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    // The handler takes a non-const pointer, hence the cast.
    return m_Data.fileHandler != nullptr &&
           m_Data.fileHandler->Write(m_Data, position, size, const_cast<void*>(data), bytesWritten);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return m_Data.fileHandler != nullptr &&
           m_Data.fileHandler->Write(m_Data, size, const_cast<void*>(data), bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Data.fileHandler != nullptr && m_Data.fileHandler->Seek(m_Data, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Data.fileHandler != nullptr ? m_Data.fileHandler->Position(m_Data) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    return m_Data.fileHandler != nullptr && m_Data.fileHandler->SetLength(m_Data, length);
}

uint64_t FileAccessor::Size()
{
    return m_Data.fileHandler != nullptr ? m_Data.fileHandler->Size(m_Data) : 0;
}

bool FileAccessor::Close()
{
    if (!m_OpenedHere)
        return true;
    // Lowered before the handler is called, so a second Close returns true and does nothing, even
    // if the first one failed.
    m_OpenedHere = false;
    if (m_Data.fileHandler == nullptr)
        return false;
    return m_Data.fileHandler->Close(m_Data);
}
