// The script calls of the mixer assets: "OstraEngine.Audio.AudioMixer", "OstraEngine.Audio.AudioMixerSnapshot"
// and "OstraEngine.Audio.AudioMixerGroup".
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Mixer/AudioMixerBindings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingAPI.h"

namespace
{
// In the handlers below, self is taken through GetReference as a required object, while a snapshot
// or group argument goes through GetPtr and is tested for null before use.
typedef ReadOnlyScriptingObjectOfType<AudioMixer> MixerArg;
typedef ReadOnlyScriptingObjectOfType<AudioMixerSnapshot> SnapshotArg;
typedef ReadOnlyScriptingObjectOfType<AudioMixerGroup> GroupArg;

// An audio source holds its output as a PPtr<Object>, so the type is not known at compile time.
// The class test must come before the static_cast; a reference to nothing, or to an object of
// another class, gives null instead of a wrongly typed pointer.
AudioMixerGroup* GetAudioMixerGroupOrNull(PPtr<Object> reference)
{
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(AudioMixerGroup::GetClassIDStatic()) ? static_cast<AudioMixerGroup*>(object) : nullptr;
}

MonoObject* AudioMixer_Get_Custom_PropOutputAudioMixerGroup(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor((AudioMixerGroup*)MixerArg(self).GetReference().GetOutputGroup());
}

// The group is handed on by instance ID, not by pointer. A null group is valid and becomes ID 0,
// the empty reference, which clears the mixer's output.
void AudioMixer_Set_Custom_PropOutputAudioMixerGroup(MonoObject* self, MonoObject* group)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    AudioMixerGroup* target = GroupArg(group).GetPtr();
    mixer.SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(target != nullptr ? target->GetInstanceID() : 0));
}

// The matches go into a native vector first, because the script array needs its length when it is
// created. Element i of the array is match i, and no match asks for an array of length 0.
MonoArray* AudioMixer_CUSTOM_FindMatchingGroups(MonoObject* self, MonoString* subPath)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    std::vector<PPtr<AudioMixerGroup> > groups;
    mixer.FindGroupsWithPartialPath(MonoStringToCpp(subPath).c_str(), groups);
    // The element class is the group's script class, so the script receives a typed array; the
    // element size is that of a reference, not of a group.
    MonoArray* array =
        scripting_array_new(GetMonoManager().ClassIDToScriptingClass(AudioMixerGroup::GetClassIDStatic()), sizeof(MonoObject*), groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, Scripting::ScriptingWrapperFor((AudioMixerGroup*)groups[i]));
    return array;
}

MonoObject* AudioMixer_CUSTOM_FindSnapshot(MonoObject* self, MonoString* name)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    return Scripting::ScriptingWrapperFor((AudioMixerSnapshot*)mixer.FindSnapshotFromName(MonoStringToCpp(name).c_str()));
}

// Blends several snapshots, with weights[i] belonging to snapshots[i]. The arguments are
// collected, then checked, and only then passed on, so a bad argument raises an exception and
// leaves the running mix as it was.
void AudioMixer_CUSTOM_TransitionToSnapshots(MonoObject* self, MonoArray* snapshots, MonoArray* weights, float timeToReach)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    std::vector<PPtr<AudioMixerSnapshot> > references;
    const size_t count = scripting_array_length_safe(snapshots);
    // A null element is kept as an empty reference here, so positions still match the weights; the
    // loop below rejects it.
    for (size_t i = 0; i < count; ++i)
        references.push_back(PPtr<AudioMixerSnapshot>(SnapshotArg(Scripting::GetScriptingArrayObjectElementNoRefImpl(snapshots, i)).GetPtr()));
    // Every argument is checked before the mixer is touched.
    for (const PPtr<AudioMixerSnapshot>& reference : references)
    {
        AudioMixerSnapshot* snapshot = reference;
        // This test has to precede the owner test, which dereferences the snapshot. No return
        // follows the raise, so the code relies on it not coming back.
        if (snapshot == nullptr)
            Scripting::RaiseArgumentException("null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer '%s'", mixer.GetName());
        // Ownership is compared by address: a snapshot of a different mixer is refused even if its
        // name matches one of this mixer's.
        if (snapshot->GetAudioMixer() != &mixer)
            Scripting::RaiseArgumentException("Snapshot '%s' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer '%s'",
                                              snapshot->GetName(), mixer.GetName());
    }
    // Three snapshots with two weights stop here; otherwise the mixer would be given a pointer to
    // fewer floats than it has snapshots.
    if (scripting_array_length_safe(weights) != references.size())
        Scripting::RaiseArgumentException("Number of items in name and weight lists don't match!");
    // With no snapshots the weights array has no element 0 to point at, so null is passed with the
    // empty list. Otherwise the pointer leads straight into the script array's floats.
    const float* values = references.empty() ? nullptr : (const float*)scripting_array_element_ptr(weights, 0, sizeof(float));
    mixer.SetWeightedMix(references, values, timeToReach);
}

