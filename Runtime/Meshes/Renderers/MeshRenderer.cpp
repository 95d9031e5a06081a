#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include <cmath>

#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshNodeBatching.h"
#include "Runtime/Meshes/Renderers/MeshNodeData.h"
#include "Runtime/Meshes/Renderers/MeshNodeDrawing.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

namespace
{
const TransferMetaFlags kAdditionalStreamsFlags = (TransferMetaFlags)1;

void MeshRendererDidModifyMesh(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidModifyMesh();
}

void MeshRendererDidModifyBounds(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidModifyMeshBounds();
}

void MeshRendererDidDeleteMesh(Object* receiver, int, MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->DidDeleteMesh(static_cast<const Mesh*>(data.GetPointer()));
}

PPtr<Mesh> FilterGetsRendererMesh(Ostra::Component& renderer)
{
    return static_cast<MeshRenderer&>(renderer).GetSharedMesh();
}

void FilterSetsRendererMesh(Ostra::Component& renderer, PPtr<Mesh> mesh)
{
    static_cast<MeshRenderer&>(renderer).SetSharedMesh(mesh);
}

const MeshFilterRendererFunctions kFilterFunctions = {&FilterGetsRendererMesh, &FilterSetsRendererMesh};

// The node of a one-frame mesh draw: the same render data and callbacks as a mesh renderer's node.
bool FillIntermediateMeshNode(RenderNodeQueue&, RenderNode& node, Mesh& mesh, int, PerThreadPageAllocator& allocator)
{
    MeshRenderingData* data = AllocateMeshRenderingData(allocator);
    if (data == nullptr)
        return false;
    data->Init(mesh, nullptr, 0, nullptr, nullptr);
    node.staticBatchIndex = 0;
    node.rendererSpecificData = data;
    node.renderCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = nullptr;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return true;
}

const MeshNodeServices kIntermediateMeshNodeServices = {&FillIntermediateMeshNode};

// Type 1 is this class's in every renderer the player makes; a different class of that type is
// prepared through its own virtual fill.
MeshRenderer* AsMeshRenderer(BaseRenderer* renderer)
{
    if (renderer == nullptr || renderer->GetRendererType() != kRendererTypeMesh)
        return nullptr;
    Renderer* component = static_cast<Renderer*>(renderer);
    return component->GetClassID() == kClassID_MeshRenderer ? static_cast<MeshRenderer*>(component) : nullptr;
}

bool NeedsUpload(Mesh* mesh)
{
    if (mesh == nullptr)
        return false;
    mesh->CheckIfBuffersLost();
    return (mesh->GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty)) != 0;
}

// What the common fill took for a node that is not written after all.
void ReleaseNodeReferences(RenderNode& node)
{
    if (node.rendererData.customProperties != nullptr)
        node.rendererData.customProperties->Release(kMemShader);
    node.rendererData.customProperties = nullptr;
    for (int m = 0; m < node.materialCount; ++m)
        if (node.materials[m].sharedMaterialData != nullptr)
            node.materials[m].sharedMaterialData->Release(kMemMaterial);
    node.materialCount = 0;
}

