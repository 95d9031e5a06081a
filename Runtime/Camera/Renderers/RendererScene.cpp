/*
 * Keeps the renderers of the scene in three parallel arrays (nodes, world bounds, visibility
 * bits), indexed by the handle that each renderer stores. Nodes known to the occlusion data form a
 * static range at the front, and dynamic nodes follow. Culling results arrive through a callback
 * that marks visible nodes and tells newly visible renderers; NotifyInvisible later tells those
 * that dropped out and moves the bits on to the next frame. Removal fills the gap with the last
 * node, so handles change and renderers must be told. While a walk over the nodes is running,
 * additions are refused and removals are queued.
 */
#include "Runtime/Camera/Renderers/RendererScene.h"

#include <algorithm>

#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/SceneSettings.h"
#include "Runtime/Camera/Occlusion/UmbraModule.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
RuntimeStatic<RendererScene> gRendererScene(kMemRenderer);
RegisterRuntimeInitializeAndCleanup gRendererSceneRegistration(RuntimeStatic<RendererScene>::StaticInitialize,
                                                               RuntimeStatic<RendererScene>::StaticDestroy, 0,
                                                               &gRendererScene);

void RendererSceneCullingOutputReady(const void* userData, const CullingOutput& output, const RendererCullData* lists)
{
    static_cast<RendererScene*>(const_cast<void*>(userData))->SceneAfterCullingOutputReady(output.visible, lists);
}

// BaseRenderer is the second base of Renderer, so the cast adjusts the pointer and is valid only
// for objects that really are Renderers.
Renderer* AsRenderer(BaseRenderer* renderer)
{
    // Only renderer components live in the scene's own arrays (intermediate renderers have lists
    // of their own).
    return static_cast<Renderer*>(renderer);
}
} // namespace

RendererScene& GetRendererScene()
{
    return *gRendererScene.EnsureInitialized();
}

RendererScene* GetRendererScenePtr()
{
    return gRendererScene.GetInstancePtr();
}

RendererScene::RendererScene()
    : m_PendingRemoval(kMemRenderer), m_RendererNodes(kMemRenderer), m_BoundingBoxes(kMemRenderer),
      m_VisibilityBits(kMemRenderer), m_DirtyRendererBounds(kMemRenderer), m_UmbraGateState(nullptr),
      m_UmbraTome(nullptr), m_PreventAddRemoveRenderer(0), m_RequestStaticPVSRebuild(false), m_StaticObjectCount(0)
{
    GlobalCallbacks::Get().cullingScene.Register(&RendererSceneCullingOutputReady, this);
}

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear(0);
    CleanupUmbra();
    // The callback was registered with this object as its user data, so the registration must end
    // before the object does.
    GlobalCallbacks::Get().cullingScene.Unregister(&RendererSceneCullingOutputReady, this);
}

int RendererScene::AddRenderer(Renderer* renderer)
{
    // Additions are refused here rather than queued as removals are. The caller gets -1, the
    // handle of a renderer that is not in the scene, and would have to add it again later.
    if (m_PreventAddRemoveRenderer > 0)
    {
        GameObject* gameObject = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
        DebugStringToFile(Format("Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' "
                                 "will not be added.",
                                 gameObject != nullptr ? gameObject->GetName() : "<null>"),
                          0, __FILE__, __LINE__, kLogModeError, renderer != nullptr ? renderer->GetInstanceID() : 0);
        return -1;
    }
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    // UpdatePreviousFrameMatrices reaches only renderers with a node, so one that enters now has
    // its data refreshed here.
    renderer->UpdatePreviousFrameData();
    return AddRendererInternal(renderer, renderer->GetLayer(), bounds);
}

// The three arrays must grow together, since one handle indexes them all. A null renderer makes a
// placeholder, which BuildStaticRange uses for occlusion objects without a renderer of their own.
int RendererScene::AddRendererInternal(Renderer* renderer, int layer, const AABB& bounds)
{
    SceneNode node;
    node.renderer = renderer != nullptr ? static_cast<BaseRenderer*>(renderer) : nullptr;
    node.layer = layer;
    m_RendererNodes.push_back(node);
    m_BoundingBoxes.push_back(bounds);
    m_VisibilityBits.push_back(0);
    return (int)m_RendererNodes.size() - 1;
}

