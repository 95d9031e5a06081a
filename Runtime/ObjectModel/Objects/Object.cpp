/*
 * Keeps the process-wide tables of live objects and of classes, and takes an object from its
 * factory to its release. Produce looks up the class, runs its factory and gives the object an ID
 * that the map can find; deletion first unhooks the object from events, map and script wrapper,
 * then destroys it and frees its memory. Class callbacks are queued by ID; InitializeAllClasses
 * runs them to fill the class tables, then numbers the inheritance tree so that a class and its
 * descendants form one range. Registration and deletion change the map under the creation mutex,
 * which functions ending in NoLock leave to their caller.
 */
#include "Runtime/ObjectModel/Objects/Object.h"

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"

// ---------------------------------------------------------------------------------------------
// Process-wide state.

InstanceIdToObjectPtrHashMap* Object::ms_IDToPointer = nullptr;
uint32_t Object::ms_DestroyedCount = 0;

namespace
{
// Compares the text: the keys are bare pointers, and ordering them by address would miss the same
// name held in another literal. Only the pointer is stored, so a registered name must outlive the
// map.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

struct ClassCallbacks
{
    ClassCallback registerFunction;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

typedef std::map<int, RTTI*> ClassIDMap;
typedef std::map<const char*, int, CStringLess> ClassNameMap;

// The tables are plain pointers filled on demand, so a registration made from another file's
// load-time initialiser does not depend on the order in which files are initialised.
ClassIDMap* gClassIDMap = nullptr;
// The in-range part of gClassIDMap, indexed directly: every object made or read looks its class up.
RTTI* gRTTIByClassID[Object::ms_MaxClassID] = {};
ClassNameMap* gClassNameMap = nullptr;
// Indexed by class ID, with all-null entries in the gaps.
std::vector<ClassCallbacks>* gClassCallbacks = nullptr;
std::vector<bool>* gRegisteredClassIDs = nullptr;

// The last run-time ID handed out. The first object gets -12, the next -14, then -16: negative, so
// apart from the positive IDs that can be read through the persistent manager, and below the map's
// reserved keys -1 and -2.
int gLowestInstanceID = -10;
void (*gDestroyedCallback)(int) = nullptr;
bool gDisableImmediateDestruction = false;
bool gIsWorldPlaying = false;
IPersistentManager* gPersistentManager = nullptr;
const ObjectEventFunctions* gEventFunctions = nullptr;
const ObjectScriptingFunctions* gScriptingFunctions = nullptr;

// Reached through the accessor so that objects made by other files' load-time initialisers find
// the lock already built; the reference below builds it at load time in any case.
Mutex& GetCreationMutex()
{
    static Mutex mutex;
    return mutex;
}
Mutex& gCreateObjectMutex = GetCreationMutex();

void EnsureClassTables()
{
    if (gClassIDMap == nullptr)
        gClassIDMap = new ClassIDMap();
    if (gClassNameMap == nullptr)
        gClassNameMap = new ClassNameMap();
    if (gRegisteredClassIDs == nullptr)
        gRegisteredClassIDs = new std::vector<bool>(Object::ms_MaxClassID, false);
}

void EnsureIDMap()
{
    if (Object::ms_IDToPointer == nullptr)
        Object::ms_IDToPointer = new InstanceIdToObjectPtrHashMap();
}

// The ID map and class tables are made at start-up and freed at shut-down by the start-up table;
// both functions also work when called directly, which tests do.
void StaticInitializeObjectManager(void*)
{
    Object::StaticInitialize();
}
void StaticDestroyObjectManager(void*)
{
    Object::StaticDestroy();
}
RegisterRuntimeInitializeAndCleanup gObjectManagerRegistration(&StaticInitializeObjectManager,
                                                               &StaticDestroyObjectManager, 0, nullptr);
} // namespace

IPersistentManager* GetIPersistentManager() { return gPersistentManager; }
void SetIPersistentManager(IPersistentManager* manager) { gPersistentManager = manager; }
void SetObjectEventFunctions(const ObjectEventFunctions* functions) { gEventFunctions = functions; }
void SetObjectScriptingFunctions(const ObjectScriptingFunctions* functions) { gScriptingFunctions = functions; }
const ObjectEventFunctions* GetObjectEventFunctions() { return gEventFunctions; }
const ObjectScriptingFunctions* GetObjectScriptingFunctions() { return gScriptingFunctions; }

// Lets a caller hold the lock over a run of NoLock calls, such as a reservation followed by many
// registrations. Each lock needs its matching unlock.
void LockObjectCreation() { GetCreationMutex().Lock(); }
void UnlockObjectCreation() { GetCreationMutex().Unlock(); }

void SetDisableImmediateDestruction(bool disable) { gDisableImmediateDestruction = disable; }
bool GetDisableImmediateDestruction() { return gDisableImmediateDestruction; }
bool IsWorldPlaying() { return gIsWorldPlaying; }
void SetIsWorldPlaying(bool playing) { gIsWorldPlaying = playing; }

// ---------------------------------------------------------------------------------------------
// Object

Object::Object(MemLabelIdentifier label, ObjectCreationMode mode)
{
    // Zero means "no ID yet". Produce or the assign functions fill it in, and deletion sets it
    // back to zero.
    m_InstanceID = 0;
    // Only the low 12 bits are kept, so a label has to be below 4096 to come back unchanged when
    // the memory is freed.
    m_MemLabel = (uint32_t)label & 0xFFF;
    m_Reserved = 0;
    m_HideFlags = 0;
    m_IsPersistent = 0;
    // No class until the object gets its ID (or is queued): the bits would otherwise be whatever
    // an earlier object left in this memory.
    m_CachedClassID = 0;
    m_EventIndex = nullptr;
    m_MonoReference = 0;
    m_CachedScriptingObject = nullptr;
}

Object::~Object() {}

void Object::StaticInitialize()
{
    EnsureIDMap();
    EnsureClassTables();
}

// The queued class callbacks are not freed here; CleanupAllClasses does that once it has run the
// cleanup functions.
void Object::StaticDestroy()
{
    delete ms_IDToPointer;
    ms_IDToPointer = nullptr;
    IsDerivedFromImpl::Clear();
    delete gClassIDMap;
    gClassIDMap = nullptr;
    // ClassIDToRTTI reads this array without looking at gClassIDMap. Entries left behind would
    // make classes look registered, and RegisterClass() would then return early instead of
    // registering Object again.
    memset(gRTTIByClassID, 0, sizeof(gRTTIByClassID));
    delete gClassNameMap;
    gClassNameMap = nullptr;
    delete gRegisteredClassIDs;
    gRegisteredClassIDs = nullptr;
}

size_t Object::GetOffsetOfInstanceIdMember()
{
    // Object is polymorphic, so offsetof is only conditionally supported; GCC and clang support it
    // for a class without virtual bases, which is all the script side needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    return offsetof(Object, m_InstanceID);
#pragma GCC diagnostic pop
}

const char* Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

// The counter is a plain int, so callers on several threads must hold the creation lock, as
// AllocateAndAssignInstanceID does.
int Object::AllocateNextLowestInstanceID()
{
    gLowestInstanceID -= 2;
    return gLowestInstanceID;
}

// True when the ID maps to this object afterwards. insert refuses an ID that is taken; the find
// then tells a repeated registration of the same object (true) from a clash with another one
// (false).
bool Object::RegisterInstanceIDNoLock(Object* object)
{
    EnsureIDMap();
    // Comes before the insert because the searches below ask each object in the map for its class
    // ID.
    CalculateCachedClassID(object);
    return ms_IDToPointer->insert(object->m_InstanceID, object) || ms_IDToPointer->find(object->m_InstanceID) == object;
}

void Object::ReserveInstanceIDsNoLock(size_t count)
{
    EnsureIDMap();
    ms_IDToPointer->reserve(count);
}

void Object::PrefetchInstanceID(int instanceID)
{
    if (ms_IDToPointer != nullptr)
        ms_IDToPointer->prefetch(instanceID);
}

// Does not report a clash; a caller that needs to know uses the NoLock form and its result.
void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(GetCreationMutex());
    RegisterInstanceIDNoLock(object);
}

void Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    object->m_InstanceID = AllocateNextLowestInstanceID();
    RegisterInstanceIDNoLock(object);
}

void Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(GetCreationMutex());
    AllocateAndAssignInstanceIDNoLock(object);
}

// Null when the class is unknown, has no factory, or its factory returns null. With a given ID,
// only the two default modes register the object; in other modes it carries its ID but stays out
// of the map. With ID 0, a fresh negative ID is allocated and registered whatever the mode.
// kCreateObjectDefaultNoLock is for callers that already hold the creation lock.
Object* Object::Produce(int classID, int instanceID, MemLabelIdentifier label, ObjectCreationMode mode)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti == nullptr || rtti->factory == nullptr)
        return nullptr;
    Object* object = rtti->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        // Modes that skip registration would otherwise leave the class bits at the constructor's
        // zero.
        CalculateCachedClassID(object);
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);
    return object;
}

// Takes no lock itself. InstanceIDToObjectPartiallyLoadedThreadSafe shows the threaded use, with
// the creation lock held around the call.
Object* Object::IDToPointer(int instanceID)
{
    return ms_IDToPointer != nullptr ? ms_IDToPointer->find(instanceID) : nullptr;
}

// Zeroes the IDs whose objects are in memory and leaves those still to be loaded: {5, 7, 9} with
// only 7 loaded becomes {5, 0, 9}. Without a map nothing counts as loaded.
void Object::CheckInstanceIDsLoaded(int* ids, size_t count)
{
    if (ms_IDToPointer == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        if (ms_IDToPointer->contains(ids[i]))
            ids[i] = 0;
}

namespace
{
// The list must end with -1; a list holding only that matches nothing.
bool DerivesFromAny(int classID, const int* classIDs)
{
    for (const int* c = classIDs; *c != -1; ++c)
        if (IsDerivedFromImpl::IsDerivedFrom(classID, *c))
            return true;
    return false;
}

// Appends to out without clearing it, and sorts only what it added, so earlier contents keep their
// places. Unsorted results come in bucket order, which is no order to rely on.
template<class Match>
void CollectObjects(Match match, dynamic_array<Object*>& out, bool sorted)
{
    if (Object::ms_IDToPointer == nullptr)
        return;
    size_t first = out.size();
    Object::ms_IDToPointer->for_each([&](int, Object* object) {
        if (object != nullptr && match(object->GetClassID()))
            out.push_back(object);
    });
    if (sorted)
        std::sort(out.begin() + first, out.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

template<class Match>
void CollectIDs(Match match, dynamic_array<int>& out, bool sorted)
{
    if (Object::ms_IDToPointer == nullptr)
        return;
    size_t first = out.size();
    Object::ms_IDToPointer->for_each([&](int id, Object* object) {
        if (object != nullptr && match(object->GetClassID()))
            out.push_back(id);
    });
    if (sorted)
        std::sort(out.begin() + first, out.end());
}
} // namespace

void Object::FindObjectsOfType(int classID, dynamic_array<Object*>& out, bool sorted)
{
    // The candidate class goes first and the wanted base second; swapped, the search would find
    // ancestors instead of descendants.
    CollectObjects([classID](int c) { return IsDerivedFromImpl::IsDerivedFrom(c, classID); }, out, sorted);
}

void Object::FindInstanceIDsOfType(int classID, dynamic_array<int>& out, bool sorted)
{
    CollectIDs([classID](int c) { return IsDerivedFromImpl::IsDerivedFrom(c, classID); }, out, sorted);
}

void Object::FindObjectsOfTypes(const int* classIDs, dynamic_array<Object*>& out, bool sorted)
{
    // The match is asked once per map entry, so an object that derives from several listed classes
    // is still added once.
    CollectObjects([classIDs](int c) { return DerivesFromAny(c, classIDs); }, out, sorted);
}

void Object::FindInstanceIDsOfTypes(const int* classIDs, dynamic_array<int>& out, bool sorted)
{
    CollectIDs([classIDs](int c) { return DerivesFromAny(c, classIDs); }, out, sorted);
}

bool Object::FindAnyObjectOfType(int classID)
{
    // for_each has no early exit, so the walk covers the whole table even after a hit; the flag
    // only spares the remaining class tests.
    bool found = false;
    if (ms_IDToPointer != nullptr)
        ms_IDToPointer->for_each([&](int, Object* object) {
            if (!found && object != nullptr && IsDerivedFromImpl::IsDerivedFrom(object->GetClassID(), classID))
                found = true;
        });
    return found;
}

void Object::RegisterDestroyedCallback(void (*callback)(int))
{
    gDestroyedCallback = callback;
}

void (*Object::GetDestroyedCallback())(int)
{
    return gDestroyedCallback;
}

// Scripting wrapper --------------------------------------------------------------------------

void Object::SetCachedScriptingObject(MonoObject* object)
{
    // Attaching does not free a handle the object already holds, so m_MonoReference should be 0 at
    // this point; RevertWeakHandle clears it first for that reason.
    if (object != nullptr)
    {
        m_MonoReference = gScriptingFunctions != nullptr ? gScriptingFunctions->newStrongHandle(object) : 0;
        m_CachedScriptingObject = object;
        return;
    }
    // The wrapper is detached before its handle is freed, while a strong handle still keeps it
    // alive.
    if (m_CachedScriptingObject != nullptr && gScriptingFunctions != nullptr)
        gScriptingFunctions->detachWrapper(m_CachedScriptingObject);
    if (m_MonoReference != 0 && gScriptingFunctions != nullptr)
        gScriptingFunctions->freeHandle(m_MonoReference);
    m_MonoReference = 0;
    m_CachedScriptingObject = nullptr;
}

// Swaps the strong handle for a weak one, so that the wrapper may be collected. The weak handle is
// made first, while the strong one still protects the wrapper. The call with null then detaches
// the wrapper and zeroes m_MonoReference, which is why the weak handle is stored last.
void Object::SetupWeakHandle()
{
    if (m_MonoReference == 0 || gScriptingFunctions == nullptr)
        return;
    uint32_t weak = gScriptingFunctions->newWeakHandle(m_CachedScriptingObject);
    SetCachedScriptingObject(nullptr);
    m_MonoReference = weak;
}

// True when the wrapper survived and is held strongly again. If it was collected, the weak handle
// is freed all the same and the object ends up with no handle.
bool Object::RevertWeakHandle()
{
    if (m_MonoReference == 0 || gScriptingFunctions == nullptr)
        return false;
    MonoObject* target = gScriptingFunctions->getTarget(m_MonoReference);
    gScriptingFunctions->freeHandle(m_MonoReference);
    m_MonoReference = 0;
    if (target == nullptr)
        return false;
    SetCachedScriptingObject(target);
    return true;
}

// Events ---------------------------------------------------------------------------------------

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    // Adding and removing pass m_EventIndex by address so that the event functions can change it;
    // testing and invoking pass its value. With no event functions installed, all four do nothing.
    if (gEventFunctions != nullptr)
        gEventFunctions->addEvent(&m_EventIndex, callback, userData);
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    if (gEventFunctions != nullptr)
        gEventFunctions->removeEvent(&m_EventIndex, callback, userData);
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    return gEventFunctions != nullptr && gEventFunctions->hasEvent(m_EventIndex, callback, userData);
}

void Object::InvokeEvent(int eventType)
{
    if (gEventFunctions != nullptr)
        gEventFunctions->invokeEvent(m_EventIndex, this, eventType);
}

// Looking up through the persistent manager ------------------------------------------------------

Object* ReadObjectFromPersistentManager(int instanceID)
{
    // Run-time objects have negative IDs and 0 means none, so only positive IDs are passed on.
    if (instanceID < 1 || gPersistentManager == nullptr)
        return nullptr;
    return gPersistentManager->ReadObject(instanceID, -1);
}

// The map comes first, so the persistent manager is asked to read only objects that are not
// registered in memory.
static Object* ResolveInstanceID(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// Asks the manager whether the object is available instead of calling ReadObject for it.
bool IsObjectAvailable(int instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    return gPersistentManager != nullptr && gPersistentManager->IsObjectAvailable(instanceID);
}

// Without threaded this is a plain resolve, which may read the object. With it, the function looks
// in the map and then asks for a partially loaded object, but does not call ReadObject.
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool threaded)
{
    if (!threaded)
        return ResolveInstanceID(instanceID);
    Object* object;
    {
        // The lock covers only the map look-up and is released before the manager is called, so no
        // manager code runs under it from here.
        Mutex::AutoLock lock(GetCreationMutex());
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr && gPersistentManager != nullptr)
        object = gPersistentManager->GetPartiallyLoadedObject(instanceID);
    return object;
}

// With threaded set, the map is not consulted here: the manager gets the ID directly, and without
// a manager the result is null.
Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded)
{
    if (!threaded)
        return ResolveInstanceID(instanceID);
    return gPersistentManager != nullptr ? gPersistentManager->PreallocateObjectThreaded(instanceID) : nullptr;
}

// Destruction ----------------------------------------------------------------------------------

void delete_object_internal_step1(Object* object)
{
    // Listeners are told first, while the object is still in the map and keeps its ID and wrapper.
    // The caller holds the creation lock, as DestroySingleObject and UnloadObject do, because the
    // map changes below.
    if (object->m_EventIndex != nullptr && gEventFunctions != nullptr)
    {
        gEventFunctions->invokeEvent(object->m_EventIndex, object, kEventWillDestroy);
        gEventFunctions->removeAll(&object->m_EventIndex);
    }
    object->m_EventIndex = nullptr;

    int id = object->m_InstanceID;
    if (Object::ms_IDToPointer != nullptr)
        Object::ms_IDToPointer->erase(id, object);
    ++Object::ms_DestroyedCount;
    // The map no longer leads from this ID to the object, so the callback can use the ID as a key
    // of its own but not to look the object up.
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(id);
    // Runs before the ID is zeroed and the wrapper detached, so the cleanup can still use both.
    object->MainThreadCleanup();
    object->m_InstanceID = 0;
    if (object->m_CachedScriptingObject != nullptr)
        object->SetCachedScriptingObject(nullptr);
}

// The label is stored in the object itself, so it has to be read before the destructor ends the
// object's life.
void delete_object_internal_step2(Object* object)
{
    MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    OSTRA_FREE(label, object);
}

void delete_object_internal(Object* object)
{
    if (object == nullptr)
        return;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

// The persistent manager is told first because it needs the instance ID, which deletion sets to
// zero. That call is made before this function takes the creation lock.
void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent() && gPersistentManager != nullptr)
        gPersistentManager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    Mutex::AutoLock lock(GetCreationMutex());
    delete_object_internal(object);
}

