#pragma once
// What shaders need to decode a texture's data (the "_HDR" vector of a texture property), and the
// light-weight texture reference that renderers bind by ID.
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

// usageMode: 0 default, 1 and 7 double-LDR, 2 and 5 RGBM, 4 the encoding with z = -1, others as 0.
// colorSpace: the texture's colour space (0 linear, 1 sRGB, 2 approximated sRGB).
Vector4f GetTextureDecodeValues(int usageMode, int colorSpace);

struct TextureRef
{
    TextureID textureID;
    TextureDimension dimension = 0;
    Vector4f texelSize = Vector4f(1, 1, 1, 1); // 1/width, 1/height, width, height
    Vector4f decodeValues = Vector4f(1, 0.01f, 0, 0);
};
