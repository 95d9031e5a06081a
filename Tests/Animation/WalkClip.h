#pragma once
// The walk a character plays in the Animator's tests: "Child" walks (0, 0, 0) -> (1, 2, 0) over a
// second, looping, with an event "OnStep" at time 0; with root motion the clip also carries a motion
// of 3 along x over that second, and any `curves` given beside. Shared by the animation and the script suites.
#include <vector>

#include "Animation/StoredMuscleClip.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/GenericBinding.h"

namespace TestWalk
{
// A new clip object (the caller destroys it); it has no runtime asset when baking failed.
inline AnimationClip* MakeClip(bool rootMotion, const std::vector<StoredMuscleClip::BoundFloatCurve>& curves = {})
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName("Walk");
    Vector3Curve curve;
    curve.path = "Child";
    curve.curve = StoredMuscleClip::LineCurve(Vector3f(0, 0, 0), Vector3f(1, 2, 0), 1.0f);
    clip->GetPositionCurves().push_back(curve);
    AnimationEvent step;
    step.time = 0.0f;
    step.functionName = "OnStep";
    clip->SetRuntimeEvents({step});
    std::vector<StoredMuscleClip::BoundFloatCurve> floats = curves;
    if (rootMotion)
    {
        const float ends[3] = {3.0f, 0.0f, 0.0f};
        for (int axis = 0; axis < 3; ++axis)
        {
            StoredMuscleClip::BoundFloatCurve c;
            c.binding.path = 0;
            c.binding.attribute = (uint32_t)(trelim::animation::kMotionCurveStart + axis);
            c.binding.classID = Animator::GetClassIDStatic();
            c.binding.customType = kMuscleBindingCustomType;
            c.curve = StoredMuscleClip::LineCurve(0.0f, ends[axis], 1.0f);
            floats.push_back(c);
        }
    }
    StoredMuscleClip::Bake(*clip, 1.0f, true, floats);
    return clip;
}
} // namespace TestWalk
