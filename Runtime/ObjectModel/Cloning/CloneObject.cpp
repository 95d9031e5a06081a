/*
 * Copies an object, or the whole game-object tree it belongs to, in passes whose order matters.
 * CollectAndProduceClonedIsland makes empty copies and lays out their transforms, CloneObjectImpl
 * streams the remaining fields across and redirects references, and AwakeAndActivateClonedObjects
 * wakes the result. The remap table of source and copy instance IDs ties the passes together: they
 * look objects up through it instead of handing pointers on. The public entry points add the name
 * suffix and the pose between filling and waking, and tell a parent about its new child last.
 */
#include "Runtime/ObjectModel/Cloning/CloneObject.h"

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Cloning/BlockMemoryCacheWriter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

using namespace TransformInternal;

namespace
{
enum
{
    kRemapTableMinimumRoom = 64,
    kBlockPointerRoom = 256,
    kScratchStackBytes = 2000,
    kAwakeCloned = 4
};

const TransferInstructionFlags kCloneWriteFlags = kInMemoryCopy;
// The reader's own bit for clone reads (0x10000000) has no name in the serializer's flag set yet,
// and nothing reads it: only the in-memory-copy bit is passed.
const TransferInstructionFlags kCloneReadFlags = kInMemoryCopy;

// Null until a hook is installed; ProduceEmptyCopy tests it before each use.
CloneScriptingDataFunction gCloneScriptingData = nullptr;

typedef std::vector<std::pair<int, int> > PairList;

// Answers the remap pass: a source of the island becomes its copy, anything else stays.
class RemapFunctorCloneTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorCloneTable(const CloneRemapTable& table) : m_Table(table) {}
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        CloneRemapTable::const_iterator found = m_Table.find(oldInstanceID);
        return found != m_Table.end() ? found->second : oldInstanceID;
    }

private:
    const CloneRemapTable& m_Table;
};

// Small scratch arrays live on the stack; larger ones come from the temporary label.
template<class T>
class ScratchArray
{
public:
    explicit ScratchArray(size_t count) : m_Data(reinterpret_cast<T*>(m_Stack)), m_Heap(nullptr)
    {
        // Guards the multiplication below against wrapping around. An oversized count leaves
        // data() null, the same signal a failed heap allocation gives, so callers need one null
        // test for both.
        if (count > ((size_t)-1 - 15) / sizeof(T))
        {
            m_Data = nullptr;
            return;
        }
        size_t bytes = count * sizeof(T);
        // Up to 1984 bytes stay on the stack: 248 eight-byte pointers take 1984, and 1984 + 15 is
        // below 2000, while 249 take 1992 and go to the heap. The elements are uninitialised
        // either way.
        if (bytes + 15 >= (size_t)kScratchStackBytes)
        {
            m_Heap = static_cast<T*>(OSTRA_MALLOC(kMemTempAlloc, bytes));
            m_Data = m_Heap;
        }
    }
    ~ScratchArray()
    {
        if (m_Heap != nullptr)
            OSTRA_FREE(kMemTempAlloc, m_Heap);
    }
    T* data() { return m_Data; }

private:
    alignas(16) unsigned char m_Stack[kScratchStackBytes];
    T* m_Data;
    T* m_Heap;
};

