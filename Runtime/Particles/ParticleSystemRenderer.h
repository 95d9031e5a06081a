#pragma once
// The component that draws the particle system on its game object: the stored render settings,
// up to four meshes for mesh particles, and the world bounds the particle system hands it. It
// takes part in culling with those bounds and forwards its visibility to the system. After each
// camera's culling its geometry is built into a dynamic-VBO chunk (ParticleSystemGeometry); its
// render node draws that chunk.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class ChannelAssigns;
class SharedMeshData;
class VertexDeclaration;
class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemParticlesTempData;
struct ParticleSystemCameraView;
struct ParticleSystemNonIncrementalModules;
struct ParticleSystemTempData;
struct RenderMultipleData;

enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

enum ParticleSystemSortMode
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestOnTop = 2,
    kParticleSortYoungestOnTop = 3
};

enum ParticleSystemRenderSpace
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2
};

// The settings block geometry is built from (copied by value).
struct ParticleSystemRendererData
{
    uint16_t renderMode;
    uint16_t sortMode;
    float minParticleSize;
    float maxParticleSize;
    float cameraVelocityScale;
    float velocityScale;
    float lengthScale;
    float sortingFudge;
    float normalDirection;
    int32_t renderAlignment;
    Vector3f pivot;
    float maxMeshExtent;
    Mesh* cachedMeshes[4];
};

enum
{
    kParticleMaxMeshes = 4,
    kParticleMaxMeshSubDraws = 8,
    kParticleMaxMeshDrawVertices = 0xFFFE
};

// What the mesh path writes for one system: the meshes it copies, the vertex layout of the copies
// and how they are cut into draws whose vertices fit 16-bit indices.
struct ParticleSystemTempMeshData
{
    struct MeshRecord
    {
        uint8_t uvDimensions[4]; // 0 when the mesh lacks the set
        uint32_t indexCount;     // whole triangles
        const uint16_t* indices;
        SharedMeshData* shared; // one reference, released by the job
        uint32_t vertexCount;
    };
    uint16_t meshCount;
    uint16_t vertexStride;
    uint16_t uvSetCount;
    uint16_t subDrawCount;
    uint32_t maxMeshVertexCount;
    uint32_t normalTangentMask; // 0, 2 (normals) or 0x82 (normals and tangents)
    uint32_t channelMask;
    VertexDeclaration* vertexDeclaration;
    uint32_t subDrawParticleEnd[kParticleMaxMeshSubDraws];
    uint32_t subDrawVertexEnd[kParticleMaxMeshSubDraws];
    uint32_t subDrawIndexEnd[kParticleMaxMeshSubDraws];
    MeshRecord meshes[kParticleMaxMeshes];
    uint8_t channelOffsets[8]; // byte offset of each written channel in a vertex
    uint8_t channelDimensions[8];

    uint32_t VertexEnd() const { return subDrawCount != 0 ? subDrawVertexEnd[subDrawCount - 1] : 0u; }
    uint32_t IndexEnd() const { return subDrawCount != 0 ? subDrawIndexEnd[subDrawCount - 1] : 0u; }
};

// Where the last geometry built for this renderer lies, and the camera it was built for.
struct ParticleSystemRendererGeometry
{
    DynamicVBOChunkHandle geometryChunk;
    uint32_t vertexOffset; // bytes
    uint32_t indexOffset;  // bytes
    uint32_t particleCount;
    Matrix4x4f modelMatrix;
    ParticleSystemTempMeshData meshData;
    Matrix4x4f viewMatrix;
    Matrix4x4f worldToClipMatrix;
    uint32_t cullingMask;
};

// A render node's copy of that, from the queue's pages: the draw reads no renderer.
struct ParticleSystemNodeData
{
    Matrix4x4f cameraToWorld;
    DynamicVBOChunkHandle geometryChunk;
    uint32_t vertexOffset;
    uint32_t indexOffset;
    uint32_t particleCount;
    Matrix4x4f modelMatrix;
    ParticleSystemTempMeshData meshData;
    Matrix4x4f viewMatrix;
    Matrix4x4f worldToClipMatrix;
    uint32_t cullingMask;
    uint32_t renderMode;
};

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, kClassID_ParticleSystemRenderer, false, true)

