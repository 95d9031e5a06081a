#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// ---- DXT

void WidenColor565(uint16_t c, uint8_t* out)
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = (uint8_t)((r << 3) | (r >> 2));
    out[1] = (uint8_t)((g << 2) | (g >> 4));
    out[2] = (uint8_t)((b << 3) | (b >> 2));
    out[3] = 255;
}

// Writes the 16 colours of a colour block into a 4x4 area of the destination.
void DecodeColorBlock(uint32_t* dst, int stride, const uint8_t* block)
{
    uint8_t colors[16];
    GetColorBlockColors(block, colors);
    for (int y = 0; y < 4; ++y)
    {
        const uint8_t bits = block[4 + y];
        for (int x = 0; x < 4; ++x)
            memcpy(&dst[y * stride + x], &colors[((bits >> (2 * x)) & 3) * 4], 4);
    }
}

void SetAlpha(uint32_t* pixel, uint8_t alpha) { reinterpret_cast<uint8_t*>(pixel)[3] = alpha; }

// ---- ETC

const int kETCModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},    {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},  {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},   {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8}};

uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

uint32_t Bits(uint64_t w, int high, int low) { return (uint32_t)((w >> low) & ((1ull << (high - low + 1)) - 1)); }
uint8_t Clamp255(int v) { return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v)); }
int Extend4(uint32_t c) { return (int)(c * 17); }
int Extend5(uint32_t c) { return (int)((c << 3) | (c >> 2)); }
int Extend6(uint32_t c) { return (int)((c << 2) | (c >> 4)); }
int Extend7(uint32_t c) { return (int)((c << 1) | (c >> 6)); }
int SignExtend3(uint32_t v) { return (v & 4) ? (int)v - 8 : (int)v; }

struct ETCPixels
{
    uint8_t rgba[16][4]; // by x * 4 + y
};

// One ETC2 colour block. punchThrough: the differential bit is the opaque bit (differential mode
// always); transparent pixels become (0, 0, 0, 0).
void DecodeETC2ColorBlock(uint64_t w, bool punchThrough, ETCPixels& out)
{
    const bool diffBit = Bits(w, 33, 33) != 0;
    const bool opaque = !punchThrough || diffBit;
    const bool differential = punchThrough || diffBit;
    const uint32_t msbs = Bits(w, 31, 16), lsbs = Bits(w, 15, 0);
    auto index = [&](int i) { return (int)((((msbs >> i) & 1) << 1) | ((lsbs >> i) & 1)); };

    int base[2][3];
    if (differential)
    {
        const int r = (int)Bits(w, 63, 59), g = (int)Bits(w, 55, 51), b = (int)Bits(w, 47, 43);
        const int r2 = r + SignExtend3(Bits(w, 58, 56)), g2 = g + SignExtend3(Bits(w, 50, 48)), b2 = b + SignExtend3(Bits(w, 42, 40));
        if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31)
        {
            // T mode (red overflow) or H mode (green overflow): four paint colours.
            int c1[3], c2[3], distance;
            uint8_t paint[4][3];
            if (r2 < 0 || r2 > 31)
            {
                c1[0] = Extend4((Bits(w, 60, 59) << 2) | Bits(w, 57, 56));
                c1[1] = Extend4(Bits(w, 55, 52));
                c1[2] = Extend4(Bits(w, 51, 48));
                c2[0] = Extend4(Bits(w, 47, 44));
                c2[1] = Extend4(Bits(w, 43, 40));
                c2[2] = Extend4(Bits(w, 39, 36));
                distance = kETCDistances[(Bits(w, 35, 34) << 1) | Bits(w, 32, 32)];
                for (int k = 0; k < 3; ++k)
                {
                    paint[0][k] = (uint8_t)c1[k];
                    paint[1][k] = Clamp255(c2[k] + distance);
                    paint[2][k] = (uint8_t)c2[k];
                    paint[3][k] = Clamp255(c2[k] - distance);
                }
            }
            else
            {
                c1[0] = Extend4(Bits(w, 62, 59));
                c1[1] = Extend4((Bits(w, 58, 56) << 1) | Bits(w, 52, 52));
                c1[2] = Extend4((Bits(w, 51, 51) << 3) | Bits(w, 49, 47));
                c2[0] = Extend4(Bits(w, 46, 43));
                c2[1] = Extend4(Bits(w, 42, 39));
                c2[2] = Extend4(Bits(w, 38, 35));
                const uint32_t v1 = ((uint32_t)c1[0] << 16) | ((uint32_t)c1[1] << 8) | (uint32_t)c1[2];
                const uint32_t v2 = ((uint32_t)c2[0] << 16) | ((uint32_t)c2[1] << 8) | (uint32_t)c2[2];
                distance = kETCDistances[(Bits(w, 34, 34) << 2) | (Bits(w, 32, 32) << 1) | (v1 >= v2 ? 1u : 0u)];
                for (int k = 0; k < 3; ++k)
                {
                    paint[0][k] = Clamp255(c1[k] + distance);
                    paint[1][k] = Clamp255(c1[k] - distance);
                    paint[2][k] = Clamp255(c2[k] + distance);
                    paint[3][k] = Clamp255(c2[k] - distance);
                }
            }
            for (int i = 0; i < 16; ++i)
            {
                const int v = index(i);
                const bool transparent = !opaque && v == 2;
                for (int k = 0; k < 3; ++k)
                    out.rgba[i][k] = transparent ? 0 : paint[v][k];
                out.rgba[i][3] = transparent ? 0 : 255;
            }
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar mode: three colours interpolated over the block; always opaque.
            const int o[3] = {Extend6(Bits(w, 62, 57)), Extend7((Bits(w, 56, 56) << 6) | Bits(w, 54, 49)),
                              Extend6((Bits(w, 48, 48) << 5) | (Bits(w, 44, 43) << 3) | Bits(w, 41, 39))};
            const int h[3] = {Extend6((Bits(w, 38, 34) << 1) | Bits(w, 32, 32)), Extend7(Bits(w, 31, 25)), Extend6(Bits(w, 24, 19))};
            const int v[3] = {Extend6(Bits(w, 18, 13)), Extend7(Bits(w, 12, 6)), Extend6(Bits(w, 5, 0))};
            for (int x = 0; x < 4; ++x)
                for (int y = 0; y < 4; ++y)
                {
                    uint8_t* p = out.rgba[x * 4 + y];
                    for (int k = 0; k < 3; ++k)
                        p[k] = Clamp255((x * (h[k] - o[k]) + y * (v[k] - o[k]) + 4 * o[k] + 2) >> 2);
                    p[3] = 255;
                }
            return;
        }
        base[0][0] = Extend5((uint32_t)r);
        base[0][1] = Extend5((uint32_t)g);
        base[0][2] = Extend5((uint32_t)b);
        base[1][0] = Extend5((uint32_t)r2);
        base[1][1] = Extend5((uint32_t)g2);
        base[1][2] = Extend5((uint32_t)b2);
    }
    else
    {
        base[0][0] = Extend4(Bits(w, 63, 60));
        base[1][0] = Extend4(Bits(w, 59, 56));
        base[0][1] = Extend4(Bits(w, 55, 52));
        base[1][1] = Extend4(Bits(w, 51, 48));
        base[0][2] = Extend4(Bits(w, 47, 44));
        base[1][2] = Extend4(Bits(w, 43, 40));
    }
    const int codeword[2] = {(int)Bits(w, 39, 37), (int)Bits(w, 36, 34)};
    const bool flip = Bits(w, 32, 32) != 0;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            const int sub = flip ? (y < 2 ? 0 : 1) : (x < 2 ? 0 : 1);
            const int v = index(i);
            uint8_t* p = out.rgba[i];
            if (!opaque && v == 2)
            {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            const int modifier = (!opaque && v == 0) ? 0 : kETCModifiers[codeword[sub]][v];
            for (int k = 0; k < 3; ++k)
                p[k] = Clamp255(base[sub][k] + modifier);
            p[3] = 255;
        }
}

