/*
 * Serves files out of mounted archives. Mounting copies an archive's nodes into one map from local
 * path to reader and node, and lookups, Open and Enumerate work from that map under m_Mutex. Open
 * creates an ArchiveReadFile, which keeps its reader alive and turns file positions into positions
 * in the archive's data; later reads and seeks on the entry go to that object without the lock.
 * The rest wraps a single IFile as a file system handler and registers the factory that mounts the
 * player data archive.
 */
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

using namespace ArchiveStorageHeader;

// ---------------------------------------------------------------- ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const Node& node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
    if (m_Reader == nullptr)
        return;
    m_Reader->Retain();
    // When the storage cannot be brought into use, the reference just taken is given back and
    // m_Reader becomes null, which is how Open learns of the failure through IsOpen.
    if (!m_Reader->MakeStorageUsed())
    {
        m_Reader->Release();
        m_Reader = nullptr;
    }
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    // Null after the first Close, so the destructor's call after an explicit Close does not
    // release the reader twice.
    if (m_Reader != nullptr)
    {
        m_Reader->MakeStorageUnused();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    // A position equal to the size passes and reads 0 bytes with success; a position beyond it
    // fails.
    if (m_Reader == nullptr || position > m_Node.size)
        return false;
    // Clamped so a read cannot run on into the data behind this node: 100 bytes asked at position
    // 950 of a 1000-byte node become 50. The check above keeps the subtraction from wrapping.
    uint64_t want = std::min(size, m_Node.size - position);
    uint64_t got = 0;
    bool ok = want == 0 || m_Reader->Read(m_Node.offset + position, want, buffer, &got);
    // A positioned read moves the file position too, and the sequential Read continues from there.
    // After a failure the position is the one that was asked for.
    m_Position = ok ? position + got : position;
    if (bytesRead)
        *bytesRead = got;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return Read(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    int64_t target;
    switch (origin)
    {
    case kFileOriginBegin:
        target = offset;
        break;
    case kFileOriginCurrent:
        target = (int64_t)m_Position + offset;
        break;
    case kFileOriginEnd:
        target = (int64_t)m_Node.size - offset;
        break;
    default:
        return false;
    }
    if (target < 0 || (uint64_t)target >= m_Node.size)
        return false;
    m_Position = (uint64_t)target;
    return true;
}

// ---------------------------------------------------------------- ArchiveFileSystem

namespace
{
IFile* OpenFile(const FileEntryData& entry)
{
    return (IFile*)entry.openFile;
}

// Leading data of archives whose directory lives in the data space; read until it parses.
void ReadDirectoryFromLeadingData(ArchiveStorageReader* reader)
{
    // The bytes read here are thrown away; the reads are made for their effect on the reader,
    // whose IsDirectoryRead is tested before each round. Each round starts at 0 again with twice
    // the length: 65536, 131072 and so on.
    uint64_t total = reader->GetUncompressedSize();
    for (uint64_t want = 65536; !reader->IsDirectoryRead() && total > 0; want *= 2)
    {
        uint64_t n = std::min(want, total);
        std::vector<uint8_t> lead((size_t)n);
        uint64_t got = 0;
        // Ends on a failed or short read, when the whole data has been read, or after the 64 MiB
        // round, so a directory that does not parse costs at most 11 rounds. AddStorage then finds
        // it still unread.
        if (!reader->Read(0, n, lead.data(), &got) || got < n || n == total || want >= (64u << 20))
            break;
    }
}
} // namespace

ArchiveFileSystem::ArchiveFileSystem(const char* rootPath)
    : m_RootPath(rootPath ? rootPath : ""), m_MemoryFileSystem(nullptr), m_MemoryArchiveCounter(0)
{
    // Kept without the trailing slash, because GetLocalPath and Enumerate handle the slash after
    // the root themselves: "archive:/" is stored as "archive:".
    if (!m_RootPath.empty() && m_RootPath.back() == '/')
        m_RootPath.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    // Releases the readers this object created, by path or from memory. Readers mounted through
    // the pointer form belong to their caller and are merely forgotten.
    for (auto& mounted : m_ArchivesByPath)
        mounted.second->Release();
    for (auto& mounted : m_MemoryArchives)
        mounted.second.second->Release();
    m_ArchivesByPath.clear();
    m_MemoryArchives.clear();
    m_Items.clear();
    m_Readers.clear();
    // Comes after the release of the memory archives' readers, since those were initialized on
    // files of this memory file system.
    OSTRA_DELETE(m_MemoryFileSystem, kMemFile);
    m_MemoryFileSystem = nullptr;
}

void ArchiveFileSystem::AddStorage(ArchiveStorageReader* reader)
{
    // The mount methods by path and from memory already hold m_Mutex here, so this relies on a
    // mutex that the same thread may lock again.
    Mutex::AutoLock lock(m_Mutex);
    if (!reader->IsDirectoryRead())
        ReadDirectoryFromLeadingData(reader);
    // Listed even when the directory could not be read: such an archive counts in
    // HasMountedArchives but shows no files.
    m_Readers.push_back(reader);
    if (!reader->IsDirectoryRead())
        return;
    for (const Node& node : reader->GetDirectoryInfo().nodes)
    {
        // Node paths come from the archive: none may name a file outside the mount point.
        if (!IsSafeNodePath(node.path))
            continue;
        // The prefix is joined to the node path as it stands, with no slash added. A path that is
        // already in the map is overwritten, so the archive mounted last is the one that is read.
        ArchiveItem& item = m_Items[reader->GetMountPrefix() + node.path];
        item.reader = reader;
        item.node = node;
    }
}

void ArchiveFileSystem::RemoveStorage(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<ArchiveStorageReader*>::iterator it = std::find(m_Readers.begin(), m_Readers.end(), reader);
    // An unknown reader is passed over, so the pointer form of UnmountArchive may be called for a
    // reader that is not mounted.
    if (it == m_Readers.end())
        return;
    // Builds the same keys as AddStorage from prefix and node path, so a reader's prefix has to
    // stay unchanged while it is mounted.
    if (reader->IsDirectoryRead())
        for (const Node& node : reader->GetDirectoryInfo().nodes)
            m_Items.erase(reader->GetMountPrefix() + node.path);
    m_Readers.erase(it);
}

bool ArchiveFileSystem::MountArchive(const char* path, const char* prefix)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string key = path ? path : "";
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    // A successful Initialize leaves the storage in use, which is why the later exits call
    // MakeStorageUnused before they let go of the reader.
    if (reader->Initialize(key.c_str(), 0) != 0)
    {
        reader->Release();
        return false;
    }
    // One mount per path string: a second one fails and leaves the first in place.
    if (m_ArchivesByPath.find(key) != m_ArchivesByPath.end())
    {
        reader->MakeStorageUnused();
        reader->Release();
        return false;
    }
    // Has to come before AddStorage, which puts the prefix into the map keys.
    reader->SetMountPrefix(prefix);
    AddStorage(reader);
    // The use ends once the directory has been taken over, and each opened file takes its own. The
    // reference from new stays with m_ArchivesByPath until the unmount.
    reader->MakeStorageUnused();
    m_ArchivesByPath[key] = reader;
    return true;
}

