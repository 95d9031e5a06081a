#pragma once
// The owner of every serialized file the player knows and of the identity of every object stored
// in one: each persistent object is (file index, local identifier) on disk and an instance ID at
// run time. Files are opened lazily, per path; how a path becomes a file index is left to the
// subclass (PathNamePersistentManager).
//
// Locking: the persistent-manager mutex guards the path and stream tables, the index maps, the
// remapper and the destroyed lists; public operations take it, the ...Internal ones expect the
// caller to hold it. The cached-set mutex guards only the set of memory-or-cached files. Order:
// persistent-manager mutex, then integration mutex, then cached-set mutex.
//
// Nothing here enters objects in the instance-ID table: that table is read by the main thread
// without the creation lock, so only the main thread may add to it (integration of loaded
// objects). The loading thread only reads it, under the creation lock.
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Memory/vector_map.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Persistence/PersistentManager/Remapper.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

class Object;
class SerializedFile;
struct FileIdentifier;

enum ActiveNameSpaceType
{
    kLoadingNameSpace = 0,
    kSavingNameSpace = 1,
    kNameSpaceCount = 2
};

enum UnpersistMode
{
    kDontDestroyFromFile = 0,
    kDestroyFromFile = 1
};

enum
{
    kIsBuiltinResourcesFile = 0x1000000,
    kPersistentManagerCacheBlockSize = 7168
};

// Load error codes of a stream.
enum
{
    kStreamLoadOK = 0,
    kStreamLoadTooNew = 1,
    kStreamLoadUnknownError = -1
};

struct StreamNameSpace
{
    SerializedFile* stream;            // owned (one reference); null while not open
    int64_t highestID;                 // highest local identifier seen since the stream was added
    dynamic_array<int64_t>* destroyedObjects; // owned, created on first use
    int32_t loadError;
    // Opened from memory or a cache through LoadFileStream; such files are kept by the
    // non-dirty unload.
    bool memoryOrCached;
    // Kept by the non-dirty unload for other reasons; nothing in this library sets it.
    bool keepLoaded;

    StreamNameSpace()
        : stream(nullptr), highestID(0), destroyedObjects(nullptr), loadError(0), memoryOrCached(false), keepLoaded(false)
    {
    }
    bool IsDestroyed(int64_t localIdentifier) const;
};

// Turning stored objects into live ones (the activation queue, threaded reads, integration) is
// built beside this class and installs itself here. Without one, ReadObject reads an object
// synchronously on the main thread, and nothing can be partially loaded.
class PersistentObjectLoader
{
public:
    virtual ~PersistentObjectLoader() {}
    // Called without any lock of the manager held.
    virtual Object* ReadObject(int instanceID) = 0;
    virtual Object* GetPartiallyLoadedObject(int instanceID) = 0;
    virtual Object* PreallocateObjectThreaded(int instanceID) = 0;
};

class PersistentManager : public IPersistentManager
{
public:
    PersistentManager(int options, int cacheCount);
    ~PersistentManager() override;

