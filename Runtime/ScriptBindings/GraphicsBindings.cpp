// The graphics export: the renderer and batching rows (RendererBindings.cpp), then
// OstraEngine.MaterialPropertyBlock, OstraEngine.RenderBufferHelper, OstraEngine.Graphics and
// OstraEngine.GL, then the QualitySettings and Screen rows the player installs, the lens-flare and
// projector rows, and the trail and line rows. The mesh and skinned-mesh renderer rows wait for
// those renderers, the render-settings, lightmap, probe and other small-component rows (after the
// screen) for their classes, and so do the Graphics and GL rows
// that need cameras, intermediate renderers, command buffers, image filters or vertex lights.
#include <cstring>

#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/Lighting/Lights/ForwardLights.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshScripting.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/MatrixStack.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Compute/ComputeBuffer.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

using GraphicsBindingSupport::ArrayData;
using GraphicsBindingSupport::ArrayLength;
using GraphicsBindingSupport::IsKnownPropertyName;

namespace
{
typedef ShaderPropertySheet::FastPropertyName SheetPropertyName;
typedef ScriptingObjectWithIntPtrField<ShaderPropertySheet> PropertyBlockArg;
typedef ScriptingObjectWithIntPtrField<ComputeBuffer> GraphicsComputeBufferArg;
typedef ReadOnlyScriptingObjectOfType<Texture> GraphicsTextureArg;
typedef ReadOnlyScriptingObjectOfType<RenderTexture> GraphicsRenderTextureArg;
typedef ReadOnlyScriptingObjectOfType<Material> GraphicsMaterialArg;
typedef ReadOnlyScriptingObjectOfType<Mesh> GraphicsMeshArg;

// The immediate buffer carries four texture-coordinate sets.
enum
{
    kImmediateTexCoordUnits = 4
};

const char* const* s_QualityAndScreenNames = nullptr;
const void* const* s_QualityAndScreenFunctions = nullptr;

SheetPropertyName SheetName(int index)
{
    SheetPropertyName name;
    name.index = index;
    return name;
}

// ---- OstraEngine.MaterialPropertyBlock

void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self)
{
    PropertyBlockArg(self).SetPtr(OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader));
}
// The field is cleared with the release, so a second release through the same object finds
// nothing to release and every later use raises "GetRef".
void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self)
{
    if (self == nullptr)
        return;
    PropertyBlockArg block(self);
    ShaderPropertySheet* sheet = block.GetPtr();
    if (sheet == nullptr)
        return;
    block.SetPtr(nullptr);
    sheet->Release(kMemShader);
}
MonoBoolean MaterialPropertyBlock_Get_Custom_PropIsEmpty(MonoObject* self)
{
    return PropertyBlockArg(self).GetReference().GetPropertyCount() == 0 ? 1 : 0;
}
void MaterialPropertyBlock_CUSTOM_SetFloat(MonoObject* self, int name, float value)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    if (IsKnownPropertyName(name))
        sheet.SetFloat(SheetName(name), value);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector(MonoObject* self, int name, const Vector4f* value)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    if (IsKnownPropertyName(name))
        sheet.SetVector(SheetName(name), *value);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, int name, const ColorRGBAf* value)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    if (IsKnownPropertyName(name))
        sheet.SetVector(SheetName(name), Vector4f(value->r, value->g, value->b, value->a),
                        ShaderPropertySheet::kSetFlagGammaValue);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, int name, const Matrix4x4f* value)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    if (IsKnownPropertyName(name))
        sheet.SetMatrix(SheetName(name), *value);
}
void MaterialPropertyBlock_CUSTOM_SetTexture(MonoObject* self, int name, MonoObject* texture)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    Texture* native = GraphicsTextureArg(texture).GetPtr();
    if (native == nullptr)
        Scripting::RaiseArgumentException("texture is null");
    if (!IsKnownPropertyName(name))
        return;
    ShaderTextureInfo info;
    GetMaterialTextureInfo(*native, info);
    sheet.SetTextureWithNoScaleAndOffset(SheetName(name), &info);
}
void MaterialPropertyBlock_CUSTOM_SetBuffer(MonoObject* self, int name, MonoObject* buffer)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    ComputeBuffer* native = GraphicsComputeBufferArg(buffer).GetPtr();
    if (IsKnownPropertyName(name))
        sheet.SetComputeBuffer(SheetName(name), native != nullptr ? native->GetBufferID() : ComputeBufferID());
}
float MaterialPropertyBlock_CUSTOM_GetFloat(MonoObject* self, int name)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    const int offset = IsKnownPropertyName(name) ? sheet.FindPropertyOffset(SheetName(name), ShaderPropertySheet::kShaderPropFloat) : -1;
    return offset >= 0 ? sheet.GetFloat(offset) : 0.0f;
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetVector(MonoObject* self, int name, Vector4f* value)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    const int offset = IsKnownPropertyName(name) ? sheet.FindPropertyOffset(SheetName(name), ShaderPropertySheet::kShaderPropVector) : -1;
    *value = offset >= 0 ? sheet.GetVector(offset) : Vector4f(0, 0, 0, 0);
}
void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetMatrix(MonoObject* self, int name, Matrix4x4f* value)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    const int offset = IsKnownPropertyName(name) ? sheet.FindPropertyOffset(SheetName(name), ShaderPropertySheet::kShaderPropMatrix) : -1;
    if (offset >= 0)
        *value = sheet.GetMatrix(offset);
    else
        value->SetIdentity();
}
MonoObject* MaterialPropertyBlock_CUSTOM_GetTexture(MonoObject* self, int name)
{
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    const int offset = IsKnownPropertyName(name) ? sheet.FindTextureOffset(SheetName(name)) : -1;
    if (offset < 0)
        return nullptr;
    const TextureID id = sheet.GetTexture(offset).texEnv.m_TextureID;
    return id.IsValid() ? Scripting::ScriptingWrapperFor(Texture::FindTextureByID(id)) : nullptr;
}
void SetBlockArray(MonoObject* self, int name, MonoArray* values, ShaderPropertySheet::PropertyType type, unsigned elementSize)
{
    if (values == nullptr)
        Scripting::RaiseArgumentNullException("values");
    if (ArrayLength(values) == 0)
        Scripting::RaiseArgumentException("Zero-sized array is not allowed.");
    ShaderPropertySheet& sheet = PropertyBlockArg(self).GetReference();
    if (IsKnownPropertyName(name))
        sheet.SetArrayProperty(SheetName(name), type, scripting_array_element_ptr(values, 0, elementSize), elementSize,
                               (unsigned)ArrayLength(values));
}
void MaterialPropertyBlock_CUSTOM_SetFloatArray(MonoObject* self, int name, MonoArray* values)
{
    SetBlockArray(self, name, values, ShaderPropertySheet::kShaderPropFloat, sizeof(float));
}
void MaterialPropertyBlock_CUSTOM_SetVectorArray(MonoObject* self, int name, MonoArray* values)
{
    SetBlockArray(self, name, values, ShaderPropertySheet::kShaderPropVector, sizeof(Vector4f));
}
void MaterialPropertyBlock_CUSTOM_SetMatrixArray(MonoObject* self, int name, MonoArray* values)
{
    SetBlockArray(self, name, values, ShaderPropertySheet::kShaderPropMatrix, sizeof(Matrix4x4f));
}
void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self)
{
    PropertyBlockArg(self).GetReference().Clear(true);
}

