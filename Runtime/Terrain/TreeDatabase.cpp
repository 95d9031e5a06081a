// The tree part of a terrain asset at run time: prototype records built from the prefabs, and the
// instance edits that keep the renderers told.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace TreeDatabaseDetail
{
enum { kHiddenMaterialFlags = 61 };

// format must contain exactly one %s, which receives the prefab's name. The prefab's instance ID
// goes along, so the message is tied to that object.
void WarnTree(const char* format, GameObject& prefab)
{
    DebugStringToFile(Format(format, prefab.GetName()), 0, __FILE__, __LINE__, kLogModeWarning, prefab.GetInstanceID());
}

// Materials present and all resolving; a warning naming the prefab otherwise.
bool CheckMaterials(const Renderer& renderer, GameObject& prefab)
{
    const int count = renderer.GetMaterialCount();
    if (count == 0)
    {
        WarnTree("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    for (int i = 0; i < count; ++i)
        if ((Material*)renderer.GetMaterial(i) == nullptr)
        {
            WarnTree("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    return true;
}

bool IsFiniteBox(const AABB& box)
{
    return IsFinite(box.m_Center) && IsFinite(box.m_Extent);
}

Transform* TransformOf(const GameObject& go)
{
    return static_cast<Transform*>(go.QueryComponentTransform());
}

// The group's renderers' bounds in the group's space, from the renderers' own kinds, so a prefab
// that never woke (no cached renderer bounds) still has them.
void GetLODGroupAABBUnawaken(MinMaxAABB& out, LODGroup& group)
{
    // With no usable renderer the box stays as Init left it, and Set then rejects the prefab
    // through IsValid.
    out.Init();
    GameObject* groupObject = group.GetGameObjectPtr();
    Transform* groupTransform = groupObject != nullptr ? TransformOf(*groupObject) : nullptr;
    const Matrix4x4f worldToGroup = groupTransform != nullptr ? groupTransform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    for (const LODGroup::LOD& lod : group.GetLODs())
        for (const LODGroup::LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = entry.renderer;
            GameObject* go = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
            if (go == nullptr)
                continue;
            AABB local;
            bool have = false;
            if (renderer->GetClassID() == kClassID_MeshRenderer)
            {
                MeshFilter* filter = go->QueryComponent<MeshFilter>();
                Mesh* mesh = filter != nullptr ? (Mesh*)filter->GetSharedMesh() : nullptr;
                if (mesh != nullptr)
                {
                    MeshRenderer::CalculateLocalAABB(local, *renderer, *mesh);
                    have = true;
                }
            }
            else if (renderer->GetClassID() == kClassID_BillboardRenderer)
            {
                BillboardAsset* asset = static_cast<BillboardRenderer*>(renderer)->GetBillboard();
                if (asset != nullptr)
                {
                    local = asset->GetBounds();
                    have = true;
                }
            }
            // A single NaN or infinite box would spoil the whole group's bounds, so such a
            // renderer is left out.
            if (!have || !IsFiniteBox(local))
                continue;
            Transform* t = TransformOf(*go);
            // The renderer's box goes from its own space to the world and from there into the
            // group's space, so the prefab's placement cancels out.
            const Matrix4x4f toGroup = t != nullptr ? worldToGroup * t->GetLocalToWorldMatrix() : worldToGroup;
            AABB inGroup;
            TransformAABBSlow(local, toGroup, inGroup);
            out.Encapsulate(inGroup);
        }
}
} // namespace TreeDatabaseDetail

TreeDatabase::Prototype::Prototype()
    : inverseAlphaCutoff(kMemTerrain), materials(kMemTerrain), originalMaterialColors(kMemTempAlloc),
      imposterMaterials(kMemTerrain)
{
}

// The constructor gives the arrays their memory labels and leaves the copying to the assignment. A
// field missing from operator= is therefore lost in both kinds of copy.
TreeDatabase::Prototype::Prototype(const Prototype& other)
    : inverseAlphaCutoff(kMemTerrain), materials(kMemTerrain), originalMaterialColors(kMemTempAlloc),
      imposterMaterials(kMemTerrain)
{
    *this = other;
}

// The material copies are taken over as references, not duplicated. Two records can thus name the
// same materials, and cleaning up one destroys them for the other.
TreeDatabase::Prototype& TreeDatabase::Prototype::operator=(const Prototype& other)
{
    if (this == &other)
        return *this;
    prefab = other.prefab;
    kind = other.kind;
    lodGroup = other.lodGroup;
    billboardRenderer = other.billboardRenderer;
    mesh = other.mesh;
    bounds = other.bounds;
    scale = other.scale;
    inverseAlphaCutoff.assign(other.inverseAlphaCutoff.begin(), other.inverseAlphaCutoff.end());
    materials.assign(other.materials.begin(), other.materials.end());
    originalMaterialColors.assign(other.originalMaterialColors.begin(), other.originalMaterialColors.end());
    imposterMaterials.assign(other.imposterMaterials.begin(), other.imposterMaterials.end());
    treeHeight = other.treeHeight;
    treeVisibleHeight = other.treeVisibleHeight;
    treeWidth = other.treeWidth;
    treeAspectRatio = other.treeAspectRatio;
    bendFactor = other.bendFactor;
    return *this;
}

// Makes two hidden copies of a prefab's material, one for the full tree and one for the imposter,
// and leaves the source unchanged. False means the shader names no billboard shader, on which Set
// warns. A bad index or null material returns true, as there is nothing to warn about. The four
// arrays must already have a slot for index.
bool TreeDatabase::Prototype::SetMaterial(int index, Material* material)
{
    if (index < 0 || index >= (int)materials.size() || material == nullptr)
        return true;
    static const ZazovoDor::KeptPropertyName color{"_Color"}, cutoff{"_Cutoff"}, halfOverCutoff{"_HalfOverCutoff"},
        bendTree{"_TerrainEngineBendTree"};
    originalMaterialColors[index] = material->HasProperty(color) ? material->GetColor(color) : ColorRGBAf(1, 1, 1, 1);
    inverseAlphaCutoff[index] = 1.0f;
    if (material->HasProperty(cutoff))
    {
        const float c = material->GetFloat(cutoff);
        // A cutoff of 0 would give an infinite scale in the billboard shader.
        inverseAlphaCutoff[index] = c > 0.0f ? 0.5f / c : 1.0f;
    }
    // The record owns the earlier copy, so it is destroyed before its slot is overwritten.
    if (Material* old = materials[index])
        DestroySingleObject(old);
    materials[index] = PPtr<Material>(Material::CreateMaterial(*material, TreeDatabaseDetail::kHiddenMaterialFlags));
    if (Material* old = imposterMaterials[index])
        DestroySingleObject(old);
    Material* imposterCopy = Material::CreateMaterial(*material, TreeDatabaseDetail::kHiddenMaterialFlags);
    imposterMaterials[index] = PPtr<Material>(imposterCopy);
    if (imposterCopy == nullptr)
        return false;
    Shader* shader = imposterCopy->GetShader();
    Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    if (billboard == nullptr)
        return false;
    Material& imposter = *imposterCopy;
    // The billboard shader goes in first and the values after it, so they are set on the material
    // as the imposter pass uses it.
    imposter.SetShader(billboard);
    imposter.SetColor(color, originalMaterialColors[index]);
    imposter.SetFloat(halfOverCutoff, inverseAlphaCutoff[index]);
    imposter.SetMatrix(bendTree, Matrix4x4f::identity);
    return true;
}

// Fills the record from a prefab that has either a LOD group or a mesh with a renderer; the group
// wins when both are there. Returns false, with a warning unless the prefab itself is null, when
// the prefab cannot be used.
bool TreeDatabase::Prototype::Set(const PPtr<GameObject>& source, float bend, bool ignoreScale)
{
    using namespace TreeDatabaseDetail;
    // Set first, so each early return leaves a record that no draw path takes for a tree. The real
    // kind is written once the checks have passed.
    kind = kUnusable;
    prefab = source;
    GameObject* go = source;
    if (go == nullptr)
        return false;
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    LODGroup* group = go->QueryComponent<LODGroup>();
    if (group != nullptr)
    {
        const int levels = group->GetLODCount();
        PPtr<BillboardRenderer> lastBillboard;
        for (int i = 0; i < levels; ++i)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(i).renderers)
            {
                Renderer* r = entry.renderer;
                if (r != nullptr && r->GetClassID() == kClassID_MeshRenderer)
                {
                    if (!CheckMaterials(*r, *go))
                        return false;
                    continue;
                }
                const bool isBillboard = r != nullptr && r->GetClassID() == kClassID_BillboardRenderer;
                // Remembers the billboard last met. A missing renderer is neither kind, so it
                // falls through to the warning below and the whole prefab is rejected.
                lastBillboard = isBillboard ? PPtr<BillboardRenderer>(static_cast<BillboardRenderer*>(r)) : PPtr<BillboardRenderer>();
                // A billboard is accepted in the last level only: with three levels, just at i =
                // 2.
                if (isBillboard && i == levels - 1)
                    continue;
                if (isBillboard)
                    WarnTree("The tree %s couldn't be instanced because billboard can only appear as the last LOD.", *go);
                else
                    WarnTree("The tree %s couldn't be instanced because one of its LODs contains renderer of type other "
                             "than MeshRenderer and BillboardRenderer.",
                             *go);
                return false;
            }
        MinMaxAABB box;
        GetLODGroupAABBUnawaken(box, *group);
        if (!box.IsValid())
        {
            WarnTree("The tree %s couldn't be instanced because bounds could not be determined.", *go);
            return false;
        }
        kind = kLODTree;
        bounds = AABB(box.GetCenter(), box.GetExtent());
        lodGroup = PPtr<LODGroup>(group);
        billboardRenderer = lastBillboard;
    }
    else if (filter != nullptr && (Mesh*)filter->GetSharedMesh() != nullptr && renderer != nullptr)
    {
        if (!CheckMaterials(*renderer, *go))
            return false;
        Mesh* sharedMesh = filter->GetSharedMesh();
        mesh = PPtr<Mesh>(sharedMesh);
        const int count = renderer->GetMaterialCount();
        // The four arrays run in parallel, one slot for each material, and need their full size
        // before SetMaterial writes by index.
        materials.clear();
        materials.resize_initialized((size_t)count, PPtr<Material>());
        imposterMaterials.clear();
        imposterMaterials.resize_initialized((size_t)count, PPtr<Material>());
        originalMaterialColors.clear();
        originalMaterialColors.resize_initialized((size_t)count, ColorRGBAf(1, 1, 1, 1));
        inverseAlphaCutoff.clear();
        inverseAlphaCutoff.resize_initialized((size_t)count, 1.0f);
        // A material without a billboard shader brings a warning only; the tree is still used as a
        // legacy mesh.
        for (int i = 0; i < count; ++i)
            if (!SetMaterial(i, renderer->GetMaterial(i)))
                WarnTree("The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                         "not work correctly.",
                         *go);
        kind = kLegacyMesh;
        bounds = sharedMesh->GetBounds();
        const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
        // For a mesh from -1 to 9 in y, the height is 10 and the visible height, the part above
        // the origin, 9. If its farthest reach in x or z is 3, the width is 1.9 * 3 = 5.7 and the
        // ratio 0.57. These sizes are without the prefab's scale, which GenerateBillboardMesh
        // multiplies in.
        treeHeight = 2.0f * bounds.m_Extent.y;
        treeVisibleHeight = hi.y;
        treeWidth = 1.9f * std::max(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.z), std::fabs(hi.z)));
        treeAspectRatio = treeWidth / treeHeight;
        bendFactor = bend;
    }
    else
    {
        WarnTree("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.", *go);
        return false;
    }
    Transform* transform = TransformOf(*go);
    // From here on bounds include the prefab's scale, for both kinds of tree. Users of the box
    // must not apply that scale a second time.
    scale = ignoreScale || transform == nullptr ? Vector3f(1.0f, 1.0f, 1.0f) : transform->GetWorldScaleLossy();
    bounds.m_Center = Scale(bounds.m_Center, scale);
    bounds.m_Extent = Scale(bounds.m_Extent, scale);
    return true;
}

// The kind is checked first, because a record set again from another prefab may still hold the
// group of the earlier one. GetLegacyMesh guards its mesh in the same way.
LODGroup* TreeDatabase::Prototype::GetLODGroup() const
{
    return kind == kLODTree ? (LODGroup*)lodGroup : nullptr;
}

Mesh* TreeDatabase::Prototype::GetLegacyMesh() const
{
    return kind == kLegacyMesh ? (Mesh*)mesh : nullptr;
}

// Instance scale and prefab scale are multiplied axis by axis, the width scale serving x and z
// alike. Only LOD trees turn; a legacy tree stands upright whatever its rotation says.
void TreeDatabase::Prototype::GetTreeInstanceMatrix(Matrix4x4f& out, const Vector3f& position,
                                                    const TreeInstance& instance, bool ignoreRotation) const
{
    const Vector3f s = Scale(Vector3f(instance.widthScale, instance.heightScale, instance.widthScale), scale);
    Quaternionf rotation = Quaternionf::identity();
    if (!ignoreRotation && kind == kLODTree)
        rotation = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), instance.rotation);
    out.SetTRS(position, rotation, s);
}

