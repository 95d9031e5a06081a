/*
 * Reads, writes, scales and converts pixels held in plain memory, whatever their texture format.
 * Uncompressed reads go pixel by pixel through ReadPixel, while compressed ones first have the
 * blocks around the wanted rectangle decoded by DecompressImageRegion into a temporary buffer,
 * which the reader indexes and then frees. Calls that take a bare pointer and no row size treat
 * rows as packed, width times pixel size apart; the others step by the row size they are given.
 * Most colour conversions work in place, handing a small function to one of two pixel walkers, one
 * for ARGBFloat images and one for 32-bit pixels. Nothing is kept between calls.
 */
#include "Runtime/Graphics/Image/ImageOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#if defined(OSTRA_NEON) && OSTRA_NEON && (defined(__ARM_NEON) || defined(__ARM_NEON__))
#define OSTRA_IMAGE_NEON 1
#include <arm_neon.h>
#else
// With both NEON and SSE2 absent no vector header is included, and HalveByteQuads falls back to
// its scalar loop for the whole row.
#define OSTRA_IMAGE_NEON 0
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#endif

namespace
{
const char kGetPixelMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
    "compressed formats.";
const char kSetPixelMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// __FILE__ and __LINE__ expand here, so each message is logged with this line's position and not
// the caller's; only the text tells the failures apart.
void LogImageError(const char* message) { DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError); }

// A decoded pixel is four bytes in memory in the order red, green, blue, alpha. Reading them
// through a byte pointer keeps that order on any byte order of the machine, which shifting the
// integer would not. A byte of 51 becomes 0.2.
ColorRGBAf BytesToColor(uint32_t rgba)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&rgba);
    return ColorRGBAf(b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f);
}
ColorRGBA32 BytesToColor32(uint32_t rgba)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&rgba);
    return ColorRGBA32(b[0], b[1], b[2], b[3]);
}
// Lets the templated readers turn a decoded pixel into their own colour type; a further type needs
// its own specialization here and of OpaqueWhite.
template <typename T>
T FromDecoded(uint32_t rgba);
template <>
ColorRGBAf FromDecoded<ColorRGBAf>(uint32_t rgba) { return BytesToColor(rgba); }
template <>
ColorRGBA32 FromDecoded<ColorRGBA32>(uint32_t rgba) { return BytesToColor32(rgba); }

// The colour GetImagePixel returns when a compressed pixel cannot be read, so a failed read looks
// like a white pixel and only the log tells the difference.
template <typename T>
T OpaqueWhite();
template <>
ColorRGBAf OpaqueWhite<ColorRGBAf>() { return ColorRGBAf(1, 1, 1, 1); }
template <>
ColorRGBA32 OpaqueWhite<ColorRGBA32>() { return ColorRGBA32(255, 255, 255, 255); }