const char* const s_PropertyBlockBindingNames[] = {
    "OstraEngine.MaterialPropertyBlock::InitBlock",
    "OstraEngine.MaterialPropertyBlock::DestroyBlock",
    "OstraEngine.MaterialPropertyBlock::get_isEmpty",
    "OstraEngine.MaterialPropertyBlock::SetFloat",
    "OstraEngine.MaterialPropertyBlock::INTERNAL_CALL_SetVector",
    "OstraEngine.MaterialPropertyBlock::INTERNAL_CALL_SetColor",
    "OstraEngine.MaterialPropertyBlock::INTERNAL_CALL_SetMatrix",
    "OstraEngine.MaterialPropertyBlock::SetTexture",
    "OstraEngine.MaterialPropertyBlock::SetBuffer",
    "OstraEngine.MaterialPropertyBlock::GetFloat",
    "OstraEngine.MaterialPropertyBlock::INTERNAL_CALL_GetVector",
    "OstraEngine.MaterialPropertyBlock::INTERNAL_CALL_GetMatrix",
    "OstraEngine.MaterialPropertyBlock::GetTexture",
    "OstraEngine.MaterialPropertyBlock::SetFloatArray",
    "OstraEngine.MaterialPropertyBlock::SetVectorArray",
    "OstraEngine.MaterialPropertyBlock::SetMatrixArray",
    "OstraEngine.MaterialPropertyBlock::Clear",
    nullptr,
};
const void* const s_PropertyBlockBindingFunctions[] = {
    (const void*)&MaterialPropertyBlock_CUSTOM_InitBlock,
    (const void*)&MaterialPropertyBlock_CUSTOM_DestroyBlock,
    (const void*)&MaterialPropertyBlock_Get_Custom_PropIsEmpty,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetFloat,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetTexture,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetBuffer,
    (const void*)&MaterialPropertyBlock_CUSTOM_GetFloat,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetVector,
    (const void*)&MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetMatrix,
    (const void*)&MaterialPropertyBlock_CUSTOM_GetTexture,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetFloatArray,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetVectorArray,
    (const void*)&MaterialPropertyBlock_CUSTOM_SetMatrixArray,
    (const void*)&MaterialPropertyBlock_CUSTOM_Clear,
    nullptr,
};
static_assert(sizeof(s_PropertyBlockBindingNames) == sizeof(s_PropertyBlockBindingFunctions), "one handler per name");

// ---- OstraEngine.RenderBufferHelper: a surface a script holds may be null (an empty buffer).

// The buffer's render texture comes along: a surface it no longer owns (the texture was released)
// is handled as the empty buffer.
int RenderBufferHelper_CUSTOM_GetLoadAction(int instanceID, RenderSurfaceBase* surface)
{
    surface = GraphicsBindingSupport::LiveScriptRenderSurface(instanceID, surface);
    return surface != nullptr ? surface->loadAction : 0;
}
void RenderBufferHelper_CUSTOM_SetLoadAction(int instanceID, RenderSurfaceBase* surface, int action)
{
    surface = GraphicsBindingSupport::LiveScriptRenderSurface(instanceID, surface);
    if (surface != nullptr)
        surface->loadAction = (uint8_t)action;
}
int RenderBufferHelper_CUSTOM_GetStoreAction(int instanceID, RenderSurfaceBase* surface)
{
    surface = GraphicsBindingSupport::LiveScriptRenderSurface(instanceID, surface);
    return surface != nullptr ? surface->storeAction : 0;
}
void RenderBufferHelper_CUSTOM_SetStoreAction(int instanceID, RenderSurfaceBase* surface, int action)
{
    surface = GraphicsBindingSupport::LiveScriptRenderSurface(instanceID, surface);
    if (surface != nullptr)
        surface->storeAction = (uint8_t)action;
}
void RenderBufferHelper_CUSTOM_INTERNAL_CALL_GetNativeRenderBufferPtr(int instanceID, RenderSurfaceBase* surface, void** result)
{
    surface = GraphicsBindingSupport::LiveScriptRenderSurface(instanceID, surface);
    *result = surface != nullptr ? GetGfxDevice().GetNativeRenderSurfacePointer(surface) : nullptr;
}

