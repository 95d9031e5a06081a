/*
 * Simulates the wind on a tree and writes it as a table of four-float vectors for shaders.
 * SetDirectionAndStrength only sets targets and time windows; Advance, given a running time, moves
 * direction, strength and gust along them, adds up the oscillation phases and then fills the
 * table. Strength plus gust, held to 0 to 1, is the one input at which the ten-point parameter
 * curves are read. Parameters, anchor, branch length and options are stored and copied; the moving
 * state is not. All winds share one random generator, so the order of their steps affects their
 * gusts.
 */
#include "Runtime/Terrain/SpeedTreeWind.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// The stored names of one curve's ten points.
#define OSTRA_CURVE_NAMES(base)                                                                                \
    {                                                                                                          \
        base "_0", base "_1", base "_2", base "_3", base "_4", base "_5", base "_6", base "_7", base "_8", base "_9" \
    }
// The length is part of the type, so a curve and its names cannot differ in size. Point 3 of the
// whip curve is stored as "m_afWhip_3".
typedef const char* const WindCurveNames[SpeedTreeWind::kCurvePoints];

// Both branch levels use these names, as both leaf groups share theirs; the name of the enclosing
// struct in SParams::Transfer keeps them apart.
const WindCurveNames kWindDistanceNames = OSTRA_CURVE_NAMES("m_afDistance");
const WindCurveNames kWindDirectionAdherenceNames = OSTRA_CURVE_NAMES("m_afDirectionAdherence");
const WindCurveNames kWindWhipNames = OSTRA_CURVE_NAMES("m_afWhip");
const WindCurveNames kWindRippleDistanceNames = OSTRA_CURVE_NAMES("m_afRippleDistance");
const WindCurveNames kWindTumbleFlipNames = OSTRA_CURVE_NAMES("m_afTumbleFlip");
const WindCurveNames kWindTumbleTwistNames = OSTRA_CURVE_NAMES("m_afTumbleTwist");
const WindCurveNames kWindTumbleDirectionAdherenceNames = OSTRA_CURVE_NAMES("m_afTumbleDirectionAdherence");
const WindCurveNames kWindTwitchThrowNames = OSTRA_CURVE_NAMES("m_afTwitchThrow");
const WindCurveNames kWindGlobalDistanceNames = OSTRA_CURVE_NAMES("m_afGlobalDistance");
const WindCurveNames kWindGlobalDirectionAdherenceNames = OSTRA_CURVE_NAMES("m_afGlobalDirectionAdherence");
const WindCurveNames kWindFrondRippleDistanceNames = OSTRA_CURVE_NAMES("m_afFrondRippleDistance");
// These curves lie directly in SParams, so the curve number has to be in the name: point 7 of
// curve 3 is "Oscillation3_7".
const WindCurveNames kWindOscillationNames[SpeedTreeWind::kOscillations] = {
    OSTRA_CURVE_NAMES("Oscillation0"), OSTRA_CURVE_NAMES("Oscillation1"), OSTRA_CURVE_NAMES("Oscillation2"),
    OSTRA_CURVE_NAMES("Oscillation3"), OSTRA_CURVE_NAMES("Oscillation4"), OSTRA_CURVE_NAMES("Oscillation5"),
    OSTRA_CURVE_NAMES("Oscillation6"), OSTRA_CURVE_NAMES("Oscillation7"), OSTRA_CURVE_NAMES("Oscillation8"),
    OSTRA_CURVE_NAMES("Oscillation9")};
#undef OSTRA_CURVE_NAMES

// Indexed by EOptions value, so the order has to follow the enum. One string too many does not
// compile, but one too few leaves a null name at the end without an error.
const char* const kWindOptionNames[SpeedTreeWind::NUM_WIND_OPTIONS] = {
    "GLOBAL_WIND", "GLOBAL_PRESERVE_SHAPE", "BRANCH_SIMPLE_1", "BRANCH_DIRECTIONAL_1", "BRANCH_DIRECTIONAL_FROND_1",
    "BRANCH_TURBULENCE_1", "BRANCH_WHIP_1", "BRANCH_OSC_COMPLEX_1", "BRANCH_SIMPLE_2", "BRANCH_DIRECTIONAL_2",
    "BRANCH_DIRECTIONAL_FROND_2", "BRANCH_TURBULENCE_2", "BRANCH_WHIP_2", "BRANCH_OSC_COMPLEX_2",
    "LEAF_RIPPLE_VERTEX_NORMAL_1", "LEAF_RIPPLE_COMPUTED_1", "LEAF_TUMBLE_1", "LEAF_TWITCH_1", "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2", "LEAF_RIPPLE_COMPUTED_2", "LEAF_TUMBLE_2", "LEAF_TWITCH_2", "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED", "FROND_RIPPLE_TWO_SIDED", "FROND_RIPPLE_ADJUST_LIGHTING", "ROLLING"};