// Copies a rectangle into out, packed w pixels to a row and starting with the pixel at (x, y).
// Everything is checked before the first write, so out is untouched when this returns false. There
// is no wrapping here, unlike in GetImagePixel.
template <typename T>
bool GetBlock(const uint8_t* data, int W, int H, TextureFormat format, int x, int y, int w, int h, T* out)
{
    if (w <= 0 || h <= 0)
    {
        LogImageError("Width and height must be positive");
        return false;
    }
    // The later conditions overwrite the earlier ones: one message names the last one found.
    char message[128] = {};
    if (x < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    // The sum is taken in 64 bits: x = 2147483647 with w = 1 would overflow an int and could slip
    // under W.
    if ((int64_t)x + w > W)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, w, W);
    if ((int64_t)y + h > H)
        snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, h, H);
    if (message[0])
    {
        LogImageError(message);
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        // The second argument is true only for a rectangle that covers the level exactly, which is
        // what the formats 30 to 33 need.
        if (!CanReadCompressedPixels(format, x == 0 && y == 0 && w == W && h == H))
        {
            LogImageError(kGetPixelMessage);
            return false;
        }
        DecompressedRegion region = DecompressImageRegion(data, W, H, format, x, y, w, h);
        if (!region.pixels)
            return false;
        // The region starts on a block edge at or before (x, y), so the wanted pixels sit at an
        // offset inside it. With blocks of 4 and x = 6 the region starts at 4 and ox is 2.
        const int ox = x - region.originX, oy = y - region.originY;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                out[row * w + col] = FromDecoded<T>(region.pixels[(size_t)(oy + row) * region.rowLength + ox + col]);
        OSTRA_FREE(kMemTempAlloc, region.pixels);
        return true;
    }
    // This list differs from the one in SetImagePixelBlock: 14 can be read here but not written
    // there, and 15, 16, 18 and 19 can be written there but not read here.
    switch (format)
    {
    case 1: case 3: case 4: case 5: case 7: case 14: case 17: case 20: break;
    default: LogImageError(kGetPixelMessage); return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    const size_t rowBytes = (size_t)W * bpp;
    // An ordinary if, so the copies are compiled for ColorRGBAf as well but do not run for it;
    // their stride of 4 bytes a pixel holds only for ColorRGBA32.
    if (std::is_same<T, ColorRGBA32>::value && format == kTexFormatRGBA32Bit)
    {
        // The stored bytes are the pixels as read: whole rows are copied.
        if (x == 0 && w == W)
            memcpy(out, data + (size_t)y * rowBytes, (size_t)w * h * 4);
        else
            for (int row = 0; row < h; ++row)
                memcpy(out + (size_t)row * w, data + (size_t)(y + row) * rowBytes + (size_t)x * 4, (size_t)w * 4);
        return true;
    }
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            out[row * w + col] = ReadPixel<T>(data + (size_t)(y + row) * rowBytes + (size_t)(x + col) * bpp, format);
    return true;
}

} // namespace

// Formats 30 to 33 are readable only as a whole, since any part of them costs a decode of the full
// image. GetImagePixel and GetImagePixelBilinear pass false and therefore refuse them.
bool CanReadCompressedPixels(TextureFormat format, bool wholeImage)
{
    if ((format >= 10 && format <= 12) || format == 34 || (format >= 45 && format <= 47))
        return true;
    return wholeImage && format >= 30 && format <= 33;
}

// Decodes the blocks that cover a rectangle into a new buffer the caller must release with
// OSTRA_FREE under kMemTempAlloc; null pixels mean failure. The buffer is usually larger than the
// rectangle, so it must be indexed through originX, originY and rowLength. The rectangle itself is
// not checked here: callers pass one that lies inside the image.
DecompressedRegion DecompressImageRegion(const uint8_t* data, int W, int H, TextureFormat format, int x, int y, int w, int h)
{
    DecompressedRegion result;
    if (!data || W <= 0 || H <= 0)
        return result;
    if (format >= 30 && format <= 33)
    {
        // PVRTC blocks depend on their neighbours: the whole image is decoded.
        const size_t bytes = (size_t)W * H * 4;
        result.pixels = static_cast<uint32_t*>(OSTRA_MALLOC(kMemTempAlloc, bytes));
        memset(result.pixels, 0, bytes);
        // The size test comes first, so the decoder runs only on sides that are powers of two.
        // Either failure frees the buffer here, and the caller has nothing to release.
        if (!IsPowerOfTwoInt(W) || !IsPowerOfTwoInt(H) ||
            !DecompressNativeTextureFormat(format, W, H, reinterpret_cast<const uint32_t*>(data), W, H, result.pixels))
        {
            OSTRA_FREE(kMemTempAlloc, result.pixels);
            result.pixels = nullptr;
            return result;
        }
        result.blockSize = W;
        result.rowLength = W;
        return result;
    }
    const int b = GetTextureSizeAllowedMultiple(format);
    // The rectangle is widened to the left as far as its first block's edge, then rounded up to
    // whole blocks. With b = 4, x = 3 and w = 2, w becomes 5, n is 8 and bx is 0: two blocks,
    // since pixels 3 and 4 lie on either side of an edge.
    w += x % b;
    h += y % b;
    const int n = (w + b - 1) / b * b, m = (h + b - 1) / b * b;
    const int bx = x / b * b, by = y / b * b;
    result.pixels = static_cast<uint32_t*>(OSTRA_MALLOC(kMemTempAlloc, (size_t)n * m * 4));
    memset(result.pixels, 0, (size_t)n * m * 4);
    // Strips are addressed in whole blocks. The level itself can hold fewer bytes than its blocks
    // (ETC sizes count pixels, not blocks): each strip is decoded from a zero-padded copy of what
    // the level holds of it.
    const size_t blockBytes = CalculateImageSize(b, b, format);
    // Partial blocks at the right edge count as whole ones: W = 10 with b = 4 gives 3 blocks a
    // row.
    const size_t blockRowBytes = (size_t)((W + b - 1) / b) * blockBytes;
    const size_t levelBytes = CalculateImageSize(W, H, format);
    const size_t stripBytes = (size_t)(n / b) * blockBytes;
    uint32_t* strip = static_cast<uint32_t*>(OSTRA_MALLOC(kMemTempAlloc, stripBytes));
    for (int k = 0; k < m; k += b)
    {
        const size_t offset = (size_t)((by + k) / b) * blockRowBytes + (size_t)(bx / b) * blockBytes;
        // The offset can lie past the level's end, and the subtraction is unsigned, so the
        // comparison must come first or held would wrap to a huge size.
        const size_t held = offset < levelBytes ? std::min(stripBytes, levelBytes - offset) : 0;
        memset(strip, 0, stripBytes);
        memcpy(strip, data + offset, held);
        // One row of blocks is decoded at a time as an image n wide and b high, landing b pixel
        // rows further down the result on each step.
        DecompressNativeTextureFormat(format, n, b, strip, n, b, result.pixels + (size_t)k * n);
    }
    OSTRA_FREE(kMemTempAlloc, strip);
    result.blockSize = b;
    result.rowLength = n;
    result.originX = bx;
    result.originY = by;
    return result;
}