int AudioMixer_Get_Custom_PropUpdateMode(MonoObject* self)
{
    return MixerArg(self).GetReference().GetUpdateMode();
}

// The mode crosses as a plain int and is not range-checked here.
void AudioMixer_Set_Custom_PropUpdateMode(MonoObject* self, int mode)
{
    MixerArg(self).GetReference().SetUpdateMode(mode);
}

// The bool is turned into an explicit 1 or 0 for the script side; the script learns of a failed
// set from this result, as no exception is raised here.
MonoBoolean AudioMixer_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    return mixer.SetFloat(MonoStringToCpp(name).c_str(), value) ? 1 : 0;
}

MonoBoolean AudioMixer_CUSTOM_ClearFloat(MonoObject* self, MonoString* name)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    return mixer.ClearFloat(MonoStringToCpp(name).c_str()) ? 1 : 0;
}

// The mixer receives the address of the script's float and fills it itself. This function does not
// write to it, so the result must be looked at before the value is used.
MonoBoolean AudioMixer_CUSTOM_GetFloat(MonoObject* self, MonoString* name, float* value)
{
    AudioMixer& mixer = MixerArg(self).GetReference();
    return mixer.GetFloat(MonoStringToCpp(name).c_str(), value) ? 1 : 0;
}

MonoObject* AudioMixerSnapshot_Get_Custom_PropAudioMixer(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(SnapshotArg(self).GetReference().GetAudioMixer());
}

// The snapshot is sent to its own mixer, so the owner check made in
// AudioMixer_CUSTOM_TransitionToSnapshots is not needed here.
void AudioMixerSnapshot_CUSTOM_TransitionTo(MonoObject* self, float timeToReach)
{
    AudioMixerSnapshot& snapshot = SnapshotArg(self).GetReference();
    // A snapshot whose mixer is gone has nothing to move.
    if (AudioMixer* mixer = snapshot.GetAudioMixer())
        mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(&snapshot), timeToReach);
}

MonoObject* AudioMixerGroup_Get_Custom_PropAudioMixer(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(GroupArg(self).GetReference().GetAudioMixer());
}

// The source's mixer group, beside the source's own calls.
MonoObject* AudioSource_Get_Custom_PropOutputAudioMixerGroup(MonoObject* self)
{
    AudioSource& source = ReadOnlyScriptingObjectOfType<AudioSource>(self).GetReference();
    // The stored reference is untyped, so it passes through the class test before it is wrapped as
    // a group.
    return Scripting::ScriptingWrapperFor(GetAudioMixerGroupOrNull(source.GetOutputAudioMixerGroup()));
}

void AudioSource_Set_Custom_PropOutputAudioMixerGroup(MonoObject* self, MonoObject* group)
{
    AudioSource& source = ReadOnlyScriptingObjectOfType<AudioSource>(self).GetReference();
    AudioMixerGroup* target = GroupArg(group).GetPtr();
    // Stored as PPtr<Object>, which is why the getter has to test the class again. A null group
    // becomes ID 0 and disconnects the source from any group.
    source.SetOutputAudioMixerGroup(PPtr<Object>(target != nullptr ? target->GetInstanceID() : 0));
}

