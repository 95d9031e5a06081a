/*
 * Turns a serialized mixer constant into a running FMOD channel-group graph and steers it by
 * snapshots, exposed values, mute/solo and routing. Data passes through three stages: Transfer
 * reads the constant, EnsureValidConstant checks it once, and EnsureValidRuntime builds the
 * runtime from it on first need. Most calls on the mixer first test that audio is enabled, then
 * ask for the runtime, so a mixer costs nothing until used. Groups and snapshots are light assets
 * matched to constant entries by GUID or by name. The runtime must be torn down before the
 * constant it was built from is replaced or freed.
 */
#include "Runtime/Audio/Mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/Mixer/AudioMixers.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)

namespace
{
// Objects made at run time (instantiated or created from code) get GUIDs of their own.
const AwakeFromLoadMode kMadeAtRunTime = 4;


// One code path serves both directions: the record is filled from the GUID before the transfer and
// copied back after it. A write therefore gives the GUID its own value back, while a read replaces
// it.
template<class TransferFunction>
void TransferGUID(TransferFunction& transfer, OstraGUID& guid, const char* name)
{
    audio::mixer::GUIDRecord record;
    record.Set(guid);
    transfer.Transfer(record, name);
    guid = record.Get();
}

// A true result also guarantees that the manager and its FMOD system are non-null, which
// EnsureValidRuntime relies on when it passes the system on without another check.
bool AudioEnabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() && manager->GetFMODSystem() != nullptr;
}

// Callers reach this only after AudioEnabled has passed, so disabled audio stays silent in the log
// and the message points to a runtime that could not be built.
void LogNotInitialized()
{
    AudioError("Mixer is not initialized");
}

// How many mixers a chain of outputs can pass through before it must have looped.
size_t MixerCountBound()
{
    return GetAllAudioMixers().size() + 1;
}
} // namespace

// ---- AudioMixerGroup ----

AudioMixerGroup::AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
AudioMixerGroup::~AudioMixerGroup() {}

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    TransferGUID(transfer, m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

// The mode is tested as a bit, so other flags may be set alongside it. A copied group gets a new
// GUID here and no longer shares the one transferred from its source; groups loaded normally keep
// the stored GUID that ties them to the constant.
void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kMadeAtRunTime) != 0)
        m_GroupID.Init();
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return m_AudioMixer;
}

void AudioMixerGroup::SetAudioMixer(AudioMixer* mixer)
{
    m_AudioMixer = mixer;
}

void AudioMixerGroup::GetGroupInGUIDListRecursive(const std::vector<OstraGUID>& guids, std::vector<PPtr<AudioMixerGroup> >& groups)
{
    GetGroupInGUIDListRecursive(guids, groups, 0);
}

void AudioMixerGroup::GetGroupInGUIDListRecursive(const std::vector<OstraGUID>& guids, std::vector<PPtr<AudioMixerGroup> >& groups,
                                                  int depth)
{
    // Stored children may name an ancestor: a tree deeper than any mixer's is a loop.
    const int kDeepestTree = 256;
    // Depths 0 to 256 are visited; at 257 the walk returns before it adds anything.
    if (depth > kDeepestTree)
        return;
    for (const OstraGUID& guid : guids)
        if (guid == m_GroupID)
            groups.push_back(PPtr<AudioMixerGroup>(this));
    for (const PPtr<AudioMixerGroup>& child : m_Children)
        if (AudioMixerGroup* group = child)
            group->GetGroupInGUIDListRecursive(guids, groups, depth + 1);
}

// ---- AudioMixerSnapshot ----

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
AudioMixerSnapshot::~AudioMixerSnapshot() {}

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    TransferGUID(transfer, m_SnapshotID, "m_SnapshotID");
}

void AudioMixerSnapshot::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kMadeAtRunTime) != 0)
        m_SnapshotID.Init();
}

