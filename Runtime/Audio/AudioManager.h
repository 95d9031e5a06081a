#pragma once
// The global audio manager (slot 3 of the manager context): the project's audio settings from
// "globalgamemanagers" and the audio kit's system with its fixed tree of channel groups, the frame
// update that starts scheduled sources and moves 3D attributes, the listener and application pause
// with the DSP time that stands still under them, and the lists of sources and listeners.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

class AudioSource;
class AudioListener;
class AudioMixer;
class GameObject;
struct OstraGUID;
class AudioScriptBufferManager;
class AudioReverbZone;
class SoundManager;

// Logs through the engine's log: errors with mode 1, warnings with mode 512.
void AudioError(const std::string& message, int instanceID = 0);
// The frame's inverse delta time, from which sources and listeners take their velocities; the player
// installs the time manager's, and without one nothing moves (velocity 0, no Doppler shift).
typedef float (*AudioInverseDeltaTimeFunction)();
void SetAudioInverseDeltaTimeFunction(AudioInverseDeltaTimeFunction function);
// The frame's time steps (scaled and unscaled, for the mixers' two update modes) and the player's
// pause, which effects see in their state; the player installs the time manager's and its own.
struct AudioFrameServices
{
    float (*deltaTime)();
    float (*unscaledDeltaTime)();
    bool (*playerPaused)();
};
void SetAudioFrameServices(const AudioFrameServices* services);

// When sources and listeners take their velocity: automatic (decided at the first update: at each
// fixed step beside a rigid body, else every frame), at each fixed step, or every frame.
enum AudioVelocityUpdateMode
{
    kVelocityUpdateModeAuto = 0,
    kVelocityUpdateModeFixed = 1,
    kVelocityUpdateModeDynamic = 2,
};
float GetAudioInverseDeltaTime();
void AudioWarning(const std::string& message, int instanceID = 0);
// Reports a failed kit call as "%s(%d) : Error executing %s (%s)" and returns the result unchanged.
FMOD_RESULT _CheckFMODError(FMOD_RESULT result, const char* file, int line, const char* expression);
#define FMOD_ASSERT(x) _CheckFMODError((x), __FILE__, __LINE__, #x)

struct AudioConfigurationScripting
{
    int32_t speakerMode;
    int32_t dspBufferSize;
    int32_t sampleRate;
    int32_t numRealVoices;
    int32_t numVirtualVoices;
};

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11, false, false)

public:
    AudioManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioManager() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool InitFMOD();
    void CloseFMOD();
    void ShutdownReinitializeAndReload();
    bool ValidateFMODResult(FMOD_RESULT result, const char* message);

    void Update();
    void FixedUpdate();
    void SetListenerPause(bool pause);
    void SetApplicationPause(bool pause);
    bool GetListenerPause() const { return m_ListenerPause; }
    bool IsPaused() const { return m_ListenerPause || m_ApplicationPause; }
    bool GetApplicationPause() const { return m_ApplicationPause; }
    // The application pause holds every source; the listener's only those that do not ignore it.
    bool ShouldSourcePause(bool ignoreListenerPause) const { return m_ApplicationPause || (m_ListenerPause && !ignoreListenerPause); }
    void UpdatePauseState();
    // Seconds on the DSP clock, less the time spent paused.
    double GetDSPTime() const;
    uint64_t GetRealDSPTime() const;
    // The kit's clock at which DSP time reaches `ticks` (0 for a time from before the kit's clock began).
    uint64_t KitClockOfDSPTicks(uint64_t ticks) const;
    int GetOutputSampleRate() const;

    AudioConfigurationScripting GetConfiguration() const;
    int GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }
    bool SetConfiguration(const AudioConfigurationScripting& config);
    int GetNumDevices() const;
    int GetSpeakerCount() const;
    bool SetActiveOutputDriver(const FMOD_GUID* guid);
    // The kit's notices: a changed list of output devices (the manager follows its chosen driver,
    // or restarts the audio system at the next frame), and the memory of a sound being made.
    static FMOD_RESULT systemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetRolloffScale() const { return m_RolloffScale; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetVirtualizeEffects(bool virtualize) { m_VirtualizeEffects = virtualize; }
    // The name of the spatializer effect sources use when they spatialize ("" for none).
    const core::string& GetSpatializerPluginName() const { return m_SpatializerPlugin; }
    void SetSpatializerPluginName(const core::string& name) { m_SpatializerPlugin = name; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    void SetSampleRate(int rate) { m_SampleRate = rate; }
    void SetDSPBufferSize(int size) { m_DSPBufferSize = size; }
    void SetVoiceCounts(int virtualVoices, int realVoices)
    {
        m_VirtualVoiceCount = virtualVoices;
        m_RealVoiceCount = realVoices;
    }
    // Tests and tools render offline; the player picks SDL's output or the silent one.
    void SetOutputOverride(FMOD_OUTPUTTYPE output) { m_OutputOverride = output; }

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVol; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVol; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVol; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVol; }

    void AddAudioSource(AudioSource* source);
    void RemoveAudioSource(AudioSource* source);
    void ScheduleSource(AudioSource* source, double time);
    void UnScheduleSource(AudioSource* source);
    bool IsSourceScheduled(const AudioSource* source) const;
    // Stops every listed source, one-shots too.
    void StopSources();
    int GetPlayingSourceCount() const;
    // The kit's total CPU usage in percent (0 without a system), and the bytes it holds now.
    float GetCPUUsage() const;
    int GetMemoryAllocated() const;
    // Fixed when the game object or an ancestor carries a rigid body, else dynamic.
    static int GetAutomaticUpdateMode(GameObject* go);
    // Wires again the sources playing into `mixer`'s groups (every source for null).
    void RebindAudioSourcesToMixer(AudioMixer* mixer);
    // The mixers routed into a group of `mixer` lose their kit groups with it (they make them again).
    void CleanupDependentMixers(AudioMixer* mixer);
    bool GroupGUIDHasDependentMixers(const OstraGUID& guid) const;
    // Play mode's start and end, for every listed mixer.
    static void OnEnterPlayModePreStart();
    static void OnExitPlayMode();
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    void AddAudioReverbZone(AudioReverbZone* zone);
    void RemoveAudioReverbZone(AudioReverbZone* zone);
    // The listener added last is the one heard.
    AudioListener* GetActiveListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.back(); }

    // The managed arrays of the script audio callbacks, made on the main thread at first need; the
    // mixer thread only looks for them.
    AudioScriptBufferManager& GetScriptBufferManager();
    // Around a reload of the scripting domain: the arrays of the old one go before it unloads, and
    // the new domain's are made once it has loaded.
    static void DidReloadDomain();
    static void BeforeDomainUnload();
    AudioScriptBufferManager* GetScriptBufferManagerIfCreated() const { return m_ScriptBufferManager.load(); }

    const std::string& GetLastErrorString() const { return m_LastErrorString; }
    FMOD_RESULT GetLastFMODErrorResult() const { return m_LastFMODErrorResult; }

