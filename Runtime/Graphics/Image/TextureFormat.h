#pragma once
// The engine's pixel formats. The codes are stored in serialized files and handed to the device, so
// their numbers never change.
#include <cstdint>

typedef int TextureFormat;

enum
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB16Bit = 2,
    kTexFormatRGB24Bit = 3,
    kTexFormatRGBA32Bit = 4,
    kTexFormatARGB32Bit = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB16Bit = 7,
    kTexFormatBGR24Bit = 8,
    kTexFormatAlpha16Bit = 9,
    kTexFormatDXT1RGB = 10,
    kTexFormatDXT3RGBA = 11,
    kTexFormatDXT5RGBA = 12,
    kTexFormatRGBA16Bit = 13,
    kTexFormatBGRA32Bit = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatFormat21 = 21,
    kTexFormatFormat22 = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatCrunchedDXT1RGB = 28,
    kTexFormatCrunchedDXT5RGBA = 29,
    kTexFormatPVRTC2RGB = 30,
    kTexFormatPVRTC2RGBA = 31,
    kTexFormatPVRTC4RGB = 32,
    kTexFormatPVRTC4RGBA = 33,
    kTexFormatETC4RGB = 34,
    kTexFormatATC4RGB = 35,
    kTexFormatATC8RGBA = 36,
    kTexFormatEAC11R = 41,
    kTexFormatEAC11RSigned = 42,
    kTexFormatEAC11RG = 43,
    kTexFormatEAC11RGSigned = 44,
    kTexFormatETC2RGB = 45,
    kTexFormatETC2RGBAlpha1 = 46,
    kTexFormatETC2RGBA = 47,
    kTexFormatASTC4x4RGB = 48,
    kTexFormatASTC5x5RGB = 49,
    kTexFormatASTC6x6RGB = 50,
    kTexFormatASTC8x8RGB = 51,
    kTexFormatASTC10x10RGB = 52,
    kTexFormatASTC12x12RGB = 53,
    kTexFormatASTC4x4RGBA = 54,
    kTexFormatASTC5x5RGBA = 55,
    kTexFormatASTC6x6RGBA = 56,
    kTexFormatASTC8x8RGBA = 57,
    kTexFormatASTC10x10RGBA = 58,
    kTexFormatASTC12x12RGBA = 59,
    kTexFormatETC3DSRGB = 60,
    kTexFormatETC3DSRGBA = 61,
    // A layout-only code the blitters write (A, B, G, R bytes); never a texture's format.
    kTexFormatLayoutABGR = 1000,
    // A layout-only code of the blitter's loops: one luminance byte standing for R = G = B.
    kTexFormatLayoutLuminance8 = 1001
};

// Colour space a texture's data is stored in.
typedef int TextureColorSpace;
enum { kTexColorSpaceLinear = 0, kTexColorSpaceSRGB = 1, kTexColorSpaceSRGBXenon = 2 };

// Bytes of one pixel; 0 for block-compressed and unknown codes.
int GetBytesFromTextureFormat(TextureFormat format);
inline unsigned GetBytesForOnePixel(TextureFormat format) { return (unsigned)GetBytesFromTextureFormat(format); }
inline int GetMaxBytesPerPixel(TextureFormat) { return 16; }
inline int GetRowBytesFromWidthAndFormat(int width, TextureFormat format) { return width * GetBytesFromTextureFormat(format); }

// The class tests of the codes.
bool IsValidTextureFormat(TextureFormat format);
bool IsAnyCompressedTextureFormat(TextureFormat format);
bool IsAlphaOnlyTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// The format with alpha a texture without alpha turns into; formats with alpha are returned as they are.
TextureFormat ConvertToAlphaTextureFormat(TextureFormat format);
// Sides of a texture in the format must be multiples of this (4 for 4x4-block formats).
int GetTextureSizeAllowedMultiple(TextureFormat format);
int GetMinimumTextureMipSizeForFormat(TextureFormat format);
int GetMinimumTextureMipWidthForFormat(TextureFormat format);
int GetMinimumTextureMipHeightForFormat(TextureFormat format);
const char* GetTextureFormatString(TextureFormat format);
const char* GetCompressionTypeString(TextureFormat format);
const char* GetTextureColorSpaceString(TextureColorSpace colorSpace);
// Project colour space: 0 gamma, anything else linear.
TextureColorSpace ColorSpaceToTextureColorSpace(int buildTargetPlatform, int colorSpace);
int TextureColorSpaceToColorSpace(TextureColorSpace colorSpace);

bool IsDepthRTFormat(int renderTextureFormat);
bool IsHalfRTFormat(int renderTextureFormat);
bool IsFloatRTFormat(int renderTextureFormat);

// Channel layout of a pixel format, as the software blitters read it.
struct TextureFormatChannel
{
    // Integer layouts: bit count, shift and mask in the little-endian pixel word. Float and half
    // layouts: 1 when present, the component index and 1 << index. All zero when absent.
    int32_t bits;
    int32_t shift;
    uint32_t mask;
};
struct TextureFormatInfo
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    int32_t bytesPerPixel;
    TextureFormatChannel luminance;
    TextureFormatChannel alpha;
    TextureFormatChannel red;
    TextureFormatChannel green;
    TextureFormatChannel blue;
};
// Codes without a layout of their own answer with RGBA32Bit's.
const TextureFormatInfo& GetTextureFormatInfo(TextureFormat format);

// Non-power-of-two support of the device for a texture with or without mip maps.
bool IsNPOTTextureAllowed(bool hasMipMaps);
// The side a texture's GPU copy gets: the format's multiple, then a power of two where the device needs it.
int GetNextAllowedTextureSize(int size, bool hasMipMaps, TextureFormat format);
// The first source mip level that is not larger than the destination in power-of-two steps.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
