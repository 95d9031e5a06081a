/*
 * Decodes DXT, ETC and PVRTC blocks on the CPU into 32-bit pixels with the bytes red, green, blue,
 * alpha. DecompressNativeTextureFormat picks the decoder by format, and
 * DecompressStoredTextureLevel wraps it for stored data that may be too short or misaligned. The
 * DXT and ETC decoders handle each block on its own, colour before alpha, because the colour step
 * writes all four bytes of a pixel. PVRTC instead works pixel by pixel, blending the colours of
 * four neighbouring blocks. GetDecompressionInputSize must agree with the block counts the
 * decoders use, since it decides whether the input needs padding.
 */
#include "Runtime/Graphics/Image/TextureDecompression.h"

#include "Runtime/Shaders/Base/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// ---- DXT

void WidenColor565(uint16_t c, uint8_t* out)
{
    // The top bits are repeated in the low ones so that the full range is reached: red 31 becomes
    // 255 and red 16 becomes 132.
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
        // One byte holds a row, with the leftmost pixel in the lowest two bits: 0xE4 selects
        // colours 0, 1, 2, 3.
        const uint8_t bits = block[4 + y];
        for (int x = 0; x < 4; ++x)
            memcpy(&dst[y * stride + x], &colors[((bits >> (2 * x)) & 3) * 4], 4);
    }
}

// Alpha is the fourth byte in memory whatever the byte order of the machine.
void SetAlpha(uint32_t* pixel, uint8_t alpha) { reinterpret_cast<uint8_t*>(pixel)[3] = alpha; }

// ---- ETC

const int kETCModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},    {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is chosen by the table number of the block, the column by the 3-bit index of the pixel.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},  {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},   {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8}};

