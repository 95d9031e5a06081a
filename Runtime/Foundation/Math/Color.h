#pragma once
// The engine's two colour forms: four floats (lighting, shader values) and four bytes (vertex
// colours, gradients, textures), with the quantisation rules that move between them.
#include <stdint.h>
#include <string.h>

struct ColorRGBA32;

// Clamp to [0, 1], scale and round half up. NaN clamps to 0, as the ARM float-to-int conversion does.
inline uint8_t NormalizedToByte(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 255;
    return (uint8_t)(x * 255.0f + 0.5f);
}

inline uint16_t NormalizedToWord(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return 65535;
    return (uint16_t)(x * 65535.0f + 0.5f);
}

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBAf(const ColorRGBA32& c);

    void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }

    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    ColorRGBAf& operator-=(const ColorRGBAf& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
    ColorRGBAf& operator*=(const ColorRGBAf& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", 0);
        transfer.Transfer(g, "g", 0);
        transfer.Transfer(b, "b", 0);
        transfer.Transfer(a, "a", 0);
    }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline ColorRGBAf operator*(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator*(float s, const ColorRGBAf& c) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }
inline ColorRGBAf operator/(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r / s, c.g / s, c.b / s, c.a / s); }

// t is not clamped.
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return ColorRGBAf((1.0f - t) * from.r + t * to.r, (1.0f - t) * from.g + t * to.g,
                      (1.0f - t) * from.b + t * to.b, (1.0f - t) * from.a + t * to.a);
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(const ColorRGBAf& c)
        : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a)) {}

    // The four bytes as one word in memory order (r in the lowest address).
    uint32_t GetPacked() const { uint32_t u; memcpy(&u, &r, 4); return u; }
    void SetPacked(uint32_t u) { memcpy(&r, &u, 4); }
    static ColorRGBA32 FromPacked(uint32_t u) { ColorRGBA32 c; c.SetPacked(u); return c; }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }

    // Stored as one "unsigned int" holding the bytes in memory order. A byte-swapping stream would
    // reverse that word, so it is swapped once more here: the bytes stay r, g, b, a in every stream.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t packed = GetPacked();
        if (transfer.IsByteSwapping())
            packed = __builtin_bswap32(packed);
        transfer.Transfer(packed, "rgba", 0);
        if (transfer.IsReading())
            SetPacked(transfer.IsByteSwapping() ? __builtin_bswap32(packed) : packed);
    }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes");
static_assert(sizeof(ColorRGBAf) == 16, "ColorRGBAf is four floats");

inline ColorRGBAf::ColorRGBAf(const ColorRGBA32& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

// Fixed-point blend of two packed colours, two channels at a time; f runs 0..256 (256 = h).
inline uint32_t LerpPacked(uint32_t l, uint32_t h, uint32_t f)
{
    uint32_t low = ((l & 0x00FF00FFu) + ((((h & 0x00FF00FFu) - (l & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    uint32_t high = ((l & 0xFF00FF00u) + ((((h >> 8) & 0x00FF00FFu) - ((l & 0xFF00FF00u) >> 8)) * f)) & 0xFF00FF00u;
    return low | high;
}

inline ColorRGBA32 Lerp(const ColorRGBA32& l, const ColorRGBA32& h, int f)
{
    return ColorRGBA32::FromPacked(LerpPacked(l.GetPacked(), h.GetPacked(), (uint32_t)f));
}

// The named colours understood by TryParseHtmlColor, in lookup order.
enum { kFormattingHTMLColorCount = 22 };
extern const char* const kFormattingHTMLColorStrings[kFormattingHTMLColorCount];
extern const ColorRGBA32 kFormattingHTMLColorValues[kFormattingHTMLColorCount];

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name (any case). `out` is opaque white
// unless parsing succeeds.
bool TryParseHtmlColor(const char* text, ColorRGBA32& out);

// RGBM keeps high-range colours in bytes: rgb / (range * m) with m in the alpha channel.
enum RGBMRanges
{
    kRGBMRange5 = 5,
    kRGBMRange8 = 8
};

ColorRGBA32 EncodeRGBM(const ColorRGBAf& c, RGBMRanges range);
ColorRGBAf DecodeRGBM(const ColorRGBA32& c, RGBMRanges range);
// One channel field of a packed pixel; `multiplier` is range times the pixel's M byte.
inline uint32_t DecodeRGBMChannel(uint32_t pixel, uint32_t multiplier, uint32_t mask, uint8_t shift)
{
    uint32_t v = ((pixel & mask) >> shift) * multiplier;
    uint32_t q = v / 510u;
    return (q < 255u ? q : 255u) << shift;
}
