#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

#include <sys/stat.h>

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeConverters.h"

namespace
{
PersistentManager* sPersistentManager = nullptr;

const char* const kRecursiveSerializationError =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either. See stacktrace.)";

void LogError(const std::string& message, int instanceID = 0)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// A regular file, through the mounted file system when there is one.
// A whole resource image, through the mounted file system when there is one (it may lie in an
// archive or in memory), else from the disk.
ResourceImage* LoadResourceImage(const std::string& path)
{
    const core::string name(path.c_str(), path.size());
    if (!FileSystemIsMounted())
        return new ResourceImage(name);
    FileSystemEntry entry(GetFileSystem().ToAbsolute(path.c_str()));
    const uint64_t size = entry.Size();
    FileAccessor file;
    if (size > (uint64_t)((size_t)-1 / 2) || !file.Open(entry, kFilePermissionRead))
        return new ResourceImage(name, nullptr, 0);
    unsigned char* data = size ? (unsigned char*)OSTRA_MALLOC_ALIGNED(kMemResource, (size_t)size, 16) : nullptr;
    uint64_t got = 0;
    const bool ok = size == 0 || (file.Read(size, data, &got) && got == size);
    file.Close();
    if (!ok)
    {
        // A partly read image would hand out wrong bytes as data.
        OSTRA_FREE(kMemResource, data);
        return new ResourceImage(name, nullptr, 0);
    }
    return new ResourceImage(name, data, (size_t)size);
}

bool FileExistsForReading(const std::string& path)
{
    if (path.empty())
        return false;
    if (FileSystemIsMounted())
    {
        FileSystemEntry entry(GetFileSystem().ToAbsolute(path.c_str()));
        return entry.Exists() && !entry.IsDir();
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsBuiltinResourcesPath(const std::string& path)
{
    return StrICmp(path.c_str(), "library/ostra default resources") == 0 ||
           StrICmp(path.c_str(), "library/ostra editor resources") == 0;
}

// The loading thread may call in while the main thread registers objects: look up under the
// creation lock.
Object* FindObjectInMemory(int instanceID)
{
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return object;
}

struct RemapLess
{
    bool operator()(const std::pair<std::string, std::string>& a, const std::string& b) const
    {
        return StrICmp(a.first.c_str(), b.c_str()) < 0;
    }
};
} // namespace

bool StreamNameSpace::IsDestroyed(int64_t localIdentifier) const
{
    if (destroyedObjects == nullptr)
        return false;
    return std::find(destroyedObjects->begin(), destroyedObjects->end(), localIdentifier) != destroyedObjects->end();
}

// ---------------------------------------------------------------------------------------------
// Creation

PersistentManager::PersistentManager(int, int cacheCount)
    : m_NameSpaceCount(0), m_Remapper(new Remapper()), m_CacheCount(cacheCount > 0 ? (unsigned)cacheCount : 0u),
      m_Loader(nullptr), m_Abort(false)
{
    m_ActiveNameSpace[kLoadingNameSpace] = -1;
    m_ActiveNameSpace[kSavingNameSpace] = -1;
    sPersistentManager = this;
    SetIPersistentManager(this);
    InitializeStdConverters();
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
        {
            StreamNameSpace& s = m_Streams[i];
            if (s.stream != nullptr)
                s.stream->Release();
            s.stream = nullptr;
            delete s.destroyedObjects;
            s.destroyedObjects = nullptr;
        }
        m_Remapper->Clear();
        delete m_Remapper;
        m_Remapper = nullptr;
    }
    CleanupStdConverters();
    if (sPersistentManager == this)
        sPersistentManager = nullptr;
    if (GetIPersistentManager() == this)
        SetIPersistentManager(nullptr);
}

PersistentManager& GetPersistentManager()
{
    return *sPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return sPersistentManager;
}

void CleanupPersistentManager()
{
    delete sPersistentManager;
    sPersistentManager = nullptr;
    CleanupAsyncReadManager();
}