// The first byte lands in bits 63 to 56, which is the numbering that the bit positions in the ETC
// decoders follow.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Both ends are inclusive, so Bits(w, 63, 59) is the top five bits. The range must be shorter than
// 64 bits, as a shift by 64 is undefined.
uint32_t Bits(uint64_t w, int high, int low) { return (uint32_t)((w >> low) & ((1ull << (high - low + 1)) - 1)); }
uint8_t Clamp255(int v) { return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// Multiplying by 17 repeats the four bits, 0xA becoming 0xAA; the other three fill the low bits
// from the top ones.
int Extend4(uint32_t c) { return (int)(c * 17); }
int Extend5(uint32_t c) { return (int)((c << 3) | (c >> 2)); }
int Extend6(uint32_t c) { return (int)((c << 2) | (c >> 4)); }
int Extend7(uint32_t c) { return (int)((c << 1) | (c >> 6)); }
// Three-bit two's complement: 0 to 3 stay as they are and 4 to 7 become -4 to -1.
int SignExtend3(uint32_t v) { return (v & 4) ? (int)v - 8 : (int)v; }

// Pixels run down the columns, the order in which ETC stores its indices; DecompressETC turns them
// into rows.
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
    // The two bits of an index lie 16 bits apart: pixel 0 takes its high bit from bit 16 of the
    // block and its low bit from bit 0.
    auto index = [&](int i) { return (int)((((msbs >> i) & 1) << 1) | ((lsbs >> i) & 1)); };

    int base[2][3];
    if (differential)
    {
        const int r = (int)Bits(w, 63, 59), g = (int)Bits(w, 55, 51), b = (int)Bits(w, 47, 43);
        // The second colour is the first plus a signed offset. A sum outside 0 to 31 is no valid
        // colour and selects another mode instead: red 30 with offset 3 gives 33, hence T mode.
        const int r2 = r + SignExtend3(Bits(w, 58, 56)), g2 = g + SignExtend3(Bits(w, 50, 48)), b2 = b + SignExtend3(Bits(w, 42, 40));
        // The order of the tests matters: red overflow wins over green, and blue is looked at only
        // when both are in range.
        if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31)
        {
            // T mode (red overflow) or H mode (green overflow): four paint colours.
            int c1[3], c2[3], distance;
            uint8_t paint[4][3];
            if (r2 < 0 || r2 > 31)
            {
                // Red is split around bit 58, because bits 63 to 61 and 58 are the ones that push
                // the red sum out of range.
                c1[0] = Extend4((Bits(w, 60, 59) << 2) | Bits(w, 57, 56));
                c1[1] = Extend4(Bits(w, 55, 52));
                c1[2] = Extend4(Bits(w, 51, 48));
                c2[0] = Extend4(Bits(w, 47, 44));
                c2[1] = Extend4(Bits(w, 43, 40));
                c2[2] = Extend4(Bits(w, 39, 36));
                distance = kETCDistances[(Bits(w, 35, 34) << 1) | Bits(w, 32, 32)];
                for (int k = 0; k < 3; ++k)
                {
                    // T mode uses the first colour unchanged and spreads only the second, whereas
                    // H mode below spreads both.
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
                // The lowest bit of the distance number is not stored but follows from which
                // colour is larger. With bit 34 set, bit 32 clear and v1 >= v2 the number is 5, a
                // distance of 32.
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
                // Without the opaque bit, index 2 means transparent in these modes too, so its
                // paint colour goes unused.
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
            // The horizontal and vertical colours belong to x = 4 and y = 4, just outside the
            // block; the origin colour belongs to pixel (0, 0).
            const int h[3] = {Extend6((Bits(w, 38, 34) << 1) | Bits(w, 32, 32)), Extend7(Bits(w, 31, 25)), Extend6(Bits(w, 24, 19))};
            const int v[3] = {Extend6(Bits(w, 18, 13)), Extend7(Bits(w, 12, 6)), Extend6(Bits(w, 5, 0))};
            for (int x = 0; x < 4; ++x)
                for (int y = 0; y < 4; ++y)
                {
                    uint8_t* p = out.rgba[x * 4 + y];
                    // The weights add up to 4 and the 2 rounds. With origin 100, horizontal 200
                    // and vertical 100, the pixel at x = 3 gets (300 + 400 + 2) >> 2 = 175. Steep
                    // gradients can leave 0 to 255, hence the clamp.
                    for (int k = 0; k < 3; ++k)
                        p[k] = Clamp255((x * (h[k] - o[k]) + y * (v[k] - o[k]) + 4 * o[k] + 2) >> 2);
                    p[3] = 255;
                }
            return;
        }
        // The sums were checked above to lie in 0 to 31, so the conversion to unsigned cannot
        // wrap.
        base[0][0] = Extend5((uint32_t)r);
        base[0][1] = Extend5((uint32_t)g);
        base[0][2] = Extend5((uint32_t)b);
        base[1][0] = Extend5((uint32_t)r2);
        base[1][1] = Extend5((uint32_t)g2);
        base[1][2] = Extend5((uint32_t)b2);
    }
    else
    {
        // Individual mode stores two independent 4-bit colours, the nibbles of each channel side
        // by side.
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
            // The block is cut into two halves with a colour and modifier row each: top and bottom
            // when flip is set, left and right otherwise.
            const int sub = flip ? (y < 2 ? 0 : 1) : (x < 2 ? 0 : 1);
            const int v = index(i);
            uint8_t* p = out.rgba[i];
            if (!opaque && v == 2)
            {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            // In a block with transparency index 0 means the plain base colour; indices 1 and 3
            // keep their table values, for example 8 and -8 in row 0.
            const int modifier = (!opaque && v == 0) ? 0 : kETCModifiers[codeword[sub]][v];
            for (int k = 0; k < 3; ++k)
                p[k] = Clamp255(base[sub][k] + modifier);
            p[3] = 255;
        }
}

// Overwrites the alpha that DecodeETC2ColorBlock set to 255, so it has to run after it.
void DecodeEACAlphaBlock(uint64_t w, ETCPixels& out)
{
    const int base = (int)Bits(w, 63, 56), multiplier = (int)Bits(w, 55, 52), table = (int)Bits(w, 51, 48);
    for (int i = 0; i < 16; ++i)
    {
        // Pixel 0 has the highest three index bits, 47 to 45, and pixel 15 the lowest.
        const int index = (int)((w >> (45 - 3 * i)) & 7);
        // Base 128, multiplier 2, table 0 and index 3 give 128 - 15 * 2 = 98. A multiplier of 0
        // leaves the whole block at the base value.
        out.rgba[i][3] = Clamp255(base + kEACModifiers[table][index] * multiplier);
    }
}

// ---- PVRTC

struct PVRTCColor
{
    int r, g, b, a; // 5, 5, 5 and 4 bits
};

// The first 32 bits of a block are modulation. The second 32 hold color A in the low half, color B
// in the high half and the mode flag in bit 0.
struct PVRTCBlock
{
    uint32_t modulation;
    PVRTCColor colorA, colorB;
    bool mode;
};

int Widen4To5(int v) { return (v << 1) | (v >> 3); }

// Brings both layouts to 5, 5, 5 and 4 bits. Color A has one blue bit less than color B because
// the mode flag takes its lowest bit, which the caller has cleared; the shifts refill the gap.
PVRTCColor UnpackPVRTCColor(uint32_t c, bool isColorA)
{
    PVRTCColor out;
    if (c & 0x8000u)
    {
        out.r = (int)((c >> 10) & 31);
        out.g = (int)((c >> 5) & 31);
        out.b = (int)(c & 31);
        if (isColorA)
            out.b |= out.b >> 4;
        out.a = 15;
    }
    else
    {
        // Three alpha bits doubled reach at most 14, so a color in this layout is never fully
        // opaque: 14 ends up as 238 out of 255.
        out.a = (int)((c >> 12) & 7) << 1;
        out.r = Widen4To5((int)((c >> 8) & 15));
        out.g = Widen4To5((int)((c >> 4) & 15));
        // For color A only the top three of the five bits are real here: 28 becomes 28 | 3 = 31.
        // Color B has four and needs just the last one filled.
        const int b = (int)(c & 15) << 1;
        out.b = isColorA ? (b | (b >> 3)) : (b | (b >> 4));
    }
    return out;
}

// Blocks are stored in an interleaved order, y in the even bits and x in the odd ones, with the
// spare bits of the longer side on top. In a grid of 8x4, block (6, 1) gives 8 + 1 from the low
// bits and 1 << 4 from the rest, so 25.
uint32_t TwiddlePVRTC(uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t smaller = blocksX < blocksY ? blocksX : blocksY;
    int bits = 0;
    while ((1u << (bits + 1)) <= smaller)
        ++bits;
    uint32_t index = 0;
    for (int i = 0; i < bits; ++i)
        index |= (((by >> i) & 1u) << (2 * i)) | (((bx >> i) & 1u) << (2 * i + 1));
    const uint32_t rest = blocksX > blocksY ? bx >> bits : (blocksY > blocksX ? by >> bits : 0u);
    return index | (rest << (2 * bits));
}

PVRTCBlock ReadPVRTCBlock(const uint8_t* src, uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY)
{
    // Sizes that are not powers of two lose bits in the twiddle; stay inside the grid's blocks.
    uint32_t index = TwiddlePVRTC(bx, by, blocksX, blocksY);
    if (index >= blocksX * blocksY)
        index = blocksX * blocksY - 1;
    const uint8_t* p = src + (size_t)index * 8;
    // Assembled byte by byte, so neither the alignment of the data nor the byte order of the
    // machine matters.
    const uint32_t modulation = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    const uint32_t color = (uint32_t)p[4] | ((uint32_t)p[5] << 8) | ((uint32_t)p[6] << 16) | ((uint32_t)p[7] << 24);
    PVRTCBlock b;
    b.modulation = modulation;
    b.mode = (color & 1u) != 0;
    b.colorB = UnpackPVRTCColor(color >> 16, false);
    b.colorA = UnpackPVRTCColor((color & 0xFFFFu) & ~1u, true);
    return b;
}

// A pixel's modulation weight (0-8) inside its own block; punchThrough set for the transparent value.
int PVRTCWeight(const uint8_t* src, int x, int y, int w, int h, bool twoBit, uint32_t blocksX, uint32_t blocksY, bool* punchThrough);

// Weights count eighths of the way from color A to color B. In the two-bit format with the mode
// flag set, only pixels whose px + py is even have a stored value, and callers must ask for no
// others.
int PVRTCStoredWeight(const PVRTCBlock& b, int px, int py, bool twoBit, bool* punchThrough)
{
    static const int kStandard[4] = {0, 3, 5, 8};
    static const int kPunch[4] = {0, 4, 4, 8};
    if (!twoBit)
    {
        const int v = (int)((b.modulation >> (2 * (py * 4 + px))) & 3);
        // Value 2 still returns weight 4, so the color is the midpoint and only the flag tells
        // that the pixel is transparent.
        if (b.mode && v == 2 && punchThrough)
            *punchThrough = true;
        return b.mode ? kPunch[v] : kStandard[v];
    }
    if (!b.mode)
        return ((b.modulation >> (py * 8 + px)) & 1) ? 8 : 0;
    // The checkerboard of stored values, in row-major order.
    const int slot = (py * 8 + px) / 2;
    // Halving the pixel number skips the unstored pixels: (3, 1) is number 11, hence slot 5 in
    // bits 10 and 11.
    return kStandard[(b.modulation >> (2 * slot)) & 3];
}

int PVRTCWeight(const uint8_t* src, int x, int y, int w, int h, bool twoBit, uint32_t blocksX, uint32_t blocksY, bool* punchThrough)
{
    const int blockWidth = twoBit ? 8 : 4;
    const uint32_t bx = (uint32_t)(x / blockWidth) % blocksX, by = (uint32_t)(y / 4) % blocksY;
    const PVRTCBlock b = ReadPVRTCBlock(src, bx, by, blocksX, blocksY);
    const int px = x % blockWidth, py = y % 4;
    if (!twoBit || !b.mode || ((px + py) & 1) == 0)
        return PVRTCStoredWeight(b, px, py, twoBit, punchThrough);
    // Not stored: the rounded mean of the four stored neighbours, across block edges.
    const int nx[4] = {(x - 1) & (w - 1), (x + 1) & (w - 1), x, x};
    // The mask wraps at the image edge, -1 becoming h - 1, and works only for sides that are
    // powers of two.
    const int ny[4] = {y, y, (y - 1) & (h - 1), (y + 1) & (h - 1)};
    int sum = 0;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t nbx = (uint32_t)(nx[k] / blockWidth) % blocksX, nby = (uint32_t)(ny[k] / 4) % blocksY;
        // A neighbour in another block is read by that block's own mode, so it may count as a
        // plain 0 or 8.
        sum += PVRTCStoredWeight(ReadPVRTCBlock(src, nbx, nby, blocksX, blocksY), nx[k] % blockWidth, ny[k] % 4, true, nullptr);
    }
    // Adding 2 rounds the mean: 0, 3, 5 and 8 sum to 16, and 18 / 4 gives 4.
    return (sum + 2) / 4;
}

void DecompressPVRTC(const uint8_t* src, int w, int h, bool twoBit, uint32_t* dst, int stride)
{
    const int blockWidth = twoBit ? 8 : 4;
    // There are at least two blocks each way, so even a 4x4 image at four bits per pixel reads
    // four blocks, 32 bytes.
    const uint32_t blocksX = (uint32_t)(w / blockWidth > 2 ? w / blockWidth : 2), blocksY = (uint32_t)(h / 4 > 2 ? h / 4 : 2);
    const int scale = twoBit ? 8 : 4;
    const int rgbShift = twoBit ? 2 : 1, alphaShift = twoBit ? 1 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Block colors sit at block centres, so the position is moved back by half a block to
            // find the centre before it, wrapping at the edge. For x = 1 in a 16 wide image with 4
            // wide blocks, 15 / 4 selects the last block, 3.
            const uint32_t bx0 = (uint32_t)((twoBit ? ((x - 4) & (w - 1)) / 8 : ((x - 2) & (w - 1)) / 4)) % blocksX;
            const uint32_t by0 = (uint32_t)(((y - 2) & (h - 1)) / 4) % blocksY;
            const uint32_t bx1 = (bx0 + 1) % blocksX, by1 = (by0 + 1) % blocksY;
            const PVRTCBlock p = ReadPVRTCBlock(src, bx0, by0, blocksX, blocksY);
            const PVRTCBlock q = ReadPVRTCBlock(src, bx1, by0, blocksX, blocksY);
            const PVRTCBlock r = ReadPVRTCBlock(src, bx0, by1, blocksX, blocksY);
            const PVRTCBlock t = ReadPVRTCBlock(src, bx1, by1, blocksX, blocksY);
            // Distance from the centre found above: x & 3 of 0, 1, 2, 3 gives 2, 3, 0, 1. The wide
            // blocks do the same with eight steps, starting at 4.
            const int u = twoBit ? (((x & 7) | ((~x & 4) << 1)) - 4) : (((x & 3) | ((~x & 2) << 1)) - 2);
            const int v = ((y & 3) | ((~y & 2) << 1)) - 2;
            int a[4], b[4];
            for (int which = 0; which < 2; ++which)
            {
                const PVRTCColor* c[4];
                for (int k = 0; k < 4; ++k)
                {
                    const PVRTCBlock& blk = k == 0 ? p : (k == 1 ? q : (k == 2 ? r : t));
                    c[k] = which == 0 ? &blk.colorA : &blk.colorB;
                }
                int* out = which == 0 ? a : b;
                const int pc[4][4] = {{c[0]->r, c[0]->g, c[0]->b, c[0]->a},
                                      {c[1]->r, c[1]->g, c[1]->b, c[1]->a},
                                      {c[2]->r, c[2]->g, c[2]->b, c[2]->a},
                                      {c[3]->r, c[3]->g, c[3]->b, c[3]->a}};
                for (int ch = 0; ch < 4; ++ch)
                {
                    // The interpolation stays in integers, leaving a factor of 16 for narrow
                    // blocks and 32 for wide ones. The shift and the added top bits turn that into
                    // 0 to 255: color 31 * 16 = 496 becomes 248 + 7 = 255, and alpha 15 * 16 = 240
                    // becomes 240 + 15 = 255.
                    const int top = scale * pc[0][ch] + u * (pc[1][ch] - pc[0][ch]);
                    const int bottom = scale * pc[2][ch] + u * (pc[3][ch] - pc[2][ch]);
                    int value = 4 * top + v * (bottom - top);
                    value >>= ch == 3 ? alphaShift : rgbShift;
                    value += value >> (ch == 3 ? 4 : 5);
                    out[ch] = value;
                }
            }
            bool punchThrough = false;
            // Weight 0 gives color A and 8 gives color B; from 0 to 255 with weight 3 the result
            // is 765 >> 3 = 95.
            const int weight = PVRTCWeight(src, x, y, w, h, twoBit, blocksX, blocksY, &punchThrough);
            uint8_t pixel[4];
            for (int ch = 0; ch < 4; ++ch)
                pixel[ch] = Clamp255(((b[ch] - a[ch]) * weight + a[ch] * 8) >> 3);
            if (punchThrough)
                pixel[3] = 0;
            memcpy(&dst[(size_t)y * stride + x], pixel, 4);
        }
}

