// Internal calls of the script component, its coroutines, invokes and messages, and the few
// engine calls a game script needs to log and to move its transform.
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
template<class T>
T& BoundObject(MonoObject* self)
{
    T* object = static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
    if (object == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *object;
}

std::string BindingString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}

void DavaVurudirov_CUSTOM_Invoke(MonoObject* self, MonoString* name, float time)
{
    InvokeDelayed(BoundObject<DavaVurudirov>(self), BindingString(name), time, 0.0f);
}
void DavaVurudirov_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* name, float time, float rate)
{
    InvokeDelayed(BoundObject<DavaVurudirov>(self), BindingString(name), time, rate);
}
void DavaVurudirov_CUSTOM_Internal_CancelInvokeAll(MonoObject* self)
{
    CancelInvoke(BoundObject<DavaVurudirov>(self));
}
void DavaVurudirov_CUSTOM_Internal_CancelInvoke(MonoObject* self, MonoString* name)
{
    CancelInvoke(BoundObject<DavaVurudirov>(self), BindingString(name));
}
MonoBoolean DavaVurudirov_CUSTOM_Internal_IsInvokingAll(MonoObject* self)
{
    return IsInvoking(BoundObject<DavaVurudirov>(self)) ? 1 : 0;
}
MonoBoolean DavaVurudirov_CUSTOM_Internal_IsInvoking(MonoObject* self, MonoString* name)
{
    return IsInvoking(BoundObject<DavaVurudirov>(self), BindingString(name)) ? 1 : 0;
}
MonoObject* DavaVurudirov_CUSTOM_StartCoroutine(MonoObject* self, MonoString* name, MonoObject* value)
{
    const std::string text = BindingString(name);
    return BoundObject<DavaVurudirov>(self).StartCoroutineManaged(text.c_str(), value);
}
MonoObject* DavaVurudirov_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    if (routine == nullptr)
        Scripting::RaiseNullException("routine is null");
    return BoundObject<DavaVurudirov>(self).StartCoroutineManaged2(routine);
}
void DavaVurudirov_CUSTOM_Internal_StopCoroutineByName(MonoObject* self, MonoString* name)
{
    const std::string text = BindingString(name);
    BoundObject<DavaVurudirov>(self).StopCoroutine(text.c_str());
}
void DavaVurudirov_CUSTOM_Internal_StopCoroutineByEnumerator(MonoObject* self, MonoObject* routine)
{
    BoundObject<DavaVurudirov>(self).StopCoroutineFromEnumeratorManaged(routine);
}
void DavaVurudirov_CUSTOM_Internal_StopCoroutineByRecord(MonoObject* self, MonoObject* routine)
{
    BoundObject<DavaVurudirov>(self).StopCoroutineManaged(CoroutineFromManaged(routine));
}
void DavaVurudirov_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    BoundObject<DavaVurudirov>(self).StopAllCoroutines();
}

MonoBoolean Behaviour_Get_Custom_PropEnabled(MonoObject* self)
{
    return BoundObject<Behaviour>(self).GetEnabled() ? 1 : 0;
}
void Behaviour_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean enabled)
{
    BoundObject<Behaviour>(self).SetEnabled(enabled != 0);
}

MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(BoundObject<Ostra::Component>(self).GetGameObjectPtr());
}
MonoObject* Component_Get_Custom_PropTransform(MonoObject* self)
{
    GameObject* gameObject = BoundObject<Ostra::Component>(self).GetGameObjectPtr();
    return gameObject != nullptr ? Scripting::ScriptingWrapperFor(gameObject->QueryComponentTransform()) : nullptr;
}
GameObject& ComponentGameObjectOrRaise(MonoObject* self)
{
    GameObject* gameObject = BoundObject<Ostra::Component>(self).GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::RaiseNullException("The component is not attached to a game object");
    return *gameObject;
}
MonoBoolean Component_CUSTOM_Internal_SendMessage(MonoObject* self, MonoString* name, MonoObject* value)
{
    GameObject& gameObject = ComponentGameObjectOrRaise(self);
    const std::string text = BindingString(name);
    return Scripting::SendScriptingMessage(gameObject, text.c_str(), value) ? 1 : 0;
}
MonoBoolean Component_CUSTOM_Internal_SendMessageUpwards(MonoObject* self, MonoString* name, MonoObject* value)
{
    GameObject& gameObject = ComponentGameObjectOrRaise(self);
    const std::string text = BindingString(name);
    return Scripting::SendScriptingMessageUpwards(gameObject, text.c_str(), value) ? 1 : 0;
}
MonoBoolean Component_CUSTOM_Internal_BroadcastMessage(MonoObject* self, MonoString* name, MonoObject* value)
{
    GameObject& gameObject = ComponentGameObjectOrRaise(self);
    const std::string text = BindingString(name);
    return Scripting::BroadcastScriptingMessage(gameObject, text.c_str(), value) ? 1 : 0;
}

