#pragma once
// The component that draws the mesh its game object's mesh filter hands it, with the materials of its
// Renderer base. An optional second mesh adds vertex streams bound after the main mesh's. Each visible
// frame it writes one render node whose MeshRenderingData holds the geometry current at extraction.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"

struct MeshReferenceBatch;
struct MeshRenderingData;
struct RenderNodeQueuePrepareThreadContext;

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, kClassID_MeshRenderer, false, true)

public:
    MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void UpdateLocalAABB() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    int GetStaticBatchIndex() const override { return GetMeshStaticBatchIndex(); }

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    void SetAdditionalVertexStreams(Mesh* mesh);
    Mesh* GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    // The resolved meshes; null when none is set or the mesh is gone.
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalVertexStreams; }
    void UpdateCachedMesh();

    // The instance ID of the combined mesh while the renderer draws part of a static batch, else 0.
    int GetMeshStaticBatchIndex() const;
    // The local bounds of what the renderer draws of mesh: the whole mesh, or its sub-meshes named by
    // the subset indices of a statically batched renderer.
    static void CalculateLocalAABB(AABB& out, const Renderer& renderer, const Mesh& mesh);

    bool IsBatchingDisabled() const { return m_BatchingDisabled; }
    // How much of the object, from its start, preparing its render node reads.
    size_t GetNodeSourceBytes() const { return (size_t)((const char*)&m_BatchingDisabled - (const char*)this) + 1; }
    void SetBatchingDisabled(bool disabled) { m_BatchingDisabled = disabled; }
    // Set by a tree component while the renderer draws SpeedTree wind: its vertices move by its own
    // values, so its node joins no batch.
    bool IsWindEnabled() const { return m_WindEnabled; }
    void SetWindEnabled(bool enabled) { m_WindEnabled = enabled; }

    // Mesh notifications (the mesh's users list).
    void DidModifyMesh();
    void DidModifyMeshBounds();
    void DidDeleteMesh(const Mesh* deleted);

    // Writes the node's mesh fields: identifier, batch index, render data and callbacks. False (nothing
    // written) when the allocator has no room for the render data.
    bool FillMeshNode(RenderNode& node, PerThreadPageAllocator& allocator);
    // The same into a record the caller allocated, the mesh references counted into a preparation
    // run's batch.
    void FillMeshNode(RenderNode& node, MeshRenderingData& data, MeshReferenceBatch& references);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void LinkUser(MeshUserNode& node, Mesh* from, Mesh* to);
    void FillMeshNodeFields(RenderNode& node, MeshRenderingData& data);

    Mesh* m_CachedMesh;
    Mesh* m_CachedAdditionalVertexStreams;
    bool m_WindEnabled;
    bool m_BatchingDisabled;
    MeshUserNode m_MeshUsersNode;
    MeshUserNode m_AdditionalStreamsUsersNode;
    PPtr<Mesh> m_SharedMesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// The extraction callbacks of renderer type 1: from the context's position, every consecutive mesh
// renderer is prepared, skipped or (job callback only) deferred to the main thread.
void MeshRenderer_PrepareRenderNodesMainThread(RenderNodeQueuePrepareThreadContext& context);
void MeshRenderer_PrepareRenderNodes(RenderNodeQueuePrepareThreadContext& context);

void RegisterClass_MeshRenderer();
