/*
 * Resolves a shader parameter name to a pointer at its current value and reports through
 * PropertyLocation where that value came from. Value lookups share one path: a built-in name is
 * answered from the built-in block alone, while other names are searched in the local sheet, then
 * the global one, and end at a default. Texture lookups try the built-in environments first and go
 * on to the sheets when those cannot answer. Results point into the sheet, the built-in block or
 * static defaults rather than at copies. The default texture environments are shared state, used
 * both by lookups and when a binding record is prepared.
 */
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace ZazovoDor
{
namespace shaderprops
{
namespace
{
// Without a device, built-in lookups read one static, default-constructed block, so callers get a
// usable reference either way.
const BuiltinShaderParamValues& BuiltinValues()
{
    static const BuiltinShaderParamValues s_NoDevice;
    return IsGfxDevice() ? GetGfxDevice().GetBuiltinParamValues() : s_NoDevice;
}

// One element is enough for these defaults, because every lookup that returns one also reports an
// array size of 1.
const Vector4f kZeroVectors[1] = {Vector4f(0, 0, 0, 0)};
const float kZeroFloat[1] = {0.0f};

// Finds a float, vector or matrix in one sheet: the value pointer, its position within the type
// and its array size.
const uint8_t* FindInSheet(const ShaderPropertySheet* sheet, FastPropertyName name, int type, PropertyLocation& location,
                           int& arraySize)
{
    // location and arraySize are written only on success, so a miss in the local sheet leaves
    // nothing behind for the global search.
    if (sheet == nullptr)
        return nullptr;
    const int index = sheet->FindPropertyIndex(name, (ShaderPropertySheet::PropertyType)type);
    if (index < 0)
        return nullptr;
    int offset = 0;
    unsigned count = 0;
    sheet->GetPropertyOffsetAndArraySize(index, offset, count);
    // The index found counts across the sheet's types; subtracting the start of this type gives
    // the position within it. If the type begins at 10, index 12 becomes 2.
    location.index = index - sheet->GetTypeBegin((ShaderPropertySheet::PropertyType)type);
    // A stored count of 0 is reported as 1, so callers can loop over arraySize without a special
    // case.
    arraySize = count > 0 ? (int)count : 1;
    return sheet->GetValueBufferData() + offset;
}

// T only shapes the returned pointer, while type selects what is searched. The two must agree,
// since the casts below check nothing.
template<typename T>
const T* GetValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name, int type,
                  PropertyLocation& location, int& arraySize, const T* defaultValue)
{
    arraySize = 1;
    if (!name.IsValid())
    {
        location.index = -1;
        location.source = kSourceUnnamed;
        return defaultValue;
    }
    // A built-in name is settled in this block and never reaches the sheets. location names the
    // built-in slot even when its kind or index does not fit and the default is returned.
    if (name.IsBuiltin())
    {
        const int builtin = name.BuiltinIndex();
        location.index = builtin;
        location.source = kSourceBuiltin;
        const BuiltinShaderParamValues& values = BuiltinValues();
        if (type == ShaderPropertySheet::kShaderPropMatrix)
        {
            if (!name.IsBuiltinMatrix() || builtin >= kShaderMatBuiltinCount)
                return defaultValue;
            arraySize = GetBuiltinMatrixParamArraySize((BuiltinShaderMatrixParam)builtin);
            return reinterpret_cast<const T*>(&values.GetMatrixParam(builtin));
        }
        // Floats take this path too: the pointer then refers to the start of the built-in vector
        // and arraySize stays 1.
        if (!name.IsBuiltinVector() || builtin >= kShaderVecBuiltinCount)
            return defaultValue;
        // A vector two slots before the end of the block with a declared size of 4 is cut to 2 by
        // the clamp below.
        if (type == ShaderPropertySheet::kShaderPropVector)
            arraySize = GetBuiltinVectorParamArraySize((BuiltinShaderVectorParam)builtin);
        // The built-in array continues in the following slots; never report more than the block holds.
        if (builtin + arraySize > kShaderVecBuiltinCount)
            arraySize = kShaderVecBuiltinCount - builtin;
        return reinterpret_cast<const T*>(&values.GetVectorParam(builtin));
    }
    if (const uint8_t* p = FindInSheet(local, name, type, location, arraySize))
    {
        location.source = kSourceLocal;
        return reinterpret_cast<const T*>(p);
    }
    if (const uint8_t* p = FindInSheet(global, name, type, location, arraySize))
    {
        location.source = kSourceGlobal;
        return reinterpret_cast<const T*>(p);
    }
    location.index = -1;
    location.source = kSourceNotFound;
    arraySize = 1;
    return defaultValue;
}

// The default textures belong to the texture layer above the device, which installs them once they
// exist; until then an unbound environment of each dimension stands in.
const TexEnv* s_InstalledDefaults = nullptr;

const TexEnv& DefaultTexEnv(TextureDimension dimension)
{
    static const struct Unbound
    {
        TexEnv env[kTexDimAny + 1];
        Unbound()
        {
            for (int d = 0; d <= kTexDimAny; ++d)
                env[d].m_TexDim = d;
        }
    } s_Unbound;
    // A dimension outside the array, such as -1, uses the kTexDimAny entry.
    const int d = dimension >= 0 && dimension <= kTexDimAny ? dimension : kTexDimAny;
    return s_InstalledDefaults != nullptr ? s_InstalledDefaults[d] : s_Unbound.env[d];
}

// kTexDimAny waives the dimension test but not the need for a valid texture.
bool TexEnvQualifies(const TexEnv& env, TextureDimension dimension)
{
    return env.m_TextureID.IsValid() && (dimension == kTexDimAny || env.m_TexDim == dimension);
}

// A built-in texture environment of the device that can answer, or null.
const TexEnv* BuiltinTexEnv(int32_t nameValue, TextureDimension dimension, PropertyLocation& location)
{
    // The raw index is wrapped in a name here because callers pass either the requested property
    // or the default name stored in an environment. location changes only on success.
    FastPropertyName name;
    name.index = nameValue;
    if (!name.IsBuiltinTexEnv() || name.BuiltinIndex() >= kShaderTexEnvBuiltinCount)
        return nullptr;
    const TexEnv& env = BuiltinValues().GetTexEnvParam(name.BuiltinIndex());
    if (!TexEnvQualifies(env, dimension))
        return nullptr;
    location.index = name.BuiltinIndex();
    location.source = kSourceBuiltin;
    return &env;
}

// An entry may exist but be unset or have the wrong dimension. Its m_DefaultTextureName is then
// tried as a built-in texture, and location reports kSourceBuiltin instead of the sheet. Null
// tells the caller to move on to the next source.
const TexEnv* SheetTexEnv(const ShaderPropertySheet* sheet, FastPropertyName name, TextureDimension dimension, int source,
                          PropertyLocation& location)
{
    if (sheet == nullptr)
        return nullptr;
    const int offset = sheet->FindPropertyOffset(name, ShaderPropertySheet::kShaderPropTexture);
    if (offset < 0)
        return nullptr;
    const TexEnv& env = sheet->GetTexture(offset).texEnv;
    if (TexEnvQualifies(env, dimension))
    {
        location.index = offset;
        location.source = source;
        return &env;
    }
    return BuiltinTexEnv(env.m_DefaultTextureName, dimension, location);
}
} // namespace

const float* GetFloat(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                      PropertyLocation& location, int& arraySize)
{
    return GetValue<float>(local, global, name, ShaderPropertySheet::kShaderPropFloat, location, arraySize, kZeroFloat);
}

const Vector4f* GetVector(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                          PropertyLocation& location, int& arraySize)
{
    return GetValue<Vector4f>(local, global, name, ShaderPropertySheet::kShaderPropVector, location, arraySize, kZeroVectors);
}

const Matrix4x4f* GetMatrix(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                            PropertyLocation& location, int& arraySize)
{
    // A matrix nobody set reads as identity, unlike floats and vectors, which read as zero.
    return GetValue<Matrix4x4f>(local, global, name, ShaderPropertySheet::kShaderPropMatrix, location, arraySize,
                                &Matrix4x4f::identity);
}

// The result is never null, because a default closes the chain. For example, if a 2D texture is
// requested and the local entry holds a cube texture with no fitting built-in default, the global
// sheet is searched next, and after it the 2D default is returned.
const TexEnv* GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, FastPropertyName name,
                        TextureDimension dimension, PropertyLocation& location)
{
    if (const TexEnv* env = BuiltinTexEnv(name.index, dimension, location))
        return env;
    if (name.IsValid())
    {
        if (const TexEnv* env = SheetTexEnv(local, name, dimension, kSourceLocal, location))
            return env;
        if (const TexEnv* env = SheetTexEnv(global, name, dimension, kSourceGlobal, location))
            return env;
    }
    location.index = -1;
    location.source = name.IsValid() ? kSourceNotFound : kSourceUnnamed;
    return &DefaultTexEnv(dimension);
}

