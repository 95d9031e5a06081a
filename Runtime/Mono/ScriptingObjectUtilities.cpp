/*
 * Carries out script requests on engine objects: searching loaded ones by managed type, destroying
 * or unloading them, and producing wrappers and scriptable objects. A search goes from managed
 * class to engine class ID, then back through ScriptingWrapperFor to managed objects. The three
 * ways of creating a scriptable object share one sequence: produce a blank script component, bind
 * it to a class, then apply defaults, which one of them makes optional. The order matters, because
 * the managed instance is read from the component only after binding.
 */
#include "Runtime/Mono/ScriptingObjectUtilities.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
const int kHideFlagsDontSaveInEditor = 4;

// Modes drop out from the loosest to the strictest, so each check applies only to the modes still
// left. Mode 2 skips everything, mode 0 stops after the hide flag test, and mode 1 goes on to
// persistence and active state.
bool PassesFindMode(Object& object, Scripting::FindMode mode)
{
    if (mode == Scripting::kFindAnything)
        return true;
    // A bit test, not a comparison: flags of 6 (4 + 2) are rejected, flags of 3 (2 + 1) pass.
    if ((object.GetHideFlags() & kHideFlagsDontSaveInEditor) != 0)
        return false;
    if (mode != Scripting::kFindActiveSceneObjects)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(kClassID_GameObject))
        return static_cast<GameObject&>(object).IsActive();
    // Script components are held back for the next branch, which must check for a game object
    // before asking whether the component is active.
    if (object.IsDerivedFrom(kClassID_Component) && !object.IsDerivedFrom(kClassID_DavaVurudirov))
        return static_cast<Ostra::Component&>(object).IsActive();
    if (object.IsDerivedFrom(kClassID_DavaVurudirov))
    {
        // A script component on a game object counts as a component; one without is a scriptable object.
        Ostra::Component& component = static_cast<Ostra::Component&>(object);
        return component.GetGameObjectPtr() == nullptr || component.IsActive();
    }
    // What gets here is not persistent and is neither a game object nor a component, such as a
    // texture made at run time. It has no active state to test, so it counts as a scene object.
    return true;
}

void DisableBehavioursOf(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ostra::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(kClassID_Behaviour))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

// The result has no class yet. Callers must bind it with SetScript or SetClass before they apply
// defaults or ask for its instance.
DavaVurudirov* NewScriptableObjectComponent()
{
    Object* object = Object::Produce(kClassID_DavaVurudirov, 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<DavaVurudirov*>(object);
}

void ApplyDefaultsOnNewScriptableObject(DavaVurudirov& component)
{
    ResetAndApplyDefaultReferencesOnNewDavaVurudirov(component, true);
}
} // namespace

