#include "Runtime/Textures/Texture3D.h"

#include <cstring>

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/TextureKindsCommon.h"

using namespace texkinds;

Texture3D::Texture3D(MemLabelIdentifier label, ObjectCreationMode mode) : PixelBufferTexture(label, mode) {}

Texture3D::~Texture3D() {}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (!IsPowerOfTwoInt(width) || !IsPowerOfTwoInt(height) || !IsPowerOfTwoInt(depth))
    {
        LogObjectError(Format("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth).c_str());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogObjectError(Format("Invalid texture format (%d) for Texture3D", format).c_str());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        LogObjectError(Format("Texture3D does not support compressed formats (format %d)", format).c_str());
        return false;
    }
    if ((unsigned)width > kMaxSide || (unsigned)height > kMaxSide || (unsigned)depth > kMaxSide)
    {
        LogObjectError(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height,
                              depth, (int)kMaxSide)
                           .c_str());
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t size = ChainOffset3D(width, height, depth, format, mipCount);
    if (size > 0x7FFFFFFFu)
    {
        LogObjectError(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth).c_str());
        return false;
    }
    // One pixel of slack past the chain, as the loaded form has.
    uint8_t* data = AllocatePixels(size + GetBytesFromTextureFormat(format));
    if (!data)
        return false;
    memset(data, 0xCD, (size_t)size + GetBytesFromTextureFormat(format));

    DestroyTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = data;
    m_DataSize = (uint32_t)size;
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

uint8_t* Texture3D::LevelData(int mipLevel, int& width, int& height, int& depth) const
{
    if (!m_Data || mipLevel < 0 || mipLevel >= m_MipCount)
        return nullptr;
    width = MipSide(m_Width, mipLevel);
    height = MipSide(m_Height, mipLevel);
    depth = MipSide(m_Depth, mipLevel);
    return m_Data + ChainOffset3D(m_Width, m_Height, m_Depth, m_Format, mipLevel);
}

bool Texture3D::CheckPixelAccess(int mipLevel) const
{
    if (!m_Data)
    {
        LogObjectError("Texture has no data");
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        LogObjectError("Invalid mip level");
        return false;
    }
    return true;
}

bool Texture3D::SetPixels(int count, const ColorRGBAf* colors, int mipLevel)
{
    if (!colors || count == 0 || !CheckPixelAccess(mipLevel))
        return false;
    int w, h, d;
    uint8_t* level = LevelData(mipLevel, w, h, d);
    return SetImagePixelBlock(level, w, h * d, m_Format, 0, 0, w, h * d, count, colors);
}

bool Texture3D::SetPixels32(int count, const ColorRGBA32* colors, int mipLevel)
{
    if (!colors || count == 0 || !CheckPixelAccess(mipLevel))
        return false;
    int w, h, d;
    uint8_t* level = LevelData(mipLevel, w, h, d);
    if ((int64_t)count != (int64_t)w * h * d)
    {
        LogObjectError("SetPixels32 called with invalid number of pixels in the array");
        return false;
    }
    ImageReference source(w, h * d, w * 4, kTexFormatRGBA32Bit, const_cast<ColorRGBA32*>(colors));
    ImageReference destination(w, h * d, GetRowBytesFromWidthAndFormat(w, m_Format), m_Format, level);
    destination.BlitImage(source);
    return true;
}

bool Texture3D::GetPixels(ColorRGBAf* out, int mipLevel) const
{
    if (!out || !CheckPixelAccess(mipLevel))
        return false;
    int w, h, d;
    const uint8_t* level = LevelData(mipLevel, w, h, d);
    return GetImagePixelBlock(level, w, h * d, m_Format, 0, 0, w, h * d, out);
}

bool Texture3D::GetPixels32(ColorRGBA32* out, int mipLevel) const
{
    if (!out || !CheckPixelAccess(mipLevel))
        return false;
    int w, h, d;
    const uint8_t* level = LevelData(mipLevel, w, h, d);
    return GetImagePixelBlock(level, w, h * d, m_Format, 0, 0, w, h * d, out);
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || !m_Data)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        LogObjectError("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool force)
{
    if (!GetGraphicsCaps().has3DTextures || !m_Data)
        return;
    const uint32_t flags = (force || !m_TextureUploaded) ? 2 : 0;
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, (int)m_DataSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount, flags);
    FinishUpload();
    if (!m_IsReadable)
    {
        FreePixels(m_Data);
        m_Data = nullptr;
        m_DataSize = 0;
    }
}

bool Texture3D::ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool, int) const
{
    if (!m_Data || !image)
        return false;
    ImageReference source(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, m_Format), m_Format, m_Data);
    image->BlitImage(source, mode);
    return true;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    // Through the base's redirect: its transfer template is instantiated in its own file.
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_Format, "m_Format");
    if (transfer.IsOldVersion(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        m_MipCount = mipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();

    const TextureFormat bytesFormat = IsValidTextureFormat(m_Format) ? m_Format : kTexFormatAlpha8;
    const uint32_t storedDataSize = TransferImageData(transfer, (uint32_t)GetBytesFromTextureFormat(bytesFormat));
    if (transfer.IsReading())
    {
        const bool shapeValid = m_Width > 0 && m_Height > 0 && m_Depth > 0 && m_Width <= kMaxSide && m_Height <= kMaxSide &&
                                m_Depth <= kMaxSide && IsValidTextureFormat(m_Format) &&
                                !IsAnyCompressedTextureFormat(m_Format) && m_MipCount >= 1 &&
                                m_MipCount <= CalculateMipMapCount3D(m_Width, m_Height, m_Depth);
        CheckReadImageData(shapeValid, shapeValid ? ChainOffset3D(m_Width, m_Height, m_Depth, m_Format, m_MipCount) : 0,
                           storedDataSize, "Texture3D");
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

void RegisterClass_Texture3D()
{
    RegisterInitializeClassCallback(Texture3D::GetClassIDStatic(), &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
}
