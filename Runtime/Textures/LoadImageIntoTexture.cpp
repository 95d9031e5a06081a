#include "Runtime/Textures/LoadImageIntoTexture.h"

#include <cstring>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
// The texture's writable level 0, resized to the picture first when its size or format differs.
bool PrepareDecodeTarget(Texture2D& texture, TextureFormat format, int width, int height, ImageReference& target)
{
    const bool mips = (texture.GetInitFlags() & Texture2D::kMipmapMask) != 0 || texture.HasMipMap();
    if (texture.GetSharedTextureData() == nullptr || texture.GetDataWidth() != width || texture.GetDataHeight() != height ||
        texture.GetDataFormat() != format)
    {
        const Texture2D::EInitFlags flags =
            (Texture2D::EInitFlags)((mips ? Texture2D::kMipmapMask : 0) | Texture2D::kDontFillMemoryMask);
        if (!texture.InitTexture(width, height, format, flags, 1, -1, 0))
            return false;
    }
    return texture.GetWriteImageReference(&target, 0, 0);
}

bool DecodeWith(ImageDecoder& decoder, Texture2D& texture, const unsigned char* data, unsigned size, TextureFormat format)
{
    decoder.SetData(data, size);
    if (decoder.HasError())
        return false;
    ImageReference target;
    if (!PrepareDecodeTarget(texture, format, (int)decoder.GetWidth(), (int)decoder.GetHeight(), target))
        return false;
    return decoder.DecodePixels(target.GetImageData(), (unsigned)target.GetRowBytes(), true, format);
}
} // namespace

bool DecodeImageIntoTexture(Texture2D& texture, const unsigned char* data, unsigned size, LoadImageCompression,
                            bool nonReadable)
{
    texture.UnshareTextureData();
    bool decoded = false;
    if (data != nullptr && size != 0 && data[0] == 0xFF)
    {
        JpegDecoder jpeg;
        decoded = DecodeWith(jpeg, texture, data, size, kTexFormatRGB24Bit);
    }
    if (!decoded && data != nullptr && size != 0 && data[0] == 0x89)
    {
        PngDecoder png;
        decoded = DecodeWith(png, texture, data, size, kTexFormatARGB32Bit);
    }
    if (!decoded)
    {
        if (!texture.InitTexture(8, 8, kTexFormatRGB24Bit, Texture2D::kNoneInitFlags, 1, -1, 0))
            return false;
        uint8_t* pixels = texture.GetWritableImageData(0);
        if (pixels == nullptr)
            return false;
        memcpy(pixels, kDummyErrorImage, sizeof(kDummyErrorImage));
    }
    if (nonReadable)
        texture.MakeNoLongerReadable();
    return true;
}

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, unsigned size,
                                 LoadImageCompression compression, bool nonReadable)
{
    if (!DecodeImageIntoTexture(texture, data, size, compression, nonReadable))
        return false;
    const TextureFormat format = texture.GetTextureFormat();
    if (format >= kTexFormatDXT1RGB && format <= kTexFormatDXT5RGBA)
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
    return true;
}
