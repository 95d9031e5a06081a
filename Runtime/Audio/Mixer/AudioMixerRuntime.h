#pragma once
// A mixer's running state over the audio kit: one kit group per mixer group (the master under the
// mixer's output, every other group under its parent's), the parameter values that snapshots,
// transitions and exposed overrides set, and the per-frame update that hands changed volumes to the
// kit. Built from a validated constant only.
#include <stdint.h>

#include <vector>

#include "Runtime/Audio/Mixer/AudioMixerConstant.h"

namespace FMOD
{
class System;
class ChannelGroup;
} // namespace FMOD

namespace audio
{
namespace mixer
{
struct AudioMixerMemory
{
    uint32_t numValues = 0;
    std::vector<float> transitionFrom;
    std::vector<float> currentValues;
    std::vector<float> previousValues;
    std::vector<float> weightedTarget;
    std::vector<uint8_t> changed;
    // One per exposed parameter; -infinity while not overridden.
    std::vector<float> exposedValues;
    float transitionProgress = 1.0f;
    float transitionDuration = 0.0f;
    bool weightedMix = false;
    int targetSnapshot = 0;
    bool firstUpdate = true;

    std::vector<FMOD::ChannelGroup*> groupChannels;
    std::vector<uint8_t> resultingMute;
    std::vector<float> groupGains;
    FMOD::ChannelGroup* output = nullptr;
};

// Null when the constant has no groups or the kit fails to make a group (what was made is released).
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot);
void DestroyAudioMixerMemory(AudioMixerMemory* memory);

// Places the master group under `output`.
void AssignOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output);
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& guid);
void SetResultingMuteState(AudioMixerMemory& memory, uint32_t groupIndex, bool mute);
// For every group: muted under a solo unless it or an ancestor is soloed, else when it or an
// ancestor is muted. The walks up are bounded by the group count.
void ComputeMuteSolo(const AudioMixerConstant& constant, std::vector<uint8_t>& muted);

// The curve of a transition from a to b at progress t (codes 0..5; other codes give 0).
float EvaluateTransitionCurve(uint32_t code, float a, float b, float t);
// 10^(dB / 20), fast; exactly 0 at -80 dB or below.
float DecibelsToGain(float decibels);
// 2^x within 1e-4 relative over the range the mixer uses.
float FastExp2(float x);

void TransitionToSnapshot(AudioMixerMemory& memory, int snapshot, float duration);
// Blends the snapshots by their weights (negative weights count as 0) and moves there.
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* snapshots, const float* weights,
                    uint32_t count, float duration);
void SetExposedProperty(AudioMixerMemory& memory, uint32_t index, float value);
void ClearExposedProperty(AudioMixerMemory& memory, uint32_t index);
void ClearExposedParameterValues(AudioMixerMemory& memory);
float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, uint32_t index);
float GetLiveValue(const AudioMixerMemory& memory, uint32_t index);

// The frame's step: progress, values, overrides, and the kit calls for values that changed.
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime);
} // namespace mixer
} // namespace audio
