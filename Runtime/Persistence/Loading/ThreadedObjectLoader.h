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
#include <new>
#include <string>
#include <unordered_map>

#include "Runtime/Foundation/Memory/MemoryPool.h"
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

// The activation queue's nodes come from a pool that the loader empties whenever the queue is
// empty, so that a level of many objects costs no general-heap call per entry. Only single nodes
// (larger than a pointer) come from the pool; bucket arrays go to the general heap.
template<class T>
class ActivationQueueNodeAllocator
{
public:
    typedef T value_type;
    explicit ActivationQueueNodeAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U>
    ActivationQueueNodeAllocator(const ActivationQueueNodeAllocator<U>& other) : m_Pool(other.m_Pool)
    {
    }
    static bool FromPool(MemoryPool* pool, size_t n)
    {
        return n == 1 && sizeof(T) > sizeof(void*) && sizeof(T) <= pool->GetElementSize();
    }
    T* allocate(size_t n)
    {
        if (!FromPool(m_Pool, n))
            return static_cast<T*>(::operator new(n * sizeof(T)));
        void* node = m_Pool->Allocate();
        if (node == nullptr)
            throw std::bad_alloc(); // as the general heap's operator new
        return static_cast<T*>(node);
    }
    void deallocate(T* p, size_t n)
    {
        if (FromPool(m_Pool, n))
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }
    template<class U>
    bool operator==(const ActivationQueueNodeAllocator<U>& o) const { return m_Pool == o.m_Pool; }
    template<class U>
    bool operator!=(const ActivationQueueNodeAllocator<U>& o) const { return m_Pool != o.m_Pool; }

    MemoryPool* m_Pool;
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
    bool HasThreadedObjectsToIntegrate() const { return m_QueuedCount.load() != 0; }
    bool HasPreallocatedObjects();
    size_t GetActivationQueueSize() const { return m_QueuedCount.load(); }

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

    typedef std::unordered_map<int, ThreadedAwakeData, std::hash<int>, std::equal_to<int>,
                               ActivationQueueNodeAllocator<std::pair<const int, ThreadedAwakeData> > >
        ActivationQueue;

    ThreadedAwakeData* CreateThreadActivationQueueEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                        int instanceID, bool loadStarted);
    Object* ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier, int instanceID);
    void PostReadActivationQueue(int instanceID, const TypeTree* typeTree, bool typeTreeChanged);
    void ReadIntoEntry(SerializedFile& file, const SerializedObjectIdentifier& identifier, ThreadedAwakeData& entry,
                       bool persistent, LoadProgress* progress);
    void LoadRemainingPreallocatedObjectsInternal();
    void EraseEntry(ActivationQueue::iterator it);
    // Gives the node pool's memory back once the queue holds nothing (integration mutex held).
    void ReleaseQueueMemoryIfEmpty();

    PersistentManager& m_Manager;
    MemoryPool m_QueueNodePool;
    ActivationQueue m_ActivationQueue;
    std::atomic<size_t> m_QueuedCount;
    // Entries with loadStarted false, so that finding none needs no walk over the queue (under
    // the integration mutex, like the queue).
    size_t m_ShellCount;
};

// The installed loader, or null.
ThreadedObjectLoader* GetThreadedObjectLoader();
// Start-up and shut-down: installs a loader on the persistent manager (after it is created) and
// destroys it again (before the manager goes).
void InitThreadedObjectLoader();
void CleanupThreadedObjectLoader();
