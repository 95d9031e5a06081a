// Firing an animation event: the named method of every script component of the animated game
// object, with at most one argument taken from the event.
#include "Runtime/Animation/AnimationEvents.h"

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RefuseImmediateDestruction.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

namespace
{
// FireAnimationEvent compares a component's class ID with this before its static_cast to
// DavaVurudirov, so this value alone decides which components are treated as scripts.
const int kClassID_Script = 114;

// Reached from FireAnimationEvent in two cases: the method has more than one parameter, or
// AddEventArgument turned its single parameter down. The script's instance ID goes with the
// message, so the log entry belongs to that script.
void LogBadSignature(const char* method, DavaVurudirov& script)
{
    DebugStringToFile(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters "
                             "and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                             method, script.GetScriptClassName().c_str()),
                      0, __FILE__, __LINE__, kLogModeError, script.GetInstanceID());
}

// The argument of a one-parameter method; false when the parameter's type takes no event value.
bool AddEventArgument(const AnimationEvent& event, const ScriptingMethodMono& method, ScriptingInvocation& call)
{
    MonoType* type = scripting_method_get_nth_argumenttype(method, 0);
    if (type == nullptr)
        return false;
    // The plain types are settled by their type code alone. Everything else falls through to the
    // class tests below, which are tried in order: the event class, then Object and its
    // subclasses, then enums.
    switch (scripting_type_get_type(type))
    {
    case MONO_TYPE_R4:
        return call.arguments.AddFloat(event.floatParameter);
    case MONO_TYPE_I4:
        return call.arguments.AddInt(event.intParameter);
    case MONO_TYPE_STRING:
        return call.arguments.AddString(event.data.c_str());
    default:
        break;
    }
    MonoClass* klass = scripting_class_from_type(type);
    MonoClass* eventClass = GetAnimationEventScriptClass();
    // The null test on klass comes first because GetAnimationEventScriptClass can return null, and
    // two nulls would compare equal. Past this line eventClass is known to be non-null.
    if (klass != nullptr && klass == eventClass)
    {
        // A new record is made for each call, so a method that changes the fields of its event
        // alters neither the engine's event nor the record the next script gets.
        MonoObject* record = scripting_object_new(eventClass);
        if (record == nullptr)
            return false;
        AnimationEventToMono(event, record);
        return call.arguments.AddObject(record);
    }
    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (klass != nullptr && core != nullptr && core->object != nullptr &&
        (klass == core->object || scripting_class_is_subclass_of(klass, core->object)))
    {
        Object* target = event.objectReferenceParameter;
        // An event without an object still calls the method, with null, whichever Object subclass
        // the parameter names.
        if (target == nullptr)
            return call.arguments.AddObject(nullptr);
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(target);
        MonoClass* given = wrapper != nullptr ? mono_object_get_class(wrapper) : nullptr;
        // The wrapper must be of the parameter's class or derive from it. A wrapper of an
        // unrelated class, or no wrapper at all, passes on to the enum test and ends as false,
        // which the caller logs as a bad signature.
        if (given != nullptr && (given == klass || scripting_class_is_subclass_of(given, klass)))
            return call.arguments.AddObject(wrapper);
    }
    // An enum parameter takes the event's integer as its value: an intParameter of 2 arrives as
    // the enum value 2.
    if (klass != nullptr && scripting_class_is_enum(klass))
        return call.arguments.AddInt(event.intParameter);
    return false;
}
} // namespace

// Nothing is kept here between calls, so a null obtained before the assembly was loaded is not
// remembered by this function.
MonoClass* GetAnimationEventScriptClass()
{
    return OptionalType("OstraEngine.dll", "OstraEngine", "AnimationEvent");
}

