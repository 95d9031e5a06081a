// The script calls of "OstraEngine.Motion", the base of clips: each asks the motion's own
// operations; a motion is never retargetable here and never an animator's own motion.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"

namespace
{
// Resolves the script object to its native motion; all nine calls below go through it. The
// reference is used within the one call and is not kept.
Motion& MotionSelf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Motion>(self).GetReference();
}

float Motion_Get_averageDuration(MonoObject* self) { return MotionSelf(self).GetAverageDuration(); }
float Motion_Get_averageAngularSpeed(MonoObject* self) { return MotionSelf(self).GetAverageAngularSpeed(); }
// The vector travels back through `out` instead of the return value, so the caller has to supply
// storage for a Vector3f.
void Motion_INTERNAL_get_averageSpeed(MonoObject* self, Vector3f* out) { *out = MotionSelf(self).GetAverageSpeed(); }
float Motion_Get_apparentSpeed(MonoObject* self) { return MotionSelf(self).GetApparentSpeed(); }
bool Motion_Get_isLooping(MonoObject* self) { return MotionSelf(self).IsLooping(); }
bool Motion_Get_legacy(MonoObject* self) { return MotionSelf(self).IsLegacy(); }
bool Motion_Get_isHumanMotion(MonoObject* self) { return MotionSelf(self).IsHumanMotion(); }
// The flag is not read, but it stays in the parameter list because the function is registered as
// an untyped pointer and has to match the call declared on the script side.
bool Motion_ValidateIfRetargetable(MonoObject* self, bool /*showWarning*/)
{
    // The result is dropped: the answer does not depend on the motion, yet `self` still passes
    // through the same lookup as in the other calls.
    MotionSelf(self);
    return false;
}
bool Motion_Get_isAnimatorMotion(MonoObject* self)
{
    MotionSelf(self);
    return false;
}

// Paired by position with the function table below: entry 2 here, INTERNAL_get_averageSpeed,
// belongs to entry 2 there. Insert, remove or reorder in both tables together, and keep the
// closing null in each.
const char* const s_MotionBindingNames[] = {"OstraEngine.Motion::get_averageDuration",
                                            "OstraEngine.Motion::get_averageAngularSpeed",
                                            "OstraEngine.Motion::INTERNAL_get_averageSpeed",
                                            "OstraEngine.Motion::get_apparentSpeed",
                                            "OstraEngine.Motion::get_isLooping",
                                            "OstraEngine.Motion::get_legacy",
                                            "OstraEngine.Motion::get_isHumanMotion",
                                            "OstraEngine.Motion::ValidateIfRetargetable",
                                            "OstraEngine.Motion::get_isAnimatorMotion",
                                            nullptr};
// The casts erase the signatures, so the compiler cannot notice a function placed against the
// wrong name or one whose parameters have changed.
const void* const s_MotionBindingFunctions[] = {(const void*)&Motion_Get_averageDuration,
                                                (const void*)&Motion_Get_averageAngularSpeed,
                                                (const void*)&Motion_INTERNAL_get_averageSpeed,
                                                (const void*)&Motion_Get_apparentSpeed,
                                                (const void*)&Motion_Get_isLooping,
                                                (const void*)&Motion_Get_legacy,
                                                (const void*)&Motion_Get_isHumanMotion,
                                                (const void*)&Motion_ValidateIfRetargetable,
                                                (const void*)&Motion_Get_isAnimatorMotion,
                                                nullptr};
} // namespace

void ExportMotionBindings()
{
    RegisterBindingTable(s_MotionBindingNames, s_MotionBindingFunctions);
}
