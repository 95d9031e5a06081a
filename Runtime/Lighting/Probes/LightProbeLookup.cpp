/*
 * Finds the probe-mesh cell around a point and blends lighting data from that cell's corners. A
 * context is filled first and afterwards only read: it borrows pointers into the probe asset, so
 * the asset's arrays must outlive it. Sampling coordinates link the two halves: the walk writes a
 * cell index and weights, and the interpolating functions look the cell up again and sum over its
 * corners. Objects bound to one probe use the same struct with a probe index in the cell field,
 * and belong with the non-interpolated functions.
 */
#include "Runtime/Lighting/Probes/LightProbeLookup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Lighting/Probes/LightProbeUtils.h"
#include "Runtime/Lighting/Probes/LightProbes.h"

namespace
{
// A non-null data pointer means at least one probe, but a set can have probes and still no cells,
// so both are tested.
bool HasProbeCells(const LightProbeContext& context)
{
    return context.data != nullptr && !context.data->m_Tetrahedralization.m_Tetrahedra.empty();
}

// probe(i): the baked set when there is one, plus the weighted realtime set when there is one.
void AddProbeCoefficients(const LightProbeContext& context, int index, float weight, SphericalHarmonicsL2& sh)
{
    // Tested before the casts below, which would turn a negative index into a huge unsigned one.
    if (index < 0)
        return;
    if (context.bakedCoefficients != nullptr && (size_t)index < context.bakedCoefficients->size())
        sh.AddWeighted((*context.bakedCoefficients)[index], weight);
    // The two sets add up rather than replace each other: a corner weight of 0.5 with a realtime
    // weight of 0.5 adds a quarter of the realtime coefficients to half of the baked ones.
    if (context.realtimeCoefficients != nullptr && (size_t)index < context.realtimeCoefficients->size())
        sh.AddWeighted((*context.realtimeCoefficients)[index], weight * context.realtimeWeight);
}

// A corner's attenuation; read only from a record the occlusion array has.
float CornerAttenuation(const LightProbeContext& context, int index, const int32_t* lightBakedIndex)
{
    // The occlusion pointer itself is not tested here; both callers return before this when it is
    // null. The result 1 means unattenuated.
    if (lightBakedIndex == nullptr || index < 0 || (size_t)index >= context.occlusion->size())
        return 1.0f;
    const LightProbeOcclusion& record = (*context.occlusion)[index];
    return record.GetBakedLightIndex() == *lightBakedIndex ? record.GetOcclusion() : 1.0f;
}

// The pointer returned goes straight into the cell array, so it holds only while that array is
// unchanged. Null covers missing data, the index -1 of a failed lookup and an index past the end.
const Tetrahedron* ValidCell(const LightProbeContext& context, const LightProbeSamplingCoordinates& coordinates)
{
    if (context.data == nullptr)
        return nullptr;
    const dynamic_array<Tetrahedron>& cells = context.data->m_Tetrahedralization.m_Tetrahedra;
    const int index = coordinates.tetrahedronIndex;
    if (index < 0 || (size_t)index >= cells.size())
        return nullptr;
    return &cells[index];
}

// An outer cell has just three probes; its fourth index is negative and must not be used to look
// up a probe.
int CornerCount(const Tetrahedron& cell)
{
    return cell.indices[3] < 0 ? 3 : 4;
}
} // namespace

void InitLightProbeContext(LightProbeContext& context, const LightProbes* probes, bool probesBaked, bool hasTetrahedra,
                           float realtimeWeight, const SphericalHarmonicsL2& ambientProbe)
{
    context.ambientProbe = ambientProbe;
    context.realtimeWeight = realtimeWeight;
    context.probesBaked = probesBaked ? 1 : 0;
    context.tetrahedraUsable = hasTetrahedra && probesBaked ? 1 : 0;
    // An asset without probes is treated like no asset, so a later null test of the data pointer
    // covers both. The ambient probe and the flags above are set either way.
    if (probes != nullptr && probes->GetData().GetNumProbes() > 0)
    {
        context.data = &probes->GetData();
        context.bakedCoefficients = &probes->GetBakedCoefficients();
        context.occlusion = &probes->GetBakedLightOcclusion();
        context.realtimeCoefficients = probes->GetRealtimeCoefficients();
    }
    else
    {
        context.data = nullptr;
        context.bakedCoefficients = nullptr;
        context.occlusion = nullptr;
        context.realtimeCoefficients = nullptr;
    }
}

