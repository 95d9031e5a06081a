/*
 * Holds the pixel storage, size arithmetic and per-pixel access behind ImageReference and Image. A
 * view carries a size, a format, a row distance and a pointer; a null pointer marks it as empty,
 * and the copy, flip and clear methods then do nothing. Image adds a buffer of its own: Allocate
 * and SetImage size it by one common rule, and the destructor frees it. Copies and plain rescales
 * go to the prcore blitter, while the filtered mode runs stb in a working format, converting
 * before and after where needed. Single pixels take a separate path, in which the byte and float
 * overloads hand formats to each other.
 */
#include "Runtime/Graphics/Image/Image.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/ImageBlitter.h"

#include <stb/stb_image_resize.h>

namespace
{
const char kUnsupportedGetPixelOpFormatMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
    "compressed formats.";
const char kUnsupportedSetPixelOpFormatMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// Assembles the word low byte first, so the result depends neither on the host's byte order nor on
// the alignment of p.
uint16_t ReadWordLE(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
void WriteWordLE(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)((v >> 8) & 0xFF);
}
float ReadFloatAt(const uint8_t* p, int i)
{
    // p may lie at any byte address, so the value is copied out and not read through a float
    // pointer.
    float f;
    memcpy(&f, p + i * 4, 4);
    return f;
}
void WriteFloatAt(uint8_t* p, int i, float f) { memcpy(p + i * 4, &f, 4); }
float ReadHalfAt(const uint8_t* p, int i) { return HalfToFloat(ReadWordLE(p + i * 2)); }
void WriteHalfAt(uint8_t* p, int i, float f) { WriteWordLE(p + i * 2, FloatToHalf(f)); }

bool IsFloatOrHalfPixelFormat(TextureFormat f)
{
    return f == kTexFormatARGBFloat || (f >= kTexFormatRHalf && f <= kTexFormatRGBAFloat) || f == kTexFormatRGBFloat;
}

// A NaN fails the first comparison and becomes 0, which keeps the integer cast in ToBits within
// range.
float Clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
// Rounds to the nearest step: with scale 15, 0.5 gives 0.5 + 7.5 = 8, and 1 gives 15.5, cut to 15.
uint32_t ToBits(float x, float scale) { return (uint32_t)(0.5f + Clamp01(x) * scale); }

// Decides which formats may have a pixel buffer at all. Through CheckImageFormatValid, the view
// constructor drops the data pointer and Allocate makes no buffer for other formats; the sizes of
// block-compressed ones can still be had from CalculateImageSize.
bool IsPlainFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == 23 || format == kTexFormatLayoutABGR;
}
} // namespace

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && IsPlainFormat(format);
}

// Describes a layout without pixels: the row distance is computed, but the pointer stays null.
ImageReference::ImageReference(int width, int height, TextureFormat format)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(GetRowBytesFromWidthAndFormat(width, format)), m_Image(nullptr)
{
}

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(static_cast<uint8_t*>(data))
{
    // Only the pointer is dropped; size, format and row distance keep the given values, so the
    // pointer or IsValidImage has to be looked at before the pixels are used.
    if (!data || !CheckImageFormatValid(width, height, format))
        m_Image = nullptr;
}

bool ImageReference::IsValidImage() const { return m_Image && CheckImageFormatValid(m_Width, m_Height, m_Format); }

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
    {
        ImageReference empty;
        empty.m_Format = m_Format;
        return empty;
    }
    // The origin is clamped first and the size then limited to what is left: in an image 100 wide,
    // x = 90 with width 30 gives a view 10 wide.
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    width = std::max(0, std::min(width, m_Width - x));
    height = std::max(0, std::min(height, m_Height - y));
    ImageReference clipped;
    clipped.m_Format = m_Format;
    clipped.m_Width = width;
    clipped.m_Height = height;
    clipped.m_RowBytes = m_RowBytes;
    // The view steps by the parent's row distance, since its rows lie inside the parent's, and it
    // is usable only as long as that buffer lives. An empty rectangle gets a null pointer, so
    // later blits on the view do nothing.
    clipped.m_Image = width > 0 && height > 0 ? GetRowPtr(y) + (ptrdiff_t)x * GetBytesFromTextureFormat(m_Format) : nullptr;
    return clipped;
}

