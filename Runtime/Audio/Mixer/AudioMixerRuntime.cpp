#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioManager.h"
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

namespace
{
// One of the mixer's own units, described as a native effect: its definition dies here, the unit
// keeps the description.
FMOD::DSP* CreateInternalUnit(FMOD::System* system, const char* name, uint64_t flags, OstraAudioEffect_ProcessCallback process,
                              void* effectData, float* sideChainBuffer, bool duck = false)
{
    OstraAudioEffectDefinition definition;
    memset(&definition, 0, sizeof(definition));
    definition.structsize = sizeof(OstraAudioEffectDefinition);
    definition.paramstructsize = sizeof(AudioEffectParameterDefinition);
    definition.apiversion = OSTRA_AUDIO_PLUGIN_API_VERSION;
    definition.flags = flags;
    strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    if (duck)
    {
        definition.numparameters = kDuckParameterCount;
        definition.paramdefs = const_cast<AudioEffectParameterDefinition*>(GetDuckVolumeParameters());
        definition.create = &AudioMixerDuckingCreateCallback;
        definition.release = &AudioMixerDuckingDestroyCallback;
        definition.setfloatparameter = &AudioMixerDuckingSetParameterCallback;
        definition.getfloatbuffer = &AudioMixerDuckingGetFloatBufferCallback;
    }
    AudioEffectInternalDefinition internal(definition);
    // The mixer's own units read each sample before writing it (and pass a block through by
    // leaving it): the kit need not copy their input.
    internal.description->GetFMODDescription().inplace = 1;
    return internal.CreateDSP(system, effectData, sideChainBuffer);
}

void LogMissingPlugin(const char* name)
{
    AudioError(std::string(Format("Audio effect %s could not be found. Check that the project contains the correct native audio plugin "
                       "libraries and that the importer settings are set up correctly.",
                       name)
                                       .c_str()));
}

bool ChannelsPlayBelow(FMOD::ChannelGroup* group, uint32_t depthLeft)
{
    if (group == nullptr || depthLeft == 0)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD_OK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && ChannelsPlayBelow(child, depthLeft - 1))
                return true;
        }
    return false;
}
} // namespace

AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, int startSnapshot, bool enableSuspend)
{
    if (system == nullptr || constant.numGroups == 0 || constant.numSnapshots == 0)
        return nullptr;
    AudioMixerMemory* memory = new AudioMixerMemory();
    const uint32_t n = GetValueCount(constant);
    memory->numValues = n;
    if (!ValidateSnapshotIndex(constant, startSnapshot))
        startSnapshot = startSnapshot < 0 ? 0 : int(constant.numSnapshots) - 1;
    const uint32_t numGroups = constant.numGroups, numEffects = constant.numEffects;
    memory->embeddedFaderData.reset(new ChannelGroupData[numGroups]);
    memory->vuFaderData.reset(new ChannelGroupData[numGroups]);
    memory->vuFaders.assign(numGroups, nullptr);
    memory->effects.reset(new EffectMemory[numEffects > 0 ? numEffects : 1]);
    memory->effectCount = numEffects;
    memory->constant = &constant;

    int rate = 0, channels = 0;
    MIXER_KIT(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr));
    unsigned bufferLength = 0;
    int buffers = 0;
    MIXER_KIT(system->getDSPBufferSize(&bufferLength, &buffers));
    memory->sampleRate = uint32_t(rate > 0 ? rate : 48000);
    if (channels <= 0)
        channels = 8;
    const float sampleRate = float(memory->sampleRate);

    memory->groupChannels.assign(numGroups, nullptr);
    memory->resultingMute.assign(numGroups, 0);
    if (system->createChannelGroup("MuteGroup", &memory->muteGroup) != FMOD_OK || memory->muteGroup == nullptr)
    {
        memory->muteGroup = nullptr;
        DestroyAudioMixerMemory(memory);
        return nullptr;
    }
    MIXER_KIT(memory->muteGroup->setMute(true));
    for (uint32_t g = 0; g < numGroups; ++g)
    {
        if (g == 0)
        {
            memory->vuFaderData[0].InitMetering(sampleRate);
            memory->vuFaderData[0].flags.fetch_or(kFaderMeasureLevels);
        }
        memory->vuFaderData[g].flags.fetch_or(kFaderApplyGain);
        const core::string name = GetGroupName(constant, g);
        if (system->createChannelGroup(name.c_str(), &memory->groupChannels[g]) != FMOD_OK || memory->groupChannels[g] == nullptr)
        {
            DestroyAudioMixerMemory(memory);
            return nullptr;
        }
    }
    // The master under the mute group until the mixer's output takes it; every other group under its
    // parent's kit group (the constant was validated: parents are in range).
    MIXER_KIT(memory->muteGroup->addGroup(memory->groupChannels[0]));
    for (uint32_t g = 1; g < numGroups; ++g)
        MIXER_KIT(memory->groupChannels[constant.groups[g].parentConstantIndex]->addGroup(memory->groupChannels[g]));

    // One block of side-chain buffers, handed out in effect order to the units that read one.
    const size_t perBuffer = size_t(channels) * size_t(bufferLength);
    // No more buffers than effects that could read one: a stored count is no size to allocate.
    const uint32_t numBuffers = std::min(constant.numSideChainBuffers, numEffects);
    memory->sideChainBuffers.assign(size_t(numBuffers) * perBuffer, 0.0f);
    uint32_t nextBuffer = 0;
    for (uint32_t e = 0; e < numEffects; ++e)
    {
        const int32_t type = constant.effects[e].type;
        bool target = type == kEffectReceive || type == kEffectDuckVolume;
        if (type >= kEffectFirstPlugin)
            if (AudioEffectInternalDefinition* d = FindAudioEffectDefinition(constant, type))
                target = (d->GetDefinition().flags & OstraAudioEffectDefinitionFlags_IsSideChainTarget) != 0;
        if (target && nextBuffer < numBuffers && perBuffer > 0)
        {
            memory->effects[e].sideChainBuffer = memory->sideChainBuffers.data() + size_t(nextBuffer++) * perBuffer;
            memory->effects[e].sideChainCapacity = uint32_t(perBuffer);
        }
    }

    for (uint32_t e = 0; e < numEffects; ++e)
    {
        const EffectConstant& ec = constant.effects[e];
        EffectMemory& em = memory->effects[e];
        FMOD::ChannelGroup* group = memory->groupChannels[ec.groupConstantIndex];
        FMOD::DSP* unit = nullptr;
        int askedType = 1;
        bool report = true;
        if (ec.type == kEffectSend || ec.type == kEffectReceive || ec.type == kEffectDuckVolume || ec.type == kEffectEmbeddedFader)
        {
            if (ec.type == kEffectSend)
            {
                if (ec.sendTargetEffectIndex != kNoIndex && memory->effects[ec.sendTargetEffectIndex].sideChainBuffer != nullptr)
                {
                    em.sideChainBuffer = memory->effects[ec.sendTargetEffectIndex].sideChainBuffer;
                    em.sideChainCapacity = memory->effects[ec.sendTargetEffectIndex].sideChainCapacity;
                    unit = CreateInternalUnit(system, "Send", 0, &AudioMixerSendProcessCallback, &em, nullptr);
                }
                else
                    report = false;
            }
            else if (ec.type == kEffectReceive)
                unit = CreateInternalUnit(system, "Receive", OstraAudioEffectDefinitionFlags_IsSideChainTarget,
                                          &AudioMixerReceiveProcessCallback, &em, em.sideChainBuffer);
            else if (ec.type == kEffectDuckVolume)
                unit = CreateInternalUnit(system, "Duck Volume", OstraAudioEffectDefinitionFlags_IsSideChainTarget,
                                          &AudioMixerDuckingProcessCallback, &em, em.sideChainBuffer, true);
            else
            {
                ChannelGroupData& data = memory->embeddedFaderData[ec.groupConstantIndex];
                data.InitMetering(sampleRate);
                data.flags.fetch_or(kFaderApplyGain);
                memory->vuFaderData[ec.groupConstantIndex].flags.fetch_and(~uint32_t(kFaderApplyGain));
                unit = CreateInternalUnit(system, "EmbeddedFader", 0, &AudioMixerFaderProcessCallback, &data, nullptr);
            }
            if (unit != nullptr)
            {
                MIXER_KIT(unit->setBypass(true));
                MIXER_KIT(group->addDSP(unit, nullptr));
            }
        }
        else if (ec.type < kEffectFirstPlugin)
        {
            askedType = ec.type < 0 ? 1 : ec.type;
            if (system->createDSPByType(FMOD_DSP_TYPE(askedType), &unit) != FMOD_OK || unit == nullptr)
            {
                unit = nullptr;
                AudioError("Could not initialise internal audio effect");
            }
            else
                MIXER_KIT(group->addDSP(unit, nullptr));
        }
        else
        {
            askedType = 0;
            AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, ec.type);
            if (definition == nullptr)
            {
                LogMissingPlugin(GetNameInBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                                                 uint32_t(ec.type - kEffectFirstPlugin)));
                report = false;
            }
            else
            {
                unit = definition->CreateDSP(system, nullptr, em.sideChainBuffer);
                if (unit != nullptr)
                    MIXER_KIT(group->addDSP(unit, nullptr));
                else
                    LogMissingPlugin(definition->GetDefinition().name);
            }
        }
        em.dsp = unit;
        if (unit == nullptr && report)
            AudioError(std::string(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to "
                               "support it.\n",
                               askedType)
                                          .c_str()));
    }

    for (uint32_t g = 0; g < numGroups; ++g)
    {
        ChannelGroupData& data = memory->vuFaderData[g];
        if (!(data.flags.load() & (kFaderApplyGain | kFaderMeasureLevels)))
            continue;
        FMOD::DSP* unit = CreateInternalUnit(system, "VUFader", 0, &AudioMixerFaderProcessCallback, &data, nullptr);
        memory->vuFaders[g] = unit;
        if (unit != nullptr)
        {
            MIXER_KIT(unit->setBypass(true));
            MIXER_KIT(memory->groupChannels[g]->addDSP(unit, nullptr));
        }
    }
    for (uint32_t e = 0; e < numEffects; ++e)
    {
        EffectMemory& em = memory->effects[e];
        const EffectConstant& ec = constant.effects[e];
        em.wetConnection = em.dryConnection = nullptr;
        em.wetLevel.store(em.dsp != nullptr ? 1.0f : 0.0f, std::memory_order_relaxed);
        if (em.dsp == nullptr || ec.wetMixLevelIndex == kNoIndex || ec.type == kEffectDuckVolume || ec.type == kEffectReceive ||
            ec.type == kEffectSend)
            continue;
        // A wet path out of the unit and a dry one from its input around it, meeting at its output.
        FMOD::DSP* input = nullptr;
        FMOD::DSP* output = nullptr;
        MIXER_KIT(em.dsp->getInput(0, &input, nullptr));
        MIXER_KIT(em.dsp->getOutput(0, &output, &em.wetConnection));
        if (input != nullptr && output != nullptr)
            MIXER_KIT(output->addInput(input, &em.dryConnection));
    }

    const SnapshotConstant& start = constant.snapshots[startSnapshot];
    memory->transitionFrom.assign(constant.snapshots[0].values.Get(), constant.snapshots[0].values.Get() + n);
    memory->currentValues.assign(n, 0.0f);
    memory->previousValues.assign(n, kUnset);
    memory->weightedTarget.assign(n, 0.0f);
    memory->changed.assign(n, 0);
    memory->exposedValues.assign(constant.numExposedParameters, kUnset);
    memory->targetSnapshot = startSnapshot;
    memory->transitionProgress = 1.0f;
    memory->transitionDuration = 0.0f;
    (void)start;

    for (uint32_t e = 0; e < numEffects; ++e)
        if (memory->effects[e].dsp != nullptr)
            MIXER_KIT(memory->effects[e].dsp->setBypass(false));
    for (FMOD::DSP* unit : memory->vuFaders)
        if (unit != nullptr)
            MIXER_KIT(unit->setBypass(false));
    if (enableSuspend)
        memory->vuFaderData[0].flags.fetch_or(kFaderMeasureSuspend);
    // The start snapshot's values at once; with nothing playing, suspended at once.
    UpdateAudioMixerMemory(constant, *memory, 0.0f, enableSuspend ? 10000.0f : 0.0f);
    return memory;
}