bool ArchiveFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    if (reader == nullptr)
        return false;
    AddStorage(reader);
    return true;
}

bool ArchiveFileSystem::MountArchiveFromMemory(void* data, size_t size, bool takeOwnership)
{
    uint32_t number;
    {
        // This first lock covers just the memory file system's creation and the number. Creating
        // the file and initializing the reader run unlocked, and the separate numbers keep the
        // file names of parallel callers apart.
        Mutex::AutoLock lock(m_Mutex);
        if (m_MemoryFileSystem == nullptr)
            m_MemoryFileSystem = OSTRA_NEW(MemoryFileSystem, kMemFile)("");
        number = m_MemoryArchiveCounter++;
    }
    std::string name = Format("memarchive%u", number);
    if (!m_MemoryFileSystem->CreateFileFromData(name.c_str(), data, size, takeOwnership))
        return false;
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    if (reader->Initialize(FileSystemEntry(name.c_str(), m_MemoryFileSystem), 0) != 0)
    {
        reader->Release();
        return false;
    }
    Mutex::AutoLock lock(m_Mutex);
    // Keyed by the address of the data, which the unmount call gets back. A buffer that is already
    // mounted makes the insert fail, and the new reader is dropped.
    if (!m_MemoryArchives.insert(std::make_pair((const void*)data, std::make_pair(number, reader))).second)
    {
        reader->MakeStorageUnused();
        reader->Release();
        return false;
    }
    AddStorage(reader);
    reader->MakeStorageUnused();
    return true;
}