// Returns the renderer that the node held, even when the removal is only queued, or null for a
// handle out of range. A removal can renumber one other renderer, so handles must not be kept
// across this call.
BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= (int)m_RendererNodes.size())
    {
        DebugStringToFile("Invalid SceneHandle", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    SceneNode& node = m_RendererNodes[(size_t)handle];
    BaseRenderer* renderer = node.renderer;
    // While removals wait (from a script walk until the camera's render ends) every removal waits
    // too: moving the last node into the slot would move a waiting node, whose renderer may be gone,
    // and leave the waiting handles naming other nodes.
    if (m_PreventAddRemoveRenderer > 0 || !m_PendingRemoval.empty())
    {
        m_PendingRemoval.push_back(handle);
        // The walks that call renderers test this flag, so a queued node is skipped although it
        // still holds its renderer pointer.
        node.disable = true;
        return renderer;
    }
    if (handle < m_StaticObjectCount)
    {
        // The occlusion data addresses static nodes by index: the slot stays, empty.
        m_VisibilityBits[(size_t)handle] = 0;
        node.renderer = nullptr;
        node.dirtyAABB = false;
        return renderer;
    }
    const int last = (int)m_RendererNodes.size() - 1;
    if (handle != last)
    {
        m_RendererNodes[(size_t)handle] = m_RendererNodes[(size_t)last];
        m_BoundingBoxes[(size_t)handle] = m_BoundingBoxes[(size_t)last];
        m_VisibilityBits[(size_t)handle] = m_VisibilityBits[(size_t)last] != 0 ? 1 : 0;
        SceneNode& moved = m_RendererNodes[(size_t)handle];
        // The dirty list still names the node by its old handle. If node 9 of 10 moves into slot
        // 3, entry 9 is out of range and gets skipped, so without a new entry for 3 the bounds
        // would stay stale.
        if (moved.dirtyAABB)
            m_DirtyRendererBounds.push_back(handle);
        if (moved.renderer != nullptr)
            AsRenderer(moved.renderer)->NotifySceneHandleChange(handle);
    }
    m_RendererNodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_VisibilityBits.pop_back();
    return renderer;
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemoval.empty())
        return;
    dynamic_array<int32_t> pending(kMemRenderer);
    // The member list has to be empty before the loop, because RemoveRenderer queues again for as
    // long as it holds entries.
    pending.swap(m_PendingRemoval);
    // With handles 2 and 4 pending among five nodes, 4 is popped first and node 3 then moves into
    // slot 2. In rising order, node 4 would move into slot 2 and handle 4 would no longer exist.
    std::sort(pending.begin(), pending.end());
    // Highest first: the last node moves down only into slots whose removal is already done.
    for (size_t i = pending.size(); i-- > 0;)
    {
        if (i + 1 < pending.size() && pending[i] == pending[i + 1])
            continue; // one node, one removal
        RemoveRenderer(pending[i]);
    }
}

// A requested rebuild waits until here, so that several requests between two renders cost one
// rebuild.
void RendererScene::BeginCameraRender()
{
    if (!m_RequestStaticPVSRebuild)
        return;
    m_RequestStaticPVSRebuild = false;
    InitializeUmbra();
}

void RendererScene::EndCameraRender()
{
    ApplyPendingRemovals();
}

// Entries may be out of date or repeated: handles past the end are skipped, and the flag on the
// node makes sure that its bounds are computed once. An empty slot just loses its flag.
void RendererScene::RecalculateDirtyBounds()
{
    for (size_t i = 0; i < m_DirtyRendererBounds.size(); ++i)
    {
        const int handle = m_DirtyRendererBounds[i];
        if (handle < 0 || handle >= (int)m_RendererNodes.size())
            continue;
        SceneNode& node = m_RendererNodes[(size_t)handle];
        if (!node.dirtyAABB)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_BoundingBoxes[(size_t)handle]);
        node.dirtyAABB = false;
    }
    m_DirtyRendererBounds.clear();
}

