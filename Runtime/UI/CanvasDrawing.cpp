// Drawing the batches a canvas built: screen overlays straight through the device after the
// cameras, camera and world-space canvases as one-frame renderers of the cameras that show them.
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
namespace
{
// Depth-compare numbers of the device: always, less-or-equal.
const float kGUIZTestAlways = 8.0f;
const float kGUIZTestLessEqual = 4.0f;
const int kDefaultUIMaterialHideFlags = 61;

// Writes into the properties shared by later passes, where the value stays until the next call.
// This is why the overlay pass and the passes that emit for cameras all set their own mode before
// doing anything else.
void SetGUIZTestMode(float mode)
{
    static const ZazovoDor::KeptPropertyName kGUIZTestMode("ostra_GUIZTestMode");
    if (g_SharedPassContext != nullptr)
        g_SharedPassContext->properties.SetFloat(kGUIZTestMode, mode);
}

// ID 0 means no material. The class is tested before the cast because an ID can resolve to any
// kind of object.
Material* ResolveMaterial(int instanceID)
{
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(kClassID_Material) ? static_cast<Material*>(object) : nullptr;
}

// Held by instance ID: a material destroyed with the objects (a game's end) is made again.
Material* DefaultMaterial(int& instanceID, const char* shaderName, const char* materialName)
{
    if (Material* kept = ResolveMaterial(instanceID))
        return kept;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader(core::string(shaderName));
    if (shader == nullptr)
        shader = Shader::GetDefault();
    if (shader == nullptr)
        return nullptr;
    // The shader has to be parsed before a material is made from it.
    if (shader->NeedsParsing())
        shader->ParseAndPostLoad();
    Material* material = Material::CreateMaterial(*shader, kDefaultUIMaterialHideFlags, false);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    // The ID is stored only once a material exists, so a call that failed for want of a shader
    // tries again next time.
    instanceID = material->GetInstanceID();
    return material;
}

bool IsActiveAndEnabledCamera(const Camera& camera)
{
    return camera.IsActive() && camera.GetEnabled();
}
} // namespace

Material* GetDefaultUIMaterial()
{
    static int instanceID = 0;
    return DefaultMaterial(instanceID, "UI/Default", "Default UI Material");
}

Material* GetETC1SupportedCanvasMaterial()
{
    static int instanceID = 0;
    return DefaultMaterial(instanceID, "UI/DefaultETC1", "ETC1 Supported UI Material");
}

// ---- one canvas ----------------------------------------------------------------------------------

void Canvas::WaitOnBatchGeneration()
{
    // Two waits with different purposes: the first finishes the job that fills the batch lists,
    // the second makes the device wait for the vertex and index data. Zeroing the geometry fence
    // makes a repeated call cheap, and happens even without a device.
    SyncFence(m_Batches.fence);
    if (m_Batches.geometryJobFence != 0 && IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobFence);
    m_Batches.geometryJobFence = 0;
}

// Merges this canvas's bounds with those of the canvases nested in it, to any depth. The result is
// kept until the dirty flag is set again. The boxes are joined without a transform, so they must
// all be in the same root-canvas space.
MinMaxAABB Canvas::EncapsulateChildrenMeshBounds()
{
    if (m_CachedMeshBoundsDirty)
    {
        MinMaxAABB bounds = m_Batches.bounds;
        for (Canvas* nested : m_NestedCanvases)
            bounds.Encapsulate(nested->EncapsulateChildrenMeshBounds());
        m_CachedMeshBounds = bounds;
        m_CachedMeshBoundsDirty = false;
    }
    return m_CachedMeshBounds;
}

MinMaxAABB Canvas::GetRootCanvasMeshBounds()
{
    return GetOrderOverrideCanvas()->EncapsulateChildrenMeshBounds();
}

