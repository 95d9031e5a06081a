/*
 * Opens FMOD sounds, carries each one from opening through playback to deletion, and converts
 * samples between float and the PCM formats. An opened sound is wrapped in an instance, which
 * IntegrateFMODSound files in the manager's loading or loaded list; Update polls the loading ones,
 * starts the playbacks that waited for them and deletes what has reached the disposed list.
 * Handles refer to an instance through its weak record, so losing the last handle, or calling
 * Dispose, moves it to the disposed list instead of deleting it on the spot. A generation counter
 * ties sounds opened ahead of time to the manager they were meant for.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

// The name is spelled out as a literal, so it is the same text whichever compiler builds it.
template<>
const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char* SoundUserDataGeneric::GetUserDataString() [with T = SoundHandle::Instance]";
}

namespace
{
// Set through SetSoundManager, which does not delete the previous manager. It is null while there
// is no manager, so users of GetSoundManager have to test it.
SoundManager* gSoundManager = nullptr;
// Moves whenever the manager comes or goes, so that a sound prepared under one kit start is never
// handed to the next.
std::atomic<unsigned> gSoundManagerGeneration{0};

typedef SoundHandle::Instance Instance;

// SoundHandle::operator-> hands out its Instance as a SoundHandleAPI pointer, so the downcast
// restores the real type. A null pointer stays null, and it is up to the caller to test for it.
const Instance* AsInstance(const SoundHandleAPI* api)
{
    return static_cast<const Instance*>(api);
}

// The pointer alone is not enough: in the kLoadOpeningSubSound state m_Sound is already set while
// FMOD is still opening it.
bool IsLoaded(const Instance* instance)
{
    return instance != nullptr && instance->m_LoadState == SoundHandleShared::kLoaded && instance->m_Sound != nullptr;
}

std::string ResourcePath(const StreamedResource& resource)
{
    return std::string(resource.m_Source.c_str(), resource.m_Source.size());
}

// Offset and size are compared before any string is built. Two sounds packed in one file share the
// path and differ by offset, so the path alone would mix them up.
bool SameResource(const StreamedResource& a, const StreamedResource& b)
{
    return a.m_Offset == b.m_Offset && a.m_Size == b.m_Size && ResourcePath(a) == ResourcePath(b);
}

// 0 stands for "no clip" in the log calls, which lets the error paths run for sounds that have no
// parent.
int ClipID(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// A lack of channels and a sound that is not ready are conditions of load, hence warnings; any
// other result is logged as an error.
void PlayFailed(FMOD_RESULT result, const SampleClip* clip)
{
    char text[512];
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        AudioWarning("Ran out of virtual channels. Sound will not be played.", ClipID(clip));
    else if (result == FMOD_ERR_NOTREADY)
    {
        std::snprintf(text, sizeof(text), "Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(result));
        AudioWarning(text, ClipID(clip));
    }
    else
    {
        std::snprintf(text, sizeof(text), "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result));
        AudioError(text, ClipID(clip));
    }
}

// Null when there is no audio manager, which can happen during start and shutdown, so each use
// tests the result.
FMOD::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}
} // namespace

// Only logs: on a wrong thread the calling function still carries on after the message.
void __audio_mainthread_check_internal(const char* signature)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    char text[1024];
    std::snprintf(text, sizeof(text), "Function %s may only be called from main thread!", signature);
    AudioError(text);
}

SoundManager* GetSoundManager()
{
    return gSoundManager;
}

// The counter moves on every call, null included. Starting from 0, a first manager gives 1, its
// removal 2 and the next manager 3, so a sound prepared at 1 no longer matches.
void SetSoundManager(SoundManager* manager)
{
    gSoundManager = manager;
    gSoundManagerGeneration.fetch_add(1);
}

// ---------------------------------------------------------------------------------------------------
// Handles.

SoundHandle::SoundHandle(Instance* instance)
{
    // The handle shares the record the instance owns, so clearing that one record empties all
    // handles to it together. A null instance leaves the handle without a record.
    if (instance != nullptr)
        m_Weak = SoundWeakPtr<Instance>(instance->m_WeakSelf);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Both tests are needed: a handle whose instance is gone and one that was never bound both
    // give a null instance, but only the first still holds a record.
    if (m_Weak.Get() == other.m_Weak.Get() && m_Weak.HasRecord() == other.m_Weak.HasRecord())
        return *this;
    // The new reference is taken before the old one is dropped, so what `other` refers to is
    // already held when the drop starts a disposal.
    SoundWeakPtr<Instance> copy(other.m_Weak);
    Drop();
    m_Weak = copy;
    return *this;
}

SoundHandle::~SoundHandle()
{
    Drop();
}

// One reference less; an instance nobody else refers to goes to be disposed.
void SoundHandle::Drop()
{
    // The instance is read first because Reset loses it, and asked last because
    // ReleaseIfNotReferenced must see the count without this handle's share.
    Instance* instance = m_Weak.Get();
    m_Weak.Reset();
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandleAPI* SoundHandle::operator->() const
{
    // Returns null for an empty handle, or for one whose instance was disposed, so callers check
    // the handle before using the arrow.
    AUDIO_MAINTHREAD_CHECK();
    return GetInstance();
}

void SoundHandle::Release()
{
    Drop();
}

bool SoundHandle::IsStreamingFromDisk() const
{
    const Instance* instance = GetInstance();
    // The stream flag alone does not decide it: a stream whose resource has a size of 0 does not
    // count as one from disk.
    return instance != nullptr && (instance->m_Mode & FMOD_CREATESTREAM) != 0 && instance->m_Resource.m_Size != 0;
}

void SoundHandle::UnbindFromSampleClip()
{
    AUDIO_MAINTHREAD_CHECK();
    Instance* instance = GetInstance();
    if (instance != nullptr && instance->m_ParentClip != nullptr)
        instance->m_ParentClip->ReleaseIfEqual(*this);
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AUDIO_MAINTHREAD_CHECK();
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == SoundHandleShared::kLoadFailed)
        return SoundChannel();
    // The handle goes in by reference because a single-playback sound may answer by pointing it at
    // a newly opened sibling.
    return instance->CreateChannel(*this, paused);
}

// ---------------------------------------------------------------------------------------------------
// Instances.

SoundHandle::Instance::Instance()
    : m_SubSoundIndex(-1), m_FSB(nullptr), m_Sound(nullptr), m_LoadState(SoundHandleShared::kLoadNone), m_Mode(0), m_ParentClip(nullptr),
      m_Flags(0), m_NextSibling(this), m_PrevSibling(this), m_LoadFrames(0), m_Disposed(false), m_WeakSelf(nullptr)
{
    // The sibling pointers start at the instance itself, a ring of one, so joining, leaving and
    // walking the ring need no null tests.
    m_ListNode.owner = this;
    m_UserData.Init(this);
    // The instance holds one reference to its own record from here until the destructor. That is
    // why a count of 1 means that no handle is left.
    m_WeakSelf = new SoundWeakData<Instance>(this);
}

SoundHandle::Instance::~Instance()
{
    // A record still waiting for its start goes with the sound; a playing one is stopped and its
    // end notice deletes it.
    SoundHandle keep(this);
    // Each pass takes the front record out of the list (deleted, or stopped and unlinked).
    while (SoundChannelInstance* record = m_ChannelInstances.Front())
    {
        if (record->WasStoppedBeforeStart() || record->GetFMODChannel() == nullptr)
            OSTRA_DELETE(record, kMemAudio);
        else
        {
            record->Stop();
            record->m_InstanceNode.Unlink();
        }
    }
    // Cleared before it is released: handles that still share the record then find no instance,
    // while the record lives on until the last of them lets go.
    m_WeakSelf->Clear();
    m_WeakSelf->Release();
    m_WeakSelf = nullptr;
    LeaveSiblings();
    // While m_FSB is set it is the container and m_Sound at most one of its sub-sounds, which FMOD
    // frees with the container. Releasing both would free the sub-sound twice. Without m_FSB,
    // m_Sound is the whole sound and is released itself.
    FMOD::Sound* sound = m_FSB != nullptr ? m_FSB : m_Sound;
    if (sound != nullptr)
        FMOD_ASSERT(sound->release());
    m_FSB = m_Sound = nullptr;
    m_PendingChannels.Clear();
    m_ListNode.Unlink();
    // `keep` holds no instance any more: its weak record was cleared above.
}

// Puts `other` right after this instance, once it has left its former ring. With a ring A, B, a
// call on A with C gives A, C, B. The old neighbour is patched before m_NextSibling is
// overwritten, since that pointer is the only way to reach it.
void SoundHandle::Instance::JoinSiblings(Instance& other)
{
    other.LeaveSiblings();
    other.m_NextSibling = m_NextSibling;
    other.m_PrevSibling = this;
    m_NextSibling->m_PrevSibling = &other;
    m_NextSibling = &other;
}

// In a ring of one the assignments change nothing, so a second call has no effect. That matters
// because Dispose and the destructor both make one.
void SoundHandle::Instance::LeaveSiblings()
{
    m_PrevSibling->m_NextSibling = m_NextSibling;
    m_NextSibling->m_PrevSibling = m_PrevSibling;
    m_NextSibling = m_PrevSibling = this;
}

// Null means that the container itself is to be played: it has no sub-sounds, or FMOD refuses the
// index or the query. Callers then move m_FSB over to m_Sound.
FMOD::Sound* SoundHandle::Instance::ChooseSubSound() const
{
    FMOD::Sound* container = m_FSB != nullptr ? m_FSB : m_Sound;
    int count = 0;
    if (container == nullptr || container->getNumSubSounds(&count) != FMOD_OK || count <= 0)
        return nullptr;
    FMOD::Sound* sub = nullptr;
    if (container->getSubSound(m_SubSoundIndex, &sub) != FMOD_OK)
        return nullptr;
    return sub;
}

// Takes at most one step per call: from kLoadOpening to kLoadOpeningSubSound and then to kLoaded,
// or straight to kLoaded when there is no sub-sound. If FMOD cannot be asked, the state stays and
// the next call tries again. The other states are left as they are.
void SoundHandle::Instance::UpdateLoadState()
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    if (m_LoadState == SoundHandleShared::kLoadOpening)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = SoundHandleShared::kLoadFailed;
        else if (state == FMOD_OPENSTATE_READY)
        {
            if (FMOD::Sound* sub = ChooseSubSound())
            {
                // m_FSB is kept alongside, as the sub-sound lives only as long as its container.
                m_Sound = sub;
                m_LoadState = SoundHandleShared::kLoadOpeningSubSound;
            }
            else
            {
                // The sound changes fields rather than being held in both, so that a set m_FSB
                // keeps meaning a separate container.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                FMOD_ASSERT(m_Sound->setUserData(&m_UserData));
                m_LoadState = SoundHandleShared::kLoaded;
            }
        }
    }
    else if (m_LoadState == SoundHandleShared::kLoadOpeningSubSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = SoundHandleShared::kLoadFailed;
        else if (state == FMOD_OPENSTATE_READY)
        {
            // The sub-sound is another FMOD object than the container that got the user data on
            // creation, so it needs its own pointer to it.
            FMOD_ASSERT(m_Sound->setUserData(&m_UserData));
            m_LoadState = SoundHandleShared::kLoaded;
        }
    }
}

// Gives a playback in one of three ways: on a newly opened sibling when a single-playback sound is
// already in use, at once when the sound is loaded, or as a waiting record while it is still
// opening. A failed load gives an empty channel quietly; a disposed sound also logs an error.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_LoadState == SoundHandleShared::kLoadFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        AudioError("Error: Trying to play disposed sound!\n", ClipID(m_ParentClip));
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    FMOD::System* system = KitSystem();
    if (manager == nullptr || system == nullptr)
        return SoundChannel();
    // A stream plays once at a time: a second playback opens the resource again.
    if ((m_Flags & kSoundHandleSinglePlayback) != 0 && !m_ChannelInstances.Empty())
    {
        // The last argument forces a new sound; without it a shareable one could come back as this
        // very instance. Joining the ring afterwards lets GetMemoryInfo count the copies together.
        SoundHandle other = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_ParentClip, true);
        Instance* instance = other.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        JoinSiblings(*instance);
        if (instance->m_LoadState == SoundHandleShared::kLoadFailed)
        {
            instance->Dispose();
            return SoundChannel();
        }
        // Later calls through the caller's handle now reach the new playback. The assignment may
        // have dropped the last handle to this instance and sent it to be disposed, so the rest
        // works on `instance`.
        handle = other;
        // A resource opened without FMOD_NONBLOCKING is loaded by now. The call goes one level
        // deep, because the new instance has no records yet and skips the single-playback branch.
        if (instance->m_LoadState == SoundHandleShared::kLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        instance->m_PendingChannels.PushBack(channel->m_PendingNode);
        instance->m_ChannelInstances.PushBack(channel->m_InstanceNode);
        return channel;
    }
    if (m_LoadState == SoundHandleShared::kLoaded)
    {
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundChannelInstance* record = channel.GetInstance();
        FMOD::Channel* kitChannel = nullptr;
        // The FMOD channel starts paused whatever the caller asked for, so nothing is heard before
        // the record is tied to it. The caller's `paused` went to the record in Create.
        const FMOD_RESULT result = system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &kitChannel);
        if (result == FMOD_ERR_NOTREADY)
        {
            PlayFailed(result, m_ParentClip);
            m_PendingChannels.PushBack(record->m_PendingNode);
            m_ChannelInstances.PushBack(record->m_InstanceNode);
            return channel;
        }
        // The record is not yet in this instance's lists, so it can be deleted here and the caller
        // gets an empty channel.
        if (result != FMOD_OK || kitChannel == nullptr)
        {
            PlayFailed(result, m_ParentClip);
            OSTRA_DELETE(record, kMemAudio);
            return SoundChannel();
        }
        record->SetFMODChannel(kitChannel);
        m_ChannelInstances.PushBack(record->m_InstanceNode);
        return channel;
    }
    // Still opening: the manager starts the record once the sound is there.
    SoundChannel channel = SoundChannel::Create(handle, paused);
    // A waiting record sits in two lists: m_PendingChannels says what has still to be started,
    // while m_ChannelInstances holds the playbacks that Dispose stops and that the single-playback
    // test looks at.
    m_PendingChannels.PushBack(channel->m_PendingNode);
    m_ChannelInstances.PushBack(channel->m_InstanceNode);
    return channel;
}

// A count of 1 is the instance's own reference, so no handle is left. A null record means the
// destructor is already past releasing it.
void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    if (m_WeakSelf == nullptr || m_WeakSelf->GetRefCount() != 1)
        return;
    // A sound still opening stays in its list, as FMOD cannot release it in that state.
    if (m_LoadState == SoundHandleShared::kLoaded || m_LoadState == SoundHandleShared::kLoadFailed)
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

// Ends the sound whether or not handles remain: playbacks are stopped, handles become empty and
// the instance moves to the disposed list. The object itself lives until a later step of Update
// deletes it.
void SoundHandle::Instance::Dispose()
{
    AUDIO_MAINTHREAD_CHECK();
    // Stopping a record can drop handles. This extra one keeps the count above 1 meanwhile, so
    // that ReleaseIfNotReferenced does not step in halfway. Once the record is cleared, dropping
    // `keep` finds no instance.
    SoundHandle keep(this);
    m_ChannelInstances.ForEach([](SoundChannelInstance* record) { record->Stop(); });
    m_WeakSelf->Clear();
    LeaveSiblings();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// ---------------------------------------------------------------------------------------------------
// What a handle answers.

SoundHandleShared::LoadState SoundHandleAPI::GetLoadState() const
{
    // Reads the instance without a null test, so the handle must not be empty;
    // SoundHandle::GetLoadState is the variant that accepts an empty one.
    return AsInstance(this)->m_LoadState;
}

// The length, channel, bit and frequency queries below go through this function, so they answer 0
// until the sound is loaded.
FMOD::Sound* SoundHandleAPI::GetFMODSound() const
{
    const Instance* instance = AsInstance(this);
    return IsLoaded(instance) ? instance->m_Sound : nullptr;
}

uint32_t SoundHandleAPI::GetLengthPCM() const
{
    unsigned length = 0;
    if (FMOD::Sound* sound = GetFMODSound())
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    return length;
}

// FMOD counts in whole milliseconds, so the float result carries no fraction.
float SoundHandleAPI::GetLengthMS() const
{
    unsigned length = 0;
    if (FMOD::Sound* sound = GetFMODSound())
        sound->getLength(&length, FMOD_TIMEUNIT_MS);
    return float(length);
}

int SoundHandleAPI::GetNumChannels() const
{
    int channels = 0;
    if (FMOD::Sound* sound = GetFMODSound())
        sound->getFormat(nullptr, nullptr, &channels, nullptr);
    return channels;
}

int SoundHandleAPI::GetBitsPerSample() const
{
    int bits = 0;
    if (FMOD::Sound* sound = GetFMODSound())
        sound->getFormat(nullptr, nullptr, nullptr, &bits);
    return bits;
}

float SoundHandleAPI::GetFrequency() const
{
    float frequency = 0.0f;
    if (FMOD::Sound* sound = GetFMODSound())
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    return frequency;
}

int SoundHandleAPI::GetMusicChannelCount() const
{
    // Asks m_Sound directly and not through GetFMODSound, so the load state plays no part. FMOD
    // returns an error for sounds that are not tracker music, and that gives 0 here.
    const Instance* instance = AsInstance(this);
    int channels = 0;
    if (instance == nullptr || instance->m_Sound == nullptr || instance->m_Sound->getMusicNumChannels(&channels) != FMOD_OK)
        return 0;
    return channels;
}

// Walks the sibling ring once, starting and ending at this instance, or stops after the first one
// when siblings are not wanted.
uint32_t SoundHandleAPI::GetMemoryInfo(bool includeSiblings) const
{
    const Instance* first = AsInstance(this);
    if (first == nullptr)
        return 0;
    uint32_t total = 0;
    const Instance* instance = first;
    do
    {
        unsigned used = 0;
        FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
        // Only loaded sounds are asked, through their container if they have one; the two full
        // masks ask for all kinds of memory.
        if (IsLoaded(instance) && sound != nullptr && sound->getMemoryInfo(0xFFFFFFFFu, 0xFFFFFFFFu, &used, nullptr) == FMOD_OK)
            total += used;
        // Added for each instance visited, loaded or not. A loaded one that reports 1000 bytes and
        // a sibling still opening give 1000 + 120 + 120 = 1240.
        total += 120;
        instance = instance->m_NextSibling;
    } while (includeSiblings && instance != first);
    return total;
}

namespace
{
const char* const kStreamedGetData =
    "Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read callback was provided, "
    "the 'stream' argument must be false. For a disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip will "
    "allow modification of the data.";
const char* const kStreamedSetData =
    "Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read callback was provided, "
    "the 'stream' argument must be false. For a disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip will "
    "allow modification of the data.";

bool IsPCM(FMOD_SOUND_FORMAT format)
{
    return format == FMOD_SOUND_FORMAT_PCM8 || format == FMOD_SOUND_FORMAT_PCM16 || format == FMOD_SOUND_FORMAT_PCM24 ||
           format == FMOD_SOUND_FORMAT_PCMFLOAT;
}

const char* ClipName(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetName() : "";
}

// Locks `frames` frames from `offsetFrames` on. The kit keeps every sound decoded as interleaved
// float, whatever format it reports, so a frame is its channels' floats.
bool LockFrames(FMOD::Sound* sound, uint32_t frames, uint32_t offsetFrames, void** first, void** second, unsigned* firstBytes, unsigned* secondBytes)
{
    int channels = 0;
    sound->getFormat(nullptr, nullptr, &channels, nullptr);
    // The sizes are worked out in 64 bits because FMOD takes 32-bit byte positions. 600,000,000
    // stereo frames of 8 bytes make 4,800,000,000 bytes, which is refused here; in 32 bits it
    // would wrap to a small range.
    const uint64_t frameBytes = uint64_t(channels > 0 ? channels : 0) * sizeof(float);
    const uint64_t offset = uint64_t(offsetFrames) * frameBytes, length = uint64_t(frames) * frameBytes;
    if (frameBytes == 0 || offset > 0xFFFFFFFFu || length > 0xFFFFFFFFu)
        return false;
    // FMOD answers with two parts when the range runs past the end of the buffer: the second part
    // then continues at the buffer's start. Otherwise the second part is empty.
    return sound->lock(unsigned(offset), unsigned(length), first, second, firstBytes, secondBytes) == FMOD_OK;
}

// The refusals GetData and SetData share: no sound, a stream, a compressed format.
FMOD::Sound* DataSound(const Instance* instance, bool writing)
{
    if (instance == nullptr || instance->m_Sound == nullptr)
        return nullptr;
    const int id = ClipID(instance->m_ParentClip);
    if ((instance->m_Mode & FMOD_CREATESTREAM) != 0)
    {
        AudioError(writing ? kStreamedSetData : kStreamedGetData, id);
        return nullptr;
    }
    // GetHandle may give one shareable instance to several clips, so writing through one of them
    // would change what the others play. Reading is allowed.
    if (writing && (instance->m_Flags & kSoundHandleShareable) != 0)
    {
        AudioError("Cannot set data on shared sample", id);
        return nullptr;
    }
    // Stays NONE if FMOD reports no format, and IsPCM refuses that like a compressed one.
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    instance->m_Sound->getFormat(nullptr, &format, nullptr, nullptr);
    if (!IsPCM(format))
    {
        AudioError(writing ? "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this."
                           : "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.",
                   id);
        return nullptr;
    }
    return instance->m_Sound;
}

// What one lock produced. The pointers and sizes have to go back to unlock unchanged, so GetData
// and SetData read them without altering them.
struct LockedData
{
    FMOD::Sound* sound = nullptr;
    void* first = nullptr;
    void* second = nullptr;
    unsigned firstBytes = 0;
    unsigned secondBytes = 0;
};

// The refusals, a request longer than the sound cut to it with the warning of its kind, then the lock.
bool LockData(const Instance* instance, bool writing, uint32_t frames, uint32_t offsetFrames, LockedData& out)
{
    out.sound = DataSound(instance, writing);
    if (out.sound == nullptr)
        return false;
    unsigned length = 0;
    out.sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    // Only the frame count is held against the length, not the offset. Writing 1000 frames to a
    // sound of 800 warns that 200 are discarded; at offset 500 the remaining 800 are locked as 300
    // up to the end and 500 from the start.
    if (length < frames)
    {
        char text[512];
        if (writing)
            std::snprintf(text, sizeof(text), "Data too long to fit the audioclip: %s. %i sample(s) discarded", ClipName(instance->m_ParentClip),
                          int(frames - length));
        else
            std::snprintf(text, sizeof(text), "Data longer than the AudioClip: %s. %i sample(s) copied", ClipName(instance->m_ParentClip), int(length));
        AudioWarning(text, ClipID(instance->m_ParentClip));
        frames = length;
    }
    return LockFrames(out.sound, frames, offsetFrames, &out.first, &out.second, &out.firstBytes, &out.secondBytes);
}
} // namespace

bool SoundHandleAPI::GetData(float* out, uint32_t frames, uint32_t offsetFrames) const
{
    AUDIO_MAINTHREAD_CHECK();
    LockedData locked;
    if (!LockData(AsInstance(this), false, frames, offsetFrames, locked))
        return false;
    const float* a = static_cast<const float*>(locked.first);
    // The locked samples are already floats, so this is a plain copy. `out` needs room for the
    // locked frames times the channels.
    ArrayToNormFloat(FMOD_SOUND_FORMAT_PCMFLOAT, a, a + locked.firstBytes / sizeof(float), out);
    if (locked.second != nullptr && locked.secondBytes > 0)
    {
        const float* b = static_cast<const float*>(locked.second);
        // The second part follows the first without a gap: a first part of 4800 bytes is 1200
        // floats, so this one begins at out + 1200.
        ArrayToNormFloat(FMOD_SOUND_FORMAT_PCMFLOAT, b, b + locked.secondBytes / sizeof(float), out + locked.firstBytes / sizeof(float));
    }
    locked.sound->unlock(locked.first, locked.second, locked.firstBytes, locked.secondBytes);
    return true;
}

bool SoundHandleAPI::SetData(const float* in, uint32_t frames, uint32_t offsetFrames)
{
    AUDIO_MAINTHREAD_CHECK();
    LockedData locked;
    if (!LockData(AsInstance(this), true, frames, offsetFrames, locked))
        return false;
    void* first = locked.first;
    void* second = locked.second;
    const unsigned firstBytes = locked.firstBytes, secondBytes = locked.secondBytes;
    // Non-finite samples would poison every mix the clip plays in: they are written as silence.
    float* a = static_cast<float*>(first);
    // FMOD gives sizes in bytes, the loops count floats. A missing second part counts as 0, which
    // keeps its loop from touching a null pointer.
    const size_t firstCount = firstBytes / sizeof(float), secondCount = second != nullptr ? secondBytes / sizeof(float) : 0;
    for (size_t i = 0; i < firstCount; ++i)
        a[i] = std::isfinite(in[i]) ? in[i] : 0.0f;
    float* b = static_cast<float*>(second);
    // The input is one continuous run, so reading goes on where the first part stopped.
    for (size_t i = 0; i < secondCount; ++i)
        b[i] = std::isfinite(in[firstCount + i]) ? in[firstCount + i] : 0.0f;
    locked.sound->unlock(first, second, firstBytes, secondBytes);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Making sounds.

FMOD_RESULT LoadFMODSound(Instance** out, const char* name, FMOD_MODE mode, SampleClip* clip, uint32_t length, uint32_t fileOffset,
                          FMOD_CREATESOUNDEXINFO* exinfo, const char* displayName)
{
    // On success the new instance belongs to the caller and is in no list until it is integrated.
    // On failure the instance is deleted and *out stays null.
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    FMOD_CREATESOUNDEXINFO local = {};
    // `length` and `fileOffset` count only when no exinfo is given. A caller's own structure is
    // written to below: its user data is set, and a retry changes its suggested type.
    if (exinfo == nullptr)
    {
        local.cbsize = sizeof(local);
        local.length = length;
        local.fileoffset = fileOffset;
        // FSB is tried first only for blocking opens. The retry below depends on createSound
        // returning the format error itself, whereas a non-blocking open reports its outcome later
        // through the open state.
        local.suggestedsoundtype = (mode & FMOD_NONBLOCKING) != 0 ? FMOD_SOUND_TYPE_UNKNOWN : FMOD_SOUND_TYPE_FSB;
        exinfo = &local;
    }
    Instance* instance = OSTRA_NEW(Instance, kMemAudio)();
    instance->m_ParentClip = clip;
    instance->m_LoadState = (mode & FMOD_NONBLOCKING) != 0 ? SoundHandleShared::kLoadOpening : SoundHandleShared::kLoadOpeningSubSound;
    instance->m_Mode = mode;
    // Set before createSound, so that callbacks made while the sound is being opened can already
    // read it. It points into the instance, which therefore has to outlive the sound.
    exinfo->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(name, mode, exinfo, &sound);
    // A wrong guess at the type costs a second open in which FMOD works out the format itself.
    // With the type already unknown, a repeat would only fail again.
    if (result == FMOD_ERR_FORMAT && exinfo->suggestedsoundtype != FMOD_SOUND_TYPE_UNKNOWN)
    {
        exinfo->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(name, mode, exinfo, &sound);
    }
    if (result != FMOD_OK)
    {
        char text[1024];
        std::snprintf(text, sizeof(text), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                      displayName != nullptr ? displayName : (name != nullptr ? name : ""), FMOD_ErrorString(result));
        AudioError(text, ClipID(clip));
        OSTRA_DELETE(instance, kMemAudio);
        return result;
    }
    // The opened sound is held as the container for now; whether a sub-sound or the whole is
    // played is decided on integration or once opening ends.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return result;
}

// Hands the instance over to the manager: it receives its resource, flags and state, enters the
// loaded or the loading list and gets its first handle.
SoundHandle SoundManager::IntegrateFMODSound(Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                             SoundHandleShared::LoadState state)
{
    AUDIO_MAINTHREAD_CHECK();
    if (instance == nullptr)
        return SoundHandle();
    instance->m_SubSoundIndex = subSoundIndex;
    // Without FMOD_NONBLOCKING the open had finished when createSound returned, so there is
    // nothing to poll: the sub-sound is chosen here and the instance counts as loaded.
    if (state == SoundHandleShared::kLoadOpening && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        if (FMOD::Sound* sub = instance->ChooseSubSound())
            instance->m_Sound = sub;
        else
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandleShared::kLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        FMOD_ASSERT(instance->m_Sound->setUserData(&instance->m_UserData));
    if (state == SoundHandleShared::kLoaded)
        m_Loaded.PushBack(instance->m_ListNode);
    else
        m_Loading.PushBack(instance->m_ListNode);
    if (FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound)
        SetLoopPointsForClip(instance->m_ParentClip, sound);
    // The caller should keep this handle: if a loaded sound loses its only one, it goes to the
    // disposed list.
    return SoundHandle(instance);
}

// Applies to clips whose compression format is 7; other sounds keep the loop points they have.
void SoundManager::SetLoopPointsForClip(const SampleClip* clip, FMOD::Sound* sound)
{
    const unsigned kLeadIn = 2112;
    if (clip == nullptr || sound == nullptr || clip->GetCompressionFormat() != 7)
        return;
    const double frames = clip->GetStoredFrames();
    // A length that no frame count holds (negative, NaN, beyond the 32-bit positions) loops to the sound's end.
    const unsigned end = frames >= 0.0 && frames < double(0xFFFFFFFFu - kLeadIn) ? kLeadIn + unsigned(frames) : 0xFFFFFFFFu;
    // With 44100 stored frames the loop runs from 2112 to 46212. The first 2112 frames are thus
    // heard on the first pass only, since each repeat returns to the loop start.
    FMOD_ASSERT(sound->setLoopPoints(kLeadIn, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM));
}

// Looks for a loaded sound to share unless `forceNew` is set, and opens the resource otherwise. A
// shared sound keeps the parent clip and flags it was opened with; the arguments given here do not
// change them.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip, bool forceNew)
{
    AUDIO_MAINTHREAD_CHECK();
    if (!forceNew)
    {
        Instance* shared = nullptr;
        // Only loaded sounds are searched, so a second request made while the first is still
        // opening opens the resource again. The null test keeps the first match, as the walk goes
        // on to the end of the list.
        m_Loaded.ForEach([&](Instance* instance) {
            if (shared == nullptr && (instance->m_Flags & kSoundHandleShareable) != 0 && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && SameResource(instance->m_Resource, resource))
                shared = instance;
        });
        if (shared != nullptr)
            return SoundHandle(shared);
    }
    PreparedSound prepared = PrepareFMODSound(resource, mode, clip);
    if (prepared.instance == nullptr)
        return SoundHandle();
    return IntegrateFMODSound(prepared.instance, resource, flags, subSoundIndex, SoundHandleShared::kLoadOpening);
}

// Opens the sound without touching the manager's lists, and unlike the integrating functions it
// makes no main-thread check. The result has to end in IntegratePreparedSound or
// DiscardPreparedSound, which take over the instance.
PreparedSound PrepareFMODSound(const StreamedResource& resource, FMOD_MODE mode, SampleClip* clip)
{
    PreparedSound prepared;
    // Read before the sound is opened, so that a manager change during the opening leaves the
    // older number here and the sound is turned down later.
    prepared.generation = gSoundManagerGeneration.load();
    // A resource the 32-bit kit cannot address is refused as lying past the file's end.
    const std::string path = ResourcePath(resource);
    if (resource.m_Offset > 0xFFFFFFFFu || resource.m_Size > 0xFFFFFFFFu || resource.m_Size == 0)
    {
        char text[1024];
        std::snprintf(text, sizeof(text), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)", path.c_str(),
                      FMOD_ErrorString(FMOD_ERR_FILE_EOF));
        AudioError(text, ClipID(clip));
        prepared.failed = true;
        return prepared;
    }
    prepared.failed =
        LoadFMODSound(&prepared.instance, path.c_str(), mode, clip, uint32_t(resource.m_Size), uint32_t(resource.m_Offset), nullptr) != FMOD_OK;
    return prepared;
}

void DiscardPreparedSound(PreparedSound& prepared)
{
    if (prepared.instance == nullptr)
        return;
    // After a manager change the FMOD sounds belong to a system that is gone, so the pointers are
    // dropped to keep the destructor from releasing them.
    if (GetSoundManager() == nullptr || prepared.generation != gSoundManagerGeneration.load())
        prepared.instance->m_FSB = prepared.instance->m_Sound = nullptr;
    OSTRA_DELETE(prepared.instance, kMemAudio);
    prepared.instance = nullptr;
}

SoundHandle SoundManager::IntegratePreparedSound(PreparedSound& prepared, const StreamedResource& resource, uint32_t flags, int subSoundIndex)
{
    AUDIO_MAINTHREAD_CHECK();
    if (prepared.instance == nullptr || prepared.generation != gSoundManagerGeneration.load())
    {
        DiscardPreparedSound(prepared);
        return SoundHandle();
    }
    Instance* instance = prepared.instance;
    // The manager holds the instance from here on. Emptying the field keeps a later
    // DiscardPreparedSound from deleting it.
    prepared.instance = nullptr;
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandleShared::kLoadOpening);
}

// Wraps a sound that was opened elsewhere. The clip argument is not used; the instance keeps the
// parent clip it already has.
SoundHandle SoundManager::GetHandleFromFMODSound(Instance* instance, uint32_t flags, SampleClip*)
{
    AUDIO_MAINTHREAD_CHECK();
    if (instance == nullptr)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // If a loaded instance already stands for this FMOD sound, its handle is returned and the
    // passed instance is not taken over, so it stays with the caller.
    Instance* existing = nullptr;
    m_Loaded.ForEach([&](Instance* loaded) {
        if (existing == nullptr && loaded != instance && loaded->m_Sound == sound)
            existing = loaded;
    });
    if (existing != nullptr)
        return SoundHandle(existing);
    // Put back into the container field, because that is where IntegrateFMODSound looks for
    // sub-sounds and from where it moves a plain sound to m_Sound.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleShared::kLoadOpening);
}

// Integrates the sound as loaded at once, whatever the mode, so Update never polls it. On failure
// `out` becomes empty and the FMOD result tells why.
FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out, uint32_t flags,
                                              SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK();
    Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, name, mode, clip, 0, 0, exinfo, clip != nullptr ? clip->GetName() : nullptr);
    if (result != FMOD_OK)
    {
        out = SoundHandle();
        return result;
    }
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleShared::kLoaded);
    return result;
}

SampleClip* GetParentSampleClipFromInstance(Instance* instance)
{
    return instance != nullptr ? instance->m_ParentClip : nullptr;
}

// Deletes at once, without the disposed list. The destructor unlinks the list node, so the
// instance need not have been integrated.
void DestroySoundHandleInstance(Instance* instance)
{
    if (instance != nullptr)
        OSTRA_DELETE(instance, kMemAudio);
}

// Records into the container while there is one: a sound fresh from LoadFMODSound is held in
// m_FSB, and m_Sound is still null.
FMOD_RESULT StartFMODRecord(FMOD::System* system, int driver, Instance* instance, bool loop)
{
    if (system == nullptr || instance == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return system->recordStart(driver, instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound, loop);
}

// ---------------------------------------------------------------------------------------------------
// The manager.

SoundManager::SoundManager()
{
    // The callback is a static function that finds the manager through gSoundManager. The
    // destructor must pass the same function to unregister it.
    GlobalCallbacks::Get().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
}

// Sounds still opening are finished first, then the loaded ones are disposed and flushed, and
// leftover records go last. This manager must still be the one GetSoundManager returns, because
// Dispose reaches the disposed list through it. The FMOD system has to be alive too, to bring the
// opening sounds to an end.
SoundManager::~SoundManager()
{
    GlobalCallbacks::Get().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    FMOD::System* system = KitSystem();
    // The kit cannot release a sound it is still opening.
    while (!m_Loading.Empty())
    {
        Update();
        if (system != nullptr)
            system->update();
    }
    m_Loaded.ForEach([](Instance* instance) { instance->Dispose(); });
    FlushDisposedSounds();
    if (system != nullptr)
        system->update();
    // Records whose channel's end the kit never reports (it closes next) go with their sounds.
    while (SoundChannelInstance* record = m_Channels.Front())
        OSTRA_DELETE(record, kMemAudio);
    m_ModifiedClips.Clear();
}

void SoundManager::UpdateChannels()
{
    m_Channels.ForEach([](SoundChannelInstance* record) { record->Update(); });
}

void SoundManager::StartPendingChannels(Instance& instance)
{
    FMOD::System* system = KitSystem();
    // Noted before the walk, which empties the list as it goes. Two waiting records, both stopped,
    // lead to disposal; one stopped and one started keep the sound, and so does a sound nobody was
    // waiting for, where allStopped is true as well.
    bool anyWaiting = !instance.m_PendingChannels.Empty(), allStopped = true;
    instance.m_PendingChannels.ForEach([&](SoundChannelInstance* record) {
        if (record->WasStoppedBeforeStart())
        {
            record->m_PendingNode.Unlink();
            return;
        }
        allStopped = false;
        FMOD::Channel* channel = nullptr;
        const FMOD_RESULT result = system != nullptr ? system->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &channel) : FMOD_ERR_UNINITIALIZED;
        if (result == FMOD_OK && channel != nullptr)
        {
            record->m_PendingNode.Unlink();
            record->SetFMODChannel(channel);
            return;
        }
        PlayFailed(result, instance.m_ParentClip);
    });
    // Nobody waits for this sound any more.
    if (anyWaiting && allStopped)
        instance.Dispose();
    else
        m_Loaded.PushBack(instance.m_ListNode);
}

// Advances everything by one step: channels first, then loading sounds, then disposed ones. A
// sound whose opening fails in this call reaches the disposed list before that list is walked and
// is deleted in the same call.
void SoundManager::Update()
{
    AUDIO_MAINTHREAD_CHECK();
    UpdateChannels();
    Statistics statistics;
    // The callback may move the current instance to another list, so the walk must allow its
    // current node to leave.
    m_Loading.ForEach([&](Instance* instance) {
        ++statistics.loading;
        ++instance->m_LoadFrames;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandleShared::kLoaded)
            StartPendingChannels(*instance);
        else if (instance->m_LoadState == SoundHandleShared::kLoadFailed)
            instance->Dispose();
    });
    // Counted after the loading pass, so a sound that finished just now appears in both the
    // loading and the loaded figure of this update.
    m_Loaded.ForEach([&](Instance*) { ++statistics.loaded; });
    // Sounds disposed while opening are polled until FMOD is done with them. The state is tested
    // before the poll, so one that finishes in this call is deleted by the next.
    m_Disposed.ForEach([&](Instance* instance) {
        ++statistics.disposed;
        if (instance->m_LoadState == SoundHandleShared::kLoaded || instance->m_LoadState == SoundHandleShared::kLoadFailed ||
            instance->m_LoadState == SoundHandleShared::kLoadNone)
            OSTRA_DELETE(instance, kMemAudio);
        else
        {
            ++statistics.disposedLoading;
            instance->UpdateLoadState();
        }
    });
    m_Statistics = statistics;
}

// Blocks until the disposed list is empty. The first pass runs without a pause, which is enough
// for sounds that had finished opening; later passes wait a little for the others. Each pass is a
// full Update, so other sounds load and start playing meanwhile.
void SoundManager::FlushDisposedSounds()
{
    FMOD::System* system = KitSystem();
    for (int pass = 0; !m_Disposed.Empty(); ++pass)
    {
        if (pass > 0)
            Thread::Sleep(0.01);
        Update();
        if (system != nullptr)
            system->update();
    }
}

// Only moves the instance between lists, as deletion is left to Update. The flag makes further
// calls do nothing, for example when a sound loses its last handle and is then disposed outright.
void SoundManager::DisposeSound(Instance* instance)
{
    if (instance == nullptr || instance->m_Disposed)
        return;
    m_Disposed.PushBack(instance->m_ListNode);
    instance->m_Disposed = true;
}

// Polls at most twice, once for each of the two opening states, and does not wait. True therefore
// means "not failed": the sound may still be opening.
bool SoundManager::AwaitLoading(Instance* instance)
{
    if (instance == nullptr)
        return false;
    for (int i = 0; i < 2 && instance->m_LoadState != SoundHandleShared::kLoaded && instance->m_LoadState != SoundHandleShared::kLoadFailed; ++i)
        instance->UpdateLoadState();
    return instance->m_LoadState != SoundHandleShared::kLoadFailed;
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AUDIO_MAINTHREAD_CHECK();
    if (clip == nullptr)
        return;
    const StreamedResource& resource = clip->GetResource();
    // Matching goes by resource and not by clip, so sounds that other clips opened from the same
    // resource are ended too, whether loaded or still opening.
    auto dispose = [&](Instance* instance) {
        if (SameResource(instance->m_Resource, resource))
            instance->Dispose();
    };
    m_Loading.ForEach(dispose);
    m_Loaded.ForEach(dispose);
    FlushDisposedSounds();
    clip->m_ModifiedNode.Unlink();
}

// The list node lives in the clip, so registering allocates nothing, and the clip must be unlinked
// before it goes away.
void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    if (clip != nullptr)
        m_ModifiedClips.PushBack(clip->m_ModifiedNode);
}

void SoundManager::UnregisterModifiedClip(SampleClip* clip)
{
    if (clip != nullptr)
        clip->m_ModifiedNode.Unlink();
}

void SoundManager::OnExitPlayMode()
{
    m_ModifiedClips.ForEach([](SampleClip* clip) {
        // Taken out first, so that the list no longer refers to the clip while it is being
        // reloaded or unloaded.
        clip->m_ModifiedNode.Unlink();
        if (clip->GetPreloadAudioData())
        {
            // Clips that preload get their data back right away, while the others just lose it. A
            // preloading clip that is not an AudioClip is left as it is.
            if (AudioClip* audio = dynamic_cast<AudioClip*>(clip))
                audio->Reload();
        }
        else
            clip->UnloadAudioData();
    });
}

void SoundManager::OnExitPlayModeStatic()
{
    if (gSoundManager != nullptr)
        gSoundManager->OnExitPlayMode();
}

// ---------------------------------------------------------------------------------------------------
// Sample conversion.

namespace
{
template<class T, int Bits>
T SaturatedSample(float x)
{
    // 1.0 and above would wrap to the most negative value: they take the largest one instead; NaN
    // is silence. Selects without branches, so the loops vectorise.
    const float scale = float(1 << (Bits - 1));
    // For 16 bits the scale is 32768: 0.5 gives 16384, -1.0 gives -32768 and 1.0 is held at 32767.
    // The cast below cuts towards zero. NaN passes through both limits, which is why it is sorted
    // out by x == x before the conversion to an integer.
    const float v = std::min(std::max(x * scale, -scale), scale - 1.0f);
    return T(int32_t(x == x ? v : 0.0f));
}
} // namespace

// `begin` and `end` bound the input in bytes, and `out` needs one float per whole sample; bytes
// left over at the end are ignored. Dividing by the full negative range maps -32768 to exactly
// -1.0 and 32767 to just below 1.0.
void ArrayToNormFloat(FMOD_SOUND_FORMAT format, const void* begin, const void* end, float* out)
{
    const unsigned char* b = static_cast<const unsigned char*>(begin);
    const unsigned char* e = static_cast<const unsigned char*>(end);
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        for (const int8_t* p = reinterpret_cast<const int8_t*>(b); p < reinterpret_cast<const int8_t*>(e); ++p)
            *out++ = float(*p) * (1.0f / 128.0f);
        break;
    case FMOD_SOUND_FORMAT_PCM16:
        for (const unsigned char* p = b; p + 2 <= e; p += 2)
        {
            int16_t v;
            // Copied bytewise because the input may begin at an odd address.
            std::memcpy(&v, p, 2);
            *out++ = float(v) * (1.0f / 32768.0f);
        }
        break;
    case FMOD_SOUND_FORMAT_PCM24:
        for (const unsigned char* p = b; p + 3 <= e; p += 3)
        {
            // Three bytes, lowest first, with the sign bit at 0x800000. FF FF FF reads as
            // 16777215, and taking off 16777216 gives -1.
            int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
            if ((v & 0x800000) != 0)
                v -= 0x1000000;
            *out++ = float(v) * (1.0f / 8388608.0f);
        }
        break;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        // The size is rounded down to whole floats, so 10 bytes copy 8. The test also keeps memcpy
        // from being called for an empty or reversed range.
        if (e > b)
            std::memcpy(out, b, size_t(e - b) / sizeof(float) * sizeof(float));
        break;
    default: AudioError("Conversion from this format NOT supported"); break;
    }
}

// The way back from ArrayToNormFloat, with the input bounded in floats and `out` receiving 1, 2, 3
// or 4 bytes per sample. An unknown format writes nothing and, unlike the other direction, logs
// nothing.
void ArrayFromNormFloat(FMOD_SOUND_FORMAT format, const float* begin, const float* end, void* out)
{
    unsigned char* o = static_cast<unsigned char*>(out);
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        for (const float* p = begin; p < end; ++p)
            *o++ = static_cast<unsigned char>(SaturatedSample<int8_t, 8>(*p));
        break;
    case FMOD_SOUND_FORMAT_PCM16:
        // Writing through an int16_t pointer needs an even address; an odd one takes the slower
        // path below, which copies each value bytewise.
        if (reinterpret_cast<uintptr_t>(o) % alignof(int16_t) == 0)
        {
            // The usual case, a 16-bit buffer: blocks of a fixed length, which the compiler turns into
            // vector code without a remainder loop of its own, then the tail.
            int16_t* to = reinterpret_cast<int16_t*>(o);
            const size_t count = size_t(end - begin);
            // Rounded down to a multiple of 16: 37 samples give 32 in blocks and 5 in the tail.
            const size_t blocks = count / 16 * 16;
            for (size_t i = 0; i < blocks; i += 16)
                for (size_t j = 0; j < 16; ++j)
                    to[i + j] = SaturatedSample<int16_t, 16>(begin[i + j]);
            for (size_t i = blocks; i < count; ++i)
                to[i] = SaturatedSample<int16_t, 16>(begin[i]);
        }
        else
            for (const float* p = begin; p < end; ++p, o += 2)
            {
                const int16_t v = SaturatedSample<int16_t, 16>(*p);
                std::memcpy(o, &v, 2);
            }
        break;
    case FMOD_SOUND_FORMAT_PCM24:
        for (const float* p = begin; p < end; ++p, o += 3)
        {
            // Unsigned, so that the shifts work on plain bits. The lowest byte goes out first and
            // the fourth, which only repeats the sign, is left out: -1 becomes FF FF FF.
            const uint32_t v = uint32_t(SaturatedSample<int32_t, 24>(*p));
            o[0] = static_cast<unsigned char>(v);
            o[1] = static_cast<unsigned char>(v >> 8);
            o[2] = static_cast<unsigned char>(v >> 16);
        }
        break;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        // Floats are copied as they are: values beyond 1.0 and NaN are not limited here as they
        // are for the integer formats.
        if (end > begin)
            std::memcpy(o, begin, size_t(end - begin) * sizeof(float));
        break;
    default: break;
    }
}

// Answers kLoadNone for an empty handle or one whose instance has been disposed, so it can be
// called without testing the handle first.
SoundHandleShared::LoadState SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->m_LoadState : SoundHandleShared::kLoadNone;
}