// Leaves the persistent manager alone, so only the object in memory goes.
void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    Mutex::AutoLock lock(GetCreationMutex());
    delete_object_internal(object);
}

void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID)
{
    if (gPersistentManager != nullptr)
        gPersistentManager->MakeObjectUnpersistent(instanceID, 0);
    // Uses the map alone, so nothing is loaded just to be deleted. An ID with no object in memory
    // yields null, which UnloadObject ignores.
    UnloadObject(Object::IDToPointer(instanceID));
}

// ---------------------------------------------------------------------------------------------
// Class registry

void Object::RegisterClass()
{
    EnsureClassTables();
    if (ClassIDToRTTI(0) != nullptr)
        return;
    // Object is class 0 and the root of the tree. It has no base and no factory, so Produce
    // returns null for it.
    RegisterClass(0, &TypeInfoContainer<Object>::rtti, nullptr, "Object", (int)sizeof(Object), nullptr, true, false);
}

// The first registration of an ID wins; a later one returns before touching its rtti. The RTTI
// objects and the name are kept by pointer and must live as long as the tables. The base may be
// registered after its subclass, as long as both are in before Init follows the chain.
void Object::RegisterClass(int classID, RTTI* rtti, RTTI* baseRtti, const char* name, int size,
                           ObjectFactoryFunction factory, bool isAbstract, bool isSealed)
{
    EnsureClassTables();
    if (gClassIDMap->find(classID) != gClassIDMap->end())
        return;
    rtti->base = baseRtti;
    rtti->factory = factory;
    rtti->className = name;
    rtti->classID = classID;
    rtti->size = size;
    rtti->isAbstract = isAbstract;
    rtti->isSealed = isSealed;
    rtti->isDeprecated = false;
    (*gClassIDMap)[classID] = rtti;
    (*gClassNameMap)[name] = classID;
    // A class outside this range lives in the map only: look-ups find it, but the derived-from
    // table has no entry for it.
    if (classID >= 0 && classID < ms_MaxClassID)
    {
        (*gRegisteredClassIDs)[classID] = true;
        gRTTIByClassID[classID] = rtti;
    }
}

