#pragma once
// The component that plays a clip: its stored settings (version 4), the channel it plays on, the
// start now, after a delay or at a time on the DSP clock, and the 3D update each frame (position,
// distance attenuation through the kit's rolloff callback, spatial blend, spread and pan).
#include <cstdint>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AudioClip;
class AudioCustomFilter;

// The abstract base of sources and listeners.
class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180, true, false)

public:
    AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

enum AudioSourceCurveType
{
    kAudioCurveRolloff = 0,
    kAudioCurveSpatialBlend = 1,
    kAudioCurveReverbZoneMix = 2,
    kAudioCurveSpread = 3,
};

typedef struct OstraAudioSpatializerData OstraAudioSpatializerData;
class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82, false, false)

public:
    AudioSource(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioSource() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;

    // 0 now; negative: a delay of -time seconds; positive: that time on the DSP clock in seconds.
    void Play(double time = 0.0);
    // Plays `clip` once beside the main channel at the source's volume times `volumeScale`; it never
    // loops, ends by itself and shares the source's settings and pause.
    void PlayOneShot(AudioClip& clip, float volumeScale);
    size_t GetOneShotCount() const { return m_OneShots.size(); }
    void Stop(bool stopOneShots = true);
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    bool IsPaused() const { return m_Paused; }
    void Cleanup();

    void UpdateParameters();
    void UpdatePauseState();
    void SetScheduledStartClock(uint64_t clock);

    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    // Zones are bypassed from the next 3D update on (the channels' reverb sends go to none).
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level);
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    float GetStereoPan() const { return m_Pan2D; }
    void SetStereoPan(float pan);
    float GetSpatialBlend() const;
    void SetSpatialBlend(float blend);
    // Single values: the spread in degrees (0..360, stored over 360) and the reverb zone mix (0..1.1).
    float GetSpread() const;
    void SetSpread(float degrees);
    float GetReverbZoneMix() const;
    void SetReverbZoneMix(float mix);
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    bool GetSpatialize() const { return m_Spatialize; }
    // Wires the groups again when the unit's presence no longer matches.
    void SetSpatialize(bool spatialize);
    // The spatializer unit's parameter; false without one or when the unit refuses.
    bool SetSpatializerFloat(int index, float value);
    bool GetSpatializerFloat(int index, float* value);
    // The spatializer's unit and the data the source writes for it (null without a spatializer).
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    OstraAudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    // DSP times in seconds on the manager's clock (which stands still under a pause); only a live
    // main channel takes them.
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    // Past the source's own filters, or past the listener's: the groups are routed again.
    // The mixer group the source plays into (an AudioMixerGroup; anything else plays to the listener).
    PPtr<Object> GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    void SetOutputAudioMixerGroup(PPtr<Object> group)
    {
        m_OutputAudioMixerGroup = group;
        CreateFMODGroups();
    }
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass);
    float GetTime() const;
    void SetTime(float seconds);
    uint32_t GetSamplePosition() const;
    void SetSamplePosition(uint32_t position);
    // True when nothing of the source is heard: no channel, or every channel virtual.
    bool AreAllChannelsVirtual() const;
    // With the manager's effect virtualisation, the source's effects (built-in filters and
    // spatializer) run only while one of its channels is heard; `force` applies the state either way.
    void UpdateEffectVirtualizationState(bool force);
    // The latest output of the source's dry group, and its spectrum; zeros without a group.
    void GetOutputData(float* out, int count, int channel);
    void GetSpectrumData(float* out, int count, int channel, FMOD_DSP_FFT_WINDOW window);

    const AnimationCurveTpl<float>& GetCustomCurve(AudioSourceCurveType type) const;
    // Key times are scaled so the last key lies at 1; a curve whose last key is at 0 or before keeps
    // its times.
    void SetCustomCurve(AudioSourceCurveType type, const AnimationCurveTpl<float>& curve);

    // The rolloff curve of the oldest stored sources: their gain model sampled at doubling distances.
    void CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume);

    float EvaluateAttenuationCurve(float distance) const;
    float CalculateDistanceAttenuation() const;
    static float rolloffCallback(FMOD_CHANNEL* channel, float distance);

    // The main channel's record (invalid when there is none).
    const SoundChannel& GetChannel() const { return m_Channel; }
    // The script unit this source plays as its sound is going: the source forgets it.
    void ForgetPlayingDSP();
    // Wires the source's groups to their output again (its mixer's groups may have been made anew);
    // nothing before its groups exist.
    void ConfigureFMODGroups()
    {
        if (m_DryGroup != nullptr && m_WetGroup != nullptr)
            CreateFMODGroups();
    }
    // A record that ends or is stopped while waiting lets go of its source.
    void UnbindFromChannelInstance(SoundChannelInstance* record);

