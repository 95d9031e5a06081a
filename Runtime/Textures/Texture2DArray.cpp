/*
 * Keeps an array of equally sized 2D images in one CPU block and uploads that block to the device
 * as an array texture. Each element holds its complete mip chain, and the elements follow one
 * another at a stride of m_ElementSize bytes. InitTexture or a load through Transfer establishes
 * the block and its stride, and the pixel methods then locate a level through CheckPixelAccess
 * followed by LevelData. Pixel writes change level 0 or whichever level is named and nothing else,
 * so RebuildMipMap and UploadTexture are separate steps that follow them.
 */
#include "Runtime/Textures/Texture2DArray.h"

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

// An element size of 0 means there is no usable block yet; UploadTexture returns early on it.
Texture2DArray::Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode)
    : PixelBufferTexture(label, mode), m_ElementSize(0)
{
}

Texture2DArray::~Texture2DArray() {}

// Checks device support, shape and total size first, then allocates, and replaces the current
// contents last. A false return from any check leaves the existing fields as they were.
bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.has2DArrayTextures)
    {
        LogObjectError("Texture2DArray is not supported on this platform/GPU");
        return false;
    }
    if (!IsPowerOfTwoInt(width) || !IsPowerOfTwoInt(height))
    {
        LogObjectError("Texture2DArray has non-power of two size");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogObjectError(Format("Invalid texture format (%i) for Texture2DArray", format).c_str());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogObjectError(Format("Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize).c_str());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogObjectError(Format("Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize).c_str());
        return false;
    }
    // The number of elements has its own device limit, separate from the one on width and height.
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogObjectError(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices).c_str());
        return false;
    }
    // The depth passed is 1 because elements do not shrink along the array: each has a plain 2D
    // chain.
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    // The offset of the level just past the last one is the size of the whole chain. For 4x4
    // RGBA32 with 3 levels that is 64 + 16 + 4 = 84 bytes.
    const uint64_t elementSize = ChainOffset2D(width, height, format, mipCount);
    // The product is taken in 64 bits so that it cannot wrap before the comparison. Staying below
    // 2GB also makes the later casts to uint32_t lossless.
    if (elementSize * (uint64_t)depth >= 0x80000000u)
    {
        LogObjectError("Texture2DArray is too large; only support up to 2GB sizes");
        return false;
    }
    const uint64_t size = elementSize * (uint64_t)depth;
    uint8_t* data = AllocatePixels(size);
    if (!data)
        return false;
    // Fills all levels of all elements, so no uninitialised memory is readable; in RGBA32 the
    // result is opaque white.
    memset(data, 0xFF, (size_t)size);

    // The new block is already in hand here, so a failed allocation has returned before the old
    // texture is given up.
    DestroyTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = data;
    m_DataSize = (uint32_t)size;
    m_ElementSize = (uint32_t)elementSize;
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

// Does no checking, so callers must pass CheckPixelAccess first. With 4x4 RGBA32 and 3 levels,
// level 1 of element 1 starts at 84 + 64 = 148 and is 2x2.
uint8_t* Texture2DArray::LevelData(int element, int mipLevel, int& width, int& height) const
{
    width = MipSide(m_Width, mipLevel);
    height = MipSide(m_Height, mipLevel);
    return m_Data + (size_t)element * m_ElementSize + ChainOffset2D(m_Width, m_Height, m_Format, mipLevel);
}

bool Texture2DArray::CheckPixelAccess(int element, int mipLevel) const
{
    if (!m_Data)
    {
        LogObjectError("Texture2DArray has no data");
        return false;
    }
    if (element < 0 || element >= m_Depth)
    {
        LogObjectError(Format("Invalid Texture2DArray array element (has %i elements, got index %i)", m_Depth, element).c_str());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        LogObjectError(Format("Invalid Texture2DArray mip level (has %i mips, got mip %i)", m_MipCount, mipLevel).c_str());
        return false;
    }
    return true;
}

// Replaces a whole level. Null colours or a zero count fail without a message, while a bad element
// or level is logged by CheckPixelAccess.
bool Texture2DArray::SetPixels(int count, const ColorRGBAf* colors, int element, int mipLevel)
{
    if (!colors || count == 0 || !CheckPixelAccess(element, mipLevel))
        return false;
    int w, h;
    uint8_t* level = LevelData(element, mipLevel, w, h);
    return SetImagePixelBlock(level, w, h, m_Format, 0, 0, w, h, count, colors);
}

