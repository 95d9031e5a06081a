/*
 * Runs the FMOD system for the whole player: its start, restart and close, the four channel
 * groups, pause, DSP time, and the lists of sources, listeners and reverb zones. AwakeFromLoad
 * starts the system, or restarts it when the stored settings differ from the active copies taken
 * at the last start. A restart closes FMOD, opens it again and then brings back clips, sources,
 * listener filters and zones in that order. Each frame Update feeds mixers, scheduled sources,
 * listeners, sources and zones before it runs FMOD's own update, and leaves resets and
 * configuration callbacks to the end. The time scripts see is FMOD's clock less m_PausedDSPTicks,
 * which is how it stands still in a pause and carries on over a restart.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Mixer/AudioMixers.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_MANAGER_SERIALIZE(AudioManager)

namespace
{
// Script times become DSP ticks: a time no clock reaches (or one with no value) saturates
// instead of converting out of range.
uint64_t SecondsToDSPTicks(double seconds, int rate)
{
    const double ticks = seconds * double(rate);
    // Written as a negated comparison so that NaN, for which every comparison is false, gives 0
    // just as zero and negative times do. Half a second at 48000 gives 24000 ticks.
    if (!(ticks > 0.0))
        return 0;
    // 9.2e18 lies just below 2^63, so the result also fits a signed 64-bit value; infinity ends up
    // there as well.
    return ticks < 9.2e18 ? uint64_t(ticks) : uint64_t(9.2e18);
}

AudioManager* gAudioManager = nullptr;
void (*gConfigurationChangedHandler)(bool) = nullptr;
const int kVolumeMetaFlag = 2048;

template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}

// A value that is not finite becomes the low end, not the nearest end: an infinite volume turns
// into 0, not 1.
float ClampFinite(float value, float low, float high)
{
    return std::isfinite(value) ? Clamp(value, low, high) : low;
}

MemLabelIdentifier KitLabel(FMOD_MEMORY_TYPE type)
{
    // The kit's general, stream-decode and sample-data memory under the audio labels.
    switch (type & 0xFFFF)
    {
    case FMOD_MEMORY_STREAM_DECODE: return kMemAudioProcessing;
    case FMOD_MEMORY_SAMPLEDATA: return kMemAudioData;
    default: return kMemAudio;
    }
}

// All three memory callbacks derive the label from the type in the same way, so a block is resized
// and freed under the label it was allocated with as long as the type stays the same. The
// alignment of 16 must match between allocation and reallocation.
void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return OSTRA_MALLOC_ALIGNED(KitLabel(type), size, 16);
}

void* FMODMemoryRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    return OSTRA_REALLOC_ALIGNED(KitLabel(type), ptr, size, 16);
}

void FMODMemoryFree(void* ptr, FMOD_MEMORY_TYPE type, const char*)
{
    OSTRA_FREE(KitLabel(type), ptr);
}
} // namespace

void AudioError(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1, instanceID);
}

void AudioWarning(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 512, instanceID);
}

// Logs a failed call with its place and expression, then hands the result back unchanged. It does
// not stop execution, so a caller that depends on success has to test the result itself. Text
// beyond the buffer is cut off by snprintf.
FMOD_RESULT _CheckFMODError(FMOD_RESULT result, const char* file, int line, const char* expression)
{
    if (result == FMOD_OK)
        return result;
    char text[1024];
    std::snprintf(text, sizeof(text), "%s(%d) : Error executing %s (%s)", file, line, expression, FMOD_ErrorString(result));
    AudioError(text);
    return result;
}

void SetAudioConfigurationChangedHandler(void (*handler)(bool))
{
    gConfigurationChangedHandler = handler;
}

// ---------------------------------------------------------------------------------------------------
// File callbacks.

FMOD_RESULT FMOD_FILE_Open(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    if (name == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // A clip names its resource; a stored path that leaves the data folder is refused.
    if (!IsAcceptableStreamedDataPath(name))
        return FMOD_ERR_FILE_NOTFOUND;
    // On success the accessor becomes FMOD's file handle and lives until FMOD_FILE_Close deletes
    // it. When opening fails no handle is given out, so it has to be deleted here.
    FileAccessor* file = OSTRA_NEW(FileAccessor, kMemAudio)();
    if (!file->Open(GetFileSystem().ToAbsolute(name).c_str(), kFilePermissionRead))
    {
        OSTRA_DELETE(file, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // FMOD takes a 32-bit size, so a file of 4 GB or more is reported as 0xFFFFFFFF instead of
    // wrapping round to a small number.
    if (filesize != nullptr)
        *filesize = unsigned(std::min<uint64_t>(file->Size(), 0xFFFFFFFFu));
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT FMOD_FILE_Close(void* handle, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_FILE_BAD;
    file->Close();
    OSTRA_DELETE(file, kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT FMOD_FILE_Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t read = 0;
    if (!file->Read(sizebytes, buffer, &read))
        return FMOD_ERR_FILE_BAD;
    if (bytesread != nullptr)
        *bytesread = unsigned(read);
    // A short read is the end of the file, not a failure: the count is stored before this return,
    // so the tail still gets used. Asking for 4096 bytes with 1000 left yields 1000 bytes and
    // FMOD_ERR_FILE_EOF.
    return read < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FMOD_FILE_Seek(void* handle, unsigned int pos, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INTERNAL;
    return file->Seek(int64_t(pos), kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// ---------------------------------------------------------------------------------------------------

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Volume(1), m_ListenerVolume(1), m_RolloffScale(1), m_ListenerPause(false),
      m_ApplicationPause(false), m_DopplerFactor(1), m_FMODSystem(nullptr), m_ChannelGroup_FMODMaster(nullptr),
      m_ChannelGroup_FX_IgnoreVol(nullptr), m_ChannelGroup_FX_UseVol(nullptr), m_ChannelGroup_NoFX_IgnoreVol(nullptr),
      m_ChannelGroup_NoFX_UseVol(nullptr), m_SpeakerMode(2), m_SampleRate(0), m_DSPBufferSize(0), m_VirtualVoiceCount(512),
      m_RealVoiceCount(32), m_ActiveSpeakerMode(2), m_ActiveSampleRate(0), m_ActiveDSPBufferSize(0),
      m_ActiveVirtualVoiceCount(512), m_ActiveRealVoiceCount(32), m_LastFMODErrorResult(FMOD_OK), m_PausedDSPTicks(0),
      m_PauseStartDSPClock(0), m_DefaultDSPBufferSize(0), m_DisableAudio(false), m_VirtualizeEffects(true), m_ActiveVirtualizeEffects(false),
      m_PendingConfigurationCallback(false), m_DeviceWasChanged(false), m_RequestReset(false), m_ConfigurationCallbackDepth(0),
      m_ActiveOutputDriverGUID(), m_OutputOverride(FMOD_OUTPUTTYPE_AUTODETECT), m_ScriptBufferManager(nullptr)
{
    gAudioManager = this;
    // The callbacks are static functions registered only when absent, so constructing a manager
    // again does not make them run twice for one event.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    if (!callbacks.didReloadMonoDomain.IsRegistered(&AudioManager::DidReloadDomain))
        callbacks.didReloadMonoDomain.Register(&AudioManager::DidReloadDomain);
    if (!callbacks.unloadDomain.IsRegistered(&AudioManager::BeforeDomainUnload))
        callbacks.unloadDomain.Register(&AudioManager::BeforeDomainUnload);
    if (!callbacks.enterPlayModePreAwake.IsRegistered(&AudioManager::OnEnterPlayModePreStart))
        callbacks.enterPlayModePreAwake.Register(&AudioManager::OnEnterPlayModePreStart);
    if (!callbacks.exitPlayMode.IsRegistered(&AudioManager::OnExitPlayMode))
        callbacks.exitPlayMode.Register(&AudioManager::OnExitPlayMode);
}

void AudioManager::DidReloadDomain()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetScriptBufferManager().DidReloadDomain();
}

void AudioManager::BeforeDomainUnload()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Asks only for buffers that already exist: an unload should not create them just to tell them
    // to let go. DidReloadDomain, in contrast, creates them if needed.
    if (AudioScriptBufferManager* buffers = manager != nullptr ? manager->GetScriptBufferManagerIfCreated() : nullptr)
        buffers->BeforeDomainReload();
}

AudioManager::~AudioManager()
{
    // The exchange takes the pointer out before deleting, so when MainThreadCleanup has already
    // done this, the destructor finds null and deletes nothing twice.
    if (AudioScriptBufferManager* buffers = m_ScriptBufferManager.exchange(nullptr))
        OSTRA_DELETE(buffers, kMemAudio);
    if (gAudioManager == this)
        gAudioManager = nullptr;
}

// Resets the stored settings, not the active copies. A running system keeps its old values until
// AwakeFromLoad compares the two and restarts it.
void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = m_RolloffScale = m_DopplerFactor = 1.0f;
    m_SpeakerMode = 2;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SampleRate = m_DSPBufferSize = 0;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(&m_ActiveOutputDriverGUID, 0, sizeof(m_ActiveOutputDriverGUID));
}

// Brings stored or script-given settings into the ranges used at start. Sample rate and buffer
// size may be 0, which InitNormal takes as a wish for the output's own value; voice counts must be
// at least 1, so 0 becomes 1 and 5000 virtual voices become 4095.
void AudioManager::CheckConsistency()
{
    m_Volume = ClampFinite(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = ClampFinite(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = ClampFinite(m_DopplerFactor, 0.0f, 10.0f);
    m_SpeakerMode = Clamp(m_SpeakerMode, 1, 7);
    m_SampleRate = Clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    // The quoted names and the order of these calls describe the stored layout, so a change to
    // either changes how existing data is read. The trailing Align pads after the two bools.
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume", (TransferMetaFlags)kVolumeMetaFlag);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

// Turns an FMOD result into a bool so that the start sequence can stop at the first failing step.
// The error is logged and also kept in m_LastErrorString and m_LastFMODErrorResult; a later
// success does not clear them.
bool AudioManager::ValidateFMODResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastFMODErrorResult = result;
    AudioError(std::string(message) + m_LastErrorString);
    return false;
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
    }
    if (m_FMODSystem == nullptr)
        return;
    // FMOD accepts these values only before its init, so a change to one of them needs a full
    // restart. Right after a fresh start they match, since the active copies were taken from the
    // same clamped settings.
    if (m_SampleRate != m_ActiveSampleRate || m_DSPBufferSize != m_ActiveDSPBufferSize || m_SpeakerMode != m_ActiveSpeakerMode ||
        m_VirtualVoiceCount != m_ActiveVirtualVoiceCount || m_RealVoiceCount != m_ActiveRealVoiceCount)
    {
        ShutdownReinitializeAndReload();
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_VirtualizeEffects != m_ActiveVirtualizeEffects)
    {
        // This setting can change on a running system: each source is told to switch, and the
        // active copy follows once all of them have been through it. The list is copied so that a
        // source may come or go meanwhile.
        const std::vector<AudioSource*> sources(m_Sources);
        for (AudioSource* source : sources)
            source->UpdateEffectVirtualizationState(true);
        m_ActiveVirtualizeEffects = m_VirtualizeEffects;
    }
    // The stored volume replaces whatever listener volume was in force before the load.
    m_ListenerVolume = m_Volume;
    ApplyListenerVolume();
    // Doppler is applied per source; the kit gets only the rolloff scale.
    FMOD_ASSERT(m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// Only the two UseVol groups get the volume. They are children of the IgnoreVol groups, so setting
// it on a parent would also scale the sources meant to ignore it. Without groups nothing happens
// here; InitFMOD calls this again once they exist.
void AudioManager::ApplyListenerVolume()
{
    if (m_ChannelGroup_FX_UseVol != nullptr)
        m_ChannelGroup_FX_UseVol->setVolume(m_ListenerVolume);
    if (m_ChannelGroup_NoFX_UseVol != nullptr)
        m_ChannelGroup_NoFX_UseVol->setVolume(m_ListenerVolume);
}

void AudioManager::SetVolume(float volume)
{
    m_Volume = ClampFinite(volume, 0.0f, 1.0f);
    m_ListenerVolume = m_Volume;
    ApplyListenerVolume();
}

// Configures output, speaker mode, buffers, format and voices, then calls FMOD's init. These
// settings have to come before init, and the first step that fails ends the attempt with false.
bool AudioManager::InitNormal()
{
    CheckConsistency();
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // An explicit output override wins over the driver count. Otherwise a machine without drivers
    // gets the silent output, so the rest of the audio code still runs.
    if (m_OutputOverride != FMOD_OUTPUTTYPE_AUTODETECT)
    {
        if (!ValidateFMODResult(m_FMODSystem->setOutput(m_OutputOverride), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    else if (drivers == 0 || m_DisableAudio)
    {
        if (!ValidateFMODResult(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    m_FMODSystem->getDriver(&driver);
    if (drivers > 0 &&
        !ValidateFMODResult(m_FMODSystem->getDriverCaps(driver, &caps, nullptr, &driverMode), "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = int32_t(driverMode);
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;
    int speakerMode = m_SpeakerMode;
    // Lowers the wanted mode to what the driver reports: 6 on a driver reporting 3 becomes 3.
    // Without a driver the cap is the stereo default set above. Mode 7 is not capped.
    if (speakerMode != 7 && int(driverMode) < speakerMode)
        speakerMode = int(driverMode);
    if (m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE(speakerMode)) != FMOD_OK)
    {
        AudioWarning("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!ValidateFMODResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }
    // Read once, before setDSPBufferSize has changed it. A later restart with a stored size of 0
    // then gets back to FMOD's default and not to the size used in between.
    if (m_DefaultDSPBufferSize == 0)
        m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBufferSize, nullptr);
    int numBuffers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getDSPBufferSize(nullptr, &numBuffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const unsigned bufferLength = m_DSPBufferSize != 0 ? unsigned(m_DSPBufferSize) : m_DefaultDSPBufferSize;
    if (!ValidateFMODResult(m_FMODSystem->setDSPBufferSize(bufferLength, numBuffers), "FMOD failed to set DSP Buffer size ... "))
        return false;
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int resampler = 0;
    if (!ValidateFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                            "FMOD failed to get driver capabilities ... "))
        return false;
    // A stored rate of 0 means the rate FMOD reported above. A rate refused as an invalid
    // parameter falls back to that same rate, so an odd project setting does not cost the player
    // its sound.
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(m_SampleRate != 0 ? m_SampleRate : rate, format, 0, 8, resampler);
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!ValidateFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;
    result = m_FMODSystem->init(m_VirtualVoiceCount, 0, nullptr);
    // A device that cannot be opened is replaced by the silent output and init is tried once more.
    // Only the result of the second attempt then counts as success or failure.
    if (result != FMOD_OK)
    {
        AudioError("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_VirtualVoiceCount, 0, nullptr);
    }
    return ValidateFMODResult(result, "FMOD failed to initialize ... ");
}

// Starts FMOD, or starts it again after CloseFMOD, and builds the group tree, the master unit and
// the built-in effects. It returns false when audio is disabled or a checked step fails.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    const std::string level = GetFirstValueForARGV("fmoddebuglevel");
    FMOD_Debug_SetLevel(level.empty() ? 0u : unsigned(std::strtoul(level.c_str(), nullptr, 10)));
    // CloseFMOD keeps the system object, so a restart skips this block. The memory functions must
    // be installed before the first system is created, because FMOD allocates through them from
    // then on. The file callbacks are set on the system only once as well.
    if (m_FMODSystem == nullptr)
    {
        FMOD_Memory_Initialize(nullptr, 0, &FMODMemoryAlloc, &FMODMemoryRealloc, &FMODMemoryFree, FMOD_MEMORY_ALL);
        if (!ValidateFMODResult(FMOD_System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&FMOD_FILE_Open, &FMOD_FILE_Close, &FMOD_FILE_Read, &FMOD_FILE_Seek, nullptr, nullptr, -1);
    }
    unsigned version = 0;
    FMOD_ASSERT(m_FMODSystem->getVersion(&version));
    if (!InitNormal())
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setCallback(&AudioManager::systemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::rolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;
    const char* names[4] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    FMOD::ChannelGroup** groups[4] = {&m_ChannelGroup_FX_IgnoreVol, &m_ChannelGroup_FX_UseVol, &m_ChannelGroup_NoFX_IgnoreVol,
                                      &m_ChannelGroup_NoFX_UseVol};
    for (int i = 0; i < 4; ++i)
        if (!ValidateFMODResult(m_FMODSystem->createChannelGroup(names[i], groups[i]), "FMOD failed to setup channel groups ... "))
            return false;
    // Builds two branches under the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
    // NoFX_UseVol. Listener filters sit on FX_IgnoreVol and so process both FX groups, while the
    // listener volume on the UseVol groups leaves their parents untouched.
    if (!ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVol), "FMOD failed to setup channel groups ... ") ||
        !ValidateFMODResult(m_ChannelGroup_FX_IgnoreVol->addGroup(m_ChannelGroup_FX_UseVol), "FMOD failed to setup channel groups ... ") ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVol), "FMOD failed to setup channel groups ... ") ||
        !ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVol->addGroup(m_ChannelGroup_NoFX_UseVol), "FMOD failed to setup channel groups ... "))
        return false;
    // Keeps the requested mode, not the one lowered to suit the driver. AwakeFromLoad compares
    // this copy with m_SpeakerMode, and a lowered value would make it restart the system on each
    // load.
    m_ActiveSpeakerMode = m_SpeakerMode;
    m_ActiveVirtualizeEffects = m_VirtualizeEffects;
    // The kit's clock starts again with the system: DSP time goes on from where the last one left it.
    if (m_DSPTimeCarried)
    {
        m_DSPTimeCarried = false;
        ContinueDSPTime(m_DSPTimeAtClose);
    }
    CreateAudioMasterDSP(m_FMODSystem, m_ChannelGroup_FMODMaster);
    AddBuiltinAudioEffectDefinitions(m_FMODSystem);
    // The groups are new and start at full volume, so the listener volume has to be applied again
    // after each start.
    ApplyListenerVolume();
    if (m_SoundManager == nullptr)
    {
        m_SoundManager = OSTRA_NEW(SoundManager, kMemAudio)();
        SetSoundManager(m_SoundManager);
    }
    return true;
}

namespace
{
// Every object of the class, loaded in a scene or not.
template<class T, class F>
void ForEachObject(F f)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(T::GetClassIDStatic(), objects);
    for (Object* o : objects)
        f(*static_cast<T*>(o));
}

template<class T>
void CleanupEach()
{
    ForEachObject<T>([](T& object) { object.Cleanup(); });
}
} // namespace

// Tears down everything that lives in the FMOD system but keeps the system object itself. Whatever
// uses channels and units goes first, then the mixers and groups, then clips and sounds, and last
// the system is closed. Objects are found by class, so disabled ones missing from the manager's
// lists are cleaned up too.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Must be read before the teardown, since it needs the clock and rate of the running system.
    // It is kept in seconds because the next start may use another sample rate.
    m_DSPTimeAtClose = GetDSPTime();
    m_DSPTimeCarried = true;
    CleanupEach<AudioSource>();
    CleanupEach<AudioListener>();
    // Units the kit frees with the system: filters beside no source hold theirs too.
    CleanupEach<AudioFilter>();
    CleanupEach<AudioReverbZone>();
    ForEachObject<DavaVurudirov>([](DavaVurudirov& script) {
        if (AudioCustomFilter* filter = script.GetAudioCustomFilter())
            filter->Cleanup();
    });
    // The mixers' groups hold the sources' groups and sit under the manager's.
    CleanupAudioMixerMemory();
    ReleaseAudioMasterDSP();
    // The pointers are nulled after release because ApplyFilters and ApplyListenerVolume test them
    // and then do nothing until InitFMOD has made new groups.
    FMOD::ChannelGroup** groups[4] = {&m_ChannelGroup_FX_IgnoreVol, &m_ChannelGroup_NoFX_IgnoreVol, &m_ChannelGroup_FX_UseVol,
                                      &m_ChannelGroup_NoFX_UseVol};
    for (FMOD::ChannelGroup** g : groups)
    {
        if (*g != nullptr)
            (*g)->release();
        *g = nullptr;
    }
    // The master group belongs to the FMOD system, so it is only forgotten here and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    CleanupEach<AudioClip>();
    // Its destruction waits for sounds still opening and releases every one.
    if (m_SoundManager != nullptr)
    {
        OSTRA_DELETE(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
        SetSoundManager(nullptr);
    }
    // Closes without releasing: InitFMOD can configure and start the same object again.
    // MainThreadCleanup is where it is released.
    m_FMODSystem->close();
}

// Applies settings that need a new start. Clips reload before the sources that play them, and
// listener filters and zones follow because their units went with the old system. Without a system
// it does nothing, so it cannot serve as a first start.
void AudioManager::ShutdownReinitializeAndReload()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    ForEachObject<AudioClip>([](AudioClip& clip) { clip.Reload(); });
    ForEachObject<AudioSource>([](AudioSource& source) { source.AwakeFromLoad(0); });
    const std::vector<AudioListener*> listeners(m_Listeners);
    for (AudioListener* listener : listeners)
        listener->ApplyFilters();
    const std::vector<AudioReverbZone*> zones(m_ReverbZones);
    for (AudioReverbZone* zone : zones)
        zone->Init();
    // The handler runs only now, when clips, sources, filters and zones are back.
    // m_DeviceWasChanged is left as it was, so scripts can tell a restart they asked for from a
    // change of device.
    m_PendingConfigurationCallback = true;
    HandlePendingAudioConfigurationCallback();
}

void AudioManager::AddAudioReverbZone(AudioReverbZone* zone)
{
    if (std::find(m_ReverbZones.begin(), m_ReverbZones.end(), zone) == m_ReverbZones.end())
        m_ReverbZones.push_back(zone);
}

void AudioManager::RemoveAudioReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.erase(std::remove(m_ReverbZones.begin(), m_ReverbZones.end(), zone), m_ReverbZones.end());
}

void AudioManager::MainThreadCleanup()
{
    // Emptying the lists first loses no cleanup, as CloseFMOD looks objects up by class. Sources,
    // listeners and zones that outlive the manager are then no longer reachable through it.
    m_ReverbZones.clear();
    m_Sources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    if (m_FMODSystem != nullptr)
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    ClearAudioEffectDefinitions();
    // No mixer runs any more: the script callbacks' arrays go.
    if (AudioScriptBufferManager* buffers = m_ScriptBufferManager.exchange(nullptr))
        OSTRA_DELETE(buffers, kMemAudio);
    Super::MainThreadCleanup();
    if (gAudioManager == this)
        gAudioManager = nullptr;
}

// Creates the buffers on first use. The manager owns them until MainThreadCleanup or the
// destructor takes the pointer out and deletes them, so a reference must not be kept beyond that.
AudioScriptBufferManager& AudioManager::GetScriptBufferManager()
{
    if (m_ScriptBufferManager.load() == nullptr)
        m_ScriptBufferManager = OSTRA_NEW(AudioScriptBufferManager, kMemAudio)();
    return *m_ScriptBufferManager.load();
}

void AudioManager::HandlePendingAudioConfigurationCallback()
{
    if (!m_PendingConfigurationCallback)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    // Both flags are cleared before the handler runs. A handler that calls SetConfiguration sets
    // the pending flag anew and re-enters this method, and clearing it afterwards would lose that
    // notice.
    m_PendingConfigurationCallback = m_DeviceWasChanged = false;
    ++m_ConfigurationCallbackDepth;
    // The depth counts nested handlers. The first handler may call SetConfiguration and so cause a
    // second one at depth 2; if that one does the same, depth 3 logs the error and calls nothing,
    // which ends the loop.
    if (m_ConfigurationCallbackDepth > 2)
        AudioError("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted "
                   "after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to "
                   "device changes.");
    else if (gConfigurationChangedHandler != nullptr)
        gConfigurationChangedHandler(deviceWasChanged);
    --m_ConfigurationCallbackDepth;
}

// Reports what is running, not what is stored: buffer length and rate come from FMOD, so a setting
// of 0 shows up as the actual number. Without a system all fields are 0.
AudioConfigurationScripting AudioManager::GetConfiguration() const
{
    AudioConfigurationScripting config = {};
    if (m_FMODSystem == nullptr)
        return config;
    unsigned length = 0;
    m_FMODSystem->getDSPBufferSize(&length, nullptr);
    config.dspBufferSize = int32_t(length);
    config.sampleRate = GetOutputSampleRate();
    config.speakerMode = m_ActiveSpeakerMode;
    config.numRealVoices = m_ActiveRealVoiceCount;
    config.numVirtualVoices = m_ActiveVirtualVoiceCount;
    return config;
}

// Overwrites the stored settings, clamps them and restarts at once. Sources are rebuilt and the
// configuration handler has run by the time this returns, so it may be called from inside that
// handler.
bool AudioManager::SetConfiguration(const AudioConfigurationScripting& config)
{
    if (m_FMODSystem == nullptr)
        return false;
    m_SpeakerMode = config.speakerMode;
    m_DSPBufferSize = config.dspBufferSize;
    m_SampleRate = config.sampleRate;
    m_VirtualVoiceCount = config.numVirtualVoices;
    m_RealVoiceCount = config.numRealVoices;
    CheckConsistency();
    ShutdownReinitializeAndReload();
    // After a start that failed before init, FMOD's update answers FMOD_ERR_UNINITIALIZED, which
    // turns the failed restart into false.
    return m_FMODSystem != nullptr && m_FMODSystem->update() != FMOD_ERR_UNINITIALIZED;
}

int AudioManager::GetNumDevices() const
{
    int count = 0;
    if (m_FMODSystem == nullptr || m_FMODSystem->getNumDrivers(&count) != FMOD_OK)
        return 0;
    return count;
}

int AudioManager::GetSpeakerCount() const
{
    // Indexed by speaker mode: 3 gives 4 speakers and 6 gives 8. Modes outside 1 to 6, 7 among
    // them, are answered with 2 before the table is read, so its first entry is not used.
    static const int kCounts[] = {2, 1, 2, 4, 5, 6, 8};
    if (m_FMODSystem == nullptr || m_ActiveSpeakerMode < 1 || m_ActiveSpeakerMode > 6)
        return 2;
    return kCounts[m_ActiveSpeakerMode];
}

// Picks the output device by GUID and not by index, as indexes can shift when devices come and go.
// A null or all-zero GUID selects driver 0. It returns false when no driver matches or the switch
// fails.
bool AudioManager::SetActiveOutputDriver(const FMOD_GUID* guid)
{
    if (m_FMODSystem == nullptr)
        return false;
    static const FMOD_GUID kZero = {};
    if (guid == nullptr || std::memcmp(guid, &kZero, sizeof(kZero)) == 0)
    {
        m_ActiveOutputDriverGUID = kZero;
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    int count = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&count) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[64];
    FMOD_GUID currentGUID;
    // The wanted device is already in use: success without a switch, and from here no notice to
    // scripts.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &currentGUID) == FMOD_OK &&
        std::memcmp(&currentGUID, guid, sizeof(FMOD_GUID)) == 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        FMOD_GUID other;
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &other) != FMOD_OK || std::memcmp(&other, guid, sizeof(other)) != 0)
            continue;
        const FMOD_RESULT result = m_FMODSystem->setDriver(i);
        // When the matching device cannot be opened, the driver used before is set again and the
        // search ends. Other errors move on to the next entry with the same GUID.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
        if (result != FMOD_OK)
            continue;
        // Only marks the change. The handler is called later from
        // HandlePendingAudioConfigurationCallback, not from inside the driver switch.
        m_DeviceWasChanged = m_PendingConfigurationCallback = true;
        m_ActiveOutputDriverGUID = *guid;
        return true;
    }
    return false;
}

FMOD_RESULT AudioManager::systemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* data2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        int drivers = 0;
        const FMOD_RESULT result = reinterpret_cast<FMOD::System*>(system)->getNumDrivers(&drivers);
        if (result != FMOD_OK)
            return result;
        AudioManager* manager = GetAudioManagerPtr();
        if (drivers < 1 || manager == nullptr)
            return FMOD_OK;
        // The remembered GUID is looked up again in the new device list. If that works, scripts
        // are told of the change at the end of the manager's update.
        if (manager->SetActiveOutputDriver(&manager->m_ActiveOutputDriverGUID))
            manager->m_DeviceWasChanged = manager->m_PendingConfigurationCallback = true;
        else
        {
            AudioWarning(std::string("Default audio device was changed, but the audio system failed to initialize it (") +
                         FMOD_ErrorString(FMOD_OK) + "). Attempting to reset sound system.");
            // Only a request: a restart would close the very system whose callback is running.
            // Update carries it out after FMOD's own update has returned.
            manager->m_RequestReset = true;
        }
        return FMOD_OK;
    }
    // The memory notice around a sound's creation: its push is refused, its pop accepted.
    if (type == FMOD_SYSTEM_CALLBACKTYPE(7))
        return data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    return FMOD_OK;
}

// Gives 0 without a system, so callers that divide by the rate or convert with it test for a
// positive value first.
int AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    return rate;
}

// FMOD's clock in samples, running on through pauses. It comes as two 32-bit halves: a high half
// of 1 and a low half of 0 make 4294967296.
uint64_t AudioManager::GetRealDSPTime() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}

// The clock less the paused ticks, in seconds. With a rate of 48000, a clock of 480000 and 96000
// paused ticks, the answer is 384000 / 48000 = 8.
double AudioManager::GetDSPTime() const
{
    const int rate = GetOutputSampleRate();
    if (rate <= 0)
        return 0.0;
    // In a pause the clock recorded at its start is used, so the time stands still. IsPaused alone
    // is not enough, because the pause flag is set shortly before UpdatePauseState records that
    // clock.
    const uint64_t clock = IsPaused() && m_PauseClockRecorded ? m_PauseStartDSPClock : GetRealDSPTime();
    // Wrapping arithmetic: the ticks behind the clock may be "negative" after a restart.
    const int64_t ticks = int64_t(clock - m_PausedDSPTicks);
    return ticks > 0 ? double(ticks) / double(rate) : 0.0;
}

// The reverse of GetDSPTime: turns ticks of script time into a value of FMOD's clock. With 96000
// paused ticks, 48000 becomes 144000. After a restart the offset can be negative: with -480000,
// 528000 becomes 48000. Results saturate at 0 and UINT64_MAX instead of wrapping.
uint64_t AudioManager::KitClockOfDSPTicks(uint64_t ticks) const
{
    const int64_t behind = int64_t(m_PausedDSPTicks);
    if (behind >= 0)
        return ticks < UINT64_MAX - uint64_t(behind) ? ticks + uint64_t(behind) : UINT64_MAX;
    // The size of a negative offset is taken by adding 1 before negating, because negating the
    // smallest int64_t directly would overflow.
    const uint64_t ahead = uint64_t(-(behind + 1)) + 1;
    return ticks > ahead ? ticks - ahead : 0;
}

// Chooses the offset so that GetDSPTime goes on from the given time. With a new clock at 0, 10
// seconds at 48000 store 0 - 480000, which wraps; subtracting it again gives 480000 ticks, or 10
// seconds. The rate of the new system is used, so a changed sample rate does not shift the time.
void AudioManager::ContinueDSPTime(double seconds)
{
    const int rate = GetOutputSampleRate();
    const uint64_t now = GetRealDSPTime();
    // Rounded: the time came from whole ticks, and truncation could step it back by one.
    const double ticks = std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds * double(rate > 0 ? rate : 1) + 0.5) : 0.0;
    m_PausedDSPTicks = now - (ticks < 9.2e18 ? uint64_t(ticks) : uint64_t(9.2e18));
    // A pause in force goes on from the new clock.
    if (m_PauseClockRecorded)
        m_PauseStartDSPClock = now;
}

void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetRealDSPTime();
    if (IsPaused())
    {
        // Only the first call in a pause records the clock. If a second kind of pause sets in
        // before the first ends, the earlier start stays.
        if (!m_PauseClockRecorded)
        {
            m_PauseStartDSPClock = now;
            m_PauseClockRecorded = true;
        }
    }
    else if (m_PauseClockRecorded)
    {
        // The length of the pause joins the offset, so script time resumes where it stopped. A
        // pause from clock 100000 to 148000 adds 48000 ticks.
        m_PausedDSPTicks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
        m_PauseClockRecorded = false;
    }
    const std::vector<AudioSource*> sources(m_Sources);
    for (AudioSource* source : sources)
        source->UpdatePauseState();
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_ApplicationPause == pause)
        return;
    m_ApplicationPause = pause;
    UpdatePauseState();
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    if (std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end())
        m_Sources.push_back(source);
}

void AudioManager::RemoveAudioSource(AudioSource* source)
{
    m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), source), m_Sources.end());
    // The schedule holds bare pointers, so a source that leaves must go from there as well, or
    // ProcessScheduledSources would use it later.
    UnScheduleSource(source);
}

// A source has at most one entry, and scheduling it again replaces the old time. A positive time
// is an absolute DSP time, a negative one a delay from now, and 0 starts at the next update.
void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    UnScheduleSource(source);
    m_ScheduledSources.push_back(Scheduled{source, time});
}

void AudioManager::UnScheduleSource(AudioSource* source)
{
    m_ScheduledSources.erase(std::remove_if(m_ScheduledSources.begin(), m_ScheduledSources.end(),
                                            [source](const Scheduled& s) { return s.source == source; }),
                             m_ScheduledSources.end());
}

bool AudioManager::IsSourceScheduled(const AudioSource* source) const
{
    return std::any_of(m_ScheduledSources.begin(), m_ScheduledSources.end(), [source](const Scheduled& s) { return s.source == source; });
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void AudioManager::ProcessScheduledSources()
{
    const uint64_t now = GetRealDSPTime();
    const int rate = GetOutputSampleRate();
    // A source's start may schedule again (scripts run from the kit's callbacks): work on a copy.
    const std::vector<Scheduled> scheduled(m_ScheduledSources);
    // Cleared before the loop, so that entries added while sources start are kept for the next
    // frame.
    m_ScheduledSources.clear();
    for (const Scheduled& entry : scheduled)
    {
        AudioSource* source = entry.source;
        if (entry.time != 0.0 && rate > 0)
        {
            // At a rate of 48000 with no paused ticks, an entry of 2.0 starts at clock 96000. An
            // entry of -0.5 with the clock at 100000 starts at 124000; a delay counts from the
            // real clock and so needs no pause offset.
            const uint64_t start = entry.time > 0.0 ? KitClockOfDSPTicks(SecondsToDSPTicks(entry.time, rate))
                                                    : now + SecondsToDSPTicks(-entry.time, rate);
            source->SetScheduledStartClock(start);
        }
        // The source joins the list here, so the source loop that follows in Update already covers
        // it in the same frame.
        AddAudioSource(source);
        source->UpdateParameters();
        source->UpdatePauseState();
    }
}

namespace
{
const AudioFrameServices* s_FrameServices = nullptr;

// The fallback serves only when there is no function. A function that returns a negative, infinite
// or NaN step gives 0, which makes the mixers stand still for that frame.
float FiniteStep(float (*step)(), float otherwise)
{
    const float value = step != nullptr ? step() : otherwise;
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}
} // namespace

void SetAudioFrameServices(const AudioFrameServices* services)
{
    // Only the pointer is kept, so the structure must stay alive until another one, or null, is
    // set.
    s_FrameServices = services;
}

void AudioManager::StopSources()
{
    const std::vector<AudioSource*> sources(m_Sources);
    // Stopping one source may remove others from the list. Each pointer of the copy is therefore
    // looked up again before it is used; the lookup compares addresses and does not touch the
    // source.
    for (AudioSource* source : sources)
        if (std::find(m_Sources.begin(), m_Sources.end(), source) != m_Sources.end())
            source->Stop(true);
}

int AudioManager::GetPlayingSourceCount() const
{
    return int(std::count_if(m_Sources.begin(), m_Sources.end(), [](AudioSource* source) { return source->IsPlaying(); }));
}

float AudioManager::GetCPUUsage() const
{
    if (m_FMODSystem == nullptr)
        return 0.0f;
    float total = 0.0f;
    FMOD_ASSERT(m_FMODSystem->getCPUUsage(nullptr, nullptr, nullptr, nullptr, &total));
    return total;
}

int AudioManager::GetMemoryAllocated() const
{
    int current = 0;
    FMOD_ASSERT(FMOD_Memory_GetStats(&current, nullptr, false));
    return current;
}

// Looks for a rigid body on the object and then on each parent up to the root. Such a body moves
// in fixed steps, so a velocity measured per frame would jump between nothing and too much. A null
// object gives the dynamic mode.
int AudioManager::GetAutomaticUpdateMode(GameObject* go)
{
    const int kRigidbodyClassID = 54;
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    // Bounded: a hierarchy is never deeper than the objects there are, but a damaged one could loop.
    for (int depth = 0; transform != nullptr && depth < 100000; ++depth, transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        for (size_t i = 0; owner != nullptr && i < owner->GetComponentCount(); ++i)
            if (Ostra::Component* component = owner->GetComponentPtrAtIndex(i))
                if (component->GetClassID() == kRigidbodyClassID)
                    return kVelocityUpdateModeFixed;
    }
    return kVelocityUpdateModeDynamic;
}

// Sends sources back through their group setup after a mixer's groups have changed. A null mixer
// means all sources in the list; otherwise only those whose output group belongs to that mixer.
void AudioManager::RebindAudioSourcesToMixer(AudioMixer* mixer)
{
    const std::vector<AudioSource*> sources(m_Sources);
    for (AudioSource* source : sources)
    {
        if (mixer != nullptr)
        {
            Object* output = source->GetOutputAudioMixerGroup();
            // The output is held as a plain object, so its class is checked before the cast.
            if (output == nullptr || !output->IsDerivedFrom(AudioMixerGroup::GetClassIDStatic()) ||
                static_cast<AudioMixerGroup*>(output)->GetAudioMixer() != mixer)
                continue;
        }
        source->ConfigureFMODGroups();
    }
}

// Handles the mixers whose output group lies in the given mixer, since their groups hang below
// ones about to change. The given mixer itself is left out.
void AudioManager::CleanupDependentMixers(AudioMixer* mixer)
{
    if (mixer == nullptr)
        return;
    const std::vector<AudioMixer*> mixers(GetAllAudioMixers());
    for (AudioMixer* other : mixers)
    {
        AudioMixerGroup* output = other != mixer ? static_cast<AudioMixerGroup*>(other->GetOutputGroup()) : nullptr;
        AudioMixer* owner = output != nullptr ? output->GetAudioMixer() : nullptr;
        // Only the kit groups go: the player compiles no constant, so a dependent mixer keeps its
        // own and makes its groups again at its next update.
        if (owner != nullptr && owner->GetInstanceID() == mixer->GetInstanceID())
        {
            // The groups go first and the sources are bound again after that, so that none stays
            // attached to a group that has been freed.
            other->CleanupMemory();
            RebindAudioSourcesToMixer(other);
        }
    }
}

void AudioManager::OnEnterPlayModePreStart()
{
    const std::vector<AudioMixer*> mixers(GetAllAudioMixers());
    for (AudioMixer* mixer : mixers)
        mixer->OnEnterPlayModePreStart();
}

void AudioManager::OnExitPlayMode()
{
    const std::vector<AudioMixer*> mixers(GetAllAudioMixers());
    for (AudioMixer* mixer : mixers)
        mixer->OnExitPlayMode();
}

bool AudioManager::GroupGUIDHasDependentMixers(const OstraGUID& guid) const
{
    for (AudioMixer* mixer : GetAllAudioMixers())
        if (AudioMixerGroup* output = mixer->GetOutputGroup())
            if (output->GetGroupID() == guid)
                return true;
    return false;
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // The mixers' two update modes: the scripts' time step, and the one the time scale leaves alone.
    const float inverse = GetAudioInverseDeltaTime();
    // Turns the inverse step back into a step: 50 becomes 0.02 seconds. An inverse of 0 stays 0
    // and avoids the division.
    const float scripts = inverse > 0.0f ? 1.0f / inverse : 0.0f;
    const float deltaTime = FiniteStep(s_FrameServices != nullptr ? s_FrameServices->deltaTime : nullptr, scripts);
    const float unscaled = FiniteStep(s_FrameServices != nullptr ? s_FrameServices->unscaledDeltaTime : nullptr, deltaTime);
    UpdateAudioMixers(deltaTime, unscaled);
    ProcessScheduledSources();
    const std::vector<AudioListener*> listeners(m_Listeners);
    for (AudioListener* listener : listeners)
        listener->Update();
    const std::vector<AudioSource*> sources(m_Sources);
    // Scripts may run while a source updates and destroy another, so each pointer is checked
    // against the live list before use.
    for (AudioSource* source : sources)
        if (std::find(m_Sources.begin(), m_Sources.end(), source) != m_Sources.end())
            source->Update();
    // This loop walks the live list, not a copy, so a zone must not add or remove zones from its
    // Update.
    for (AudioReverbZone* zone : m_ReverbZones)
        zone->Update();
    // What effects read of the master clock: the rate, and whether the player is paused.
    g_AudioMasterDSPInternal.sampleRate.store(uint32_t(std::max(GetOutputSampleRate(), 0)), std::memory_order_relaxed);
    const bool playerPaused = s_FrameServices != nullptr && s_FrameServices->playerPaused != nullptr ? s_FrameServices->playerPaused()
                                                                                                      : m_ApplicationPause;
    g_AudioMasterDSPInternal.flags.fetch_or(1u, std::memory_order_relaxed);
    SetAudioMasterPaused(playerPaused);
    // Comes after all parameters are set, so this frame's changes reach the mix together. FMOD can
    // call back from here, systemCallback included, which is why the reset request is tested only
    // below.
    m_FMODSystem->update();
    // Sounds that finished opening start the channels waiting for them; unused ones go.
    if (m_SoundManager != nullptr)
        m_SoundManager->Update();
    if (m_RequestReset)
    {
        // Cleared before the restart, so that a request raised during it is kept for the next
        // frame.
        m_RequestReset = false;
        ShutdownReinitializeAndReload();
    }
    // Delivers device changes that needed no restart. A restart just above has already delivered
    // its own notice and cleared the flag.
    HandlePendingAudioConfigurationCallback();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    const std::vector<AudioListener*> listeners(m_Listeners);
    for (AudioListener* listener : listeners)
        listener->FixedUpdate();
    const std::vector<AudioSource*> sources(m_Sources);
    for (AudioSource* source : sources)
        if (std::find(m_Sources.begin(), m_Sources.end(), source) != m_Sources.end())
            source->FixedUpdate();
}

namespace
{
AudioInverseDeltaTimeFunction s_InverseDeltaTime = nullptr;
}

void SetAudioInverseDeltaTimeFunction(AudioInverseDeltaTimeFunction function)
{
    s_InverseDeltaTime = function;
}

// Gives 0 when no function is set or its value is unusable, such as the infinity from a time step
// of 0. Velocities computed with it then become 0 instead of spreading infinities into FMOD.
float GetAudioInverseDeltaTime()
{
    const float inverse = s_InverseDeltaTime != nullptr ? s_InverseDeltaTime() : 0.0f;
    return std::isfinite(inverse) && inverse > 0.0f ? inverse : 0.0f;
}

void RegisterClass_AudioManager()
{
    RegisterInitializeClassCallback(AudioManager::GetClassIDStatic(), &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
}

// Asks the manager context, not gAudioManager, and checks the class before casting. The result is
// null while no audio manager is registered there, so callers have to test it.
AudioManager* GetAudioManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kAudioManager);
    return manager != nullptr && manager->IsDerivedFrom(AudioManager::GetClassIDStatic()) ? static_cast<AudioManager*>(manager)
                                                                                          : nullptr;
}

// Three separate cases count as unavailable: no manager, audio disabled in the settings, and a
// manager whose FMOD system was not created or has been released.
bool AudioSystemUnavailable()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr;
}

// Makes no null test, so it is for code that runs only while the manager is registered; elsewhere
// GetAudioManagerPtr is the one to call.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}
