#pragma once
// Turns stored objects into live ones for the persistent manager. Objects read on demand or on
// the loading thread first go into the activation queue: fully read, but neither registered in
// the instance-ID table nor awoken. Integration, on the main thread only, registers them and runs
// AwakeFromLoad. Keeping the loading thread's objects out of the instance-ID table until then
// is what lets the main thread read that table without the creation lock.
//
// Locks, outermost first: the persistent-manager mutex (held for a whole threaded list or file),
// the integration mutex (every change of the activation queue, object production and
// AwakeFromLoadThreaded), the object-creation lock (instance-ID table lookups and registration).
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

class AwakeFromLoadQueue;
class TimeSliceAwakeFromLoadQueue;
class TypeTree;
struct LoadProgress;

struct ThreadedAwakeData
{
    int32_t instanceID;
    const TypeTree* typeTree; // not owned; null until read
    Object* object;           // never null in a stored entry
    bool typeTreeChanged;
    bool readComplete;        // read, and AwakeFromLoadThreaded has run
    bool loadStarted;         // false for a shell made only because something referenced it
};

// The activation queue: the entries in one dense array and a chained index over it keyed by
// instance ID. A level of many objects costs no heap call per entry. The bucket of an ID is its
// ID halved (modulo the bucket count): a load produces and looks up a file's IDs more or less in
// order, so neighbouring look-ups touch neighbouring buckets. The memory goes back whenever the
// queue empties. An entry's address is valid only until the next insertion or erasure.
class ActivationQueueMap
{
public:
    ActivationQueueMap();
    ~ActivationQueueMap();

    size_t size() const { return m_Entries.size(); }
    // The entries, densely; valid until the next insertion or erasure.
    ThreadedAwakeData* data() { return m_Entries.data(); }
    bool empty() const { return m_Entries.empty(); }
    ThreadedAwakeData* find(int instanceID);
    // The ID must be absent (checked by find first).
    void insert(const ThreadedAwakeData& data);
    void erase(ThreadedAwakeData& entry);
    // Room for count more entries without growing on the way.
    void reserve(size_t count);
    // Empties the queue and gives its memory back.
    void clear();

    // Entries move only when one is erased or the queue is cleared; while the erasure count stays,
    // an entry keeps its index (inserting appends).
    // Read without the integration mutex by the loading thread's batch (see ConsecutiveBatch):
    // every removal counts itself before it changes anything.
    uint32_t GetErasureCount() const { return m_Erasures.load(std::memory_order_seq_cst); }
    size_t IndexOf(const ThreadedAwakeData& entry) const { return (size_t)(&entry - m_Entries.data()); }
    // The entry at index when it is still that ID's, else null.
    ThreadedAwakeData* AtIfStill(size_t index, int instanceID)
    {
        return index < m_Entries.size() && m_Entries[index].instanceID == instanceID ? &m_Entries[index] : nullptr;
    }

    // Visits the entries; f must not insert or erase.
    template<class F>
    void for_each(F f)
    {
        for (size_t i = 0; i < m_Entries.size(); ++i)
            f(m_Entries[i]);
    }

private:
    enum : uint32_t { kNoEntry = 0xFFFFFFFFu, kMinBuckets = 64 };
    ActivationQueueMap(const ActivationQueueMap&) = delete;
    ActivationQueueMap& operator=(const ActivationQueueMap&) = delete;
    size_t BucketOf(int instanceID) const { return ((uint32_t)instanceID >> 1) & m_Mask; }
    // The link (bucket head or next field) that holds index.
    uint32_t* FindLink(int instanceID, uint32_t index);
    void Rebucket(size_t bucketCount);

    dynamic_array<ThreadedAwakeData> m_Entries;
    dynamic_array<uint32_t> m_Next; // per entry: the next entry of its bucket
    uint32_t* m_Heads;
    size_t m_Mask;
    std::atomic<uint32_t> m_Erasures;
};

class ThreadedObjectLoader : public PersistentObjectLoader
{
public:
    enum
    {
        kLoadFileOK = 0,
        kLoadFileCannotOpen = 1
    };

    // Installs itself as the manager's loader (and as GetThreadedObjectLoader()) until destroyed.
    explicit ThreadedObjectLoader(PersistentManager& manager);
    ~ThreadedObjectLoader() override;

    PersistentManager& GetManager() { return m_Manager; }

    // On demand, main thread: the object, read and awoken, or null.
    Object* ReadObject(int instanceID) override;
    Object* GetPartiallyLoadedObject(int instanceID) override;
    Object* PreallocateObjectThreaded(int instanceID) override;
    bool ReloadFromDisk(Object& object);

    Object* ReadObjectThreaded(int instanceID);
    Object* GetFromActivationQueue(int instanceID);
    bool HasThreadedObjectsToIntegrate() const { return m_QueuedCount.load(std::memory_order_acquire) != 0; }
    bool HasPreallocatedObjects();
    size_t GetActivationQueueSize() const { return m_QueuedCount.load(std::memory_order_acquire); }