void LogCloneError(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// An empty object of the source's class under a fresh instance ID; the creation lock is held.
Object* ProduceEmptyCopy(Object& source)
{
    Object* copy = Object::Produce(source.GetClassID(), 0, source.GetMemoryLabel(), kCreateObjectDefaultNoLock);
    // The hook runs while the creation lock is still held and before CopyObjectData reads any
    // field into the copy.
    if (copy != nullptr && copy->GetClassID() == kClassID_DavaVurudirov && gCloneScriptingData != nullptr)
        gCloneScriptingData(source, *copy);
    return copy;
}

// A new game object with copies of the source's properties and of all its components. Returns
// the copy of `sourceTransform` (null when there was none or it could not be produced).
GameObject* ProduceGameObjectShell(GameObject& source, const Ostra::Component* sourceTransform, PairList& pairs,
                                   Transform*& copiedTransform)
{
    // Cleared first, so that the early return below also leaves the caller with null.
    copiedTransform = nullptr;
    GameObject* go = static_cast<GameObject*>(
        Object::Produce(kClassID_GameObject, 0, source.GetMemoryLabel(), kCreateObjectDefaultNoLock));
    if (go == nullptr)
        return nullptr;
    // Recorded at once: if a later step fails, CollectAndProduceClonedIsland finds the copies to
    // destroy through these pairs. The game object always precedes its components in the list.
    pairs.push_back(std::make_pair(source.GetInstanceID(), go->GetInstanceID()));
    // Has to happen here, because CloneObjectImpl skips game objects when it streams data.
    source.CopyProperties(*go);

    const GameObject::Container& from = source.GetComponentContainerInternal();
    GameObject::Container& to = go->GetComponentContainerInternal();
    to.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i)
    {
        Ostra::Component* component = from[i].component;
        if (component == nullptr)
            continue;
        Object* copy = ProduceEmptyCopy(*component);
        // A component that cannot be produced is left out and the rest go on. Only a missing
        // transform is fatal to the tree, since copiedTransform then stays null and
        // ProduceClonedHierarchy gives up.
        if (copy == nullptr)
            continue;
        GameObject::ComponentPair entry;
        entry.classID = from[i].classID;
        entry.component = static_cast<Ostra::Component*>(copy);
        to.push_back(entry);
        // The link back to the owner is set by hand, matching the entry just added to the owner's
        // container.
        entry.component->SetGameObjectInternal(go);
        pairs.push_back(std::make_pair(component->GetInstanceID(), copy->GetInstanceID()));
        if (component == sourceTransform)
            copiedTransform = static_cast<Transform*>(copy);
    }
    return go;
}

