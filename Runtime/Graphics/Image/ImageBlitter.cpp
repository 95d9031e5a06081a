/*
 * Copies, converts, scales, clears and flips pixel images on the CPU, row by row. BlitImage
 * chooses the path: a plain copy when format and size agree, a remap when just the formats differ,
 * ScaleInteger for resizing integer layouts, and BlitImageFloat when either side is float or half.
 * Remap and scale workers take an InnerInfo holding row pointers, a pixel count and a 16.16
 * position and step, and are looked up in tables by format. Pairs without a direct worker pass
 * through an intermediate row held by BlitterRemapAny, which has to be set up before it blits.
 */
#include "Runtime/Graphics/Image/ImageBlitter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/FloatToHalfConverter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/Half.h"
#include "Runtime/Graphics/Image/Image.h"

// Halves the search range three times, adding 16, 8 or 4 whenever the upper part holds a bit,
// until v fits in one nibble for the table. For 0xf800 it adds 8 and 4, then kNibble[15] gives 3,
// so the result is 15. Zero returns -1, which callers must rule out before using the result as a
// shift.
int HighestBit(uint32_t v)
{
    static const int8_t kNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int result = 0;
    if (v & 0xffff0000u)
    {
        result += 16;
        v >>= 16;
    }
    if (v & 0xff00u)
    {
        result += 8;
        v >>= 8;
    }
    if (v & 0xf0u)
    {
        result += 4;
        v >>= 4;
    }
    return result + kNibble[v];
}

// The context must point to a live StbAllocContext, because it is dereferenced without a test. Its
// user pointer is handed on unchanged with each request.
void* stbAllocImpl(size_t size, void* context)
{
    StbAllocContext* c = static_cast<StbAllocContext*>(context);
    return c->allocate(size, c->user);
}

// Has to receive the same context as the allocation did, so that the block returns to the
// allocator it came from.
void stbFreeImpl(void* pointer, void* context)
{
    StbAllocContext* c = static_cast<StbAllocContext*>(context);
    c->free(pointer, c->user);
}

namespace prcore
{
namespace
{
// Weighted contributions of each byte value to grey, so that writing a luminance pixel costs three
// lookups and two additions. Each product is truncated on its own, hence white gives 76 + 149 + 29
// = 254, not 255, and the sum cannot overflow a byte.
struct LuminanceTable
{
    uint8_t t[256][4];
    LuminanceTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            t[i][0] = (uint8_t)(int)((float)i * 0.299f);
            t[i][1] = (uint8_t)(int)((float)i * 0.587f);
            t[i][2] = (uint8_t)(int)((float)i * 0.114f);
            t[i][3] = 0;
        }
    }
};
// Built during start-up, before any blit.
const LuminanceTable kLuminance;

// The memcpy allows p to have any alignment, which a cast to uint16_t* would not. The bytes are
// taken in the host's order, and the 16-bit layouts shift their fields out of that value.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = (uint16_t)v;
    memcpy(p, &w, 2);
}
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// Channels of one pixel as bytes; layouts without alpha read as 255.
struct Rgba
{
    uint32_t r, g, b, a;
};

// Widening repeats the top bits in the low ones, so the full range is reached: 15 * 17 = 255, and
// Widen5(31) = 248 | 7 = 255. Shifting a widened value back down returns the original field, so a
// trip through Rgba loses nothing for the 4, 5 and 6-bit channels.
inline uint32_t Widen4(uint32_t v) { return v * 17; }
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// Each layout reads a pixel into bytes and writes bytes back by keeping their top bits; going
// through bytes gives the same results as the direct narrowing and widening rules.
struct LayoutAlpha8
{
    enum { kBytes = 1 };
    // Colour reads as black, so converting an alpha image to a colour layout keeps just its alpha.
    static Rgba Read(const uint8_t* p) { return {0, 0, 0, p[0]}; }
    static void Write(uint8_t* p, const Rgba& c) { p[0] = (uint8_t)c.a; }
};
struct LayoutLuminance8
{
    enum { kBytes = 1 };
    static Rgba Read(const uint8_t* p) { return {p[0], p[0], p[0], 255}; }
    static void Write(uint8_t* p, const Rgba& c)
    {
        const uint8_t(&t)[256][4] = kLuminance.t;
        // The channels index the table directly, so they must not exceed 255.
        p[0] = (uint8_t)(t[c.r][0] + t[c.g][1] + t[c.b][2]);
    }
};
struct LayoutARGB16
{
    enum { kBytes = 2 };
    static Rgba Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15), Widen4(v >> 12)};
    }
    // Each channel is cut to its top four bits before it is placed. A channel above 255 would
    // spill into the next field, since nothing is masked here.
    static void Write(uint8_t* p, const Rgba& c) { Store16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)); }
};
struct LayoutRGBA16
{
    enum { kBytes = 2 };
    static Rgba Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15)};
    }
    static void Write(uint8_t* p, const Rgba& c) { Store16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)); }
};
struct LayoutRGB16
{
    enum { kBytes = 2 };
    static Rgba Read(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return {Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31), 255};
    }
    static void Write(uint8_t* p, const Rgba& c) { Store16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }
};
struct LayoutRGB24
{
    enum { kBytes = 3 };
    static Rgba Read(const uint8_t* p) { return {p[0], p[1], p[2], 255}; }
    static void Write(uint8_t* p, const Rgba& c)
    {
        p[0] = (uint8_t)c.r;
        p[1] = (uint8_t)c.g;
        p[2] = (uint8_t)c.b;
    }
};
struct LayoutBGR24
{
    enum { kBytes = 3 };
    static Rgba Read(const uint8_t* p) { return {p[2], p[1], p[0], 255}; }
    static void Write(uint8_t* p, const Rgba& c)
    {
        p[0] = (uint8_t)c.b;
        p[1] = (uint8_t)c.g;
        p[2] = (uint8_t)c.r;
    }
};
// 32-bit layouts by the byte position of each channel.
template <int A, int R, int G, int B>
struct Layout32
{
    // Positions count from the lowest byte of the loaded word, which is the first byte in memory
    // on a little-endian host. Write does not mask the channels, so each one must already fit in 8
    // bits.
    enum { kBytes = 4 };
    static Rgba Read(const uint8_t* p)
    {
        const uint32_t v = Load32(p);
        return {(v >> (R * 8)) & 255, (v >> (G * 8)) & 255, (v >> (B * 8)) & 255, (v >> (A * 8)) & 255};
    }
    static void Write(uint8_t* p, const Rgba& c) { Store32(p, (c.a << (A * 8)) | (c.r << (R * 8)) | (c.g << (G * 8)) | (c.b << (B * 8))); }
};
typedef Layout32<0, 1, 2, 3> LayoutARGB32;
typedef Layout32<3, 0, 1, 2> LayoutRGBA32;
typedef Layout32<3, 2, 1, 0> LayoutBGRA32;
typedef Layout32<0, 3, 2, 1> LayoutABGR32;

// The pixel is read completely into an Rgba before anything is written. Walking forward, this also
// works in place as long as the target pixel is no larger than the source pixel; a larger one
// would overwrite source pixels not yet read.
template <class S, class D>
void Remap(const InnerInfo* info)
{
    const uint8_t* src = static_cast<const uint8_t*>(info->src);
    uint8_t* dst = static_cast<uint8_t*>(info->dest);
    for (int k = 0; k < info->count; ++k)
        D::Write(dst + k * D::kBytes, S::Read(src + k * S::kBytes));
}