AudioMixer* AudioMixerSnapshot::GetAudioMixer() const
{
    return m_AudioMixer;
}

void AudioMixerSnapshot::SetAudioMixer(AudioMixer* mixer)
{
    m_AudioMixer = mixer;
}

// ---- AudioMixer ----

AudioMixer::AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ConstantValid(false), m_SuspendThreshold(-80.0f), m_EnableSuspend(true), m_UpdateMode(0),
      m_MixerConstant(nullptr), m_ConstantAllocator(nullptr), m_Memory(nullptr)
{
}

AudioMixer::~AudioMixer()
{
    CleanupMemory();
    RemoveAudioMixer(this);
    DestroyConstant();
}

// Frees the whole constant at once and leaves null pointers, so a second call is harmless. Any
// reference obtained from EditMixerConstant dangles afterwards. It does not touch the runtime, so
// callers that may have one run CleanupMemory first.
void AudioMixer::DestroyConstant()
{
    // The constant's records all live in its own allocator's blocks.
    if (m_ConstantAllocator != nullptr)
        OSTRA_DELETE(m_ConstantAllocator, kMemAudio);
    m_ConstantAllocator = nullptr;
    m_MixerConstant = nullptr;
    m_ConstantValid = false;
}

trelim::memory::ChainedAllocator& AudioMixer::GetConstantAllocator()
{
    if (m_ConstantAllocator == nullptr)
        m_ConstantAllocator = OSTRA_NEW(trelim::memory::ChainedAllocator, kMemAudio)(trelim::memory::kConstantBlockSize);
    return *m_ConstantAllocator;
}

// The runtime goes first because it was built from the constant the caller is about to change. An
// existing constant is returned for further editing rather than replaced; only a missing one is
// constructed. The reference holds until the next read, a failed validation or cleanup.
audio::mixer::AudioMixerConstant& AudioMixer::EditMixerConstant()
{
    CleanupMemory();
    if (m_MixerConstant == nullptr)
        m_MixerConstant = trelim::memory::Construct<audio::mixer::AudioMixerConstant>(GetConstantAllocator());
    // Checked again at the next need.
    m_ConstantValid = false;
    return *m_MixerConstant;
}

// The order of the fields and the Align calls define the stored layout, so neither can change
// without breaking existing data.
template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    if (transfer.IsReading())
    {
        // A fresh constant each read, in a fresh allocator: nothing of an earlier one survives.
        CleanupMemory();
        DestroyConstant();
        EditMixerConstant();
    }
    else if (transfer.IsWriting() && m_MixerConstant == nullptr && !EnsureValidConstant())
    {
        // EnsureValidConstant cannot create a missing constant, so a write without one gets here.
        // The message does not stop the transfer.
        AudioError(std::string("Unable to generate valid runtime data for serialization of AudioMixer: ") + GetName() + ".",
                   GetInstanceID());
    }
    if (m_MixerConstant == nullptr)
    {
        // A default constant stands in so that the field is still transferred and the layout stays
        // the same. Reads never take this branch, since EditMixerConstant has just made a
        // constant.
        audio::mixer::AudioMixerConstant empty;
        transfer.Transfer(empty, "m_MixerConstant");
    }
    else
    {
        // The user data slot carries the allocator while the constant is transferred, so that its
        // nested records can be placed in the same blocks and freed with it. The caller's own
        // value is put back afterwards.
        void* callerData = transfer.GetUserData();
        SetTransferUserData(transfer, static_cast<trelim::memory::Allocator*>(m_ConstantAllocator));
        transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        SetTransferUserData(transfer, callerData);
    }
    transfer.Align();
}

// Only lists the mixer; building the runtime waits for the first call that needs it. The list size
// also feeds MixerCountBound, which limits the walks along output chains.
void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AddAudioMixer(this);
}