void DestroyAudioMixerMemory(AudioMixerMemory* memory)
{
    if (memory == nullptr)
        return;
    if (memory->effects != nullptr)
        for (size_t e = 0; e < memory->effectCount; ++e)
            if (memory->effects[e].dsp != nullptr)
                memory->effects[e].dsp->release();
    for (FMOD::DSP* unit : memory->vuFaders)
        if (unit != nullptr)
            unit->release();
    // Where the master plays now (the output it was given may have gone since: the kit moved the
    // master on to a live group then).
    FMOD::ChannelGroup* output = nullptr;
    if (!memory->groupChannels.empty() && memory->groupChannels[0] != nullptr)
        memory->groupChannels[0]->getParentGroup(&output);
    // Children first, so that no group's release moves another of ours about.
    for (size_t g = memory->groupChannels.size(); g-- > 0;)
        if (memory->groupChannels[g] != nullptr)
            memory->groupChannels[g]->release();
    // Sources' groups still in it go where the mixer's other groups' sources went: to its output.
    if (memory->muteGroup != nullptr)
    {
        FMOD::ChannelGroup* child = nullptr;
        for (int left = 0; output != nullptr && output != memory->muteGroup && memory->muteGroup->getNumGroups(&left) == FMOD_OK && left > 0;)
            if (memory->muteGroup->getGroup(0, &child) != FMOD_OK || child == nullptr || output->addGroup(child) != FMOD_OK)
                break;
        memory->muteGroup->release();
    }
    delete memory;
}