// A curve is transferred as separately named floats, not as one array.
template<class TransferFunction>
void TransferWindCurve(TransferFunction& transfer, float (&curve)[SpeedTreeWind::kCurvePoints], const WindCurveNames& names)
{
    for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
        transfer.Transfer(curve[i], names[i]);
}

void FillWindCurve(float (&curve)[SpeedTreeWind::kCurvePoints], float value)
{
    for (float& point : curve)
        point = value;
}

void ScaleWindCurve(float (&curve)[SpeedTreeWind::kCurvePoints], float factor)
{
    for (float& point : curve)
        point *= factor;
}

// Every tree kind's gusts draw from one generator, so a scene's gusts repeat from run to run.
Rand& GustRandom()
{
    // Built on first use from a fixed seed. A draw moves the sequence on for all winds, so one
    // call more or fewer in Gust changes the gusts that follow.
    static Rand random(0);
    return random;
}

float GustRandomFloat(float lo, float hi)
{
    return RangedRandom(GustRandom(), lo, hi);
}

float WindClamp01(float v)
{
    // NaN from stored parameters stays out of the curve indices.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Takes the time fractions of Advance, which are formed in double because float loses small steps
// once the running time is large. NaN gives 0 here too.
double WindClamp01(double v)
{
    if (!(v > 0.0))
        return 0.0;
    return v < 1.0 ? v : 1.0;
}

// Expects t within 0 to 1, which Advance ensures by clamping first. The slope is zero at both
// ends; 0.25 gives 0.0625 × 2.5 = 0.156.
float WindSmoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Does not quite reach its ends: u = 0 gives 0.0025, 0.5 gives 0.5 and 1 gives 0.9975.
double WindSigmoid(double u)
{
    return 1.0 / (1.0 + std::exp(-(12.0 * u - 6.0)));
}

Vector3f WindNormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Compares without a tolerance: the smallest change counts as a new target, and a NaN component
// differs even from itself.
bool WindDiffers(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}
} // namespace

SpeedTreeWind::SBranchWindLevel::SBranchWindLevel() : m_fTurbulence(0.3f), m_fTwitch(0.75f), m_fTwitchFreqScale(0.3f)
{
    FillWindCurve(m_afDistance, 0.0f);
    FillWindCurve(m_afDirectionAdherence, 0.0f);
    FillWindCurve(m_afWhip, 0.0f);
}

template<class TransferFunction>
void SpeedTreeWind::SBranchWindLevel::Transfer(TransferFunction& transfer)
{
    TransferWindCurve(transfer, m_afDistance, kWindDistanceNames);
    TransferWindCurve(transfer, m_afDirectionAdherence, kWindDirectionAdherenceNames);
    TransferWindCurve(transfer, m_afWhip, kWindWhipNames);
    transfer.Transfer(m_fTurbulence, "m_fTurbulence");
    transfer.Transfer(m_fTwitch, "m_fTwitch");
    transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
}

SpeedTreeWind::SWindGroup::SWindGroup()
    : m_fTwitchSharpness(20.0f), m_fRollMaxScale(1.0f), m_fRollMinScale(1.0f), m_fRollSpeed(0.3f),
      m_fRollSeparation(0.005f), m_fLeewardScalar(1.0f)
{
    FillWindCurve(m_afRippleDistance, 0.0f);
    FillWindCurve(m_afTumbleFlip, 0.0f);
    FillWindCurve(m_afTumbleTwist, 0.0f);
    FillWindCurve(m_afTumbleDirectionAdherence, 0.0f);
    FillWindCurve(m_afTwitchThrow, 0.0f);
}