// Lays the copied transform tree out in one pass: with a parent into free nodes of the
// parent's record (grown once), otherwise into a new record of exactly the island's size.
bool ProduceClonedHierarchy(Transform& source, Transform* parent, PairList& pairs)
{
    // Nodes are copied from record to record, so both sides need one before any index is read.
    if (source.GetHierarchyInternal() == nullptr)
        source.GetRoot().EnsureTransformHierarchyExists();
    if (parent != nullptr && parent->GetHierarchyInternal() == nullptr)
        parent->GetRoot().EnsureTransformHierarchyExists();
    if (source.GetHierarchyInternal() == nullptr || (parent != nullptr && parent->GetHierarchyInternal() == nullptr))
        return false;

    // The count includes the node itself: a transform with three descendants gives n = 4, which is
    // also the number of nodes the copy takes.
    const uint32_t n = source.GetHierarchyInternal()->deepChildCount[source.GetIndexInternal()];
    int32_t insertAfter = -1;
    int32_t parentIndex = -1;
    TransformHierarchy* dst = nullptr;
    if (parent != nullptr)
    {
        // Growing can replace the record, so dst and the parent's index are read only afterwards.
        parent->EnsureCapacityIncrease(n);
        dst = parent->GetHierarchyInternal();
        // The root's count is the number of nodes in use. With a capacity of 10 and 7 in use, 3
        // are free, so an island of 4 is refused.
        if (dst->capacity - dst->deepChildCount[0] < n)
            return false;
        // Looked up before the new nodes are linked in, so it names the place after which their
        // thread is spliced at the end.
        insertAfter = parent->FindLastChildIndex();
        parentIndex = parent->GetIndexInternal();
    }
    else
    {
        dst = CreateTransformHierarchy(n);
        if (dst == nullptr)
            return false;
    }
    // Growing the parent's record may have moved the source too, when they share it.
    const TransformHierarchy& src = *source.GetHierarchyInternal();
    // Read after the growth above for the same reason; an index taken earlier could belong to the
    // old record.
    const uint32_t sourceIndex = (uint32_t)source.GetIndexInternal();

    // These values fit a new record, where an island of 4 fills nodes 0 to 3. Under a parent the
    // nodes land wherever there is room, so the range comes from AddTransformSubhierarchy.
    int32_t first = 0;
    int32_t last = (int32_t)n - 1;
    if (parent != nullptr)
        AddTransformSubhierarchy(src, sourceIndex, *dst, first, last);
    else
        CopyTransformSubhierarchy(src, sourceIndex, *dst);

    // The two tables are indexed by different records: sources by node in dst, nodeRemap by node
    // in src. Each is therefore sized by the capacity of its own record, not by n, as indices need
    // not be contiguous.
    ScratchArray<Transform*> sources(dst->capacity);
    ScratchArray<int> nodeRemap(src.capacity);
    bool ok = sources.data() != nullptr && nodeRemap.data() != nullptr;

    int32_t node = first;
    for (uint32_t i = 0; ok && i < n; ++i, node = dst->nextIndex[node])
    {
        // The node copy brought the source's transform pointers along, so each slot still names
        // its source until it is overwritten at the end of this pass.
        Transform* sourceTransform = dst->transform[node];
        GameObject* sourceGO = sourceTransform != nullptr ? sourceTransform->GetGameObjectPtr() : nullptr;
        Transform* copiedTransform = nullptr;
        if (sourceGO == nullptr || ProduceGameObjectShell(*sourceGO, sourceTransform, pairs, copiedTransform) == nullptr ||
            copiedTransform == nullptr)
        {
            ok = false;
            break;
        }
        // For a source at index 5 whose copy sits in node 12, sources[12] is the source and
        // nodeRemap[5] is 12. The parent pass below needs both.
        sources.data()[node] = sourceTransform;
        nodeRemap.data()[sourceTransform->GetIndexInternal()] = node;
        dst->transform[node] = copiedTransform;
    }

    // On failure the slots are a mix: copies before the failing node, source transforms from there
    // on. All are cleared, so the released nodes point at neither.
    if (!ok)
    {
        // Give the nodes back; the caller destroys the copies made so far.
        for (int32_t k = first; k != -1; k = dst->nextIndex[k])
            dst->transform[k] = nullptr;
        if (parent != nullptr)
            FreeTransformThread(*dst, first, last);
        else
            DestroyTransformHierarchy(dst);
        return false;
    }

    // The island's root hangs under the given parent, or gets -1 as the root of a new record.
    dst->parentIndex[first] = parentIndex;
    // A separate pass, because it needs nodeRemap complete. If a source's parent had index 5 and
    // was copied to node 12, the child's copy gets parent index 12. The walk starts after the
    // root, whose parent was set above.
    for (node = dst->nextIndex[first]; node != -1; node = dst->nextIndex[node])
    {
        Transform* sourceParent = sources.data()[node]->GetParent();
        dst->parentIndex[node] = sourceParent != nullptr ? nodeRemap.data()[sourceParent->GetIndexInternal()] : first;
    }

    // Runs while the new nodes are still a thread of their own, ending in -1, and not yet part of
    // the parent's.
    Transform::InstantiateTransformSubhierarchyInternal(*dst, sources.data(), nodeRemap.data(), (unsigned)first);

    // The parent's child list, thread and counts change only now, when nothing below can fail. The
    // three must agree: a parent whose count was 3 has 7 after gaining an island of 4, and the
    // same 4 go to its ancestors.
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(ImmediatePtr<Transform>(dst->transform[first]));
        InsertTransformThreadAfter(*dst, insertAfter, first, last);
        UpdateDeepChildCountUpwards(*dst, parentIndex, (int32_t)n);
    }
    return true;
}

