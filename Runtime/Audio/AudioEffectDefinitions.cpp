/*
 * Keeps one list of audio effects, the kit's built-in ones and those plug-ins offer, and makes
 * playable units from them. A plug-in's unit carries a host state as user data; each kit callback
 * fetches that state and passes the call on to the plug-in's own function. A clock unit on the
 * master group counts frames, and its atomics are copied into a unit's state on creation and
 * before each processed block. The registry must be set before a refresh can find plug-ins, and
 * looking effects up by name may itself run that refresh, which can add and delete definitions.
 */
#include "Runtime/Audio/AudioEffectDefinitions.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

// Shared by the mixer's callbacks and the functions below that set rate, length and pause. Its
// fields are atomics used with relaxed order, so each value is whole but nothing is promised about
// one field relative to another.
AudioMasterDSPInternal g_AudioMasterDSPInternal;

namespace
{
// Stored as a bare pointer and never deleted here, so the registry has to outlive its use.
const AudioPluginRegistry* g_Registry = nullptr;
// Owns its elements: the refresh deletes dropped ones and ClearAudioEffectDefinitions deletes the
// rest.
std::vector<AudioEffectInternalDefinition*> g_Definitions;
FMOD::DSP* g_MasterDSP = nullptr;

// The host's state of one unit: the part plug-ins see, then what the host keeps to itself.
struct HostEffectState
{
    // GetAudioEffectState hands out the address of this member, so that pointer is good only until
    // the unit's release callback deletes the host.
    OstraAudioEffectState visible;
    // A counted reference: the definition and its callbacks stay valid for a living unit even
    // after its entry has left the list.
    AudioEffectInternalDescriptionPtr description;
    // Still null while the plug-in's create callback runs, as CreateDSP fills it in after the kit
    // has returned the unit.
    FMOD::DSP* dsp;
    // Zero until the first block has been processed, which marks the side chain as not yet valid.
    unsigned lastLength; // the frames of the block this unit processed before
    size_t sideChainCapacity; // the floats its side-chain buffer holds
};

// The kit's answers for a unit without state and for a plug-in callback that failed.
const FMOD_RESULT kInvalidHandle = FMOD_ERR_INVALID_HANDLE;
const FMOD_RESULT kUnsupported = FMOD_ERR_UNSUPPORTED;

// A failed query gives the kit's own error, while a successful query with no user data gives the
// invalid handle answer. The host may be used only when the result is FMOD_OK.
FMOD_RESULT Fetch(FMOD_DSP_STATE* state, HostEffectState*& host)
{
    void* data = nullptr;
    const FMOD_RESULT result = state->instance->getUserData(&data);
    host = static_cast<HostEffectState*>(data);
    if (result != FMOD_OK)
        return result;
    return host == nullptr ? kInvalidHandle : FMOD_OK;
}

// Plug-ins report success as 0; whatever else they return becomes one and the same kit error, so
// the plug-in's number is lost.
FMOD_RESULT Answer(int pluginResult)
{
    return pluginResult == 0 ? FMOD_OK : kUnsupported;
}

// Every forwarding callback: the unit's host state or the kit's answer for its absence, then `call`
// with the state and the plug-in's definition.
template<class Call>
FMOD_RESULT Forward(FMOD_DSP_STATE* dspState, Call call)
{
    HostEffectState* host = nullptr;
    const FMOD_RESULT fetched = Fetch(dspState, host);
    if (fetched != FMOD_OK)
        return fetched;
    return call(*host, host->description->GetDefinition());
}

// Replaces the two lowest flag bits with the master's and keeps the others: flags of 12 with
// master bits 3 become 15, and go back to 12 when the master bits are 0. This way the side-chain
// flag set in CreateDSP outlives each refresh.
void Refresh(OstraAudioEffectState& state)
{
    const AudioMasterDSPInternal& clock = g_AudioMasterDSPInternal;
    state.flags = (state.flags & ~3u) | (clock.flags.load(std::memory_order_relaxed) & 3u);
    state.currdsptick = clock.clock.load(std::memory_order_relaxed);
    state.samplerate = clock.sampleRate.load(std::memory_order_relaxed);
    state.dspbuffersize = clock.bufferLength.load(std::memory_order_relaxed);
}

void FreeSpatializerData(OstraAudioEffectState& state)
{
    // The pointer is cleared after the free, so a second call on the same state does nothing.
    if (state.spatializerdata != nullptr)
        OSTRA_FREE(kMemAudio, state.spatializerdata);
    state.spatializerdata = nullptr;
}

// Runs inside the createDSP call made by CreateDSP. The state is refreshed and the spatializer
// data is in place before the plug-in's create, which may therefore read both.
FMOD_RESULT CreateCallback(FMOD_DSP_STATE* dspState)
{
    return Forward(dspState, [dspState](HostEffectState& host, const OstraAudioEffectDefinition& definition) {
        OstraAudioEffectState& state = host.visible;
        Refresh(state);
        if (definition.flags & OstraAudioEffectDefinitionFlags_IsSpatializer)
        {
            OstraAudioSpatializerData* data =
                static_cast<OstraAudioSpatializerData*>(OSTRA_CALLOC(kMemAudio, 1, sizeof(OstraAudioSpatializerData)));
            // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix; as the memory
            // came zeroed, both matrices start as identity.
            for (int i = 0; i < 4; ++i)
                data->listenermatrix[i * 5] = data->sourcematrix[i * 5] = 1.0f;
            state.spatializerdata = data;
        }
        dspState->plugindata = &host;
        // A callback the plug-in left null counts as success, here and in the other forwards.
        return definition.create == nullptr ? FMOD_OK : Answer(definition.create(&state));
    });
}

FMOD_RESULT ReleaseCallback(FMOD_DSP_STATE* dspState)
{
    return Forward(dspState, [dspState](HostEffectState& host, const OstraAudioEffectDefinition& definition) {
        // Detached first, so that a later lookup of host state on this unit finds none instead of
        // memory about to go.
        dspState->instance->setUserData(nullptr);
        // The plug-in goes before its spatializer data is freed, as its release may still read it.
        // The result is kept in a local because the host and definition are gone by the time it is
        // answered.
        const int result = definition.release != nullptr ? definition.release(&host.visible) : 0;
        FreeSpatializerData(host.visible);
        // The definition lives in the description the host holds: it goes last.
        HostEffectState* doomed = &host;
        OSTRA_DELETE(doomed, kMemAudio);
        return Answer(result);
    });
}

// Wraps one plug-in block in side-chain upkeep: stale samples are cleared before processing, used
// ones after it, so senders start the next block from silence.
FMOD_RESULT ReadCallback(FMOD_DSP_STATE* dspState, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    return Forward(dspState, [=](HostEffectState& host, const OstraAudioEffectDefinition& definition) {
        OstraAudioEffectState& state = host.visible;
        Refresh(state);
        // Frames times channels, with a negative channel count taken as none: 1024 frames of 2
        // channels are 2048 floats.
        const size_t samples = size_t(length) * size_t(inChannels > 0 ? inChannels : 0);
        // A block longer than the buffer was made for clears only the buffer.
        const size_t cleared = std::min(samples, host.sideChainCapacity);
        bool sideChainValid = false;
        if (state.sidechainbuffer != nullptr && (state.flags & OstraAudioEffectStateFlags_IsSideChainTarget))
        {
            // A skipped block leaves senders' samples of another time: drop them. The clock moved on by
            // the previous block's length (blocks need not all be as long).
            sideChainValid = host.lastLength != 0 && state.currdsptick - state.prevdsptick == uint64_t(host.lastLength);
            // With blocks of 1024, ticks 4096 then 5120 differ by the last length and the samples
            // are kept; after one skipped block the difference is 2048 and they are cleared. A
            // first block has a last length of 0 and is cleared too.
            if (!sideChainValid)
                memset(state.sidechainbuffer, 0, cleared * sizeof(float));
        }
        int result = 0;
        if (definition.process != nullptr)
        {
            result = definition.process(&state, in, out, length, inChannels, outChannels);
        }
        // Tick and length are recorded together, after processing: the plug-in still sees the
        // previous tick during its call, and the next block's check needs both from the same
        // block.
        state.prevdsptick = state.currdsptick;
        host.lastLength = length;
        if (sideChainValid)
            memset(state.sidechainbuffer, 0, cleared * sizeof(float));
        return Answer(result);
    });
}

FMOD_RESULT ResetCallback(FMOD_DSP_STATE* dspState)
{
    return Forward(dspState, [](HostEffectState& host, const OstraAudioEffectDefinition& definition) {
        return definition.reset == nullptr ? FMOD_OK : Answer(definition.reset(&host.visible));
    });
}

FMOD_RESULT SetParameterCallback(FMOD_DSP_STATE* dspState, int index, float value)
{
    return Forward(dspState, [=](HostEffectState& host, const OstraAudioEffectDefinition& definition) {
        return definition.setfloatparameter == nullptr ? FMOD_OK : Answer(definition.setfloatparameter(&host.visible, index, value));
    });
}

FMOD_RESULT GetParameterCallback(FMOD_DSP_STATE* dspState, int index, float* value, char* text)
{
    return Forward(dspState, [=](HostEffectState& host, const OstraAudioEffectDefinition& definition) {
        return definition.getfloatparameter == nullptr ? FMOD_OK
                                                       : Answer(definition.getfloatparameter(&host.visible, index, value, text));
    });
}

// Units of CreateDSP carry their host state as user data; the kit's own units carry none.
HostEffectState* HostOf(FMOD::DSP* dsp)
{
    // Stays null when the unit has no user data, so callers get null both for that and for a
    // failed query.
    void* data = nullptr;
    if (dsp == nullptr || dsp->getUserData(&data) != FMOD_OK)
        return nullptr;
    return static_cast<HostEffectState*>(data);
}

FMOD_RESULT MasterReadCallback(FMOD_DSP_STATE*, float*, float*, unsigned length, int, int)
{
    // The unit sits on the master group: every block passes it once, after the groups below.
    g_AudioMasterDSPInternal.clock.fetch_add(length, std::memory_order_relaxed);
    // Bit 0 says that the master has processed a block since the unit was made; bit 1, set by
    // SetAudioMasterPaused, is left as it is.
    g_AudioMasterDSPInternal.flags.fetch_or(1u, std::memory_order_relaxed);
    return FMOD_OK;
}
} // namespace

