#include "Runtime/Audio/Mixer/AudioMixerDSP.h"

#include <math.h>
#include <cmath>
#include <string.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace audio
{
namespace mixer
{
namespace
{
// Keeps the followers off denormal numbers.
const float kTiny = 1e-16f;

float FromBits(uint32_t b)
{
    float f;
    memcpy(&f, &b, sizeof(f));
    return f;
}

void Store(std::atomic<float>& to, float value)
{
    to.store(value, std::memory_order_relaxed);
}

float Load(const std::atomic<float>& from)
{
    return from.load(std::memory_order_relaxed);
}

// Mean square or amplitude and the hold that follows it. Written as selects: a signal's levels
// cross their holds every few samples, which would make branches guess wrong.
inline void FollowHold(float value, float& hold, int32_t& counter, int32_t holdSamples, float release)
{
    const bool up = value > hold;
    // The counter stops at -1: a silent group must not run it round.
    const int32_t down = counter >= 0 ? counter - 1 : counter;
    counter = up ? holdSamples : down;
    const float released = kTiny + hold * release;
    const float kept = counter < 0 ? released : hold;
    hold = up ? value : kept;
}

struct DuckState
{
    float envelope;
    float gain;
    float parameters[kDuckParameterCount];
    uint32_t sideChainCapacity; // floats of the side-chain buffer the unit reads
};

const AudioEffectParameterDefinition kDuckParameters[kDuckParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f, 1.0f,
     100.0f, 1.0f},
};

float DuckCoefficient(float sampleRate, float seconds, int channels)
{
    const float samples = sampleRate * seconds * float(channels);
    return samples > 0.0f ? 1.0f - powf(FromBits(0x3C23D700u), 1.0f / samples) : 1.0f;
}
} // namespace

float DecibelsToGain(float decibels)
{
    if (!(decibels > -80.0f))
        return 0.0f;
    return FastPow(10.0f, decibels * 0.05f);
}

void DecibelsToGains(const float* decibels, float* gains, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    // FastPow(10, dB x 0.05) lane by lane, the product taken as FastPow takes it.
    const __m128 log2Ten = _mm_set1_ps(FastLog2(10.0f)), twentieth = _mm_set1_ps(0.05f), floor = _mm_set1_ps(-80.0f);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 db = _mm_loadu_ps(decibels + i);
        const __m128 gain = FastExp2Lanes(_mm_mul_ps(_mm_mul_ps(db, twentieth), log2Ten));
        _mm_storeu_ps(gains + i, _mm_and_ps(gain, _mm_cmpgt_ps(db, floor)));
    }
#endif
    for (; i < count; ++i)
        gains[i] = DecibelsToGain(decibels[i]);
}

float AudioMeasurement_GetTimeConstant(float accuracy, float samples)
{
    if (!(samples > 0.0f))
        return 1.0f;
    return 1.0f - FastPow(1.0f - accuracy, 1.0f / samples);
}

void ChannelGroupData::InitMetering(float sampleRate)
{
    levelCoefficient = AudioMeasurement_GetTimeConstant(0.99f, 0.3f * sampleRate);
    amplitudeDecay = 1.0f - AudioMeasurement_GetTimeConstant(0.9f, 1.7f * sampleRate);
    holdRelease = FastPow(10.0f, -0.5f / sampleRate);
    holdSamples = int32_t(2.0f * sampleRate);
}

float ChannelGroupData::GetMeasuredVULevel(int channel) const
{
    return channel >= 0 && channel < kMeters ? sqrtf(Load(meters[channel].meanSquare)) : 0.0f;
}

float ChannelGroupData::GetMeasuredPeakLevel(int channel) const
{
    return channel >= 0 && channel < kMeters ? sqrtf(Load(meters[channel].meanSquareHold)) : 0.0f;
}

