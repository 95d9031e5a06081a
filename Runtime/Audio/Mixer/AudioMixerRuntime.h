#pragma once
// A mixer's running state over the audio kit: one kit group per mixer group (the master under the
// mixer's output, every other group under its parent's), the parameter values that snapshots,
// transitions and exposed overrides set, and the per-frame update that hands changed volumes to the
// kit. Built from a validated constant only.
#include <stdint.h>

#include <memory>
#include <vector>

#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/Audio/Mixer/AudioMixerDSP.h"

namespace FMOD
{
class System;
class ChannelGroup;
class DSP;
} // namespace FMOD
struct AudioEffectInternalDefinition;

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
    // A muted group: sources of muted groups play into it ("MuteGroup").
    FMOD::ChannelGroup* muteGroup = nullptr;
    FMOD::ChannelGroup* output = nullptr;

    // Per group: the fader inside its chain and the one at its end (gain, meters, and on the
    // master the level that decides suspension); the end fader's unit.
    std::unique_ptr<ChannelGroupData[]> embeddedFaderData;
    std::unique_ptr<ChannelGroupData[]> vuFaderData;
    std::vector<FMOD::DSP*> vuFaders;
    // Per effect: its unit, wet level, send level and side-chain buffer.
    std::unique_ptr<EffectMemory[]> effects;
    uint32_t effectCount = 0;
    std::vector<float> sideChainBuffers;
    uint32_t sampleRate = 48000;
    const AudioMixerConstant* constant = nullptr; // the one this memory was built from
};

// Null when the constant has no groups or the kit fails to make a group (what was made is released).
// With `enableSuspend`, a mixer through which nothing plays is suspended at once.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot,
                                         bool enableSuspend = false);
void DestroyAudioMixerMemory(AudioMixerMemory* memory);

// The bypass of every effect unit from its wet level and its own and its group's bypass flags.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
// The master's head unit off (suspended) or on; resuming a running mixer restarts the second it
// waits before it may suspend again.
void SetSuspended(AudioMixerMemory& memory, bool suspend);
bool IsSuspended(const AudioMixerMemory& memory);
// The effect's index by its GUID, or -1.
int FindEffectIndex(const AudioMixerConstant& constant, const OstraGUID& guid);
// The plug-in definition of a plug-in effect type (1000 on), by its name in the constant; null when none.
AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int32_t type);
// Levels of a group from its embedded fader (when `fader` and that fader applies the gain) or its
// end fader, -80 throughout while the mixer is suspended; the speaker count, or 0 for no such group.
int GetGroupVUInfo(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& guid, bool fader,
                   VUInfo* info, int speakerCount);
// The effect unit's float buffer through its definition's callback; false when it has none or it fails.
bool GetFloatBuffer(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& effectGUID,
                    const char* name, float* buffer, int count);

// Places the master group under `output`.
void AssignOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output);
// The kit group a source of that group plays into: the mute group while the group is muted; null
// for no such group.
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& guid);
// Records the group's mute (its sources go to the mute group once rebound) and tells its plug-in units.
void SetResultingMuteState(AudioMixerMemory& memory, uint32_t groupIndex, bool mute);
// For every group: muted under a solo unless it or an ancestor is soloed, else when it or an
// ancestor is muted. The walks up are bounded by the group count.
void ComputeMuteSolo(const AudioMixerConstant& constant, std::vector<uint8_t>& muted);

// The curve of a transition from a to b at progress t (codes 0..5; other codes give 0).
float EvaluateTransitionCurve(uint32_t code, float a, float b, float t);

void TransitionToSnapshot(AudioMixerMemory& memory, int snapshot, float duration);
// Blends the snapshots by their weights (negative weights count as 0) and moves there.
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* snapshots, const float* weights,
                    uint32_t count, float duration);
void SetExposedProperty(AudioMixerMemory& memory, uint32_t index, float value);
void ClearExposedProperty(AudioMixerMemory& memory, uint32_t index);
void ClearExposedParameterValues(AudioMixerMemory& memory);
float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, uint32_t index);
float GetLiveValue(const AudioMixerMemory& memory, uint32_t index);

// The frame's step: progress, values, overrides, the faders and units for values that changed,
// then suspension: resumed while anything plays below the master, suspended once the master's
// level has stayed below `suspendThreshold` (a power ratio; 0 never) for its waiting second.
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime,
                            float suspendThreshold = 0.0f);
} // namespace mixer
} // namespace audio