private:
    bool InitNormal();
    void ProcessScheduledSources();
    void HandlePendingAudioConfigurationCallback();
    void ApplyListenerVolume();
    void ContinueDSPTime(double seconds);

    float m_Volume;
    float m_ListenerVolume;
    float m_RolloffScale;
    bool m_ListenerPause;
    bool m_ApplicationPause;
    float m_DopplerFactor;
    FMOD::System* m_FMODSystem;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVol;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVol;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVol;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVol;
    int32_t m_SpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    // The driver's own speaker mode, as the last start read it (stereo before any).
    int32_t m_DriverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    int32_t m_ActiveSpeakerMode, m_ActiveSampleRate, m_ActiveDSPBufferSize, m_ActiveVirtualVoiceCount, m_ActiveRealVoiceCount;
    std::string m_LastErrorString;
    FMOD_RESULT m_LastFMODErrorResult;
    // The kit's ticks that are not DSP time: those spent paused, and across a restart (whose kit clock
    // starts again) whatever keeps DSP time going on from where it was, which may be more than the
    // new clock holds (the value is then read as negative).
    uint64_t m_PausedDSPTicks;
    uint64_t m_PauseStartDSPClock;
    bool m_PauseClockRecorded = false;
    // DSP time at the kit's last close, taken up by its next start.
    double m_DSPTimeAtClose = 0.0;
    bool m_DSPTimeCarried = false;
    uint32_t m_DefaultDSPBufferSize;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    bool m_ActiveVirtualizeEffects;
    bool m_PendingConfigurationCallback;
    bool m_DeviceWasChanged;
    bool m_RequestReset;
    int32_t m_ConfigurationCallbackDepth;
    FMOD_GUID m_ActiveOutputDriverGUID;
    FMOD_OUTPUTTYPE m_OutputOverride;
    std::vector<AudioSource*> m_Sources;
    std::vector<AudioListener*> m_Listeners;
    std::vector<AudioReverbZone*> m_ReverbZones;
    struct Scheduled
    {
        AudioSource* source;
        double time;
    };
    std::vector<Scheduled> m_ScheduledSources;
    std::atomic<AudioScriptBufferManager*> m_ScriptBufferManager;
    // The sound layer: made when the kit starts, gone when it closes.
    SoundManager* m_SoundManager = nullptr;
};

void RegisterClass_AudioManager();
AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();
// No manager, audio disabled, or no kit system: nothing may make units.
bool AudioSystemUnavailable();

// The kit's file callbacks over the engine's file system: only paths inside the data folder,
// archives and the cache are opened.
FMOD_RESULT FMOD_FILE_Open(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT FMOD_FILE_Close(void* handle, void* userdata);
FMOD_RESULT FMOD_FILE_Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT FMOD_FILE_Seek(void* handle, unsigned int pos, void* userdata);

// The script-side notice of configuration changes; the module's binding installs it.
void SetAudioConfigurationChangedHandler(void (*handler)(bool deviceWasChanged));
