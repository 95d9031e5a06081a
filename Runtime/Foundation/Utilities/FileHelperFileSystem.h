#pragma once
// The virtual file system as the file helpers see it. The file system installs it while it runs,
// so the helpers reach memory files, mounted archives and the disk alike; before it starts (and
// after it stops) they work on the local disk.
#include <string>

#include "Runtime/Foundation/Utilities/DateTime.h"

struct FileHelperFileSystem
{
    bool (*exists)(const std::string& path);
    bool (*isDirectory)(const std::string& path);
    bool (*isSymlink)(const std::string& path);
    bool (*createFile)(const std::string& path);
    bool (*createDirectory)(const std::string& path);
    bool (*deleteEntry)(const std::string& path, bool recursive);
    // Moves over an existing destination, which is kept aside and restored when the move fails.
    bool (*moveKeepingBackup)(const std::string& from, const std::string& to);
    DateTime (*lastModified)(const std::string& path);
    bool (*touch)(const std::string& path);
    // The target of a symbolic link; false when it cannot be read.
    bool (*linkTarget)(const std::string& path, std::string* target);
    std::string (*currentDirectory)();
    std::string (*applicationFolder)();
    std::string (*applicationContentsPath)();
    std::string (*applicationManagedPath)();
    std::string (*userAppDataFolder)();
    std::string (*userAppCacheFolder)();
    std::string (*userConfigFolder)();
};

void SetFileHelperFileSystem(const FileHelperFileSystem* fileSystem);
const FileHelperFileSystem* GetFileHelperFileSystem();