void PrepareMeshRenderersOnMainThread(RenderNodeQueuePrepareThreadContext& context)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    while (context.currentIndex < (uint32_t)context.visibleList.size)
    {
        BaseRenderer* base = GetRendererAtIndex(context, context.currentIndex);
        if (base == nullptr || base->GetRendererType() != kRendererTypeMesh)
            break;
        const SceneNode& sceneNode = context.cullData.nodes[context.visibleList.indices[context.currentIndex]];
        MeshRenderer* renderer = AsMeshRenderer(base);
        const bool shadowCastersOnly = (shared.flags & kExtractShadowCastersOnly) != 0;
        if (shadowCastersOnly && base->GetRendererData().castShadows == kShadowCastingOff)
        {
            ++context.currentIndex;
            continue;
        }
        if (renderer == nullptr)
        {
            AddRenderNodeThroughRenderer(context, *base, sceneNode);
            ++context.currentIndex;
            continue;
        }
        Mesh* mesh = renderer->GetCachedMesh();
        if (mesh == nullptr)
        {
            ++context.currentIndex;
            continue;
        }
        Mesh* additional = renderer->GetCachedAdditionalVertexStreams();
        mesh->CreateMeshIfNeeded();
        if (additional != nullptr)
            additional->CreateMeshIfNeeded();

        RenderNode& node = context.outputNodes[context.outputIndex];
        const TransformInfo& info = renderer->GetTransformInfo();
        if (!BaseRenderer::FlattenCommonData(*renderer, info, LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode),
                                             node, context.allocator))
        {
            // The pages ran out: the node is not written and holds nothing.
            ++context.currentIndex;
            continue;
        }
        if ((shared.flags & kExtractProbeData) == 0)
            BaseRenderer::ClearProbes(node);
        else if (!BaseRenderer::FlattenProbeData(*renderer, info, shared.lightProbeContext, node, context.allocator))
        {
            // The pages ran out: the node is not written, as when its mesh data finds none.
            node.materialCount = 0;
            ReleaseNodeReferences(node);
            ++context.currentIndex;
            continue;
        }
        BaseRenderer::FlattenSharedMaterialData<false>(*renderer, context.allocator, node);
        if (!renderer->FillMeshNode(node, context.allocator))
        {
            ReleaseNodeReferences(node);
            ++context.currentIndex;
            continue;
        }
        ++context.outputIndex;
        ++context.currentIndex;
    }
}

// What the nodes of one job callback share: neighbouring renderers mostly draw the same mesh with the
// same material, so the mesh's upload check, the material's look-up and the references on their
// shared records are made once per run of equal ones (the references in one step, at the run's end).
// Nothing a job reads changes while it runs.
struct JobRunState
{
    MeshReferenceBatch meshReferences;
    Mesh* checkedMesh = nullptr;
    Mesh* checkedAdditional = nullptr;
    bool checkedNeedsUpload = false;

    RenderNodeMaterialRun materials;

    bool NeedsUpload(Mesh* mesh, Mesh* additional)
    {
        if (mesh != checkedMesh || additional != checkedAdditional)
        {
            checkedMesh = mesh;
            checkedAdditional = additional;
            checkedNeedsUpload = ::NeedsUpload(mesh) | ::NeedsUpload(additional);
        }
        return checkedNeedsUpload;
    }

    void Flush()
    {
        meshReferences.Flush();
        materials.references.Flush();
    }
};

typedef RenderNodeBlock<MeshRenderingData> MeshNodeBlock;

// How far ahead of the renderer being prepared the job asks for lines: scene nodes, then the
// renderers they name, then what the renderers point at (their material list), so that each
// arrives about when it is needed and the misses overlap.
const uint32_t kSceneNodeLookAhead = 16;
const uint32_t kRendererLookAhead = 8;
const uint32_t kRendererPointeeLookAhead = 4;