void DecodeEACAlphaBlock(uint64_t w, ETCPixels& out)
{
    const int base = (int)Bits(w, 63, 56), multiplier = (int)Bits(w, 55, 52), table = (int)Bits(w, 51, 48);
    for (int i = 0; i < 16; ++i)
    {
        const int index = (int)((w >> (45 - 3 * i)) & 7);
        out.rgba[i][3] = Clamp255(base + kEACModifiers[table][index] * multiplier);
    }
}

enum ETCKind { kETCRGB8, kETCRGB8A1, kETCRGBA8 };

void DecompressETC(ETCKind kind, uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight)
{
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t blockBytes = kind == kETCRGBA8 ? 16 : 8;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = src + ((size_t)by * blocksX + bx) * blockBytes;
            ETCPixels pixels;
            DecodeETC2ColorBlock(ReadBigEndian64(kind == kETCRGBA8 ? block + 8 : block), kind == kETCRGB8A1, pixels);
            if (kind == kETCRGBA8)
                DecodeEACAlphaBlock(ReadBigEndian64(block), pixels);
            const int columns = destWidth - 4 * bx < 4 ? destWidth - 4 * bx : 4;
            const int rows = destHeight - 4 * by < 4 ? destHeight - 4 * by : 4;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                    memcpy(dst + (((size_t)(4 * by + y) * destWidth) + 4 * bx + x) * 4, pixels.rgba[x * 4 + y], 4);
        }
}
}

void GetColorBlockColors(const uint8_t* block, uint8_t colors[16])
{
    const uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8)), c1 = (uint16_t)(block[2] | (block[3] << 8));
    WidenColor565(c0, colors);
    WidenColor565(c1, colors + 4);
    if (c0 > c1)
    {
        for (int k = 0; k < 3; ++k)
        {
            colors[8 + k] = (uint8_t)((2 * colors[k] + colors[4 + k]) / 3);
            colors[12 + k] = (uint8_t)((colors[k] + 2 * colors[4 + k]) / 3);
        }
        colors[11] = colors[15] = 255;
    }
    else
    {
        for (int k = 0; k < 3; ++k)
            colors[8 + k] = (uint8_t)((colors[k] + colors[4 + k]) / 2);
        colors[11] = 255;
        colors[12] = colors[13] = colors[14] = colors[15] = 0;
    }
}

