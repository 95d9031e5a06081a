#include "Runtime/Persistence/FileSystem/FileSystemEnumerator.h"

#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"

// A walk that follows a link back up its own tree would otherwise never end.
static const int kMaxWalkDepth = 128;

void FileSystemEnumerator::Mount(const std::string& path, FileSystemHandler* handler)
{
    MountPoint point = {path, handler};
    m_MountPoints.push_back(point);
}

void FileSystemEnumerator::Mount(const char* path, FileSystemHandler* handler)
{
    Mount(std::string(path != nullptr ? path : ""), handler);
}

void FileSystemEnumerator::Walk(FileSystemHandler* handler, const char* path, Callback callback, void* userData,
                                FileEnumerationFlag flags, int depth)
{
    dynamic_array<FileEntryInfo> level(kMemFile);
    void* state = nullptr;
    handler->Enumerate(path, &level, false, &state, flags);
    std::vector<bool> enter(level.size(), false);
    for (size_t i = 0; i < level.size(); ++i)
        enter[i] = callback(level[i], userData);
    if (depth >= kMaxWalkDepth)
        return;
    for (size_t i = 0; i < level.size(); ++i)
        if (enter[i] && level[i].isDirectory)
            Walk(handler, level[i].path, callback, userData, flags, depth + 1);
}

bool FileSystemEnumerator::Enumerate(Callback callback, void* userData, FileEnumerationFlag flags)
{
    for (size_t i = 0; i < m_MountPoints.size(); ++i)
    {
        FileSystemHandler* handler = m_MountPoints[i].handler;
        if (handler == nullptr && FileSystemIsMounted())
            handler = GetFileSystem().LocalFileSystem();
        if (handler == nullptr)
            continue;
        Walk(handler, m_MountPoints[i].path.c_str(), callback, userData, flags, 0);
    }
    return true;
}