enum ETCKind { kETCRGB8, kETCRGB8A1, kETCRGBA8 };

void DecompressETC(ETCKind kind, uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight)
{
    // Rounded up, as a partly covered block is still stored whole: a width of 5 takes two blocks.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t blockBytes = kind == kETCRGBA8 ? 16 : 8;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = src + ((size_t)by * blocksX + bx) * blockBytes;
            ETCPixels pixels;
            // The format with full alpha puts eight bytes of alpha in front of the colour half.
            DecodeETC2ColorBlock(ReadBigEndian64(kind == kETCRGBA8 ? block + 8 : block), kind == kETCRGB8A1, pixels);
            if (kind == kETCRGBA8)
                DecodeEACAlphaBlock(ReadBigEndian64(block), pixels);
            // Clipping is against the destination, not the image, so padding pixels of the last
            // block are written where the destination has room. Blocks wholly outside get a count
            // of 0 or less and write nothing.
            const int columns = destWidth - 4 * bx < 4 ? destWidth - 4 * bx : 4;
            const int rows = destHeight - 4 * by < 4 ? destHeight - 4 * by : 4;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                    memcpy(dst + (((size_t)(4 * by + y) * destWidth) + 4 * bx + x) * 4, pixels.rgba[x * 4 + y], 4);
        }
}
}