inline __attribute__((always_inline)) void PrefetchRendererBytes(const void* start, size_t bytes)
{
    const uintptr_t first = (uintptr_t)start & ~(uintptr_t)63;
    const uintptr_t last = (uintptr_t)start + bytes - 1;
    for (uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch((const void*)line);
}

// componentOffset: where the BaseRenderer part of a component renderer starts in the object;
// sourceBytes: how much of a mesh renderer from its start the preparation reads. Always inlined: as
// a function of its own the compiler takes it for one without effects (it only reads memory and
// prefetches) and drops the call.
inline __attribute__((always_inline)) void PrefetchAhead(const SceneNode* nodes, const int32_t* indices, uint32_t index,
                                                         uint32_t end, ptrdiff_t componentOffset, size_t sourceBytes,
                                                         bool previousMatrix)
{
    if (index + kSceneNodeLookAhead < end)
        __builtin_prefetch(&nodes[indices[index + kSceneNodeLookAhead]]);
    // Nodes waiting for removal may name a renderer that is gone: they are not looked into.
    if (index + kRendererLookAhead < end)
    {
        const SceneNode& node = nodes[indices[index + kRendererLookAhead]];
        if (!node.disable && node.renderer != nullptr)
        {
            // The object's header (its instance and class IDs), the part of the record the node copy
            // reads, then from the record's end to the end: what lies between (the component's links,
            // the lightmap scale and offset, the previous matrix when the frame draws no motion
            // vectors) is left.
            const char* object = (const char*)node.renderer - componentOffset;
            const char* copyStart = (const char*)node.renderer->GetNodeCopyStart(previousMatrix);
            const char* copyEnd = (const char*)node.renderer->GetNodeCopyEnd(previousMatrix);
            const char* recordEnd = (const char*)node.renderer->GetRecordEnd();
            __builtin_prefetch(object);
            PrefetchRendererBytes(copyStart, (size_t)(copyEnd - copyStart));
            PrefetchRendererBytes(recordEnd, sourceBytes - (size_t)(recordEnd - object));
        }
    }
    if (index + kRendererPointeeLookAhead < end)
    {
        const SceneNode& node = nodes[indices[index + kRendererPointeeLookAhead]];
        const BaseRenderer* renderer = node.disable ? nullptr : node.renderer;
        if (renderer != nullptr && renderer->GetRendererType() == kRendererTypeMesh)
        {
            const Renderer* component = static_cast<const Renderer*>(renderer);
            const dynamic_array<PPtr<Material> >& materials = component->GetMaterialArray();
            if (!materials.empty())
                __builtin_prefetch(materials.data());
        }
    }
}

void PrepareMeshRenderersInJob(RenderNodeQueuePrepareThreadContext& context)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    const bool shadowCastersOnly = (shared.flags & kExtractShadowCastersOnly) != 0;
    const bool probeData = (shared.flags & kExtractProbeData) != 0;
    const bool previousMatrix = (shared.flags & kExtractPreviousMatrices) != 0;
    const SceneNode* nodes = context.cullData.nodes;
    const int32_t* indices = context.visibleList.indices;
    const uint32_t end = (uint32_t)context.visibleList.size;
    JobRunState run;
    // The clean-up gives back what these nodes hold from this list and does not visit them.
    MeshNodeHeldReferences held(context.heldReferences);
    const unsigned firstOutput = (unsigned)context.outputIndex;
    ptrdiff_t componentOffset = 0;
    size_t sourceBytes = sizeof(MeshRenderer);
    while (context.currentIndex < end)
    {
        PrefetchAhead(nodes, indices, context.currentIndex, end, componentOffset, sourceBytes, previousMatrix);
        const SceneNode& sceneNode = nodes[indices[context.currentIndex]];
        // A disabled node (its renderer maybe destroyed already) ends the run; the default step skips it.
        BaseRenderer* base = sceneNode.disable ? nullptr : sceneNode.renderer;
        if (base == nullptr || base->GetRendererType() != kRendererTypeMesh)
            break;
        componentOffset = (const char*)base - (const char*)static_cast<Renderer*>(base);
        MeshRenderer* renderer = AsMeshRenderer(base);
        if (shadowCastersOnly && base->GetRendererData().castShadows == kShadowCastingOff)
        {
            ++context.currentIndex;
            continue;
        }
        if (renderer == nullptr)
        {
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        sourceBytes = renderer->GetNodeSourceBytes();
        Mesh* mesh = renderer->GetCachedMesh();
        if (mesh == nullptr)
        {
            ++context.currentIndex;
            continue;
        }
        Mesh* additional = renderer->GetCachedAdditionalVertexStreams();
        if (run.NeedsUpload(mesh, additional) || renderer->IsTransformDirty() || renderer->IsBoundsDirty())
        {
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }

        RenderNode& node = context.outputNodes[context.outputIndex];
        // The job gets here only with a clean cache: the record is current.
        const TransformInfo& info = renderer->GetRendererData().transformInfo;
        const float lodFade = sceneNode.lodIndexMask != 0 ? LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode) : 0.0f;
        // The scene node keeps the layer culling used, so the game object is not visited per renderer.
        if (!BaseRenderer::FlattenCommonData(*renderer, info, lodFade, sceneNode.layer, node, context.allocator, previousMatrix))
        {
            // The pages ran out: the main thread redoes the node (the node holds nothing).
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        bool probesWritten = true;
        if (probeData)
            probesWritten = BaseRenderer::FlattenProbeData(*renderer, info, shared.lightProbeContext, node, context.allocator);
        else
            BaseRenderer::ClearProbes(node);
        MeshNodeBlock block = {nullptr, nullptr, nullptr};
        if (!probesWritten || !AllocateRenderNodeBlock(context.allocator, renderer->GetMaterialArray().size(), block) ||
            !FlattenRunMaterialsFromJob(renderer->GetMaterialArray(), renderer->GetSubsetIndices(), block.materials,
                                        block.subsetIndices, node, run.materials))
        {
            // The pages ran out or its materials need the main thread: the main thread redoes the node.
            if (block.data == nullptr)
            {
                node.materialCount = 0;
                node.materials = nullptr;
                node.subsetIndices = nullptr;
            }
            run.materials.references.Flush();
            ReleaseNodeReferences(node);
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        renderer->FillMeshNode(node, *block.data, run.meshReferences);
        held.Count(node, *block.data);
        ++context.outputIndex;
        ++context.currentIndex;
    }
    run.Flush();
    held.Flush();
    MarkNodesWithReferencesHeld(context, firstOutput, (unsigned)context.outputIndex);
}
} // namespace

void MeshRenderer_PrepareRenderNodesMainThread(RenderNodeQueuePrepareThreadContext& context)
{
    PrepareMeshRenderersOnMainThread(context);
}

void MeshRenderer_PrepareRenderNodes(RenderNodeQueuePrepareThreadContext& context)
{
    PrepareMeshRenderersInJob(context);
}

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeMesh, label, mode), m_CachedMesh(nullptr), m_CachedAdditionalVertexStreams(nullptr),
      m_WindEnabled(false), m_BatchingDisabled(false)
{
    m_MeshUsersNode.user = this;
    m_AdditionalStreamsUsersNode.user = this;
}

