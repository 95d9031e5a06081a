/*
 * Accumulates lighting into spherical harmonic coefficients, one block of nine floats per colour
 * channel. Lights and weighted sets are added to whatever the set already holds, so a fresh set
 * needs SetZero or Expand first, because the type has no constructor that clears it. A light's
 * direction is turned into nine basis values, scaled by the constant table and the light's colour,
 * and summed into the three blocks. The four-coefficient form orders its linear band differently,
 * and Expand and Shrink do the reordering between the two.
 */
#include "Runtime/Foundation/Math/SphericalHarmonics.h"

// The negative entries (1, 3, 5 and 7) line up with the negated basis terms in the directional
// light code, so the signs cancel: a light along +y adds a positive coefficient 1. Changing a sign
// here means changing it in both light functions.
const float SphericalHarmonicsL2::kNormalizationConstants[kCoeffCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f, -0.27313709f, 0.078847893f, -0.27313709f, 0.13656855f};

void SphericalHarmonicsL2::SetZero()
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    // Left uninitialised on purpose of cost: Expand writes all 27 floats. The weight applies after
    // its doubling, so a linear value of 0.1 with weight 0.5 adds 0.1.
    SphericalHarmonicsL2 expanded;
    expanded.Expand(other);
    AddWeighted(expanded, weight);
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    sh[0] += color.r;
    sh[kCoeffCount] += color.g;
    sh[2 * kCoeffCount] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float c0 = 0.28209481f;
    const float c1 = 0.4886025f;
    const float c2 = 1.0925485f;
    const float c3 = 0.9461747f;
    const float c4 = 0.5462742f;
    const float kOneThird = 0.33333334f;
    // Convolution with the clamped cosine lobe folded into one factor.
    const float kLobeScale = 2.9567931f;

    const float x = direction.x, y = direction.y, z = direction.z;
    // The terms must keep the order of the constant table, since they are multiplied index by
    // index. For a white unit light along +z, the amounts finally added per channel are about
    // 0.235 to coefficient 0, 0.471 to coefficient 2 and 0.147 to coefficient 6; the others get
    // zero.
    const float basis[kCoeffCount] = {
        c0,
        -c1 * y,
        c1 * z,
        -c1 * x,
        c2 * x * y,
        -c2 * y * z,
        c3 * (z * z - kOneThird),
        -c2 * x * z,
        c4 * (x * x - y * y)};

    float weighted[kCoeffCount];
    for (int i = 0; i < kCoeffCount; ++i)
        weighted[i] = kNormalizationConstants[i] * basis[i];

    const float channel[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
    {
        const float scale = channel[c] * kLobeScale;
        float* coeff = sh + kCoeffCount * c;
        for (int i = 0; i < kCoeffCount; ++i)
            coeff[i] += scale * weighted[i];
    }
}

// Gives the sums of repeated AddDirectionalLight calls up to float rounding, as four lights are
// added together before they reach the coefficient. The constants are repeated from that function
// and must stay equal to its own. A count of zero or less adds nothing.
void SphericalHarmonicsL2::AddDirectionalLights(const Vector3f* directions, const ColorRGBAf* colors, int count)
{
    const float c0 = 0.28209481f;
    const float c1 = 0.4886025f;
    const float c2 = 1.0925485f;
    const float c3 = 0.9461747f;
    const float c4 = 0.5462742f;
    const float kOneThird = 0.33333334f;
    const float kLobeScale = 2.9567931f;
    const float* n = kNormalizationConstants;

    for (int first = 0; first < count; first += 4)
    {
        // Four lanes; the unused ones carry no colour.
        float x[4], y[4], z[4], channel[3][4];
        for (int k = 0; k < 4; ++k)
        {
            // Guards the array reads when count is not a multiple of four: with 5 lights the
            // second pass reads only index 4. A zero direction still yields non-zero basis terms 0
            // and 6, so it is the zero colour that silences an unused lane.
            const bool used = first + k < count;
            const Vector3f d = used ? directions[first + k] : Vector3f(0, 0, 0);
            x[k] = d.x;
            y[k] = d.y;
            z[k] = d.z;
            channel[0][k] = used ? colors[first + k].r * kLobeScale : 0.0f;
            channel[1][k] = used ? colors[first + k].g * kLobeScale : 0.0f;
            channel[2][k] = used ? colors[first + k].b * kLobeScale : 0.0f;
        }
        float basis[kCoeffCount][4];
        for (int k = 0; k < 4; ++k)
        {
            basis[0][k] = n[0] * c0;
            basis[1][k] = n[1] * (-c1 * y[k]);
            basis[2][k] = n[2] * (c1 * z[k]);
            basis[3][k] = n[3] * (-c1 * x[k]);
            basis[4][k] = n[4] * (c2 * x[k] * y[k]);
            basis[5][k] = n[5] * (-c2 * y[k] * z[k]);
            basis[6][k] = n[6] * (c3 * (z[k] * z[k] - kOneThird));
            basis[7][k] = n[7] * (-c2 * x[k] * z[k]);
            basis[8][k] = n[8] * (c4 * (x[k] * x[k] - y[k] * y[k]));
        }
        for (int c = 0; c < 3; ++c)
        {
            float* coeff = sh + kCoeffCount * c;
            for (int i = 0; i < kCoeffCount; ++i)
                coeff[i] += channel[c][0] * basis[i][0] + channel[c][1] * basis[i][1] + channel[c][2] * basis[i][2] +
                            channel[c][3] * basis[i][3];
        }
    }
}

void SphericalHarmonicsL2::Expand(const SphericalHarmonicsL1& l1)
{
    for (int c = 0; c < 3; ++c)
    {
        const float* in = l1.sh + 4 * c;
        float* out = sh + kCoeffCount * c;
        out[0] = in[0];
        // The linear band goes from x, y, z order to y, z, x, hence the shifted indices.
        out[1] = 2.0f * in[2];
        out[2] = 2.0f * in[3];
        out[3] = 2.0f * in[1];
        for (int i = 4; i < kCoeffCount; ++i)
            out[i] = 0.0f;
    }
}

void SphericalHarmonicsL1::SetZero()
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] = 0.0f;
}

void SphericalHarmonicsL1::AddWeighted(const SphericalHarmonicsL1& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Drops the quadratic band and puts the linear one back in x, y, z order. Expand does not invert
// this exactly: a linear 0.5 shrinks to 0.5 and expands to 1.0.
void SphericalHarmonicsL1::Shrink(const SphericalHarmonicsL2& l2)
{
    for (int c = 0; c < 3; ++c)
    {
        const float* in = l2.sh + SphericalHarmonicsL2::kCoeffCount * c;
        float* out = sh + 4 * c;
        out[0] = in[0];
        out[1] = in[3];
        out[2] = in[1];
        out[3] = in[2];
    }
}
