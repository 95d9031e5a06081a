/*
 * Works out how many particles a step emits and keeps the stored settings within usable limits.
 * Emit integrates the rate over the step, carries the fractional particle over in the caller's
 * state, and then adds the bursts whose times fall inside the step. A step that wraps past the
 * loop's end is handled as two pieces, for the rate and the bursts alike. Emit is static and draws
 * its random numbers from the generator it is given, so results depend on the order of those
 * draws.
 */
#include "Runtime/Particles/Modules/EmissionModule.h"

#include <algorithm>
#include <cmath>

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
    m_Data.m_Type = 0;
    m_Data.rate.SetScalar(10.0f);
    // All four slots get values, but none fires while the burst count is 0. Equal counts make a
    // burst of fixed size.
    for (int i = 0; i < kParticleSystemMaxBursts; ++i)
    {
        m_Data.burstTime[i] = 0.0f;
        m_Data.burstParticleCount[i] = 30;
        m_Data.burstParticleMaxCount[i] = 30;
    }
    m_Data.m_BurstCount = 0;
}

namespace
{
// Sums the bursts with times in [from, to). The half-open range keeps a burst on the border of two
// adjoining steps from firing twice.
unsigned BurstsIn(Rand& rand, const ParticleSystemEmissionData& data, float from, float to)
{
    unsigned total = 0;
    const int bursts = data.GetBurstCount();
    for (int i = 0; i < bursts; ++i)
    {
        const float t = data.burstTime[i];
        if (!(t >= from && t < to))
            continue;
        // In 64 bits: the spread of two stored counts can exceed an int.
        const int64_t cnt = data.burstParticleCount[i];
        const int64_t cntmax = data.burstParticleMaxCount[i];
        int64_t n = cnt;
        // The second count itself is never drawn: 10 and 30 give 10 to 29, and 30 and 10 give 30
        // down to 11. Equal counts draw no random number.
        if (cnt < cntmax)
            n = cnt + int64_t(rand.Get() % uint64_t(cntmax - cnt));
        else if (cntmax < cnt)
            n = cnt - int64_t(rand.Get() % uint64_t(cnt - cntmax));
        total += (unsigned)std::max<int64_t>(n, 0);
    }
    return total;
}
} // namespace

void EmissionModule::Emit(ParticleSystemEmissionState& state, unsigned& amountToEmit, unsigned& numContinuous, Rand& rand,
                          const ParticleSystemEmissionData& data, const Vector3f& velocity, float fromT, float toT, float dt,
                          float length)
{
    // Drawn once per call, so both pieces of a wrapped step evaluate the rate with the same random
    // value.
    const float r = rand.GetFloat();
    auto rate = [&](float x) { return std::max(Evaluate(data.rate, x / length, r), 0.0f); };
    const float F = fromT, T = toT, L = length;
    float amount = 0.0f;
    if (data.IsDistanceEmitter())
        amount = rate(T) * dt * Magnitude(velocity);
    else if (F > 0.0f && T >= F)
        amount = rate(T) * (T - F);
    else if (F > 0.0f)
    {
        // Time after the restart plus time before the end: from 4.9 to 0.1 in a loop of 5 gives
        // 0.1 + 0.1, so a steady rate of 10 yields 2.
        const float t2 = T > 0.0f ? T : 0.0f;
        amount = rate(t2) * t2 + rate(L) * (L - F);
    }
    else if (T > 0.0f)
        amount = rate(T) * T;
    // Also turns a NaN amount into 0.
    if (!(amount >= 0.0f))
        amount = 0.0f;
    // The share of the step between two particles, such as 0.25 for an amount of 4; tiny amounts
    // use 1 to avoid a huge quotient.
    state.m_EmitInterval = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    // A huge stored rate (or an infinite one) would not fit the count: emit at most the int32 limit a step.
    const float total = std::min(amount + state.m_ToEmitAccumulator, 2147483520.0f);
    const unsigned count = (unsigned)total;
    // The fraction waits for the next step: 2.5 plus a carried 0.75 emits 3 and keeps 0.25.
    state.m_ToEmitAccumulator = total - (float)count;
    amountToEmit = numContinuous = count;
    // Distance emitters stop here and so fire no bursts.
    if (data.IsDistanceEmitter())
        return;
    if (F > 0.0f && T >= F)
        amountToEmit += BurstsIn(rand, data, F, T);
    else if (F > 0.0f)
    {
        amountToEmit += BurstsIn(rand, data, 0.0f, T > 0.0f ? T : 0.0f);
        // The small margin lets a burst stored at exactly the loop's end fire, which the half-open
        // range would leave out.
        amountToEmit += BurstsIn(rand, data, F, L + 0.0001f);
    }
    else if (T > 0.0f)
        amountToEmit += BurstsIn(rand, data, 0.0f, T);
}

// The burst count is clamped before the loop uses it as a bound. Negative burst counts may remain;
// BurstsIn counts them as 0.
void EmissionModule::CheckConsistency()
{
    m_Data.rate.SetScalar(std::max(m_Data.rate.GetScalar(), 0.0f));
    // Stored counts outside the four slots would run the loops past them.
    m_Data.m_BurstCount = m_Data.GetBurstCount();
    for (int i = 0; i < m_Data.m_BurstCount; ++i)
    {
        m_Data.burstTime[i] = std::max(m_Data.burstTime[i], 0.0f);
        // Compared as integers: through a float, a count near the int32 limit rounds past it.
        m_Data.burstParticleMaxCount[i] = std::max(m_Data.burstParticleCount[i], m_Data.burstParticleMaxCount[i]);
    }
}

// Covers all four slots, including those beyond the current burst count. Capping both values keeps
// their order: 50 and 80 under a limit of 60 become 50 and 60.
void EmissionModule::LimitBurstCounts(int maxParticles)
{
    for (int i = 0; i < kParticleSystemMaxBursts; ++i)
    {
        m_Data.burstParticleCount[i] = std::min(m_Data.burstParticleCount[i], maxParticles);
        m_Data.burstParticleMaxCount[i] = std::min(m_Data.burstParticleMaxCount[i], maxParticles);
    }
}
