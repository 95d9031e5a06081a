#pragma once
// Unloading of unused assets: a mark-and-sweep over every loaded object. Roots are the scene's
// components, the global managers, objects flagged never to unload, what subsystems register in
// GlobalCallbacks::collectAssetRoots and, when asked, what managed code still references.
// Marking follows references through each object's serialization; the unreached objects go to
// the batch delete.
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

class Object;

struct ObjectState
{
    enum : uint32_t
    {
        kClassIDMask = 0x1FFFFFFFu,
        kMarked = 1u << 29,
        kPersistent = 1u << 30,
        kNeverUnload = 1u << 31
    };
    Object* object;
    uint32_t bits;

    int GetClassID() const { return (int)(bits & kClassIDMask); }
    bool IsMarked() const { return (bits & kMarked) != 0; }
    bool IsPersistent() const { return (bits & kPersistent) != 0; }
    bool IsNeverUnload() const { return (bits & kNeverUnload) != 0; }
};

// Instance ID -> index into the collector's objects: open addressing over a power-of-two table,
// -1 marks an empty bucket. Filled once per collection, never erased from.
class InstanceIDIndexMap
{
public:
    enum { kEmptyKey = -1, kDeletedKey = -2 };
    InstanceIDIndexMap();
    ~InstanceIDIndexMap();
    // Room for at least `count` entries at no more than half load.
    void Reserve(size_t count);
    void Insert(int instanceID, int index);
    // -1 when absent.
    int Find(int instanceID) const;

private:
    struct Bucket
    {
        int32_t key;
        int32_t value;
    };
    InstanceIDIndexMap(const InstanceIDIndexMap&) = delete;
    InstanceIDIndexMap& operator=(const InstanceIDIndexMap&) = delete;
    Bucket* m_Buckets;
    size_t m_Mask;
};

struct GarbageCollectorState
{
    GarbageCollectorState();
    dynamic_array<ObjectState> objects;
    dynamic_array<uint32_t> roots;
    std::atomic<int32_t> rootCounter;
    InstanceIDIndexMap indexMap;
    bool includeScriptingReferences;
};

struct GarbageCollectorThreadState;

// The marking pass's reference callback: marks what it is shown and keeps every ID unchanged.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorThreadState& state) : m_State(&state) {}
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override;

private:
    GarbageCollectorThreadState* m_State;
};

struct GarbageCollectorThreadState
{
    explicit GarbageCollectorThreadState(GarbageCollectorState& shared);

    void* scriptingLiveness;
    GarbageCollectorState& shared;
    dynamic_array<uint32_t> stack;
    int32_t processedRoots;
    float markTime;
    RemapPPtrTransfer transfer;
    GenericSlowGarbageCollector collector;
};

// One complete collection; prints the "Unloading N unused Assets..." summary.
void GarbageCollectSharedAssets(bool includeScriptingReferences);

// 0, unknown and already marked IDs do nothing; otherwise the object is marked and, unless of a
// class that holds no references, queued for scanning (shared roots / the thread's stack).
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state);
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state);
void MarkObjectAsRoot(Object& object, GarbageCollectorThreadState& state);
void MarkObjectAsRoot(Object* object, GarbageCollectorThreadState& state);
// Scans the object at `index` of the shared objects for references.
void MarkDependencies(GarbageCollectorThreadState& state, uint32_t index);
bool IsGarbageCollectorLeafClass(int classID);

// Reference statistics need the memory profiler, which this player does not have.
void CalculateAllObjectReferences();

// What the collection needs from the scripting runtime; unset, scripting references are not
// followed (managed code then keeps nothing alive) and script objects get no unload notice.
struct GarbageCollectorScriptingFunctions
{
    // Marks every engine object reachable from managed static fields.
    void (*markFromStatics)(GarbageCollectorThreadState& state);
    // Marks what a script component keeps alive: its script, its managed object, its coroutines.
    void (*markScriptComponent)(Object& script, GarbageCollectorThreadState& state);
    void (*willUnloadScriptableObject)(Object& script);
    // Around the marking: the walk of managed objects that the two markers above share (kept in
    // the thread state's scriptingLiveness), so each managed object is visited once per collection.
    void (*beginLiveness)(GarbageCollectorThreadState& state);
    void (*endLiveness)(GarbageCollectorThreadState& state);
};
void SetGarbageCollectorScriptingFunctions(const GarbageCollectorScriptingFunctions* functions);
const GarbageCollectorScriptingFunctions* GetGarbageCollectorScriptingFunctions();

// Objects still needed by pending asset-bundle loads; appended to `out`. Unset: none.
typedef void (*CollectPreloadObjectsFunction)(dynamic_array<int>& out);
void SetCollectPreloadObjectsFunction(CollectPreloadObjectsFunction function);
CollectPreloadObjectsFunction GetCollectPreloadObjectsFunction();

// The marking the collector gives components and game objects (SetMarkInstanceIDAsRootFunction).
typedef void (*MarkInstanceIDAsRootFunction)(int instanceID, GarbageCollectorThreadState& state);
MarkInstanceIDAsRootFunction GetGarbageCollectorMarkRootFunction();