// ---------------------------------------------------------------------------------------------
// Identity

int PersistentManager::SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper->GetOrGenerateMemoryID(identifier);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, out);
}

int PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    return m_Remapper->GetOrGenerateMemoryID(SerializedObjectIdentifier(fileIndex, localIdentifier));
}

int64_t PersistentManager::GetLocalFileID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
    return identifier.localIdentifierInFile;
}

std::string PersistentManager::GetPathName(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return std::string();
    return PathIDToPathNameInternal(identifier.serializedFileIndex);
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& local,
                                                                            int& outInstanceID)
{
    outInstanceID = 0;
    if (local.localIdentifierInFile == 0)
        return;
    const int asking = m_ActiveNameSpace[kLoadingNameSpace];
    if (asking < 0 || (size_t)asking >= m_NameSpaceCount)
        return;
    int globalIndex;
    if (local.localSerializedFileIndex == 0)
        globalIndex = asking;
    else
    {
        const IndexMap& map = m_LocalToGlobalNameSpace[(size_t)asking];
        IndexMap::const_iterator found = map.find(local.localSerializedFileIndex);
        if (found == map.end())
            return;
        globalIndex = found->second;
    }
    outInstanceID = m_Remapper->GetOrGenerateMemoryID(SerializedObjectIdentifier(globalIndex, local.localIdentifierInFile));
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                                            LocalSerializedObjectIdentifier& out)
{
    out.localSerializedFileIndex = 0;
    out.localIdentifierInFile = 0;
    if (instanceID == 0)
        return;
    SerializedObjectIdentifier global;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, global))
        return;
    const int saving = m_ActiveNameSpace[kSavingNameSpace];
    if (saving < 0 || (size_t)saving >= m_GlobalToLocalNameSpace.size())
        return;
    IndexMap& globalToLocal = m_GlobalToLocalNameSpace[(size_t)saving];
    int localIndex;
    IndexMap::iterator found = globalToLocal.find(global.serializedFileIndex);
    if (found != globalToLocal.end())
        localIndex = found->second;
    else
    {
        SerializedFile* file = m_Streams[(size_t)saving].stream;
        if (file == nullptr)
            return; // nowhere to record the new external reference
        file->AddExternalRef(PathIDToFileIdentifierInternal(global.serializedFileIndex));
        localIndex = (int)file->GetExternals().size();
        globalToLocal[global.serializedFileIndex] = localIndex;
        m_LocalToGlobalNameSpace[(size_t)saving][localIndex] = global.serializedFileIndex;
    }
    out.localSerializedFileIndex = localIndex;
    out.localIdentifierInFile = global.localIdentifierInFile;
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out)
{
    InstanceIDToLocalSerializedObjectIdentifierInternal(instanceID, out);
}

void PersistentManager::LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                                    int& outInstanceID, bool)
{
    LocalSerializedObjectIdentifierToInstanceIDInternal(identifier, outInstanceID);
}

// ---------------------------------------------------------------------------------------------
// Streams

void PersistentManager::AddStream()
{
    m_Streams.push_back(StreamNameSpace());
    m_GlobalToLocalNameSpace.push_back(IndexMap());
    m_LocalToGlobalNameSpace.push_back(IndexMap());
    m_NameSpaceCount = m_LocalToGlobalNameSpace.size();
}

void PersistentManager::PostLoadStreamNameSpace(StreamNameSpace& stream, int fileIndex)
{
    SerializedFile* file = stream.stream;
    if (file->GetHighestID() > stream.highestID)
        stream.highestID = file->GetHighestID();
    // Inserting the externals may add streams; the deque keeps `stream` valid meanwhile.
    const std::vector<FileIdentifier>& externals = file->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        int globalIndex = InsertFileIdentifierInternal(externals[i], true);
        m_GlobalToLocalNameSpace[(size_t)fileIndex][globalIndex] = (int)i + 1;
        m_LocalToGlobalNameSpace[(size_t)fileIndex][(int)i + 1] = globalIndex;
    }
    m_GlobalToLocalNameSpace[(size_t)fileIndex][fileIndex] = 0;
    m_LocalToGlobalNameSpace[(size_t)fileIndex][0] = fileIndex;
}

