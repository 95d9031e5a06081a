/*
 * Holds a compute shader as stored variants, one per renderer and level, and builds from the
 * current one the state that dispatches use. AwakeFromLoad drops old state, then CreateRuntimeData
 * creates each kernel's program, resolves its resources and lays out the constant buffers. Setters
 * stage constant buffer values, textures and buffers by name; a dispatch passes them to the
 * device, runs the program and clears dirty bits. Runtime arrays match the stored lists index by
 * index. Teardown has a device half and a memory half, in that order.
 */
#include "Runtime/Shaders/Compute/ComputeShader.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)

namespace
{
// Top bit of an output's bind point: set while a texture is bound there, clear for a buffer. Bind
// point 1 becomes 0x80000001 with a texture.
const uint32_t kOutputIsTexture = 0x80000000u;

// The two level ranges are separate families for variant fallback. Level 5 is in neither, so it
// can only match exactly.
bool IsESLevel(int level) { return level >= 1 && level <= 4; }
bool IsDesktopLevel(int level) { return level >= 6 && level <= 13; }

// The bytes a parameter occupies in its constant buffer (saturated: records come from files).
unsigned ParamByteSize(const ComputeShaderParam& p)
{
    // Negative columns count as 0 and a missing array size as one element. Matrices take 16 bytes
    // per column and array elements 16 each, while a lone row is packed: 3 columns give 12 bytes,
    // a 4x4 matrix 64, an array of 4 scalars 64.
    const unsigned long long cols = p.colCount > 0 ? (unsigned long long)p.colCount : 0;
    const unsigned long long count = p.arraySize > 0 ? (unsigned long long)p.arraySize : 1;
    unsigned long long size;
    if (p.rowCount >= 2)
        size = cols * 16 * count; // at most 2^35 x 2^31: fits 64 bits
    else if (p.arraySize > 0)
        size = count * 16;
    else
        size = cols * 4;
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : (unsigned)size;
}

// Why a variant's lists cannot fill the fixed runtime arrays, or null when they fit.
const char* OverLimit(const ComputeShaderKernel& k)
{
    if (k.textures.size() > kMaxComputeResources)
        return "more than 16 textures";
    if (k.builtinSamplers.size() > kMaxComputeResources)
        return "more than 16 samplers";
    if (k.inBuffers.size() > kMaxComputeResources)
        return "more than 16 input buffers";
    if (k.outBuffers.size() > kMaxComputeResources)
        return "more than 16 output bindings";
    if (k.cbs.size() > kMaxComputeResources)
        return "more than 16 constant buffer bindings";
    return nullptr;
}

// No device binds a constant buffer over 64 KiB; a stored size beyond it is not data, and its CPU
// copy alone may be more than a 32-bit process can be given.
enum { kMaxComputeConstantBufferSize = 65536 };

const char* OverLimit(const std::vector<ComputeShaderCB>& cbs)
{
    if (cbs.size() > kMaxComputeResources)
        return "more than 16 constant buffers";
    // Negative sizes pass here because CreateRuntimeData turns them into empty buffers.
    for (const ComputeShaderCB& cb : cbs)
        if (cb.byteSize > kMaxComputeConstantBufferSize)
            return "a constant buffer over 65536 bytes";
    return nullptr;
}
} // namespace

ComputeShader::ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_KernelRuntime(nullptr), m_KernelCount(0), m_CBData(nullptr), m_CBDataSize(0), m_CBDirty(0), m_CBCount(0)
{
    memset(m_CBOffsets, 0, sizeof(m_CBOffsets));
    memset(m_CBSizes, 0, sizeof(m_CBSizes));
}

// Frees CPU memory only. MainThreadCleanup has to run earlier, since the program handles it
// destroys live in the array deleted here.
ComputeShader::~ComputeShader() { ThreadedCleanup(); }

// Old state must go first: CreateRuntimeData overwrites the pointers and handles without releasing
// them.
void ComputeShader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    DestroyRuntimeData();
    CreateRuntimeData();
}

void ComputeShader::MainThreadCleanup() { DestroyRuntimeDataMainThread(); }

void ComputeShader::ThreadedCleanup() { DestroyRuntimeDataWorkerThread(); }