void RendererScene::SceneAfterCullingOutputReady(const IndexList* visible, const RendererCullData*)
{
    const int nodeCount = (int)m_RendererNodes.size();
    // Static indices are node handles as they stand, because BuildStaticRange puts the static
    // nodes at the front.
    const IndexList& staticList = visible[kStaticRenderers];
    for (int i = 0; i < staticList.size; ++i)
        if (staticList.indices[i] >= 0 && staticList.indices[i] < nodeCount)
            m_VisibilityBits[(size_t)staticList.indices[i]] |= kVisibleThisFrame;
    const IndexList& dynamicList = visible[kDynamicRenderers];
    for (int i = 0; i < dynamicList.size; ++i)
    {
        // Dynamic indices count from the end of the static range: with 100 static nodes, index 5
        // means handle 105.
        const int handle = m_StaticObjectCount + dynamicList.indices[i];
        if (dynamicList.indices[i] >= 0 && handle < nodeCount)
            m_VisibilityBits[(size_t)handle] |= kVisibleThisFrame;
    }

    // The callbacks can run while nodes are being walked by index, so additions and removals are
    // held off until the loop is done.
    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
    {
        // Only the this-frame bit alone passes. A node seen last frame also has the last-frame
        // bit, and one already told in this frame has the called bit, so with several cullings in
        // a frame the call is made once.
        if (m_VisibilityBits[i] != kVisibleThisFrame || m_RendererNodes[i].disable)
            continue;
        if (BaseRenderer* renderer = m_RendererNodes[i].renderer)
            renderer->RendererBecameVisible();
        m_VisibilityBits[i] |= kBecameVisibleCalled;
    }
    // Removals queued during the walk are not applied here; they stay queued until EndCameraRender
    // or another function applies them.
    SetPreventAddRemoveRenderer(false);
}

// Meant to run once per frame, after its cullings: it compares both frames and then ages the bits.
// A second call without a culling in between would report the renderers seen this frame as
// invisible.
void RendererScene::NotifyInvisible()
{
    // Scripts hear of it and may disable renderers: nodes must not move under the walk, so removals
    // wait until it is done.
    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
    {
        // A node pending removal heard of it when its renderer left the scene.
        if (m_VisibilityBits[i] != kVisibleLastFrame || m_RendererNodes[i].disable)
            continue;
        if (BaseRenderer* renderer = m_RendererNodes[i].renderer)
            renderer->RendererBecameInvisible();
    }
    // A separate pass after the callbacks: this-frame becomes last-frame, and the other bits are
    // dropped, which also lets a renderer be told again when it reappears.
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
        m_VisibilityBits[i] = (m_VisibilityBits[i] & kVisibleThisFrame) != 0 ? kVisibleLastFrame : 0;
    SetPreventAddRemoveRenderer(false);
    // An outer walk may still hold the lock, in which case the removals stay queued for it.
    if (m_PreventAddRemoveRenderer == 0)
        ApplyPendingRemovals();
}

void RendererScene::UpdatePreviousFrameMatrices()
{
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
    {
        // A node waiting for its removal may have lost its renderer already.
        if (m_RendererNodes[i].disable)
            continue;
        if (BaseRenderer* renderer = m_RendererNodes[i].renderer)
            renderer->UpdatePreviousFrameData();
    }
}

// ---- occlusion data ------------------------------------------------------------------------------

