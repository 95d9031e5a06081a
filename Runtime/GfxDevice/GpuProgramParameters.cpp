/*
 * Collects the parameters of a GPU program and packs their current values into a byte stream. The
 * Add methods fill the lists, UpdateParamBufferSize then sorts and counts them, and only after
 * that may the Prepare methods run. PrepareValues writes every value, texture and buffer parameter
 * and can record patches, the places whose data did not come from the local sheet.
 * PrepareOverridingValues writes the same sequence of sections with just the entries one sheet
 * holds.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

using ZazovoDor::FastPropertyName;
namespace shaderprops = ZazovoDor::shaderprops;

namespace
{
FastPropertyName MakeName(const char* name)
{
    FastPropertyName n;
    n.Init(name);
    return n;
}

// Built-in and invalid names are left out of the set, and a null set is accepted.
void AddName(PropertyNamesSet* names, const FastPropertyName& name)
{
    if (names && name.IsValid() && !name.IsBuiltin())
        names->insert(name.index);
}

// Sizes of 0, 1 or below all mean a single element, so a parameter takes up at least one.
uint32_t ElementCount(int32_t arraySize)
{
    return arraySize > 1 ? (uint32_t)arraySize : 1u;
}

// Relies on the list being sorted into floats, vectors and matrices, because each group is counted
// as one unbroken run. Column counts 1, 1, 4, 3 followed by a matrix give 2 floats, 2 vectors and
// 1 matrix. A float placed after the first vector would be counted as a vector.
void CountGroups(const GpuProgramParameters::ValueParameterArray& params, int32_t& floats, int32_t& vectors, int32_t& matrices)
{
    size_t i = 0;
    while (i < params.size() && params[i].m_ColCount == 1 && !params[i].IsMatrix())
        ++i;
    floats = (int32_t)i;
    const size_t vectorStart = i;
    while (i < params.size() && !params[i].IsMatrix())
        ++i;
    vectors = (int32_t)(i - vectorStart);
    matrices = (int32_t)(params.size() - i);
}

// Each parameter costs a 4-byte header plus its elements. One float, a vector array of 3 and one
// matrix need 4 + (4 + 4) + (4 + 48) + (4 + 64) = 132 bytes.
uint32_t SectionSize(const GpuProgramParameters::ValueParameterArray& params, int32_t floats, int32_t vectors)
{
    uint32_t size = 4; // terminator
    for (size_t i = 0; i < params.size(); ++i)
    {
        // A vector takes 16 bytes even with two or three columns, and a matrix 64 whatever its
        // rows and columns.
        const uint32_t element = (int32_t)i < floats ? 4 : (int32_t)i < floats + vectors ? 16 : 64;
        size += 4 + element * ElementCount(params[i].m_ArraySize);
    }
    return size;
}

// Use the returned pointer before the next append, because growing the array may move its storage.
template<typename T>
T* Append(dynamic_array<uint8_t>& out, size_t bytes)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + bytes, true);
    return reinterpret_cast<T*>(out.data() + at);
}

void AppendU32(dynamic_array<uint8_t>& out, uint32_t v)
{
    memcpy(Append<uint8_t>(out, 4), &v, 4);
}

void AppendHeader(dynamic_array<uint8_t>& out, uint16_t index, uint16_t count)
{
    uint8_t* p = Append<uint8_t>(out, 4);
    memcpy(p, &index, 2);
    memcpy(p + 2, &count, 2);
}

// A reader finds the end of a section by index 0xFFFF, so no parameter may sit at that position in
// its list.
void AppendTerminator(dynamic_array<uint8_t>& out)
{
    AppendHeader(out, 0xFFFF, 0);
}

// Copies the found elements and zero-fills the rest of the array.
void AppendElements(dynamic_array<uint8_t>& out, const void* values, int found, uint32_t count, size_t elementSize)
{
    uint8_t* p = Append<uint8_t>(out, count * elementSize);
    // Clips to the array size the program declares, and a found count of 0 or less still copies
    // one element. With count 4, found 2 and 16-byte elements, 32 bytes are copied and 32 are
    // zeroed.
    const uint32_t copied = std::min<uint32_t>(count, found > 0 ? (uint32_t)found : 1u);
    memcpy(p, values, copied * elementSize);
    memset(p + copied * elementSize, 0, (count - copied) * elementSize);
}

// Writes one section: a header and the data for each parameter, then a terminator. A parameter's
// place in the sorted list decides whether it is looked up as float, vector or matrix, so the
// group counts must belong to this very list.
void WriteValueSection(const GpuProgramParameters::ValueParameterArray& params, int32_t floats, int32_t vectors,
                       const ShaderPropertySheet* local, const ShaderPropertySheet* global, dynamic_array<uint8_t>& out,
                       unsigned baseOffset, GfxPatchInfo* patches)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& param = params[i];
        const uint32_t count = ElementCount(param.m_ArraySize);
        shaderprops::PropertyLocation location;
        int found = 1;
        const void* values;
        size_t elementSize;
        int kind;
        if ((int32_t)i < floats)
        {
            values = shaderprops::GetFloat(local, global, param.m_Name, location, found);
            elementSize = 4;
            kind = GfxPatchInfo::kFloat;
            // Built-in floats sit in 16-byte vector slots: one element only.
            if (location.source == shaderprops::kSourceBuiltin)
                found = 1;
        }
        else if ((int32_t)i < floats + vectors)
        {
            values = shaderprops::GetVector(local, global, param.m_Name, location, found);
            elementSize = 16;
            kind = GfxPatchInfo::kVector;
        }
        else
        {
            values = shaderprops::GetMatrix(local, global, param.m_Name, location, found);
            elementSize = 64;
            kind = GfxPatchInfo::kMatrix;
        }
        if (location.source == shaderprops::kSourceUnnamed || location.source == shaderprops::kSourceNotFound)
            found = 1; // one zero element below
        // Values from the local sheet, and parameters without a name, leave no patch.
        if (patches && (location.source == shaderprops::kSourceGlobal || location.source == shaderprops::kSourceBuiltin ||
                        location.source == shaderprops::kSourceNotFound))
        {
            GfxPatch patch;
            // A source of -1 marks a name that no sheet had; its data in the stream is zeros.
            patch.source = location.source == shaderprops::kSourceNotFound ? -1 : location.index;
            patch.name = param.m_Name.index;
            // Taken before the header is appended, so 4 is added to point at the data behind it.
            // With baseOffset 100 and 20 bytes already in the array, the header lands at 120 and
            // the patch points to 124.
            patch.offset = baseOffset + (uint32_t)out.size() + 4;
            patch.count = (uint16_t)count;
            patch.textureUnit = 0;
            patch.samplerIndex = 0;
            patches->patches[kind].push_back(patch);
            // Totals count elements, not patches: an array of 3 adds one patch but 3 to the total.
            patches->totals[kind] += count;
        }
        // The index written is the position in the sorted list, not m_Index, so a reader has to
        // look it up in the same sorted list.
        AppendHeader(out, (uint16_t)i, (uint16_t)count);
        if (location.source == shaderprops::kSourceUnnamed || location.source == shaderprops::kSourceNotFound)
        {
            // Nothing was found, so the lookup's pointer is not read and the whole array is
            // zeroed.
            uint8_t* p = Append<uint8_t>(out, count * elementSize);
            memset(p, 0, count * elementSize);
        }
        else
            AppendElements(out, values, found, count, elementSize);
    }
    AppendTerminator(out);
}

// Writes just the parameters the sheet has. Nothing is padded with zeros here, and a section
// without matches is a bare terminator.
void WriteOverridingSection(const GpuProgramParameters::ValueParameterArray& params, int32_t floats, int32_t vectors,
                            const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& param = params[i];
        // These numbers are cast to PropertyType below, so they have to agree with that enum's
        // values for float, vector and matrix.
        const int type = (int32_t)i < floats ? 0 : (int32_t)i < floats + vectors ? 1 : 2;
        const size_t elementSize = type == 0 ? 4 : type == 1 ? 16 : 64;
        const int index = sheet.FindPropertyIndex(param.m_Name, (ShaderPropertySheet::PropertyType)type);
        if (index < 0)
            continue;
        int offset = 0;
        unsigned arraySize = 0;
        sheet.GetPropertyOffsetAndArraySize(index, offset, arraySize);
        // The smaller array wins, and the header carries that count. A sheet array of 2 vectors
        // for a parameter declared with 4 writes count 2 and 32 bytes.
        const uint32_t count = std::min(ElementCount((int32_t)arraySize), ElementCount(param.m_ArraySize));
        AppendHeader(out, (uint16_t)i, (uint16_t)count);
        memcpy(Append<uint8_t>(out, count * elementSize), sheet.GetValueBufferData() + offset, count * elementSize);
    }
    AppendTerminator(out);
}
} // namespace

GpuProgramParameters::GpuProgramParameters()
    : m_FloatCount(0), m_VectorCount(0), m_MatrixCount(0), m_ValuesSize(0), m_ValueParams(kMemShader), m_BufferParams(kMemShader),
      m_ImageParams(kMemShader)
{
}

// A negative index means the list outside any constant buffer. Null tells the Add methods to drop
// the parameter. The pointer leads into m_ConstantBuffers, so it must not be kept while buffers
// are being added.
GpuProgramParameters::ValueParameterArray* GpuProgramParameters::ListFor(int constantBufferIndex)
{
    if (constantBufferIndex < 0)
        return &m_ValueParams;
    if ((size_t)constantBufferIndex >= m_ConstantBuffers.size())
        return nullptr;
    return &m_ConstantBuffers[constantBufferIndex].m_ValueParams;
}

// Packs the low 16 bits of the name index below the buffer size: name index 5 and size 64 give
// 0x00400005. Without a valid buffer the key is 0.
uint32_t GpuProgramParameters::ConstantBufferKey(int constantBufferIndex) const
{
    if (constantBufferIndex < 0 || (size_t)constantBufferIndex >= m_ConstantBuffers.size())
        return 0;
    const ConstantBuffer& cb = m_ConstantBuffers[constantBufferIndex];
    return ((uint32_t)cb.m_Name.index & 0xFFFFu) | ((uint32_t)cb.m_Size << 16);
}

// Buffers that already exist keep their contents when the count grows; new slots start without a
// name, with size 0 and bind index 0.
void GpuProgramParameters::SetConstantBufferCount(unsigned count)
{
    ConstantBuffer empty;
    empty.m_Size = 0;
    empty.m_BindIndex = 0;
    empty.m_Skip = false;
    empty.m_FloatCount = empty.m_VectorCount = empty.m_MatrixCount = 0;
    m_ConstantBuffers.resize(count, empty);
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size)
{
    // The size must fit in 16 bits, because ConstantBufferKey shifts it into the upper half of a
    // 32-bit key.
    if (size < 0 || size >= 0x10000)
    {
        DebugStringToFile(std::string("Constant buffer ") + name + " is 64 KiB or larger and is ignored", 0, __FILE__, __LINE__,
                          kLogModeWarning);
        // Callers need to test for -1 before they add parameters, since the Add methods read a
        // negative index as the list outside the constant buffers.
        return -1;
    }
    ConstantBuffer cb;
    cb.m_Name = MakeName(name);
    cb.m_Size = size;
    cb.m_BindIndex = -1;
    cb.m_Skip = false;
    cb.m_FloatCount = cb.m_VectorCount = cb.m_MatrixCount = 0;
    m_ConstantBuffers.push_back(cb);
    return (int)m_ConstantBuffers.size() - 1;
}

// The new entry goes to the end of the list, so sorting and group counts are out of date until
// UpdateParamBufferSize runs again.
void GpuProgramParameters::AddVectorParam(const char* name, int index, int arraySize, ShaderParamType type, int columns,
                                          int constantBufferIndex, PropertyNamesSet* names)
{
    ValueParameterArray* list = ListFor(constantBufferIndex);
    if (list == nullptr)
        return;
    ValueParameter p;
    p.m_Name = MakeName(name);
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_RowCount = 1;
    p.m_ColCount = (uint8_t)columns;
    p.m_Flags = 0;
    list->push_back(p);
    AddName(names, p.m_Name);
}

void GpuProgramParameters::AddMatrixParamWithFlags(const char* name, int index, int arraySize, ShaderParamType type, int rows,
                                                   int columns, int constantBufferIndex, uint8_t flags, PropertyNamesSet* names)
{
    const uint32_t key = index < 0 ? 0 : ConstantBufferKey(constantBufferIndex);
    // The built-in parameters get the first look at a matrix. One they accept is kept out of the
    // value lists and the name set, so the Prepare methods do not write it.
    if (m_BuiltinParams.CheckMatrixParam(name, index, rows, columns, (int)key, (flags & 2) != 0))
        return;
    ValueParameterArray* list = ListFor(constantBufferIndex);
    if (list == nullptr)
        return;
    ValueParameter p;
    p.m_Name = MakeName(name);
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_RowCount = (uint8_t)rows;
    p.m_ColCount = (uint8_t)columns;
    p.m_Flags = flags;
    list->push_back(p);
    AddName(names, p.m_Name);
}

// Texture parameters are not sorted; their records appear in the stream in the order they were
// added.
void GpuProgramParameters::AddTextureParam(const char* name, int index, int samplerIndex, TextureDimension dim, PropertyNamesSet* names)
{
    TextureParameter p;
    p.m_Name = MakeName(name);
    p.m_Index = index;
    p.m_SamplerIndex = samplerIndex;
    p.m_Dim = dim;
    m_TextureParams.push_back(p);
    AddName(names, p.m_Name);
}

// The position in this list is what the stream uses to identify the buffer. The counter binding
// and offset are only stored here and are not part of the stream.
void GpuProgramParameters::AddBufferParam(const char* name, int index, PropertyNamesSet* names, int counterBinding, int counterOffset)
{
    BufferParameter p;
    p.m_Name = MakeName(name);
    p.m_Index = index;
    p.m_CounterBinding = counterBinding;
    p.m_CounterOffset = counterOffset;
    m_BufferParams.push_back(p);
    AddName(names, p.m_Name);
}

// Images are kept apart from the stream: neither Prepare method writes them and
// UpdateParamBufferSize does not count them.
void GpuProgramParameters::AddImageParam(const char* name, int binding, PropertyNamesSet* names)
{
    ImageParameter p;
    p.m_Name = MakeName(name);
    p.m_Binding = binding;
    m_ImageParams.push_back(p);
    AddName(names, p.m_Name);
}

// Call this after the last parameter is added and before any values are prepared. The stable sort
// keeps parameters that compare equal in the order they were added.
void GpuProgramParameters::UpdateParamBufferSize()
{
    std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(), ValueParameterArraySorter());
    CountGroups(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    uint32_t size = SectionSize(m_ValueParams, m_FloatCount, m_VectorCount);
    for (ConstantBuffer& cb : m_ConstantBuffers)
    {
        std::stable_sort(cb.m_ValueParams.begin(), cb.m_ValueParams.end(), ValueParameterArraySorter());
        CountGroups(cb.m_ValueParams, cb.m_FloatCount, cb.m_VectorCount, cb.m_MatrixCount);
        size += SectionSize(cb.m_ValueParams, cb.m_FloatCount, cb.m_VectorCount);
    }
    // The 8 covers the texture count and the end mark of the buffer list. The sum is an upper
    // bound, used only to reserve memory: 2 textures and 1 buffer count as 24 + 20 + 8 = 52 bytes,
    // of which PrepareValues writes 40.
    size += 12 * (uint32_t)m_TextureParams.size() + 20 * (uint32_t)m_BufferParams.size() + 8;
    m_ValuesSize = size;
}

// Appends to whatever the array already holds: the loose values, one section per constant buffer,
// the texture count with its records, then pairs of buffer position and ID up to an end mark.
// Patch offsets are baseOffset plus the position in the array, so earlier contents count too.
void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         dynamic_array<uint8_t>& out, unsigned baseOffset, GfxPatchInfo* patches,
                                         bool* missingTexture) const
{
    out.reserve(out.size() + m_ValuesSize);
    WriteValueSection(m_ValueParams, m_FloatCount, m_VectorCount, local, global, out, baseOffset, patches);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
    {
        // A skipped buffer still gets an empty section; without it a reader would match the
        // following sections to the wrong buffers.
        if (cb.m_Skip)
            AppendTerminator(out);
        else
            WriteValueSection(cb.m_ValueParams, cb.m_FloatCount, cb.m_VectorCount, local, global, out, baseOffset, patches);
    }

    // Remembers a position rather than a pointer, because the appends below may move the array
    // before the count is filled in.
    const size_t countPos = out.size();
    AppendU32(out, 0);
    bool missing = false;
    for (const TextureParameter& param : m_TextureParams)
    {
        shaderprops::PropertyLocation location;
        const ZazovoDor::TexEnv* env = shaderprops::GetTexEnv(local, global, param.m_Name, param.m_Dim, location);
        // Missing textures are noticed only while patches are recorded; with null patches,
        // missingTexture is set to false.
        if (patches)
        {
            if (location.source == shaderprops::kSourceGlobal || location.source == shaderprops::kSourceBuiltin)
            {
                GfxPatch patch;
                patch.source = location.index;
                // A built-in texture is named by its index with the top two bits set, which tells
                // it from an ordinary name: index 3 becomes 0xC0000003.
                patch.name = location.source == shaderprops::kSourceBuiltin ? (int32_t)((uint32_t)location.index | 0xC0000000u)
                                                                            : param.m_Name.index;
                // No 4 is added here, as texture records have no header of their own and the patch
                // covers the record itself.
                patch.offset = baseOffset + (uint32_t)out.size();
                patch.count = 1;
                patch.textureUnit = (uint16_t)param.m_Index;
                patch.samplerIndex = (uint16_t)param.m_SamplerIndex;
                patches->patches[GfxPatchInfo::kTexture].push_back(patch);
                patches->totals[GfxPatchInfo::kTexture] += 1;
            }
            else if (location.source == shaderprops::kSourceNotFound)
                missing = true;
        }
        // The entry is read whatever the source, so GetTexEnv has to supply one even for a name
        // that was not found. This keeps one record per parameter, matching the count written
        // below.
        const GfxTextureParam record = ZazovoDor::PrepareTexEnvData(*env, param.m_Index, param.m_SamplerIndex);
        memcpy(Append<uint8_t>(out, sizeof(record)), &record, sizeof(record));
    }
    const uint32_t textureCount = (uint32_t)m_TextureParams.size();
    if (textureCount != 0)
        memcpy(out.data() + countPos, &textureCount, 4);
    if (missingTexture)
        *missingTexture = missing;

    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const BufferParameter& param = m_BufferParams[i];
        shaderprops::PropertyLocation location;
        const ComputeBufferID* buffer = shaderprops::GetComputeBuffer(local, global, param.m_Name, location);
        if (patches && (location.source == shaderprops::kSourceGlobal || location.source == shaderprops::kSourceBuiltin ||
                        location.source == shaderprops::kSourceNotFound))
        {
            GfxPatch patch;
            patch.source = location.source == shaderprops::kSourceNotFound ? -1 : location.index;
            patch.name = param.m_Name.index;
            // Skips the position word, so the patch points at the buffer ID.
            patch.offset = baseOffset + (uint32_t)out.size() + 4;
            patch.count = 1;
            patch.textureUnit = 0;
            patch.samplerIndex = 0;
            patches->patches[GfxPatchInfo::kBuffer].push_back(patch);
            patches->totals[GfxPatchInfo::kBuffer] += 1;
        }
        AppendU32(out, (uint32_t)i);
        // A parameter without a buffer is written with ID 0 instead of being left out.
        AppendU32(out, buffer ? buffer->m_ID : 0u);
    }
    AppendU32(out, 0xFFFFFFFFu);
}

// Records no patches and reports no missing textures, since anything the sheet lacks is simply not
// written.
void GpuProgramParameters::PrepareOverridingValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out) const
{
    WriteOverridingSection(m_ValueParams, m_FloatCount, m_VectorCount, sheet, out);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        WriteOverridingSection(cb.m_ValueParams, cb.m_FloatCount, cb.m_VectorCount, sheet, out);

    const size_t countPos = out.size();
    AppendU32(out, 0);
    uint32_t textureCount = 0;
    for (const TextureParameter& param : m_TextureParams)
    {
        const int offset = sheet.FindPropertyOffset(param.m_Name, ShaderPropertySheet::kShaderPropTexture);
        if (offset < 0)
            continue;
        const ZazovoDor::TexEnv& env = sheet.GetTexture(offset).texEnv;
        // A texture that is unset or of another dimension is left out, and the count covers just
        // the records really written. A parameter of kTexDimAny accepts every dimension.
        if (!env.m_TextureID.IsValid() || (param.m_Dim != kTexDimAny && param.m_Dim != env.m_TexDim))
            continue;
        const GfxTextureParam record = ZazovoDor::PrepareTexEnvData(env, param.m_Index, param.m_SamplerIndex);
        memcpy(Append<uint8_t>(out, sizeof(record)), &record, sizeof(record));
        ++textureCount;
    }
    if (textureCount != 0)
        memcpy(out.data() + countPos, &textureCount, 4);

    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const int offset = sheet.FindPropertyOffset(m_BufferParams[i].m_Name, ShaderPropertySheet::kShaderPropBuffer);
        if (offset < 0)
            continue;
        // The position is that of the full list, so gaps can occur: if the sheet has buffers 0 and
        // 2, the words are 0, ID, 2, ID and the end mark.
        AppendU32(out, (uint32_t)i);
        AppendU32(out, sheet.GetComputeBuffer(offset).m_ID);
    }
    AppendU32(out, 0xFFFFFFFFu);
}

// The dimension has to match exactly; kTexDimAny is no wildcard in this search. Returns the first
// match or null, and the pointer should not be held across AddTextureParam, which may move the
// list.
const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(const FastPropertyName& name,
                                                                                     TextureDimension dim) const
{
    for (const TextureParameter& p : m_TextureParams)
    {
        if (p.m_Name == name && p.m_Dim == dim)
            return &p;
    }
    return nullptr;
}
