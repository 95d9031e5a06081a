#pragma once
// Projecting rendered cube faces onto the nine spherical-harmonics basis functions.
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ImageReference;

// The nine basis values at a unit direction, in three groups of four floats (the last group holds
// the ninth value and three zeros).
void EvaluateSHBasis(const Vector3f& direction, float basis[12]);
// Adds basis[k] * colour[c] to coefficient k of channel c, for all 27 coefficients.
void AddToCoefficients(SphericalHarmonicsL2& sh, const float basis[12], const float colour[3]);

// The six-sided skybox face drawn into cube face f.
extern const int kSixSidedFaceForCubeFace[6];

// Projects one rendered face (its own coefficients, normalised) of a bake image: an 8-bit ARGB
// image (texture format 5) or a float one (format 6), the baker's intensity applied. Returns the
// face's total weight; an image of another format adds nothing and weighs 0.
float ProjectCubemapFace(const ImageReference& image, int face, float intensity, bool linearColorSpace,
                         SphericalHarmonicsL2& faceSH);
