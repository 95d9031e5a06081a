/*
 * Flattens a texture into a plain struct, one getter per field. The result is a snapshot taken at
 * the call: later changes to the texture do not reach a struct already filled.
 */
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"

#include "Runtime/Textures/Texture.h"

void GetMaterialTextureInfo(const Texture& texture, ShaderTextureInfo& out)
{
    out.textureID = texture.GetTextureID();
    out.unscaledTextureID = texture.GetUnscaledTextureID();
    out.dimension = texture.GetDimension();
    out.texelSizeX = texture.GetTexelSizeX();
    out.texelSizeY = texture.GetTexelSizeY();
    out.gpuWidth = texture.GetGPUWidth();
    out.gpuHeight = texture.GetGPUHeight();
    out.dataWidth = texture.GetDataWidth();
    out.dataHeight = texture.GetDataHeight();
    out.usageMode = texture.GetUsageMode();
    out.colorSpace = texture.GetStoredColorSpace();
}