// Coordinates are wrapped only when they lie outside the image. Each call on a compressed format
// allocates, decodes and frees a block for its one pixel, so reading an area is far cheaper
// through GetImagePixelBlock.
template <typename T>
T GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
    {
        x = TextureWrap(x, width, wrapMode);
        y = TextureWrap(y, height, wrapMode);
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        if (!CanReadCompressedPixels(format, false))
        {
            LogImageError(kGetPixelMessage);
            return OpaqueWhite<T>();
        }
        DecompressedRegion region = DecompressImageRegion(data, width, height, format, x, y, 1, 1);
        if (!region.pixels)
            return OpaqueWhite<T>();
        // For x = 6 and y = 5 in blocks of 4 the region starts at (4, 4) with rows of 4, and the
        // pixel is at 1 * 4 + 2 = 6. The colour is copied out before the buffer is freed.
        const T c = FromDecoded<T>(region.pixels[(size_t)(y - region.originY) * region.rowLength + (x - region.originX)]);
        OSTRA_FREE(kMemTempAlloc, region.pixels);
        return c;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    return ReadPixel<T>(data + (size_t)y * width * bpp + (size_t)x * bpp, format);
}
// The template's body is visible only in this file, so other files link against these two
// instances; another colour type must be instantiated here too.
template ColorRGBAf GetImagePixel<ColorRGBAf>(const uint8_t*, int, int, TextureFormat, int, int, int);
template ColorRGBA32 GetImagePixel<ColorRGBA32>(const uint8_t*, int, int, TextureFormat, int, int, int);

// Goes through GetRowPtr, so images with padded rows are handled. An image without data is left
// alone without a message.
void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    if (!image.GetImageData())
        return;
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
    {
        x = TextureWrap(x, image.GetWidth(), wrapMode);
        y = TextureWrap(y, image.GetHeight(), wrapMode);
    }
    WritePixel(image.GetRowPtr(y) + (size_t)x * GetBytesFromTextureFormat(image.GetFormat()), color, image.GetFormat());
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h, ColorRGBAf* out)
{
    return GetBlock(data, width, height, format, x, y, w, h, out);
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h, ColorRGBA32* out)
{
    return GetBlock(data, width, height, format, x, y, w, h, out);
}