MeshRenderer::~MeshRenderer()
{
}

void MeshRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID_MeshRenderer, kDidModifyMesh, &MeshRendererDidModifyMesh, 0);
    GameObject::RegisterMessageHandler(kClassID_MeshRenderer, kDidModifyBounds, &MeshRendererDidModifyBounds, 0);
    GameObject::RegisterMessageHandler(kClassID_MeshRenderer, kDidDeleteMesh, &MeshRendererDidDeleteMesh, kClassID_Mesh);
    RegisterPrepareRenderNodesCallback(kRendererTypeMesh, &MeshRenderer_PrepareRenderNodesMainThread,
                                       &MeshRenderer_PrepareRenderNodes, nullptr, nullptr);
    RegisterRenderNodeCleanupRunCallback(&DrawUtil::CleanupDrawMeshRawFromNodeQueue, &ReleaseMeshRenderingDataOfNodes);
    SetMeshFilterRendererFunctions(&kFilterFunctions);
    SetMeshNodeServices(&kIntermediateMeshNodeServices);
}

void MeshRenderer::CleanupClass()
{
    RegisterPrepareRenderNodesCallback(kRendererTypeMesh, nullptr, nullptr, nullptr, nullptr);
    RegisterRenderNodeCleanupRunCallback(&DrawUtil::CleanupDrawMeshRawFromNodeQueue, nullptr);
    SetMeshFilterRendererFunctions(nullptr);
    SetMeshNodeServices(nullptr);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    // The renderer's Transfer template lives in its .cpp: reach it through its redirect.
    Super::VirtualRedirectTransfer(transfer);
    // The main mesh is not stored: the mesh filter sets it after loading.
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kAdditionalStreamsFlags);
}