// The order of the two stored colours selects the palette. If the first is larger, two colours are
// mixed at thirds, 255 and 0 giving 170 and 85; otherwise, equal ones included, there is one
// midpoint and a transparent black.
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

// The blocks follow each other without gaps, row by row; destStride counts pixels, not bytes.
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
                // Each row has 16 bits of alpha, four per pixel with the leftmost lowest; times 17
                // maps 15 to 255 and 8 to 136.
                const uint16_t row = (uint16_t)(block[2 * y] | (block[2 * y + 1] << 8));
                for (int x = 0; x < 4; ++x)
                    SetAlpha(&area[y * destStride + x], (uint8_t)(((row >> (4 * x)) & 15) * 17));
            }
        }
}

// The order of the end values selects the table. 255 and 0 give six steps between them, the first
// (6 * 255 + 3) / 7 = 219; 0 and 255 give four steps, the first 51, plus a fixed 0 and 255 at
// indices 6 and 7.
void DecodeAlpha3BitLinear(uint8_t a0, uint8_t a1, uint8_t alpha[8])
{
    alpha[0] = a0;
    alpha[1] = a1;
    if (a0 > a1)
        for (int k = 1; k <= 6; ++k)
            alpha[1 + k] = (uint8_t)(((7 - k) * a0 + k * a1 + 3) / 7);
    else
    {
        for (int k = 1; k <= 4; ++k)
            alpha[1 + k] = (uint8_t)(((5 - k) * a0 + k * a1 + 2) / 5);
        alpha[6] = 0;
        alpha[7] = 255;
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
            uint8_t alpha[8];
            DecodeAlpha3BitLinear(block[0], block[1], alpha);
            // The 3-bit indices cross byte borders, pixel 5 using bits 15 to 17, so the six bytes
            // are joined before any is taken out.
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

// The ranges rely on each family being consecutive in the enum, and must match the switch in
// DecompressNativeTextureFormat. A true answer is about the format alone: PVRTC still fails for
// sides that are not powers of two.
bool CanDecompressTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatDXT1RGB && format <= kTexFormatDXT5RGBA) || (format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA) ||
           format == kTexFormatETC4RGB ||
           (format >= kTexFormatETC2RGB && format <= kTexFormatETC2RGBA);
}

