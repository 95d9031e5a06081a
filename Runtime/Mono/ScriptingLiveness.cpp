#include "Runtime/Mono/ScriptingLiveness.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// Exported by the runtime library but missing from its public headers: the static storage of a
// class (reading it does not run the class's static constructor, unlike mono_field_static_get_value),
// and the collector's switch.
extern "C" {
void* mono_vtable_get_static_field_data(MonoVTable* vtable);
void GC_disable(void);
void GC_enable(void);
}

struct ScriptingLivenessState
{
    MonoClass* filter = nullptr;
    ScriptingLivenessReport report = nullptr;
    void* userData = nullptr;
    std::unordered_set<MonoObject*> visited;
    std::vector<MonoObject*> recorded;
    std::vector<MonoObject*> work;
    size_t firstToReport = 0;
    // Per class: whether its instances can hold references (walked) or not (leaves).
    std::unordered_map<MonoClass*, bool> holdsReferences;
};

namespace
{
// Field attribute bits of the metadata (ECMA-335 II.23.1.5).
const uint32_t kLivenessFieldStatic = 0x0010;
const uint32_t kLivenessFieldLiteral = 0x0040;
const size_t kLivenessReportBatch = 64;
const size_t kLivenessArrayDrainStep = 128;

// Offsets of value-type fields count the object header that a value embedded elsewhere lacks.
const size_t kLivenessObjectHeader = sizeof(MonoObject);

bool LivenessClassHoldsReferences(ScriptingLivenessState& state, MonoClass* klass);

// What a field's type means to the walk.
enum LivenessFieldKind
{
    kLivenessNoReferences,
    kLivenessReference,
    kLivenessValueWithReferences
};

LivenessFieldKind LivenessKindOfType(ScriptingLivenessState& state, MonoType* type, MonoClass** valueClass)
{
    if (type == nullptr || mono_type_is_byref(type))
        return kLivenessNoReferences;
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY:
        return kLivenessReference;
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_VALUETYPE:
    {
        if (mono_type_is_reference(type))
            return kLivenessReference;
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == nullptr || mono_class_is_enum(klass) || !LivenessClassHoldsReferences(state, klass))
            return kLivenessNoReferences;
        *valueClass = klass;
        return kLivenessValueWithReferences;
    }
    default:
        // Strings, numbers, pointers and generic parameters hold no references to walk.
        return kLivenessNoReferences;
    }
}

bool LivenessClassHoldsReferences(ScriptingLivenessState& state, MonoClass* klass)
{
    auto known = state.holdsReferences.find(klass);
    if (known != state.holdsReferences.end())
        return known->second;
    // Assumed while the class's own fields are looked at, so that a type that names itself ends.
    state.holdsReferences[klass] = false;
    bool holds = false;
    if (mono_class_get_rank(klass) > 0)
    {
        MonoClass* element = mono_class_get_element_class(klass);
        holds = element != nullptr && (!mono_class_is_valuetype(element) || LivenessClassHoldsReferences(state, element));
    }
    else
    {
        for (MonoClass* current = klass; current != nullptr && !holds; current = mono_class_get_parent(current))
        {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(current, &iterator))
            {
                if (mono_field_get_flags(field) & kLivenessFieldStatic)
                    continue;
                MonoClass* valueClass = nullptr;
                if (LivenessKindOfType(state, mono_field_get_type(field), &valueClass) != kLivenessNoReferences)
                {
                    holds = true;
                    break;
                }
            }
        }
    }
    state.holdsReferences[klass] = holds;
    return holds;
}

bool LivenessMatchesFilter(const ScriptingLivenessState& state, MonoClass* klass)
{
    return state.filter == nullptr || mono_class_is_subclass_of(klass, state.filter, false);
}

void LivenessAddObject(ScriptingLivenessState& state, MonoObject* object)
{
    if (object == nullptr || !state.visited.insert(object).second)
        return;
    MonoClass* klass = mono_object_get_class(object);
    if (LivenessClassHoldsReferences(state, klass))
    {
        state.recorded.push_back(object);
        state.work.push_back(object);
    }
    else if (LivenessMatchesFilter(state, klass))
        state.recorded.push_back(object);
}

void LivenessDrain(ScriptingLivenessState& state);

// The instance fields of a value of the class stored at `data` (the first field's address less the
// header for values embedded in place; the object itself for objects).
void LivenessWalkFields(ScriptingLivenessState& state, MonoClass* klass, const char* data, bool embedded)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(current, &iterator))
        {
            if (mono_field_get_flags(field) & kLivenessFieldStatic)
                continue;
            MonoClass* valueClass = nullptr;
            const LivenessFieldKind kind = LivenessKindOfType(state, mono_field_get_type(field), &valueClass);
            if (kind == kLivenessNoReferences)
                continue;
            size_t offset = mono_field_get_offset(field);
            if (embedded)
                offset -= kLivenessObjectHeader;
            const char* address = data + offset;
            if (kind == kLivenessReference)
                LivenessAddObject(state, *reinterpret_cast<MonoObject* const*>(address));
            else
                LivenessWalkFields(state, valueClass, address, true);
        }
        // A value type's base classes (System.ValueType) have no fields of their own to walk.
        if (mono_class_is_valuetype(current))
            break;
    }
}

