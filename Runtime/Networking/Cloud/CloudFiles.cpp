/*
 * Moves whole files between memory and the virtual file system, and answers false while no file
 * system is mounted.
 */
#include "Runtime/Networking/Cloud/CloudFiles.h"

#include <vector>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace OstraEngine
{
namespace CloudWebService
{
namespace
{
const uint32_t kCloudFileFlags = 10;
}

bool WriteCloudFile(const std::string& path, const char* data, size_t length)
{
    if (!FileSystemIsMounted())
        return false;
    CreateAsFileIfNotExists(path);
    SetFileFlags(path, kCloudFileFlags, kCloudFileFlags);
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionWrite))
        return false;
    uint64_t written = 0;
    // With length 0 nothing is written and data may be null; a write that stores fewer bytes than
    // asked counts as a failure.
    const bool ok = length == 0 || (file.Write(length, data, &written) && written == length);
    file.Close();
    return ok;
}

bool ReadCloudFile(const std::string& path, OstraStr& text)
{
    if (!FileSystemIsMounted())
        return false;
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionRead))
        return false;
    // Collected apart from text, so an error halfway leaves the caller's string as it was.
    OstraStr content;
    char piece[4096];
    bool ok = true;
    for (;;)
    {
        uint64_t got = 0;
        // A read of nothing without an error is the end of the file.
        if (!file.Read(sizeof(piece), piece, &got) || got == 0)
        {
            // Both a failed read and the end of the file arrive here. With full reads, 10000 bytes
            // come as 4096, 4096 and 1808, then an empty read ends the loop.
            ok = file.LastError() == kFileSystemErrorNone;
            break;
        }
        content.append(piece, static_cast<size_t>(got));
    }
    file.Close();
    if (ok)
        text = std::move(content);
    return ok;
}

bool CloudEntryExists(const std::string& path)
{
    if (!FileSystemIsMounted())
        return false;
    FileSystemEntry entry(path);
    return entry.Exists();
}
} // namespace CloudWebService
} // namespace OstraEngine