// Writes colors, packed w to a row, with colors[0] landing at (x, y). All checks come before the
// first write, so a false result leaves data unchanged.
bool SetImagePixelBlock(uint8_t* data, int W, int H, TextureFormat format, int x, int y, int w, int h, int arraySize, const ColorRGBAf* colors)
{
    if (IsAnyCompressedTextureFormat(format))
    {
        LogImageError(kSetPixelMessage);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        LogImageError("Width and height must be positive");
        return false;
    }
    // Counted in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the test against
    // arraySize.
    const int64_t count = (int64_t)w * h;
    if (count > arraySize || count > 0x7FFFFFFF)
    {
        LogImageError("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || (int64_t)x + w > W || (int64_t)y + h > H)
    {
        LogImageError("Texture rectangle is out of bounds");
        return false;
    }
    switch (format)
    {
    case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: break;
    default: LogImageError(kSetPixelMessage); return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            WritePixel(data + (size_t)(y + row) * W * bpp + (size_t)(x + col) * bpp, colors[row * w + col], format);
    return true;
}

// Texel k sits at u = k / W, with no half-texel shift: for W = 4, u = 0.375 gives fx = 1.5 and an
// even mix of texels 1 and 2.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int W, int H, TextureFormat format, int wrapMode, float u, float v)
{
    const float fx = u * W, fy = v * H;
    // A cast to int truncates toward zero, so negative values are first moved down by just under
    // one to get the floor. For fx = -0.25 the cast sees about -1.25 and gives -1, which leaves tx
    // = 0.75; plain truncation would give 0 and a negative weight.
    const int x0 = (int)(fx < 0 ? fx - 0.99999994f : fx), y0 = (int)(fy < 0 ? fy - 0.99999994f : fy);
    const float tx = fx - x0, ty = fy - y0;
    ColorRGBAf s[4];
    const int xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
    if (IsAnyCompressedTextureFormat(format))
    {
        if (!CanReadCompressedPixels(format, false))
        {
            LogImageError(kGetPixelMessage);
            return ColorRGBAf(1, 1, 1, 1);
        }
        // A 2 by 2 square inside the image is fetched with one decode instead of four, and the
        // block's row order matches s. At the edges the four texels may wrap to opposite sides, so
        // each is read by itself.
        if (x0 >= 0 && y0 >= 0 && x0 + 2 <= W && y0 + 2 <= H)
            GetImagePixelBlock(data, W, H, format, x0, y0, 2, 2, s);
        else
            for (int k = 0; k < 4; ++k)
                s[k] = GetImagePixel<ColorRGBAf>(data, W, H, format, wrapMode, xs[k], ys[k]);
    }
    else
        for (int k = 0; k < 4; ++k)
            s[k] = GetImagePixel<ColorRGBAf>(data, W, H, format, wrapMode, xs[k], ys[k]);
    return Lerp(Lerp(s[0], s[1], tx), Lerp(s[2], s[3], tx), ty);
}

namespace
{
// The four-byte layouts the bilinear blitter interpolates byte by byte.
bool IsByteQuadFormat(TextureFormat format)
{
    return format == kTexFormatRGBA32Bit || format == kTexFormatARGB32Bit || format == kTexFormatBGRA32Bit;
}

// A level of four-byte pixels halved on both sides (both even): each byte is the floor of the mean
// of its row pair's floored means, which is what the bilinear blitter gives at an exact half (its
// weights are then 128 and 128, truncated after each direction), at a fraction of its cost.
void HalveByteQuads(const uint8_t* src, int width, int height, uint8_t* dst)
{
    const int nw = width / 2, nh = height / 2;
    const size_t rowBytes = (size_t)width * 4;
    for (int y = 0; y < nh; ++y)
    {
        const uint8_t* r0 = src + (size_t)(2 * y) * rowBytes;
        const uint8_t* r1 = r0 + rowBytes;
        uint8_t* out = dst + (size_t)y * nw * 4;
        // Shared by the vector loop and the scalar one: the latter takes up where the former
        // stopped and finishes the last nw % 4 pixels, or the full row without vector code.
        int x = 0;
#if OSTRA_IMAGE_NEON
        // Eight pixels a row a step, split into even and odd ones; the halving add floors.
        for (; x + 4 <= nw; x += 4)
        {
            const uint32x4x2_t a = vld2q_u32(reinterpret_cast<const uint32_t*>(r0 + (size_t)x * 8));
            const uint32x4x2_t b = vld2q_u32(reinterpret_cast<const uint32_t*>(r1 + (size_t)x * 8));
            const uint8x16_t top = vhaddq_u8(vreinterpretq_u8_u32(a.val[0]), vreinterpretq_u8_u32(a.val[1]));
            const uint8x16_t bottom = vhaddq_u8(vreinterpretq_u8_u32(b.val[0]), vreinterpretq_u8_u32(b.val[1]));
            vst1q_u8(out + (size_t)x * 4, vhaddq_u8(top, bottom));
        }
#elif defined(__SSE2__)
        // Eight pixels a row a step, split into even and odd ones by a word shuffle; the rounding
        // average is floored again by taking off the bit the two sums lose.
        const __m128i one = _mm_set1_epi8(1);
        // The SSE average rounds up when the sum is odd, which is when the lowest bits of p and q
        // differ. For 2 and 3 it gives 3, the xor leaves 1, and the difference is 2.
        auto floorMean = [one](__m128i p, __m128i q) {
            return _mm_sub_epi8(_mm_avg_epu8(p, q), _mm_and_si128(_mm_xor_si128(p, q), one));
        };
        auto pairs = [&floorMean](const uint8_t* row) {
            const __m128 lo = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
            const __m128 hi = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)));
            return floorMean(_mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                             _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
        };
        for (; x + 4 <= nw; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (size_t)x * 4),
                             floorMean(pairs(r0 + (size_t)x * 8), pairs(r1 + (size_t)x * 8)));
#endif
        for (; x < nw; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const size_t at = (size_t)x * 8 + (size_t)c;
                // The steps must floor separately to match the vector paths. For 10 and 13 over 20
                // and 21, top is 11, bottom is 20 and the result 15, whereas a single division of
                // the sum 64 by 4 would give 16.
                const unsigned top = (r0[at] + r0[at + 4]) >> 1, bottom = (r1[at] + r1[at + 4]) >> 1;
                out[(size_t)x * 4 + (size_t)c] = (uint8_t)((top + bottom) >> 1);
            }
    }
}
} // namespace

