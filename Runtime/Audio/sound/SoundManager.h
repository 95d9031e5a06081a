#pragma once
// The sound layer between the audio components and the kit: every kit sound the engine makes is
// owned by a `SoundHandle::Instance`, shared by the clips and channels that use one resource,
// followed while it opens and released once nobody refers to it. Components hold `SoundHandle`s.
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Persistence/AsyncRead/StreamedResource.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;

struct SoundHandleShared
{
    enum LoadState
    {
        kLoadNone = 0,
        kLoadOpening = 1,
        kLoadOpeningSubSound = 2,
        kLoaded = 3,
        kLoadFailed = 4,
    };
};

enum SoundHandleFlags
{
    kSoundHandleShareable = 1,
    kSoundHandleSinglePlayback = 2,
};

// Logs "Function %s may only be called from main thread!" off the main thread; the caller goes on.
void __audio_mainthread_check_internal(const char* signature);
#define AUDIO_MAINTHREAD_CHECK() __audio_mainthread_check_internal(__PRETTY_FUNCTION__)

// The instance seen through a handle: every fact answers 0 unless the sound is loaded.
class SoundHandleAPI
{
public:
    SoundHandleShared::LoadState GetLoadState() const;
    uint32_t GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    int GetBitsPerSample() const;
    float GetFrequency() const;
    int GetMusicChannelCount() const;
    uint32_t GetMemoryInfo(bool includeSiblings) const;
    // Interleaved frames out of and into an unstreamed PCM sound, from `offsetFrames` on.
    bool GetData(float* out, uint32_t frames, uint32_t offsetFrames) const;
    bool SetData(const float* in, uint32_t frames, uint32_t offsetFrames);
    FMOD::Sound* GetFMODSound() const;

protected:
    SoundHandleAPI() {}
    ~SoundHandleAPI() {}
};

class SoundHandle
{
public:
    class Instance;

    SoundHandle() {}
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other) : m_Weak(other.m_Weak) {}
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    bool IsNull() const { return GetInstance() == nullptr; }
    // The instance's load state; 0 for a null handle.
    SoundHandleShared::LoadState GetLoadState() const;
    Instance* GetInstance() const { return m_Weak.Get(); }
    SoundHandleAPI* operator->() const;
    bool operator==(const SoundHandle& other) const { return GetInstance() == other.GetInstance(); }

    SoundChannel CreateChannel(bool paused);
    void Release();
    bool IsStreamingFromDisk() const;
    void UnbindFromSampleClip();

private:
    void Drop();
    SoundWeakPtr<Instance> m_Weak;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void Dispose();
    void ReleaseIfNotReferenced();
    void UpdateLoadState();
    // The kit's sound of the chosen sub-sound, or null when the sound has none.
    FMOD::Sound* ChooseSubSound() const;
    void JoinSiblings(Instance& other);
    void LeaveSiblings();

    SoundListNode<Instance> m_ListNode;
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex;
    SoundList<SoundChannelInstance> m_ChannelInstances;
    FMOD::Sound* m_FSB;
    FMOD::Sound* m_Sound;
    SoundHandleShared::LoadState m_LoadState;
    FMOD_MODE m_Mode;
    SampleClip* m_ParentClip;
    uint32_t m_Flags;
    StreamedResource m_Resource;
    SoundList<SoundChannelInstance> m_PendingChannels;
    Instance* m_NextSibling;
    Instance* m_PrevSibling;
    int32_t m_LoadFrames;
    bool m_Disposed;
    SoundWeakData<Instance>* m_WeakSelf;
};

// Made by the audio manager when the kit starts, gone when it closes; advanced once per frame.
class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip, bool forceNew);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out, uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   SoundHandleShared::LoadState state);
    // A sound opened off the main thread, as a handle (null, the sound given up, when the kit that
    // opened it has closed since); `prepared` is empty afterwards.
    SoundHandle IntegratePreparedSound(struct PreparedSound& prepared, const StreamedResource& resource, uint32_t flags, int subSoundIndex);

    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    bool AwaitLoading(SoundHandle::Instance* instance);
    void UnloadClip(SampleClip* clip);
    void RegisterModifiedClip(SampleClip* clip);
    // A clip of compression format 7 loops past the 2112 frames its data starts with.
    static void SetLoopPointsForClip(const SampleClip* clip, FMOD::Sound* sound);
    void UnregisterModifiedClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();
    static FMOD_RESULT OnCreateSoundPushAllocation(void*) { return FMOD_ERR_INVALID_PARAM; }
    static FMOD_RESULT OnCreateSoundPopAllocation() { return FMOD_OK; }

    void LinkChannel(SoundListNode<SoundChannelInstance>& node) { m_Channels.PushBack(node); }
    void LinkLoading(SoundHandle::Instance& instance) { m_Loading.PushBack(instance.m_ListNode); }

    // The last frame's figures: instances visited while loading, loaded, visited while disposed,
    // disposed ones still opening.
    struct Statistics
    {
        int loading = 0;
        int loaded = 0;
        int disposed = 0;
        int disposedLoading = 0;
    };
    const Statistics& GetStatistics() const { return m_Statistics; }

private:
    void StartPendingChannels(SoundHandle::Instance& instance);

    SoundList<SoundChannelInstance> m_Channels;
    SoundList<SoundHandle::Instance> m_Loading;
    SoundList<SoundHandle::Instance> m_Loaded;
    SoundList<SoundHandle::Instance> m_Disposed;
    Statistics m_Statistics;
    SoundList<SampleClip> m_ModifiedClips;
};

SoundManager* GetSoundManager();
void SetSoundManager(SoundManager* manager);

// A resource's sound opened on any thread (a clip's preparation on the loading thread), waiting for
// the main thread; it remembers which start of the kit opened it.
struct PreparedSound
{
    SoundHandle::Instance* instance = nullptr;
    unsigned generation = 0;
    bool failed = false;
};
// Null instance, the error logged, when the kit is not running or the resource cannot be opened.
PreparedSound PrepareFMODSound(const StreamedResource& resource, FMOD_MODE mode, SampleClip* clip);
// Main thread: gives a prepared sound up; one from a kit that has closed since is forgotten, not
// released (that kit's sounds go with it).
void DiscardPreparedSound(PreparedSound& prepared);

FMOD_RESULT LoadFMODSound(SoundHandle::Instance** out, const char* name, FMOD_MODE mode, SampleClip* clip, uint32_t length, uint32_t fileOffset,
                          FMOD_CREATESOUNDEXINFO* exinfo, const char* displayName = nullptr);
SampleClip* GetParentSampleClipFromInstance(SoundHandle::Instance* instance);
void DestroySoundHandleInstance(SoundHandle::Instance* instance);
FMOD_RESULT StartFMODRecord(FMOD::System* system, int driver, SoundHandle::Instance* instance, bool loop);

// Interleaved samples between the kit's PCM formats and floats; a float outside [-1, 1) saturates.
void ArrayToNormFloat(FMOD_SOUND_FORMAT format, const void* begin, const void* end, float* out);
void ArrayFromNormFloat(FMOD_SOUND_FORMAT format, const float* begin, const float* end, void* out);
