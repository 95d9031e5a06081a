#pragma once
// Audio clips: the stored facts of a clip and where its encoded bytes lie (a resource inside the
// data), and the kit's sound made from them when a source needs it or the clip preloads.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Persistence/AsyncRead/StreamedResource.h"

// The load states scripts and sources see.
enum SoundLoadState
{
    kSoundUnloaded = 0,
    kSoundLoading = 1,
    kSoundLoaded = 3,
    kSoundFailed = 4,
};

class IWWWStream;

class SampleClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(SampleClip, NamedObject, 271, false, false)

public:
    SampleClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SampleClip() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The sound's state (a clip whose sound could not be made stays failed until it loads again).
    virtual int GetLoadState() const;
    FMOD_MODE CalculateFMODMode() const;
    // The sound layer's flags: a stream plays once per instance; every other stored sound is shared.
    uint32_t CalculateFlags() const;
    bool LoadBaseSound();
    // A channel record on the clip's sound, delayed to `startClock` on the DSP clock when that is not
    // 0; invalid when the sound is missing or the kit refuses (the sound layer says why).
    SoundChannel AllocateChannel(bool paused, uint64_t startClock);
    // Makes the sound a channel needs; the stored clip opens its resource.
    virtual bool LoadSoundForChannel() { return LoadBaseSound(); }
    // The loaded kit sound, or null.
    FMOD::Sound* GetSound() const { return m_Sound.IsNull() ? nullptr : m_Sound->GetFMODSound(); }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    // Lets go of the sound when it is `handle`'s (a stream whose playback ended).
    void ReleaseIfEqual(const SoundHandle& handle);
    const StreamedResource& GetResource() const { return m_Resource; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    int GetLoadType() const { return m_LoadType; }
    bool GetLoadInBackground() const { return m_LoadInBackground; }
    // Explicit loads and unloads from scripts; both answer true.
    bool LoadAudioData();
    bool UnloadAudioData();
    int GetCompressionFormat() const { return m_CompressionFormat; }
    bool IsLegacy3D() const { return m_Legacy3D; }
    // The frames the stored facts give: the frequency times the length.
    float GetStoredFrames() const { return float(m_Frequency) * m_Length; }

    // Stored facts, for tools and tests that make clips.
    void SetFacts(int frequency, int channels, int bits, float length)
    {
        m_Frequency = frequency;
        m_Channels = channels;
        m_BitsPerSample = bits;
        m_Length = length;
    }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    void SetLoadType(int type) { m_LoadType = type; }
    void SetPreloadAudioData(bool preload) { m_PreloadAudioData = preload; }
    void SetLoadInBackground(bool background) { m_LoadInBackground = background; }
    void SetCompressionFormat(int format) { m_CompressionFormat = format; }

    // Membership in the sound manager's list of clips a script changed.
    SoundListNode<SampleClip> m_ModifiedNode;

protected:
    // Drops the clip's handle; a sound that names this clip as its owner is disposed with it when
    // `disown` (the clip dies: its sound's callbacks must not find it).
    void ReleaseSound(bool disown = false);
    // No sound: load state 4 and the error naming the resource or clip; answers false.
    bool SoundFailed(const char* kind, const char* name, FMOD_RESULT result);

    int32_t m_Frequency;
    int32_t m_Channels;
    int32_t m_BitsPerSample;
    bool m_IsTrackerFormat;
    float m_Length;
    int32_t m_LoadType;
    SoundHandle m_Sound;
    int m_LoadState;
    int32_t m_SubsoundIndex;
    bool m_PreloadAudioData;
    bool m_LoadInBackground;
    bool m_Legacy3D;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat;
};

class AudioClip : public SampleClip
{
    DECLARE_OBJECT_CLASS(AudioClip, SampleClip, 83, false, false)

public:
    AudioClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioClip() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    bool ReadyToPlay();
    bool LoadSoundForChannel() override;
    bool LoadSound();
    void Cleanup();
    void Reload();

    // Makes this clip a sound fed from code: `lengthSamples` silent frames of float samples.
    bool CreateUserSound(const char* name, uint32_t lengthSamples, int16_t channels, uint32_t frequency, bool stream);
    bool IsUserSound() const { return m_IsUserSound; }
    // Interleaved frames copied out of or into the clip's sound from `offsetFrames` on; false when the
    // sound holds no such frames or is streamed.
    bool GetData(float* out, uint32_t frames, uint32_t offsetFrames);
    bool SetData(const float* in, uint32_t frames, uint32_t offsetFrames);

    uint32_t GetSampleCount() const { return m_IsUserSound ? m_UserSampleCount : uint32_t(float(m_Frequency) * m_Length); }
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    uint32_t GetLength() const { return uint32_t(m_Length * 1000.0f); }
    float GetLengthSec() const { return m_Length; }
    bool IsDataReadable() const { return m_DataReadable; }
    void SetDataReadable(bool readable) { m_DataReadable = readable; }

    // Makes this clip one fed by a download, which it then owns; `type` 0 takes the type from the
    // URL's extension. False, with the message of the refusal, when the clip cannot be made.
    bool InitStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool keepCompressed, FMOD_SOUND_TYPE type);
    bool HasExternalSource() const { return m_HasExternalSource; }
    static FMOD_SOUND_TYPE GetFormatFromExtension(const std::string& extension);
    static bool IsFormatSupportedByPlatform(const std::string& extension);
    // The kit's file callbacks over a download: the name the kit is given is the stream itself.
    static FMOD_RESULT WWWOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
    static FMOD_RESULT WWWClose(void* handle, void* userdata);
    static FMOD_RESULT WWWRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
    static FMOD_RESULT WWWSeek(void* handle, unsigned int pos, void* userdata);

    // A user sound's samples come from its script object's reader ("InvokePCMReaderCallback_Internal"),
    // on the kit's threads for streams; its position setter hears where the next ones start.
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int bytes);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT unit);

private:
    static AudioClip* ClipOfSound(FMOD_SOUND* sound);
    void CreateScriptCallback();
    bool CreateUserSoundInternal();
    bool CreateSoundFromWWW();

    bool m_DataReadable;
    bool m_IsUserSound;
    bool m_UserStream;
    uint32_t m_UserSampleCount;
    // A user sound's samples across the kit's restart (a configuration reset closes every sound).
    std::vector<float> m_KeptUserSamples;
    MonoDomain* m_CallbackDomain;
    MonoMethod* m_ReadInvoker;
    MonoMethod* m_SetPositionInvoker;
    // Fed by a download: its stream, the sound type and format, and 3 while no sound could be made yet.
    IWWWStream* m_WWWStream;
    bool m_HasExternalSource;
    bool m_StreamWhileDownloading;
    bool m_KeepCompressed;
    FMOD_SOUND_TYPE m_SoundType;
    FMOD_SOUND_FORMAT m_SoundFormat;
    int m_PendingState;
    // Opened on the loading thread, handed to the sound manager by the main thread's awakening.
    PreparedSound m_PreparedSound;
};

void RegisterClass_SampleClip();
void RegisterClass_AudioClip();