// Fills levels 1 and up from level 0, each made from the one before. Levels lie back to back in
// data, which must have room for the full chain. Formats for which the pixel size is 0 are left
// untouched.
void CreateMipMap(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    if (!data || bpp == 0 || width < 1 || height < 1 || depth < 1)
        return;
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* level = data;
    uint8_t* slice = nullptr;
    for (int i = 1; i < levels; ++i)
    {
        // Sides halve rounding down but stay at least 1, so 5 by 1 becomes 2 by 1. Such odd sides
        // go to the blitter below, not to HalveByteQuads.
        const int nw = std::max(1, width / 2), nh = std::max(1, height / 2), nd = std::max(1, depth / 2);
        const size_t sliceBytes = (size_t)bpp * width * height, nextSliceBytes = (size_t)bpp * nw * nh;
        uint8_t* next = level + sliceBytes * depth;
        if (depth == 1 && IsByteQuadFormat(format) && width % 2 == 0 && height % 2 == 0)
            HalveByteQuads(level, width, height, next);
        else if (depth == 1)
        {
            ImageReference dst(nw, nh, nw * bpp, format, next);
            dst.BlitImage(ImageReference(width, height, width * bpp, format, level), ImageReference::kBlitBilinearScale);
        }
        else
        {
            // Allocated once, at the first level that has depth. Later levels have smaller slices,
            // so the same buffer serves them all and is freed after the loop.
            if (!slice)
                slice = static_cast<uint8_t*>(OSTRA_MALLOC(kMemTempAlloc, nextSliceBytes + bpp));
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* out = next + nextSliceBytes * j;
                ImageReference a(nw, nh, nw * bpp, format, out), b(nw, nh, nw * bpp, format, slice);
                // Each new slice is the mean of two neighbours, both scaled down first: one
                // straight into its final place, the other into the spare buffer, and the mean
                // then overwrites the former. An old depth of 4 pairs slices 0 with 1 and 2 with
                // 3.
                const int s0 = 2 * j, s1 = std::min(2 * j + 1, depth - 1);
                a.BlitImage(ImageReference(width, height, width * bpp, format, level + sliceBytes * s0), ImageReference::kBlitBilinearScale);
                b.BlitImage(ImageReference(width, height, width * bpp, format, level + sliceBytes * s1), ImageReference::kBlitBilinearScale);
                if (IsHalfTextureFormat(format))
                    for (size_t k = 0; k < nextSliceBytes / 2; ++k)
                    {
                        uint16_t ha, hb;
                        memcpy(&ha, out + k * 2, 2);
                        memcpy(&hb, slice + k * 2, 2);
                        // Half floats are averaged as floats, since their bit patterns cannot be
                        // averaged as integers. The copies through memcpy put no alignment demand
                        // on the buffers.
                        const uint16_t r = FloatToHalf((HalfToFloat(ha) + HalfToFloat(hb)) * 0.5f);
                        memcpy(out + k * 2, &r, 2);
                    }
                else if (IsFloatTextureFormat(format))
                    for (size_t k = 0; k < nextSliceBytes / 4; ++k)
                    {
                        float fa, fb;
                        memcpy(&fa, out + k * 4, 4);
                        memcpy(&fb, slice + k * 4, 4);
                        const float r = (fa + fb) * 0.5f;
                        memcpy(out + k * 4, &r, 4);
                    }
                else
                    for (size_t k = 0; k < nextSliceBytes; ++k)
                        out[k] = (uint8_t)((out[k] + slice[k]) >> 1);
            }
        }
        level = next;
        width = nw;
        height = nh;
        depth = nd;
    }
    if (slice)
        OSTRA_FREE(kMemTempAlloc, slice);
}

