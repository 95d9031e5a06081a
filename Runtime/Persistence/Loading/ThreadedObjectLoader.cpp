/*
 * Reads serialized objects, usually away from the main thread, and keeps them in an activation
 * queue until the main thread registers and awakens them. An entry starts as a shell (object made,
 * data unread) or as a started read, becomes readComplete after its read, and leaves the queue on
 * integration. References met during a read add shells, which are then read in rounds until none
 * is left. The manager mutex is taken first and serialises reads, the integration mutex guards the
 * queue and shell count, and the object-creation lock is innermost. Index hints and the batch
 * record spare look-ups while nothing leaves the queue.
 */
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/HashFunctions.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Loading/LoadProgress.h"
#include "Runtime/Persistence/Loading/TimeSliceAwakeFromLoadQueue.h"
#include "Runtime/Persistence/SerializedFile/SerializedFile.h"

namespace
{
// Set by the constructor and reset by the destructor, so the functions below do not assign it
// themselves.
ThreadedObjectLoader* gLoader = nullptr;

const char* const kRecursiveSerializationMessage =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either. See stacktrace.)";

void LogLoadingError(const std::string& message, int instanceID = 0)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// The instance-ID table is read by the loading thread only under the creation lock.
Object* FindInMemoryForLoaderLocked(int instanceID)
{
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return object;
}

// Scoped hold of the integration mutex, which guards the activation queue and m_ShellCount. Where
// the manager mutex is needed too, it must be taken before this one, or two threads could each
// wait for the other.
class IntegrationLock
{
public:
    explicit IntegrationLock(PersistentManager& manager) : m_Mutex(manager.GetIntegrationMutex()) { m_Mutex.Lock(); }
    ~IntegrationLock() { m_Mutex.Unlock(); }

private:
    Mutex& m_Mutex;
};
}

ThreadedObjectLoader* GetThreadedObjectLoader()
{
    return gLoader;
}

void InitThreadedObjectLoader()
{
    // The constructor stores the new loader in gLoader, so the result of new needs no handling
    // here. A second call does nothing, and a call made before the persistent manager exists
    // creates nothing and can be repeated later.
    if (gLoader == nullptr && GetPersistentManagerPtr() != nullptr)
        new ThreadedObjectLoader(*GetPersistentManagerPtr());
}

void CleanupThreadedObjectLoader()
{
    // Deleting null does nothing, and the destructor resets gLoader, so repeated calls are
    // harmless.
    delete gLoader;
}

// ---------------------------------------------------------------------------------------------
// Activation queue storage

ActivationQueueMap::ActivationQueueMap()
    : m_Entries(kMemSerialization), m_Next(kMemSerialization), m_Heads(nullptr), m_Mask(0), m_Erasures(0)
{
}

ActivationQueueMap::~ActivationQueueMap()
{
    OSTRA_FREE(kMemSerialization, m_Heads);
}

// Walks the chain of the ID's bucket. The returned pointer refers into m_Entries, so it holds only
// until the next insert, reserve, erase or clear; keep an index with the erasure count to remember
// an entry for longer.
ThreadedAwakeData* ActivationQueueMap::find(int instanceID)
{
    // An empty queue may have no bucket array at all, since clear frees it.
    if (m_Entries.empty())
        return nullptr;
    for (uint32_t i = m_Heads[BucketOf(instanceID)]; i != kNoEntry; i = m_Next[i])
        if (m_Entries[i].instanceID == instanceID)
            return &m_Entries[i];
    return nullptr;
}

// Returns the address of the word that holds index, be it a bucket head or an entry's next link,
// so the caller can redirect first and later chain members alike. The entry must be in the chain
// of instanceID: the loop has no stop at kNoEntry.
uint32_t* ActivationQueueMap::FindLink(int instanceID, uint32_t index)
{
    uint32_t* link = &m_Heads[BucketOf(instanceID)];
    while (*link != index)
        link = &m_Next[*link];
    return link;
}

// Appends without looking for an existing entry, so the caller must have made sure that the ID is
// not queued yet. The new entry's index is the size before the call.
void ActivationQueueMap::insert(const ThreadedAwakeData& data)
{
    // Grows before the bucket head is referenced below, because growing replaces the bucket array.
    // With 64 buckets and 64 entries, 65 exceeds 64 and the array doubles.
    if (m_Heads == nullptr || m_Entries.size() + 1 > m_Mask + 1)
        reserve(1);
    const uint32_t index = (uint32_t)m_Entries.size();
    uint32_t& head = m_Heads[BucketOf(data.instanceID)];
    m_Entries.push_back(data);
    m_Next.push_back(head);
    head = index;
}