struct RemapEntry
{
    TextureFormat from;
    TextureFormat to;
    InnerFunc func;
};
const TextureFormat kL8 = kTexFormatLayoutLuminance8, kABGR = kTexFormatLayoutABGR;
// Direct converters by source and target format. Each of the other integer layouts has an entry to
// ARGB32 (5) and one from it, which is what lets SetupInteger bridge the pairs that are not
// listed. A new layout needs both of those entries, and there is no entry from a format to itself.
const RemapEntry kRemaps[] = {
    {1, 5, &Remap<LayoutAlpha8, LayoutARGB32>},
    {5, 1, &Remap<LayoutARGB32, LayoutAlpha8>},
    {kABGR, 5, &Remap<LayoutABGR32, LayoutARGB32>},
    {8, 5, &Remap<LayoutBGR24, LayoutARGB32>},
    {5, 14, &Remap<LayoutARGB32, LayoutBGRA32>},
    {5, 4, &Remap<LayoutARGB32, LayoutRGBA32>},
    {5, kABGR, &Remap<LayoutARGB32, LayoutABGR32>},
    {5, 13, &Remap<LayoutARGB32, LayoutRGBA16>},
    {7, kL8, &Remap<LayoutRGB16, LayoutLuminance8>},
    {5, 2, &Remap<LayoutARGB32, LayoutARGB16>},
    {5, 8, &Remap<LayoutARGB32, LayoutBGR24>},
    {5, 7, &Remap<LayoutARGB32, LayoutRGB16>},
    {5, 3, &Remap<LayoutARGB32, LayoutRGB24>},
    {5, kL8, &Remap<LayoutARGB32, LayoutLuminance8>},
    {2, 5, &Remap<LayoutARGB16, LayoutARGB32>},
    {2, kABGR, &Remap<LayoutARGB16, LayoutABGR32>},
    {3, 2, &Remap<LayoutRGB24, LayoutARGB16>},
    {3, 5, &Remap<LayoutRGB24, LayoutARGB32>},
    {2, kL8, &Remap<LayoutARGB16, LayoutLuminance8>},
    {2, 7, &Remap<LayoutARGB16, LayoutRGB16>},
    {2, 3, &Remap<LayoutARGB16, LayoutRGB24>},
    {kL8, 5, &Remap<LayoutLuminance8, LayoutARGB32>},
    {7, 5, &Remap<LayoutRGB16, LayoutARGB32>},
    {7, 3, &Remap<LayoutRGB16, LayoutRGB24>},
    {7, 2, &Remap<LayoutRGB16, LayoutARGB16>},
    {7, 8, &Remap<LayoutRGB16, LayoutBGR24>},
    {3, kL8, &Remap<LayoutRGB24, LayoutLuminance8>},
    {3, 7, &Remap<LayoutRGB24, LayoutRGB16>},
    {13, kABGR, &Remap<LayoutRGBA16, LayoutABGR32>},
    {kL8, 3, &Remap<LayoutLuminance8, LayoutRGB24>},
    {kL8, 2, &Remap<LayoutLuminance8, LayoutARGB16>},
    {13, 5, &Remap<LayoutRGBA16, LayoutARGB32>},
    {kL8, 7, &Remap<LayoutLuminance8, LayoutRGB16>},
    {14, 5, &Remap<LayoutBGRA32, LayoutARGB32>},
    {14, kABGR, &Remap<LayoutBGRA32, LayoutABGR32>},
    {4, 5, &Remap<LayoutRGBA32, LayoutARGB32>},
    {4, kABGR, &Remap<LayoutRGBA32, LayoutABGR32>},
};

// A linear search that yields null for an unlisted pair. It runs during setup, not for each row,
// so its cost does not grow with the image.
InnerFunc FindRemap(TextureFormat from, TextureFormat to)
{
    for (const RemapEntry& e : kRemaps)
        if (e.from == from && e.to == to)
            return e.func;
    return nullptr;
}

bool IsIntegerLayout(TextureFormat f)
{
    switch (f)
    {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: case kTexFormatLayoutABGR: case kTexFormatLayoutLuminance8:
        return true;
    default:
        return false;
    }
}

bool IsFloatOrHalf(TextureFormat f) { return IsFloatTextureFormat(f) || IsHalfTextureFormat(f); }

// ---- float and half layouts ----

// Component index of R, G, B, A within the pixel, -1 when absent.
template <bool IsHalf, int Count, int R, int G, int B, int A>
struct FloatLayout
{
    // kBytes follows from the component count and width: four halves take 8 bytes, three floats
    // take 12. Absent channels stay at -1 and have to be tested before they are used as an index,
    // as that would address memory in front of the pixel.
    enum { kHalf = IsHalf, kCount = Count, kR = R, kG = G, kB = B, kA = A, kBytes = Count * (IsHalf ? 2 : 4) };
};
typedef FloatLayout<false, 1, 0, -1, -1, -1> FRFloat;
typedef FloatLayout<false, 2, 0, 1, -1, -1> FRGFloat;
typedef FloatLayout<false, 3, 0, 1, 2, -1> FRGBFloat;
typedef FloatLayout<false, 4, 0, 1, 2, 3> FRGBAFloat;
typedef FloatLayout<false, 4, 1, 2, 3, 0> FARGBFloat;
typedef FloatLayout<true, 1, 0, -1, -1, -1> FRHalf;
typedef FloatLayout<true, 2, 0, 1, -1, -1> FRGHalf;
typedef FloatLayout<true, 4, 0, 1, 2, 3> FRGBAHalf;

// The position in this list is the shared index for kFloatToARGB32, kARGB32ToFloat, kScaleFloat,
// kFloatToFloat and the columns of FloatRow::kTo. Adding or moving an entry means changing all of
// them in the same order, otherwise a format would be handled with another format's pixel layout.
const TextureFormat kFloatFormats[8] = {18, 19, 23, 20, 6, 15, 16, 17};

template <class L>
inline float GetComponent(const uint8_t* p, int index)
{
    // The condition is a compile-time constant, but both branches are still compiled for each
    // layout, so both must remain valid code for float and half alike.
    if (L::kHalf)
    {
        half h;
        h.setBits(Load16(p + index * 2));
        return (float)h;
    }
    float f;
    memcpy(&f, p + index * 4, 4);
    return f;
}
template <class L>
inline void SetComponent(uint8_t* p, int index, float v)
{
    if (L::kHalf)
        Store16(p + index * 2, half(v).bits());
    else
        memcpy(p + index * 4, &v, 4);
}

// One destination channel from the source channel of the same name; 1.0 when the source lacks it.
template <class S, class D>
inline void CopyChannel(const uint8_t* s, uint8_t* d, int si, int di)
{
    // A channel the target does not have is dropped. The opposite case follows: going from
    // one-channel float to RGBA float turns (r) into (r, 1, 1, 1).
    if (di < 0)
        return;
    if (si < 0)
    {
        // 0x3C00 is 1.0 as a half: sign 0, biased exponent 15, mantissa 0. Writing the bits
        // directly skips a conversion.
        if (D::kHalf)
            Store16(d + di * 2, 0x3C00);
        else
            SetComponent<D>(d, di, 1.0f);
        return;
    }
    // Components of equal width are copied as raw bits, so NaN payloads and denormals arrive
    // unchanged. Only a change of width goes through a float value.
    if (S::kHalf && D::kHalf)
        memcpy(d + di * 2, s + si * 2, 2);
    else if (!S::kHalf && !D::kHalf)
        memcpy(d + di * 4, s + si * 4, 4);
    else
        SetComponent<D>(d, di, GetComponent<S>(s, si));
}