// A start snapshot that is unset or no longer resolves falls back to the first in the list. With
// an empty list it stays null, and GetSnapshotIndex then handles the null.
void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    if ((AudioMixerSnapshot*)m_StartSnapshot == nullptr && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots[0];
}

// Restores only the two suspend settings; routing, snapshots, update mode and constant are left
// alone.
void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

// Runtime before constant, and the manager last, when this mixer's own pointers are already null.
// The destructor repeats the first two steps, which do nothing the second time.
void AudioMixer::Cleanup()
{
    CleanupMemory();
    DestroyConstant();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->CleanupDependentMixers(this);
}

void AudioMixer::MainThreadCleanup()
{
    Cleanup();
    RemoveAudioMixer(this);
    Super::MainThreadCleanup();
}

// Does not validate by itself: it returns null for a constant that has been read but not yet
// passed through EnsureValidConstant.
const audio::mixer::AudioMixerConstant* AudioMixer::GetMixerConstant() const
{
    return m_ConstantValid ? m_MixerConstant : nullptr;
}

bool AudioMixer::EnsureValidConstant()
{
    if (m_ConstantValid)
        return true;
    // The player compiles no constant: one that was never read, or read damaged, stays missing.
    if (m_MixerConstant == nullptr)
        return false;
    const core::string problem = audio::mixer::ValidateAudioMixerConstant(*m_MixerConstant);
    if (!problem.empty())
    {
        AudioError(std::string("Invalid mixer data in AudioMixer ") + GetName() + ": " + problem.c_str(), GetInstanceID());
        // Dropping the bad constant makes later calls stop at the null test above, so the error is
        // logged once per read and not on every update.
        DestroyConstant();
        return false;
    }
    m_ConstantValid = true;
    return true;
}

// Safe to call repeatedly, as an existing runtime returns at once. That early return also ends the
// recursion: UpdateMuteSolo below calls SetupGroups, which comes back here, so m_Memory has to be
// assigned before it runs.
bool AudioMixer::EnsureValidRuntime()
{
    if (!AudioEnabled())
        return false;
    if (m_Memory != nullptr)
        return true;
    if (!EnsureValidConstant())
        return false;
    m_Memory = audio::mixer::CreateAudioMixerMemory(*m_MixerConstant, GetAudioManager().GetFMODSystem(), GetInitialSnapshotIndex(),
                                                    m_EnableSuspend);
    if (m_Memory == nullptr)
        return false;
    UpdateMuteSolo();
    return true;
}

// Old exposed values are cleared only if a runtime exists. SetCurrentSnapshot then builds one if
// needed and jumps to the start snapshot with a transition time of zero.
void AudioMixer::OnEnterPlayModePreStart()
{
    if (m_Memory != nullptr)
        audio::mixer::ClearExposedParameterValues(*m_Memory);
    SetCurrentSnapshot(m_StartSnapshot);
}

void AudioMixer::OnExitPlayMode()
{
    if (m_Memory != nullptr)
        audio::mixer::ClearExposedParameterValues(*m_Memory);
}

void AudioMixer::CleanupMemory()
{
    if (m_Memory == nullptr)
        return;
    audio::mixer::DestroyAudioMixerMemory(m_Memory);
    m_Memory = nullptr;
}

void AudioMixer::Update(float deltaTime)
{
    if (!AudioEnabled())
        return;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return;
    }
    // Converts the threshold from decibels to a power ratio: the default -80 gives 10^(0.1 * -80)
    // = 10^-8. With suspending turned off the threshold is 0.
    const float threshold = m_EnableSuspend ? audio::mixer::FastPow(10.0f, 0.1f * m_SuspendThreshold) : 0.0f;
    // A negative, infinite or NaN time step counts as 0, so it cannot run transitions backwards or
    // spread into the volumes.
    audio::mixer::UpdateAudioMixerMemory(*m_MixerConstant, *m_Memory, std::isfinite(deltaTime) && deltaTime > 0.0f ? deltaTime : 0.0f,
                                         threshold);
}