RTTI* Object::ClassIDToRTTI(int classID)
{
    if (classID >= 0 && classID < ms_MaxClassID)
        return gRTTIByClassID[classID];
    if (gClassIDMap == nullptr)
        return nullptr;
    ClassIDMap::const_iterator it = gClassIDMap->find(classID);
    return it != gClassIDMap->end() ? it->second : nullptr;
}

bool Object::IsClassIDRegistered(int classID)
{
    return ClassIDToRTTI(classID) != nullptr;
}

// An unknown class gives an empty string, not null, so the result can be printed or compared
// directly.
const char* Object::ClassIDToString(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr ? rtti->className : "";
}

int Object::StringToClassID(const char* name)
{
    // Failure is -1 because 0 is a real answer, the class ID of Object.
    if (gClassNameMap == nullptr || name == nullptr)
        return -1;
    ClassNameMap::const_iterator it = gClassNameMap->find(name);
    return it != gClassNameMap->end() ? it->second : -1;
}

static std::string AsciiLower(const char* text)
{
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] >= 'A' && result[i] <= 'Z')
            result[i] = (char)(result[i] - 'A' + 'a');
    return result;
}

// Scans the whole map and lowers each name on the way, so it costs far more than StringToClassID.
// Where two names differ only in case, the first in strcmp order wins, which puts capitals before
// small letters.
int Object::StringToClassIDCaseInsensitive(const char* name)
{
    if (gClassNameMap == nullptr || name == nullptr)
        return -1;
    std::string wanted = AsciiLower(name);
    for (ClassNameMap::const_iterator it = gClassNameMap->begin(); it != gClassNameMap->end(); ++it)
        if (AsciiLower(it->first) == wanted)
            return it->second;
    return -1;
}

