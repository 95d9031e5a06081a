#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

#include <math.h>
#include <string.h>

#include <limits>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace audio
{
namespace mixer
{
namespace
{
// The mixer's kit failures go to the console and the work goes on.
void CheckKit(FMOD_RESULT result, int line, const char* what)
{
    if (result != FMOD_OK)
        printf_console("FMOD error in %s line %d: code=%s (%d)\n", what, line, FMOD_ErrorString(result), (int)result);
}
#define MIXER_KIT(call) CheckKit((call), __LINE__, #call)

const float kUnset = -std::numeric_limits<float>::infinity();
const float kSilenceDecibels = -80.0f;
} // namespace

float FastExp2(float x)
{
    if (x < -126.0f)
        return 0.0f;
    if (x > 127.0f)
        x = 127.0f;
    const float whole = floorf(x);
    const float f = x - whole;
    // 2^f on [0, 1): a fifth-degree fit (relative error below 3e-6).
    const float p = 1.0f + f * (0.693147182f + f * (0.240226507f + f * (0.0555041087f + f * (0.00961812911f + f * 0.00133335581f))));
    const int32_t exponent = (int32_t)whole + 127;
    uint32_t bits = (uint32_t)exponent << 23;
    float scale;
    memcpy(&scale, &bits, sizeof(scale));
    return p * scale;
}

float DecibelsToGain(float decibels)
{
    if (!(decibels > kSilenceDecibels))
        return 0.0f; // NaN too: silence rather than a NaN gain in the kit
    // 10^(dB / 20) = 2^(dB * log2(10) / 20)
    return FastExp2(decibels * 0.166096404f);
}

float EvaluateTransitionCurve(uint32_t code, float a, float b, float t)
{
    if (a == b)
        return b;
    switch (code)
    {
    case 0: return a + (b - a) * t;
    case 1:
    {
        const float u = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return a + (b - a) * (3.0f * u * u - 2.0f * u * u * u);
    }
    case 2: return a + (b - a) * t * t;
    case 3: return a + (b - a) * sqrtf(t > 0.0f ? t : 0.0f);
    case 4:
    {
        uint32_t bits = 0x3089705Fu;
        float threshold;
        memcpy(&threshold, &bits, sizeof(threshold));
        return t > threshold ? b : a;
    }
    case 5: return t >= 1.0f ? b : a;
    default: return 0.0f;
    }
}

AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot)
{
    if (system == nullptr || constant.numGroups == 0 || constant.numSnapshots == 0)
        return nullptr;
    AudioMixerMemory* memory = new AudioMixerMemory();
    const uint32_t n = GetValueCount(constant);
    memory->numValues = n;
    if (!ValidateSnapshotIndex(constant, startSnapshot))
        startSnapshot = 0;
    const SnapshotConstant& start = constant.snapshots[startSnapshot];
    memory->transitionFrom.assign(start.values.Get(), start.values.Get() + n);
    memory->currentValues = memory->transitionFrom;
    memory->previousValues.assign(n, 0.0f);
    memory->weightedTarget.assign(n, 0.0f);
    memory->changed.assign(n, 1);
    memory->exposedValues.assign(constant.numExposedParameters, kUnset);
    memory->targetSnapshot = startSnapshot;
    memory->transitionProgress = 1.0f;

    memory->groupChannels.assign(constant.numGroups, nullptr);
    memory->resultingMute.assign(constant.numGroups, 0);
    memory->groupGains.assign(constant.numGroups, 1.0f);
    for (uint32_t g = 0; g < constant.numGroups; ++g)
    {
        const core::string name = GetGroupName(constant, g);
        if (system->createChannelGroup(name.c_str(), &memory->groupChannels[g]) != FMOD_OK || memory->groupChannels[g] == nullptr)
        {
            DestroyAudioMixerMemory(memory);
            return nullptr;
        }
    }
    // Every group under its parent's kit group (the constant was validated: parents are in range).
    for (uint32_t g = 1; g < constant.numGroups; ++g)
        MIXER_KIT(memory->groupChannels[constant.groups[g].parentConstantIndex]->addGroup(memory->groupChannels[g]));
    return memory;
}

void DestroyAudioMixerMemory(AudioMixerMemory* memory)
{
    if (memory == nullptr)
        return;
    // Children first, so that no group's release moves another of ours about.
    for (size_t g = memory->groupChannels.size(); g-- > 0;)
        if (memory->groupChannels[g] != nullptr)
            memory->groupChannels[g]->release();
    delete memory;
}

void AssignOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output)
{
    memory.output = output;
    if (output != nullptr && !memory.groupChannels.empty())
        MIXER_KIT(output->addGroup(memory.groupChannels[0]));
}

FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& guid)
{
    const int index = FindGroupIndex(constant, guid);
    if (index < 0 || (size_t)index >= memory.groupChannels.size())
        return nullptr;
    return memory.groupChannels[index];
}

void SetResultingMuteState(AudioMixerMemory& memory, uint32_t groupIndex, bool mute)
{
    if (groupIndex >= memory.groupChannels.size())
        return;
    memory.resultingMute[groupIndex] = mute ? 1 : 0;
    MIXER_KIT(memory.groupChannels[groupIndex]->setMute(mute));
}

