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
// The two halves of making a texture from a picture buffer away from the main thread. The first
// runs on the creating thread: a new texture produced for it, with the picture decoded
// uncompressed (null, with nothing left, when the texture cannot take the picture). The second, on
// the main thread, uploads it and wakes it as a loaded object.
Texture2D* StartCreateTextureFromBuffer(const unsigned char* data, unsigned size, bool nonReadable);
void UpdateTextureImageDataOnMainThread(Texture2D* texture);