void ImageReference::FlipImageY()
{
    if (m_Image)
        prcore::FlipImageY(*this);
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (m_Image)
        prcore::ClearImage(*this, color, mode);
}

void ImageReference::BlitImage(int x, int y, const ImageReference& src)
{
    if (m_Image && src.m_Image)
        prcore::BlitImage(src, *this, x, y);
}

namespace
{
// A format the filter can run in directly. alphaChannel is the index of the channel that stb keeps
// out of the sRGB conversion, so the one-channel entry with index 0 is filtered linearly
// throughout.
struct ResizeFormat
{
    TextureFormat format;
    int channels;
    int alphaChannel;
};
const ResizeFormat kResizeFormats[] = {{1, 1, 0},  {3, 3, STBIR_ALPHA_CHANNEL_NONE}, {8, 3, STBIR_ALPHA_CHANNEL_NONE}, {4, 4, 3},
                                       {14, 4, 3}, {5, 4, 0},  {23, 3, STBIR_ALPHA_CHANNEL_NONE}, {6, 4, 0}, {20, 4, 3}};

// Picks the format in which the filter runs. The first table entry equal to src or dst wins, so
// the table order decides when both are listed; dst is passed over when src has alpha and dst has
// none. Failing that, a packed 16-bit format on either side is widened to 8 bits a channel in the
// same channel order. 0 means that there is no working format for the pair.
TextureFormat ChooseResizeFormat(TextureFormat src, TextureFormat dst)
{
    const bool dstCarriesAlpha = !HasAlphaTextureFormat(src) || HasAlphaTextureFormat(dst);
    for (const ResizeFormat& r : kResizeFormats)
        if (r.format == src || (r.format == dst && dstCarriesAlpha))
            return r.format;
    if (src == kTexFormatARGB16Bit || dst == kTexFormatARGB16Bit)
        return kTexFormatARGB32Bit;
    if (src == kTexFormatRGBA16Bit || dst == kTexFormatRGBA16Bit)
        return kTexFormatRGBA32Bit;
    if (src == kTexFormatRGB16Bit || dst == kTexFormatRGB16Bit)
        return kTexFormatRGB24Bit;
    return 0;
}

// stb takes a null result as failure, and a zero-byte request may yield one, hence the minimum of
// one byte.
void* ResizeAllocate(size_t size, void*) { return OSTRA_MALLOC(kMemTempAlloc, size ? size : 1); }
void ResizeFree(void* p, void*)
{
    if (p)
        OSTRA_FREE(kMemTempAlloc, p);
}

// One filtered resize between two images of the working format.
void Resize(const ImageReference& src, ImageReference& dst, bool srgb)
{
    const ResizeFormat* info = nullptr;
    for (const ResizeFormat& r : kResizeFormats)
        if (r.format == src.m_Format)
            info = &r;
    if (!info)
        return;
    const bool isFloat = IsFloatTextureFormat(src.m_Format);
    StbAllocContext context = {&ResizeAllocate, &ResizeFree, nullptr};
    // The premultiplied flag makes stb filter the colour channels without weighting them by alpha.
    // Each axis picks its own filter: from 256 x 64 to 128 x 128, the width shrinks with Mitchell
    // and the height grows with the cubic B-spline, which an unchanged axis uses as well.
    stbir_resize(src.m_Image, src.m_Width, src.m_Height, src.m_RowBytes, dst.m_Image, dst.m_Width, dst.m_Height, dst.m_RowBytes,
                 isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, info->channels, info->alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED,
                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, dst.m_Width < src.m_Width ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 dst.m_Height < src.m_Height ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, &context);
}
} // namespace