namespace
{
// A fader's gain over one block: frame f at g0 + step x f, each frame's gain from the start rather
// than summed step by step, so that frames go side by side.
struct GainRamp
{
    const float* in;
    float g0, step;
};

void ApplyRamp(const GainRamp& ramp, float* out, unsigned length, size_t stride)
{
    const float* in = ramp.in;
    const float g0 = ramp.g0, step = ramp.step;
    const size_t samples = size_t(length) * stride;
    size_t f = 0;
    if (step == 0.0f && g0 != 0.0f)
    {
        // A gain at its target: every frame's gain is g0 + 0 x f, g0 itself, so the block is
        // only scaled (a zero gain keeps the ramp, where a negative zero becomes a positive one).
        size_t s = 0;
#if defined(__SSE2__)
        const __m128 g = _mm_set1_ps(g0);
        for (; s + 4 <= samples; s += 4)
            _mm_storeu_ps(out + s, _mm_mul_ps(_mm_loadu_ps(in + s), g));
#endif
        for (; s < samples; ++s)
            out[s] = in[s] * g0;
        return;
    }
#if defined(__SSE2__)
    if (stride == 2)
    {
        const __m128 start = _mm_set1_ps(g0), steps = _mm_set1_ps(step), two = _mm_set1_ps(2.0f);
        const __m128 four = _mm_set1_ps(4.0f);
        __m128 frames = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
        for (; f + 3 < length; f += 4)
        {
            const __m128 g01 = _mm_add_ps(start, _mm_mul_ps(steps, frames));
            const __m128 g23 = _mm_add_ps(start, _mm_mul_ps(steps, _mm_add_ps(frames, two)));
            _mm_storeu_ps(out + f * 2, _mm_mul_ps(_mm_loadu_ps(in + f * 2), g01));
            _mm_storeu_ps(out + f * 2 + 4, _mm_mul_ps(_mm_loadu_ps(in + f * 2 + 4), g23));
            frames = _mm_add_ps(frames, four);
        }
        for (; f + 1 < length; f += 2)
        {
            const __m128 g = _mm_add_ps(start, _mm_mul_ps(steps, frames));
            _mm_storeu_ps(out + f * 2, _mm_mul_ps(_mm_loadu_ps(in + f * 2), g));
            frames = _mm_add_ps(frames, two);
        }
    }
#endif
    for (; f < length; ++f)
    {
        const float g = g0 + step * float(f);
        for (size_t c = 0; c < stride; ++c)
            out[f * stride + c] = in[f * stride + c] * g;
    }
}

// The state of a stereo block's meters while no hold can run out in it: each hold is the running
// maximum of its follower, and where it was last raised gives its count.
struct StereoFollowers
{
    float ms[2], msHold[2], env[2], envHold[2];
    int32_t msPeakAt[2], envPeakAt[2];
    float level;
};

#if defined(__SSE2__)
// How a block's gain is applied on the way: not at all, ramped, or as one scale.
enum ShortChainGain
{
    kNoGain,
    kRamp,
    kScale
};

template<int kGain, bool kSuspend>
__attribute__((always_inline)) inline bool ShortChainBlock(StereoFollowers& m, const GainRamp* ramp, float* out, unsigned length, float lc,
                                                           float keep, float decay)
{
    const __m128 vKeep = _mm_set1_ps(keep), vLc = _mm_set1_ps(lc), vTiny = _mm_set1_ps(kTiny), vDecay = _mm_set1_ps(decay);
    const __m128 vAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    __m128 ms = _mm_setr_ps(m.ms[0], m.ms[1], 0.0f, 0.0f), env = _mm_setr_ps(m.env[0], m.env[1], 0.0f, 0.0f);
    // Lanes: the two mean squares, then the two amplitudes.
    __m128 hold = _mm_setr_ps(m.msHold[0], m.msHold[1], m.envHold[0], m.envHold[1]);
    __m128 raisedAt = zero; // one past the last frame that raised each hold, 0 for none
    __m128 frameAfter = one;
    __m128 level = _mm_set_ss(m.level);
    const auto frame = [&](__m128 squares, __m128 amplitudes) __attribute__((always_inline)) {
        ms = _mm_add_ps(_mm_mul_ps(ms, vKeep), squares);
        env = _mm_max_ps(_mm_mul_ps(env, vDecay), _mm_and_ps(_mm_cmpnlt_ps(amplitudes, env), amplitudes));
        const __m128 followers = _mm_movelh_ps(ms, env);
        raisedAt = _mm_max_ps(raisedAt, _mm_and_ps(_mm_cmpgt_ps(followers, hold), frameAfter));
        hold = _mm_max_ps(followers, hold);
        frameAfter = _mm_add_ps(frameAfter, one);
        if (kSuspend)
        {
            // The louder channel's amplitude, NaN taken as 0, as the frame-by-frame rule has it.
            const __m128 loud = _mm_max_ss(_mm_shuffle_ps(amplitudes, amplitudes, 1), _mm_max_ss(amplitudes, zero));
            level = _mm_add_ss(_mm_mul_ss(level, vKeep), _mm_add_ss(_mm_mul_ss(_mm_mul_ss(loud, loud), vLc), vTiny));
        }
    };
    const float* in = kGain != kNoGain ? ramp->in : out;
    const __m128 start = _mm_set1_ps(kGain != kNoGain ? ramp->g0 : 0.0f), steps = _mm_set1_ps(kGain != kNoGain ? ramp->step : 0.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 frames = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
    unsigned f = 0;
    for (; f + 2 <= length; f += 2)
    {
        __m128 x = _mm_loadu_ps(in + f * 2);
        if (kGain != kNoGain)
        {
            x = _mm_mul_ps(x, kGain == kScale ? start : _mm_add_ps(start, _mm_mul_ps(steps, frames)));
            frames = _mm_add_ps(frames, two);
            _mm_storeu_ps(out + f * 2, x);
        }
        const __m128 squares = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(x, x), vLc), vTiny);
        const __m128 amplitudes = _mm_and_ps(x, vAbs);
        frame(squares, amplitudes);
        frame(_mm_movehl_ps(squares, squares), _mm_movehl_ps(amplitudes, amplitudes));
    }
    if (f < length)
    {
        __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + f * 2)));
        if (kGain != kNoGain)
        {
            x = _mm_mul_ps(x, kGain == kScale ? start : _mm_add_ps(start, _mm_mul_ps(steps, frames)));
            _mm_storel_pi(reinterpret_cast<__m64*>(out + f * 2), x);
        }
        frame(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(x, x), vLc), vTiny), _mm_and_ps(x, vAbs));
    }
    float lanes[4], holds[4], at[4];
    _mm_storeu_ps(lanes, ms);
    if (std::isnan(lanes[0]) || std::isnan(lanes[1]))
        return false;
    _mm_storeu_ps(holds, hold);
    _mm_storeu_ps(at, raisedAt);
    m.ms[0] = lanes[0], m.ms[1] = lanes[1];
    _mm_storeu_ps(lanes, env);
    m.env[0] = lanes[0], m.env[1] = lanes[1];
    for (int c = 0; c < 2; ++c)
    {
        m.msHold[c] = holds[c], m.envHold[c] = holds[2 + c];
        m.msPeakAt[c] = int32_t(at[c]) - 1, m.envPeakAt[c] = int32_t(at[2 + c]) - 1;
    }
    m.level = _mm_cvtss_f32(level);
    return true;
}