void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t e = 0; e < constant.numEffects && e < memory.effectCount; ++e)
    {
        const EffectConstant& ec = constant.effects[e];
        FMOD::DSP* unit = memory.effects[e].dsp;
        if (unit == nullptr)
            continue;
        const float wet = memory.effects[e].wetLevel.load(std::memory_order_relaxed);
        bool bypass = wet == 0.0f || constant.groups[ec.groupConstantIndex].bypassEffects || ec.bypass;
        // The mixer's own units always run, except a send that sends nothing.
        if (ec.type < 0)
            bypass = ec.type == kEffectSend && wet == 0.0f;
        bool current = false;
        MIXER_KIT(unit->getBypass(&current));
        if (current != bypass)
            MIXER_KIT(unit->setBypass(bypass));
    }
}

void SetSuspended(AudioMixerMemory& memory, bool suspend)
{
    if (memory.groupChannels.empty() || memory.groupChannels[0] == nullptr)
        return;
    FMOD::DSP* head = nullptr;
    MIXER_KIT(memory.groupChannels[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    bool active = false;
    MIXER_KIT(head->getActive(&active));
    if (!suspend && active)
        memory.vuFaderData[0].suspendCountdown.store(int32_t(memory.sampleRate), std::memory_order_relaxed);
    MIXER_KIT(head->setActive(!suspend));
}

bool IsSuspended(const AudioMixerMemory& memory)
{
    if (memory.groupChannels.empty() || memory.groupChannels[0] == nullptr)
        return false;
    FMOD::DSP* head = nullptr;
    if (memory.groupChannels[0]->getDSPHead(&head) != FMOD_OK || head == nullptr)
        return false;
    bool active = false;
    if (head->getActive(&active) != FMOD_OK)
        return true;
    return !active;
}

int FindEffectIndex(const AudioMixerConstant& constant, const OstraGUID& guid)
{
    if (constant.effectGUIDs.IsNull())
        return -1;
    for (uint32_t e = 0; e < constant.numEffects; ++e)
        if (constant.effectGUIDs[e].Get() == guid)
            return int(e);
    return -1;
}

AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int32_t type)
{
    if (type < kEffectFirstPlugin)
        return nullptr;
    const char* name = GetNameInBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                                       uint32_t(type - kEffectFirstPlugin));
    return name[0] != 0 ? GetAudioEffectDefinition(name) : nullptr;
}