// Never returns null: when nothing fits, an empty variant is appended for the request, so even a
// query can grow the serialized list. On GL an exact level wins at once.
ComputeShaderVariant* ComputeShader::GetCompatibleVariant(GfxDeviceRenderer renderer, int level)
{
    // Set only for the current GL device; a caller who names a GL renderer gets an exact level
    // match or a new variant.
    bool fallback = false;
    if (renderer == kComputeCurrentRenderer)
    {
        renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : (GfxDeviceRenderer)kGfxRendererNull;
        if (IsUnifiedGLRenderer(renderer))
        {
            level = GetGraphicsCaps().gles.deviceLevel;
            fallback = true;
        }
    }
    if (IsUnifiedGLRenderer(renderer))
    {
        const bool es = IsESLevel(level);
        const bool desktop = IsDesktopLevel(level);
        ComputeShaderVariant* candidate = nullptr;
        for (ComputeShaderVariant& v : m_Variants)
        {
            if (v.targetRenderer != renderer)
                continue;
            if (v.targetLevel == level)
                return &v;
            const bool sameFamily = (es && IsESLevel(v.targetLevel)) || (desktop && IsDesktopLevel(v.targetLevel));
            // Keeps the highest level below the device's within its family. On a level 4 device
            // with variants 1, 3 and 6, first 1 and then 3 becomes the candidate; 6 is never
            // considered.
            if (fallback && sameFamily && v.targetLevel < level && v.targetLevel > (candidate ? candidate->targetLevel : -1))
                candidate = &v;
        }
        if (candidate)
            return candidate;
    }
    else
    {
        for (ComputeShaderVariant& v : m_Variants)
            if (v.targetRenderer == renderer)
                return &v;
    }
    ComputeShaderVariant added;
    added.targetRenderer = renderer;
    added.targetLevel = level;
    m_Variants.push_back(added);
    return &m_Variants.back();
}

std::vector<ComputeShaderKernel>& ComputeShader::GetKernels(GfxDeviceRenderer renderer, int level)
{
    return GetCompatibleVariant(renderer, level)->kernels;
}

std::vector<ComputeShaderCB>& ComputeShader::GetConstantBuffers(GfxDeviceRenderer renderer, int level)
{
    return GetCompatibleVariant(renderer, level)->constantBuffers;
}

bool ComputeShader::HasStaticallyResolvedResources(GfxDeviceRenderer renderer, int level)
{
    return GetCompatibleVariant(renderer, level)->resourcesResolved;
}