template<int kGain, bool kSuspend>
bool ShortChainPlain(StereoFollowers& m, const GainRamp* ramp, float* out, unsigned length, float lc, float keep, float decay)
{
    return ShortChainBlock<kGain, kSuspend>(m, ramp, out, length, lc, keep, decay);
}

// The same loop in the three-operand encoding where the processor has it: the two-operand one spends
// about one instruction in five copying registers, and the loop is about as much throughput as chain.
template<int kGain, bool kSuspend>
__attribute__((target("avx"))) bool ShortChainAvx(StereoFollowers& m, const GainRamp* ramp, float* out, unsigned length, float lc, float keep,
                                                  float decay)
{
    return ShortChainBlock<kGain, kSuspend>(m, ramp, out, length, lc, keep, decay);
}

typedef bool (*ShortChainLoop)(StereoFollowers&, const GainRamp*, float*, unsigned, float, float, float);

template<bool kAvx>
ShortChainLoop ShortChainFor(int gain, bool suspend)
{
    static const ShortChainLoop loops[3][2] = {
        {kAvx ? &ShortChainAvx<kNoGain, false> : &ShortChainPlain<kNoGain, false>, kAvx ? &ShortChainAvx<kNoGain, true> : &ShortChainPlain<kNoGain, true>},
        {kAvx ? &ShortChainAvx<kRamp, false> : &ShortChainPlain<kRamp, false>, kAvx ? &ShortChainAvx<kRamp, true> : &ShortChainPlain<kRamp, true>},
        {kAvx ? &ShortChainAvx<kScale, false> : &ShortChainPlain<kScale, false>, kAvx ? &ShortChainAvx<kScale, true> : &ShortChainPlain<kScale, true>},
    };
    return loops[gain][suspend ? 1 : 0];
}

