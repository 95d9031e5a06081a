#pragma once
// The mixer's own units (faders with meters, send, receive, duck volume) as native effects, their
// fader and meter record shared with the main thread, the level read-out, and the fast power the
// mixer's level math uses.
#include <stdint.h>

#include <atomic>

#include "Runtime/Audio/AudioPluginInterface.h"

namespace FMOD
{
class DSP;
}

namespace audio
{
namespace mixer
{
// a^b as 2^(b log2 a) with short fits (within 0.7 % over the mixer's range); a must be positive.
float FastPow(float a, float b);
float FastLog2(float a);
float FastExp2(float t);
// 10^(dB / 20) by the fast power (0 dB exactly 1); exactly 0 at -80 dB or below, and for NaN.
float DecibelsToGain(float decibels);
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
// on the main thread and read by send units and plug-in units on the mixer thread.
struct EffectMemory
{
    FMOD::DSP* dsp = nullptr;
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
