#pragma once
// Runs AwakeFromLoad over a group of freshly read, cloned or activated objects in class order:
// managers, game objects, transforms, assets, then components, with scripts last in their
// execution order. Also registers a whole batch in the instance-ID table under one lock.
#include <stdint.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class TypeTree;

// The scripting runtime's record of the behaviour being deserialized: awake hooks run with it
// cleared so that script code may call engine functions the safety check would refuse.
struct SerializationSafeCheckFunctions
{
    void* (*getCurrent)();
    void (*setCurrent)(void* behaviour);
};
void SetSerializationSafeCheckFunctions(const SerializationSafeCheckFunctions* functions);
const SerializationSafeCheckFunctions* GetSerializationSafeCheckFunctions();

class ScopedDisableSerializationSafeCheck
{
public:
    ScopedDisableSerializationSafeCheck();
    ~ScopedDisableSerializationSafeCheck();

private:
    void* m_Saved;
};

// The execution order of a script component's script, supplied by the scripting runtime; 0 for
// everything until one is installed.
typedef int (*ScriptExecutionOrderFunction)(Object& scriptComponent);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);
// Null while none is installed.
ScriptExecutionOrderFunction GetScriptExecutionOrderFunction();

class AwakeFromLoadQueue
{
public:
    enum { kMaxQueues = 14, kScriptQueue = 13 };

    // Two words, so that a level's items fill as few fresh pages as they can. A cached class ID
    // has 11 bits.
    struct Item
    {
        Object* object;
        PPtr<Object> reference;
        int32_t classID : 31;
        // Set by RegisterObjectInstanceIDs when the table mapped the reference to object.
        bool registered : 1;
    };

    explicit AwakeFromLoadQueue(MemLabelIdentifier label);

    static int DetermineQueueIndex(int classID);

    void Add(Object& object, const TypeTree* typeTree = nullptr, bool flag = false, AwakeFromLoadMode mode = 0);
    void Reserve(size_t count);
    void ClearQueue(int index) { m_ItemArrays[index].clear(); }
    void Clear();
    bool IsInQueue(Object& object) const;
    bool IsEmpty() const;
    const dynamic_array<Item>& GetQueue(int index) const { return m_ItemArrays[index]; }

    void ExtractAllObjects(dynamic_array<PPtr<Object> >& out) const;
    void RegisterObjectInstanceIDs();

    // The order for objects read from files: every queue sorted by ascending instance ID.
    void PersistentManagerAwakeFromLoad();
    void PersistentManagerAwakeFromLoad(int index, AwakeFromLoadMode mode);
    // The order for activation and cloning: queues as added, scripts by execution order.
    void AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency);
    static void PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode);

    static bool SortBehaviourByExecutionOrderAndReverseInstanceID(const Item& a, const Item& b);

private:
    void InvokeAwakeFromLoad(int index, AwakeFromLoadMode mode);
    void InvokeCheckConsistency(int index);

    // The item's object when the table provably still maps its reference to it, else null
    // (the reference must then be resolved through the table).
    Object* KnownObject(const Item& item) const
    {
        return item.registered && InstanceIdToObjectPtrHashMap::RemovalCount() == m_RegisteredAtRemovals ? item.object
                                                                                                 : nullptr;
    }

    // Adds to a queue that has no room left; an empty one first takes the room Reserve asked for.
    void AddToQueue(int index, const Item& item);

    dynamic_array<Item> m_ItemArrays[kMaxQueues];
    // What Reserve asked for: the room each queue takes when its first item comes, so that the
    // queues a batch leaves empty allocate nothing.
    size_t m_ReservedCount;
    // InstanceIdToObjectPtrHashMap::RemovalCount() when the items were last registered.
    uint64_t m_RegisteredAtRemovals;
};