StreamNameSpace& PersistentManager::GetStreamNameSpaceInternal(int fileIndex)
{
    if (fileIndex < 0 || (size_t)fileIndex >= m_Streams.size())
    {
        // Callers get an unopened stream for an index the path table never gave out.
        static StreamNameSpace sNone;
        sNone = StreamNameSpace();
        return sNone;
    }
    StreamNameSpace& stream = m_Streams[(size_t)fileIndex];
    if (stream.stream != nullptr)
        return stream;

    const std::string path = PathIDToPathNameInternal(fileIndex);
    if (path.empty())
        return stream;
    const std::string absolute = RemapToAbsolutePath(path);
    if (!FileExistsForReading(absolute))
        return stream;

    TransferInstructionFlags flags =
        IsBuiltinResourcesPath(path) ? (TransferInstructionFlags)kIsBuiltinResourcesFile : kNoTransferInstructionFlags;
    SerializedFile* file = new SerializedFile();
    stream.stream = file;

    static const char* const kExtensions[kNbResourceImages] = {"resG", "res", "resS"};
    ResourceImageGroup images;
    for (int i = 0; i < kNbResourceImages; ++i)
    {
        // Streamed data is read by its users on demand, never loaded here.
        if (i == kResourceImageStreamed)
            continue;
        const std::string imagePath = AppendPathNameExtension(absolute, kExtensions[i]);
        if (FileExistsForReading(imagePath))
            images.resourceImages[i] = LoadResourceImage(imagePath);
    }

    int result = file->InitializeRead(core::string(absolute.c_str(), absolute.size()), images,
                                      kPersistentManagerCacheBlockSize, m_CacheCount, flags, 0, 0xFFFFFFFFu);
    for (int i = 0; i < kNbResourceImages; ++i)
        delete images.resourceImages[i]; // left over only when the reader did not take them
    stream.loadError = result;
    if (result != kSerializedFileReadOK)
    {
        file->Release();
        stream.stream = nullptr;
        return stream;
    }
    PostLoadStreamNameSpace(stream, fileIndex);
    return stream;
}

StreamNameSpace& PersistentManager::GetStreamNameSpaceInternal(const std::string& path)
{
    return GetStreamNameSpaceInternal(InsertPathNameInternal(path, true));
}

SerializedFile* PersistentManager::GetSerializedFileInternal(int fileIndex)
{
    if (fileIndex == -1)
        return nullptr;
    return GetStreamNameSpaceInternal(fileIndex).stream;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const std::string& path)
{
    return GetStreamNameSpaceInternal(path).stream;
}

SerializedFile* PersistentManager::GetSerializedFileInternalIfObjectAvailable(int fileIndex, int64_t localIdentifier)
{
    if (fileIndex == -1)
        return nullptr;
    StreamNameSpace& stream = GetStreamNameSpaceInternal(fileIndex);
    if (stream.stream == nullptr || !stream.stream->IsAvailable(localIdentifier) || stream.IsDestroyed(localIdentifier))
        return nullptr;
    return stream.stream;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    return fileIndex != -1 && m_Streams[(size_t)fileIndex].stream != nullptr;
}

