/*
 * Picks a texture's decode constants by usage mode; modes 1, 2, 5 and 7 also depend on whether the
 * colour space is nonzero, the others ignore it.
 */
#include "Runtime/Shaders/Base/TextureDecodeValues.h"

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"

Vector4f GetTextureDecodeValues(int usageMode, int colorSpace)
{
    switch (usageMode)
    {
        case 1:
        case 7: return Vector4f(colorSpace != 0 ? GammaToLinearSpace(2.0f) : 2.0f, 0.01f, 0.0f, 0.0f);
        case 2:
        case 5: return colorSpace != 0 ? Vector4f(34.493244f, 2.2f, 0.0f, 0.0f) : Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
        case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
