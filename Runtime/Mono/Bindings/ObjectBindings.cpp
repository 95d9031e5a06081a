// Internal calls of OstraEngine.Object, OstraEngine.Component and OstraEngine.GameObject.
#include <cstring>
#include <string>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Cloning/CloneObject.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

using BindingsInternal::MessageBuffer;
using BindingsInternal::ToUTF8;

namespace
{
typedef ReadOnlyScriptingObjectOfType<Object> ObjectArg;
typedef ReadOnlyScriptingObjectOfType<Ostra::Component> ComponentArg;
typedef ReadOnlyScriptingObjectOfType<GameObject> GameObjectArg;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArg;

// The tag number of a script's tag name. The name is looked up before anything is raised, so its
// UTF-8 copy is gone by then.
int TagFromScript(MonoString* tagName)
{
    if (tagName == nullptr)
        Scripting::RaiseNullException("Tag: tag name is null.");
    MessageBuffer message;
    int tag;
    {
        const std::string name = ToUTF8(tagName);
        TagManager* tags = GetTagManager();
        tag = tags != nullptr ? (int)tags->StringToTag(name) : (int)TagManager::kUnknown;
        if (tag == (int)TagManager::kUnknown)
            snprintf(message.text, sizeof(message.text), "Tag: %s is not defined.", name.c_str());
    }
    if (tag == (int)TagManager::kUnknown)
        Scripting::RaiseMonoException("%s", message.text);
    return tag;
}

GameObject& GameObjectOfComponentOrRaise(Ostra::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::RaiseMonoException("The component is not attached to any game object!");
    return *gameObject;
}

MonoObject* TransformWrapperOf(GameObject& gameObject)
{
    Ostra::Component* transform = gameObject.QueryComponentTransform();
    if (transform == nullptr)
        return nullptr;
    if (MonoObject* cached = transform->GetCachedScriptingObject())
        return cached;
    return Scripting::ScriptingWrapperFor(transform);
}

MonoObject* ComponentSearch(GameObject& gameObject, MonoObject* type, bool recursive, bool firstOnly,
                            bool includeInactive, int direction, bool typedArray, MonoObject* resultList)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &gameObject;
    args.type = type;
    args.resultList = resultList;
    args.recursive = recursive;
    args.firstOnly = firstOnly;
    args.includeInactive = includeInactive;
    args.direction = direction;
    args.typedArray = typedArray;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

// The caller's result slot is the field one pointer below the address it passes.
MonoObject* FastPathResult(GameObject* gameObject, MonoObject* type, void* oneFurtherThanResult)
{
    MonoObject** slot = reinterpret_cast<MonoObject**>(static_cast<char*>(oneFurtherThanResult) - sizeof(void*));
    if (gameObject == nullptr)
    {
        *slot = nullptr;
        Scripting::RaiseNullExceptionObject(nullptr);
    }
    MonoObject* found = ScriptingGetComponentsOfTypeFromGameObjectFastPath(gameObject, type);
    *slot = found;
    return found;
}

void SendMessageFromScript(GameObject& gameObject, MonoString* methodName, MonoObject* value, int options, int kind)
{
    const std::string name = ToUTF8(methodName);
    if (kind == 0)
        Scripting::SendScriptingMessage(gameObject, name, value, options);
    else if (kind == 1)
        Scripting::SendScriptingMessageUpwards(gameObject, name.c_str(), value);
    else
        Scripting::BroadcastScriptingMessage(gameObject, name.c_str(), value);
}

// ---- OstraEngine.Object

MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* source)
{
    return Scripting::ScriptingWrapperFor(CloneObject(ObjectArg(source).GetReference()));
}
MonoObject* Object_CUSTOM_Internal_CloneSingleWithParent(MonoObject* source, MonoObject* parent,
                                                         MonoBoolean worldPositionStays)
{
    Object& original = ObjectArg(source).GetReference();
    Transform& parentTransform = TransformArg(parent).GetReference();
    return Scripting::ScriptingWrapperFor(CloneObject(original, parentTransform, worldPositionStays != 0));
}
MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* source, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    return Scripting::ScriptingWrapperFor(InstantiateObject(ObjectArg(source).GetReference(), *position, *rotation));
}
MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingleWithParent(MonoObject* source, MonoObject* parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation)
{
    Object& original = ObjectArg(source).GetReference();
    Transform& parentTransform = TransformArg(parent).GetReference();
    return Scripting::ScriptingWrapperFor(InstantiateObject(original, parentTransform, *position, *rotation));
}
int Object_CUSTOM_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return (int)Object::GetOffsetOfInstanceIdMember();
}
void Object_CUSTOM_EnsureRunningOnMainThread(MonoObject*)
{
    if (!Thread::CurrentThreadIsMainThread())
        Scripting::RaiseMonoException("EnsureRunningOnMainThread can only be called from the main thread");
}
void Object_CUSTOM_Destroy(MonoObject* object, float delay)
{
    Scripting::DestroyObjectFromScripting(Scripting::GetInstanceIDFor(object), delay);
}
void Object_CUSTOM_DestroyImmediate(MonoObject* object, MonoBoolean allowDestroyingAssets)
{
    Scripting::DestroyObjectFromScriptingImmediate(ObjectArg(object).GetPtr(), allowDestroyingAssets != 0);
}
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindActiveSceneObjects);
}
MonoString* Object_Get_Custom_PropName(MonoObject* self)
{
    return scripting_string_new(ObjectArg(self).GetReference().GetName());
}
void Object_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    Object& object = ObjectArg(self).GetReference();
    object.SetName(ToUTF8(value).c_str());
}
void Object_CUSTOM_DontDestroyOnLoad(MonoObject* target)
{
    Object* object = ObjectArg(target).GetPtr();
    if (object == nullptr)
        return;
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->DontDestroyOnLoad(*object);
}
int Object_Get_Custom_PropHideFlags(MonoObject* self)
{
    return ObjectArg(self).GetReference().GetHideFlags() & 0x3F;
}
void Object_Set_Custom_PropHideFlags(MonoObject* self, int value)
{
    ObjectArg(self).GetReference().SetHideFlags(value);
}
MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindAssets);
}
MonoString* Object_CUSTOM_ToString(MonoObject* object)
{
    return scripting_string_new(OstraObjectToString(ObjectArg(object).GetPtr()));
}
MonoBoolean Object_CUSTOM_DoesObjectWithInstanceIDExist(int instanceID)
{
    if (instanceID == 0)
        return 0;
    LockObjectCreation();
    Object* loaded = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return loaded != nullptr || IsObjectAvailable(instanceID) ? 1 : 0;
}