// While both amplitude followers stay far above kTiny for the whole block, adding kTiny after the
// decay leaves every value as it is, and a decayed value is never above the follower it came from:
// the follower is then the larger of its decayed value and the sample where the sample is not below
// it (a multiply and a maximum a frame, where the rule's multiply, add and select take twice as
// long), with the same results. The mean squares' multiply-add is then the longest chain. Applies
// the ramp, when given, on the way (and then clears it). A NaN sample can restart a follower from a
// smaller sample, which the bound does not cover: it leaves a NaN mean square, and the block is left
// to the full rule. Answers whether it measured the block.
bool MeasureStereoShortChain(StereoFollowers& m, const GainRamp*& ramp, float* out, unsigned length, bool suspend, float lc,
                             float keep, float decay)
{
    if (!(decay < 1.0f) || std::isnan(m.ms[0]) || std::isnan(m.ms[1]))
        return false;
    // Every follower value above 2^25 kTiny has kTiny under half its last place. A follower only
    // falls by the decay a frame (rounded down at most a part in 2^24).
    const double bound = 2.0 * double(kTiny) * 33554432.0 / std::pow(double(decay) * (1.0 - 1.0 / 8388608.0), double(length) + 1.0);
    if (!(double(m.env[0]) >= bound && double(m.env[1]) >= bound))
        return false;
    static const bool avx = __builtin_cpu_supports("avx");
    const int gain = ramp == nullptr ? kNoGain : ramp->step == 0.0f && ramp->g0 != 0.0f ? kScale : kRamp;
    const GainRamp* given = ramp;
    // Whatever the loop answers, it has applied the ramp.
    ramp = nullptr;
    return (avx ? ShortChainFor<true>(gain, suspend) : ShortChainFor<false>(gain, suspend))(m, given, out, length, lc, keep, decay);
}
#endif

