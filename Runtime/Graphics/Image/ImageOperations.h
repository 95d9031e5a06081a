#pragma once
// Operations on whole images and rectangles built on the single-pixel codecs: pixel and block reads
// (block-compressed data decoded on the fly), block writes, bilinear samples, in-place mip chains
// and premultiplied alpha.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Image/Image.h"

// Block-compressed formats readable in rectangles; PVRTC only as a whole image.
bool CanReadCompressedPixels(TextureFormat format, bool wholeImage);

// Decoded RGBA32 pixels of the blocks covering a rectangle; the caller frees pixels (kMemTempAlloc).
struct DecompressedRegion
{
    uint32_t* pixels = nullptr;
    int blockSize = 0;
    int rowLength = 0;
};
DecompressedRegion DecompressImageRegion(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int regionWidth,
                                         int regionHeight);

template <typename T>
T GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y);
void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);

// Rectangles, row-major from the bottom row. False, with the reason logged, for bad rectangles and
// formats that cannot be read or written.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBAf* out);
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBA32* out);
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int arraySize, const ColorRGBAf* colors);

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, float u, float v);

// Fills the levels after level 0 in the same buffer (uncompressed formats; 3D images average
// pairs of slices).
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format);

void Premultiply(ImageReference& image);
void Premultiply(uint8_t* data, TextureFormat format, unsigned pixelCount);