template<class TransferFunction>
void SpeedTreeWind::SWindGroup::Transfer(TransferFunction& transfer)
{
    TransferWindCurve(transfer, m_afRippleDistance, kWindRippleDistanceNames);
    TransferWindCurve(transfer, m_afTumbleFlip, kWindTumbleFlipNames);
    TransferWindCurve(transfer, m_afTumbleTwist, kWindTumbleTwistNames);
    TransferWindCurve(transfer, m_afTumbleDirectionAdherence, kWindTumbleDirectionAdherenceNames);
    TransferWindCurve(transfer, m_afTwitchThrow, kWindTwitchThrowNames);
    transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
    transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
    transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
    transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
    transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
    transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
}

// With these defaults nothing sways: the curves are all zero, and a gust frequency of 0 leaves
// Gust no chance to start one.
SpeedTreeWind::SParams::SParams()
    : m_fStrengthResponse(5.0f), m_fDirectionResponse(2.5f), m_fAnchorOffset(0.0f), m_fAnchorDistanceScale(1.0f),
      m_fGlobalHeight(50.0f), m_fGlobalHeightExponent(2.0f), m_fFrondRippleTile(10.0f), m_fFrondRippleLightingScalar(1.0f),
      m_fRollingNoiseSize(0.005f), m_fRollingNoiseTwist(9.0f), m_fRollingNoiseTurbulence(32.0f),
      m_fRollingNoisePeriod(0.4f), m_fRollingNoiseSpeed(0.05f), m_fRollingBranchFieldMin(0.5f),
      m_fRollingBranchLightingAdjust(0.5f), m_fRollingBranchVerticalOffset(-0.5f), m_fRollingLeafRippleMin(0.5f),
      m_fRollingLeafTumbleMin(0.5f), m_fGustFrequency(0.0f), m_fGustStrengthMin(0.5f), m_fGustStrengthMax(1.0f),
      m_fGustDurationMin(1.0f), m_fGustDurationMax(4.0f), m_fGustRiseScalar(1.0f), m_fGustFallScalar(1.0f)
{
    for (auto& curve : m_afOscillation)
        FillWindCurve(curve, 0.0f);
    FillWindCurve(m_afGlobalDistance, 0.0f);
    FillWindCurve(m_afGlobalDirectionAdherence, 0.0f);
    FillWindCurve(m_afFrondRippleDistance, 0.0f);
}

// Names and order describe the stored data, so a renamed or moved field no longer matches assets
// saved before the change.
template<class TransferFunction>
void SpeedTreeWind::SParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
    transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
    transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
    transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
    for (int k = 0; k < kOscillations; ++k)
        TransferWindCurve(transfer, m_afOscillation[k], kWindOscillationNames[k]);
    transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
    transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
    TransferWindCurve(transfer, m_afGlobalDistance, kWindGlobalDistanceNames);
    TransferWindCurve(transfer, m_afGlobalDirectionAdherence, kWindGlobalDirectionAdherenceNames);
    // Stored names count from 1 and the arrays from 0: BranchLevel1 is m_asBranch[0].
    transfer.Transfer(m_asBranch[0], "BranchLevel1");
    transfer.Transfer(m_asBranch[1], "BranchLevel2");
    transfer.Transfer(m_asWindGroup[0], "LeafGroup1");
    transfer.Transfer(m_asWindGroup[1], "LeafGroup2");
    TransferWindCurve(transfer, m_afFrondRippleDistance, kWindFrondRippleDistanceNames);
    transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
    transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
    transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
    transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
    transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
    transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
    transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
    transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
    transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
    transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
    transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
    transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
    transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
    transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
    transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
    transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
    transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
    transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
    transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
}