// 0 stands for a base of Object, for no base and for an unknown class alike. VisitClass thereby
// hangs a class registered without a base directly under Object.
int Object::GetSuperClassID(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->base != nullptr ? rtti->base->classID : 0;
}

bool Object::IsClassIDSealed(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->isSealed;
}

bool Object::IsClassIDDeprecated(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->isDeprecated;
}

// Must come after registration: an unknown ID is ignored, and RegisterClass sets the flag to
// false.
void Object::MarkDeprecated(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti != nullptr)
        rtti->isDeprecated = true;
}

void Object::FindAllDerivedClasses(int baseClassID, dynamic_array<int>& out, bool onlyNonAbstract)
{
    if (gClassIDMap == nullptr)
        return;
    // The map is ordered by ID, so the results are appended in ascending class ID order.
    for (ClassIDMap::const_iterator it = gClassIDMap->begin(); it != gClassIDMap->end(); ++it)
    {
        if (!IsDerivedFromImpl::IsDerivedFrom(it->first, baseClassID))
            continue;
        if (onlyNonAbstract && it->second->isAbstract)
            continue;
        out.push_back(it->first);
    }
}

// Only queues the functions; InitializeAllClasses and the calls after it run them. The vector
// grows to classID + 1 entries, so registering 130 first makes 131 entries, 130 of them empty. A
// negative ID cannot be an index and is ignored.
void RegisterInitializeClassCallback(int classID, ClassCallback registerFunction, ClassCallback initialize,
                                     ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
        return;
    if (gClassCallbacks == nullptr)
        gClassCallbacks = new std::vector<ClassCallbacks>();
    if (gClassCallbacks->size() < (size_t)classID + 1)
        gClassCallbacks->resize((size_t)classID + 1, ClassCallbacks{nullptr, nullptr, nullptr, nullptr});
    ClassCallbacks& entry = (*gClassCallbacks)[(size_t)classID];
    // An entry counts as taken as soon as one of its four functions is set.
    if (entry.registerFunction != nullptr || entry.initialize != nullptr || entry.postInitialize != nullptr ||
        entry.cleanup != nullptr)
    {
        char message[128];
        snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        DebugStringToFile(message, 0, "", __LINE__, kLogModeError);
    }
    entry.registerFunction = registerFunction;
    entry.initialize = initialize;
    entry.postInitialize = postInitialize;
    entry.cleanup = cleanup;
}