template <class S, class D>
void RemapFloat(const InnerInfo* info)
{
    const uint8_t* src = static_cast<const uint8_t*>(info->src);
    uint8_t* dst = static_cast<uint8_t*>(info->dest);
    for (int k = 0; k < info->count; ++k)
    {
        const uint8_t* s = src + k * S::kBytes;
        uint8_t* d = dst + k * D::kBytes;
        CopyChannel<S, D>(s, d, S::kR, D::kR);
        CopyChannel<S, D>(s, d, S::kG, D::kG);
        CopyChannel<S, D>(s, d, S::kB, D::kB);
        CopyChannel<S, D>(s, d, S::kA, D::kA);
    }
}

inline uint32_t FloatToByte(float x)
{
    // A NaN fails both comparisons and becomes 0.
    const float c = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;
    // Clamping comes first, so the sum lies between 0.5 and 255.5 and the cast always fits a byte.
    // Adding 0.5 rounds to nearest: 0.5 becomes 0.5 + 127.5 = 128.
    return (uint32_t)(0.5f + c * 255.0f);
}

template <class S>
inline uint32_t ChannelToByte(const uint8_t* s, int index)
{
    // Channels missing from the source become full intensity, matching the 1.0 that CopyChannel
    // supplies. A red-only pixel of 0 therefore turns into (0, 255, 255) with alpha 255.
    return index < 0 ? 255u : FloatToByte(GetComponent<S>(s, index));
}

template <class S>
void RemapFloatToARGB32(const InnerInfo* info)
{
    const uint8_t* src = static_cast<const uint8_t*>(info->src);
    uint8_t* dst = static_cast<uint8_t*>(info->dest);
    for (int k = 0; k < info->count; ++k)
    {
        const uint8_t* s = src + k * S::kBytes;
        LayoutARGB32::Write(dst + k * 4, {ChannelToByte<S>(s, S::kR), ChannelToByte<S>(s, S::kG), ChannelToByte<S>(s, S::kB), ChannelToByte<S>(s, S::kA)});
    }
}

inline float ByteToFloat(uint32_t b)
{
    // The single-precision 1/255 with bits 0x3b808081, so that 255 gives exactly 1.
    const uint32_t bits = 0x3b808081u;
    float k;
    memcpy(&k, &bits, 4);
    return (float)b * k;
}

template <class D>
void RemapARGB32ToFloat(const InnerInfo* info)
{
    const uint8_t* src = static_cast<const uint8_t*>(info->src);
    uint8_t* dst = static_cast<uint8_t*>(info->dest);
    for (int k = 0; k < info->count; ++k)
    {
        const Rgba c = LayoutARGB32::Read(src + k * 4);
        uint8_t* d = dst + k * D::kBytes;
        // The test is needed because SetComponent does not check its index: -1 would write in
        // front of the pixel. Source channels that the target lacks are simply lost.
        if (D::kR >= 0)
            SetComponent<D>(d, D::kR, ByteToFloat(c.r));
        if (D::kG >= 0)
            SetComponent<D>(d, D::kG, ByteToFloat(c.g));
        if (D::kB >= 0)
            SetComponent<D>(d, D::kB, ByteToFloat(c.b));
        if (D::kA >= 0)
            SetComponent<D>(d, D::kA, ByteToFloat(c.a));
    }
}

// Half components decode exactly; results are written with the truncating converter.
template <class L>
inline float ReadScaled(const uint8_t* p, int index)
{
    if (L::kHalf)
        return HalfToFloat(Load16(p + index * 2));
    float f;
    memcpy(&f, p + index * 4, 4);
    return f;
}

// Blends four neighbours per component, with t as the horizontal weight and u as the weight of the
// lower row, src2. All components are treated alike, so the channel order does not matter and
// source and target share the layout L.
template <class L>
void ScaleBilinearFloat(const InnerInfo* info)
{
    const uint8_t* row0 = static_cast<const uint8_t*>(info->src);
    const uint8_t* row1 = static_cast<const uint8_t*>(info->src2);
    uint8_t* dst = static_cast<uint8_t*>(info->dest);
    const float u = info->fractionFloat;
    // The source width rides in fraction so that the right neighbour of the last column is the
    // column itself: a stray value times a weight of 0 would still be NaN for floats.
    const uint32_t last = info->fraction;
    uint32_t x = info->x;
    for (int k = 0; k < info->count; ++k, x += info->step)
    {
        const uint32_t i0 = x >> 16;
        const uint32_t i1 = i0 < last ? i0 + 1 : last;
        // The low 16 bits of the position become a weight from 0 up to 65535/65536, so t never
        // quite reaches 1.
        const float t = (float)(x & 0xffff) * (1.0f / 65536.0f);
        for (int c = 0; c < L::kCount; ++c)
        {
            const float a0 = ReadScaled<L>(row0 + i0 * L::kBytes, c), b0 = ReadScaled<L>(row0 + i1 * L::kBytes, c);
            const float a1 = ReadScaled<L>(row1 + i0 * L::kBytes, c), b1 = ReadScaled<L>(row1 + i1 * L::kBytes, c);
            const float v = (b1 * t + a1 * (1.0f - t)) * u + (b0 * t + a0 * (1.0f - t)) * (1.0f - u);
            if (L::kHalf)
                Store16(dst + k * L::kBytes + c * 2, FloatToHalf(v));
            else
                memcpy(dst + k * L::kBytes + c * 4, &v, 4);
        }
    }
}

const InnerFunc kFloatToARGB32[8] = {&RemapFloatToARGB32<FRFloat>, &RemapFloatToARGB32<FRGFloat>, &RemapFloatToARGB32<FRGBFloat>,
                                     &RemapFloatToARGB32<FRGBAFloat>, &RemapFloatToARGB32<FARGBFloat>, &RemapFloatToARGB32<FRHalf>,
                                     &RemapFloatToARGB32<FRGHalf>, &RemapFloatToARGB32<FRGBAHalf>};
const InnerFunc kARGB32ToFloat[8] = {&RemapARGB32ToFloat<FRFloat>, &RemapARGB32ToFloat<FRGFloat>, &RemapARGB32ToFloat<FRGBFloat>,
                                     &RemapARGB32ToFloat<FRGBAFloat>, &RemapARGB32ToFloat<FARGBFloat>, &RemapARGB32ToFloat<FRHalf>,
                                     &RemapARGB32ToFloat<FRGHalf>, &RemapARGB32ToFloat<FRGBAHalf>};
const InnerFunc kScaleFloat[8] = {&ScaleBilinearFloat<FRFloat>, &ScaleBilinearFloat<FRGFloat>, &ScaleBilinearFloat<FRGBFloat>,
                                  &ScaleBilinearFloat<FRGBAFloat>, &ScaleBilinearFloat<FARGBFloat>, &ScaleBilinearFloat<FRHalf>,
                                  &ScaleBilinearFloat<FRGHalf>, &ScaleBilinearFloat<FRGBAHalf>};

// One row of the float conversion matrix: S is the source and the position in kTo selects the
// target, in the order of kFloatFormats. The entries for equal formats exist, but GetFloatBlitter
// does not hand them out.
template <class S>
struct FloatRow
{
    static const InnerFunc kTo[8];
};
template <class S>
const InnerFunc FloatRow<S>::kTo[8] = {&RemapFloat<S, FRFloat>, &RemapFloat<S, FRGFloat>, &RemapFloat<S, FRGBFloat>, &RemapFloat<S, FRGBAFloat>,
                                       &RemapFloat<S, FARGBFloat>, &RemapFloat<S, FRHalf>, &RemapFloat<S, FRGHalf>, &RemapFloat<S, FRGBAHalf>};