bool CalculateLightProbeSamplingCoordinates(const LightProbeContext& context, const Vector3f& position, int hint,
                                            LightProbeSamplingCoordinates& coordinates)
{
    if (!HasProbeCells(context))
    {
        // Only the index is written on failure, weights and t keep their old contents; the -1
        // makes the interpolating functions skip them.
        coordinates.tetrahedronIndex = -1;
        return false;
    }
    // The walk moves the local hint to the cell it ends in, so the index has to be stored after
    // this call.
    context.data->GetLightProbeInterpolationWeights(position, hint, coordinates.weights, coordinates.t);
    coordinates.tetrahedronIndex = hint;
    return true;
}

// Passed to the interpolating functions by mistake, the probe index would be taken for a cell, and
// the zero weights would give black and full occlusion.
void CalculateExplicitLightProbeCoordinates(int probeIndex, LightProbeSamplingCoordinates& coordinates)
{
    coordinates.weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    coordinates.t = 0.0f;
    coordinates.tetrahedronIndex = probeIndex;
}

void InterpolateLightProbeCoefficients(const LightProbeContext& context, const LightProbeSamplingCoordinates& coordinates,
                                       SphericalHarmonicsL2& sh)
{
    // Cleared first because the corners are accumulated, and so that an invalid cell leaves zero.
    sh.SetZero();
    const Tetrahedron* cell = ValidCell(context, coordinates);
    if (cell == nullptr)
        return;
    const int corners = CornerCount(*cell);
    for (int i = 0; i < corners; ++i)
        AddProbeCoefficients(context, cell->indices[i], coordinates.weights[i], sh);
}

void InterpolateLightProbeCoefficientsOrGetAmbientProbe(const LightProbeContext& context,
                                                        const LightProbeSamplingCoordinates& coordinates,
                                                        SphericalHarmonicsL2& sh)
{
    // The ambient probe stands in only for a missing mesh. With cells present but an invalid cell
    // index, the result is zero, not ambient.
    if (HasProbeCells(context))
        InterpolateLightProbeCoefficients(context, coordinates, sh);
    else
        sh = context.ambientProbe;
}

void GetNonInterpolatedLightProbe(const LightProbeContext& context, int probeIndex, SphericalHarmonicsL2& sh)
{
    sh.SetZero();
    if (context.data != nullptr)
        AddProbeCoefficients(context, probeIndex, 1.0f, sh);
}

float GetInterpolatedLightAttenuation(const LightProbeContext& context, const LightProbeSamplingCoordinates& coordinates,
                                      const int32_t* lightBakedIndex)
{
    if (context.occlusion == nullptr || context.occlusion->empty())
        return 1.0f;
    const Tetrahedron* cell = ValidCell(context, coordinates);
    if (cell == nullptr)
        return 1.0f;
    float attenuation = 0.0f;
    const int corners = CornerCount(*cell);
    for (int i = 0; i < corners; ++i)
        attenuation += coordinates.weights[i] * CornerAttenuation(context, cell->indices[i], lightBakedIndex);
    return attenuation;
}

float GetNonInterpolatedLightAttenuation(const LightProbeContext& context, int probeIndex, const int32_t* lightBakedIndex)
{
    if (context.occlusion == nullptr || context.occlusion->empty())
        return 1.0f;
    return CornerAttenuation(context, probeIndex, lightBakedIndex);
}