void SetAudioPluginRegistry(const AudioPluginRegistry* registry)
{
    g_Registry = registry;
}

void CreateAudioMasterDSP(FMOD::System* system, FMOD::ChannelGroup* master)
{
    // At most one clock unit is kept. Releasing the old one first also clears the flags, so a
    // pause has to be set again after this call.
    ReleaseAudioMasterDSP();
    if (system == nullptr || master == nullptr)
        return;
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned length = 0;
    int buffers = 0;
    system->getDSPBufferSize(&length, &buffers);
    // Rate and buffer length are stored before the unit is added, so its first block already finds
    // them. A rate of 0 or less falls back to 48000.
    g_AudioMasterDSPInternal.sampleRate.store(uint32_t(rate > 0 ? rate : 48000), std::memory_order_relaxed);
    g_AudioMasterDSPInternal.bufferLength.store(length, std::memory_order_relaxed);
    FMOD_DSP_DESCRIPTION description;
    memset(&description, 0, sizeof(description));
    strncpy(description.name, "Master Clock", sizeof(description.name) - 1);
    description.read = &MasterReadCallback;
    // It only counts blocks: they pass through it untouched.
    description.inplace = 1;
    if (system->createDSP(&description, &g_MasterDSP) == FMOD_OK && g_MasterDSP != nullptr)
        master->addDSP(g_MasterDSP, nullptr);
}

