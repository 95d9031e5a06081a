#pragma once
// The mesh collider (class 64): a convex or triangle physics mesh of a Mesh, shared with the mesh
// while the kit's mesh scale can express the transform's scale, else cooked with the scale baked in.
// Beside it the cooking functions the physics module hands the mesh code, and the byte stream they
// cook into.
#include <cstdint>
#include <string>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"

// A byte stream both written by the cooker and read back: over its own growing buffer, or over
// caller bytes for reading only.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Null data: an owned buffer of the capacity; else the caller's bytes, read only.
    MemoryStream(unsigned char* data, unsigned capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    // Up to the written bytes (the whole capacity of caller bytes).
    physx::PxU32 read(void* dest, physx::PxU32 count) override;
    // Refused (0) on caller bytes.
    physx::PxU32 write(const void* src, physx::PxU32 count) override;
    const unsigned char* GetData() const { return m_Buffer; }
    unsigned GetWritten() const { return m_Written; }
    unsigned GetCapacity() const { return m_Capacity; }

private:
    bool m_Owned;
    unsigned m_Position = 0;
    unsigned m_Written = 0;
    unsigned m_Capacity;
    unsigned char* m_Buffer;
};

// The mesh's welded positions and triangle-list indices; false (with the error logged against the
// mesh) when the mesh cannot give them.
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool CreatePxStreamFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int transformType, MemoryStream& stream,
                                 const physx::PxCookingParams& params = physx::PxCookingParams());
// A new PxConvexMesh or PxTriangleMesh, or null.
void* CreatePxMeshFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, int transformType);
// The cooked bytes, in the other byte order when asked; emptied when nothing cooks.
void BakePxMeshStreamFromOstraMesh(Mesh* mesh, bool convex, bool otherByteOrder, dynamic_array<uint8_t>& bytes);
// A mesh from cooked bytes stored with a mesh asset; null for damaged bytes.
void* CreatePxMeshFromCookedBytes(bool convex, const uint8_t* data, size_t size);

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, 64, false, true)

public:
    MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int flags) override;
    void SetIsTrigger(bool trigger) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool IsPxMeshShared() const { return m_PxMeshShared; }

    void DidDeleteMesh();
    void DidModifyMesh() { m_MeshDirty = true; }

private:
    void* ExtractMeshGeometry(Vector3f& scale);
    bool IsScaleBakingRequired() const;
    void CreateShape(void* pxMesh, const Rigidbody* ignore, const Vector3f& scale);
    void Unlink();

    bool m_Convex;
    bool m_PxMeshShared;
    PPtr<Mesh> m_Mesh;
    int m_BuiltFrom;
    MeshUserNode m_MeshUser;
    bool m_MeshDirty;
};

void RegisterClass_MeshCollider();
