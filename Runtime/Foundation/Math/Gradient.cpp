/*
 * Keeps colour and alpha keys sorted by time, blends neighbouring keys in integer arithmetic, and
 * bakes both lists into one table of distinct times. The setters quantise their input, sort it and
 * then make sure that two keys exist; Evaluate depends on that order and count, because it looks
 * for a pair of keys around the time. As both lists live in the same m_Keys entries, code for one
 * must leave the other's channels alone. InitializeOptimized takes its colours from Evaluate, so
 * the keys have to be final before it runs.
 */
#include "Runtime/Foundation/Math/Gradient.h"

// Counts come from stored data too; never let one walk past the eight key slots.
static inline int UsableKeyCount(uint8_t count)
{
    return count < kGradientMaxNumKeys ? count : kGradientMaxNumKeys;
}

static inline int ClampRequestedCount(int count)
{
    if (count < 0)
        return 0;
    return count < kGradientMaxNumKeys ? count : kGradientMaxNumKeys;
}

// Starts as constant opaque white: two equal keys at the ends of the range, the other slots
// cleared.
GradientNEW::GradientNEW()
{
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
    {
        m_Keys[i] = i < 2 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

// Leaves a alone: it belongs to the alpha key of that slot, whose time does not move here.
// Swapping whole entries would reorder the alpha keys as well.
void GradientNEW::SwapColorKeys(int i, int j)
{
    ColorRGBA32& a = m_Keys[i];
    ColorRGBA32& b = m_Keys[j];
    uint8_t t;
    t = a.r; a.r = b.r; b.r = t;
    t = a.g; a.g = b.g; b.g = t;
    t = a.b; a.b = b.b; b.b = t;
    uint16_t time = m_ColorTimes[i];
    m_ColorTimes[i] = m_ColorTimes[j];
    m_ColorTimes[j] = time;
}

void GradientNEW::SwapAlphaKeys(int i, int j)
{
    uint8_t t = m_Keys[i].a;
    m_Keys[i].a = m_Keys[j].a;
    m_Keys[j].a = t;
    uint16_t time = m_AlphaTimes[i];
    m_AlphaTimes[i] = m_AlphaTimes[j];
    m_AlphaTimes[j] = time;
}

// Stable exchange sort: equal times keep their order, so keys the user placed on one time stay
// in the order given.
template<class SwapFunc>
static void ExchangeSortByTime(const uint16_t* times, int n, SwapFunc swapKeys)
{
    // Steps back after a swap so that the smaller time keeps sinking. Times 30, 10, 20: the swap
    // at 0 gives 10, 30, 20, the swap at 1 gives 10, 20, 30, then the walk runs to the end.
    // swapKeys has to exchange the entries of times too, or the loop would not finish.
    int i = 0;
    while (i + 1 < n)
    {
        if (times[i] > times[i + 1])
        {
            swapKeys(i, i + 1);
            i = i == 0 ? 1 : i - 1;
        }
        else
        {
            ++i;
        }
    }
}

// Sorting sees the 16-bit times, so times that quantise to the same word count as equal. With a
// count of 0 or less nothing is written, and ValidateColorKeys repeats the colour already in slot
// 0.
void GradientNEW::SetColorKeys(const ColorKey* keys, int count)
{
    int n = ClampRequestedCount(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = NormalizedToByte(keys[i].m_Color.r);
        m_Keys[i].g = NormalizedToByte(keys[i].m_Color.g);
        m_Keys[i].b = NormalizedToByte(keys[i].m_Color.b);
        m_ColorTimes[i] = NormalizedToWord(keys[i].m_Time);
    }
    m_NumColorKeys = (uint8_t)n;
    ExchangeSortByTime(m_ColorTimes, n, [this](int a, int b) { SwapColorKeys(a, b); });
    ValidateColorKeys();
}

void GradientNEW::SetAlphaKeys(const AlphaKey* keys, int count)
{
    int n = ClampRequestedCount(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = NormalizedToByte(keys[i].m_Alpha);
        m_AlphaTimes[i] = NormalizedToWord(keys[i].m_Time);
    }
    m_NumAlphaKeys = (uint8_t)n;
    ExchangeSortByTime(m_AlphaTimes, n, [this](int a, int b) { SwapAlphaKeys(a, b); });
    ValidateAlphaKeys();
}

void GradientNEW::SetKeys(const ColorKey* colorKeys, int numColorKeys, const AlphaKey* alphaKeys, int numAlphaKeys)
{
    SetColorKeys(colorKeys, numColorKeys);
    SetAlphaKeys(alphaKeys, numAlphaKeys);
}

void GradientNEW::ValidateColorKeys()
{
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        // A single key loses its own time, since it now holds for the whole range.
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
}

void GradientNEW::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

void GradientNEW::SetConstantColor(const ColorRGBA32& c)
{
    m_Keys[0] = c;
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}

// Index of the first key from 1 on whose time is at or after T; T has been clamped to the first
// and last key time, so the last key always qualifies.
static inline int FindUpperKey(const uint16_t* times, int count, uint32_t T)
{
    // Starts at 1 so that key i - 1 exists for the result; count has to be at least 2.
    int i = 1;
    while (i < count - 1 && times[i] < T)
        ++i;
    return i;
}

// Makes times before the first key or after the last take that key's value.
static inline uint32_t ClampTime(uint32_t T, uint32_t lo, uint32_t hi)
{
    if (T < lo)
        T = lo;
    if (T > hi)
        T = hi;
    return T;
}

// Position of T between t0 and t1 as 0..256. T - t0 is at most 65535, so the shift by 16 fits in
// 32 bits. Between 0 and 65535, T = 16384 gives 16384 and then 64, a quarter; T = t1 gives 256.
static inline uint32_t SegmentFraction(uint32_t T, uint32_t t0, uint32_t t1)
{
    uint32_t span = t1 - t0;
    // Two keys on one time: a span of 1 avoids dividing by zero, and in a sorted list T - t0 is 0
    // here, so the earlier key applies.
    if (t1 == t0)
        span = 1;
    return (((T - t0) << 16) / span) >> 8;
}

ColorRGBA32 GradientNEW::Evaluate(float t) const
{
    const uint32_t T = NormalizedToWord(t);
    uint32_t result = 0xFFFFFFFFu;

    const int colorCount = UsableKeyCount(m_NumColorKeys);
    if (colorCount >= 2)
    {
        uint32_t ct = ClampTime(T, m_ColorTimes[0], m_ColorTimes[colorCount - 1]);
        int i = FindUpperKey(m_ColorTimes, colorCount, ct);
        uint32_t f = SegmentFraction(ct, m_ColorTimes[i - 1], m_ColorTimes[i]);
        // Whatever this leaves in a is replaced below when there are two alpha keys.
        result = LerpPacked(m_Keys[i - 1].GetPacked(), m_Keys[i].GetPacked(), f);
    }

    const int alphaCount = UsableKeyCount(m_NumAlphaKeys);
    if (alphaCount >= 2)
    {
        uint32_t at = ClampTime(T, m_AlphaTimes[0], m_AlphaTimes[alphaCount - 1]);
        int i = FindUpperKey(m_AlphaTimes, alphaCount, at);
        uint32_t f = SegmentFraction(at, m_AlphaTimes[i - 1], m_AlphaTimes[i]);
        uint32_t a0 = m_Keys[i - 1].a;
        uint32_t a1 = m_Keys[i].a;
        // a1 - a0 wraps when alpha falls, and the cast to a byte undoes it: from 200 to 100 at f =
        // 128, the shifted product is 2^24 - 50, adding 200 gives 2^24 + 150, and the low byte is
        // 150.
        uint8_t alpha = (uint8_t)(a0 + (((a1 - a0) * f) >> 8));
        ColorRGBA32 c = ColorRGBA32::FromPacked(result);
        c.a = alpha;
        result = c.GetPacked();
    }

    return ColorRGBA32::FromPacked(result);
}

void GradientNEW::InitializeOptimized(OptimizedGradient& out) const
{
    out = OptimizedGradient();

    const int colorCount = UsableKeyCount(m_NumColorKeys);
    const int alphaCount = UsableKeyCount(m_NumAlphaKeys);
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        out.times[count++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        out.times[count++] = m_AlphaTimes[i];

    // Drop duplicate times by moving each duplicate to the end and shortening the list.
    for (int j = 0; j < count; ++j)
    {
        int l = j + 1;
        while (l < count)
        {
            if (out.times[l] == out.times[j])
            {
                uint32_t duplicate = out.times[l];
                out.times[l] = out.times[count - 1];
                out.times[count - 1] = duplicate;
                // l stays put, because the entry just moved in has not been compared yet.
                --count;
            }
            else
            {
                ++l;
            }
        }
    }

    // Two lists in a row are not sorted as a whole, and removing duplicates moved entries about,
    // so the order is made here.
    int i = 0;
    while (i + 1 < count)
    {
        if (out.times[i] > out.times[i + 1])
        {
            uint32_t tmp = out.times[i];
            out.times[i] = out.times[i + 1];
            out.times[i + 1] = tmp;
            i = i == 0 ? 1 : i - 1;
        }
        else
        {
            ++i;
        }
    }

    // Each entry combines both lists, so the time of an alpha key also gets the colour blended at
    // that point.
    for (int k = 0; k < count; ++k)
        out.colors[k] = Evaluate(out.times[k] / 65535.0f).GetPacked();

    out.keyCount = (uint32_t)count;
    for (int k = 1; k < count; ++k)
    {
        uint32_t span = out.times[k] - out.times[k - 1];
        if (span == 0)
            span = 1;
        // 2^24 / span, plus one so that truncation cannot fall short of 256 at the end of the
        // interval. For span 3, 3 * 5592405 >> 16 would be 255, while 3 * 5592406 >> 16 is 256.
        out.inverseDeltas[k] = 0x1000000u / span + 1;
    }
}
