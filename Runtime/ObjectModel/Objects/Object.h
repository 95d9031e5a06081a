#pragma once
// The root of every engine object that can be created by class ID, saved, loaded, referenced and
// destroyed. Also home of the class registry (class IDs, names, bases, factories) and the
// constant-time derived-from test.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"

class Object;
struct MonoObject;
struct EventEntry;
class InstanceIdToObjectPtrHashMap;

template<bool kSwap> class StreamedBinaryWrite;
template<bool kSwap> class StreamedBinaryRead;
class RemapPPtrTransfer;
class ProxyTransfer;
class SafeBinaryRead;

enum ObjectCreationMode
{
    kCreateObjectDefault = 0,              // main thread
    kCreateObjectFromNonMainThread = 1,    // loading thread: registered later by the loader
    kCreateObjectDefaultNoLock = 2         // main thread, creation lock already held
};

// Modes are defined by the loading code; the object model only passes them on.
typedef int AwakeFromLoadMode;

typedef Object* (*ObjectFactoryFunction)(MemLabelIdentifier label, ObjectCreationMode mode);

struct RTTI
{
    RTTI* base;
    ObjectFactoryFunction factory;
    const char* className;
    int32_t classID;
    int32_t size;
    uint32_t derivedFromOffset;
    uint32_t derivedFromCount;
    bool isAbstract;
    bool isSealed;
    bool isDeprecated;
};

enum { kRTTIUnsetOffset = 0x80000000u };

namespace IsDerivedFromImpl
{
struct Entry
{
    uint32_t offset;
    uint32_t count;
};
void Init();
void Clear();
inline bool IsDerivedFrom(int derivedID, int baseID);
extern Entry* gTable;
extern int gTableSize;
}

// Per-object event entries are owned by the event manager; it installs these so the object
// model can forward to it without depending on it.
typedef void (*ObjectEventCallback)(void* userData, void* sender, int eventType);
struct ObjectEventFunctions
{
    void (*addEvent)(EventEntry** list, ObjectEventCallback callback, void* userData);
    void (*removeEvent)(EventEntry** list, ObjectEventCallback callback, void* userData);
    bool (*hasEvent)(EventEntry* list, ObjectEventCallback callback, void* userData);
    void (*invokeEvent)(EventEntry* list, void* sender, int eventType);
    void (*removeAll)(EventEntry** list);
};
void SetObjectEventFunctions(const ObjectEventFunctions* functions);
const ObjectEventFunctions* GetObjectEventFunctions();

// Scripting handle operations, installed by the scripting runtime.
struct ObjectScriptingFunctions
{
    uint32_t (*newStrongHandle)(MonoObject* object);
    uint32_t (*newWeakHandle)(MonoObject* object);
    MonoObject* (*getTarget)(uint32_t handle);
    void (*freeHandle)(uint32_t handle);
    // Clears the wrapper's pointer back to its engine object.
    void (*detachWrapper)(MonoObject* object);
};
void SetObjectScriptingFunctions(const ObjectScriptingFunctions* functions);
const ObjectScriptingFunctions* GetObjectScriptingFunctions();

enum { kEventBecameVisible = 0, kEventBecameInvisible = 1, kEventWillDestroy = 2, kEventAnimatorClearBindings = 3 };

class Object
{
public:
    enum { ms_MaxClassID = 327 };

    Object(MemLabelIdentifier label, ObjectCreationMode mode);

