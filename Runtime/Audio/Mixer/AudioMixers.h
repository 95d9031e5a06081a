#pragma once
// The live mixers, which the audio manager updates every frame, and what sources and the manager
// ask of them.
#include <vector>

class AudioMixer;
class Object;
namespace FMOD
{
class ChannelGroup;
}

void AddAudioMixer(AudioMixer* mixer);
void RemoveAudioMixer(AudioMixer* mixer);
const std::vector<AudioMixer*>& GetAllAudioMixers();

// Once per frame, before scheduled sources start: every mixer by its update mode's time step.
void UpdateAudioMixers(float gameDeltaTime, float unscaledDeltaTime);
// Before the kit closes: every mixer's kit groups go (they come back at the next need).
void CleanupAudioMixerMemory();
// The kit group a source whose output is `group` (an AudioMixerGroup or anything else) plays into;
// null when it is no mixer group or its mixer has no runtime.
FMOD::ChannelGroup* GetAudioMixerGroupChannelGroup(Object* group);
// A source starting to play into `group` wakes its mixer (and the mixers downstream).
void ResumeAudioMixerOfGroup(Object* group);
