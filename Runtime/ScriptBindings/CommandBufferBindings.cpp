// The command-buffer export: OstraEngine.Rendering.CommandBuffer over the recording side of
// RenderingCommandBuffer. The script object owns one reference to its native buffer through its
// pointer field; cameras and lights that were given the buffer hold references of their own. The
// rows only append commands: nothing is drawn while recording, and the objects named are resolved
// when the buffer runs.
#include <cstdint>

#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Compute/ComputeBuffer.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture.h"

using BindingsInternal::ToUTF8;
using GraphicsBindingSupport::ArrayData;
using GraphicsBindingSupport::ArrayLength;
using GraphicsBindingSupport::IsKnownPropertyName;

namespace
{
// Script calls enter through two parallel tables, one of names and one of functions, which
// registration hands over together. A typical row unwraps the script object to its native buffer,
// turns identifiers, property numbers and optional objects into native arguments, and appends one
// command. Input that cannot be recorded ends a row early in one of three ways: a missing mesh or
// renderer raises, a bad colour count or missing argument buffer is logged, and an unknown
// property number is dropped silently. InitBuffer has to run before any row that records, because
// it fills the pointer field the others read.
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> CommandBufferArg;
typedef ScriptingObjectWithIntPtrField<ShaderPropertySheet> CommandPropertyBlockArg;
typedef ScriptingObjectWithIntPtrField<ComputeBuffer> CommandComputeBufferArg;
// These four wrap engine objects instead of pointer fields. The rows read them with GetPtr and
// decide for themselves whether null is an error, as for a mesh, or is simply passed on, as for a
// material.
typedef ReadOnlyScriptingObjectOfType<Mesh> CommandMeshArg;
typedef ReadOnlyScriptingObjectOfType<Material> CommandMaterialArg;
typedef ReadOnlyScriptingObjectOfType<Texture> CommandTextureArg;
typedef ReadOnlyScriptingObjectOfType<Object> CommandObjectArg;

// The script's render-target identifier: three 32-bit fields and nothing else, so its layout is the
// same on every build.
struct ScriptRenderTargetIdentifier
{
    // Copied unchanged into RenderTextureParam, so the script's numbering and the native numbering
    // have to agree.
    int32_t type;
    // The targets built natively in these rows put -1 here, meaning that no name is involved.
    int32_t nameID;
    // 0 stands for no object. A real ID is looked up only when the buffer runs.
    int32_t instanceID;
};
// SetRenderTarget_Multiple steps through the script's array with this size: element 2 is read at
// byte 24. A field added on one side only would shift every element after the first.
static_assert(sizeof(ScriptRenderTargetIdentifier) == 12, "three 32-bit fields");

// The type the rows give a target they make themselves: neither built in nor a name, so it
// resolves as the texture object (or as none).
const int32_t kTextureTargetType = 16;
// The clear flags of the scripts' ClearRenderTarget: colour, then depth with stencil.
const unsigned kClearColorFlag = 1;
// 6 is 2 | 4, two separate bits, so clearing depth always clears stencil with it. Together with
// the colour bit the full set is 7.
const unsigned kClearDepthAndStencilFlags = 6;

// Turns a script identifier into the native parameter. A null pointer becomes the texture type
// with no name and instance 0, which resolves as none, so rows can pass optional identifiers here
// without testing them first.
RenderTextureParam CommandTargetParam(const ScriptRenderTargetIdentifier* identifier)
{
    if (identifier == nullptr)
        return RenderTextureParam(kTextureTargetType, -1, 0);
    return RenderTextureParam(identifier->type, identifier->nameID, identifier->instanceID);
}

// Wraps a number the script has already obtained, with no string lookup. Any number is accepted
// here, so each caller tests IsKnownPropertyName before calling.
ZazovoDor::FastPropertyName CommandPropertyName(int index)
{
    ZazovoDor::FastPropertyName name;
    name.index = index;
    return name;
}

// Each row except InitBuffer and ReleaseBuffer reaches the native buffer through this. Nothing
// here adds to the reference count, so the result is good only while the script object or another
// holder keeps the buffer.
RenderingCommandBuffer& CommandBufferOf(MonoObject* self)
{
    return CommandBufferArg(self).GetReference();
}

// Null comes back both for a missing block and for a block whose pointer field is empty, and
// either one means a draw without extra properties. The test comes first so that a null object
// never reaches the wrapper.
const ShaderPropertySheet* CommandSheetOf(MonoObject* block)
{
    return block != nullptr ? CommandPropertyBlockArg(block).GetPtr() : nullptr;
}

void CommandBuffer_CUSTOM_InitBuffer(MonoObject* self)
{
    // The memory label appears twice because the allocation and the constructor each take one. No
    // Retain follows: the count the buffer is created with is the one ReleaseBuffer gives up.
    CommandBufferArg(self).SetPtr(OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer));
}
// The field is cleared before the reference goes, so a second release (or the finalizer after
// Dispose) finds nothing; a camera or light that holds the buffer may drop the last reference
// later on its own thread.
void CommandBuffer_CUSTOM_ReleaseBuffer(MonoObject* self)
{
    if (self == nullptr)
        return;
    CommandBufferArg field(self);
    // The pointer has to be read before the field is cleared, or there would be nothing left to
    // release.
    RenderingCommandBuffer* buffer = field.GetPtr();
    field.SetPtr(nullptr);
    // Only the script's own reference goes. Deleting here would pull the buffer out from under a
    // camera or light that still holds it.
    if (buffer != nullptr)
        buffer->Release();
}
MonoString* CommandBuffer_Get_Custom_PropName(MonoObject* self)
{
    // Each read creates a new managed string, so scripts that compare the name every frame
    // allocate every frame.
    return scripting_string_new(CommandBufferOf(self).GetName());
}
void CommandBuffer_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // The converted UTF-8 string is a temporary that lives until the end of this statement.
    // SetName therefore has to copy the characters, not keep the pointer.
    buffer.SetName(ToUTF8(value).c_str());
}
int CommandBuffer_Get_Custom_PropSizeInBytes(MonoObject* self)
{
    return (int)CommandBufferOf(self).GetBufferSize();
}
void CommandBuffer_CUSTOM_Clear(MonoObject* self)
{
    // The pointer field is left alone, so the script goes on recording into the same native object
    // afterwards.
    CommandBufferOf(self).ClearCommands();
}
// The mesh is the one object this row insists on. Material and properties may be null and are
// passed on that way, while submesh and pass go through as the script gave them. The matrix
// arrives by address, as structs do in the INTERNAL_CALL rows.
void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawMesh(MonoObject* self, MonoObject* mesh, const Matrix4x4f* matrix,
                                                 MonoObject* material, int subMeshIndex, int shaderPass,
                                                 MonoObject* properties)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    Mesh* nativeMesh = CommandMeshArg(mesh).GetPtr();
    // Raising here tells the script at the faulty call. Once recorded, the mistake would show only
    // when the buffer runs, far from its cause.
    if (nativeMesh == nullptr)
        Scripting::RaiseNullException("mesh is null");
    buffer.AddDrawMesh(*matrix, nativeMesh, CommandMaterialArg(material).GetPtr(), subMeshIndex, shaderPass,
                       CommandSheetOf(properties));
}
// Only a renderer can be drawn: any other component counts as none.
void CommandBuffer_CUSTOM_DrawRenderer(MonoObject* self, MonoObject* renderer, MonoObject* material, int subMeshIndex,
                                       int shaderPass)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    Object* object = CommandObjectArg(renderer).GetPtr();
    // The argument is typed as plain Object, so the class test must come before the static_cast,
    // which does no checking itself. The null test must come first of all because IsDerivedFrom is
    // called on the object. A Transform passed here ends as null and raises the same exception as
    // a missing renderer.
    Renderer* nativeRenderer = object != nullptr && object->IsDerivedFrom(kClassID_Renderer) ? static_cast<Renderer*>(object) : nullptr;
    if (nativeRenderer == nullptr)
        Scripting::RaiseNullException("renderer is null");
    buffer.AddDrawRenderer(nativeRenderer, CommandMaterialArg(material).GetPtr(), subMeshIndex, shaderPass);
}
// Nothing here raises for a missing object: there is no mesh, and material and properties are both
// optional to this row. The vertex and instance counts are fixed at recording time, unlike those
// of the indirect form.
void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProcedural(MonoObject* self, const Matrix4x4f* matrix, MonoObject* material,
                                                       int shaderPass, int topology, int vertexCount, int instanceCount,
                                                       MonoObject* properties)
{
    // The topology is cast by number, so the script enum has to keep the same values as
    // GfxPrimitiveType.
    CommandBufferOf(self).AddDrawProcedural(*matrix, CommandMaterialArg(material).GetPtr(), shaderPass,
                                     (GfxPrimitiveType)topology, vertexCount, instanceCount, CommandSheetOf(properties));
}
// The counts come from a compute buffer when the command runs, which lets earlier GPU work decide
// how much is drawn. A missing argument buffer is logged and nothing is recorded, so the script
// carries on where DrawMesh would have raised.
void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProceduralIndirect(MonoObject* self, const Matrix4x4f* matrix,
                                                               MonoObject* material, int shaderPass, int topology,
                                                               MonoObject* bufferWithArgs, int argsOffset,
                                                               MonoObject* properties)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // A null script object and one whose native buffer is already gone both end as null and share
    // the error below.
    ComputeBuffer* args = bufferWithArgs != nullptr ? CommandComputeBufferArg(bufferWithArgs).GetPtr() : nullptr;
    if (args == nullptr)
    {
        DebugStringToFile("CommandBuffer.DrawProceduralIndirect with null buffer", 0, __FILE__, __LINE__,
                          kLogModeError);
        return;
    }
    // The command receives the buffer's ID, not its pointer, so recording does not keep the
    // script's ComputeBuffer alive. The script has to hold it until the command buffer has run.
    buffer.AddDrawProceduralIndirect(*matrix, CommandMaterialArg(material).GetPtr(), shaderPass,
                                     (GfxPrimitiveType)topology, args->GetBufferID(), argsOffset, CommandSheetOf(properties));
}
void CommandBuffer_CUSTOM_SetRenderTarget_Single(MonoObject* self, const ScriptRenderTargetIdentifier* target,
                                                 int mipLevel, int cubeFace, int depthSlice)
{
    // This overload takes one target and no separate depth target; the next row is the one that
    // names both.
    CommandBufferOf(self).AddSetRenderTarget(CommandTargetParam(target), mipLevel, (CubemapFace)cubeFace, depthSlice);
}
void CommandBuffer_CUSTOM_SetRenderTarget_ColDepth(MonoObject* self, const ScriptRenderTargetIdentifier* color,
                                                   const ScriptRenderTargetIdentifier* depth, int mipLevel,
                                                   int cubeFace, int depthSlice)
{
    // The overload used here takes a pointer to a table of colours, so the parameter needs a named
    // variable whose address can be passed. With a count of 1 that variable serves as the whole
    // table.
    const RenderTextureParam colorParam = CommandTargetParam(color);
    CommandBufferOf(self).AddSetRenderTarget(1, &colorParam, CommandTargetParam(depth), mipLevel, (CubemapFace)cubeFace, depthSlice);
}
// Binds several colour targets with one shared depth target. The script's array is converted into
// a fixed local table, so the recorder never reads the script's memory itself.
void CommandBuffer_CUSTOM_SetRenderTarget_Multiple(MonoObject* self, MonoArray* colors,
                                                   const ScriptRenderTargetIdentifier* depth)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    const size_t count = ArrayLength(colors);
    // This test protects the fixed table below: the copying loop writes count entries and would
    // run past the end with more than kMaxColors. An empty array is refused too, since a target
    // set needs at least one colour.
    if (count < 1 || count > (size_t)RenderCommandSetRenderTargetMulti::kMaxColors)
    {
        DebugStringToFile("Invalid color buffer count for SetRenderTarget", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    RenderTextureParam table[RenderCommandSetRenderTargetMulti::kMaxColors];
    // Every slot gets the value for none before the real ones go in. With two colours, slots 0 and
    // 1 are overwritten below and the rest stay none, so no leftover value can be taken for a
    // target.
    for (int i = 0; i < RenderCommandSetRenderTargetMulti::kMaxColors; ++i)
        table[i] = RenderTextureParam(kTextureTargetType, -1, 0);
    // The elements are structs stored inline in the managed array, so each address is the array's
    // data plus i times 12 bytes.
    for (size_t i = 0; i < count; ++i)
        table[i] = CommandTargetParam(static_cast<const ScriptRenderTargetIdentifier*>(
            scripting_array_element_ptr(colors, i, sizeof(ScriptRenderTargetIdentifier))));
    // The script passes no mip level, cube face or slice to this row, so fixed values fill those
    // places.
    buffer.AddSetRenderTarget((int)count, table, CommandTargetParam(depth), 0, (CubemapFace)-1, 0);
}
void CommandBuffer_CUSTOM_Blit_Texture(MonoObject* self, MonoObject* source, const ScriptRenderTargetIdentifier* destination,
                                       MonoObject* material, int pass)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    Texture* texture = CommandTextureArg(source).GetPtr();
    // The source is recorded by instance ID so that it is looked up when the buffer runs. A null
    // texture gives 0, the same parameter CommandTargetParam makes from a null identifier.
    const RenderTextureParam sourceParam(kTextureTargetType, -1, texture != nullptr ? texture->GetInstanceID() : 0);
    buffer.AddBlitRenderTarget(sourceParam, CommandTargetParam(destination), CommandMaterialArg(material).GetPtr(), pass);
}
void CommandBuffer_CUSTOM_Blit_Identifier(MonoObject* self, const ScriptRenderTargetIdentifier* source,
                                          const ScriptRenderTargetIdentifier* destination, MonoObject* material, int pass)
{
    // Both ends go through the identifier, so either can be a built-in or named target.
    // Blit_Texture allows that for the destination only. The material may be null in both rows.
    CommandBufferOf(self).AddBlitRenderTarget(CommandTargetParam(source), CommandTargetParam(destination), CommandMaterialArg(material).GetPtr(), pass);
}
// Depth bits to the depth-buffer format: none, 16-bit, or 24-bit with stencil.
int DepthFormatForBits(int depthBits)
{
    // 0 and negative values give 0 (none), 1 to 16 give 1, and anything above gives 2. A request
    // for 24 and one for 32 therefore end in the same format.
    if (depthBits <= 0)
        return 0;
    return depthBits <= 16 ? 1 : 2;
}
// A name that was never interned would later index the name table: such temporaries and globals
// are not recorded.
void CommandBuffer_CUSTOM_GetTemporaryRT(MonoObject* self, int nameID, int width, int height, int depthBits,
                                         int filterMode, int format, int readWrite, int antiAliasing)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    if (!IsKnownPropertyName(nameID))
        return;
    // The order changes on the way: the script lists depth bits, filter and format, while the
    // recorder takes format, depth format and filter. All are plain integers, so the compiler
    // would not notice a swap.
    buffer.AddGetTempRT(CommandPropertyName(nameID), width, height, format, DepthFormatForBits(depthBits), filterMode,
                        readWrite, antiAliasing);
}
void CommandBuffer_CUSTOM_ReleaseTemporaryRT(MonoObject* self, int nameID)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // The same test as in GetTemporaryRT, so a number unknown at both calls leaves neither a
    // request nor a release in the buffer.
    if (IsKnownPropertyName(nameID))
        buffer.AddReleaseTempRT(CommandPropertyName(nameID));
}
void CommandBuffer_CUSTOM_INTERNAL_CALL_ClearRenderTarget(MonoObject* self, MonoBoolean clearDepth, MonoBoolean clearColor,
                                                          const ColorRGBAf* color, float depth)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // Clearing both gives 1 | 6 = 7 and depth alone gives 6. With neither requested the flags stay
    // 0 and the command is still recorded.
    unsigned flags = 0;
    if (clearColor != 0)
        flags |= kClearColorFlag;
    if (clearDepth != 0)
        flags |= kClearDepthAndStencilFlags;
    // Colour and depth are passed whether or not their flags are set; the flags say which of the
    // values count.
    buffer.AddClearRenderTarget(flags, *color, depth, 0);
}
// The pattern for the whole SetGlobal family: resolve the buffer, test the property number,
// append. An unknown number leaves the buffer as it was and the script hears nothing.
void CommandBuffer_CUSTOM_SetGlobalFloat(MonoObject* self, int nameID, float value)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalFloat(CommandPropertyName(nameID), value);
}
void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalVector(MonoObject* self, int nameID, const Vector4f* value)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalVector(CommandPropertyName(nameID), *value);
}
void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalColor(MonoObject* self, int nameID, const ColorRGBAf* value)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // There is no separate colour command. The channels travel as a vector with r, g, b, a in x,
    // y, z, w, and no colour-space conversion happens here.
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalVector(CommandPropertyName(nameID), Vector4f(value->r, value->g, value->b, value->a));
}
void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(MonoObject* self, int nameID, const Matrix4x4f* value)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalMatrix(CommandPropertyName(nameID), *value);
}
void CommandBuffer_CUSTOM_SetGlobalFloatArrayInternal(MonoObject* self, int nameID, MonoArray* values)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // The count is in elements, not bytes: eight floats are passed as 8. The pointer leads into
    // the script's own array, which the script may change after this call, so the values have to
    // be taken while recording.
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalFloatArray(CommandPropertyName(nameID), ArrayData<float>(values), (int)ArrayLength(values));
}
void CommandBuffer_CUSTOM_SetGlobalVectorArrayInternal(MonoObject* self, int nameID, MonoArray* values)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // Here the count is in vectors, so an array of three is passed as 3, not 12. The array must
    // really hold four-float elements, because ArrayData only reinterprets its memory.
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalVectorArray(CommandPropertyName(nameID), ArrayData<Vector4f>(values), (int)ArrayLength(values));
}
void CommandBuffer_CUSTOM_SetGlobalMatrixArrayInternal(MonoObject* self, int nameID, MonoArray* values)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // Each element is a whole matrix of sixteen floats, so the script's matrix must share the
    // native memory layout.
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalMatrixArray(CommandPropertyName(nameID), ArrayData<Matrix4x4f>(values), (int)ArrayLength(values));
}
void CommandBuffer_CUSTOM_SetGlobalTexture_Impl(MonoObject* self, int nameID, const ScriptRenderTargetIdentifier* texture)
{
    RenderingCommandBuffer& buffer = CommandBufferOf(self);
    // The value is a render-target identifier, not a texture object, so a temporary target can be
    // bound by name before it exists. A null identifier binds none.
    if (IsKnownPropertyName(nameID))
        buffer.AddSetGlobalTexture(CommandPropertyName(nameID), CommandTargetParam(texture));
}
void CommandBuffer_CUSTOM_SetShadowSamplingMode_Impl(MonoObject* self, const ScriptRenderTargetIdentifier* shadowMap,
                                                     int mode)
{
    CommandBufferOf(self).AddSetShadowSamplingMode(CommandTargetParam(shadowMap), mode);
}
// The script supplies the callback as a bare native address, and only that address is recorded.
// The plugin holding it must still be loaded when the buffer runs.
void CommandBuffer_CUSTOM_IssuePluginEventInternal(MonoObject* self, void* callback, int eventID)
{
    CommandBufferOf(self).AddIssuePluginEvent(reinterpret_cast<RenderPluginEventCallback>(callback), eventID);
}