    // Virtual slots: the order is fixed, subclasses append their own after these.
    virtual ~Object();
    virtual void MainThreadCleanup() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode mode) {}
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void SmartReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool ShouldIgnoreInGarbageDependencyTracking() { return false; }
    virtual void SetHideFlags(int flags) { m_HideFlags = (uint32_t)flags & 0x3F; }
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassIDVirtualInternal() const { return 0; }
    virtual void SetCachedScriptingObject(MonoObject* object);
    virtual bool GetNeedsPerObjectTypeTree() const { return false; }
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) {}
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(ProxyTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) {}
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer) {}
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) {}

    static int GetClassIDStatic() { return 0; }
    static const char* GetClassStringStatic() { return "Object"; }
    static bool IsAbstractStatic() { return true; }
    static bool IsSealedStatic() { return false; }
    static void RegisterClass();

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int id) { m_InstanceID = id; }
    int GetClassID() const { return (int)m_CachedClassID; }
    MemLabelIdentifier GetMemoryLabel() const { return (MemLabelIdentifier)m_MemLabel; }
    int GetHideFlags() const { return (int)m_HideFlags; }
    bool IsPersistent() const { return m_IsPersistent != 0; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent ? 1 : 0; }
    const char* GetClassName() const;
    bool IsDerivedFrom(int classID) const { return IsDerivedFromImpl::IsDerivedFrom(GetClassID(), classID); }
    static size_t GetOffsetOfInstanceIdMember();

    MonoObject* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingGCHandle() const { return m_MonoReference; }
    void SetupWeakHandle();
    bool RevertWeakHandle();

    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventType);
    EventEntry* GetEventList() const { return m_EventIndex; }

    // Creating and registering.
    static Object* Produce(int classID, int instanceID, MemLabelIdentifier label, ObjectCreationMode mode);
    static void RegisterInstanceID(Object* object);
    // True when the table now maps the object's ID to this object (false when another object
    // holds the ID: the first registration wins).
    static bool RegisterInstanceIDNoLock(Object* object);
    // Room in the instance-ID table for count more registrations (creation lock held).
    static void ReserveInstanceIDsNoLock(size_t count);
    // See InstanceIdToObjectPtrHashMap::prefetch; nothing before the table exists.
    static void PrefetchInstanceID(int instanceID);
    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateAndAssignInstanceIDNoLock(Object* object);
    static void CalculateCachedClassID(Object* object) { object->m_CachedClassID = (uint32_t)object->GetClassIDVirtualInternal(); }
    static int AllocateNextLowestInstanceID();

    // Looking up.
    static Object* IDToPointer(int instanceID);
    static void CheckInstanceIDsLoaded(int* ids, size_t count);
    static void FindObjectsOfType(int classID, dynamic_array<Object*>& out, bool sorted = false);
    static void FindInstanceIDsOfType(int classID, dynamic_array<int>& out, bool sorted = false);
    static void FindObjectsOfTypes(const int* classIDs, dynamic_array<Object*>& out, bool sorted = false);
    static void FindInstanceIDsOfTypes(const int* classIDs, dynamic_array<int>& out, bool sorted = false);
    static bool FindAnyObjectOfType(int classID);

    static void RegisterDestroyedCallback(void (*callback)(int instanceID));
    // How many objects have left the table: a pass that holds raw pointers across calls which may
    // destroy objects compares it around each call, and looks its pointers up again only once it moved.
    static uint32_t GetDestroyedCount() { return ms_DestroyedCount; }
    static uint32_t ms_DestroyedCount;
    static void (*GetDestroyedCallback())(int instanceID);

    // Lifetime of the global tables.
    static void StaticInitialize();
    static void StaticDestroy();
    static InstanceIdToObjectPtrHashMap* ms_IDToPointer;

    // Class registry.
    static void RegisterClass(int classID, RTTI* rtti, RTTI* baseRtti, const char* name, int size,
                              ObjectFactoryFunction factory, bool isAbstract, bool isSealed);
    static RTTI* ClassIDToRTTI(int classID);
    static const char* ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassIDCaseInsensitive(const char* name);
    static int GetSuperClassID(int classID);
    static bool IsClassIDSealed(int classID);
    static bool IsClassIDDeprecated(int classID);
    static void MarkDeprecated(int classID);
    static void FindAllDerivedClasses(int baseClassID, dynamic_array<int>& out, bool onlyNonAbstract);
    static bool IsClassIDRegistered(int classID);
    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    static void CleanupAllClasses();

protected:
    int32_t m_InstanceID;
    uint32_t m_MemLabel : 12;
    uint32_t m_Reserved : 2;
    uint32_t m_HideFlags : 6;
    uint32_t m_IsPersistent : 1;
    uint32_t m_CachedClassID : 11;
    EventEntry* m_EventIndex;
    uint32_t m_MonoReference;
    MonoObject* m_CachedScriptingObject;

private:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    friend void delete_object_internal_step1(Object* object);
};

namespace IsDerivedFromImpl
{
inline bool IsDerivedFrom(int derivedID, int baseID)
{
    if (derivedID < 0 || baseID < 0 || derivedID >= gTableSize || baseID >= gTableSize)
        return false;
    return gTable[derivedID].offset - gTable[baseID].offset < gTable[baseID].count;
}
}

// Callbacks for the per-class stages of start-up and shut-down.
typedef void (*ClassCallback)();
void RegisterInitializeClassCallback(int classID, ClassCallback registerFunction, ClassCallback initialize,
                                     ClassCallback postInitialize, ClassCallback cleanup);

void LockObjectCreation();
void UnlockObjectCreation();

bool IsObjectAvailable(int instanceID);
Object* InstanceIDToObjectPartiallyLoadedThreadSafe(int instanceID, bool threaded);
Object* PreallocateObjectFromPersistentManager(int instanceID, bool threaded);
Object* ReadObjectFromPersistentManager(int instanceID);

void DestroySingleObject(Object* object);
void UnloadObject(Object* object);
void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID);
void delete_object_internal(Object* object);
void delete_object_internal_step1(Object* object);
void delete_object_internal_step2(Object* object);

void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// The registration record of a class; filled by Object::RegisterClass.
template<class T>
struct TypeInfoContainer
{
    static RTTI rtti;
};
template<class T>
RTTI TypeInfoContainer<T>::rtti = {nullptr, nullptr, nullptr, -1, 0, kRTTIUnsetOffset, 0, false, false, false};

// Registers T (and first its base chain) from its static traits.
template<class T, class Base>
inline void RegisterClassWithBase()
{
    if (Object::ClassIDToRTTI(Base::GetClassIDStatic()) == nullptr)
        Base::RegisterClass();
    Object::RegisterClass(T::GetClassIDStatic(), &TypeInfoContainer<T>::rtti, &TypeInfoContainer<Base>::rtti,
                          T::GetClassStringStatic(), (int)sizeof(T), T::IsAbstractStatic() ? nullptr : &T::ProduceInstance,
                          T::IsAbstractStatic(), T::IsSealedStatic());
}

// Builds a concrete instance for the factory table.
template<class T>
inline Object* ProduceObjectOfType(MemLabelIdentifier label, ObjectCreationMode mode)
{
    return OSTRA_NEW(T, label)(label, mode);
}