// Multiplies the three colour bytes by alpha and leaves alpha as it is. The division truncates:
// 200 with alpha 128 is 25600 / 255, stored as 100. Running it twice darkens the colours twice.
void Premultiply(uint8_t* data, TextureFormat format, unsigned pixelCount)
{
    if (format != kTexFormatRGBA32Bit && format != kTexFormatARGB32Bit)
    {
        LogImageError("Unsupported");
        return;
    }
    const int alpha = format == kTexFormatRGBA32Bit ? 3 : 0, first = format == kTexFormatRGBA32Bit ? 0 : 1;
    for (unsigned i = 0; i < pixelCount; ++i)
    {
        uint8_t* p = data + (size_t)i * 4;
        for (int c = 0; c < 3; ++c)
            p[first + c] = (uint8_t)(p[first + c] * p[alpha] / 255);
    }
}

void Premultiply(ImageReference& image)
{
    // The count comes from the row size, not the width, so pixels after a padded row are reached
    // at the right place; the padding is multiplied along with them.
    if (image.GetImageData())
        Premultiply(image.GetImageData(), image.GetFormat(), (unsigned)((size_t)image.GetRowBytes() * image.GetHeight() / 4));
}

namespace
{
// Runs fn over every ARGBFloat pixel; the rows are cut into at most 64 jobs, which on this
// platform run at once on the calling thread.
template <typename F>
void ForEachFloatPixel(ImageReference& image, F fn)
{
    if (!image.GetImageData() || image.GetFormat() != kTexFormatARGBFloat)
        return;
    const int height = image.GetHeight();
    const int jobs = std::min(height, 64);
    if (jobs <= 0)
        return;
    // The first job takes the rows left over by the division. For 100 rows there are 64 jobs of 1
    // row, and the first gets 1 + 36 = 37, which with the other 63 makes 100.
    const int rowsPerJob = height / jobs, first = rowsPerJob + height % jobs;
    int row = 0;
    for (int job = 0; job < jobs; ++job)
    {
        const int rows = job == 0 ? first : rowsPerJob;
        for (int y = row; y < row + rows; ++y)
        {
            float* p = reinterpret_cast<float*>(image.GetRowPtr(y));
            for (int x = 0; x < image.GetWidth(); ++x, p += 4)
                fn(p);
        }
        row += rows;
    }
}

// Passes each pixel to fn as one 32-bit word and stores what it returns. The word is in the
// machine's byte order, so fn must pick channels by the format's masks and shifts.
template <typename F>
void ForEach32BitPixel(int width, int height, uint8_t* data, int rowBytes, F fn)
{
    if (!data)
        return;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = data + (size_t)y * rowBytes + (size_t)x * 4;
            uint32_t v;
            memcpy(&v, p, 4);
            v = fn(v);
            memcpy(p, &v, 4);
        }
}