void DecompressDXT1(int blocksX, int blocksY, int destStride, const uint32_t* src, uint32_t* dst)
{
    const uint8_t* block = reinterpret_cast<const uint8_t*>(src);
    for (int j = 0; j < blocksY; ++j)
        for (int i = 0; i < blocksX; ++i, block += 8)
            DecodeColorBlock(dst + (size_t)4 * j * destStride + 4 * i, destStride, block);
}

void DecompressDXT3(int blocksX, int blocksY, int destStride, const uint32_t* src, uint32_t* dst)
{
    const uint8_t* block = reinterpret_cast<const uint8_t*>(src);
    for (int j = 0; j < blocksY; ++j)
        for (int i = 0; i < blocksX; ++i, block += 16)
        {
            uint32_t* area = dst + (size_t)4 * j * destStride + 4 * i;
            DecodeColorBlock(area, destStride, block + 8);
            for (int y = 0; y < 4; ++y)
            {
                const uint16_t row = (uint16_t)(block[2 * y] | (block[2 * y + 1] << 8));
                for (int x = 0; x < 4; ++x)
                    SetAlpha(&area[y * destStride + x], (uint8_t)(((row >> (4 * x)) & 15) * 17));
            }
        }
}

void DecompressDXT5(int blocksX, int blocksY, int destStride, const uint32_t* src, uint32_t* dst)
{
    const uint8_t* block = reinterpret_cast<const uint8_t*>(src);
    for (int j = 0; j < blocksY; ++j)
        for (int i = 0; i < blocksX; ++i, block += 16)
        {
            uint32_t* area = dst + (size_t)4 * j * destStride + 4 * i;
            DecodeColorBlock(area, destStride, block + 8);
            const int a0 = block[0], a1 = block[1];
            int alpha[8] = {a0, a1};
            if (a0 > a1)
                for (int k = 1; k <= 6; ++k)
                    alpha[1 + k] = ((7 - k) * a0 + k * a1 + 3) / 7;
            else
            {
                for (int k = 1; k <= 4; ++k)
                    alpha[1 + k] = ((5 - k) * a0 + k * a1 + 2) / 5;
                alpha[6] = 0;
                alpha[7] = 255;
            }
            uint64_t indices = 0;
            for (int b = 0; b < 6; ++b)
                indices |= (uint64_t)block[2 + b] << (8 * b);
            for (int p = 0; p < 16; ++p)
                SetAlpha(&area[(p / 4) * destStride + (p % 4)], (uint8_t)alpha[(indices >> (3 * p)) & 7]);
        }
}

void DecompressETC2_RGB8(uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight)
{
    DecompressETC(kETCRGB8, dst, src, width, height, destWidth, destHeight);
}
void DecompressETC2_RGB8_A1(uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight)
{
    DecompressETC(kETCRGB8A1, dst, src, width, height, destWidth, destHeight);
}
void DecompressETC2_RGBA8(uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight)
{
    DecompressETC(kETCRGBA8, dst, src, width, height, destWidth, destHeight);
}

bool CanDecompressTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatDXT1RGB && format <= kTexFormatDXT5RGBA) || format == kTexFormatETC4RGB ||
           (format >= kTexFormatETC2RGB && format <= kTexFormatETC2RGBA);
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint32_t* src, int destStride, int destHeight,
                                   uint32_t* dst)
{
    if (width < 1 || height < 1 || !src || !dst)
        return false;
    const int bx = (width + 3) / 4, by = (height + 3) / 4;
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
    switch (format)
    {
    case kTexFormatDXT1RGB: DecompressDXT1(bx, by, destStride, src, dst); return true;
    case kTexFormatDXT3RGBA: DecompressDXT3(bx, by, destStride, src, dst); return true;
    case kTexFormatDXT5RGBA: DecompressDXT5(bx, by, destStride, src, dst); return true;
    case kTexFormatETC4RGB:
    case kTexFormatETC2RGB: DecompressETC2_RGB8(out, in, width, height, destStride, destHeight); return true;
    case kTexFormatETC2RGBAlpha1: DecompressETC2_RGB8_A1(out, in, width, height, destStride, destHeight); return true;
    case kTexFormatETC2RGBA: DecompressETC2_RGBA8(out, in, width, height, destStride, destHeight); return true;
    default: return false;
    }
}

void PrintWarningAboutDecompressingTexture(TextureFormat format)
{
    const char* family = nullptr;
    if (format >= 10 && format <= 12)
        family = "DXT";
    else if (format >= 30 && format <= 33)
        family = "PVRTC";
    else if (format == 34)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (format >= 41 && format <= 44)
        family = "EAC";
    else if (format >= 45 && format <= 47)
        family = "ETC2";
    else if (format >= 48 && format <= 59)
        family = "ASTC";
    else if (format == 28 || format == 29)
        family = "Crunch";
    if (family)
        printf_console("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        printf_console("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}