// ---- OstraEngine.Graphics

// The pass the last Material.SetPass set up: null (with the error logged) when there is none.
const ChannelAssigns* ChannelsForDrawNow()
{
    ScriptingCurrentPass& current = GetScriptingCurrentPass();
    Shader* shader = current.shader;
    const ChannelAssigns* channels = shader != nullptr ? current.ChannelsIfValid() : nullptr;
    if (channels == nullptr)
        DebugStringToFile("DrawMesh requires material.SetPass before!", 0, __FILE__, __LINE__, kLogModeError);
    return channels;
}
// The draw-for-this-frame records as the engine assembly lays them out (plain values only).
struct DrawMeshTRArguments
{
    int32_t layer;
    int32_t subMeshIndex;
    Quaternionf rotation;
    Vector3f position;
    int32_t castShadows;
    int32_t receiveShadows;
    int32_t probeAnchorInstanceID;
    uint8_t useLightProbes;
};
struct DrawMeshMatrixArguments
{
    int32_t layer;
    int32_t subMeshIndex;
    Matrix4x4f matrix;
    int32_t castShadows;
    int32_t receiveShadows;
    int32_t probeAnchorInstanceID;
    uint8_t useLightProbes;
};
static_assert(sizeof(DrawMeshTRArguments) == 52, "the script record's size");
static_assert(sizeof(DrawMeshMatrixArguments) == 88, "the script record's size");