// Removes an entry in place of shifting the rest: the last entry moves into the gap. With five
// entries, erasing index 1 moves entry 4 to slot 1, and the link that named 4 now names 1. Indices
// and pointers kept elsewhere may therefore refer to another object afterwards.
void ActivationQueueMap::erase(ThreadedAwakeData& entry)
{
    const uint32_t index = (uint32_t)(&entry - m_Entries.data());
    // Raised for each removal, so that a holder of an index or a batch record can tell by
    // comparison that it may be stale.
    m_Erasures.fetch_add(1, std::memory_order_seq_cst);
    uint32_t* link = FindLink(entry.instanceID, index);
    *link = m_Next[index];
    const uint32_t last = (uint32_t)m_Entries.size() - 1;
    if (index != last)
    {
        // The last entry fills the hole.
        *FindLink(m_Entries[last].instanceID, last) = index;
        m_Entries[index] = m_Entries[last];
        m_Next[index] = m_Next[last];
    }
    m_Entries.pop_back();
    m_Next.pop_back();
    if (m_Entries.empty())
        clear();
}

// Makes room for count more entries. Entries may move in memory but keep their indices, so the
// erasure count stays as it is and hints remain usable. Buckets grow by doubling: 60 entries in 64
// buckets with count 10 want 70 and get 128.
void ActivationQueueMap::reserve(size_t count)
{
    const size_t wanted = m_Entries.size() + count;
    m_Entries.reserve(wanted);
    m_Next.reserve(wanted);
    // At least one bucket per entry.
    size_t buckets = m_Heads == nullptr ? (size_t)kMinBuckets : m_Mask + 1;
    while (buckets < wanted)
        buckets <<= 1;
    if (m_Heads == nullptr || buckets != m_Mask + 1)
        Rebucket(buckets);
}

void ActivationQueueMap::clear()
{
    // Emptying the queue makes earlier hints stale just as a single removal does. When erase calls
    // this for the last entry the count rises twice, which does no harm because it is compared for
    // equality alone.
    m_Erasures.fetch_add(1, std::memory_order_seq_cst);
    m_Entries.clear();
    m_Next.clear();
    OSTRA_FREE(kMemSerialization, m_Heads);
    m_Heads = nullptr;
    m_Mask = 0;
}

// Builds new chains from m_Entries alone, so the old bucket array can be freed first without
// copying anything from it. The entries keep their places; only heads and next links are
// rewritten.
void ActivationQueueMap::Rebucket(size_t bucketCount)
{
    OSTRA_FREE(kMemSerialization, m_Heads);
    m_Heads = static_cast<uint32_t*>(OSTRA_MALLOC(kMemSerialization, bucketCount * sizeof(uint32_t)));
    m_Mask = bucketCount - 1;
    for (size_t i = 0; i < bucketCount; ++i)
        m_Heads[i] = kNoEntry;
    // Each chain lists its newest entry first, as insertion leaves it.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        uint32_t& head = m_Heads[BucketOf(m_Entries[i].instanceID)];
        m_Next[i] = head;
        head = (uint32_t)i;
    }
}

// ---------------------------------------------------------------------------------------------

ThreadedObjectLoader::ThreadedObjectLoader(PersistentManager& manager)
    : m_Manager(manager), m_QueuedCount(0), m_ShellCount(0)
{
    // Registers the loader with the manager and as the global one. The manager is held by
    // reference and used again in the destructor, so it must outlive the loader.
    m_Manager.SetObjectLoader(this);
    gLoader = this;
}

ThreadedObjectLoader::~ThreadedObjectLoader()
{
    // Both registrations are withdrawn only if they still name this loader, so one that has since
    // taken its place stays registered.
    if (m_Manager.GetObjectLoader() == this)
        m_Manager.SetObjectLoader(nullptr);
    if (gLoader == this)
        gLoader = nullptr;
    // Objects never integrated are known to nobody else.
    LockObjectCreation();
    m_ActivationQueue.for_each([](ThreadedAwakeData& entry) { delete_object_internal(entry.object); });
    UnlockObjectCreation();
    m_ActivationQueue.clear();
    m_ShellCount = 0;
}

// Removes one entry and keeps the shell count in step. The caller holds the integration mutex.
void ThreadedObjectLoader::EraseEntry(ThreadedAwakeData& entry)
{
    // Tested before the erase, which may overwrite this slot with the last entry and would make
    // the flag belong to another object.
    if (!entry.loadStarted)
        --m_ShellCount;
    m_ActivationQueue.erase(entry);
    StoreQueuedCount();
}

// Sets the batch for one whole-file load and puts the previous one back after it.
class ThreadedObjectLoader::ScopedBatch
{
public:
    ScopedBatch(ThreadedObjectLoader& loader, const ConsecutiveBatch& batch) : m_Loader(loader), m_Saved(loader.m_Batch)
    {
        m_Loader.m_Batch = batch;
    }
    ~ScopedBatch()
    {
        // The nested load may have queued the outer batch's IDs without noting them there.
        m_Saved.known = nullptr;
        m_Loader.m_Batch = m_Saved;
    }

private:
    ThreadedObjectLoader& m_Loader;
    ConsecutiveBatch m_Saved;
};

