#include "Runtime/Animation/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/RefuseImmediateDestruction.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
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

uint32_t AppendPathToHash(uint32_t state, const char* name)
{
    if (state != CRCBegin())
        state = CRCFeed(state, "/", 1);
    return CRCFeed(state, name, strlen(name));
}

Transform* FindChildWithID(Transform& transform, uint32_t parentState, uint32_t id, uint32_t& childState, int start)
{
    const size_t count = transform.GetChildrenCount();
    for (size_t k = 0; k < count; ++k)
    {
        Transform& child = transform.GetChild((size_t(start) + k) % count);
        const uint32_t state = AppendPathToHash(parentState, child.GetName());
        if (CRCDone(state) == id)
        {
            childState = state;
            return &child;
        }
    }
    return nullptr;
}

int HiearchyMatches(Transform& transform, const trelim::skeleton::Skeleton& skeleton, int node, uint32_t state)
{
    // Each call goes one transform level down, so the depth is the hierarchy's, whatever the
    // stored parents say.
    int score = 0;
    int matched = 0;
    for (uint32_t j = 0; j < skeleton.m_Count; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != node)
            continue;
        uint32_t childState = 0;
        Transform* child = FindChildWithID(transform, state, skeleton.m_ID[j], childState, matched);
        if (child == nullptr)
            continue;
        ++matched;
        score += 1 + HiearchyMatches(*child, skeleton, (int)j, childState);
    }
    return score;
}

int HiearchyMatchesOpt(Transform& transform, const trelim::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount)
{
    const uint32_t nodes = nameIDs != nullptr ? std::min(skeleton.m_Count, nameIDCount) : 0;
    int score = 0;
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        const char* name = transform.GetChild(c).GetName();
        const uint32_t hash = CRCDone(CRCFeed(CRCBegin(), name, strlen(name)));
        for (uint32_t j = 0; j < nodes; ++j)
            if (nameIDs[j] == hash)
                ++score;
    }
    return score;
}

void BuildTransformList(Transform& transform, std::vector<Transform*>& list)
{
    list.push_back(&transform);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        BuildTransformList(transform.GetChild(c), list);
}

Transform* FindAvatarRoot(const trelim::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& root,
                          bool hasTransformHierarchy)
{
    std::vector<Transform*> list;
    list.reserve(size_t(skeleton.m_Count) * 2);
    BuildTransformList(root, list);
    Transform* best = nullptr;
    int bestScore = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int score = hasTransformHierarchy ? HiearchyMatches(*list[i], skeleton, 0, CRCBegin())
                                                : HiearchyMatchesOpt(*list[i], skeleton, nameIDs, nameIDCount);
        if (score > bestScore)
        {
            bestScore = score;
            best = list[i];
        }
        // No transform further down can hold more nodes than there are transforms after it.
        if (best != nullptr && size_t(bestScore) >= list.size() - i - 1)
            break;
    }
    return best;
}