// Queues the mesh for the camera's next render (every camera's when none is given) until the
// frame ends.
void AddScriptMeshRenderer(const Matrix4x4f& matrix, int layer, int subMeshIndex, int castShadows, int receiveShadows,
                           int probeAnchor, uint8_t useLightProbes, MonoObject* properties, MonoObject* material,
                           MonoObject* mesh, MonoObject* camera)
{
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
        matrix, GraphicsMeshArg(mesh).GetPtr(), PPtr<Material>(Scripting::GetInstanceIDFor(material)), layer,
        (ShadowCastingMode)castShadows, receiveShadows != 0, subMeshIndex, ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr());
    if (renderer == nullptr)
        return;
    if (probeAnchor != 0)
    {
        renderer->SetProbeAnchor(PPtr<Transform>(probeAnchor));
        renderer->GetWritableRendererData().reflectionProbeUsage = 3;
    }
    if (useLightProbes != 0)
        renderer->GetWritableRendererData().lightProbeUsage = 1;
    if (ShaderPropertySheet* sheet = PropertyBlockArg(properties).GetPtr())
    {
        sheet->ComputeHash();
        renderer->CopyCustomPropertiesFrom(*sheet);
    }
}
void Graphics_CUSTOM_Internal_DrawMeshTR(const DrawMeshTRArguments* arguments, MonoObject* properties, MonoObject* material,
                                         MonoObject* mesh, MonoObject* camera)
{
    Matrix4x4f matrix;
    matrix.SetTR(arguments->position, arguments->rotation);
    AddScriptMeshRenderer(matrix, arguments->layer, arguments->subMeshIndex, arguments->castShadows, arguments->receiveShadows,
                          arguments->probeAnchorInstanceID, arguments->useLightProbes, properties, material, mesh, camera);
}
void Graphics_CUSTOM_Internal_DrawMeshMatrix(const DrawMeshMatrixArguments* arguments, MonoObject* properties,
                                             MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    AddScriptMeshRenderer(arguments->matrix, arguments->layer, arguments->subMeshIndex, arguments->castShadows,
                          arguments->receiveShadows, arguments->probeAnchorInstanceID, arguments->useLightProbes, properties,
                          material, mesh, camera);
}
// A mesh drawn now is in world space: while a camera renders it is seen through that camera's view,
// whatever view the script left on the device, and the script's view comes back afterwards.
class DrawNowCameraView
{
public:
    DrawNowCameraView() : m_Saved(GetGfxDevice().GetViewMatrix())
    {
        RenderManager* manager = GetRenderManagerPtr();
        if (const Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr)
            GetGfxDevice().SetViewMatrix(camera->GetWorldToCameraMatrix());
    }
    ~DrawNowCameraView() { GetGfxDevice().SetViewMatrix(m_Saved); }
    DrawNowCameraView(const DrawNowCameraView&) = delete;
    DrawNowCameraView& operator=(const DrawNowCameraView&) = delete;

private:
    const Matrix4x4f m_Saved;
};
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, const Vector3f* position,
                                                        const Quaternionf* rotation, int subMesh)
{
    const ChannelAssigns* channels = ChannelsForDrawNow();
    if (channels == nullptr)
        return;
    Mesh& native = GraphicsMeshArg(mesh).GetReference();
    DrawNowCameraView view;
    DrawUtil::DrawMesh(*channels, native, *position, *rotation, subMesh);
}
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f* matrix, int subMesh)
{
    const ChannelAssigns* channels = ChannelsForDrawNow();
    if (channels == nullptr)
        return;
    Mesh& native = GraphicsMeshArg(mesh).GetReference();
    DrawNowCameraView view;
    DrawUtil::DrawMesh(*channels, native, *matrix, subMesh);
}
void Graphics_CUSTOM_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawUtil::DrawProcedural((GfxPrimitiveType)topology, vertexCount, instanceCount);
}
void Graphics_CUSTOM_DrawProceduralIndirect(int topology, MonoObject* buffer, int argumentsOffset)
{
    ComputeBuffer* native = GraphicsComputeBufferArg(buffer).GetPtr();
    if (native == nullptr)
    {
        DebugStringToFile("Graphics.DrawProceduralIndirect with null buffer", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    DrawUtil::DrawProceduralIndirect((GfxPrimitiveType)topology, native->GetBufferID(), (unsigned)argumentsOffset);
}

// The draw-texture record holds references: its layout is the runtime's.
struct DrawTextureArgumentsLayout
{
    MonoClass* klass = nullptr;
    int screenRect = -1, texture = -1, sourceRect = -1, borders[4] = {-1, -1, -1, -1}, color = -1, material = -1;

    bool Resolve()
    {
        MonoClass* current = GraphicsBindingSupport::EngineClass("InternalDrawTextureArguments");
        if (current == nullptr)
            return false;
        if (current == klass)
            return true;
        using GraphicsBindingSupport::StructFieldOffset;
        screenRect = StructFieldOffset(current, "screenRect");
        texture = StructFieldOffset(current, "texture");
        sourceRect = StructFieldOffset(current, "sourceRect");
        const char* const borderNames[4] = {"leftBorder", "rightBorder", "topBorder", "bottomBorder"};
        for (int i = 0; i < 4; ++i)
            borders[i] = StructFieldOffset(current, borderNames[i]);
        color = StructFieldOffset(current, "color");
        material = StructFieldOffset(current, "mat");
        bool complete = screenRect >= 0 && texture >= 0 && sourceRect >= 0 && color >= 0 && material >= 0;
        for (int i = 0; i < 4; ++i)
            complete = complete && borders[i] >= 0;
        klass = complete ? current : nullptr;
        return complete;
    }
};
template<class T>
T ReadRecordField(const void* record, int offset)
{
    T value;
    memcpy(&value, static_cast<const char*>(record) + offset, sizeof(T));
    return value;
}
void Graphics_CUSTOM_DrawTexture(const void* arguments)
{
    static DrawTextureArgumentsLayout layout;
    if (arguments == nullptr || !layout.Resolve())
        return;
    const Rectf screenRect = ReadRecordField<Rectf>(arguments, layout.screenRect);
    const Rectf sourceRect = ReadRecordField<Rectf>(arguments, layout.sourceRect);
    Texture* texture = GraphicsTextureArg(ReadRecordField<MonoObject*>(arguments, layout.texture)).GetPtr();
    Material* material = GraphicsMaterialArg(ReadRecordField<MonoObject*>(arguments, layout.material)).GetPtr();
    DrawGUITexture(screenRect, texture, sourceRect, ReadRecordField<int32_t>(arguments, layout.borders[0]),
                   ReadRecordField<int32_t>(arguments, layout.borders[1]), ReadRecordField<int32_t>(arguments, layout.borders[2]),
                   ReadRecordField<int32_t>(arguments, layout.borders[3]), ReadRecordField<ColorRGBA32>(arguments, layout.color),
                   material);
}
// Runs the buffer now: prepared into a queue of its own with the shared pass context, executed and
// cleaned up. A disposed buffer raises a null reference.
void Graphics_CUSTOM_ExecuteCommandBuffer(MonoObject* buffer)
{
    RenderingCommandBuffer& commands = ScriptingObjectWithIntPtrField<RenderingCommandBuffer>(buffer).GetReference();
    ExecuteCommandBufferImmediately(commands, *g_SharedPassContext);
}
// A null source grabs the current target (the image filters' rule).
void Graphics_CUSTOM_Blit(MonoObject* source, MonoObject* destination)
{
    ImageFilters::Blit(*g_SharedPassContext, GraphicsTextureArg(source).GetPtr(), GraphicsRenderTextureArg(destination).GetPtr());
}
void Graphics_CUSTOM_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass,
                                           MonoBoolean setRenderTarget)
{
    Material* blitMaterial = GraphicsMaterialArg(material).GetPtr();
    if (blitMaterial == nullptr)
        Scripting::RaiseArgumentException("material is null");
    ImageFilters::Blit(*g_SharedPassContext, GraphicsTextureArg(source).GetPtr(), GraphicsRenderTextureArg(destination).GetPtr(),
                       blitMaterial, pass, setRenderTarget != 0, kCubeFaceUnknown, Vector2f(1, 1), Vector2f(0, 0));
}
void Graphics_CUSTOM_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                           MonoArray* offsets)
{
    Material* blitMaterial = GraphicsMaterialArg(material).GetPtr();
    if (blitMaterial == nullptr)
        Scripting::RaiseArgumentException("material is null");
    if (offsets == nullptr)
        Scripting::RaiseArgumentException("offsets is null");
    ImageFilters::BlitMultiTap(*g_SharedPassContext, GraphicsTextureArg(source).GetPtr(),
                               GraphicsRenderTextureArg(destination).GetPtr(), blitMaterial, (int)ArrayLength(offsets),
                               ArrayData<Vector2f>(offsets), kCubeFaceUnknown);
}
void Graphics_CUSTOM_CopyTexture_Full(MonoObject* source, MonoObject* destination)
{
    CopyTexture(GraphicsTextureArg(source).GetPtr(), GraphicsTextureArg(destination).GetPtr());
}
void Graphics_CUSTOM_CopyTexture_Slice(MonoObject* source, int sourceElement, int sourceMip, MonoObject* destination,
                                       int destinationElement, int destinationMip)
{
    CopyTexture(GraphicsTextureArg(source).GetPtr(), sourceElement, sourceMip, GraphicsTextureArg(destination).GetPtr(),
                destinationElement, destinationMip);
}
void Graphics_CUSTOM_CopyTexture_Region(MonoObject* source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                        int width, int height, MonoObject* destination, int destinationElement,
                                        int destinationMip, int destinationX, int destinationY)
{
    CopyTexture(GraphicsTextureArg(source).GetPtr(), sourceElement, sourceMip, sourceX, sourceY, width, height,
                GraphicsTextureArg(destination).GetPtr(), destinationElement, destinationMip, destinationX, destinationY);
}
void Graphics_CUSTOM_Internal_SetNullRT()
{
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0, 0);
}

