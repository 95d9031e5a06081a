/*
 * Integrates one cube-face image against the spherical-harmonics basis. Each texel becomes a
 * direction, a linear colour and a solid-angle weight; the basis at that direction times the
 * weighted colour is added to the coefficients, and a constant per basis function is applied at
 * the end. The result is not divided by the total weight, which is returned for the caller to do
 * so.
 */
#include "Runtime/Lighting/SphericalHarmonics/SphericalHarmonicsProjection.h"

#include <math.h>
#include <string.h>

#include "Runtime/Camera/Base/CubemapFaceBases.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

// Box faces run +Z, -Z, +X, -X, +Y, -Y, so cube face 0 draws box face 2, which is +X, and cube
// face 4 draws box face 0, +Z.
const int kSixSidedFaceForCubeFace[6] = {2, 3, 4, 5, 0, 1};

// The direction must have unit length, since the constant term in basis[6] relies on it. For (0,
// 0, 1), basis[2] is 0.4886, basis[6] is about 0.6308, and the other terms except basis[0] vanish.
void EvaluateSHBasis(const Vector3f& d, float basis[12])
{
    const float x = d.x, y = d.y, z = d.z;
    basis[0] = 0.28209481f;
    basis[1] = -0.48860252f * y;
    basis[2] = 0.48860252f * z;
    basis[3] = -0.48860252f * x;
    basis[4] = 1.0925485f * x * y;
    basis[5] = -1.0925485f * y * z;
    basis[6] = 0.9461747f * (z * z - 1.0f / 3.0f);
    basis[7] = -1.0925485f * x * z;
    basis[8] = 0.54627424f * (x * x - y * y);
    basis[9] = basis[10] = basis[11] = 0.0f;
}

void AddToCoefficients(SphericalHarmonicsL2& sh, const float basis[12], const float colour[3])
{
    // Channels are stored one after another, nine coefficients each: coefficient 4 of channel 1 is
    // at index 13.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
            sh.sh[c * SphericalHarmonicsL2::kCoeffCount + k] += basis[k] * colour[c];
}

float ProjectCubemapFace(const ImageReference& image, int face, float intensity, bool linearColorSpace,
                         SphericalHarmonicsL2& faceSH)
{
    faceSH.SetZero();
    const TextureFormat format = image.GetFormat();
    const int n = image.GetWidth();
    // Only the first n rows are read, so a taller image is accepted but a shorter one is not.
    if ((format != kTexFormatARGB32Bit && format != kTexFormatARGBFloat) || face < 0 || face >= 6 || n <= 0 ||
        image.GetHeight() < n || image.GetImageData() == nullptr)
        return 0.0f;
    const Vector3f& b0 = kCubemapOrthoBases[face][0];
    const Vector3f& b1 = kCubemapOrthoBases[face][1];
    const Vector3f& b2 = kCubemapOrthoBases[face][2];
    float weight = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const uint8_t* row = image.GetImageData() + (size_t)j * (size_t)image.GetRowBytes();
        // Texel centres, not edges: with n = 4 the values are -0.75, -0.25, 0.25 and 0.75.
        const float v = -1.0f + (2.0f * (float)j + 1.0f) / (float)n;
        for (int i = 0; i < n; ++i)
        {
            const float u = -1.0f + (2.0f * (float)i + 1.0f) / (float)n;
            const float t = 1.0f + u * u + v * v;
            // Proportional to the solid angle the texel covers: 4 at the face centre, falling to
            // about 0.77 towards a corner, where t nears 3.
            const float w = 4.0f / (t * sqrtf(t));
            // The face looks along -b2, as the view that rendered it does.
            const Vector3f d = Normalize(u * b0 + v * b1 - b2);
            float colour[3];
            if (format == kTexFormatARGBFloat)
            {
                float argb[4];
                memcpy(argb, row + (size_t)i * 16, sizeof(argb));
                // Intensity multiplies the gamma-space value in both cases, so linear input goes
                // to gamma and back. Index c + 1 skips alpha, which comes first.
                for (int c = 0; c < 3; ++c)
                    colour[c] = linearColorSpace ? GammaToLinearSpace(LinearToGammaSpace(argb[c + 1]) * intensity)
                                                 : GammaToLinearSpace(argb[c + 1] * intensity);
            }
            else
            {
                const uint8_t* argb = row + (size_t)i * 4;
                for (int c = 0; c < 3; ++c)
                    colour[c] = GammaToLinearSpace((float)argb[c + 1] * intensity / 255.0f);
            }
            for (int c = 0; c < 3; ++c)
                colour[c] *= w;
            float basis[12];
            EvaluateSHBasis(d, basis);
            AddToCoefficients(faceSH, basis, colour);
            weight += w;
        }
    }
    // These constants depend only on k, so one pass after the sum is enough.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
            faceSH.sh[c * SphericalHarmonicsL2::kCoeffCount + k] *= SphericalHarmonicsL2::kNormalizationConstants[k];
    return weight;
}
