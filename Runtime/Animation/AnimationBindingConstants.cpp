#include "Runtime/Animation/AnimationBindingConstants.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"

namespace trelim
{
namespace animation
{
ControllerBindingConstant* CreateControllerBindingConstant(const ControllerConstant* controller, const AnimationSet* set,
                                                           const ValueArrayConstant* values, uint32_t valueCount,
                                                           const AvatarConstant* avatar, memory::Allocator& allocator)
{
    ControllerBindingConstant* constant = memory::Construct<ControllerBindingConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_Avatar = avatar;
    constant->m_Controller = controller;
    constant->m_AnimationSet = set;
    const skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton != nullptr && skeleton->m_Count > 0)
        constant->m_SkeletonTQSMap = memory::ConstructArray<SkeletonTQSMap>(allocator, skeleton->m_Count, SkeletonTQSMap());
    if (values != nullptr)
    {
        constant->m_Values = CreateValueArrayConstantCopy(values, std::min(valueCount, values->m_Count), allocator);
        constant->m_DefaultValues = CreateValueArray(constant->m_Values, allocator);
    }
    if (controller != nullptr && controller->m_LayerCount > 0)
    {
        constant->m_RootMotionLayerMask = memory::ConstructArray<uint8_t>(allocator, controller->m_LayerCount, 0);
        uint32_t rootID = 0;
        if (skeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0 && (uint32_t)avatar->m_RootMotionBoneIndex < skeleton->m_Count)
            rootID = skeleton->m_ID[avatar->m_RootMotionBoneIndex];
        for (uint32_t layer = 0; constant->m_RootMotionLayerMask != nullptr && layer < controller->m_LayerCount; ++layer)
        {
            const LayerConstant* constantLayer = controller->m_LayerArray[layer].Get();
            const skeleton::SkeletonMask* mask = constantLayer != nullptr ? constantLayer->m_SkeletonMask.Get() : nullptr;
            // An empty mask moves the root; otherwise the last entry naming the root decides.
            bool moves = mask == nullptr || mask->m_Count == 0;
            for (uint32_t m = 0; mask != nullptr && m < mask->m_Count; ++m)
                if (mask->m_Data[m].m_PathHash == rootID)
                    moves = mask->m_Data[m].m_Weight > 0.0f;
            constant->m_RootMotionLayerMask[layer] = moves ? 1 : 0;
        }
    }
    return constant;
}

void DestroyControllerBindingConstant(ControllerBindingConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    DestroyValueArray(constant->m_DefaultValues, allocator);
    DestroyValueArrayConstant(constant->m_Values, allocator);
    allocator.Deallocate(constant->m_SkeletonTQSMap);
    allocator.Deallocate(constant->m_RootMotionLayerMask);
    allocator.Deallocate(constant);
}
} // namespace animation
} // namespace trelim