bool NeedToDecompressTextureFormat(TextureFormat format)
{
    if (!IsAnyCompressedTextureFormat(format))
        return false;
    // The cast turns a negative format into a huge number, so one comparison guards both ends of
    // the table; a format outside it counts as unsupported.
    return !((unsigned)format < (unsigned)kCapsTextureFormatCount && GetGraphicsCaps().supportsTextureFormat[format]);
}

// The level number is ignored: width and height must already be those of the level that src points
// to.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int, const uint32_t* src, int destStride,
                                               int destHeight, uint32_t* dst)
{
    return DecompressNativeTextureFormat(format, width, height, src, destStride, destHeight, dst);
}

// The families treat the destination differently. DXT ignores destHeight and writes whole blocks,
// so a 5x5 image needs room for 8x8 pixels; PVRTC writes exactly width x height; ETC clips to
// destStride and destHeight.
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
    // The block addressing wraps sides with a mask: other sides would index past the blocks.
    case kTexFormatPVRTC2RGB:
    case kTexFormatPVRTC2RGBA:
        if (!IsPowerOfTwoInt(width) || !IsPowerOfTwoInt(height))
            return false;
        DecompressPVRTC(in, width, height, true, dst, destStride);
        return true;
    case kTexFormatPVRTC4RGB:
    case kTexFormatPVRTC4RGBA:
        if (!IsPowerOfTwoInt(width) || !IsPowerOfTwoInt(height))
            return false;
        DecompressPVRTC(in, width, height, false, dst, destStride);
        return true;
    case kTexFormatETC4RGB:
    // Both formats share one decoder, with an opaque alpha of 255.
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
    // A format outside the ranges above has no family name and is reported by its number.
    if (family)
        printf_console("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        printf_console("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

// Counts the bytes a decoder will read, which can exceed what a small level stores. The result is
// 0 for an empty size and for a format without a decoder here.
size_t GetDecompressionInputSize(TextureFormat format, int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    const size_t blocks = (size_t)((width + 3) / 4) * (size_t)((height + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1RGB: case kTexFormatETC4RGB: case kTexFormatETC2RGB: case kTexFormatETC2RGBAlpha1: return blocks * 8;
    case kTexFormatDXT3RGBA: case kTexFormatDXT5RGBA: case kTexFormatETC2RGBA: return blocks * 16;
    case kTexFormatPVRTC4RGB: case kTexFormatPVRTC4RGBA:
        // The same minimum of two blocks each way as in DecompressPVRTC: a 1x1 level counts as 32
        // bytes.
        return (size_t)(width / 4 > 2 ? width / 4 : 2) * (size_t)(height / 4 > 2 ? height / 4 : 2) * 8;
    case kTexFormatPVRTC2RGB: case kTexFormatPVRTC2RGBA:
        return (size_t)(width / 8 > 2 ? width / 8 : 2) * (size_t)(height / 4 > 2 ? height / 4 : 2) * 8;
    default: return 0;
    }
}

bool DecompressStoredTextureLevel(TextureFormat format, int width, int height, const uint8_t* level, size_t levelBytes,
                                  int destStride, int destHeight, uint32_t* dst)
{
    if (level == nullptr)
        return false;
    const size_t readBytes = GetDecompressionInputSize(format, width, height);
    // The data is used in place only when it is long enough and aligned for uint32_t. A format
    // without a decoder needs 0 bytes, passes the length test and is refused by the call.
    if (readBytes <= levelBytes && reinterpret_cast<uintptr_t>(level) % alignof(uint32_t) == 0)
        return DecompressNativeTextureFormat(format, width, height, reinterpret_cast<const uint32_t*>(level), destStride,
                                             destHeight, dst);
    dynamic_array<uint32_t> blocks(kMemTempAlloc);
    // The larger of the two sizes is needed, because all of levelBytes is copied even when the
    // decoder reads less. The rest stays zero: a 1x1 PVRTC level of 8 bytes gets 24 zero bytes
    // behind it.
    blocks.resize_initialized((std::max(readBytes, levelBytes) + 3) / 4, 0u);
    memcpy(blocks.data(), level, levelBytes);
    return DecompressNativeTextureFormat(format, width, height, blocks.data(), destStride, destHeight, dst);
}
