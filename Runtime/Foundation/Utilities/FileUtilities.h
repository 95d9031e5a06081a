#pragma once
// File and folder operations, and the application's folders. While the virtual file system runs
// they go through it (memory files and mounted archives included), else they use the local disk.
#include <string>

#include "Runtime/Foundation/Utilities/DateTime.h"

bool CreateAsFileIfNotExists(const std::string& path);
bool CreateAsDirectoryIfNotExists(const std::string& path, bool withParents);
bool DeleteFileOrDirectoryIfExists(const std::string& path, bool recursive);
// Creates the folder and every missing parent; true when it exists as a folder afterwards.
bool CreateDirectoryRecursive(const std::string& path);
bool IsParentDirectoryCreated(const std::string& path);
bool MoveFileOrDirectory(const std::string& from, const std::string& to);

// prefix + 32 GUID digits naming nothing that exists yet. The name is not reserved: a caller that
// creates the file must do so exclusively.
std::string GetUniqueTempPath(const std::string& prefix);
std::string GetUniqueTempPathInProject();
bool IsDirectoryWritable(const std::string& folder);
// Creates base + 32 GUID digits (atomically, so no existing folder is ever taken over); empty after
// the given number of failed attempts.
std::string CreateUniqueTempDirectory(const std::string& base, int attempts);
std::string GetProjectRelativePath(const std::string& path);

DateTime GetContentModificationDate(const std::string& path);
bool SetContentModificationDateToCurrentTime(const std::string& path);
std::string ResolveSymlinks(const std::string& path);
bool IsSymlink(const std::string& path);

// Direct checks of the local disk; the file-system-wide IsDirectoryCreated/IsFileCreated go through
// the virtual file system (archives included).
bool IsDirectoryOnDisk(const std::string& path);
bool IsFileOnDisk(const std::string& path);

// Where the application is installed and where it may keep data (the two paths the host hands
// to the entry point). Start-up sets both; the local file system reads the same values.
void SetApplicationPath(const std::string& path);
std::string GetApplicationPath();
void SetApplicationStoragePath(const std::string& path);
std::string GetApplicationStoragePath();
// Forgets both paths and gives their memory back (the player's last step before the runtime's
// clean-up, so that the memory manager's leak report does not count them).
void ReleaseApplicationPaths();
std::string GetAppDataPath();          // "resources/Data" under the application path
std::string GetStreamingAssetsPath();  // its "Raw" folder
std::string GetPersistentDataPathApplicationSpecific();
std::string GetTemporaryCachePathApplicationSpecific();
std::string GetDefaultApplicationIdentifierForCache();
// The file system's own answers; empty while it is not running.
std::string GetApplicationFolder();
std::string GetApplicationContentsPath();
std::string GetApplicationManagedPath();
std::string GetUserAppDataFolder();
std::string GetUserAppCacheFolder();
std::string GetUserConfigFolder();