// Gives the matrix with and without the turn in one go, where GetTreeInstanceMatrix would have to
// be called twice. For a legacy tree both are the same.
void TreeDatabase::Prototype::GetTreeInstanceMatrices(Matrix4x4f& turned, Matrix4x4f& upright, const Vector3f& position,
                                                      const TreeInstance& instance) const
{
    const Vector3f s = Scale(Vector3f(instance.widthScale, instance.heightScale, instance.widthScale), scale);
    upright = Matrix4x4f::identity;
    upright.m_Data[0] = s.x;
    upright.m_Data[5] = s.y;
    upright.m_Data[10] = s.z;
    upright.SetPosition(position);
    turned = upright;
    if (kind != kLODTree)
        return;
    // The rotation matrix of the turn's quaternion (0, sin h, 0, cos h) about y, term by term as the
    // quaternion's conversion forms it.
    const float h = instance.rotation * 0.5f;
    const float y2 = std::sin(h) * 2.0f;
    const float yy = std::sin(h) * y2, wy = std::cos(h) * y2;
    turned.m_Data[0] = (1.0f - yy) * s.x;
    turned.m_Data[2] = -wy * s.x;
    turned.m_Data[8] = wy * s.z;
    turned.m_Data[10] = (1.0f - yy) * s.z;
}

