/*
 * Builds renderers for geometry submitted from code, keeps them in per-camera or scene-wide lists,
 * and turns a mesh one into a draw node. An add call takes a renderer from a lazily created memory
 * pool, fills in its matrix, bounds, material and layer, then hands it to a list that owns it
 * until cleared. Later AddAsRenderNode runs the base fill and replaces its material entries with a
 * single one for the chosen sub-mesh. The mesh-specific part of the node comes from a function
 * table that has to be installed first. Property sheets are reference counted and copied before a
 * write whenever someone else still holds them.
 */
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"

namespace
{
MemoryPool* gMeshIntermediateRendererPool = nullptr;
// Borrowed pointer to the installed table; while it is null, mesh renderers write no nodes.
const MeshNodeServices* gMeshNodeServices = nullptr;

enum { kIntermediatePoolChunkSize = 65536 };

void InitializeMeshIntermediateRendererPool(void*)
{
    MeshIntermediateRenderer::InitializePool();
}

void CleanupMeshIntermediateRendererPool(void*)
{
    MeshIntermediateRenderer::CleanupPool();
}

RegisterRuntimeInitializeAndCleanup gMeshIntermediateRendererPoolRegistration(&InitializeMeshIntermediateRendererPool,
                                                                              &CleanupMeshIntermediateRendererPool);
} // namespace

// Only the pointer is kept, so the table has to outlive its use here. Passing null makes
// AddAsRenderNode answer -1 from then on.
void SetMeshNodeServices(const MeshNodeServices* services)
{
    gMeshNodeServices = services;
}

const MeshNodeServices* GetMeshNodeServices()
{
    return gMeshNodeServices;
}

// ---- IntermediateRenderer ------------------------------------------------------------------------

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererTypeIntermediate), m_UserNode(this), m_Properties(nullptr), m_Layer(0)
{
}

// After CopyCustomPropertiesFrom both fields point at the same sheet with one reference each, so
// both releases are needed even when the pointers are equal.
IntermediateRenderer::~IntermediateRenderer()
{
    if (m_RendererData.customProperties != nullptr)
        m_RendererData.customProperties->Release(kMemShader);
    m_RendererData.customProperties = nullptr;
    if (m_Properties != nullptr)
        m_Properties->Release(kMemShader);
    m_Properties = nullptr;
}

// Derives the world bounds and the transform type from the matrix; a caller that already has them
// can use InitializePlaced directly.
void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material,
                                      int layer, ShadowCastingMode castShadows, bool receiveShadows)
{
    AABB worldBounds;
    TransformAABB(localBounds, matrix, worldBounds);
    InitializePlaced(matrix, ComputeTransformType(matrix, Vector3f::epsilon), localBounds, worldBounds, material, layer,
                     castShadows, receiveShadows);
}

// Takes the transform type and world bounds as given, without checking them against the matrix.
void IntermediateRenderer::InitializePlaced(const Matrix4x4f& matrix, int transformType, const AABB& localBounds,
                                            const AABB& worldBounds, PPtr<Material> material, int layer,
                                            ShadowCastingMode castShadows, bool receiveShadows)
{
    m_Material = material;
    // Layers run from 0 to 31; anything else falls back to 0, so both -1 and 32 become 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_RendererData.castShadows = (uint32_t)castShadows & 3u;
    m_RendererData.receiveShadows = receiveShadows ? 1 : 0;
    // Intermediate renderers never draw motion vectors.
    m_RendererData.skinnedMotionVectors = 0;
    m_RendererData.motionVectors = 0;
    TransformInfo& info = m_RendererData.transformInfo;
    info.worldMatrix = matrix;
    // The previous matrix equals the current one, so the record describes no movement.
    m_RendererData.prevWorldMatrix = matrix;
    info.transformType = transformType;
    info.localAABB = localBounds;
    info.worldAABB = worldBounds;
    RendererBecameVisible();
    // The record was filled in full above, so it is marked current and no refresh is due.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void IntermediateRenderer::AssignExternalCustomProperties(ShaderPropertySheet* sheet)
{
    // Assigning the held sheet again must stop here: releasing first could drop its last reference
    // before AddRef runs.
    if (sheet == m_RendererData.customProperties)
        return;
    if (m_RendererData.customProperties != nullptr)
        m_RendererData.customProperties->Release(kMemShader);
    m_RendererData.customProperties = sheet;
    if (sheet != nullptr)
        sheet->AddRef();
}

// Makes m_Properties exclusively ours before a write. With a count of 1 nobody else can see the
// change; with more, the other holders keep the old sheet and its values while this renderer moves
// on to a copy.
void IntermediateRenderer::UnshareProperties()
{
    if (m_Properties == nullptr || m_Properties->GetRefCount() == 1)
        return;
    ShaderPropertySheet* copy = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *m_Properties);
    m_Properties->Release(kMemShader);
    m_Properties = copy;
}

