/*
 * Checks a compiled mixer constant and answers lookups in it by name hash, GUID or position.
 * ValidateAudioMixerConstant comes first in the life of a constant: it tests arrays before it
 * reads them and ranges before it follows an index, so later readers can index without tests of
 * their own. Name lookups hash the name and compare hashes, while group names and paths go from a
 * GUID to an index and from there into a packed name buffer. Nothing here changes the constant.
 */
#include "Runtime/Audio/Mixer/AudioMixerConstant.h"

#include <string>

#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace audio
{
namespace mixer
{
namespace
{
// For indices that must be present: kNoIndex is the largest uint32_t, so it is below no count and
// fails.
bool ValueIndexOK(uint32_t index, uint32_t numValues)
{
    return index < numValues;
}

// For links that may be absent, where kNoIndex means none.
bool OptionalIndexOK(uint32_t index, uint32_t count)
{
    return index == kNoIndex || index < count;
}
} // namespace

// Tests the array too, so it can be called on a constant that has not been validated.
uint32_t GetValueCount(const AudioMixerConstant& constant)
{
    return constant.numSnapshots != 0 && !constant.snapshots.IsNull() ? constant.snapshots[0].numValues : 0;
}

// Returns at the first problem found. The order matters, as each check relies on the earlier ones.
core::string ValidateAudioMixerConstant(const AudioMixerConstant& c)
{
    // Counts with a missing array (a failed allocation or a length differing from its partner's).
    if ((c.numGroups != 0 && (c.groups.IsNull() || c.groupGUIDs.IsNull())) ||
        (c.numEffects != 0 && (c.effects.IsNull() || c.effectGUIDs.IsNull())) ||
        (c.numSnapshots != 0 && (c.snapshots.IsNull() || c.snapshotGUIDs.IsNull())) ||
        (c.numExposedParameters != 0 && (c.exposedParameterNames.IsNull() || c.exposedParameterIndices.IsNull())))
        return "an array is missing or its length differs from its partner's";
    // From here on groups[0], the master, is known to exist.
    if (c.numGroups == 0)
        return "no groups";
    if (c.numSnapshots == 0)
        return "no snapshots";
    const uint32_t numValues = GetValueCount(c);
    for (uint32_t s = 0; s < c.numSnapshots; ++s)
    {
        const SnapshotConstant& snapshot = c.snapshots[s];
        // Every snapshot must have as many values as the first, since one value index is used with
        // all of them.
        if (snapshot.numValues != numValues || (numValues != 0 && snapshot.values.IsNull()))
            return Format("snapshot %u holds %u values, not %u", s, snapshot.numValues, numValues).c_str();
        if (snapshot.numTransitions != 0 && (snapshot.transitionTypes.IsNull() || snapshot.transitionIndices.IsNull()))
            return Format("snapshot %u: transition lists of different lengths", s).c_str();
        for (uint32_t t = 0; t < snapshot.numTransitions; ++t)
            if (!ValueIndexOK(snapshot.transitionIndices[t], numValues))
                return Format("snapshot %u: transition of value %u", s, snapshot.transitionIndices[t]).c_str();
    }
    if (c.groups[0].parentConstantIndex != -1)
        return "the master group has a parent";
    for (uint32_t g = 0; g < c.numGroups; ++g)
    {
        const GroupConstant& group = c.groups[g];
        // Both indices are required, so a constant whose snapshots hold no values already fails at
        // group 0.
        if (!ValueIndexOK(group.volumeIndex, numValues) || !ValueIndexOK(group.pitchIndex, numValues))
            return Format("group %u: volume or pitch index out of range", g).c_str();
        if (g == 0)
            continue;
        // The sign is tested before the cast to unsigned. A group that is its own parent passes
        // this and is caught by the cycle check.
        if (group.parentConstantIndex < 0 || (uint32_t)group.parentConstantIndex >= c.numGroups)
            return Format("group %u: parent %d", g, group.parentConstantIndex).c_str();
    }
    // Every chain of parents must reach the master within the group count (each parent is in range now).
    for (uint32_t g = 1; g < c.numGroups; ++g)
    {
        int32_t at = (int32_t)g;
        uint32_t steps = 0;
        // A proper chain needs at most numGroups - 1 steps. With three groups, 2 -> 1 -> 0 ends
        // after two, while 1 -> 2 -> 1 is cut off after four with at still not 0.
        while (at != 0 && steps <= c.numGroups)
        {
            at = c.groups[at].parentConstantIndex;
            ++steps;
        }
        if (at != 0)
            return Format("group %u: its parents form a cycle", g).c_str();
    }
    uint32_t sideChainUsers = 0;
    for (uint32_t e = 0; e < c.numEffects; ++e)
    {
        const EffectConstant& effect = c.effects[e];
        if (effect.groupConstantIndex >= c.numGroups)
            return Format("effect %u: group %u", e, effect.groupConstantIndex).c_str();
        // An effect may have no send target and no predecessor, but it cannot be its own
        // predecessor.
        if (!OptionalIndexOK(effect.sendTargetEffectIndex, c.numEffects) || !OptionalIndexOK(effect.prevEffectIndex, c.numEffects) ||
            effect.prevEffectIndex == e)
            return Format("effect %u: send target or previous effect out of range", e).c_str();
        if (effect.wetMixLevelIndex != kNoIndex && !ValueIndexOK(effect.wetMixLevelIndex, numValues))
            return Format("effect %u: wet level index out of range", e).c_str();
        if (effect.numParameters != 0 && effect.parameterIndices.IsNull())
            return Format("effect %u: parameter indices missing", e).c_str();
        for (uint32_t p = 0; p < effect.numParameters; ++p)
            if (!ValueIndexOK(effect.parameterIndices[p], numValues))
                return Format("effect %u: parameter %u out of range", e, p).c_str();
        // Each receive or duck effect counts as one buffer used; sends do not count. Two such
        // effects with numSideChainBuffers at 1 are rejected below.
        if (effect.type == kEffectReceive || effect.type == kEffectDuckVolume)
            ++sideChainUsers;
    }
    if (sideChainUsers > c.numSideChainBuffers)
        return Format("%u side-chain receivers for %u buffers", sideChainUsers, c.numSideChainBuffers).c_str();
    for (uint32_t i = 0; i < c.numExposedParameters; ++i)
        if (!ValueIndexOK(c.exposedParameterIndices[i], numValues))
            return Format("exposed parameter %u drives value %u", i, c.exposedParameterIndices[i]).c_str();
    // Only the presence of the buffers is checked, not their terminators; GetNameInBuffer copes
    // with a missing one.
    if ((c.groupNameBufferSize != 0 && c.groupNameBuffer.IsNull()) || (c.snapshotNameBufferSize != 0 && c.snapshotNameBuffer.IsNull()) ||
        (c.pluginEffectNameBufferSize != 0 && c.pluginEffectNameBuffer.IsNull()))
        return "a name buffer is missing";
    return core::string();
}

uint32_t HashName(const char* name)
{
    // The table is built once, on first need (the animation module may not have started).
    trelim::crc32_table_t::init_table();
    return trelim::HashKeyString(name != nullptr ? name : "");
}

// Only hashes are compared, so of two names with the same CRC the first snapshot wins.
int GetSnapshotIndex(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = HashName(name);
    for (uint32_t i = 0; i < constant.numSnapshots && !constant.snapshots.IsNull(); ++i)
        if (constant.snapshots[i].nameHash == hash)
            return (int)i;
    return -1;
}

// Rejects the -1 of a failed GetSnapshotIndex as well as indices past the end.
bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index)
{
    return index >= 0 && (uint32_t)index < constant.numSnapshots;
}

int GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = HashName(name);
    for (uint32_t i = 0; i < constant.numExposedParameters && !constant.exposedParameterNames.IsNull(); ++i)
        if (constant.exposedParameterNames[i] == hash)
            return (int)i;
    return -1;
}