// Streams the source into memory blocks and reads the copy back from them. References arrive as
// the source had them, so the caller has to remap afterwards. On false the copy has not been read
// into.
bool CopyObjectData(Object& source, Object& copy, BlockMemoryCacheWriter& blocks)
{
    StreamedBinaryWrite<false> write;
    CachedWriter& writer = write.Init(kCloneWriteFlags, BuildTargetSelection(-2, 0));
    writer.InitWrite(blocks);
    source.VirtualRedirectTransfer(write);
    if (!writer.CompleteWriting())
    {
        LogCloneError("Could not copy the object's data: out of memory", source.GetInstanceID());
        return false;
    }
    // The reader gets exactly the length written, cut into blocks of the writer's own size.
    const size_t length = blocks.GetFileLength();
    MemoryCacherReadBlocks readBlocks(blocks.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    StreamedBinaryRead<false> read;
    CachedReader& reader = read.Init(kCloneReadFlags, copy.GetMemoryLabel());
    reader.InitRead(readBlocks, 0, length);
    copy.VirtualRedirectTransfer(read);
    reader.End();
    return true;
}

// Fills the copies but does not wake them, so that callers can still set name and pose. If
// producing the island failed, an empty table stays empty: the loop does nothing and the result is
// null.
Object* CloneObjectImpl(Object& source, Transform* parent, CloneRemapTable& remap)
{
    CollectAndProduceClonedIsland(source, parent, remap);

    // One writer serves the whole island, so its blocks need not be set up anew for each object.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    blocks.ReserveBlockPointers(kBlockPointerRoom);
    RemapFunctorCloneTable functor(remap);
    RemapPPtrTransfer remapTransfer(kCloneWriteFlags, true);
    remapTransfer.SetGenerateIDFunctor(&functor);

    for (CloneRemapTable::const_iterator i = remap.begin(); i != remap.end(); ++i)
    {
        // Resolved by ID on each round; a pair with either side gone is skipped.
        Object* from = Object::IDToPointer(i->first);
        Object* copy = Object::IDToPointer(i->second);
        if (from == nullptr || copy == nullptr)
            continue;
        // Game objects and plain transforms were rebuilt directly; a rect transform's own
        // fields still come through serialization.
        int classID = from->GetClassID();
        if (classID == kClassID_GameObject || classID == kClassID_Transform)
            continue;
        if (!CopyObjectData(*from, *copy, blocks))
            continue;
        // An in-memory copy of a rect transform carries no references (parent, children and
        // game object are left out), so there is nothing to remap.
        if (classID == kClassID_RectTransform)
            continue;
        // Must follow the read, which would otherwise overwrite the remapped references with the
        // source's.
        copy->VirtualRedirectTransfer(remapTransfer);
    }

    // For a component this is the copied component, not its game object, although the whole island
    // was copied.
    CloneRemapTable::const_iterator found = remap.find(source.GetInstanceID());
    return found != remap.end() ? Object::IDToPointer(found->second) : nullptr;
}

// The suffix is added each time: a copy of "Crate (Clone)" becomes "Crate (Clone) (Clone)".
void AppendCloneSuffix(Object& copy)
{
    std::string name = copy.GetName();
    name += " (Clone)";
    copy.SetName(name.c_str());
}

// Null for an object that is neither a game object nor a component, and for a component without a
// game object; such copies get no pose.
Transform* TransformOfCopy(Object& copy)
{
    GameObject* go = nullptr;
    if (copy.IsDerivedFrom(kClassID_GameObject))
        go = static_cast<GameObject*>(&copy);
    else if (copy.IsDerivedFrom(Ostra::Component::kClassID))
        go = static_cast<Ostra::Component&>(copy).GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}

void SendChildrenChanged(Transform& parent)
{
    MessageData data;
    parent.SendMessageAny(kTransformChildrenChanged, data);
}
} // namespace

void SetCloneScriptingDataFunction(CloneScriptingDataFunction function)
{
    gCloneScriptingData = function;
}

CloneScriptingDataFunction GetCloneScriptingDataFunction()
{
    return gCloneScriptingData;
}