void ComputeMuteSolo(const AudioMixerConstant& constant, std::vector<uint8_t>& muted)
{
    const uint32_t n = constant.groups.IsNull() ? 0 : constant.numGroups;
    muted.assign(n, 0);
    bool anySolo = false;
    for (uint32_t g = 0; g < n; ++g)
        anySolo = anySolo || constant.groups[g].solo;
    for (uint32_t g = 0; g < n; ++g)
    {
        bool found = false;
        int32_t at = (int32_t)g;
        for (uint32_t steps = 0; steps < n && at >= 0 && (uint32_t)at < n; ++steps)
        {
            const GroupConstant& group = constant.groups[at];
            if (anySolo ? group.solo : group.mute)
            {
                found = true;
                break;
            }
            at = group.parentConstantIndex;
        }
        muted[g] = (anySolo ? !found : found) ? 1 : 0;
    }
}

void TransitionToSnapshot(AudioMixerMemory& memory, int snapshot, float duration)
{
    if (snapshot != memory.targetSnapshot || memory.weightedMix)
    {
        memory.transitionFrom = memory.currentValues;
        memory.targetSnapshot = snapshot;
        memory.transitionProgress = 0.0f;
        memory.weightedMix = false;
    }
    memory.transitionDuration = duration;
}

void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* snapshots, const float* weights,
                    uint32_t count, float duration)
{
    memory.weightedTarget.assign(memory.numValues, 0.0f);
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        total += weights[i] > 0.0f ? weights[i] : 0.0f;
    const float factor = total > 0.0f ? 1.0f / total : 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ValidateSnapshotIndex(constant, snapshots[i]))
            continue;
        const float w = (weights[i] > 0.0f ? weights[i] : 0.0f) * factor;
        const float* values = constant.snapshots[snapshots[i]].values.Get();
        for (uint32_t k = 0; k < memory.numValues; ++k)
            memory.weightedTarget[k] += values[k] * w;
    }
    memory.transitionFrom = memory.currentValues;
    memory.transitionProgress = 0.0f;
    memory.weightedMix = true;
    memory.transitionDuration = duration;
}

void SetExposedProperty(AudioMixerMemory& memory, uint32_t index, float value)
{
    if (index < memory.exposedValues.size())
        memory.exposedValues[index] = value;
}

void ClearExposedProperty(AudioMixerMemory& memory, uint32_t index)
{
    if (index < memory.exposedValues.size())
        memory.exposedValues[index] = kUnset;
}

void ClearExposedParameterValues(AudioMixerMemory& memory)
{
    memory.exposedValues.assign(memory.exposedValues.size(), kUnset);
}

float GetLiveValue(const AudioMixerMemory& memory, uint32_t index)
{
    return index < memory.currentValues.size() ? memory.currentValues[index] : 0.0f;
}

float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, uint32_t index)
{
    if (index >= memory.exposedValues.size() || index >= constant.numExposedParameters)
        return kUnset;
    if (memory.exposedValues[index] != kUnset)
        return memory.exposedValues[index];
    return GetLiveValue(memory, constant.exposedParameterIndices[index]);
}

void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime)
{
    if (memory.transitionDuration > 0.0f)
        memory.transitionProgress += deltaTime / memory.transitionDuration;
    else
        memory.transitionProgress = 1.0f;
    if (!(memory.transitionProgress < 1.0f))
        memory.transitionProgress = 1.0f;
    const float t = memory.transitionProgress;
    const uint32_t n = memory.numValues;

    if (memory.weightedMix)
    {
        for (uint32_t k = 0; k < n; ++k)
            memory.currentValues[k] = EvaluateTransitionCurve(0, memory.transitionFrom[k], memory.weightedTarget[k], t);
    }
    else
    {
        const SnapshotConstant& s = constant.snapshots[memory.targetSnapshot];
        for (uint32_t k = 0; k < n; ++k)
            memory.currentValues[k] = EvaluateTransitionCurve(0, memory.transitionFrom[k], s.values[k], t);
        for (uint32_t i = 0; i < s.numTransitions; ++i)
        {
            const uint32_t k = s.transitionIndices[i];
            memory.currentValues[k] = EvaluateTransitionCurve(s.transitionTypes[i], memory.transitionFrom[k], s.values[k], t);
        }
    }
    for (uint32_t i = 0; i < constant.numExposedParameters && i < memory.exposedValues.size(); ++i)
        if (memory.exposedValues[i] != kUnset)
            memory.currentValues[constant.exposedParameterIndices[i]] = memory.exposedValues[i];

    for (uint32_t k = 0; k < n; ++k)
        memory.changed[k] = memory.firstUpdate || memory.currentValues[k] != memory.previousValues[k] ? 1 : 0;
    memory.firstUpdate = false;

    for (uint32_t g = 0; g < constant.numGroups && g < memory.groupChannels.size(); ++g)
    {
        const uint32_t volume = constant.groups[g].volumeIndex;
        if (!memory.changed[volume])
            continue;
        memory.groupGains[g] = DecibelsToGain(memory.currentValues[volume]);
        MIXER_KIT(memory.groupChannels[g]->setVolume(memory.groupGains[g]));
    }
    memory.previousValues = memory.currentValues;
}
} // namespace mixer
} // namespace audio