// Writes to the returned sheet may not reach drawing by themselves: drawing reads
// customProperties, which still points at the old sheet if unsharing made a copy.
// CopyCustomPropertiesFrom therefore assigns the sheet after writing it.
ShaderPropertySheet* IntermediateRenderer::GetWritableSharedProperties()
{
    UnshareProperties();
    if (m_Properties == nullptr)
        m_Properties = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    return m_Properties;
}

void IntermediateRenderer::CopyCustomPropertiesFrom(const ShaderPropertySheet& sheet)
{
    // Equal hashes count as equal contents, so repeated calls with the same values keep one sheet.
    // With different values, a sheet held by both fields has a count of at least 2, so it is
    // copied, the copy overwritten, and the assignment below drops the old one.
    if (m_Properties == nullptr || m_Properties->GetHash() != sheet.GetHash())
        GetWritableSharedProperties()->CopyFrom(sheet);
    AssignExternalCustomProperties(m_Properties);
}

// ---- MeshIntermediateRenderer --------------------------------------------------------------------

void MeshIntermediateRenderer::InitializePool()
{
    // Safe to call repeatedly: operator new calls it too, so allocation works even before the
    // startup callback has run.
    if (gMeshIntermediateRendererPool == nullptr)
        gMeshIntermediateRendererPool = OSTRA_NEW(MemoryPool, kMemRenderer)(
            false, "MeshIntermediateRenderer", (int)sizeof(MeshIntermediateRenderer), kIntermediatePoolChunkSize, kMemRenderer);
}

void MeshIntermediateRenderer::CleanupPool()
{
    OSTRA_DELETE(gMeshIntermediateRendererPool, kMemRenderer);
    // Cleared so that a later InitializePool builds a new pool and a late operator delete does not
    // touch the old one.
    gMeshIntermediateRendererPool = nullptr;
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which is why callers test for it.
void* MeshIntermediateRenderer::operator new(size_t size) noexcept
{
    InitializePool();
    return gMeshIntermediateRendererPool != nullptr ? gMeshIntermediateRendererPool->Allocate(size) : nullptr;
}

void MeshIntermediateRenderer::operator delete(void* memory)
{
    if (memory != nullptr && gMeshIntermediateRendererPool != nullptr)
        gMeshIntermediateRendererPool->Deallocate(memory);
}

MeshIntermediateRenderer::MeshIntermediateRenderer() : m_Mesh(nullptr), m_SubMeshIndex(0)
{
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // Unlinks from the mesh's user list, which would otherwise keep pointing at a destroyed
    // renderer.
    m_UserNode.RemoveFromList();
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Material> material, int layer, ShadowCastingMode castShadows,
                                          bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        mesh->GetIntermediateUsers().AddUser(m_UserNode);
        // An index outside the mesh selects sub-mesh 0: with two sub-meshes, 2 and -1 both become
        // 0. Without a mesh the index is stored unchecked.
        if (subMeshIndex < 0 || (size_t)subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::RenderSubMesh(int subMesh, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    // The properties have to be on the device before the draw call that uses them.
    if (m_RendererData.customProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesCopied(*m_RendererData.customProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subMesh, 0, nullptr);
}

int MeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    const MeshNodeServices* services = GetMeshNodeServices();
    // Leaves before anything is written or referenced, so there is nothing to give back.
    if (m_Mesh == nullptr || services == nullptr || services->fillMeshNode == nullptr)
        return -1;
    m_Mesh->CheckIfBuffersLost();
    // Either dirty flag triggers a rebuild, before the node is filled from the mesh.
    if ((m_Mesh->GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty)) != 0)
        m_Mesh->CreateMesh();

    const int index = FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    node.meshID = m_Mesh->GetInternalMeshID();

    // One material and one sub-mesh: the base flattening's references go back first.
    for (int i = 0; i < node.materialCount; ++i)
        if (node.materials[i].sharedMaterialData != nullptr)
            node.materials[i].sharedMaterialData->Release(kMemMaterial);
    PerThreadPageAllocator& allocator = *source.allocator;
    node.materials = static_cast<RenderNodeMaterial*>(allocator.AllocateAligned(sizeof(RenderNodeMaterial), alignof(RenderNodeMaterial)));
    node.subsetIndices = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t)));
    // Both arrays are needed. If either allocation failed the count is 0, so no reader walks a
    // missing array and no material reference is taken.
    node.materialCount = node.materials != nullptr && node.subsetIndices != nullptr ? 1 : 0;
    if (node.materialCount == 1)
    {
        RenderNodeMaterial& entry = node.materials[0];
        if (Material* material = GetMaterial(m_SubMeshIndex))
        {
            // The node holds this reference, just as it held the ones released above.
            entry.sharedMaterialData = material->AcquireSharedMaterialData();
            entry.customRenderQueue = material->GetCustomRenderQueue();
        }
        else
        {
            // Without a material the default one supplies the shared data, which stays null if
            // there is no default. The queue is then a fixed -1, not the default material's own
            // value.
            Material* defaultMaterial = Material::GetDefault();
            entry.sharedMaterialData = defaultMaterial != nullptr ? defaultMaterial->AcquireSharedMaterialData() : nullptr;
            entry.customRenderQueue = -1;
        }
        node.subsetIndices[0] = m_SubMeshIndex;
    }
    // On failure the node stays in the queue and its index is still returned, but with both
    // callbacks null.
    if (!services->fillMeshNode(queue, node, *m_Mesh, m_SubMeshIndex, allocator))
    {
        node.renderCallback = nullptr;
        node.renderMultipleCallback = nullptr;
    }
    node.batchingFlags = kBatchingFlagMultiNode | kBatchingFlagNotStaticBatched;
    return index;
}

