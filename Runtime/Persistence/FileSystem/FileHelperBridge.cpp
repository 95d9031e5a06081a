// The file helpers of the foundation over this file system, installed while it runs.
#include "Runtime/Persistence/FileSystem/FileHelperBridge.h"

#include "Runtime/Foundation/Utilities/FileHelperFileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace
{
// Every operation re-checks the file system: a helper running while it shuts down fails cleanly.
bool BridgeExists(const std::string& path)
{
    // Without a mounted file system the answer is false, the same as for a missing path.
    return FileSystemIsMounted() && FileSystemEntry(path).Exists();
}
bool BridgeIsDirectory(const std::string& path)
{
    // FolderExists wants both a directory and an existing one, so a plain file answers false here.
    return FileSystemIsMounted() && FileSystemEntry(path).FolderExists();
}
bool BridgeIsSymlink(const std::string& path)
{
    return FileSystemIsMounted() && FileSystemEntry(path).IsSymLink();
}
bool BridgeCreateFile(const std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(path);
    return entry.CreateAsFile();
}
bool BridgeCreateDirectory(const std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(path);
    return entry.CreateAsDir();
}
bool BridgeDelete(const std::string& path, bool recursive)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(path);
    // Deleting the last content of the memory file system through this call also unmounts it,
    // because the entry's Delete does so.
    return entry.Delete(recursive);
}
bool BridgeMove(const std::string& from, const std::string& to)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry source(from);
    FileSystemEntry destination(to);
    // With the backup flag, a destination that is in the way is set aside and put back if the copy
    // fails. This matters only when the handler cannot move the entry itself.
    return source.Move(destination, kFileCopyMoveBackup);
}
DateTime BridgeLastModified(const std::string& path)
{
    // A default DateTime stands for both an unmounted file system and an entry without a handler.
    return FileSystemIsMounted() ? FileSystemEntry(path).LastModified() : DateTime();
}
bool BridgeTouch(const std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(path);
    return entry.Touch();
}
bool BridgeLinkTarget(const std::string& path, std::string* target)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry link(path);
    FileSystemEntry resolved;
    // The link is resolved into a separate entry, so *target keeps its old value on failure. The
    // target pointer itself must not be null.
    if (!link.Target(resolved))
        return false;
    *target = resolved.Path();
    return true;
}
std::string BridgeCurrentDirectory()
{
    // GetFileSystem dereferences the global pointer, so the mounted check has to come first here
    // and in the folder getters below.
    return FileSystemIsMounted() ? GetFileSystem().CurrentDirectory() : std::string();
}
std::string BridgeApplicationFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationFolder() : std::string();
}
std::string BridgeApplicationContentsPath()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationContentsPath() : std::string();
}
std::string BridgeApplicationManagedPath()
{
    return FileSystemIsMounted() ? GetFileSystem().GetApplicationManagedPath() : std::string();
}
std::string BridgeUserAppDataFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetUserAppDataFolder() : std::string();
}
std::string BridgeUserAppCacheFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetUserAppCacheFolder() : std::string();
}
std::string BridgeUserConfigFolder()
{
    return FileSystemIsMounted() ? GetFileSystem().GetUserConfigFolder() : std::string();
}

// The fields are filled by position, so the order must match FileHelperFileSystem. Many entries
// share one signature, and swapping two of those would still compile.
const FileHelperFileSystem kFileHelperBridge = {
    &BridgeExists,          &BridgeIsDirectory,          &BridgeIsSymlink,
    &BridgeCreateFile,      &BridgeCreateDirectory,      &BridgeDelete,
    &BridgeMove,            &BridgeLastModified,         &BridgeTouch,
    &BridgeLinkTarget,      &BridgeCurrentDirectory,     &BridgeApplicationFolder,
    &BridgeApplicationContentsPath, &BridgeApplicationManagedPath, &BridgeUserAppDataFolder,
    &BridgeUserAppCacheFolder, &BridgeUserConfigFolder,
};
} // namespace

void InstallFileHelperBridge()
{
    // The table has static storage, so the pointer handed over stays valid after this returns.
    SetFileHelperFileSystem(&kFileHelperBridge);
}

void RemoveFileHelperBridge()
{
    // Takes away only this table: one that somebody else installed later stays in place, and a
    // call with nothing installed changes nothing.
    if (GetFileHelperFileSystem() == &kFileHelperBridge)
        SetFileHelperFileSystem(nullptr);
}