MonoObject* Component_CUSTOM_Internal_GetComponents(MonoObject* self, MonoObject* type, MonoBoolean recursive,
                                                   MonoBoolean firstOnly, MonoBoolean includeInactive, int direction,
                                                   MonoBoolean typedArray, MonoObject* resultList)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &ComponentGameObjectOrRaise(self);
    args.type = type;
    args.resultList = resultList;
    args.recursive = recursive != 0;
    args.firstOnly = firstOnly != 0;
    args.includeInactive = includeInactive != 0;
    args.direction = direction;
    args.typedArray = typedArray != 0;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

void Coroutine_CUSTOM_ReleaseCoroutine(void* record)
{
    QueueFinalizedCoroutine(record);
}

struct ScriptVector3
{
    float x, y, z;
};
void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, ScriptVector3* value)
{
    const Vector3f position = BoundObject<Transform>(self).GetLocalPosition();
    *value = {position.x, position.y, position.z};
}
void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, ScriptVector3* value)
{
    BoundObject<Transform>(self).SetLocalPosition(Vector3f(value->x, value->y, value->z));
}

const char* const s_ScriptComponentBindingNames[] = {
    "OstraEngine.DavaVurudirov::Invoke",
    "OstraEngine.DavaVurudirov::InvokeRepeating",
    "OstraEngine.DavaVurudirov::Internal_CancelInvokeAll",
    "OstraEngine.DavaVurudirov::Internal_CancelInvoke",
    "OstraEngine.DavaVurudirov::Internal_IsInvokingAll",
    "OstraEngine.DavaVurudirov::Internal_IsInvoking",
    "OstraEngine.DavaVurudirov::StartCoroutine",
    "OstraEngine.DavaVurudirov::StartCoroutine_Auto",
    "OstraEngine.DavaVurudirov::Internal_StopCoroutineByName",
    "OstraEngine.DavaVurudirov::Internal_StopCoroutineByEnumerator",
    "OstraEngine.DavaVurudirov::Internal_StopCoroutineByRecord",
    "OstraEngine.DavaVurudirov::StopAllCoroutines",
    "OstraEngine.Behaviour::get_enabled",
    "OstraEngine.Behaviour::set_enabled",
    "OstraEngine.Component::get_gameObject",
    "OstraEngine.Component::get_transform",
    "OstraEngine.Component::Internal_SendMessage",
    "OstraEngine.Component::Internal_SendMessageUpwards",
    "OstraEngine.Component::Internal_BroadcastMessage",
    "OstraEngine.Component::Internal_GetComponents",
    "OstraEngine.Transform::INTERNAL_get_localPosition",
    "OstraEngine.Transform::INTERNAL_set_localPosition",
    "OstraEngine.Coroutine::ReleaseCoroutine",
    nullptr,
};
const void* const s_ScriptComponentBindingFunctions[] = {
    (const void*)&DavaVurudirov_CUSTOM_Invoke,
    (const void*)&DavaVurudirov_CUSTOM_InvokeRepeating,
    (const void*)&DavaVurudirov_CUSTOM_Internal_CancelInvokeAll,
    (const void*)&DavaVurudirov_CUSTOM_Internal_CancelInvoke,
    (const void*)&DavaVurudirov_CUSTOM_Internal_IsInvokingAll,
    (const void*)&DavaVurudirov_CUSTOM_Internal_IsInvoking,
    (const void*)&DavaVurudirov_CUSTOM_StartCoroutine,
    (const void*)&DavaVurudirov_CUSTOM_StartCoroutine_Auto,
    (const void*)&DavaVurudirov_CUSTOM_Internal_StopCoroutineByName,
    (const void*)&DavaVurudirov_CUSTOM_Internal_StopCoroutineByEnumerator,
    (const void*)&DavaVurudirov_CUSTOM_Internal_StopCoroutineByRecord,
    (const void*)&DavaVurudirov_CUSTOM_StopAllCoroutines,
    (const void*)&Behaviour_Get_Custom_PropEnabled,
    (const void*)&Behaviour_Set_Custom_PropEnabled,
    (const void*)&Component_Get_Custom_PropGameObject,
    (const void*)&Component_Get_Custom_PropTransform,
    (const void*)&Component_CUSTOM_Internal_SendMessage,
    (const void*)&Component_CUSTOM_Internal_SendMessageUpwards,
    (const void*)&Component_CUSTOM_Internal_BroadcastMessage,
    (const void*)&Component_CUSTOM_Internal_GetComponents,
    (const void*)&Transform_CUSTOM_INTERNAL_get_localPosition,
    (const void*)&Transform_CUSTOM_INTERNAL_set_localPosition,
    (const void*)&Coroutine_CUSTOM_ReleaseCoroutine,
    nullptr,
};
} // namespace

void ExportDavaVurudirovBindings()
{
    RegisterBindingTable(s_ScriptComponentBindingNames, s_ScriptComponentBindingFunctions);
}