void ImageReference::BlitImage(const ImageReference& src, ColorSpace colorSpace, BlitMode mode)
{
    if (!m_Image || !src.m_Image || mode < 0 || mode > kBlitFilteredResize)
        return;
    if (mode != kBlitFilteredResize)
    {
        prcore::BlitImage(src, *this, mode);
        return;
    }
    // Chosen before the size check, so a pair without a working format leaves this image untouched
    // even at equal sizes.
    const TextureFormat work = ChooseResizeFormat(src.m_Format, m_Format);
    if (work == 0)
        return;
    // A converting copy is enough here, and it avoids the B-spline, which softens a picture even
    // at unchanged size.
    if (src.m_Width == m_Width && src.m_Height == m_Height)
    {
        prcore::BlitImage(src, *this, kBlitCopy);
        return;
    }
    const bool srgb = colorSpace != kColorSpaceLinear;
    const bool srcDiffers = src.m_Format != work, dstDiffers = m_Format != work;
    // Resize reads and writes one and the same format, so each side that differs from work gets a
    // temporary image. The source is converted before the filter and the result after it; a side
    // already in work is used in place.
    if (srcDiffers && dstDiffers)
    {
        Image from(src.m_Width, src.m_Height, work);
        prcore::BlitImage(src, from, kBlitCopy);
        Image to(m_Width, m_Height, work);
        Resize(from, to, srgb);
        prcore::BlitImage(to, *this, kBlitCopy);
    }
    else if (dstDiffers)
    {
        Image to(m_Width, m_Height, work);
        Resize(src, to, srgb);
        prcore::BlitImage(to, *this, kBlitCopy);
    }
    else if (srcDiffers)
    {
        Image from(src.m_Width, src.m_Height, work);
        prcore::BlitImage(src, from, kBlitCopy);
        Resize(from, *this, srgb);
    }
    else
        Resize(src, *this, srgb);
}

bool operator==(const ImageReference& a, const ImageReference& b)
{
    if (a.m_Width != b.m_Width || a.m_Height != b.m_Height || a.m_RowBytes != b.m_RowBytes || a.m_Format != b.m_Format)
        return false;
    if (!a.m_Image || !b.m_Image)
        return !a.m_Image && !b.m_Image;
    // Whole rows are compared, including the bytes between the end of one row's pixels and the
    // start of the next, so images with equal pixels can still differ through their padding.
    return memcmp(a.m_Image, b.m_Image, (size_t)a.m_RowBytes * a.m_Height) == 0;
}

Image::Image(int width, int height, TextureFormat format) { Allocate(width, height, format); }

Image::Image(int width, int height, int rowBytes, TextureFormat format, const void* data)
{
    Allocate(width, height, format);
    // The source keeps its own row distance; ours is tight.
    if (data)
        BlitImage(ImageReference(width, height, rowBytes, format, const_cast<void*>(data)), kBlitCopy);
}

Image::Image(Image&& other) noexcept : ImageReference(other), m_Capacity(other.m_Capacity)
{
    // The base copy has taken over the pointer, so the other image must give it up; otherwise both
    // destructors would free the same buffer. Its format stays as it was.
    other.m_Image = nullptr;
    other.m_Capacity = 0;
    other.m_Width = other.m_Height = other.m_RowBytes = 0;
}

Image::~Image()
{
    if (m_Image)
        OSTRA_FREE(kMemTexture, m_Image);
}

// Sets the fields without freeing an earlier buffer, which fits the constructors, where none
// exists yet. With an invalid size or format the fields still hold what was asked for, but there
// is no buffer.
void Image::Allocate(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    m_Image = nullptr;
    m_Capacity = 0;
    if (!CheckImageFormatValid(width, height, format))
        return;
    // Spare zeroed bytes let a blitter read one whole pixel past the end.
    m_Capacity = (size_t)m_RowBytes * (size_t)height + (size_t)GetMaxBytesPerPixel(format);
    m_Image = static_cast<uint8_t*>(OSTRA_MALLOC(kMemTexture, m_Capacity));
    memset(m_Image, 0, m_Capacity);
}

// A buffer that is kept is not cleared as a whole: only the spare bytes behind the new last row
// are zeroed again, since former pixels may lie there. A caller that does not overwrite the full
// image has to clear it.
void Image::SetImage(int width, int height, TextureFormat format, bool shrinkAllowed)
{
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // The same size rule as a new image's, spare bytes included, so that an image refilled with
    // pictures of one size keeps its buffer.
    const size_t needed = CheckImageFormatValid(width, height, format)
                              ? (size_t)rowBytes * (size_t)height + (size_t)GetMaxBytesPerPixel(format)
                              : 0;
    // With 100 bytes held and 60 needed, only shrinkAllowed leads to a new buffer. An invalid size
    // needs 0 bytes, so without shrinkAllowed the old buffer and its pointer stay for later use,
    // and it is IsValidImage that reports the image as unusable.
    if (needed > m_Capacity || (needed != m_Capacity && shrinkAllowed))
    {
        if (m_Image)
            OSTRA_FREE(kMemTexture, m_Image);
        m_Image = nullptr;
        m_Capacity = 0;
        if (needed)
        {
            m_Capacity = needed;
            m_Image = static_cast<uint8_t*>(OSTRA_MALLOC(kMemTexture, m_Capacity));
            memset(m_Image, 0, m_Capacity);
        }
    }
    else if (m_Image && needed)
        memset(m_Image + needed - GetMaxBytesPerPixel(format), 0, (size_t)GetMaxBytesPerPixel(format));
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
}