bool PersistentManager::LoadFileStream(const std::string& path, const std::string& absolutePath,
                                       TransferInstructionFlags flags, unsigned readOffset, unsigned readEnd)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, true);
    StreamNameSpace& stream = m_Streams[(size_t)fileIndex];
    if (stream.stream != nullptr)
    {
        LogError("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExistsForReading(absolutePath))
        return false;

    SerializedFile* file = new SerializedFile();
    stream.stream = file;
    ResourceImageGroup images;
    int result = file->InitializeRead(core::string(absolutePath.c_str(), absolutePath.size()), images,
                                      kPersistentManagerCacheBlockSize, m_CacheCount, flags, readOffset, readEnd);
    stream.loadError = result;
    if (result != kSerializedFileReadOK)
    {
        file->Release();
        stream.stream = nullptr;
        return false;
    }
    stream.memoryOrCached = true;
    PostLoadStreamNameSpace(stream, fileIndex);
    Mutex::AutoLock cachedLock(m_CachedSetMutex);
    m_MemoryOrCachedFiles.insert(path);
    return true;
}

bool PersistentManager::HasMemoryOrCachedSerializedFile(const std::string& path)
{
    Mutex::AutoLock lock(m_CachedSetMutex);
    return m_MemoryOrCachedFiles.count(path) != 0;
}

void PersistentManager::ReleaseStream(int fileIndex, bool freeDestroyedList)
{
    StreamNameSpace& stream = m_Streams[(size_t)fileIndex];
    if (stream.stream != nullptr)
        stream.stream->Release();
    stream.stream = nullptr;
    stream.memoryOrCached = false;
    if (freeDestroyedList)
    {
        delete stream.destroyedObjects;
        stream.destroyedObjects = nullptr;
    }
    m_GlobalToLocalNameSpace[(size_t)fileIndex].clear();
    m_LocalToGlobalNameSpace[(size_t)fileIndex].clear();
}

void PersistentManager::UnloadStream(const std::string& path, bool freeDestroyedList)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1 || m_Streams[(size_t)fileIndex].stream == nullptr)
        return;
    ReleaseStream(fileIndex, freeDestroyedList);
    // The file may have been loaded under another letter case of the same path.
    Mutex::AutoLock cachedLock(m_CachedSetMutex);
    for (std::set<std::string>::iterator i = m_MemoryOrCachedFiles.begin(); i != m_MemoryOrCachedFiles.end();)
    {
        if (StrICmp(i->c_str(), path.c_str()) == 0)
            i = m_MemoryOrCachedFiles.erase(i);
        else
            ++i;
    }
}

void PersistentManager::UnloadStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        if (m_Streams[i].stream != nullptr)
            ReleaseStream((int)i, false);
    // Nothing is open any more, so nothing is open from memory either.
    Mutex::AutoLock cachedLock(m_CachedSetMutex);
    m_MemoryOrCachedFiles.clear();
}

void PersistentManager::UnloadMemoryStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
        if (m_Streams[i].stream != nullptr && IsStreamKept(m_Streams[i]))
            ReleaseStream((int)i, false);
    Mutex::AutoLock cachedLock(m_CachedSetMutex);
    m_MemoryOrCachedFiles.clear();
}

int PersistentManager::UnloadNonDirtyStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int released = 0;
    int stillOpen = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& stream = m_Streams[i];
        if (stream.stream == nullptr)
            continue;
        bool dirty = stream.destroyedObjects != nullptr && !stream.destroyedObjects->empty();
        if (!IsStreamKept(stream) && !dirty)
        {
            ReleaseStream((int)i, true);
            ++released;
        }
        else
            ++stillOpen;
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", released, stillOpen);
    return released;
}

void PersistentManager::ResetHighestFileIDAtPath(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Streams[(size_t)InsertPathNameInternal(path, true)].highestID = 0;
}

int64_t PersistentManager::GetHighestFileIDAtPath(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    return GetStreamNameSpaceInternal(path).highestID;
}

std::string PersistentManager::GetLoadErrorMessageFromPath(const std::string& path)
{
    // Looking the stream up may open it, which must not race a load on the other thread.
    Mutex::AutoLock lock(m_Mutex);
    const StreamNameSpace& stream = GetStreamNameSpaceInternal(path);
    if (stream.loadError == kStreamLoadUnknownError)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    if (stream.loadError == kStreamLoadTooNew)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of "
                      "Ostra supports.",
                      path.c_str());
    return std::string();
}