// Destroys the copies SetMaterial made, never the prefab's own materials. The slots remain, set to
// null, so a second call finds nothing to destroy.
void TreeDatabase::Prototype::MainThreadCleanup()
{
    for (PPtr<Material>& m : imposterMaterials)
    {
        if (Material* copy = m)
            DestroySingleObject(copy);
        m = PPtr<Material>();
    }
    for (PPtr<Material>& m : materials)
    {
        if (Material* copy = m)
            DestroySingleObject(copy);
        m = PPtr<Material>();
    }
}

void TreeDatabase::RefreshPrototypes()
{
    // The old records' material copies go now: nothing else holds them.
    for (Prototype& p : m_RuntimePrototypes)
        p.MainThreadCleanup();
    m_RuntimePrototypes.clear();
    // Record i always belongs to prototype i, so an instance's index fits both lists. A prefab
    // that is missing or fails in Set keeps its slot, since closing the gap would shift the trees
    // behind it to a wrong prototype.
    m_RuntimePrototypes.resize(m_Prototypes.size());
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
    {
        const TreePrototype& source = m_Prototypes[i];
        if ((GameObject*)source.prefab != nullptr)
            m_RuntimePrototypes[i].Set(source.prefab, source.bendFactor, m_IgnorePrototypeScale);
        else
            DebugStringToFile("A tree couldn't be loaded because the prefab is missing.", 0, __FILE__, __LINE__,
                              kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
    }
    // Told last, when all records are complete, because the users read them in answer.
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(TerrainData::kPrototypes);
}

void TreeDatabase::SetTreePrototypes(const dynamic_array<TreePrototype>& prototypes)
{
    // RefreshPrototypes builds from m_Prototypes, so a caller may pass that very list after
    // editing it; copying it onto itself is skipped.
    if (&prototypes != &m_Prototypes)
        m_Prototypes.assign(prototypes.begin(), prototypes.end());
    // The instances are checked against the new list before RefreshPrototypes tells the renderers,
    // so they do not meet indices from the old one.
    ValidateTrees();
    RefreshPrototypes();
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(TerrainData::kTreeInstances);
}

// Appends one tree and sets it on the ground. With an owner, the height passed in is ignored and
// replaced by the heightmap's.
bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    if (instance.index < 0 || instance.index >= (int)m_Prototypes.size())
    {
        DebugStringToFile(Format("Cannot add tree instance: invalid prototype index %d", instance.index), 0, __FILE__,
                          __LINE__, kLogModeError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    // The size the list has if validation leaves every tree in place; it is compared below to
    // choose the cheap or the full notification.
    const size_t count = m_Instances.size() + 1;
    m_Instances.push_back(instance);
    if (m_Owner != nullptr)
    {
        const Heightmap& map = m_Owner->GetHeightmap();
        TreeInstance& added = m_Instances.back();
        const float sizeY = map.GetSize().y;
        // Heights are stored as a fraction of the terrain's height: ground at 30 on a terrain 600
        // high gives 0.05. A terrain of height 0 gives 0 instead of a division by zero.
        added.position.y = sizeY != 0.0f ? map.GetInterpolatedHeight(added.position.x, added.position.z) / sizeY : 0.0f;
    }
    ValidateTrees();
    if (m_Owner == nullptr)
        return true;
    // One tree more: the renderers take it in as it is; had validation dropped others, they rebuild.
    if (m_Instances.size() == count)
        m_Owner->NotifyUsersOnTreeAdded();
    else
        m_Owner->NotifyUsers(TerrainData::kTreeInstances);
    return true;
}

// Centre and radius are in the same 0..1 terrain fractions as the instances, and centre.y is
// compared with the tree's z. Index -1 stands for every prototype. With centre (0.5, 0.5) and
// radius 0.1, a tree at (0.55, 0.55) has a squared distance of 0.005 against 0.01 and goes. A
// negative radius acts like a positive one, as only its square is used.
int TreeDatabase::RemoveTrees(const Vector2f& centre, float radius, int prototypeIndex)
{
    const float r2 = radius * radius;
    size_t kept = 0;
    const size_t count = m_Instances.size();
    dynamic_array<TreeInstance> keep(kMemTempAlloc);
    keep.reserve(count);
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - centre.x, dz = tree.position.z - centre.y;
        const bool otherPrototype = prototypeIndex != -1 && tree.index != prototypeIndex;
        // Kept unless surely inside: a radius that is not a number reaches no tree.
        if (otherPrototype || !(dx * dx + dz * dz <= r2))
        {
            keep.push_back(tree);
            ++kept;
        }
    }
    // When no tree was hit the list is left alone and no renderer has to rebuild.
    if (kept == count)
        return 0;
    m_Instances.assign(keep.begin(), keep.end());
    UpdateTreeInstances();
    return (int)(count - kept);
}

// Replaces one tree in place and tells the users its index only. The instance is stored as passed:
// unlike AddTree, this takes neither a height from the heightmap nor a look at the prototype
// index.
void TreeDatabase::SetTree(int index, const TreeInstance& instance)
{
    if (index < 0 || index >= (int)m_Instances.size())
        return; // never written past the list, whoever forgot to check
    m_Instances[index] = instance;
    if (m_Owner != nullptr)
        m_Owner->NotifyUsersOnTreeUpdated(index);
}

// Puts each tree back on the ground after the heightmap has changed; x and z stay. The
// notification concerns the whole list, because every height may have moved.
void TreeDatabase::RecalculateTreePositions()
{
    if (m_Owner != nullptr)
    {
        const Heightmap& map = m_Owner->GetHeightmap();
        const float sizeY = map.GetSize().y;
        for (TreeInstance& tree : m_Instances)
            tree.position.y = sizeY != 0.0f ? map.GetInterpolatedHeight(tree.position.x, tree.position.z) / sizeY : 0.0f;
    }
    UpdateTreeInstances();
}

// Changes nothing at run time: the call only logs an error.
void TreeDatabase::RemoveTreePrototype(int)
{
    DebugStringToFile("only implemented in editor", 0, __FILE__, __LINE__, kLogModeError, 0);
}

// True when prototype scales are being ignored although some prefab has a scale other than 1, so
// that honouring it would change how the trees look. Missing prefabs are passed over.
bool TreeDatabase::NeedUpgradeScaledPrototypes() const
{
    if (!m_IgnorePrototypeScale)
        return false;
    for (const TreePrototype& p : m_Prototypes)
    {
        GameObject* go = p.prefab;
        Transform* t = go != nullptr ? TreeDatabaseDetail::TransformOf(*go) : nullptr;
        if (t != nullptr &&
            SqrMagnitude(t->GetWorldScaleLossy() - Vector3f(1.0f, 1.0f, 1.0f)) > Vector3f::epsilon * Vector3f::epsilon)
            return true;
    }
    return false;
}

// The records stay, but their materials are null afterwards; RefreshPrototypes makes new ones.
void TreeDatabase::MainThreadCleanup()
{
    for (Prototype& p : m_RuntimePrototypes)
        p.MainThreadCleanup();
}
