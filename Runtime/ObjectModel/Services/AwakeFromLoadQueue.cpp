#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"

#include <algorithm>
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

namespace
{
const SerializationSafeCheckFunctions* gSafeCheck = nullptr;

int NoExecutionOrder(Object&)
{
    return 0;
}
ScriptExecutionOrderFunction gExecutionOrder = &NoExecutionOrder;

int ExecutionOrderOf(const AwakeFromLoadQueue::Item& item)
{
    Object* object = Object::IDToPointer(item.reference.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom(kClassID_DavaVurudirov))
        return 0;
    return gExecutionOrder(*object);
}

bool SortItemByInstanceID(const AwakeFromLoadQueue::Item& a, const AwakeFromLoadQueue::Item& b)
{
    return a.reference.GetInstanceID() < b.reference.GetInstanceID();
}

// Resolves through the reference rather than the stored pointer: an earlier hook may have
// destroyed the object.
Object* Resolve(const AwakeFromLoadQueue::Item& item)
{
    return item.reference;
}
}

void SetSerializationSafeCheckFunctions(const SerializationSafeCheckFunctions* functions)
{
    gSafeCheck = functions;
}

const SerializationSafeCheckFunctions* GetSerializationSafeCheckFunctions()
{
    return gSafeCheck;
}

ScopedDisableSerializationSafeCheck::ScopedDisableSerializationSafeCheck() : m_Saved(nullptr)
{
    if (gSafeCheck != nullptr)
    {
        m_Saved = gSafeCheck->getCurrent();
        gSafeCheck->setCurrent(nullptr);
    }
}

ScopedDisableSerializationSafeCheck::~ScopedDisableSerializationSafeCheck()
{
    if (gSafeCheck != nullptr)
        gSafeCheck->setCurrent(m_Saved);
}

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function)
{
    gExecutionOrder = function != nullptr ? function : &NoExecutionOrder;
}

ScriptExecutionOrderFunction GetScriptExecutionOrderFunction()
{
    return gExecutionOrder != &NoExecutionOrder ? gExecutionOrder : nullptr;
}

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelIdentifier label) : m_RegisteredAtRemovals(0)
{
    for (int i = 0; i < kMaxQueues; ++i)
        m_ItemArrays[i].set_memory_label(label);
}

int AwakeFromLoadQueue::DetermineQueueIndex(int classID)
{
    if (classID == kClassID_RectTransform || classID == kClassID_Transform)
        return 2;
    if (classID == kClassID_DavaVurudirov)
        return 13;
    if (classID == kClassID_GameObject)
        return 1;
    if (classID == kClassID_TerrainData)
        return 6;
    if (classID == kClassID_Animator)
        return 12;
    if (classID == kClassID_Rigidbody2D || classID == kClassID_Rigidbody)
        return 9;
    if (IsDerivedFromImpl::IsDerivedFrom(classID, kClassID_Collider2D))
        return 10;
    if (classID == kClassID_Canvas)
        return 8;
    if (IsDerivedFromImpl::IsDerivedFrom(classID, kClassID_Component))
        return 11;
    if (IsDerivedFromImpl::IsDerivedFrom(classID, kClassID_GameManager))
        return 0;
    if (classID == kClassID_Material)
        return 5;
    if (classID == kClassID_Shader)
        return 4;
    if (IsDerivedFromImpl::IsDerivedFrom(classID, kClassID_Texture))
        return 3;
    return 7;
}

void AwakeFromLoadQueue::Add(Object& object, const TypeTree*, bool, AwakeFromLoadMode)
{
    Item item;
    item.object = &object;
    item.reference = PPtr<Object>(object.GetInstanceID());
    item.classID = object.GetClassID();
    item.registered = false;
    m_ItemArrays[DetermineQueueIndex(item.classID)].push_back(item);
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    for (int i = 1; i < kMaxQueues; ++i)
        m_ItemArrays[i].reserve(count);
}

void AwakeFromLoadQueue::Clear()
{
    for (int i = 0; i < kMaxQueues; ++i)
        ClearQueue(i);
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    for (int i = 0; i < kMaxQueues; ++i)
        if (!m_ItemArrays[i].empty())
            return false;
    return true;
}

bool AwakeFromLoadQueue::IsInQueue(Object& object) const
{
    const dynamic_array<Item>& queue = m_ItemArrays[DetermineQueueIndex(object.GetClassID())];
    int id = object.GetInstanceID();
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].reference.GetInstanceID() == id)
            return true;
    return false;
}