// The meters and the suspend level over one block, frame by frame: each channel's followers and
// the suspend level are separate chains, so they overlap. kChannels 0 takes the count at run time.
// A ramp, when given, is applied to the block first (or on the way).
template<int kChannels>
void Measure(ChannelGroupData& data, const GainRamp* ramp, float* out, unsigned length, size_t stride, uint32_t flags)
{
    const size_t channels = kChannels > 0 ? size_t(kChannels) : std::min<size_t>(stride, ChannelGroupData::kMaxChannels);
    const bool levels = (flags & kFaderMeasureLevels) != 0;
    const bool suspend = (flags & kFaderMeasureSuspend) != 0;
    const float lc = data.levelCoefficient, keep = 1.0f - lc, decay = data.amplitudeDecay, release = data.holdRelease;
    const int32_t holdSamples = data.holdSamples;
    float ms[ChannelGroupData::kMaxChannels], msHold[ChannelGroupData::kMaxChannels];
    float env[ChannelGroupData::kMaxChannels], envHold[ChannelGroupData::kMaxChannels];
    int32_t msCounter[ChannelGroupData::kMaxChannels], envCounter[ChannelGroupData::kMaxChannels];
    for (size_t c = 0; c < channels; ++c)
    {
        const ChannelMeter& meter = data.meters[c];
        ms[c] = Load(meter.meanSquare), msHold[c] = Load(meter.meanSquareHold);
        env[c] = Load(meter.amplitude), envHold[c] = Load(meter.amplitudeHold);
        msCounter[c] = meter.meanSquareHoldCounter, envCounter[c] = meter.amplitudeHoldCounter;
    }
    float level = Load(data.suspendLevel);
    // While no hold's count can run out in this block (a new peak only restarts it), each hold is the
    // running maximum of its follower, and its count follows from where the maximum was first
    // reached: the same results as the sample-by-sample rule, without the counts in the loop.
    bool held = levels && holdSamples >= int32_t(length);
    for (size_t c = 0; c < channels && held; ++c)
        held = msCounter[c] >= int32_t(length) && envCounter[c] >= int32_t(length);
    if (!held && ramp != nullptr)
        ApplyRamp(*ramp, out, length, stride);
    if (held)
    {
        int32_t msPeakAt[ChannelGroupData::kMaxChannels], envPeakAt[ChannelGroupData::kMaxChannels];
        for (size_t c = 0; c < channels; ++c)
            msPeakAt[c] = envPeakAt[c] = -1;
        size_t f = 0;
#if defined(__SSE2__)
        if (kChannels == 2 && stride == 2)
        {
            StereoFollowers m = {{ms[0], ms[1]}, {msHold[0], msHold[1]}, {env[0], env[1]}, {envHold[0], envHold[1]}, {-1, -1}, {-1, -1}, level};
            if (MeasureStereoShortChain(m, ramp, out, length, suspend, lc, keep, decay))
            {
                for (int c = 0; c < 2; ++c)
                {
                    ms[c] = m.ms[c], msHold[c] = m.msHold[c], env[c] = m.env[c], envHold[c] = m.envHold[c];
                    msPeakAt[c] = m.msPeakAt[c], envPeakAt[c] = m.envPeakAt[c];
                }
                level = m.level;
                f = length;
            }
        }
#endif
        if (ramp != nullptr)
            ApplyRamp(*ramp, out, length, stride);
#if defined(__SSE2__)
        // Stereo: both channels' followers side by side in the low lanes, the same operations in the
        // same order as the loop below.
        if (kChannels == 2 && stride == 2 && f < length)
        {
            auto pair = [](float l, float r) { return _mm_setr_ps(l, r, 0.0f, 0.0f); };
            __m128 vMs = pair(ms[0], ms[1]), vMsHold = pair(msHold[0], msHold[1]);
            __m128 vEnv = pair(env[0], env[1]), vEnvHold = pair(envHold[0], envHold[1]);
            __m128i vMsAt = _mm_set1_epi32(-1), vEnvAt = _mm_set1_epi32(-1), vFrame = _mm_setzero_si128();
            const __m128 vKeep = _mm_set1_ps(keep), vLc = _mm_set1_ps(lc), vTiny = _mm_set1_ps(kTiny), vDecay = _mm_set1_ps(decay);
            const __m128 vAbs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            const __m128i vOne = _mm_set1_epi32(1);
            for (; f < length; ++f)
            {
                const __m128 v = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(out + f * 2)));
                vMs = _mm_add_ps(_mm_mul_ps(vMs, vKeep), _mm_add_ps(_mm_mul_ps(_mm_mul_ps(v, v), vLc), vTiny));
                const __m128i msUp = _mm_castps_si128(_mm_cmpgt_ps(vMs, vMsHold));
                vMsHold = _mm_max_ps(vMs, vMsHold);
                vMsAt = _mm_or_si128(_mm_and_si128(msUp, vFrame), _mm_andnot_si128(msUp, vMsAt));
                const __m128 a = _mm_and_ps(v, vAbs);
                const __m128 decayed = _mm_add_ps(vTiny, _mm_mul_ps(vEnv, vDecay));
                const __m128 below = _mm_cmplt_ps(a, vEnv);
                vEnv = _mm_or_ps(_mm_and_ps(below, decayed), _mm_andnot_ps(below, a));
                const __m128i envUp = _mm_castps_si128(_mm_cmpgt_ps(vEnv, vEnvHold));
                vEnvHold = _mm_max_ps(vEnv, vEnvHold);
                vEnvAt = _mm_or_si128(_mm_and_si128(envUp, vFrame), _mm_andnot_si128(envUp, vEnvAt));
                vFrame = _mm_add_epi32(vFrame, vOne);
                if (suspend)
                {
                    const float m = std::max(std::max(0.0f, _mm_cvtss_f32(a)), _mm_cvtss_f32(_mm_shuffle_ps(a, a, 1)));
                    level = level * keep + (m * m * lc + kTiny);
                }
            }
            float lanes[4];
            int32_t at[4];
            _mm_storeu_ps(lanes, vMs), ms[0] = lanes[0], ms[1] = lanes[1];
            _mm_storeu_ps(lanes, vMsHold), msHold[0] = lanes[0], msHold[1] = lanes[1];
            _mm_storeu_ps(lanes, vEnv), env[0] = lanes[0], env[1] = lanes[1];
            _mm_storeu_ps(lanes, vEnvHold), envHold[0] = lanes[0], envHold[1] = lanes[1];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), vMsAt), msPeakAt[0] = at[0], msPeakAt[1] = at[1];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), vEnvAt), envPeakAt[0] = at[0], envPeakAt[1] = at[1];
        }
