#pragma once
// The terrain collider (class 154): the terrain asset's height field as a shape at the game object's
// position (never rotated or scaled), and static shapes for the trees from the box, sphere and
// capsule colliders of each tree prototype's prefab, in a grid of cells of static actors.
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Terrain/Heightmap.h"

class TerrainData;

// One collider of a tree prototype's prefab, posed relative to the prefab's root.
struct TreePrototypeCollider
{
    int classID;
    Collider* collider;
    Matrix4x4f localToPrototype;
    int layer;
};

class TerrainCollider : public Collider, public HeightmapShapeUser
{
    DECLARE_OBJECT_CLASS(TerrainCollider, Collider, 154, false, false)

public:
    TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TerrainCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void MainThreadCleanup() override;
    bool SupportsTrigger() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;
    // The position alone: terrains never turn.
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    bool GetSurfaceTexcoord(const Vector3f& point, Vector2f& texcoord) const override;
    void RecreateHeightmapShape() override { Create(nullptr); }

    TerrainData* GetTerrainData() const;
    void SetTerrainData(PPtr<TerrainData> data);
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }
    const Vector3f& GetInvTerrainSize() const { return m_InvTerrainSize; }

    void CreateTrees();
    void CleanupTreeColliders();
    // n × n cells, row by row; a cell holds one static actor or null.
    const dynamic_array<physx::PxRigidActor*>& GetTreeActors() const { return m_TreeActors; }
    // The side of the grid of tree cells for a number of trees: 1 to 63 give 1, 64 to 255 give 2.
    static int TreeCellsPerSide(size_t treeCount);
    // The cell of a normalised position, truncated and clamped into the grid.
    static int TreeCellIndex(const Vector3f& normalizedPosition, int cellsPerSide);

private:
    void ReleaseTreeActors();

    PPtr<TerrainData> m_TerrainData;
    bool m_EnableTreeColliders;
    dynamic_array<physx::PxRigidActor*> m_TreeActors;
    Vector3f m_InvTerrainSize;
};

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}

void RegisterClass_TerrainCollider();
