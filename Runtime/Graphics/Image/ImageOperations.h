#pragma once
// Operations on whole images and rectangles built on the single-pixel codecs: pixel and block reads
// (block-compressed data decoded on the fly), block writes, bilinear samples, in-place mip chains
// and premultiplied alpha.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Graphics/Image/Image.h"

// Block-compressed formats readable in rectangles; PVRTC only as a whole image.
bool CanReadCompressedPixels(TextureFormat format, bool wholeImage);

// Decoded RGBA32 pixels of the blocks covering a rectangle; the caller frees pixels (kMemTempAlloc).
struct DecompressedRegion
{
    uint32_t* pixels = nullptr;
    int blockSize = 0;
    int rowLength = 0;
    // Image coordinates of the first decoded pixel: the region's first block, or (0, 0) when the
    // whole image was decoded.
    int originX = 0;
    int originY = 0;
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

// Whole-image transforms of float pixels in the order alpha, red, green, blue (ARGBFloat).
void SRGB_GammaToLinear(ImageReference& image);
void SRGB_LinearToGamma(ImageReference& image);
void ConvertImageToRGBM(ImageReference& image);
void ConvertImageToDoubleLDR(ImageReference& image);

// Transforms of 32-bit pixels, channels placed by the format's layout.
void DecodeRGBM(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, int ranges);
void SetAlphaChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, uint8_t alpha);
void SetAlphaToRedChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format);
uint8_t XenonToNormalSRGBTexture(unsigned value);
void XenonToNormalSRGBTexture(int width, int height, uint8_t* data, int rowBytes, TextureFormat format);
// RGBA32 pixels holding a normal in alpha (x) and green (y) become plain (x, y, z, 255).
void ConvertDXT5nmNormalMapToPlain(uint8_t* data, int pixelCount);
void ConvertDXT5nmNormalMapToPlain(ImageReference& image);

// The shader decode constants of GetTextureDecodeValues (ShaderBase) scaled by an intensity.
Vector4f GetTextureDecodeValuesWithIntensity(int usageMode, TextureColorSpace colorSpace, float intensity);
