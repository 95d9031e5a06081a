/*
 * Turns a terrain asset's height grid into a static collision shape, plus shapes for the trees
 * standing on it. Create runs the whole build: Cleanup first, then the height field shape, then
 * the link to the heightmap, then the trees, each step needing the one before it. The link puts
 * the collider on the heightmap's user list, through which a remade field asks for a new shape.
 * Tree shapes hang on their own static actors, one for each occupied cell of a square grid, and
 * borrow flags, offsets, filters and user data from the terrain's shape. Transform changes move
 * these actors without rebuilding anything.
 */
#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Terrain/TerrainData.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

namespace
{
const char* const kNoTriggers = "TerrainColliders can no longer act as triggers since Ostra 5.0";
const float kMinimumHeightScale = 1e-12f;

// The cast relies on InitializeClass registering this handler under TerrainCollider's own class
// ID. Cleanup releases the shape while the asset's height field still exists.
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    // Height changes come through the heightmap's rebuild; only the asset's end matters here.
    if (data.GetInt() == TerrainData::kWillBeDestroyed)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

// Position only: the rotation stays identity and scale is left out, so the terrain remains
// axis-aligned however its object is turned. GetPositionAndRotation keeps to the same rule.
physx::PxTransform BasePose(const Transform& transform)
{
    const Vector3f p = transform.GetPosition();
    return physx::PxTransform(physx::PxVec3(p.x, p.y, p.z));
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A collider of the prefab counts when it and every object between it and the prefab's root are
// active; the root's own state does not matter.
bool ActiveBelowRoot(const Collider& collider, const GameObject& root)
{
    for (const Transform* t = &collider.GetTransform(); t != nullptr; t = t->GetParent())
    {
        const GameObject* go = t->GetGameObjectPtr();
        // The root is tested before the active check, which is what lets an inactive root pass.
        if (go == &root)
            return true;
        if (go == nullptr || !go->IsSelfActive())
            return false;
    }
    // Reached when the walk passes the topmost parent without meeting the root; every object on
    // the way was active.
    return true;
}
} // namespace

TerrainCollider::TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider(label, mode), m_EnableTreeColliders(true), m_TreeActors(kMemPhysics), m_InvTerrainSize(1.0f, 1.0f, 1.0f)
{
}

// Tree actors belong to this class, not to the base collider, so they are released here. After a
// Cleanup the array is already empty and this does nothing.
TerrainCollider::~TerrainCollider()
{
    ReleaseTreeActors();
}

void TerrainCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(TerrainCollider::GetClassIDStatic(), kTerrainChanged, &OnTerrainChanged, kMessageParameterInt);
}

void TerrainCollider::MainThreadCleanup()
{
    // Leaves the heightmap's list before the base class tears down, so a field rebuild cannot call
    // into a half-dismantled collider.
    Unlink();
    Super::MainThreadCleanup();
}

// The value is never stored: asking for a trigger logs a warning, and passing false does nothing.
void TerrainCollider::SetIsTrigger(bool trigger)
{
    if (trigger)
        DebugStringToFile(kNoTriggers, 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData;
}

// Assigning the asset already held is a no-op. Assigning null still goes through Create, whose
// Cleanup removes the old shape before the null check returns.
void TerrainCollider::SetTerrainData(PPtr<TerrainData> data)
{
    if (data == m_TerrainData)
        return;
    m_TerrainData = data;
    Create(nullptr);
}

// Every early return below leaves the collider with no shape, no trees and no link to a heightmap,
// because Cleanup has already run.
void TerrainCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    TerrainData* data = m_TerrainData;
    if (data == nullptr || !IsActiveAndEnabled())
        return;
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    physx::PxHeightField* field = terrains->Heightmap_GetPxHeightField(heightmap);
    if (field == nullptr)
        return;
    const Vector3f size = terrains->Heightmap_GetSize(heightmap);
    // A side of no length gives coordinates of 0 along it rather than infinities.
    auto inverse = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
    // Kept for GetSurfaceTexcoord, which can then multiply instead of divide; a side of 1000 gives
    // 0.001.
    m_InvTerrainSize = Vector3f(inverse(size.x), inverse(size.y), inverse(size.z));
    const Vector3f& scale = heightmap.GetScale();
    // A terrain of no height is a flat field: the kit takes only positive height scales.
    const float heightScale = std::max(scale.y / (float)Heightmap::kMaxHeight, kMinimumHeightScale);
    // Samples are integers up to 32766, so a scale.y of 600 gives about 0.0183 per step and sample
    // 16383 stands at 300. Rows run along X and columns along Z, hence scale.x before scale.z.
    const physx::PxHeightFieldGeometry geometry(field, 0, heightScale, scale.x, scale.z);
    FinalizeCreate(geometry, ignore);
    if (m_Shape == nullptr)
        return;
    // Linked only once a shape exists. Cleanup had unlinked the collider, so each successful
    // rebuild moves it to the front of the list.
    LinkToFront(heightmap);
    // Trees come last because they copy their settings from m_Shape, and they are built only while
    // the world is playing.
    if (m_EnableTreeColliders && IsWorldPlaying())
        CreateTrees();
}

