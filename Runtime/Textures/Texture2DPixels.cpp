// Texture2D's script-facing pixel access, render-target read-back, image extraction and encoding.
// Every write makes the pixel block private first: the render thread may still be uploading it.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const ColorRGBAf kMissingPixelColor(1.0f, 1.0f, 1.0f, 1.0f);

void LogTexture2DError(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

bool CheckTexture2DImageIndex(const SharedTextureData* data, int imageIndex, const char* operation, int instanceID)
{
    const int count = data != nullptr ? data->GetImageCount() : 0;
    if (imageIndex >= 0 && imageIndex < count)
        return true;
    LogTexture2DError(Format("%s called on an undefined image (valid values are 0 - %d", operation, count - 1), instanceID);
    return false;
}

int Texture2DMipSide(int side, int level) { return std::max(side >> level, 1); }

// Bytes of a level of an image, or null when the block does not hold them.
const uint8_t* Texture2DLevelBytes(const SharedTextureData* data, int imageIndex, int level)
{
    if (data == nullptr || !data->HoldsItsImages() || imageIndex < 0 || imageIndex >= data->GetImageCount() || level < 0 ||
        level >= data->GetDataMipCount())
        return nullptr;
    return data->GetImageData(imageIndex) + CalculateMipMapOffset(data->GetWidth(), data->GetHeight(), data->GetFormat(), level);
}

// Decodes a compressed level into RGBA32 of its own size; false when the format cannot be decoded.
bool DecompressLevel(const SharedTextureData* data, int imageIndex, int level, Image& out)
{
    const uint8_t* source = Texture2DLevelBytes(data, imageIndex, level);
    if (source == nullptr)
        return false;
    const int width = Texture2DMipSide(data->GetWidth(), level);
    const int height = Texture2DMipSide(data->GetHeight(), level);
    const int paddedWidth = (width + 3) & ~3;
    const int paddedHeight = (height + 3) & ~3;
    Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32Bit);
    if (!DecompressStoredTextureLevel(data->GetFormat(), width, height, source, CalculateImageSize(width, height, data->GetFormat()),
                                      paddedWidth, paddedHeight, reinterpret_cast<uint32_t*>(decoded.GetImageData())))
        return false;
    out.SetImage(width, height, kTexFormatRGBA32Bit, true);
    out.BlitImage(decoded.ClipImage(0, 0, width, height), ImageReference::kBlitCopy);
    return true;
}
} // namespace

namespace TextureOp
{
bool ExtractImage(const SharedTextureData* data, ImageReference* destination, ImageReference::BlitMode mode, bool useMipMap,
                  int imageIndex)
{
    if (data == nullptr || destination == nullptr || data->GetDataMipCount() == 0 || imageIndex < 0 ||
        imageIndex >= data->GetImageCount())
        return false;
    int level = useMipMap ? SourceMipLevelForBlit(data->GetWidth(), data->GetHeight(), destination->GetWidth(),
                                                  destination->GetHeight())
                          : 0;
    // A restricted device's GPU chain can be longer than the data's: read its last level.
    level = std::min(level, data->GetDataMipCount() - 1);
    Image decoded;
    ImageReference source;
    if (IsAnyCompressedTextureFormat(data->GetFormat()))
    {
        if (!DecompressLevel(data, imageIndex, level, decoded))
            return false;
        source = decoded;
    }
    else if (!data->GetImageReference(&source, imageIndex, level))
        return false;
    destination->BlitImage(source, mode);
    if (mode == ImageReference::kBlitCopy)
        PadImageBorder(*destination, std::min(source.GetWidth(), destination->GetWidth()),
                       std::min(source.GetHeight(), destination->GetHeight()));
    return true;
}

bool ExtractCompressedImage(const SharedTextureData* data, unsigned char* destination, int width, int height, int imageIndex)
{
    if (data == nullptr || data->GetDataMipCount() == 0 || imageIndex < 0 || imageIndex >= data->GetImageCount())
        return false;
    const int level = std::min(SourceMipLevelForBlit(data->GetWidth(), data->GetHeight(), width, height),
                               data->GetDataMipCount() - 1);
    BlitCopyCompressedImage(data->GetFormat(), Texture2DLevelBytes(data, imageIndex, level), Texture2DMipSide(data->GetWidth(), level),
                            Texture2DMipSide(data->GetHeight(), level), destination, width, height, true);
    return true;
}
} // namespace TextureOp