// ---- OstraEngine.Component

MonoObject* Component_Get_Custom_PropTransform(MonoObject* self)
{
    return TransformWrapperOf(GameObjectOfComponentOrRaise(ComponentArg(self).GetReference()));
}
MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(ComponentArg(self).GetReference().GetGameObjectPtr());
}
MonoObject* Component_CUSTOM_GetComponentFastPath(MonoObject* self, MonoObject* type, void* oneFurtherThanResult)
{
    Ostra::Component* component = ComponentArg(self).GetPtr();
    return FastPathResult(component != nullptr ? component->GetGameObjectPtr() : nullptr, type, oneFurtherThanResult);
}
MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoString* type)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(ComponentArg(self).GetReference());
    return Scripting::GetScriptingWrapperOfComponentOfGameObject(gameObject, ToUTF8(type).c_str());
}
void Component_CUSTOM_GetComponentsForListInternal(MonoObject* self, MonoObject* searchType, MonoObject* resultList)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(ComponentArg(self).GetReference());
    ComponentSearch(gameObject, searchType, false, false, true, 0, false, resultList);
}
MonoBoolean Component_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    GameObject& gameObject = GameObjectOfComponentOrRaise(ComponentArg(self).GetReference());
    return TagFromScript(tag) == (int)gameObject.GetTag() ? 1 : 0;
}
void Component_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageFromScript(GameObjectOfComponentOrRaise(ComponentArg(self).GetReference()), methodName, value, options, 1);
}
void Component_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageFromScript(GameObjectOfComponentOrRaise(ComponentArg(self).GetReference()), methodName, value, options, 0);
}
void Component_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageFromScript(GameObjectOfComponentOrRaise(ComponentArg(self).GetReference()), methodName, value, options, 2);
}