int FindGroupIndex(const AudioMixerConstant& constant, const OstraGUID& guid)
{
    for (uint32_t i = 0; i < constant.numGroups && !constant.groupGUIDs.IsNull(); ++i)
        if (constant.groupGUIDs[i].Get() == guid)
            return (int)i;
    return -1;
}

// Walks the names from the start. In "Master\0Music\0" (size 13), index 1 skips 6 + 1 bytes and
// returns "Music" at 7; index 2 reaches 13 and gives "". The result points into the buffer and
// lives no longer than it.
const char* GetNameInBuffer(const char* buffer, uint32_t size, uint32_t index)
{
    uint32_t at = 0;
    for (uint32_t n = 0; buffer != nullptr && at < size; ++n)
    {
        const char* name = buffer + at;
        // The search is limited to the bytes left, so it cannot run past the buffer.
        const uint32_t length = (uint32_t)strnlen(name, size - at);
        if (at + length >= size)
            return ""; // a last name without its terminator is not read past the buffer
        if (n == index)
            return name;
        at += length + 1;
    }
    return "";
}

// Relies on the names being packed in group order, one for each group.
core::string GetGroupName(const AudioMixerConstant& constant, uint32_t groupIndex)
{
    return GetNameInBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, groupIndex);
}

core::string GetGroupNameFromGUID(const AudioMixerConstant& constant, const OstraGUID& guid)
{
    const int index = FindGroupIndex(constant, guid);
    return index < 0 ? core::string() : GetGroupName(constant, (uint32_t)index);
}

// Builds the path from the group upwards, putting each parent in front: "/Music", then
// "/Master/Music". The master's parent of -1 ends the walk.
core::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const OstraGUID& guid)
{
    int index = FindGroupIndex(constant, guid);
    if (index < 0)
        return core::string();
    std::string path = std::string("/") + GetGroupName(constant, (uint32_t)index).c_str();
    // Bounded by the group count, so a cyclic constant that was never validated still ends.
    for (uint32_t steps = 0; steps < constant.numGroups; ++steps)
    {
        index = constant.groups[index].parentConstantIndex;
        if (index < 0 || (uint32_t)index >= constant.numGroups)
            break;
        path = std::string("/") + GetGroupName(constant, (uint32_t)index).c_str() + path;
    }
    return path.c_str();
}
} // namespace mixer
} // namespace audio