bool GetBarycentricCoordinatesForOuterCell(const Vector3f* const corners[3], const dynamic_array<Vector3f>& hullRays,
                                           const Vector3f& position, const Tetrahedron& tetrahedron, Vector4f& weights,
                                           float& t)
{
    const Vector3f& p0 = *corners[0];
    const Vector3f& p1 = *corners[1];
    const Vector3f& p2 = *corners[2];
    // Signed distance from the hull plane, scaled by twice the triangle's area. For corners
    // (0,0,0), (1,0,0), (0,1,0) the normal is (0,0,-1), so a point at z = -2 gives 2 (outside) and
    // one at z = 2 gives -2 (inside).
    const float s = Dot(position - p0, Cross(p2 - p0, p1 - p0));
    t = s;
    if (s < 0.0f)
    {
        // On the inner side of the hull triangle: the walk goes on to the inner cell behind it.
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return true;
    }

    Vector3f rays[3];
    for (int i = 0; i < 3; ++i)
    {
        const int probe = tetrahedron.indices[i];
        if (probe < 0 || (size_t)probe >= hullRays.size())
            return false;
        rays[i] = hullRays[probe];
    }

    // The matrix maps the position to the coefficients of a polynomial in t, the distance along
    // the hull rays at which the moved triangle passes through the point.
    const Matrix3x4f& m = tetrahedron.matrix;
    float coefficient[3];
    for (int row = 0; row < 3; ++row)
        coefficient[row] = m.Get(row, 0) * position.x + m.Get(row, 1) * position.y + m.Get(row, 2) * position.z +
                           m.Get(row, 3);
    const float a = coefficient[0], b = coefficient[1], c = coefficient[2];

    // A fourth index of -1 selects the cubic; otherwise the equation is a t^2 + b t + c, solved as
    // linear when a is almost 0. For a = 1, b = -1, c = -6: d = 25 and t = (5 + 1) * 0.5 = 3.
    // Equations without a usable root fall back to t = 0, the hull triangle itself.
    if (tetrahedron.indices[3] == -1)
        t = (float)CubicPolynomialRoot(a, b, c);
    else if (std::fabs(a) < 1e-5f)
        t = std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    else
    {
        const float d = b * b - 4.0f * a * c;
        t = d < 0.0f ? 0.0f : (std::sqrt(d) - b) * (0.5f / a);
    }

    // Sliding each corner along its ray by t brings the triangle to the point, where plain
    // triangle weights apply. The fourth weight is 0, as there is no fourth probe.
    const Vector3f moved[3] = {p0 + t * rays[0], p1 + t * rays[1], p2 + t * rays[2]};
    const Vector3f triangleWeights = LightProbeUtils::BarycentricCoordinates3DTriangle(moved, position);
    weights = Vector4f(triangleWeights.x, triangleWeights.y, triangleWeights.z, 0.0f);
    return true;
}

// Substituting x = y - A removes the squared term and leaves y^3 + 3Qy + 2R = 0; the sign of D
// then tells one real root from three. Roots 1, 2, 3 (a = -6, b = 11, c = -6) give A = -2, Q =
// -1/3, R = 0, so D < 0 and the cosine branch returns 1 + 2 = 3.
double CubicPolynomialRoot(double a, double b, double c)
{
    const double A = a / 3.0;
    const double Q = b / 3.0 - A * A;
    const double R = A * A * A - A * b / 2.0 + c / 2.0;
    const double D = Q * Q * Q + R * R;
    if (D >= 0.0)
    {
        const double S = std::sqrt(D) - R;
        if (S == 0.0)
        {
            // Then Q is 0 and the depressed cubic is y^3 + 2R = 0, whose real root is the other
            // cube-root term alone (0, so -A, for a triple root): no division by f = 0.
            return std::cbrt(-2.0 * R) - A;
        }
        // For x^3 - 8: Q = 0, R = -4, D = 16, S = 8, so f = 2 and the root is 2.
        const double f = S > 0.0 ? std::cbrt(S) : -std::cbrt(-S);
        return f - Q / f - A;
    }
    // Three real roots: the largest. Rounding may carry the cosine's argument just past +-1.
    const double cosine = std::max(-1.0, std::min(1.0, -R / std::sqrt(-Q * Q * Q)));
    return 2.0 * std::sqrt(-Q) * std::cos(std::acos(cosine) / 3.0) - A;
}
