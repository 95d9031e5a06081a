#pragma once
// One terrain's geometry as one camera sees it: a quad tree over the heightmap's patch pyramid that
// picks a level per patch from the camera's distance and the patches' errors, keeps neighbouring
// patches at most one level apart (across linked terrains too) and hands the drawn patches to the
// camera as one-frame renderers. Patch vertex buffers cycle through a free list; the 16 index
// buffers (one per edge mask) are uploaded once per renderer.
#include <stdint.h>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/IntermediateUsers.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
class Heightmap;
class Material;
class Mesh;
class MeshVertexFormat;
class SharedGfxBuffer;
class SharedMeshData;
class TerrainData;
class TerrainRenderer;
class Transform;

struct QuadTreeNode
{
    enum State { kHidden = 0, kSplit = 1, kDrawn = 2 };
    enum Flags { kWithinBaseMapDistance = 1, kRebuildVertices = 2, kChooseIndexBuffer = 4 };

    SharedGfxBuffer* indexBuffer;  // borrowed from the renderer
    SharedGfxBuffer* vertexBuffer; // owned
    int32_t edgeMask;
    float maxHeightError;
    int32_t state;
    int32_t previousState;
    int32_t x, z, level;
    AABB bounds; // world space
    uint8_t flags;

    // Makes the buffers current before the node is queued: vertices when flagged, missing or lost,
    // the index buffer when the mask changed or the buffer is missing or lost.
    void PrepareBuffers(TerrainRenderer& renderer);
};

class TerrainRenderer
{
public:
    enum Neighbor { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };
    enum { kPatchVertices = 17 * 17, kPatchStride = 32, kPatchChannelMask = 0x1B };

    TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> data, const Vector3f& position);
    ~TerrainRenderer();

    // Neighbours are given as left (-x), top (+z), right (+x), bottom (-z).
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(Neighbor which) const { return m_Neighbors[which]; }
    // Null when the asset no longer resolves.
    TerrainData* GetTerrainData() const;
    int GetTerrainInstanceID() const { return m_TerrainInstanceID; }
    const Vector3f& GetPosition() const { return m_Position; }
    int GetLevels() const { return m_Levels; }

    // The heights or the grid's size changed: every mesh goes and the tree is built again.
    void ReloadAll();
    void ReloadPrecomputedError();
    void ReloadBounds();
    int GetGeneration() const { return m_Generation; }

    void SetLightmapIndices(int staticIndex, int dynamicIndex)
    {
        m_LightmapIndex[0] = (uint16_t)staticIndex;
        m_LightmapIndex[1] = (uint16_t)dynamicIndex;
    }
    int GetLightmapIndex(int type) const { return m_LightmapIndex[type & 1]; }
    void SetLightmapST(int type, const Vector4f& st) { m_LightmapST[type & 1] = st; }
    const Vector4f& GetLightmapST(int type) const { return m_LightmapST[type & 1]; }

    // Step 1: a level per part of the terrain from the camera. Step 2: neighbours at most one level
    // apart. Step 3: one renderer per drawn patch and material, added to the camera's list.
    void RenderStep1(const Camera* camera, int maximumLOD, float pixelError, float baseMapDistance);
    // The same from explicit camera values (h: the camera's pixel height, fov in degrees).
    void RenderStep1(const Vector3f& cameraPosition, float nearClip, float fov, float pixelHeight, int maximumLOD,
                     float pixelError, float baseMapDistance);
    void RenderStep2();
    void RenderStep3(Camera* camera, int layer, bool castShadows, int reflectionProbeUsage, Transform* probeAnchor,
                     const dynamic_array<Material*>& splatMaterials, Material* baseMapMaterial);
    // Drops every mesh and resets every node's states.
    void CleanupMeshes();

    // Node lookup; coordinates one past an edge step into that side's neighbour renderer.
    int GetIndex(int x, int z, int level) const;
    QuadTreeNode* GetNode(int x, int z, int level);
    QuadTreeNode* GetNodeAndRenderer(int x, int z, int level, TerrainRenderer*& owner);
    QuadTreeNode* FindNeighbor(const QuadTreeNode& node, int direction);
    QuadTreeNode* FindNeighborAndRenderer(const QuadTreeNode& node, int direction, TerrainRenderer*& owner);
    QuadTreeNode* FindChild(const QuadTreeNode& node, int child);
    QuadTreeNode* FindParent(const QuadTreeNode& node);
    int CalculateEdgeMask(const QuadTreeNode& node);
    QuadTreeNode* GetRoot() { return m_Nodes.empty() ? nullptr : &m_Nodes.back(); }
    const dynamic_array<QuadTreeNode>& GetNodes() const { return m_Nodes; }
    int GetClampLevel() const { return m_ClampLevel; }
    float GetDistanceScale() const { return m_DistanceScale; }

    // Buffers.
    void GetPatchVertexStream(int x, int z, int level, SharedGfxBuffer** out);
    void ReclaimPatchVertexBuffer(SharedGfxBuffer* buffer);
    SharedGfxBuffer* GetPatchIndexBuffer(int edgeMask);
    MeshVertexFormat* GetPatchMeshVertexFormat();
    size_t GetFreeVertexBufferCount() const { return m_FreeVertexBuffers.size(); }
    // The device is going: every buffer is released and the nodes flagged to rebuild theirs.
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice() {}
    // The patch renderers handed to cameras point at this renderer's nodes: they are told to let go
    // when the nodes are rebuilt or the renderer goes.
    IntermediateUsers& GetNodeRendererUsers() { return m_NodeRendererUsers; }

    // The finest patches as meshes of their own (hidden, not saved), named "<asset>[x][z]", at z * n
    // + x for n patches a side; positions in terrain space, drawn as the full-resolution strip.
    void CreateMeshPatches(dynamic_array<Mesh*>& out) const;
    static Mesh* GetMeshForPatch(int x, int z, int level, const Heightmap& heightmap, const TerrainRenderer* renderer);
    // The finest patches whose world bounds touch the box, positions only (terrain space), each with
    // one reference the caller releases under kMemVertexData.
    void CreateSharedMeshDataPatches(dynamic_array<SharedMeshData*>& out, const AABB& bounds) const;

