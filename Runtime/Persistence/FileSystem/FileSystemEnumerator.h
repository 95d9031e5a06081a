#pragma once
// Walks several folders depth-first, asking a callback about every entry; the walk enters a
// directory only when the callback returned true for it.
#include <string>
#include <vector>

#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

class FileSystemEnumerator
{
public:
    typedef bool (*Callback)(FileEntryInfo& info, void* userData);

    // A null handler means the local handler.
    void Mount(const std::string& path, FileSystemHandler* handler = nullptr);
    void Mount(const char* path, FileSystemHandler* handler = nullptr);
    void Clear() { m_MountPoints.clear(); }
    bool Enumerate(Callback callback, void* userData, FileEnumerationFlag flags = kFileEnumerateAll);

private:
    struct MountPoint
    {
        std::string path;
        FileSystemHandler* handler;
    };
    void Walk(FileSystemHandler* handler, const char* path, Callback callback, void* userData,
              FileEnumerationFlag flags, int depth);

    std::vector<MountPoint> m_MountPoints;
};
