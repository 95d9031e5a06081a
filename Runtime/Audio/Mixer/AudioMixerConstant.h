#pragma once
// The compiled form of a mixer: the group tree, the effect chains, the snapshot values, the
// exposed parameters and the names in one record tree, every cross-reference an index. The player
// only reads it (the authoring tool compiles it); a constant that fails `ValidateAudioMixerConstant`
// is treated as missing, so nothing below indexes out of its arrays.
#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace audio
{
namespace mixer
{
enum : uint32_t { kNoIndex = 0xFFFFFFFFu };

// The special effect types; other negative types pass the signal through, 1..999 are the kit's
// built-in units and 1000 on name plug-in effects by their entry in the plug-in name buffer.
enum EffectType : int32_t
{
    kEffectEmbeddedFader = -2,
    kEffectSend = -3,
    kEffectReceive = -4,
    kEffectDuckVolume = -5,
    kEffectFirstPlugin = 1000
};

// Stored as a "GUID" record of four "data[i]" words.
struct GUIDRecord
{
    uint32_t data[4] = {0, 0, 0, 0};
    static const char* GetTypeString() { return "GUID"; }
    OstraGUID Get() const { return OstraGUID(data[0], data[1], data[2], data[3]); }
    void Set(const OstraGUID& guid) { memcpy(data, guid.data, sizeof(data)); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// A stored byte other than 0 or 1 must not stay in a bool: it reads as true.
inline void NormalizeStoredBool(bool& value)
{
    uint8_t byte;
    memcpy(&byte, &value, 1);
    value = byte != 0;
}

struct GroupConstant
{
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = kNoIndex;
    uint32_t pitchIndex = kNoIndex;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;

    static const char* GetTypeString() { return "GroupConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        transfer.Align();
        if (transfer.IsReading())
        {
            NormalizeStoredBool(mute);
            NormalizeStoredBool(solo);
            NormalizeStoredBool(bypassEffects);
        }
    }
};

struct EffectConstant
{
    int32_t type = 0;
    uint32_t groupConstantIndex = 0;
    uint32_t sendTargetEffectIndex = kNoIndex;
    uint32_t wetMixLevelIndex = kNoIndex;
    uint32_t prevEffectIndex = kNoIndex;
    bool bypass = false;
    uint32_t numParameters = 0;
    OffsetPtr<uint32_t> parameterIndices;

    static const char* GetTypeString() { return "EffectConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        TransferOffsetPtr(parameterIndices, "parameterIndices", numParameters, transfer);
        if (transfer.IsReading())
            NormalizeStoredBool(bypass);
    }
};

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t numValues = 0;
    OffsetPtr<float> values;
    uint32_t reserved = 0; // not stored
    uint32_t numTransitions = 0;
    OffsetPtr<uint32_t> transitionTypes;
    OffsetPtr<uint32_t> transitionIndices;

    static const char* GetTypeString() { return "SnapshotConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        TransferOffsetPtr(values, "values", numValues, transfer);
        TransferOffsetPtr(transitionTypes, "transitionTypes", numTransitions, transfer);
        TransferOffsetPtrOfCount(transitionIndices, "transitionIndices", numTransitions, transfer);
    }
};

struct AudioMixerConstant
{
    uint32_t numGroups = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<GUIDRecord> groupGUIDs;
    uint32_t numEffects = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<GUIDRecord> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t reserved = 0; // not stored
    uint32_t numSnapshots = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<GUIDRecord> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t numExposedParameters = 0;
    OffsetPtr<uint32_t> exposedParameterNames;
    OffsetPtr<uint32_t> exposedParameterIndices;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(groups, "groups", numGroups, transfer);
        TransferOffsetPtrOfCount(groupGUIDs, "groupGUIDs", numGroups, transfer);
        TransferOffsetPtr(effects, "effects", numEffects, transfer);
        TransferOffsetPtrOfCount(effectGUIDs, "effectGUIDs", numEffects, transfer);
        transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
        TransferOffsetPtr(snapshots, "snapshots", numSnapshots, transfer);
        TransferOffsetPtrOfCount(snapshotGUIDs, "snapshotGUIDs", numSnapshots, transfer);
        TransferOffsetPtr(groupNameBuffer, "groupNameBuffer", groupNameBufferSize, transfer);
        transfer.Align();
        TransferOffsetPtr(snapshotNameBuffer, "snapshotNameBuffer", snapshotNameBufferSize, transfer);
        transfer.Align();
        TransferOffsetPtr(pluginEffectNameBuffer, "pluginEffectNameBuffer", pluginEffectNameBufferSize, transfer);
        transfer.Align();
        TransferOffsetPtr(exposedParameterNames, "exposedParameterNames", numExposedParameters, transfer);
        TransferOffsetPtrOfCount(exposedParameterIndices, "exposedParameterIndices", numExposedParameters, transfer);
    }
};

// Empty when the constant is whole and every index and count in it is in range; otherwise what is
// wrong, for the log.
core::string ValidateAudioMixerConstant(const AudioMixerConstant& constant);

// The number of parameter values (that of the first snapshot; 0 without snapshots).
uint32_t GetValueCount(const AudioMixerConstant& constant);

// The CRC-32 of a name's bytes, as names are hashed in the constant.
uint32_t HashName(const char* name);

// The first snapshot whose name hashes as `name`, or -1.
int GetSnapshotIndex(const AudioMixerConstant& constant, const char* name);
bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index);
// The first exposed parameter named `name`, or -1.
int GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name);
// The index of the group with that GUID, or -1.
int FindGroupIndex(const AudioMixerConstant& constant, const OstraGUID& guid);

// The index-th zero-terminated name of a buffer ("" past its end or its names).
const char* GetNameInBuffer(const char* buffer, uint32_t size, uint32_t index);
core::string GetGroupName(const AudioMixerConstant& constant, uint32_t groupIndex);
core::string GetGroupNameFromGUID(const AudioMixerConstant& constant, const OstraGUID& guid);
// "/" before each name from the master down to the group ("/Master/Music"); "" for an unknown GUID.
core::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const OstraGUID& guid);
} // namespace mixer
} // namespace audio
