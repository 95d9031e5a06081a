#pragma once
// CPU-side pixels: ImageReference, a view of a rectangle of pixels in one TextureFormat that it does
// not own, and Image, the same with a buffer of its own; the size rules of plain and block-compressed
// images and their mip chains; half-float conversion and single-pixel reads and writes.
// Row 0 is the bottom row of the picture; rows follow each other in increasing memory order.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

// Whether an image of that size and format can carry pixel data: positive sizes and a plain format.
bool CheckImageFormatValid(int width, int height, TextureFormat format);

struct ImageReference
{
    // 0 copies with format conversion, 1 rescales by nearest sampling, 2 bilinearly (the pixel
    // blitter); 3 is the filtered resize.
    enum BlitMode { kBlitCopy = 0, kBlitClosestScale = 1, kBlitBilinearScale = 2, kBlitFilteredResize = 3 };
    enum ColorSpace { kColorSpaceLinear = 0, kColorSpaceSRGB = 1 };
    // Bit 0 clears red, green and blue; bit 1 alpha.
    enum ClearMode { kClearColor = 1, kClearAlpha = 2, kClearColorAlpha = 3 };

    TextureFormat m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Image = nullptr;

    ImageReference() = default;
    ImageReference(int width, int height, TextureFormat format);
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + (ptrdiff_t)y * m_RowBytes; }

    bool IsValidImage() const;
    bool NeedsReformat(int width, int height, TextureFormat format) const
    {
        return width != m_Width || height != m_Height || format != m_Format;
    }
    // The part of (x, y, width, height) inside the image, as a view of the same buffer.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    void FlipImageY();
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearColorAlpha);
    // Copies src into this image at (x, y), converting formats; what falls outside is left out.
    void BlitImage(int x, int y, const ImageReference& src);
    void BlitImage(const ImageReference& src, BlitMode mode = kBlitCopy) { BlitImage(src, kColorSpaceLinear, mode); }
    // Mode 0 copies the overlap of the two images; 1 and 2 rescale src to this image's size; 3
    // resizes with filtering, the colour channels treated as sRGB-encoded when colorSpace is not 0.
    void BlitImage(const ImageReference& src, ColorSpace colorSpace, BlitMode mode);
};

bool operator==(const ImageReference& a, const ImageReference& b);

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    Image(int width, int height, int rowBytes, TextureFormat format, const void* data);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Takes the other image's buffer; the other is left empty.
    Image(Image&& other) noexcept;

    // New size and format; the buffer grows when needed (shrinks too when allowed). Contents are lost.
    void SetImage(int width, int height, TextureFormat format, bool shrinkAllowed);
    void SetImage(const ImageReference& src, bool shrinkAllowed);
    void ReformatImage(const ImageReference& src, int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitCopy);

private:
    void Allocate(int width, int height, TextureFormat format);
    size_t m_Capacity = 0;
};

// Bytes of one image, block-compressed formats by their block rules; 0 for an empty size.
size_t CalculateImageSize(int width, int height, TextureFormat format);
size_t CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format);
int CalculateMipMapCount3D(int width, int height, int depth);
size_t CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
size_t CalculateImageMipMapSize(int width, int height, TextureFormat format);
size_t CalculateImageMipLevelSize(int width, int height, TextureFormat format, int level);

// Copies blocks between compressed buffers of different sizes; the destination is at least as large.
void BlitCopyCompressedImage(TextureFormat format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                             int dstHeight, bool fillRest);
// DXT1 blocks into DXT5 blocks with an alpha block of 255 everywhere; destination rows hold
// ceil(dstWidth / 4) blocks.
void BlitCopyCompressedDXT1ToDXT5(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight);
// Replicates the edge of the used area into the rest of the image.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);

void HalfToFloat(uint16_t half, float& out);
inline float HalfToFloat(uint16_t half)
{
    float f;
    HalfToFloat(half, f);
    return f;
}

// One pixel of a plain format; formats without a pixel form log the unsupported-format error and
// leave the colour (read) or the pixel (write) as it is.
void ReadPixelImpl(const uint8_t* p, TextureFormat format, ColorRGBA32& out);
void ReadPixelImpl(const uint8_t* p, TextureFormat format, ColorRGBAf& out);
void WritePixel(uint8_t* p, const ColorRGBA32& color, TextureFormat format);
void WritePixel(uint8_t* p, const ColorRGBAf& color, TextureFormat format);
template <typename T>
T ReadPixel(const uint8_t* p, TextureFormat format)
{
    T c = T();
    ReadPixelImpl(p, format, c);
    return c;
}

// count pixels from one format to another (a plain copy for the same format).
void ConvertPixels(const void* src, TextureFormat srcFormat, void* dst, TextureFormat dstFormat, size_t count);

// Texture coordinate wrapping: mode 0 repeats, anything else clamps.
int TextureWrap(int coordinate, int size, int mode);