// Registration runs in ascending class ID order. The numbering comes last because it is a
// snapshot: a class registered afterwards is not in the derived-from table until Init runs again.
void Object::InitializeAllClasses()
{
    EnsureClassTables();
    if (gClassCallbacks != nullptr)
    {
        // Goes by index and reads the size anew each round, so a callback may queue further
        // classes even if that moves the vector's storage.
        for (size_t i = 0; i < gClassCallbacks->size(); ++i)
            if ((*gClassCallbacks)[i].registerFunction != nullptr)
                (*gClassCallbacks)[i].registerFunction();
    }
    gRegisteredClassIDs->assign(ms_MaxClassID, false);
    for (ClassIDMap::const_iterator it = gClassIDMap->begin(); it != gClassIDMap->end(); ++it)
        if (it->first >= 0 && it->first < ms_MaxClassID)
            (*gRegisteredClassIDs)[it->first] = true;
    IsDerivedFromImpl::Init();
}

void Object::CallInitializeClass()
{
    if (gClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gClassCallbacks->size(); ++i)
        if ((*gClassCallbacks)[i].initialize != nullptr)
            (*gClassCallbacks)[i].initialize();
}

// A pass of its own, so that after CallInitializeClass a post-initialise function can count on
// each class's initialize having run.
void Object::CallPostInitializeClass()
{
    if (gClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gClassCallbacks->size(); ++i)
        if ((*gClassCallbacks)[i].postInitialize != nullptr)
            (*gClassCallbacks)[i].postInitialize();
}