void Image::SetImage(const ImageReference& src, bool shrinkAllowed)
{
    // The same object has to stop here, since resizing could free the pixels before they are
    // copied.
    if (&src == this)
        return;
    SetImage(src.m_Width, src.m_Height, src.m_Format, shrinkAllowed);
    BlitImage(src, kBlitCopy);
}

void Image::ReformatImage(const ImageReference& src, int width, int height, TextureFormat format, BlitMode mode)
{
    // The new image is filled before the old buffer is freed, so src may be this image or a view
    // of it. What a plain copy does not cover stays zero from the allocation.
    Image fresh(width, height, format);
    fresh.BlitImage(src, mode);
    if (m_Image)
        OSTRA_FREE(kMemTexture, m_Image);
    m_Format = fresh.m_Format;
    m_Width = fresh.m_Width;
    m_Height = fresh.m_Height;
    m_RowBytes = fresh.m_RowBytes;
    m_Image = fresh.m_Image;
    m_Capacity = fresh.m_Capacity;
    // The buffer now belongs to this image; without this line, fresh would free it on leaving the
    // function.
    fresh.m_Image = nullptr;
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (NeedsReformat(width, height, format))
        ReformatImage(*this, width, height, format, mode);
}

size_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width < 1 || height < 1)
        return 0;
    const size_t w = (size_t)width, h = (size_t)height;
    // Partly covered 4 x 4 blocks count in full: 5 x 5 pixels take 2 x 2 blocks, which is 32 bytes
    // at 8 bytes each.
    const size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case 10: case 35: return blocks * 8;
    case 11: case 12: case 36: return blocks * 16;
    // Small sides are raised to a minimum, then bits are counted per pixel: 4 x 4 becomes 8 x 8
    // and takes 64 x 4 bits, or 32 bytes. Adding 7 rounds up to a whole byte.
    case 32: case 33: return (std::max<size_t>(w, 8) * std::max<size_t>(h, 8) * 4 + 7) / 8;
    case 30: case 31: return (std::max<size_t>(w, 16) * std::max<size_t>(h, 8) * 2 + 7) / 8;
    // Above the 4 x 4 minimum this counts pixels and not whole blocks: 5 x 5 gives (25 x 4 + 7) /
    // 8 = 13 bytes.
    case 34: case 41: case 42: case 45: case 46: case 60: return (std::max<size_t>(w, 4) * std::max<size_t>(h, 4) * 4 + 7) / 8;
    case 47: case 43: case 44: case 61: return std::max<size_t>(w, 4) * std::max<size_t>(h, 4);
    case 21: return w * h * 2;
    default: break;
    }
    if (format >= 48 && format <= 59)
    {
        static const int kBlock[6] = {4, 5, 6, 8, 10, 12};
        // Formats 48 to 53 and 54 to 59 run through the same six block edges, at 16 bytes a block.
        // Format 50 has edge 6, so 10 x 10 pixels need 2 x 2 blocks, or 64 bytes.
        const size_t n = (size_t)kBlock[(format - 48) % 6];
        return ((w + n - 1) / n) * ((h + n - 1) / n) * 16;
    }
    return h * (size_t)GetRowBytesFromWidthAndFormat(width, format);
}