bool AudioMixer::IsSuspended() const
{
    if (!AudioEnabled() || m_Memory == nullptr)
        return true;
    return audio::mixer::IsSuspended(*m_Memory);
}

// Follows the output groups from mixer to mixer, building runtimes as it goes. If one mixer cannot
// be initialized the walk stops there, and those already passed stay awake.
void AudioMixer::ResumeProcessing()
{
    // Every mixer downstream wakes too; the walk is bounded as the routing check's is.
    AudioMixer* mixer = this;
    for (size_t steps = 0, bound = MixerCountBound(); mixer != nullptr && steps <= bound; ++steps)
    {
        if (!AudioEnabled())
            return;
        if (!mixer->EnsureValidRuntime())
        {
            LogNotInitialized();
            return;
        }
        audio::mixer::SetSuspended(*mixer->m_Memory, false);
        AudioMixerGroup* output = mixer->m_OutputGroup;
        AudioMixer* next = output != nullptr ? output->GetAudioMixer() : nullptr;
        // A mixer that outputs into one of its own groups ends the walk here instead of using up
        // the bound.
        mixer = next != mixer ? next : nullptr;
    }
}

int AudioMixer::GetGroupVUInfo(const OstraGUID& groupGUID, bool fader, audio::mixer::VUInfo* info)
{
    if (!AudioEnabled())
        return 0;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return 0;
    }
    return audio::mixer::GetGroupVUInfo(*m_MixerConstant, *m_Memory, groupGUID, fader, info, GetAudioManager().GetSpeakerCount());
}

FMOD::ChannelGroup* AudioMixer::GetFMODChannelGroup(const OstraGUID& groupGUID)
{
    if (!AudioEnabled())
        return nullptr;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return nullptr;
    }
    return audio::mixer::FindChannelGroup(*m_MixerConstant, *m_Memory, groupGUID);
}

// The default target is the manager's effects group. With an output group set, the other mixer is
// asked for its channel group, which may build that mixer's runtime on the spot. If nothing is
// found, the mixer stays audible through the default target and an error is logged.
void AudioMixer::SetupGroups()
{
    if (!AudioEnabled())
        return;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return;
    }
    FMOD::ChannelGroup* target = GetAudioManager().GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* output = m_OutputGroup)
    {
        AudioMixer* mixer = output->GetAudioMixer();
        FMOD::ChannelGroup* found = mixer != nullptr && mixer != this ? mixer->GetFMODChannelGroup(output->GetGroupID()) : nullptr;
        if (found != nullptr)
            target = found;
        else
            AudioError(std::string("Invalid AudioMixerGroup output for mixer: ") + GetName() + ", routing directly to device output.");
    }
    audio::mixer::AssignOutputGroup(*m_Memory, target);
    // Sources playing into this mixer's groups follow its current kit groups.
    GetAudioManager().RebindAudioSourcesToMixer(this);
}

// Walks from the group's owner along each owner's output until it meets the mixer or the chain
// ends. Example: A is to output into a group of B, and B already outputs into a group of A. The
// first owner is B, the second is A, so the result is true. A group of A itself is caught at the
// first step.
bool AudioMixer::CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group)
{
    // Bounded by the number of mixers: a loop that does not pass through `mixer` still ends.
    const size_t bound = MixerCountBound();
    for (size_t steps = 0; mixer != nullptr && group != nullptr && steps <= bound; ++steps)
    {
        AudioMixer* owner = group->GetAudioMixer();
        if (owner == mixer)
            return true;
        if (owner == nullptr)
            return false;
        group = owner->GetOutputGroup();
    }
    return false;
}