public:
    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    // The particles' world bounds, from the particle system; queues the transform refresh.
    void Update(const AABB& worldBounds);
    const AABB& GetBounds() const { return m_Bounds; }
    float GetSortingFudge() const { return m_Data.sortingFudge; }

    const ParticleSystemRendererData& GetData() const { return m_Data; }
    // The settings scripts write; the geometry copies them when it next runs.
    ParticleSystemRendererData& GetWritableData() { return m_Data; }
    ParticleSystemRenderMode GetRenderMode() const { return (ParticleSystemRenderMode)m_Data.renderMode; }
    void SetRenderMode(ParticleSystemRenderMode mode) { m_Data.renderMode = (uint16_t)mode; }
    void SetSortMode(ParticleSystemSortMode mode) { m_Data.sortMode = (uint16_t)mode; }
    void SetRenderAlignment(ParticleSystemRenderSpace space) { m_Data.renderAlignment = (int32_t)space; }
    void SetMinParticleSize(float value) { m_Data.minParticleSize = value; }
    void SetMaxParticleSize(float value) { m_Data.maxParticleSize = value; }
    void SetNormalDirection(float value) { m_Data.normalDirection = value; }
    Vector3f GetPivot() const { return m_Data.pivot; }
    void SetPivot(const Vector3f& pivot) { m_Data.pivot = pivot; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Mesh[slot & 3]; }
    // A changed reference is resolved at once.
    void SetMesh(int slot, PPtr<Mesh> mesh)
    {
        m_Mesh[slot & 3] = mesh;
        UpdateCachedMesh();
    }
    // All four references at once, resolved once.
    void SetMeshes(const PPtr<Mesh> (&meshes)[4])
    {
        for (int i = 0; i < 4; ++i)
            m_Mesh[i] = meshes[i];
        UpdateCachedMesh();
    }
    // Resolves the four references: meshes of exactly one sub-mesh are packed from cached slot 0,
    // a strip converted to a triangle list; the renderer joins each cached mesh's user list.
    void UpdateCachedMesh();
    // A cached mesh was deleted: its slots are cleared, the references stay.
    void OnDidDeleteMesh(const Mesh* mesh);
    // The references that resolve to a live mesh.
    int GetMeshCount() const;
    Mesh* GetCachedMesh(int slot) const { return m_Data.cachedMeshes[slot & 3]; }
    // The converted triangle list of a cached strip mesh; empty for the others.
    const dynamic_array<uint16_t>& GetCachedMeshIndices(int slot) const { return m_MeshIndices[slot & 3]; }

    ParticleSystemRendererGeometry& GetGeometry() { return m_Geometry; }
    const ParticleSystemRendererGeometry& GetGeometry() const { return m_Geometry; }

    // Main thread, before a job: the camera's and the system's values.
    void PrepareForRender(ParticleSystem& system, const ParticleSystemCameraView& camera, const Matrix4x4f& viewMatrix,
                          float farPlaneLength,
                          const ParticleSystemParticles& particles, ParticleSystemTempData& tempData) const;
    // Main thread, mesh mode: the meshes, the vertex layout and the draw split; takes one reference
    // on each used mesh's shared data for the job.
    void PrepareForMeshRender(ParticleSystemTempMeshData& meshData, const ParticleSystemParticles& particles) const;
    // Inside the job: sorts the storage when asked, fills the render values and the derived values.
    static void PrepareForRenderThreaded(const ParticleSystemNonIncrementalModules& modules,
                                         ParticleSystemParticlesTempData& particlesTempData, ParticleSystemParticles& particles,
                                         ParticleSystemTempData& tempData, const ParticleSystemRendererData& rendererData);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ParticleSystemRendererData m_Data;
    ParticleSystemRendererGeometry m_Geometry;
    dynamic_array<uint16_t> m_MeshIndices[4] = {dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles),
                                                 dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles)};
    MeshUserNode m_MeshNodes[4];
    PPtr<Mesh> m_Mesh[4];
    AABB m_Bounds;
};

void ParticleSystemRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh);
void ParticleSystemRenderer_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& data,
                                           const ChannelAssigns& channels);

void RegisterClass_ParticleSystemRenderer();
