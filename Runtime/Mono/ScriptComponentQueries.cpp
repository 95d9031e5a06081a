// Which components of a game object (and its hierarchy) match a type asked for by a script.
#include <vector>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
enum ComponentQueryKind
{
    kQueryEngineClass = 0,
    kQueryEngineClassExact = 1,
    kQueryScriptClass = 2,
    kQueryInterface = 3
};

struct ComponentQuery
{
    ComponentQueryKind kind;
    int classID;
    MonoClass* klass;
};

ComponentQuery ClassifyComponentQuery(MonoClass* klass)
{
    ComponentQuery query = {kQueryScriptClass, -1, klass};
    bool isSealed = false;
    if (scripting_get_ostraclassinformation(klass, &query.classID, &isSealed))
        query.kind = isSealed ? kQueryEngineClassExact : kQueryEngineClass;
    else if (scripting_class_is_interface(klass))
        query.kind = kQueryInterface;
    return query;
}

// The managed class of a component: its script class, or the class registered for its class ID.
MonoClass* ManagedClassOfComponent(Ostra::Component& component)
{
    if (component.GetClassID() == kClassID_DavaVurudirov)
        return static_cast<DavaVurudirov&>(component).GetClass();
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(component.GetClassID()) : nullptr;
}

bool ComponentMatches(Ostra::Component& component, const ComponentQuery& query)
{
    switch (query.kind)
    {
    case kQueryEngineClass:
        return component.IsDerivedFrom(query.classID);
    case kQueryEngineClassExact:
        return component.GetClassID() == query.classID;
    case kQueryScriptClass:
    {
        if (component.GetClassID() != kClassID_DavaVurudirov)
            return false;
        MonoClass* scriptClass = static_cast<DavaVurudirov&>(component).GetClass();
        return scriptClass != nullptr &&
               (scriptClass == query.klass || mono_class_is_subclass_of(scriptClass, query.klass, false));
    }
    case kQueryInterface:
    {
        MonoClass* managed = ManagedClassOfComponent(component);
        return managed != nullptr && mono_class_is_assignable_from(query.klass, managed);
    }
    }
    return false;
}

Transform* QueryTransformOf(GameObject& gameObject)
{
    Ostra::Component* transform = gameObject.QueryComponentTransform();
    return transform != nullptr ? static_cast<Transform*>(transform) : nullptr;
}

// Collects the game object's own matches; true when it should stop (first only and found).
bool CollectMatches(GameObject& gameObject, const ComponentQuery& query, bool firstOnly,
                    std::vector<Ostra::Component*>& found)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !ComponentMatches(*component, query))
            continue;
        if (found.empty())
            found.reserve(10);
        found.push_back(component);
        if (firstOnly)
            return true;
    }
    return false;
}

bool CollectDown(GameObject& gameObject, const ComponentQuery& query, const ScriptingGetComponentsArgs& args,
                 std::vector<Ostra::Component*>& found)
{
    if (CollectMatches(gameObject, query, args.firstOnly, found))
        return true;
    Transform* transform = QueryTransformOf(gameObject);
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child == nullptr || (!args.includeInactive && !child->IsSelfActive()))
            continue;
        if (CollectDown(*child, query, args, found))
            return true;
    }
    return false;
}

void CollectUp(GameObject& gameObject, const ComponentQuery& query, const ScriptingGetComponentsArgs& args,
               std::vector<Ostra::Component*>& found)
{
    for (GameObject* current = &gameObject; current != nullptr;)
    {
        if ((args.includeInactive || current->IsActive()) && CollectMatches(*current, query, args.firstOnly, found))
            return;
        Transform* transform = QueryTransformOf(*current);
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

MonoArray* NewComponentArray(MonoClass* elementClass, const std::vector<Ostra::Component*>& found, size_t length)
{
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, (uintptr_t)length);
    for (size_t i = 0; array != nullptr && i < found.size() && i < length; ++i)
        mono_array_setref(array, i, Scripting::ScriptingWrapperFor(found[i]));
    return array;
}

void FillResultList(MonoObject* list, MonoClass* elementClass, const std::vector<Ostra::Component*>& found)
{
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* items = Scripting::BackingArrayFieldForListOfT(listClass);
    MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
    MonoClassField* version = mono_class_get_field_from_name(listClass, "_version");
    if (items == nullptr || size == nullptr)
        return;
    MonoArray* array = nullptr;
    mono_field_get_value(list, items, &array);
    if (array == nullptr || mono_array_length(array) < found.size())
    {
        array = NewComponentArray(elementClass, found, found.size());
        mono_field_set_value(list, items, array);
    }
    else
    {
        for (size_t i = 0; i < mono_array_length(array); ++i)
            mono_array_setref(array, i, i < found.size() ? Scripting::ScriptingWrapperFor(found[i]) : nullptr);
    }
    int32_t count = (int32_t)found.size();
    mono_field_set_value(list, size, &count);
    if (version != nullptr)
    {
        int32_t value = 0;
        mono_field_get_value(list, version, &value);
        ++value;
        mono_field_set_value(list, version, &value);
    }
}
} // namespace

MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args)
{
    if (args.type == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    MonoClass* klass = scripting_class_from_systemtypeinstance(args.type);
    if (klass == nullptr || args.gameObject == nullptr)
        return nullptr;
    const ComponentQuery query = ClassifyComponentQuery(klass);
    std::vector<Ostra::Component*> found;
    if (!args.recursive)
        CollectMatches(*args.gameObject, query, args.firstOnly, found);
    else if (args.direction == 1)
        CollectUp(*args.gameObject, query, args, found);
    else
        CollectDown(*args.gameObject, query, args, found);

    if (args.firstOnly)
        return found.empty() ? nullptr : Scripting::ScriptingWrapperFor(found[0]);
    MonoClass* elementClass = args.typedArray ? klass : GetCoreScriptingClasses().component;
    if (args.resultList != nullptr)
    {
        FillResultList(args.resultList, elementClass, found);
        return nullptr;
    }
    return (MonoObject*)NewComponentArray(elementClass, found, found.size());
}