void ReleaseAudioMasterDSP()
{
    // The release comes before the flags are cleared, so a last block of the unit cannot set bit 0
    // again. The frame count is not reset and goes on from there with the next unit.
    if (g_MasterDSP != nullptr)
        g_MasterDSP->release();
    g_MasterDSP = nullptr;
    g_AudioMasterDSPInternal.flags.store(0, std::memory_order_relaxed);
}

void SetAudioMasterPaused(bool paused)
{
    if (paused)
        g_AudioMasterDSPInternal.flags.fetch_or(2u, std::memory_order_relaxed);
    else
        g_AudioMasterDSPInternal.flags.fetch_and(~2u, std::memory_order_relaxed);
}

// Builds a kit description whose callbacks are the forwards above, beside a private copy of the
// plug-in's record for them to consult.
AudioEffectInternalDescription::AudioEffectInternalDescription(const OstraAudioEffectDefinition& definition)
{
    memset(&m_FMOD, 0, sizeof(m_FMOD));
    m_Definition = definition;
    memcpy(m_FMOD.name, definition.name, sizeof(m_FMOD.name));
    // The copied bytes may have no terminator, so the last one is forced to zero in both names.
    // GetAudioEffectDefinitions cuts names the same way before it compares them.
    m_FMOD.name[sizeof(m_FMOD.name) - 1] = 0;
    m_Definition.name[sizeof(m_Definition.name) - 1] = 0;
    m_FMOD.create = &CreateCallback;
    m_FMOD.release = &ReleaseCallback;
    m_FMOD.reset = &ResetCallback;
    m_FMOD.read = &ReadCallback;
    m_FMOD.setparameter = &SetParameterCallback;
    m_FMOD.getparameter = &GetParameterCallback;
    // The entries are copied, so the plug-in's array is not needed later, though pointers inside
    // an entry still refer to the plug-in's own strings. Without an array the count becomes 0, so
    // count and pointer agree.
    if (definition.paramdefs != nullptr && definition.numparameters > 0)
        m_Parameters.assign(definition.paramdefs, definition.paramdefs + definition.numparameters);
    else
        m_Definition.numparameters = 0;
    m_Definition.paramdefs = m_Parameters.empty() ? nullptr : m_Parameters.data();
}

