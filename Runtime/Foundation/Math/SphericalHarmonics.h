#pragma once
// Low-frequency lighting as real spherical harmonics: nine coefficients per colour channel (L2),
// or the constant and linear bands only (L1).
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace SphericalHarmonics
{
enum ColorChannel
{
    kRed = 0,
    kGreen = 1,
    kBlue = 2
};
}

struct SphericalHarmonicsL1;

// Channel-major: coefficients 0..8 of red, then green, then blue. Within a channel the order is
// the constant band, the linear band as (-y, z, -x), then the quadratic band (xy, -yz, 3z^2-1,
// -xz, x^2-y^2), each scaled by its basis constant.
struct SphericalHarmonicsL2
{
    enum { kCoeffCount = 9, kFloatCount = 27 };

    float sh[kFloatCount];

    // Basis constant times the band factor (1, 2/3, 1/4) with the basis signs.
    static const float kNormalizationConstants[kCoeffCount];

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    // Adds to the constant band only, unscaled; alpha is ignored.
    void AddAmbientLight(const ColorRGBAf& color);
    // The direction is used as passed: neither normalised nor negated.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // The same for several lights at once (the basis of four lights is built side by side).
    void AddDirectionalLights(const Vector3f* directions, const ColorRGBAf* colors, int count);
    // Overwrites every channel from an L1 set: linear band doubled, quadratic band zero.
    void Expand(const SphericalHarmonicsL1& l1);

    float* GetPtr(SphericalHarmonics::ColorChannel channel) { return sh + kCoeffCount * channel; }
    const float* GetPtr(SphericalHarmonics::ColorChannel channel) const { return sh + kCoeffCount * channel; }

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i], 0);
    }
};

// Four coefficients per channel: constant, x, y, z (the L2 coefficients 0, 3, 1, 2).
struct SphericalHarmonicsL1
{
    enum { kFloatCount = 12 };

    float sh[kFloatCount];

    void SetZero();
    void AddWeighted(const SphericalHarmonicsL1& other, float weight);
    // Copies the constant and linear bands unchanged (Expand doubles them back).
    void Shrink(const SphericalHarmonicsL2& l2);
};