void CollectAndProduceClonedIsland(Object& source, Transform* parent, CloneRemapTable& remap)
{
    // Adds to what the caller's table already holds; entries in it are kept.
    remap.reserve(remap.size() + kRemapTableMinimumRoom);

    GameObject* go = nullptr;
    if (source.IsDerivedFrom(kClassID_GameObject))
        go = static_cast<GameObject*>(&source);
    else if (source.IsDerivedFrom(Ostra::Component::kClassID))
        go = static_cast<Ostra::Component&>(source).GetGameObjectPtr();

    PairList pairs;
    bool ok = true;
    // Held across every Produce call below, since those ask for creation without taking the lock
    // themselves.
    LockObjectCreation();
    // A component without a game object falls to the last branch and is copied alone. If that copy
    // is null, pairs stays empty and no error is logged.
    if (go != nullptr)
    {
        Transform* transform = static_cast<Transform*>(go->QueryComponentTransform());
        if (transform != nullptr)
            ok = ProduceClonedHierarchy(*transform, parent, pairs);
        else
        {
            // Nothing to lay out: the game object and its components alone.
            Transform* none = nullptr;
            ok = ProduceGameObjectShell(*go, nullptr, pairs, none) != nullptr;
        }
    }
    else if (Object* copy = ProduceEmptyCopy(source))
        pairs.push_back(std::make_pair(source.GetInstanceID(), copy->GetInstanceID()));
    UnlockObjectCreation();

    if (!ok)
    {
        LogCloneError("The object could not be cloned", source.GetInstanceID());
        // Backwards, so components go before the game object that was recorded ahead of them. The
        // lookup skips a copy that is already gone.
        for (size_t i = pairs.size(); i-- > 0;)
            if (Object* copy = Object::IDToPointer(pairs[i].second))
                DestroySingleObject(copy);
        return;
    }

    // Usually ascending already: sources made in order are copied in the same order.
    std::sort(pairs.begin(), pairs.end());
    // In ascending order each insert into an empty sorted table lands at its end: 10, 20, 30 just
    // append, while 30, 20, 10 would shift the earlier entries every time.
    for (size_t i = 0; i < pairs.size(); ++i)
        remap.insert(pairs[i]);
}

void AwakeAndActivateClonedObjects(const CloneRemapTable& remap)
{
    // Copies are queued first and woken together, so none wakes while another is still waiting for
    // its fields or references.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(remap.size());
    for (CloneRemapTable::const_iterator i = remap.begin(); i != remap.end(); ++i)
    {
        Object* copy = Object::IDToPointer(i->second);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue.Add(*copy, nullptr, false, -1);
    }
    queue.AwakeFromLoad(kAwakeCloned, false);
}

Object* CloneObject(Object& source)
{
    CloneRemapTable remap;
    Object* copy = CloneObjectImpl(source, nullptr, remap);
    // The name is set before waking, so code that runs on awake already sees the suffix.
    if (copy != nullptr)
        AppendCloneSuffix(*copy);
    AwakeAndActivateClonedObjects(remap);
    return copy;
}

Object* CloneObject(Object& source, Transform& parent, bool worldPositionStays)
{
    CloneRemapTable remap;
    Object* copy = CloneObjectImpl(source, &parent, remap);
    if (copy != nullptr)
    {
        AppendCloneSuffix(*copy);
        // The copy is already linked under the parent here. With an unrotated, unscaled parent at
        // x = 10 and a root source at x = 2, the copy stays at 2 with the flag, and appears at 12
        // without it.
        if (worldPositionStays)
            CopyWorldSpaceTransformDataWithoutNotifications(&source, copy);
    }
    AwakeAndActivateClonedObjects(remap);
    // Sent last, when the new child is linked and awake.
    SendChildrenChanged(parent);
    return copy;
}

Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          CloneRemapTable& remap)
{
    Object* copy = CloneObjectImpl(source, parent, remap);
    if (copy == nullptr)
        return nullptr;
    Transform* transform = TransformOfCopy(*copy);
    AppendCloneSuffix(*copy);
    if (transform != nullptr)
    {
        // A rect transform is woken ahead of the queue, so that the pose is set after that step
        // and not before it.
        if (transform->GetClassID() == kClassID_RectTransform)
            transform->AwakeFromLoad(0);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    // The table lives only for this call; it carries the copies from the shared step to the awake
    // step.
    CloneRemapTable remap;
    Object* copy = InstantiateObject(source, nullptr, position, rotation, remap);
    AwakeAndActivateClonedObjects(remap);
    return copy;
}

Object* InstantiateObject(Object& source, Transform& parent, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable remap;
    Object* copy = InstantiateObject(source, &parent, position, rotation, remap);
    AwakeAndActivateClonedObjects(remap);
    SendChildrenChanged(parent);
    return copy;
}