// Describes a built-in type by making a unit of it, reading its name and parameters, and releasing
// it again. On failure the flag is set and an empty description with no parameters results.
AudioEffectInternalDescription::AudioEffectInternalDescription(FMOD_DSP_TYPE type, bool* failed)
{
    memset(&m_FMOD, 0, sizeof(m_FMOD));
    memset(&m_Definition, 0, sizeof(m_Definition));
    m_Definition.structsize = sizeof(OstraAudioEffectDefinition);
    m_Definition.paramstructsize = sizeof(AudioEffectParameterDefinition);
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    FMOD::DSP* unit = nullptr;
    if (system == nullptr || system->createDSPByType(type, &unit) != FMOD_OK || unit == nullptr)
    {
        unit = nullptr;
        if (failed != nullptr)
            *failed = true;
        AudioError(Format("Instantiation of FMOD effect type %d failed", int(type)));
    }
    int count = 0;
    char name[32] = {};
    // Without a unit the count stays 0, so the parameter loop below never touches the null
    // pointer.
    if (unit != nullptr)
    {
        unit->getNumParameters(&count);
        unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    }
    // The kit's names carry its own prefix; the effect is known without it.
    const char* shown = strncmp(name, "FMOD ", 5) == 0 ? name + 5 : name;
    snprintf(m_Definition.name, sizeof(m_Definition.name), "%s", shown);
    memcpy(m_FMOD.name, m_Definition.name, sizeof(m_FMOD.name));
    count = count > 0 ? count : 0;
    // Both vectors get their final size before the loop, because the entries and the definition
    // keep raw pointers into them that a later growth would break.
    m_Parameters.resize(size_t(count));
    m_Descriptions.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        AudioEffectParameterDefinition& p = m_Parameters[size_t(i)];
        memset(&p, 0, sizeof(p));
        char text[256] = {};
        float value = 0.0f;
        unit->getParameterInfo(i, p.name, p.unit, text, int(sizeof(text)), &p.min, &p.max);
        // The unit is fresh and nothing has been set on it, so its current value is the default.
        unit->getParameter(i, &value, nullptr, 0);
        p.name[sizeof(p.name) - 1] = 0;
        p.unit[sizeof(p.unit) - 1] = 0;
        if (strcmp(p.unit, "hz") == 0)
            strcpy(p.unit, "Hz");
        p.defaultval = value;
        // A percentage whose maximum is 1 is stored as a fraction: 0.5 is then displayed as 50.
        // One with a maximum of 100 keeps the scale 1.
        p.displayscale = strcmp(p.unit, "%") == 0 && p.max == 1.0f ? 100.0f : 1.0f;
        p.displayexponent = strcasecmp(p.unit, "ms") == 0 || strcasecmp(p.unit, "Hz") == 0 ? 3.0f : 1.0f;
        // The one extra element copies the terminator, so the buffer can be handed out as a C
        // string.
        m_Descriptions[size_t(i)].assign(text, text + strlen(text) + 1);
        p.description = m_Descriptions[size_t(i)].data();
    }
    m_Definition.numparameters = uint32_t(count);
    m_Definition.paramdefs = m_Parameters.empty() ? nullptr : m_Parameters.data();
    if (unit != nullptr)
        unit->release();
}

void AudioEffectInternalDescription::Release()
{
    // The value returned is the count before the subtraction, so 1 means this was the last
    // reference. Acquire-release order makes other threads' earlier writes visible before the
    // delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OSTRA_DELETE(this, kMemAudio);
}