const InnerFunc* const kFloatToFloat[8] = {FloatRow<FRFloat>::kTo, FloatRow<FRGFloat>::kTo, FloatRow<FRGBFloat>::kTo,
                                           FloatRow<FRGBAFloat>::kTo, FloatRow<FARGBFloat>::kTo, FloatRow<FRHalf>::kTo,
                                           FloatRow<FRGHalf>::kTo, FloatRow<FRGBAHalf>::kTo};

// Returns -1 for a format outside the list. Callers check for it before indexing a table.
int FloatIndex(TextureFormat f)
{
    for (int i = 0; i < 8; ++i)
        if (kFloatFormats[i] == f)
            return i;
    return -1;
}

// ---- steps ----

struct Steps
{
    uint32_t start, step;
};
// Shrinking samples at pixel centres, while enlarging or keeping the size pins both ends. In
// either case the last position is at most (s - 1) << 16, and when it lands there its fraction is
// 0, so the neighbour past the edge gets no weight. The division is done in 64 bits because s <<
// 16 may not fit in a signed int.
Steps BilinearSteps(int s, int d)
{
    if (d < s)
    {
        const uint32_t step = (uint32_t)(((uint64_t)s << 16) / (uint64_t)d);
        // The half-pixel offset centres each sample. With s = 4 and d = 2 the step is 131072 and
        // the start 32768, so the positions are 0.5 and 2.5 and each target pixel averages two
        // source pixels. As d < s makes step at least 65536, the subtraction cannot wrap.
        return {step / 2 - 32768u, step};
    }
    // With s = 2 and d = 4 the step is 65536 / 3 = 21845, giving positions 0, 21845, 43690 and
    // 65535. Equal sizes give a step of exactly 65536, or one pixel. The max avoids dividing by
    // zero when the target is a single pixel.
    return {0u, (uint32_t)(((uint64_t)(s - 1) << 16) / (uint64_t)std::max(d - 1, 1))};
}
// Starting half a step in picks the source pixel under each target centre. With s = 4 and d = 2
// that is pixels 1 and 3; with s = 2 and d = 4 it is 0, 0, 1, 1. The last position stays below s
// << 16, so ScaleNearest needs no clamp.
Steps NearestSteps(int s, int d)
{
    const uint32_t step = (uint32_t)(((uint64_t)s << 16) / (uint64_t)d);
    return {step / 2, step};
}

// Asks for at least one byte and clears the block, so row tails that were not filled still have
// defined contents when a whole row is copied. The caller owns the block and must free it under
// kMemTempAlloc.
uint8_t* AllocTemp(size_t bytes)
{
    uint8_t* p = static_cast<uint8_t*>(OSTRA_MALLOC(kMemTempAlloc, bytes ? bytes : 1));
    memset(p, 0, bytes);
    return p;
}
} // namespace

// Gives direct access to the table that luminance writes use. It is filled by a constructor, so a
// static initialiser in another source file that calls this could still see zeros.
const uint8_t (&GetLuminanceTable())[256][4] { return kLuminance.t; }

// Assembles the value with the first byte lowest on any host, unlike Load16 and Load32, and leaves
// bits 24 to 31 at 0.
uint32_t Load24(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16);
}

void Store24(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
    b[2] = (uint8_t)(v >> 16);
}

// ---- nearest scalers ----

// Pixels of N bytes, copied whole: the scaler never looks inside one.
template <int N>
void ScaleNearest(const InnerInfo* info)
{
    const uint8_t* s = static_cast<const uint8_t*>(info->src);
    uint8_t* d = static_cast<uint8_t*>(info->dest);
    uint32_t x = info->x;
    for (int k = 0; k < info->count; ++k, x += info->step)
        memcpy(d + k * N, s + (x >> 16) * N, N);
}
void ScaleNearest8(const InnerInfo* info) { ScaleNearest<1>(info); }
void ScaleNearest16(const InnerInfo* info) { ScaleNearest<2>(info); }
void ScaleNearest24(const InnerInfo* info) { ScaleNearest<3>(info); }
void ScaleNearest32(const InnerInfo* info) { ScaleNearest<4>(info); }

// ---- bilinear scalers: each field interpolated in its own width, truncating ----

void ScaleBilinear8(const InnerInfo* info)
{
    const uint8_t* r0 = static_cast<const uint8_t*>(info->src);
    const uint8_t* r1 = static_cast<const uint8_t*>(info->src2);
    uint8_t* d = static_cast<uint8_t*>(info->dest);
    const uint32_t wy = info->fraction >> 8;
    uint32_t x = info->x;
    for (int k = 0; k < info->count; ++k, x += info->step)
    {
        const uint32_t i = x >> 16, wx = (x >> 8) & 255;
        // Row 0 in bits 16-23, row 1 in bits 0-7: one multiply-add interpolates both rows.
        const uint32_t a = ((uint32_t)r0[i] << 16) | r1[i], b = ((uint32_t)r0[i + 1] << 16) | r1[i + 1];
        // A low field is at most 255 * 256 = 65280, which stays under bit 16, so the rows do not
        // mix. For 100 and 200 with wx = 64 a field becomes (100 * 192 + 200 * 64) >> 8 = 125.
        const uint32_t h = ((a * (256 - wx) + b * wx) >> 8) & 0x00ff00ffu;
        d[k] = (uint8_t)((((h >> 16) * (256 - wy)) + (h & 255) * wy) >> 8);
    }
}

// Serves RGB24 and BGR24 alike, because the three bytes are interpolated in the same way whatever
// they mean. The outer bytes share one word and the middle byte has its own, as each product needs
// 16 bits of room. Like ScaleBilinear8, it reads one pixel to the right of the last.
void ScaleBilinear24(const InnerInfo* info)
{
    const uint8_t* r0 = static_cast<const uint8_t*>(info->src);
    const uint8_t* r1 = static_cast<const uint8_t*>(info->src2);
    uint8_t* d = static_cast<uint8_t*>(info->dest);
    const uint32_t wy = info->fraction >> 8;
    uint32_t x = info->x;
    for (int k = 0; k < info->count; ++k, x += info->step)
    {
        const uint32_t i = x >> 16, wx = (x >> 8) & 255;
        const uint32_t a0 = Load24(r0 + i * 3), b0 = Load24(r0 + i * 3 + 3), a1 = Load24(r1 + i * 3), b1 = Load24(r1 + i * 3 + 3);
        const uint32_t h0rb = ((((a0 & 0xff00ffu) * (256 - wx)) + (b0 & 0xff00ffu) * wx) >> 8) & 0xff00ffu;
        const uint32_t h1rb = ((((a1 & 0xff00ffu) * (256 - wx)) + (b1 & 0xff00ffu) * wx) >> 8) & 0xff00ffu;
        const uint32_t h0g = ((((a0 & 0xff00u) * (256 - wx)) + (b0 & 0xff00u) * wx) >> 8) & 0xff00u;
        const uint32_t h1g = ((((a1 & 0xff00u) * (256 - wx)) + (b1 & 0xff00u) * wx) >> 8) & 0xff00u;
        const uint32_t rb = ((h0rb * (256 - wy) + h1rb * wy) >> 8) & 0xff00ffu;
        const uint32_t g = ((h0g * (256 - wy) + h1g * wy) >> 8) & 0xff00u;
        Store24(d + k * 3, rb | g);
    }
}