// A last time of -1 marks a wind not yet stepped, whose first Advance then uses a step of 0. Equal
// start and end times stand for a change already finished.
SpeedTreeWind::SpeedTreeWind()
    : m_fMaxBranchLevel1Length(0.0f), m_fStrength(0.0f), m_vDirection(1.0f, 0.0f, 0.0f), m_dLastTime(-1.0),
      m_bGustingEnabled(false), m_fGust(0.0f), m_dGustTarget(0.0), m_dGustRiseEnd(0.0), m_dGustFallEnd(0.0),
      m_dGustStart(0.0), m_dGustAtStart(1.0), m_dGustFallStart(0.0), m_fStrengthTarget(0.0f),
      m_dStrengthStartTime(0.0), m_dStrengthEndTime(0.0), m_fStrengthAtStart(0.0f), m_vDirectionTarget(1.0f, 0.0f, 0.0f),
      m_vDirectionMidpoint(1.0f, 0.0f, 0.0f), m_dDirectionStartTime(0.0), m_dDirectionEndTime(0.0),
      m_vDirectionAtStart(1.0f, 0.0f, 0.0f)
{
    m_afBranchWindAnchor[0] = m_afBranchWindAnchor[1] = m_afBranchWindAnchor[2] = 0.0f;
    for (bool& option : m_abOptions)
        option = false;
    m_afRollingOffset[0] = m_afRollingOffset[1] = 0.0f;
    for (int k = 0; k < kOscillations; ++k)
        m_afOscillationDeltas[k] = m_afOscillationTimes[k] = 0.0f;
    std::memset(m_afShaderTable, 0, sizeof(m_afShaderTable));
}

// Only settings pass through here. Time, direction, strength, gust and phases are left out, as is
// the gusting switch, so a load leaves them as they were.
template<class TransferFunction>
void SpeedTreeWind::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_sParams, "m_sParams");
    transfer.Transfer(m_afBranchWindAnchor[0], "BranchWindAnchor0");
    transfer.Transfer(m_afBranchWindAnchor[1], "BranchWindAnchor1");
    transfer.Transfer(m_afBranchWindAnchor[2], "BranchWindAnchor2");
    transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
    for (int i = 0; i < NUM_WIND_OPTIONS; ++i)
        transfer.Transfer(m_abOptions[i], kWindOptionNames[i]);
}

// The asset's transfers reach the wind through these.
template void SpeedTreeWind::Transfer(StreamedBinaryWrite<false>&);
// The template's body is in this source, so other sources can link only to the transfer kinds
// listed here; a further kind needs its own line.
template void SpeedTreeWind::Transfer(StreamedBinaryWrite<true>&);
template void SpeedTreeWind::Transfer(StreamedBinaryRead<false>&);
template void SpeedTreeWind::Transfer(StreamedBinaryRead<true>&);
template void SpeedTreeWind::Transfer(RemapPPtrTransfer&);
template void SpeedTreeWind::Transfer(ProxyTransfer&);
template void SpeedTreeWind::Transfer(SafeBinaryRead&);

// Copies the same members that Transfer stores and leaves the running state alone, so a wind can
// take new settings in mid-motion and keep its direction, strength and phases. Null or the wind
// itself changes nothing.
void SpeedTreeWind::CopySettingsFrom(const SpeedTreeWind* other)
{
    if (other == nullptr || other == this)
        return;
    m_sParams = other->m_sParams;
    for (int i = 0; i < 3; ++i)
        m_afBranchWindAnchor[i] = other->m_afBranchWindAnchor[i];
    m_fMaxBranchLevel1Length = other->m_fMaxBranchLevel1Length;
    for (int i = 0; i < NUM_WIND_OPTIONS; ++i)
        m_abOptions[i] = other->m_abOptions[i];
}

// Scale multiplies both values, so those set after a Scale have to be in scaled units already.
void SpeedTreeWind::SetTreeValues(const Vector3f& branchAnchor, float maxBranchLevel1Length)
{
    m_afBranchWindAnchor[0] = branchAnchor.x;
    m_afBranchWindAnchor[1] = branchAnchor.y;
    m_afBranchWindAnchor[2] = branchAnchor.z;
    m_fMaxBranchLevel1Length = maxBranchLevel1Length;
}

void SpeedTreeWind::SetOption(EOptions option, bool enabled)
{
    // The unsigned comparison turns away negative values too, since -1 becomes the largest
    // unsigned number.
    if ((unsigned)option < (unsigned)NUM_WIND_OPTIONS)
        m_abOptions[option] = enabled;
}

bool SpeedTreeWind::IsOptionEnabled(EOptions option) const
{
    // A value out of range reads as off; the range test comes first, so the array is not indexed
    // with it.
    return (unsigned)option < (unsigned)NUM_WIND_OPTIONS && m_abOptions[option];
}