// Render buffers arrive as script structs; the first eight colour buffers take part.
struct ScriptColorBuffers
{
    ScriptingRenderBuffer buffers[kMaxScriptRenderBuffers];
    int count = 0;      // as many as the script gave
    int usedCount = 0;  // at most eight
};
void ReadScriptColorBuffers(MonoArray* array, ScriptColorBuffers& out)
{
    out.count = (int)ArrayLength(array);
    out.usedCount = out.count < kMaxScriptRenderBuffers ? out.count : kMaxScriptRenderBuffers;
    for (int i = 0; i < out.usedCount; ++i)
        out.buffers[i] = GraphicsBindingSupport::ReadScriptRenderBufferElement(array, i);
}
void Graphics_CUSTOM_Internal_SetRTSimple(const void* color, const void* depth, int mip, int face, int depthSlice)
{
    const ScriptingRenderBuffer colorBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(color);
    const ScriptingRenderBuffer depthBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(depth);
    CheckRenderBuffersFromScript(1, &colorBuffer, depthBuffer);
    SetRenderTargetFromScript(1, &colorBuffer, depthBuffer, mip, (CubemapFace)face, depthSlice);
}
void Graphics_CUSTOM_Internal_SetMRTSimple(MonoArray* colors, const void* depth, int mip, int face, int depthSlice)
{
    ScriptColorBuffers colorBuffers;
    ReadScriptColorBuffers(colors, colorBuffers);
    const ScriptingRenderBuffer depthBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(depth);
    CheckRenderBuffersFromScript(colorBuffers.count, colorBuffers.buffers, depthBuffer);
    SetRenderTargetFromScript(colorBuffers.usedCount, colorBuffers.buffers, depthBuffer, mip, (CubemapFace)face,
                              depthSlice);
}
void Graphics_CUSTOM_Internal_SetMRTFullSetup(MonoArray* colors, const void* depth, int mip, int face, int depthSlice,
                                              MonoArray* colorLoadActions, MonoArray* colorStoreActions,
                                              int depthLoadAction, int depthStoreAction)
{
    ScriptColorBuffers colorBuffers;
    ReadScriptColorBuffers(colors, colorBuffers);
    const ScriptingRenderBuffer depthBuffer = GraphicsBindingSupport::ReadScriptRenderBuffer(depth);
    CheckRenderBuffersFromScript(colorBuffers.count, colorBuffers.buffers, depthBuffer);
    // Actions missing from a short array load and store nothing special (0).
    int loads[kMaxScriptRenderBuffers] = {}, stores[kMaxScriptRenderBuffers] = {};
    for (int i = 0; i < colorBuffers.usedCount; ++i)
    {
        if ((size_t)i < ArrayLength(colorLoadActions))
            loads[i] = ArrayData<int32_t>(colorLoadActions)[i];
        if ((size_t)i < ArrayLength(colorStoreActions))
            stores[i] = ArrayData<int32_t>(colorStoreActions)[i];
    }
    SetRenderTargetFromScript(colorBuffers.usedCount, colorBuffers.buffers, depthBuffer, mip, (CubemapFace)face,
                              depthSlice, loads, stores, depthLoadAction, depthStoreAction);
}
int ActiveRenderTextureInstanceID()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    return active != nullptr ? active->GetInstanceID() : 0;
}
void Graphics_CUSTOM_GetActiveColorBuffer(void* result)
{
    ScriptingRenderBuffer buffer;
    buffer.m_RenderTextureInstanceID = ActiveRenderTextureInstanceID();
    buffer.m_BufferPtr = GetGfxDevice().GetActiveRenderColorSurface(0).object;
    GraphicsBindingSupport::WriteScriptRenderBuffer(result, buffer);
}
void Graphics_CUSTOM_GetActiveDepthBuffer(void* result)
{
    ScriptingRenderBuffer buffer;
    buffer.m_RenderTextureInstanceID = ActiveRenderTextureInstanceID();
    buffer.m_BufferPtr = GetGfxDevice().GetActiveRenderDepthSurface().object;
    GraphicsBindingSupport::WriteScriptRenderBuffer(result, buffer);
}
void Graphics_CUSTOM_ClearRandomWriteTargets()
{
    GetGfxDevice().ClearRandomWriteTargets();
}
// Indices outside the device's random-write slots are ignored.
bool IsRandomWriteTargetIndex(int index)
{
    return index >= 0 && index < (int)ComputeGLES::kRandomWriteTargetCount;
}
void Graphics_CUSTOM_Internal_SetRandomWriteTargetRT(int index, MonoObject* texture)
{
    RenderTexture* native = GraphicsRenderTextureArg(texture).GetPtr();
    if (IsRandomWriteTargetIndex(index))
        GetGfxDevice().SetRandomWriteTargetTexture(index, native != nullptr ? native->GetTextureID() : TextureID());
}
void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int index, MonoObject* buffer, MonoBoolean preserveCounterValue)
{
    ComputeBuffer& native = GraphicsComputeBufferArg(buffer).GetReference();
    if (!IsRandomWriteTargetIndex(index))
        return;
    if (!preserveCounterValue)
        native.SetCounterValue(0);
    GetGfxDevice().SetRandomWriteTargetBuffer(index, native.GetBufferID());
}
// Null and destroyed elements stay in the list as empty places; the light setup passes over them.
void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    std::vector<Light*> list;
    const size_t count = ArrayLength(lights);
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
        list.push_back(ReadOnlyScriptingObjectOfType<Light>(Scripting::GetScriptingArrayObjectElementNoRefImpl(lights, i)).GetPtr());
    SetupVertexLights(list, *g_SharedPassContext);
}