void ScaleBilinear32(const InnerInfo* info)
{
    const uint32_t* r0 = static_cast<const uint32_t*>(info->src);
    const uint32_t* r1 = static_cast<const uint32_t*>(info->src2);
    uint8_t* d = static_cast<uint8_t*>(info->dest);
    const uint32_t wy = info->fraction >> 8, iwy = 256 - wy;
    uint32_t x = info->x;
    const int count = info->count;
    const uint32_t step = info->step;
    for (int k = 0; k < count; ++k, x += step)
    {
        const uint32_t i = x >> 16, wx = (x >> 8) & 255, iwx = 256 - wx;
        uint32_t a0, b0, a1, b1;
        memcpy(&a0, r0 + i, 4);
        memcpy(&b0, r0 + i + 1, 4);
        memcpy(&a1, r1 + i, 4);
        memcpy(&b1, r1 + i + 1, 4);
        // Bytes 0 and 2 together, bytes 1 and 3 together: no product reaches the next field.
        const uint32_t h0rb = (((a0 & 0xff00ffu) * iwx + (b0 & 0xff00ffu) * wx) >> 8) & 0xff00ffu;
        const uint32_t h1rb = (((a1 & 0xff00ffu) * iwx + (b1 & 0xff00ffu) * wx) >> 8) & 0xff00ffu;
        // Bytes 1 and 3 are moved down by 8 before multiplying, otherwise the product of byte 3
        // would overflow 32 bits.
        const uint32_t h0ag = ((((a0 >> 8) & 0xff00ffu) * iwx + ((b0 >> 8) & 0xff00ffu) * wx) >> 8) & 0xff00ffu;
        const uint32_t h1ag = ((((a1 >> 8) & 0xff00ffu) * iwx + ((b1 >> 8) & 0xff00ffu) * wx) >> 8) & 0xff00ffu;
        const uint32_t rb = ((h0rb * iwy + h1rb * wy) >> 8) & 0xff00ffu;
        // There is no shift right here, unlike for rb: the multiplication by weights summing to
        // 256 has already moved the fields up to bytes 1 and 3, where they belong. The mask
        // removes the fractions below them.
        const uint32_t ag = ((h0ag * iwy + h1ag * wy)) & 0xff00ff00u;
        const uint32_t v = rb | ag;
        memcpy(d + k * 4, &v, 4);
    }
}

// The weights keep five bits and sum to 32, so the smallest horizontal step is 1/32 of a pixel.
// Each field is unpacked, blended and put back at its own shift; since a blend cannot exceed the
// larger input, no field grows into its neighbour.
void ScaleBilinear565(const InnerInfo* info)
{
    const uint8_t* r0 = static_cast<const uint8_t*>(info->src);
    const uint8_t* r1 = static_cast<const uint8_t*>(info->src2);
    uint8_t* d = static_cast<uint8_t*>(info->dest);
    const uint32_t wy = info->fraction >> 11;
    uint32_t x = info->x;
    for (int k = 0; k < info->count; ++k, x += info->step)
    {
        const uint32_t i = x >> 16, wx = (x >> 11) & 31;
        const uint32_t p0 = Load16(r0 + i * 2), q0 = Load16(r0 + i * 2 + 2), p1 = Load16(r1 + i * 2), q1 = Load16(r1 + i * 2 + 2);
        uint32_t out = 0;
        static const int kShift[3] = {11, 5, 0};
        static const uint32_t kMask[3] = {31, 63, 31};
        for (int c = 0; c < 3; ++c)
        {
            const int s = kShift[c];
            const uint32_t m = kMask[c];
            const uint32_t h0 = (((p0 >> s) & m) * (32 - wx) + ((q0 >> s) & m) * wx) >> 5;
            const uint32_t h1 = (((p1 >> s) & m) * (32 - wx) + ((q1 >> s) & m) * wx) >> 5;
            out |= ((h0 * (32 - wy) + h1 * wy) >> 5) << s;
        }
        Store16(d + k * 2, out);
    }
}

// Weights keep four bits and sum to 16: nibbles 0 and 15 at wx = 8 give (0 * 8 + 15 * 8) >> 4 = 7.
// Looping over shifts without regard to channel names lets one routine serve both ARGB16 and
// RGBA16.
void ScaleBilinear4444(const InnerInfo* info)
{
    const uint8_t* r0 = static_cast<const uint8_t*>(info->src);
    const uint8_t* r1 = static_cast<const uint8_t*>(info->src2);
    uint8_t* d = static_cast<uint8_t*>(info->dest);
    const uint32_t wy = info->fraction >> 12;
    uint32_t x = info->x;
    for (int k = 0; k < info->count; ++k, x += info->step)
    {
        const uint32_t i = x >> 16, wx = (x >> 12) & 15;
        const uint32_t p0 = Load16(r0 + i * 2), q0 = Load16(r0 + i * 2 + 2), p1 = Load16(r1 + i * 2), q1 = Load16(r1 + i * 2 + 2);
        uint32_t out = 0;
        for (int s = 0; s < 16; s += 4)
        {
            const uint32_t h0 = (((p0 >> s) & 15) * (16 - wx) + ((q0 >> s) & 15) * wx) >> 4;
            const uint32_t h1 = (((p1 >> s) & 15) * (16 - wx) + ((q1 >> s) & 15) * wx) >> 4;
            out |= ((h0 * (16 - wy) + h1 * wy) >> 4) << s;
        }
        Store16(d + k * 2, out);
    }
}

// ---- fills and swaps ----

void FillMasked8(void* row, int count, uint32_t set, uint32_t keep)
{
    uint8_t* p = static_cast<uint8_t*>(row);
    for (int k = 0; k < count; ++k)
        p[k] = (uint8_t)((p[k] & keep) | set);
}
void FillMasked16(void* row, int count, uint32_t set, uint32_t keep)
{
    uint8_t* p = static_cast<uint8_t*>(row);
    for (int k = 0; k < count; ++k)
        Store16(p + k * 2, (Load16(p + k * 2) & keep) | set);
}
void FillMasked24(void* row, int count, uint32_t set, uint32_t keep)
{
    uint8_t* p = static_cast<uint8_t*>(row);
    for (int k = 0; k < count; ++k)
        Store24(p + k * 3, (Load24(p + k * 3) & keep) | set);
}
void FillMasked32(void* row, int count, uint32_t set, uint32_t keep)
{
    uint8_t* p = static_cast<uint8_t*>(row);
    for (int k = 0; k < count; ++k)
        Store32(p + k * 4, (Load32(p + k * 4) & keep) | set);
}

// The count is in elements of N bytes, which for float images means components and not pixels. The
// two spans must not overlap, as memcpy requires.
template <int N>
void SwapSpan(void* a, void* b, int count)
{
    uint8_t* p = static_cast<uint8_t*>(a);
    uint8_t* q = static_cast<uint8_t*>(b);
    uint8_t t[N];
    for (int k = 0; k < count; ++k)
    {
        memcpy(t, p + k * N, N);
        memcpy(p + k * N, q + k * N, N);
        memcpy(q + k * N, t, N);
    }
}
void SwapSpan8(void* a, void* b, int count) { SwapSpan<1>(a, b, count); }
void SwapSpan16(void* a, void* b, int count) { SwapSpan<2>(a, b, count); }
void SwapSpan24(void* a, void* b, int count) { SwapSpan<3>(a, b, count); }
void SwapSpan32(void* a, void* b, int count) { SwapSpan<4>(a, b, count); }

// ---- tables ----