// Works on the current settings, so calls multiply: 2 and then 3 scale by 6. Distances grow with
// the factor, while roll separation and lighting adjustment are divided by it: factor 2 turns a
// global height of 50 into 100 and a separation of 0.005 into 0.0025. Whip, adherence, tumble and
// twitch curves stay as they are. A factor of 0 cannot be undone by a later call.
void SpeedTreeWind::Scale(float factor)
{
    SParams& p = m_sParams;
    ScaleWindCurve(p.m_afGlobalDistance, factor);
    ScaleWindCurve(p.m_afFrondRippleDistance, factor);
    for (SBranchWindLevel& level : p.m_asBranch)
        ScaleWindCurve(level.m_afDistance, factor);
    for (SWindGroup& group : p.m_asWindGroup)
    {
        ScaleWindCurve(group.m_afRippleDistance, factor);
        if (factor != 0.0f)
            group.m_fRollSeparation /= factor;
    }
    // A tree scaled to nothing keeps its lighting adjustment rather than an infinite one.
    if (factor != 0.0f)
        p.m_fRollingBranchLightingAdjust /= factor;
    p.m_fGlobalHeight *= factor;
    m_fMaxBranchLevel1Length *= factor;
    p.m_fAnchorOffset *= factor;
    for (float& a : m_afBranchWindAnchor)
        a *= factor;
}

// Reads evenly spaced points with linear interpolation. s = 0.37 scales to 3.33, so the result is
// 0.67 of point 3 plus 0.33 of point 4.
float SpeedTreeWind::Curve(const float curve[kCurvePoints], float s)
{
    const float scaled = WindClamp01(s) * (float)(kCurvePoints - 1);
    int g = (int)scaled;
    int h = g + 1;
    float f = scaled - (float)g;
    // s = 1 scales to exactly 9, which makes h 10, one past the end; both indices then take the
    // last point.
    if (h > kCurvePoints - 1)
    {
        g = h = kCurvePoints - 1;
        f = 0.0f;
    }
    return (1.0f - f) * curve[g] + f * curve[h];
}

// Sets the wind without a transition. With start, midpoint and target equal, any blend gives the
// same heading whatever direction window is left over, and the empty strength window makes Advance
// take the target at once.
void SpeedTreeWind::SetInitialDirectionAndStrength(const Vector4f& v)
{
    const Vector3f direction(v.x, v.y, v.z);
    m_vDirection = m_vDirectionTarget = m_vDirectionAtStart = m_vDirectionMidpoint = direction;
    m_fStrength = m_fStrengthTarget = m_fStrengthAtStart = v.w;
    m_dStrengthStartTime = m_dStrengthEndTime = m_dLastTime;
}

// Repeating the same wind does not restart a transition; only a changed target does. Windows start
// at the time of the last Advance, not at the moment of the call.
void SpeedTreeWind::SetDirectionAndStrength(const Vector4f& v)
{
    const Vector3f direction(v.x, v.y, v.z);
    if (WindDiffers(direction, m_vDirectionTarget))
    {
        m_vDirectionTarget = direction;
        // Starts from the present direction and not the old target, so a change in mid-turn goes
        // on without a jump.
        m_vDirectionAtStart = m_vDirection;
        m_dDirectionStartTime = m_dLastTime;
        // 0 for the same direction, 1 for the opposite one: larger turns take longer.
        const float m = 1.0f - (Dot(m_vDirection, direction) + 1.0f) * 0.5f;
        const float response = m_sParams.m_fDirectionResponse;
        // Lasts from half the response to the whole of it. For unit vectors and a response of 2.5,
        // a quarter turn has m = 0.5 and takes 1.25 + 0.625 = 1.875, and a reversal takes 2.5.
        m_dDirectionEndTime = m_dLastTime + (double)(response * m + response * 0.5f * (1.0f - m));
        // Exactly opposite directions add up to zero, which a plain normalisation would divide by.
        m_vDirectionMidpoint = WindNormalizeOrZero((m_vDirection + m_vDirectionTarget) * 0.5f);
    }
    if (v.w != m_fStrengthTarget)
    {
        m_fStrengthAtStart = m_fStrength;
        m_dStrengthStartTime = m_dLastTime;
        const float h = std::fabs(v.w - m_fStrength);
        const float response = m_sParams.m_fStrengthResponse;
        // The same rule by size of change: a response of 5 and a step from 0.2 to 0.8 give 5 × 0.6
        // + 2.5 × 0.4 = 4.
        m_dStrengthEndTime = m_dLastTime + (double)(response * h + response * 0.5f * (1.0f - h));
        m_fStrengthTarget = v.w;
    }
}

