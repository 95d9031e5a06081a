#include "Runtime/Mono/ScriptingLiveness.h"

#include <pthread.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingThreads.h"

// Exported by the runtime library but missing from its public headers: the static storage of a
// class (reading it does not run the class's static constructor, unlike mono_field_static_get_value),
// the collector's switch, and its world stop. The collector stops the world only with its
// allocation lock held, as its own collections do. That lock is a mutex in the runtime's x86-64 build
// and a spin lock (a test-and-set word, GC_lock() waiting when it is taken) in its ARM build: each
// build exports only its own, so both are weak and the one present is taken.
extern "C" {
void* mono_vtable_get_static_field_data(MonoVTable* vtable);
void GC_disable(void);
void GC_enable(void);
int GC_thread_is_registered(void);
void GC_stop_world(void);
void GC_start_world(void);
extern pthread_mutex_t GC_allocate_ml __attribute__((weak));
extern volatile unsigned long GC_allocate_lock __attribute__((weak));
void GC_lock(void) __attribute__((weak));
extern pthread_t GC_lock_holder;
}

namespace
{
// Field attribute bits of the metadata (ECMA-335 II.23.1.5).
const uint32_t kLivenessFieldStatic = 0x0010;
const uint32_t kLivenessFieldLiteral = 0x0040;
const size_t kLivenessReportBatch = 64;
const size_t kLivenessArrayDrainStep = 128;
const size_t kLivenessMinRecorded = 4000;
const size_t kLivenessMinWork = 1000;
const int kLivenessMaxValueNesting = 32;
const uintptr_t kLivenessVisitedBit = 1;

// Offsets of value-type fields count the object header that a value embedded elsewhere lacks.
const size_t kLivenessObjectHeader = sizeof(MonoObject);
} // namespace

// The walk's records are members of the state the header declares, so they share its linkage.

// What the walk needs to know of a class, worked out with the world running: the offsets of every
// reference an instance holds (those in embedded values included), or for an array what its elements
// hold.
struct LivenessClassPlan
{
    bool matchesFilter = false;
    bool isArray = false;
    bool elementsAreReferences = false;
    int elementSize = 0;
    // Object-relative for objects; element-relative for arrays of values.
    std::vector<size_t> referenceOffsets;

    bool HoldsReferences() const { return elementsAreReferences || !referenceOffsets.empty(); }
};

struct LivenessWorkItem
{
    MonoObject* object;
    const LivenessClassPlan* plan;
};

// A static slot and the offsets of the references it holds (0 alone for a reference field).
struct LivenessStaticRoot
{
    const char* address;
    std::vector<size_t> offsets;
};

struct ScriptingLivenessState
{
    MonoClass* filter = nullptr;
    ScriptingLivenessReport report = nullptr;
    void* userData = nullptr;
    size_t firstToReport = 0;
    // Every recorded object carries the visited bit in its first word while the world is stopped.
    std::vector<MonoObject*> recorded;
    std::vector<LivenessWorkItem> work;
    std::unordered_map<MonoClass*, LivenessClassPlan> plans;
    bool worldStopped = false;
    // Whether the world can be stopped from this thread at all (the collector must know it); when
    // it cannot, the visited objects are kept in a set instead.
    bool canStopWorld = false;
    std::unordered_set<MonoObject*> visitedWithoutStop;
};