InnerFunc GetIntegerBlitter(TextureFormat a, TextureFormat b, int mode)
{
    if (mode == 0)
        return FindRemap(a, b);
    if (mode == 1)
    {
        // Nearest scaling moves whole pixels, so the pixel size is all that matters once the
        // format is admitted. Format 21 is accepted here in addition to the integer layouts, but
        // has no bilinear scaler below.
        if (!IsIntegerLayout(a) && a != 21)
            return nullptr;
        switch (GetBytesFromTextureFormat(a))
        {
        case 1: return &ScaleNearest8;
        case 2: return &ScaleNearest16;
        case 3: return &ScaleNearest24;
        case 4: return &ScaleNearest32;
        default: return nullptr;
        }
    }
    if (mode == 2)
    {
        switch (a)
        {
        case 1: case kTexFormatLayoutLuminance8: return &ScaleBilinear8;
        case 7: return &ScaleBilinear565;
        case 3: case 8: return &ScaleBilinear24;
        case 2: case 13: return &ScaleBilinear4444;
        case 5: case 4: case 14: case kTexFormatLayoutABGR: return &ScaleBilinear32;
        default: return nullptr;
        }
    }
    return nullptr;
}

// The two arrays run in parallel and must both hold count entries; the first match wins.
InnerFunc SelectBlitFunc(TextureFormat format, unsigned count, const TextureFormat* formats, const InnerFunc* functions)
{
    for (unsigned i = 0; i < count; ++i)
        if (formats[i] == format)
            return functions[i];
    return nullptr;
}

InnerFunc GetFloatBlitter(TextureFormat src, TextureFormat dst)
{
    const int s = FloatIndex(src), d = FloatIndex(dst);
    // Equal formats give null as well as unknown ones, so null does not by itself mean that a
    // format is unsupported.
    if (s < 0 || d < 0 || s == d)
        return nullptr;
    return kFloatToFloat[s][d];
}

// ---- remapper ----

BlitterRemapAny::~BlitterRemapAny()
{
    if (m_Buffer)
        OSTRA_FREE(kMemTempAlloc, m_Buffer);
}

// Prefers a single pass and otherwise goes through ARGB32, whose pixels take 4 bytes. Alpha8 to
// RGB16, for example, has no entry of its own and runs as Alpha8 to ARGB32 to RGB16. False means
// that one of the steps is missing.
bool BlitterRemapAny::SetupInteger(TextureFormat src, TextureFormat dst)
{
    if (InnerFunc direct = FindRemap(src, dst))
    {
        SetupSingle(direct);
        return true;
    }
    return SetupTwoStage(FindRemap(src, kTexFormatARGB32Bit), FindRemap(kTexFormatARGB32Bit, dst), 4);
}

bool BlitterRemapAny::SetupTwoStage(InnerFunc first, InnerFunc second, int intermediateBytes)
{
    // Both functions are checked before any member changes, so callers may pass lookup results
    // straight in and a failed setup leaves the remapper as it was.
    if (!first || !second)
        return false;
    m_TwoStage = true;
    m_First.func = first;
    m_Second.func = second;
    // Must be at least the pixel size that the first stage writes, as Blit sizes its buffer from
    // it.
    m_IntermediateBytes = intermediateBytes;
    return true;
}

void BlitterRemapAny::Blit(const InnerInfo& info)
{
    if (!m_TwoStage)
    {
        m_First.Blit(info);
        return;
    }
    // The capacity is counted in pixels and grows only when a longer row arrives, so remapping an
    // image of constant width allocates once. The old contents are not carried over, because the
    // first stage rewrites every pixel that the second one reads.
    if (m_Capacity < info.count)
    {
        if (m_Buffer)
            OSTRA_FREE(kMemTempAlloc, m_Buffer);
        m_Buffer = static_cast<uint8_t*>(OSTRA_MALLOC(kMemTempAlloc, (size_t)(info.count + 1) * m_IntermediateBytes));
        m_Capacity = info.count;
    }
    // Each stage gets its own copy of info in which just the buffer end is replaced, so the first
    // reads the caller's source and the second writes the caller's target.
    InnerInfo first = info;
    first.dest = m_Buffer;
    m_First.Blit(first);
    InnerInfo second = info;
    second.src = m_Buffer;
    m_Second.Blit(second);
}

// Handles just the top-left area that both images cover; target pixels outside it keep their
// values. The remapper must have been set up successfully beforehand.
void RemapRows(const ImageReference& src, ImageReference& dst, BlitterRemapAny& remap)
{
    const int rows = std::min(src.m_Height, dst.m_Height);
    InnerInfo info = {};
    info.count = std::min(src.m_Width, dst.m_Width);
    for (int y = 0; y < rows; ++y)
    {
        info.src = src.GetRowPtr(y);
        info.dest = dst.GetRowPtr(y);
        remap.Blit(info);
    }
}