namespace OstraEngine
{
namespace Animation
{
namespace
{
using trelim::animation::AvatarConstant;

const float kConstantMatchTolerance = 1e-5f;
const float kRadiansToDegrees = 57.2957763671875f;

const trelim::skeleton::Skeleton* AvatarSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// The first node of each id, as a linear search would find it: large hierarchies look every
// transform up.
typedef std::unordered_map<uint32_t, int32_t> FirstIndexOf;

// A child's path hash continues its parent's running value with "/" and its name, so no path
// string is built. With `byName` the node is the one of the transform's own name id.
void MapRecursive(Transform& transform, const trelim::crc32& path, bool isRoot, const FirstIndexOf& nodes, bool byName,
                  std::vector<BoundTransform>& out)
{
    const uint32_t hash = isRoot ? 0u : path.checksum();
    const uint32_t key = byName ? trelim::HashKeyString(transform.GetName()) : hash;
    const FirstIndexOf::const_iterator node = nodes.find(key);
    out.push_back(BoundTransform{hash, &transform, node != nodes.end() ? node->second : -1});
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const char* name = child.GetName();
        trelim::crc32 childPath = path;
        if (!isRoot)
            childPath.process_bytes("/", 1);
        childPath.process_bytes(name, strlen(name));
        MapRecursive(child, childPath, false, nodes, byName, out);
    }
}

void GenerateMap(Transform& root, const uint32_t* ids, uint32_t count, bool byName, std::vector<BoundTransform>& out)
{
    out.clear();
    FirstIndexOf nodes;
    nodes.reserve(count);
    for (uint32_t i = 0; ids != nullptr && i < count; ++i)
        nodes.emplace(ids[i], (int32_t)i);
    MapRecursive(root, trelim::crc32(), true, nodes, byName, out);
}

FirstIndexOf IndexByPathHash(const std::vector<BoundTransform>& map)
{
    FirstIndexOf index;
    index.reserve(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        index.emplace(map[i].pathHash, (int32_t)i);
    return index;
}

int Find(const FirstIndexOf& index, uint32_t key)
{
    const FirstIndexOf::const_iterator at = index.find(key);
    return at != index.end() ? at->second : -1;
}

// A human avatar's node that the human pose drives.
bool IsHumanNode(const AvatarConstant& avatar, int32_t node)
{
    return avatar.isHuman() && node >= 0 && (uint32_t)node < avatar.m_HumanSkeletonReverseIndexCount &&
           avatar.m_HumanSkeletonReverseIndexArray[node] != -1;
}

// The value a transform binding reads from a transform: Euler rotations in degrees.
void CurrentValue(const Transform& transform, uint32_t type, float out[4])
{
    switch (type)
    {
    case kBindTransformPosition:
    {
        const Vector3f t = transform.GetLocalPosition();
        out[0] = t.x, out[1] = t.y, out[2] = t.z;
        break;
    }
    case kBindTransformRotation:
    {
        const Quaternionf q = transform.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        break;
    }
    case kBindTransformScale:
    {
        const Vector3f s = transform.GetLocalScale();
        out[0] = s.x, out[1] = s.y, out[2] = s.z;
        break;
    }
    case kBindTransformEuler:
    {
        const Vector3f e = QuaternionToEuler(transform.GetLocalRotation(), math::kOrderZXY) * kRadiansToDegrees;
        out[0] = e.x, out[1] = e.y, out[2] = e.z;
        break;
    }
    default:
        out[0] = 0.0f;
        break;
    }
}

void AvatarBindingCallback(void* userData, void* sender, int eventType)
{
    if (eventType == kEventWillDestroy)
        InvalidateAvatarBindingObject(static_cast<AvatarBindingConstant*>(userData), static_cast<Object*>(sender));
}

void ClearHandlesOf(BoundCurve* handles, uint32_t count, const Object* object)
{
    for (uint32_t i = 0; handles != nullptr && i < count; ++i)
        if (handles[i].targetObject == object)
            handles[i] = BoundCurve();
}

// A destroyed transform's bindings keep their kind: the write takes each kind's values in binding
// order, so a binding must still use up its value for the ones after it to get theirs.
void ClearTransformHandlesOf(BoundCurve* handles, uint32_t count, const Object* object)
{
    for (uint32_t i = 0; handles != nullptr && i < count; ++i)
        if (handles[i].targetObject == object)
        {
            const uint32_t kind = handles[i].bindType;
            handles[i] = BoundCurve();
            handles[i].bindType = kind;
        }
}

void GenericBindingCallback(void* userData, void* sender, int eventType)
{
    if (eventType != kEventWillDestroy)
        return;
    AnimatorGenericBindingConstant* constant = static_cast<AnimatorGenericBindingConstant*>(userData);
    const Object* object = static_cast<Object*>(sender);
    for (uint32_t i = 0; constant->transformPlaces != nullptr && i < constant->transformBindingsCount; ++i)
        if (constant->transformBindings[i].targetObject == object)
        {
            constant->transformPlaces[i].hierarchy = nullptr;
            // Its hierarchy may go with it: neither the span nor the one hierarchy is kept past a
            // destroyed bound transform.
            constant->placesSpanHierarchy = nullptr;
            constant->placesOneHierarchy = nullptr;
            constant->placesLeadingBound = false;
        }
    ClearTransformHandlesOf(constant->transformBindings, constant->transformBindingsCount, object);
    ClearHandlesOf(constant->genericBindings, constant->genericBindingsCount, object);
    ClearHandlesOf(constant->genericPPtrBindings, constant->genericPPtrBindingsCount, object);
}

template<class F>
void ForEachGenericTarget(const AnimatorGenericBindingConstant& constant, F f)
{
    for (const std::pair<const BoundCurve*, uint32_t>& part :
         {std::make_pair((const BoundCurve*)constant.transformBindings, constant.transformBindingsCount),
          std::make_pair((const BoundCurve*)constant.genericBindings, constant.genericBindingsCount),
          std::make_pair((const BoundCurve*)constant.genericPPtrBindings, constant.genericPPtrBindingsCount)})
        for (uint32_t i = 0; part.first != nullptr && i < part.second; ++i)
            if (part.first[i].targetObject != nullptr)
                f(*part.first[i].targetObject);
}

BoundCurve* MakeHandles(uint32_t count, trelim::memory::Allocator& allocator)
{
    return trelim::memory::ConstructArray<BoundCurve>(allocator, count, BoundCurve());
}

// Awakens each object property writes changed, once per run of writes to it.
class PendingAwake
{
public:
    ~PendingAwake()
    {
        if (m_Pending != nullptr)
            BoundCurveValueAwakeGeneric(*m_Pending);
    }
    void Changed(Object* target)
    {
        if (target == m_Pending)
            return;
        if (m_Pending != nullptr)
            BoundCurveValueAwakeGeneric(*m_Pending);
        m_Pending = target;
    }

private:
    Object* m_Pending = nullptr;
};
} // namespace

void GenerateTransformBindingMap(Transform& root, const AvatarConstant* avatar, std::vector<BoundTransform>& out)
{
    const trelim::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    GenerateMap(root, skeleton != nullptr ? skeleton->m_ID.Get() : nullptr, skeleton != nullptr ? skeleton->m_Count : 0, false, out);
}

void GenerateTransformBindingMapByNameID(Transform& root, const AvatarConstant* avatar, std::vector<BoundTransform>& out)
{
    const bool ids = avatar != nullptr && !avatar->m_SkeletonNameIDArray.IsNull();
    GenerateMap(root, ids ? avatar->m_SkeletonNameIDArray.Get() : nullptr, ids ? avatar->m_SkeletonNameIDCount : 0, true, out);
}

int SkeletonFindNodeIndexByNameID(const AvatarConstant* avatar, uint32_t nameID)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDArray.IsNull())
        return -1;
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == nameID)
            return (int)i;
    return -1;
}

int FindTransformBindingIndexByBindingHash(const std::vector<BoundTransform>& map, uint32_t hash)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].pathHash == hash)
            return (int)i;
    return -1;
}

int FindTransformBindingIndexBySkeletonIndex(const std::vector<BoundTransform>& map, int32_t skeletonIndex)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].skeletonIndex == skeletonIndex)
            return (int)i;
    return -1;
}

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const AvatarConstant* avatar, trelim::memory::Allocator& allocator)
{
    AvatarBindingConstant* constant = trelim::memory::Construct<AvatarBindingConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    std::vector<BoundTransform> map;
    GenerateTransformBindingMap(root, avatar, map);
    constant->rootGameObjectInstanceID = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    const trelim::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t nodes = skeleton != nullptr ? skeleton->m_Count : 0;
    constant->skeletonBindingsCount = nodes;
    if (nodes == 0)
        return constant;
    constant->skeletonBindings = trelim::memory::ConstructArray<Transform*>(allocator, nodes, nullptr);
    constant->defaultSkeletonPose = trelim::skeleton::CreateSkeletonPose<math::trsX>(*skeleton, allocator);

    // The human pose drives the human nodes and the chain from the hips up to the skeleton's root.
    const trelim::human::Human* human = avatar->m_Human.Get();
    if (avatar->m_HumanSkeletonIndexCount > 0 && human != nullptr && constant->skeletonBindings != nullptr)
    {
        std::vector<bool> needed(nodes, false);
        const int32_t hipsHuman = human->m_HumanBoneIndex[0];
        if (hipsHuman >= 0 && (uint32_t)hipsHuman < avatar->m_HumanSkeletonIndexCount)
            for (int32_t node = avatar->m_HumanSkeletonIndexArray[hipsHuman]; node >= 0 && (uint32_t)node < nodes;
                 node = skeleton->m_Node[node].m_ParentId)
                needed[node] = true;
        for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
        {
            const int32_t node = avatar->m_HumanSkeletonIndexArray[i];
            if (node >= 0 && (uint32_t)node < nodes)
                needed[node] = true;
        }
        for (const BoundTransform& entry : map)
            if (entry.skeletonIndex >= 0 && needed[entry.skeletonIndex])
            {
                constant->skeletonBindings[entry.skeletonIndex] = entry.transform;
                constant->transformChangedMask = 3;
            }
    }
    if (constant->defaultSkeletonPose != nullptr)
        GetHumanTransformPropertyValues(*constant, *constant->defaultSkeletonPose);
    RegisterAvatarBindingObjects(constant);
    return constant;
}

AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const AvatarConstant* avatar, trelim::memory::Allocator& allocator)
{
    AvatarBindingConstant* constant = trelim::memory::Construct<AvatarBindingConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    std::vector<BoundTransform> map;
    GenerateTransformBindingMapByNameID(root, avatar, map);
    std::vector<ExposedTransform> exposed;
    for (const BoundTransform& entry : map)
    {
        if (entry.transform->GetParent() != &root)
            continue;
        ExposedTransform kept{entry.transform, entry.skeletonIndex, entry.skeletonIndex};
        // A skinned mesh follows its root bone's node.
        const GameObject* go = entry.transform->GetGameObjectPtr();
        const SkinnedMeshRenderer* skin =
            go != nullptr ? static_cast<const SkinnedMeshRenderer*>(go->QueryComponentImplementation(kClassID_SkinnedMeshRenderer)) : nullptr;
        const Mesh* mesh = skin != nullptr ? skin->GetMesh() : nullptr;
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int node = SkeletonFindNodeIndexByNameID(avatar, mesh->GetRootBoneNameHash());
            if (node != -1)
                kept.updateSkeletonIndex = node;
        }
        if (kept.updateSkeletonIndex != -1)
            exposed.push_back(kept);
    }
    if (!exposed.empty())
    {
        constant->exposedTransforms = static_cast<ExposedTransform*>(
            allocator.Allocate(exposed.size() * sizeof(ExposedTransform), alignof(ExposedTransform)));
        if (constant->exposedTransforms != nullptr)
        {
            memcpy(constant->exposedTransforms, exposed.data(), exposed.size() * sizeof(ExposedTransform));
            constant->exposedTransformCount = (uint32_t)exposed.size();
        }
    }
    RegisterAvatarBindingObjects(constant);
    return constant;
}

void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, trelim::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    UnregisterAvatarBindingObjects(constant);
    allocator.Deallocate(constant->exposedTransforms);
    allocator.Deallocate(constant->skeletonBindings);
    trelim::skeleton::DestroySkeletonPose(constant->defaultSkeletonPose, allocator);
    allocator.Deallocate(constant);
}

namespace
{
template<class F>
void ForEachAvatarBinding(AvatarBindingConstant& constant, F f)
{
    for (uint32_t i = 0; constant.skeletonBindings != nullptr && i < constant.skeletonBindingsCount; ++i)
        f(constant.skeletonBindings[i]);
    for (uint32_t i = 0; constant.exposedTransforms != nullptr && i < constant.exposedTransformCount; ++i)
        f(constant.exposedTransforms[i].transform);
}
} // namespace

void RegisterAvatarBindingObjects(AvatarBindingConstant* constant)
{
    ForEachAvatarBinding(*constant, [constant](Transform* transform) {
        if (transform != nullptr && !transform->HasEvent(&AvatarBindingCallback, constant))
            transform->AddEvent(&AvatarBindingCallback, constant);
    });
}

void UnregisterAvatarBindingObjects(AvatarBindingConstant* constant)
{
    ForEachAvatarBinding(*constant, [constant](Transform* transform) {
        if (transform != nullptr)
            transform->RemoveEvent(&AvatarBindingCallback, constant);
    });
}

void InvalidateAvatarBindingObject(AvatarBindingConstant* constant, Object* object)
{
    ForEachAvatarBinding(*constant, [object](Transform*& transform) {
        if ((Object*)transform == object)
            transform = nullptr;
    });
}

trelim::animation::SkeletonTQSMap* CreateAvatarTQSMap(const AvatarConstant* avatar, const AnimationSetBindings& set,
                                                      trelim::memory::Allocator& allocator)
{
    const trelim::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return nullptr;
    trelim::animation::SkeletonTQSMap* map =
        trelim::memory::ConstructArray<trelim::animation::SkeletonTQSMap>(allocator, skeleton->m_Count, trelim::animation::SkeletonTQSMap());
    int32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; map != nullptr && i < set.transformBindingsCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const int node = trelim::skeleton::SkeletonFindNode(*skeleton, binding.path);
        int32_t* slot = nullptr;
        int32_t index = 0;
        if (binding.bindType == kBindTransformPosition)
            index = positions++, slot = node >= 0 ? &map[node].m_TIndex : nullptr;
        else if (IsRotationAttribute(binding.bindType))
            index = rotations++, slot = node >= 0 ? &map[node].m_QIndex : nullptr;
        else if (binding.bindType == kBindTransformScale)
            index = scales++, slot = node >= 0 ? &map[node].m_SIndex : nullptr;
        if (slot != nullptr)
            *slot = index;
    }
    return map;
}

namespace
{
// What the two kinds of hierarchy differ in when their values are bound: where a transform
// binding's current value and default come from, and where float and object-reference values bind.
struct TransformValueSource
{
    // The node a transform binding names (-1 for none) and, in a full hierarchy, its transform
    // (null where the human pose drives it or the path is not below the root).
    std::vector<int32_t> nodes;
    std::vector<Transform*> targets;
    // Flattened hierarchies read values from the avatar's pose (when it has one) instead of transforms.
    bool flattened = false;
    const trelim::skeleton::SkeletonPose* pose = nullptr;