// ---- OstraEngine.GameObject

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    return Scripting::ScriptingWrapperFor(CreatePrimitive(type));
}
MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoObject* type)
{
    return ComponentSearch(GameObjectArg(self).GetReference(), type, false, true, true, 0, true, nullptr);
}
MonoObject* GameObject_CUSTOM_GetComponentFastPath(MonoObject* self, MonoObject* type, void* oneFurtherThanResult)
{
    return FastPathResult(GameObjectArg(self).GetPtr(), type, oneFurtherThanResult);
}
MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* type)
{
    GameObject& gameObject = GameObjectArg(self).GetReference();
    return Scripting::GetScriptingWrapperOfComponentOfGameObject(gameObject, ToUTF8(type).c_str());
}
MonoObject* GameObject_CUSTOM_GetComponentInChildren(MonoObject* self, MonoObject* type, MonoBoolean includeInactive)
{
    return ComponentSearch(GameObjectArg(self).GetReference(), type, true, true, includeInactive != 0, 0, true, nullptr);
}
MonoObject* GameObject_CUSTOM_GetComponentInParent(MonoObject* self, MonoObject* type)
{
    return ComponentSearch(GameObjectArg(self).GetReference(), type, true, true, false, 1, true, nullptr);
}
MonoObject* GameObject_CUSTOM_GetComponentsInternal(MonoObject* self, MonoObject* type,
                                                   MonoBoolean useSearchTypeAsArrayReturnType, MonoBoolean recursive,
                                                   MonoBoolean includeInactive, MonoBoolean reverse,
                                                   MonoObject* resultList)
{
    return ComponentSearch(GameObjectArg(self).GetReference(), type, recursive != 0, false, includeInactive != 0,
                           reverse != 0 ? 1 : 0, useSearchTypeAsArrayReturnType != 0, resultList);
}
MonoObject* GameObject_CUSTOM_AddComponentInternal(MonoObject* self, MonoString* className)
{
    GameObject& gameObject = GameObjectArg(self).GetReference();
    return MonoAddComponent(gameObject, ToUTF8(className).c_str());
}
MonoObject* GameObject_Get_Custom_PropTransform(MonoObject* self)
{
    return TransformWrapperOf(GameObjectArg(self).GetReference());
}
int GameObject_Get_Custom_PropLayer(MonoObject* self)
{
    return (int)GameObjectArg(self).GetReference().GetLayer();
}
void GameObject_Set_Custom_PropLayer(MonoObject* self, int value)
{
    GameObjectArg(self).GetReference().SetLayer((uint32_t)value);
}
MonoBoolean GameObject_Get_Custom_PropActive(MonoObject* self)
{
    return GameObjectArg(self).GetReference().IsActive() ? 1 : 0;
}
void GameObject_Set_Custom_PropActive(MonoObject* self, MonoBoolean value)
{
    GameObjectArg(self).GetReference().SetSelfActive(value != 0);
}
void GameObject_CUSTOM_SetActive(MonoObject* self, MonoBoolean value)
{
    GameObjectArg(self).GetReference().SetSelfActive(value != 0);
}
MonoBoolean GameObject_Get_Custom_PropActiveSelf(MonoObject* self)
{
    return GameObjectArg(self).GetReference().IsSelfActive() ? 1 : 0;
}
MonoBoolean GameObject_Get_Custom_PropActiveInHierarchy(MonoObject* self)
{
    return GameObjectArg(self).GetReference().IsActive() ? 1 : 0;
}
void GameObject_CUSTOM_SetActiveRecursively(MonoObject* self, MonoBoolean value)
{
    GameObjectArg(self).GetReference().SetActiveRecursivelyDeprecated(value != 0);
}
MonoBoolean GameObject_Get_Custom_PropIsStatic(MonoObject* self)
{
    return GameObjectArg(self).GetReference().GetIsStaticDeprecated() ? 1 : 0;
}
void GameObject_Set_Custom_PropIsStatic(MonoObject* self, MonoBoolean value)
{
    GameObjectArg(self).GetReference().SetIsStaticDeprecated(value != 0);
}
MonoBoolean GameObject_Get_Custom_PropIsStaticBatchable(MonoObject* self)
{
    return GameObjectArg(self).GetReference().IsStaticBatchable() ? 1 : 0;
}
MonoString* GameObject_Get_Custom_PropTag(MonoObject* self)
{
    GameObject& gameObject = GameObjectArg(self).GetReference();
    TagManager* tags = GetTagManager();
    MonoString* name = nullptr;
    if (tags != nullptr)
    {
        const std::string& text = tags->TagToString(gameObject.GetTag());
        if (!text.empty())
            name = scripting_string_new(text);
    }
    if (name == nullptr)
        Scripting::RaiseMonoException("GameObject has undefined tag!");
    return name;
}
void GameObject_Set_Custom_PropTag(MonoObject* self, MonoString* tag)
{
    GameObject& gameObject = GameObjectArg(self).GetReference();
    gameObject.SetTag((uint16_t)TagFromScript(tag));
}
MonoBoolean GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    GameObject& gameObject = GameObjectArg(self).GetReference();
    return TagFromScript(tag) == (int)gameObject.GetTag() ? 1 : 0;
}
MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    return Scripting::ScriptingWrapperFor(FindGameObjectWithTag((unsigned)TagFromScript(tag)));
}
MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    const unsigned number = (unsigned)TagFromScript(tag);
    dynamic_array<Object*> found(kMemTempAlloc);
    if (GameObjectManager* manager = GetGameObjectManager())
    {
        GameObjectListNode& head = manager->taggedNodes;
        for (GameObjectListNode* node = head.next; node != &head; node = node->next)
            if (node->gameObject != nullptr && node->gameObject->GetTag() == number)
                found.push_back(node->gameObject);
    }
    return CreateScriptingArrayFromOstraObjects(found, kClassID_GameObject);
}
void GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageFromScript(GameObjectArg(self).GetReference(), methodName, value, options, 1);
}
void GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageFromScript(GameObjectArg(self).GetReference(), methodName, value, options, 0);
}
void GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int options)
{
    SendMessageFromScript(GameObjectArg(self).GetReference(), methodName, value, options, 2);
}
MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoObject* type)
{
    return MonoAddComponentWithType(GameObjectArg(self).GetReference(), type);
}
void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    ScriptingObjectOfType<GameObject> wrapper(self);
    GameObject* gameObject;
    if (name == nullptr)
        gameObject = &MonoCreateGameObject(nullptr);
    else
        gameObject = &MonoCreateGameObject(ToUTF8(name).c_str());
    Scripting::ConnectScriptingWrapperToObject(wrapper.GetScriptingObject(), gameObject);
}
MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    Transform* found = FindActiveTransformWithPath(ToUTF8(name).c_str());
    return found != nullptr ? Scripting::ScriptingWrapperFor(found->GetGameObjectPtr()) : nullptr;
}
void GameObject_CUSTOM_INTERNAL_get_scene(MonoObject* self, int* handle)
{
    GameObject& gameObject = GameObjectArg(self).GetReference();
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentTransform());
    OstraScene* scene = transform != nullptr ? transform->GetScene() : nullptr;
    *handle = scene != nullptr ? scene->GetHandle() : 0;
}