#endif
        for (; f < length; ++f)
        {
            const float* x = out + f * stride;
            for (size_t c = 0; c < channels; ++c)
            {
                const float v = x[c];
                ms[c] = ms[c] * keep + (v * v * lc + kTiny);
                const bool msUp = ms[c] > msHold[c];
                msHold[c] = msUp ? ms[c] : msHold[c];
                msPeakAt[c] = msUp ? int32_t(f) : msPeakAt[c];
                const float a = fabsf(v);
                const float decayed = kTiny + env[c] * decay;
                env[c] = a < env[c] ? decayed : a;
                const bool envUp = env[c] > envHold[c];
                envHold[c] = envUp ? env[c] : envHold[c];
                envPeakAt[c] = envUp ? int32_t(f) : envPeakAt[c];
            }
            if (suspend)
            {
                float m = 0.0f;
                for (size_t k = 0; k < stride; ++k)
                    m = std::max(m, fabsf(x[k]));
                level = level * keep + (m * m * lc + kTiny);
            }
        }
        const int32_t last = int32_t(length) - 1;
        for (size_t c = 0; c < channels; ++c)
        {
            msCounter[c] = msPeakAt[c] >= 0 ? holdSamples - (last - msPeakAt[c]) : msCounter[c] - int32_t(length);
            envCounter[c] = envPeakAt[c] >= 0 ? holdSamples - (last - envPeakAt[c]) : envCounter[c] - int32_t(length);
        }
    }
    for (size_t f = 0; f < length && !held; ++f)
    {
        const float* x = out + f * stride;
        if (levels)
            for (size_t c = 0; c < channels; ++c)
            {
                const float v = x[c];
                // ms += 1e-16 + (v^2 - ms) * lc, one multiply-add deep.
                ms[c] = ms[c] * keep + (v * v * lc + kTiny);
                FollowHold(ms[c], msHold[c], msCounter[c], holdSamples, release);
                const float a = fabsf(v);
                const float decayed = kTiny + env[c] * decay;
                env[c] = a < env[c] ? decayed : a;
                FollowHold(env[c], envHold[c], envCounter[c], holdSamples, release);
            }
        if (suspend)
        {
            float m = 0.0f;
            for (size_t c = 0; c < stride; ++c)
                m = std::max(m, fabsf(x[c]));
            level = level * keep + (m * m * lc + kTiny);
        }
    }
    if (levels)
    {
        float maxMs = 0.0f, maxMsHold = 0.0f, maxEnv = 0.0f, maxEnvHold = 0.0f;
        for (size_t c = 0; c < channels; ++c)
        {
            ChannelMeter& meter = data.meters[c];
            Store(meter.meanSquare, ms[c]);
            Store(meter.meanSquareHold, msHold[c]);
            Store(meter.amplitude, env[c]);
            Store(meter.amplitudeHold, envHold[c]);
            meter.meanSquareHoldCounter = msCounter[c];
            meter.amplitudeHoldCounter = envCounter[c];
            maxMs = std::max(maxMs, ms[c]);
            maxMsHold = std::max(maxMsHold, msHold[c]);
            maxEnv = std::max(maxEnv, env[c]);
            maxEnvHold = std::max(maxEnvHold, envHold[c]);
        }
        // Record 8 holds the maxima of the block's last frame, the only one that stays.
        if (length > 0)
        {
            Store(data.meters[8].meanSquare, maxMs);
            Store(data.meters[8].meanSquareHold, maxMsHold);
            Store(data.meters[8].amplitude, maxEnv);
            Store(data.meters[8].amplitudeHold, maxEnvHold);
        }
    }
    if (suspend)
    {
        Store(data.suspendLevel, level);
        const int32_t countdown = data.suspendCountdown.load(std::memory_order_relaxed);
        if (countdown > 0)
            data.suspendCountdown.store(std::max<int32_t>(0, countdown - int32_t(length)), std::memory_order_relaxed);
    }
}
} // namespace

int AudioMixerFaderProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int, int outChannels)
{
    ChannelGroupData* data = static_cast<ChannelGroupData*>(state->effectdata);
    if (data == nullptr || outChannels <= 0)
        return 0;
    const size_t stride = size_t(outChannels);
    const size_t samples = size_t(length) * stride;
    const uint32_t flags = data->flags.load(std::memory_order_relaxed);
    const float target = Load(data->targetGain);
    const bool measure = (flags & (kFaderMeasureLevels | kFaderMeasureSuspend)) != 0;
    GainRamp ramp = {in, data->currentGain, 0.0f};
    const GainRamp* pending = nullptr;
    if ((flags & kFaderApplyGain) && fabsf(target - 1.0f) >= 0.001f)
    {
        ramp.step = length > 0 ? (target - ramp.g0) / float(length) : 0.0f;
        // Stereo meters apply the ramp as they go through the block.
        if (measure && stride == 2)
            pending = &ramp;
        else
            ApplyRamp(ramp, out, length, stride);
        // The target itself, not the sum of the steps: a fade to 0 ends in exact silence.
        data->currentGain = target;
    }
    else if (in != out)
        memcpy(out, in, samples * sizeof(float));

    if (measure)
    {
        // Stereo, the kit's only layout, with its channels' followers side by side in registers.
        if (stride == 2)
            Measure<2>(*data, pending, out, length, stride, flags);
        else
            Measure<0>(*data, nullptr, out, length, stride, flags);
    }
    return 0;
}

int AudioMixerSendProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    EffectMemory* effect = static_cast<EffectMemory*>(state->effectdata);
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    if (in != out)
        memcpy(out, in, n * sizeof(float));
    if (effect == nullptr || effect->sideChainBuffer == nullptr || n == 0)
        return 0;
    const size_t kept = std::min<size_t>(n, effect->sideChainCapacity);
    const float start = effect->sendLevel;
    const float wet = Load(effect->wetLevel);
    const float step = (wet - start) / float(n);
    float* buffer = effect->sideChainBuffer;
    // Sample k at the start level plus k steps, each from the start rather than summed step by step,
    // so that samples go side by side.
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 levels0 = _mm_set1_ps(start), steps = _mm_set1_ps(step), four = _mm_set1_ps(4.0f);
    __m128 at = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    for (; k + 4 <= kept; k += 4)
    {
        const __m128 level = _mm_add_ps(levels0, _mm_mul_ps(steps, at));
        _mm_storeu_ps(buffer + k, _mm_add_ps(_mm_loadu_ps(buffer + k), _mm_mul_ps(_mm_loadu_ps(in + k), level)));
        at = _mm_add_ps(at, four);
    }
#endif
    for (; k < kept; ++k)
        buffer[k] += in[k] * (start + step * float(k));
    // The target itself at the end of the block, not the sum of the steps.
    effect->sendLevel = wet;
    return 0;
}

int AudioMixerReceiveProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    const size_t n = size_t(length) * size_t(std::max(inChannels, 0));
    const EffectMemory* effect = static_cast<const EffectMemory*>(state->effectdata);
    const float* buffer = state->sidechainbuffer;
    const size_t kept = effect != nullptr && buffer != nullptr ? std::min<size_t>(n, effect->sideChainCapacity) : 0;
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= kept; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(in + k), _mm_loadu_ps(buffer + k)));
#endif
    for (; k < kept; ++k)
        out[k] = in[k] + buffer[k];
    if (in != out && kept < n)
        memcpy(out + kept, in + kept, (n - kept) * sizeof(float));
    return 0;
}

