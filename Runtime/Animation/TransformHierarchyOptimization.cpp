/*
 * Switches a character between a full bone hierarchy and a flattened one, and back. Flattening
 * unbinds the skinned renderers, hangs the skeleton nodes directly under the avatar root and
 * destroys the transforms that carry nothing and are not exposed. Rebuilding walks the avatar's
 * skeleton, finds or creates a transform per node, parents it by path, applies the default pose
 * and binds the renderers again through the mesh's name hashes. The animator's transform hierarchy
 * flag keeps the two apart: each direction checks it first and flips it last.
 */
#include "Runtime/Animation/TransformHierarchyOptimization.h"

#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/AnimatorSkeleton.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// The result points into `path`, so it is valid only while that string lives unchanged.
// "Hips/Spine" gives "Spine", and a path without a slash comes back whole.
const char* LastPathComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1;
}

// "Hips/Spine" gives "Hips"; "Hips" alone gives an empty string, which the rebuild reads as
// directly under the root.
std::string PathWithoutLastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

dynamic_array<SkinnedMeshRenderer*> SkinnedMeshesBelow(Transform& root)
{
    dynamic_array<Ostra::Component*> found;
    if (GameObject* gameObject = root.GetGameObjectPtr())
        GetComponentsInChildren(*gameObject, true, kClassID_SkinnedMeshRenderer, found);
    dynamic_array<SkinnedMeshRenderer*> renderers;
    // The downcast relies on the search above having filtered by the renderer's class id.
    for (size_t i = 0; i < found.size(); ++i)
        renderers.push_back(static_cast<SkinnedMeshRenderer*>(found[i]));
    return renderers;
}

// Depth first from the avatar root: a transform that is no skeleton node stays where it is with
// its whole subtree.
void CollectNonSkeletonTransforms(Transform& transform, const Transform& root, const trelim::skeleton::Skeleton& skeleton,
                                  std::set<const Transform*>& kept)
{
    // Nodes are recognised by the hash of their path from the root, so this has to run before any
    // transform is moved: flattening changes the paths.
    const std::string path = CalculateTransformPath(transform, &root);
    if (trelim::skeleton::SkeletonFindNode(skeleton, trelim::HashKeyString(path.c_str())) == -1)
    {
        kept.insert(&transform);
        return;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectNonSkeletonTransforms(transform.GetChild(i), root, skeleton, kept);
}

// Moves the skeleton nodes below `parent` directly under the root, keeping their world poses; the
// child list shrinks with every move, so the index only advances past a kept child.
void FlattenBelow(Transform& parent, Transform& root, const std::set<const Transform*>& kept)
{
    // `parent` must not be the root itself: moving a root child to the root would not shrink the
    // list, and the loop would not end.
    size_t i = 0;
    while (i < parent.GetChildrenCount())
    {
        Transform& child = parent.GetChild(i);
        // A refused move counts as kept. Without advancing there, the same child would be tried
        // forever.
        if (kept.count(&child) != 0 || !child.SetParent(&root, Transform::kWorldPositionStays))
        {
            ++i;
            continue;
        }
        FlattenBelow(child, root, kept);
    }
}

// A parent is listed before its descendants and the start comes first at index 0; the pruning
// passes depend on both.
void GatherDepthFirst(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        GatherDepthFirst(transform.GetChild(i), out);
}

// Every element is written even after a difference is found. A NaN differs from itself, so storing
// one reports a change each time.
bool StoreIfChanged(float* stored, const float* value, int count)
{
    bool changed = false;
    for (int i = 0; i < count; ++i)
    {
        changed |= stored[i] != value[i];
        stored[i] = value[i];
    }
    return changed;
}
} // namespace

// Returns whether anything differed from the stored values. It does not notify components; the
// caller sends the change message.
bool SetLocalTRS(TransformAccess access, const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    math::trsX& local = access.hierarchy->localTRS[access.index];
    // A position's and a scale's fourth element is padding: it is neither written nor compared.
    const float position[3] = {t.x, t.y, t.z};
    const bool moved = StoreIfChanged(&local.t.x, position, 3);
    TransformInternal::Deprecated_SetTransformHasChanged(access, moved);

    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The rotation is normalised before it is compared, so (0, 0, 0, 2) has squared length 4,
    // becomes (0, 0, 0, 1) and is no change against a stored identity. A near-zero or NaN length
    // fails this test and leaves the identity.
    if (lengthSquared > 1e-30f)
    {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        rotation[0] = q.x * inverse;
        rotation[1] = q.y * inverse;
        rotation[2] = q.z * inverse;
        rotation[3] = q.w * inverse;
    }
    const bool turned = StoreIfChanged(&local.q.x, rotation, 4);
    TransformInternal::Deprecated_SetTransformHasChanged(access, turned);

    const float scale[3] = {s.x, s.y, s.z};
    const bool scaled = StoreIfChanged(&local.s.x, scale, 3);
    if (scaled)
    {
        TransformInternal::OnScaleChangedCalculateTransformType(access);
        TransformInternal::Deprecated_SetTransformHasChanged(access, true);
    }
    return moved || turned || scaled;
}

