#pragma once
// The physics meshes a mesh shares with its colliders: a triangle mesh and a convex mesh of the
// physics module, made on first request (or from the baked bytes stored with the mesh) and released
// with the mesh. While no physics module is installed none is ever made.
#include <cstddef>
#include <cstdint>

class Mesh;

class CollisionMeshData
{
public:
    CollisionMeshData() {}
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // The stored mesh, made from the mesh's geometry when none is stored; null without a module.
    void* GetSharedNxMesh(Mesh& mesh);
    void* GetSharedNxConvexMesh(Mesh& mesh);
    // While loading: the meshes the mesh's usage flags ask for (4 triangles, 2 convex).
    void AwakeFromLoadThreaded(Mesh& mesh);
    void AwakeFromLoad(int) {}
    // The geometry changed after a physics mesh was made: colliders build their own.
    void VertexDataHasChanged();
    bool HasVertexDataChanged() const { return m_VertexDataChanged; }
    // Baked streams read with the mesh; empty ones make nothing.
    void SetBakedStreams(const uint8_t* convex, size_t convexSize, const uint8_t* triangles, size_t triangleSize);
    void Cleanup();

    void* GetTriangleMesh() const { return m_TriangleMesh; }
    void* GetConvexMesh() const { return m_ConvexMesh; }

private:
    void* m_ConvexMesh = nullptr;
    void* m_TriangleMesh = nullptr;
    bool m_VertexDataChanged = false;
};