bool ArchiveFileSystem::UnmountArchive(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_ArchivesByPath.find(path ? path : "");
    if (it == m_ArchivesByPath.end())
        return false;
    ArchiveStorageReader* reader = it->second;
    // Must run before Release, as it walks the reader's directory. A file that is still open holds
    // its own reference, so it can be read on after the unmount.
    RemoveStorage(reader);
    m_ArchivesByPath.erase(it);
    reader->Release();
    return true;
}

bool ArchiveFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    RemoveStorage(reader);
    return true;
}

bool ArchiveFileSystem::UnmountArchiveFromMemory(void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_MemoryArchives.find(data);
    if (it == m_MemoryArchives.end())
        return false;
    ArchiveStorageReader* reader = it->second.second;
    RemoveStorage(reader);
    reader->Release();
    // The name is rebuilt from the stored number, for example "memarchive3" for 3. The map entry
    // is erased last because the number is still needed here.
    FileEntryData file;
    file.SetPath(Format("memarchive%u", it->second.first).c_str());
    m_MemoryFileSystem->Delete(file, false);
    m_MemoryArchives.erase(it);
    return true;
}

bool ArchiveFileSystem::HasMountedArchives()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Readers.empty();
}

std::string ArchiveFileSystem::GetLocalPath(const char* path) const
{
    const char* p = path ? path : "";
    // With the root "archive:", the paths "archive:/a/b", "/a/b" and "a/b" all give "a/b". Null
    // gives an empty string, which stands for the root itself in Enumerate.
    if (!m_RootPath.empty() && strncmp(p, m_RootPath.c_str(), m_RootPath.size()) == 0)
        p += m_RootPath.size();
    if (*p == '/')
        ++p;
    return p;
}

const ArchiveFileSystem::ArchiveItem* ArchiveFileSystem::FindItemByPath(const std::string& localPath) const
{
    ItemMap::const_iterator it = m_Items.find(localPath);
    return it == m_Items.end() ? nullptr : &it->second;
}