// True when the reference resolves to nothing or the behaviour has no script.
bool HasInvalidBehaviourPredicate(const PPtr<DavaVurudirov>& behaviour)
{
    DavaVurudirov* resolved = behaviour;
    if (resolved == nullptr)
        return true;
    MonoScript* script = resolved->GetScript();
    return script == nullptr;
}

// Marks what has to stay, then destroys the rest. The start transform at index 0 is never
// destroyed, whatever its mark.
void RemoveUnnecessaryTransforms(GameObject& gameObject, const OstraStr* names, unsigned count)
{
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    std::vector<Transform*> transforms;
    GatherDepthFirst(*root, transforms);
    std::unordered_map<const Transform*, size_t> indexOf;
    std::vector<char> keep(transforms.size());
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        indexOf[transforms[i]] = i;
        GameObject* owner = transforms[i]->GetGameObjectPtr();
        // The transform itself counts as one component, so more than one means the object carries
        // something else.
        keep[i] = owner != nullptr && owner->GetComponentCount() > 1;
    }
    for (unsigned n = 0; n < count; ++n)
    {
        Transform* named = FindRelativeTransformWithPath(*root, names[n].c_str(), false);
        // A name that finds nothing, or something outside the gathered subtree, is not in the map
        // and is ignored.
        std::unordered_map<const Transform*, size_t>::const_iterator found = indexOf.find(named);
        if (found != indexOf.end())
            keep[found->second] = 1;
    }
    // Walking backwards visits children before parents, so one pass carries a mark up to the top.
    // With root 0, A 1 and its child B 2, a marked B marks A, then A marks the root. Index 0 is
    // left out because its parent is not in the list.
    for (size_t i = transforms.size(); i-- > 1;)
        if (keep[i])
            keep[indexOf[transforms[i]->GetParent()]] = 1;
    // Held by instance id: a destroyed child's transform is gone before its parent's turn.
    std::vector<int> doomed;
    // Backwards again, so children go before their parents. An unmarked transform has no marked
    // descendant after the pass above, so destroying it takes nothing that should stay.
    for (size_t i = transforms.size(); i-- > 1;)
        if (!keep[i])
            doomed.push_back(transforms[i]->GetGameObjectPtr() != nullptr ? transforms[i]->GetGameObjectPtr()->GetInstanceID() : 0);
    for (int id : doomed)
        if (Object* object = id != 0 ? Object::IDToPointer(id) : nullptr)
            DestroyObjectHighLevel(object, false);
}