void RendererScene::InitializeUmbra()
{
    // Pending removals name nodes by handle: they go before the static range moves the nodes.
    if (m_PreventAddRemoveRenderer == 0)
        ApplyPendingRemovals();
    // Dirty entries name nodes by handle, so they must be settled before the cleanup and the
    // static range move nodes around.
    RecalculateDirtyBounds();
    CleanupUmbra();
    const SceneSettings* settings = GetSceneSettingsPtr();
    IUmbra* umbra = GetIUmbra();
    // Without occlusion data or the occlusion module, the scene stays as CleanupUmbra left it,
    // with all nodes dynamic.
    const Umbra::Tome* tome = settings != nullptr ? settings->GetUmbraTome() : nullptr;
    if (tome == nullptr || umbra == nullptr)
        return;
    m_UmbraTome = tome;
    const int objectCount = umbra->GetUmbraObjectCount(tome);
    dynamic_array<int> userIDs(kMemTempAlloc);
    userIDs.resize_uninitialized((size_t)objectCount);
    // A user ID is an index into the scene settings' object array, which BuildStaticRange uses to
    // get from an occlusion object to its renderer.
    for (int i = 0; i < objectCount; ++i)
        userIDs[(size_t)i] = umbra->GetObjectUserID(tome, i);
    const dynamic_array<PPtr<Renderer> >& objects = settings->GetPVSObjectsArray();
    dynamic_array<int> pvsObjects(kMemTempAlloc);
    pvsObjects.resize_uninitialized(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        pvsObjects[i] = objects[i].GetInstanceID();
    BuildStaticRange(userIDs, pvsObjects);
    m_UmbraGateState = umbra->SetupPortals();
}

void RendererScene::CleanupUmbra()
{
    if (m_PreventAddRemoveRenderer == 0)
        ApplyPendingRemovals();
    m_UmbraTome = nullptr;
    // Must be zero before the placeholders are removed: RemoveRenderer keeps the slots of static
    // nodes, so they would otherwise stay in the array.
    m_StaticObjectCount = 0;
    if (m_UmbraGateState != nullptr)
        FreeUmbraGateState(m_UmbraGateState);
    m_UmbraGateState = nullptr;
    // BuildStaticRange takes -1 to mean that no occlusion object has claimed the node yet.
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
        m_RendererNodes[i].pvsHandle = -1;
    // Every node is dynamic now: placeholders disappear by moving the last node into their slot.
    for (size_t i = 0; i < m_RendererNodes.size();)
    {
        if (m_RendererNodes[i].renderer == nullptr)
        {
            const size_t before = m_RendererNodes.size();
            RemoveRenderer((int)i);
            // While removals are only being queued the size stays the same, and the index has to
            // advance or the loop would never end.
            if (m_RendererNodes.size() < before)
                continue; // the same slot holds another node now
        }
        ++i;
    }
}

// Drops the static range at once, but leaves building the new one to the next BeginCameraRender.
void RendererScene::CleanupPVSAndRequestRebuild()
{
    CleanupUmbra();
    m_RequestStaticPVSRebuild = true;
}

void RendererScene::SetOcclusionPortalEnabled(unsigned portalIndex, bool open)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->SetOcclusionPortalEnabled(m_UmbraTome, m_UmbraGateState, portalIndex, open);
}

void RendererScene::SetNodeHandle(int handle)
{
    if (BaseRenderer* renderer = m_RendererNodes[(size_t)handle].renderer)
        AsRenderer(renderer)->NotifySceneHandleChange(handle);
}

// Gives each occlusion object exactly one node, then reorders the nodes so that object i sits at
// handle i. An ID out of range, or an object that is no renderer in the scene, gets a placeholder,
// which keeps the numbering free of gaps.
void RendererScene::BuildStaticRange(const dynamic_array<int>& userIDs, const dynamic_array<int>& pvsObjects)
{
    const int objectCount = (int)userIDs.size();
    for (int i = 0; i < objectCount; ++i)
    {
        const int userID = userIDs[(size_t)i];
        Renderer* renderer = nullptr;
        if (userID >= 0 && (size_t)userID < pvsObjects.size())
            renderer = ObjectCastIfOfClass<Renderer>(Object::IDToPointer(pvsObjects[(size_t)userID]));
        const int handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
        // A node that already stands for an earlier object (two objects naming one renderer) cannot
        // stand for this one too: the object gets a placeholder of its own.
        if (handle >= 0 && handle < (int)m_RendererNodes.size() &&
            m_RendererNodes[(size_t)handle].renderer == static_cast<BaseRenderer*>(renderer) &&
            m_RendererNodes[(size_t)handle].pvsHandle == -1)
        {
            m_RendererNodes[(size_t)handle].pvsHandle = i;
            continue;
        }
        const int placeholder = AddRendererInternal(nullptr, 0, AABB());
        m_RendererNodes[(size_t)placeholder].pvsHandle = i;
    }

    // Each swap puts one node at its own index for good.
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
    {
        // For nodes A, B, C with targets -1, 0, 1, B first swaps with A, then C swaps with A,
        // which gives B, C, A. The loop ends because no two nodes share a target; two with the
        // same one would swap for ever.
        for (;;)
        {
            const int target = m_RendererNodes[i].pvsHandle;
            if (target == -1 || target == (int)i)
                break;
            std::swap(m_RendererNodes[i], m_RendererNodes[(size_t)target]);
            std::swap(m_BoundingBoxes[i], m_BoundingBoxes[(size_t)target]);
            std::swap(m_VisibilityBits[i], m_VisibilityBits[(size_t)target]);
            // Both nodes have moved, so both renderers need their new handle; SetNodeHandle
            // ignores placeholders.
            SetNodeHandle((int)i);
            SetNodeHandle(target);
        }
    }
    // Set only after the sort, when handles below this count match the object indices of the
    // occlusion data.
    m_StaticObjectCount = objectCount;
}