namespace
{
// ---- The world

void LivenessSetVisitedBits(ScriptingLivenessState& state, bool set)
{
    for (MonoObject* object : state.recorded)
    {
        uintptr_t* word = reinterpret_cast<uintptr_t*>(object);
        *word = set ? (*word | kLivenessVisitedBit) : (*word & ~kLivenessVisitedBit);
    }
}

bool LivenessIsVisited(MonoObject* object)
{
    return (*reinterpret_cast<const uintptr_t*>(object) & kLivenessVisitedBit) != 0;
}

void LivenessStopWorld(ScriptingLivenessState& state)
{
    if (!state.canStopWorld || state.worldStopped)
        return;
    GC_stop_world_external();
    state.worldStopped = true;
    // Nothing else runs now: the bits cannot be seen by any other thread.
    LivenessSetVisitedBits(state, true);
}

void LivenessStartWorld(ScriptingLivenessState& state)
{
    if (!state.worldStopped)
        return;
    // Other threads read every object's first word: none may see a bit set.
    LivenessSetVisitedBits(state, false);
    state.worldStopped = false;
    GC_start_world_external();
}

// Allocating with the world stopped may wait forever on a lock a stopped thread holds: lists grow,
// and new classes are looked at, with the world running for that moment.
class LivenessWorldRunning
{
public:
    explicit LivenessWorldRunning(ScriptingLivenessState& state) : m_State(state), m_WasStopped(state.worldStopped)
    {
        LivenessStartWorld(m_State);
    }
    ~LivenessWorldRunning()
    {
        if (m_WasStopped)
            LivenessStopWorld(m_State);
    }

private:
    ScriptingLivenessState& m_State;
    bool m_WasStopped;
};

// The runtime gives an attached thread outside managed code a state in which it may neither stop
// the world nor wait on the runtime's own locks (class loading does when another thread holds them):
// each walk runs as managed code does, from its first lookup to its last report.
class LivenessManagedRegion
{
public:
    LivenessManagedRegion() : m_Cookie(EnterScriptingRunningState()) {}
    ~LivenessManagedRegion()
    {
        if (m_Cookie)
            LeaveScriptingRunningState(m_Cookie);
    }

private:
    void* m_Cookie;
};

template <typename T>
void LivenessPush(ScriptingLivenessState& state, std::vector<T>& list, const T& value)
{
    if (list.size() == list.capacity())
    {
        LivenessWorldRunning running(state);
        list.reserve(list.capacity() * 2);
    }
    list.push_back(value);
}

// ---- Class plans (world running)

void LivenessCollectValueOffsets(ScriptingLivenessState& state, MonoClass* valueClass, size_t base,
                                 std::vector<size_t>& offsets, int nesting);

// Appends the references a field of this type holds at `offset`; false when it holds none.
void LivenessCollectFieldOffsets(ScriptingLivenessState& state, MonoType* type, size_t offset,
                                 std::vector<size_t>& offsets, int nesting)
{
    if (type == nullptr || mono_type_is_byref(type))
        return;
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY:
        offsets.push_back(offset);
        return;
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_VALUETYPE:
    {
        if (mono_type_is_reference(type))
        {
            offsets.push_back(offset);
            return;
        }
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass != nullptr && !mono_class_is_enum(klass))
            LivenessCollectValueOffsets(state, klass, offset, offsets, nesting + 1);
        return;
    }
    default:
        // Strings, numbers, pointers and generic parameters hold no references to walk.
        return;
    }
}

// The fields of a value stored at `base` (its field offsets count an object header it lacks).
void LivenessCollectValueOffsets(ScriptingLivenessState& state, MonoClass* valueClass, size_t base,
                                 std::vector<size_t>& offsets, int nesting)
{
    if (nesting > kLivenessMaxValueNesting)
        return;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(valueClass, &iterator))
    {
        if (mono_field_get_flags(field) & kLivenessFieldStatic)
            continue;
        LivenessCollectFieldOffsets(state, mono_field_get_type(field),
                                    base + mono_field_get_offset(field) - kLivenessObjectHeader, offsets, nesting);
    }
}