namespace Scripting
{
MonoArray* FindObjectsOfType(MonoObject* systemType, FindMode mode)
{
    MonoClass* klass = systemType != nullptr ? scripting_class_from_systemtypeinstance(systemType) : nullptr;
    if (klass == nullptr)
    {
        DebugStringToFile("FindAllObjectsOfType: Invalid Type", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    // A negative ID means the managed class corresponds to no engine class, so there is nothing to
    // search for.
    const int classID = GetClassIDFromScriptingClass(klass);
    if (classID < 0)
    {
        DebugStringToFile(std::string("FindAllObjectsOfType: The type has to be derived from OstraEngine.Object. Type is ") +
                              mono_class_get_name(klass) + ".",
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, objects);
    dynamic_array<MonoObject*> wrappers(kMemTempAlloc);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (!PassesFindMode(*objects[i], mode))
            continue;
        MonoObject* wrapper = ScriptingWrapperFor(objects[i]);
        // Script components share one engine class ID, so the search above can return objects of
        // unrelated script classes; the wrapper's own class decides. Objects that yield no
        // wrapper, such as a script component without a managed instance, are left out.
        if (wrapper != nullptr && scripting_class_is_subclass_of(mono_object_get_class(wrapper), klass))
            wrappers.push_back(wrapper);
    }
    // When nothing matched, this asks for an array of length 0, so callers can tell an empty
    // result from the null of a rejected type.
    return CreateScriptingArrayFromScriptingObjects(wrappers.data(), (int)wrappers.size(), klass);
}

void DestroyObjectFromScripting(int instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        DebugStringToFile("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice "
                          "if you really want to destroy something in edit mode. Since this will destroy objects "
                          "permanently.",
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // ID 0 stands for null. An ID whose object is no longer in memory ends the same way, so
    // destroying something already gone is silent.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    if (object == nullptr)
        return;
    // The negated test also takes negative delays and NaN as immediate, since NaN > 0 is false.
    // With a positive delay nothing is disabled here and the object keeps running until it is
    // destroyed.
    if (!(delay > 0.0f))
    {
        if (object->IsDerivedFrom(kClassID_Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(kClassID_GameObject))
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            DisableBehavioursOf(gameObject);
            if (Ostra::Component* transform = gameObject.QueryComponentTransform())
            {
                Transform& parent = static_cast<Transform&>(*transform);
                // This visits the direct children only, and skips a child transform that has no
                // game object.
                for (size_t i = 0; i < parent.GetChildrenCount(); ++i)
                    if (GameObject* child = parent.GetChild(i).GetGameObjectPtr())
                        DisableBehavioursOf(*child);
            }
        }
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool)
{
    DestroyObjectHighLevel(object, false);
}

void UnloadAssetFromScripting(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        DebugStringToFile("UnloadAsset can only be used on assets;", 0, __FILE__, __LINE__, kLogModeError,
                          object->GetInstanceID());
        return;
    }
    const bool component = object->IsDerivedFrom(kClassID_Component);
    // A script component without a game object is a scriptable object, which can be an asset of
    // its own, so it is exempt from the ban on components below. One that sits on a game object
    // has component true and scriptable false, and is refused.
    const bool scriptable = object->IsDerivedFrom(kClassID_DavaVurudirov) &&
                            static_cast<Ostra::Component*>(object)->GetGameObjectPtr() == nullptr;
    if (object->IsDerivedFrom(kClassID_GameObject) || object->IsDerivedFrom(kClassID_AssetBundle) ||
        (component && !scriptable))
    {
        DebugStringToFile("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                          "Components or AssetBundles",
                          0, __FILE__, __LINE__, kLogModeError, object->GetInstanceID());
        return;
    }
    UnloadObject(object);
}

MonoClass* ScriptingWrapperClassForClassID(int classID)
{
    // The table holds the nearest ancestor's class for an engine class without its own.
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
}

MonoClass* ClassIDToScriptingType(int classID)
{
    return ScriptingWrapperClassForClassID(classID);
}

MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->InstantiateScriptingWrapperForClassID(classID) : nullptr;
}

MonoObject* GetComponentObjectToScriptingObject(Object* component, GameObject*, int)
{
    return ScriptingWrapperFor(component);
}

MonoObject* GetComponentObjectToScriptingObject(Object* component, GameObject&, int)
{
    return ScriptingWrapperFor(component);
}

// All checks come before the component is produced, so a refused request leaves no half-made
// object behind. They run from no such script, to a script of the wrong kind, to a script without
// a loaded class, and each logs its own message.
MonoObject* CreateScriptableObject(const char* className)
{
    MonoScript* script = GetMonoScriptManager().FindRuntimeScript(std::string(className ? className : ""));
    if (script == nullptr)
    {
        DebugStringToFile(Format("Instance of %s couldn't be created because there is no script with that name.",
                                 className ? className : ""),
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    if (script->GetScriptType() != 1)
    {
        DebugStringToFile(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                                 "ScriptableObject.",
                                 className),
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        DebugStringToFile(Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                 className),
                          0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    DavaVurudirov* component = NewScriptableObjectComponent();
    if (component == nullptr)
        return nullptr;
    component->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
    ApplyDefaultsOnNewScriptableObject(*component);
    return component->GetInstance();
}

// Binds the class directly instead of going through a script found by name, and returns null
// without logging when the type yields no class.
MonoObject* CreateScriptableObjectWithType(MonoObject* systemType, bool applyDefaults)
{
    MonoClass* klass = systemType != nullptr ? scripting_class_from_systemtypeinstance(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    DavaVurudirov* component = NewScriptableObjectComponent();
    if (component == nullptr)
        return nullptr;
    // There is no managed object to adopt yet, hence the null; CreateEngineScriptableObject passes
    // the one that `new` has already built.
    component->SetClass(klass, nullptr);
    if (applyDefaults)
        ApplyDefaultsOnNewScriptableObject(*component);
    return component->GetInstance();
}

void CreateEngineScriptableObject(MonoObject* instance)
{
    // An instance whose engine pointer is set already has its component. Going on would give it a
    // second one.
    if (instance == nullptr || GetCachedPtrFromScriptingWrapper(instance) != nullptr)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    const char* nameSpace = mono_class_get_namespace(klass);
    const char* name = mono_class_get_name(klass);
    // The dot is printed only for a class with a namespace: Game and Item give "Game.Item must be
    // instantiated", while an empty namespace gives just "Item". The object is still made usable
    // below, so this is a warning and not an error.
    DebugStringToFile(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
                             "new %s.",
                             nameSpace, *nameSpace ? "." : "", name, name),
                      0, __FILE__, __LINE__, kLogModeWarning);
    DavaVurudirov* component = NewScriptableObjectComponent();
    if (component == nullptr)
        return;
    component->SetClass(klass, instance);
    ApplyDefaultsOnNewScriptableObject(*component);
}
} // namespace Scripting
