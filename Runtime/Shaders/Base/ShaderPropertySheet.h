#pragma once
// The one container of shader property values: named floats, vectors, matrices, textures (with
// their automatic "_ST", "_TexelSize" and "_HDR" vectors) and compute buffers, plain or as arrays.
// Names and descriptors sit in two parallel arrays grouped by type, values in one byte buffer, so
// a sheet is cheap to search, copy, hash and flatten for the render thread.
//
// ShaderPassContext is what pass application carries: a keyword set and a property sheet; the
// shared one holds the globally enabled keywords and the global shader properties.
#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GfxHandles.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderTexEnv.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

// What a property sheet needs to know of a texture to bind it. The texture classes fill it.
struct ShaderTextureInfo
{
    TextureID textureID;         // the ID draws use
    TextureID unscaledTextureID; // the unscaled upload, when the texture has one
    TextureDimension dimension = kTexDim2D;
    float texelSizeX = 1.0f;
    float texelSizeY = 1.0f;
    int gpuWidth = 1;
    int gpuHeight = 1;
    int dataWidth = 1;
    int dataHeight = 1;
    int usageMode = 0;
    int colorSpace = 0; // the texture's stored colour space
};

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    typedef ZazovoDor::FastPropertyName FastPropertyName;

    enum PropertyType
    {
        kShaderPropFloat = 0,
        kShaderPropVector = 1,
        kShaderPropMatrix = 2,
        kShaderPropTexture = 3,
        kShaderPropBuffer = 4,
        kShaderPropTypeCount = 5
    };

    enum SetFlags
    {
        kSetFlagNone = 0,
        kSetFlagGammaValue = 1,
        kSetFlagAddNew = 2
    };

    // Descriptor word of a property.
    enum : uint32_t
    {
        kDescOffsetMask = 0xFFFFFu,
        kDescArraySizeShift = 20,
        kDescArraySizeMask = 0x3FFu,
        kDescGammaFlag = 1u << 30,
        kDescTextureAuxFlag = 1u << 31,
        kMaxArraySize = 1023,
        kMaxValueBufferSize = 1u << 20
    };

    struct TextureProperty
    {
        ZazovoDor::TexEnv texEnv;
        // Indices of the auxiliary vectors from the start of the vector range; -1 none yet.
        int32_t scaleOffsetIndex;
        int32_t texelSizeIndex;
        int32_t hdrDecodeIndex;

        TextureProperty() : scaleOffsetIndex(-1), texelSizeIndex(-1), hdrDecodeIndex(-1) {}
    };
    static_assert(sizeof(TextureProperty) == 28, "a texture value is seven 32-bit words");

    explicit ShaderPropertySheet(MemLabelIdentifier label);
    ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& other);
    virtual ~ShaderPropertySheet();

    // True while appended values wait in a queue (queueing sheets only).
    virtual bool IsDirty() const { return false; }

    void CopyFrom(const ShaderPropertySheet& other);
    void Clear(bool keepMemory);
    void ReservePropertyCount(unsigned count);
    void ReserveValueBuffer(unsigned bytes);

    // Lookup; indices are absolute, -1 when missing.
    int FindPropertyIndex(FastPropertyName name, PropertyType type) const;
    int FindPropertyOffset(FastPropertyName name, PropertyType type) const;
    int FindTextureOffset(FastPropertyName name) const { return FindPropertyOffset(name, kShaderPropTexture); }
    int FindVectorPropertyIndex(FastPropertyName name) const { return FindPropertyIndex(name, kShaderPropVector); }
    bool HasProperty(FastPropertyName name) const;

    int GetPropertyCount() const { return m_TypeBounds[kShaderPropTypeCount]; }
    int GetTypeBegin(PropertyType type) const { return m_TypeBounds[type]; }
    int GetTypeEnd(PropertyType type) const { return m_TypeBounds[type + 1]; }
    int GetTypeCount(PropertyType type) const { return m_TypeBounds[type + 1] - m_TypeBounds[type]; }
    FastPropertyName GetPropertyName(int index) const { return m_Names[index]; }
    uint32_t GetPropertyDescriptor(int index) const { return m_Descs[index]; }
    int GetPropertyOffset(int index) const { return (int)(m_Descs[index] & kDescOffsetMask); }
    unsigned GetPropertyArraySize(int index) const { return (m_Descs[index] >> kDescArraySizeShift) & kDescArraySizeMask; }
    bool IsPropertySRGB(int index) const { return (m_Descs[index] & kDescGammaFlag) != 0; }
    bool IsTextureAuxiliary(int index) const { return (m_Descs[index] & kDescTextureAuxFlag) != 0; }
    void GetPropertyOffsetAndArraySize(int index, int& offset, unsigned& arraySize) const;

    const uint8_t* GetValueBufferData() const { return m_Values.data(); }
    size_t GetValueBufferSize() const { return m_Values.size(); }
    const float& GetFloat(int offset) const { return *reinterpret_cast<const float*>(m_Values.data() + offset); }
    const Vector4f& GetVector(int offset) const { return *reinterpret_cast<const Vector4f*>(m_Values.data() + offset); }
    const Matrix4x4f& GetMatrix(int offset) const { return *reinterpret_cast<const Matrix4x4f*>(m_Values.data() + offset); }
    const TextureProperty& GetTexture(int offset) const
    {
        return *reinterpret_cast<const TextureProperty*>(m_Values.data() + offset);
    }
    ComputeBufferID GetComputeBuffer(int offset) const
    {
        return *reinterpret_cast<const ComputeBufferID*>(m_Values.data() + offset);
    }

    // The stored value, back in gamma space when it was given in gamma and rendering is linear.
    float GetFloatValueInsRGBSpace(int index) const;
    Vector4f GetVectorValueInsRGBSpace(int index) const;

    // Views of an array property's elements, valid until the sheet changes; false when the index
    // is negative or the property is not an array.
    bool FindFloatArray(int index, dynamic_array<float>& out) const;
    bool FindVectorArray(int index, dynamic_array<Vector4f>& out) const;
    bool FindMatrixArray(int index, dynamic_array<Matrix4x4f>& out) const;

    // Plain values: the property is created when missing.
    void SetFloat(FastPropertyName name, float value, SetFlags flags = kSetFlagNone);
    void SetVector(FastPropertyName name, const Vector4f& value, SetFlags flags = kSetFlagNone);
    void SetVectorIndexed(FastPropertyName name, int component, float value, const Vector4f& initial,
                          SetFlags flags = kSetFlagNone);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, SetFlags flags = kSetFlagNone);
    void SetComputeBuffer(FastPropertyName name, ComputeBufferID buffer, SetFlags flags = kSetFlagNone);

    // Arrays: returns the property index, -1 when count is 0 (or the value buffer is full).
    int SetArrayProperty(FastPropertyName name, PropertyType type, const void* data, unsigned elementSize,
                         unsigned count);
    void PreallocateArrayUninitialized(FastPropertyName name, PropertyType type, unsigned count);

    // Appends a property whose value bytes are left uninitialised: (index, value offset). A value
    // buffer that would pass 1 MiB (the reach of the offset field) refuses with an error: (-1, -1).
    std::pair<int, int> AddNewPropertyUninitialized(FastPropertyName name, PropertyType type, int byteSize,
                                                    unsigned arrayCount, unsigned descFlags);

    void CopyVectorPropertyFrom(const ShaderPropertySheet& source, int sourceIndex);
    // This sheet's floats and vectors become a's blended towards b's by t.
    void LerpProperties(const ShaderPropertySheet& a, const ShaderPropertySheet& b, float t);

    // Textures. Null texture info binds no texture.
    void SetTexture(FastPropertyName name, const ShaderTextureInfo* texture);
    void SetTextureUnscaled(FastPropertyName name, const ShaderTextureInfo* texture, const Vector2f& scale,
                            const Vector2f& offset);
    void SetTextureWithPlacement(FastPropertyName name, const ShaderTextureInfo* texture, const Vector2f& scale,
                                 const Vector2f& offset);
    void SetTextureWithNoScaleAndOffset(FastPropertyName name, const ShaderTextureInfo* texture);
    void SetTextureWithNoAuxiliaryProperties(FastPropertyName name, TextureID id, TextureDimension dimension);
    void SetTextureWithExplicitSize(FastPropertyName name, TextureID id, int width, int height, float texelX,
                                    float texelY);
    void SetTextureFromTextureRef(FastPropertyName name, const TextureRef* ref);
    void SetTextureProperty(FastPropertyName name, const TextureProperty& value);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);

    // The texture's value offset, created with its auxiliary vectors when missing.
    int GetOrCreateTextureProperty(FastPropertyName name);
    // Appends a texture property declared with that dimension and default texture (a parsed
    // shader property declaration), then its three auxiliary vectors.
    int AddTextureFromInfo(FastPropertyName name, TextureDimension declaredDimension = kTexDimAny,
                           int32_t defaultTextureName = -1);
    void CopyTextureWithAuxiliaryPropertiesFrom(FastPropertyName name, const ShaderPropertySheet& source);

    // The auxiliary vectors of the texture whose value is at textureOffset; created when missing.
    void SetTextureScaleOffsetValue(int textureOffset, FastPropertyName textureName, const Vector4f& value);
    void SetTextureTexelSizeValue(int textureOffset, FastPropertyName textureName, const Vector4f& value);
    void SetTextureHDRDecodeValue(int textureOffset, FastPropertyName textureName, const Vector4f& value);
    void UpdateTextureST(int textureOffset, FastPropertyName textureName, float scaleX, float scaleY, float offsetX,
                         float offsetY);
    void UpdateTextureInfo(int textureOffset, FastPropertyName textureName, const ShaderTextureInfo* texture,
                           bool scaled);

    // Hashes of names (seed of the layout hash), descriptors (layout) and values (content).
    void ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    // Asks for the lines a render node's reference and hash copy touch (the count is written).
    void PrefetchForNodeReference() const
    {
        __builtin_prefetch(this, 1);
        __builtin_prefetch(&m_Hash);
        __builtin_prefetch(&m_LayoutHash);
    }

    // The flat form: six bounds, names, descriptors, values, hash, layout hash.
    unsigned GetSerializeSize() const;
    void SerializeTo(unsigned char* destination) const;
    // Makes this sheet a view of a flat block (no copy); the block must outlive the view. A block
    // whose bounds do not fit its size is refused with an error and leaves the sheet empty.
    bool SerializeFromExternal(unsigned char* buffer, unsigned size);

    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    bool GetSheetFlag() const { return m_SheetFlag; }
    void SetSheetFlag(bool value) { m_SheetFlag = value; }