const LivenessClassPlan& LivenessPlanFor(ScriptingLivenessState& state, MonoClass* klass)
{
    auto known = state.plans.find(klass);
    if (known != state.plans.end())
        return known->second;
    LivenessWorldRunning running(state);
    LivenessClassPlan plan;
    plan.matchesFilter = state.filter == nullptr || mono_class_is_subclass_of(klass, state.filter, false);
    if (mono_class_get_rank(klass) > 0)
    {
        plan.isArray = true;
        MonoClass* element = mono_class_get_element_class(klass);
        plan.elementSize = mono_array_element_size(klass);
        if (element != nullptr && !mono_class_is_valuetype(element))
            plan.elementsAreReferences = true;
        else if (element != nullptr && !mono_class_is_enum(element))
            LivenessCollectValueOffsets(state, element, 0, plan.referenceOffsets, 0);
    }
    else
    {
        for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
        {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(current, &iterator))
            {
                if (mono_field_get_flags(field) & kLivenessFieldStatic)
                    continue;
                LivenessCollectFieldOffsets(state, mono_field_get_type(field), mono_field_get_offset(field),
                                            plan.referenceOffsets, 0);
            }
        }
    }
    return state.plans.emplace(klass, std::move(plan)).first->second;
}

// ---- The walk (world stopped where the collector allows it)

void LivenessAddObject(ScriptingLivenessState& state, MonoObject* object)
{
    if (object == nullptr || (state.worldStopped && LivenessIsVisited(object)))
        return;
    // The class is read before the bit is set: a visited object's first word is no class pointer.
    const LivenessClassPlan& plan = LivenessPlanFor(state, mono_object_get_class(object));
    if (!plan.HoldsReferences() && !plan.matchesFilter)
        return;
    // Planning a new class may have run the world and set the bits again: look once more.
    if (state.worldStopped && LivenessIsVisited(object))
        return;
    if (!state.canStopWorld && !state.visitedWithoutStop.insert(object).second)
        return;
    LivenessPush(state, state.recorded, object);
    if (state.worldStopped)
        *reinterpret_cast<uintptr_t*>(object) |= kLivenessVisitedBit;
    if (plan.HoldsReferences())
        LivenessPush(state, state.work, LivenessWorkItem{object, &plan});
}

void LivenessDrain(ScriptingLivenessState& state);

void LivenessWalkValue(ScriptingLivenessState& state, const char* data, const std::vector<size_t>& offsets)
{
    for (size_t offset : offsets)
        LivenessAddObject(state, *reinterpret_cast<MonoObject* const*>(data + offset));
}

void LivenessWalkItem(ScriptingLivenessState& state, const LivenessWorkItem& item)
{
    const LivenessClassPlan& plan = *item.plan;
    if (!plan.isArray)
    {
        LivenessWalkValue(state, reinterpret_cast<const char*>(item.object), plan.referenceOffsets);
        return;
    }
    MonoArray* array = reinterpret_cast<MonoArray*>(item.object);
    const uintptr_t length = mono_array_length(array);
    for (uintptr_t i = 0; i < length; ++i)
    {
        const char* element = mono_array_addr_with_size(array, plan.elementSize, i);
        if (plan.elementsAreReferences)
            LivenessAddObject(state, *reinterpret_cast<MonoObject* const*>(element));
        else
            LivenessWalkValue(state, element, plan.referenceOffsets);
        // Long arrays keep the work list short.
        if ((i + 1) % kLivenessArrayDrainStep == 0)
            LivenessDrain(state);
    }
}

void LivenessDrain(ScriptingLivenessState& state)
{
    while (!state.work.empty())
    {
        const LivenessWorkItem item = state.work.back();
        state.work.pop_back();
        LivenessWalkItem(state, item);
    }
}

// With the world running again, so that the callback may allocate; nothing the walk met can be
// reclaimed before the calculation ends.
void LivenessReport(ScriptingLivenessState& state)
{
    LivenessStartWorld(state);
    MonoObject* batch[kLivenessReportBatch];
    size_t count = 0;
    for (size_t i = state.firstToReport; i < state.recorded.size(); ++i)
    {
        MonoObject* object = state.recorded[i];
        if (!LivenessPlanFor(state, mono_object_get_class(object)).matchesFilter)
            continue;
        batch[count++] = object;
        if (count == kLivenessReportBatch)
        {
            if (state.report != nullptr)
                state.report(batch, (int)count, state.userData);
            count = 0;
        }
    }
    if (count > 0 && state.report != nullptr)
        state.report(batch, (int)count, state.userData);
    state.firstToReport = state.recorded.size();
}