Matrix4x4f Canvas::GetRootLocalToWorldMatrix() const
{
    Transform* transform = GetRootCanvas()->GetTransform();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

// Packs layer and order into one unsigned key with the layer in the high half, so the order
// matters only between canvases of the same layer. Adding 32768 moves negative values below
// positive ones: layer -1 gives 0x7FFF, order 5 gives 0x8005, and the key is 0x7FFF8005. Values
// must fit -32768 to 32767, as the mask wraps others round: order 32768 would become 0 and sort
// lowest.
uint32_t Canvas::GetSortingKey() const
{
    const Canvas* order = GetOrderOverrideCanvas();
    const uint32_t layer = (uint32_t)((int)order->GetCachedSortingLayerValue() + 32768) & 0xFFFFu;
    const uint32_t sortingOrder = (uint32_t)(order->GetSortingOrder() + 32768) & 0xFFFFu;
    return layer << 16 | sortingOrder;
}

const Matrix4x4f& Canvas::GetProjectionMatrix()
{
    const Vector2f size = GetCanvasManager() != nullptr ? GetCanvasManager()->GetDisplaySize(GetTargetDisplay())
                                                        : GetScreenDisplaySize();
    Matrix4x4f ortho;
    // One unit is one pixel, with the origin at a corner: on a display 1920 wide, x = 960 lands in
    // the middle. Depths from -1000 to 1000 are kept.
    ortho.SetOrtho(0.0f, size.x, 0.0f, size.y, -1000.0f, 1000.0f);
    // The vertices are in root-canvas space: this maps them to screen pixels.
    m_ProjectionMatrix = ortho * GetRootLocalToWorldMatrix();
    return m_ProjectionMatrix;
}

// The projection already contains the root canvas's transform, so view and world must be identity,
// or the vertices would be moved twice.
void Canvas::SetupOverlayMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

// Draws the sub-batches of one batch, once per material pass. The pass loop is the outer one, so
// the pass is set up once for all of them: two passes over three sub-batches make six draws, the
// first three with pass 0.
void Canvas::DrawRawMesh(const Batch& batch, SharedGfxBuffer* vertexBuffer, SharedGfxBuffer* indexBuffer)
{
    Material* material = ResolveMaterial(batch.material);
    if (material == nullptr || g_SharedPassContext == nullptr)
        return;
    // Parsing comes before the pass count is read, because the count depends on the parsed shader.
    if (Shader* shader = material->GetShader())
        if (shader->NeedsParsing())
            shader->ParseAndPostLoad();
    GfxDevice& device = GetGfxDevice();
    // The batch's range is cut to the sub-batches that exist, so the loop below cannot read past
    // them.
    const uint32_t end = std::min<uint32_t>(batch.firstSubBatch + batch.subBatchCount, m_Batches.subBatchCount);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A null result means the pass cannot be drawn; the remaining passes are still tried.
        const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext, 0, false);
        if (channels == nullptr)
            continue;
        for (uint32_t s = batch.firstSubBatch; s < end; ++s)
        {
            if (vertexBuffer == nullptr || indexBuffer == nullptr || vertexBuffer->GetBuffer() == nullptr ||
                indexBuffer->GetBuffer() == nullptr)
                return;
            const SubBatch& sub = m_Batches.subBatches[s];
            if (sub.properties != nullptr)
                device.SetShaderPropertiesCopied(*sub.properties);
            const VertexStreamSource stream = {vertexBuffer->GetBuffer(), m_Batches.vertexStride};
            device.DrawBuffers(indexBuffer->GetBuffer(), &stream, 1, &sub.range, 1, m_Batches.vertexDeclaration, *channels);
        }
    }
}

// Draws in batch order, since overlapping elements rely on later ones covering earlier ones. A
// nested-canvas batch has no geometry of its own: it marks the point where the next nested canvas
// draws all of its batches.
void Canvas::RenderOverlays()
{
    WaitOnBatchGeneration();
    size_t nested = 0;
    // The matrices hold for every batch of this canvas: set again only after a nested canvas.
    bool matricesSet = false;
    for (size_t i = 0; i < m_Batches.batches.size(); ++i)
    {
        const Batch& batch = m_Batches.batches[i];
        if (batch.isNestedCanvas)
        {
            // Markers and nested canvases are paired by position, the first marker with the first
            // canvas. A marker beyond the end of the list draws nothing.
            if (nested < m_NestedCanvases.size())
                m_NestedCanvases[nested++]->RenderOverlays();
            matricesSet = false;
            continue;
        }
        if (!matricesSet)
            SetupOverlayMatrices();
        matricesSet = true;
        if (m_Batches.vertexBuffer != nullptr && m_Batches.indexBuffer != nullptr)
            DrawRawMesh(batch, m_Batches.vertexBuffer, m_Batches.indexBuffer);
    }
    // Without batches there are no markers to place the nested canvases, so they are drawn in list
    // order here.
    if (m_Batches.batches.empty())
        for (size_t n = 0; n < m_NestedCanvases.size(); ++n)
            m_NestedCanvases[n]->RenderOverlays();
}

// Walks the batches as RenderOverlays does, but hands them to the camera as renderers. drawOrder
// is passed by reference so that nested canvases continue the count: batch A, a nested canvas with
// batch B, then batch C get 1, 2 and 3.
void Canvas::EmitWorldGeometry(Camera& camera, uint16_t& drawOrder, bool explicitCamera)
{
    WaitOnBatchGeneration();
    // A camera the caller names explicitly is served even when it is inactive or disabled.
    if (!explicitCamera && !IsActiveAndEnabledCamera(camera))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const int layer = gameObject != nullptr ? (int)gameObject->GetLayer() : 0;
    const Matrix4x4f matrix = GetRootLocalToWorldMatrix();
    size_t nested = 0;
    for (size_t i = 0; i < m_Batches.batches.size(); ++i)
    {
        const Batch& batch = m_Batches.batches[i];
        if (batch.isNestedCanvas)
        {
            if (nested < m_NestedCanvases.size())
                m_NestedCanvases[nested++]->EmitWorldGeometry(camera, drawOrder, explicitCamera);
            continue;
        }
        ++drawOrder;
        DrawIntermediateRenderer(batch, matrix, layer, camera, drawOrder);
    }
    if (m_Batches.batches.empty())
        for (size_t n = 0; n < m_NestedCanvases.size(); ++n)
            m_NestedCanvases[n]->EmitWorldGeometry(camera, drawOrder, explicitCamera);
}