// Turns an instance ID into file index and file ID, by arithmetic for IDs of the running batch and
// through the remapper otherwise. Batch IDs lie two apart: with first 100 and count 3, ID 104
// gives step 4 and slot 2, while 103 is odd and 106 gives slot 3, so both go to the remapper. A
// changed mapping generation also turns the shortcut off.
bool ThreadedObjectLoader::IdentifierOf(int instanceID, SerializedObjectIdentifier& out) const
{
    const Remapper& remapper = m_Manager.GetRemapperInternal();
    const ConsecutiveBatch& batch = m_Batch;
    if (batch.count != 0 && batch.generation == remapper.GetMappingGeneration() && instanceID >= batch.first)
    {
        // Unsigned subtraction gives the right distance even where the signed difference would
        // overflow; instanceID is not below first here.
        const uint32_t step = (uint32_t)instanceID - (uint32_t)batch.first;
        if ((step & 1) == 0 && step / 2 < batch.count)
        {
            out = SerializedObjectIdentifier(batch.fileIndex, batch.fileIDs[step / 2]);
            return true;
        }
    }
    return remapper.InstanceIDToSerializedObjectIdentifier(instanceID, out);
}

namespace
{
// A batch slot's mark for an ID that was loaded or queued before the batch began.
Object* const kSeenBefore = reinterpret_cast<Object*>(~(uintptr_t)0);
}

// Finds the batch's note for an ID, or null when the ID lies outside the batch or no notes are
// kept. A slot holds null for an ID not seen so far, kSeenBefore, or the object that this batch
// queued.
Object** ThreadedObjectLoader::BatchSlot(int instanceID) const
{
    const ConsecutiveBatch& batch = m_Batch;
    if (batch.known == nullptr || instanceID < batch.first)
        return nullptr;
    const uint32_t step = (uint32_t)instanceID - (uint32_t)batch.first;
    if ((step & 1) != 0 || step / 2 >= batch.count)
        return nullptr;
    return &batch.known[step / 2];
}

// False only for a batch ID whose slot is still empty: it was neither loaded nor queued when the
// batch began and has not been queued by it since. The table look-up and its lock can then be
// skipped.
bool ThreadedObjectLoader::MayBeInInstanceIDTable(int instanceID) const
{
    Object** slot = BatchSlot(instanceID);
    return slot == nullptr || *slot != nullptr;
}

Object* ThreadedObjectLoader::QueuedByBatch(int instanceID) const
{
    Object** slot = BatchSlot(instanceID);
    if (slot == nullptr || *slot == nullptr || *slot == kSeenBefore)
        return nullptr;
    // One removal from the queue since the batch began is enough to distrust all its notes,
    // because the object may have been integrated and even destroyed meanwhile. The caller then
    // falls back to the full look-up.
    return m_ActivationQueue.GetErasureCount() == m_Batch.erasures ? *slot : nullptr;
}

void ThreadedObjectLoader::NoteQueuedInBatch(int instanceID, Object* object)
{
    if (Object** slot = BatchSlot(instanceID))
        *slot = object;
}

