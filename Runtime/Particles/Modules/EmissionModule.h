#pragma once
// How many particles one simulation step emits: a rate over time or over distance, plus up to
// four bursts per loop with fixed or random counts.
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Particles/ParticleSystemState.h"

enum { kParticleSystemMaxBursts = 4 };

struct ParticleSystemEmissionData
{
    int32_t m_Type; // 0 rate over time; any other value rate over distance
    MinMaxCurve rate;
    float burstTime[kParticleSystemMaxBursts];
    int32_t burstParticleCount[kParticleSystemMaxBursts];
    int32_t burstParticleMaxCount[kParticleSystemMaxBursts];
    int32_t m_BurstCount;

    bool IsDistanceEmitter() const { return m_Type != 0; }
    // The burst count the loops may use (stored data can hold anything).
    int GetBurstCount() const { return m_BurstCount < 0 ? 0 : (m_BurstCount > kParticleSystemMaxBursts ? kParticleSystemMaxBursts : m_BurstCount); }
};

class EmissionModule : public ParticleSystemModule
{
public:
    EmissionModule();

    // The step's count over [fromT, toT) (toT < fromT: the step wrapped past the loop's end):
    // amountToEmit gets the continuous count plus the bursts, numContinuous the continuous count.
    static void Emit(ParticleSystemEmissionState& state, unsigned& amountToEmit, unsigned& numContinuous, Rand& rand,
                     const ParticleSystemEmissionData& data, const Vector3f& velocity, float fromT, float toT, float dt,
                     float length);
    void CheckConsistency();
    // Burst counts above the given particle maximum come down to it.
    void LimitBurstCounts(int maxParticles);
    void ResetSeed(const ParticleSystemReadOnlyState& readOnly) { m_Random.SetSeed(readOnly.randomSeed); }

    ParticleSystemEmissionData& GetEmissionData() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionData() const { return m_Data; }
    Rand& GetRandom() { return m_Random; }

    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ParticleSystemEmissionData m_Data;
    Rand m_Random;
};

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Data.m_Type, "m_Type");
    transfer.Transfer(m_Data.rate, "rate");
    static const char* const kCount[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kCountMax[] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTime[] = {"time0", "time1", "time2", "time3"};
    for (int i = 0; i < kParticleSystemMaxBursts; ++i)
        transfer.Transfer(m_Data.burstParticleCount[i], kCount[i]);
    for (int i = 0; i < kParticleSystemMaxBursts; ++i)
        transfer.Transfer(m_Data.burstParticleMaxCount[i], kCountMax[i]);
    for (int i = 0; i < kParticleSystemMaxBursts; ++i)
        transfer.Transfer(m_Data.burstTime[i], kTime[i]);
    transfer.Transfer(m_Data.m_BurstCount, "m_BurstCount");
    transfer.Align();
    if (transfer.IsOldVersion(1))
        for (int i = 0; i < kParticleSystemMaxBursts; ++i)
            m_Data.burstParticleMaxCount[i] = m_Data.burstParticleCount[i];
}
