#pragma once
// The one registry of everything culling can find. Every renderer in the scene owns a node,
// addressed by its index (the renderer's scene handle); culling reads the nodes and their world
// boxes as flat arrays. With baked occlusion data the first nodes are the static range, node i
// standing for occlusion object i; the rest are dynamic. The scene also owns the scene-wide
// intermediate renderers, tracks visibility across frames for the became-visible and became-
// invisible notifications, and defers removals that happen while a camera renders.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/SceneNode.h"

class BaseRenderer;
class Renderer;
struct CullingOutput;

class RendererScene
{
public:
    // Visibility flags per node.
    enum
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kBecameVisibleCalled = 4
    };

    RendererScene();
    ~RendererScene();

    // The new node's handle; -1 (with an error) while cameras render.
    int AddRenderer(Renderer* renderer);
    int AddRendererInternal(Renderer* renderer, int layer, const AABB& bounds);
    // The node's renderer, or null for a bad handle (logged). While cameras render the removal is
    // deferred to EndCameraRender and the node is disabled at once.
    BaseRenderer* RemoveRenderer(int handle);

    int GetStaticObjectCount() const { return m_StaticObjectCount; }
    int GetDynamicObjectCount() const { return (int)m_RendererNodes.size() - m_StaticObjectCount; }
    int GetNodeCount() const { return (int)m_RendererNodes.size(); }
    int GetIntermediateObjectCount() const { return (int)m_IntermediateRenderers.GetBoundingBoxes().size(); }
    const SceneNode* GetStaticSceneNodes() const { return m_RendererNodes.data(); }
    const AABB* GetStaticBoundingBoxes() const { return m_BoundingBoxes.data(); }
    const SceneNode* GetDynamicSceneNodes() const { return m_RendererNodes.data() + m_StaticObjectCount; }
    const AABB* GetDynamicBoundingBoxes() const { return m_BoundingBoxes.data() + m_StaticObjectCount; }
    SceneNode& GetRendererNode(int handle) { return m_RendererNodes[handle]; }
    AABB& GetRendererAABB(int handle) { return m_BoundingBoxes[handle]; }
    uint8_t GetVisibilityBits(int handle) const { return m_VisibilityBits[handle]; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    dynamic_array<int32_t>& GetDirtyRendererBounds() { return m_DirtyRendererBounds; }

    // Adds 1 for true, subtracts 1 for false; while above 0 adding is refused, removing deferred.
    void SetPreventAddRemoveRenderer(bool prevent) { m_PreventAddRemoveRenderer += prevent ? 1 : -1; }
    bool IsPreventAddRemoveRenderer() const { return m_PreventAddRemoveRenderer > 0; }

    // Once per culled camera: marks what it saw and sends the became-visible notifications.
    void SceneAfterCullingOutputReady(const IndexList* visible, const RendererCullData* cullData);
    // Once per rendered frame before the scripts: the became-invisible notifications.
    void NotifyInvisible();
    void UpdatePreviousFrameMatrices();
    void BeginCameraRender();
    void EndCameraRender();
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }
    void RecalculateDirtyBounds();

    // Occlusion data: the static range is built from the scene settings' tome.
    void InitializeUmbra();
    void CleanupUmbra();
    void CleanupPVSAndRequestRebuild();
    void SetOcclusionPortalEnabled(unsigned portalIndex, bool open);
    const Umbra::Tome* GetUmbraTome() const { return m_UmbraTome; }
    void* GetUmbraGateState() const { return m_UmbraGateState; }
    bool IsStaticPVSRebuildRequested() const { return m_RequestStaticPVSRebuild; }

    // Makes nodes 0 .. userIDs.size()-1 the static range, node i standing for occlusion object i whose
    // user ID is userIDs[i]: an ID indexes pvsObjects (instance IDs of the objects the occlusion data
    // was baked from). An object whose entry is missing, past the end, not a renderer, or not in the
    // scene gets a placeholder node, so that every object has exactly one node at its own index.
    void BuildStaticRange(const dynamic_array<int>& userIDs, const dynamic_array<int>& pvsObjects);

private:
    void SetNodeHandle(int handle);
    // The removals deferred while cameras rendered, highest handle first.
    void ApplyPendingRemovals();

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<int32_t> m_PendingRemoval;
    dynamic_array<SceneNode> m_RendererNodes;
    dynamic_array<AABB> m_BoundingBoxes;
    dynamic_array<uint8_t> m_VisibilityBits;
    dynamic_array<int32_t> m_DirtyRendererBounds;
    void* m_UmbraGateState;
    const Umbra::Tome* m_UmbraTome;
    int32_t m_PreventAddRemoveRenderer;
    bool m_RequestStaticPVSRebuild;
    // The tome's object count while a tome is set, else 0.
    int32_t m_StaticObjectCount;
};

// The start-up singleton; null before start-up and after shut-down.
RendererScene& GetRendererScene();
RendererScene* GetRendererScenePtr();