int GetGroupVUInfo(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& guid, bool fader, VUInfo* info,
                   int speakerCount)
{
    static const float floor = FastPow(10.0f, -80.0f * 0.05f);
    const int g = FindGroupIndex(constant, guid);
    if (g < 0 || size_t(g) >= memory.groupChannels.size() || info == nullptr)
        return 0;
    const ChannelGroupData& embedded = memory.embeddedFaderData[g];
    const ChannelGroupData& data =
        fader && (embedded.flags.load(std::memory_order_relaxed) & kFaderApplyGain) ? embedded : memory.vuFaderData[g];
    const bool suspended = IsSuspended(memory);
    for (int c = 0; c < ChannelGroupData::kMeters; ++c)
    {
        const float level = suspended ? 0.0f : data.GetMeasuredVULevel(c);
        const float peak = suspended ? 0.0f : data.GetMeasuredPeakLevel(c);
        info->level[c] = level < floor ? -80.0f : 20.0f * log10f(level);
        info->peak[c] = peak < floor ? -80.0f : 20.0f * log10f(peak);
    }
    return speakerCount;
}

bool GetFloatBuffer(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OstraGUID& effectGUID, const char* name,
                    float* buffer, int count)
{
    const int e = FindEffectIndex(constant, effectGUID);
    if (e < 0 || size_t(e) >= memory.effectCount || memory.effects[e].dsp == nullptr)
        return false;
    FMOD::DSP* unit = memory.effects[e].dsp;
    // Only units made from a definition carry a state; the kit's own units have none.
    if (constant.effects[e].type >= 0 && constant.effects[e].type < kEffectFirstPlugin)
        return false;
    OstraAudioEffectState* state = GetAudioEffectState(unit);
    const OstraAudioEffectDefinition* definition = GetAudioEffectDefinitionOfUnit(unit);
    if (state == nullptr || definition == nullptr || definition->getfloatbuffer == nullptr)
        return false;
    return definition->getfloatbuffer(state, name, buffer, count) == 0;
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
    return memory.resultingMute[index] && memory.muteGroup != nullptr ? memory.muteGroup : memory.groupChannels[index];
}

