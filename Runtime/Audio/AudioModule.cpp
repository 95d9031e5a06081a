/*
 * Implements the IAudio interface with a thin object that passes calls on to the audio manager,
 * the video textures, clips and script filters. InstallAudioModule hands over a table of four
 * callbacks: class registration, script call export, initialisation and clean-up. Initialisation
 * makes the object and publishes it with SetIAudio; clean-up withdraws it and then deletes it. The
 * object holds no state and looks the manager up on each call that needs it, so such a call does
 * nothing or gives a fallback value while no manager exists.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/BaseVideoTexture.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Mixer/AudioMixerBindings.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/IAudio.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/AudioModuleRegistration.h"

namespace
{
// Forwards to the audio manager; the operations that tolerate its absence say so.
class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->SetListenerPause(pause);
    }
    void SetApplicationPause(bool pause) override
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->SetApplicationPause(pause);
    }
    void FixedUpdate() override
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->FixedUpdate();
    }
    void Update() override
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->Update();
    }
    void StopVideoTextures() override { BaseVideoTexture::StopVideoTextures(); }
    void UpdateVideoTextures() override { BaseVideoTexture::UpdateVideoTextures(); }
    void PauseVideoTextures() override { BaseVideoTexture::PauseVideoTextures(); }
    void SuspendVideoTextures() override { BaseVideoTexture::SuspendVideoTextures(); }
    void ResumeVideoTextures() override { BaseVideoTexture::ResumeVideoTextures(); }
    // Makes a clip that is fed by a download through a WWWAudio adapter. A null result means that
    // the object could not be made or that the stream did not open; in the second case both the
    // adapter and the clip have already been destroyed.
    AudioClip* CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int soundType) override
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
        if (clip == nullptr)
            return nullptr;
        // Marked before the stream is set up: without access rights the clip is made all the same,
        // but its samples are closed to reading.
        if (download.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
            clip->SetDataReadable(false);
        clip->Reset();
        download.SetAudioClip(clip);
        WWWAudio* adapter = OSTRA_NEW(WWWAudio, kMemAudio)(download);
        // After a successful call the adapter lives on, since the clip was initialised with it;
        // this method deletes it on the failure path alone. The sound type is cast unchecked, so
        // the caller must pass a valid FMOD_SOUND_TYPE number.
        if (!clip->InitStream(adapter, download.GetUrl(), stream, compressed, FMOD_SOUND_TYPE(soundType)))
        {
            // The adapter clears the download's clip and gives its reference back.
            OSTRA_DELETE(adapter, kMemAudio);
            // The clip goes after the adapter, whose deletion still has to detach this clip from
            // the download.
            DestroySingleObject(clip);
            return nullptr;
        }
        return clip;
    }
    bool IsFormatSupportedByPlatform(const char* extension) override
    {
        // A null extension answers false before the clip class is asked.
        return extension != nullptr && AudioClip::IsFormatSupportedByPlatform(extension);
    }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override
    {
        return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
    }
    AudioCustomFilter* CreateAudioCustomFilter(DavaVurudirov* behaviour) override
    {
        return OSTRA_NEW(AudioCustomFilter, kMemAudio)(behaviour);
    }
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override
    {
        if (filter != nullptr)
            OSTRA_DELETE(filter, kMemAudio);
    }
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override
    {
        return filter != nullptr ? filter->GetDSP() : nullptr;
    }
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override
    {
        if (dsp != nullptr)
            dsp->setBypass(bypass);
    }
    void AudioManagerAwakeFromLoad(int mode) override
    {
        if (AudioManager* m = GetAudioManagerPtr())
            m->AwakeFromLoad(mode);
    }
    bool SetActiveOutputDriver(void* guid) override
    {
        AudioManager* m = GetAudioManagerPtr();
        // The untyped pointer must refer to an FMOD_GUID. Without a manager the answer is false,
        // the same as for a refused driver.
        return m != nullptr && m->SetActiveOutputDriver(static_cast<FMOD_GUID*>(guid));
    }
    void SetDefaultMicrophoneDriver(void*) override {}
    int GetNumDevices() override
    {
        AudioManager* m = GetAudioManagerPtr();
        return m != nullptr ? m->GetNumDevices() : 0;
    }
    bool IsAudioDisabled() override
    {
        AudioManager* m = GetAudioManagerPtr();
        // A missing manager counts as disabled audio, so callers need no separate test for it.
        return m == nullptr || m->IsAudioDisabled();
    }
};

AudioModule* s_AudioModule = nullptr;

void ExportAllAudioInternalCalls()
{
    ExportAudioBindings();
    ExportAudioMixerBindings();
    ExportAudioMixerSnapshotBindings();
    ExportAudioMixerGroupBindings();
}
} // namespace

void RegisterAudioClasses()
{
    RegisterClass_AudioManager();
    RegisterClass_AudioListener();
    RegisterClass_AudioSource();
    RegisterClass_AudioClip();
    RegisterClass_AudioBehaviour();
    RegisterClass_SampleClip();
    RegisterClass_AudioFilter();
    RegisterClass_AudioReverbFilter();
    RegisterClass_AudioHighPassFilter();
    RegisterClass_AudioChorusFilter();
    RegisterClass_AudioEchoFilter();
    RegisterClass_AudioLowPassFilter();
    RegisterClass_AudioDistortionFilter();
    RegisterClass_AudioReverbZone();
    RegisterClass_AudioMixer();
    RegisterClass_AudioMixerSnapshot();
    RegisterClass_AudioMixerGroup();
    // Last: the video textures' base (the system has no decoder of its own).
    RegisterClass_BaseVideoTexture();
}

void InitializeAudioModule()
{
    // A repeated call keeps the object already published, so pointers handed out earlier stay
    // valid.
    if (s_AudioModule != nullptr)
        return;
    s_AudioModule = OSTRA_NEW(AudioModule, kMemAudio)();
    SetIAudio(s_AudioModule);
}

void CleanupAudioModule()
{
    // Withdrawn before the deletion, so that the published pointer does not refer to a deleted
    // object. Clearing s_AudioModule afterwards lets a later initialisation make a new one.
    SetIAudio(nullptr);
    if (s_AudioModule != nullptr)
        OSTRA_DELETE(s_AudioModule, kMemAudio);
    s_AudioModule = nullptr;
}

void InstallAudioModule()
{
    // Static, because the address is passed on and the table has to outlive this call.
    static const AudioModuleCallbacks callbacks = {&RegisterAudioClasses, &ExportAllAudioInternalCalls, &InitializeAudioModule,
                                                   &CleanupAudioModule};
    SetAudioModuleCallbacks(&callbacks);
}