namespace
{
// Takes the pixel size from the source alone, so both images must have the same format. Using
// memmove allows a row to be copied onto itself or onto an overlapping span.
void CopyRows(const ImageReference& src, ImageReference& dst)
{
    const int rows = std::min(src.m_Height, dst.m_Height);
    const size_t bytes = (size_t)std::min(src.m_Width, dst.m_Width) * GetBytesFromTextureFormat(src.m_Format);
    for (int y = 0; y < rows; ++y)
        memmove(dst.GetRowPtr(y), src.GetRowPtr(y), bytes);
}

// Returns the first listed format that matches either side, with the 32-bit layouts in front, so
// blending tends to happen in the wider format where truncation costs less. RGB16 with RGB24
// yields RGB24, for instance. If neither is listed, as with two luminance images, the answer is
// ARGB32.
TextureFormat ChooseBilinearFormat(TextureFormat a, TextureFormat b)
{
    static const TextureFormat kPreference[] = {5, kTexFormatLayoutABGR, 14, 4, 3, 8, 7, 2, 13, 1};
    for (TextureFormat f : kPreference)
        if (f == a || f == b)
            return f;
    return kTexFormatARGB32Bit;
}

// Scales in one working format, converting source rows before and target rows after where the
// formats differ. Both images must be non-empty, since the sizes are divided by and the last row
// and column are addressed.
void ScaleInteger(const ImageReference& src, ImageReference& dst, int mode)
{
    // For nearest scaling between two formats, the working format is chosen so that the conversion
    // handles the shorter row: shrinking from 100 to 10 columns scales first and converts 10
    // pixels, while enlarging from 10 to 100 converts 10 pixels first.
    TextureFormat work;
    if (src.m_Format == dst.m_Format)
        work = src.m_Format;
    else if (mode == 1)
        work = src.m_Width > dst.m_Width ? src.m_Format : dst.m_Format;
    else
        work = ChooseBilinearFormat(src.m_Format, dst.m_Format);
    InnerFunc scaler = GetIntegerBlitter(work, work, mode);
    if (!scaler)
    {
        // A format without a scaler of its own is scaled as ARGB32, which has one for both modes.
        // That may turn on conversion at both ends.
        work = kTexFormatARGB32Bit;
        scaler = GetIntegerBlitter(work, work, mode);
    }
    const bool pre = work != src.m_Format, post = work != dst.m_Format;
    BlitterRemapAny preRemap, postRemap;
    // Both remappers are set up before the block is allocated, so this early return has nothing to
    // free.
    if ((pre && !preRemap.SetupInteger(src.m_Format, work)) || (post && !postRemap.SetupInteger(work, dst.m_Format)))
        return;

    const int sw = src.m_Width, sh = src.m_Height, dw = dst.m_Width, dh = dst.m_Height;
    const int workBpp = GetBytesFromTextureFormat(work);
    const int srcBpp = GetBytesFromTextureFormat(src.m_Format);
    // The extra pixel is the copy of the last column that the bilinear scalers read as right
    // neighbour. Taking the larger width lets the source-width cached rows and the target-width
    // post row use the same size.
    const size_t rowBytes = (size_t)(std::max(sw, dw) + 1) * workBpp;
    // Post row, two converted source rows (or, without conversion, a copy of the last source row
    // with its right neighbour, so the scaler never reads past the caller's buffer).
    uint8_t* block = AllocTemp(rowBytes * 3 + (size_t)(sw + 1) * srcBpp);
    uint8_t* postRow = block;
    uint8_t* cached[2] = {block + rowBytes, block + rowBytes * 2};
    uint8_t* lastRowCopy = block + rowBytes * 3;
    int cachedIndex[2] = {-1, -1};
    // Rows above the last can be read in place, because one pixel past their end still falls
    // inside the image's memory. That pixel carries no weight at the last column, so only the read
    // itself has to be valid.
    if (!pre)
    {
        memcpy(lastRowCopy, src.GetRowPtr(sh - 1), (size_t)sw * srcBpp);
        memcpy(lastRowCopy + (size_t)sw * srcBpp, src.GetRowPtr(sh - 1) + (size_t)(sw - 1) * srcBpp, (size_t)srcBpp);
    }

    const Steps sx = mode == 2 ? BilinearSteps(sw, dw) : NearestSteps(sw, dw);
    const Steps sy = mode == 2 ? BilinearSteps(sh, dh) : NearestSteps(sh, dh);
    auto convertRow = [&](int row, uint8_t* into) {
        InnerInfo info = {};
        info.src = src.GetRowPtr(row);
        info.dest = into;
        info.count = sw;
        preRemap.Blit(info);
        // Repeats the last converted pixel in slot sw, the right neighbour needed at the end of
        // the row.
        memcpy(into + (size_t)sw * workBpp, into + (size_t)(sw - 1) * workBpp, (size_t)workBpp);
    };
    auto sourceRow = [&](int row) -> const uint8_t* { return row == sh - 1 ? lastRowCopy : src.GetRowPtr(row); };

    uint32_t y = sy.start;
    for (int r = 0; r < dh; ++r, y += sy.step)
    {
        // The steps keep y at or below the last row already, so the min is a guard. At the bottom
        // edge lower equals yi, which blends the row with itself.
        const int yi = std::min((int)(y >> 16), sh - 1);
        const int lower = yi + 1 < sh ? yi + 1 : yi;
        InnerInfo info = {};
        if (pre)
        {
            // cached[0] holds the upper row and cached[1] the lower. When the walk moves down by
            // one, the old lower row becomes the upper by a swap. Going from 3 rows to 5 visits
            // rows 0, 0, 1, 1, 2 and converts each source row just once.
            if (cachedIndex[0] != yi)
            {
                if (cachedIndex[1] == yi)
                {
                    std::swap(cached[0], cached[1]);
                    std::swap(cachedIndex[0], cachedIndex[1]);
                }
                else
                {
                    convertRow(yi, cached[0]);
                    cachedIndex[0] = yi;
                }
            }
            if (mode == 2 && cachedIndex[1] != lower)
            {
                // On the last source row both neighbours are the same, so copying the converted
                // row replaces a second conversion.
                if (lower == yi)
                    memcpy(cached[1], cached[0], rowBytes);
                else
                    convertRow(lower, cached[1]);
                cachedIndex[1] = lower;
            }
            info.src = cached[0];
            info.src2 = mode == 2 ? cached[1] : cached[0];
        }
        else
        {
            info.src = sourceRow(yi);
            info.src2 = sourceRow(lower);
        }
        info.count = dw;
        info.x = sx.start;
        info.step = sx.step;
        // The integer scalers take their vertical weight from these 16 bits and reduce them to the
        // precision of their format.
        info.fraction = y & 0xffff;
        info.dest = post ? postRow : dst.GetRowPtr(r);
        scaler(&info);
        if (post)
        {
            InnerInfo out = {};
            out.src = postRow;
            out.dest = dst.GetRowPtr(r);
            out.count = dw;
            postRemap.Blit(out);
        }
    }
    OSTRA_FREE(kMemTempAlloc, block);
}

// Float to integer and integer to float converters over whole rows.
bool SetupFloatToInteger(BlitterRemapAny& remap, TextureFormat src, TextureFormat dst)
{
    // The index is checked before it is used on the table. Targets other than ARGB32 are reached
    // by a second stage over a 4-byte intermediate, so values are clamped to 0..1 and rounded to
    // bytes first.
    const int s = FloatIndex(src);
    if (s < 0)
        return false;
    if (dst == kTexFormatARGB32Bit)
    {
        remap.SetupSingle(kFloatToARGB32[s]);
        return true;
    }
    return remap.SetupTwoStage(kFloatToARGB32[s], FindRemap(kTexFormatARGB32Bit, dst), 4);
}

bool SetupIntegerToFloat(BlitterRemapAny& remap, TextureFormat src, TextureFormat dst)
{
    const int d = FloatIndex(dst);
    if (d < 0)
        return false;
    if (src == kTexFormatARGB32Bit)
    {
        remap.SetupSingle(kARGB32ToFloat[d]);
        return true;
    }
    // The source is widened to ARGB32 first. If it has no converter, the null lookup makes
    // SetupTwoStage return false.
    return remap.SetupTwoStage(FindRemap(src, kTexFormatARGB32Bit), kARGB32ToFloat[d], 4);
}
} // namespace