// Can be run repeatedly: each step tolerates having nothing left to release.
void TerrainCollider::Cleanup()
{
    // A static actor whose shape the kit refused (a grid too fine for the kit's scales) goes too,
    // or every rebuild would leave one more in the scene.
    if (m_Shape == nullptr && m_StaticActor != nullptr)
    {
        m_StaticActor->release();
        m_StaticActor = nullptr;
    }
    Collider::Cleanup();
    CleanupTreeColliders();
    Unlink();
}

void TerrainCollider::TransformChanged(int flags)
{
    Collider::TransformChanged(flags);
    // Without a shape there is nothing to move; the next Create reads the current position itself.
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::FetchPoseFromTransform()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    const Vector3f position = GetTransform().GetPosition();
    // A NaN or infinite position is ignored, leaving the actors at their last good pose.
    if (!Finite(position))
        return;
    const physx::PxTransform pose = BasePose(GetTransform());
    // A body carries the shape itself: only a static actor of our own is moved.
    if (m_Shape != nullptr && m_StaticActor != nullptr)
        m_StaticActor->setGlobalPose(pose, true);
    // Tree shapes are placed relative to the terrain's origin and all cells share one pose, so
    // moving the actors carries every tree along. This happens even when a body holds the
    // terrain's shape.
    for (physx::PxRigidActor* actor : m_TreeActors)
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
}

void TerrainCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    out.SetTR(transform.GetPosition(), Quaternionf::identity());
}

// Maps a world point to 0 to 1 across the terrain: with a side of 1000, a point 250 past the
// origin gives 0.25. Points beyond the edges are not clamped and fall outside that range. Only a
// missing game object makes it fail.
bool TerrainCollider::GetSurfaceTexcoord(const Vector3f& point, Vector2f& texcoord) const
{
    if (GetGameObjectPtr() == nullptr)
        return false;
    const Vector3f position = GetTransform().GetPosition();
    texcoord = Vector2f((point.x - position.x) * m_InvTerrainSize.x, (point.z - position.z) * m_InvTerrainSize.z);
    return true;
}

// Sizes the grid for roughly 64 trees a cell, rounding the side up: 100 trees give a root of 1.25,
// so 2 a side and 4 cells. No trees give 0, hence an empty grid.
int TerrainCollider::TreeCellsPerSide(size_t treeCount)
{
    const float root = std::sqrt((float)treeCount / 64.0f);
    return (int)(root + 0.99999994f);
}

// Takes a position in 0 to 1 terrain units and returns a row-major index: with n = 4, x = 0.6 and
// z = 0.3 become column 2 and row 1, index 6. n must be at least 1, which holds whenever there is
// a tree to place.
int TerrainCollider::TreeCellIndex(const Vector3f& p, int n)
{
    const float fx = (float)n * p.x, fz = (float)n * p.z;
    // NaN and far positions land in a border cell rather than outside the grid.
    const int x = std::isnan(fx) ? 0 : (int)std::max(-1.0f, std::min(fx, (float)n));
    const int z = std::isnan(fz) ? 0 : (int)std::max(-1.0f, std::min(fz, (float)n));
    const long long index = (long long)x + (long long)n * z;
    const long long last = (long long)n * n - 1;
    return (int)(index < 0 ? 0 : (index > last ? last : index));
}