protected:
    // Writable access. A sheet that views an outside block copies it first, so that writes never
    // reach storage the sheet does not own.
    uint8_t* ValuePtr(int offset)
    {
        MakeOwned();
        return m_Values.data() + offset;
    }
    uint32_t& DescRef(int index)
    {
        MakeOwned();
        return m_Descs[index];
    }
    void MakeOwned();
    int AddPlain(FastPropertyName name, PropertyType type, SetFlags flags);
    int FindOrAddPlain(FastPropertyName name, PropertyType type, SetFlags flags);
    int AddTextureRaw(FastPropertyName name, const TextureProperty& value);
    int FindOrCreateTextureWithoutAuxiliary(FastPropertyName name);
    void SetAuxiliaryVector(int textureOffset, FastPropertyName textureName, int which, const Vector4f& value);
    void DropViews();

    int32_t m_TypeBounds[kShaderPropTypeCount + 1];
    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descs;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_Hash;
    uint32_t m_LayoutHash;
    MemLabelIdentifier m_Label;
    bool m_SheetFlag;
};

class ShaderPassContext
{
public:
    ShaderPassContext();

    void CopyFrom(const ShaderPassContext& other);

    uint32_t contextWord;
    ShaderKeywordSet keywordSet;
    ShaderPropertySheet properties;
    bool commandBufferFlag;
    bool jobifiedRendering;
};

extern ShaderPassContext* g_SharedPassContext;
void ShaderPassContextInitialize();
void ShaderPassContextCleanup();
