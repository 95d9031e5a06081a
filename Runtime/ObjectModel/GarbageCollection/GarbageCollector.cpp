#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"

#include <chrono>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
enum
{
    kHideFlagDontUnload = 32
};

const TransferInstructionFlags kMarkTransferFlags = (TransferInstructionFlags)0x2002000;

const GarbageCollectorScriptingFunctions* gCollectorScripting = nullptr;
CollectPreloadObjectsFunction gCollectPreloadObjects = nullptr;

typedef std::chrono::steady_clock Clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

uint32_t InstanceIDHash(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

size_t LoadedObjectCount()
{
    return Object::ms_IDToPointer != nullptr ? Object::ms_IDToPointer->size() : 0;
}

// Marks the entry; true when it must still be scanned.
bool MarkEntry(ObjectState& entry)
{
    entry.bits |= ObjectState::kMarked;
    return !IsGarbageCollectorLeafClass(entry.GetClassID());
}

void DrainStack(GarbageCollectorThreadState& state)
{
    while (!state.stack.empty())
    {
        uint32_t index = state.stack.back();
        state.stack.pop_back();
        MarkDependencies(state, index);
    }
}

void MarkRootForThread(int instanceID, GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(instanceID, state);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Index map

InstanceIDIndexMap::InstanceIDIndexMap() : m_Buckets(nullptr), m_Mask(0) {}

InstanceIDIndexMap::~InstanceIDIndexMap()
{
    if (m_Buckets != nullptr)
        OSTRA_FREE(kMemTempAlloc, m_Buckets);
}

void InstanceIDIndexMap::Reserve(size_t count)
{
    size_t buckets = 32;
    while (buckets < count * 2 && buckets < ((size_t)1 << (sizeof(size_t) * 8 - 2)))
        buckets *= 2;
    if (m_Buckets != nullptr)
        OSTRA_FREE(kMemTempAlloc, m_Buckets);
    m_Buckets = static_cast<Bucket*>(OSTRA_MALLOC(kMemTempAlloc, buckets * sizeof(Bucket)));
    m_Mask = m_Buckets != nullptr ? buckets - 1 : 0;
    if (m_Buckets != nullptr)
        for (size_t i = 0; i < buckets; ++i)
            m_Buckets[i].key = kEmptyKey;
}

void InstanceIDIndexMap::Insert(int instanceID, int index)
{
    if (m_Buckets == nullptr || instanceID == kEmptyKey || instanceID == kDeletedKey)
        return;
    size_t i = InstanceIDHash((uint32_t)instanceID) & m_Mask;
    for (size_t probe = 1; m_Buckets[i].key != kEmptyKey; ++probe)
    {
        if (m_Buckets[i].key == instanceID)
        {
            m_Buckets[i].value = index;
            return;
        }
        i = (i + probe) & m_Mask;
    }
    m_Buckets[i].key = instanceID;
    m_Buckets[i].value = index;
}

int InstanceIDIndexMap::Find(int instanceID) const
{
    if (m_Buckets == nullptr || instanceID == kEmptyKey || instanceID == kDeletedKey)
        return -1;
    size_t i = InstanceIDHash((uint32_t)instanceID) & m_Mask;
    for (size_t probe = 1; m_Buckets[i].key != kEmptyKey && probe <= m_Mask + 1; ++probe)
    {
        if (m_Buckets[i].key == instanceID)
            return m_Buckets[i].value;
        i = (i + probe) & m_Mask;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// States

GarbageCollectorState::GarbageCollectorState()
    : objects(kMemTempAlloc), roots(kMemDynamicArray), rootCounter(0), includeScriptingReferences(false)
{
}

GarbageCollectorThreadState::GarbageCollectorThreadState(GarbageCollectorState& s)
    : scriptingLiveness(nullptr), shared(s), stack(kMemDynamicArray), processedRoots(0), markTime(0.0f),
      transfer(kMarkTransferFlags, false), collector(*this)
{
    stack.reserve(s.objects.size());
    transfer.SetGenerateIDFunctor(&collector);
}

int GenericSlowGarbageCollector::GenerateInstanceID(int instanceID, TransferMetaFlags)
{
    MarkInstanceIDAsRoot(instanceID, *m_State);
    return instanceID;
}

void SetGarbageCollectorScriptingFunctions(const GarbageCollectorScriptingFunctions* functions)
{
    gCollectorScripting = functions;
}

const GarbageCollectorScriptingFunctions* GetGarbageCollectorScriptingFunctions()
{
    return gCollectorScripting;
}

void SetCollectPreloadObjectsFunction(CollectPreloadObjectsFunction function)
{
    gCollectPreloadObjects = function;
}

CollectPreloadObjectsFunction GetCollectPreloadObjectsFunction()
{
    return gCollectPreloadObjects;
}

bool IsGarbageCollectorLeafClass(int classID)
{
    switch (classID)
    {
    case 27: case 28: case 43: case 78: case 84: case 89: case 115: case 117:
    case 142: case 147: case 149: case 150: case 158: case 171: case 187:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Marking

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state)
{
    if (instanceID == 0)
        return;
    int index = state.indexMap.Find(instanceID);
    if (index < 0 || state.objects[(size_t)index].IsMarked())
        return;
    if (MarkEntry(state.objects[(size_t)index]))
        state.roots.push_back((uint32_t)index);
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state)
{
    if (instanceID == 0)
        return;
    GarbageCollectorState& shared = state.shared;
    int index = shared.indexMap.Find(instanceID);
    if (index < 0 || shared.objects[(size_t)index].IsMarked())
        return;
    if (MarkEntry(shared.objects[(size_t)index]))
        state.stack.push_back((uint32_t)index);
}

void MarkObjectAsRoot(Object& object, GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(object.GetInstanceID(), state);
}

void MarkObjectAsRoot(Object* object, GarbageCollectorThreadState& state)
{
    if (object != nullptr)
        MarkInstanceIDAsRoot(object->GetInstanceID(), state);
}

void MarkDependencies(GarbageCollectorThreadState& state, uint32_t index)
{
    const ObjectState& entry = state.shared.objects[index];
    Object* object = entry.object;
    switch (entry.GetClassID())
    {
    case kClassID_GameObject:
        if (entry.IsPersistent())
            static_cast<GameObject*>(object)->MarkGameObjectAndComponentDependencies(state);
        return;
    case kClassID_Transform:
    {
        Transform* transform = static_cast<Transform*>(object);
        if (entry.IsPersistent())
            transform->MarkGameObjectAndComponentDependencies(state);
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            MarkObjectAsRoot(&transform->GetChild(i), state);
        MarkObjectAsRoot(transform->GetParent(), state);
        return;
    }
    case kClassID_DavaVurudirov:
        if (state.shared.includeScriptingReferences && gCollectorScripting != nullptr && gCollectorScripting->markScriptComponent != nullptr &&
            object->IsDerivedFrom(kClassID_Component))
        {
            if (entry.IsPersistent())
                static_cast<Ostra::Component*>(object)->MarkGameObjectAndComponentDependencies(state);
            gCollectorScripting->markScriptComponent(*object, state);
            return;
        }
        break;
    default:
        break;
    }
    object->VirtualRedirectTransfer(state.transfer);
}

void CalculateAllObjectReferences()
{
    DebugStringToFile("Internal: CalculateAllObjectReferences is not implemented when memory profiler is disabled. "
                      "Enable memory profiler for the build",
                      0, __FILE__, __LINE__, kLogModeError);
}

// ---------------------------------------------------------------------------------------------
// Collection

namespace
{
void FindLiveObjects(GarbageCollectorState& state)
{
    dynamic_array<ObjectState>& objects = state.objects;
    if (Object::ms_IDToPointer != nullptr)
    {
        objects.reserve(Object::ms_IDToPointer->size());
        Object::ms_IDToPointer->for_each([&objects](int, Object* object) {
            if (object == nullptr)
                return;
            ObjectState entry;
            entry.object = object;
            entry.bits = ((uint32_t)object->GetClassID() & ObjectState::kClassIDMask) |
                         (object->IsPersistent() ? ObjectState::kPersistent : 0u) |
                         ((object->GetHideFlags() & kHideFlagDontUnload) != 0 ? ObjectState::kNeverUnload : 0u);
            objects.push_back(entry);
        });
    }

    for (size_t i = 0; i < objects.size();)
    {
        ObjectState& entry = objects[i];
        const int classID = entry.GetClassID();
        const bool persistent = entry.IsPersistent();
        bool remove = false;
        bool root = false;
        if (!persistent && (classID == kClassID_GameObject || classID == kClassID_Transform))
            remove = true;
        else if (!persistent && classID == kClassID_DavaVurudirov)
        {
            bool attached = entry.object->IsDerivedFrom(kClassID_Component) &&
                            static_cast<Ostra::Component*>(entry.object)->GetGameObjectPtr() != nullptr;
            root = attached || entry.IsNeverUnload();
        }
        else if (!persistent && IsDerivedFromImpl::IsDerivedFrom(classID, kClassID_Component))
            root = true;
        else if (classID == kClassID_AssetBundle)
            remove = true;
        else
            root = entry.IsNeverUnload();

        if (remove)
        {
            // The last entry has not been examined yet: it takes this place and goes next.
            objects[i] = objects.back();
            objects.pop_back();
            continue;
        }
        if (root && MarkEntry(entry))
            state.roots.push_back((uint32_t)i);
        ++i;
    }
}

void CreateObjectMapping(GarbageCollectorState& state)
{
    state.indexMap.Reserve(state.objects.size());
    for (size_t i = 0; i < state.objects.size(); ++i)
        if (!state.objects[i].IsMarked())
            state.indexMap.Insert(state.objects[i].object->GetInstanceID(), (int)i);
}

void MarkObjects(GarbageCollectorState& state)
{
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        if (Object* manager = GetManagerFromContext(slot))
            MarkInstanceIDAsRoot(manager->GetInstanceID(), state);

    if (gCollectPreloadObjects != nullptr)
    {
        dynamic_array<int> preload(kMemTempAlloc);
        gCollectPreloadObjects(preload);
        for (size_t i = 0; i < preload.size(); ++i)
            MarkInstanceIDAsRoot(preload[i], state);
    }

    GarbageCollectorThreadState thread(state);
    const Clock::time_point start = Clock::now();
    state.rootCounter.store((int32_t)state.roots.size());

    const bool scripting = state.includeScriptingReferences && gCollectorScripting != nullptr;
    if (scripting && gCollectorScripting->beginLiveness != nullptr)
        gCollectorScripting->beginLiveness(thread);
    GlobalCallbacks::Get().collectAssetRoots.Invoke(thread);
    if (scripting && gCollectorScripting->markFromStatics != nullptr)
        gCollectorScripting->markFromStatics(thread);

    for (;;)
    {
        int32_t next = state.rootCounter.fetch_sub(1) - 1;
        if (next < 0)
            break;
        MarkDependencies(thread, state.roots[(size_t)next]);
        ++thread.processedRoots;
        DrainStack(thread);
    }
    DrainStack(thread);
    thread.markTime += (float)(MillisecondsSince(start) / 1000.0);
    if (scripting && gCollectorScripting->endLiveness != nullptr)
        gCollectorScripting->endLiveness(thread);
}

void DeleteObjects(GarbageCollectorState& state)
{
    dynamic_array<int> unused(kMemTempAlloc);
    dynamic_array<int> scripts(kMemTempAlloc);
    for (size_t i = 0; i < state.objects.size(); ++i)
    {
        const ObjectState& entry = state.objects[i];
        if (entry.IsMarked())
            continue;
        int id = entry.object->GetInstanceID();
        unused.push_back(id);
        if (entry.GetClassID() == kClassID_DavaVurudirov)
            scripts.push_back(id);
    }
    if (gCollectorScripting != nullptr && gCollectorScripting->willUnloadScriptableObject != nullptr)
        for (size_t i = 0; i < scripts.size(); ++i)
            if (Object* script = Object::IDToPointer(scripts[i]))
                gCollectorScripting->willUnloadScriptableObject(*script);
    if (!unused.empty())
        BatchDeleteObjectInternal(unused.data(), unused.size());
}
} // namespace

void GarbageCollectSharedAssets(bool includeScriptingReferences)
{
    // The game object and component marking helpers reach the collector through this hook.
    SetMarkInstanceIDAsRootFunction(&MarkRootForThread);

    const Clock::time_point total = Clock::now();
    GarbageCollectorState state;
    state.includeScriptingReferences = includeScriptingReferences;

    const size_t loadedBefore = LoadedObjectCount();
    Clock::time_point phase = Clock::now();
    FindLiveObjects(state);
    const double findTime = MillisecondsSince(phase);

    phase = Clock::now();
    CreateObjectMapping(state);
    const double mappingTime = MillisecondsSince(phase);

    phase = Clock::now();
    MarkObjects(state);
    const double markTime = MillisecondsSince(phase);
    if (LoadedObjectCount() != loadedBefore)
        DebugStringToFile("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.",
                          0, __FILE__, __LINE__, kLogModeError);

    // Objects loaded during marking are not in the state: they are counted as loaded, never deleted.
    const size_t loadedAfterMark = LoadedObjectCount();
    phase = Clock::now();
    DeleteObjects(state);
    const double deleteTime = MillisecondsSince(phase);

    const size_t loadedNow = LoadedObjectCount();
    const int unloaded = loadedAfterMark > loadedNow ? (int)(loadedAfterMark - loadedNow) : 0;
    printf_console("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", unloaded,
                   (int)loadedNow);
    printf_console("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                   MillisecondsSince(total), findTime, mappingTime, markTime, deleteTime);
}

MarkInstanceIDAsRootFunction GetGarbageCollectorMarkRootFunction()
{
    return &MarkRootForThread;
}