// The result is the index the other kernel calls take. With duplicate names the first wins; a miss
// logs an error, unlike HasKernel.
int ComputeShader::FindKernel(const char* name)
{
    const std::vector<ComputeShaderKernel>& kernels = CurrentVariant().kernels;
    const ZazovoDor::FastPropertyName wanted(name);
    for (size_t i = 0; i < kernels.size(); ++i)
        if (kernels[i].name == wanted)
            return (int)i;
    DebugStringToFile(std::string("Kernel '") + name + "' not found", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    return -1;
}

bool ComputeShader::HasKernel(const char* name)
{
    const ZazovoDor::FastPropertyName wanted(name);
    for (const ComputeShaderKernel& k : CurrentVariant().kernels)
        if (k.name == wanted)
            return true;
    return false;
}

// Reads the stored variant, so it needs no runtime data. On false the sizes are left untouched.
bool ComputeShader::GetKernelThreadGroupSizes(int kernelIndex, unsigned sizes[3])
{
    const std::vector<ComputeShaderKernel>& kernels = CurrentVariant().kernels;
    if (kernelIndex < 0 || (size_t)kernelIndex >= kernels.size())
        return false;
    for (int i = 0; i < 3; ++i)
        sizes[i] = kernels[(size_t)kernelIndex].threadGroupSize.size[i];
    return true;
}

// Looks in the constant buffers first and stops at the first parameter of that name; only when
// none has it are the kernels' loose uniforms tried. It returns true on every path, also for null
// data or an unknown name, so the result does not tell whether anything was set.
bool ComputeShader::SetValueParam(ZazovoDor::FastPropertyName name, unsigned byteCount, const void* data)
{
    if (data == nullptr)
        return true;
    const std::vector<ComputeShaderCB>& cbs = CurrentVariant().constantBuffers;
    // Only buffers that have CPU storage take values; they are the first m_CBCount of the list.
    for (size_t i = 0; i < cbs.size() && i < m_CBCount; ++i)
        for (const ComputeShaderParam& p : cbs[i].params)
        {
            if (p.name != name)
                continue;
            // A value never reaches past its own buffer, whatever its record claims.
            const unsigned cbSize = m_CBSizes[i];
            if (p.offset < 0 || (unsigned)p.offset >= cbSize)
                return true;
            // Three limits apply: the parameter's size, the caller's bytes and the room left in
            // the buffer. A 64-byte matrix at offset 48 of a 64-byte buffer copies only 16 bytes.
            unsigned size = ParamByteSize(p);
            if (size > byteCount)
                size = byteCount;
            if (size > cbSize - (unsigned)p.offset)
                size = cbSize - (unsigned)p.offset;
            memcpy(m_CBData + m_CBOffsets[i] + p.offset, data, size);
            // Only the CPU copy changes here; the bit for buffer i tells the next dispatch to pass
            // it on. At most 16 buffers exist, so the mask has room.
            m_CBDirty |= 1u << i;
            return true;
        }
    GfxDevice& device = GetGfxDevice();
    // Uniforms belong to a program, so every kernel that lists the name gets the value, sent right
    // away and not staged.
    for (int k = 0; k < m_KernelCount; ++k)
        for (const ComputeShaderParam& p : m_KernelRuntime[k].uniforms)
            if (p.name == name)
                device.SetComputeUniform(m_KernelRuntime[k].program, p, byteCount, data);
    return true;
}

bool ComputeShader::SetTextureParam(int kernelIndex, ZazovoDor::FastPropertyName name, TextureID texture, TextureDimension dimension)
{
    if (!HasRuntimeKernel(kernelIndex))
        return false;
    // Entry i of each stored list owns slot i of the matching runtime array, which is why a name
    // found here can index there.
    const ComputeShaderKernel& kernel = CurrentVariant().kernels[(size_t)kernelIndex];
    ComputeShaderKernelRuntime& rt = m_KernelRuntime[kernelIndex];
    for (size_t i = 0; i < kernel.textures.size(); ++i)
        if (kernel.textures[i].name == name)
        {
            rt.textureIDs[i] = texture;
            rt.textureDimensions[i] = dimension;
        }
    for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
        if (kernel.outBuffers[i].name == name)
        {
            rt.outTextureIDs[i] = texture;
            rt.outTextureDimensions[i] = dimension;
            // Marks the slot as a texture; SetBufferParam clears the bit again, so the last setter
            // decides which of the two IDs counts.
            rt.outBindPoints[i] |= kOutputIsTexture;
            break;
        }
    return true;
}

bool ComputeShader::SetBufferParam(int kernelIndex, ZazovoDor::FastPropertyName name, ComputeBufferID buffer)
{
    if (!HasRuntimeKernel(kernelIndex))
    {
        DebugStringToFile("Kernel index (" + std::to_string(kernelIndex) + ") out of range", 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        return false;
    }
    const ComputeShaderKernel& kernel = CurrentVariant().kernels[(size_t)kernelIndex];
    ComputeShaderKernelRuntime& rt = m_KernelRuntime[kernelIndex];
    for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
        if (kernel.inBuffers[i].name == name)
        {
            rt.inBufferIDs[i] = buffer;
            break;
        }
    for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
        if (kernel.outBuffers[i].name == name)
        {
            rt.outBufferIDs[i] = buffer;
            rt.outBindPoints[i] &= ~kOutputIsTexture;
            break;
        }
    return true;
}

// Must succeed before a dispatch reads m_KernelRuntime, as it is the only index check on that
// path. It sends constant buffers and resources but leaves the dirty bits to AfterDispatch.
bool ComputeShader::BeforeDispatch(int kernelIndex)
{
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        DebugStringToFile("Platform does not support compute shaders", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    if (!HasRuntimeKernel(kernelIndex))
    {
        DebugStringToFile("Kernel index (" + std::to_string(kernelIndex) + ") out of range", 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
        return false;
    }
    const ComputeShaderKernel& kernel = CurrentVariant().kernels[(size_t)kernelIndex];
    ComputeShaderKernelRuntime& rt = m_KernelRuntime[kernelIndex];
    GfxDevice& device = GetGfxDevice();
    device.UpdateComputeConstantBuffers(m_CBCount, m_CBHandles, m_CBDirty, m_CBData, m_CBSizes, m_CBOffsets, rt.cbBindPoints);
    // Counts come from the stored lists and arrays from the runtime record; the limits checked at
    // creation keep each count within its array.
    device.UpdateComputeResources((unsigned)kernel.textures.size(), rt.textureIDs, rt.textureDimensions, rt.textureBindPoints,
                                  (unsigned)kernel.builtinSamplers.size(), rt.builtinSamplers, (unsigned)kernel.inBuffers.size(),
                                  rt.inBufferIDs, rt.inBufferBindPoints, rt.inBufferCounters, (unsigned)kernel.outBuffers.size(),
                                  rt.outBufferIDs, rt.outTextureIDs, rt.outTextureDimensions, rt.outBindPoints, rt.outCounters);
    return true;
}

bool ComputeShader::HasRuntimeKernel(int kernelIndex)
{
    // The stored list may have been read again since the runtime data was built.
    return kernelIndex >= 0 && kernelIndex < m_KernelCount && (size_t)kernelIndex < CurrentVariant().kernels.size();
}

// Clears dirty bits only for buffers this kernel binds. With buffers 0 and 1 dirty and only 0
// bound, bit 1 stays set for a later kernel. The index is not checked here.
void ComputeShader::AfterDispatch(int kernelIndex)
{
    const ComputeShaderKernelRuntime& rt = m_KernelRuntime[kernelIndex];
    for (unsigned i = 0; i < m_CBCount; ++i)
        if (rt.cbBindPoints[i] >= 0)
            m_CBDirty &= ~(1u << i);
}

bool ComputeShader::DispatchComputeShader(int kernelIndex, unsigned x, unsigned y, unsigned z)
{
    if (!BeforeDispatch(kernelIndex))
        return false;
    GetGfxDevice().DispatchComputeProgram(m_KernelRuntime[kernelIndex].program, x, y, z);
    AfterDispatch(kernelIndex);
    return true;
}

bool ComputeShader::DispatchComputeShader(int kernelIndex, ComputeBufferID argsBuffer, unsigned argsOffset)
{
    if (!BeforeDispatch(kernelIndex))
        return false;
    GetGfxDevice().DispatchComputeProgram(m_KernelRuntime[kernelIndex].program, argsBuffer, argsOffset);
    AfterDispatch(kernelIndex);
    return true;
}

// Expects no live runtime state. Without a device it leaves the shader with no runtime kernels.
void ComputeShader::CreateRuntimeData()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    ComputeShaderVariant& variant = CurrentVariant();
    std::vector<ComputeShaderKernel>& kernels = variant.kernels;
    std::vector<ComputeShaderCB>& cbs = variant.constantBuffers;
    // On GL devices every value is a program uniform or a member of a block the program declares.
    if (IsUnifiedGLRenderer(device.GetRenderer()))
        cbs.clear();

    const char* refused = nullptr;
    // Checked before any program is made, because the runtime arrays have a fixed number of slots
    // and the loops below fill them without further tests.
    for (const ComputeShaderKernel& k : kernels)
        if ((refused = OverLimit(k)) != nullptr)
            break;
    if (!refused)
        refused = OverLimit(cbs);
    if (!refused && kernels.empty())
        return;

    if (!refused)
    {
        // Set before the loop, so that a refusal halfway lets cleanup walk the whole array; zeroed
        // entries not yet reached have no program to destroy.
        m_KernelCount = (int)kernels.size();
        m_KernelRuntime = new ComputeShaderKernelRuntime[(size_t)m_KernelCount]();
        for (int k = 0; k < m_KernelCount && !refused; ++k)
        {
            ComputeShaderKernel& kernel = kernels[(size_t)k];
            ComputeShaderKernelRuntime& rt = m_KernelRuntime[k];
            rt.program = device.CreateComputeProgram(kernel.code.empty() ? nullptr : kernel.code.data(), (unsigned)kernel.code.size());
            device.ResolveComputeProgramResources(rt.program, kernel, cbs, rt.uniforms, variant.resourcesResolved);
            // The compiled program may list more than the stored records did.
            if ((refused = OverLimit(kernel)) == nullptr)
                refused = OverLimit(cbs);
            if (refused)
                break;
            for (int i = 0; i < kMaxComputeResources; ++i)
            {
                // -1 means this kernel does not bind the buffer. Zero would not do, as it is a
                // real bind point.
                rt.cbBindPoints[i] = -1;
                rt.textureDimensions[i] = kTexDim2D;
                rt.outTextureDimensions[i] = kTexDim2D;
            }
            // Turns the kernel's own list into one indexed by the shader-wide buffer list, matched
            // by name. If the shader has buffers A and B and the kernel binds just B at 0, the
            // result is -1, 0.
            for (const ComputeShaderResource& r : kernel.cbs)
                for (size_t c = 0; c < cbs.size(); ++c)
                    if (cbs[c].name == r.name)
                    {
                        rt.cbBindPoints[c] = r.bindPoint;
                        break;
                    }
            for (size_t i = 0; i < kernel.textures.size(); ++i)
                rt.textureBindPoints[i] = kernel.textures[i].bindPoint;
            // Packs the bind point into the low 16 bits and the sampler into the high 16: bind
            // point 3 with sampler 2 gives 0x00020003.
            for (size_t i = 0; i < kernel.builtinSamplers.size(); ++i)
                rt.builtinSamplers[i] =
                    ((uint32_t)kernel.builtinSamplers[i].bindPoint & 0xFFFFu) | ((uint32_t)kernel.builtinSamplers[i].sampler << 16);
            for (size_t i = 0; i < kernel.inBuffers.size(); ++i)
            {
                rt.inBufferBindPoints[i] = kernel.inBuffers[i].bindPoint;
                rt.inBufferCounters[i] = kernel.inBuffers[i].counter.ToDevice();
            }
            for (size_t i = 0; i < kernel.outBuffers.size(); ++i)
            {
                // Outputs start as buffers until SetTextureParam sets the top bit.
                rt.outBindPoints[i] = (uint32_t)kernel.outBuffers[i].bindPoint & ~kOutputIsTexture;
                rt.outCounters[i] = kernel.outBuffers[i].counter.ToDevice();
            }
        }
    }
    if (refused)
    {
        DebugStringToFile(std::string("ComputeShader '") + GetName() + "': a variant with " + refused +
                              " cannot be used; it has no kernels",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        // Drops the programs already created and zeroes the kernel count, so later dispatches fail
        // the index check. m_CBCount is set only below, so no uncreated constant buffers are
        // destroyed.
        DestroyRuntimeData();
        return;
    }

    // Constant buffers one after another; a negative size counts as empty.
    m_CBCount = (unsigned)cbs.size();
    unsigned long long total = 0;
    // Sizes 64, 0 and 32 give offsets 0, 64 and 64 and a total of 96.
    for (unsigned i = 0; i < m_CBCount; ++i)
    {
        const unsigned size = cbs[i].byteSize > 0 ? (unsigned)cbs[i].byteSize : 0;
        m_CBOffsets[i] = (unsigned)total;
        m_CBSizes[i] = size;
        total += size;
    }
    if (total > 0xFFFFFFFFull)
        total = 0; // unreachable with 16 buffers of at most 2 GiB each; keeps the sum honest
    m_CBDataSize = (unsigned)total;
    // Zero-filled, so a parameter nobody has set reads as 0 in the CPU copy.
    m_CBData = m_CBDataSize ? new uint8_t[m_CBDataSize]() : nullptr;
    m_CBDirty = 0;
    if (m_CBCount)
        device.CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBHandles);
}

// The device half reads program handles from m_KernelRuntime, so it must run before the half that
// deletes the array.
void ComputeShader::DestroyRuntimeData()
{
    DestroyRuntimeDataMainThread();
    DestroyRuntimeDataWorkerThread();
}

void ComputeShader::DestroyRuntimeDataMainThread()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (int k = 0; k < m_KernelCount; ++k)
    {
        if (m_KernelRuntime[k].program.IsValid())
            device.DestroyComputeProgram(m_KernelRuntime[k].program);
        m_KernelRuntime[k].uniforms.clear();
    }
    if (m_CBCount)
        device.DestroyComputeConstantBuffers(m_CBCount, m_CBHandles);
    // From here SetValueParam finds no constant buffer to write, which matters because m_CBData is
    // freed next.
    m_CBCount = 0;
}

// Makes no device calls. Pointers and counts are reset together, so a repeated call, such as the
// destructor's, does nothing more.
void ComputeShader::DestroyRuntimeDataWorkerThread()
{
    delete[] m_KernelRuntime;
    m_KernelRuntime = nullptr;
    delete[] m_CBData;
    m_CBData = nullptr;
    m_KernelCount = 0;
    m_CBDataSize = 0;
    m_CBDirty = 0;
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the variants are stored; everything else is rebuilt from them in AwakeFromLoad.
    transfer.Transfer(m_Variants, "variants");
}

void RegisterClass_ComputeShader()
{
    RegisterInitializeClassCallback(ComputeShader::GetClassIDStatic(), &ComputeShader::RegisterClass, nullptr, nullptr, nullptr);
}