    // The binding's value as the scene holds it now; false when nothing holds it.
    bool Current(uint32_t i, uint32_t type, float out[4]) const
    {
        if (!flattened)
        {
            if (targets[i] == nullptr)
                return false;
            CurrentValue(*targets[i], type, out);
            return true;
        }
        if (pose == nullptr || nodes[i] < 0 || (uint32_t)nodes[i] >= pose->m_Count)
            return false;
        const math::trsX& x = pose->m_X[nodes[i]];
        switch (type)
        {
        case kBindTransformPosition:
            out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z;
            return true;
        case kBindTransformRotation:
            out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w;
            return true;
        case kBindTransformScale:
            out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z;
            return true;
        case kBindTransformEuler:
        {
            const Vector3f e = QuaternionToEuler(Quaternionf(x.q), math::kOrderZXY) * kRadiansToDegrees;
            out[0] = e.x, out[1] = e.y, out[2] = e.z;
            return true;
        }
        default:
            return false;
        }
    }
};

// Trailing constant transform values the scene already holds within the tolerance need no writing:
// the count of transform bindings kept.
uint32_t UsedTransformBindingCount(const AnimationSetBindings& set, const TransformValueSource& source, bool allowOptimization)
{
    if (!allowOptimization)
        return set.transformBindingsCount;
    uint32_t used = set.transformBindingsNonConstantCount;
    uint32_t offset = 0;
    for (uint32_t i = set.transformBindingsNonConstantCount; i < set.transformBindingsCount; ++i)
    {
        const uint32_t type = set.transformBindings[i].bindType;
        const uint32_t count = (uint32_t)GetCurveCountForBindingType(type);
        float current[4];
        if (offset + count <= set.constantCurveValueCount && source.Current(i, type, current))
            for (uint32_t k = 0; k < count; ++k)
                if (fabsf(current[k] - set.constantCurveValues[offset + k]) > kConstantMatchTolerance)
                    used = i + 1;
        offset += count;
    }
    return used;
}

// Calls f(binding index, index within its kind, the kind's member of the node map) for each of the
// first `used` transform bindings.
template<class F>
void ForEachTransformBindingKind(const AnimationSetBindings& set, uint32_t used, F f)
{
    int32_t positions = 0, rotations = 0, scales = 0;
    for (uint32_t i = 0; i < used; ++i)
    {
        const uint32_t type = set.transformBindings[i].bindType;
        if (type == kBindTransformPosition)
            f(i, positions++, &trelim::animation::SkeletonTQSMap::m_TIndex);
        else if (IsRotationAttribute(type))
            f(i, rotations++, &trelim::animation::SkeletonTQSMap::m_QIndex);
        else if (type == kBindTransformScale)
            f(i, scales++, &trelim::animation::SkeletonTQSMap::m_SIndex);
    }
}

// The parts both kinds share once the transform bindings are settled: float and object-reference
// handles bound on the transform `bindTarget` gives for a path, the controller's layout cut to the
// used transform values, the node map, destruction notices and the defaults.
template<class BindTarget>
void FinishGenericBindings(AnimatorGenericBindingConstant& constant, const AnimationSetBindings& set, uint32_t used,
                           const TransformValueSource& source, const AvatarConstant* avatar,
                           const trelim::animation::ControllerConstant* controller, trelim::memory::Allocator& allocator,
                           BindTarget bindTarget)
{
    constant.genericBindingsCount = set.genericBindingsCount;
    constant.genericBindings = MakeHandles(set.genericBindingsCount, allocator);
    constant.genericPPtrBindingsCount = set.genericPPtrBindingsCount;
    constant.genericPPtrBindings = MakeHandles(set.genericPPtrBindingsCount, allocator);
    if (HasGenericAnimationBindingCache())
    {
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        for (uint32_t i = 0; constant.genericBindings != nullptr && i < set.genericBindingsCount; ++i)
            if (Transform* transform = bindTarget(set.genericBindings[i].path))
                cache.BindGeneric(set.genericBindings[i], *transform, constant.genericBindings[i]);
        for (uint32_t i = 0; constant.genericPPtrBindings != nullptr && i < set.genericPPtrBindingsCount; ++i)
            if (Transform* transform = bindTarget(set.genericPPtrBindings[i].path))
                cache.BindPPtrGeneric(set.genericPPtrBindings[i], *transform, constant.genericPPtrBindings[i]);
    }

    const trelim::animation::AnimationSet* animationSet = set.animationSet;
    const trelim::ValueArrayConstant* fullValues = animationSet != nullptr ? animationSet->m_ValueConstant : nullptr;
    const uint32_t fullCount = fullValues != nullptr ? fullValues->m_Count : 0;
    constant.controllerBindingConstant = trelim::animation::CreateControllerBindingConstant(
        controller, animationSet, fullValues, fullCount - set.transformBindingsCount + used, avatar, allocator);
    trelim::animation::ControllerBindingConstant* controllerBindings = constant.controllerBindingConstant;

    // The skeleton's nodes take the values of the transform bindings that name them.
    trelim::animation::SkeletonTQSMap* tqs = controllerBindings != nullptr ? controllerBindings->m_SkeletonTQSMap : nullptr;
    const uint32_t nodeCount = AvatarSkeleton(avatar) != nullptr ? AvatarSkeleton(avatar)->m_Count : 0;
    ForEachTransformBindingKind(set, used, [&](uint32_t i, int32_t index, int32_t trelim::animation::SkeletonTQSMap::*slot) {
        const bool bound = source.flattened || source.targets[i] != nullptr;
        if (tqs != nullptr && bound && source.nodes[i] >= 0 && (uint32_t)source.nodes[i] < nodeCount)
            tqs[source.nodes[i]].*slot = index;
    });

    AnimatorGenericBindingConstant* listener = &constant;
    ForEachGenericTarget(constant, [listener](Object& target) {
        if (!target.HasEvent(&GenericBindingCallback, listener))
            target.AddEvent(&GenericBindingCallback, listener);
    });

    // The defaults are what the scene holds now, and the controller's own parameter defaults.
    trelim::ValueArray* defaults = controllerBindings != nullptr ? controllerBindings->m_DefaultValues : nullptr;
    if (defaults == nullptr)
        return;
    ForEachTransformBindingKind(set, used, [&](uint32_t i, int32_t index, int32_t trelim::animation::SkeletonTQSMap::*slot) {
        math::trsX x;
        if (source.flattened)
        {
            if (source.pose == nullptr || source.nodes[i] < 0 || (uint32_t)source.nodes[i] >= source.pose->m_Count)
                return;
            x = source.pose->m_X[source.nodes[i]];
        }
        else
        {
            const Transform* transform = static_cast<const Transform*>(constant.transformBindings != nullptr ? constant.transformBindings[i].targetObject : nullptr);
            if (transform == nullptr)
                return;
            x.t = transform->GetLocalPosition();
            x.q = transform->GetLocalRotation();
            x.s = transform->GetLocalScale();
        }
        if (slot == &trelim::animation::SkeletonTQSMap::m_TIndex && (uint32_t)index < defaults->m_PositionCount)
            defaults->m_PositionValues[index] = x.t;
        else if (slot == &trelim::animation::SkeletonTQSMap::m_QIndex && (uint32_t)index < defaults->m_QuaternionCount)
            defaults->m_QuaternionValues[index] = x.q;
        else if (slot == &trelim::animation::SkeletonTQSMap::m_SIndex && (uint32_t)index < defaults->m_ScaleCount)
            defaults->m_ScaleValues[index] = x.s;
    });
    for (uint32_t i = 0; constant.genericBindings != nullptr && i < constant.genericBindingsCount && i < defaults->m_FloatCount; ++i)
        if (constant.genericBindings[i].bindType != 0)
            defaults->m_FloatValues[i] = GetBoundCurveFloatValue(constant.genericBindings[i]);
    for (uint32_t i = 0; constant.genericPPtrBindings != nullptr && i < constant.genericPPtrBindingsCount && i < defaults->m_IntCount; ++i)
        if (constant.genericPPtrBindings[i].bindType != 0)
            defaults->m_IntValues[i] = GetBoundCurveIntValue(constant.genericPPtrBindings[i]);
    if (controller != nullptr && !controller->m_Values.IsNull() && !controller->m_DefaultValues.IsNull() && animationSet != nullptr &&
        animationSet->m_ValueIndexArray != nullptr)
        trelim::ValueArrayReverseCopy(controller->m_Values.Get(), controller->m_DefaultValues.Get(), controllerBindings->m_Values, defaults,
                                      animationSet->m_ValueIndexArray);
}
} // namespace

AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const AvatarConstant* avatar,
                                                              const trelim::animation::ControllerConstant* controller,
                                                              bool allowConstantCurveOptimization,
                                                              trelim::memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return nullptr;
    std::vector<BoundTransform> map;
    GenerateTransformBindingMap(root, avatar, map);
    const FirstIndexOf byPath = IndexByPathHash(map);

    // The transform each transform binding writes, none for the nodes the human pose drives.
    TransformValueSource source;
    source.nodes.assign(set.transformBindingsCount, -1);
    source.targets.assign(set.transformBindingsCount, nullptr);
    for (uint32_t i = 0; i < set.transformBindingsCount; ++i)
    {
        const int at = Find(byPath, set.transformBindings[i].path);
        if (at >= 0 && !IsHumanNode(*avatar, map[at].skeletonIndex))
        {
            source.targets[i] = map[at].transform;
            source.nodes[i] = map[at].skeletonIndex;
        }
    }
    const uint32_t used = UsedTransformBindingCount(set, source, allowConstantCurveOptimization);

    AnimatorGenericBindingConstant* constant = trelim::memory::Construct<AnimatorGenericBindingConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->allConstantsMatch = allowConstantCurveOptimization && used == set.transformBindingsNonConstantCount;
    constant->transformBindingsCount = used;
    constant->transformBindings = MakeHandles(used, allocator);
    if (used > 0 && constant->transformBindings != nullptr)
    {
        constant->transformPlaces = trelim::memory::ConstructArray<BoundTransformPlace>(allocator, used, BoundTransformPlace{nullptr, 0, 0});
        // The indices start a line of their own: 16 a line.
        if (constant->transformPlaces != nullptr)
            constant->transformPlaceIndices = trelim::memory::ConstructArray<uint32_t>(allocator, used, kNoPlaceIndex, 64);
    }
    if (constant->transformBindings != nullptr)
        ForEachTransformBindingKind(set, used, [&](uint32_t i, int32_t index, int32_t trelim::animation::SkeletonTQSMap::*slot) {
            const uint32_t type = set.transformBindings[i].bindType;
            BoundCurve& handle = constant->transformBindings[i];
            handle.bindType = type;
            handle.targetObject = source.targets[i];
            if (source.targets[i] == nullptr)
                return;
            constant->transformChangedMask |= type == kBindTransformScale ? 11u : 3u;
            if (source.targets[i] != &root)
                return;
            if (slot == &trelim::animation::SkeletonTQSMap::m_TIndex)
                constant->rootPositionIndex = index;
            else if (slot == &trelim::animation::SkeletonTQSMap::m_QIndex)
                constant->rootRotationIndex = index;
            else
                constant->rootScaleIndex = index;
        });

    // Float and object-reference values bind through the binding cache on the transform at their path.
    FinishGenericBindings(*constant, set, used, source, avatar, controller, allocator, [&](uint32_t path) -> Transform* {
        const int at = Find(byPath, path);
        return at >= 0 ? map[at].transform : nullptr;
    });
    return constant;
}

AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const AvatarConstant* avatar,
                                                                 const trelim::animation::ControllerConstant* controller,
                                                                 const AvatarBindingConstant* avatarBindings,
                                                                 bool allowConstantCurveOptimization,
                                                                 trelim::memory::Allocator& allocator)
{
    if (avatar == nullptr)
        return nullptr;
    std::vector<BoundTransform> map;
    GenerateTransformBindingMapByNameID(root, avatar, map);
    const trelim::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    FirstIndexOf nodeByID;
    nodeByID.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
        nodeByID.emplace(skeleton->m_ID[i], (int32_t)i);
    // The exposed transform standing for each node: the first map entry of the node.
    FirstIndexOf entryByNode;
    entryByNode.reserve(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].skeletonIndex >= 0)
            entryByNode.emplace((uint32_t)map[i].skeletonIndex, (int32_t)i);

    // The avatar's pose stands for the transforms: it gives the current values and the defaults.
    TransformValueSource source;
    source.flattened = true;
    const trelim::skeleton::SkeletonPose* pose = avatar->m_AvatarSkeletonPose.Get();
    source.pose = pose != nullptr && pose->m_Count == nodeCount ? pose : nullptr;
    source.nodes.assign(set.transformBindingsCount, -1);
    for (uint32_t i = 0; i < set.transformBindingsCount; ++i)
        source.nodes[i] = Find(nodeByID, set.transformBindings[i].path);
    const uint32_t used = UsedTransformBindingCount(set, source, allowConstantCurveOptimization);

    AnimatorGenericBindingConstant* constant = trelim::memory::Construct<AnimatorGenericBindingConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->allConstantsMatch = allowConstantCurveOptimization && used == set.transformBindingsNonConstantCount;

    // A node takes scale when a scale binding names it or its parent takes scale; the human pose's
    // nodes never do.
    std::vector<uint8_t> nodeScale(nodeCount, 0);
    for (uint32_t i = 0; i < set.transformBindingsCount; ++i)
        if (set.transformBindings[i].bindType == kBindTransformScale && source.nodes[i] >= 0)
            nodeScale[source.nodes[i]] = 1;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const int32_t parent = skeleton->m_Node[n].m_ParentId;
        if (parent >= 0 && (uint32_t)parent < n && nodeScale[parent])
            nodeScale[n] = 1;
        if (IsHumanNode(*avatar, (int32_t)n))
            nodeScale[n] = 0;
    }
    const uint32_t exposed = avatarBindings != nullptr ? avatarBindings->exposedTransformCount : 0;
    if (exposed > 0 && avatarBindings->exposedTransforms != nullptr)
    {
        constant->exposedTransformScaleFlags = trelim::memory::ConstructArray<uint8_t>(allocator, exposed, 0);
        for (uint32_t i = 0; constant->exposedTransformScaleFlags != nullptr && i < exposed; ++i)
        {
            const int32_t node = avatarBindings->exposedTransforms[i].skeletonIndex;
            constant->exposedTransformScaleFlags[i] = node >= 0 && (uint32_t)node < nodeCount ? nodeScale[node] : 0;
        }
    }

    // Float and object-reference values bind on the exposed transform of the node their path names.
    FinishGenericBindings(*constant, set, used, source, avatar, controller, allocator, [&](uint32_t path) -> Transform* {
        const int node = Find(nodeByID, path);
        const int at = node >= 0 ? Find(entryByNode, (uint32_t)node) : -1;
        return at >= 0 ? map[at].transform : nullptr;
    });
    return constant;
}

void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant* constant)
{
    ForEachGenericTarget(*constant, [constant](Object& target) { target.RemoveEvent(&GenericBindingCallback, constant); });
}

void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, trelim::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    UnregisterGenericBindingObjects(constant);
    trelim::animation::DestroyControllerBindingConstant(constant->controllerBindingConstant, allocator);
    allocator.Deallocate(constant->transformBindings);
    allocator.Deallocate(constant->transformPlaces);
    allocator.Deallocate(constant->transformPlaceIndices);
    allocator.Deallocate(constant->genericBindings);
    allocator.Deallocate(constant->genericPPtrBindings);
    allocator.Deallocate(constant->exposedTransformScaleFlags);
    allocator.Deallocate(constant);
}

void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values)
{
    PendingAwake awake;
    const uint32_t count = std::min(constant.genericBindingsCount, values.m_FloatCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& handle = constant.genericBindings[i];
        const float value = values.m_FloatValues[i];
        // Plain float fields, the common case, are written here rather than through the dispatch.
        if (handle.bindType == kBindFloat)
        {
            float& field = *static_cast<float*>(handle.targetPtr);
            const bool changed = field != value;
            field = value;
            if (changed)
                awake.Changed(handle.targetObject);
        }
        else if (handle.bindType != 0 && SetBoundCurveFloatValue(handle, value))
            awake.Changed(handle.targetObject);
    }
}

void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values)
{
    PendingAwake awake;
    const uint32_t count = std::min(constant.genericPPtrBindingsCount, values.m_IntCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& handle = constant.genericPPtrBindings[i];
        if (handle.bindType != 0 && SetBoundCurveIntValue(handle, values.m_IntValues[i]))
            awake.Changed(handle.targetObject);
    }
}

namespace
{
BoundTransformPlace PlaceOf(const BoundCurve& binding)
{
    const Transform* transform = static_cast<const Transform*>(binding.targetObject);
    if (transform == nullptr)
        return BoundTransformPlace{nullptr, 0, binding.bindType};
    return BoundTransformPlace{transform->GetHierarchyInternal(), (uint32_t)transform->GetIndexInternal(), binding.bindType};
}

// The place of the first binding naming `excluded` (compared, never read: it may be the
// transform the bindings were made under), without a hierarchy when none does. Two live
// transforms never share a place, so leaving this place out leaves out exactly the bindings of
// `excluded`.
BoundTransformPlace ExcludedPlace(const BoundCurve* bindings, uint32_t count, const Transform* excluded)
{
    for (uint32_t i = 0; excluded != nullptr && i < count; ++i)
        if (bindings[i].targetObject == excluded)
            return PlaceOf(bindings[i]);
    return BoundTransformPlace{nullptr, 0, 0};
}

} // namespace

TransformHierarchy* FindTransformPlacesSpan(const BoundTransformPlace* places, uint32_t count, uint32_t& first, uint32_t& last)
{
    TransformHierarchy* hierarchy = nullptr;
    uint32_t low = 0, high = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        TransformHierarchy* at = places[i].hierarchy;
        if (at == nullptr)
            continue;
        if (hierarchy == nullptr)
        {
            hierarchy = at;
            low = high = places[i].index;
        }
        else if (at != hierarchy)
            return nullptr;
        low = std::min(low, places[i].index);
        high = std::max(high, places[i].index);
    }
    if (hierarchy == nullptr || (uint64_t)(high - low) >= 2ull * count)
        return nullptr;
    first = low;
    last = high;
    return hierarchy;
}