bool SpeedTreeWind::InTransition() const
{
    return WindDiffers(m_vDirection, m_vDirectionTarget) || m_fStrength != m_fStrengthTarget;
}

// The table of a wind switched off. A slot is the vector's index × 4 plus the component; most are
// 0, but the direction stays a unit vector along x, and a few others are 1.
void SpeedTreeWind::WriteRestTable()
{
    std::memset(m_afShaderTable, 0, sizeof(m_afShaderTable));
    m_afShaderTable[kWindVector * 4 + 0] = 1.0f;
    m_afShaderTable[kWindGlobal * 4 + 2] = 1.0f;
    m_afShaderTable[kWindGlobal * 4 + 3] = 1.0f;
    m_afShaderTable[kWindLeaf1Ripple * 4 + 2] = 1.0f;
    m_afShaderTable[kWindLeaf2Ripple * 4 + 2] = 1.0f;
    m_afShaderTable[kWindFrondRipple * 4 + 3] = 1.0f;
}

void SpeedTreeWind::Gust(double time, double dt)
{
    const SParams& p = m_sParams;
    // A gust may start once the last has died away or while it is being held, but not while it
    // rises or falls. Otherwise the test below draws no random number.
    const bool mayStart = time > m_dGustFallEnd || (time > m_dGustRiseEnd && time < m_dGustFallStart);
    // The step length stands on both sides and cancels out: a frequency of 5 gives about a 5%
    // chance per step. A step of 0 starts nothing, as 0 < 0 is false.
    if (mayStart && GustRandomFloat(0.0f, (float)dt) < (float)dt * p.m_fGustFrequency * 0.01f)
    {
        m_dGustStart = time;
        // The rise begins at the present gust, so one that follows a held gust blends over from
        // it.
        m_dGustAtStart = m_fGust;
        double target = GustRandomFloat(p.m_fGustStrengthMin, p.m_fGustStrengthMax);
        // Keeps steady wind and gust together within 1: at strength 0.7 a drawn target of 0.8
        // becomes 0.3.
        if (target > 1.0 - m_fStrength)
            target = 1.0 - m_fStrength;
        m_dGustTarget = target;
        const float difference = std::fabs((float)target - m_fStrength);
        // With a response of 5 and a difference of 0.4, r is 2 + 1.5 = 3.5. Before their scalars,
        // the rise then lasts 3.5 to 7 and the fall 7 to 10.5.
        const float r = p.m_fStrengthResponse * difference + p.m_fStrengthResponse * 0.5f * (1.0f - difference);
        const float scalar = m_fGust < (float)target ? p.m_fGustRiseScalar : p.m_fGustFallScalar;
        m_dGustRiseEnd = time + (double)(scalar * GustRandomFloat(r, 2.0f * r));
        m_dGustFallStart = m_dGustRiseEnd + (double)GustRandomFloat(p.m_fGustDurationMin, p.m_fGustDurationMax);
        m_dGustFallEnd = m_dGustFallStart + (double)(p.m_fGustFallScalar * GustRandomFloat(2.0f * r, 3.0f * r));
    }
    // Between the end of the rise and the start of the fall neither branch runs, and the gust
    // holds its last value.
    if (time < m_dGustRiseEnd)
    {
        const double u = (time - m_dGustStart) / (m_dGustRiseEnd - m_dGustStart);
        const double b = WindSigmoid(u);
        m_fGust = (float)(m_dGustAtStart + (m_dGustTarget - m_dGustAtStart) * b);
    }
    else if (time > m_dGustFallStart && m_dGustFallStart < m_dGustFallEnd && m_dGustFallEnd > 0.0)
    {
        const double u = (time - m_dGustFallStart) / (m_dGustFallEnd - m_dGustFallStart);
        // At u = 1 this is 0.9988, which leaves a trace of the gust. Later steps still come here
        // with u above 1, where the linear half carries b past 1 and the clamp below turns the
        // negative gust into 0.
        const double b = 0.5 * u + 0.5 * WindSigmoid(u);
        m_fGust = (float)(m_dGustTarget * (1.0 - b));
    }
    m_fGust = WindClamp01(m_fGust);
}

