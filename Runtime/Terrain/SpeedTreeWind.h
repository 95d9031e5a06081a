#pragma once
// The wind of one tree kind: artist-tuned response times and curves (each sampled over the effective
// wind strength 0..1 at ten points), a small simulation that follows a target direction and strength
// smoothly and adds random gusts, ten oscillation clocks, and the fifteen shader vectors the tree
// materials read each frame.
#include <stdint.h>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class SpeedTreeWind
{
public:
    enum { kCurvePoints = 10, kOscillations = 10, kTableVectors = 15, kTableFloats = kTableVectors * 4 };

    // The table's vectors, in the order the shaders' property names list them.
    enum ETableVector
    {
        kWindVector = 0,
        kWindGlobal,
        kWindBranch,
        kWindBranchTwitch,
        kWindBranchWhip,
        kWindBranchAnchor,
        kWindBranchAdherences,
        kWindTurbulences,
        kWindLeaf1Ripple,
        kWindLeaf1Tumble,
        kWindLeaf1Twitch,
        kWindLeaf2Ripple,
        kWindLeaf2Tumble,
        kWindLeaf2Twitch,
        kWindFrondRipple
    };

    enum EOptions
    {
        GLOBAL_WIND = 0,
        GLOBAL_PRESERVE_SHAPE,
        BRANCH_SIMPLE_1,
        BRANCH_DIRECTIONAL_1,
        BRANCH_DIRECTIONAL_FROND_1,
        BRANCH_TURBULENCE_1,
        BRANCH_WHIP_1,
        BRANCH_OSC_COMPLEX_1,
        BRANCH_SIMPLE_2,
        BRANCH_DIRECTIONAL_2,
        BRANCH_DIRECTIONAL_FROND_2,
        BRANCH_TURBULENCE_2,
        BRANCH_WHIP_2,
        BRANCH_OSC_COMPLEX_2,
        LEAF_RIPPLE_VERTEX_NORMAL_1,
        LEAF_RIPPLE_COMPUTED_1,
        LEAF_TUMBLE_1,
        LEAF_TWITCH_1,
        LEAF_OCCLUSION_1,
        LEAF_RIPPLE_VERTEX_NORMAL_2,
        LEAF_RIPPLE_COMPUTED_2,
        LEAF_TUMBLE_2,
        LEAF_TWITCH_2,
        LEAF_OCCLUSION_2,
        FROND_RIPPLE_ONE_SIDED,
        FROND_RIPPLE_TWO_SIDED,
        FROND_RIPPLE_ADJUST_LIGHTING,
        ROLLING,
        NUM_WIND_OPTIONS
    };

    struct SBranchWindLevel
    {
        float m_afDistance[kCurvePoints];
        float m_afDirectionAdherence[kCurvePoints];
        float m_afWhip[kCurvePoints];
        float m_fTurbulence;
        float m_fTwitch;
        float m_fTwitchFreqScale;

        SBranchWindLevel();
        static const char* GetTypeString() { return "SBranchWindLevel"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct SWindGroup
    {
        float m_afRippleDistance[kCurvePoints];
        float m_afTumbleFlip[kCurvePoints];
        float m_afTumbleTwist[kCurvePoints];
        float m_afTumbleDirectionAdherence[kCurvePoints];
        float m_afTwitchThrow[kCurvePoints];
        float m_fTwitchSharpness;
        float m_fRollMaxScale;
        float m_fRollMinScale;
        float m_fRollSpeed;
        float m_fRollSeparation;
        float m_fLeewardScalar;

        SWindGroup();
        static const char* GetTypeString() { return "SWindGroup"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct SParams
    {
        float m_fStrengthResponse;
        float m_fDirectionResponse;
        float m_fAnchorOffset;
        float m_fAnchorDistanceScale;
        float m_afOscillation[kOscillations][kCurvePoints];
        float m_fGlobalHeight;
        float m_fGlobalHeightExponent;
        float m_afGlobalDistance[kCurvePoints];
        float m_afGlobalDirectionAdherence[kCurvePoints];
        SBranchWindLevel m_asBranch[2];
        SWindGroup m_asWindGroup[2];
        float m_afFrondRippleDistance[kCurvePoints];
        float m_fFrondRippleTile;
        float m_fFrondRippleLightingScalar;
        float m_fRollingNoiseSize;
        float m_fRollingNoiseTwist;
        float m_fRollingNoiseTurbulence;
        float m_fRollingNoisePeriod;
        float m_fRollingNoiseSpeed;
        float m_fRollingBranchFieldMin;
        float m_fRollingBranchLightingAdjust;
        float m_fRollingBranchVerticalOffset;
        float m_fRollingLeafRippleMin;
        float m_fRollingLeafTumbleMin;
        float m_fGustFrequency;
        float m_fGustStrengthMin;
        float m_fGustStrengthMax;
        float m_fGustDurationMin;
        float m_fGustDurationMax;
        float m_fGustRiseScalar;
        float m_fGustFallScalar;

        SParams();
        static const char* GetTypeString() { return "SParams"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    SpeedTreeWind();

    void SetParams(const SParams& params) { m_sParams = params; }
    const SParams& GetParams() const { return m_sParams; }
    // Everything stored (parameters, anchor, branch length, options), no simulation state.
    void CopySettingsFrom(const SpeedTreeWind* other);

    void SetTreeValues(const Vector3f& branchAnchor, float maxBranchLevel1Length);
    Vector3f GetBranchAnchor() const { return Vector3f(m_afBranchWindAnchor[0], m_afBranchWindAnchor[1], m_afBranchWindAnchor[2]); }
    float GetMaxBranchLength() const { return m_fMaxBranchLevel1Length; }

    void SetOption(EOptions option, bool enabled);
    bool IsOptionEnabled(EOptions option) const;

    void EnableGusting(bool enabled) { m_bGustingEnabled = enabled; }
    void SetGustFrequency(float frequency) { m_sParams.m_fGustFrequency = frequency; }

    // Adapts the wind to a tree scaled by factor.
    void Scale(float factor);

    // xyz direction, w strength: set at once, no transition.
    void SetInitialDirectionAndStrength(const Vector4f& v);
    // Starts transitions toward a new target.
    void SetDirectionAndStrength(const Vector4f& v);
    bool InTransition() const;

    void Advance(bool enabled, double time);
    // Only moves the clock on, so the next Advance sees no huge step.
    void AdvanceWithoutUpdate(double time) { m_dLastTime = time; }

    void ComputeWindAnchor(float out[3]) const;
    // Adds the last advance's ten clock steps to a renderer's own clocks.
    void ComputeOscillationTimes(float times[kOscillations]) const;
    const float* GetShaderTable() const { return m_afShaderTable; }

    float GetStrength() const { return m_fStrength; }
    const Vector3f& GetDirection() const { return m_vDirection; }
    float GetStrengthTarget() const { return m_fStrengthTarget; }
    const Vector3f& GetDirectionTarget() const { return m_vDirectionTarget; }
    float GetGustAmount() const { return m_fGust; }
    double GetLastTime() const { return m_dLastTime; }
    const float* GetOscillationTimes() const { return m_afOscillationTimes; }

    // A curve sampled at strength s (0..1): linear between its ten points.
    static float Curve(const float curve[kCurvePoints], float s);

    static const char* GetTypeString() { return "SpeedTreeWind"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Gust(double time, double dt);
    void WriteRestTable();
    void FillTable(float s);

    // Stored.
    SParams m_sParams;
    float m_afBranchWindAnchor[3];
    float m_fMaxBranchLevel1Length;
    bool m_abOptions[NUM_WIND_OPTIONS];

    // Simulation.
    float m_fStrength;
    Vector3f m_vDirection;
    double m_dLastTime;
    bool m_bGustingEnabled;
    float m_fGust;
    double m_dGustTarget;
    double m_dGustRiseEnd;
    double m_dGustFallEnd;
    double m_dGustStart;
    double m_dGustAtStart;
    double m_dGustFallStart;
    float m_fStrengthTarget;
    double m_dStrengthStartTime;
    double m_dStrengthEndTime;
    float m_fStrengthAtStart;
    Vector3f m_vDirectionTarget;
    Vector3f m_vDirectionMidpoint;
    double m_dDirectionStartTime;
    double m_dDirectionEndTime;
    Vector3f m_vDirectionAtStart;
    float m_afRollingOffset[2];
    float m_afOscillationDeltas[kOscillations];
    float m_afOscillationTimes[kOscillations];
    float m_afShaderTable[kTableFloats];
};

// One renderer's own oscillation clocks: they move only in frames in which it is drawn.
struct SpeedTreeWindTimes
{
    float lastTickTime = 0.0f;
    float times[SpeedTreeWind::kOscillations] = {};
};
