#include "Runtime/Animation/ClipSampling.h"

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/RefuseImmediateDestruction.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// One step above the float nearest to pi / 180, as the players' rotations have it.
const float kSampleDegreesToRadians = 0.01745329424738884f;

template<class Curve>
bool HasFiniteRange(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    const std::pair<float, float> range = curve.GetRange();
    return std::isfinite(range.first) && std::isfinite(range.second);
}

Transform* AtPath(Transform& root, const core::string& path)
{
    return path.empty() ? &root : FindRelativeTransformWithPath(root, path.c_str(), false);
}
} // namespace

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    // The writes wake scripts (activations, changed fields) while the curves' targets are held.
    RefuseImmediateDestruction refuse;
    const float wrapped = WrapAnimationTime(time, clip.GetRange(), wrapMode);
    Animator* animator = gameObject.QueryComponent<Animator>();
    if (animator != nullptr && animator->Sample(clip, time))
        return;
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    for (const QuaternionCurve& rotation : clip.GetRotationCurves())
        if (HasFiniteRange(rotation.curve))
            if (Transform* target = AtPath(*root, rotation.path))
            {
                Quaternionf q = rotation.curve.EvaluateClamp(wrapped);
                const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                q = length < Vector3f::epsilon ? Quaternionf(0, 0, 0, 1) : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
                target->SetLocalRotationWithoutNotification(q);
            }
    for (const Vector3Curve& euler : clip.GetEulerCurves())
        if (euler.curve.IsValid())
            if (Transform* target = AtPath(*root, euler.path))
                target->SetLocalRotationWithoutNotification(EulerToQuaternion(
                    euler.curve.EvaluateClamp(wrapped) * kSampleDegreesToRadians, (math::RotationOrder)euler.curve.GetRotationOrder()));
    for (const Vector3Curve& position : clip.GetPositionCurves())
        if (position.curve.IsValid())
            if (Transform* target = AtPath(*root, position.path))
                target->SetLocalPositionWithoutNotification(position.curve.EvaluateClamp(wrapped));
    for (const Vector3Curve& scale : clip.GetScaleCurves())
        if (scale.curve.IsValid())
            if (Transform* target = AtPath(*root, scale.path))
                target->SetLocalScaleWithoutNotification(scale.curve.EvaluateClamp(wrapped));
    if (OstraEngine::Animation::HasGenericAnimationBindingCache())
    {
        OstraEngine::Animation::GenericAnimationBindingCache& cache = OstraEngine::Animation::GetGenericAnimationBindingCache();
        for (const FloatCurve& property : clip.GetFloatCurves())
        {
            if (!HasFiniteRange(property.curve))
                continue;
            Transform* target = AtPath(*root, property.path);
            if (target == nullptr)
                continue;
            GenericBinding binding;
            cache.CreateGenericBinding(property.path.c_str(), property.classID, property.script.GetInstanceID(),
                                       property.attribute.c_str(), false, binding);
            BoundCurve bound;
            const int result = cache.BindGeneric(binding, *target, bound);
            if (result < OstraEngine::Animation::kBoundBool || bound.targetObject == nullptr)
                continue;
            if (OstraEngine::Animation::SetBoundCurveFloatValue(bound, property.curve.EvaluateClamp(wrapped)))
                OstraEngine::Animation::BoundCurveValueAwakeGeneric(*bound.targetObject);
        }
    }
    root->SendTransformChangedToModifiedTransforms();
}
