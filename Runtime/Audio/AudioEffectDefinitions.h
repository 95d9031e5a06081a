#pragma once
// Native audio effects inside the kit: a plug-in's definition turned into a kit unit description
// whose callbacks forward to the plug-in's, the list of definitions the loaded plug-ins offer, and
// the master clock unit whose count every effect's state carries.
#include <stdint.h>

#include <atomic>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioPluginInterface.h"

// How the audio library reaches the player's plug-in registry (installed at the player's start-up).
struct AudioPluginRegistry
{
    int (*getCount)();
    int (*getDefinitions)(unsigned index, OstraAudioEffectDefinition*** definitions);
};
void SetAudioPluginRegistry(const AudioPluginRegistry* registry);

// The DSP clock as the master unit counts it, for every effect's state. Written on the mixer thread
// (clock, flags) and the main thread (rate, length).
struct AudioMasterDSPInternal
{
    std::atomic<uint64_t> clock{0};
    std::atomic<uint32_t> flags{0}; // bit 0 playing, bit 1 paused
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> bufferLength{0};
};
extern AudioMasterDSPInternal g_AudioMasterDSPInternal;

// The manager's master unit: made on its master group after the kit starts, released before it closes.
void CreateAudioMasterDSP(FMOD::System* system, FMOD::ChannelGroup* master);
void ReleaseAudioMasterDSP();
// The master unit ("MasterDSP", made from a definition of the engine's own), null while the kit is closed.
FMOD::DSP* GetAudioMasterDSP();
void SetAudioMasterPaused(bool paused);

// A plug-in record as the kit sees it, shared by its definition and every unit made from it.
class AudioEffectInternalDescription
{
public:
    explicit AudioEffectInternalDescription(const OstraAudioEffectDefinition& definition);
    // One of the kit's own unit types, read from a unit the system makes for the purpose; `failed` is
    // set (and the description has no parameters) when the kit cannot make one.
    AudioEffectInternalDescription(FMOD::System* system, FMOD_DSP_TYPE type, bool* failed);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    const OstraAudioEffectDefinition& GetDefinition() const { return m_Definition; }
    FMOD_DSP_DESCRIPTION& GetFMODDescription() { return m_FMOD; }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Only through Release, when the last reference goes.
    ~AudioEffectInternalDescription() = default;

private:
    FMOD_DSP_DESCRIPTION m_FMOD;
    OstraAudioEffectDefinition m_Definition;
    std::vector<AudioEffectParameterDefinition> m_Parameters;
    // The parameters' descriptions, which the copied definitions point into.
    std::vector<std::vector<char>> m_Descriptions;
    std::atomic<int> m_RefCount{0};
};

// A counted reference to a description.
class AudioEffectInternalDescriptionPtr
{
public:
    AudioEffectInternalDescriptionPtr() = default;
    AudioEffectInternalDescriptionPtr(const AudioEffectInternalDescriptionPtr& other) { *this = other.m_Ptr; }
    ~AudioEffectInternalDescriptionPtr() { *this = nullptr; }
    AudioEffectInternalDescriptionPtr& operator=(AudioEffectInternalDescription* description);
    AudioEffectInternalDescriptionPtr& operator=(const AudioEffectInternalDescriptionPtr& other) { return *this = other.m_Ptr; }
    AudioEffectInternalDescription* Get() const { return m_Ptr; }
    AudioEffectInternalDescription* operator->() const { return m_Ptr; }

private:
    AudioEffectInternalDescription* m_Ptr = nullptr;
};

struct AudioEffectInternalDefinition
{
    explicit AudioEffectInternalDefinition(const OstraAudioEffectDefinition& definition);
    // The kit's own unit type as a definition, described by the given system (`failed` when it cannot
    // make one).
    AudioEffectInternalDefinition(FMOD::System* system, FMOD_DSP_TYPE type);
    const OstraAudioEffectDefinition& GetDefinition() const { return description->GetDefinition(); }
    // A new unit (null when the kit or the plug-in's create refuses); for a kit type, a unit of that
    // type, without state.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                         OstraAudioSpatializerData** spatializerData = nullptr) const;

    AudioEffectInternalDescriptionPtr description;
    bool failed = false;
    bool present = true;
    FMOD_DSP_TYPE fmodType = FMOD_DSP_TYPE_UNKNOWN; // 0 for a plug-in's or the engine's own record
};

// The kit's unit types that describe themselves as effects, added to the list by the system that
// has just started (the manager is not reachable yet while its settings load); they stay through
// every refresh until the list is destroyed.
void AddBuiltinAudioEffectDefinitions(FMOD::System* system);

// The plug-in state of a unit CreateDSP made (null for the kit's own units, whose user data is
// null; a unit with someone else's user data must not be asked).
OstraAudioEffectState* GetAudioEffectState(FMOD::DSP* dsp);
// The definition a unit of CreateDSP was made from (null for the kit's own units).
const OstraAudioEffectDefinition* GetAudioEffectDefinitionOfUnit(FMOD::DSP* dsp);

// The list refreshed from the loaded plug-ins (null and 0 when audio is disabled or nothing is offered).
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int& count);
// The first definition of that exact name, refreshing the list first when none is given.
AudioEffectInternalDefinition* GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** list = nullptr,
                                                        int count = 0);
// Appends the spatializers of the refreshed list, in its order.
void GetAudioSpatializerDefinitions(std::vector<AudioEffectInternalDefinition*>& out);
// The spatializer the manager's settings name, when a loaded plug-in offers it; null otherwise.
AudioEffectInternalDefinition* GetCurrentSpatializerDefinition();
// Destroys the list (the manager's close).
void ClearAudioEffectDefinitions();
