#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"

#include <algorithm>
#include <typeinfo>

#include "Runtime/Foundation/Utilities/Prefetch.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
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

// The object as a game object when it is one: the look-ahead reads a game object's component
// list, and a class ID alone does not prove the object's type.
const GameObject* AsGameObject(const Object* object)
{
    return object != nullptr && typeid(*object) == typeid(GameObject) ? static_cast<const GameObject*>(object) : nullptr;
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

static_assert(sizeof(AwakeFromLoadQueue::Item) <= 2 * sizeof(void*) || sizeof(void*) < 8,
              "an awake item is two words on a 64-bit build");

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelIdentifier label) : m_ReservedCount(0), m_RegisteredAtRemovals(0)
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
    // An object queued before it is registered has no cached class yet; its queue is its class's.
    if (object.GetClassID() == 0)
        Object::CalculateCachedClassID(&object);
    item.classID = object.GetClassID();
    item.registered = false;
    const int index = DetermineQueueIndex(item.classID);
    dynamic_array<Item>& queue = m_ItemArrays[index];
    if (queue.size() < queue.capacity())
        queue.push_back(item);
    else
        AddToQueue(index, item);
}

void AwakeFromLoadQueue::AddToQueue(int index, const Item& item)
{
    dynamic_array<Item>& queue = m_ItemArrays[index];
    if (index != 0 && queue.empty() && m_ReservedCount > queue.capacity())
        queue.reserve(m_ReservedCount);
    queue.push_back(item);
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    // Every queue but the managers' could take the whole batch; a queue that already holds items
    // gets its room now, the others when their first item comes.
    m_ReservedCount = std::max(m_ReservedCount, count);
    for (int i = 1; i < kMaxQueues; ++i)
        if (!m_ItemArrays[i].empty())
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

namespace
{
// Walks the items of all queues in queue order, the way the loops below go through them, so that
// a look-ahead runs on across queue boundaries.
class QueueCursor
{
public:
    QueueCursor(dynamic_array<AwakeFromLoadQueue::Item>* queues, int queueCount)
        : m_Queues(queues), m_QueueCount(queueCount), m_Queue(0), m_Index(0)
    {
    }
    AwakeFromLoadQueue::Item* Next()
    {
        while (m_Queue < m_QueueCount && m_Index >= m_Queues[m_Queue].size())
        {
            ++m_Queue;
            m_Index = 0;
        }
        return m_Queue < m_QueueCount ? &m_Queues[m_Queue][m_Index++] : nullptr;
    }

private:
    dynamic_array<AwakeFromLoadQueue::Item>* m_Queues;
    int m_QueueCount;
    int m_Queue;
    size_t m_Index;
};
} // namespace

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    LockObjectCreation();
    size_t count = 0;
    for (int q = 0; q < kMaxQueues; ++q)
        count += m_ItemArrays[q].size();
    Object::ReserveInstanceIDsNoLock(count);
    // The buckets of a batch lie far apart, and so do the objects: a bucket is fetched a long way
    // ahead, as a registration is short next to a miss, and the object (whose ID the bucket
    // needs) a little less far. The look-ahead runs across queues.
    const size_t kBucketAhead = 24;
    const size_t kObjectAhead = 12;
    QueueCursor bucketAhead(m_ItemArrays, kMaxQueues);
    QueueCursor objectAhead(m_ItemArrays, kMaxQueues);
    for (size_t n = 0; n < kBucketAhead; ++n)
        if (Item* ahead = bucketAhead.Next())
        {
            Object::PrefetchInstanceID(ahead->reference.GetInstanceID());
            if (n < kObjectAhead)
                __builtin_prefetch(objectAhead.Next()->object);
        }
    for (int q = 0; q < kMaxQueues; ++q)
    {
        dynamic_array<Item>& items = m_ItemArrays[q];
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (Item* ahead = bucketAhead.Next())
                Object::PrefetchInstanceID(ahead->reference.GetInstanceID());
            if (Item* ahead = objectAhead.Next())
                __builtin_prefetch(ahead->object);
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
    // An awake hook reads past the object's first line (a game object's component list and
    // links, a transform's links), and a game object's hook asks each of its components for the
    // messages it supports. What it will read is fetched in steps, each step reading only what an
    // earlier one fetched: the object far ahead, then a game object's component list, then the
    // components. While nothing was destroyed since registration the stored pointer is the
    // answer the table would give; the look-up is then skipped.
    const size_t kObjectAhead = 8;
    const size_t kListAhead = 4;
    const size_t kComponentsAhead = 2;
    for (size_t i = 0; i < queue.size(); ++i)
    {
        if (i + kObjectAhead < queue.size())
        {
            if (Object* ahead = KnownObject(queue[i + kObjectAhead]))
                PrefetchLines(ahead, 3);
            else
                Object::PrefetchInstanceID(queue[i + kObjectAhead].reference.GetInstanceID());
        }
        if (i + kListAhead < queue.size() && queue[i + kListAhead].classID == kClassID_GameObject)
            if (const GameObject* ahead = AsGameObject(KnownObject(queue[i + kListAhead])))
                __builtin_prefetch(ahead->GetComponentContainerInternal().data());
        if (i + kComponentsAhead < queue.size() && queue[i + kComponentsAhead].classID == kClassID_GameObject)
            if (const GameObject* ahead = AsGameObject(KnownObject(queue[i + kComponentsAhead])))
            {
                const GameObject::Container& components = ahead->GetComponentContainerInternal();
                for (size_t c = 0; c < components.size(); ++c)
                    __builtin_prefetch(static_cast<Ostra::Component*>(components[c].component));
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