size_t CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format)
{
    // GPUs commonly have no three-byte texels, so the 24-bit formats are counted at the size of a
    // 32-bit one.
    return CalculateImageSize(width, height, format == kTexFormatRGB24Bit || format == kTexFormatBGR24Bit ? kTexFormatARGB32Bit : format);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // The highest set bit of the largest side is the number of halvings down to one pixel: 256 x
    // 64 x 1 has bit 8 and so 9 levels. Sides of zero or less are ignored, and the result is at
    // least 1.
    int highest = 0;
    for (int v : {width, height, depth})
        for (int bit = 31; bit >= 0; --bit)
            if (v > 0 && ((uint32_t)v >> bit) & 1u)
            {
                highest = std::max(highest, bit);
                break;
            }
    return 1 + highest;
}

size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    if (width == 0 || height == 0)
        return 0;
    size_t offset = 0;
    // Adds up the levels before the wanted one, each side halved but kept at one pixel or more.
    // For 4 x 4 pixels of format 10, level 2 starts at 8 + 8 = 16. The shift stops at 31 because
    // shifting an int by its full width is undefined.
    for (int i = 0; i < level; ++i)
    {
        const int s = std::min(i, 31);
        offset += CalculateImageSize(std::max(1, width >> s), std::max(1, height >> s), format);
    }
    return offset;
}

size_t CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    // The offset of the level just past the last one is the size of the whole chain: 4 x 4 in
    // format 10 has 3 levels and 24 bytes.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

size_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, int level)
{
    // A negative level counts as level 0, and levels past the end of the chain keep the one-pixel
    // size.
    const int s = std::min(std::max(level, 0), 31);
    return CalculateImageSize(std::max(1, width >> s), std::max(1, height >> s), format);
}

void BlitCopyCompressedImage(TextureFormat format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                             int dstHeight, bool fillRest)
{
    if (!src || !dst || srcWidth > dstWidth || srcHeight > dstHeight)
        return;
    const bool eightByte = format == 10 || format == 34 || format == 35 || format == 41 || format == 42 || format == 45 || format == 46;
    const size_t blockBytes = eightByte ? 8 : 16;
    static const int kASTCRGBBlock[5] = {5, 6, 8, 10, 12};
    static const int kASTCRGBABlock[6] = {4, 5, 6, 8, 10, 12};
    // Block edge in pixels; it stays 4 for formats outside the two ranges below, 48 among them.
    int n = 4;
    if (format >= 49 && format <= 53)
        n = kASTCRGBBlock[format - 49];
    else if (format >= 54 && format <= 59)
        n = kASTCRGBABlock[format - 54];
    const size_t dstRow = blockBytes * (size_t)((dstWidth + n - 1) / n);
    const size_t srcRow = blockBytes * (size_t)((srcWidth + n - 1) / n);
    const int srcRows = (srcHeight + n - 1) / n, dstRows = (dstHeight + n - 1) / n;
    // A stored level can hold fewer bytes than its whole blocks (ETC sizes count pixels): the copy
    // stops at its end, and what the blocks lack reads as zero.
    const size_t srcBytes = CalculateImageSize(srcWidth, srcHeight, format);
    for (int r = 0; r < srcRows; ++r)
    {
        const size_t at = (size_t)r * srcRow;
        // With format 34 and 5 x 5 pixels, a row is 2 x 8 = 16 bytes and the source holds 13: the
        // first row copies 13 bytes and zeroes 3, while the second starts past the end and is
        // zeroed whole.
        const size_t copied = at < srcBytes ? std::min(srcRow, srcBytes - at) : 0;
        memcpy(dst + r * dstRow, src + at, copied);
        if (copied < srcRow)
            memset(dst + r * dstRow + copied, 0, srcRow - copied);
        // Without fillRest, the blocks to the right of the source and below it keep what the
        // destination held.
        if (fillRest)
            memset(dst + r * dstRow + srcRow, 0, dstRow - srcRow);
    }
    if (fillRest)
        for (int r = srcRows; r < dstRows; ++r)
            memset(dst + r * dstRow, 0, dstRow);
}

void BlitCopyCompressedDXT1ToDXT5(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight)
{
    if (!src || !dst || srcWidth > dstWidth || srcHeight > dstHeight)
        return;
    const int blocksX = (srcWidth + 3) / 4, blocksY = (srcHeight + 3) / 4;
    const size_t dstRow = (size_t)((dstWidth + 3) / 4) * 16;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            uint8_t* out = dst + by * dstRow + (size_t)bx * 16;
            // A DXT5 block is 8 bytes of alpha followed by 8 of colour. With all bits set, both
            // alpha endpoints are 255 and each texel has index 7, which means 255 when the first
            // endpoint is not the larger one.
            memset(out, 0xFF, 8);
            // Source rows are tightly packed at blocksX blocks each, while the destination steps
            // by its own row length.
            memcpy(out + 8, src + ((size_t)by * blocksX + bx) * 8, 8);
        }
}