void Object::CleanupAllClasses()
{
    if (gClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gClassCallbacks->size(); ++i)
        if ((*gClassCallbacks)[i].cleanup != nullptr)
            (*gClassCallbacks)[i].cleanup();
    // With the queue gone a second call does nothing, and classes have to be queued again before
    // another InitializeAllClasses.
    delete gClassCallbacks;
    gClassCallbacks = nullptr;
}

// Derived-from table ---------------------------------------------------------------------------

namespace IsDerivedFromImpl
{
// One entry per class ID: offset is the class's pre-order number, count the size of its subtree
// including itself. With only Object, EditorExtension and NamedObject the entries are (0, 3), (1,
// 2) and (2, 1). NamedObject's 2 lies within EditorExtension's range of 1 to 2, which marks it as
// derived.
Entry* gTable = nullptr;
int gTableSize = 0;

namespace
{
// A tree in first-child, next-sibling form. Links are indices into the vector, not pointers,
// because push_back may move the nodes; -1 ends a list.
struct Node
{
    int classID;
    int firstChild;
    int nextSibling;
};

// Returns the class's node, placing its bases first. The recursion stops at a class already
// placed, at the latest at Object, so Init must have added the root and checked the base chain
// beforehand.
int VisitClass(int classID, std::vector<Node>& nodes, std::vector<int>& nodeOf)
{
    if (nodeOf[classID] != -1)
        return nodeOf[classID];
    int baseID = Object::GetSuperClassID(classID);
    int baseNode = VisitClass(baseID, nodes, nodeOf);
    // Taken after the recursive call, which may itself have added nodes.
    int node = (int)nodes.size();
    // New nodes go to the front of the base's child list, so siblings are numbered in reverse
    // order of their visit. The ranges stay contiguous either way.
    nodes.push_back(Node{classID, -1, nodes[baseNode].firstChild});
    nodes[baseNode].firstChild = node;
    nodeOf[classID] = node;
    return node;
}

// Iterative pre-order walk: class trees are shallow, but nothing here relies on it.
void Number(std::vector<Node>& nodes)
{
    struct Frame
    {
        int node;
        int child;
    };
    std::vector<Frame> stack;
    uint32_t counter = 0;
    gTable[nodes[0].classID].offset = counter++;
    stack.push_back(Frame{0, nodes[0].firstChild});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.child == -1)
        {
            int classID = nodes[top.node].classID;
            // All descendants have been numbered by now. A class with offset 1 that is left when
            // the counter stands at 3 gets count 2, itself included.
            gTable[classID].count = counter - gTable[classID].offset;
            stack.pop_back();
            continue;
        }
        int child = top.child;
        // The frame moves on to the next sibling before the push below, which may reallocate the
        // stack and leave top dangling.
        top.child = nodes[child].nextSibling;
        gTable[nodes[child].classID].offset = counter++;
        stack.push_back(Frame{child, nodes[child].firstChild});
    }
}
} // namespace