// ---------------------------------------------------------------------------------------------
// Contents of a file

void PersistentManager::GetAllFileIDs(const std::string& path, dynamic_array<int64_t>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const StreamNameSpace& stream = GetStreamNameSpaceInternal(path);
    if (stream.stream == nullptr)
        return;
    const std::vector<SerializedFile::ObjectEntry>& objects = stream.stream->GetObjects();
    out.reserve(out.size() + objects.size());
    for (const SerializedFile::ObjectEntry& entry : objects)
        if (!stream.IsDestroyed(entry.first))
            out.push_back(entry.first);
}

void PersistentManager::GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t>& fileIDs,
                                                         dynamic_array<int>& classIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const StreamNameSpace& stream = GetStreamNameSpaceInternal(path);
    if (stream.stream == nullptr)
        return;
    for (const SerializedFile::ObjectEntry& entry : stream.stream->GetObjects())
    {
        if (stream.IsDestroyed(entry.first))
            continue;
        fileIDs.push_back(entry.first);
        classIDs.push_back((int)entry.second.classID);
    }
}

int PersistentManager::GetClassIDFromPathAndFileID(const std::string& path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(InsertPathNameInternal(path, true), localIdentifier);
    return file != nullptr ? file->GetClassID(localIdentifier) : -1;
}

int PersistentManager::GetSerializedClassID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return -1;
    SerializedFile* file =
        GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    return file != nullptr ? file->GetClassID(identifier.localIdentifierInFile) : -1;
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    int classID = GetSerializedClassID(instanceID);
    if (classID == -1)
        return false;
    const RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti != nullptr && !rtti->isAbstract;
}

void PersistentManager::CollectInstanceIDsAtPathInternal(int fileIndex, std::set<int>& out)
{
    SerializedFile* file = GetSerializedFileInternal(fileIndex);
    if (file != nullptr)
    {
        const StreamNameSpace& stream = m_Streams[(size_t)fileIndex];
        for (const SerializedFile::ObjectEntry& entry : file->GetObjects())
            if (!stream.IsDestroyed(entry.first))
                out.insert(m_Remapper->GetOrGenerateMemoryID(SerializedObjectIdentifier(fileIndex, entry.first)));
    }
    // Objects of the file that are in memory although the file (no longer) lists them.
    for (Remapper::ForwardMap::const_iterator i = m_Remapper->FileBegin(fileIndex); i != m_Remapper->FileEnd(fileIndex); ++i)
        if (FindObjectInMemory(i->second) != nullptr)
            out.insert(i->second);
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, std::set<int>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    CollectInstanceIDsAtPathInternal(InsertPathNameInternal(path, true), out);
}

void PersistentManager::GetInstanceIDsAtPath(const std::string& path, dynamic_array<int>& out)
{
    std::set<int> ids;
    GetInstanceIDsAtPath(path, ids);
    out.reserve(out.size() + ids.size());
    for (int id : ids)
        out.push_back(id);
}

int PersistentManager::CountInstanceIDsAtPath(const std::string& path)
{
    std::set<int> ids;
    GetInstanceIDsAtPath(path, ids);
    return (int)ids.size();
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return;
    for (Remapper::ForwardMap::const_iterator i = m_Remapper->FileBegin(fileIndex); i != m_Remapper->FileEnd(fileIndex); ++i)
        if (FindObjectInMemory(i->second) != nullptr)
            out.insert(i->second);
}

// ---------------------------------------------------------------------------------------------
// Removing objects

