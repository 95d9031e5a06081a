#pragma once
// The audio module's interface: the core reaches audio only through the object the module
// installs with SetIAudio (GetIAudio is null while the module is absent).
// The awake mode is the object model's AwakeFromLoadMode (an int).

class AudioClip;
class AudioCustomFilter;
class DavaVurudirov;
class WWW;
namespace FMOD
{
class DSP;
}

class IAudio
{
public:
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    virtual void SuspendVideoTextures() = 0;
    virtual void ResumeVideoTextures() = 0;
    virtual AudioClip* CreateAudioClipFromWWW(WWW& download, bool stream, bool compressed, int soundType) = 0;
    virtual bool IsFormatSupportedByPlatform(const char* extension) = 0;
    virtual FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(DavaVurudirov* behaviour) = 0;
    virtual void DeleteAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void AudioManagerAwakeFromLoad(int mode) = 0;
    virtual bool SetActiveOutputDriver(void* guid) = 0;
    virtual void SetDefaultMicrophoneDriver(void* guid) = 0;
    virtual int GetNumDevices() = 0;
    virtual bool IsAudioDisabled() = 0;
};