// Value fields are handed over as the address of a local copy, reference fields as the object
// pointer itself. A new field has to follow the form that fits its kind.
void AnimationEventToMono(const AnimationEvent& event, MonoObject* target)
{
    float time = event.time;
    MonoSetObjectField(target, "m_Time", &time);
    MonoSetObjectField(target, "m_FunctionName", scripting_string_new(event.functionName.c_str()));
    MonoSetObjectField(target, "m_StringParameter", scripting_string_new(event.data.c_str()));
    Object* referenced = event.objectReferenceParameter;
    MonoSetObjectField(target, "m_ObjectReferenceParameter",
                       referenced != nullptr ? Scripting::ScriptingWrapperFor(referenced) : nullptr);
    float floatParameter = event.floatParameter;
    int32_t intParameter = event.intParameter, messageOptions = event.messageOptions;
    MonoSetObjectField(target, "m_FloatParameter", &floatParameter);
    MonoSetObjectField(target, "m_IntParameter", &intParameter);
    MonoSetObjectField(target, "m_MessageOptions", &messageOptions);
    // The sender is tested first: with a state sender the source is 1 even if clip information is
    // present, with clip information alone it is 2, and with neither it is 0.
    int32_t source = event.stateSender != nullptr ? 1 : (event.animatorClipInfo != nullptr ? 2 : 0);
    MonoSetObjectField(target, "m_Source", &source);
    MonoSetObjectField(target, "m_StateSender", event.stateSender != nullptr ? event.stateSender->GetScriptObject() : nullptr);
    AnimatorStateInfo stateInfo = event.animatorStateInfo != nullptr ? *event.animatorStateInfo : AnimatorStateInfo();
    MonoSetObjectField(target, "m_AnimatorStateInfo", &stateInfo);
    // Worked on as a copy, because the clip's ID may be cleared below and the caller's information
    // is const. Without any information a default-constructed one is written.
    AnimatorClipInfo clipInfo = event.animatorClipInfo != nullptr ? *event.animatorClipInfo : AnimatorClipInfo();
    // A clip that is gone is named by no instance ID.
    if (clipInfo.clipInstanceID != 0 && Object::IDToPointer(clipInfo.clipInstanceID) == nullptr)
        clipInfo.clipInstanceID = 0;
    MonoSetObjectField(target, "m_AnimatorClipInfo", &clipInfo);
}

void AnimationEventFromMono(MonoObject* source, AnimationEvent& event)
{
    MonoClass* klass = scripting_object_get_class(source);
    // Looks a field up by name and leaves the output alone when the class has none. The three
    // references therefore start as null, while a number in the event keeps the value it had
    // before the call.
    auto field = [&](const char* name, void* out) {
        if (MonoClassField* f = scripting_class_get_field_from_name(klass, name))
            mono_field_get_value(source, f, out);
    };
    MonoString* functionName = nullptr;
    MonoString* data = nullptr;
    MonoObject* referenced = nullptr;
    field("m_Time", &event.time);
    field("m_FunctionName", &functionName);
    field("m_StringParameter", &data);
    field("m_ObjectReferenceParameter", &referenced);
    field("m_FloatParameter", &event.floatParameter);
    field("m_IntParameter", &event.intParameter);
    field("m_MessageOptions", &event.messageOptions);
    event.functionName = functionName != nullptr ? scripting_cpp_string_for(functionName).c_str() : "";
    event.data = data != nullptr ? scripting_cpp_string_for(data).c_str() : "";
    // A script object without a native object names nothing.
    event.objectReferenceParameter = PPtr<Object>(Scripting::GetInstanceIDFor(referenced));
}

// The sender and the infos hold only while the event is fired.
static void ForgetSender(AnimationEvent& event)
{
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
}

// The event is changed during the call and left without sender and infos. True means only that the
// game object was active: it is returned even when no script has the method or when a call failed.
bool FireAnimationEvent(AnimationEvent& event, Ostra::Component& component, AnimationState* state,
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    // Scripts may add or remove components from the call: the count is read again every step.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        if (go->GetComponentClassIDAtIndex(i) != kClassID_Script)
            continue;
        DavaVurudirov& script = static_cast<DavaVurudirov&>(go->GetComponentAtIndex(i));
        const ScriptingMethodMono method = script.FindMethod(event.functionName.c_str());
        // A script without the named method is passed over silently, and so is one that has no
        // script instance to call it on.
        if (method.IsNull() || script.GetInstance() == nullptr)
            continue;
        // Set anew for each script because ForgetSender clears them after the previous one, and
        // set before AddEventArgument because AnimationEventToMono reads them.
        event.stateSender = state;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        ScriptingInvocation call(script.GetInstance(), method);
        call.objectInstanceIDContextForException = script.GetInstanceID();
        const int count = scripting_method_get_argument_count(method);
        // The order of the tests matters: a method without parameters never reaches
        // AddEventArgument, and one with two or more is refused before any argument is built.
        if (count > 1 || (count == 1 && !AddEventArgument(event, method, call)))
        {
            LogBadSignature(event.functionName.c_str(), script);
            ForgetSender(event);
            continue;
        }
        MonoException* exception = nullptr;
        MonoObject* returned = nullptr;
        {
            // The inner block ends the guard's life right after Invoke, so logging the exception
            // and handling the returned object run without it.
            RefuseImmediateDestruction refuse;
            returned = call.Invoke(&exception);
        }
        // The returned object is looked at only when no exception was raised. An exception is
        // logged and the loop goes on, so one failing script does not keep the event from the
        // next.
        if (exception != nullptr)
            Scripting::LogException(exception, script.GetInstanceID(), nullptr);
        else if (returned != nullptr)
            script.HandleCoroutineReturnValue(method, returned);
        ForgetSender(event);
    }
    return true;
}
