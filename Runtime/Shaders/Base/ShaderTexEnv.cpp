/*
 * Keeps a texture property's binding and checks it against the dimension the property declares;
 * the name table serves only the mismatch message.
 */
#include "Runtime/Shaders/Base/ShaderTexEnv.h"

#include <cstdio>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"

namespace ZazovoDor
{
const char* GetTextureDimensionName(TextureDimension dimension)
{
    // Order follows the dimension values, 0 to 5; any other value yields "unknown".
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    if (dimension >= 0 && dimension < (int)(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[dimension];
    return "unknown";
}

void TexEnv::SetTextureInfo(TextureID id, TextureDimension dimension, const FastPropertyName& propertyName)
{
    m_TextureID = id;
    m_TexDim = dimension;
    // Clearing with ID 0 and dimension 0 passes silently; a real mismatch is logged after storing.
    if ((id.m_ID == 0 && dimension == 0) || dimension == m_PropDim || m_PropDim == kTexDimAny)
        return;
    char message[512];
    snprintf(message, sizeof(message), "Error assigning %s texture to %s texture property '%s': Dimensions must match",
             GetTextureDimensionName(dimension), GetTextureDimensionName(m_PropDim), propertyName.GetName());
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace ZazovoDor