private:
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    struct Step3Parameters
    {
        Camera* camera;
        int layer;
        bool castShadows;
        int reflectionProbeUsage;
        Transform* probeAnchor;
        const dynamic_array<Material*>* splatMaterials;
        Material* baseMapMaterial;
    };

    void RebuildNodes();
    float SquaredDistanceToCamera(const AABB& bounds) const;
    void MarkDescendantsHidden(QuadTreeNode& node);
    void RecursiveCalculateLod(QuadTreeNode& node);
    void EnforceLodTransitions(QuadTreeNode& node);
    void ForceSplitParent(QuadTreeNode& node);
    void RecursiveRenderMeshes(QuadTreeNode& node, const Step3Parameters& parameters);
    void RecursiveRemoveMeshes(QuadTreeNode& node);
    void RemoveMesh(QuadTreeNode& node);
    void BuildRenderer(QuadTreeNode& node, bool rebuild, int edgeMask);
    void CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix, Material* material,
                                    const Step3Parameters& parameters);
    void ReleaseBuffers();

    int m_TerrainInstanceID;
    PPtr<TerrainData> m_Data;
    Vector3f m_Position;
    TerrainRenderer* m_Neighbors[4];
    dynamic_array<QuadTreeNode> m_Nodes;
    int m_Levels;
    Vector3f m_CameraPosition;
    int m_ClampLevel;
    float m_DistanceScale;
    float m_BaseMapDistanceSqr;
    int m_Generation;
    uint16_t m_LightmapIndex[2];
    Vector4f m_LightmapST[2];
    dynamic_array<SharedGfxBuffer*> m_FreeVertexBuffers;
    SharedGfxBuffer* m_IndexBuffers[16];
    MeshVertexFormat* m_VertexFormat;
    IntermediateUsers m_NodeRendererUsers;
};
