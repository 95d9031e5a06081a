#include "Runtime/Audio/AudioClip.h"

#include <cstdio>
#include <string>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(SampleClip)
IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

SampleClip::SampleClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Frequency(0), m_Channels(0), m_BitsPerSample(0), m_IsTrackerFormat(false), m_Length(0), m_LoadType(0),
      m_Sound(nullptr), m_LoadState(kSoundUnloaded), m_SubsoundIndex(0), m_PreloadAudioData(true), m_LoadInBackground(false),
      m_Legacy3D(false), m_CompressionFormat(0)
{
}

SampleClip::~SampleClip()
{
    ReleaseSound();
}

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void SampleClip::ReleaseSound()
{
    if (m_Sound != nullptr)
        m_Sound->release();
    m_Sound = nullptr;
    m_LoadState = kSoundUnloaded;
}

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
    int loadType = m_LoadType;
    if (m_Channels > 2 && m_CompressionFormat != 0 && loadType == 1)
        loadType = 2;
    if ((m_Channels <= 2 && m_Length < 0.5f && m_LoadType == 2) || loadType == 1)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == 2)
        mode |= FMOD_CREATESTREAM;
    else
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

bool SampleClip::LoadBaseSound()
{
    if (m_Resource.m_Source.empty())
        return m_Sound != nullptr;
    if (m_Sound != nullptr)
        return true;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return false;
    const std::string path(m_Resource.m_Source.c_str(), m_Resource.m_Source.size());
    FMOD_RESULT result = FMOD_ERR_FILE_EOF;
    // A resource the 32-bit kit cannot address is refused as lying past the file's end.
    if (m_Resource.m_Offset <= 0xFFFFFFFFu && m_Resource.m_Size <= 0xFFFFFFFFu && m_Resource.m_Size != 0)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.fileoffset = unsigned(m_Resource.m_Offset);
        info.length = unsigned(m_Resource.m_Size);
        info.decodebuffersize = 16384;
        result = manager->GetFMODSystem()->createSound(path.c_str(), CalculateFMODMode(), &info, &m_Sound);
    }
    if (result != FMOD_OK)
    {
        m_Sound = nullptr;
        m_LoadState = kSoundFailed;
        char text[1024];
        std::snprintf(text, sizeof(text), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)", path.c_str(),
                      FMOD_ErrorString(result));
        AudioError(text, GetInstanceID());
        return false;
    }
    m_LoadState = kSoundLoaded;
    return true;
}

FMOD::Channel* SampleClip::AllocateChannel(bool paused, uint64_t startClock, FMOD_RESULT* result)
{
    if (result != nullptr)
        *result = FMOD_ERR_NOTREADY;
    if (m_Sound == nullptr && !LoadBaseSound())
        return nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const FMOD_RESULT r = manager->GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, paused, &channel);
    if (result != nullptr)
        *result = r;
    if (r != FMOD_OK)
        return nullptr;
    if (startClock != 0)
        FMOD_ASSERT(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(startClock >> 32), unsigned(startClock & 0xFFFFFFFFu)));
    return channel;
}

AudioClip::AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_DataReadable(true) {}

AudioClip::~AudioClip() {}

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

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->IsAudioDisabled())
        return;
    if (m_PreloadAudioData && m_LoadType != 2)
        LoadSound();
}

void AudioClip::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

bool AudioClip::LoadSound()
{
    Cleanup();
    return LoadBaseSound();
}

bool AudioClip::ReadyToPlay()
{
    return m_Sound != nullptr && GetLoadState() == kSoundLoaded;
}

void AudioClip::Cleanup()
{
    ReleaseSound();
}

void AudioClip::Reload()
{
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
