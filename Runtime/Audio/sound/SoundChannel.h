#pragma once
// The engine's record of one playback of a sound. It exists from the moment a source asks for a
// channel, which may be long before the kit grants one (the sound still opens, a stream is not
// ready): until then every setting is kept and marked, and the kit gets them all in a fixed order
// when its channel arrives. It ends its own life when the kit reports the channel's end.
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundManager.h"

class AudioSource;
class SoundChannelInstance;

// A weak handle: invalid once the record is gone.
class SoundChannel
{
public:
    SoundChannel() {}
    explicit SoundChannel(SoundWeakData<SoundChannelInstance>* data) : m_Weak(data) {}
    static SoundChannel Create(const SoundHandle& handle, bool paused);

    bool IsValid() const { return m_Weak.Get() != nullptr; }
    SoundChannelInstance* GetInstance() const { return m_Weak.Get(); }
    SoundChannelInstance* operator->() const;
    bool operator==(const SoundChannel& other) const { return GetInstance() == other.GetInstance(); }
    void Release() { m_Weak.Reset(); }

private:
    SoundWeakPtr<SoundChannelInstance> m_Weak;
};

struct SoundChannelSharedDefs
{
};

class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float degrees);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned hi, unsigned lo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT SetPositionPCM(unsigned position);
    FMOD_RESULT SetPositionMS(unsigned position);

    FMOD_RESULT isPlaying(bool* playing) const;
    FMOD_RESULT isVirtual(bool* isVirtual) const;
    FMOD_RESULT GetPositionPCM(unsigned* position) const;
    FMOD_RESULT GetPositionMS(unsigned* position) const;
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation) const;
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const;
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned* hi, unsigned* lo) const;
    FMOD_RESULT getCurrentSound(FMOD::Sound** sound) const;

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    void Update();
    void Stop();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    // The engine's factors, combined into the kit's volume and frequency by the updates.
    void SetSourceVolume(float volume) { m_SourceVolume = volume; }
    void SetOneShotVolume(float volume) { m_OneShotVolume = volume; }
    void SetPitch(float pitch) { m_Pitch = pitch; }
    void SetDopplerPitch(float pitch) { m_DopplerPitch = pitch; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool GetPaused() const { return m_Paused; }
    float GetBaseFrequency() const { return m_BaseFrequency; }
    void SetAudioSource(AudioSource* source) { m_AudioSource = source; }
    AudioSource* GetAudioSource() const { return m_AudioSource; }
    void SetOneShot(bool oneShot) { m_PlaybackFlags = oneShot ? (m_PlaybackFlags | 1u) : (m_PlaybackFlags & ~1u); }
    bool IsOneShot() const { return (m_PlaybackFlags & 1u) != 0; }
    bool IsPending() const { return m_PendingNode.IsLinked(); }
    bool WasStoppedBeforeStart() const { return m_StoppedBeforeStart; }
    const SoundHandle& GetHandle() const { return m_Handle; }
    SoundWeakData<SoundChannelInstance>* GetWeakData() const { return m_WeakSelf; }

    SoundListNode<SoundChannelInstance> m_InstanceNode;
    SoundListNode<SoundChannelInstance> m_PendingNode;
    SoundListNode<SoundChannelInstance> m_ManagerNode;

private:
    enum Dirty : uint32_t
    {
        kDirtyMute = 1u << 0,
        kDirtyCallback = 1u << 1,
        kDirtyLoop = 1u << 2,
        kDirtyPositionPCM = 1u << 3,
        kDirtyPositionMS = 1u << 4,
        kDirtyChannelGroup = 1u << 5,
        kDirtyPriority = 1u << 6,
        kDirtyReverb = 1u << 7,
        kDirtyDelayStart = 1u << 8,
        kDirtyDelayEnd = 1u << 9,
        kDirtyDelayPause = 1u << 10,
        kDirtyPan = 1u << 11,
        kDirty3DAttributes = 1u << 12,
        kDirtyConeOrientation = 1u << 13,
        kDirtyConeSettings = 1u << 14,
        kDirtyDopplerLevel = 1u << 15,
        kDirtyMinMaxDistance = 1u << 16,
        kDirtyPanLevel = 1u << 17,
        kDirtySpread = 1u << 18,
    };
    struct ParameterBuffer
    {
        FMOD_VECTOR position, velocity, coneOrientation;
        float insideConeAngle, outsideConeAngle, outsideVolume, dopplerLevel, minDistance, maxDistance, panLevel, spread;
        FMOD_CHANNEL_CALLBACK callback;
        FMOD::ChannelGroup* channelGroup;
        unsigned delayHi[4], delayLo[4];
        float pan;
        unsigned positionPCM, positionMS;
        int priority;
        FMOD_REVERB_CHANNELPROPERTIES reverb;
        bool mute, loop;
        uint32_t dirty;
        bool anyDirty;
    };
    // Stores a value's group: marked while there is no kit channel, clean once there is one.
    void Mark(uint32_t group);
    // A position in `unit`; one the kit refuses as not ready stays marked for the next update.
    FMOD_RESULT SetPosition(unsigned position, FMOD_TIMEUNIT unit, uint32_t group);
    static uint32_t DelayFlag(FMOD_DELAYTYPE type);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel;
    SoundHandle m_Handle;
    float m_SourceVolume;
    float m_OneShotVolume;
    float m_Pitch;
    float m_DopplerPitch;
    float m_BaseFrequency;
    bool m_Paused;
    bool m_StoppedBeforeStart;
    AudioSource* m_AudioSource;
    uint32_t m_PlaybackFlags;
    SoundWeakData<SoundChannelInstance>* m_WeakSelf;
};
