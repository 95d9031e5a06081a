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
    kTexFormatASTC12x12RGBA = 59,
    kTexFormatETC3DSRGB = 60,
    kTexFormatETC3DSRGBA = 61,
    // A layout-only code the blitters write (A, B, G, R bytes); never a texture's format.
    kTexFormatLayoutABGR = 1000
};

// Bytes of one pixel; 0 for block-compressed and unknown codes.
int GetBytesFromTextureFormat(TextureFormat format);
inline int GetMaxBytesPerPixel(TextureFormat) { return 16; }
inline int GetRowBytesFromWidthAndFormat(int width, TextureFormat format) { return width * GetBytesFromTextureFormat(format); }