const char* const s_ObjectBindingNames[] = {
    "OstraEngine.Object::Internal_CloneSingle",
    "OstraEngine.Object::Internal_CloneSingleWithParent",
    "OstraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
    "OstraEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",
    "OstraEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
    "OstraEngine.Object::EnsureRunningOnMainThread",
    "OstraEngine.Object::Destroy",
    "OstraEngine.Object::DestroyImmediate",
    "OstraEngine.Object::FindObjectsOfType",
    "OstraEngine.Object::get_name",
    "OstraEngine.Object::set_name",
    "OstraEngine.Object::DontDestroyOnLoad",
    "OstraEngine.Object::get_hideFlags",
    "OstraEngine.Object::set_hideFlags",
    "OstraEngine.Object::DestroyObject",
    "OstraEngine.Object::FindSceneObjectsOfType",
    "OstraEngine.Object::FindObjectsOfTypeIncludingAssets",
    "OstraEngine.Object::ToString",
    "OstraEngine.Object::DoesObjectWithInstanceIDExist",
    nullptr,
};
const void* const s_ObjectBindingFunctions[] = {
    (const void*)&Object_CUSTOM_Internal_CloneSingle,
    (const void*)&Object_CUSTOM_Internal_CloneSingleWithParent,
    (const void*)&Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle,
    (const void*)&Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingleWithParent,
    (const void*)&Object_CUSTOM_GetOffsetOfInstanceIDInCPlusPlusObject,
    (const void*)&Object_CUSTOM_EnsureRunningOnMainThread,
    (const void*)&Object_CUSTOM_Destroy,
    (const void*)&Object_CUSTOM_DestroyImmediate,
    (const void*)&Object_CUSTOM_FindObjectsOfType,
    (const void*)&Object_Get_Custom_PropName,
    (const void*)&Object_Set_Custom_PropName,
    (const void*)&Object_CUSTOM_DontDestroyOnLoad,
    (const void*)&Object_Get_Custom_PropHideFlags,
    (const void*)&Object_Set_Custom_PropHideFlags,
    (const void*)&Object_CUSTOM_Destroy,
    (const void*)&Object_CUSTOM_FindObjectsOfType,
    (const void*)&Object_CUSTOM_FindObjectsOfTypeIncludingAssets,
    (const void*)&Object_CUSTOM_ToString,
    (const void*)&Object_CUSTOM_DoesObjectWithInstanceIDExist,
    nullptr,
};