void Canvas::DrawIntermediateRenderer(const Batch& batch, const Matrix4x4f& matrix, int layer, Camera& camera,
                                      uint16_t drawOrder)
{
    // The box covers the whole order-override canvas with its nested canvases, not just this
    // batch. Batches of that canvas therefore share box and sorting key, and drawOrder is what
    // tells them apart. With invalid bounds nothing is emitted.
    const MinMaxAABB bounds = GetRootCanvasMeshBounds();
    if (!bounds.IsValid())
        return;
    const AABB box(bounds.GetCenter(), bounds.GetExtent());
    CanvasBatchIntermediateRenderer* renderer = AddCanvasIntermediateRenderer(
        &m_IntermediateUsers, m_Batches.vertexBuffer, m_Batches.vertexDeclaration, m_Batches.vertexStride,
        m_Batches.indexBuffer, matrix, drawOrder, box, PPtr<Material>(batch.material), layer, kShadowCastingOff, false,
        &camera);
    if (renderer == nullptr)
        return;
    renderer->SetSortingKey(GetSortingKey());
    const uint32_t end = std::min<uint32_t>(batch.firstSubBatch + batch.subBatchCount, m_Batches.subBatchCount);
    for (uint32_t s = batch.firstSubBatch; s < end; ++s)
        renderer->AddSubBatch(m_Batches.subBatches[s].range, m_Batches.subBatches[s].properties);
}

// ---- the manager's passes ------------------------------------------------------------------------

void CanvasManager::RenderOverlays(int display)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Vector2f size = GetDisplaySize(display);
    device.SetViewport(RectT<int>(0, 0, (int)size.x, (int)size.y));
    // The test keeps the divisions away from a zero size. The last two components are one plus the
    // size of a pixel: 1920 by 1080 gives about 1.00052 and 1.00093.
    if (size.x > 0.0f && size.y > 0.0f)
        device.GetBuiltinParamValues().SetVectorParam(
            kShaderVecScreenParams, Vector4f(size.x, size.y, 1.0f + 1.0f / size.x, 1.0f + 1.0f / size.y));
    SetGUIZTestMode(kGUIZTestAlways);
    // Nothing a canvas draws runs scripts, but the list is copied all the same: drawing must not
    // depend on the list staying put.
    dynamic_array<Canvas*> canvases(m_Canvases);
    for (Canvas* canvas : canvases)
        if (canvas->GetTargetDisplay() == display && canvas->GetRenderMode() == kRenderModeScreenOverlay)
            canvas->RenderOverlays();
}

// Emits the world-space canvases for the cameras of both lists, offscreen ones first, so a canvas
// gets separate renderers per camera. The draw order runs on across canvases and cameras.
void CanvasManager::EmitWorldGeometry()
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    RenderManager* renderManager = GetRenderManagerPtr();
    if (renderManager == nullptr)
        return;
    const RenderManager::CameraList offscreen = renderManager->GetOffscreenCameras();
    const RenderManager::CameraList onscreen = renderManager->GetOnscreenCameras();
    uint16_t drawOrder = 0;
    dynamic_array<Canvas*> canvases(m_Canvases);
    for (Canvas* canvas : canvases)
    {
        if (canvas->GetRenderMode() != kRenderModeWorldSpace)
            continue;
        // A reference whose camera no longer exists resolves to null and is skipped; inactive and
        // disabled cameras are turned away inside the canvas's own method.
        for (const RenderManager::CameraList* list : {&offscreen, &onscreen})
            for (const PPtr<Camera>& cameraRef : *list)
                if (Camera* camera = cameraRef)
                    canvas->EmitWorldGeometry(*camera, drawOrder, false);
    }
}

// Here a canvas goes to its own camera and no other; one without a camera emits nothing.
void CanvasManager::EmitScreenSpaceCamerasGeometry()
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t drawOrder = 0;
    dynamic_array<Canvas*> canvases(m_Canvases);
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == kRenderModeCamera)
            if (Camera* camera = canvas->GetCamera())
                canvas->EmitWorldGeometry(*camera, drawOrder, false);
}

// Serves a single camera on request: it gets the world-space canvases, plus those camera canvases
// that are assigned to it. Numbering starts again from 0 for this call.
void CanvasManager::EmitGeometryForCamera(Camera& camera)
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t drawOrder = 0;
    dynamic_array<Canvas*> canvases(m_Canvases);
    for (Canvas* canvas : canvases)
    {
        const int mode = canvas->GetRenderMode();
        if (mode == kRenderModeWorldSpace || (mode == kRenderModeCamera && canvas->GetCamera() == &camera))
            canvas->EmitWorldGeometry(camera, drawOrder, true);
    }
}

void CanvasManager::EmitDataForCamera(Camera& camera)
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->EmitGeometryForCamera(camera);
}
} // namespace UI