// The loop test comes before the assignment, so a rejected group leaves the old routing in place.
// A null group passes the test and routes the mixer back to the manager's group. While audio is
// disabled the stored output does not change.
void AudioMixer::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group)
{
    if (!AudioEnabled() || group == m_OutputGroup)
        return;
    if (CheckForCyclicReferences(this, group))
    {
        AudioError(std::string("Cannot set Output Mixer for AudioMixer: ") + GetName() + ", creates curcular routing.");
        return;
    }
    m_OutputGroup = group;
    SetupGroups();
}

// Returns quietly without a runtime, since EnsureValidRuntime calls it again once one is built.
// Mute states are indexed by the group's position in the constant. Routing is then redone for the
// mixer downstream first and for this one last.
void AudioMixer::UpdateMuteSolo()
{
    if (m_Memory == nullptr || !m_ConstantValid)
        return;
    std::vector<uint8_t> muted;
    audio::mixer::ComputeMuteSolo(*m_MixerConstant, muted);
    for (uint32_t g = 0; g < muted.size(); ++g)
        audio::mixer::SetResultingMuteState(*m_Memory, g, muted[g] != 0);
    if (AudioMixerGroup* output = m_OutputGroup)
        if (AudioMixer* mixer = output->GetAudioMixer())
            if (mixer != this)
                mixer->SetupGroups();
    SetupGroups();
}

// An index of 0 or more also means that the constant and runtime exist, so SetFloat, ClearFloat
// and GetFloat use both without further checks.
int AudioMixer::FindExposedIndex(const char* name)
{
    if (!AudioEnabled())
        return -1;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return -1;
    }
    const int index = audio::mixer::GetExposedPropertyIndex(*m_MixerConstant, name);
    // A null name is replaced in the message because appending a null pointer to a std::string is
    // undefined.
    if (index < 0)
        AudioWarning(std::string("Exposed name does not exist: ") + (name != nullptr ? name : ""), GetInstanceID());
    return index;
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    const int index = FindExposedIndex(name);
    if (index < 0)
        return false;
    audio::mixer::SetExposedProperty(*m_Memory, (uint32_t)index, value);
    return true;
}

bool AudioMixer::ClearFloat(const char* name)
{
    const int index = FindExposedIndex(name);
    if (index < 0)
        return false;
    audio::mixer::ClearExposedProperty(*m_Memory, (uint32_t)index);
    return true;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    if (value == nullptr)
        return false;
    const int index = FindExposedIndex(name);
    if (index < 0)
        return false;
    const float current = audio::mixer::GetExposedPropertyValue(*m_MixerConstant, *m_Memory, (uint32_t)index);
    // Negative infinity marks a parameter without a current value; the caller's variable is then
    // left untouched.
    if (current == -INFINITY)
        return false;
    *value = current;
    return true;
}

// Never returns a negative index: a missing constant or unknown name gives 0, so callers pass the
// result on unchecked. It needs only the constant and must not ask for the runtime, because
// EnsureValidRuntime calls it while building one and would recurse.
int AudioMixer::GetSnapshotIndex(AudioMixerSnapshot* snapshot)
{
    if (!EnsureValidConstant())
        return 0;
    const char* name = snapshot != nullptr ? snapshot->GetName() : "";
    const int index = audio::mixer::GetSnapshotIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        AudioError(std::string("Snapshot name does not exist: ") + name);
        return 0;
    }
    return index;
}

int AudioMixer::GetInitialSnapshotIndex()
{
    return GetSnapshotIndex(m_StartSnapshot);
}

// An unknown snapshot logs an error and moves to snapshot 0, unlike SetWeightedMix, which then
// changes nothing.
void AudioMixer::TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot, float time)
{
    if (!AudioEnabled())
        return;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return;
    }
    audio::mixer::TransitionToSnapshot(*m_Memory, GetSnapshotIndex(snapshot), time);
}

void AudioMixer::SetCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot)
{
    TransitionToSnapshot(snapshot, 0.0f);
}

