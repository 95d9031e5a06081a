#pragma once
// Colour gradient of up to eight colour keys and eight alpha keys, evaluated in fixed point.
// Colour key i is the r, g, b of m_Keys[i]; alpha key i is the a of m_Keys[i]: the two key lists
// are independent but share the storage. Times are 16-bit fractions (65535 = 1.0).
#include <stdint.h>

#include "Runtime/Foundation/Math/Color.h"

static const int kGradientMaxNumKeys = 8;

// Precomputed form for hot loops (particles): every distinct key time with its evaluated colour.
// inverseDeltas[i] belongs to the interval from key i - 1 to key i (entry 0 is unused); blend
// with fraction ((T - times[i - 1]) * inverseDeltas[i]) >> 16, which runs 0..256.
struct OptimizedGradient
{
    uint32_t colors[16];
    uint32_t times[16];
    uint32_t inverseDeltas[16];
    uint32_t keyCount;
};

class GradientNEW
{
public:
    struct ColorKey
    {
        ColorRGBAf m_Color;
        float m_Time;
    };
    struct AlphaKey
    {
        float m_Alpha;
        float m_Time;
    };

    GradientNEW();

    void SetKeys(const ColorKey* colorKeys, int numColorKeys, const AlphaKey* alphaKeys, int numAlphaKeys);
    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);

    // Fewer than two keys in use become two: key 1 repeats key 0 and the times span 0..1.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);

    ColorRGBA32 GetConstantColor() const { return m_Keys[0]; }
    // Both counts become 1 and are not validated, so Evaluate then gives opaque white; the colour
    // is read back with GetConstantColor.
    void SetConstantColor(const ColorRGBA32& c);

    ColorRGBA32 Evaluate(float t) const;
    void InitializeOptimized(OptimizedGradient& out) const;

    ColorRGBA32& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBA32& GetKey(int i) const { return m_Keys[i]; }
    uint16_t& GetColorTime(int i) { return m_ColorTimes[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t& GetAlphaTime(int i) { return m_AlphaTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    void SetNumColorKeys(int n) { m_NumColorKeys = (uint8_t)n; }
    void SetNumAlphaKeys(int n) { m_NumAlphaKeys = (uint8_t)n; }

    static const char* GetTypeString() { return "GradientNEW"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ColorRGBA32 m_Keys[kGradientMaxNumKeys];
    uint16_t m_ColorTimes[kGradientMaxNumKeys];
    uint16_t m_AlphaTimes[kGradientMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

template<class TransferFunction>
void GradientNEW::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kGradientMaxNumKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kGradientMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                     "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kGradientMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                     "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], 0);
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], 0);
    for (int i = 0; i < kGradientMaxNumKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], 0);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 0);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 0);
    transfer.Align();
    if (transfer.IsReading())
    {
        ValidateColorKeys();
        ValidateAlphaKeys();
    }
}