namespace
{
// The kept places, taken again from the bindings and their transforms when any transform's place
// moved since they were taken; null when the constant keeps none.
const BoundTransformPlace* CurrentTransformPlaces(const AnimatorGenericBindingConstant& constant)
{
    BoundTransformPlace* const places = constant.transformPlaces;
    if (places == nullptr)
        return nullptr;
    const uint64_t version = Transform::GetPlacementVersion();
    if (constant.transformPlacesVersion != version)
    {
        uint32_t leading = 0;
        TransformHierarchy* one = nullptr;
        bool several = false, leadingBound = true;
        for (uint32_t i = 0; i < constant.transformBindingsCount; ++i)
        {
            places[i] = PlaceOf(constant.transformBindings[i]);
            if (leading == i && places[i].bindType == kBindTransformPosition)
            {
                ++leading;
                leadingBound = leadingBound && places[i].hierarchy != nullptr;
            }
            if (TransformHierarchy* at = places[i].hierarchy)
            {
                several = several || (one != nullptr && at != one);
                one = at;
            }
        }
        constant.placesLeadingPositions = leading;
        constant.placesOneHierarchy = several ? nullptr : one;
        // Only the one hierarchy's write reads them: with none they are left as they were.
        if (uint32_t* const indices = constant.transformPlaceIndices; indices != nullptr && !several && one != nullptr)
            for (uint32_t i = 0; i < leading; ++i)
                indices[i] = places[i].hierarchy != nullptr ? places[i].index : kNoPlaceIndex;
        constant.placesLeadingBound = leadingBound;
        constant.placesSpanHierarchy = FindTransformPlacesSpan(places, constant.transformBindingsCount, constant.placesSpanFirst, constant.placesSpanLast);
        constant.transformPlacesVersion = version;
        constant.placesExcluded = nullptr;
        constant.placesExcludedPlace = BoundTransformPlace{nullptr, 0, 0};
    }
    return places;
}

// The leading run of positions over the kept indices of their places when every place with a
// hierarchy is in `one`: as the general loop, with that hierarchy's arrays read once. Stores
// through its byte arrays may alias anything, so a loop going through each place's hierarchy
// reads the arrays again for every position; out of line, the loop keeps all it reads in
// registers. Unless `checked`, every place has a hierarchy and none is left out.
template<bool checked>
__attribute__((noinline)) void WriteLeadingPositionsInOneHierarchy(TransformHierarchy& one, const uint32_t* indices, uint32_t run,
                                                                   uint32_t skipped, const math::_float3* positionValues)
{
    math::trsX* const trs = one.localTRS;
    const uint32_t* const subtreeSizes = one.deepChildCount;
    uint8_t* const changedFlags = one.hasChangedFlag;
    uint8_t* const pendingMasks = one.pendingChangeMask;
    for (uint32_t i = 0; i < run; ++i)
    {
        const uint32_t index = indices[i];
        if (checked && (index == kNoPlaceIndex || index == skipped))
            continue;
        // As StoreLocalPosition (the w beside the position keeps its value), then the mark.
        math::_float3& stored = trs[index].t;
        const Vector3f& value = positionValues[i];
        const bool changed = !(stored.x == value.x && stored.y == value.y && stored.z == value.z);
        stored = value;
        if (changed)
        {
            if (subtreeSizes[index] == 1)
                changedFlags[index] = 1;
            else
                TransformInternal::Deprecated_SetTransformHasChanged(TransformAccess{&one, index}, true);
            pendingMasks[index] |= kPositionChanged;
        }
    }
}

// The write over the places `placeOf(i)` gives (a place without a hierarchy writes nothing but
// uses up its kind's value), leaving out the place `excluded`; the first `leading` places are
// positions (no more than the places that are); `one`, when not null, is the hierarchy of every
// place that has one, `indices` the leading positions' indices in it (`leadingBound` when each
// leading position's place has one); `askFirst` asks for every transform's values before the
// first is written.
template<class PlaceOfBinding>
void WriteTransformValues(uint32_t count, PlaceOfBinding placeOf, uint32_t leading, const BoundTransformPlace& excluded,
                          TransformHierarchy* one, const uint32_t* indices, bool leadingBound, const trelim::ValueArray& values,
                          bool askFirst)
{
    // The value arrays and their counts are read once: the writes touch only the transforms'
    // hierarchies, but a change that reaches past one transform leaves the call out of line, after
    // which every field read through `values` would be read again.
    const math::_float3* const positionValues = values.m_PositionValues.Get();
    const math::_float4* const rotationValues = values.m_QuaternionValues.Get();
    const math::_float3* const scaleValues = values.m_ScaleValues.Get();
    const uint32_t positionCount = values.m_PositionCount;
    const uint32_t rotationCount = values.m_QuaternionCount;
    const uint32_t scaleCount = values.m_ScaleCount;
    const TransformHierarchy* const excludedHierarchy = excluded.hierarchy;
    const uint32_t excludedIndex = excluded.index;
    const auto writes = [&](const BoundTransformPlace& at) {
        return at.hierarchy != nullptr && !(at.hierarchy == excludedHierarchy && at.index == excludedIndex);
    };
    // The transforms' values in their hierarchies are rarely in the cache by the time the frame
    // writes them: they are all asked for first, so their misses overlap.
    for (uint32_t i = 0; askFirst && i < count; ++i)
    {
        const BoundTransformPlace at = placeOf(i);
        if (at.hierarchy != nullptr)
            __builtin_prefetch(&at.hierarchy->localTRS[at.index], 1);
    }
    // The set lists its positions first, so the bindings usually start with a run of positions whose
    // values are the first ones: that run is written in a loop of its own, with no kind to tell
    // apart and no count to keep. The rest (from the first other kind or the end of the positions'
    // values) goes through the loop that takes every kind.
    const uint32_t run = leading < positionCount ? leading : positionCount;
    const bool inOne = one != nullptr && indices != nullptr;
    if (inOne)
    {
        // No node has the last index (indices lie below the capacity): nothing is left out then.
        const uint32_t skipped = excludedHierarchy == one ? excludedIndex : UINT32_MAX;
        if (leadingBound && skipped == UINT32_MAX)
            WriteLeadingPositionsInOneHierarchy<false>(*one, indices, run, skipped, positionValues);
        else
            WriteLeadingPositionsInOneHierarchy<true>(*one, indices, run, skipped, positionValues);
    }
    for (uint32_t i = 0; !inOne && i < run; ++i)
    {
        // As SetLocalPositionWithoutNotification.
        const BoundTransformPlace at = placeOf(i);
        if (writes(at) && TransformInternal::StoreLocalPosition(*at.hierarchy, at.index, positionValues[i]))
            at.hierarchy->pendingChangeMask[at.index] |= kPositionChanged;
    }
    uint32_t positions = run, rotations = 0, scales = 0;
    for (uint32_t i = run; i < count; ++i)
    {
        // As the Set...WithoutNotification calls of each kind.
        const BoundTransformPlace at = placeOf(i);
        const bool write = writes(at);
        if (at.bindType == kBindTransformPosition)
        {
            const uint32_t index = positions++;
            if (write && index < positionCount && TransformInternal::StoreLocalPosition(*at.hierarchy, at.index, positionValues[index]))
                at.hierarchy->pendingChangeMask[at.index] |= kPositionChanged;
        }
        else if (IsRotationAttribute(at.bindType))
        {
            const uint32_t index = rotations++;
            if (write && index < rotationCount && SetLocalR(TransformAccess{at.hierarchy, at.index}, rotationValues[index]))
                at.hierarchy->pendingChangeMask[at.index] |= kRotationChanged;
        }
        else if (at.bindType == kBindTransformScale)
        {
            const uint32_t index = scales++;
            if (write && index < scaleCount && SetLocalS(TransformAccess{at.hierarchy, at.index}, scaleValues[index]))
                at.hierarchy->pendingChangeMask[at.index] |= kScaleChanged;
        }
    }
}
} // namespace