// Releasing an actor also takes it out of its scene and drops its shapes. Null entries are cells
// no tree fell into.
void TerrainCollider::ReleaseTreeActors()
{
    for (physx::PxRigidActor* actor : m_TreeActors)
        if (actor != nullptr)
            actor->release();
    m_TreeActors.clear();
}

void TerrainCollider::CleanupTreeColliders()
{
    ReleaseTreeActors();
}

// Works in two passes: first the usable colliders of each prototype are gathered once, then every
// tree instance stamps out shapes from its prototype's list.
void TerrainCollider::CreateTrees()
{
    TerrainData* data = m_TerrainData;
    physx::PxPhysics* sdk = GetDynamicsSDK();
    physx::PxScene* scene = GetDynamicsScene();
    if (data == nullptr || m_Shape == nullptr || sdk == nullptr || scene == nullptr)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    const dynamic_array<TreePrototype>& prototypes = trees.GetPrototypes();
    // Indexed like the prototypes, so a tree's index picks its list directly. A prototype without
    // a prefab keeps an empty list and its trees get no shapes.
    std::vector<std::vector<TreePrototypeCollider>> lists(prototypes.size());
    bool any = false;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        GameObject* prefab = prototypes[i].prefab;
        Transform* root = prefab != nullptr ? static_cast<Transform*>(prefab->QueryComponentTransform()) : nullptr;
        if (root == nullptr)
            continue;
        dynamic_array<Ostra::Component*> found(kMemTempAlloc);
        GetComponentsInChildren(*prefab, true, Collider::GetClassIDStatic(), found);
        for (Ostra::Component* component : found)
        {
            Collider* collider = static_cast<Collider*>(component);
            if (!collider->GetEnabled() || !ActiveBelowRoot(*collider, *prefab))
                continue;
            const int classID = collider->GetClassID();
            // Only boxes, spheres and capsules are built. Another kind is skipped with a warning,
            // while the prefab's remaining colliders still count.
            if (classID != BoxCollider::GetClassIDStatic() && classID != SphereCollider::GetClassIDStatic() &&
                classID != CapsuleCollider::GetClassIDStatic())
            {
                DebugStringToFile(Format("TerrainCollider: %s is not supported on terrain at the moment.", collider->GetClassName()),
                                  0, __FILE__, __LINE__, kLogModeWarning, prefab->GetInstanceID());
                continue;
            }
            TreePrototypeCollider entry;
            entry.classID = classID;
            entry.collider = collider;
            if (!collider->GetRelativePositionAndRotation(*root, entry.localToPrototype))
                continue;
            entry.layer = collider->GetGameObjectPtr() != nullptr ? collider->GetGameObjectPtr()->GetLayer() : 0;
            lists[i].push_back(entry);
            any = true;
        }
    }
    // With no usable collider, no actors are created at all, however many trees there are.
    if (!any)
        return;

    const dynamic_array<TreeInstance>& instances = trees.GetInstances();
    const int n = TreeCellsPerSide(instances.size());
    m_TreeActors.resize_initialized((size_t)n * (size_t)n, nullptr);
    const physx::PxTransform base = BasePose(GetTransform());
    physx::PxMaterial* material = GetPxMaterial();
    // Falls back on the first material the SDK holds when the collider has none of its own.
    if (material == nullptr)
        sdk->getMaterials(&material, 1, 0);
    if (material == nullptr)
        return;
    const Vector3f size = data->GetHeightmap().GetSize();
    const physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    const physx::PxFilterData query = m_Shape->getQueryFilterData();
    for (const TreeInstance& tree : instances)
    {
        // A reference into the array, so the actor created below is stored for the later trees of
        // the same cell. Grouping keeps the number of actors far below the number of trees.
        physx::PxRigidActor*& cell = m_TreeActors[(size_t)TreeCellIndex(tree.position, n)];
        if (cell == nullptr)
        {
            cell = sdk->createRigidStatic(base);
            if (cell == nullptr)
            {
                DebugStringToFile("Could not create tree colliders. Maybe there are more trees than PhysX can handle?", 0, __FILE__, __LINE__,
                                  kLogModeError, GetInstanceID());
                // A failure drops every tree actor built so far rather than leaving a partial
                // forest; the terrain's own shape stays.
                ReleaseTreeActors();
                return;
            }
            scene->addActor(*cell);
        }
        // A tree pointing at no existing prototype gets no shapes.
        if (tree.index < 0 || (size_t)tree.index >= lists.size())
            continue;
        const float w = tree.widthScale, h = tree.heightScale;
        // Width applies to both horizontal axes, height to the vertical one.
        const Vector3f s(w, h, w);
        for (const TreePrototypeCollider& entry : lists[(size_t)tree.index])
        {
            const Vector3f t = entry.localToPrototype.GetPosition();
            // Tree positions are fractions of the terrain's size, while the collider's offset in
            // the prefab is in units and grows with the tree. On a side of 1000, position 0.25
            // with offset 0.5 and width 2 gives 251.
            const Vector3f local(tree.position.x * size.x + t.x * w, tree.position.y * size.y + t.y * h,
                                 tree.position.z * size.z + t.z * w);
            Quaternionf rotation;
            MatrixToQuaternion(entry.localToPrototype, rotation);
            physx::PxShape* shape = nullptr;
            if (entry.classID == BoxCollider::GetClassIDStatic())
            {
                const Vector3f e = static_cast<BoxCollider*>(entry.collider)->GetGlobalExtents(s);
                shape = cell->createShape(physx::PxBoxGeometry(physx::PxVec3(e.x, e.y, e.z)), *material,
                                          physx::eSIMULATION_SHAPE | physx::eSCENE_QUERY_SHAPE | physx::eVISUALIZATION);
            }
            else if (entry.classID == CapsuleCollider::GetClassIDStatic())
            {
                const Vector3f e = static_cast<CapsuleCollider*>(entry.collider)->GetGlobalExtents(s);
                // PhysX takes half the length of a capsule's straight part, so the second extent
                // is halved.
                shape = cell->createShape(physx::PxCapsuleGeometry(e.x, e.y * 0.5f), *material,
                                          physx::eSIMULATION_SHAPE | physx::eSCENE_QUERY_SHAPE | physx::eVISUALIZATION);
            }
            else
            {
                const float r = static_cast<SphereCollider*>(entry.collider)->GetScaledRadius(s);
                shape = cell->createShape(physx::PxSphereGeometry(r), *material,
                                          physx::eSIMULATION_SHAPE | physx::eSCENE_QUERY_SHAPE | physx::eVISUALIZATION);
            }
            if (shape == nullptr)
            {
                DebugStringToFile("Could not create tree colliders. Maybe there are more Trees than PhysX can handle?", 0, __FILE__, __LINE__,
                                  kLogModeError, 0);
                ReleaseTreeActors();
                return;
            }
            shape->setLocalPose(physx::PxTransform(physx::PxVec3(local.x, local.y, local.z),
                                                   physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w)));
            // Replaces the flags given at creation, so trees take part in simulation and queries
            // just as the terrain does.
            shape->setFlags(m_Shape->getFlags());
            shape->setContactOffset(m_Shape->getContactOffset());
            shape->setRestOffset(m_Shape->getRestOffset());
            // Hits on a tree carry the same user data as hits on the terrain.
            shape->userData = m_Shape->userData;
            physx::PxFilterData sim = simulation, q = query;
            // The low byte of word0 holds the layer and is swapped for that of the prefab's
            // collider; the upper 24 bits stay the terrain's. For example, 0x308 with layer 11
            // becomes 0x30B.
            sim.word0 = (sim.word0 & ~0xFFu) | ((physx::PxU32)entry.layer & 0xFFu);
            q.word0 = (q.word0 & ~0xFFu) | ((physx::PxU32)entry.layer & 0xFFu);
            shape->setSimulationFilterData(sim);
            shape->setQueryFilterData(q);
        }
    }
}

void RegisterClass_TerrainCollider()
{
    RegisterInitializeClassCallback(TerrainCollider::GetClassIDStatic(), &TerrainCollider::RegisterClass, &TerrainCollider::InitializeClass,
                                    nullptr, &TerrainCollider::CleanupClass);
}