void SpeedTreeWind::Advance(bool enabled, double time)
{
    const double dt = m_dLastTime == -1.0 ? 0.0 : time - m_dLastTime;
    // Stored even while the wind is off, so that switching it on again does not bring one huge
    // step. The rest of the state waits unchanged and goes on from there.
    m_dLastTime = time;
    if (!enabled)
    {
        WriteRestTable();
        return;
    }
    // Runs before the strength is updated below, so a gust is sized by the strength of the step
    // before.
    if (m_bGustingEnabled)
        Gust(time, dt);

    // Direction: an even mix of linear and smoothstep; a reversal passes through the midpoint.
    double e = 1.0;
    if (m_dDirectionEndTime != m_dDirectionStartTime)
        e = WindClamp01((time - m_dDirectionStartTime) / (m_dDirectionEndTime - m_dDirectionStartTime));
    const float fe = (float)e;
    // A quarter of the way, e = 0.25, gives 0.125 + 0.078 = 0.203, which lies in the first half
    // and so goes 0.406 of the way to the midpoint.
    const float f = fe * 0.5f + WindSmoothstep(fe) * 0.5f;
    Vector3f direction = f < 0.5f ? Lerp(m_vDirectionAtStart, m_vDirectionMidpoint, 2.0f * f)
                                  : Lerp(m_vDirectionMidpoint, m_vDirectionTarget, 2.0f * (f - 0.5f));
    // Blending between unit vectors shortens them; this restores the length to 1.
    m_vDirection = WindNormalizeOrZero(direction);

    // Strength. A window of no length (a response of 0) means the change is immediate; waiting
    // on it would leave the wind at its old strength and in transition for good.
    double a = 1.0;
    if (m_dStrengthEndTime != m_dStrengthStartTime)
        a = WindClamp01((time - m_dStrengthStartTime) / (m_dStrengthEndTime - m_dStrengthStartTime));
    const float b = WindSmoothstep((float)a);
    // At the end the target itself is assigned: start plus difference could miss it by rounding,
    // and InTransition, which compares exactly, would stay true.
    m_fStrength = b >= 1.0f ? m_fStrengthTarget : m_fStrengthAtStart + (m_fStrengthTarget - m_fStrengthAtStart) * b;

    const float s = WindClamp01(m_fStrength + m_fGust);
    // The offset is added up step by step and not computed as speed × time, so a change of wind
    // alters the pace without making the pattern jump.
    const double roll = (double)s * (double)m_sParams.m_fRollingNoiseSpeed * dt;
    m_afRollingOffset[0] = (float)((double)m_afRollingOffset[0] + (double)m_vDirection.x * roll);
    m_afRollingOffset[1] = (float)((double)m_afRollingOffset[1] + (double)m_vDirection.y * roll);
    for (int k = 0; k < kOscillations; ++k)
    {
        // The curve gives a rate: a value of 3 and a step of 0.02 move the phase by 0.06. The
        // delta is kept for ComputeOscillationTimes.
        m_afOscillationDeltas[k] = (float)(dt * (double)Curve(m_sParams.m_afOscillation[k], s));
        m_afOscillationTimes[k] += m_afOscillationDeltas[k];
    }
    // Comes last, since the table takes the direction, strength and phases just updated.
    FillTable(s);
}

// Pushes the branch anchor downwind by the scaled branch length, after tilting the wind by the
// vertical offset. Direction (1, 0, 0), offset 1 and length 4 move it by (2.83, 2.83, 0).
void SpeedTreeWind::ComputeWindAnchor(float out[3]) const
{
    const Vector3f w(m_vDirection.x, m_vDirection.y + m_sParams.m_fAnchorOffset, m_vDirection.z);
    const Vector3f n = WindNormalizeOrZero(w);
    const float length = m_fMaxBranchLevel1Length * m_sParams.m_fAnchorDistanceScale;
    for (int i = 0; i < 3; ++i)
        out[i] = m_afBranchWindAnchor[i] + n[i] * length;
}

