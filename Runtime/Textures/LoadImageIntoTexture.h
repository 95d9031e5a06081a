#pragma once
// Decoding a PNG or JPEG byte buffer into a Texture2D, for the scripts' image loads, downloads and
// the splash screen. A buffer that decodes as neither becomes the 8x8 error picture.
#include "Runtime/Textures/Texture2D.h"

enum LoadImageCompression
{
    kLoadImageUncompressed = 0,
    kLoadImageDXTCompress = 1,
    kLoadImageDXTCompressDithered = 2
};

// Decodes into the texture (resizing it to the picture) without uploading. False only when the
// texture cannot take the picture. Compression is not done at run time on this platform: a
// request keeps the picture uncompressed.
bool DecodeImageIntoTexture(Texture2D& texture, const unsigned char* data, unsigned size, LoadImageCompression compression,
                            bool nonReadable);
// Decodes and uploads.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, unsigned size,
                                 LoadImageCompression compression, bool nonReadable);
