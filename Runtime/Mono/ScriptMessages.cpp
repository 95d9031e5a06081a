/*
 * Delivers calls to script methods by engine message, by name and after a delay. Engine messages
 * arrive as numeric IDs: HandleNotifications turns the message data into at most one managed
 * argument, invokes the method and passes its result to the coroutine handling. Named messages
 * look the method up in the scripts of one game object, and the upward and broadcast forms repeat
 * that along the hierarchy. Delayed calls are entries in the DelayedCallManager, found again by
 * behaviour, callback and name. Because a called script can destroy objects, the hierarchy walks
 * keep instance IDs across calls and resolve them again afterwards.
 */
#include "Runtime/Mono/ScriptMessages.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// Null for a game object without a transform, which ends an upward walk or a broadcast at that
// object.
Transform* ScriptMessageTransformOf(GameObject& gameObject)
{
    Ostra::Component* transform = gameObject.QueryComponentTransform();
    return transform != nullptr ? static_cast<Transform*>(transform) : nullptr;
}

// The address of this function also identifies script invokes in the manager: CancelInvoke and
// IsInvoking search for it, so an entry scheduled with another callback would not be found. A
// behaviour without a managed instance is passed over.
int InvokeScriptMethodCallback(Object* object, void* userData)
{
    DavaVurudirov* behaviour = static_cast<DavaVurudirov*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodInactive(static_cast<const char*>(userData));
    return 1;
}

// The name comes from mono_string_to_utf8, whose memory has to go back through mono_free and not
// through free or delete.
void FreeInvokeName(void* userData)
{
    mono_free(userData);
}

// The first text belongs to the scheduled entry and the second to the caller, so the contents are
// compared, not the pointers. Case matters: "fire" does not match "Fire".
bool InvokeNameMatches(void* callUserData, void* cancelData)
{
    return strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(cancelData)) == 0;
}

// The method's first parameter class, or null without one.
MonoClass* FirstParameterClass(const ScriptingMethodMono& method)
{
    // A method without parameters has no expected class, so HandleNotifications skips its type
    // check for it.
    if (scripting_method_get_argument_count(method) < 1)
        return nullptr;
    MonoType* type = scripting_method_get_nth_argumenttype(method, 0);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}
} // namespace

// Engine messages ------------------------------------------------------------------------------------

bool DavaVurudirov::CanHandleNotifications(Object* receiver, int messageID, MessageData&)
{
    // Slots for engine messages follow the fixed methods in the script's method table, so message
    // 3 is found at kFixedScriptMethodCount + 3.
    DavaVurudirov* script = static_cast<DavaVurudirov*>(receiver);
    return script->GetInstance() != nullptr && !script->GetMethod(kFixedScriptMethodCount + messageID).IsNull();
}

