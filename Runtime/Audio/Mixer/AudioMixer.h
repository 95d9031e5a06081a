#pragma once
// The mixer assets: the mixer (its settings and compiled constant), its groups and its snapshots.
// Groups and snapshots carry only their mixer and the GUID naming their entry in the constant.
#include <stdint.h>

#include <vector>

#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

namespace trelim
{
namespace memory
{
class ChainedAllocator;
}
} // namespace trelim
namespace audio
{
namespace mixer
{
struct AudioMixerMemory;
struct VUInfo;
} // namespace mixer
} // namespace audio
namespace FMOD
{
class ChannelGroup;
}

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject, 273, false, false)

public:
    AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);
    const OstraGUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const OstraGUID& guid) { m_GroupID = guid; }
    std::vector<PPtr<AudioMixerGroup> >& GetChildren() { return m_Children; }

    // Depth first from this group in child order: every group whose GUID equals an entry of
    // `guids`, once for each equal entry.
    void GetGroupInGUIDListRecursive(const std::vector<OstraGUID>& guids, std::vector<PPtr<AudioMixerGroup> >& groups);

private:
    void GetGroupInGUIDListRecursive(const std::vector<OstraGUID>& guids, std::vector<PPtr<AudioMixerGroup> >& groups, int depth);

    PPtr<AudioMixer> m_AudioMixer;
    OstraGUID m_GroupID;
    std::vector<PPtr<AudioMixerGroup> > m_Children;
};

class AudioMixerSnapshot : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject, 272, false, false)

public:
    AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixerSnapshot() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);
    const OstraGUID& GetSnapshotID() const { return m_SnapshotID; }
    void SetSnapshotID(const OstraGUID& guid) { m_SnapshotID = guid; }

private:
    PPtr<AudioMixer> m_AudioMixer;
    OstraGUID m_SnapshotID;
};

class AudioMixer : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixer, NamedObject, 240, false, false)

public:
    AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixer() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;

    // The constant when it was read whole and passed validation; null otherwise (the player
    // compiles none, so such a mixer stays uninitialised).
    const audio::mixer::AudioMixerConstant* GetMixerConstant() const;
    bool EnsureValidConstant();
    // The runtime on first need; false (after logging nothing) when audio is disabled or the
    // constant is missing.
    bool EnsureValidRuntime();
    audio::mixer::AudioMixerMemory* GetMemory() const { return m_Memory; }

    // The frame's update: transitions, overrides, volumes. Called by the audio manager.
    void Update(float deltaTime);
    // Play mode begins: the exposed values let go and the start snapshot applies; it ends: they let go.
    void OnEnterPlayModePreStart();
    void OnExitPlayMode();
    void CleanupMemory();
    void Cleanup();
    // True without audio or runtime, else whether the master's head unit is off.
    bool IsSuspended() const;
    // Wakes this mixer and every mixer it outputs into (a source starting to play calls it).
    void ResumeProcessing();
    // Levels and peaks of a group (see audio::mixer::GetGroupVUInfo); the speaker count, 0 for none.
    int GetGroupVUInfo(const OstraGUID& groupGUID, bool fader, audio::mixer::VUInfo* info);

    // The kit group of the mixer's group with that GUID (null when there is none).
    FMOD::ChannelGroup* GetFMODChannelGroup(const OstraGUID& groupGUID);
    // Routes the master into the manager's output group, or into `m_OutputGroup`'s channel group.
    void SetupGroups();
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    // Whether routing `mixer` into `group` would close a loop of mixers.
    static bool CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group);
    // Mutes each group as its own and its ancestors' mute and solo say.
    void UpdateMuteSolo();

    bool SetFloat(const char* name, float value);
    bool ClearFloat(const char* name);
    bool GetFloat(const char* name, float* value);
    void TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot, float time);
    void SetCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot);
    void SetWeightedMix(const std::vector<PPtr<AudioMixerSnapshot> >& snapshots, const float* weights, float time);
    int GetSnapshotIndex(AudioMixerSnapshot* snapshot);
    int GetInitialSnapshotIndex();
    PPtr<AudioMixerSnapshot> FindSnapshotFromName(const char* name);
    void FindGroupsWithPartialPath(const char* text, std::vector<PPtr<AudioMixerGroup> >& groups);
    core::string GetGroupNameFromGUID(const OstraGUID& guid);
    core::string GetGroupPathFromGUID(const OstraGUID& guid);

    PPtr<AudioMixerGroup> GetOutputGroup() const { return m_OutputGroup; }
    PPtr<AudioMixerGroup> GetMasterGroup() const { return m_MasterGroup; }
    void SetMasterGroup(PPtr<AudioMixerGroup> group) { m_MasterGroup = group; }
    std::vector<PPtr<AudioMixerSnapshot> >& GetSnapshots() { return m_Snapshots; }
    PPtr<AudioMixerSnapshot> GetStartSnapshot() const { return m_StartSnapshot; }
    void SetStartSnapshot(PPtr<AudioMixerSnapshot> snapshot) { m_StartSnapshot = snapshot; }
    float GetSuspendThreshold() const { return m_SuspendThreshold; }
    bool GetEnableSuspend() const { return m_EnableSuspend; }
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode) { m_UpdateMode = mode; }

    // For the test writer and the demo tool: the constant, built in the mixer's own allocator
    // (the runtime is rebuilt on next need).
    audio::mixer::AudioMixerConstant& EditMixerConstant();
    trelim::memory::ChainedAllocator& GetConstantAllocator();

private:
    void DestroyConstant();
    // The exposed parameter's index once the runtime is there; -1 after the call's message.
    int FindExposedIndex(const char* name);
    bool m_ConstantValid;

    PPtr<AudioMixerGroup> m_OutputGroup;
    PPtr<AudioMixerGroup> m_MasterGroup;
    std::vector<PPtr<AudioMixerSnapshot> > m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    float m_SuspendThreshold;
    bool m_EnableSuspend;
    int32_t m_UpdateMode;
    audio::mixer::AudioMixerConstant* m_MixerConstant;
    trelim::memory::ChainedAllocator* m_ConstantAllocator;
    audio::mixer::AudioMixerMemory* m_Memory;
};

void RegisterClass_AudioMixer();
void RegisterClass_AudioMixerSnapshot();
void RegisterClass_AudioMixerGroup();