void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.m_Image || usedWidth < 1 || usedHeight < 1 || usedWidth > image.m_Width || usedHeight > image.m_Height)
        return;
    const int bpp = GetBytesFromTextureFormat(image.m_Format);
    // The columns go first: the last used row is then complete to the full width, and copying it
    // downwards fills the corner too.
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = usedWidth; x < image.m_Width; ++x)
            memcpy(row + (size_t)x * bpp, row + (size_t)(usedWidth - 1) * bpp, (size_t)bpp);
    }
    const uint8_t* last = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < image.m_Height; ++y)
        memcpy(image.GetRowPtr(y), last, (size_t)image.m_Width * bpp);
}

void HalfToFloat(uint16_t half, float& out)
{
    const uint32_t sign = (uint32_t)(half & 0x8000u) << 16;
    const uint32_t magnitude = half & 0x7FFFu;
    uint32_t bits;
    if (magnitude == 0)
        bits = sign;
    else if (magnitude & 0x7C00u)
    {
        // Moves the exponent bias from 15 to 127 by adding 112: 0x3C00 becomes 0x07800000 +
        // 0x38000000 = 0x3F800000, which is 1.0.
        bits = (magnitude << 13) + (112u << 23);
        // Infinity and NaN have a full exponent field; a second 112 lifts it from 143 to 255, and
        // the mantissa is kept, so a NaN stays one.
        if ((magnitude & 0x7C00u) == 0x7C00u)
            bits += 112u << 23;
        bits |= sign;
    }
    else
    {
        // A denormal half is magnitude x 2^-24.
        const float value = (float)magnitude * (1.0f / 16777216.0f);
        memcpy(&bits, &value, 4);
        bits |= sign;
    }
    memcpy(&out, &bits, 4);
}

void ReadPixelImpl(const uint8_t* p, TextureFormat format, ColorRGBA32& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return;
    case kTexFormatARGB16Bit:
    {
        const uint16_t v = ReadWordLE(p);
        // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255: 8 gives 136 and 15 gives 255.
        out = ColorRGBA32((uint8_t)(((v >> 8) & 15) * 17), (uint8_t)(((v >> 4) & 15) * 17), (uint8_t)((v & 15) * 17), (uint8_t)((v >> 12) * 17));
        return;
    }
    case kTexFormatRGB24Bit: out = ColorRGBA32(p[0], p[1], p[2], 255); return;
    case kTexFormatRGBA32Bit: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return;
    case kTexFormatARGB32Bit: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return;
    case kTexFormatRGB16Bit:
    {
        const uint16_t v = ReadWordLE(p);
        // The top bits of each channel are repeated below it, so that full intensity reaches 255:
        // a red of 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
        out = ColorRGBA32((uint8_t)(((v >> 11) << 3) | (v >> 13)), (uint8_t)((((v >> 5) & 63) << 2) | ((v >> 9) & 3)),
                          (uint8_t)(((v & 31) << 3) | ((v >> 2) & 7)), 255);
        return;
    }
    case kTexFormatBGR24Bit: out = ColorRGBA32(p[2], p[1], p[0], 255); return;
    case kTexFormatRGBA16Bit:
    {
        const uint16_t v = ReadWordLE(p);
        out = ColorRGBA32((uint8_t)((v >> 12) * 17), (uint8_t)(((v >> 8) & 15) * 17), (uint8_t)(((v >> 4) & 15) * 17), (uint8_t)((v & 15) * 17));
        return;
    }
    case kTexFormatBGRA32Bit: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return;
    default: break;
    }
    if (IsFloatOrHalfPixelFormat(format))
    {
        // The float overload decodes these formats itself and hands back only byte formats that
        // the switch above covers, so the two overloads cannot call each other endlessly.
        ColorRGBAf f;
        ReadPixelImpl(p, format, f);
        out = ColorRGBA32(f);
        return;
    }
    DebugStringToFile(kUnsupportedGetPixelOpFormatMessage, 0, __FILE__, __LINE__, kLogModeError);
}