private:
    struct OneShot
    {
        SoundChannel channel;
        float volumeScale;
    };

    void CreateFMODGroups();
    // Without a clip: the first script filter of the game object played as a generator on a new
    // main channel; false (with the message) when there is none it may play.
    bool PlayScriptFilter();
    // The units of the game object's filters in component order (created when `create`).
    bool GetFilterComponents(std::vector<FMOD::DSP*>& out, bool create) const;
    void ApplyFilters();
    void UpdateLowpassCutoff(float distance);
    void ApplyChannelSettings(SoundChannelInstance& channel, bool loop, float volumeScale);
    void Update3DParameters(SoundChannelInstance& channel);
    // Every live channel's 3D settings, after the sound path changed.
    void UpdateChannels3D();
    // The spatial blend at the listener's distance.
    float SpatialBlendAtListener() const;
    // The volume sent to channels: with a spatializer, the distance attenuation the kit no longer
    // applies, over the 3D share.
    float ChannelVolume(float spatialBlend) const;
    // The record the spatializer reads on the mixer thread, written under the kit's lock.
    void WriteSpatializerData(float spatialBlend, float spreadDegrees, float pan, float reverbZoneMix);
    float CalculateDopplerPitch(float spatialBlend) const;
    // Stops a channel for good: its end finds no source any more.
    static void StopChannel(const SoundChannel& channel);
    float DistanceToListener() const;
    // The position and the velocity since the last one, at the frame or the fixed step.
    void FollowPosition();

    PPtr<Object> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    int32_t m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    int32_t m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    AnimationCurveTpl<float> m_RolloffCustomCurve;
    AnimationCurveTpl<float> m_PanLevelCustomCurve;
    AnimationCurveTpl<float> m_SpreadCustomCurve;
    AnimationCurveTpl<float> m_ReverbZoneMixCustomCurve;

    bool m_IgnoreListenerPause;
    bool m_IgnoreListenerVolume;
    bool m_Paused;
    bool m_OldData;
    bool m_HasScheduledStart;
    uint64_t m_ScheduledStart;
    bool m_HasScheduledEnd = false;
    // The kit's clock when a listener or application pause began to hold this source (a start or end
    // scheduled on the clock moves on by the time the pause lasted).
    uint64_t m_PauseClock = 0;
    bool m_PauseClockSet = false;
    // Where the next Play starts, set by the time setters (a source without a live channel reads it).
    uint32_t m_StartSamplePosition = 0;
    // The script filter played as the sound of a source without a clip, and its unit.
    AudioCustomFilter* m_PlayingFilter = nullptr;
    FMOD::DSP* m_PlayingDSP = nullptr;
    SoundChannel m_Channel;
    std::vector<OneShot> m_OneShots;
    FMOD::ChannelGroup* m_DryGroup;
    FMOD::ChannelGroup* m_WetGroup;
    // Made from the manager's spatializer on the dry group while spatialize is on.
    void UpdateSpatializer();
    void ReleaseSpatializer();
    FMOD::DSP* m_SpatializerDSP = nullptr;
    OstraAudioSpatializerData* m_SpatializerData = nullptr;
    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    bool m_HasPosition;
    float m_DopplerPitch;
    int m_VelocityUpdateMode = 0;
};

void RegisterClass_AudioBehaviour();
void RegisterClass_AudioSource();