bool Texture2D::ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap, int imageIndex) const
{
    return ExtractImageInternal(image, mode, useMipMap, imageIndex);
}

bool Texture2D::ExtractImageInternal(ImageReference* destination, ImageReference::BlitMode mode, bool useMipMap,
                                     int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        LogError("Texture is not accessible.");
        return false;
    }
    return TextureOp::ExtractImage(m_TexData, destination, mode, useMipMap, imageIndex);
}

bool Texture2D::ExtractCompressedImageInternal(unsigned char* destination, int width, int height, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        LogError("Texture data can not be accessed");
        return false;
    }
    return TextureOp::ExtractCompressedImage(m_TexData, destination, width, height, imageIndex);
}

bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData == nullptr || m_TexData->GetDataSize() == 0)
    {
        const char* format = m_IsReadable ? "Texture '%s' has no data"
                                          : "Texture '%s' is not readable, the texture memory can not be accessed from "
                                            "scripts. You can make the texture readable in the Texture Import Settings.";
        LogRepeatingStringWithFlags(Format(format, GetName()), kLogModeError | kLogModeForceLongForm, GetInstanceID());
        return false;
    }
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        LogRepeatingStringWithFlags(Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                                           m_TexData->GetHeight()),
                                    kLogModeError | kLogModeForceLongForm, GetInstanceID());
        return false;
    }
    return true;
}

ColorRGBAf Texture2D::GetPixel(int imageIndex, int x, int y) const
{
    if (!CheckHasPixelData() || !CheckTexture2DImageIndex(m_TexData, imageIndex, "GetPixel", GetInstanceID()))
        return kMissingPixelColor;
    const uint8_t* data = Texture2DLevelBytes(m_TexData, imageIndex, 0);
    if (data == nullptr)
        return kMissingPixelColor;
    return GetImagePixel<ColorRGBAf>(data, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                                     m_TextureSettings.m_WrapMode, x, y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int imageIndex, float u, float v) const
{
    if (!CheckHasPixelData() || !CheckTexture2DImageIndex(m_TexData, imageIndex, "GetPixelBilinear", GetInstanceID()))
        return kMissingPixelColor;
    const uint8_t* data = Texture2DLevelBytes(m_TexData, imageIndex, 0);
    if (data == nullptr)
        return kMissingPixelColor;
    return GetImagePixelBilinear(data, m_TexData->GetWidth(), m_TexData->GetHeight(), m_TexData->GetFormat(),
                                 m_TextureSettings.m_WrapMode, u, v);
}

namespace
{
template<class Color>
bool GetPixelsOf(const Texture2D& texture, const SharedTextureData* data, int x, int y, int width, int height,
                 int mipLevel, Color* out, int imageIndex)
{
    if (width == 0 || height == 0)
        return true;
    if (!texture.CheckHasPixelData())
        return false;
    if (mipLevel < 0 || mipLevel >= texture.GetMipmapCount())
    {
        LogTexture2DError("Invalid mip level", texture.GetInstanceID());
        return false;
    }
    if (!CheckTexture2DImageIndex(data, imageIndex, "GetPixels", texture.GetInstanceID()))
        return false;
    // Levels past the data's own chain (a restricted device's longer GPU chain) read its last level.
    const int level = std::min(mipLevel, data->GetDataMipCount() - 1);
    const uint8_t* bytes = Texture2DLevelBytes(data, imageIndex, level);
    if (bytes == nullptr)
        return false;
    return GetImagePixelBlock(bytes, Texture2DMipSide(data->GetWidth(), level), Texture2DMipSide(data->GetHeight(), level),
                              data->GetFormat(), x, y, width, height, out);
}
} // namespace

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int imageIndex) const
{
    return GetPixelsOf(*this, m_TexData, x, y, width, height, mipLevel, out, imageIndex);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA32* out, int imageIndex) const
{
    return GetPixelsOf(*this, m_TexData, x, y, width, height, mipLevel, out, imageIndex);
}

bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* out, int outCount) const
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        LogError(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->GetWidth(),
                        m_TexData->GetHeight())
                     .c_str());
        return false;
    }
    if (mipLevel < 0 || m_TexData->GetDataMipCount() == 0)
        return false;
    const int level = std::min(mipLevel, m_TexData->GetDataMipCount() - 1);
    const TextureFormat format = m_TexData->GetFormat();
    if (!IsAnyCompressedTextureFormat(format))
    {
        ImageReference source;
        if (!m_TexData->GetImageReference(&source, 0, level))
            return false;
        if (outCount < source.GetWidth() * source.GetHeight())
        {
            DebugStringToFile(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                     outCount, source.GetWidth(), source.GetHeight()),
                              0, __FILE__, __LINE__, kLogModeError, 0);
            return false;
        }
        ImageReference target(source.GetWidth(), source.GetHeight(), source.GetWidth() * 4, kTexFormatRGBA32Bit, out);
        target.BlitImage(source, ImageReference::kBlitCopy);
        return true;
    }
    // PVRTC 2-bit levels are at least 16 wide but only 8 high.
    const int minimumWidth = std::max(GetMinimumTextureMipWidthForFormat(format), 1);
    const int minimumHeight = std::max(GetMinimumTextureMipHeightForFormat(format), 1);
    const int width = std::max(m_TexData->GetWidth() >> level, minimumWidth);
    const int height = std::max(m_TexData->GetHeight() >> level, minimumHeight);
    if (outCount < width * height)
    {
        DebugStringToFile(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", outCount,
                                 width, height),
                          0, __FILE__, __LINE__, kLogModeError, 0);
        return false;
    }
    const uint8_t* source = Texture2DLevelBytes(m_TexData, 0, level);
    if (source == nullptr)
        return false;
    const size_t levelBytes = CalculateImageSize(width, height, format);
    // The decoders write whole 4x4 blocks: sides that are not multiples of the block decode into a
    // padded image first.
    const int paddedWidth = (width + 3) & ~3;
    const int paddedHeight = (height + 3) & ~3;
    if (paddedWidth == width && paddedHeight == height)
        return DecompressStoredTextureLevel(format, width, height, source, levelBytes, width, height,
                                            reinterpret_cast<uint32_t*>(out));
    Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32Bit);
    if (!DecompressStoredTextureLevel(format, width, height, source, levelBytes, paddedWidth, paddedHeight,
                                      reinterpret_cast<uint32_t*>(decoded.GetImageData())))
        return false;
    ImageReference target(width, height, width * 4, kTexFormatRGBA32Bit, out);
    target.BlitImage(decoded.ClipImage(0, 0, width, height), ImageReference::kBlitCopy);
    return true;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData() || !CheckTexture2DImageIndex(m_TexData, imageIndex, "SetPixel", GetInstanceID()))
        return;
    ImageReference image;
    if (!GetWriteImageReference(&image, imageIndex, 0))
    {
        LogError(IsAnyCompressedTextureFormat(GetTextureFormat()) ? kUnsupportedSetPixelOpFormatMessage
                                                                  : "Unable to retrieve image reference");
        return;
    }
    SetImagePixel(image, x, y, m_TextureSettings.m_WrapMode, color);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int pixelCount, const ColorRGBAf* colors, int mipLevel,
                          int imageIndex)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckHasPixelData())
        return;
    if (mipLevel < 0 || mipLevel >= GetMipmapCount())
    {
        LogError("Invalid mip level");
        return;
    }
    if (!CheckTexture2DImageIndex(m_TexData, imageIndex, "SetPixels", GetInstanceID()))
        return;
    UnshareTextureData();
    const int level = std::min(mipLevel, m_TexData->GetDataMipCount() - 1);
    uint8_t* bytes = const_cast<uint8_t*>(Texture2DLevelBytes(m_TexData, imageIndex, level));
    if (bytes == nullptr)
        return;
    SetImagePixelBlock(bytes, Texture2DMipSide(m_TexData->GetWidth(), level), Texture2DMipSide(m_TexData->GetHeight(), level),
                       m_TexData->GetFormat(), x, y, width, height, pixelCount, colors);
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int count)
{
    ImageReference image;
    if (colors == nullptr || !GetWriteImageReference(&image, 0, mipLevel))
        return;
    if (count != image.GetWidth() * image.GetHeight())
        return;
    ImageReference source(image.GetWidth(), image.GetHeight(), image.GetWidth() * 4, kTexFormatRGBA32Bit,
                          const_cast<ColorRGBA32*>(colors));
    image.BlitImage(source, ImageReference::kBlitCopy);
}