int AudioMixerDuckingCreateCallback(OstraAudioEffectState* state)
{
    DuckState* duck = static_cast<DuckState*>(OSTRA_CALLOC(kMemAudio, 1, sizeof(DuckState)));
    for (int i = 0; i < kDuckParameterCount; ++i)
        duck->parameters[i] = kDuckParameters[i].defaultval;
    const EffectMemory* effect = static_cast<const EffectMemory*>(state->effectdata);
    duck->sideChainCapacity = effect != nullptr ? effect->sideChainCapacity : 0;
    duck->gain = 1.0f;
    // The unit's effect data becomes the duck state.
    state->effectdata = duck;
    return 0;
}

int AudioMixerDuckingDestroyCallback(OstraAudioEffectState* state)
{
    if (state->effectdata != nullptr)
        OSTRA_FREE(kMemAudio, state->effectdata);
    state->effectdata = nullptr;
    return 0;
}

int AudioMixerDuckingSetParameterCallback(OstraAudioEffectState* state, int index, float value)
{
    DuckState* duck = static_cast<DuckState*>(state->effectdata);
    if (duck != nullptr && index >= 0 && index < kDuckParameterCount)
        duck->parameters[index] = value;
    return 0;
}

int AudioMixerDuckingGetFloatBufferCallback(OstraAudioEffectState* state, const char*, float* buffer, int count)
{
    const DuckState* duck = static_cast<const DuckState*>(state->effectdata);
    if (duck == nullptr || buffer == nullptr)
        return 0;
    if (count > 0)
        buffer[0] = 10.0f * log10f(duck->envelope);
    if (count > 1)
        buffer[1] = 20.0f * log10f(duck->gain);
    return 0;
}

int AudioMixerDuckingProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    DuckState* duck = static_cast<DuckState*>(state->effectdata);
    const int channels = std::max(inChannels, 0);
    const size_t n = size_t(length) * size_t(channels);
    if (duck == nullptr)
    {
        if (in != out)
            memcpy(out, in, n * sizeof(float));
        return 0;
    }
    const float* p = duck->parameters;
    const float threshold = p[0], ratio = p[1], make = p[4], knee = p[5], mix = p[6];
    const float sr = float(state->samplerate);
    const float attack = DuckCoefficient(sr, p[2], channels);
    const float release = DuckCoefficient(sr, p[3], channels);
    const float makeup = powf(10.0f, 0.05f * make);
    const float slope = (1.0f / ratio - 1.0f) * 0.5f;
    const float kneeSlope = slope * 0.025f / (knee > 0.0f ? knee : 1.0f);
    const float inverseThreshold = powf(10.0f, -0.1f * threshold);
    const float kneeLow = powf(10.0f, -0.1f * knee);
    const float kneeHigh = 1.0f / kneeLow;
    const float* sideChain = state->sidechainbuffer;
    const size_t sideChainKept = sideChain != nullptr ? std::min<size_t>(n, duck->sideChainCapacity) : 0;
    float envelope = duck->envelope, gain = duck->gain;
    for (size_t k = 0; k < n; ++k)
    {
        const float x = in[k];
        const float d = x + ((k < sideChainKept ? sideChain[k] : 0.0f) - x) * mix;
        const float power = 1e-11f + d * d;
        envelope += kTiny + (power - envelope) * (power > envelope ? attack : release);
        const float r = envelope * inverseThreshold;
        if (r < kneeLow)
            gain = makeup;
        else if (r >= kneeHigh)
            gain = makeup * powf(r, slope);
        else
        {
            const float above = knee + 10.0f * log10f(r);
            gain = makeup * powf(10.0f, kneeSlope * above * above);
        }
        out[k] = x * gain;
    }
    duck->envelope = envelope;
    duck->gain = gain;
    return 0;
}

const AudioEffectParameterDefinition* GetDuckVolumeParameters()
{
    return kDuckParameters;
}
} // namespace mixer
} // namespace audio