void PersistentManager::DestroyFromFileInternal(int instanceID)
{
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    if (identifier.serializedFileIndex < 0 || (size_t)identifier.serializedFileIndex >= m_Streams.size())
        return;
    StreamNameSpace& stream = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    if (stream.destroyedObjects == nullptr)
        stream.destroyedObjects = new dynamic_array<int64_t>(kMemSerialization);
    if (!stream.IsDestroyed(identifier.localIdentifierInFile))
        stream.destroyedObjects->push_back(identifier.localIdentifierInFile);
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    Object* object = FindObjectInMemory(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (mode == kDestroyFromFile)
        DestroyFromFileInternal(instanceID);
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

bool PersistentManager::RemoveObjectsFromPath(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex == -1)
        return false;
    m_Remapper->RemoveCompletePathID(fileIndex);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Path remapping

void PersistentManager::SetPathRemap(const std::string& path, const std::string& remapped)
{
    std::vector<std::pair<std::string, std::string> >::iterator i =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, RemapLess());
    bool present = i != m_PathRemaps.end() && StrICmp(i->first.c_str(), path.c_str()) == 0;
    if (remapped.empty())
    {
        if (present)
            m_PathRemaps.erase(i);
        return;
    }
    if (!present)
        m_PathRemaps.insert(i, std::make_pair(path, remapped));
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string> >::const_iterator i =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, RemapLess());
    if (i != m_PathRemaps.end() && StrICmp(i->first.c_str(), path.c_str()) == 0)
        return i->second;
    return PathToAbsolutePath(path);
}

// ---------------------------------------------------------------------------------------------
// Loading objects

Object* PersistentManager::ReadObject(int instanceID, int)
{
    if (m_Loader != nullptr)
        return m_Loader->ReadObject(instanceID);
    return ReadObjectSynchronously(instanceID);
}

Object* PersistentManager::GetPartiallyLoadedObject(int instanceID)
{
    return m_Loader != nullptr ? m_Loader->GetPartiallyLoadedObject(instanceID) : nullptr;
}

Object* PersistentManager::PreallocateObjectThreaded(int instanceID)
{
    if (m_Loader != nullptr)
        return m_Loader->PreallocateObjectThreaded(instanceID);
    return FindObjectInMemory(instanceID);
}

Object* PersistentManager::ReadObjectSynchronously(int instanceID)
{
    Object* object;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_ActiveNameSpace[kLoadingNameSpace] != -1)
        {
            LogError(kRecursiveSerializationError);
            return nullptr;
        }
        // Without the loading side only the main thread may enter objects in the instance-ID
        // table, which it reads without a lock.
        if (!Thread::CurrentThreadIsMainThread())
            return nullptr;
        SerializedObjectIdentifier identifier;
        if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
            return nullptr;
        SerializedFile* file =
            GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
        if (file == nullptr)
            return nullptr;
        object = Object::IDToPointer(instanceID);
        if (object != nullptr)
            return object;

        int classID = 0;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label = kMemBaseObject;
        if (!file->GetProduceData(identifier.localIdentifierInFile, classID, script, label))
            return nullptr;
        // Built unregistered: nothing may find a half-read object.
        object = Object::Produce(classID, instanceID, label, kCreateObjectFromNonMainThread);
        if (object == nullptr)
        {
            LogError(Format("Could not produce class with ID %d.", classID));
            return nullptr;
        }
        const TypeTree* typeTree = nullptr;
        bool typeTreeChanged = false;
        SetActiveNameSpace(identifier.serializedFileIndex, kLoadingNameSpace);
        file->ReadObject(identifier.localIdentifierInFile, kCreateObjectDefault, true, &typeTree, &typeTreeChanged,
                         *object);
        ClearActiveNameSpace(kLoadingNameSpace);
        object->AwakeFromLoadThreaded();
        Object::RegisterInstanceID(object);
    }
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, 3);
    return object;
}

// ---------------------------------------------------------------------------------------------

int GetClassIDWithoutLoadingObject(int instanceID)
{
    if (instanceID == 0)
        return -1;
    Object* object = FindObjectInMemory(instanceID);
    if (object != nullptr)
        return object->GetClassID();
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return -1;
    int classID = manager->GetSerializedClassID(instanceID);
    const RTTI* rtti = classID != -1 ? Object::ClassIDToRTTI(classID) : nullptr;
    return rtti != nullptr && rtti->factory != nullptr ? classID : -1;
}
