// The script calls of "OstraEngine.AnimatorUtility": flattening a character's bone hierarchy and
// building it again.
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/TransformHierarchyOptimization.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

namespace
{
// Turns script arguments into engine types and forwards them to the hierarchy functions.
// ExportAnimatorUtilityBindings hands two parallel tables to the binding registry, pairing each
// script name with its function.
typedef ReadOnlyScriptingObjectOfType<GameObject> GameObjectArg;

// The exposed names are converted before the game object is resolved: a null game object raises
// with nothing of the engine's allocated.
void AnimatorUtility_OptimizeTransformHierarchy(MonoObject* gameObject, MonoArray* exposedTransforms)
{
    const size_t count = mono_array_length_safe(exposedTransforms);
    std::vector<OstraStr> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoString* name = *(MonoString**)scripting_array_element_ptr(exposedTransforms, i, sizeof(MonoString*));
        names.push_back(OstraStr(BindingsInternal::ToUTF8(name).c_str()));
    }
    GameObject* target = GameObjectArg(gameObject).GetPtr();
    if (target == nullptr)
    {
        // A Mono raise leaves this frame without running C++ destructors, so the strings go first;
        // clear() alone would keep the array's capacity. The dereference of target below relies on
        // the raise not returning.
        names.clear();
        names.shrink_to_fit();
        Scripting::RaiseNullExceptionObject(gameObject);
    }
    // An empty array goes on as a null pointer with count 0; three names give a pointer to the
    // first and 3.
    OptimizeTransformHierarchy(*target, names.empty() ? nullptr : names.data(), (unsigned)names.size());
}

void AnimatorUtility_DeoptimizeTransformHierarchy(MonoObject* gameObject)
{
    DeoptimizeTransformHierarchy(GameObjectArg(gameObject).GetReference());
}

// Entry i here names entry i of the function table, so additions go at the same position in both,
// before the closing nullptr.
const char* const s_AnimatorUtilityBindingNames[] = {"OstraEngine.AnimatorUtility::OptimizeTransformHierarchy",
                                                     "OstraEngine.AnimatorUtility::DeoptimizeTransformHierarchy", nullptr};
// The casts drop the signatures, so the compiler cannot catch a mismatch with the script
// declarations.
const void* const s_AnimatorUtilityBindingFunctions[] = {(const void*)&AnimatorUtility_OptimizeTransformHierarchy,
                                                         (const void*)&AnimatorUtility_DeoptimizeTransformHierarchy, nullptr};
} // namespace

void ExportAnimatorUtilityBindings()
{
    RegisterBindingTable(s_AnimatorUtilityBindingNames, s_AnimatorUtilityBindingFunctions);
}