// Creates the bare object for a file entry without reading its data. Null means either that the
// file yields no produce data, which is not logged, or that the class could not be produced, which
// is.
Object* ThreadedObjectLoader::ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                    int instanceID)
{
    int classID = 0;
    LocalSerializedObjectIdentifier script;
    MemLabelIdentifier label = kMemBaseObject;
    if (!file.GetProduceData(identifier.localIdentifierInFile, classID, script, label))
        return nullptr;
    Object* object = Object::Produce(classID, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
        LogLoadingError(Format("Could not produce class with ID %d.", classID));
    return object;
}

Object* ThreadedObjectLoader::CreateThreadActivationQueueEntry(SerializedFile& file,
                                                               const SerializedObjectIdentifier& identifier,
                                                               int instanceID, bool loadStarted, EntryHint* hint)
{
    IntegrationLock lock(m_Manager);
    return CreateThreadActivationQueueEntryLocked(file, identifier, instanceID, loadStarted, hint);
}

// Returns the ID's queued object or queues a new one; the integration mutex must be held. A shell
// found here is turned into a started read and keeps its object, so references already handed out
// to it stay correct.
Object* ThreadedObjectLoader::CreateThreadActivationQueueEntryLocked(SerializedFile& file,
                                                                     const SerializedObjectIdentifier& identifier,
                                                                     int instanceID, bool loadStarted, EntryHint* hint)
{
    if (ThreadedAwakeData* found = m_ActivationQueue.find(instanceID))
    {
        if (loadStarted && !found->loadStarted)
        {
            // The entry stops being a shell here, so the count falls exactly once however often
            // the ID is requested again.
            found->loadStarted = true;
            --m_ShellCount;
        }
        // The index lets the end of the read find this entry again without a search, as long as
        // the erasure count still matches.
        if (hint != nullptr)
        {
            hint->index = m_ActivationQueue.IndexOf(*found);
            hint->erasures = m_ActivationQueue.GetErasureCount();
        }
        return found->object;
    }
    return InsertNewActivationQueueEntry(file, identifier, instanceID, loadStarted, hint);
}

// Expects the integration mutex to be held and the ID to be absent from the queue, since no
// look-up is made. If no object can be produced, queue and shell count stay unchanged.
Object* ThreadedObjectLoader::InsertNewActivationQueueEntry(SerializedFile& file,
                                                            const SerializedObjectIdentifier& identifier,
                                                            int instanceID, bool loadStarted, EntryHint* hint)
{
    Object* object = ProduceObjectInternal(file, identifier, instanceID);
    if (object == nullptr)
        return nullptr;
    ThreadedAwakeData data = {instanceID, nullptr, object, false, false, loadStarted};
    if (hint != nullptr)
    {
        // The size before the insert is the index the entry is about to get. Growth during the
        // insert does not raise the erasure count, so the hint is still good afterwards.
        hint->index = m_ActivationQueue.size();
        hint->erasures = m_ActivationQueue.GetErasureCount();
    }
    m_ActivationQueue.insert(data);
    // Lets later references from the same batch reach this object without taking the integration
    // mutex.
    NoteQueuedInBatch(instanceID, object);
    if (!loadStarted)
        ++m_ShellCount;
    StoreQueuedCount();
    return object;
}

void ThreadedObjectLoader::PostReadActivationQueue(int instanceID, const TypeTree* typeTree, bool typeTreeChanged,
                                                   const EntryHint* hint)
{
    IntegrationLock lock(m_Manager);
    PostReadActivationQueueLocked(instanceID, typeTree, typeTreeChanged, hint);
}

// Marks an entry as read, with the integration mutex held. The hint is tried first; if anything
// was removed since it was taken, or the slot does not hold this ID, the entry is searched for. An
// entry that is no longer queued is ignored.
void ThreadedObjectLoader::PostReadActivationQueueLocked(int instanceID, const TypeTree* typeTree,
                                                         bool typeTreeChanged, const EntryHint* hint)
{
    ThreadedAwakeData* found = hint != nullptr && hint->erasures == m_ActivationQueue.GetErasureCount()
                                   ? m_ActivationQueue.AtIfStill(hint->index, instanceID)
                                   : nullptr;
    if (found == nullptr)
        found = m_ActivationQueue.find(instanceID);
    if (found == nullptr)
        return;
    // The threaded awake step comes before readComplete is set, and both happen in one hold of the
    // mutex, so the main thread cannot integrate the object between them.
    found->object->AwakeFromLoadThreaded();
    found->typeTree = typeTree;
    found->typeTreeChanged = typeTreeChanged;
    found->readComplete = true;
}

// The caller holds the persistent-manager mutex, which keeps the entry alive during the read.
void ThreadedObjectLoader::ReadIntoEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                         int instanceID, Object& object, bool persistent, LoadProgress* progress,
                                         const EntryHint* hint, PendingPostRead* deferred)
{
    const TypeTree* typeTree = nullptr;
    bool typeTreeChanged = false;
    // The active name space marks a read in progress. ReadObject tests it and refuses a load that
    // is started from inside another read, so it must be cleared as soon as the read returns.
    m_Manager.SetActiveNameSpace(identifier.serializedFileIndex, kLoadingNameSpace);
    file.ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, persistent, &typeTree,
                    &typeTreeChanged, object);
    m_Manager.ClearActiveNameSpace(kLoadingNameSpace);
    if (deferred != nullptr)
    {
        // The entry is not readComplete yet: the caller must pass this record to
        // PostReadActivationQueue or its locked form. The hint is copied because the caller's own
        // one ends with its loop step.
        deferred->active = true;
        deferred->instanceID = instanceID;
        deferred->typeTree = typeTree;
        deferred->typeTreeChanged = typeTreeChanged;
        deferred->hint = hint != nullptr ? *hint : EntryHint();
    }
    else
        PostReadActivationQueue(instanceID, typeTree, typeTreeChanged, hint);
    if (progress != nullptr)
        progress->DidReadObject(object);
}

// Reads one object into the activation queue without registering it. The manager mutex is often
// held by the caller already, so it has to allow repeated locking by one thread.
Object* ThreadedObjectLoader::ReadObjectThreaded(int instanceID)
{
    Mutex::AutoLock lock(m_Manager.GetMutex());
    {
        // Held for this look-up alone, since creating the entry takes the mutex again. A started
        // entry is returned even if its read is still running, which ends reference cycles; a
        // shell goes on to be read.
        IntegrationLock integration(m_Manager);
        ThreadedAwakeData* found = m_ActivationQueue.find(instanceID);
        if (found != nullptr && found->loadStarted)
            return found->object;
    }
    SerializedObjectIdentifier identifier;
    if (!IdentifierOf(instanceID, identifier))
        return nullptr;
    SerializedFile* file =
        m_Manager.GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    EntryHint hint;
    Object* object = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true, &hint);
    if (object == nullptr)
        return nullptr;
    ReadIntoEntry(*file, identifier, instanceID, *object, true, nullptr, &hint);
    return object;
}

