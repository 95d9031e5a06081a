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

// Appends values to every snapshot (the same in each); the index of the first.
inline uint32_t AppendMixerValues(AudioMixer& mixer, const std::vector<float>& more)
{
    audio::mixer::AudioMixerConstant& c = mixer.EditMixerConstant();
    uint32_t first = 0;
    for (uint32_t s = 0; s < c.numSnapshots; ++s)
    {
        audio::mixer::SnapshotConstant& snapshot = c.snapshots[s];
        std::vector<float> values(snapshot.values.Get(), snapshot.values.Get() + snapshot.numValues);
        first = uint32_t(values.size());
        values.insert(values.end(), more.begin(), more.end());
        FillMixerArray(mixer.GetConstantAllocator(), snapshot.values, snapshot.numValues, values);
    }
    return first;
}

// One more exposed name, driving value `index`.
inline void ExposeMixerValue(AudioMixer& mixer, const char* name, uint32_t index)
{
    audio::mixer::AudioMixerConstant& c = mixer.EditMixerConstant();
    std::vector<uint32_t> hashes(c.exposedParameterNames.Get(), c.exposedParameterNames.Get() + c.numExposedParameters);
    std::vector<uint32_t> indices(c.exposedParameterIndices.Get(), c.exposedParameterIndices.Get() + c.numExposedParameters);
    hashes.push_back(audio::mixer::HashName(name));
    indices.push_back(index);
    FillMixerArray(mixer.GetConstantAllocator(), c.exposedParameterNames, c.numExposedParameters, hashes);
    FillMixerArrayOfCount(mixer.GetConstantAllocator(), c.exposedParameterIndices, indices);
}

// The one effect of a constant that has none yet: a kit unit of `type` on `group`, its wet level
// (dB) and its parameters, in the unit's order, as new values; the wet level's index.
inline uint32_t AddMixerKitEffect(AudioMixer& mixer, uint32_t group, int32_t type, float wetDecibels, const std::vector<float>& parameters,
                                  const OstraGUID& guid)
{
    audio::mixer::AudioMixerConstant& c = mixer.EditMixerConstant();
    trelim::memory::Allocator& a = mixer.GetConstantAllocator();
    std::vector<float> values(1, wetDecibels);
    values.insert(values.end(), parameters.begin(), parameters.end());
    const uint32_t wet = AppendMixerValues(mixer, values);
    audio::mixer::EffectConstant effect;
    effect.type = type, effect.groupConstantIndex = group, effect.wetMixLevelIndex = wet;
    FillMixerArray(a, c.effects, c.numEffects, std::vector<audio::mixer::EffectConstant>{effect});
    std::vector<uint32_t> indices;
    for (size_t p = 0; p < parameters.size(); ++p)
        indices.push_back(wet + 1 + uint32_t(p));
    // Filled where the record lies.
    FillMixerArray(a, c.effects[0].parameterIndices, c.effects[0].numParameters, indices);
    audio::mixer::GUIDRecord record;
    record.Set(guid);
    FillMixerArrayOfCount(a, c.effectGUIDs, std::vector<audio::mixer::GUIDRecord>{record});
    return wet;
}
} // namespace TestSupport
