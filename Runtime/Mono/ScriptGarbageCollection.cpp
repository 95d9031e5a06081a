// What managed code keeps alive when unused assets are unloaded. The runtime's embedding API has
// no walk of the managed heap, so the engine objects scripts still reach are found by reflection:
// from each script component's managed object and coroutines, and from the static fields of the
// loaded assemblies' classes, every reference field is followed (serialized or not), arrays
// element by element and structs in place. Each managed object is visited once per collection.
#include "Runtime/Mono/ScriptGarbageCollection.h"

#include <string.h>

#include <unordered_set>
#include <utility>
#include <vector>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"

namespace
{
enum
{
    kLivenessFieldStatic = 0x10,
    kLivenessFieldLiteral = 0x40,
    kLivenessTypeDefTable = 2, // MONO_TABLE_TYPEDEF
    kLivenessTypeDefToken = 0x02000000
};

// Objects further than this many references from a root are not followed: a bound on the
// work a pathological graph can cause, far beyond what script data nests.
enum { kLivenessMaxDepth = 100000, kLivenessMaxStructNesting = 32 };

class ScriptLivenessWalk
{
public:
    explicit ScriptLivenessWalk(GarbageCollectorThreadState& state)
        : m_State(state), m_EngineObject(GetCoreScriptingClasses().object)
    {
    }

    void FromRoot(MonoObject* root)
    {
        Push(root, 0);
        Drain();
    }

    void FromStatics()
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return;
        const int images = (int)manager->GetAssemblyNames().size() + MonoManager::kFirstGameAssemblyIndex;
        for (int i = 0; i < images; ++i)
            if (MonoImage* image = manager->GetImage(i))
                if (image != mono_get_corlib())
                    FromStaticsOfImage(image);
        Drain();
    }

private:
    void FromStaticsOfImage(MonoImage* image)
    {
        const int rows = mono_image_get_table_rows(image, kLivenessTypeDefTable);
        // Row 1 is the module's own type.
        for (int row = 2; row <= rows; ++row)
        {
            MonoClass* klass = mono_class_get(image, (uint32_t)(kLivenessTypeDefToken | row));
            // A generic definition has no statics of its own; its instantiations cannot be listed
            // through the embedding API.
            if (klass == nullptr || scripting_class_is_generic(klass))
                continue;
            FromStaticsOfClass(klass);
        }
    }