// Must be entered with the integration mutex held and releases it on every path. Only an entry
// whose read is complete is integrated; for a missing or unfinished one the result is null and the
// queue is left alone.
Object* ThreadedObjectLoader::IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID)
{
    Mutex& integration = m_Manager.GetIntegrationMutex();
    ThreadedAwakeData* found = m_ActivationQueue.find(instanceID);
    if (found == nullptr || !found->readComplete)
    {
        integration.Unlock();
        return nullptr;
    }
    // The pointer is copied first because erasing reuses the entry's slot.
    Object* object = found->object;
    EraseEntry(*found);
    // Removal and registration share one hold of the mutex, so another thread that holds it finds
    // the object either in the queue or in the table.
    Object::RegisterInstanceID(object);
    integration.Unlock();
    // Awake code may load further objects: the mutex is already released.
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, 3);
    return object;
}

Object* ThreadedObjectLoader::ReadObject(int instanceID)
{
    // Only the main thread may enter objects in the instance-ID table, which it reads without a
    // lock; elsewhere the object is read into the activation queue and integrated later.
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    // An object that is already read is integrated without the manager mutex, which a running load
    // keeps for its whole length. The main thread thus does not wait for the rest of that load.
    if (mainThread)
    {
        m_Manager.GetIntegrationMutex().Lock();
        if (Object* integrated = IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID))
            return integrated;
    }

    Mutex::AutoLock lock(m_Manager.GetMutex());
    if (m_Manager.GetActiveNameSpace(kLoadingNameSpace) != -1)
    {
        LogLoadingError(kRecursiveSerializationMessage);
        return nullptr;
    }
    // Reading an object that is already in memory would make a second one under the same ID.
    if (Object* inMemory = FindInMemoryForLoaderLocked(instanceID))
        return inMemory;
    // Off the main thread the object and everything it refers to are read but stay queued, so the
    // caller receives an object that is neither registered nor fully awake.
    if (!mainThread)
    {
        Object* queued = ReadObjectThreaded(instanceID);
        LoadRemainingPreallocatedObjectsInternal();
        return queued;
    }
    // On the main thread the references are loaded and the whole queue is integrated before
    // returning. This includes objects that other loads left there, not just the one requested.
    Object* object = ReadObjectThreaded(instanceID);
    if (object != nullptr)
        LoadAndIntegrateAllPreallocatedObjects();
    return object;
}

// Returns a queued object in whatever state it is, so its data may still be unread.
Object* ThreadedObjectLoader::GetFromActivationQueue(int instanceID)
{
    IntegrationLock lock(m_Manager);
    ThreadedAwakeData* found = m_ActivationQueue.find(instanceID);
    return found != nullptr ? found->object : nullptr;
}

// Like the look-up above but limited to finished reads, so a shell or a running read gives null.
Object* ThreadedObjectLoader::GetPartiallyLoadedObject(int instanceID)
{
    IntegrationLock lock(m_Manager);
    ThreadedAwakeData* found = m_ActivationQueue.find(instanceID);
    return found != nullptr && found->readComplete ? found->object : nullptr;
}

bool ThreadedObjectLoader::HasPreallocatedObjects()
{
    IntegrationLock lock(m_Manager);
    return m_ShellCount != 0;
}

// Resolves a reference met during a read: it returns the object if it is queued or in memory and
// otherwise queues a shell, whose address can be stored before its data is read. Null means that
// the ID has no identifier, the file does not offer the object, or it cannot be produced.
Object* ThreadedObjectLoader::PreallocateObjectThreaded(int instanceID)
{
    // Taken in the documented order; callers normally hold it already.
    Mutex::AutoLock lock(m_Manager.GetMutex());
    // A reference to an object the running load queued itself needs no look-up under the lock
    // while nothing has left the queue.
    if (Object* queued = QueuedByBatch(instanceID))
        return queued;
    IntegrationLock integration(m_Manager);
    // An ID is never both queued and in the instance-ID table (integration takes it out of the
    // queue before registering it), so the queue, where a load's references mostly point, is
    // asked first.
    if (ThreadedAwakeData* found = m_ActivationQueue.find(instanceID))
        return found->object;
    if (MayBeInInstanceIDTable(instanceID))
        if (Object* inMemory = FindInMemoryForLoaderLocked(instanceID))
            return inMemory;

    SerializedObjectIdentifier identifier;
    if (!IdentifierOf(instanceID, identifier))
        return nullptr;
    SerializedFile* file =
        m_Manager.GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
        return nullptr;
    // Still absent: the integration mutex has been held since the look-up.
    return InsertNewActivationQueueEntry(*file, identifier, instanceID, false);
}

