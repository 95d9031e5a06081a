/*
 * Answers questions about texture format codes from two tables indexed by the code and from range
 * tests on the code's number, so the enum, the tables and the ranges have to change together. The
 * size rules meet in GetNextAllowedTextureSize, which combines a format's block multiple with the
 * device's non-power-of-two support. Channel layouts for the software blitters are constants that
 * GetTextureFormatInfo hands out by reference. Nothing here keeps state that changes; only the two
 * functions that read GraphicsCaps depend on the device.
 */
#include "Runtime/Graphics/Image/TextureFormat.h"

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// One past the highest texture code. Both tables have this length, and lookups check against it
// before indexing. The layout-only codes 1000 and 1001 lie beyond it and need branches of their
// own.
const int kFormatCount = 62;

// Indexed by the code, 0 to 61; every entry from 24 on is a block-compressed or unused code.
const int kTextureFormatBytes[kFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 0, 12,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct FormatStrings
{
    const char* display;
    const char* family;
};

// A row's position is its code, so unused codes keep an "Unsupported" row as filler. A missing row
// would still compile: later names would shift down by one and the last entry would hold null
// pointers.
const FormatStrings kFormatStrings[kFormatCount] = {
    {"Unsupported", "Uncompressed"},
    {"Alpha 8", "Uncompressed"},
    {"ARGB 16 bit", "Uncompressed"},
    {"RGB 24 bit", "Uncompressed"},
    {"RGBA 32 bit", "Uncompressed"},
    {"ARGB 32 bit", "Uncompressed"},
    {"ARGB float", "Uncompressed"},
    {"RGB 16 bit", "Uncompressed"},
    {"BGR 24 bit", "Uncompressed"},
    {"Alpha 16 bit", "Uncompressed"},
    {"RGB Compressed DXT1", "DXT1"},
    {"RGBA Compressed DXT3", "DXT3"},
    {"RGBA Compressed DXT5", "DXT5"},
    {"RGBA 16 bit", "Uncompressed"},
    {"BGRA 32 bit", "Uncompressed"},
    {"R Half", "Uncompressed"},
    {"RG Half", "Uncompressed"},
    {"RGBA Half", "Uncompressed"},
    {"R Float", "Uncompressed"},
    {"RG Float", "Uncompressed"},
    {"RGBA Float", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"RGB Crunched DXT1", "Crunch"},
    {"RGBA Crunched DXT5", "Crunch"},
    {"RGB Compressed PVRTC 2 bits", "PVRTC"},
    {"RGBA Compressed PVRTC 2 bits", "PVRTC"},
    {"RGB Compressed PVRTC 4 bits", "PVRTC"},
    {"RGBA Compressed PVRTC 4 bits", "PVRTC"},
    {"RGB Compressed ETC 4 bits", "ETC1"},
    {"RGB Compressed ATC 4 bits", "ATC"},
    {"RGBA Compressed ATC 8 bits", "ATC"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"Unsupported", "Uncompressed"},
    {"11-bit R Compressed EAC 4 bit", "EAC"},
    {"11-bit signed R Compressed EAC 4 bit", "EAC"},
    {"11-bit RG Compressed EAC 8 bit", "EAC"},
    {"11-bit signed RG Compressed EAC 8 bit", "EAC"},
    {"RGB Compressed ETC2 4 bits", "ETC2"},
    {"RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2"},
    {"RGBA Compressed ETC2 8 bits", "ETC2"},
    {"RGB Compressed ASTC 4x4 block", "ASTC"},
    {"RGB Compressed ASTC 5x5 block", "ASTC"},
    {"RGB Compressed ASTC 6x6 block", "ASTC"},
    {"RGB Compressed ASTC 8x8 block", "ASTC"},
    {"RGB Compressed ASTC 10x10 block", "ASTC"},
    {"RGB Compressed ASTC 12x12 block", "ASTC"},
    {"RGBA Compressed ASTC 4x4 block", "ASTC"},
    {"RGBA Compressed ASTC 5x5 block", "ASTC"},
    {"RGBA Compressed ASTC 6x6 block", "ASTC"},
    {"RGBA Compressed ASTC 8x8 block", "ASTC"},
    {"RGBA Compressed ASTC 10x10 block", "ASTC"},
    {"RGBA Compressed ASTC 12x12 block", "ASTC"},
    {"RGB Compressed ETC 4 bits (3DS)", "ETC1 (3DS)"},
    {"RGBA Compressed ETC 8 bits (3DS)", "ETC1 (3DS)"},
};

// Builds an n-bit field starting at bit s: Bits(5, 11) gives 31 << 11, the mask 0xF800. The
// unsigned literal keeps Bits(8, 24) from shifting into a sign bit.
constexpr TextureFormatChannel Bits(int n, int s) { return {n, s, ((1u << n) - 1u) << s}; }
// For float and half layouts the shift is a component index, not a bit position: Component(2) is
// the third float, with mask 4.
constexpr TextureFormatChannel Component(int i) { return {1, i, 1u << i}; }
constexpr TextureFormatChannel kNone = {0, 0, 0};

// Arguments come in the order alpha, red, green, blue, as in the struct, whatever order the
// format's name gives. The luminance channel stays absent.
constexpr TextureFormatInfo Integer(int bytes, TextureFormatChannel a, TextureFormatChannel r, TextureFormatChannel g, TextureFormatChannel b)
{
    return {1, 0, 0, bytes, kNone, a, r, g, b};
}
constexpr TextureFormatInfo Float(int bytes, TextureFormatChannel a, TextureFormatChannel r, TextureFormatChannel g, TextureFormatChannel b)
{
    return {0, 1, 0, bytes, kNone, a, r, g, b};
}
constexpr TextureFormatInfo Half(int bytes, TextureFormatChannel a, TextureFormatChannel r, TextureFormatChannel g, TextureFormatChannel b)
{
    return {0, 0, 1, bytes, kNone, a, r, g, b};
}

// Each initialiser is a constant expression, so these layouts are ready before any dynamic static
// initialisation runs.
const TextureFormatInfo kInfoAlpha8 = Integer(1, Bits(8, 0), kNone, kNone, kNone);
const TextureFormatInfo kInfoARGB16 = Integer(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0));
const TextureFormatInfo kInfoRGB24 = Integer(3, kNone, Bits(8, 0), Bits(8, 8), Bits(8, 16));
const TextureFormatInfo kInfoRGBA32 = Integer(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));
// Shifts count from the low end of a little-endian word, so alpha at shift 0 is the first byte in
// memory. In kInfoRGBA32 alpha has shift 24 and is the last.
const TextureFormatInfo kInfoARGB32 = Integer(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24));
const TextureFormatInfo kInfoARGBFloat = Float(16, Component(0), Component(1), Component(2), Component(3));
const TextureFormatInfo kInfoRGB16 = Integer(2, kNone, Bits(5, 11), Bits(6, 5), Bits(5, 0));
const TextureFormatInfo kInfoBGR24 = Integer(3, kNone, Bits(8, 16), Bits(8, 8), Bits(8, 0));
const TextureFormatInfo kInfoRGBA16 = Integer(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4));
const TextureFormatInfo kInfoBGRA32 = Integer(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0));
const TextureFormatInfo kInfoRHalf = Half(2, kNone, Component(0), kNone, kNone);
const TextureFormatInfo kInfoRGHalf = Half(4, kNone, Component(0), Component(1), kNone);
const TextureFormatInfo kInfoRGBAHalf = Half(8, Component(3), Component(0), Component(1), Component(2));
const TextureFormatInfo kInfoRFloat = Float(4, kNone, Component(0), kNone, kNone);
const TextureFormatInfo kInfoRGFloat = Float(8, kNone, Component(0), Component(1), kNone);
const TextureFormatInfo kInfoRGBAFloat = Float(16, Component(3), Component(0), Component(1), Component(2));
const TextureFormatInfo kInfoRGBFloat = Float(12, kNone, Component(0), Component(1), Component(2));
const TextureFormatInfo kInfoABGR32 = Integer(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));

