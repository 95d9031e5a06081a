#pragma once
// Lighting at any point from the baked probes: the walk through the probe mesh to the cell around
// a point, the corners' weights there (outer cells extend the hull to infinity along hull rays), and
// the blend of the corners' coefficients and baked occlusion. Everything reads a LightProbeContext.
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/Lighting/Probes/LightProbeData.h"

class LightProbes;

// Fills a context from the active probe asset and the lighting state the lightmap and render
// settings hold (their own Init passes them here). The probe pointers are set only for an asset
// with at least one position; tetrahedra are usable when the settings have them and probes are baked.
void InitLightProbeContext(LightProbeContext& context, const LightProbes* probes, bool probesBaked,
                           bool hasTetrahedra, float realtimeWeight, const SphericalHarmonicsL2& ambientProbe);

// False with cell -1 when the context has no probe data or the data no cells; else walks from
// `hint` and stores the cell reached (the caller's next hint for the same object).
bool CalculateLightProbeSamplingCoordinates(const LightProbeContext& context, const Vector3f& position, int hint,
                                            LightProbeSamplingCoordinates& coordinates);
// For an object bound to one probe: weights and t zero, the cell field holding the probe index.
void CalculateExplicitLightProbeCoordinates(int probeIndex, LightProbeSamplingCoordinates& coordinates);

// Zero unless the cell is valid; then the corners' coefficients by their weights (three corners
// for an outer cell).
void InterpolateLightProbeCoefficients(const LightProbeContext& context, const LightProbeSamplingCoordinates& coordinates,
                                       SphericalHarmonicsL2& sh);
// As above with probe cells; the context's ambient probe otherwise.
void InterpolateLightProbeCoefficientsOrGetAmbientProbe(const LightProbeContext& context,
                                                        const LightProbeSamplingCoordinates& coordinates,
                                                        SphericalHarmonicsL2& sh);
// The coefficients of one probe (baked plus weighted realtime); zero without probe data.
void GetNonInterpolatedLightProbe(const LightProbeContext& context, int probeIndex, SphericalHarmonicsL2& sh);

// The baked attenuation of a light at the sampled point, the light given by the address of its
// baked index (null for no light): 1 without occlusion data or a valid cell; else the corners'
// values by their weights, a corner counting 1 unless its record is for that light.
float GetInterpolatedLightAttenuation(const LightProbeContext& context, const LightProbeSamplingCoordinates& coordinates,
                                      const int32_t* lightBakedIndex);
float GetNonInterpolatedLightAttenuation(const LightProbeContext& context, int probeIndex, const int32_t* lightBakedIndex);

// Weights of a point in an outer cell. False when a corner's position or hull ray is missing from
// the data (the cell cannot be evaluated).
bool GetBarycentricCoordinatesForOuterCell(const Vector3f* const corners[3], const dynamic_array<Vector3f>& hullRays,
                                           const Vector3f& position, const Tetrahedron& tetrahedron,
                                           Vector4f& weights, float& t);

// One real root of x^3 + a x^2 + b x + c (the largest of three real roots).
double CubicPolynomialRoot(double a, double b, double c);