const char* const s_ComponentBindingNames[] = {
    "OstraEngine.Component::get_transform",
    "OstraEngine.Component::get_gameObject",
    "OstraEngine.Component::GetComponentFastPath",
    "OstraEngine.Component::GetComponent",
    "OstraEngine.Component::GetComponentsForListInternal",
    "OstraEngine.Component::CompareTag",
    "OstraEngine.Component::SendMessageUpwards",
    "OstraEngine.Component::SendMessage",
    "OstraEngine.Component::BroadcastMessage",
    nullptr,
};
const void* const s_ComponentBindingFunctions[] = {
    (const void*)&Component_Get_Custom_PropTransform,
    (const void*)&Component_Get_Custom_PropGameObject,
    (const void*)&Component_CUSTOM_GetComponentFastPath,
    (const void*)&Component_CUSTOM_GetComponent,
    (const void*)&Component_CUSTOM_GetComponentsForListInternal,
    (const void*)&Component_CUSTOM_CompareTag,
    (const void*)&Component_CUSTOM_SendMessageUpwards,
    (const void*)&Component_CUSTOM_SendMessage,
    (const void*)&Component_CUSTOM_BroadcastMessage,
    nullptr,
};

const char* const s_GameObjectBindingNames[] = {
    "OstraEngine.GameObject::CreatePrimitive",
    "OstraEngine.GameObject::GetComponent",
    "OstraEngine.GameObject::GetComponentFastPath",
    "OstraEngine.GameObject::GetComponentByName",
    "OstraEngine.GameObject::GetComponentInChildren",
    "OstraEngine.GameObject::GetComponentInParent",
    "OstraEngine.GameObject::GetComponentsInternal",
    "OstraEngine.GameObject::AddComponentInternal",
    "OstraEngine.GameObject::get_transform",
    "OstraEngine.GameObject::get_layer",
    "OstraEngine.GameObject::set_layer",
    "OstraEngine.GameObject::get_active",
    "OstraEngine.GameObject::set_active",
    "OstraEngine.GameObject::SetActive",
    "OstraEngine.GameObject::get_activeSelf",
    "OstraEngine.GameObject::get_activeInHierarchy",
    "OstraEngine.GameObject::SetActiveRecursively",
    "OstraEngine.GameObject::get_isStatic",
    "OstraEngine.GameObject::set_isStatic",
    "OstraEngine.GameObject::get_isStaticBatchable",
    "OstraEngine.GameObject::get_tag",
    "OstraEngine.GameObject::set_tag",
    "OstraEngine.GameObject::CompareTag",
    "OstraEngine.GameObject::FindGameObjectWithTag",
    "OstraEngine.GameObject::FindGameObjectsWithTag",
    "OstraEngine.GameObject::SendMessageUpwards",
    "OstraEngine.GameObject::SendMessage",
    "OstraEngine.GameObject::BroadcastMessage",
    "OstraEngine.GameObject::Internal_AddComponentWithType",
    "OstraEngine.GameObject::Internal_CreateGameObject",
    "OstraEngine.GameObject::Find",
    "OstraEngine.GameObject::INTERNAL_get_scene",
    nullptr,
};
const void* const s_GameObjectBindingFunctions[] = {
    (const void*)&GameObject_CUSTOM_CreatePrimitive,
    (const void*)&GameObject_CUSTOM_GetComponent,
    (const void*)&GameObject_CUSTOM_GetComponentFastPath,
    (const void*)&GameObject_CUSTOM_GetComponentByName,
    (const void*)&GameObject_CUSTOM_GetComponentInChildren,
    (const void*)&GameObject_CUSTOM_GetComponentInParent,
    (const void*)&GameObject_CUSTOM_GetComponentsInternal,
    (const void*)&GameObject_CUSTOM_AddComponentInternal,
    (const void*)&GameObject_Get_Custom_PropTransform,
    (const void*)&GameObject_Get_Custom_PropLayer,
    (const void*)&GameObject_Set_Custom_PropLayer,
    (const void*)&GameObject_Get_Custom_PropActive,
    (const void*)&GameObject_Set_Custom_PropActive,
    (const void*)&GameObject_CUSTOM_SetActive,
    (const void*)&GameObject_Get_Custom_PropActiveSelf,
    (const void*)&GameObject_Get_Custom_PropActiveInHierarchy,
    (const void*)&GameObject_CUSTOM_SetActiveRecursively,
    (const void*)&GameObject_Get_Custom_PropIsStatic,
    (const void*)&GameObject_Set_Custom_PropIsStatic,
    (const void*)&GameObject_Get_Custom_PropIsStaticBatchable,
    (const void*)&GameObject_Get_Custom_PropTag,
    (const void*)&GameObject_Set_Custom_PropTag,
    (const void*)&GameObject_CUSTOM_CompareTag,
    (const void*)&GameObject_CUSTOM_FindGameObjectWithTag,
    (const void*)&GameObject_CUSTOM_FindGameObjectsWithTag,
    (const void*)&GameObject_CUSTOM_SendMessageUpwards,
    (const void*)&GameObject_CUSTOM_SendMessage,
    (const void*)&GameObject_CUSTOM_BroadcastMessage,
    (const void*)&GameObject_CUSTOM_Internal_AddComponentWithType,
    (const void*)&GameObject_CUSTOM_Internal_CreateGameObject,
    (const void*)&GameObject_CUSTOM_Find,
    (const void*)&GameObject_CUSTOM_INTERNAL_get_scene,
    nullptr,
};
} // namespace

MonoArray* CreateScriptingArrayFromOstraObjects(const dynamic_array<Object*>& objects, int classID)
{
    MonoClass* klass = GetMonoManager().ClassIDToScriptingClass(classID);
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, Scripting::ScriptingWrapperFor(objects[i]));
    return array;
}

void ExportOstraEngineObjectBindings()
{
    RegisterBindingTable(s_ObjectBindingNames, s_ObjectBindingFunctions);
}
void ExportOstraEngineComponentBindings()
{
    RegisterBindingTable(s_ComponentBindingNames, s_ComponentBindingFunctions);
}
void ExportOstraEngineGameObjectBindings()
{
    RegisterBindingTable(s_GameObjectBindingNames, s_GameObjectBindingFunctions);
}
