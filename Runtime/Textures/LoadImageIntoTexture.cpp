/*
 * Decodes a picture buffer into a texture, either in one call that also uploads or split across
 * two threads. DecodeImageIntoTexture hands the decoder a callback that sizes the texture and
 * lends out its level 0 memory, so pixels land there without a copy held in this code.
 * UploadDecodedTexture is the shared last step, and has to follow a successful decode.
 */
#include "Runtime/Textures/LoadImageIntoTexture.h"

#include <cstring>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
// The texture's writable level 0, resized to the picture first when its size or format differs.
bool PrepareDecodeTarget(void* user, TextureFormat format, int width, int height, ImageReference& target)
{
    Texture2D& texture = *static_cast<Texture2D*>(user);
    // Read before InitTexture, which is given new flags, so a texture that had or asked for
    // mipmaps keeps them after a resize.
    const bool mips = (texture.GetInitFlags() & Texture2D::kMipmapMask) != 0 || texture.HasMipMap();
    if (texture.GetSharedTextureData() == nullptr || texture.GetDataWidth() != width || texture.GetDataHeight() != height ||
        texture.GetDataFormat() != format)
    {
        const Texture2D::EInitFlags flags =
            (Texture2D::EInitFlags)((mips ? Texture2D::kMipmapMask : 0) | Texture2D::kDontFillMemoryMask);
        // The memory is left unfilled, since the decoder is about to write it.
        if (!texture.InitTexture(width, height, format, flags, 1, -1, 0))
            return false;
    }
    return texture.GetWriteImageReference(&target, 0, 0);
}
} // namespace

bool DecodeImageIntoTexture(Texture2D& texture, const unsigned char* data, unsigned size, LoadImageCompression,
                            bool nonReadable)
{
    // Comes before the decode because the callback reuses the existing storage, without
    // InitTexture, when size and format already match.
    texture.UnshareTextureData();
    if (DecodeImageIntoTarget(data, size, &PrepareDecodeTarget, &texture) != kImageDecoded)
    {
        // An undecodable buffer still counts as success: the caller gets the error picture and
        // true.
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

namespace
{
void UploadDecodedTexture(Texture2D& texture)
{
    // The range test relies on the DXT formats being consecutive in the enum.
    const TextureFormat format = texture.GetTextureFormat();
    if (format >= kTexFormatDXT1RGB && format <= kTexFormatDXT5RGBA)
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
}
} // namespace

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const unsigned char* data, unsigned size,
                                 LoadImageCompression compression, bool nonReadable)
{
    if (!DecodeImageIntoTexture(texture, data, size, compression, nonReadable))
        return false;
    UploadDecodedTexture(texture);
    return true;
}

Texture2D* StartCreateTextureFromBuffer(const unsigned char* data, unsigned size, bool nonReadable)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectFromNonMainThread));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    if (!DecodeImageIntoTexture(*texture, data, size, kLoadImageUncompressed, nonReadable))
    {
        // The half-made object has no other owner yet, so it is destroyed here.
        DestroySingleObject(texture);
        return nullptr;
    }
    return texture;
}

void UpdateTextureImageDataOnMainThread(Texture2D* texture)
{
    if (texture == nullptr)
        return;
    // Pixels are uploaded before the object is awoken.
    UploadDecodedTexture(*texture);
    // Awoken as an object its loading thread made.
    const AwakeFromLoadMode kAwakeMadeOffTheMainThread = 2;
    texture->AwakeFromLoad(kAwakeMadeOffTheMainThread);
}