void LivenessResetState(ScriptingLivenessState& state)
{
    state.firstToReport = state.recorded.size();
    state.work.clear();
}

// The static slots of the image's classes that can hold references (world running: this may set up
// class storage).
void LivenessCollectStaticRootsOfImage(ScriptingLivenessState& state, MonoDomain* domain, MonoImage* image,
                                       std::vector<LivenessStaticRoot>& roots)
{
    if (image == nullptr || image == mono_get_corlib())
        return;
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's own type.
    for (int row = 2; row <= rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
        // Open generic types have no static storage of their own.
        if (klass == nullptr || mono_ostra_class_is_generic(klass))
            continue;
        MonoVTable* vtable = nullptr;
        const char* statics = nullptr;
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            const uint32_t flags = mono_field_get_flags(field);
            // Thread and context statics have no offset in the class's storage.
            if (!(flags & kLivenessFieldStatic) || (flags & kLivenessFieldLiteral) || mono_field_get_offset(field) == (uint32_t)-1)
                continue;
            std::vector<size_t> offsets;
            LivenessCollectFieldOffsets(state, mono_field_get_type(field), 0, offsets, 0);
            if (offsets.empty())
                continue;
            if (vtable == nullptr)
            {
                vtable = mono_class_vtable(domain, klass);
                statics = vtable != nullptr ? static_cast<const char*>(mono_vtable_get_static_field_data(vtable)) : nullptr;
            }
            if (statics == nullptr)
                break;
            roots.push_back(LivenessStaticRoot{statics + mono_field_get_offset(field), std::move(offsets)});
        }
    }
}

void CollectLivenessImage(void* assembly, void* userData)
{
    static_cast<std::vector<MonoImage*>*>(userData)->push_back(mono_assembly_get_image(static_cast<MonoAssembly*>(assembly)));
}

// Objects reported to the managed variants: at most 1,000, the rest dropped.
const size_t kLivenessManagedCapacity = 1000;
void LivenessAddToManagedList(MonoObject** objects, int count, void* userData)
{
    std::vector<MonoObject*>& list = *static_cast<std::vector<MonoObject*>*>(userData);
    for (int i = 0; i < count && list.size() < kLivenessManagedCapacity; ++i)
        list.push_back(objects[i]);
}

MonoClass* LivenessFilterOfTypeHandle(uint32_t typeHandle)
{
    MonoObject* type = typeHandle != 0 ? mono_gchandle_get_target(typeHandle) : nullptr;
    return type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr;
}

uint32_t LivenessManagedArray(MonoClass* filter, const std::vector<MonoObject*>& found)
{
    MonoArray* array = mono_array_new(mono_domain_get(), filter != nullptr ? filter : mono_get_object_class(), found.size());
    for (size_t i = 0; array != nullptr && i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array != nullptr ? mono_gchandle_new((MonoObject*)array, false) : 0;
}
} // namespace

namespace
{
// What the collector's lock holder record said before the stop (its own lock keeps it in step).
pthread_t s_LockHolderBeforeStop;

} // namespace

void LockScriptingCollector()
{
    if (&GC_allocate_ml != nullptr)
        pthread_mutex_lock(&GC_allocate_ml);
    else if (__atomic_exchange_n(&GC_allocate_lock, 1ul, __ATOMIC_ACQUIRE) != 0)
        GC_lock();
}

void UnlockScriptingCollector()
{
    if (&GC_allocate_ml != nullptr)
        pthread_mutex_unlock(&GC_allocate_ml);
    else
        __atomic_store_n(&GC_allocate_lock, 0ul, __ATOMIC_RELEASE);
}