const ComputeBufferID* GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                        FastPropertyName name, PropertyLocation& location)
{
    location.index = -1;
    if (!name.IsValid())
    {
        location.source = kSourceUnnamed;
        return nullptr;
    }
    const ShaderPropertySheet* sheets[2] = {local, global};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        const int offset = sheets[i]->FindPropertyOffset(name, ShaderPropertySheet::kShaderPropBuffer);
        if (offset < 0)
            continue;
        const ComputeBufferID* buffer = reinterpret_cast<const ComputeBufferID*>(sheets[i]->GetValueBufferData() + offset);
        // An entry without a valid buffer counts as absent, so an unset local entry does not hide
        // a set global one.
        if (!buffer->IsValid())
            continue;
        location.index = offset;
        location.source = i == 0 ? kSourceLocal : kSourceGlobal;
        return buffer;
    }
    location.source = kSourceNotFound;
    return nullptr;
}
} // namespace shaderprops

void SetDefaultTexEnvs(const TexEnv* perDimension)
{
    // Only the pointer is kept, so the array must stay alive until other defaults are installed or
    // null is passed.
    shaderprops::s_InstalledDefaults = perDimension;
}

GfxTextureParam PrepareTexEnvData(const TexEnv& texEnv, int textureUnit, int samplerIndex)
{
    GfxTextureParam p;
    p.textureUnit = textureUnit;
    p.samplerIndex = samplerIndex;
    // Nothing bound samples the default of the dimension (grey), never texture name 0 (black).
    p.texture = texEnv.m_TextureID;
    // The range test keeps an unknown dimension from being mapped to the kTexDimAny default; such
    // an environment keeps its invalid texture ID.
    if (!p.texture.IsValid() && texEnv.m_TexDim >= 0 && texEnv.m_TexDim <= kTexDimAny)
        p.texture = shaderprops::DefaultTexEnv(texEnv.m_TexDim).m_TextureID;
    return p;
}
} // namespace ZazovoDor