void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values,
                                       Transform* excluded)
{
    // The kept places are read in a row, rather than the bindings and then their transforms,
    // scattered through the heap; a constant made by hand keeps none and the bindings are read.
    // The frame's write jobs ask for the values the kept places lead to a job ahead (and with one
    // Animator they are in the cache), so the write asks again only for places it had to take.
    const BoundCurve* const bindings = constant.transformBindings;
    const uint32_t count = constant.transformBindingsCount;
    const uint64_t version = constant.transformPlacesVersion;
    if (const BoundTransformPlace* kept = CurrentTransformPlaces(constant))
    {
        // The excluded transform is the same from frame to frame: its place is looked for once.
        if (constant.placesExcluded != excluded)
        {
            constant.placesExcluded = excluded;
            constant.placesExcludedPlace = ExcludedPlace(bindings, count, excluded);
        }
        WriteTransformValues(count, [kept](uint32_t i) -> const BoundTransformPlace& { return kept[i]; }, constant.placesLeadingPositions,
                             constant.placesExcludedPlace, constant.placesOneHierarchy, constant.transformPlaceIndices, constant.placesLeadingBound, values,
                             version != constant.transformPlacesVersion);
    }
    else
    {
        uint32_t leading = 0;
        while (leading < count && bindings[leading].bindType == kBindTransformPosition)
            ++leading;
        WriteTransformValues(count, [bindings](uint32_t i) { return PlaceOf(bindings[i]); }, leading, ExcludedPlace(bindings, count, excluded),
                             nullptr, nullptr, false, values, true);
    }
}

bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, bool rootMotionHandled)
{
    if (rootMotionHandled || (constant.rootPositionIndex == -1 && constant.rootRotationIndex == -1))
        return constant.rootScaleIndex != -1;
    return true;
}

void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values,
                                           Transform& root, bool rootMotionHandled)
{
    if (!rootMotionHandled)
    {
        if (constant.rootPositionIndex != -1 && (uint32_t)constant.rootPositionIndex < values.m_PositionCount)
            root.SetLocalPositionWithoutNotification(values.m_PositionValues[constant.rootPositionIndex]);
        if (constant.rootRotationIndex != -1 && (uint32_t)constant.rootRotationIndex < values.m_QuaternionCount)
            root.SetLocalRotationWithoutNotification(values.m_QuaternionValues[constant.rootRotationIndex]);
    }
    if (constant.rootScaleIndex != -1 && (uint32_t)constant.rootScaleIndex < values.m_ScaleCount)
        root.SetLocalScaleWithoutNotification(values.m_ScaleValues[constant.rootScaleIndex]);
    root.SendTransformChangedToModifiedTransforms();
}

void GetHumanTransformPropertyValues(const AvatarBindingConstant& constant, trelim::skeleton::SkeletonPose& pose)
{
    const uint32_t count = std::min(constant.skeletonBindingsCount, pose.m_Count);
    for (uint32_t i = 0; constant.skeletonBindings != nullptr && i < count; ++i)
        if (const Transform* transform = constant.skeletonBindings[i])
        {
            pose.m_X[i].t = transform->GetLocalPosition();
            pose.m_X[i].q = transform->GetLocalRotation();
        }
}

void SetHumanTransformPropertyValues(const AvatarBindingConstant& constant, const trelim::skeleton::SkeletonPose& pose, bool skipRoot)
{
    const uint32_t count = std::min(constant.skeletonBindingsCount, pose.m_Count);
    for (uint32_t i = skipRoot ? 1 : 0; constant.skeletonBindings != nullptr && i < count; ++i)
        if (Transform* transform = constant.skeletonBindings[i])
        {
            transform->SetLocalPositionWithoutNotification(pose.m_X[i].t);
            transform->SetLocalRotationWithoutNotification(pose.m_X[i].q);
        }
}

void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant&, const AvatarBindingConstant&)
{
    root.SendTransformChangedToModifiedTransforms();
}

void SetFlattenedSkeletonTransformsMainThread(Transform& root, const AvatarBindingConstant&)
{
    root.SendTransformChangedToModifiedTransforms();
}
} // namespace Animation
} // namespace OstraEngine
