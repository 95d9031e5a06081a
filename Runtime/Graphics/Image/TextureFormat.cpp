#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
// Indexed by the code, 0 to 61; every entry from 24 on is a block-compressed or unused code.
const int kTextureFormatBytes[62] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 0, 12,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    // Outside bytes carry format codes, so an unknown code has no pixel size rather than a stray read.
    if (format < 0 || format >= 62)
        return format == kTexFormatLayoutABGR ? 4 : 0;
    return kTextureFormatBytes[format];
}