// Both ends are included.
bool InRange(TextureFormat f, int lo, int hi) { return f >= lo && f <= hi; }

// Index of the highest set bit, which is log2 for a power of two: 256 gives 8, 1 gives 0. Zero
// gives -1.
int HighestBitOf(uint32_t v)
{
    int bit = -1;
    while (v)
    {
        ++bit;
        v >>= 1;
    }
    return bit;
}
} // namespace

// Block formats give 0, so a row size computed from this is 0 for them too; their sizes have to be
// worked out from blocks.
int GetBytesFromTextureFormat(TextureFormat format)
{
    // Outside bytes carry format codes, so an unknown code has no pixel size rather than a stray read.
    if (format < 0 || format >= kFormatCount)
        return format == kTexFormatLayoutABGR ? 4 : format == kTexFormatLayoutLuminance8 ? 1 : 0;
    return kTextureFormatBytes[format];
}

// Narrower than the set of codes other functions here know: RGBFloat (23) and the crunched codes
// 28 and 29 have names but are rejected.
bool IsValidTextureFormat(TextureFormat f) { return InRange(f, 1, 22) || InRange(f, 30, 36) || InRange(f, 41, 61); }

bool IsAnyCompressedTextureFormat(TextureFormat f) { return InRange(f, 10, 12) || InRange(f, 28, 36) || InRange(f, 41, 59); }

