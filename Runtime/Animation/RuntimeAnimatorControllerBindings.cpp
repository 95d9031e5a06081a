// The script call of "OstraEngine.RuntimeAnimatorController" and the clip arrays the controller
// calls hand out.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

// Gives one array element per entry, in the order of the input; repeated clips are not merged. The
// array's element type is the wrapper class registered for the clip class id, so an empty list
// still yields a typed array.
MonoArray* CreateClipScriptingArray(const std::vector<PPtr<AnimationClip> >& clips)
{
    std::vector<MonoObject*> wrappers;
    wrappers.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
        wrappers.push_back(Scripting::ScriptingWrapperFor((AnimationClip*)clip));
    return Scripting::CreateScriptingArrayFromScriptingObjects(wrappers.data(), (int)wrappers.size(),
                                                              Scripting::ScriptingWrapperClassForClassID(kClassID_AnimationClip));
}

// The elements are structs stored inline in the array, not objects. The managed AnimatorClipInfo
// therefore has to keep the same size and field layout as the native one.
MonoArray* CreateClipInfoScriptingArray(const std::vector<AnimatorClipInfo>& clips)
{
    const AnimationScriptingClasses* classes = GetAnimationScriptingClasses();
    MonoClass* klass = classes != nullptr ? classes->animatorClipInfo : nullptr;
    // The allocation below uses the class without another check, so it relies on the raise leaving
    // this function.
    if (klass == nullptr)
        Scripting::RaiseInvalidOperationException("The engine assembly has no AnimatorClipInfo.");
    MonoArray* array = scripting_array_new(klass, sizeof(AnimatorClipInfo), clips.size());
    // This is a plain memory copy with no garbage collector write barrier, so the struct may hold
    // no managed references. The element size given here has to equal the one used for the
    // allocation.
    for (size_t i = 0; i < clips.size(); ++i)
        *static_cast<AnimatorClipInfo*>(scripting_array_element_ptr(array, i, sizeof(AnimatorClipInfo))) = clips[i];
    return array;
}

// Unlike the clip infos, parameters are managed objects: the array holds references, and each
// element is a new object filled field by field.
MonoArray* CreateParameterScriptingArray(const std::vector<AnimatorControllerParameter>& parameters)
{
    MonoClass* klass = OptionalType("OstraEngine.dll", "OstraEngine", "AnimatorControllerParameter");
    if (klass == nullptr)
        Scripting::RaiseInvalidOperationException("The engine assembly has no AnimatorControllerParameter.");
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        MonoObject* object = scripting_object_new(klass);
        MonoAnimatorControllerParameter fields;
        AnimatorControllerParameterToMono(parameters[i], fields);
        // The fields are found by name, so renaming one in the managed class has to be matched
        // here. The name is a reference and is passed as it is; the other four are values and are
        // passed by address.
        MonoSetObjectField(object, "m_Name", fields.name);
        MonoSetObjectField(object, "m_Type", &fields.type);
        MonoSetObjectField(object, "m_DefaultFloat", &fields.defaultFloat);
        MonoSetObjectField(object, "m_DefaultInt", &fields.defaultInt);
        MonoSetObjectField(object, "m_DefaultBool", &fields.defaultBool);
        // Elements are references here, so they go in through the array setter and not through a
        // raw copy as the clip infos do.
        Scripting::SetScriptingArrayObjectElementImpl(array, i, object);
    }
    return array;
}

namespace
{
MonoArray* RuntimeAnimatorController_Get_animationClips(MonoObject* self)
{
    return CreateClipScriptingArray(ReadOnlyScriptingObjectOfType<RuntimeAnimatorController>(self).GetReference().GetAnimationClips());
}

// The same layout as the other binding tables: names and functions pair up by index, and both end
// with null.
const char* const s_RuntimeAnimatorControllerBindingNames[] = {"OstraEngine.RuntimeAnimatorController::get_animationClips", nullptr};
const void* const s_RuntimeAnimatorControllerBindingFunctions[] = {(const void*)&RuntimeAnimatorController_Get_animationClips, nullptr};
} // namespace

void ExportRuntimeAnimatorControllerBindings()
{
    RegisterBindingTable(s_RuntimeAnimatorControllerBindingNames, s_RuntimeAnimatorControllerBindingFunctions);
}

// Controller parameters are read through the animator's and the controller node's calls; the class
// has none of its own.
void ExportAnimatorControllerParameterBindings() {}