void GC_stop_world_external()
{
    LockScriptingCollector();
    s_LockHolderBeforeStop = GC_lock_holder;
    GC_lock_holder = pthread_self();
    GC_stop_world();
}

void GC_start_world_external()
{
    GC_start_world();
    GC_lock_holder = s_LockHolderBeforeStop;
    UnlockScriptingCollector();
}

ScriptingLivenessState* mono_ostra_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                              ScriptingLivenessReport report, void* userData)
{
    ScriptingLivenessState* state = new ScriptingLivenessState();
    state->filter = filter;
    state->report = report;
    state->userData = userData;
    const size_t given = capacity > 0 ? (size_t)capacity : 0;
    state->recorded.reserve(std::max(given * 4, kLivenessMinRecorded));
    state->work.reserve(std::max(given, kLivenessMinWork));
    state->canStopWorld = GC_thread_is_registered() != 0;
    // Nothing the walk meets may be reclaimed before the calculation ends, also while the world runs.
    GC_disable();
    return state;
}

void mono_ostra_liveness_calculation_from_statics(ScriptingLivenessState* state)
{
    if (state == nullptr)
        return;
    LivenessManagedRegion region;
    LivenessResetState(*state);
    std::vector<MonoImage*> images;
    mono_assembly_foreach(reinterpret_cast<MonoFunc>(&CollectLivenessImage), &images);
    std::vector<LivenessStaticRoot> roots;
    MonoDomain* domain = mono_domain_get();
    for (MonoImage* image : images)
        LivenessCollectStaticRootsOfImage(*state, domain, image, roots);

    LivenessStopWorld(*state);
    for (const LivenessStaticRoot& root : roots)
    {
        LivenessWalkValue(*state, root.address, root.offsets);
        LivenessDrain(*state);
    }
    LivenessReport(*state);
}

void mono_ostra_liveness_calculation_from_root(MonoObject* root, ScriptingLivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    LivenessManagedRegion region;
    LivenessResetState(*state);
    // The root is walked, not recorded: it is reported only when something it reaches holds it.
    const LivenessClassPlan& plan = LivenessPlanFor(*state, mono_object_get_class(root));
    LivenessStopWorld(*state);
    if (plan.HoldsReferences())
        LivenessWalkItem(*state, LivenessWorkItem{root, &plan});
    LivenessDrain(*state);
    LivenessReport(*state);
}

void mono_ostra_liveness_calculation_end(ScriptingLivenessState* state)
{
    if (state == nullptr)
        return;
    LivenessStartWorld(*state);
    delete state;
    GC_enable();
}

uint32_t mono_ostra_liveness_calculation_from_statics_managed(uint32_t typeHandle)
{
    MonoClass* filter = LivenessFilterOfTypeHandle(typeHandle);
    std::vector<MonoObject*> found;
    found.reserve(kLivenessManagedCapacity);
    ScriptingLivenessState* state = mono_ostra_liveness_calculation_begin(filter, 0, &LivenessAddToManagedList, &found);
    mono_ostra_liveness_calculation_from_statics(state);
    // The array is made before the collector runs again, while the found objects are still kept.
    const uint32_t handle = LivenessManagedArray(filter, found);
    mono_ostra_liveness_calculation_end(state);
    return handle;
}

uint32_t mono_ostra_liveness_calculation_from_root_managed(uint32_t rootHandle, uint32_t typeHandle)
{
    MonoClass* filter = LivenessFilterOfTypeHandle(typeHandle);
    MonoObject* root = rootHandle != 0 ? mono_gchandle_get_target(rootHandle) : nullptr;
    std::vector<MonoObject*> found;
    found.reserve(kLivenessManagedCapacity);
    ScriptingLivenessState* state = mono_ostra_liveness_calculation_begin(filter, 0, &LivenessAddToManagedList, &found);
    mono_ostra_liveness_calculation_from_root(root, state);
    const uint32_t handle = LivenessManagedArray(filter, found);
    mono_ostra_liveness_calculation_end(state);
    return handle;
}
