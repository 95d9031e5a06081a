#pragma once
// What a compiled GPU program reads (values, textures, buffers, constant buffers) and the packing of
// the per-draw values into one flat little-endian buffer:
//   value section: {u16 parameter index, u16 count} + count elements per entry, then {0xFFFF, 0}
//   one value section per constant buffer
//   u32 texture count, that many 12-byte GfxTextureParam records
//   per buffer parameter {u32 position, u32 ComputeBufferID}
//   u32 -1
#include <cstdint>
#include <set>
#include <vector>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"

class ShaderPropertySheet;

// Names of the non-built-in properties a program reads.
class PropertyNamesSet
{
public:
    void insert(int nameIndex) { names.insert(nameIndex); }
    std::set<int> names;
};

typedef int ShaderParamType; // 0 float, 1 int, 2 bool, ...

struct GfxPatch
{
    int32_t source;
    int32_t name;
    uint32_t offset;
    uint16_t count;
    uint16_t textureUnit;
    uint16_t samplerIndex;
};

struct GfxPatchInfo
{
    enum Kind
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kBuffer = 4,
        kKindCount = 5
    };
    dynamic_array<GfxPatch> patches[kKindCount];
    uint32_t totals[kKindCount] = {0, 0, 0, 0, 0};

    void Reset()
    {
        for (int i = 0; i < kKindCount; ++i)
        {
            patches[i].clear();
            totals[i] = 0;
        }
    }
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        ZazovoDor::FastPropertyName m_Name;
        int32_t m_Index;
        int32_t m_ArraySize; // 0: a single element
        ShaderParamType m_Type;
        uint8_t m_RowCount;
        uint8_t m_ColCount;
        uint8_t m_Flags; // bit 0 matrix, bit 1 passed on to the instance-matrix record
        enum { kMatrixFlag = 1 };
        bool IsMatrix() const { return (m_Flags & kMatrixFlag) != 0; }
    };
    struct TextureParameter
    {
        ZazovoDor::FastPropertyName m_Name;
        int32_t m_Index;
        int32_t m_SamplerIndex;
        TextureDimension m_Dim;
    };
    struct BufferParameter
    {
        ZazovoDor::FastPropertyName m_Name;
        int32_t m_Index;
        int32_t m_CounterBinding; // -1 none
        int32_t m_CounterOffset;
    };
    struct ConstantBuffer
    {
        ZazovoDor::FastPropertyName m_Name;
        dynamic_array<ValueParameter> m_ValueParams;
        int32_t m_Size;
        int32_t m_BindIndex;
        bool m_Skip;
        int32_t m_FloatCount, m_VectorCount, m_MatrixCount;
    };
    struct ImageParameter
    {
        ZazovoDor::FastPropertyName m_Name;
        int32_t m_Binding;
    };
    typedef dynamic_array<ValueParameter> ValueParameterArray;

    GpuProgramParameters();

    void AddVectorParam(const char* name, int index, int arraySize, ShaderParamType type, int columns, int constantBufferIndex,
                        PropertyNamesSet* names);
    void AddMatrixParam(const char* name, int index, int arraySize, ShaderParamType type, int rows, int columns,
                        int constantBufferIndex, PropertyNamesSet* names)
    {
        AddMatrixParamWithFlags(name, index, arraySize, type, rows, columns, constantBufferIndex, 1, names);
    }
    void AddMatrixParamWithFlags(const char* name, int index, int arraySize, ShaderParamType type, int rows, int columns,
                                 int constantBufferIndex, uint8_t flags, PropertyNamesSet* names);
    void AddTextureParam(const char* name, int index, int samplerIndex, TextureDimension dim, PropertyNamesSet* names);
    void AddTextureParam(const TextureParameter& param) { m_TextureParams.push_back(param); }
    void AddBufferParam(const char* name, int index, PropertyNamesSet* names, int counterBinding = -1, int counterOffset = -1);
    // A constant buffer that value parameters can then name by its position. Blocks of 64 KiB or more
    // cannot be keyed (the key keeps the size in 16 bits) and are refused with a warning: -1.
    int AddConstantBuffer(const char* name, int size);
    void SetConstantBufferBindIndex(int constantBufferIndex, int bindIndex) { m_ConstantBuffers[(size_t)constantBufferIndex].m_BindIndex = bindIndex; }
    void ClearConstantBuffers() { m_ConstantBuffers.clear(); }
    // Resizes the list: new records have no name, no parameters and zero for the rest.
    void SetConstantBufferCount(unsigned count);
    ConstantBuffer& GetConstantBuffer(size_t index) { return m_ConstantBuffers[index]; }
    void ReserveConstantBuffers(size_t count) { m_ConstantBuffers.reserve(count); }
    void AddBufferParam(const BufferParameter& param) { m_BufferParams.push_back(param); }
    void AddImageParam(const char* name, int binding, PropertyNamesSet* names);
    std::vector<int32_t>& GetAtomicCounterBuffers() { return m_AtomicCounterBuffers; }

    // Sorts and counts the value lists and fixes the full buffer size; once, after all adds.
    void UpdateParamBufferSize();

    void PrepareValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global, dynamic_array<uint8_t>& out,
                       unsigned baseOffset, GfxPatchInfo* patches, bool* missingTexture) const;
    void PrepareOverridingValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out) const;

    const TextureParameter* FindTextureParam(const ZazovoDor::FastPropertyName& name, TextureDimension dim) const;

    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const dynamic_array<ImageParameter>& GetImageParams() const { return m_ImageParams; }
    const std::vector<int32_t>& GetAtomicCounterBuffers() const { return m_AtomicCounterBuffers; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetFloatCount() const { return m_FloatCount; }
    int GetVectorCount() const { return m_VectorCount; }
    int GetMatrixCount() const { return m_MatrixCount; }
    uint32_t GetValuesSize() const { return m_ValuesSize; }

private:
    ValueParameterArray* ListFor(int constantBufferIndex);
    uint32_t ConstantBufferKey(int constantBufferIndex) const;

    int32_t m_FloatCount, m_VectorCount, m_MatrixCount;
    uint32_t m_ValuesSize;
    ValueParameterArray m_ValueParams;
    std::vector<TextureParameter> m_TextureParams;
    dynamic_array<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    dynamic_array<ImageParameter> m_ImageParams;
    std::vector<int32_t> m_AtomicCounterBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
};

// Orders value parameters for packing: rows, then columns, then non-matrices first.
struct ValueParameterArraySorter
{
    bool operator()(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b) const
    {
        if (a.m_RowCount != b.m_RowCount)
            return a.m_RowCount < b.m_RowCount;
        if (a.m_ColCount != b.m_ColCount)
            return a.m_ColCount < b.m_ColCount;
        return !a.IsMatrix() && b.IsMatrix();
    }
};