    void CheckInstanceIDsLoaded(int* ids, size_t count);
    void LoadObjectsThreaded(const int* ids, size_t count, LoadProgress& progress);
    // count -1 loads every object of the file (fileIDs and instanceIDs are then ignored);
    // otherwise instanceIDs receives the ID given to each listed local identifier.
    int LoadFileCompletelyThreaded(const std::string& path, const int64_t* fileIDs, int* instanceIDs, int count,
                                   bool preallocate, LoadProgress& progress);
    int LoadFileCompletely(const std::string& path);

    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    void ExtractAwakeFromLoadQueue(const int* ids, size_t count, AwakeFromLoadQueue& queue);
    // Queues every activation-queue entry's ID, in class-queue order; the entries stay.
    void ExtractTimeSliceAwakeFromLoadQueue(TimeSliceAwakeFromLoadQueue& queue);
    void IntegrateAllThreadedObjects();
    // The caller holds the integration mutex; it is always released.
    Object* IntegrateObjectAndUnlockIntegrationMutexInternal(int instanceID);
    void LoadAndIntegrateAllPreallocatedObjects();

private:
    ThreadedObjectLoader(const ThreadedObjectLoader&) = delete;
    ThreadedObjectLoader& operator=(const ThreadedObjectLoader&) = delete;

    typedef ActivationQueueMap ActivationQueue;

    // Where an entry was found or made, so that finishing its read need not search again.
    struct EntryHint
    {
        size_t index = ~(size_t)0;
        uint32_t erasures = 0;
    };
    // The objects of the file being loaded whole, when their IDs were handed out consecutively:
    // an ID's identifier is then found by arithmetic. Valid while the remapper's generation stays.
    struct ConsecutiveBatch
    {
        int first = 0;
        size_t count = 0;
        const int64_t* fileIDs = nullptr;
        int fileIndex = -1;
        uint32_t generation = 0;
        // Per object of the batch, what the load knows of its ID without asking the queue or the
        // instance-ID table (null array: nothing, always ask them). An ID enters that table only
        // from the activation queue, and only a holder of the persistent-manager mutex adds to the
        // queue; so an ID neither loaded nor queued when the batch began, and not queued since, is
        // in neither (slot null). kSeenBefore: it may be in either. Any other slot: the object the
        // batch itself queued under that ID, still queued while the queue's erasure count is the
        // one the batch began with (entries leave the queue only by a counted removal).
        Object** known = nullptr;
        uint32_t erasures = 0;
    };
    // Finishing an object's read, kept until the next lock of the integration mutex.
    struct PendingPostRead
    {
        bool active = false;
        int instanceID = 0;
        const TypeTree* typeTree = nullptr;
        bool typeTreeChanged = false;
        EntryHint hint;
    };
    class ScopedBatch;

    // The identifier of a persistent ID (the remapper's answer); false when not persistent.
    bool IdentifierOf(int instanceID, SerializedObjectIdentifier& out) const;

    // The entry's object (the entry itself may move when the queue grows).
    Object* CreateThreadActivationQueueEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                             int instanceID, bool loadStarted, EntryHint* hint = nullptr);
    // The same with the integration mutex held by the caller.
    Object* CreateThreadActivationQueueEntryLocked(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                   int instanceID, bool loadStarted, EntryHint* hint);
    // Produces the object and queues it; the ID is known to be absent (integration mutex held).
    Object* InsertNewActivationQueueEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                          int instanceID, bool loadStarted, EntryHint* hint = nullptr);
    Object* ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID);
    void PostReadActivationQueue(int instanceID, const TypeTree* typeTree, bool typeTreeChanged,
                                 const EntryHint* hint = nullptr);
    // The same with the integration mutex held by the caller.
    void PostReadActivationQueueLocked(int instanceID, const TypeTree* typeTree, bool typeTreeChanged,
                                       const EntryHint* hint);
    // With deferred set, finishing the read is left to the caller's next hold of the integration
    // mutex (the object's entry stays not read until then).
    void ReadIntoEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID, Object& object,
                       bool persistent, LoadProgress* progress, const EntryHint* hint = nullptr,
                       PendingPostRead* deferred = nullptr);
    // The batch's slot for instanceID (see ConsecutiveBatch), or null when it has none.
    Object** BatchSlot(int instanceID) const;
    // Whether instanceID may be registered in the instance-ID table.
    bool MayBeInInstanceIDTable(int instanceID) const;
    // The object this batch queued under instanceID when it is certainly still queued, else null.
    Object* QueuedByBatch(int instanceID) const;
    // Notes that a batch ID has been queued (integration mutex held).
    void NoteQueuedInBatch(int instanceID, Object* object);
    void LoadRemainingPreallocatedObjectsInternal();
    void EraseEntry(ThreadedAwakeData& entry);
    // The count read without the lock is a hint: a release store (no full barrier per object) is
    // enough, since a reader that acts on it takes the integration mutex.
    void StoreQueuedCount() { m_QueuedCount.store(m_ActivationQueue.size(), std::memory_order_release); }

    PersistentManager& m_Manager;
    ActivationQueue m_ActivationQueue;
    std::atomic<size_t> m_QueuedCount;
    // Entries with loadStarted false, so that finding none needs no walk over the queue (under
    // the integration mutex, like the queue).
    size_t m_ShellCount;
    // Under the persistent-manager mutex, like the load that sets it.
    ConsecutiveBatch m_Batch;
};

// The installed loader, or null.
ThreadedObjectLoader* GetThreadedObjectLoader();
// Start-up and shut-down: installs a loader on the persistent manager (after it is created) and
// destroys it again (before the manager goes).
void InitThreadedObjectLoader();
void CleanupThreadedObjectLoader();