AudioEffectInternalDescriptionPtr& AudioEffectInternalDescriptionPtr::operator=(AudioEffectInternalDescription* description)
{
    // The new reference is taken before the old one is dropped; otherwise assigning the pointer
    // already held could delete it midway.
    if (description != nullptr)
        description->AddRef();
    AudioEffectInternalDescription* old = m_Ptr;
    m_Ptr = description;
    if (old != nullptr)
        old->Release();
    return *this;
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(const OstraAudioEffectDefinition& definition)
{
    description = OSTRA_NEW(AudioEffectInternalDescription, kMemAudio)(definition);
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(FMOD_DSP_TYPE type) : fmodType(type)
{
    // A type the kit cannot make leaves the failed flag set, and AddBuiltinAudioEffectDefinitions
    // then discards the definition.
    description = OSTRA_NEW(AudioEffectInternalDescription, kMemAudio)(type, &failed);
}

void AddBuiltinAudioEffectDefinitions()
{
    const FMOD_DSP_TYPE types[] = {FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_TYPE_ECHO,
                                   FMOD_DSP_TYPE_DISTORTION, FMOD_DSP_TYPE_CHORUS, FMOD_DSP_TYPE_SFXREVERB};
    for (FMOD_DSP_TYPE type : types)
    {
        // Types already listed are skipped, so repeated calls add no duplicates, and a type that
        // failed before is tried again.
        bool known = false;
        for (AudioEffectInternalDefinition* d : g_Definitions)
            known = known || d->fmodType == type;
        if (known)
            continue;
        AudioEffectInternalDefinition* d = OSTRA_NEW(AudioEffectInternalDefinition, kMemAudio)(type);
        if (d->failed)
            OSTRA_DELETE(d, kMemAudio);
        else
            g_Definitions.push_back(d);
    }
}

FMOD::DSP* AudioEffectInternalDefinition::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                                     OstraAudioSpatializerData** spatializerData) const
{
    if (system == nullptr || description.Get() == nullptr)
        return nullptr;
    // Built-in types come straight from the kit with no host state, so the effect data and
    // side-chain arguments go unused and GetAudioEffectState has nothing to give for them.
    if (fmodType != FMOD_DSP_TYPE_UNKNOWN)
    {
        FMOD::DSP* unit = nullptr;
        return system->createDSPByType(fmodType, &unit) == FMOD_OK ? unit : nullptr;
    }
    HostEffectState* host = OSTRA_NEW(HostEffectState, kMemAudio)();
    memset(&host->visible, 0, sizeof(host->visible));
    host->visible.structsize = sizeof(OstraAudioEffectState);
    // The side-chain buffer and effect data are borrowed: the host stores the pointers and its
    // release does not free them.
    host->visible.sidechainbuffer = sideChainBuffer;
    host->visible.effectdata = effectData;
    host->visible.internal = &g_AudioMasterDSPInternal;
    host->visible.hostapiversion = OSTRA_AUDIO_PLUGIN_API_VERSION;
    host->description = description.Get();
    host->dsp = nullptr;
    host->lastLength = 0;
    // The mixer makes each side-chain buffer a block of the kit's buffer length at its output channels.
    host->sideChainCapacity = 0;
    if (sideChainBuffer != nullptr)
    {
        unsigned bufferLength = 0;
        int buffers = 0, channels = 0;
        system->getDSPBufferSize(&bufferLength, &buffers);
        system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        // A length of 1024 at 2 channels gives 2048 floats. This bounds the clearing in
        // ReadCallback, so it must not exceed what the caller really allocated.
        host->sideChainCapacity = size_t(bufferLength) * size_t(channels > 0 ? channels : 8);
    }
    if (GetDefinition().flags & OstraAudioEffectDefinitionFlags_IsSideChainTarget)
        host->visible.flags |= OstraAudioEffectStateFlags_IsSideChainTarget;
    FMOD_DSP_DESCRIPTION& fmod = description->GetFMODDescription();
    // The description is shared by all units of this definition, so it carries the host just for
    // the length of this call, where the create callback picks it up. Calls on one definition must
    // therefore not overlap.
    fmod.userdata = host;
    FMOD::DSP* dsp = nullptr;
    const FMOD_RESULT result = system->createDSP(&fmod, &dsp);
    fmod.userdata = nullptr;
    if (result != FMOD_OK || dsp == nullptr)
    {
        FreeSpatializerData(host->visible);
        OSTRA_DELETE(host, kMemAudio);
        return nullptr;
    }
    host->dsp = dsp;
    // The caller's pointer is written only for a spatializer and otherwise keeps its value. The
    // data still belongs to the host and goes with the unit.
    if (spatializerData != nullptr && host->visible.spatializerdata != nullptr)
        *spatializerData = host->visible.spatializerdata;
    return dsp;
}

OstraAudioEffectState* GetAudioEffectState(FMOD::DSP* dsp)
{
    HostEffectState* host = HostOf(dsp);
    return host != nullptr ? &host->visible : nullptr;
}

const OstraAudioEffectDefinition* GetAudioEffectDefinitionOfUnit(FMOD::DSP* dsp)
{
    HostEffectState* host = HostOf(dsp);
    return host != nullptr ? &host->description->GetDefinition() : nullptr;
}

// Refreshes the list by mark and sweep: offered plug-in effects are marked, new ones added,
// unmarked ones deleted. The returned array is the vector's own storage, so a later refresh or
// clear can invalidate it and the definitions in it.
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int& count)
{
    count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return nullptr;
    // The kit's own types stay; plug-ins' definitions stay only while a plug-in offers them.
    for (AudioEffectInternalDefinition* d : g_Definitions)
        d->present = d->fmodType != FMOD_DSP_TYPE_UNKNOWN;
    const int plugins = g_Registry != nullptr && g_Registry->getCount != nullptr ? g_Registry->getCount() : 0;
    for (int p = 0; p < plugins; ++p)
    {
        OstraAudioEffectDefinition** records = nullptr;
        const int n = g_Registry->getDefinitions != nullptr ? g_Registry->getDefinitions(unsigned(p), &records) : 0;
        for (int i = 0; i < n && records != nullptr; ++i)
        {
            if (records[i] == nullptr)
                continue;
            char name[32];
            memcpy(name, records[i]->name, sizeof(name));
            name[sizeof(name) - 1] = 0;
            // The data pointer is read anew on each pass because adding a definition can move the
            // storage. The first definition of a name wins: a later record with that name merely
            // marks it present and its contents are not taken over.
            AudioEffectInternalDefinition* known = GetAudioEffectDefinition(name, g_Definitions.data(), -1);
            if (known != nullptr)
                known->present = true;
            else
                g_Definitions.push_back(OSTRA_NEW(AudioEffectInternalDefinition, kMemAudio)(*records[i]));
        }
    }
    for (size_t i = 0; i < g_Definitions.size();)
    {
        if (g_Definitions[i]->present)
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and the index stays put, so the moved entry is checked as
        // well. Dropping the first of A, B, C leaves C, B: order is not kept.
        OSTRA_DELETE(g_Definitions[i], kMemAudio);
        g_Definitions[i] = g_Definitions.back();
        g_Definitions.pop_back();
    }
    count = int(g_Definitions.size());
    return g_Definitions.empty() ? nullptr : g_Definitions.data();
}