void MeshRenderer::LinkUser(MeshUserNode& node, Mesh* from, Mesh* to)
{
    if (from != nullptr)
        from->RemoveObjectUser(node);
    if (to != nullptr)
        to->AddObjectUser(node);
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_SharedMesh;
    if (mesh != m_CachedMesh)
    {
        // A new mesh invalidates any static-batch mapping of the old one.
        if (m_CachedMesh != nullptr)
            ClearSubsetIndices();
        Mesh* old = m_CachedMesh;
        m_CachedMesh = mesh;
        m_TransformDirty = true;
        BoundsChanged();
        LinkUser(m_MeshUsersNode, old, mesh);
    }
    Mesh* additional = m_AdditionalVertexStreams;
    if (additional != m_CachedAdditionalVertexStreams)
    {
        Mesh* old = m_CachedAdditionalVertexStreams;
        m_CachedAdditionalVertexStreams = additional;
        LinkUser(m_AdditionalStreamsUsersNode, old, additional);
    }
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(DeactivateOperation operation)
{
    Renderer::Deactivate(operation);
}

void MeshRenderer::MainThreadCleanup()
{
    LinkUser(m_MeshUsersNode, m_CachedMesh, nullptr);
    LinkUser(m_AdditionalStreamsUsersNode, m_CachedAdditionalVertexStreams, nullptr);
    m_CachedMesh = nullptr;
    m_CachedAdditionalVertexStreams = nullptr;
    Renderer::MainThreadCleanup();
}

void MeshRenderer::DidModifyMesh()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void MeshRenderer::DidModifyMeshBounds()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void MeshRenderer::DidDeleteMesh(const Mesh* deleted)
{
    // Only the pointer of the mesh that goes: the other one stays drawable. The references stay, so a
    // later UpdateCachedMesh resolves again.
    if (deleted == nullptr || deleted == m_CachedMesh)
        m_CachedMesh = nullptr;
    if (deleted == nullptr || deleted == m_CachedAdditionalVertexStreams)
        m_CachedAdditionalVertexStreams = nullptr;
}

int MeshRenderer::GetMeshStaticBatchIndex() const
{
    return m_CachedMesh != nullptr && !m_SubsetIndices.empty() ? m_CachedMesh->GetInstanceID() : 0;
}

void MeshRenderer::CalculateLocalAABB(AABB& out, const Renderer& renderer, const Mesh& mesh)
{
    const dynamic_array<uint32_t>& subsets = renderer.GetSubsetIndices();
    if (subsets.empty())
    {
        out = mesh.GetBounds();
        return;
    }
    // Indices that name no sub-mesh of this mesh are passed over.
    const size_t subMeshCount = mesh.GetSubMeshCount();
    if (renderer.GetMaterialCount() == 1)
    {
        const uint32_t index = (uint32_t)renderer.GetSubsetIndex(0);
        out = index < subMeshCount ? mesh.GetSubMesh(index).localAABB : mesh.GetBounds();
        return;
    }
    MinMaxAABB bounds;
    bool any = false;
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        const uint32_t index = (uint32_t)renderer.GetSubsetIndex(i);
        if (index >= subMeshCount)
            continue;
        bounds.Encapsulate(mesh.GetSubMesh(index).localAABB);
        any = true;
    }
    if (!any)
    {
        out = mesh.GetBounds();
        return;
    }
    out.SetCenterAndExtent((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_RendererData.transformInfo.localAABB;
    if (m_CachedMesh != nullptr)
        CalculateLocalAABB(local, *this, *m_CachedMesh);
    else
        local = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

bool MeshRenderer::FillMeshNode(RenderNode& node, PerThreadPageAllocator& allocator)
{
    MeshRenderingData* data = AllocateMeshRenderingData(allocator);
    if (data == nullptr)
        return false;
    data->Init(*m_CachedMesh, m_CachedAdditionalVertexStreams, GetInstanceID(), nullptr, nullptr);
    FillMeshNodeFields(node, *data);
    return true;
}

void MeshRenderer::FillMeshNode(RenderNode& node, MeshRenderingData& data, MeshReferenceBatch& references)
{
    data.Init(*m_CachedMesh, m_CachedAdditionalVertexStreams, GetInstanceID(), references);
    FillMeshNodeFields(node, data);
}

void MeshRenderer::FillMeshNodeFields(RenderNode& node, MeshRenderingData& data)
{
    const int staticBatchIndex = GetMeshStaticBatchIndex();
    node.meshID = m_CachedMesh->GetInternalMeshID();
    node.staticBatchIndex = (uint32_t)staticBatchIndex;
    node.rendererSpecificData = &data;
    node.batchingFlags = (m_BatchingDisabled || m_WindEnabled ? 0u : (uint32_t)kBatchingFlagMultiNode) |
                         (staticBatchIndex == 0 ? (uint32_t)kBatchingFlagNotStaticBatched : 0u);
    node.renderCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = &RenderMultipleMeshes;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
}

int MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    if (m_CachedMesh == nullptr)
        return -1;
    m_CachedMesh->CreateMeshIfNeeded();
    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    if (!FillMeshNode(node, *source.allocator))
    {
        ReleaseNodeReferences(node);
        return -1;
    }
    return index;
}

void RegisterClass_MeshRenderer()
{
    RegisterInitializeClassCallback(MeshRenderer::GetClassIDStatic(), &MeshRenderer::RegisterClass,
                                    &MeshRenderer::InitializeClass, nullptr, &MeshRenderer::CleanupClass);
}