// Reads shells in rounds, because each read may add new ones. If A refers to B and B to C, the
// round that reads B queues C, the next one reads C, and a last one finds nothing and returns. On
// abort the remaining shells stay queued.
void ThreadedObjectLoader::LoadRemainingPreallocatedObjectsInternal()
{
    dynamic_array<int> shells(kMemTempAlloc);
    while (!m_Manager.IsAborting())
    {
        shells.resize_uninitialized(0);
        shells.reserve(100);
        {
            // The IDs are collected under the lock and read after it is released: reading inserts
            // into the queue, which must not happen while for_each walks it.
            IntegrationLock lock(m_Manager);
            if (m_ShellCount != 0)
                m_ActivationQueue.for_each([&](ThreadedAwakeData& entry) {
                    if (!entry.loadStarted)
                        shells.push_back(entry.instanceID);
                });
        }
        if (shells.empty())
            return;
        // Entries may be read in any order; sorted, a file is read front to back.
        std::sort(shells.begin(), shells.end());
        for (size_t i = 0; i < shells.size() && !m_Manager.IsAborting(); ++i)
            ReadObjectThreaded(shells[i]);
    }
}

void ThreadedObjectLoader::LoadAndIntegrateAllPreallocatedObjects()
{
    Mutex::AutoLock lock(m_Manager.GetMutex());
    // Awake code run by the integration may queue further objects, so one pass need not empty the
    // queue.
    while (HasThreadedObjectsToIntegrate())
    {
        LoadRemainingPreallocatedObjectsInternal();
        IntegrateAllThreadedObjects();
    }
}

// Moves the whole queue into the awake queue. Entries are taken whether or not their read is
// complete, so remaining shells should be read first. The objects are not in the instance-ID table
// yet; the caller registers them before awakening.
void ThreadedObjectLoader::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue)
{
    IntegrationLock lock(m_Manager);
    const size_t count = m_ActivationQueue.size();
    queue.Reserve(count);
    // Adding reads each object's ID and class: the objects are spread over the heap, so each
    // one is fetched a few entries ahead of its turn.
    enum { kPrefetchAhead = 8 };
    ThreadedAwakeData* entries = m_ActivationQueue.data();
    // Starts the fetch for the first eight objects; the main loop then stays eight ahead. With 20
    // entries, step 0 requests entry 8, step 11 requests entry 19, and the later steps request
    // nothing.
    for (size_t i = 0; i < count && i < kPrefetchAhead; ++i)
        __builtin_prefetch(entries[i].object);
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kPrefetchAhead < count)
            __builtin_prefetch(entries[i + kPrefetchAhead].object);
        queue.Add(*entries[i].object, entries[i].typeTree, entries[i].typeTreeChanged);
    }
    m_ActivationQueue.clear();
    // clear bypasses EraseEntry, so the shell count has to be reset by hand.
    m_ShellCount = 0;
    StoreQueuedCount();
}

// Takes just the listed objects out of the queue, in the order of ids. An ID that is not queued,
// or is listed a second time, is skipped.
void ThreadedObjectLoader::ExtractAwakeFromLoadQueue(const int* ids, size_t count, AwakeFromLoadQueue& queue)
{
    IntegrationLock lock(m_Manager);
    queue.Reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        ThreadedAwakeData* found = m_ActivationQueue.find(ids[i]);
        if (found == nullptr)
            continue;
        // The entry's fields are handed over before EraseEntry, after which found may refer to a
        // different object.
        queue.Add(*found->object, found->typeTree, found->typeTreeChanged);
        EraseEntry(*found);
    }
}

// Hands out instance IDs grouped by awake queue, lowest queue index first and in activation-queue
// order within each. The entries themselves stay queued and can be taken out by ID afterwards.
void ThreadedObjectLoader::ExtractTimeSliceAwakeFromLoadQueue(TimeSliceAwakeFromLoadQueue& queue)
{
    IntegrationLock lock(m_Manager);
    dynamic_array<int> byQueue[AwakeFromLoadQueue::kMaxQueues];
    m_ActivationQueue.for_each([&](ThreadedAwakeData& entry) {
        int index = AwakeFromLoadQueue::DetermineQueueIndex(entry.object->GetClassID());
        byQueue[index].push_back(entry.instanceID);
    });
    for (int q = 0; q < AwakeFromLoadQueue::kMaxQueues; ++q)
        for (size_t i = 0; i < byQueue[q].size(); ++i)
            queue.AddInstanceID(byQueue[q][i]);
}

// Must run on the main thread, which alone may change the instance-ID table. All objects are
// registered before the first one is awakened, so awake code can find the others by ID. The
// integration mutex is already free by then, as the extraction released it.
void ThreadedObjectLoader::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ExtractAwakeFromLoadQueue(queue);
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
}

// Sets to 0 the IDs that need no loading and leaves the others in place, so that arrays parallel
// to ids still line up. If 6 is queued, {4, 6, 8} becomes {4, 0, 8}.
void ThreadedObjectLoader::CheckInstanceIDsLoaded(int* ids, size_t count)
{
    {
        IntegrationLock lock(m_Manager);
        dynamic_array<int> queued(kMemTempAlloc);
        queued.reserve(m_ActivationQueue.size());
        m_ActivationQueue.for_each([&](ThreadedAwakeData& entry) { queued.push_back(entry.instanceID); });
        std::sort(queued.begin(), queued.end());
        for (size_t i = 0; i < count; ++i)
            if (std::binary_search(queued.begin(), queued.end(), ids[i]))
                ids[i] = 0;
    }
    // The table is checked after the queue because integration moves objects from the queue to the
    // table. In the opposite order, an object moved between the two checks would be missed by both
    // and loaded twice.
    LockObjectCreation();
    Object::CheckInstanceIDsLoaded(ids, count);
    UnlockObjectCreation();
}

