#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

// ---------------------------------------------------------------------------------------------
// MemoryFile

MemoryFile::MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FilePermission permission)
    : m_Data(data), m_Permission(permission), m_Label(label), m_Position(0)
{
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = OSTRA_NEW(MultiBlocksMemoryFileData, label)(label, size_t(kDefaultBlockSize));
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (m_Data == nullptr || (m_Permission != kFilePermissionRead && m_Permission != kFilePermissionReadWrite))
        return false;
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (position < m_Data->Size())
    {
        uint64_t n = m_Data->Read(position, size, buffer);
        m_Position = position + n;
        if (bytesRead != nullptr)
            *bytesRead = n;
    }
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return Read(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionRead)
        return false;
    uint64_t n = m_Data->Write(position, size, data);
    m_Position = position + n;
    if (bytesWritten != nullptr)
        *bytesWritten = n;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return Write(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    uint64_t size = m_Data->Size();
    uint64_t target;
    switch (origin)
    {
        case kFileOriginBegin:
            if (offset < 0)
                return false;
            target = uint64_t(offset);
            break;
        case kFileOriginCurrent:
            if (offset < 0 ? uint64_t(-(offset + 1)) + 1 > m_Position : false)
                return false;
            target = offset < 0 ? m_Position - (uint64_t(-(offset + 1)) + 1) : m_Position + uint64_t(offset);
            if (offset > 0 && target < m_Position)
                return false;
            break;
        case kFileOriginEnd:
            if (offset < 0 || uint64_t(offset) > size)
                return false;
            target = size - uint64_t(offset);
            break;
        default:
            return false;
    }
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Permission == kFilePermissionRead)
        return false;
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->Size() : 0;
}

// ---------------------------------------------------------------------------------------------
// MemoryFileSystem

MemoryFileSystem::MemoryFileSystem(const char* mountPoint) : m_MountPoint(mountPoint != nullptr ? mountPoint : "")
{
    if (!m_MountPoint.empty() && m_MountPoint[m_MountPoint.size() - 1] == '/')
        m_MountPoint.resize(m_MountPoint.size() - 1);
    Node* root = OSTRA_NEW(Node, kMemFile)();
    m_Nodes[std::string()] = root;
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (LockedDataMap::iterator it = m_LockedData.begin(); it != m_LockedData.end(); ++it)
        it->second->Release();
    m_LockedData.clear();
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end(); ++it)
        FreeNode(it->second);
    m_Nodes.clear();
}

void MemoryFileSystem::FreeNode(Node* node)
{
    if (node == nullptr)
        return;
    if (node->data != nullptr)
        node->data->Release();
    node->data = nullptr;
    OSTRA_DELETE(node, kMemFile);
}

std::string MemoryFileSystem::RelativePath(const char* path) const
{
    if (path == nullptr)
        return std::string();
    const char* start = path;
    if (!m_MountPoint.empty())
    {
        const char* found = strstr(path, m_MountPoint.c_str());
        if (found != nullptr)
            start = found + m_MountPoint.size();
    }
    while (*start == '/')
        ++start;
    std::string relative(start);
    if (!relative.empty() && relative[relative.size() - 1] == '/')
        relative.resize(relative.size() - 1);
    for (size_t i = 0; i < relative.size(); ++i)
        if (relative[i] >= 'A' && relative[i] <= 'Z')
            relative[i] = char(relative[i] - 'A' + 'a');
    return relative;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNodeLocked(const std::string& relative)
{
    NodeMap::iterator it = m_Nodes.find(relative);
    return it != m_Nodes.end() ? it->second : nullptr;
}

MemoryFileSystem::Node* MemoryFileSystem::CreateNodeLocked(const std::string& relative, bool asDirectory)
{
    Node* node = OSTRA_NEW(Node, kMemFile)();
    if (!asDirectory)
        node->data = OSTRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, size_t(kDefaultBlockSize));
    m_Nodes[relative] = node;
    return node;
}

static inline MemoryFile* OpenFile(const FileEntryData& entry)
{
    return static_cast<MemoryFile*>(entry.openFile);
}

bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        std::string relative = RelativePath(entry.path);
        if (permission == kFilePermissionRead)
        {
            Node* node = FindNodeLocked(relative);
            // A directory has no bytes to read; opening it would hand out an unrelated empty file.
            if (node != nullptr && node->data != nullptr && !node->IsLocked())
            {
                node->state = kNodeOpenForReading;
                file = OSTRA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, permission);
            }
        }
        else if (permission == kFilePermissionWrite || permission == kFilePermissionReadWrite ||
                 permission == kFilePermissionAppend)
        {
            Node* node = FindNodeLocked(relative);
            if (node == nullptr && !relative.empty())
                node = CreateNodeLocked(relative, false);
            if (node != nullptr && node->data != nullptr && !node->IsLocked())
            {
                node->state = kNodeOpenForWriting;
                file = OSTRA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, permission);
                bool ok = true;
                if (permission == kFilePermissionWrite)
                    ok = file->SetLength(0);
                else if (permission == kFilePermissionAppend)
                    ok = file->Seek(0, kFileOriginEnd);
                if (!ok)
                    file->Close();
            }
        }
    }
    if (file != nullptr && file->IsOpen())
    {
        entry.openFile = file;
        entry.handler = this;
        entry.fileHandler = this;
        entry.lastError = kFileSystemErrorNone;
        return true;
    }
    OSTRA_DELETE(file, kMemFile);
    entry.lastError = kFileSystemErrorFailure;
    return false;
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Read(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Write(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(const FileEntryData& entry)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    MemoryFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    OSTRA_DELETE(file, kMemFile);
    entry.openFile = nullptr;
    entry.lastError = kFileSystemErrorNone;
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNodeLocked(RelativePath(entry.path));
    if (node != nullptr && (node->data == nullptr || node->data->GetRefCount() <= 1))
        node->state = kNodeClosed;
    return true;
}

uint64_t MemoryFileSystem::Size(const FileEntryData& entry)
{
    MemoryFile* file = OpenFile(entry);
    if (file != nullptr)
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNodeLocked(RelativePath(entry.path));
    return node != nullptr && node->data != nullptr ? node->data->Size() : 0;
}

bool MemoryFileSystem::CanHandle(const char* path)
{
    return path != nullptr && !m_MountPoint.empty() && strstr(path, m_MountPoint.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_MountPoint, path != nullptr ? path : "");
}

bool MemoryFileSystem::IsAbsoluteFilePath(const char* path)
{
    return path != nullptr && !m_MountPoint.empty() && strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}

void MemoryFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

bool MemoryFileSystem::Parent(const FileEntryData& entry, std::string& parentPath)
{
    parentPath = DeleteLastPathNameComponent(entry.path);
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeLocked(RelativePath(parentPath.c_str())) != nullptr;
}

const char* MemoryFileSystem::Filename(const FileEntryData& entry)
{
    const char* slash = strrchr(entry.path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = strrchr(entry.path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return entry.path;
}

bool MemoryFileSystem::Exists(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeLocked(RelativePath(entry.path)) != nullptr;
}

bool MemoryFileSystem::IsDir(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNodeLocked(RelativePath(entry.path));
    return node != nullptr && node->data == nullptr;
}

bool MemoryFileSystem::IsLocked(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNodeLocked(RelativePath(entry.path));
    return node != nullptr && node->IsLocked();
}

DateTime MemoryFileSystem::LastModified(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNodeLocked(RelativePath(entry.path));
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string relative = RelativePath(entry.path);
    if (FindNodeLocked(relative) != nullptr)
        return false;
    CreateNodeLocked(relative, false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string relative = RelativePath(StandardizePathName(entry.path).c_str());
    if (FindNodeLocked(relative) != nullptr)
        return false;
    CreateNodeLocked(relative, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string relative = RelativePath(entry.path);
    if (relative.empty())
        return false;
    NodeMap::iterator it = m_Nodes.find(relative);
    if (it == m_Nodes.end())
    {
        entry.lastError = kFileSystemErrorNotFound;
        return false;
    }
    if (it->second->data == nullptr)
    {
        std::string prefix = relative + "/";
        NodeMap::iterator child = m_Nodes.lower_bound(prefix);
        bool hasChild = child != m_Nodes.end() && child->first.compare(0, prefix.size(), prefix) == 0;
        if (hasChild && !recursive)
            return false;
        while (child != m_Nodes.end() && child->first.compare(0, prefix.size(), prefix) == 0)
        {
            FreeNode(child->second);
            child = m_Nodes.erase(child);
        }
    }
    FreeNode(it->second);
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string source = RelativePath(from.path);
    std::string destination = RelativePath(to.path);
    NodeMap::iterator it = m_Nodes.find(source);
    if (source.empty() || destination.empty() || it == m_Nodes.end() || it->second->data == nullptr)
    {
        // Folders are not moved here; saying so lets a move fall back to copying them.
        bool folder = it != m_Nodes.end() && it->second->data == nullptr;
        from.lastError = folder ? kFileSystemErrorNotSupported
                                : it == m_Nodes.end() ? kFileSystemErrorNotFound : kFileSystemErrorFailure;
        return false;
    }
    Node* target = FindNodeLocked(destination);
    if (target != nullptr)
    {
        if (target->data == nullptr || target->IsLocked() || target == it->second)
        {
            from.lastError = kFileSystemErrorFailure;
            return false;
        }
        target->data->Release();
        target->data = nullptr;
    }
    else
    {
        target = CreateNodeLocked(destination, true);
    }
    target->data = it->second->data;
    it->second->data = nullptr;
    FreeNode(it->second);
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                                 FileEnumerationFlag flags)
{
    if (out == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    std::string relative = RelativePath(path);
    if (!relative.empty() && FindNodeLocked(relative) == nullptr)
        return false;
    bool absolute = IsAbsoluteFilePath(path);
    std::string prefix = relative.empty() ? std::string() : relative + "/";
    for (NodeMap::iterator it = m_Nodes.lower_bound(prefix); it != m_Nodes.end(); ++it)
    {
        const std::string& key = it->first;
        if (key.empty())
            continue; // the root itself
        if (key.compare(0, prefix.size(), prefix) != 0)
            break;
        if (!recursive && key.find('/', prefix.size()) != std::string::npos)
            continue;
        FileEntryInfo info;
        std::string listed = absolute ? m_MountPoint + "/" + key : key;
        CopyFileSystemPath(info.path, listed.c_str());
        info.isDirectory = it->second->data == nullptr;
        info.lastModified = it->second->lastModified;
        size_t slash = key.rfind('/');
        const char* name = key.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (FlaggedAsSkipped(info, name, flags))
            continue;
        out->push_back(info);
    }
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData& entry, FileLockMode mode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::CreateFileFromData(const char* path, void* buffer, size_t size, bool takeOwnership)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string relative = RelativePath(path);
    Node* node = FindNodeLocked(relative);
    if (node == nullptr)
        node = CreateNodeLocked(relative, true);
    if (node->data != nullptr)
        node->data->Release();
    node->data = OSTRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, buffer, size, takeOwnership);
    return true;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNodeLocked(RelativePath(path));
}

MemoryFileSystem::Node* MemoryFileSystem::FindNodeOrCreate(const char* path, bool asDirectory)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string relative = RelativePath(path);
    Node* node = FindNodeLocked(relative);
    return node != nullptr ? node : CreateNodeLocked(relative, asDirectory);
}

bool MemoryFileSystem::LockFileData(const char* path, void** out, uint64_t* size)
{
    MemoryFileData* data = nullptr;
    std::string relative = RelativePath(path);
    {
        Mutex::AutoLock lock(m_Mutex);
        Node* node = FindNodeLocked(relative);
        if (node == nullptr || node->data == nullptr)
            return false;
        data = node->data;
        data->Retain();
        m_LockedData.insert(LockedDataMap::value_type(relative, data));
    }
    // The data's own lock is taken outside the file system's mutex, so waiting for another
    // holder never stalls the whole file system.
    *size = data->Size();
    return data->Lock(out);
}

bool MemoryFileSystem::UnlockFileData(const char* path, void* p)
{
    MemoryFileData* data = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        LockedDataMap::iterator it = m_LockedData.find(RelativePath(path));
        if (it == m_LockedData.end())
            return false;
        data = it->second;
        m_LockedData.erase(it);
    }
    data->Unlock(p);
    data->Release();
    return true;
}

int MemoryFileSystem::GetFileRefCount(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNodeLocked(RelativePath(path));
    return node != nullptr && node->data != nullptr ? node->data->GetRefCount() : 0;
}

bool MemoryFileSystem::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Nodes.size() == 1;
}
