// The compute export: OstraEngine.ComputeShader's kernels, parameters and dispatches and
// OstraEngine.ComputeBuffer's native buffer. Parameter names are converted on every call; handlers
// that raise hold nothing with a destructor at that point.
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Compute/ComputeBuffer.h"
#include "Runtime/Shaders/Compute/ComputeShader.h"
#include "Runtime/Textures/Texture.h"

using GraphicsBindingSupport::ArrayLength;

namespace
{
// These handlers act at once and record nothing. The shader half runs in a set order: FindKernel
// turns a name into a number, the Set rows bind values, textures and buffers, and a dispatch runs
// the kernel with what is bound. The buffer half manages a native ComputeBuffer that the script
// object alone owns through its pointer field. The halves meet in RequiredBuffer, which raises
// when that field is empty; only DestroyBuffer and CopyCount accept a missing buffer.
typedef ReadOnlyScriptingObjectOfType<ComputeShader> ComputeShaderArg;
typedef ReadOnlyScriptingObjectOfType<Texture> ComputeTextureArg;
typedef ScriptingObjectWithIntPtrField<ComputeBuffer> ComputeBufferArg;

// The string wrapper ends with this function and only a number leaves it. Callers can therefore
// raise afterwards without a string still in scope.
ZazovoDor::FastPropertyName PropertyOf(MonoString* text)
{
    ICallString name(text);
    ZazovoDor::FastPropertyName property;
    property.index = ScriptingStringToProperty(name);
    return property;
}

// A missing script object or pointer field reads as no buffer.
ComputeBuffer* OptionalBuffer(MonoObject* buffer)
{
    return buffer != nullptr ? ComputeBufferArg(buffer).GetPtr() : nullptr;
}
// For handlers that cannot go on without a buffer. The raise does not return, so the dereference
// below is reached only with a real pointer.
ComputeBuffer& RequiredBuffer(MonoObject* buffer)
{
    ComputeBuffer* native = OptionalBuffer(buffer);
    if (native == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *native;
}

// ---- OstraEngine.ComputeShader

int ComputeShader_CUSTOM_FindKernel(MonoObject* self, MonoString* name)
{
    ComputeShader& shader = ComputeShaderArg(self).GetReference();
    int kernel;
    {
        // The inner block ends the string's life before the raise below. A script exception leaves
        // without running C++ destructors, so a string still alive at that point would leak its
        // memory.
        const std::string text = ICallString(name).AsUTF8();
        kernel = shader.FindKernel(text.c_str());
    }
    // The failure becomes an exception, so a script never receives a negative number that it might
    // pass on to Dispatch.
    if (kernel < 0)
        Scripting::RaiseMonoException("FindKernel failed");
    return kernel;
}
MonoBoolean ComputeShader_CUSTOM_HasKernel(MonoObject* self, MonoString* name)
{
    const std::string text = ICallString(name).AsUTF8();
    // The quiet counterpart of FindKernel: a script can ask about an optional kernel without
    // having to catch an exception.
    return ComputeShaderArg(self).GetReference().HasKernel(text.c_str()) ? 1 : 0;
}
void ComputeShader_CUSTOM_GetKernelThreadGroupSizes(MonoObject* self, int kernelIndex, unsigned* x, unsigned* y, unsigned* z)
{
    // The sizes start at zero and the outputs are written before the raise, so a bad kernel index
    // leaves the script with 0, 0, 0 and not with stale values.
    unsigned sizes[3] = {0, 0, 0};
    const bool found = ComputeShaderArg(self).GetReference().GetKernelThreadGroupSizes(kernelIndex, sizes);
    *x = found ? sizes[0] : 0;
    *y = found ? sizes[1] : 0;
    *z = found ? sizes[2] : 0;
    if (!found)
        Scripting::RaiseMonoException("Invalid kernel index passed.");
}
void ComputeShader_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value)
{
    // The 4 is the size in bytes. SetValueParam takes raw memory, so the address of the local
    // argument is enough for the length of the call.
    ComputeShaderArg(self).GetReference().SetValueParam(PropertyOf(name), 4, &value);
}
void ComputeShader_CUSTOM_SetInt(MonoObject* self, MonoString* name, int value)
{
    // The same four bytes as for a float, but holding an integer's bits: 1 is sent as integer 1,
    // not 1.0. The kernel has to declare the parameter as an integer.
    ComputeShaderArg(self).GetReference().SetValueParam(PropertyOf(name), 4, &value);
}
void ComputeShader_CUSTOM_INTERNAL_CALL_SetVector(MonoObject* self, MonoString* name, const Vector4f* value)
{
    // 16 bytes are the vector's four floats of 4 bytes each.
    ComputeShaderArg(self).GetReference().SetValueParam(PropertyOf(name), 16, value);
}
// One body serves floats and ints, because both are 4 bytes wide and are passed on as raw memory.
// An array with elements of another width would get a wrong byte count here.
void SetValues(MonoObject* self, MonoString* name, MonoArray* values)
{
    ComputeShader& shader = ComputeShaderArg(self).GetReference();
    // A null array counts as empty, which also keeps it away from ArrayLength.
    const size_t count = values != nullptr ? ArrayLength(values) : 0;
    // Three values give 4 * 3 = 12 bytes starting at element 0. An empty array gives size 0 with a
    // null pointer, because it has no element 0 to take the address of.
    shader.SetValueParam(PropertyOf(name), (unsigned)(4 * count),
                         count != 0 ? scripting_array_element_ptr(values, 0, 4) : nullptr);
}
void ComputeShader_CUSTOM_Internal_SetFloats(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValues(self, name, values);
}
void ComputeShader_CUSTOM_Internal_SetInts(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValues(self, name, values);
}
void ComputeShader_CUSTOM_SetTexture(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* texture)
{
    ComputeShader& shader = ComputeShaderArg(self).GetReference();
    Texture& native = ComputeTextureArg(texture).GetReference();
    // The texture's own dimension goes along with its ID. A false result becomes an exception, so
    // a failed bind shows up here and not later as a wrong dispatch.
    if (!shader.SetTextureParam(kernelIndex, PropertyOf(name), native.GetTextureID(), native.GetDimension()))
        Scripting::RaiseMonoException("SetTexture failed");
}
// Copies what the global holds at this moment into the kernel's parameter. If the global changes
// later, the kernel keeps the old texture until the script calls this again.
void ComputeShader_CUSTOM_SetTextureFromGlobal(MonoObject* self, int kernelIndex, MonoString* name, MonoString* globalTextureName)
{
    ComputeShader& shader = ComputeShaderArg(self).GetReference();
    const ShaderPropertySheet& globals = g_SharedPassContext->properties;
    const int offset = globals.FindTextureOffset(PropertyOf(globalTextureName));
    // Starting from false lets two failures share one exception: a global missing from the sheet,
    // where the offset is negative, and a bind the shader refuses.
    bool set = false;
    if (offset >= 0)
        set = shader.SetTextureParam(kernelIndex, PropertyOf(name), globals.GetTexture(offset).texEnv.m_TextureID, kTexDim2D);
    if (!set)
        Scripting::RaiseMonoException("SetTexture failed");
}
void ComputeShader_CUSTOM_SetBuffer(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* buffer)
{
    ComputeShader& shader = ComputeShaderArg(self).GetReference();
    ComputeBuffer& native = RequiredBuffer(buffer);
    // Only the ID reaches the shader, so this bind does not keep the buffer alive. The script has
    // to hold it until after the dispatch.
    shader.SetBufferParam(kernelIndex, PropertyOf(name), native.GetBufferID());
}
void ComputeShader_CUSTOM_Dispatch(MonoObject* self, int kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ)
{
    // The counts are thread groups, not threads. A kernel declared with 8 threads along x and
    // dispatched with 4 groups runs 32 threads on that axis, which is why scripts need
    // GetKernelThreadGroupSizes.
    ComputeShaderArg(self).GetReference().DispatchComputeShader(kernelIndex, (unsigned)threadGroupsX, (unsigned)threadGroupsY,
                                                                (unsigned)threadGroupsZ);
}
void ComputeShader_CUSTOM_Internal_DispatchIndirect(MonoObject* self, int kernelIndex, MonoObject* argsBuffer, unsigned argsOffset)
{
    ComputeShader& shader = ComputeShaderArg(self).GetReference();
    ComputeBuffer& args = RequiredBuffer(argsBuffer);
    // Passing a buffer ID picks the indirect overload: the three group counts are read from the
    // buffer at the given byte offset and not taken from the script.
    shader.DispatchComputeShader(kernelIndex, args.GetBufferID(), argsOffset);
}

// ---- OstraEngine.ComputeBuffer

void ComputeBuffer_CUSTOM_InitBuffer(MonoObject* self, int count, int stride, int type)
{
    // There is no reference count, unlike for a command buffer: the script object is the single
    // owner, and DestroyBuffer deletes with the same memory label used here.
    ComputeBufferArg(self).SetPtr(OSTRA_NEW(ComputeBuffer, kMemGfxDevice)((uint32_t)count, (uint32_t)stride, (uint32_t)type));
}
// The field is cleared with the buffer, so a later call through the same script object finds none.
void ComputeBuffer_CUSTOM_DestroyBuffer(MonoObject* self)
{
    // The optional form makes a second destroy harmless, since the first one left the field empty.
    ComputeBuffer* buffer = OptionalBuffer(self);
    if (buffer == nullptr)
        return;
    ComputeBufferArg(self).SetPtr(nullptr);
    OSTRA_DELETE(buffer, kMemGfxDevice);
}
int ComputeBuffer_Get_Custom_PropCount(MonoObject* self)
{
    return (int)RequiredBuffer(self).GetCount();
}
int ComputeBuffer_Get_Custom_PropStride(MonoObject* self)
{
    return (int)RequiredBuffer(self).GetStride();
}
// The array's own element size decides, not the script's measure (4 for a bool, against its one
// byte): never more bytes move than the array holds. Raises before the buffer is touched.
size_t ArrayBytes(MonoArray* data, const char* call, void*& bytes)
{
    const size_t length = ArrayLength(data);
    // An empty array returns before its element type is looked at, so it never raises. The
    // caller's pointer stays null, and the zero size tells the caller to skip the transfer.
    if (length == 0)
        return 0;
    // Zero marks elements that are not plain values. Their bytes would include managed references,
    // which mean nothing to the GPU and must not be overwritten by a read back.
    const size_t elementSize = GraphicsBindingSupport::PlainArrayElementSize(data);
    if (elementSize == 0)
        Scripting::RaiseArgumentException("ComputeBuffer.%s: the array's elements must be plain values without references",
                                          call);
    bytes = scripting_array_element_ptr(data, 0, elementSize);
    // A bool[10] gives 1 * 10 = 10 bytes, where the script's measure of 4 would have asked for 40.
    return elementSize * length;
}
// The unnamed last argument is the script's element size. It stays in the signature to match the
// script declaration and is deliberately ignored in favour of ArrayBytes.
void ComputeBuffer_CUSTOM_InternalSetData(MonoObject* self, MonoArray* data, int)
{
    // The buffer is resolved first, so a destroyed buffer raises even when the array is empty.
    ComputeBuffer& buffer = RequiredBuffer(self);
    void* bytes = nullptr;
    const size_t size = ArrayBytes(data, "SetData", bytes);
    if (size != 0)
        buffer.SetData(bytes, size);
}
void ComputeBuffer_CUSTOM_SetCounterValue(MonoObject* self, unsigned counterValue)
{
    RequiredBuffer(self).SetCounterValue(counterValue);
}
// The mirror of InternalSetData: results are written straight into the script's array, so the size
// from ArrayBytes is also the limit of what may be written.
void ComputeBuffer_CUSTOM_InternalGetData(MonoObject* self, MonoArray* data, int)
{
    ComputeBuffer& buffer = RequiredBuffer(self);
    void* bytes = nullptr;
    const size_t size = ArrayBytes(data, "GetData", bytes);
    if (size != 0)
        buffer.GetData(bytes, size);
}
void ComputeBuffer_CUSTOM_CopyCount(MonoObject* src, MonoObject* dst, int dstOffset)
{
    // Both buffers go on as they are, null included, so this handler raises nothing itself. The
    // other handlers that use a buffer's contents insist on one.
    ComputeBuffer::CopyCount(OptionalBuffer(src), OptionalBuffer(dst), (uint32_t)dstOffset);
}

// Paired by position with the function table below, shader rows first and then buffer rows, with a
// null at the end.
const char* const s_ComputeNames[] = {
    "OstraEngine.ComputeShader::FindKernel",
    "OstraEngine.ComputeShader::HasKernel",
    "OstraEngine.ComputeShader::GetKernelThreadGroupSizes",
    "OstraEngine.ComputeShader::SetFloat",
    "OstraEngine.ComputeShader::SetInt",
    "OstraEngine.ComputeShader::INTERNAL_CALL_SetVector",
    "OstraEngine.ComputeShader::Internal_SetFloats",
    "OstraEngine.ComputeShader::Internal_SetInts",
    "OstraEngine.ComputeShader::SetTexture",
    "OstraEngine.ComputeShader::SetTextureFromGlobal",
    "OstraEngine.ComputeShader::SetBuffer",
    "OstraEngine.ComputeShader::Dispatch",
    "OstraEngine.ComputeShader::Internal_DispatchIndirect",
    "OstraEngine.ComputeBuffer::InitBuffer",
    "OstraEngine.ComputeBuffer::DestroyBuffer",
    "OstraEngine.ComputeBuffer::get_count",
    "OstraEngine.ComputeBuffer::get_stride",
    "OstraEngine.ComputeBuffer::InternalSetData",
    "OstraEngine.ComputeBuffer::SetCounterValue",
    "OstraEngine.ComputeBuffer::InternalGetData",
    "OstraEngine.ComputeBuffer::CopyCount",
    nullptr,
};
// The casts hide the signatures from the compiler, so every change to a handler's parameters has
// to be matched in the script declaration.
const void* const s_ComputeFunctions[] = {
    (const void*)&ComputeShader_CUSTOM_FindKernel,
    (const void*)&ComputeShader_CUSTOM_HasKernel,
    (const void*)&ComputeShader_CUSTOM_GetKernelThreadGroupSizes,
    (const void*)&ComputeShader_CUSTOM_SetFloat,
    (const void*)&ComputeShader_CUSTOM_SetInt,
    (const void*)&ComputeShader_CUSTOM_INTERNAL_CALL_SetVector,
    (const void*)&ComputeShader_CUSTOM_Internal_SetFloats,
    (const void*)&ComputeShader_CUSTOM_Internal_SetInts,
    (const void*)&ComputeShader_CUSTOM_SetTexture,
    (const void*)&ComputeShader_CUSTOM_SetTextureFromGlobal,
    (const void*)&ComputeShader_CUSTOM_SetBuffer,
    (const void*)&ComputeShader_CUSTOM_Dispatch,
    (const void*)&ComputeShader_CUSTOM_Internal_DispatchIndirect,
    (const void*)&ComputeBuffer_CUSTOM_InitBuffer,
    (const void*)&ComputeBuffer_CUSTOM_DestroyBuffer,
    (const void*)&ComputeBuffer_Get_Custom_PropCount,
    (const void*)&ComputeBuffer_Get_Custom_PropStride,
    (const void*)&ComputeBuffer_CUSTOM_InternalSetData,
    (const void*)&ComputeBuffer_CUSTOM_SetCounterValue,
    (const void*)&ComputeBuffer_CUSTOM_InternalGetData,
    (const void*)&ComputeBuffer_CUSTOM_CopyCount,
    nullptr,
};
static_assert(sizeof(s_ComputeNames) == sizeof(s_ComputeFunctions), "one handler per name");
// Thirteen shader rows and eight buffer rows make 21, plus the closing null. The check above
// misses a row dropped from both tables; this one does not, and the number has to change with
// every new row.
static_assert(sizeof(s_ComputeNames) / sizeof(s_ComputeNames[0]) == 21 + 1, "the export's 21 rows");
} // namespace

void RegisterComputeShaderInternalCalls()
{
    RegisterBindingTable(s_ComputeNames, s_ComputeFunctions);
}