void ReadPixelImpl(const uint8_t* p, TextureFormat format, ColorRGBAf& out)
{
    switch (format)
    {
    case kTexFormatARGBFloat: out = ColorRGBAf(ReadFloatAt(p, 1), ReadFloatAt(p, 2), ReadFloatAt(p, 3), ReadFloatAt(p, 0)); return;
    // Channels that the format lacks read as 1, so a one-channel pixel comes out with green, blue
    // and alpha at 1.
    case kTexFormatRHalf: out = ColorRGBAf(ReadHalfAt(p, 0), 1, 1, 1); return;
    case kTexFormatRGHalf: out = ColorRGBAf(ReadHalfAt(p, 0), ReadHalfAt(p, 1), 1, 1); return;
    case kTexFormatRGBAHalf: out = ColorRGBAf(ReadHalfAt(p, 0), ReadHalfAt(p, 1), ReadHalfAt(p, 2), ReadHalfAt(p, 3)); return;
    case kTexFormatRFloat: out = ColorRGBAf(ReadFloatAt(p, 0), 1, 1, 1); return;
    case kTexFormatRGFloat: out = ColorRGBAf(ReadFloatAt(p, 0), ReadFloatAt(p, 1), 1, 1); return;
    case kTexFormatRGBAFloat: out = ColorRGBAf(ReadFloatAt(p, 0), ReadFloatAt(p, 1), ReadFloatAt(p, 2), ReadFloatAt(p, 3)); return;
    case kTexFormatRGB16Bit:
    {
        const uint16_t v = ReadWordLE(p);
        out = ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
        return;
    }
    case kTexFormatARGB16Bit:
    {
        const uint16_t v = ReadWordLE(p);
        out = ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f);
        return;
    }
    case kTexFormatRGBA16Bit:
    {
        const uint16_t v = ReadWordLE(p);
        out = ColorRGBAf((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
        return;
    }
    case kTexFormatRGBFloat: out = ColorRGBAf(ReadFloatAt(p, 0), ReadFloatAt(p, 1), ReadFloatAt(p, 2), 1.0f); return;
    case kTexFormatAlpha8: case kTexFormatRGB24Bit: case kTexFormatRGBA32Bit: case kTexFormatARGB32Bit: case kTexFormatBGR24Bit:
    case kTexFormatBGRA32Bit:
    {
        ColorRGBA32 c;
        ReadPixelImpl(p, format, c);
        out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        return;
    }
    default: break;
    }
    DebugStringToFile(kUnsupportedGetPixelOpFormatMessage, 0, __FILE__, __LINE__, kLogModeError);
}

void WritePixel(uint8_t* p, const ColorRGBA32& c, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = c.a; return;
    // Bytes are cut to their high bits and not rounded, unlike in the float overload: a byte of 31
    // is stored as 31 >> 4 = 1, while the float 31 / 255 gives 1.82 and is stored as 2.
    case kTexFormatARGB16Bit: WriteWordLE(p, ((uint32_t)(c.a >> 4) << 12) | ((uint32_t)(c.r >> 4) << 8) | ((uint32_t)(c.g >> 4) << 4) | (c.b >> 4)); return;
    case kTexFormatRGB24Bit: p[0] = c.r; p[1] = c.g; p[2] = c.b; return;
    case kTexFormatRGBA32Bit: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; return;
    case kTexFormatARGB32Bit: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; return;
    case kTexFormatRGB16Bit: WriteWordLE(p, ((uint32_t)(c.r >> 3) << 11) | ((uint32_t)(c.g >> 2) << 5) | (c.b >> 3)); return;
    case kTexFormatBGR24Bit: p[0] = c.b; p[1] = c.g; p[2] = c.r; return;
    case kTexFormatRGBA16Bit: WriteWordLE(p, ((uint32_t)(c.r >> 4) << 12) | ((uint32_t)(c.g >> 4) << 8) | ((uint32_t)(c.b >> 4) << 4) | (c.a >> 4)); return;
    case kTexFormatBGRA32Bit: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; return;
    case kTexFormatLayoutABGR: p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r; return;
    default: break;
    }
    if (IsFloatOrHalfPixelFormat(format))
    {
        const float k = 1.0f / 255.0f;
        WritePixel(p, ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a * k), format);
        return;
    }
    DebugStringToFile(kUnsupportedSetPixelOpFormatMessage, 0, __FILE__, __LINE__, kLogModeError);
}