// Adds to the values passed in, so a caller can keep running times of its own; the array has to be
// initialised before the first call.
void SpeedTreeWind::ComputeOscillationTimes(float times[kOscillations]) const
{
    for (int k = 0; k < kOscillations; ++k)
        times[k] += m_afOscillationDeltas[k];
}

void SpeedTreeWind::FillTable(float s)
{
    const SParams& p = m_sParams;
    const SBranchWindLevel& b1 = p.m_asBranch[0];
    const SBranchWindLevel& b2 = p.m_asBranch[1];
    const SWindGroup& g1 = p.m_asWindGroup[0];
    const SWindGroup& g2 = p.m_asWindGroup[1];
    const float* t = m_afOscillationTimes;
    float anchor[3];
    ComputeWindAnchor(anchor);
    const Vector3f anchorVector(anchor[0], anchor[1], anchor[2]);
    const float anchorLength = Magnitude(anchorVector);
    const Vector3f anchorDirection = anchorLength > 0.0f ? anchorVector / anchorLength : Vector3f(0.0f, 0.0f, 0.0f);
    // The twitch rate of a leaf group from its oscillation curve; none where the curve stands still.
    auto twitch = [&](int k, const SWindGroup& group) {
        // A curve value of 2 and a sharpness of 20 give 0.5 × 20 × 10 = 100. Zero, negative and
        // tiny values give 0 instead of an enormous or negative rate.
        const float q = Curve(p.m_afOscillation[k], s);
        return q < 1.1920929e-7f ? 0.0f : (1.0f / q) * group.m_fTwitchSharpness * 10.0f;
    };
    // Rows are matched to the table's vectors by position alone, and WriteRestTable addresses the
    // same table by index, so a row inserted here shifts those after it. A global height of 50
    // goes in as 0.02, and a height of 0 as 1 to avoid dividing by zero.
    const float rows[kTableVectors][4] = {
        {m_vDirection.x, m_vDirection.y, m_vDirection.z, s},
        {t[0], Curve(p.m_afGlobalDistance, s), p.m_fGlobalHeight != 0.0f ? 1.0f / p.m_fGlobalHeight : 1.0f,
         p.m_fGlobalHeightExponent},
        {t[1], Curve(b1.m_afDistance, s), t[2], Curve(b2.m_afDistance, s)},
        {b1.m_fTwitch, b1.m_fTwitchFreqScale, b2.m_fTwitch, b2.m_fTwitchFreqScale},
        {Curve(b1.m_afWhip, s), Curve(b2.m_afWhip, s), 0.0f, 0.0f},
        {anchorDirection.x, anchorDirection.y, anchorDirection.z, anchorLength},
        {Curve(p.m_afGlobalDirectionAdherence, s),
         Curve(b1.m_afDirectionAdherence, s) * (m_abOptions[BRANCH_DIRECTIONAL_1] ? m_fMaxBranchLevel1Length : 1.0f),
         Curve(b2.m_afDirectionAdherence, s) * (m_abOptions[BRANCH_DIRECTIONAL_2] ? m_fMaxBranchLevel1Length : 1.0f), 0.0f},
        {b1.m_fTurbulence, b2.m_fTurbulence, 0.0f, 0.0f},
        {t[3], Curve(g1.m_afRippleDistance, s), g1.m_fLeewardScalar, 0.0f},
        {t[4], Curve(g1.m_afTumbleFlip, s), Curve(g1.m_afTumbleTwist, s), Curve(g1.m_afTumbleDirectionAdherence, s)},
        {Curve(g1.m_afTwitchThrow, s), twitch(5, g1), t[5], 0.0f},
        {t[6], Curve(g2.m_afRippleDistance, s), g2.m_fLeewardScalar, 0.0f},
        {t[7], Curve(g2.m_afTumbleFlip, s), Curve(g2.m_afTumbleTwist, s), Curve(g2.m_afTumbleDirectionAdherence, s)},
        {Curve(g2.m_afTwitchThrow, s), twitch(8, g2), t[8], 0.0f},
        {t[9], Curve(p.m_afFrondRippleDistance, s), p.m_fFrondRippleTile, p.m_fFrondRippleLightingScalar},
    };
    // Copies as many bytes as the table holds, so the rows above have to match it in size.
    std::memcpy(m_afShaderTable, rows, sizeof(m_afShaderTable));
}
