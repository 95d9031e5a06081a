// Random bytes read as a stored mixer constant through the streamed and the tolerant readers, in
// either byte order, into a chained allocator as a mixer reads it. A constant the validator accepts
// is then used: names, paths and GUID lookups of every group, mute and solo, and its runtime on the
// kit's offline output (units built, snapshot transitions, a weighted mix, exposed overrides, rendered
// blocks, the level read-out, suspension) before it is torn down.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bit 2: suspension
// enabled), the rest is the stored constant. Seeds: OSTRA_MIXER_SEEDS=<folder> writes them and exits.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "AnimationReadSupport.h"
#include "Audio/AudioMixerWriter.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

using namespace audio::mixer;

namespace
{
FMOD::System* g_System = nullptr;
// Volatile, so the stores into it must happen and the reads that feed them cannot be optimised
// away as unused.
volatile float s_Sink;

// Builds a GUID from four consecutive words: Guid(10) holds 10, 11, 12, 13. The seed's arguments
// are at least ten apart, so no two of its GUIDs are equal.
GUIDRecord Guid(uint32_t a)
{
    GUIDRecord r;
    r.Set(OstraGUID(a, a + 1, a + 2, a + 3));
    return r;
}

// Master > A > B, an embedded fader, a send from B into a receive and a duck volume on A, one
// plug-in effect nobody offers; snapshots "Start" and "Down" with a transition curve; one exposed name.
void BuildSeed(trelim::memory::ChainedAllocator& a, AudioMixerConstant& c)
{
    using TestSupport::FillMixerArray;
    using TestSupport::FillMixerArrayOfCount;
    GroupConstant master, ga, gb;
    // Volume and pitch indices point into each snapshot's value array. The three groups take slots
    // 0 to 5 in pairs, slot 6 is the wet level shared by the send and the plug-in, and slots 7 and
    // 8 are the duck's parameters.
    master.volumeIndex = 0, master.pitchIndex = 1;
    ga.parentConstantIndex = 0, ga.volumeIndex = 2, ga.pitchIndex = 3;
    gb.parentConstantIndex = 1, gb.volumeIndex = 4, gb.pitchIndex = 5, gb.solo = true;
    FillMixerArray(a, c.groups, c.numGroups, {master, ga, gb});
    // This helper takes no count field: the GUIDs run parallel to the groups, so there must be
    // exactly numGroups of them. The effect GUIDs, snapshot GUIDs, transition indices and exposed
    // indices follow the same rule.
    FillMixerArrayOfCount(a, c.groupGUIDs, {Guid(10), Guid(20), Guid(30)});
    EffectConstant fader, receive, duck, send, plugin;
    fader.type = kEffectEmbeddedFader, fader.groupConstantIndex = 1;
    receive.type = kEffectReceive, receive.groupConstantIndex = 1;
    duck.type = kEffectDuckVolume, duck.groupConstantIndex = 1;
    // The target is a position in the effects array below, where 1 is the receive; reordering that
    // list means changing this index too.
    send.type = kEffectSend, send.groupConstantIndex = 2, send.sendTargetEffectIndex = 1, send.wetMixLevelIndex = 6;
    plugin.type = kEffectFirstPlugin, plugin.groupConstantIndex = 2, plugin.wetMixLevelIndex = 6;
    FillMixerArray(a, c.effects, c.numEffects, {fader, receive, duck, send, plugin});
    // Effect 2 is the duck. Its parameters can only be attached once the effects array exists, so
    // this follows the fill above.
    FillMixerArray(a, c.effects[2].parameterIndices, c.effects[2].numParameters, {7u, 8u});
    FillMixerArrayOfCount(a, c.effectGUIDs, {Guid(40), Guid(50), Guid(60), Guid(70), Guid(80)});
    c.numSideChainBuffers = 2;
    FillMixerArray(a, c.snapshots, c.numSnapshots, {SnapshotConstant(), SnapshotConstant()});
    c.snapshots[0].nameHash = HashName("Start");
    // Nine values, one for each slot 0 to 8. Here B's volume (slot 4) is -6 and the duck's
    // parameters are -20 and 4.
    FillMixerArray(a, c.snapshots[0].values, c.snapshots[0].numValues, {0.0f, 1.0f, 0.0f, 1.0f, -6.0f, 1.0f, 0.0f, -20.0f, 4.0f});
    c.snapshots[1].nameHash = HashName("Down");
    FillMixerArray(a, c.snapshots[1].values, c.snapshots[1].numValues, {-10.0f, 1.0f, -80.0f, 2.0f, 0.0f, 0.5f, -80.0f, -40.0f, 1.0f});
    FillMixerArray(a, c.snapshots[1].transitionTypes, c.snapshots[1].numTransitions, {1u, 4u});
    // Pairs with the types above: slot 2, A's volume, gets type 1 and slot 3, A's pitch, gets type
    // 4.
    FillMixerArrayOfCount(a, c.snapshots[1].transitionIndices, {2u, 3u});
    FillMixerArrayOfCount(a, c.snapshotGUIDs, {Guid(90), Guid(100)});
    FillMixerArray(a, c.groupNameBuffer, c.groupNameBufferSize, TestSupport::MixerNameBuffer({"Master", "A", "B"}));
    FillMixerArray(a, c.snapshotNameBuffer, c.snapshotNameBufferSize, TestSupport::MixerNameBuffer({"Start", "Down"}));
    FillMixerArray(a, c.pluginEffectNameBuffer, c.pluginEffectNameBufferSize, TestSupport::MixerNameBuffer({"Nobody's"}));
    FillMixerArray(a, c.exposedParameterNames, c.numExposedParameters, {HashName("AVolume")});
    // Slot 2, so the exposed name "AVolume" drives A's volume.
    FillMixerArrayOfCount(a, c.exposedParameterIndices, {2u});
}

template<bool kSwap>
dynamic_array<uint8_t> Write(AudioMixerConstant& c)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    write.Transfer(c, "Base");
    // Finishes the cached writer before the bytes are returned; data still held in its cache would
    // otherwise be missing from them.
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Only bit 0 changes the stored bytes. Modes 0 and 2 therefore carry the same constant and differ
// just in the leading mode byte, which sends it to another reader; mode 7 sets all three bits.
void WriteSeeds(const std::string& folder)
{
    trelim::memory::ChainedAllocator allocator(4096);
    AudioMixerConstant* c = trelim::memory::Construct<AudioMixerConstant>(allocator);
    BuildSeed(allocator, *c);
    const char* names[] = {"streamed", "streamed-swapped", "tolerant", "tolerant-swapped-suspend"};
    const uint8_t modes[] = {0, 1, 2, 7};
    for (int i = 0; i < 4; ++i)
    {
        dynamic_array<uint8_t> bytes = (modes[i] & 1) ? Write<true>(*c) : Write<false>(*c);
        FILE* out = fopen((folder + "/mixer-" + names[i]).c_str(), "wb");
        if (out == nullptr)
            continue;
        fputc(modes[i], out);
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
    }
}

// Expects a constant that has passed validation, and c has to outlive the runtime memory, since
// most calls here take both.
void UseRuntime(const AudioMixerConstant& c, bool suspend)
{
    AudioMixerMemory* memory = CreateAudioMixerMemory(c, g_System, 1, suspend);
    if (memory == nullptr)
        return;
    FMOD::ChannelGroup* master = nullptr;
    g_System->getMasterChannelGroup(&master);
    AssignOutputGroup(*memory, master);
    std::vector<uint8_t> muted;
    ComputeMuteSolo(c, muted);
    for (uint32_t g = 0; g < muted.size(); ++g)
        SetResultingMuteState(*memory, g, muted[g] != 0);
    UpdateBypass(c, *memory);
    std::vector<float> out(2 * 1500);
    // These overrides stay in place for steps 0 to 3 and are cleared at step 4, so the last two
    // steps run without them.
    for (uint32_t i = 0; i < c.numExposedParameters; ++i)
        SetExposedProperty(*memory, i, -12.0f);
    // With a single snapshot both entries are 0, so the mix below names the same snapshot twice.
    const int snapshots[] = {0, int(c.numSnapshots) - 1};
    const float weights[] = {1.0f, 3.0f};
    for (int step = 0; step < 6; ++step)
    {
        // Steps 1 and 2 advance the transition by 0.2 of its 0.25, so the weighted mix at step 3
        // arrives while it is still under way.
        if (step == 1)
            TransitionToSnapshot(*memory, int(c.numSnapshots) - 1, 0.25f);
        if (step == 3)
            SetWeightedMix(c, *memory, snapshots, weights, 2, 0.1f);
        if (step == 4)
            ClearExposedParameterValues(*memory);
        UpdateAudioMixerMemory(c, *memory, 0.1f, suspend ? 1e-8f : 0.0f);
        // 1500 frames are not a whole number of the 512-frame buffers set at start-up (2 * 512 +
        // 476), so a call ends part way through one.
        g_System->renderOffline(out.data(), 1500);
        s_Sink = out[step];
    }
    for (uint32_t g = 0; g < c.numGroups; ++g)
    {
        VUInfo info;
        GetGroupVUInfo(c, *memory, c.groupGUIDs[g].Get(), (g & 1) != 0, &info, 2);
        s_Sink = info.level[8] + info.peak[0];
    }
    // The null test comes before any indexing, so a constant with effects but no effect GUIDs
    // skips these lookups.
    for (uint32_t e = 0; e < c.numEffects && !c.effectGUIDs.IsNull(); ++e)
    {
        float buffer[4];
        GetFloatBuffer(c, *memory, c.effectGUIDs[e].Get(), "x", buffer, 4);
    }
    // Suspends and resumes whatever the mode byte says, so a runtime created without suspension
    // enabled takes this path as well.
    SetSuspended(*memory, true);
    s_Sink = IsSuspended(*memory) ? 1.0f : 0.0f;
    SetSuspended(*memory, false);
    for (uint32_t i = 0; i < memory->numValues; ++i)
        s_Sink = GetLiveValue(*memory, i);
    // g_System is shared by all inputs, so the units built for this one must be gone before the
    // next constant is loaded.
    DestroyAudioMixerMemory(memory);
    g_System->update();
}

// Returning false keeps the message off the console; rejected inputs would otherwise flood it.
bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes before the seed branch because building and writing a constant already uses the
    // runtime. The audio system is created after that branch, as seeds need no sound.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (const char* folder = getenv("OSTRA_MIXER_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    SetLogEntryHandler(&QuietConsole);
    FMOD_System_Create(&g_System);
    // The output type and buffer size must be set before init. This output uses no device and
    // mixes only when asked, so a run does not depend on real time.
    g_System->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    g_System->setDSPBufferSize(512, 2);
    g_System->init(32, 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    // Owns the constant and its arrays until this function returns, by which time UseRuntime has
    // destroyed the runtime built from them.
    trelim::memory::ChainedAllocator constants(4096);
    AudioMixerConstant* c = AnimationFuzz::Read<AudioMixerConstant>(data[0] & 3, bytes, constants);
    // An empty message means the constant was accepted. The loops below index arrays by the stored
    // counts without checks of their own, so nothing may use c before this test.
    if (!ValidateAudioMixerConstant(*c).empty())
        return 0;
    s_Sink = float(GetValueCount(*c));
    for (uint32_t g = 0; g < c->numGroups; ++g)
    {
        // The GUID comes from the constant's own table, so the lookups search for one that is
        // present.
        const OstraGUID guid = c->groupGUIDs[g].Get();
        s_Sink = float(GetGroupPathFromGUID(*c, guid).size() + GetGroupNameFromGUID(*c, guid).size() + FindGroupIndex(*c, guid));
    }
    for (uint32_t s = 0; s < c->numSnapshots; ++s)
        for (uint32_t v = 0; v < c->snapshots[s].numValues; ++v)
            s_Sink = c->snapshots[s].values[v];
    // These are the seed's names; an input that has lost them exercises the not-found result
    // instead.
    s_Sink = float(GetSnapshotIndex(*c, "Start") + GetExposedPropertyIndex(*c, "AVolume"));
    UseRuntime(*c, (data[0] & 4) != 0);
    return 0;
}