// A channel the format lacks has mask 0: Field then yields 0 and Place adds nothing. Place also
// cuts off bits that do not fit, so callers clamp their values first where they can exceed the
// channel.
uint32_t Field(uint32_t v, const TextureFormatChannel& c) { return c.mask ? (v & c.mask) >> c.shift : 0; }
uint32_t Place(uint32_t value, const TextureFormatChannel& c) { return (value << c.shift) & c.mask; }
} // namespace

// Float 0 of each pixel is alpha and is left alone. An image in any format other than ARGBFloat is
// returned unchanged, without a message.
void SRGB_GammaToLinear(ImageReference& image)
{
    ForEachFloatPixel(image, [](float* p) {
        for (int c = 1; c < 4; ++c)
            p[c] = GammaToLinearSpace(p[c]);
    });
}

void SRGB_LinearToGamma(ImageReference& image)
{
    ForEachFloatPixel(image, [](float* p) {
        for (int c = 1; c < 4; ++c)
            p[c] = LinearToGammaSpace(p[c]);
    });
}

// Stores a shared multiplier M in alpha and the colours divided by it, so that values up to 5 in
// gamma space fit into 0 to 1.
void ConvertImageToRGBM(ImageReference& image)
{
    const float floor = GammaToLinearSpace(0.099999994f);
    ForEachFloatPixel(image, [floor](float* p) {
        float linear[3];
        for (int c = 0; c < 3; ++c)
            linear[c] = GammaToLinearSpace(p[1 + c]);
        // The floor keeps m above zero, so black pixels do not lead to a division by zero below.
        const float m = std::max(std::max(linear[0], linear[1]), std::max(linear[2], floor));
        // M is rounded up to a step of 1/255, so it survives storage in a byte and the divided
        // colours stay at or below 1. For m = 1 this is 51 / 255 = 0.2, and s is then 1.
        const float M = std::ceil(std::pow(m, 0.45454544f) * 0.2f * 255.0f) / 255.0f;
        const float s = std::pow(M * 5.0f, 2.2f);
        p[0] = M;
        for (int c = 0; c < 3; ++c)
            p[1 + c] = LinearToGammaSpace(std::min(std::max(linear[c] / s, 0.0f), 1.0f));
        // M may exceed 1 for very bright pixels. It is clamped only now, after s was worked out
        // from the full value, so the ratio between the colours is kept.
        for (int c = 0; c < 4; ++c)
            p[c] = std::min(p[c], 1.0f);
    });
}

// Halves the colours so that a range of 0 to 2 fits into 0 to 1: 0.8 is stored as 0.4, while 3 is
// cut to 1. Alpha is cleared.
void ConvertImageToDoubleLDR(ImageReference& image)
{
    ForEachFloatPixel(image, [](float* p) {
        p[0] = 0.0f;
        for (int c = 1; c < 4; ++c)
            p[c] = std::min(p[c] * 0.5f, 1.0f);
    });
}

// Multiplies each colour by alpha and ranges, clamps it to 255 and makes the pixel opaque. With
// ranges = 5, a colour of 100 and alpha 51 give 100 * 255 / 255 = 100; alpha 255 would give 500,
// stored as 255.
void DecodeRGBM(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, int ranges)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    ForEach32BitPixel(width, height, data, rowBytes, [&](uint32_t v) {
        const uint32_t m = Field(v, info.alpha) * (uint32_t)ranges;
        uint32_t out = Place(255, info.alpha);
        for (const TextureFormatChannel* c : {&info.red, &info.green, &info.blue})
            out |= Place(std::min<uint32_t>(Field(v, *c) * m / 255, 255), *c);
        return out;
    });
}