// ---- OstraEngine.GL

// The view, world and projection matrices scripts push and pop, each at depth 1 with the identity.
MatrixStack s_GLViewStack;
MatrixStack s_GLWorldStack;
MatrixStack s_GLProjectionStack;

enum
{
    kGLClearColor = 1,
    kGLClearDepthAndStencil = 6
};

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}
void GL_CUSTOM_INTERNAL_CALL_Vertex(const Vector3f* vertex)
{
    GetGfxDevice().ImmediateVertex(vertex->x, vertex->y, vertex->z);
}
void GL_CUSTOM_INTERNAL_CALL_Color(const ColorRGBAf* color)
{
    GetGfxDevice().ImmediateColor(color->r, color->g, color->b, color->a);
}
void GL_CUSTOM_INTERNAL_CALL_TexCoord(const Vector3f* coordinates)
{
    GetGfxDevice().ImmediateTexCoordAll(coordinates->x, coordinates->y, coordinates->z);
}
void GL_CUSTOM_TexCoord2(float x, float y)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}
void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}
// Units the immediate buffer does not have are ignored.
void ImmediateTexCoordOnUnit(int unit, float x, float y, float z)
{
    if (unit >= 0 && unit < kImmediateTexCoordUnits)
        GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}
void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    ImmediateTexCoordOnUnit(unit, x, y, 0.0f);
}
void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z)
{
    ImmediateTexCoordOnUnit(unit, x, y, z);
}
void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* coordinates)
{
    ImmediateTexCoordOnUnit(unit, coordinates->x, coordinates->y, coordinates->z);
}
void GL_CUSTOM_BeginInternal(int mode)
{
    GfxPrimitiveType type;
    switch (mode)
    {
    case 4: type = kPrimitiveTriangles; break;
    case 5: type = kPrimitiveTriangleStrip; break;
    case 7: type = kPrimitiveQuads; break;
    case 1: type = kPrimitiveLines; break;
    default: Scripting::RaiseMonoException("Invalid mode for GL.Begin");
    }
    GetGfxDevice().ImmediateBegin(type, GetScriptingCurrentPass().ChannelsIfValid());
}
void GL_CUSTOM_End()
{
    GetGfxDevice().ImmediateEnd();
}
// A full-screen orthographic projection over (0, 0)-(1, 1), near -1 and far 100, with an identity
// view. The OpenGL ES device needs no half-texel offset.
void GL_CUSTOM_LoadOrtho()
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(ortho);
}
// A pixel projection over the rectangle (y upward, near -1, far 100) with an identity view.
// Pixel coordinates of the render manager's current camera; without one nothing changes.
void GL_CUSTOM_LoadPixelMatrix()
{
    RenderManager* manager = GetRenderManagerPtr();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return;
    LoadPixelMatrix(camera->GetCameraRect(true), GetGfxDevice(), true, false);
}
void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, false);
}
void GL_CUSTOM_INTERNAL_CALL_Viewport(const Rectf* rect)
{
    SetGLViewport(*rect);
}
void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(*matrix);
    device.UpdateViewProjectionMatrix();
}
void GL_CUSTOM_LoadIdentity()
{
    GetGfxDevice().SetViewMatrix(Matrix4x4f::identity);
}
void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f* result)
{
    *result = GetGfxDevice().GetWorldViewMatrix();
}
void GL_CUSTOM_INTERNAL_set_modelview(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetViewMatrix(*matrix);
}
void GL_CUSTOM_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetWorldMatrix(*matrix);
}
void GL_CUSTOM_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    s_GLViewStack.Push(device.GetViewMatrix());
    s_GLWorldStack.Push(device.GetWorldMatrix());
    s_GLProjectionStack.Push(device.GetProjectionMatrix());
}
void GL_CUSTOM_PopMatrix()
{
    GfxDevice& device = GetGfxDevice();
    s_GLWorldStack.Pop();
    s_GLViewStack.Pop();
    s_GLProjectionStack.Pop();
    device.SetProjectionMatrix(s_GLProjectionStack.GetMatrix());
    device.SetViewMatrix(s_GLViewStack.GetMatrix());
    device.SetWorldMatrix(s_GLWorldStack.GetMatrix());
}
void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, MonoBoolean renderIntoTexture,
                                                    Matrix4x4f* result)
{
    Matrix4x4f matrix = *projection;
    const bool openGLStyle = gfxcaps::UsesOpenGLClipConventions();
    GetUncheckedRealGfxDevice().CalculateDeviceProjectionMatrix(matrix, openGLStyle, renderIntoTexture != 0 && !openGLStyle);
    *result = matrix;
}
MonoBoolean GL_Get_Custom_PropWireframe()
{
    return GetGfxDevice().GetWireframe() ? 1 : 0;
}
void GL_Set_Custom_PropWireframe(MonoBoolean wireframe)
{
    GetGfxDevice().SetWireframe(wireframe != 0);
}
MonoBoolean GL_Get_Custom_PropSRGBWrite()
{
    return GetGfxDevice().GetSRGBWrite() ? 1 : 0;
}
void GL_Set_Custom_PropSRGBWrite(MonoBoolean enable)
{
    GetGfxDevice().SetSRGBWrite(enable != 0);
}
MonoBoolean GL_Get_Custom_PropInvertCulling()
{
    return GetGfxDevice().GetUserBackfaceMode() ? 1 : 0;
}
void GL_Set_Custom_PropInvertCulling(MonoBoolean invert)
{
    GetGfxDevice().SetUserBackfaceMode(invert != 0);
}
void GL_CUSTOM_SetRevertBackfacing(MonoBoolean revert)
{
    GetGfxDevice().SetUserBackfaceMode(revert != 0);
}
void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(MonoBoolean clearDepth, MonoBoolean clearColor, const ColorRGBAf* color,
                                            float depth)
{
    unsigned flags = 0;
    if (clearColor)
        flags |= kGLClearColor;
    if (clearDepth)
        flags |= kGLClearDepthAndStencil;
    const ColorRGBAf colour = color != nullptr ? *color : ColorRGBAf(0, 0, 0, 0);
    GraphicsHelper::Clear(flags, colour, depth, 0, *g_SharedPassContext);
}
void GL_CUSTOM_ClearWithSkybox(MonoBoolean clearDepth, MonoObject* camera)
{
    ClearWithSkybox(clearDepth != 0, ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr());
}
void GL_CUSTOM_Flush()
{
    GetGfxDevice().Flush();
}
void GL_CUSTOM_InvalidateState()
{
    GL_CUSTOM_PushMatrix();
    GetGfxDevice().InvalidateState();
    GL_CUSTOM_PopMatrix();
}
void GL_CUSTOM_IssuePluginEvent(int eventID)
{
    GetGfxDevice().InsertCustomMarker(eventID);
}
void GL_CUSTOM_IssuePluginEventInternal(void* callback, int eventID)
{
    GetGfxDevice().InsertCustomMarkerCallback(reinterpret_cast<void (*)(int)>(callback), eventID);
}
void GL_CUSTOM_RenderTargetBarrier()
{
    GetGfxDevice().RenderTargetBarrier();
}