AudioEffectInternalDefinition* GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** list, int count)
{
    // A count of -1 searches the whole list as it stands, without a refresh (the refresh's own lookups).
    if (count == -1)
        count = int(g_Definitions.size());
    else if (list == nullptr || count == 0)
        list = GetAudioEffectDefinitions(count);
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < count && list != nullptr; ++i)
        if (strcmp(list[i]->GetDefinition().name, name) == 0)
            return list[i];
    return nullptr;
}

void GetAudioSpatializerDefinitions(std::vector<AudioEffectInternalDefinition*>& out)
{
    // Matches are appended; what the vector already holds stays.
    int count = 0;
    AudioEffectInternalDefinition** list = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
        if (list[i]->GetDefinition().flags & OstraAudioEffectDefinitionFlags_IsSpatializer)
            out.push_back(list[i]);
}

AudioEffectInternalDefinition* GetCurrentSpatializerDefinition()
{
    // Null means no manager, no chosen name, or a chosen name that no present spatializer carries.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetSpatializerPluginName().empty())
        return nullptr;
    std::vector<AudioEffectInternalDefinition*> spatializers;
    GetAudioSpatializerDefinitions(spatializers);
    for (AudioEffectInternalDefinition* d : spatializers)
        if (manager->GetSpatializerPluginName() == d->GetDefinition().name)
            return d;
    return nullptr;
}

void ClearAudioEffectDefinitions()
{
    // Units still alive hold their own reference to the description and keep working. A later
    // refresh brings plug-in effects back, but the built-in ones need
    // AddBuiltinAudioEffectDefinitions again.
    for (AudioEffectInternalDefinition* d : g_Definitions)
        OSTRA_DELETE(d, kMemAudio);
    g_Definitions.clear();
    g_Definitions.shrink_to_fit();
}
