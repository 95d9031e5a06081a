#include "Runtime/Audio/Mixer/AudioMixers.h"

#include <algorithm>

#include "Runtime/Audio/Mixer/AudioMixer.h"

namespace
{
std::vector<AudioMixer*>& Mixers()
{
    static std::vector<AudioMixer*> mixers;
    return mixers;
}
} // namespace

void AddAudioMixer(AudioMixer* mixer)
{
    std::vector<AudioMixer*>& mixers = Mixers();
    if (std::find(mixers.begin(), mixers.end(), mixer) == mixers.end())
        mixers.push_back(mixer);
}

void RemoveAudioMixer(AudioMixer* mixer)
{
    std::vector<AudioMixer*>& mixers = Mixers();
    mixers.erase(std::remove(mixers.begin(), mixers.end(), mixer), mixers.end());
    // The list's storage comes from the engine's allocator: it goes with the last mixer, so that
    // nothing of it is left at the leak report.
    if (mixers.empty())
        std::vector<AudioMixer*>().swap(mixers);
}

const std::vector<AudioMixer*>& GetAllAudioMixers()
{
    return Mixers();
}

void UpdateAudioMixers(float gameDeltaTime, float unscaledDeltaTime)
{
    // A copy: an update may log, and a log handler may destroy a mixer.
    const std::vector<AudioMixer*> mixers(Mixers());
    for (AudioMixer* mixer : mixers)
        if (std::find(Mixers().begin(), Mixers().end(), mixer) != Mixers().end())
            mixer->Update(mixer->GetUpdateMode() == 0 ? gameDeltaTime : unscaledDeltaTime);
}

void CleanupAudioMixerMemory()
{
    for (AudioMixer* mixer : Mixers())
        mixer->CleanupMemory();
}

FMOD::ChannelGroup* GetAudioMixerGroupChannelGroup(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(AudioMixerGroup::GetClassIDStatic()))
        return nullptr;
    AudioMixerGroup* group = static_cast<AudioMixerGroup*>(object);
    AudioMixer* mixer = group->GetAudioMixer();
    return mixer != nullptr ? mixer->GetFMODChannelGroup(group->GetGroupID()) : nullptr;
}

void ResumeAudioMixerOfGroup(Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(AudioMixerGroup::GetClassIDStatic()))
        return;
    if (AudioMixer* mixer = static_cast<AudioMixerGroup*>(object)->GetAudioMixer())
        mixer->ResumeProcessing();
}