void WritePixel(uint8_t* p, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatARGBFloat: WriteFloatAt(p, 0, c.a); WriteFloatAt(p, 1, c.r); WriteFloatAt(p, 2, c.g); WriteFloatAt(p, 3, c.b); return;
    case kTexFormatRHalf: WriteHalfAt(p, 0, c.r); return;
    case kTexFormatRGHalf: WriteHalfAt(p, 0, c.r); WriteHalfAt(p, 1, c.g); return;
    case kTexFormatRGBAHalf: WriteHalfAt(p, 0, c.r); WriteHalfAt(p, 1, c.g); WriteHalfAt(p, 2, c.b); WriteHalfAt(p, 3, c.a); return;
    case kTexFormatRFloat: WriteFloatAt(p, 0, c.r); return;
    case kTexFormatRGFloat: WriteFloatAt(p, 0, c.r); WriteFloatAt(p, 1, c.g); return;
    case kTexFormatRGBAFloat: WriteFloatAt(p, 0, c.r); WriteFloatAt(p, 1, c.g); WriteFloatAt(p, 2, c.b); WriteFloatAt(p, 3, c.a); return;
    case kTexFormatRGBFloat: WriteFloatAt(p, 0, c.r); WriteFloatAt(p, 1, c.g); WriteFloatAt(p, 2, c.b); return;
    case kTexFormatARGB16Bit:
        WriteWordLE(p, (ToBits(c.a, 15) << 12) | (ToBits(c.r, 15) << 8) | (ToBits(c.g, 15) << 4) | ToBits(c.b, 15));
        return;
    case kTexFormatRGBA16Bit:
        WriteWordLE(p, (ToBits(c.r, 15) << 12) | (ToBits(c.g, 15) << 8) | (ToBits(c.b, 15) << 4) | ToBits(c.a, 15));
        return;
    case kTexFormatRGB16Bit: WriteWordLE(p, (ToBits(c.r, 31) << 11) | (ToBits(c.g, 63) << 5) | ToBits(c.b, 31)); return;
    case kTexFormatAlpha8: case kTexFormatRGB24Bit: case kTexFormatRGBA32Bit: case kTexFormatARGB32Bit: case kTexFormatBGR24Bit:
    case kTexFormatBGRA32Bit: case kTexFormatLayoutABGR:
        // Rounds to bytes here and leaves the channel order to the byte overload.
        WritePixel(p, ColorRGBA32((uint8_t)ToBits(c.r, 255), (uint8_t)ToBits(c.g, 255), (uint8_t)ToBits(c.b, 255), (uint8_t)ToBits(c.a, 255)),
                   format);
        return;
    default: break;
    }
    DebugStringToFile(kUnsupportedSetPixelOpFormatMessage, 0, __FILE__, __LINE__, kLogModeError);
}

void ConvertPixels(const void* src, TextureFormat srcFormat, void* dst, TextureFormat dstFormat, size_t count)
{
    if (srcFormat == dstFormat)
    {
        // memmove allows the two ranges to overlap; with equal pointers there is nothing to do.
        if (src != dst)
            memmove(dst, src, count * (size_t)GetBytesFromTextureFormat(srcFormat));
        return;
    }
    const int n = (int)count;
    // Treats the run as an image one row high, so the blitter does the conversion; count has to
    // fit an int. A count of 0 or a format that is not plain leaves the view without data, and the
    // blit then does nothing.
    const ImageReference from(n, 1, GetRowBytesFromWidthAndFormat(n, srcFormat), srcFormat, const_cast<void*>(src));
    ImageReference to(n, 1, GetRowBytesFromWidthAndFormat(n, dstFormat), dstFormat, dst);
    to.BlitImage(from, ImageReference::kBlitCopy);
}

int TextureWrap(int c, int size, int mode)
{
    if (mode == 0)
    {
        if (size == 0)
            return 0;
        if (c < 0)
            c += (1 - c / size) * size;
        return c % size;
    }
    if (size <= 0 || c < 0)
        return 0;
    return std::min(c, size - 1);
}