    void FromStaticsOfClass(MonoClass* klass)
    {
        MonoVTable* vtable = nullptr;
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            const uint32_t flags = mono_field_get_flags(field);
            if ((flags & kLivenessFieldStatic) == 0 || (flags & kLivenessFieldLiteral) != 0)
                continue;
            MonoType* type = mono_field_get_type(field);
            if (!HoldsReferences(type))
                continue;
            // A class whose statics were never touched has a zeroed storage; making its table runs
            // no constructor.
            if (vtable == nullptr && (vtable = mono_class_vtable(mono_domain_get(), klass)) == nullptr)
                return;
            if (mono_type_is_reference(type))
            {
                MonoObject* value = nullptr;
                mono_field_static_get_value(vtable, field, &value);
                Push(value, 0);
                continue;
            }
            MonoClass* structClass = mono_class_from_mono_type(type);
            int32_t alignment = 0;
            const int32_t size = mono_class_value_size(structClass, (uint32_t*)&alignment);
            if (size <= 0)
                continue;
            std::vector<char> value((size_t)size);
            mono_field_static_get_value(vtable, field, value.data());
            VisitStruct(structClass, value.data(), 0, 0);
        }
    }

    static bool HoldsReferences(MonoType* type)
    {
        const int code = mono_type_get_type(type);
        if (code == MONO_TYPE_STRING)
            return false;
        if (mono_type_is_reference(type))
            return true;
        if (!mono_type_is_struct(type))
            return false;
        MonoClass* klass = mono_class_from_mono_type(type);
        return klass != nullptr && !mono_class_is_enum(klass);
    }

    void Push(MonoObject* object, int depth)
    {
        if (object == nullptr || depth > kLivenessMaxDepth)
            return;
        if (!m_Visited.insert(object).second)
            return;
        m_Work.push_back(std::make_pair(object, depth));
    }

    void Drain()
    {
        while (!m_Work.empty())
        {
            const std::pair<MonoObject*, int> next = m_Work.back();
            m_Work.pop_back();
            Visit(next.first, next.second);
        }
    }

    void Visit(MonoObject* object, int depth)
    {
        MonoClass* klass = mono_object_get_class(object);
        if (klass == nullptr || klass == mono_get_string_class())
            return;
        if (m_EngineObject != nullptr && (klass == m_EngineObject || mono_class_is_subclass_of(klass, m_EngineObject, false)))
            MarkInstanceIDAsRoot(Scripting::GetInstanceIDFor(object), m_State);
        if (mono_class_get_rank(klass) > 0)
        {
            VisitArray(reinterpret_cast<MonoArray*>(object), klass, depth);
            return;
        }
        VisitFields(klass, reinterpret_cast<char*>(object), true, depth, 0);
    }

    void VisitArray(MonoArray* array, MonoClass* arrayClass, int depth)
    {
        MonoClass* elementClass = mono_class_get_element_class(arrayClass);
        if (elementClass == nullptr)
            return;
        MonoType* elementType = mono_class_get_type(elementClass);
        if (!HoldsReferences(elementType))
            return;
        const uintptr_t length = mono_array_length(array);
        const int32_t size = mono_array_element_size(arrayClass);
        const bool references = !mono_class_is_valuetype(elementClass);
        for (uintptr_t i = 0; i < length; ++i)
        {
            char* address = mono_array_addr_with_size(array, size, i);
            if (references)
                Push(*reinterpret_cast<MonoObject**>(address), depth + 1);
            else
                VisitStruct(elementClass, address, depth, 0);
        }
    }

    // The fields of the class and its parents; boxed data counts the object header in the
    // runtime's field offsets, inline struct data does not.
    void VisitFields(MonoClass* klass, char* data, bool boxed, int depth, int nesting)
    {
        for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
        {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(current, &iterator))
            {
                if ((mono_field_get_flags(field) & kLivenessFieldStatic) != 0)
                    continue;
                MonoType* type = mono_field_get_type(field);
                if (!HoldsReferences(type))
                    continue;
                const int offset = (int)mono_field_get_offset(field);
                char* address = boxed ? data + offset : data + offset - (int)sizeof(MonoObject);
                if (mono_type_is_reference(type))
                    Push(*reinterpret_cast<MonoObject**>(address), depth + 1);
                else
                    VisitStruct(mono_class_from_mono_type(type), address, depth, nesting + 1);
            }
        }
    }

    void VisitStruct(MonoClass* klass, char* data, int depth, int nesting)
    {
        if (klass == nullptr || nesting > kLivenessMaxStructNesting)
            return;
        VisitFields(klass, data, false, depth, nesting);
    }

    GarbageCollectorThreadState& m_State;
    MonoClass* m_EngineObject;
    std::unordered_set<MonoObject*> m_Visited;
    std::vector<std::pair<MonoObject*, int> > m_Work;
};

ScriptLivenessWalk& LivenessOf(GarbageCollectorThreadState& state)
{
    if (state.scriptingLiveness == nullptr)
        state.scriptingLiveness = new ScriptLivenessWalk(state);
    return *static_cast<ScriptLivenessWalk*>(state.scriptingLiveness);
}

void BeginScriptLiveness(GarbageCollectorThreadState& state)
{
    LivenessOf(state);
}

void EndScriptLiveness(GarbageCollectorThreadState& state)
{
    delete static_cast<ScriptLivenessWalk*>(state.scriptingLiveness);
    state.scriptingLiveness = nullptr;
}

void MarkScriptingStatics(GarbageCollectorThreadState& state)
{
    LivenessOf(state).FromStatics();
}

void MarkScriptComponentReferences(Object& object, GarbageCollectorThreadState& state)
{
    DavaVurudirov& script = static_cast<DavaVurudirov&>(object);
    MarkInstanceIDAsRoot(script.GetScript().GetInstanceID(), state);
    ScriptLivenessWalk& walk = LivenessOf(state);
    if (MonoObject* instance = script.GetInstance())
        walk.FromRoot(instance);
    CoroutineList& coroutines = script.GetActiveCoroutines();
    for (CoroutineList::iterator i = coroutines.begin(); i != coroutines.end(); ++i)
        if (MonoObject* enumerator = i->GetEnumerator())
            walk.FromRoot(enumerator);
}

void NotifyScriptUnload(Object& object)
{
    if (object.GetClassID() == kClassID_DavaVurudirov)
        static_cast<DavaVurudirov&>(object).WillUnloadScriptableObject();
}

const GarbageCollectorScriptingFunctions kScriptGarbageCollectorFunctions = {
    &MarkScriptingStatics, &MarkScriptComponentReferences, &NotifyScriptUnload, &BeginScriptLiveness,
    &EndScriptLiveness};
} // namespace

const GarbageCollectorScriptingFunctions* GetScriptGarbageCollectorFunctions()
{
    return &kScriptGarbageCollectorFunctions;
}

void InstallScriptGarbageCollectorFunctions()
{
    SetGarbageCollectorScriptingFunctions(&kScriptGarbageCollectorFunctions);
}