bool ArchiveFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    if (permission != kFilePermissionRead)
        return false;
    ArchiveReadFile* file;
    {
        Mutex::AutoLock lock(m_Mutex);
        const ArchiveItem* item = FindItemByPath(GetLocalPath(entry.path));
        if (item == nullptr)
            return false;
        // Created under the lock so that no unmount can release the reader between the lookup and
        // the constructor's Retain. The node is copied, so the map is not needed afterwards.
        file = new ArchiveReadFile(item->reader, item->node);
    }
    if (!file->IsOpen())
    {
        delete file;
        // Set just for a node that was found but whose storage could not be used; a missing path
        // or another permission returns false with lastError as it was.
        entry.lastError = kFileSystemErrorFailure;
        return false;
    }
    entry.handler = this;
    entry.fileHandler = this;
    // Converted to IFile* before it is stored, because OpenFile casts the stored pointer back to
    // exactly that type.
    entry.openFile = static_cast<IFile*>(file);
    return true;
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                             uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Read(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data,
                              uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    // For files opened by this class this ends in ArchiveReadFile::Write, which refuses.
    return file != nullptr && file->Write(position, size, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    IFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    // The destructor gives back the reader's use and reference. Clearing openFile makes a second
    // Close return false instead of deleting again.
    delete file;
    entry.openFile = nullptr;
    entry.lastError = kFileSystemErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(const FileEntryData& entry)
{
    IFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(const FileEntryData& entry)
{
    // An open file answers from its own node, also after its archive has been unmounted. Otherwise
    // the path is looked up, and an unknown one gives 0 just as an empty file does.
    if (IFile* file = OpenFile(entry))
        return file->Size();
    // Mounts may change on another thread while this is asked.
    Mutex::AutoLock lock(m_Mutex);
    const ArchiveItem* item = FindItemByPath(GetLocalPath(entry.path));
    return item != nullptr ? item->node.size : 0;
}

bool ArchiveFileSystem::CanHandle(const char* path)
{
    return path != nullptr && strstr(path, m_RootPath.c_str()) != nullptr;
}

std::string ArchiveFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_RootPath, path ? path : "");
}

bool ArchiveFileSystem::IsAbsoluteFilePath(const char* path)
{
    return path != nullptr && strncmp(path, m_RootPath.c_str(), m_RootPath.size()) == 0;
}

void ArchiveFileSystem::InitializeFileEntry(FileEntryData& entry)
{
    entry.handler = this;
    entry.fileHandler = this;
}

bool ArchiveFileSystem::Parent(const FileEntryData& entry, std::string& parentPath)
{
    parentPath = DeleteLastPathNameComponent(entry.path);
    Mutex::AutoLock lock(m_Mutex);
    // parentPath is filled in whatever the result; true means the parent is itself a node in the
    // map.
    return FindItemByPath(GetLocalPath(parentPath.c_str())) != nullptr;
}

bool ArchiveFileSystem::IsDir(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    const ArchiveItem* item = FindItemByPath(GetLocalPath(entry.path));
    // Directories are known through flagged nodes alone: a folder that merely appears inside a
    // file's path, without a node of its own, is not found.
    return item != nullptr && (item->node.flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindItemByPath(GetLocalPath(entry.path)) != nullptr;
}

bool ArchiveFileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>* out, bool recursive, void** state,
                                  FileEnumerationFlag flags)
{
    std::string local = GetLocalPath(path);
    // Lets "a/b/" be looked up like "a/b", and keeps the slash test in the loop valid.
    if (!local.empty() && local.back() == '/')
        local.pop_back();
    // Results follow the form of the request: a path that starts with the root lists paths with
    // the root, another lists local paths.
    bool absolute = IsAbsoluteFilePath(path);

    Mutex::AutoLock lock(m_Mutex);
    ItemMap::const_iterator it;
    if (local.empty())
    {
        it = m_Items.begin();
    }
    else
    {
        // Apart from the root, a folder must be a node itself to be listed. Its own entry is
        // stepped over, so it does not appear among its children.
        it = m_Items.find(local);
        if (it == m_Items.end())
            return false;
        ++it;
    }
    // The map is sorted, so the keys that begin with the folder's path follow it in one run, and
    // the first key without that beginning ends the walk.
    for (; it != m_Items.end(); ++it)
    {
        const std::string& itemPath = it->first;
        if (itemPath.compare(0, local.size(), local) != 0)
            break;
        // The run can hold neighbours that just share the beginning: for "data", the key
        // "data.bin" sorts before "data/x", so it is skipped and must not end the loop.
        if (!local.empty() && (itemPath.size() <= local.size() || itemPath[local.size()] != '/'))
            continue;
        // For "data" the child part starts at index 5. Without recursive, "data/a" is listed,
        // while "data/a/b" has another slash at index 6 and is left out.
        size_t childStart = local.empty() ? 0 : local.size() + 1;
        if (!recursive && itemPath.find('/', childStart) != std::string::npos)
            continue;
        if (out == nullptr)
            continue;
        FileEntryInfo info;
        std::string listed = absolute ? m_RootPath + "/" + itemPath : itemPath;
        CopyFileSystemPath(info.path, listed.c_str());
        info.isDirectory = (it->second.node.flags & kNodeDirectory) != 0;
        info.isHidden = false;
        info.isSymLink = false;
        size_t slash = itemPath.rfind('/');
        const char* name = itemPath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (!FlaggedAsSkipped(info, name, flags))
            out->push_back(info);
    }
    return true;
}

// ---------------------------------------------------------------- IFileAdapter

struct IFileAdapterFactory
{
    // A friend of IFileAdapter, which lets the allocation here reach the private constructor.
    static IFileAdapter* Make(MemLabelIdentifier label, IFile* file, bool ownsFile)
    {
        return OSTRA_NEW(IFileAdapter, label)(label, file, ownsFile);
    }
};

FileSystemEntry IFileAdapter::CreateFileSystemEntry(MemLabelIdentifier label, IFile* file, bool ownsFile)
{
    FileEntryData data;
    data.SetPath("");
    data.handler = nullptr;
    // The adapter is freed by its own Close, so an entry made here has to be closed.
    data.fileHandler = IFileAdapterFactory::Make(label, file, ownsFile);
    return FileSystemEntry(data);
}

bool IFileAdapter::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    // Permission and behavior play no part, because the wrapped file was opened beforehand.
    entry.openFile = m_File;
    return true;
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    // Like the other forwarding calls, this needs a non-null m_File; Close is the one that allows
    // null.
    return m_File->Read(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_File->Read(size, buffer, bytesRead);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t position, uint64_t size, void* data, uint64_t* bytesWritten)
{
    return m_File->Write(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t size, void* data, uint64_t* bytesWritten)
{
    return m_File->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    // Copied to locals because the adapter deletes itself below, after which its members can't be
    // read. An owned file is freed with the same label, so it must have been allocated with it.
    IFile* file = m_File;
    bool owns = m_OwnsFile;
    MemLabelIdentifier label = m_Label;
    entry.openFile = nullptr;
    entry.fileHandler = nullptr;
    OSTRA_DELETE(this, label);
    if (owns && file != nullptr)
    {
        file->Close();
        OSTRA_DELETE(file, label);
    }
    return true;
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    return m_File->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(const FileEntryData& entry)
{
    return m_File->Position();
}

bool IFileAdapter::SetLength(FileEntryData& entry, uint64_t length)
{
    return m_File->SetLength(length);
}

uint64_t IFileAdapter::Size(const FileEntryData& entry)
{
    return m_File->Size();
}

// ---------------------------------------------------------------- player data archive

FileSystemHandler* CreatePlayerDataArchiveFileSystem(const char* mountPoint, const char* archivePath)
{
    ArchiveFileSystem* fs = OSTRA_NEW(ArchiveFileSystem, kMemFile)(mountPoint);
    if (fs == nullptr)
        return nullptr;
    if (!fs->MountArchive(archivePath, nullptr))
    {
        OSTRA_DELETE(fs, kMemFile);
        return nullptr;
    }
    return fs;
}

void InstallPlayerDataArchiveFactory()
{
    SetPlayerDataArchiveFactory(&CreatePlayerDataArchiveFileSystem);
}

namespace
{
// The void* parameter is there to fit the start-up callback type and is not used.
void InstallPlayerDataArchiveFactoryAtStartup(void*)
{
    InstallPlayerDataArchiveFactory();
}

// Start-up installs the factory wherever the archive file system is linked in.
RegisterRuntimeInitializeAndCleanup gPlayerDataArchiveFactory(&InstallPlayerDataArchiveFactoryAtStartup, nullptr);
} // namespace

PlayerDataArchiveFactory GetPlayerDataArchiveFileSystemFactory()
{
    return &CreatePlayerDataArchiveFileSystem;
}
