#pragma once
// The mixer's own units (faders with meters, send, receive, duck volume) as native effects, their
// fader and meter record shared with the main thread, the level read-out, and the fast power the
// mixer's level math uses.
#include <stdint.h>
#include <string.h>

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Audio/AudioPluginInterface.h"

namespace FMOD
{
class DSP;
class DSPConnection;
}

namespace audio
{
namespace mixer
{
// log2 a from the float's exponent and a cubic of its mantissa; a must be positive.
inline float FastLog2(float a)
{
    uint32_t bits;
    memcpy(&bits, &a, sizeof(bits));
    const float e = float(int32_t((bits >> 23) & 0xFFu) - 127);
    const float m = float(bits & 0x7FFFFFu) * (1.0f / 8388608.0f);
    return e + m * (1.4379071f + m * (-0.6322882f + m * 0.19438113f));
}

#if defined(__SSE2__)
// 2^t in each lane: a quadratic of the fraction times 2^floor(t) built in the exponent bits (t clamped
// to -127..127). The clamps are the max and min instructions, whose NaN rule is the scalar form's
// (written as selects the compiler made them branches), and the whole part and the exponent bits
// never go through an integer register.
inline __m128 FastExp2Lanes(__m128 t)
{
    __m128 v = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-127.0f)), _mm_set1_ps(127.0f));
    const __m128i biased = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(128.0f)));
    v = _mm_sub_ps(v, _mm_cvtepi32_ps(_mm_sub_epi32(biased, _mm_set1_epi32(128))));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(biased, _mm_set1_epi32(1)), 23));
    const __m128 p = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(v, _mm_add_ps(_mm_set1_ps(0.6822701f), _mm_mul_ps(v, _mm_set1_ps(0.3177299f)))));
    return _mm_mul_ps(p, scale);
}
#endif

// 2^t: a quadratic of the fraction times 2^floor(t) built in the exponent bits (t clamped to -127..127).
inline float FastExp2(float t)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(FastExp2Lanes(_mm_set_ss(t)));
#else
    const float c1 = 0.6822701f, c2 = 0.3177299f;
    // Branch-free; NaN goes to -127 (x > y is false for it).
    t = t > -127.0f ? t : -127.0f;
    t = t < 127.0f ? t : 127.0f;
    // t + 128 is positive: truncating it is flooring it.
    const int32_t whole = int32_t(t + 128.0f) - 128;
    const float f = t - float(whole);
    const uint32_t bits = uint32_t(whole + 127) << 23; // 2^-127 is the zero pattern
    float scale;
    memcpy(&scale, &bits, sizeof(scale));
    return (1.0f + f * (c1 + f * c2)) * scale;
#endif
}

// a^b as 2^(b log2 a) (within 0.7 % over the mixer's range).
inline float FastPow(float a, float b)
{
    return FastExp2(b * FastLog2(a));
}
// 10^(dB / 20) by the fast power (0 dB exactly 1); exactly 0 at -80 dB or below, and for NaN.
float DecibelsToGain(float decibels);
// The same for `count` levels, four at a time where the processor has vectors: every gain bit for
// bit the one above.
void DecibelsToGains(const float* decibels, float* gains, size_t count);
// The per-sample coefficient that follows `accuracy` of a step within `samples` samples (1 for none).
float AudioMeasurement_GetTimeConstant(float accuracy, float samples);

enum ChannelGroupDataFlags : uint32_t
{
    kFaderApplyGain = 1,
    kFaderMeasureLevels = 2,
    kFaderMeasureSuspend = 4
};

// One channel's meters. The mixer thread writes them; the main thread reads the levels.
struct ChannelMeter
{
    std::atomic<float> amplitude{0.0f};
    std::atomic<float> amplitudeHold{0.0f};
    std::atomic<float> meanSquare{0.0f};
    std::atomic<float> meanSquareHold{0.0f};
    int32_t amplitudeHoldCounter = 0;
    int32_t meanSquareHoldCounter = 0;
};

// A fader's gain and meters. The main thread writes the target gain and the flags; the mixer
// thread the rest; single words, relaxed.
struct ChannelGroupData
{
    enum { kMaxChannels = 8, kMeters = kMaxChannels + 1 };
    std::atomic<float> targetGain{0.0f};
    float currentGain = 0.0f;
    float levelCoefficient = 0.0f;
    float amplitudeDecay = 0.0f;
    float holdRelease = 0.0f;
    std::atomic<float> suspendLevel{0.0f};
    int32_t holdSamples = 0;
    std::atomic<uint32_t> flags{0};
    std::atomic<int32_t> suspendCountdown{0};
    // 0..7 the output channels, 8 the maxima over them.
    ChannelMeter meters[kMeters];

    void InitMetering(float sampleRate);
    float GetMeasuredVULevel(int channel) const;
    float GetMeasuredPeakLevel(int channel) const;
};

// The units of one effect. Wet level and send level are linear gains; the wet level is written
// on the main thread and read by send units on the mixer thread.
struct EffectMemory
{
    FMOD::DSP* dsp = nullptr;
    // Around an effect with a wet level: its output into the next unit (the wet path) and the
    // path from its input straight there (the dry one). Null when it has none.
    FMOD::DSPConnection* wetConnection = nullptr;
    FMOD::DSPConnection* dryConnection = nullptr;
    std::atomic<float> wetLevel{0.0f};
    float sendLevel = 0.0f;
    float* sideChainBuffer = nullptr;
    uint32_t sideChainCapacity = 0; // floats
};

// Levels and peaks of channels 0..7 and of the loudest (8), in decibels.
struct VUInfo
{
    float level[ChannelGroupData::kMeters];
    float peak[ChannelGroupData::kMeters];
};

int AudioMixerFaderProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int AudioMixerSendProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int AudioMixerReceiveProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int AudioMixerDuckingProcessCallback(OstraAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
int AudioMixerDuckingCreateCallback(OstraAudioEffectState* state);
int AudioMixerDuckingDestroyCallback(OstraAudioEffectState* state);
int AudioMixerDuckingSetParameterCallback(OstraAudioEffectState* state, int index, float value);
int AudioMixerDuckingGetFloatBufferCallback(OstraAudioEffectState* state, const char* name, float* buffer, int count);

enum { kDuckParameterCount = 7 };
// The duck volume's parameters (threshold, ratio, attack, release, make-up, knee, side-chain mix).
const AudioEffectParameterDefinition* GetDuckVolumeParameters();

} // namespace mixer
} // namespace audio
