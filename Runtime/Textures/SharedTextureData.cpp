/*
 * Holds texture pixels as consecutive images, each a mip chain, and hands out views of single
 * levels. A shared block either owns its bytes, views caller memory or knows only its sizes, and
 * its accessors check a request against the bytes present before computing an address. TextureData
 * does the same address arithmetic on a plain pointer and leaves the checks on indices to its
 * caller.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Image/TextureFormat.h"

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     size_t imageSize, int imageCount, int mipCount, bool initMemory, bool allocate)
    : m_Label(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if (!allocate)
        return;
    // One pixel of slack past the chain: pixel loops may touch the byte after their last texel.
    const size_t size = imageSize * (size_t)std::max(imageCount, 0) + (size_t)GetBytesFromTextureFormat(format);
    m_Data.resize_uninitialized(size);
    if (initMemory && size != 0)
        memset(m_Data.data(), 0xCD, size);
}

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     size_t imageSize, int imageCount, int mipCount, bool, void* data)
    : m_Label(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    uint8_t* first = static_cast<uint8_t*>(data);
    // Null data leaves the block empty with its sizes set. The view has no slack pixel, unlike
    // owned storage.
    if (first != nullptr)
        m_Data.assign_external(first, first + imageSize * (size_t)std::max(imageCount, 0));
}

int SharedTextureData::GetDataMipCount() const
{
    if (m_Width <= 0 || m_Height <= 0)
        return 0;
    int count = std::min(m_MipCount, CalculateMipMapCount3D(m_Width, m_Height, 1));
    // The offset of level count equals the bytes of all levels before it. For 8x8 at 4 bytes per
    // pixel and an image size of 256, the offsets 340, 336 and 320 are too large and 256 fits, so
    // one level remains.
    while (count > 0 && CalculateMipMapOffset(m_Width, m_Height, m_Format, count) > m_ImageSize)
        --count;
    return count;
}

bool SharedTextureData::GetImageReference(ImageReference* out, int imageIndex, int mipLevel) const
{
    if (m_Data.empty() || IsAnyCompressedTextureFormat(m_Format))
        return false;
    // The level must be checked before it is used as a shift count below. On failure *out is left
    // untouched.
    if (imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= GetDataMipCount())
        return false;
    // Sides stop at 1: level 2 of an 8x2 image is 2x1, since 2 >> 2 is 0.
    const int width = std::max(m_Width >> mipLevel, 1);
    const int height = std::max(m_Height >> mipLevel, 1);
    const size_t offset = (size_t)imageIndex * m_ImageSize + CalculateMipMapOffset(m_Width, m_Height, m_Format, mipLevel);
    if (offset + CalculateImageSize(width, height, m_Format) > m_Data.size())
        return false;
    *out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                          const_cast<uint8_t*>(m_Data.data()) + offset);
    return true;
}

ImageReference SharedTextureData::GetImageReference(int imageIndex, int mipLevel) const
{
    ImageReference image;
    if (!GetImageReference(&image, imageIndex, mipLevel))
        return ImageReference();
    return image;
}

SharedTextureData* SharedTextureData::Clone() const
{
    SharedTextureData* copy = OSTRA_NEW(SharedTextureData, kMemTexture)(m_Label, m_Width, m_Height, m_Format, m_ImageSize,
                                                                        m_ImageCount, m_MipCount, false, false);
    // Copying the whole range brings the slack pixel along when the source has one. The object
    // itself comes from kMemTexture, the label Release passes on.
    copy->m_Data.assign(m_Data.begin(), m_Data.end());
    return copy;
}

ImageReference TextureData::GetImageReference(int imageIndex, int mipLevel) const
{
    // The struct does not know how many bytes data points to, so the image and level must lie
    // inside it.
    if (data == nullptr || IsAnyCompressedTextureFormat(format))
        return ImageReference();
    const int w = std::max(width >> mipLevel, 1);
    const int h = std::max(height >> mipLevel, 1);
    uint8_t* level = data + (size_t)imageIndex * imageSize + CalculateMipMapOffset(width, height, format, mipLevel);
    return ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, format), format, level);
}

void TextureData::SetSize(TextureFormat textureFormat, bool hasMipMaps, int dataWidth, int dataHeight)
{
    width = GetNextAllowedTextureSize(dataWidth, hasMipMaps, textureFormat);
    height = GetNextAllowedTextureSize(dataHeight, hasMipMaps, textureFormat);
    // Computed from the rounded sizes, not the requested ones. The format, mip count and image
    // count fields are not set here.
    imageSize = hasMipMaps ? CalculateImageMipMapSize(width, height, textureFormat)
                           : CalculateImageSize(width, height, textureFormat);
}