void Texture2D::SetPixels32(int x, int y, int width, int height, int mipLevel, const ColorRGBA32* colors)
{
    if (width <= 0 || height <= 0 || colors == nullptr)
        return;
    ImageReference image;
    if (!GetWriteImageReference(&image, 0, mipLevel))
        return;
    if (x < 0 || y < 0 || x + width > image.GetWidth() || y + height > image.GetHeight())
        return;
    ImageReference source(width, height, width * 4, kTexFormatRGBA32Bit, const_cast<ColorRGBA32*>(colors));
    image.BlitImage(x, y, source);
}

bool Texture2D::IsSupportedReadPixelsFormat(TextureFormat format) const
{
    switch (format)
    {
    case kTexFormatRGB24Bit:
    case kTexFormatARGB32Bit:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        return true;
    case kTexFormatAlpha8:
    {
        const int renderer = IsGfxDevice() ? (int)GetGfxDevice().GetRenderer() : 0;
        return renderer == 8 || renderer == 11 || renderer == 16;
    }
    default:
        return false;
    }
}

void Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destX, int destY, bool flipped,
                           bool computeMipMap)
{
    if (destX < 0 || destY < 0 || destX >= m_DataWidth || destY >= m_DataHeight)
    {
        LogError("Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        LogError("Negative read pixels rectangle width|height");
        return;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame() && device.GetActiveRenderColorSurface(0).object == device.GetBackBufferColorSurface().object)
        LogError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    const int count = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    if (imageIndex < 0 || imageIndex >= count)
    {
        LogError(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, count - 1).c_str());
        return;
    }
    if (!IsSupportedReadPixelsFormat(GetTextureFormat()))
    {
        LogError("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat, ARGBFloat or RGBAHalf");
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, imageIndex, 0))
    {
        LogError("Unable to retrieve image reference");
        return;
    }
    int readWidth = x < 0 ? width + x : width;
    if (destX + readWidth > m_DataWidth)
        readWidth = m_DataWidth - destX;
    int readHeight = y < 0 ? height + y : height;
    if (destY + readHeight > m_DataHeight)
        readHeight = m_DataHeight - destY;
    // A rectangle entirely left of or below the target reads nothing.
    if (readWidth <= 0 || readHeight <= 0)
        return;
    device.ReadbackImage(image, std::max(x, 0), std::max(y, 0), readWidth, readHeight, destX, destY);
    if (flipped)
    {
        ImageReference part = image.ClipImage(destX, destY, readWidth, readHeight);
        part.FlipImageY();
    }
    if (computeMipMap && IsMipChainEnabled())
        RebuildMipMap();
}

namespace
{
bool EncodeTexture(Texture2D& texture, dynamic_array<unsigned char>& out, bool png, int quality)
{
    if (IsAnyCompressedTextureFormat(texture.GetTextureFormat()))
    {
        DebugStringToFile(kUnsupportedSetPixelOpFormatMessage, 0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
    {
        DebugStringToFile("Unable to retrieve image reference", 0, __FILE__, __LINE__, kLogModeError, texture.GetInstanceID());
        return false;
    }
    const bool ok = png ? ConvertImageToPNGBuffer(image, out) : ConvertImageToJPGBuffer(image, out, quality);
    if (!ok)
        DebugStringToFile(Format("Failed to encode to %s", png ? "PNG" : "JPG"), 0, __FILE__, __LINE__, kLogModeError,
                          texture.GetInstanceID());
    return ok;
}
} // namespace

bool Texture2D::EncodeToPNG(dynamic_array<unsigned char>& out) { return EncodeTexture(*this, out, true, 0); }

bool Texture2D::EncodeToJPG(dynamic_array<unsigned char>& out, int quality) { return EncodeTexture(*this, out, false, quality); }