void DavaVurudirov::HandleNotifications(Object* receiver, int messageID, MessageData& data)
{
    DavaVurudirov* script = static_cast<DavaVurudirov*>(receiver);
    // The instance and method tests are repeated here, so this method does not depend on
    // CanHandleNotifications having been asked first.
    if (!script->ShouldRunBehaviour() || script->GetInstance() == nullptr)
        return;
    const ScriptingMethodMono& method = script->GetMethod(kFixedScriptMethodCount + messageID);
    if (method.IsNull())
        return;
    const MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    const MessageIdentifier* message = handler != nullptr ? handler->MessageIDToMessageIdentifier(messageID) : nullptr;
    // A disabled script still receives the message unless the message itself opts out. When the
    // handler or the identifier cannot be found, the message is delivered.
    if (!script->GetEnabled() && message != nullptr && message->HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    ScriptingInvocation invocation(script->GetInstance(), method);
    invocation.objectInstanceIDContextForException = script->GetInstanceID();
    invocation.logException = true;
    switch (data.type)
    {
    case kMessageParameterNone:
        break;
    case kMessageParameterInt:
        invocation.arguments.AddInt(data.GetInt());
        break;
    case kMessageParameterBool:
        invocation.arguments.AddBoolean(data.GetBool());
        break;
    case kMessageParameterFloat:
        invocation.arguments.AddFloat(data.GetFloat());
        break;
    case kMessageParameterScriptObject:
    {
        MonoObject* argument = data.scriptParameter;
        MonoClass* expected = FirstParameterClass(method);
        // A null argument skips the check, since it fits any class. Otherwise the argument's class
        // must be the parameter's class, derive from it or implement it as an interface; on a
        // mismatch an error is logged against the script and the method is not called.
        if (argument != nullptr && expected != nullptr &&
            !mono_class_is_subclass_of(mono_object_get_class(argument), expected, true))
        {
            DebugStringToFile(std::string(mono_method_get_name(method.method)) +
                                  " couldn't be called because the expected parameter " + mono_class_get_name(expected) +
                                  " doesn't match " + mono_class_get_name(mono_object_get_class(argument)) + ".",
                              0, __FILE__, __LINE__, kLogModeError, script->GetInstanceID());
            return;
        }
        invocation.arguments.AddObject(argument);
        break;
    }
    case kMessageParameterCollision:
    {
        // The 3D physics module converts its collision record; without it there is nothing to pass.
        IPhysics* physics = GetIPhysics();
        invocation.arguments.AddObject(physics != nullptr ? physics->ConvertContactToMono(static_cast<Collision*>(data.GetPointer())) : nullptr);
        break;
    }
    case kMessageParameterCollision2D:
    {
        // Without the 2D module the method is still invoked, with a null argument.
        const IPhysics2D* physics = GetIPhysics2D();
        invocation.arguments.AddObject(physics != nullptr ? physics->ConvertCollision2DToScripting(data.GetPointer())
                                                          : nullptr);
        break;
    }
    default:
        // Every remaining type is treated as a pointer to an engine Object. A new message type
        // that carries anything else needs its own case, because this cast would misread it.
        invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(static_cast<Object*>(data.GetPointer())));
        break;
    }
    // The switch adds its argument without asking whether the method takes one, so the list has to
    // be fitted to the method before the invoke.
    invocation.AdjustArgumentsToMatchMethod();
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // Only a call that finished without an exception and returned an object can have started a
    // coroutine.
    if (exception == nullptr && result != nullptr)
        script->HandleCoroutineReturnValue(method, result);
}

// Messages by name -------------------------------------------------------------------------------------

namespace Scripting
{
bool SendScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    // Taken before any script runs, because the reference may no longer be usable once a receiver
    // has destroyed the game object.
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // Receivers may add components: the count is read again before every step.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // This test is what makes the static_cast below valid.
        if (gameObject.GetComponentClassIDAtIndex(i) != kClassID_DavaVurudirov)
            continue;
        DavaVurudirov* script = static_cast<DavaVurudirov*>(gameObject.GetComponentPtrAtIndex(i));
        if (script == nullptr || script->GetInstance() == nullptr)
            continue;
        ScriptingMethodMono method = FindMethodCached(script->GetClass(), name);
        if (method.IsNull())
            continue;
        script->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        // If the receiver destroyed the game object, its ID no longer resolves to this address.
        // The loop must then end before it reads the component count again; the answer is true
        // because a script has already received the message.
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return true;
    }
    return received;
}

bool SendScriptingMessage(GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return SendScriptingMessage(gameObject, name.c_str(), argument);
}

bool SendScriptingMessageUpwards(GameObject& gameObject, const char* name, MonoObject* argument)
{
    bool received = false;
    int currentID = gameObject.GetInstanceID();
    while (GameObject* current = static_cast<GameObject*>(Object::IDToPointer(currentID)))
    {
        // The walk does not stop at the first receiver. With A under B under C, a message sent to
        // A is offered to A, B and C, and an inactive object on the way receives nothing but does
        // not end the walk.
        received |= SendScriptingMessage(*current, name, argument);
        // Resolved again because the scripts just called may have destroyed this object. The
        // parent is read only now, so a receiver that moves its object to another parent changes
        // the rest of the path.
        current = static_cast<GameObject*>(Object::IDToPointer(currentID));
        Transform* transform = current != nullptr ? ScriptMessageTransformOf(*current) : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentObject == nullptr)
            break;
        currentID = parentObject->GetInstanceID();
    }
    return received;
}