void LivenessWalkArray(ScriptingLivenessState& state, MonoArray* array, MonoClass* arrayClass)
{
    MonoClass* element = mono_class_get_element_class(arrayClass);
    const uintptr_t length = mono_array_length(array);
    if (mono_class_is_valuetype(element))
    {
        if (!LivenessClassHoldsReferences(state, element))
            return;
        const int size = mono_array_element_size(arrayClass);
        for (uintptr_t i = 0; i < length; ++i)
        {
            LivenessWalkFields(state, element, mono_array_addr_with_size(array, size, i), true);
            if ((i + 1) % kLivenessArrayDrainStep == 0)
                LivenessDrain(state);
        }
        return;
    }
    for (uintptr_t i = 0; i < length; ++i)
    {
        LivenessAddObject(state, mono_array_get(array, MonoObject*, i));
        // Long arrays of objects keep the work list short.
        if ((i + 1) % kLivenessArrayDrainStep == 0)
            LivenessDrain(state);
    }
}

void LivenessDrain(ScriptingLivenessState& state)
{
    while (!state.work.empty())
    {
        MonoObject* object = state.work.back();
        state.work.pop_back();
        MonoClass* klass = mono_object_get_class(object);
        if (mono_class_get_rank(klass) > 0)
            LivenessWalkArray(state, reinterpret_cast<MonoArray*>(object), klass);
        else
            LivenessWalkFields(state, klass, reinterpret_cast<const char*>(object), false);
    }
}

void LivenessReport(ScriptingLivenessState& state)
{
    std::vector<MonoObject*> batch;
    for (size_t i = state.firstToReport; i < state.recorded.size(); ++i)
    {
        MonoObject* object = state.recorded[i];
        if (!LivenessMatchesFilter(state, mono_object_get_class(object)))
            continue;
        batch.push_back(object);
        if (batch.size() == kLivenessReportBatch && state.report != nullptr)
        {
            state.report(batch.data(), (int)batch.size(), state.userData);
            batch.clear();
        }
    }
    if (!batch.empty() && state.report != nullptr)
        state.report(batch.data(), (int)batch.size(), state.userData);
    state.firstToReport = state.recorded.size();
}

void LivenessResetState(ScriptingLivenessState& state)
{
    state.firstToReport = state.recorded.size();
    state.work.clear();
}

void LivenessWalkStaticsOfImage(ScriptingLivenessState& state, MonoDomain* domain, MonoImage* image)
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
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            const uint32_t flags = mono_field_get_flags(field);
            if (!(flags & kLivenessFieldStatic) || (flags & kLivenessFieldLiteral))
                continue;
            MonoClass* valueClass = nullptr;
            const LivenessFieldKind kind = LivenessKindOfType(state, mono_field_get_type(field), &valueClass);
            // Thread and context statics have no offset in the class's storage.
            const int offset = mono_field_get_offset(field);
            if (kind == kLivenessNoReferences || offset == -1)
                continue;
            if (vtable == nullptr)
                vtable = mono_class_vtable(domain, klass);
            const char* statics = vtable != nullptr ? static_cast<const char*>(mono_vtable_get_static_field_data(vtable)) : nullptr;
            if (statics == nullptr)
                break;
            if (kind == kLivenessReference)
                LivenessAddObject(state, *reinterpret_cast<MonoObject* const*>(statics + offset));
            else
                LivenessWalkFields(state, valueClass, statics + offset, true);
        }
    }
}

struct LivenessImageWalk
{
    ScriptingLivenessState* state;
    MonoDomain* domain;
    std::vector<MonoImage*> images;
};

void CollectLivenessImage(void* assembly, void* userData)
{
    static_cast<LivenessImageWalk*>(userData)->images.push_back(mono_assembly_get_image(static_cast<MonoAssembly*>(assembly)));
}
} // namespace

ScriptingLivenessState* mono_ostra_liveness_calculation_begin(MonoClass* filter, int capacity,
                                                              ScriptingLivenessReport report, void* userData)
{
    ScriptingLivenessState* state = new ScriptingLivenessState();
    state->filter = filter;
    state->report = report;
    state->userData = userData;
    state->recorded.reserve(capacity > 0 ? (size_t)capacity : 64u);
    // Nothing the walk meets may be reclaimed before the calculation ends.
    GC_disable();
    return state;
}

void mono_ostra_liveness_calculation_from_statics(ScriptingLivenessState* state)
{
    if (state == nullptr)
        return;
    LivenessResetState(*state);
    LivenessImageWalk walk = {state, mono_domain_get(), {}};
    mono_assembly_foreach(reinterpret_cast<MonoFunc>(&CollectLivenessImage), &walk);
    for (MonoImage* image : walk.images)
    {
        LivenessWalkStaticsOfImage(*state, walk.domain, image);
        LivenessDrain(*state);
    }
    LivenessReport(*state);
}

void mono_ostra_liveness_calculation_from_root(MonoObject* root, ScriptingLivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    LivenessResetState(*state);
    MonoClass* klass = mono_object_get_class(root);
    if (mono_class_get_rank(klass) > 0)
        LivenessWalkArray(*state, reinterpret_cast<MonoArray*>(root), klass);
    else
        LivenessWalkFields(*state, klass, reinterpret_cast<const char*>(root), false);
    LivenessDrain(*state);
    LivenessReport(*state);
}

void mono_ostra_liveness_calculation_end(ScriptingLivenessState* state)
{
    if (state == nullptr)
        return;
    delete state;
    GC_enable();
}
