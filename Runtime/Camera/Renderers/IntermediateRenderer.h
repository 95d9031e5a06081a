#pragma once
// Renderers that live for one frame: immediate draw requests (a script's mesh draw, terrain patches,
// UI batches) become renderers of type 9 with their own matrix, bounds, material, layer and shadow
// flags, culled and drawn like renderer components. They sit in a list (the renderer scene's, seen
// by every camera, or one camera's) that is cleared after the camera or the frame, destroying them.
#include <cstdint>

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/IntermediateUsers.h"

class Camera;
class ChannelAssigns;
class Mesh;
class ShaderPropertySheet;

class IntermediateRenderer : public BaseRenderer, public IntermediateUser
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                    ShadowCastingMode castShadows, bool receiveShadows);
    // As Initialize, with the transform type and world bounds the caller already has (renderers
    // sharing one placement work them out once).
    void InitializePlaced(const Matrix4x4f& matrix, int transformType, const AABB& localBounds, const AABB& worldBounds,
                          PPtr<Material> material, int layer, ShadowCastingMode castShadows, bool receiveShadows);

    void RendererBecameVisible() override { m_RendererData.isVisibleInScene = 1; }
    void RendererBecameInvisible() override { m_RendererData.isVisibleInScene = 0; }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    // The matrix and bounds are fixed at Initialize.
    void UpdateTransformInfo() override {}
    virtual uint32_t GetLayerMask() const { return m_Layer < 32 ? 1u << m_Layer : 0u; }
    virtual Mesh* GetMesh() const { return nullptr; }
    void OnAssetBoundsChanged() override {}
    virtual void UpdateAABB() {}

    // The renderer data's property block: the old one released, this one referenced.
    void AssignExternalCustomProperties(ShaderPropertySheet* sheet);
    void UnshareProperties();
    ShaderPropertySheet* GetWritableSharedProperties();
    // Copies only when the content differs from the renderer's own sheet.
    void CopyCustomPropertiesFrom(const ShaderPropertySheet& sheet);

    IntermediateUserNode& GetUserNode() { return m_UserNode; }

protected:
    IntermediateUserNode m_UserNode;
    PPtr<Material> m_Material;
    ShaderPropertySheet* m_Properties;
    int32_t m_Layer;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    MeshIntermediateRenderer();
    ~MeshIntermediateRenderer() override;

    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material, int layer,
                    ShadowCastingMode castShadows, bool receiveShadows, int subMeshIndex);

    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    // Draws one sub-mesh with the renderer's own properties on the current device (the caller has
    // set the pass); nothing once the mesh is gone.
    void RenderSubMesh(int subMesh, const ChannelAssigns& channels);

    // Objects come from a pool of their own ("new" answers null when it is exhausted).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory);
    static void InitializePool();
    static void CleanupPool();

private:
    Mesh* m_Mesh; // not a reference: null once the mesh is deleted
    int32_t m_SubMeshIndex;
};

// The intermediate renderers of one camera or of the renderer scene, owned by the list.
class IntermediateRenderers
{
public:
    IntermediateRenderers();
    ~IntermediateRenderers();

    void Add(IntermediateRenderer* renderer);
    // Destroys the renderers from keepCount on and cuts both arrays there (callers pass 0).
    void Clear(unsigned keepCount);

    const dynamic_array<SceneNode>& GetSceneNodes() const { return m_SceneNodes; }
    const dynamic_array<AABB>& GetBoundingBoxes() const { return m_BoundingBoxes; }
    size_t GetCount() const { return m_SceneNodes.size(); }

private:
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    dynamic_array<SceneNode> m_SceneNodes;
    dynamic_array<AABB> m_BoundingBoxes;
};

// How a mesh intermediate renderer's node gets its per-draw mesh data and draw callbacks: the mesh
// renderers' library (above the cameras) installs this at start-up. Without it such a renderer makes
// no node. Returns false when the node cannot be drawn.
struct MeshNodeServices
{
    bool (*fillMeshNode)(RenderNodeQueue& queue, RenderNode& node, Mesh& mesh, int subMeshIndex,
                         PerThreadPageAllocator& allocator);
};
void SetMeshNodeServices(const MeshNodeServices* services);
const MeshNodeServices* GetMeshNodeServices();

// Adds to the camera's own list when a camera is given, else to the renderer scene's.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                                      PPtr<Material> material, int layer, ShadowCastingMode castShadows,
                                                      bool receiveShadows, int subMeshIndex, Camera* camera);
// The mesh's local bounds, or a zero box without a mesh.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, ShadowCastingMode castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
