#pragma once
// The texture binding of one texture property: the bound texture, its dimension, the dimension the
// property declares and the property's default texture. Four 32-bit words.
#include <cstdint>

#include "Runtime/Shaders/Base/GfxHandles.h"

namespace ZazovoDor
{
struct FastPropertyName;

// Display name of a dimension value in binding messages.
const char* GetTextureDimensionName(TextureDimension dimension);

struct TexEnv
{
    TextureID m_TextureID;
    TextureDimension m_TexDim;
    TextureDimension m_PropDim;       // kTexDimAny accepts every texture
    int32_t m_DefaultTextureName;     // FastPropertyName value of the default texture, -1 none

    TexEnv() : m_TextureID(), m_TexDim(0), m_PropDim(kTexDimAny), m_DefaultTextureName(-1) {}
    TexEnv(TextureDimension declaredDimension, int32_t defaultTextureName)
        : m_TextureID(), m_TexDim(0), m_PropDim(declaredDimension), m_DefaultTextureName(defaultTextureName)
    {
    }

    // Stores the texture; a dimension the property does not accept is reported, the texture stays.
    void SetTextureInfo(TextureID id, TextureDimension dimension, const FastPropertyName& propertyName);
};
static_assert(sizeof(TexEnv) == 16, "TexEnv is four 32-bit words");
} // namespace ZazovoDor
