/*
 * Connects a particle system to the render queue: it keeps the display settings, mesh references
 * and world bounds, and draws geometry already written into dynamic vertex buffer chunks. After
 * loading, the mesh references are packed into a cache whose entries are linked to their meshes,
 * and those links must be dropped before the renderer goes away. For each queued node,
 * AddAsRenderNode copies the geometry record and render mode into node data, and the render
 * callbacks read that copy and not the renderer. The callbacks draw mesh nodes one by one, then
 * merge neighbouring quad nodes into runs that share a chunk and a property sheet.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

namespace
{
// The pivot's node carries this meta flag in the type tree.
const TransferMetaFlags kPivotMetaFlag = (TransferMetaFlags)0x200000;

// The layout the quad vertices are drawn with.
DefaultMeshVertexFormat s_QuadFormat(kParticleQuadVertexMask);

// Looks the system up afresh on each call, so nothing here goes stale when components change; null
// if there is no game object or it has no system.
ParticleSystem* SystemOf(const Ostra::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

// The cast is unchecked: the node must be one that AddAsRenderNode filled, since it stores this
// type in rendererSpecificData.
const ParticleSystemNodeData* NodeData(const RenderNodeQueue& queue, unsigned nodeIndex)
{
    return static_cast<const ParticleSystemNodeData*>(queue.GetNode(nodeIndex).rendererSpecificData);
}

// InitializeClass registers this for the renderer's own class id, which is what makes the downcast
// of the receiver valid. The message's pointer is the mesh being deleted.
void RendererDidDeleteMesh(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnDidDeleteMesh(static_cast<const Mesh*>(data.GetPointer()));
}

// Draws one run of quad pieces of one chunk under one property sheet.
void DrawQuadRun(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels,
                 dynamic_array<DynamicVBO::DrawParams>& draws)
{
    if (draws.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    if (MeshVertexFormat* format = s_QuadFormat.GetVertexFormat())
    {
        VertexDeclaration* declaration = format->GetVertexDeclaration(device, channels.GetSourceMap());
        device.GetDynamicVBO().DrawChunk(handle, channels, s_QuadFormat.GetChannelMask(), declaration, draws.data(),
                                         (int)draws.size());
    }
    // Emptied even when no vertex format was found and nothing was drawn: the caller takes an
    // empty list as the sign to start a new run with a new chunk and sheet.
    draws.resize_uninitialized(0);
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererTypeParticleSystem, label, mode)
{
    // Has to precede Reset, which reads the cached mesh pointers to decide whether there are links
    // to drop; zeroing makes them null first.
    std::memset(&m_Data, 0, sizeof(m_Data));
    m_Geometry.vertexOffset = m_Geometry.indexOffset = m_Geometry.particleCount = 0;
    m_Geometry.modelMatrix.SetIdentity();
    m_Geometry.viewMatrix.SetIdentity();
    m_Geometry.worldToClipMatrix.SetIdentity();
    m_Geometry.cullingMask = 0;
    std::memset(&m_Geometry.meshData, 0, sizeof(m_Geometry.meshData));
    // Each node points back to this renderer, and must do so before UpdateCachedMesh hands it to a
    // mesh.
    for (MeshUserNode& node : m_MeshNodes)
        node.user = this;
    Reset();
    SetCastShadows(kShadowCastingOff);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    // Starts hidden; UpdateRenderer shows it once a particle system is found on the same game
    // object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID_ParticleSystemRenderer, kDidDeleteMesh, &RendererDidDeleteMesh, kClassID_Mesh);
}

// Drops the mesh links here because the destructor does nothing. The nodes are members of this
// object, so a mesh that kept one linked would refer to freed memory.
void ParticleSystemRenderer::MainThreadCleanup()
{
    for (int i = 0; i < 4; ++i)
    {
        if (m_MeshNodes[i].linked && m_Data.cachedMeshes[i] != nullptr)
            m_Data.cachedMeshes[i]->RemoveObjectUser(m_MeshNodes[i]);
        m_Data.cachedMeshes[i] = nullptr;
    }
    Super::MainThreadCleanup();
}

// Rebuilds the packed mesh cache, the triangle lists for strip meshes and the largest mesh extent
// from the serialized references. Usable meshes move to the front: references {A, null, B, null}
// give the cache {A, B, null, null}. Slot numbers in the cache therefore need not match those in
// m_Mesh. Call it again after the references change.
void ParticleSystemRenderer::UpdateCachedMesh()
{
    // Node i is linked exactly while cached slot i holds a mesh; every slot is filled again below.
    for (int i = 0; i < 4; ++i)
    {
        if (m_MeshNodes[i].linked && m_Data.cachedMeshes[i] != nullptr)
            m_Data.cachedMeshes[i]->RemoveObjectUser(m_MeshNodes[i]);
        m_Data.cachedMeshes[i] = nullptr;
    }
    m_Data.maxMeshExtent = 0.0f;
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        Mesh* mesh = m_Mesh[i];
        // Only meshes with exactly one sub-mesh are cached; the others are passed over without
        // leaving a gap.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        dynamic_array<uint16_t>& indices = m_MeshIndices[n];
        // Cleared first, so the list stays empty for a mesh that is not a strip and for a strip
        // that fails the checks below.
        indices.resize_uninitialized(0);
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // The strip's indices must lie inside the index buffer; otherwise nothing is drawn of it.
            const uint16_t* strip = mesh->GetSubMeshBuffer16(0);
            // Sizes are in bytes and indices take two: a 600-byte buffer with the sub-mesh
            // starting at byte 200 leaves room for 200 indices.
            const size_t available = strip != nullptr ? (mesh->GetSharedData().m_IndexBuffer.size() - subMesh.firstByte) / 2 : 0;
            if (strip != nullptr && subMesh.indexCount <= available)
            {
                const int triangles = CountTrianglesInStrip(strip, subMesh.indexCount);
                if (triangles > 0)
                {
                    // Sized for the counted triangles, three indices each, so 8 triangles give 24
                    // entries; then cut to the number Destripify returns.
                    indices.resize_uninitialized((size_t)triangles * 3);
                    indices.resize_uninitialized(Destripify(strip, subMesh.indexCount, indices.data(), indices.size()));
                }
            }
        }
        m_Data.cachedMeshes[n] = mesh;
        mesh->AddObjectUser(m_MeshNodes[n]);
        // The length of the half-size vector, which bounds the mesh's reach from its box centre in
        // any orientation: half sizes (1, 2, 2) give 3.
        m_Data.maxMeshExtent = std::max(m_Data.maxMeshExtent, Magnitude(mesh->GetBounds().GetExtent()));
        ++n;
    }
    // Unused slots lose their lists too, or indices of a mesh cached earlier would remain there.
    for (int i = n; i < 4; ++i)
        m_MeshIndices[i].resize_uninitialized(0);
}

// Forgets a mesh that is being deleted. There is no early exit, as the same mesh may fill several
// slots. The slots are not packed again, so a null can stand between two meshes until
// UpdateCachedMesh next runs.
void ParticleSystemRenderer::OnDidDeleteMesh(const Mesh* mesh)
{
    for (int i = 0; i < 4; ++i)
    {
        // The null test matters: without it a null argument would match the empty slots.
        if (mesh == nullptr || m_Data.cachedMeshes[i] != mesh)
            continue;
        if (m_MeshNodes[i].linked)
            m_Data.cachedMeshes[i]->RemoveObjectUser(m_MeshNodes[i]);
        m_Data.cachedMeshes[i] = nullptr;
    }
}

// Counts the references that resolve to a mesh, not the cache, so a mesh with two sub-meshes
// counts here although UpdateCachedMesh skips it.
int ParticleSystemRenderer::GetMeshCount() const
{
    int count = 0;
    for (const PPtr<Mesh>& reference : m_Mesh)
        count += (Mesh*)reference != nullptr ? 1 : 0;
    return count;
}

// Restores the defaults and lets go of the meshes. The constructor calls it too, after zeroing
// m_Data.
void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Data.renderMode = kParticleRenderBillboard;
    m_Data.sortMode = kParticleSortNone;
    m_Data.minParticleSize = 0.0f;
    m_Data.maxParticleSize = 0.5f;
    m_Data.cameraVelocityScale = 0.0f;
    m_Data.velocityScale = 0.0f;
    m_Data.lengthScale = 2.0f;
    m_Data.sortingFudge = 0.0f;
    m_Data.normalDirection = 1.0f;
    m_Data.renderAlignment = kParticleAlignView;
    m_Data.pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_Data.maxMeshExtent = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Unlink before clearing the slot, since the cached pointer is the way to the mesh that
        // holds the node.
        if (m_MeshNodes[i].linked && m_Data.cachedMeshes[i] != nullptr)
            m_Data.cachedMeshes[i]->RemoveObjectUser(m_MeshNodes[i]);
        m_Data.cachedMeshes[i] = nullptr;
        m_Mesh[i] = PPtr<Mesh>();
        m_MeshIndices[i].resize_uninitialized(0);
    }
    m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN sizes take the lower bounds.
    if (!(m_Data.minParticleSize >= 0.0f))
        m_Data.minParticleSize = 0.0f;
    // Compared with the minimum already corrected above, so the order counts: a minimum of 0.6
    // with a maximum of 0.5 ends as 0.6 for both.
    if (!(m_Data.maxParticleSize >= m_Data.minParticleSize))
        m_Data.maxParticleSize = m_Data.minParticleSize;
    if (!(m_Data.normalDirection >= 0.0f))
        m_Data.normalDirection = 0.0f;
    m_Data.normalDirection = std::min(m_Data.normalDirection, 1.0f);
}

// The mesh references have been read by now, while the cache is not serialized and has to be built
// from them.
void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

// Takes the system's new world bounds. They are stored before the manager state is updated, so
// that whatever reads them from then on gets the current box.
void ParticleSystemRenderer::Update(const AABB& worldBounds)
{
    m_Bounds = worldBounds;
    UpdateManagerState(true);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    // The stored world bounds carried into the transform's space.
    AABB local;
    // The result is a box along the local axes around the turned one, so it may be larger: a
    // square 2 wide seen at 45 degrees needs about 2.83.
    TransformAABB(m_Bounds, GetWorldToLocalMatrix(), local);
    m_RendererData.transformInfo.localAABB = local;
}

// Refreshes the matrix and the local box only when they are marked dirty; without a transform the
// previous type and matrix stay.
void ParticleSystemRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    if (IsTransformDirty())
    {
        if (Transform* transform = GetTransformPtr())
        {
            info.transformType = transform->GetTransformType();
            info.worldMatrix = transform->GetLocalToWorldMatrix();
        }
    }
    if (IsBoundsDirty())
        UpdateLocalAABB();
    // Taken straight from the stored bounds. Carrying the local box back to world space could only
    // enlarge it under rotation.
    info.worldAABB = m_Bounds;
}

// Without a system on the game object there is nothing to show, so the manager state is switched
// off, the reverse of what Update asks for.
void ParticleSystemRenderer::UpdateRenderer()
{
    if (SystemOf(*this) != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameInvisible();
}

// Adds this renderer to the queue and returns the node's index, or -1 when the node data cannot be
// allocated.
int ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    ParticleSystemNodeData* data = static_cast<ParticleSystemNodeData*>(
        source.allocator->AllocateAligned(sizeof(ParticleSystemNodeData), alignof(ParticleSystemNodeData)));
    // Checked before the queue is touched, so a failed allocation leaves no node without its data.
    if (data == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    node.sortingFudge = m_Data.sortingFudge;
    Camera* camera = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraPtr() : nullptr;
    if (camera != nullptr)
        data->cameraToWorld = camera->GetCameraToWorldMatrix();
    else
        data->cameraToWorld.SetIdentity();
    // Copied by value, so later changes to m_Geometry do not reach a node already queued.
    data->geometryChunk = m_Geometry.geometryChunk;
    data->vertexOffset = m_Geometry.vertexOffset;
    data->indexOffset = m_Geometry.indexOffset;
    data->particleCount = m_Geometry.particleCount;
    data->modelMatrix = m_Geometry.modelMatrix;
    data->meshData = m_Geometry.meshData;
    data->viewMatrix = m_Geometry.viewMatrix;
    data->worldToClipMatrix = m_Geometry.worldToClipMatrix;
    data->cullingMask = m_Geometry.cullingMask;
    data->renderMode = m_Data.renderMode;
    node.rendererSpecificData = data;
    node.renderCallback = &ParticleSystemRenderer_Render;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = &ParticleSystemRenderer_RenderMultiple;
    // No cleanup per node: the data belongs to the source's allocator.
    node.cleanupCallback = nullptr;
    node.batchingFlags = kBatchingFlagMultiNode;
    return index;
}

// Draws a single node as a batch of one, so both callbacks share one path.
void ParticleSystemRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int)
{
    const BatchInstanceData instance = {nodeIndex, 0};
    const RenderMultipleData batch = {&instance, 1, false, 0};
    ParticleSystemRenderer_RenderMultiple(queue, batch, channels);
}

void ParticleSystemRenderer_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& batch,
                                           const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Mesh nodes first, each with its own matrix, one chunk draw a sub-draw.
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const unsigned nodeIndex = batch.instances[i].nodeIndex;
        const ParticleSystemNodeData* data = NodeData(queue, nodeIndex);
        if (data == nullptr || data->renderMode != kParticleRenderMesh || data->particleCount == 0 ||
            data->meshData.subDrawCount == 0 || data->meshData.vertexDeclaration == nullptr ||
            !vbo.IsHandleValid(data->geometryChunk))
            continue;
        // Mesh vertices are placed by the node's own matrix, which is why these nodes cannot be
        // merged into runs as the quads are.
        device.SetWorldMatrix(data->modelMatrix);
        if (const ShaderPropertySheet* sheet = queue.GetNode(nodeIndex).rendererData.customProperties)
            device.SetShaderPropertiesShared(*sheet);
        const ParticleSystemTempMeshData& mesh = data->meshData;
        uint32_t vertexStart = 0, indexStart = 0;
        for (uint32_t j = 0; j < mesh.subDrawCount && j < kParticleMaxMeshSubDraws; ++j)
        {
            // The ends are running totals, so each sub-draw starts where the previous one ended.
            // With vertex ends 100, 180 and index ends 300, 540, the second draws 80 vertices from
            // vertex 100 and 240 indices from byte 600, at two bytes an index.
            const DynamicVBO::DrawParams params = {mesh.vertexStride, data->vertexOffset + mesh.vertexStride * vertexStart,
                                                   mesh.subDrawVertexEnd[j] - vertexStart,
                                                   data->indexOffset + 2 * indexStart, mesh.subDrawIndexEnd[j] - indexStart};
            if (params.indexCount != 0)
                vbo.DrawChunk(data->geometryChunk, channels, mesh.channelMask, mesh.vertexDeclaration, &params, 1);
            // Advanced even when the sub-draw was skipped for having no indices, or the next one
            // would start too early.
            vertexStart = mesh.subDrawVertexEnd[j];
            indexStart = mesh.subDrawIndexEnd[j];
        }
    }
    // Undoes the last mesh node's matrix; the quads are drawn with no further transform, whichever
    // node they come from.
    device.SetWorldMatrix(Matrix4x4f::identity);
    dynamic_array<DynamicVBO::DrawParams> draws(kMemTempAlloc);
    draws.reserve((size_t)batch.count * 2);
    DynamicVBOChunkHandle handle;
    const ShaderPropertySheet* sheet = nullptr;
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const unsigned nodeIndex = batch.instances[i].nodeIndex;
        const ParticleSystemNodeData* data = NodeData(queue, nodeIndex);
        // The comparison relies on the order of the enum: the modes drawn as quads must be
        // numbered below the mesh mode.
        if (data == nullptr || data->renderMode >= kParticleRenderMesh || data->particleCount == 0 ||
            !vbo.IsHandleValid(data->geometryChunk))
            continue;
        const ShaderPropertySheet* nodeSheet = queue.GetNode(nodeIndex).rendererData.customProperties;
        // A run ends where the property sheet changes (one call would draw every node with the last
        // sheet) or where a node's geometry lies in another camera's chunk.
        if (!draws.empty() && (nodeSheet != sheet || data->geometryChunk.id != handle.id))
            DrawQuadRun(handle, channels, draws);
        if (draws.empty())
        {
            // Reached for the first node and after each flush. The sheet is set only now, because
            // the previous run had to be drawn under its own.
            handle = data->geometryChunk;
            sheet = nodeSheet;
            if (sheet != nullptr)
                device.SetShaderPropertiesShared(*sheet);
        }
        // Splits a node that exceeds the quads of one draw. With a limit of M, 2M + 5 particles
        // give draws of M, M and 5 quads, the last with 20 vertices and 30 indices. Each piece
        // moves the vertex offset and starts at index 0, so the same quad indices serve them all.
        for (uint32_t first = 0; first < data->particleCount; first += kParticleMaxQuadsPerDraw)
        {
            const uint32_t quads = std::min<uint32_t>(data->particleCount - first, kParticleMaxQuadsPerDraw);
            const DynamicVBO::DrawParams params = {kParticleQuadVertexStride, data->vertexOffset + 4 * kParticleQuadVertexStride * first,
                                                   4 * quads, 0, 6 * quads};
            draws.push_back(params);
        }
    }
    // Draws the run still open when the loop ends; does nothing if no quad was collected.
    DrawQuadRun(handle, channels, draws);
}

// The strings are the stored names of the fields, so renaming one cuts it off from data saved
// earlier. The cached meshes, triangle lists and largest extent are left out because AwakeFromLoad
// rebuilds them.
template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data.renderMode, "m_RenderMode");
    transfer.Transfer(m_Data.sortMode, "m_SortMode");
    transfer.Transfer(m_Data.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_Data.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Data.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Data.velocityScale, "m_VelocityScale");
    transfer.Transfer(m_Data.lengthScale, "m_LengthScale");
    transfer.Transfer(m_Data.sortingFudge, "m_SortingFudge");
    transfer.Transfer(m_Data.normalDirection, "m_NormalDirection");
    transfer.Transfer(m_Data.renderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Data.pivot, "m_Pivot", kPivotMetaFlag);
    // The first mesh has no number in its name; the numbering begins with the second.
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

void RegisterClass_ParticleSystemRenderer()
{
    RegisterInitializeClassCallback(ParticleSystemRenderer::GetClassIDStatic(), &ParticleSystemRenderer::RegisterClass,
                                    &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}
