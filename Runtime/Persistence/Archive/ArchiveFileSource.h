#pragma once
// Archive storage read through the virtual file system: the entry is opened for reading on the
// reader's first use and closed when the last use ends.
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

class ArchiveFileSource : public ArchiveDataSource
{
public:
    explicit ArchiveFileSource(const FileSystemEntry& entry);
    ~ArchiveFileSource() override;

    bool Open() override;
    void Close() override;
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override;
    uint64_t Size() override;
    const char* GetPath() const override { return m_Entry.Path(); }

private:
    FileSystemEntry m_Entry;
    FileAccessor* m_Accessor;
};

// A file written sequentially through the virtual file system (so archives can be created in the
// memory file system too); with no file system running it writes the local file directly.
class ArchiveFileOutput : public ArchiveOutput
{
public:
    ArchiveFileOutput() : m_UseAccessor(false), m_Open(false) {}
    ~ArchiveFileOutput() override { Close(); }

    // Creates or truncates the file.
    bool Open(const char* path);
    bool Close();
    bool IsOpen() const { return m_Open; }
    bool SetLength(uint64_t length);
    bool SeekToEnd();
    bool SeekTo(uint64_t position);
    bool Write(const void* data, size_t size) override;
    uint64_t Size();

private:
    ArchiveFileOutput(const ArchiveFileOutput&) = delete;
    ArchiveFileOutput& operator=(const ArchiveFileOutput&) = delete;
    FileAccessor m_Accessor;
    ArchivePosixOutputFile m_Local;
    bool m_UseAccessor;
    bool m_Open;
};

// A reading source for a path: through the file system when it runs, else the local file.
// Allocated with new; the caller deletes it.
ArchiveDataSource* CreateArchiveSourceForPath(const char* path);
// Whether the path names a directory, and deleting a file, by the same rule.
bool ArchivePathIsDirectory(const char* path);
bool DeleteArchivePath(const char* path);