// ---- IntermediateRenderers -----------------------------------------------------------------------

IntermediateRenderers::IntermediateRenderers() : m_SceneNodes(kMemRenderer), m_BoundingBoxes(kMemRenderer)
{
}

IntermediateRenderers::~IntermediateRenderers()
{
    Clear(0);
}

// Takes ownership; Clear deletes the renderer. Layer and world bounds are captured now, so the
// renderer must already be initialized, and later changes to it do not reach these arrays. Both
// arrays grow together: entry i of each describes the same renderer.
void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    m_SceneNodes.push_back(node);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_BoundingBoxes.push_back(bounds);
}

void IntermediateRenderers::Clear(unsigned keepCount)
{
    // Without this limit the resizes below would grow the arrays with uninitialized entries. With
    // 5 renderers, a count of 8 becomes 5 and deletes nothing, while 2 deletes entries 2, 3 and 4.
    if (keepCount > m_SceneNodes.size())
        keepCount = (unsigned)m_SceneNodes.size();
    // The virtual destructor also selects the derived class's operator delete, so mesh renderers
    // return to their pool.
    for (size_t i = keepCount; i < m_SceneNodes.size(); ++i)
        delete static_cast<IntermediateRenderer*>(m_SceneNodes[i].renderer);
    m_SceneNodes.resize_uninitialized(keepCount);
    m_BoundingBoxes.resize_uninitialized(keepCount);
}

// ---- adding --------------------------------------------------------------------------------------

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    // A renderer meant for one camera must not reach the others through the scene's list.
    if (camera != nullptr)
        camera->GetIntermediateRenderers().Add(renderer);
    else
        GetRendererScene().GetIntermediateRenderers().Add(renderer);
}

// Returns null when the pool gives no memory. Otherwise the list owns the result: the caller may
// adjust it but must not delete it, nor use it after the list is cleared.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                                      PPtr<Material> material, int layer, ShadowCastingMode castShadows,
                                                      bool receiveShadows, int subMeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    // Has to precede the add, which reads the layer and world bounds.
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material,
                                                      int layer, ShadowCastingMode castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    // A null mesh gets default bounds and is still added, but it writes no render node.
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB();
    return AddMeshIntermediateRenderer(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex,
                                       camera);
}
