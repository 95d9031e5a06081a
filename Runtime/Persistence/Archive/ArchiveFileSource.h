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