void OptimizeTransformHierarchy(GameObject& gameObject, const OstraStr* exposedPaths, unsigned count)
{
    AnimatorSkeleton* animator = FindAnimatorSkeleton(gameObject);
    if (animator == nullptr || !animator->IsOptimizable() || !animator->GetHasTransformHierarchy())
        return;
    Transform* root = animator->GetAvatarRoot();
    const trelim::animation::AvatarConstant* constant = animator->GetAvatarConstant();
    if (root == nullptr || constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return;
    const trelim::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;

    for (SkinnedMeshRenderer* renderer : SkinnedMeshesBelow(*root))
    {
        // The renderer takes over its root bone's world pose while the bone is still there; the
        // reference is cleared next and the bone may be destroyed later.
        if (Transform* rootBone = renderer->GetRootBone())
        {
            Vector3f position;
            Quaternionf rotation;
            rootBone->GetPositionAndRotation(position, rotation);
            renderer->GetTransform().SetPositionAndRotation(position, rotation);
        }
        renderer->SetRootBone(PPtr<Transform>());
        renderer->SetBones(dynamic_array<PPtr<Transform> >());
    }

    std::set<const Transform*> kept;
    CollectNonSkeletonTransforms(*root, *root, skeleton, kept);
    // A copy of the child list, because flattening adds new children to the root during the loop
    // below.
    std::vector<Transform*> children;
    for (size_t i = 0; i < root->GetChildrenCount(); ++i)
        children.push_back(&root->GetChild(i));
    for (Transform* child : children)
        if (kept.count(child) == 0) // a kept child keeps its subtree as it is
            FlattenBelow(*child, *root, kept);

    animator->ClearObject();
    // The skeleton nodes now sit directly under the root, so an exposed "Hips/Spine/Head" is found
    // as just "Head".
    std::vector<OstraStr> names;
    for (unsigned i = 0; i < count; ++i)
        names.push_back(OstraStr(LastPathComponent(std::string(exposedPaths[i].c_str()))));
    RemoveUnnecessaryTransforms(gameObject, names.data(), (unsigned)names.size());
    animator->SetHasTransformHierarchy(false);
}

void DeoptimizeTransformHierarchy(GameObject& gameObject)
{
    AnimatorSkeleton* animator = FindAnimatorSkeleton(gameObject);
    if (animator == nullptr || !animator->IsOptimizable() || animator->GetHasTransformHierarchy())
        return;
    Transform* root = animator->GetAvatarRoot();
    const Avatar* avatar = animator->GetAnimatorAvatar();
    const trelim::animation::AvatarConstant* constant = animator->GetAvatarConstant();
    if (root == nullptr || avatar == nullptr || constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return;
    const trelim::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    const trelim::skeleton::SkeletonPose* defaults = constant->m_DefaultPose.IsNull() ? nullptr : constant->m_DefaultPose.Get();

    const TOSMap& table = avatar->GetTOS();
    // Indexed by skeleton node. An id missing from the table leaves its path empty, and the loop
    // below skips that node.
    std::vector<std::string> paths(skeleton.m_Count);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        if (const char* path = table.Find(skeleton.m_ID[i]))
            paths[i] = path;
    }

    // Node 0 is neither created nor moved. Parents are looked up in the tree as built so far, so a
    // node placed before its parent in the skeleton would end up under the root.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        // A node without a path has no name or place to be rebuilt at.
        if (paths[i].empty())
            continue;
        const char* name = LastPathComponent(paths[i]);
        // The search is by name because a flattened bone is no longer at its path; two nodes with
        // the same last component would therefore share one transform.
        Transform* bone = FindTransformWithName(root, name);
        if (bone == root)
            continue;
        if (bone == nullptr)
            bone = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr).QueryComponent<Transform>();
        const std::string parentPath = PathWithoutLastComponent(paths[i]);
        Transform* parent = parentPath.empty() ? root : FindRelativeTransformWithPath(*root, parentPath.c_str(), false);
        // A path the table cannot place, or one leading out of the character, places it under the root.
        if (parent == nullptr || !IsChildOrSameTransform(parent, root))
            parent = root;
        bone->SetParent(parent, Transform::kWorldPositionStays);
        // Without a default pose for this node, the bone keeps the world pose it had before it was
        // given its parent.
        if (defaults == nullptr || i >= defaults->m_Count)
            continue;
        const math::trsX& pose = defaults->m_X[i];
        // Components on a found bone (colliders, renderers) hear the new pose.
        if (SetLocalTRS(bone->GetTransformAccess(), pose.t, pose.q, pose.s))
            bone->SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    }

    // Runs after the loop above, since bones are looked up by full path and the whole hierarchy
    // has to stand first.
    for (SkinnedMeshRenderer* renderer : SkinnedMeshesBelow(*root))
    {
        const Mesh* mesh = renderer->GetMesh();
        // The transform at the path of the skeleton node with that id; null when none.
        auto boneOf = [&](uint32_t id) -> Transform* {
            const int node = trelim::skeleton::SkeletonFindNode(skeleton, id);
            return node < 0 ? nullptr : FindRelativeTransformWithPath(*root, paths[(size_t)node].c_str(), false);
        };
        // A hash of 0 is taken as no root bone.
        Transform* rootBone = mesh != nullptr && mesh->GetRootBoneNameHash() != 0 ? boneOf(mesh->GetRootBoneNameHash()) : nullptr;
        if (rootBone != &renderer->GetTransform())
            renderer->SetRootBone(PPtr<Transform>(rootBone));
        if (mesh == nullptr)
            continue;
        dynamic_array<PPtr<Transform> > bones;
        // A bone that is not found still adds a null entry, so that position i in the list keeps
        // matching the mesh's i-th bone hash.
        for (uint32_t hash : mesh->GetBoneNameHashes())
            bones.push_back(PPtr<Transform>(boneOf(hash)));
        renderer->SetBones(bones);
    }
    animator->SetHasTransformHierarchy(true);
}
