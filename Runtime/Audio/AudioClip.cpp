/*
 * Opens, hands out and drops the FMOD sound behind a clip, which is fed from a stored resource,
 * from script-supplied samples or from a finished download. Stored clips go through LoadBaseSound,
 * script-fed ones through CreateUserSoundInternal and downloads through CreateSoundFromWWW, and
 * each path leaves its result in m_Sound. AllocateChannel uses that handle, or makes it first
 * through the virtual LoadSoundForChannel. A preloading stored clip can have its sound opened
 * early by AwakeFromLoadThreaded, and AwakeFromLoad then hands it to the sound manager. Cleanup
 * must come before Reload, because it fills m_KeptUserSamples, from which Reload restores a
 * script-fed sound.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// The awakening mode's bit of an object read on the loading thread.
const AwakeFromLoadMode kAwakeLoadedOnLoadingThread = 2;
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(SampleClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

SampleClip::SampleClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Frequency(0), m_Channels(0), m_BitsPerSample(0), m_IsTrackerFormat(false), m_Length(0), m_LoadType(0),
      m_LoadState(kSoundUnloaded), m_SubsoundIndex(0), m_PreloadAudioData(true), m_LoadInBackground(false),
      m_Legacy3D(false), m_CompressionFormat(0)
{
}

SampleClip::~SampleClip()
{
    // Passes true because the clip is going away: an instance that outlived it would keep a
    // dangling m_ParentClip, which ClipOfSound follows on the kit's threads.
    ReleaseSound(true);
    // The manager's list links through this member, so the node has to leave the list before its
    // memory goes.
    m_ModifiedNode.Unlink();
}

// Adds no fields of its own. AudioClip::Transfer writes the fields declared in SampleClip itself
// and calls NamedObject directly, so a field added here would not reach an AudioClip's data.
template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void SampleClip::ReleaseSound(bool disown)
{
    // Taken before the handle is released, since m_Sound no longer leads to the instance
    // afterwards.
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (disown && instance != nullptr && instance->m_ParentClip == this)
    {
        // Cleared before Dispose, so that a callback arriving while the sound closes finds no clip
        // instead of a dying one.
        instance->m_ParentClip = nullptr;
        instance->Dispose();
    }
    m_Sound.Release();
    // Also forgets an earlier failure, which lets GetLoadState report unloaded again after a
    // release.
    m_LoadState = kSoundUnloaded;
}

// The handle's own state wins while it has one. m_LoadState matters only in the default case,
// where it keeps a failure visible after the handle has been dropped.
int SampleClip::GetLoadState() const
{
    switch (m_Sound.GetLoadState())
    {
    case SoundHandleShared::kLoadOpening:
    case SoundHandleShared::kLoadOpeningSubSound: return kSoundLoading;
    case SoundHandleShared::kLoaded: return kSoundLoaded;
    case SoundHandleShared::kLoadFailed: return kSoundFailed;
    default: return m_LoadState == kSoundFailed ? kSoundFailed : kSoundUnloaded;
    }
}

// Repeats the decision of CalculateFMODMode, so a clip that opens as a stream is flagged for
// single playback. A tracker file with load type 1 gets the flag too, although its mode is a
// compressed sample.
uint32_t SampleClip::CalculateFlags() const
{
    if ((CalculateFMODMode() & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == 1))
        return kSoundHandleSinglePlayback;
    return 0;
}

// The comparison protects a newer sound: if the clip has opened another one since `handle` was
// taken, that one stays.
void SampleClip::ReleaseIfEqual(const SoundHandle& handle)
{
    if (!m_Sound.IsNull() && m_Sound == handle)
        m_Sound.Release();
}

// Builds the mode from the stored facts alone, so they must be set before the first load. Changing
// them later does not affect a sound that is already open.
FMOD_MODE SampleClip::CalculateFMODMode() const
{
    FMOD_MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8) ? FMOD_HARDWARE : FMOD_SOFTWARE;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_LOOP_NORMAL | FMOD_3D | FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            AudioError("At present background loading of tracked music files is not supported and will therefore block the system. "
                       "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                       GetInstanceID());
    }
    else
    {
        mode |= FMOD_LOOP_NORMAL | FMOD_3D;
        if (m_LoadInBackground)
            mode |= FMOD_NONBLOCKING;
    }
    // A compressed clip with more than two channels cannot keep load type 1 and is streamed
    // instead. For example, 6 channels with compression format 1 and load type 1 become load type
    // 2, so the mode gets FMOD_CREATESTREAM.
    int loadType = m_LoadType;
    if (m_Channels > 2 && m_CompressionFormat != 0 && loadType == 1)
        loadType = 2;
    // Short mono or stereo clips are not worth a stream: 2 channels, 0.3 seconds and load type 2
    // give FMOD_CREATECOMPRESSEDSAMPLE, while the same clip at 0.5 seconds is streamed, as the
    // limit is exclusive.
    if ((m_Channels <= 2 && m_Length < 0.5f && m_LoadType == 2) || loadType == 1)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == 2)
        mode |= FMOD_CREATESTREAM;
    else
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

// Does nothing when a sound is already held, so repeated calls are cheap. With no resource, as for
// script-fed clips, it can open nothing and just answers whether a sound exists.
bool SampleClip::LoadBaseSound()
{
    if (m_Resource.m_Source.empty())
        return !m_Sound.IsNull();
    if (!m_Sound.IsNull())
        return true;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return false;
    // The sound layer reports a resource it cannot open.
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), CalculateFlags(), this, false);
    // Success stores unloaded, not loaded, because a background open may still be running;
    // GetLoadState asks the handle for the real progress.
    m_LoadState = m_Sound.IsNull() ? kSoundFailed : kSoundUnloaded;
    return !m_Sound.IsNull();
}

// Releases first and sets the state afterwards, so the clip ends with no handle and a remembered
// failure. The fixed false lets callers return the call directly.
bool SampleClip::SoundFailed(const char* kind, const char* name, FMOD_RESULT result)
{
    m_Sound.Release();
    m_LoadState = kSoundFailed;
    char text[1024];
    std::snprintf(text, sizeof(text), "Error: Cannot create FMOD::Sound instance for %s %s, (%s)", kind, name, FMOD_ErrorString(result));
    AudioError(text, GetInstanceID());
    return false;
}

bool SampleClip::LoadAudioData()
{
    // The result is dropped on purpose of the contract that scripts get true; a failed open shows
    // up through GetLoadState instead.
    LoadBaseSound();
    // Only a load that departs from the clip's stored setting is registered: a preloading clip
    // would have been loaded anyway. UnloadAudioData applies the mirrored test.
    if (!m_PreloadAudioData)
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (!m_Sound.IsNull() && GetLoadState() != kSoundLoaded && GetLoadState() != kSoundFailed)
        AudioWarning("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be "
                     "doing too many dynamic load/unload operations which will negatively affect performance.",
                     GetInstanceID());
    // Only a sound the clip opens from its resource can come back; one fed from code or a download keeps its sound.
    if (!m_Resource.m_Source.empty())
    {
        ReleaseSound();
        if (SoundManager* manager = GetSoundManager())
        {
            manager->UnloadClip(this);
            if (m_PreloadAudioData)
                manager->RegisterModifiedClip(this);
        }
    }
    return true;
}

// An invalid channel is returned when no sound can be made, so callers must test IsValid before
// using the result.
SoundChannel SampleClip::AllocateChannel(bool paused, uint64_t startClock)
{
    if (m_Sound.IsNull() && !LoadSoundForChannel())
        return SoundChannel();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // FMOD takes the 64-bit DSP clock as two 32-bit halves, high first: a startClock of
    // 0x100000005 is passed as 1 and 5. Zero means no delay, so it cannot be used as a real start
    // time.
    if (channel.IsValid() && startClock != 0)
        FMOD_ASSERT(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(startClock >> 32), unsigned(startClock & 0xFFFFFFFFu)));
    return channel;
}

AudioClip::AudioClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_DataReadable(true), m_IsUserSound(false), m_UserStream(false), m_UserSampleCount(0),
      m_CallbackDomain(nullptr), m_ReadInvoker(nullptr), m_SetPositionInvoker(nullptr), m_WWWStream(nullptr), m_HasExternalSource(false),
      m_StreamWhileDownloading(false), m_KeepCompressed(false), m_SoundType(FMOD_SOUND_TYPE_UNKNOWN),
      m_SoundFormat(FMOD_SOUND_FORMAT_NONE), m_PendingState(3)
{
}

AudioClip::~AudioClip()
{
    DiscardPreparedSound(m_PreparedSound);
    if (m_WWWStream != nullptr)
        OSTRA_DELETE(m_WWWStream, kMemAudio);
}

// The order of these calls is the stored layout, and the Align calls after the runs of bools
// belong to it. Moving, adding or removing a line changes how existing data is read. Runtime state
// such as m_Sound, m_LoadState and the download fields is left out.
template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

void AudioClip::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    // Load type 2 is left to the first play. The instance test keeps an already prepared sound
    // from being overwritten before AwakeFromLoad has collected it.
    if (m_PreloadAudioData && m_LoadType != 2 && !m_Resource.m_Source.empty() && m_PreparedSound.instance == nullptr)
        m_PreparedSound = PrepareFMODSound(m_Resource, CalculateFMODMode(), this);
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded on the loading thread: the sound prepared there, if any; the first play opens it otherwise.
    if ((mode & kAwakeLoadedOnLoadingThread) != 0)
    {
        // Moved into a local and the member reset before Cleanup runs below, because Cleanup
        // discards whatever m_PreparedSound holds and would destroy the sound about to be
        // integrated.
        PreparedSound prepared = m_PreparedSound;
        m_PreparedSound = PreparedSound();
        SoundManager* sounds = GetSoundManager();
        if (sounds == nullptr)
            DiscardPreparedSound(prepared);
        // Recorded before the early return, since a failed open may bring no instance and the
        // failure would otherwise be lost.
        if (prepared.failed)
            m_LoadState = kSoundFailed;
        if (prepared.instance == nullptr)
            return;
        Cleanup();
        m_Sound = sounds->IntegratePreparedSound(prepared, m_Resource, CalculateFlags(), m_SubsoundIndex);
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    if (m_PreloadAudioData && m_LoadType != 2)
        LoadSound();
}

void AudioClip::MainThreadCleanup()
{
    DiscardPreparedSound(m_PreparedSound);
    // The sound goes before the download stream, because its file callbacks read through that
    // stream.
    ReleaseSound(true);
    if (m_WWWStream != nullptr)
        OSTRA_DELETE(m_WWWStream, kMemAudio);
    // Nulled so that the destructor, which also deletes a non-null stream, does not free it twice.
    m_WWWStream = nullptr;
    m_KeptUserSamples.clear();
    Super::MainThreadCleanup();
}

bool AudioClip::LoadSound()
{
    // A sound fed from code has no stored bytes to load again.
    if (m_IsUserSound)
        return !m_Sound.IsNull();
    // Drops the old sound first, which also sets m_PendingState back to 3 for a download. The
    // state therefore becomes 0 only after CreateSoundFromWWW has succeeded.
    Cleanup();
    if (!m_HasExternalSource)
        return LoadBaseSound();
    if (!CreateSoundFromWWW())
        return false;
    m_PendingState = 0;
    return true;
}

namespace
{
// The record of one open of a download by the kit.
struct WWWFile
{
    IWWWStream* stream;
    uint32_t position;
    uint32_t size;
};

// Cuts the query or fragment first, so that dots and slashes inside it are not mistaken for the
// path's. "music/Song.OGG?v=1.2" gives "ogg", and "pack.v1/song" gives an empty string because its
// last dot lies before the last slash.
std::string LowerExtension(const char* url)
{
    std::string path(url != nullptr ? url : "");
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos)
        path.resize(query);
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}
} // namespace

// Expects lower case without the dot; both callers convert first. Unlisted extensions give
// FMOD_SOUND_TYPE_UNKNOWN, which InitStream turns into an error.
FMOD_SOUND_TYPE AudioClip::GetFormatFromExtension(const std::string& extension)
{
    if (extension == "ogg")
        return FMOD_SOUND_TYPE_OGGVORBIS;
    if (extension == "mp2" || extension == "mp3")
        return FMOD_SOUND_TYPE_MPEG;
    if (extension == "wav")
        return FMOD_SOUND_TYPE_WAV;
    if (extension == "it")
        return FMOD_SOUND_TYPE_IT;
    if (extension == "xm")
        return FMOD_SOUND_TYPE_XM;
    if (extension == "s3m")
        return FMOD_SOUND_TYPE_S3M;
    if (extension == "mod")
        return FMOD_SOUND_TYPE_MOD;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

// Must agree with InitStream, which refuses Ogg Vorbis even though GetFormatFromExtension
// recognises it.
bool AudioClip::IsFormatSupportedByPlatform(const std::string& extension)
{
    std::string lower(extension);
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const FMOD_SOUND_TYPE type = GetFormatFromExtension(lower);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_OGGVORBIS;
}

// Every refusal returns before m_WWWStream is set, so the clip owns the stream only when the
// answer is true. An explicit `type` takes precedence over the URL's extension.
bool AudioClip::InitStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool keepCompressed, FMOD_SOUND_TYPE type)
{
    if (stream == nullptr)
        return false;
    const std::string extension = LowerExtension(url);
    if (type == FMOD_SOUND_TYPE_UNKNOWN)
        type = GetFormatFromExtension(extension);
    char text[1024];
    if (type == FMOD_SOUND_TYPE_UNKNOWN)
    {
        std::snprintf(text, sizeof(text), "Unable to determine the audio type from the URL (%s) . Please specify the type.", url != nullptr ? url : "");
        AudioError(text, GetInstanceID());
        return false;
    }
    const bool tracker = type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M || type == FMOD_SOUND_TYPE_XM;
    if (tracker && streamWhileDownloading)
    {
        AudioError("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.",
                   GetInstanceID());
        return false;
    }
    if (type == FMOD_SOUND_TYPE_OGGVORBIS)
    {
        std::snprintf(text, sizeof(text), "Streaming of '%s' on this platform is not supported", extension.c_str());
        AudioError(text, GetInstanceID());
        return false;
    }
    m_WWWStream = stream;
    m_HasExternalSource = true;
    m_StreamWhileDownloading = streamWhileDownloading;
    m_KeepCompressed = keepCompressed;
    m_SoundType = type;
    m_PendingState = 3;
    // The result is ignored: with the download unfinished no sound can be made yet, and
    // ReadyToPlay tries again later. True therefore means the stream was accepted, not that a
    // sound exists.
    LoadSound();
    return true;
}

// Opens the sound by passing the stream's address as the file name together with the four WWW
// callbacks, which turn it back into a stream. False leaves the clip pending, so a later
// ReadyToPlay call makes another attempt.
bool AudioClip::CreateSoundFromWWW()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The kit decodes a sound whole when it opens: a clip streamed while downloading waits for its
    // download like any other.
    if (manager == nullptr || manager->GetFMODSystem() == nullptr || m_WWWStream == nullptr || !m_WWWStream->IsDone())
        return false;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = m_SoundType;
    info.format = m_SoundFormat;
    info.defaultfrequency = m_Frequency;
    info.numchannels = m_Channels;
    info.userdata = m_WWWStream;
    info.useropen = &AudioClip::WWWOpen;
    info.userclose = &AudioClip::WWWClose;
    info.userread = &AudioClip::WWWRead;
    info.userseek = &AudioClip::WWWSeek;
    // Checked before the open, so that a sound just created has a manager to receive it.
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return false;
    FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    mode |= m_SoundType == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH : FMOD_IGNORETAGS;
    // Streaming takes precedence over keeping the data compressed; with neither asked for, the
    // sound is decoded into a plain sample.
    mode |= m_StreamWhileDownloading ? FMOD_CREATESTREAM : m_KeepCompressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    if (m_SoundType == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, reinterpret_cast<const char*>(m_WWWStream), mode, this, 0, 0, &info, GetName());
    if (result != FMOD_OK)
    {
        m_Sound.Release();
        m_LoadState = kSoundFailed;
        return false;
    }
    m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
    if (m_Sound.IsNull())
        return false;
    // The clip's facts are the sound's.
    m_Frequency = int32_t(m_Sound->GetFrequency());
    m_Channels = m_Sound->GetNumChannels();
    m_BitsPerSample = m_Sound->GetBitsPerSample();
    const uint32_t frames = m_Sound->GetLengthPCM();
    // Computed in double to keep long clips accurate: 96000 frames at 48000 Hz give 2.0 seconds. A
    // frequency of zero gives a length of zero instead of a division by zero.
    m_Length = m_Frequency > 0 ? float(double(frames) / double(m_Frequency)) : 0.0f;
    m_LoadState = kSoundLoaded;
    return true;
}

// Stored and script-fed clips go to LoadBaseSound, which for the latter only reports whether the
// sound exists. A download goes through ReadyToPlay, which may build the sound at this moment.
bool AudioClip::LoadSoundForChannel()
{
    if (!m_HasExternalSource)
        return LoadBaseSound();
    return ReadyToPlay();
}

FMOD_RESULT AudioClip::WWWOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    IWWWStream* stream = reinterpret_cast<IWWWStream*>(const_cast<char*>(name));
    if (stream == nullptr || filesize == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The size and capacity are read under one lock so that they belong to the same moment of the
    // download.
    stream->LockPartialData();
    const uint32_t arrived = stream->GetPartialSize();
    const uint32_t capacity = stream->GetCapacity();
    stream->UnlockPartialData();
    if (arrived == 0)
        return FMOD_ERR_NOTREADY;
    // Each open gets its own record and so its own read position; WWWClose deletes it.
    WWWFile* file = new WWWFile{stream, 0, capacity};
    *filesize = capacity;
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT AudioClip::WWWClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    delete static_cast<WWWFile*>(handle);
    return FMOD_OK;
}

// Copies what has arrived from the current position on and reports a short read as end of file.
// With 1000 bytes arrived, position 900 and 256 requested, it copies 100, moves to 1000 and
// returns FMOD_ERR_FILE_EOF with bytesread set to 100.
FMOD_RESULT AudioClip::WWWRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWFile& file = *static_cast<WWWFile*>(handle);
    if (bytesread != nullptr)
        *bytesread = 0;
    file.stream->LockPartialData();
    const uint32_t arrived = file.stream->GetPartialSize();
    // Also keeps the unsigned subtraction below from wrapping to a huge count.
    if (arrived < file.position)
    {
        file.stream->UnlockPartialData();
        return FMOD_ERR_NOTREADY;
    }
    const uint32_t count = std::min<uint32_t>(arrived - file.position, sizebytes);
    if (count > 0 && buffer != nullptr)
        std::memcpy(buffer, file.stream->GetPartialData() + file.position, count);
    file.stream->UnlockPartialData();
    file.position += count;
    if (bytesread != nullptr)
        *bytesread = count;
    return count < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioClip::WWWSeek(void* handle, unsigned int pos, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWFile& file = *static_cast<WWWFile*>(handle);
    file.stream->LockPartialData();
    const uint32_t arrived = file.stream->GetPartialSize();
    file.stream->UnlockPartialData();
    // A position equal to the arrived size is accepted; the next read there copies nothing and
    // reports end of file.
    if (pos > arrived || pos > file.size)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    file.position = pos;
    return FMOD_OK;
}

bool AudioClip::CreateUserSound(const char* name, uint32_t lengthSamples, int16_t channels, uint32_t frequency, bool stream)
{
    ReleaseSound();
    m_KeptUserSamples.clear();
    SetName(name);
    m_IsUserSound = true;
    m_Channels = channels;
    m_Frequency = int32_t(frequency);
    m_BitsPerSample = 32;
    m_UserSampleCount = lengthSamples;
    m_UserStream = stream;
    m_Length = frequency > 0 ? float(double(lengthSamples) / double(frequency)) : 0.0f;
    // With an empty resource, LoadBaseSound and UnloadAudioData leave this sound alone, even if
    // the clip was a stored one before.
    m_Resource = StreamedResource();
    // Has to precede the creation, which installs the read callbacks only if m_ReadInvoker was
    // found, and during which FMOD may already call them.
    CreateScriptCallback();
    return CreateUserSoundInternal();
}

void AudioClip::CreateScriptCallback()
{
    // Remembers the domain of the creating thread, because the callbacks may run on audio threads
    // that have to join it before they can call the script.
    m_CallbackDomain = IsCurrentThreadAttachedToScripting() ? mono_domain_get() : nullptr;
    m_ReadInvoker = m_SetPositionInvoker = nullptr;
    MonoObject* object = GetCachedScriptingObject();
    if (object == nullptr || m_CallbackDomain == nullptr)
        return;
    // Made here, on the main thread, so that the kit's threads only ever find it.
    if (AudioManager* manager = GetAudioManagerPtr())
        if (!manager->IsAudioDisabled())
            manager->GetScriptBufferManager();
    MonoClass* klass = mono_object_get_class(object);
    m_ReadInvoker = mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
    m_SetPositionInvoker = mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
}

// The clip a user sound's callbacks are for: the sound's user data is its instance's tagged record.
AudioClip* AudioClip::ClipOfSound(FMOD_SOUND* sound)
{
    void* user = nullptr;
    if (sound == nullptr || reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&user) != FMOD_OK || user == nullptr)
        return nullptr;
    SoundHandle::Instance* instance = SoundUserDataGeneric::Get<SoundHandle::Instance>(user);
    // The cast gives null for a parent that is a SampleClip but not an AudioClip, so callers need
    // just one null test.
    return instance != nullptr ? dynamic_cast<AudioClip*>(GetParentSampleClipFromInstance(instance)) : nullptr;
}

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int bytes)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager != nullptr ? manager->GetScriptBufferManagerIfCreated() : nullptr;
    MonoObject* object = clip->GetCachedScriptingObject();
    // Frames the script cannot be asked for stay as the kit gave them (silence).
    if (buffers == nullptr || object == nullptr || clip->m_ReadInvoker == nullptr || !JoinScriptingFromAudio(clip->m_CallbackDomain))
        return FMOD_OK;
    // The kit's threads never wait for the array: the main thread may hold it while a reader it runs
    // calls into the kit, whose lock the waiting mixer would hold. Frames not read then stay silent.
    Mutex& mutex = buffers->GetPCMReadArrayMutex();
    if (Thread::CurrentThreadIsMainThread())
        mutex.Lock();
    else if (!mutex.TryLock())
        return FMOD_OK;
    // Unlocks on every way out of the function, including the break below when no array is
    // available.
    struct Release
    {
        Mutex& mutex;
        ~Release() { mutex.Unlock(); }
    } release{mutex};
    const size_t capacity = buffers->GetPCMReadArrayLength();
    // At least one channel, so the remainder below never divides by zero.
    const size_t channels = size_t(std::max(clip->m_Channels, 1));
    // A read longer than the array goes to the script in pieces of whole frames.
    const size_t chunk = capacity >= channels ? capacity - capacity % channels : 0;
    float* out = static_cast<float*>(data);
    const size_t samples = bytes / sizeof(float);
    // With room for 1000 floats and 3 channels a piece is 999 samples, so a read of 12000 bytes,
    // or 3000 samples, goes out as 999, 999, 999 and 3. A chunk of 0, when the array cannot hold
    // one frame, skips the loop.
    for (size_t done = 0; chunk > 0 && done < samples;)
    {
        const size_t n = std::min(chunk, samples - done);
        MonoArray* array = buffers->GetPCMReadArray(uint32_t(n));
        if (array == nullptr)
            break;
        ScriptingInvocation invocation(object, ScriptingMethodMono(clip->m_ReadInvoker, true));
        invocation.arguments.AddArray(array);
        invocation.objectInstanceIDContextForException = clip->GetInstanceID();
        invocation.logException = true;
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
        // A piece whose reader threw is not copied and keeps what the buffer held, yet `done`
        // still advances, so one exception neither repeats the piece nor ends the read.
        if (exception == nullptr)
            std::memcpy(out + done, mono_array_addr(array, float, 0), n * sizeof(float));
        done += n;
    }
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    MonoObject* object = clip->GetCachedScriptingObject();
    // A clip without a setter is no error: the seek is reported as done and the script just does
    // not hear of it.
    if (object == nullptr || clip->m_SetPositionInvoker == nullptr || !JoinScriptingFromAudio(clip->m_CallbackDomain))
        return FMOD_OK;
    ScriptingInvocation invocation(object, ScriptingMethodMono(clip->m_SetPositionInvoker, true));
    invocation.arguments.AddInt(int(position));
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    invocation.logException = true;
    invocation.Invoke();
    return FMOD_OK;
}

bool AudioClip::CreateUserSoundInternal()
{
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return false;
    // Widened to 64 bits before multiplying, so the limit below sees the true size. In stereo a
    // frame takes 8 bytes, so at most 268435455 frames pass.
    const uint64_t bytes = uint64_t(m_UserSampleCount) * uint64_t(m_Channels > 0 ? m_Channels : 0) * sizeof(float);
    // Stays in place when the facts are refused, so the failure is reported below as an invalid
    // parameter.
    FMOD_RESULT result = FMOD_ERR_INVALID_PARAM;
    // The kit addresses a sound's bytes with 32 bits: a longer one is refused, never wrapped.
    if (m_Channels > 0 && m_Frequency > 0 && bytes > 0 && bytes <= 0x7FFFFFFFu)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes);
        info.numchannels = m_Channels;
        info.defaultfrequency = m_Frequency;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        if (m_ReadInvoker != nullptr)
        {
            info.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
            info.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        }
        const FMOD_MODE mode = FMOD_OPENUSER | FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE | (m_UserStream ? FMOD_CREATESTREAM : FMOD_CREATESAMPLE);
        result = sounds->CreateSoundInternal(nullptr, mode, &info, m_Sound, 0, this);
        if (result != FMOD_OK)
        {
            m_LoadState = kSoundFailed;
            return false;
        }
    }
    if (result != FMOD_OK)
        return SoundFailed("clip", GetName(), result);
    m_LoadState = kSoundLoaded;
    return true;
}

bool AudioClip::GetData(float* out, uint32_t frames, uint32_t offsetFrames)
{
    return !m_Sound.IsNull() && m_Sound->GetData(out, frames, offsetFrames);
}

bool AudioClip::SetData(const float* in, uint32_t frames, uint32_t offsetFrames)
{
    return !m_Sound.IsNull() && m_Sound->SetData(in, frames, offsetFrames);
}

// A script-fed clip counts as ready by its kind alone, a stored one only once its sound has
// loaded. For a download this is not a plain query, as it can release and create the sound.
bool AudioClip::ReadyToPlay()
{
    if (!m_HasExternalSource)
        return m_IsUserSound || (!m_Sound.IsNull() && GetLoadState() == kSoundLoaded);
    // A download's clip makes its sound once the download allows it.
    if (m_PendingState != 0)
    {
        // Runs again at each call while the clip is pending, which is how a download that was
        // unfinished at InitStream gets its sound.
        LoadSound();
        if (m_Sound.IsNull())
        {
            m_PendingState = 3;
            return false;
        }
        m_PendingState = 0;
    }
    return !m_Sound.IsNull();
}

void AudioClip::Cleanup()
{
    // The kit is closing, or the clip loads its sound again.
    DiscardPreparedSound(m_PreparedSound);
    if (m_IsUserSound && !m_Sound.IsNull() && !m_UserStream)
    {
        // Copied while the sound is still open, one float per channel per frame: 1000 stereo
        // frames need 2000. Streams are skipped, since GetData cannot read them. On a second
        // Cleanup m_Sound is already null, so the first copy survives.
        m_KeptUserSamples.assign(size_t(m_UserSampleCount) * size_t(m_Channels), 0.0f);
        if (!GetData(m_KeptUserSamples.data(), m_UserSampleCount, 0))
            m_KeptUserSamples.clear();
    }
    ReleaseSound();
    // A download's clip makes its sound again at its next play.
    if (m_HasExternalSource)
        m_PendingState = 3;
}

void AudioClip::Reload()
{
    if (m_IsUserSound)
    {
        // A sound fed from code comes back with the samples it held.
        if (m_Sound.IsNull() && CreateUserSoundInternal() && !m_KeptUserSamples.empty())
            SetData(m_KeptUserSamples.data(), m_UserSampleCount, 0);
        // Freed even if the sound could not be made again, so the samples get a single chance to
        // return.
        m_KeptUserSamples.clear();
        return;
    }
    // Other clips stay closed here and open their sound when a channel is next requested.
    if (m_PreloadAudioData && m_LoadType != 2)
        LoadSound();
}

void RegisterClass_SampleClip()
{
    RegisterInitializeClassCallback(SampleClip::GetClassIDStatic(), &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioClip()
{
    RegisterInitializeClassCallback(AudioClip::GetClassIDStatic(), &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
}