void SetResultingMuteState(AudioMixerMemory& memory, uint32_t groupIndex, bool mute)
{
    if (groupIndex >= memory.groupChannels.size())
        return;
    memory.resultingMute[groupIndex] = mute ? 1 : 0;
    // Plug-in units hear of it in their state.
    const AudioMixerConstant* constant = memory.constant;
    for (uint32_t e = 0; constant != nullptr && e < constant->numEffects && e < memory.effectCount; ++e)
    {
        if (constant->effects[e].groupConstantIndex != groupIndex || constant->effects[e].type < kEffectFirstPlugin)
            continue;
        if (OstraAudioEffectState* state = GetAudioEffectState(memory.effects[e].dsp))
        {
            if (mute)
                state->flags |= OstraAudioEffectStateFlags_IsMuted;
            else
                state->flags &= ~uint32_t(OstraAudioEffectStateFlags_IsMuted);
        }
    }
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

void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime, float suspendThreshold)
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

    // The changed volumes' gains, a run of groups at a time in one conversion.
    const uint32_t groupCount = uint32_t(std::min<size_t>(constant.numGroups, memory.groupChannels.size()));
    for (uint32_t first = 0; first < groupCount;)
    {
        const uint32_t kRun = 32;
        float decibels[kRun], gains[kRun];
        uint32_t groups[kRun];
        uint32_t n = 0;
        for (; first < groupCount && n < kRun; ++first)
        {
            const uint32_t volume = constant.groups[first].volumeIndex;
            if (memory.changed[volume])
                groups[n] = first, decibels[n++] = memory.currentValues[volume];
        }
        DecibelsToGains(decibels, gains, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            ChannelGroupData* faders[2] = {&memory.vuFaderData[groups[i]], &memory.embeddedFaderData[groups[i]]};
            for (ChannelGroupData* fader : faders)
                if (fader->flags.load(std::memory_order_relaxed) & kFaderApplyGain)
                    fader->targetGain.store(gains[i], std::memory_order_relaxed);
        }
    }
    for (uint32_t g = 0; g < constant.numGroups && g < memory.groupChannels.size(); ++g)
        if (memory.changed[constant.groups[g].pitchIndex])
            MIXER_KIT(memory.groupChannels[g]->setPitch(memory.currentValues[constant.groups[g].pitchIndex]));
    for (uint32_t e = 0; e < constant.numEffects && e < memory.effectCount; ++e)
    {
        const EffectConstant& ec = constant.effects[e];
        EffectMemory& em = memory.effects[e];
        if (em.dsp == nullptr)
            continue;
        if (ec.wetMixLevelIndex != kNoIndex && memory.changed[ec.wetMixLevelIndex])
        {
            const float wet = DecibelsToGain(memory.currentValues[ec.wetMixLevelIndex]);
            em.wetLevel.store(wet, std::memory_order_relaxed);
            if (em.wetConnection != nullptr)
            {
                MIXER_KIT(em.wetConnection->setMix(wet));
                if (em.dryConnection != nullptr)
                {
                    // After an effect that has its own dry path, this one's input is already part dry.
                    float p = 1.0f;
                    if (ec.prevEffectIndex != kNoIndex && ec.prevEffectIndex < memory.effectCount &&
                        memory.effects[ec.prevEffectIndex].dryConnection != nullptr)
                        p = memory.effects[ec.prevEffectIndex].wetLevel.load(std::memory_order_relaxed);
                    MIXER_KIT(em.dryConnection->setMix((1.0f - wet) * p));
                }
            }
            UpdateBypass(constant, memory);
        }
        for (uint32_t j = 0; j < ec.numParameters; ++j)
        {
            const uint32_t k = ec.parameterIndices[j];
            if (!memory.changed[k])
                continue;
            const FMOD_RESULT result = em.dsp->setParameter(int(j), memory.currentValues[k]);
            if (result != FMOD_ERR_INVALID_FLOAT)
                MIXER_KIT(result);
        }
    }
    memory.previousValues = memory.currentValues;

    if (memory.groupChannels.empty())
        return;
    // Deeper than the group count is a loop (another mixer's routing): no walk goes round for ever.
    if (ChannelsPlayBelow(memory.groupChannels[0], constant.numGroups + 64))
    {
        SetSuspended(memory, false);
        return;
    }
    ChannelGroupData& master = memory.vuFaderData[0];
    if ((master.flags.load(std::memory_order_relaxed) & kFaderMeasureSuspend) &&
        master.suspendLevel.load(std::memory_order_relaxed) < suspendThreshold &&
        master.suspendCountdown.load(std::memory_order_relaxed) == 0)
    {
        master.suspendCountdown.store(-1, std::memory_order_relaxed);
        SetSuspended(memory, true);
    }
}
} // namespace mixer
} // namespace audio
