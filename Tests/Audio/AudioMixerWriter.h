#pragma once
// Writes mixer constants for tests and the demo tool (the player compiles none): arrays in the
// mixer's own allocator, as a read leaves them. Header-only, as its users sit above the audio library.
#include <stdint.h>

#include <new>
#include <string>
#include <vector>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"

namespace TestSupport
{
template<class T>
void FillMixerArray(trelim::memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t& count, const std::vector<T>& values)
{
    count = (uint32_t)values.size();
    data = nullptr;
    if (values.empty())
        return;
    T* memory = (T*)allocator.Allocate(values.size() * sizeof(T), alignof(T));
    for (size_t i = 0; i < values.size(); ++i)
        new (memory + i) T(values[i]);
    data = memory;
}

// An array whose length is another's count.
template<class T>
void FillMixerArrayOfCount(trelim::memory::Allocator& allocator, OffsetPtr<T>& data, const std::vector<T>& values)
{
    uint32_t ignored = 0;
    FillMixerArray(allocator, data, ignored, values);
}

inline std::vector<char> MixerNameBuffer(const std::vector<std::string>& names)
{
    std::vector<char> buffer;
    for (const std::string& name : names)
        buffer.insert(buffer.end(), name.c_str(), name.c_str() + name.size() + 1);
    return buffer;
}

// A mixer of plain groups: group g (parent `parents[g]`, -1 for the master, which comes first) has
// its volume in value 2g and its pitch in value 2g + 1; every snapshot starts at 0 dB and pitch 1;
// each exposed name drives the volume of the group of the same index in `exposedGroups`.
struct SimpleMixer
{
    std::vector<std::string> groupNames;
    std::vector<int32_t> parents;
    std::vector<OstraGUID> groupGUIDs;
    std::vector<std::string> snapshotNames;
    std::vector<OstraGUID> snapshotGUIDs;
    std::vector<std::string> exposedNames;
    std::vector<uint32_t> exposedGroups;
};

inline void WriteSimpleMixerConstant(AudioMixer& mixer, const SimpleMixer& layout)
{
    using namespace audio::mixer;
    AudioMixerConstant& c = mixer.EditMixerConstant();
    trelim::memory::Allocator& a = mixer.GetConstantAllocator();
    std::vector<GroupConstant> groups(layout.groupNames.size());
    std::vector<GUIDRecord> groupGUIDs(groups.size());
    std::vector<float> values;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        groups[g].parentConstantIndex = layout.parents[g];
        groups[g].volumeIndex = uint32_t(2 * g);
        groups[g].pitchIndex = uint32_t(2 * g + 1);
        groupGUIDs[g].Set(layout.groupGUIDs[g]);
        values.push_back(0.0f);
        values.push_back(1.0f);
    }
    FillMixerArray(a, c.groups, c.numGroups, groups);
    FillMixerArrayOfCount(a, c.groupGUIDs, groupGUIDs);
    FillMixerArray(a, c.snapshots, c.numSnapshots, std::vector<SnapshotConstant>(layout.snapshotNames.size()));
    std::vector<GUIDRecord> snapshotGUIDs(layout.snapshotNames.size());
    for (size_t s = 0; s < layout.snapshotNames.size(); ++s)
    {
        // Filled where the record lies: an offset from a temporary would not reach its array.
        c.snapshots[s].nameHash = HashName(layout.snapshotNames[s].c_str());
        FillMixerArray(a, c.snapshots[s].values, c.snapshots[s].numValues, values);
        snapshotGUIDs[s].Set(layout.snapshotGUIDs[s]);
    }
    FillMixerArrayOfCount(a, c.snapshotGUIDs, snapshotGUIDs);
    FillMixerArray(a, c.groupNameBuffer, c.groupNameBufferSize, MixerNameBuffer(layout.groupNames));
    FillMixerArray(a, c.snapshotNameBuffer, c.snapshotNameBufferSize, MixerNameBuffer(layout.snapshotNames));
    std::vector<uint32_t> hashes, indices;
    for (size_t e = 0; e < layout.exposedNames.size(); ++e)
    {
        hashes.push_back(HashName(layout.exposedNames[e].c_str()));
        indices.push_back(2 * layout.exposedGroups[e]);
    }
    FillMixerArray(a, c.exposedParameterNames, c.numExposedParameters, hashes);
    FillMixerArrayOfCount(a, c.exposedParameterIndices, indices);
}
} // namespace TestSupport
