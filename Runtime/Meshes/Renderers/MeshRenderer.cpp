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

template<bool kJob>
void PrepareMeshRenderers(RenderNodeQueuePrepareThreadContext& context)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    while (context.currentIndex < (uint32_t)context.visibleList.size)
    {
        const SceneNode& sceneNode = context.cullData.nodes[context.visibleList.indices[context.currentIndex]];
        BaseRenderer* base = sceneNode.renderer;
        if (base == nullptr || base->GetRendererType() != kRendererTypeMesh)
            break;
        MeshRenderer* renderer = AsMeshRenderer(base);
        const bool shadowCastersOnly = (shared.flags & kExtractShadowCastersOnly) != 0;
        if (shadowCastersOnly && base->GetRendererData().castShadows == kShadowCastingOff)
        {
            ++context.currentIndex;
            continue;
        }
        if (renderer == nullptr)
        {
            if (kJob)
                QueuePrepareNodeToMainThread(context);
            else
            {
                DeprecatedSourceData source;
                source.renderer = base;
                source.lodFade = LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode);
                source.nodeIndex = context.outputIndex;
                source.allocator = &context.allocator;
                const int written = base->AddAsRenderNode(*shared.queue, source);
                if (written != -1)
                    context.outputIndex = written + 1;
            }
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
        if (kJob)
        {
            const bool upload = NeedsUpload(mesh) | NeedsUpload(additional);
            if (upload || renderer->IsTransformDirty() || renderer->IsBoundsDirty())
            {
                QueuePrepareNodeToMainThread(context);
                ++context.currentIndex;
                continue;
            }
        }
        else
        {
            mesh->CreateMeshIfNeeded();
            if (additional != nullptr)
                additional->CreateMeshIfNeeded();
        }

        RenderNode& node = context.outputNodes[context.outputIndex];
        const TransformInfo& info = renderer->GetTransformInfo();
        BaseRenderer::FlattenCommonData(*renderer, info, LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode), node);
        if ((shared.flags & kExtractProbeData) != 0)
            BaseRenderer::FlattenProbeData(*renderer, info, shared.lightProbeContext, node);
        else
            BaseRenderer::ClearProbes(node);
        if (!BaseRenderer::FlattenSharedMaterialData<kJob>(*renderer, context.allocator, node))
        {
            // Only a job gets here: its materials need the main thread, which redoes the whole node.
            ReleaseNodeReferences(node);
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        if (!renderer->FillMeshNode(node, context.allocator))
        {
            ReleaseNodeReferences(node);
            if (kJob)
                QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        ++context.outputIndex;
        ++context.currentIndex;
    }
}
} // namespace

void MeshRenderer_PrepareRenderNodesMainThread(RenderNodeQueuePrepareThreadContext& context)
{
    PrepareMeshRenderers<false>(context);
}

void MeshRenderer_PrepareRenderNodes(RenderNodeQueuePrepareThreadContext& context)
{
    PrepareMeshRenderers<true>(context);
}

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeMesh, label, mode), m_CachedMesh(nullptr), m_CachedAdditionalVertexStreams(nullptr),
      m_BatchingDisabled(false)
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
    SetMeshFilterRendererFunctions(&kFilterFunctions);
    SetMeshNodeServices(&kIntermediateMeshNodeServices);
}

void MeshRenderer::CleanupClass()
{
    RegisterPrepareRenderNodesCallback(kRendererTypeMesh, nullptr, nullptr, nullptr, nullptr);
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
    const int staticBatchIndex = GetMeshStaticBatchIndex();
    node.meshID = m_CachedMesh->GetInternalMeshID();
    node.staticBatchIndex = (uint32_t)staticBatchIndex;
    node.rendererSpecificData = data;
    node.batchingFlags = (m_BatchingDisabled ? 0u : (uint32_t)kBatchingFlagMultiNode) |
                         (staticBatchIndex == 0 ? (uint32_t)kBatchingFlagNotStaticBatched : 0u);
    node.renderCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = &RenderMultipleMeshes;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return true;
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