// Reads the listed objects and then whatever they refer to, leaving all of them queued for the
// main thread. IDs that are loaded, unknown or unavailable are skipped without an error.
void ThreadedObjectLoader::LoadObjectsThreaded(const int* ids, size_t count, LoadProgress& progress)
{
    if (count == 0)
        return;
    Mutex::AutoLock lock(m_Manager.GetMutex());
    dynamic_array<int> pending(kMemTempAlloc);
    // Works on a copy, because the check below overwrites entries with 0.
    pending.assign(ids, ids + count);
    CheckInstanceIDsLoaded(pending.data(), count);

    for (size_t i = 0; i < count && !m_Manager.IsAborting(); ++i)
    {
        // Counted before the skips, so that progress also advances for items that need no read.
        progress.BeginProcessItem(1);
        int instanceID = pending[i];
        if (instanceID == 0)
            continue;
        SerializedObjectIdentifier identifier;
        if (!m_Manager.GetRemapperInternal().InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
            continue;
        SerializedFile* file = m_Manager.GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex,
                                                                                   identifier.localIdentifierInFile);
        if (file == nullptr)
            continue;
        Object* object = CreateThreadActivationQueueEntry(*file, identifier, instanceID, true);
        if (object == nullptr)
            continue;
        ReadIntoEntry(*file, identifier, instanceID, *object, true, &progress);
    }
    LoadRemainingPreallocatedObjectsInternal();
}