const char* const s_DrawingBindingNames[] = {
    "OstraEngine.RenderBufferHelper::GetLoadAction",
    "OstraEngine.RenderBufferHelper::SetLoadAction",
    "OstraEngine.RenderBufferHelper::GetStoreAction",
    "OstraEngine.RenderBufferHelper::SetStoreAction",
    "OstraEngine.RenderBufferHelper::INTERNAL_CALL_GetNativeRenderBufferPtr",
    "OstraEngine.Graphics::Internal_DrawMeshTR",
    "OstraEngine.Graphics::Internal_DrawMeshMatrix",
    "OstraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
    "OstraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
    "OstraEngine.Graphics::DrawProcedural",
    "OstraEngine.Graphics::DrawProceduralIndirect",
    "OstraEngine.Graphics::DrawTexture",
    "OstraEngine.Graphics::ExecuteCommandBuffer",
    "OstraEngine.Graphics::Blit",
    "OstraEngine.Graphics::Internal_BlitMaterial",
    "OstraEngine.Graphics::Internal_BlitMultiTap",
    "OstraEngine.Graphics::CopyTexture_Full",
    "OstraEngine.Graphics::CopyTexture_Slice",
    "OstraEngine.Graphics::CopyTexture_Region",
    "OstraEngine.Graphics::Internal_SetNullRT",
    "OstraEngine.Graphics::Internal_SetRTSimple",
    "OstraEngine.Graphics::Internal_SetMRTSimple",
    "OstraEngine.Graphics::Internal_SetMRTFullSetup",
    "OstraEngine.Graphics::GetActiveColorBuffer",
    "OstraEngine.Graphics::GetActiveDepthBuffer",
    "OstraEngine.Graphics::ClearRandomWriteTargets",
    "OstraEngine.Graphics::Internal_SetRandomWriteTargetRT",
    "OstraEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
    "OstraEngine.Graphics::SetupVertexLights",
    "OstraEngine.GL::Vertex3",
    "OstraEngine.GL::INTERNAL_CALL_Vertex",
    "OstraEngine.GL::INTERNAL_CALL_Color",
    "OstraEngine.GL::INTERNAL_CALL_TexCoord",
    "OstraEngine.GL::TexCoord2",
    "OstraEngine.GL::TexCoord3",
    "OstraEngine.GL::MultiTexCoord2",
    "OstraEngine.GL::MultiTexCoord3",
    "OstraEngine.GL::INTERNAL_CALL_MultiTexCoord",
    "OstraEngine.GL::BeginInternal",
    "OstraEngine.GL::End",
    "OstraEngine.GL::LoadOrtho",
    "OstraEngine.GL::LoadPixelMatrix",
    "OstraEngine.GL::LoadPixelMatrixArgs",
    "OstraEngine.GL::INTERNAL_CALL_Viewport",
    "OstraEngine.GL::INTERNAL_CALL_LoadProjectionMatrix",
    "OstraEngine.GL::LoadIdentity",
    "OstraEngine.GL::INTERNAL_get_modelview",
    "OstraEngine.GL::INTERNAL_set_modelview",
    "OstraEngine.GL::INTERNAL_CALL_MultMatrix",
    "OstraEngine.GL::PushMatrix",
    "OstraEngine.GL::PopMatrix",
    "OstraEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix",
    "OstraEngine.GL::get_wireframe",
    "OstraEngine.GL::set_wireframe",
    "OstraEngine.GL::get_sRGBWrite",
    "OstraEngine.GL::set_sRGBWrite",
    "OstraEngine.GL::get_invertCulling",
    "OstraEngine.GL::set_invertCulling",
    "OstraEngine.GL::SetRevertBackfacing",
    "OstraEngine.GL::INTERNAL_CALL_Internal_Clear",
    "OstraEngine.GL::ClearWithSkybox",
    "OstraEngine.GL::Flush",
    "OstraEngine.GL::InvalidateState",
    "OstraEngine.GL::IssuePluginEvent",
    "OstraEngine.GL::IssuePluginEventInternal",
    "OstraEngine.GL::RenderTargetBarrier",
    nullptr,
};
const void* const s_DrawingBindingFunctions[] = {
    (const void*)&RenderBufferHelper_CUSTOM_GetLoadAction,
    (const void*)&RenderBufferHelper_CUSTOM_SetLoadAction,
    (const void*)&RenderBufferHelper_CUSTOM_GetStoreAction,
    (const void*)&RenderBufferHelper_CUSTOM_SetStoreAction,
    (const void*)&RenderBufferHelper_CUSTOM_INTERNAL_CALL_GetNativeRenderBufferPtr,
    (const void*)&Graphics_CUSTOM_Internal_DrawMeshTR,
    (const void*)&Graphics_CUSTOM_Internal_DrawMeshMatrix,
    (const void*)&Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1,
    (const void*)&Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2,
    (const void*)&Graphics_CUSTOM_DrawProcedural,
    (const void*)&Graphics_CUSTOM_DrawProceduralIndirect,
    (const void*)&Graphics_CUSTOM_DrawTexture,
    (const void*)&Graphics_CUSTOM_ExecuteCommandBuffer,
    (const void*)&Graphics_CUSTOM_Blit,
    (const void*)&Graphics_CUSTOM_Internal_BlitMaterial,
    (const void*)&Graphics_CUSTOM_Internal_BlitMultiTap,
    (const void*)&Graphics_CUSTOM_CopyTexture_Full,
    (const void*)&Graphics_CUSTOM_CopyTexture_Slice,
    (const void*)&Graphics_CUSTOM_CopyTexture_Region,
    (const void*)&Graphics_CUSTOM_Internal_SetNullRT,
    (const void*)&Graphics_CUSTOM_Internal_SetRTSimple,
    (const void*)&Graphics_CUSTOM_Internal_SetMRTSimple,
    (const void*)&Graphics_CUSTOM_Internal_SetMRTFullSetup,
    (const void*)&Graphics_CUSTOM_GetActiveColorBuffer,
    (const void*)&Graphics_CUSTOM_GetActiveDepthBuffer,
    (const void*)&Graphics_CUSTOM_ClearRandomWriteTargets,
    (const void*)&Graphics_CUSTOM_Internal_SetRandomWriteTargetRT,
    (const void*)&Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer,
    (const void*)&Graphics_CUSTOM_SetupVertexLights,
    (const void*)&GL_CUSTOM_Vertex3,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Vertex,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Color,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_TexCoord,
    (const void*)&GL_CUSTOM_TexCoord2,
    (const void*)&GL_CUSTOM_TexCoord3,
    (const void*)&GL_CUSTOM_MultiTexCoord2,
    (const void*)&GL_CUSTOM_MultiTexCoord3,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_MultiTexCoord,
    (const void*)&GL_CUSTOM_BeginInternal,
    (const void*)&GL_CUSTOM_End,
    (const void*)&GL_CUSTOM_LoadOrtho,
    (const void*)&GL_CUSTOM_LoadPixelMatrix,
    (const void*)&GL_CUSTOM_LoadPixelMatrixArgs,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Viewport,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix,
    (const void*)&GL_CUSTOM_LoadIdentity,
    (const void*)&GL_CUSTOM_INTERNAL_get_modelview,
    (const void*)&GL_CUSTOM_INTERNAL_set_modelview,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_MultMatrix,
    (const void*)&GL_CUSTOM_PushMatrix,
    (const void*)&GL_CUSTOM_PopMatrix,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix,
    (const void*)&GL_Get_Custom_PropWireframe,
    (const void*)&GL_Set_Custom_PropWireframe,
    (const void*)&GL_Get_Custom_PropSRGBWrite,
    (const void*)&GL_Set_Custom_PropSRGBWrite,
    (const void*)&GL_Get_Custom_PropInvertCulling,
    (const void*)&GL_Set_Custom_PropInvertCulling,
    (const void*)&GL_CUSTOM_SetRevertBackfacing,
    (const void*)&GL_CUSTOM_INTERNAL_CALL_Internal_Clear,
    (const void*)&GL_CUSTOM_ClearWithSkybox,
    (const void*)&GL_CUSTOM_Flush,
    (const void*)&GL_CUSTOM_InvalidateState,
    (const void*)&GL_CUSTOM_IssuePluginEvent,
    (const void*)&GL_CUSTOM_IssuePluginEventInternal,
    (const void*)&GL_CUSTOM_RenderTargetBarrier,
    nullptr,
};
static_assert(sizeof(s_DrawingBindingNames) == sizeof(s_DrawingBindingFunctions), "one handler per name");
} // namespace

void SetQualityAndScreenBindingTable(const char* const* names, const void* const* functions)
{
    s_QualityAndScreenNames = names;
    s_QualityAndScreenFunctions = functions;
}

void RegisterGraphicsInternalCalls()
{
    RegisterRendererInternalCalls();
    RegisterBindingTable(s_PropertyBlockBindingNames, s_PropertyBlockBindingFunctions);
    RegisterBindingTable(s_DrawingBindingNames, s_DrawingBindingFunctions);
    if (s_QualityAndScreenNames != nullptr && s_QualityAndScreenFunctions != nullptr)
        RegisterBindingTable(s_QualityAndScreenNames, s_QualityAndScreenFunctions);
    RegisterSceneSettingsInternalCalls();
    RegisterFlareAndProjectorInternalCalls();
    RegisterSkyboxInternalCalls();
    RegisterLineInternalCalls();
    RegisterBakedLightingInternalCalls();
}