void AwakeFromLoadQueue::ExtractAllObjects(dynamic_array<PPtr<Object> >& out) const
{
    for (int q = 0; q < kMaxQueues; ++q)
        for (size_t i = 0; i < m_ItemArrays[q].size(); ++i)
            out.push_back(m_ItemArrays[q][i].reference);
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    LockObjectCreation();
    size_t count = 0;
    for (int q = 0; q < kMaxQueues; ++q)
        count += m_ItemArrays[q].size();
    Object::ReserveInstanceIDsNoLock(count);
    // The buckets of a batch lie far apart, and so do the objects: each is fetched a few
    // registrations ahead.
    const size_t kAhead = 8;
    for (int q = 0; q < kMaxQueues; ++q)
    {
        dynamic_array<Item>& items = m_ItemArrays[q];
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (i + kAhead < items.size())
            {
                Object::PrefetchInstanceID(items[i + kAhead].reference.GetInstanceID());
                __builtin_prefetch(items[i + kAhead].object);
            }
            Item& item = items[i];
            item.registered = Object::RegisterInstanceIDNoLock(item.object) &&
                              item.object->GetInstanceID() == item.reference.GetInstanceID();
        }
    }
    // Read under the creation lock, after the last registration: an object destroyed from here on
    // moves the count, and the awake calls then resolve through the table again.
    m_RegisteredAtRemovals = InstanceIdToObjectPtrHashMap::RemovalCount();
    UnlockObjectCreation();
}

void AwakeFromLoadQueue::InvokeAwakeFromLoad(int index, AwakeFromLoadMode mode)
{
    ScopedDisableSerializationSafeCheck scope;
    dynamic_array<Item>& queue = m_ItemArrays[index];
    const size_t kAhead = 4;
    for (size_t i = 0; i < queue.size(); ++i)
    {
        if (i + kAhead < queue.size())
        {
            // While nothing was destroyed since registration the stored pointer is the answer
            // the table would give; the look-up is then skipped.
            if (Object* ahead = KnownObject(queue[i + kAhead]))
            {
                // An awake hook reads past the object's first line (a game object's component
                // list, a transform's links).
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
            }
            else
                Object::PrefetchInstanceID(queue[i + kAhead].reference.GetInstanceID());
        }
        Object* object = KnownObject(queue[i]);
        if (object == nullptr)
            object = Resolve(queue[i]);
        if (object != nullptr)
            object->AwakeFromLoad(mode);
    }
}

void AwakeFromLoadQueue::InvokeCheckConsistency(int index)
{
    ScopedDisableSerializationSafeCheck scope;
    dynamic_array<Item>& queue = m_ItemArrays[index];
    for (size_t i = 0; i < queue.size(); ++i)
    {
        if (i + 2 < queue.size())
            Object::PrefetchInstanceID(queue[i + 2].reference.GetInstanceID());
        Object* object = Resolve(queue[i]);
        if (object != nullptr)
            object->CheckConsistency();
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    for (int i = 0; i < kMaxQueues; ++i)
        PersistentManagerAwakeFromLoad(i, 3);
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(int index, AwakeFromLoadMode mode)
{
    dynamic_array<Item>& queue = m_ItemArrays[index];
    // A file's objects mostly arrive in instance-ID order already.
    const auto byInstanceID = [](const Item& a, const Item& b) { return SortItemByInstanceID(a, b); };
    if (!std::is_sorted(queue.begin(), queue.end(), byInstanceID))
        std::sort(queue.begin(), queue.end(), byInstanceID);
    InvokeAwakeFromLoad(index, mode);
}

bool AwakeFromLoadQueue::SortBehaviourByExecutionOrderAndReverseInstanceID(const Item& a, const Item& b)
{
    int orderA = ExecutionOrderOf(a);
    int orderB = ExecutionOrderOf(b);
    if (orderA != orderB)
        return orderA < orderB;
    return a.reference.GetInstanceID() > b.reference.GetInstanceID();
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode, bool checkConsistency)
{
    if (checkConsistency)
    {
        InvokeCheckConsistency(1);
        InvokeCheckConsistency(2);
    }
    for (int i = 0; i < kMaxQueues; ++i)
    {
        if (i == kScriptQueue)
        {
            dynamic_array<Item>& scripts = m_ItemArrays[kScriptQueue];
            std::sort(scripts.begin(), scripts.end(), &SortBehaviourByExecutionOrderAndReverseInstanceID);
        }
        if (checkConsistency && i != 1 && i != 2)
            InvokeCheckConsistency(i);
        InvokeAwakeFromLoad(i, mode);
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(Object& object, AwakeFromLoadMode mode)
{
    ScopedDisableSerializationSafeCheck scope;
    object.AwakeFromLoad(mode);
}