void Init()
{
    // Frees the table of an earlier run, so Init can be repeated after more classes have been
    // registered.
    Clear();
    gTableSize = Object::ms_MaxClassID;
    gTable = new Entry[gTableSize];
    // A class that is never placed keeps the unset offset and a count of 0, an empty range with
    // nothing in it.
    for (int i = 0; i < gTableSize; ++i)
        gTable[i] = Entry{kRTTIUnsetOffset, 0};
    if (Object::ClassIDToRTTI(0) == nullptr)
        return;

    std::vector<Node> nodes;
    std::vector<int> nodeOf(gTableSize, -1);
    nodes.push_back(Node{0, -1, -1});
    nodeOf[0] = 0;
    for (int id = 1; id < gTableSize; ++id)
    {
        RTTI* rtti = Object::ClassIDToRTTI(id);
        if (rtti == nullptr)
            continue;
        // A base chain that leaves the table cannot be placed; such a class derives from nothing.
        bool chainValid = true;
        // Each link must be the very RTTI registered under its ID, because VisitClass follows IDs,
        // not pointers, and would otherwise attach the class to a stranger.
        for (RTTI* r = rtti; r != nullptr; r = r->base)
            if (r->classID < 0 || r->classID >= gTableSize || Object::ClassIDToRTTI(r->classID) != r)
                chainValid = false;
        if (chainValid)
            VisitClass(id, nodes, nodeOf);
    }
    Number(nodes);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        RTTI* rtti = Object::ClassIDToRTTI(nodes[i].classID);
        rtti->derivedFromOffset = gTable[nodes[i].classID].offset;
        rtti->derivedFromCount = gTable[nodes[i].classID].count;
    }
}

// Resets pointer and size as well, so it can be called twice or before any Init.
void Clear()
{
    delete[] gTable;
    gTable = nullptr;
    gTableSize = 0;
}
} // namespace IsDerivedFromImpl

// ---------------------------------------------------------------------------------------------
// EditorExtension and NamedObject

void EditorExtension::RegisterClass()
{
    RegisterClassWithBase<EditorExtension, Object>();
}

NamedObject::NamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
    // SetName hands the current name to strcmp, so it has to be a readable string from the start.
    m_Name.create_empty();
}

void NamedObject::SetName(const char* name)
{
    // An unchanged name is not assigned again. name must not be null, since strcmp reads it.
    if (strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name, GetMemoryLabel());
}

void NamedObject::RegisterClass()
{
    RegisterClassWithBase<NamedObject, EditorExtension>();
}

void RegisterClass_EditorExtension()
{
    // Queues the registration step alone; the class has no functions for the other three stages.
    RegisterInitializeClassCallback(EditorExtension::GetClassIDStatic(), &EditorExtension::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_NamedObject()
{
    // Queued under 130, after EditorExtension's 18, so the base class is registered first.
    RegisterInitializeClassCallback(NamedObject::GetClassIDStatic(), &NamedObject::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