// Queues a file's objects and their references. A count of -1 means the whole file and ignores
// both arrays; otherwise fileIDs is the input and instanceIDs receives the IDs, with 0 for an
// object that was already loaded or queued unless a remapping range is used. An abort still ends
// in kLoadFileOK, with the objects read so far left in the queue.
int ThreadedObjectLoader::LoadFileCompletelyThreaded(const std::string& path, const int64_t* fileIDs, int* instanceIDs,
                                                     int count, bool preallocate, LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Manager.GetMutex());
    const int fileIndex = m_Manager.InsertPathNameInternal(path, true);
    SerializedFile* file = m_Manager.GetSerializedFileInternal(fileIndex);
    if (file == nullptr)
        return kLoadFileCannotOpen;

    dynamic_array<int64_t> allFileIDs(kMemTempAlloc);
    dynamic_array<int> allInstanceIDs(kMemTempAlloc);
    size_t n;
    if (count == -1)
    {
        file->GetAllFileIDs(allFileIDs);
        n = allFileIDs.size();
        allInstanceIDs.resize_initialized(n, 0);
        fileIDs = allFileIDs.data();
        instanceIDs = allInstanceIDs.data();
        // The number of objects becomes known only here, so the total is raised by this function
        // and not by the caller.
        progress.totalItems += (float)n;
    }
    else
        n = count > 0 && fileIDs != nullptr && instanceIDs != nullptr ? (size_t)count : 0;

    Remapper& remapper = m_Manager.GetRemapperInternal();
    bool rangeOpen = false;
    if (preallocate && n > 0)
    {
        int64_t largest = 0;
        int64_t smallest = fileIDs[0];
        for (size_t i = 0; i < n; ++i)
        {
            largest = std::max(largest, fileIDs[i]);
            smallest = std::min(smallest, fileIDs[i]);
        }
        int first = 0;
        // Refused when an identifier is negative or the range would pass the 32-bit ID space;
        // the IDs then come from the maps like any other file's.
        rangeOpen = remapper.SetupRemappingRange(fileIndex, smallest, largest, first);
        // Inside the range an ID follows from the file ID alone: with first 1000, file ID 3 gets
        // 1006. No map entry is made for each object.
        if (rangeOpen)
            for (size_t i = 0; i < n; ++i)
                instanceIDs[i] = first + 2 * (int32_t)(uint32_t)fileIDs[i];
    }
    ConsecutiveBatch batch;
    dynamic_array<Object*> known(kMemTempAlloc);
    if (!rangeOpen)
    {
        // Stays true only for positive IDs exactly two apart, which the batch arithmetic relies
        // on: 100, 102, 104 qualifies, 100, 104 does not.
        bool consecutive = n > 0;
        for (size_t i = 0; i < n; ++i)
        {
            instanceIDs[i] = remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(fileIndex, fileIDs[i]));
            consecutive = consecutive && instanceIDs[i] > 0 && (i == 0 || instanceIDs[i] - instanceIDs[i - 1] == 2);
        }
        // A file loaded for the first time gets its IDs in one run: its references then need no
        // search in the remapper's reverse index.
        if (consecutive && !remapper.IsRemappingRangeActive())
        {
            // Saved before CheckInstanceIDsLoaded runs, as that may replace the first ID with 0.
            // The generation is likewise read after the last ID was generated, so making these IDs
            // cannot outdate the batch.
            batch.first = instanceIDs[0];
            batch.count = n;
            batch.fileIDs = fileIDs;
            batch.fileIndex = fileIndex;
            batch.generation = remapper.GetMappingGeneration();
        }
        CheckInstanceIDsLoaded(instanceIDs, n);
        if (batch.count != 0)
        {
            // Loaded or queued now: those may be in the instance-ID table later.
            known.resize_uninitialized(n);
            for (size_t i = 0; i < n; ++i)
                known[i] = instanceIDs[i] == 0 ? kSeenBefore : nullptr;
            batch.known = known.data();
            IntegrationLock integration(m_Manager);
            // The starting point for QueuedByBatch: its shortcut works until the count differs
            // from this value.
            batch.erasures = m_ActivationQueue.GetErasureCount();
        }
    }
    // Declared after known, so it is destroyed first and the loader's batch does not outlive the
    // array it points to. With a range open the batch is empty, which also hides an outer load's
    // batch for the duration.
    ScopedBatch scopedBatch(*this, batch);

    {
        // Room for every object of the file at once, so that the queue is not rehashed while it fills.
        IntegrationLock integration(m_Manager);
        m_ActivationQueue.reserve(n);
    }
    // One hold of the integration mutex between two reads both finishes the object just read and
    // queues the next one; the mutex stays free during each read. Progress callbacks see the
    // queue after each object's own read, so with callbacks every step takes its own hold.
    const bool shareHolds = progress.callbacks.empty();
    // Holds at most one object, the last one read, until the next hold of the mutex or the call
    // after the loop completes it.
    PendingPostRead pending;
    for (size_t i = 0; i < n && !m_Manager.IsAborting(); ++i)
    {
        progress.BeginProcessItem(1);
        if (instanceIDs[i] == 0)
            continue;
        SerializedObjectIdentifier identifier(fileIndex, fileIDs[i]);
        if (!file->IsAvailable(fileIDs[i]))
            continue;
        EntryHint hint;
        Object* object;
        if (shareHolds)
        {
            IntegrationLock integration(m_Manager);
            if (pending.active)
            {
                // The previous object is finished before the next entry is made, so the main
                // thread can integrate it once this hold ends.
                pending.active = false;
                PostReadActivationQueueLocked(pending.instanceID, pending.typeTree, pending.typeTreeChanged,
                                              &pending.hint);
            }
            object = CreateThreadActivationQueueEntryLocked(*file, identifier, instanceIDs[i], true, &hint);
        }
        else
            object = CreateThreadActivationQueueEntry(*file, identifier, instanceIDs[i], true, &hint);
        if (object == nullptr)
            continue;
        ReadIntoEntry(*file, identifier, instanceIDs[i], *object, !rangeOpen, &progress, &hint,
                      shareHolds ? &pending : nullptr);
    }
    // The last object read has no successor to finish it, and an abort or skipped items can end
    // the loop in the same state. Without this call it would never become readComplete, and
    // integration by ID would refuse it.
    if (pending.active)
        PostReadActivationQueue(pending.instanceID, pending.typeTree, pending.typeTreeChanged, &pending.hint);
    LoadRemainingPreallocatedObjectsInternal();
    // The range stays open until the shells are read, because their IDs are turned back into file
    // IDs through the remapper.
    if (rangeOpen)
        remapper.ClearRemappingRange();
    return kLoadFileOK;
}

// Loads a whole file and integrates it in one call, so it belongs on the main thread. The queue is
// integrated even when the file cannot be opened, which also takes in objects left by earlier
// loads.
int ThreadedObjectLoader::LoadFileCompletely(const std::string& path)
{
    Mutex::AutoLock lock(m_Manager.GetMutex());
    LoadProgress progress;
    int result = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress);
    IntegrateAllThreadedObjects();
    return result;
}

// Reads the stored data over the existing object, so its address and ID stay the same and
// references to it remain correct. An object without a stored identifier, or one its file does not
// offer, is logged and left untouched.
bool ThreadedObjectLoader::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Manager.GetMutex());
    const int instanceID = object.GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Manager.GetRemapperInternal().InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        LogLoadingError("Trying to reload asset from disk that is not stored on disk", instanceID);
        return false;
    }
    SerializedFile* file =
        m_Manager.GetSerializedFileInternalIfObjectAvailable(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr)
    {
        LogLoadingError("Trying to reload asset but can't find object on disk", instanceID);
        return false;
    }
    const TypeTree* typeTree = nullptr;
    bool typeTreeChanged = false;
    m_Manager.SetActiveNameSpace(identifier.serializedFileIndex, kLoadingNameSpace);
    file->ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, true, &typeTree, &typeTreeChanged,
                     object);
    object.AwakeFromLoadThreaded();
    m_Manager.ClearActiveNameSpace(kLoadingNameSpace);
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(object, 3);
    // The object itself does not pass through the queue, but reading it may have queued shells for
    // its references; these are loaded and integrated here.
    LoadAndIntegrateAllPreallocatedObjects();
    return true;
}