bool SendScriptingMessageUpwards(GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return SendScriptingMessageUpwards(gameObject, name.c_str(), argument);
}

bool BroadcastScriptingMessage(GameObject& gameObject, const std::string& name, MonoObject* argument, int)
{
    return BroadcastScriptingMessage(gameObject, name.c_str(), argument);
}

// Goes depth first: if A has children B and C, and B has child D, the order is A, B, D, C. An
// inactive object receives nothing itself, yet its children are still visited and checked one by
// one.
bool BroadcastScriptingMessage(GameObject& gameObject, const char* name, MonoObject* argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = SendScriptingMessage(gameObject, name, argument);
    // The object's own scripts have run by now and may have destroyed it; in that case the
    // broadcast ends with what was received so far.
    GameObject* self = static_cast<GameObject*>(Object::IDToPointer(gameObjectID));
    Transform* transform = self != nullptr ? ScriptMessageTransformOf(*self) : nullptr;
    if (transform == nullptr)
        return received;
    // Children added during the broadcast are not visited; destroyed ones are skipped.
    std::vector<int> children;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    for (int childID : children)
        if (GameObject* child = static_cast<GameObject*>(Object::IDToPointer(childID)))
            received |= BroadcastScriptingMessage(*child, name, argument);
    return received;
}
} // namespace Scripting

// Delayed invocation -------------------------------------------------------------------------------------

std::string InvokeRepeatRateError(float repeatRate)
{
    // Zero is accepted beside rates above the limit. A rate of 0.5 passes, while 0.000005, -1 and
    // NaN get the text, since NaN fails both comparisons.
    if (repeatRate > 0.00001f || repeatRate == 0.0f)
        return std::string();
    return "Invoke repeat rate has to be larger than 0.00001F)";
}

void InvokeDelayed(DavaVurudirov& behaviour, const std::string& name, float time, float repeatRate)
{
    // Raising skips destructors: the text is a literal, not a string of this frame.
    if (!InvokeRepeatRateError(repeatRate).empty())
        Scripting::RaiseMonoException("Invoke repeat rate has to be larger than 0.00001F)");
    // The manager is checked before the name is allocated, so leaving here has nothing to free.
    // The request is then dropped without an error.
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    if (delayed == nullptr)
        return;
    // The entry owns its copy of the name, in the runtime's allocation, freed by its clean-up.
    MonoString* managed = MonoStringNew(name);
    char* text = managed != nullptr ? mono_string_to_utf8(managed) : nullptr;
    if (text == nullptr)
        return;
    const int kInvokeMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;
    // From here the entry holds the text and releases it through FreeInvokeName, so it must not be
    // freed in this function.
    delayed->CallDelayed(&InvokeScriptMethodCallback, PPtr<Object>(&behaviour), time, text, repeatRate, &FreeInvokeName,
                         kInvokeMode);
}

// The const_cast only satisfies the parameter type; InvokeNameMatches reads the text and does not
// change it.
void CancelInvoke(DavaVurudirov& behaviour, const std::string& name)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(&behaviour), &InvokeScriptMethodCallback, &InvokeNameMatches,
                                   const_cast<char*>(name.c_str()));
}

// Without a matcher the name plays no part: the behaviour and the callback alone select what is
// cancelled.
void CancelInvoke(DavaVurudirov& behaviour)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCallDelayed(PPtr<Object>(&behaviour), &InvokeScriptMethodCallback, nullptr, nullptr);
}

// Without a manager nothing can be scheduled, so the answer is false.
bool IsInvoking(DavaVurudirov& behaviour, const std::string& name)
{
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    return delayed != nullptr && delayed->HasDelayedCall(PPtr<Object>(&behaviour), &InvokeScriptMethodCallback,
                                                         &InvokeNameMatches, const_cast<char*>(name.c_str()));
}

bool IsInvoking(DavaVurudirov& behaviour)
{
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    return delayed != nullptr &&
           delayed->HasDelayedCall(PPtr<Object>(&behaviour), &InvokeScriptMethodCallback, nullptr, nullptr);
}