void ScaleImageBilinearFloat(const ImageReference& src, ImageReference& dst)
{
    if (src.m_Format != dst.m_Format)
    {
        DebugStringToFile("Bilinear floating-point blitter is not supported for different pixel formats", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const int index = FloatIndex(src.m_Format);
    if (index < 0 || !src.m_Image || !dst.m_Image || src.m_Width <= 0 || src.m_Height <= 0)
        return;
    const Steps sx = BilinearSteps(src.m_Width, dst.m_Width), sy = BilinearSteps(src.m_Height, dst.m_Height);
    uint32_t y = sy.start;
    for (int r = 0; r < dst.m_Height; ++r, y += sy.step)
    {
        const int yi = std::min((int)(y >> 16), src.m_Height - 1);
        const int lower = std::min(yi + 1, src.m_Height - 1);
        InnerInfo info = {};
        info.dest = dst.GetRowPtr(r);
        info.src = src.GetRowPtr(yi);
        info.src2 = src.GetRowPtr(lower);
        info.count = dst.m_Width;
        info.x = sx.start;
        info.step = sx.step;
        // Passes the last column index, which ScaleBilinearFloat uses to stop its right neighbour
        // at the edge. This is why the vertical weight travels separately in fractionFloat.
        info.fraction = (uint32_t)(src.m_Width - 1);
        info.fractionFloat = (float)(y & 0xffff) * (1.0f / 65536.0f);
        kScaleFloat[index](&info);
    }
}

// Mode 1 is scaled bilinearly here just like mode 2. Scaling always takes place in a float format:
// before the conversion if the target is integer, after it if the source is, so that blending is
// done before any rounding to bytes.
void BlitImageFloat(const ImageReference& src, ImageReference& dst, int mode)
{
    const bool scaling = (mode == 1 || mode == 2) && (src.m_Width != dst.m_Width || src.m_Height != dst.m_Height);
    const bool srcFloat = IsFloatOrHalf(src.m_Format), dstFloat = IsFloatOrHalf(dst.m_Format);
    BlitterRemapAny remap;
    if (srcFloat && dstFloat)
    {
        if (scaling)
        {
            // Requires equal formats; a resize between two different float formats logs an error
            // there and leaves the target unchanged.
            ScaleImageBilinearFloat(src, dst);
            return;
        }
        // A missing direct converter, as for two equal formats, leads to an attempt through RGBA
        // float, whose pixels take 16 bytes.
        if (InnerFunc direct = GetFloatBlitter(src.m_Format, dst.m_Format))
            remap.SetupSingle(direct);
        else if (!remap.SetupTwoStage(GetFloatBlitter(src.m_Format, kTexFormatRGBAFloat), GetFloatBlitter(kTexFormatRGBAFloat, dst.m_Format), 16))
            return;
        RemapRows(src, dst, remap);
        return;
    }
    if (srcFloat)
    {
        // Doing the setup first means that an unsupported pair returns before the temporary image
        // is created.
        if (!SetupFloatToInteger(remap, src.m_Format, dst.m_Format))
            return;
        if (!scaling)
        {
            RemapRows(src, dst, remap);
            return;
        }
        Image scaled(dst.m_Width, dst.m_Height, src.m_Format);
        ScaleImageBilinearFloat(src, scaled);
        RemapRows(scaled, dst, remap);
        return;
    }
    if (!SetupIntegerToFloat(remap, src.m_Format, dst.m_Format))
        return;
    if (!scaling)
    {
        RemapRows(src, dst, remap);
        return;
    }
    Image converted(src.m_Width, src.m_Height, dst.m_Format);
    RemapRows(src, converted, remap);
    ScaleImageBilinearFloat(converted, dst);
}

void BlitImage(const ImageReference& src, ImageReference& dst, int mode)
{
    // Empty images have to stop here, since the step calculations divide by the target size and
    // ScaleInteger reads the source's last row.
    if (!dst.m_Width || !dst.m_Height || !dst.m_Image || !src.m_Width || !src.m_Height || !src.m_Image)
        return;
    const bool formatsDiffer = src.m_Format != dst.m_Format;
    // Modes other than 1 and 2 do not resize: images of different size are then copied or
    // converted over their common top-left area. Equal sizes skip the scalers even when a scaling
    // mode is given.
    const bool scaling = (mode == 1 || mode == 2) && (src.m_Width != dst.m_Width || src.m_Height != dst.m_Height);
    if (!formatsDiffer && !scaling)
    {
        CopyRows(src, dst);
        return;
    }
    if (IsFloatOrHalf(src.m_Format) || IsFloatOrHalf(dst.m_Format))
    {
        BlitImageFloat(src, dst, mode);
        return;
    }
    if (!scaling)
    {
        BlitterRemapAny remap;
        if (remap.SetupInteger(src.m_Format, dst.m_Format))
            RemapRows(src, dst, remap);
        return;
    }
    ScaleInteger(src, dst, mode);
}

// Places src at (x, y) in dst and clips it to the target. A 10-pixel row at x = -3 in a 5-pixel
// target gives x0 = 0 and width 5, read from source column 3. A position fully outside gives a
// negative width, which becomes 0 and ends the call.
void BlitImage(const ImageReference& src, ImageReference& dst, int x, int y)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int width = x + src.m_Width <= dst.m_Width ? (x + src.m_Width) - x0 : dst.m_Width - x0;
    int height = y + src.m_Height <= dst.m_Height ? (y + src.m_Height) - y0 : dst.m_Height - y0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!width || !height || !src.m_Image || !dst.m_Image)
        return;
    uint8_t* dstPixels = dst.GetRowPtr(y0) + (ptrdiff_t)x0 * GetBytesFromTextureFormat(dst.m_Format);
    uint8_t* srcPixels = src.GetRowPtr(y0 - y) + (ptrdiff_t)(x0 - x) * GetBytesFromTextureFormat(src.m_Format);
    // The views keep the row strides of the full images, because stepping down a row must cross
    // the whole parent row and not just the clipped width.
    ImageReference dstView(width, height, dst.m_RowBytes, dst.m_Format, dstPixels);
    const ImageReference srcView(width, height, src.m_RowBytes, src.m_Format, srcPixels);
    BlitImage(srcView, dstView, 0);
}

// Bit 0 of mode selects the colour channels and bit 1 alpha; the other channels keep their values.
// The colour is packed once into the pixel format and then merged into each row through masks.
void ClearImage(ImageReference& image, const ColorRGBA32& color, int mode)
{
    if (IsFloatOrHalf(image.m_Format))
    {
        DebugStringToFile("Clearing float images not supported in player", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    if (!image.m_Image || image.m_Width <= 0 || image.m_Height <= 0)
        return;
    const TextureFormatInfo& info = GetTextureFormatInfo(image.m_Format);
    uint32_t clearMask = 0;
    if (mode & 1)
        clearMask |= info.red.mask | info.green.mask | info.blue.mask;
    if (mode & 2)
        clearMask |= info.alpha.mask;
    const uint32_t packed = (uint32_t)color.r | ((uint32_t)color.g << 8) | ((uint32_t)color.b << 16) | ((uint32_t)color.a << 24);
    const uint32_t sourceMasks[4] = {0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u};
    const uint32_t destMasks[4] = {info.red.mask, info.green.mask, info.blue.mask, info.alpha.mask};
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c)
    {
        const uint32_t s = sourceMasks[c], m = destMasks[c];
        // A channel missing from the format has an empty mask, for which HighestBit would return
        // -1 and give a meaningless shift.
        if (!s || !m)
            continue;
        // Lines up the top bit of the colour byte with the top bit of the channel's mask, so the
        // most significant bits are kept. For red with mask 0xf800, d = 15 - 7 = 8, and 255
        // becomes 0xff00, then 0xf800 after masking. The last term removes bits that belong to
        // neighbouring channels.
        const int d = HighestBit(m) - HighestBit(s);
        const int right = d <= 0 ? -d : 0, left = d > 0 ? d : 0;
        value |= ((packed >> right) << left) & m & ((s >> right) << left);
    }
    // Needed because the fill ORs the value in: without it, a channel that mode excludes would
    // have the colour mixed into its old bits.
    value &= clearMask;
    void (*fill)(void*, int, uint32_t, uint32_t) = nullptr;
    switch (GetBytesFromTextureFormat(image.m_Format))
    {
    case 1: fill = &FillMasked8; break;
    case 2: fill = &FillMasked16; break;
    case 3: fill = &FillMasked24; break;
    case 4: fill = &FillMasked32; break;
    default: return;
    }
    for (int y = 0; y < image.m_Height; ++y)
        fill(image.GetRowPtr(y), image.m_Width, value, ~clearMask);
}

void FlipImageY(ImageReference& image)
{
    if (!image.m_Width || !image.m_Height || !image.m_Image)
        return;
    const int bpp = GetBytesFromTextureFormat(image.m_Format);
    void (*swap)(void*, void*, int) = nullptr;
    int count = image.m_Width;
    // Float and half pixels can be larger than the biggest swap unit of 4 bytes, so they are
    // exchanged by component. A pixel of four halves has bpp 8 and counts as 8 / 2 = 4 elements.
    if (IsHalfTextureFormat(image.m_Format))
    {
        swap = &SwapSpan16;
        count = image.m_Width * bpp / 2;
    }
    else if (IsFloatTextureFormat(image.m_Format))
    {
        swap = &SwapSpan32;
        count = image.m_Width * bpp / 4;
    }
    else
    {
        switch (bpp)
        {
        case 1: swap = &SwapSpan8; break;
        case 2: swap = &SwapSpan16; break;
        case 3: swap = &SwapSpan24; break;
        case 4: swap = &SwapSpan32; break;
        default: return;
        }
    }
    // The indices meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped and row 2
    // stays. Stopping before they are equal also keeps SwapSpan from being given the same row
    // twice.
    for (int top = 0, bottom = image.m_Height - 1; top < bottom; ++top, --bottom)
        swap(image.GetRowPtr(top), image.GetRowPtr(bottom), count);
}
} // namespace prcore