// All names are resolved before anything is applied, so one unknown snapshot leaves the current
// mix as it was. The weights run parallel to the snapshots, and the caller must supply one for
// each.
void AudioMixer::SetWeightedMix(const std::vector<PPtr<AudioMixerSnapshot> >& snapshots, const float* weights, float time)
{
    if (!AudioEnabled())
        return;
    if (!EnsureValidRuntime())
    {
        LogNotInitialized();
        return;
    }
    std::vector<int> indices;
    for (const PPtr<AudioMixerSnapshot>& reference : snapshots)
    {
        AudioMixerSnapshot* snapshot = reference;
        const char* name = snapshot != nullptr ? snapshot->GetName() : "";
        const int index = audio::mixer::GetSnapshotIndex(*m_MixerConstant, name);
        if (index < 0)
        {
            AudioError(std::string("Snapshot name does not exist: ") + name);
            return;
        }
        indices.push_back(index);
    }
    audio::mixer::SetWeightedMix(*m_MixerConstant, *m_Memory, indices.data(), weights, (uint32_t)indices.size(), time);
}

// Searches the snapshot assets, not the constant, so it works without audio. The first of several
// equal names wins; a null name or no match gives a null reference.
PPtr<AudioMixerSnapshot> AudioMixer::FindSnapshotFromName(const char* name)
{
    for (const PPtr<AudioMixerSnapshot>& reference : m_Snapshots)
        if (AudioMixerSnapshot* snapshot = reference)
            if (name != nullptr && strcmp(snapshot->GetName(), name) == 0)
                return reference;
    return PPtr<AudioMixerSnapshot>();
}

// Works in two steps: the constant supplies the paths and yields matching GUIDs, then the tree
// under the master group turns those into assets. The match is a case-sensitive substring, so
// "Mus" finds a path containing "Music", and null or empty text matches every group. Results come
// in tree order, and a GUID with no asset under the master is left out.
void AudioMixer::FindGroupsWithPartialPath(const char* text, std::vector<PPtr<AudioMixerGroup> >& groups)
{
    // Swapping with an empty vector also releases the old storage, and it happens first so that a
    // failure returns an empty list.
    std::vector<PPtr<AudioMixerGroup> >().swap(groups);
    if (!EnsureValidRuntime())
        return;
    const std::string wanted = text != nullptr ? text : "";
    std::vector<OstraGUID> guids;
    for (uint32_t g = 0; g < m_MixerConstant->numGroups; ++g)
    {
        const OstraGUID guid = m_MixerConstant->groupGUIDs[g].Get();
        const core::string path = audio::mixer::GetGroupPathFromGUID(*m_MixerConstant, guid);
        if (std::string(path.c_str()).find(wanted) != std::string::npos)
            guids.push_back(guid);
    }
    if (AudioMixerGroup* master = m_MasterGroup)
        master->GetGroupInGUIDListRecursive(guids, groups);
}

// Needs only a valid constant, so names and paths can be looked up with audio disabled; without a
// constant the result is an empty string.
core::string AudioMixer::GetGroupNameFromGUID(const OstraGUID& guid)
{
    return EnsureValidConstant() ? audio::mixer::GetGroupNameFromGUID(*m_MixerConstant, guid) : core::string();
}

core::string AudioMixer::GetGroupPathFromGUID(const OstraGUID& guid)
{
    return EnsureValidConstant() ? audio::mixer::GetGroupPathFromGUID(*m_MixerConstant, guid) : core::string();
}

void RegisterClass_AudioMixer()
{
    RegisterInitializeClassCallback(AudioMixer::GetClassIDStatic(), &AudioMixer::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioMixerSnapshot()
{
    RegisterInitializeClassCallback(AudioMixerSnapshot::GetClassIDStatic(), &AudioMixerSnapshot::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioMixerGroup()
{
    RegisterInitializeClassCallback(AudioMixerGroup::GetClassIDStatic(), &AudioMixerGroup::RegisterClass, nullptr, nullptr, nullptr);
}