    // The path table of the subclass. No locking of their own.
    virtual int InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) = 0;
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;
    virtual std::string PathIDToPathNameInternal(int fileIndex) = 0;
    virtual FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) = 0;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    Mutex& GetMutex() { return m_Mutex; }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

    void SetObjectLoader(PersistentObjectLoader* loader) { m_Loader = loader; }
    PersistentObjectLoader* GetObjectLoader() const { return m_Loader; }

    // Set when the preload manager is cancelled; the loading loops stop between objects.
    void SetAbort(bool abort) { m_Abort.store(abort); }
    bool IsAborting() const { return m_Abort.load(); }

    // Identity.
    int SerializedObjectIdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& out);
    int GetInstanceIDFromPathAndFileID(const std::string& path, int64_t localIdentifier);
    int64_t GetLocalFileID(int instanceID);
    std::string GetPathName(int instanceID);
    void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& local,
                                                             int& outInstanceID);
    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID, LocalSerializedObjectIdentifier& out);
    void SetActiveNameSpace(int fileIndex, ActiveNameSpaceType type) { m_ActiveNameSpace[type] = fileIndex; }
    void ClearActiveNameSpace(ActiveNameSpaceType type) { m_ActiveNameSpace[type] = -1; }
    int GetActiveNameSpace(ActiveNameSpaceType type) const { return m_ActiveNameSpace[type]; }
    // The remapper itself, for the loading code (which holds the mutex while it uses it).
    Remapper& GetRemapperInternal() { return *m_Remapper; }

    // Streams.
    void AddStream();
    StreamNameSpace& GetStreamNameSpaceInternal(int fileIndex);
    StreamNameSpace& GetStreamNameSpaceInternal(const std::string& path);
    SerializedFile* GetSerializedFileInternal(int fileIndex);
    SerializedFile* GetSerializedFileInternal(const std::string& path);
    SerializedFile* GetSerializedFileInternalIfObjectAvailable(int fileIndex, int64_t localIdentifier);
    size_t GetStreamCount() const { return m_Streams.size(); }
    bool IsStreamLoaded(const std::string& path);
    bool LoadFileStream(const std::string& path, const std::string& absolutePath, TransferInstructionFlags flags,
                        unsigned readOffset = 0, unsigned readEnd = 0xFFFFFFFFu);
    bool HasMemoryOrCachedSerializedFile(const std::string& path);
    void UnloadStream(const std::string& path, bool freeDestroyedList = false);
    void UnloadStreams();
    // Returns the number of streams released.
    int UnloadNonDirtyStreams();
    void UnloadMemoryStreams();
    void ResetHighestFileIDAtPath(const std::string& path);
    int64_t GetHighestFileIDAtPath(const std::string& path);
    std::string GetLoadErrorMessageFromPath(const std::string& path);

    // The contents of a file.
    void GetAllFileIDs(const std::string& path, dynamic_array<int64_t>& out);
    void GetAllFileIDsAndClassIDsFromPath(const std::string& path, dynamic_array<int64_t>& fileIDs,
                                          dynamic_array<int>& classIDs);
    int GetClassIDFromPathAndFileID(const std::string& path, int64_t localIdentifier);
    int GetSerializedClassID(int instanceID);
    bool IsObjectAvailable(int instanceID) override;
    void GetInstanceIDsAtPath(const std::string& path, std::set<int>& out);
    void GetInstanceIDsAtPath(const std::string& path, dynamic_array<int>& out);
    int CountInstanceIDsAtPath(const std::string& path);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int>& out);

    // Removing objects.
    void MakeObjectUnpersistent(int instanceID, int mode) override;
    void DestroyFromFileInternal(int instanceID);
    bool RemoveObjectsFromPath(const std::string& path);

    // Path remapping: where a file's path is actually opened. Set at start-up, read afterwards;
    // no locking.
    void SetPathRemap(const std::string& path, const std::string& remapped);
    std::string RemapToAbsolutePath(const std::string& path) const;
    size_t GetPathRemapCount() const { return m_PathRemaps.size(); }

    // IPersistentManager.
    Object* ReadObject(int instanceID, int typeID) override;
    Object* GetPartiallyLoadedObject(int instanceID) override;
    Object* PreallocateObjectThreaded(int instanceID) override;
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out) override;
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier,
                                                     int& outInstanceID, bool threaded) override;

private:
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    typedef vector_map<int, int> IndexMap;
    void PostLoadStreamNameSpace(StreamNameSpace& stream, int fileIndex);
    void ReleaseStream(int fileIndex, bool freeDestroyedList);
    bool IsStreamKept(const StreamNameSpace& stream) const { return stream.memoryOrCached || stream.keepLoaded; }
    Object* ReadObjectSynchronously(int instanceID);
    void CollectInstanceIDsAtPathInternal(int fileIndex, std::set<int>& out);

    // Deques: opening one file adds the streams of its external references, and references to
    // the elements already handed out must stay valid.
    std::deque<StreamNameSpace> m_Streams;
    std::deque<IndexMap> m_GlobalToLocalNameSpace;
    std::deque<IndexMap> m_LocalToGlobalNameSpace;
    size_t m_NameSpaceCount; // the deques' common size, asked for every reference a read resolves
    Remapper* m_Remapper;
    std::vector<std::pair<std::string, std::string> > m_PathRemaps;
    unsigned m_CacheCount;
    int m_ActiveNameSpace[kNameSpaceCount];
    std::set<std::string> m_MemoryOrCachedFiles;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_CachedSetMutex;
    PersistentObjectLoader* m_Loader;
    std::atomic<bool> m_Abort;
};

PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
// Destroys the one instance, then shuts the asynchronous read manager down.
void CleanupPersistentManager();

// The class ID of an object without loading it; -1 when unknown.
int GetClassIDWithoutLoadingObject(int instanceID);