// A format without an alpha channel has an alpha mask of 0, and its pixels come back unchanged.
void SetAlphaChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format, uint8_t alpha)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    ForEach32BitPixel(width, height, data, rowBytes, [&](uint32_t v) { return (v & ~info.alpha.mask) | Place(alpha, info.alpha); });
}

// The copy runs from red into alpha; red itself keeps its value.
void SetAlphaToRedChannel(int width, int height, uint8_t* data, int rowBytes, TextureFormat format)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    ForEach32BitPixel(width, height, data, rowBytes,
                      [&](uint32_t v) { return (v & ~info.alpha.mask) | Place(Field(v, info.red), info.alpha); });
}

// Undoes a curve made of four straight pieces with slopes 1/4, 1/2, 1 and 2, then applies the
// usual gamma curve. The pieces meet at 0.25 to 0.0625, 0.375 to 0.125 and 0.75 to 0.5, so a
// changed constant in one branch opens a step at its neighbour. Exactly 1 matches no branch and
// stays 1.
uint8_t XenonToNormalSRGBTexture(unsigned value)
{
    float x = (float)value / 255.0f;
    if (x < 0.25f)
        x = x * 0.25f;
    else if (x < 0.375f)
        x = 0.0625f + (x - 0.25f) * 0.5f;
    else if (x < 0.75f)
        x = x - 0.375f + 0.125f;
    else if (x < 1.0f)
        x = (x - 0.75f) * 2.0f + 0.5f;
    else if (x > 1.0f)
        x = std::pow(x, 2.2f);
    return (uint8_t)std::min(255, (int)(LinearToGammaSpace(x) * 255.0f));
}

void XenonToNormalSRGBTexture(int width, int height, uint8_t* data, int rowBytes, TextureFormat format)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    ForEach32BitPixel(width, height, data, rowBytes, [&](uint32_t v) {
        uint32_t out = v & info.alpha.mask;
        for (const TextureFormatChannel* c : {&info.red, &info.green, &info.blue})
            out |= Place(XenonToNormalSRGBTexture(Field(v, *c)), *c);
        return out;
    });
}

// Expects x in byte 3 and y in byte 1 of each pixel; the third component follows from the normal
// having length 1.
void ConvertDXT5nmNormalMapToPlain(uint8_t* data, int pixelCount)
{
    for (int i = 0; i < pixelCount; ++i)
    {
        uint8_t* p = data + (size_t)i * 4;
        const float nx = p[3] / 255.0f * 2.0f - 1.0f, ny = p[1] / 255.0f * 2.0f - 1.0f;
        // Rounding can push the sum past 1: the square root then sees a small negative number.
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        // Both bytes are saved before any write, because byte 3 is overwritten with 255 at the
        // end.
        const uint8_t x = p[3], y = p[1];
        p[0] = x;
        p[1] = y;
        p[2] = (uint8_t)std::min(255, (int)(nz * 255.0f));
        p[3] = 255;
    }
}

void ConvertDXT5nmNormalMapToPlain(ImageReference& image)
{
    if (image.GetImageData())
        ConvertDXT5nmNormalMapToPlain(image.GetImageData(), image.GetWidth() * image.GetHeight());
}

// The first value returned is the brightness factor, moved to linear space when colorSpace is not
// 0.
Vector4f GetTextureDecodeValuesWithIntensity(int mode, TextureColorSpace colorSpace, float intensity)
{
    const bool converted = colorSpace != 0;
    switch (mode)
    {
    case 0: return Vector4f(converted ? GammaToLinearSpace(intensity) : intensity, 0.01f, 0.0f, 0.0f);
    // The factor 2 matches the halving in ConvertImageToDoubleLDR and is converted together with
    // the intensity.
    case 1: case 7: return Vector4f(converted ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 0.01f, 0.0f, 0.0f);
    case 2: case 5:
        // 34.493244 is 5 to the power 2.2, the linear form of the range 5 used by
        // ConvertImageToRGBM. It is linear already, so it stays outside the conversion and only
        // the intensity goes through it.
        return converted ? Vector4f(GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0.0f, 0.0f)
                         : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
    case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