// Names and handlers are parallel tables: entry i here belongs to entry i of the function table,
// and a null ends both. Add, remove or reorder entries in both together.
const char* const s_AudioSourceMixerBindingNames[] = {
    "OstraEngine.AudioSource::get_outputAudioMixerGroup",
    "OstraEngine.AudioSource::set_outputAudioMixerGroup",
    nullptr,
};
const void* const s_AudioSourceMixerBindingFunctions[] = {
    (const void*)&AudioSource_Get_Custom_PropOutputAudioMixerGroup,
    (const void*)&AudioSource_Set_Custom_PropOutputAudioMixerGroup,
    nullptr,
};

const char* const s_AudioMixerBindingNames[] = {
    "OstraEngine.Audio.AudioMixer::get_outputAudioMixerGroup",
    "OstraEngine.Audio.AudioMixer::set_outputAudioMixerGroup",
    "OstraEngine.Audio.AudioMixer::FindMatchingGroups",
    "OstraEngine.Audio.AudioMixer::FindSnapshot",
    "OstraEngine.Audio.AudioMixer::TransitionToSnapshots",
    "OstraEngine.Audio.AudioMixer::get_updateMode",
    "OstraEngine.Audio.AudioMixer::set_updateMode",
    "OstraEngine.Audio.AudioMixer::SetFloat",
    "OstraEngine.Audio.AudioMixer::ClearFloat",
    "OstraEngine.Audio.AudioMixer::GetFloat",
    nullptr,
};
// The cast to const void* drops each handler's signature, so the compiler cannot notice a handler
// whose parameters differ from its script declaration, or one that stands in another's place.
const void* const s_AudioMixerBindingFunctions[] = {
    (const void*)&AudioMixer_Get_Custom_PropOutputAudioMixerGroup,
    (const void*)&AudioMixer_Set_Custom_PropOutputAudioMixerGroup,
    (const void*)&AudioMixer_CUSTOM_FindMatchingGroups,
    (const void*)&AudioMixer_CUSTOM_FindSnapshot,
    (const void*)&AudioMixer_CUSTOM_TransitionToSnapshots,
    (const void*)&AudioMixer_Get_Custom_PropUpdateMode,
    (const void*)&AudioMixer_Set_Custom_PropUpdateMode,
    (const void*)&AudioMixer_CUSTOM_SetFloat,
    (const void*)&AudioMixer_CUSTOM_ClearFloat,
    (const void*)&AudioMixer_CUSTOM_GetFloat,
    nullptr,
};
// Both tables hold pointers, so equal sizes mean equal counts: ten entries and the closing null on
// each side. A forgotten entry stops the build, but two swapped ones do not.
static_assert(sizeof(s_AudioMixerBindingNames) == sizeof(s_AudioMixerBindingFunctions), "one handler per name");

const char* const s_AudioMixerSnapshotBindingNames[] = {
    "OstraEngine.Audio.AudioMixerSnapshot::get_audioMixer",
    "OstraEngine.Audio.AudioMixerSnapshot::TransitionTo",
    nullptr,
};
const void* const s_AudioMixerSnapshotBindingFunctions[] = {
    (const void*)&AudioMixerSnapshot_Get_Custom_PropAudioMixer,
    (const void*)&AudioMixerSnapshot_CUSTOM_TransitionTo,
    nullptr,
};
static_assert(sizeof(s_AudioMixerSnapshotBindingNames) == sizeof(s_AudioMixerSnapshotBindingFunctions), "one handler per name");

const char* const s_AudioMixerGroupBindingNames[] = {
    "OstraEngine.Audio.AudioMixerGroup::get_audioMixer",
    nullptr,
};
const void* const s_AudioMixerGroupBindingFunctions[] = {
    (const void*)&AudioMixerGroup_Get_Custom_PropAudioMixer,
    nullptr,
};
} // namespace

// Also registers the audio source's group property, whose handlers live here beside the mixer's.
void ExportAudioMixerBindings()
{
    RegisterBindingTable(s_AudioSourceMixerBindingNames, s_AudioSourceMixerBindingFunctions);
    RegisterBindingTable(s_AudioMixerBindingNames, s_AudioMixerBindingFunctions);
}

void ExportAudioMixerSnapshotBindings()
{
    RegisterBindingTable(s_AudioMixerSnapshotBindingNames, s_AudioMixerSnapshotBindingFunctions);
}

void ExportAudioMixerGroupBindings()
{
    RegisterBindingTable(s_AudioMixerGroupBindingNames, s_AudioMixerGroupBindingFunctions);
}