bool Texture2DArray::SetPixels32(int count, const ColorRGBA32* colors, int element, int mipLevel)
{
    if (!colors || count == 0 || !CheckPixelAccess(element, mipLevel))
        return false;
    int w, h;
    uint8_t* level = LevelData(element, mipLevel, w, h);
    // The count must match exactly, unlike in the getters: a 2x2 level takes 4 colours, no more
    // and no fewer.
    if ((int64_t)count != (int64_t)w * h)
    {
        LogObjectError("SetPixels32 called with invalid number of pixels in the array");
        return false;
    }
    // Colours cannot be blitted into blocks: the block writer reports that and writes nothing.
    if (IsAnyCompressedTextureFormat(m_Format))
        return SetImagePixelBlock(level, w, h, m_Format, 0, 0, w, h, 0, nullptr);
    // The cast is needed because ImageReference takes a writable pointer; the colours serve only
    // as the blit source. The blit converts from RGBA32 to the texture's own format.
    ImageReference source(w, h, w * 4, kTexFormatRGBA32Bit, const_cast<ColorRGBA32*>(colors));
    ImageReference destination(w, h, GetRowBytesFromWidthAndFormat(w, m_Format), m_Format, level);
    destination.BlitImage(source);
    return true;
}

bool Texture2DArray::GetPixels(int count, ColorRGBAf* out, int element, int mipLevel) const
{
    if (!out || count == 0 || !CheckPixelAccess(element, mipLevel))
        return false;
    int w, h;
    const uint8_t* level = LevelData(element, mipLevel, w, h);
    // A larger buffer than the level needs is accepted; a smaller or negative count is refused
    // before anything is written.
    if ((int64_t)count < (int64_t)w * h)
    {
        LogObjectError(Format("GetPixels called with insufficient pixel buffer size (%d), must be at least %dx%d", count, w, h).c_str());
        return false;
    }
    return GetImagePixelBlock(level, w, h, m_Format, 0, 0, w, h, out);
}

bool Texture2DArray::GetPixels32(int count, ColorRGBA32* out, int element, int mipLevel) const
{
    if (!out || count == 0 || !CheckPixelAccess(element, mipLevel))
        return false;
    int w, h;
    const uint8_t* level = LevelData(element, mipLevel, w, h);
    if ((int64_t)count < (int64_t)w * h)
    {
        LogObjectError(Format("GetPixels32 called with insufficient pixel buffer size (%d), must be at least %dx%d", count, w, h).c_str());
        return false;
    }
    return GetImagePixelBlock(level, w, h, m_Format, 0, 0, w, h, out);
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount == 1 || !m_Data)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        LogObjectError("Rebuilding mipmaps of compressed 2DArray textures is not supported");
        return;
    }
    // Each element is rebuilt on its own from its level 0, with depth 1, so neighbouring elements
    // are never blended. Colours set directly in lower levels are overwritten.
    for (int element = 0; element < m_Depth; ++element)
        CreateMipMap(m_Data + (size_t)element * m_ElementSize, m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadTexture(bool force)
{
    if (!GetGraphicsCaps().has2DArrayTextures || !m_Data || m_ElementSize == 0)
        return;
    // 2 is the value of kUploadTextureCreate: it is passed on a forced or first upload, and later
    // uploads pass 0.
    const uint32_t flags = (force || !m_TextureUploaded) ? 2 : 0;
    GetGfxDevice().UploadTexture2DArray(m_TexID, m_Data, m_ElementSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount,
                                        flags, GetActiveTextureColorSpace());
    FinishUpload();
}

bool Texture2DArray::ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool, int) const
{
    if (!m_Data || !image || IsAnyCompressedTextureFormat(m_Format))
        return false;
    // The source is always level 0 of element 0, which sits at the start of the block; the mip and
    // image index arguments are ignored.
    ImageReference source(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, m_Format), m_Format, m_Data);
    image->BlitImage(source, mode);
    return true;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    // Through the base's redirect: its transfer template is instantiated in its own file.
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_DataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    // The bool before this takes less than a full alignment unit, so the stream is realigned
    // before the image data.
    transfer.Align();

    const uint32_t storedDataSize = TransferImageData(transfer, 0);
    if (transfer.IsReading())
    {
        // The stride is not serialized but derived from the data size, for example 168 bytes over
        // 2 elements gives 84. The depth test also guards the division against zero.
        m_ElementSize = (m_Data && m_Depth > 0) ? m_DataSize / (uint32_t)m_Depth : 0;
        // Every element must hold its whole chain.
        const bool shapeValid = m_Width > 0 && m_Height > 0 && m_Depth > 0 && m_Width <= 16384 && m_Height <= 16384 &&
                                IsValidTextureFormat(m_Format) && m_MipCount >= 1 &&
                                m_MipCount <= CalculateMipMapCount3D(m_Width, m_Height, 1);
        // An invalid shape passes an expected size of 0, so ChainOffset2D never runs on unchecked
        // dimensions or formats.
        CheckReadImageData(shapeValid,
                           shapeValid ? ChainOffset2D(m_Width, m_Height, m_Format, m_MipCount) * (uint64_t)m_Depth : 0,
                           storedDataSize, "Texture2DArray");
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)

void RegisterClass_Texture2DArray()
{
    RegisterInitializeClassCallback(Texture2DArray::GetClassIDStatic(), &Texture2DArray::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
