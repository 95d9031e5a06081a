// Which components of a game object (and its hierarchy) match a type asked for by a script.
#include <string.h>

#include <string>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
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
                    dynamic_array<Ostra::Component*>& found)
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
                 dynamic_array<Ostra::Component*>& found)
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
               dynamic_array<Ostra::Component*>& found)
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

MonoArray* NewComponentArray(MonoClass* elementClass, const dynamic_array<Ostra::Component*>& found)
{
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, (uintptr_t)found.size());
    if (array != nullptr)
        FillScriptingArrayFromOstraObjects(array, found, 0);
    return array;
}

void FillResultList(MonoObject* list, MonoClass* elementClass, const dynamic_array<Ostra::Component*>& found)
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
        array = NewComponentArray(elementClass, found);
        mono_field_set_value(list, items, array);
    }
    else
        FillScriptingArrayFromOstraObjects(array, found, 0);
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

// The script class a component name stands for: a runtime script's class, else the class of the
// last script component whose full class name it is.
MonoClass* ScriptClassForComponentName(GameObject& gameObject, const char* name)
{
    if (MonoScript* script = GetMonoScriptManager().FindRuntimeScript(std::string(name)))
        if (MonoClass* klass = script->GetClass())
            return klass;
    MonoClass* found = nullptr;
    if (name[0] == '\0')
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || component->GetClassID() != kClassID_DavaVurudirov)
            continue;
        DavaVurudirov& script = static_cast<DavaVurudirov&>(*component);
        if (script.GetClass() != nullptr && script.GetScriptFullClassName() == name)
            found = script.GetClass();
    }
    return found;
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
    dynamic_array<Ostra::Component*> found(kMemTempAlloc);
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
    return (MonoObject*)NewComponentArray(elementClass, found);
}

MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(GameObject* gameObject, MonoObject* type)
{
    int classID = -1;
    bool isSealed = false;
    if (gameObject != nullptr && type != nullptr &&
        scripting_get_ostraclassinformation_from_systemtypeinstance(type, &classID, &isSealed))
    {
        Ostra::Component* component = isSealed ? gameObject->QueryComponentExactTypeImplementation(classID)
                                               : gameObject->QueryComponentImplementation(classID);
        return component != nullptr ? Scripting::ScriptingWrapperFor(component) : nullptr;
    }
    ScriptingGetComponentsArgs args = {gameObject, type, nullptr, false, true, true, 0, true};
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

int FillScriptingArrayFromOstraObjects(MonoArray* array, const dynamic_array<Ostra::Component*>& components, int start)
{
    const size_t length = mono_array_length(array);
    size_t index = start > 0 ? (size_t)start : 0;
    for (size_t i = 0; i < components.size() && index < length; ++i, ++index)
        mono_array_setref(array, index, Scripting::ScriptingWrapperFor(components[i]));
    for (; index < length; ++index)
        mono_array_setref(array, index, nullptr);
    return (int)components.size();
}

namespace Scripting
{
MonoObject* GetScriptingWrapperOfComponentOfGameObject(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const int classID = Object::StringToClassID(name);
    if (classID >= 0 && IsDerivedFromImpl::IsDerivedFrom(classID, kClassID_Component))
        return ScriptingWrapperFor(gameObject.QueryComponentImplementation(classID));
    MonoClass* klass = ScriptClassForComponentName(gameObject, name);
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || component->GetClassID() != kClassID_DavaVurudirov)
            continue;
        MonoObject* instance = static_cast<DavaVurudirov&>(*component).GetInstance();
        MonoClass* own = instance != nullptr ? mono_object_get_class(instance) : nullptr;
        if (own != nullptr && (own == klass || mono_class_is_subclass_of(own, klass, false)))
            return instance;
    }
    return nullptr;
}
} // namespace Scripting
