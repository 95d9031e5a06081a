#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

FileSystemEntry MemoryFile::CreateFileSystemEntry(MemLabelIdentifier label, FilePermission permission, void* buffer,
                                                  size_t size, bool takeOwnership)
{
    SingleBlockMemoryFileData* data =
        OSTRA_NEW(SingleBlockMemoryFileData, label)(label, buffer, size, takeOwnership);
    MemoryFile* file = OSTRA_NEW(MemoryFile, label)(label, data, permission);
    data->Release(); // the file holds the only reference now
    return IFileAdapter::CreateFileSystemEntry(label, file, true);
}