bool IsAlphaOnlyTextureFormat(TextureFormat f) { return f == kTexFormatAlpha8; }

bool HasAlphaTextureFormat(TextureFormat f)
{
    switch (f)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
    case 31: case 33: case 36: case 46: case 47: case 61:
        return true;
    default:
        return InRange(f, 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat f) { return InRange(f, 15, 17); }

bool IsFloatTextureFormat(TextureFormat f) { return f == 6 || f == 18 || f == 19 || f == 20 || f == 23; }

// Stays in the same family where the switch has a pair, such as DXT1 to DXT5. ETC1 (34) becomes
// uncompressed ARGB16. Codes without a case, such as RHalf or the ASTC RGB ones, come back
// unchanged, so the result can still lack alpha.
TextureFormat ConvertToAlphaTextureFormat(TextureFormat f)
{
    switch (f)
    {
    case 3: case 8: return kTexFormatARGB32Bit;
    case 7: case 34: return kTexFormatARGB16Bit;
    case 10: return kTexFormatDXT5RGBA;
    case 30: return kTexFormatPVRTC2RGBA;
    case 32: return kTexFormatPVRTC4RGBA;
    case 35: return kTexFormatATC8RGBA;
    case 45: return kTexFormatETC2RGBA;
    case 60: return kTexFormatETC3DSRGBA;
    default: return f;
    }
}

// The result is a power of two, which the bit mask in GetNextAllowedTextureSize relies on. PVRTC
// and ASTC codes get 1, so they add no rounding of their own there.
int GetTextureSizeAllowedMultiple(TextureFormat f)
{
    return InRange(f, 10, 12) || f == 28 || f == 29 || InRange(f, 34, 36) || InRange(f, 41, 47) ? 4 : 1;
}

// For PVRTC this is two blocks per side: 2-bit blocks are 8 pixels wide, giving 16, and 4-bit
// blocks are 4 wide, giving 8.
int GetMinimumTextureMipSizeForFormat(TextureFormat f)
{
    if (f == 30 || f == 31)
        return 16;
    if (f == 32 || f == 33 || f == 60 || f == 61)
        return 8;
    if (InRange(f, 10, 12) || InRange(f, 34, 36) || InRange(f, 41, 47))
        return 4;
    return 1;
}

int GetMinimumTextureMipWidthForFormat(TextureFormat f) { return GetMinimumTextureMipSizeForFormat(f); }

// Differs from the width only for 2-bit PVRTC, whose blocks are 8x4: two of them make 16 across
// but 8 down.
int GetMinimumTextureMipHeightForFormat(TextureFormat f) { return f == 30 || f == 31 ? 8 : GetMinimumTextureMipSizeForFormat(f); }

// The range check also covers the layout codes 1000 and 1001, so the result is never null.
const char* GetTextureFormatString(TextureFormat f) { return InRange(f, 0, kFormatCount - 1) ? kFormatStrings[f].display : "Unsupported"; }

const char* GetCompressionTypeString(TextureFormat f) { return InRange(f, 0, kFormatCount - 1) ? kFormatStrings[f].family : "Uncompressed"; }

const char* GetTextureColorSpaceString(TextureColorSpace c)
{
    switch (c)
    {
    case kTexColorSpaceLinear: return "Linear";
    case kTexColorSpaceSRGB: return "sRGB";
    case kTexColorSpaceSRGBXenon: return "sRGB (Xenon)";
    default: return "Unsupported";
    }
}

// The platform matters only for gamma projects; a linear project gets kTexColorSpaceLinear on each
// of them.
TextureColorSpace ColorSpaceToTextureColorSpace(int buildTargetPlatform, int colorSpace)
{
    if (colorSpace != 0)
        return kTexColorSpaceLinear;
    return buildTargetPlatform == 11 ? kTexColorSpaceSRGBXenon : kTexColorSpaceSRGB;
}

// The two numberings run opposite ways: linear is 0 as a texture colour space but 1 as a project
// one, so a cast cannot replace this call. Both sRGB variants fold into 0.
int TextureColorSpaceToColorSpace(TextureColorSpace c) { return c == kTexColorSpaceLinear ? 1 : 0; }

// These three take render texture format codes, a separate numbering: 1 is a depth format here but
// Alpha8 as a TextureFormat.
bool IsDepthRTFormat(int f) { return f == 1 || f == 3; }
bool IsHalfRTFormat(int f) { return f == 2 || f == 13 || f == 15 || IsDepthRTFormat(f); }
bool IsFloatRTFormat(int f) { return f == 11 || f == 12 || f == 14; }

// The reference points at a constant that lives as long as the program, so callers may keep it.
const TextureFormatInfo& GetTextureFormatInfo(TextureFormat f)
{
    switch (f)
    {
    case 1: return kInfoAlpha8;
    case 2: return kInfoARGB16;
    case 3: return kInfoRGB24;
    case 5: return kInfoARGB32;
    case 6: return kInfoARGBFloat;
    case 7: return kInfoRGB16;
    case 8: return kInfoBGR24;
    case 13: return kInfoRGBA16;
    case 14: return kInfoBGRA32;
    case 15: return kInfoRHalf;
    case 16: return kInfoRGHalf;
    case 17: return kInfoRGBAHalf;
    case 18: return kInfoRFloat;
    case 19: return kInfoRGFloat;
    case 20: return kInfoRGBAFloat;
    case 23: return kInfoRGBFloat;
    case kTexFormatLayoutABGR: return kInfoABGR32;
    // Also reached by block formats and Alpha16Bit, so bytesPerPixel is 4 here even where
    // GetBytesFromTextureFormat gives 0 or 2.
    default: return kInfoRGBA32;
    }
}

// npotSupport is read as a scale: 0 refuses such sizes, 1 accepts them without mip maps, 2 accepts
// them with mip maps as well.
bool IsNPOTTextureAllowed(bool hasMipMaps)
{
    const int support = GetGraphicsCaps().npotSupport;
    return hasMipMaps ? support == 2 : support > 0;
}

int GetNextAllowedTextureSize(int size, bool hasMipMaps, TextureFormat format)
{
    const int multiple = GetTextureSizeAllowedMultiple(format);
    // Rounds up to the multiple: 130 with a multiple of 4 becomes (130 + 3) & ~3 = 132. A later
    // power-of-two step turns that into 256, still a multiple of 4.
    int result = (size + multiple - 1) & ~(multiple - 1);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Some devices accept odd sizes without mip maps but not for compressed data, so this rounds
    // even where IsNPOTTextureAllowed would say yes.
    if (IsAnyCompressedTextureFormat(format) && caps.npotSupport <= 1 && caps.npotRestrictedExcludesCompressed)
        result = (int)CeilPowerOfTwo((uint32_t)result);
    if (!IsNPOTTextureAllowed(hasMipMaps))
        result = (int)CeilPowerOfTwo((uint32_t)result);
    return result;
}

// Compares sides as powers of two and follows the axis that shrinks more. From 1024x512 to
// 200x200, the target counts as 256, the differences are 2 and 1, and level 2 is chosen. Enlarging
// gives 0. The source's mip count is not considered.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // Negative sides are clamped first, because converted to unsigned they would become huge.
    auto level = [](int v) { return HighestBitOf(CeilPowerOfTwo((uint32_t)(v > 0 ? v : 0))); };
    const int dx = level(srcWidth) - level(dstWidth);
    const int dy = level(srcHeight) - level(dstHeight);
    const int d = dx > dy ? dx : dy;
    return d > 0 ? d : 0;
}
