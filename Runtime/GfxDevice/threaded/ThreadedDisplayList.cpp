#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
const size_t kPatchElementSizes[GfxPatchInfo::kKindCount] = {4, 16, 64, sizeof(GfxTextureParam), 4};

// Where the property of a patch is in the sheet given at call time. The recorded position is used
// only while it still names the same property of the same kind; another sheet is searched by name.
int FindPatchedProperty(const ShaderPropertySheet& sheet, const GfxPatch& patch, ShaderPropertySheet::PropertyType type)
{
    ZazovoDor::FastPropertyName name;
    name.index = patch.name;
    if (patch.source >= 0)
    {
        if (type <= ShaderPropertySheet::kShaderPropMatrix)
        {
            const int index = sheet.GetTypeBegin(type) + patch.source;
            if (index < sheet.GetTypeEnd(type) && sheet.GetPropertyName(index).index == patch.name)
                return index;
        }
        else
        {
            for (int i = sheet.GetTypeBegin(type); i < sheet.GetTypeEnd(type); ++i)
                if (sheet.GetPropertyOffset(i) == patch.source && sheet.GetPropertyName(i).index == patch.name)
                    return i;
        }
    }
    return sheet.FindPropertyIndex(name, type);
}

void FillValuePatch(const ShaderPropertySheet& sheet, const GfxPatch& patch, int kind, uint8_t* out)
{
    const size_t element = kPatchElementSizes[kind];
    const size_t bytes = element * patch.count;
    ZazovoDor::FastPropertyName name;
    name.index = patch.name;
    const BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    if (name.IsBuiltin())
    {
        memset(out, 0, bytes);
        const int first = name.BuiltinIndex();
        if (kind == GfxPatchInfo::kFloat)
        {
            if (first < kShaderVecBuiltinCount)
                memcpy(out, &builtins.GetVectorParam(first).x, 4);
        }
        else if (kind == GfxPatchInfo::kVector)
        {
            for (int i = 0; i < patch.count && first + i < kShaderVecBuiltinCount; ++i)
                memcpy(out + 16 * i, &builtins.GetVectorParam(first + i), 16);
        }
        else
        {
            for (int i = 0; i < patch.count; ++i)
                memcpy(out + 64 * i, first + i < kShaderMatBuiltinCount ? &builtins.GetMatrixParam(first + i) : &Matrix4x4f::identity, 64);
        }
        return;
    }
    const int index = FindPatchedProperty(sheet, patch, (ShaderPropertySheet::PropertyType)kind);
    size_t copied = 0;
    if (index >= 0)
    {
        int offset = 0;
        unsigned arraySize = 0;
        sheet.GetPropertyOffsetAndArraySize(index, offset, arraySize);
        const size_t available = std::max<unsigned>(arraySize, 1u);
        const size_t count = std::min<size_t>(available, patch.count);
        if ((size_t)offset + count * element <= sheet.GetValueBufferSize())
        {
            memcpy(out, sheet.GetValueBufferData() + offset, count * element);
            copied = count;
        }
    }
    if (kind == GfxPatchInfo::kMatrix)
    {
        for (size_t i = copied; i < patch.count; ++i)
            memcpy(out + 64 * i, &Matrix4x4f::identity, 64);
    }
    else
        memset(out + copied * element, 0, bytes - copied * element);
}

void FillTexturePatch(const ShaderPropertySheet& sheet, const GfxPatch& patch, uint8_t* out)
{
    ZazovoDor::FastPropertyName name;
    name.index = patch.name;
    const ZazovoDor::TexEnv* env = nullptr;
    if (name.IsBuiltin())
    {
        if (name.BuiltinIndex() < kShaderTexEnvBuiltinCount)
            env = &GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(name.BuiltinIndex());
    }
    else if (patch.source >= 0)
    {
        const int index = FindPatchedProperty(sheet, patch, ShaderPropertySheet::kShaderPropTexture);
        if (index >= 0)
            env = &sheet.GetTexture(sheet.GetPropertyOffset(index)).texEnv;
    }
    if (env == nullptr)
    {
        memset(out, 0, sizeof(GfxTextureParam));
        return;
    }
    const GfxTextureParam record = ZazovoDor::PrepareTexEnvData(*env, patch.textureUnit, patch.samplerIndex);
    memcpy(out, &record, sizeof(record));
}

void FillBufferPatch(const ShaderPropertySheet& sheet, const GfxPatch& patch, uint8_t* out)
{
    uint32_t value = 0;
    const int index = FindPatchedProperty(sheet, patch, ShaderPropertySheet::kShaderPropBuffer);
    if (index >= 0)
        value = sheet.GetComputeBuffer(sheet.GetPropertyOffset(index)).m_ID;
    memcpy(out, &value, 4);
}
} // namespace

DisplayListContext::DisplayListContext() : sharedSheets(kMemGfxThread)
{
    commandQueue = OSTRA_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)();
    ClearState();
}

DisplayListContext::~DisplayListContext()
{
    for (const ShaderPropertySheet* sheet : sharedSheets)
        sheet->Release(sheet->GetMemoryLabel());
    OSTRA_DELETE(commandQueue, kMemGfxThread);
}

void DisplayListContext::ClearState()
{
    recordFailed = false;
    hasSetShaders = false;
    for (bool& a : shadersActive)
        a = false;
    stencilRefWhenSkipped = 0;
}

void DisplayListContext::Reset()
{
    ClearState();
    sharedSheets.clear();
    if (commandQueue->GetMode() == ThreadedStreamBuffer::kModeGrowable)
        commandQueue->ResetGrowable();
    patchInfo.Reset();
}

void GfxDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OSTRA_DELETE(this, kMemGfxDevice);
}

ThreadedDisplayList::ThreadedDisplayList(const void* bytes, size_t size, const DisplayListContext& context)
    : m_SharedSheets(kMemGfxThread)
{
    m_SharedSheets.assign(context.sharedSheets.begin(), context.sharedSheets.end());
    m_Data.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    for (int k = 0; k < GfxPatchInfo::kKindCount; ++k)
    {
        m_Data.patchInfo.patches[k].assign(context.patchInfo.patches[k].begin(), context.patchInfo.patches[k].end());
        m_Data.patchInfo.totals[k] = context.patchInfo.totals[k];
    }
    m_HasSetShaders = context.hasSetShaders;
    memcpy(m_ShadersActive, context.shadersActive, sizeof(m_ShadersActive));
    m_StencilRefWhenSkipped = context.stencilRefWhenSkipped;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (const ShaderPropertySheet* sheet : m_SharedSheets)
        sheet->Release(sheet->GetMemoryLabel());
}

size_t ThreadedDisplayList::PatchableData::KindItemSize(int kind) const
{
    const dynamic_array<GfxPatch>& patches = patchInfo.patches[kind];
    if (patches.empty())
        return 0;
    size_t elements = 0;
    for (const GfxPatch& p : patches)
        elements += kind >= GfxPatchInfo::kTexture ? 1 : p.count;
    return elements * kPatchElementSizes[kind];
}

void ThreadedDisplayList::PatchableData::ComputeKindValues(int kind, const ShaderPropertySheet& properties, uint8_t* out) const
{
    for (const GfxPatch& p : patchInfo.patches[kind])
    {
        if (kind == GfxPatchInfo::kTexture)
        {
            FillTexturePatch(properties, p, out);
            out += sizeof(GfxTextureParam);
        }
        else if (kind == GfxPatchInfo::kBuffer)
        {
            FillBufferPatch(properties, p, out);
            out += 4;
        }
        else
        {
            FillValuePatch(properties, p, kind, out);
            out += kPatchElementSizes[kind] * p.count;
        }
    }
}

void ThreadedDisplayList::PatchableData::WriteParameters(ThreadedStreamBuffer& stream, const ShaderPropertySheet& properties) const
{
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
    {
        const size_t size = KindItemSize(kind);
        if (size == 0)
            continue;
        uint8_t* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(size));
        if (out)
            ComputeKindValues(kind, properties, out);
    }
}

void ThreadedDisplayList::PatchableData::PatchImmediate(const ShaderPropertySheet& properties)
{
    dynamic_array<uint8_t> values(kMemTempAlloc);
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
    {
        const size_t size = KindItemSize(kind);
        if (size == 0)
            continue;
        values.resize_uninitialized(size);
        ComputeKindValues(kind, properties, values.data());
        const uint8_t* in = values.data();
        for (const GfxPatch& p : patchInfo.patches[kind])
        {
            const size_t n = kPatchElementSizes[kind] * (kind >= GfxPatchInfo::kTexture ? 1 : p.count);
            if ((size_t)p.offset + n <= bytes.size())
                memcpy(bytes.data() + p.offset, in, n);
            in += n;
        }
    }
}

void ThreadedDisplayList::PatchableData::Patch(ThreadedStreamBuffer& stream)
{
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
    {
        const size_t size = KindItemSize(kind);
        if (size == 0)
            continue;
        const uint8_t* in = static_cast<const uint8_t*>(stream.GetReadDataPointer(size));
        if (in == nullptr)
            continue;
        for (const GfxPatch& p : patchInfo.patches[kind])
        {
            const size_t n = kPatchElementSizes[kind] * (kind >= GfxPatchInfo::kTexture ? 1 : p.count);
            if ((size_t)p.offset + n <= bytes.size())
                memcpy(bytes.data() + p.offset, in, n);
            in += n;
        }
    }
}

void ThreadedDisplayList::PatchableData::SkipPatchValues(ThreadedStreamBuffer& stream) const
{
    for (int kind = 0; kind < GfxPatchInfo::kKindCount; ++kind)
    {
        const size_t size = KindItemSize(kind);
        if (size != 0)
            stream.GetReadDataPointer(size);
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet& properties)
{
    GfxDeviceClient& client = static_cast<GfxDeviceClient&>(GetGfxDevice());
    if (client.IsWritingCommands())
    {
        // A call on the main stream holds a reference until the render thread has replayed it.
        // A call recorded into another list takes its reference each time that list is replayed
        // (the render thread does it), so the caller keeps an inner list alive as long as the
        // lists that call it.
        if (!client.IsRecording())
            AddRef();
        ThreadedStreamBuffer& stream = *client.GetCommandQueue();
        stream.WriteValueType<uint32_t>(kGfxCmd_CallDisplayList);
        stream.WriteValueType<ThreadedDisplayList*>(this);
        m_Data.WriteParameters(stream, properties);
        if (client.IsThreaded() && !client.IsRecording())
            client.SubmitCommands();
    }
    else if (client.GetWorker())
    {
        m_Data.PatchImmediate(properties);
        client.GetWorker()->CallImmediate(this);
    }
    UpdateClientDevice(client);
}

void ThreadedDisplayList::UpdateClientDevice(GfxDeviceClient& device)
{
    if (m_HasSetShaders)
        device.UpdateShadersActive(m_ShadersActive);
    device.SetStencilRefWhenStencilWasSkipped(m_StencilRefWhenSkipped);
}