// Each name is paired with the function at the same position in the next table, so a row has to be
// added, moved or removed in both. The closing null marks the end for the registration code.
const char* const s_CommandBufferBindingNames[] = {
    "OstraEngine.Rendering.CommandBuffer::InitBuffer",
    "OstraEngine.Rendering.CommandBuffer::ReleaseBuffer",
    "OstraEngine.Rendering.CommandBuffer::get_name",
    "OstraEngine.Rendering.CommandBuffer::set_name",
    "OstraEngine.Rendering.CommandBuffer::get_sizeInBytes",
    "OstraEngine.Rendering.CommandBuffer::Clear",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawMesh",
    "OstraEngine.Rendering.CommandBuffer::DrawRenderer",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawProcedural",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_DrawProceduralIndirect",
    "OstraEngine.Rendering.CommandBuffer::SetRenderTarget_Single",
    "OstraEngine.Rendering.CommandBuffer::SetRenderTarget_ColDepth",
    "OstraEngine.Rendering.CommandBuffer::SetRenderTarget_Multiple",
    "OstraEngine.Rendering.CommandBuffer::Blit_Texture",
    "OstraEngine.Rendering.CommandBuffer::Blit_Identifier",
    "OstraEngine.Rendering.CommandBuffer::GetTemporaryRT",
    "OstraEngine.Rendering.CommandBuffer::ReleaseTemporaryRT",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_ClearRenderTarget",
    "OstraEngine.Rendering.CommandBuffer::SetGlobalFloat",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalVector",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalColor",
    "OstraEngine.Rendering.CommandBuffer::INTERNAL_CALL_SetGlobalMatrix",
    "OstraEngine.Rendering.CommandBuffer::SetGlobalFloatArrayInternal",
    "OstraEngine.Rendering.CommandBuffer::SetGlobalVectorArrayInternal",
    "OstraEngine.Rendering.CommandBuffer::SetGlobalMatrixArrayInternal",
    "OstraEngine.Rendering.CommandBuffer::SetGlobalTexture_Impl",
    "OstraEngine.Rendering.CommandBuffer::SetShadowSamplingMode_Impl",
    "OstraEngine.Rendering.CommandBuffer::IssuePluginEventInternal",
    nullptr,
};
// The casts let functions of different signatures share one table, and they also stop the compiler
// from checking them. Each signature has to match its script declaration by hand, down to
// MonoBoolean against int.
const void* const s_CommandBufferBindingFunctions[] = {
    (const void*)&CommandBuffer_CUSTOM_InitBuffer,
    (const void*)&CommandBuffer_CUSTOM_ReleaseBuffer,
    (const void*)&CommandBuffer_Get_Custom_PropName,
    (const void*)&CommandBuffer_Set_Custom_PropName,
    (const void*)&CommandBuffer_Get_Custom_PropSizeInBytes,
    (const void*)&CommandBuffer_CUSTOM_Clear,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_DrawMesh,
    (const void*)&CommandBuffer_CUSTOM_DrawRenderer,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProcedural,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProceduralIndirect,
    (const void*)&CommandBuffer_CUSTOM_SetRenderTarget_Single,
    (const void*)&CommandBuffer_CUSTOM_SetRenderTarget_ColDepth,
    (const void*)&CommandBuffer_CUSTOM_SetRenderTarget_Multiple,
    (const void*)&CommandBuffer_CUSTOM_Blit_Texture,
    (const void*)&CommandBuffer_CUSTOM_Blit_Identifier,
    (const void*)&CommandBuffer_CUSTOM_GetTemporaryRT,
    (const void*)&CommandBuffer_CUSTOM_ReleaseTemporaryRT,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_ClearRenderTarget,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalFloat,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalVector,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalColor,
    (const void*)&CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalMatrix,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalFloatArrayInternal,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalVectorArrayInternal,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalMatrixArrayInternal,
    (const void*)&CommandBuffer_CUSTOM_SetGlobalTexture_Impl,
    (const void*)&CommandBuffer_CUSTOM_SetShadowSamplingMode_Impl,
    (const void*)&CommandBuffer_CUSTOM_IssuePluginEventInternal,
    nullptr,
};
// Both tables hold pointers, so equal sizes mean equal row counts. This catches a row missing from
// one table, but not two rows in a different order.
static_assert(sizeof(s_CommandBufferBindingNames) == sizeof(s_CommandBufferBindingFunctions), "one handler per name");
} // namespace

// Has to run before a script first uses a command buffer, since the calls are bound by name.
void RegisterCommandBufferInternalCalls()
{
    RegisterBindingTable(s_CommandBufferBindingNames, s_CommandBufferBindingFunctions);
}
