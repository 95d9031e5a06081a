// Mixers, their groups and snapshots: stored forms through every reader, damaged constants, and
// group volumes, snapshots and exposed values heard through the kit's offline output.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Mixer/AudioMixerDSP.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/Mixer/AudioMixers.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Audio/AudioMixerWriter.h"
#include "Audio/AudioSourceFixture.h"
#include "Support/AudioTestSignals.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace AudioMixerTestsSupport
{
using namespace audio::mixer;

template<class T>
void Fill(trelim::memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t& count, const std::vector<T>& values)
{
    TestSupport::FillMixerArray(allocator, data, count, values);
}

template<class T>
void FillOfCount(trelim::memory::Allocator& allocator, OffsetPtr<T>& data, const std::vector<T>& values)
{
    TestSupport::FillMixerArrayOfCount(allocator, data, values);
}

GUIDRecord Guid(uint32_t a)
{
    GUIDRecord r;
    r.Set(OstraGUID(a, a + 1, a + 2, a + 3));
    return r;
}

// Three groups (Master > Tones, Master > Music), snapshots "Start" and "Quiet" (Tones at -80 dB,
// the music's pitch jumping at the start), one embedded fader and one receive, exposed
// "TonesVolume" driving the Tones volume. Values: 0 master dB, 1 master pitch, 2 tones dB,
// 3 tones pitch, 4 music dB, 5 music pitch.
void WriteDemoConstant(AudioMixer& mixer)
{
    AudioMixerConstant& c = mixer.EditMixerConstant();
    trelim::memory::Allocator& a = mixer.GetConstantAllocator();
    GroupConstant master, tones, music;
    master.parentConstantIndex = -1, master.volumeIndex = 0, master.pitchIndex = 1;
    tones.parentConstantIndex = 0, tones.volumeIndex = 2, tones.pitchIndex = 3;
    music.parentConstantIndex = 0, music.volumeIndex = 4, music.pitchIndex = 5, music.bypassEffects = true;
    Fill(a, c.groups, c.numGroups, {master, tones, music});
    FillOfCount(a, c.groupGUIDs, {Guid(100), Guid(200), Guid(300)});

    // Records holding arrays are filled where they lie: an offset from the stack would not reach.
    EffectConstant fader, receive;
    fader.type = kEffectEmbeddedFader, fader.groupConstantIndex = 1;
    receive.type = kEffectReceive, receive.groupConstantIndex = 2, receive.prevEffectIndex = 0, receive.wetMixLevelIndex = 4;
    Fill(a, c.effects, c.numEffects, {fader, receive});
    Fill(a, c.effects[1].parameterIndices, c.effects[1].numParameters, {5u, 3u});
    FillOfCount(a, c.effectGUIDs, {Guid(400), Guid(500)});
    c.numSideChainBuffers = 1;

    Fill(a, c.snapshots, c.numSnapshots, {SnapshotConstant(), SnapshotConstant()});
    SnapshotConstant& start = c.snapshots[0];
    SnapshotConstant& quiet = c.snapshots[1];
    start.nameHash = HashName("Start");
    Fill(a, start.values, start.numValues, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f});
    quiet.nameHash = HashName("Quiet");
    Fill(a, quiet.values, quiet.numValues, {0.0f, 1.0f, -80.0f, 1.0f, 0.0f, 2.0f});
    Fill(a, quiet.transitionTypes, quiet.numTransitions, {4u});
    FillOfCount(a, quiet.transitionIndices, {5u});
    FillOfCount(a, c.snapshotGUIDs, {Guid(600), Guid(700)});

    const char groupNames[] = "Master\0Tones\0Music";
    Fill(a, c.groupNameBuffer, c.groupNameBufferSize, std::vector<char>(groupNames, groupNames + sizeof(groupNames)));
    const char snapshotNames[] = "Start\0Quiet";
    Fill(a, c.snapshotNameBuffer, c.snapshotNameBufferSize, std::vector<char>(snapshotNames, snapshotNames + sizeof(snapshotNames)));
    Fill(a, c.exposedParameterNames, c.numExposedParameters, {HashName("TonesVolume")});
    FillOfCount(a, c.exposedParameterIndices, {2u});
}

// Every stored fact of a constant, as text, so that two reads compare whole.
std::string Dump(const AudioMixerConstant& c)
{
    std::ostringstream out;
    auto guid = [&](const GUIDRecord& g) { out << g.data[0] << ":" << g.data[1] << ":" << g.data[2] << ":" << g.data[3] << " "; };
    out << "groups " << c.numGroups << ": ";
    for (uint32_t i = 0; i < c.numGroups; ++i)
    {
        const GroupConstant& g = c.groups[i];
        out << g.parentConstantIndex << "," << g.volumeIndex << "," << g.pitchIndex << "," << g.mute << g.solo << g.bypassEffects << " ";
        guid(c.groupGUIDs[i]);
    }
    out << "effects " << c.numEffects << ": ";
    for (uint32_t i = 0; i < c.numEffects; ++i)
    {
        const EffectConstant& e = c.effects[i];
        out << e.type << "," << e.groupConstantIndex << "," << e.sendTargetEffectIndex << "," << e.wetMixLevelIndex << ","
            << e.prevEffectIndex << "," << e.bypass << " [";
        for (uint32_t p = 0; p < e.numParameters; ++p)
            out << e.parameterIndices[p] << " ";
        out << "] ";
        guid(c.effectGUIDs[i]);
    }
    out << "side chains " << c.numSideChainBuffers << " snapshots " << c.numSnapshots << ": ";
    for (uint32_t i = 0; i < c.numSnapshots; ++i)
    {
        const SnapshotConstant& s = c.snapshots[i];
        out << s.nameHash << " [";
        for (uint32_t v = 0; v < s.numValues; ++v)
            out << s.values[v] << " ";
        out << "] (";
        for (uint32_t t = 0; t < s.numTransitions; ++t)
            out << s.transitionTypes[t] << "@" << s.transitionIndices[t] << " ";
        out << ") ";
        guid(c.snapshotGUIDs[i]);
    }
    out << "names " << std::string(c.groupNameBuffer.Get(), c.groupNameBufferSize).size() << "/"
        << std::string(c.snapshotNameBuffer.Get(), c.snapshotNameBufferSize).size() << "/" << c.pluginEffectNameBufferSize;
    out << " exposed";
    for (uint32_t i = 0; i < c.numExposedParameters; ++i)
        out << " " << c.exposedParameterNames[i] << "->" << c.exposedParameterIndices[i];
    return out.str();
}

// The test plug-in in a registry of its own, as the player's lists the plug-ins it loaded.
int (*g_TestPluginDefinitions)(OstraAudioEffectDefinition***) = nullptr;
int g_TestPluginCount = 1;
const AudioPluginRegistry kTestPluginRegistry = {[] { return g_TestPluginDefinitions != nullptr ? g_TestPluginCount : 0; },
                                                 [](unsigned, OstraAudioEffectDefinition*** out) { return g_TestPluginDefinitions(out); }};

class AudioMixerTest : public AudioSourceTestsSupport::AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        // Frames of a tenth of a second.
        SetAudioInverseDeltaTimeFunction([] { return 10.0f; });
    }
    void TearDown() override
    {
        AudioSourceTest::TearDown();
        SetAudioPluginRegistry(nullptr);
        g_TestPluginCount = 1;
    }

    // The test plug-in's library, its effects listed from now on (null when it does not load).
    void* UseTestPlugin()
    {
        void* library = dlopen(OSTRA_AUDIO_EFFECT_PLUGIN, RTLD_NOW);
        if (library == nullptr)
            return nullptr;
        g_TestPluginDefinitions = reinterpret_cast<int (*)(OstraAudioEffectDefinition***)>(dlsym(library, "OstraGetAudioEffectDefinitions"));
        if (g_TestPluginDefinitions == nullptr)
            return nullptr;
        SetAudioPluginRegistry(&kTestPluginRegistry);
        return library;
    }

    template<class T>
    T* Make(const char* name = "")
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // The demo mixer's assets: the mixer, its three groups and two snapshots, not yet awake.
    struct Assets
    {
        AudioMixer* mixer;
        AudioMixerGroup* groups[3];
        AudioMixerSnapshot* snapshots[2];
    };
    Assets MakeAssets(const char* name = "Demo Mixer")
    {
        Assets assets;
        assets.mixer = Make<AudioMixer>(name);
        const char* groupNames[] = {"Master", "Tones", "Music"};
        for (int i = 0; i < 3; ++i)
        {
            assets.groups[i] = Make<AudioMixerGroup>(groupNames[i]);
            assets.groups[i]->SetAudioMixer(assets.mixer);
            assets.groups[i]->SetGroupID(Guid(100 * (i + 1)).Get());
        }
        assets.groups[0]->GetChildren() = {assets.groups[1], assets.groups[2]};
        const char* snapshotNames[] = {"Start", "Quiet"};
        for (int i = 0; i < 2; ++i)
        {
            assets.snapshots[i] = Make<AudioMixerSnapshot>(snapshotNames[i]);
            assets.snapshots[i]->SetAudioMixer(assets.mixer);
            assets.snapshots[i]->SetSnapshotID(Guid(600 + 100 * i).Get());
            assets.mixer->GetSnapshots().push_back(assets.snapshots[i]);
        }
        assets.mixer->SetMasterGroup(assets.groups[0]);
        assets.mixer->CheckConsistency();
        WriteDemoConstant(*assets.mixer);
        return assets;
    }

    // Streamed out and read back in, as a loaded file's mixer would be.
    void Reload(AudioMixer& mixer, TestSupport::ReaderKind kind = TestSupport::kStreamed)
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(mixer, TestSupport::IsSwapped(kind));
        TypeTree tree;
        GenerateTypeTree(mixer, tree);
        TestSupport::ReadObject(kind, bytes, tree, mixer);
        mixer.AwakeFromLoad(0);
    }

    using AudioSourceTest::MakeSource;
    // A 2D source whose output is a mixer group.
    AudioSource* MakeSource(AudioClip* clip, AudioMixerGroup* output)
    {
        AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
        source->SetOutputAudioMixerGroup(PPtr<Object>(output));
        return source;
    }
    AudioClip* MakeToneClip(double seconds) { return MakeClip(440.0, seconds); }

    // The 440 Hz level of the next tenth of a second, after the frame's update.
    double NextLevel()
    {
        m_Manager->Update();
        std::vector<float> out(4800 * 2);
        EXPECT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->renderOffline(out.data(), 4800));
        return audiotest::ToneAmplitude(out, 0, 440.0, 2400, 2400);
    }
};

// A mixer, its groups and its snapshots come back whole from every reader; a mixer without its
// constant's optional parts reads with counts of 0 and null arrays.
TEST_F(AudioMixerTest, StoredMixersGroupsAndSnapshotsReadBackThroughEveryReader)
{
    const TestSupport::ReaderKind kinds[] = {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe,
                                             TestSupport::kSafeSwapped};
    for (TestSupport::ReaderKind kind : kinds)
    {
        SCOPED_TRACE(TestSupport::ReaderName(kind));
        Assets stored = MakeAssets();
        stored.mixer->SetStartSnapshot(stored.snapshots[1]);
        stored.mixer->SetUpdateMode(1);
        const std::string before = Dump(stored.mixer->EditMixerConstant());
        EXPECT_NE(std::string::npos, before.find("-4,2,4294967295,4,0,0 [5 3 ]")) << before;

        AudioMixer* read = Make<AudioMixer>();
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*stored.mixer, TestSupport::IsSwapped(kind));
        TypeTree tree;
        GenerateTypeTree(*stored.mixer, tree);
        TestSupport::ReadObject(kind, bytes, tree, *read);
        EXPECT_STREQ("Demo Mixer", read->GetName());
        EXPECT_EQ(stored.groups[0], (AudioMixerGroup*)read->GetMasterGroup());
        ASSERT_EQ(2u, read->GetSnapshots().size());
        EXPECT_EQ(stored.snapshots[1], (AudioMixerSnapshot*)read->GetSnapshots()[1]);
        EXPECT_EQ(stored.snapshots[1], (AudioMixerSnapshot*)read->GetStartSnapshot());
        EXPECT_FLOAT_EQ(-80.0f, read->GetSuspendThreshold());
        EXPECT_TRUE(read->GetEnableSuspend());
        EXPECT_EQ(1, read->GetUpdateMode());
        ASSERT_TRUE(read->EnsureValidConstant());
        EXPECT_EQ(before, Dump(*read->GetMixerConstant()));
        EXPECT_EQ("/Master/Music", std::string(read->GetGroupPathFromGUID(Guid(300).Get()).c_str()));
        EXPECT_EQ("/Master", std::string(read->GetGroupPathFromGUID(Guid(100).Get()).c_str()));
        EXPECT_EQ("Tones", std::string(read->GetGroupNameFromGUID(Guid(200).Get()).c_str()));
        EXPECT_EQ(1, GetSnapshotIndex(*read->GetMixerConstant(), "Quiet"));
        EXPECT_EQ(-1, GetExposedPropertyIndex(*read->GetMixerConstant(), "tonesvolume"));

        AudioMixerGroup* group = Make<AudioMixerGroup>();
        dynamic_array<uint8_t> groupBytes = TestSupport::WriteObject(*stored.groups[0], TestSupport::IsSwapped(kind));
        TypeTree groupTree;
        GenerateTypeTree(*stored.groups[0], groupTree);
        TestSupport::ReadObject(kind, groupBytes, groupTree, *group);
        EXPECT_EQ(stored.mixer, group->GetAudioMixer());
        EXPECT_EQ(Guid(100).Get(), group->GetGroupID());
        ASSERT_EQ(2u, group->GetChildren().size());
        EXPECT_EQ(stored.groups[2], (AudioMixerGroup*)group->GetChildren()[1]);

        AudioMixerSnapshot* snapshot = Make<AudioMixerSnapshot>();
        dynamic_array<uint8_t> snapshotBytes = TestSupport::WriteObject(*stored.snapshots[1], TestSupport::IsSwapped(kind));
        TypeTree snapshotTree;
        GenerateTypeTree(*stored.snapshots[1], snapshotTree);
        TestSupport::ReadObject(kind, snapshotBytes, snapshotTree, *snapshot);
        EXPECT_EQ(stored.mixer, snapshot->GetAudioMixer());
        EXPECT_EQ(Guid(700).Get(), snapshot->GetSnapshotID());
        // Made at run time (awake mode bit 4): a GUID of its own, matching nothing in the constant.
        snapshot->AwakeFromLoad(4);
        EXPECT_NE(Guid(700).Get(), snapshot->GetSnapshotID());

        // Only the required parts: one group, one snapshot, no effects, transitions or exposed names.
        AudioMixer* bare = Make<AudioMixer>("Bare");
        AudioMixerConstant& c = bare->EditMixerConstant();
        GroupConstant master;
        master.volumeIndex = 0, master.pitchIndex = 0;
        Fill(bare->GetConstantAllocator(), c.groups, c.numGroups, {master});
        FillOfCount(bare->GetConstantAllocator(), c.groupGUIDs, {Guid(1)});
        Fill(bare->GetConstantAllocator(), c.snapshots, c.numSnapshots, {SnapshotConstant()});
        Fill(bare->GetConstantAllocator(), c.snapshots[0].values, c.snapshots[0].numValues, {0.0f});
        FillOfCount(bare->GetConstantAllocator(), c.snapshotGUIDs, {Guid(2)});
        AudioMixer* bareRead = Make<AudioMixer>();
        dynamic_array<uint8_t> bareBytes = TestSupport::WriteObject(*bare, TestSupport::IsSwapped(kind));
        TypeTree bareTree;
        GenerateTypeTree(*bare, bareTree);
        TestSupport::ReadObject(kind, bareBytes, bareTree, *bareRead);
        ASSERT_TRUE(bareRead->EnsureValidConstant());
        const AudioMixerConstant& r = *bareRead->GetMixerConstant();
        EXPECT_EQ(0u, r.numEffects);
        EXPECT_TRUE(r.effects.IsNull() && r.effectGUIDs.IsNull() && r.exposedParameterNames.IsNull() && r.groupNameBuffer.IsNull());
        EXPECT_TRUE(r.snapshots[0].transitionTypes.IsNull() && r.snapshots[0].transitionIndices.IsNull());
        EXPECT_EQ(0u, r.numExposedParameters);
        EXPECT_EQ("", std::string(bareRead->GetGroupNameFromGUID(Guid(1).Get()).c_str()));
    }
}

// A start snapshot that resolves to nothing becomes the first snapshot.
TEST_F(AudioMixerTest, AMixerWithoutItsStartSnapshotStartsWithTheFirst)
{
    Assets assets = MakeAssets();
    assets.mixer->CheckConsistency();
    EXPECT_EQ(assets.snapshots[0], (AudioMixerSnapshot*)assets.mixer->GetStartSnapshot());
    AudioMixer* empty = Make<AudioMixer>();
    empty->CheckConsistency();
    EXPECT_TRUE(empty->GetStartSnapshot().IsNull());
}

// Indices and counts out of range, and chains of parents that loop, make the constant a missing
// one: every call that needs the runtime says "Mixer is not initialized" and nothing crashes.
TEST_F(AudioMixerTest, DamagedConstantsLeaveTheMixerUninitialised)
{
    struct Row
    {
        const char* name;
        std::function<void(AudioMixerConstant&)> damage;
    };
    const Row rows[] = {
        {"whole", [](AudioMixerConstant&) {}},
        {"parent out of range", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 7; }},
        {"parents in a loop", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2, c.groups[2].parentConstantIndex = 1; }},
        {"a parent's parent out of range",
         [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2, c.groups[2].parentConstantIndex = -100000000; }},
        {"a group its own parent", [](AudioMixerConstant& c) { c.groups[2].parentConstantIndex = 2; }},
        {"master with a parent", [](AudioMixerConstant& c) { c.groups[0].parentConstantIndex = 1; }},
        {"volume index", [](AudioMixerConstant& c) { c.groups[1].volumeIndex = 6; }},
        {"pitch index", [](AudioMixerConstant& c) { c.groups[2].pitchIndex = 0xFFFFFFFFu; }},
        {"effect's group", [](AudioMixerConstant& c) { c.effects[0].groupConstantIndex = 3; }},
        {"send target", [](AudioMixerConstant& c) { c.effects[0].sendTargetEffectIndex = 2; }},
        {"previous effect", [](AudioMixerConstant& c) { c.effects[1].prevEffectIndex = 9; }},
        {"wet level index", [](AudioMixerConstant& c) { c.effects[1].wetMixLevelIndex = 6; }},
        {"effect parameter", [](AudioMixerConstant& c) { c.effects[1].parameterIndices[1] = 100; }},
        {"more receivers than side chains", [](AudioMixerConstant& c) { c.numSideChainBuffers = 0; }},
        {"transition index", [](AudioMixerConstant& c) { c.snapshots[1].transitionIndices[0] = 6; }},
        {"snapshots of different lengths", [](AudioMixerConstant& c) { c.snapshots[1].numValues = 5; }},
        {"exposed index", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 6; }},
        {"group GUIDs missing", [](AudioMixerConstant& c) { c.groupGUIDs = nullptr; }},
        {"no groups", [](AudioMixerConstant& c) { c.numGroups = 0, c.groups = nullptr, c.groupGUIDs = nullptr; }},
    };
    MakeManager();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Assets assets = MakeAssets();
        row.damage(assets.mixer->EditMixerConstant());
        Reload(*assets.mixer);
        const bool whole = std::string(row.name) == "whole";
        LogCapture log;
        float value = 1.0f;
        EXPECT_EQ(whole, assets.mixer->SetFloat("TonesVolume", -6.0f));
        EXPECT_EQ(whole, assets.mixer->GetFloat("TonesVolume", &value));
        assets.mixer->Update(0.1f);
        EXPECT_EQ(whole, assets.mixer->GetFMODChannelGroup(Guid(200).Get()) != nullptr);
        EXPECT_EQ(whole ? 0u : 4u, log.Count("Mixer is not initialized"));
        EXPECT_EQ(whole, assets.mixer->GetMixerConstant() != nullptr);
        assets.mixer->MainThreadCleanup();
    }

    // Stored bytes cut short anywhere read as far as they go (the tolerant reader), never further.
    Assets assets = MakeAssets();
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*assets.mixer, false);
    TypeTree tree;
    GenerateTypeTree(*assets.mixer, tree);
    for (size_t size = 0; size < bytes.size(); size += 7)
    {
        dynamic_array<uint8_t> cut;
        cut.assign(bytes.begin(), bytes.begin() + size);
        AudioMixer* read = Make<AudioMixer>();
        TestSupport::ReadObject(TestSupport::kSafe, cut, tree, *read);
        LogCapture log;
        read->Update(0.1f);
        read->MainThreadCleanup();
    }
}

// The kit's gains: 10^(dB / 20) within 0.7 %, exactly 0 at -80 dB and below; the six transition
// curves with their edges.
TEST_F(AudioMixerTest, DecibelGainsAndTransitionCurves)
{
    for (float db = -79.5f; db <= 20.0f; db += 0.25f)
        EXPECT_NEAR(powf(10.0f, db / 20.0f), DecibelsToGain(db), 0.007f * powf(10.0f, db / 20.0f)) << db;
    EXPECT_EQ(0.0f, DecibelsToGain(-80.0f));
    EXPECT_EQ(0.0f, DecibelsToGain(-200.0f));
    EXPECT_EQ(0.0f, DecibelsToGain(NAN));
    EXPECT_EQ(1.0f, DecibelsToGain(0.0f));
    {
        // A run of levels converted at once: each gain the single conversion's, bit for bit, over
        // the clamps, the silence below -80 dB, NaN and a length that leaves a tail.
        std::vector<float> db = {-80.0f, -79.99f, -0.0f, 6.0206f, 20.0f, 500.0f, 3000.0f, -3000.0f, -1e-7f, 1e-7f, NAN, INFINITY, -INFINITY};
        for (float d = -80.0f; d <= 20.0f; d += 0.37f)
            db.push_back(d);
        std::vector<float> gains(db.size());
        DecibelsToGains(db.data(), gains.data(), db.size());
        for (size_t i = 0; i < db.size(); ++i)
        {
            const float one = DecibelsToGain(db[i]);
            uint32_t a, b;
            memcpy(&a, &gains[i], sizeof(a));
            memcpy(&b, &one, sizeof(b));
            ASSERT_EQ(b, a) << db[i] << " dB";
        }
    }
    // The fast power itself, over the bases and exponents of the level math.
    for (float a : {0.01f, 0.1f, 0.5f, 2.0f, 10.0f, 1000.0f})
        for (float b : {-3.0f, -0.5f, 1e-5f, 0.3f, 2.5f})
            EXPECT_NEAR(powf(a, b), FastPow(a, b), 0.007f * powf(a, b)) << a << "^" << b;
    EXPECT_EQ(1.0f, AudioMeasurement_GetTimeConstant(0.9f, 0.0f)) << "no samples: instant";
    // The fast power's error, seen through 1 - x.
    EXPECT_NEAR(1.0f - powf(0.01f, 1.0f / 100.0f), AudioMeasurement_GetTimeConstant(0.99f, 100.0f), 0.003f);

    struct Row
    {
        uint32_t code;
        float t, expected; // from 0 to 10
    };
    const Row rows[] = {
        {0, 0.25f, 2.5f},  {1, 0.5f, 5.0f},   {1, 0.25f, 1.5625f}, {1, 2.0f, 10.0f}, {2, 0.5f, 2.5f},
        {3, 0.25f, 5.0f},  {4, 0.0f, 0.0f},   {4, 1e-6f, 10.0f},   {5, 0.99f, 0.0f}, {5, 1.0f, 10.0f},
        {9, 0.5f, 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(row.expected, EvaluateTransitionCurve(row.code, 0.0f, 10.0f, row.t)) << row.code << " at " << row.t;
    EXPECT_FLOAT_EQ(3.0f, EvaluateTransitionCurve(9, 3.0f, 3.0f, 0.5f)) << "equal ends give the end";
}

// Mute and solo as the groups' own flags and their ancestors' say.
TEST_F(AudioMixerTest, MuteAndSoloFollowTheGroupTree)
{
    struct Row
    {
        const char* name;
        bool mute[3], solo[3];
        uint8_t expected[3];
    };
    const Row rows[] = {
        {"nothing", {false, false, false}, {false, false, false}, {0, 0, 0}},
        {"master muted mutes all", {true, false, false}, {false, false, false}, {1, 1, 1}},
        {"one muted", {false, true, false}, {false, false, false}, {0, 1, 0}},
        {"a solo mutes the others", {false, false, false}, {false, true, false}, {1, 0, 1}},
        {"master soloed keeps all", {false, true, false}, {true, false, false}, {0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Assets assets = MakeAssets();
        AudioMixerConstant& c = assets.mixer->EditMixerConstant();
        for (int g = 0; g < 3; ++g)
            c.groups[g].mute = row.mute[g], c.groups[g].solo = row.solo[g];
        std::vector<uint8_t> muted;
        ComputeMuteSolo(c, muted);
        EXPECT_EQ(std::vector<uint8_t>(row.expected, row.expected + 3), muted);
    }
    // Looping parents (a constant never validated) still end.
    Assets assets = MakeAssets();
    AudioMixerConstant& c = assets.mixer->EditMixerConstant();
    c.groups[1].parentConstantIndex = 2, c.groups[2].parentConstantIndex = 1, c.groups[0].solo = true;
    std::vector<uint8_t> muted;
    ComputeMuteSolo(c, muted);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 1}), muted);
}

// A source routed into "Tones" is heard at the group's volume: an exposed override halves it and
// holds through a snapshot transition to -80 dB over a second, which, once cleared, ramps the
// tone down to exact silence.
TEST_F(AudioMixerTest, GroupVolumesSnapshotsAndExposedValuesAreHeardThroughTheKit)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));

    Assets assets = MakeAssets();
    Reload(*assets.mixer);
    AudioSource* source = MakeSource(MakeToneClip(4.0), assets.groups[1]);
    source->Play();
    EXPECT_NEAR(0.5, NextLevel(), 0.005);

    LogCapture log;
    EXPECT_TRUE(assets.mixer->SetFloat("TonesVolume", -6.0206f));
    float value = 0.0f;
    EXPECT_TRUE(assets.mixer->GetFloat("TonesVolume", &value));
    EXPECT_FLOAT_EQ(-6.0206f, value);
    EXPECT_NEAR(0.25, NextLevel(), 0.003);

    assets.mixer->TransitionToSnapshot(assets.snapshots[1], 1.0f);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_NEAR(0.25, NextLevel(), 0.003) << "the override holds, frame " << frame;
    EXPECT_FALSE(assets.mixer->SetFloat("Nope", 1.0f));
    EXPECT_EQ(1u, log.Count("Exposed name does not exist: Nope"));

    // The transition started from the overridden -6.02 dB; cleared at progress 0.3, the tones
    // follow it from the next update on: -6.02 dB + 0.4 of the way to -80 dB.
    EXPECT_TRUE(assets.mixer->ClearFloat("TonesVolume"));
    const double from = -6.0206, span = -80.0 - from;
    EXPECT_NEAR(0.5 * std::pow(10.0, (from + 0.4 * span) / 20.0), NextLevel(), 0.0002);
    EXPECT_TRUE(assets.mixer->GetFloat("TonesVolume", &value));
    EXPECT_NEAR(from + 0.4 * span, value, 1e-4);
    for (int frame = 0; frame < 4; ++frame)
        NextLevel();
    const double last = 0.5 * std::pow(10.0, (from + 0.9 * span) / 20.0);
    EXPECT_NEAR(last, NextLevel(), 0.05 * last);
    EXPECT_EQ(0.0, NextLevel()) << "-80 dB is exact silence";
    EXPECT_TRUE(source->IsPlaying());

    // Back to the start snapshot at once.
    assets.mixer->SetCurrentSnapshot(assets.snapshots[0]);
    EXPECT_NEAR(0.5, NextLevel(), 0.005);
    EXPECT_EQ(0u, log.Count("Mixer is not initialized"));

    // A weighted mix of both, 3 : 1, is -20 dB on the tones at once (duration 0).
    const std::vector<PPtr<AudioMixerSnapshot> > both = {assets.snapshots[0], assets.snapshots[1]};
    const float weights[] = {3.0f, 1.0f};
    assets.mixer->SetWeightedMix(both, weights, 0.0f);
    EXPECT_NEAR(0.05, NextLevel(), 0.0005);

    // A snapshot of another mixer: its name is not here, so snapshot 0 with the error.
    AudioMixerSnapshot* stranger = Make<AudioMixerSnapshot>("Elsewhere");
    assets.mixer->TransitionToSnapshot(stranger, 0.0f);
    EXPECT_EQ(1u, log.Count("Snapshot name does not exist: Elsewhere"));
    EXPECT_NEAR(0.5, NextLevel(), 0.005);

    // The kit's restart takes the mixer's groups with it; the next need builds them again, from the
    // start snapshot, and the source plays through them.
    EXPECT_TRUE(assets.mixer->SetFloat("TonesVolume", -6.0206f));
    m_Manager->ShutdownReinitializeAndReload();
    source->Play();
    EXPECT_NEAR(0.5, NextLevel(), 0.005);
    EXPECT_TRUE(assets.mixer->SetFloat("TonesVolume", -6.0206f));
    EXPECT_NEAR(0.25, NextLevel(), 0.003);
}

// Transitions step by the update's time: 2 s in updates of 0.5 s, a jump at the start for the
// value that asks for it, a repeated call keeping its progress.
TEST_F(AudioMixerTest, TransitionsAdvanceByTheUpdatesTimeStep)
{
    MakeManager();
    Assets assets = MakeAssets();
    Reload(*assets.mixer);
    ASSERT_TRUE(assets.mixer->EnsureValidRuntime());
    const AudioMixerConstant& c = *assets.mixer->GetMixerConstant();
    AudioMixerMemory& memory = *assets.mixer->GetMemory();
    TransitionToSnapshot(memory, 1, 2.0f);
    const float tones[] = {-20.0f, -40.0f, -60.0f, -80.0f, -80.0f};
    for (int step = 0; step < 5; ++step)
    {
        UpdateAudioMixerMemory(c, memory, 0.5f);
        EXPECT_FLOAT_EQ(tones[step], GetLiveValue(memory, 2)) << step;
        EXPECT_FLOAT_EQ(2.0f, GetLiveValue(memory, 5)) << "the music's pitch jumps at the start";
        if (step == 1)
            TransitionToSnapshot(memory, 1, 2.0f);
    }
    EXPECT_FLOAT_EQ(1.0f, memory.transitionProgress);
    // All weights 0 or negative: everything moves towards 0.
    const int snapshots[] = {0, 1};
    const float weights[] = {0.0f, -1.0f};
    SetWeightedMix(c, memory, snapshots, weights, 2, 0.0f);
    UpdateAudioMixerMemory(c, memory, 0.1f);
    EXPECT_FLOAT_EQ(0.0f, GetLiveValue(memory, 1));
    EXPECT_FLOAT_EQ(0.0f, GetLiveValue(memory, 2));
}

// The manager's frame update steps each mixer by its update mode: the scaled time step (stopped here
// by a time scale of 0) or the unscaled one.
TEST_F(AudioMixerTest, MixersInTheUnscaledModeFollowTheUnscaledStep)
{
    MakeManager();
    static const AudioFrameServices kStopped = {[] { return 0.0f; }, [] { return 0.5f; }, [] { return false; }};
    SetAudioFrameServices(&kStopped);
    for (int mode = 0; mode < 2; ++mode)
    {
        Assets assets = MakeAssets(mode == 0 ? "Scaled" : "Unscaled");
        Reload(*assets.mixer);
        assets.mixer->SetUpdateMode(mode);
        ASSERT_TRUE(assets.mixer->EnsureValidRuntime());
        AudioMixerMemory& memory = *assets.mixer->GetMemory();
        const float start = GetLiveValue(memory, 2);
        TransitionToSnapshot(memory, 1, 2.0f);
        m_Manager->Update();
        EXPECT_FLOAT_EQ(mode == 0 ? start : -20.0f, GetLiveValue(memory, 2)) << mode;
    }
}

// Play mode's end lets the exposed values go; its start does too and applies the start snapshot.
TEST_F(AudioMixerTest, PlayModeStepsLetExposedValuesGo)
{
    MakeManager();
    Assets assets = MakeAssets();
    Reload(*assets.mixer);
    float stored = 1.0f, value = 0.0f;
    ASSERT_TRUE(assets.mixer->GetFloat("TonesVolume", &stored));
    ASSERT_TRUE(assets.mixer->SetFloat("TonesVolume", stored - 6.0f));
    GlobalCallbacks::Get().exitPlayMode.Invoke();
    ASSERT_TRUE(assets.mixer->GetFloat("TonesVolume", &value));
    EXPECT_FLOAT_EQ(stored, value);
    ASSERT_TRUE(assets.mixer->SetFloat("TonesVolume", stored - 6.0f));
    GlobalCallbacks::Get().enterPlayModePreAwake.Invoke();
    ASSERT_TRUE(assets.mixer->GetFloat("TonesVolume", &value));
    EXPECT_FLOAT_EQ(stored, value);
}

// Mixers route into one another's groups; a route that would come back is refused and the old one stays.
TEST_F(AudioMixerTest, MixersRouteIntoEachOtherButNeverInALoop)
{
    MakeManager();
    Assets first = MakeAssets("First");
    Assets second = MakeAssets("Second");
    Reload(*first.mixer);
    Reload(*second.mixer);
    LogCapture log;
    first.mixer->SetOutputAudioMixerGroup(second.groups[1]);
    EXPECT_EQ(second.groups[1], (AudioMixerGroup*)first.mixer->GetOutputGroup());
    second.mixer->SetOutputAudioMixerGroup(first.groups[2]);
    EXPECT_EQ(1u, log.Count("Cannot set Output Mixer for AudioMixer: Second, creates curcular routing."));
    EXPECT_TRUE(second.mixer->GetOutputGroup().IsNull());
    first.mixer->SetOutputAudioMixerGroup(first.groups[1]);
    EXPECT_EQ(1u, log.Count("Cannot set Output Mixer for AudioMixer: First, creates curcular routing."));
    EXPECT_EQ(second.groups[1], (AudioMixerGroup*)first.mixer->GetOutputGroup());

    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(FMOD_OK, first.mixer->GetFMODChannelGroup(Guid(100).Get())->getParentGroup(&parent));
    EXPECT_EQ(second.mixer->GetFMODChannelGroup(Guid(200).Get()), parent);

    std::vector<PPtr<AudioMixerGroup> > found;
    first.mixer->FindGroupsWithPartialPath("", found);
    EXPECT_EQ(3u, found.size());
    first.mixer->FindGroupsWithPartialPath("Master/Mu", found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(first.groups[2], (AudioMixerGroup*)found[0]);
    // Paths begin with "/": "/Master" finds the master and every group below it.
    first.mixer->FindGroupsWithPartialPath("/Master", found);
    EXPECT_EQ(3u, found.size());
    first.mixer->FindGroupsWithPartialPath("/Tones", found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(first.groups[1], (AudioMixerGroup*)found[0]);
    EXPECT_EQ(first.snapshots[1], (AudioMixerSnapshot*)first.mixer->FindSnapshotFromName("Quiet"));
    EXPECT_TRUE(first.mixer->FindSnapshotFromName("quiet").IsNull());

    // A mixer routed into another's group hangs on it: it loses its kit groups with that mixer's
    // clean-up, and makes them again, routed to the device, at its next need.
    EXPECT_TRUE(m_Manager->GroupGUIDHasDependentMixers(Guid(200).Get()));
    EXPECT_FALSE(m_Manager->GroupGUIDHasDependentMixers(Guid(300).Get()));
    ASSERT_NE(nullptr, first.mixer->GetMemory());
    second.mixer->Cleanup();
    EXPECT_EQ(nullptr, first.mixer->GetMemory());
    ASSERT_TRUE(first.mixer->EnsureValidRuntime());
    parent = nullptr;
    ASSERT_EQ(FMOD_OK, first.mixer->GetFMODChannelGroup(Guid(100).Get())->getParentGroup(&parent));
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), parent);
}

// The fader passes a gain within 0.001 of 1 untouched and keeps its gain, ramps from there to a
// new target over one block; meters follow a stereo block, channel 8 the louder, peaks held two
// seconds. The duck volume above its knee takes 1 - 1/R dB off per dB over the threshold.
TEST_F(AudioMixerTest, FadersMetersAndDuckVolume)
{
    const unsigned kFrames = 480;
    ChannelGroupData data;
    data.InitMetering(48000.0f);
    data.flags = kFaderApplyGain | kFaderMeasureLevels;
    data.currentGain = 0.25f;
    data.targetGain = 1.0005f;
    OstraAudioEffectState state = {};
    state.effectdata = &data;
    std::vector<float> in(kFrames * 2), out(kFrames * 2);
    for (unsigned f = 0; f < kFrames; ++f)
        in[f * 2] = 0.5f, in[f * 2 + 1] = -0.25f;
    AudioMixerFaderProcessCallback(&state, in.data(), out.data(), kFrames, 2, 2);
    EXPECT_EQ(in, out);
    EXPECT_EQ(0.25f, data.currentGain);
    data.targetGain = 0.5f;
    AudioMixerFaderProcessCallback(&state, in.data(), out.data(), kFrames, 2, 2);
    EXPECT_FLOAT_EQ(0.5f * 0.25f, out[0]) << "the ramp starts at the kept gain";
    EXPECT_NEAR(0.5f * 0.5f, out[(kFrames - 1) * 2], 0.001f);
    for (unsigned f = 0; f < kFrames; ++f)
    {
        // One step a frame, both channels of a frame at its gain.
        const float gain = 0.25f + 0.25f * float(f) / float(kFrames);
        ASSERT_NEAR(0.5f * gain, out[f * 2], 1e-6f) << f;
        ASSERT_NEAR(-0.25f * gain, out[f * 2 + 1], 1e-6f) << f;
    }
    EXPECT_EQ(0.5f, data.currentGain);
    // At its target the gain stays, every sample of the block at it (an odd length leaves a tail).
    std::fill(out.begin(), out.end(), 0.0f);
    AudioMixerFaderProcessCallback(&state, in.data(), out.data(), kFrames - 1, 2, 2);
    for (unsigned f = 0; f < kFrames - 1; ++f)
    {
        ASSERT_EQ(0.5f * 0.5f, out[f * 2]) << f;
        ASSERT_EQ(-0.25f * 0.5f, out[f * 2 + 1]) << f;
    }
    EXPECT_EQ(0.0f, out[(kFrames - 1) * 2]) << "past the block";

    // A second of the block at unit gain: the levels settle at the amplitudes (a constant signal).
    data.targetGain = 1.0f;
    for (int block = 0; block < 100; ++block)
        AudioMixerFaderProcessCallback(&state, in.data(), out.data(), kFrames, 2, 2);
    EXPECT_NEAR(0.5f, data.GetMeasuredVULevel(0), 0.001f);
    EXPECT_NEAR(0.25f, data.GetMeasuredVULevel(1), 0.001f);
    EXPECT_NEAR(0.5f, data.GetMeasuredVULevel(8), 0.001f) << "channel 8 is the louder";
    // Silence: the level falls at once, the peak holds for two seconds, then falls.
    std::vector<float> silence(kFrames * 2, 0.0f);
    for (int block = 0; block < 150; ++block)
        AudioMixerFaderProcessCallback(&state, silence.data(), out.data(), kFrames, 2, 2);
    EXPECT_LT(data.GetMeasuredVULevel(0), 0.01f);
    EXPECT_NEAR(0.5f, data.GetMeasuredPeakLevel(0), 0.001f) << "held after 1.5 s";
    for (int block = 0; block < 100; ++block)
        AudioMixerFaderProcessCallback(&state, silence.data(), out.data(), kFrames, 2, 2);
    EXPECT_LT(data.GetMeasuredPeakLevel(0), 0.4f) << "falling after 2.5 s";

    // The duck volume on its own input (side-chain mix 0), instant detection, knee 0.
    struct Row
    {
        float threshold, ratio, level; // dB
        float expected;                // dB of gain
    };
    const Row rows[] = {
        {-20.0f, 4.0f, -10.0f, -7.5f}, {-20.0f, 4.0f, 0.0f, -15.0f}, {-20.0f, 2.0f, -10.0f, -5.0f},
        {-20.0f, 4.0f, -30.0f, 0.0f},  {-30.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.level);
        OstraAudioEffectState duck = {};
        duck.samplerate = 48000;
        ASSERT_EQ(0, AudioMixerDuckingCreateCallback(&duck));
        const float parameters[kDuckParameterCount] = {row.threshold, row.ratio, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < kDuckParameterCount; ++i)
            AudioMixerDuckingSetParameterCallback(&duck, i, parameters[i]);
        std::vector<float> x(64 * 2, powf(10.0f, row.level / 20.0f)), y(x.size());
        AudioMixerDuckingProcessCallback(&duck, x.data(), y.data(), 64, 2, 2);
        EXPECT_NEAR(row.expected, 20.0f * log10f(y.back() / x.back()), 0.01f);
        float readings[3] = {0, 0, 99.0f};
        AudioMixerDuckingGetFloatBufferCallback(&duck, "any", readings, 2);
        EXPECT_NEAR(row.expected, readings[1], 0.01f);
        EXPECT_EQ(99.0f, readings[2]) << "no more than asked";
        AudioMixerDuckingDestroyCallback(&duck);
    }
}

// The test plug-in's four effects: listed once each however often the list is refreshed, gone
// with their plug-in; "Test Gain" processes inside a mixer's group (its counter advancing, 0.5
// halving the direct sound) beside a send into another group's receive; a failing callback
// answers 80; an effect no plug-in offers is logged and the mixer goes on.
TEST_F(AudioMixerTest, PluginEffectsLoadOnceAndRunInAMixer)
{
    void* library = UseTestPlugin();
    ASSERT_NE(nullptr, library) << dlerror();
    MakeManager();
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        int count = 0;
        AudioEffectInternalDefinition** list = GetAudioEffectDefinitions(count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            if (list[i]->fmodType == FMOD_DSP_TYPE_UNKNOWN)
                names.push_back(list[i]->GetDefinition().name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"Test Failing", "Test Gain", "Test Side Chain", "Test Spatializer"}), names);
    }
    EXPECT_EQ(nullptr, GetAudioEffectDefinition("test gain"));
    std::vector<AudioEffectInternalDefinition*> spatializers;
    GetAudioSpatializerDefinitions(spatializers);
    ASSERT_EQ(1u, spatializers.size());
    OstraAudioSpatializerData* spatial = nullptr;
    FMOD::DSP* spatializer = spatializers[0]->CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr, &spatial);
    ASSERT_NE(nullptr, spatializer);
    ASSERT_NE(nullptr, spatial);
    EXPECT_EQ(4.0f, reinterpret_cast<float (*)()>(dlsym(library, "TestSpatializerIdentity"))()) << "identity matrices";
    spatializer->release();
    // A spatializing source gets the manager's spatializer on its dry group, and loses it.
    LogCapture spatialLog;
    m_Manager->SetSpatializerPluginName("Test Spatializer");
    AudioSource* spatialSource = MakeSource(MakeToneClip(1.0), Vector3f(0, 0, 0), 1.0f);
    spatialSource->SetSpatialize(true);
    spatialSource->Play();
    ASSERT_NE(nullptr, spatialSource->GetSpatializerDSP());
    EXPECT_EQ(1.0f, spatialSource->GetSpatializerData()->sourcematrix[15]);
    float unused = 0.0f;
    EXPECT_TRUE(spatialSource->GetSpatializerFloat(0, &unused));
    spatialSource->SetSpatialize(false);
    EXPECT_EQ(nullptr, spatialSource->GetSpatializerDSP());
    EXPECT_FALSE(spatialSource->SetSpatializerFloat(0, 1.0f));
    m_Manager->SetSpatializerPluginName("Nobody's Spatializer");
    spatialSource->SetSpatialize(true);
    EXPECT_EQ(nullptr, spatialSource->GetSpatializerDSP());
    EXPECT_EQ(1u, spatialLog.Count("the associated plugin was not found or initialized properly"));
    spatialSource->Stop(true);
    m_Manager->SetSpatializerPluginName("");

    FMOD::DSP* failing = GetAudioEffectDefinition("Test Failing")->CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(nullptr, failing);
    EXPECT_EQ(80, int(failing->setParameter(0, 1.0f)));
    failing->release();

    // The demo mixer with a send from "Tones" into the receive of "Music", then "Test Gain" on
    // "Tones", and an effect no plug-in has.
    MakeListener(Vector3f(0, 0, 0));
    Assets assets = MakeAssets();
    AudioMixerConstant& c = assets.mixer->EditMixerConstant();
    trelim::memory::Allocator& a = assets.mixer->GetConstantAllocator();
    EffectConstant fader = c.effects[0], receive = c.effects[1], send, gain, missing;
    receive.wetMixLevelIndex = kNoIndex;
    send.type = kEffectSend, send.groupConstantIndex = 1, send.sendTargetEffectIndex = 1, send.wetMixLevelIndex = 0;
    gain.type = kEffectFirstPlugin, gain.groupConstantIndex = 1;
    missing.type = kEffectFirstPlugin + 1, missing.groupConstantIndex = 2;
    Fill(a, c.effects, c.numEffects, {fader, receive, send, gain, missing});
    FillOfCount(a, c.effectGUIDs, {Guid(400), Guid(500), Guid(800), Guid(900), Guid(1000)});
    Fill(a, c.pluginEffectNameBuffer, c.pluginEffectNameBufferSize, TestSupport::MixerNameBuffer({"Test Gain", "Missing Effect"}));
    Reload(*assets.mixer);
    LogCapture log;
    ASSERT_TRUE(assets.mixer->EnsureValidRuntime());
    EXPECT_EQ(1u, log.Count("Audio effect Missing Effect could not be found. Check that the project contains the correct native audio "
                            "plugin libraries and that the importer settings are set up correctly."));
    AudioSource* source = MakeSource(MakeToneClip(4.0), assets.groups[1]);
    source->Play();
    NextLevel();
    EXPECT_NEAR(1.0, NextLevel(), 0.01) << "direct and sent";
    int (*calls)() = reinterpret_cast<int (*)()>(dlsym(library, "TestGainProcessCalls"));
    const int before = calls();
    FMOD::DSP* unit = assets.mixer->GetMemory()->effects[3].dsp;
    ASSERT_NE(nullptr, unit);
    ASSERT_EQ(FMOD_OK, unit->setParameter(0, 0.5f));
    float value = 0.0f;
    ASSERT_EQ(FMOD_OK, unit->getParameter(0, &value, nullptr, 0));
    EXPECT_EQ(0.5f, value);
    EXPECT_NEAR(0.75, NextLevel(), 0.01) << "the direct sound halved, the send before the gain";
    EXPECT_GE(calls() - before, 4) << "a block at a time";

    // The plug-in gone from the registry: its definitions go at the next refresh.
    assets.mixer->MainThreadCleanup();
    g_TestPluginCount = 0;
    int count = -1;
    AudioEffectInternalDefinition** left = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
        EXPECT_NE(FMOD_DSP_TYPE_UNKNOWN, left[i]->fmodType) << left[i]->GetDefinition().name << " outlived its plug-in";
}

// A spatializing source hands the test spatializer its place and the listener's each frame: the
// plug-in pans by the source's place in the listener's space (3, 0, 4 away: the left at 0.4) while
// the kit plays the channel unpanned, and the plug-in's halving of the distance attenuation (1/5
// at distance 5) is in the channel's volume, the kit's own rolloff staying 1. The blend, spread,
// pan and zone mix reach the record; a parameter the plug-in refuses, and an attenuation it refuses
// or answers with no number, leave the source's own. Without a listener the listener's matrix is
// the source's.
TEST_F(AudioMixerTest, SpatializersPlaceTheSourceAroundTheListenerAndTakeItsAttenuation)
{
    void* library = UseTestPlugin();
    ASSERT_NE(nullptr, library) << dlerror();
    int (*seen)(float*) = reinterpret_cast<int (*)(float*)>(dlsym(library, "TestSpatializerSeen"));
    ASSERT_NE(nullptr, seen);
    MakeManager();
    m_Manager->SetSpatializerPluginName("Test Spatializer");
    AudioListener* listener = MakeListener(Vector3f(1, 0, 0));
    AudioSource* source = MakeSource(MakeToneClip(4.0), Vector3f(4, 0, 4), 1.0f);
    source->SetSpread(90.0f);
    source->SetReverbZoneMix(0.5f);
    source->SetStereoPan(0.5f);
    source->SetLoop(true);
    EXPECT_FALSE(source->SetSpatializerFloat(0, 2.0f)) << "no spatializer yet";
    source->SetSpatialize(true);
    source->Play();
    ASSERT_NE(nullptr, source->GetSpatializerDSP());
    const auto level = [this](int channel) {
        m_Manager->Update();
        std::vector<float> out(4800 * 2);
        EXPECT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->renderOffline(out.data(), 4800));
        return audiotest::ToneAmplitude(out, channel, 440.0, 2400, 2400);
    };
    level(0);
    const int blocksBefore = seen(nullptr);
    EXPECT_NEAR(0.5 * 0.1 * 0.4, level(0), 0.002);
    EXPECT_NEAR(0.5 * 0.1, level(1), 0.002);
    float values[8] = {};
    EXPECT_GT(seen(values), blocksBefore);
    const float expected[8] = {1.0f, 90.0f, 0.5f, 0.5f, 3.0f, 0.0f, 4.0f, 5.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(expected[i], values[i], 1e-4f) << "seen " << i;
    const OstraAudioSpatializerData& data = *source->GetSpatializerData();
    EXPECT_EQ(4.0f, data.sourcematrix[12]);
    EXPECT_EQ(4.0f, data.sourcematrix[14]);
    EXPECT_EQ(-1.0f, data.listenermatrix[12]) << "the listener's world-to-local matrix";
    FMOD_CHANNEL* channel = reinterpret_cast<FMOD_CHANNEL*>(source->GetChannel().GetInstance()->GetFMODChannel());
    EXPECT_EQ(1.0f, AudioSource::rolloffCallback(channel, 5.0f));
    EXPECT_FLOAT_EQ(0.1f, source->CalculateDistanceAttenuation());

    // The plug-in's parameters through the source.
    EXPECT_TRUE(source->SetSpatializerFloat(0, 2.0f));
    float gain = 0.0f;
    EXPECT_TRUE(source->GetSpatializerFloat(0, &gain));
    EXPECT_EQ(2.0f, gain);
    EXPECT_FALSE(source->SetSpatializerFloat(5, 1.0f));
    EXPECT_NEAR(2.0 * 0.5 * 0.1, level(1), 0.004);
    for (float refusal : {1.0f, 2.0f})
    {
        ASSERT_TRUE(source->SetSpatializerFloat(1, refusal));
        EXPECT_FLOAT_EQ(0.2f, source->CalculateDistanceAttenuation()) << refusal;
        EXPECT_NEAR(2.0 * 0.5 * 0.2, level(1), 0.004) << refusal;
    }
    ASSERT_TRUE(source->SetSpatializerFloat(1, 0.0f));

    listener->SetEnabled(false);
    level(1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(data.sourcematrix[i], data.listenermatrix[i]) << i;
    EXPECT_FLOAT_EQ(0.5f, source->CalculateDistanceAttenuation()) << "distance 0 without a listener";
    listener->SetEnabled(true);

    // Without the spatializer the kit's rolloff is the source's again.
    source->SetSpatialize(false);
    EXPECT_EQ(nullptr, source->GetSpatializerDSP());
    level(1);
    EXPECT_FLOAT_EQ(0.2f, AudioSource::rolloffCallback(channel, 5.0f));
    source->Stop(true);
}

// Once nothing plays and the output has stayed quiet, the mixer suspends and reads -80 dB; a
// source starting to play wakes it.
TEST_F(AudioMixerTest, SilentMixersSuspendAndPlayingResumesThem)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    Assets assets = MakeAssets();
    Reload(*assets.mixer);
    ASSERT_TRUE(assets.mixer->EnsureValidRuntime());
    EXPECT_TRUE(assets.mixer->IsSuspended()) << "nothing plays at creation";
    AudioSource* source = MakeSource(MakeToneClip(0.3), assets.groups[1]);
    source->Play();
    EXPECT_FALSE(assets.mixer->IsSuspended());
    NextLevel();
    VUInfo info;
    EXPECT_EQ(2, assets.mixer->GetGroupVUInfo(Guid(100).Get(), false, &info));
    EXPECT_NEAR(20.0 * std::log10(0.5 / std::sqrt(2.0)), info.level[0], 3.0) << "a sine's mean square";
    EXPECT_GT(info.peak[8], -20.0f);
    EXPECT_EQ(0, assets.mixer->GetGroupVUInfo(Guid(12345).Get(), false, &info));
    int frames = 0;
    while (!assets.mixer->IsSuspended() && frames < 40)
    {
        NextLevel();
        ++frames;
    }
    EXPECT_TRUE(assets.mixer->IsSuspended());
    // A second's wait after the last sound, and the level's fall below -80 dB.
    EXPECT_GE(frames, 12);
    EXPECT_EQ(2, assets.mixer->GetGroupVUInfo(Guid(100).Get(), true, &info));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(-80.0f, info.level[i]) << i;
    source->Play();
    EXPECT_FALSE(assets.mixer->IsSuspended());
    EXPECT_NEAR(0.5, NextLevel(), 0.01);
}
} // namespace AudioMixerTestsSupport

namespace AudioMixerTestsSupport
{
// The kit's own unit types are listed as effect definitions beside the plug-ins': names without the
// kit's prefix, "hz" read as "Hz", display scale and exponent from the unit and range, the unit's
// values as defaults; a definition makes a unit of its type.
TEST_F(AudioMixerTest, TheKitsUnitTypesAreEffectDefinitions)
{
    // Woken as the settings' load wakes it, before the manager can be found: the started kit answers.
    LogCapture start;
    MakeManager(32, 512, false, true);
    EXPECT_EQ(0u, start.Count("Instantiation of FMOD effect type"));
    struct Row
    {
        const char* name;
        FMOD_DSP_TYPE type;
        uint32_t parameters;
        int index;
        const char* parameter;
        const char* unit;
        float minimum, maximum, defaultValue, scale, exponent;
    };
    const Row rows[] = {
        {"Lowpass", FMOD_DSP_TYPE_LOWPASS, 2, 0, "Cutoff freq", "Hz", 10.0f, 22000.0f, 5000.0f, 1.0f, 3.0f},
        {"Highpass", FMOD_DSP_TYPE_HIGHPASS, 2, 1, "Resonance", "", 1.0f, 10.0f, 1.0f, 1.0f, 1.0f},
        {"Echo", FMOD_DSP_TYPE_ECHO, 5, 0, "Delay", "ms", 10.0f, 5000.0f, 500.0f, 1.0f, 3.0f},
        {"Echo", FMOD_DSP_TYPE_ECHO, 5, 1, "Decay", "%", 0.0f, 1.0f, 0.5f, 100.0f, 1.0f},
        {"Distortion", FMOD_DSP_TYPE_DISTORTION, 1, 0, "Level", "", 0.0f, 1.0f, 0.5f, 1.0f, 1.0f},
        {"Chorus", FMOD_DSP_TYPE_CHORUS, 8, 5, "Rate", "Hz", 0.0f, 20.0f, 0.8f, 1.0f, 3.0f},
        {"SFX Reverb", FMOD_DSP_TYPE_SFXREVERB, 14, 9, "Diffusion", "%", 0.0f, 100.0f, 100.0f, 1.0f, 1.0f},
        {"SFX Reverb", FMOD_DSP_TYPE_SFXREVERB, 14, 11, "HF Reference", "Hz", 20.0f, 20000.0f, 5000.0f, 1.0f, 3.0f},
    };
    for (int refresh = 0; refresh < 2; ++refresh)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + " " + row.parameter);
            AudioEffectInternalDefinition* d = GetAudioEffectDefinition(row.name);
            ASSERT_NE(nullptr, d);
            EXPECT_EQ(row.type, d->fmodType);
            EXPECT_FALSE(d->failed);
            const OstraAudioEffectDefinition& definition = d->GetDefinition();
            EXPECT_EQ(sizeof(OstraAudioEffectDefinition), definition.structsize);
            ASSERT_EQ(row.parameters, definition.numparameters);
            const AudioEffectParameterDefinition& p = definition.paramdefs[row.index];
            EXPECT_STREQ(row.parameter, p.name);
            EXPECT_STREQ(row.unit, p.unit);
            ASSERT_NE(nullptr, p.description);
            EXPECT_NE(0u, strlen(p.description));
            EXPECT_EQ(row.minimum, p.min);
            EXPECT_EQ(row.maximum, p.max);
            EXPECT_FLOAT_EQ(row.defaultValue, p.defaultval);
            EXPECT_EQ(row.scale, p.displayscale);
            EXPECT_EQ(row.exponent, p.displayexponent);
        }
    EXPECT_EQ(nullptr, GetAudioEffectDefinition("FMOD Lowpass")) << "known without the kit's prefix";
    EXPECT_EQ(nullptr, GetAudioEffectDefinition("Mixer")) << "the pass-through unit is no effect";
    FMOD::DSP* unit = GetAudioEffectDefinition("Echo")->CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(nullptr, unit);
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    EXPECT_EQ(FMOD_OK, unit->getType(&type));
    EXPECT_EQ(FMOD_DSP_TYPE_ECHO, type);
    EXPECT_EQ(nullptr, GetAudioEffectState(unit)) << "the kit's units carry no plug-in state";
    unit->release();

    // A type the kit cannot make is a failed definition, with its message.
    LogCapture log;
    AudioEffectInternalDefinition unknown(m_Manager->GetFMODSystem(), FMOD_DSP_TYPE(2));
    EXPECT_TRUE(unknown.failed);
    EXPECT_EQ(0u, unknown.GetDefinition().numparameters);
    EXPECT_EQ(nullptr, unknown.CreateDSP(m_Manager->GetFMODSystem(), nullptr, nullptr));
    EXPECT_EQ(1u, log.Count("Instantiation of FMOD effect type 2 failed"));
}

// The manager's master unit is made from the engine's own "MasterDSP" definition and counts the
// kit's clock, from the clock's value at each start of the kit (a restart starts it again).
TEST_F(AudioMixerTest, TheMasterUnitCountsTheKitsClock)
{
    AudioManager& manager = MakeManager();
    FMOD::DSP* master = GetAudioMasterDSP();
    ASSERT_NE(nullptr, master);
    ASSERT_NE(nullptr, GetAudioEffectDefinitionOfUnit(master));
    EXPECT_STREQ("MasterDSP", GetAudioEffectDefinitionOfUnit(master)->name);
    Render(1000);
    EXPECT_EQ(manager.GetRealDSPTime(), g_AudioMasterDSPInternal.clock.load());
    ASSERT_TRUE(manager.SetConfiguration(manager.GetConfiguration()));
    Render(480);
    EXPECT_EQ(manager.GetRealDSPTime(), g_AudioMasterDSPInternal.clock.load());
    EXPECT_NE(nullptr, GetAudioMasterDSP());
}

// Master > Tones (an echo whose own output is silent, under an exposed wet level starting at
// -80 dB) and Master > Hushed (muted); exposed "EchoWet" and "TonesPitch".
void WriteEffectsConstant(AudioMixer& mixer)
{
    TestSupport::SimpleMixer layout;
    layout.groupNames = {"Master", "Tones", "Hushed"};
    layout.parents = {-1, 0, 0};
    layout.groupGUIDs = {Guid(100).Get(), Guid(200).Get(), Guid(300).Get()};
    layout.snapshotNames = {"Start"};
    layout.snapshotGUIDs = {Guid(600).Get()};
    TestSupport::WriteSimpleMixerConstant(mixer, layout);
    mixer.EditMixerConstant().groups[2].mute = true;
    // Delay, decay, channels, dry mix, wet mix.
    const uint32_t wet = TestSupport::AddMixerKitEffect(mixer, 1, FMOD_DSP_TYPE_ECHO, -80.0f, {500.0f, 0.5f, 0.0f, 0.0f, 0.0f}, Guid(400).Get());
    TestSupport::ExposeMixerValue(mixer, "EchoWet", wet);
    TestSupport::ExposeMixerValue(mixer, "TonesPitch", mixer.EditMixerConstant().groups[1].pitchIndex);
}

// A kit unit's wet level mixes its output with the dry path around it; a group's pitch moves its
// sources' frequency; a muted group's sources play into the muted "MuteGroup", unheard.
TEST_F(AudioMixerTest, WetLevelsPitchAndMutedGroupsAreHeardThroughTheKit)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioMixer* mixer = Make<AudioMixer>("Effects");
    AudioMixerGroup* groups[3];
    for (int g = 0; g < 3; ++g)
    {
        groups[g] = Make<AudioMixerGroup>();
        groups[g]->SetAudioMixer(mixer);
        groups[g]->SetGroupID(Guid(100 * (g + 1)).Get());
    }
    AudioMixerSnapshot* start = Make<AudioMixerSnapshot>("Start");
    start->SetAudioMixer(mixer);
    start->SetSnapshotID(Guid(600).Get());
    mixer->GetSnapshots().push_back(start);
    mixer->SetMasterGroup(groups[0]);
    mixer->CheckConsistency();
    WriteEffectsConstant(*mixer);
    Reload(*mixer);
    LogCapture log;
    ASSERT_TRUE(mixer->EnsureValidRuntime());
    EXPECT_EQ(0u, log.Count("FMOD error"));

    AudioSource* source = MakeSource(MakeToneClip(4.0), groups[1]);
    source->Play();
    EXPECT_NEAR(0.5, NextLevel(), 0.005) << "-80 dB wet: the echo bypassed";
    const AudioMixerMemory& memory = *mixer->GetMemory();
    ASSERT_NE(nullptr, memory.effects[0].wetConnection);
    ASSERT_NE(nullptr, memory.effects[0].dryConnection);
    struct Row
    {
        float wetDecibels;
        double heard;
    };
    // The echo's own output is silence: what is heard is the dry path's share.
    const Row rows[] = {{-6.0206f, 0.25}, {0.0f, 0.0}, {-12.0412f, 0.375}, {-80.0f, 0.5}};
    for (const Row& row : rows)
    {
        EXPECT_TRUE(mixer->SetFloat("EchoWet", row.wetDecibels));
        NextLevel(); // the block of the change ramps nothing, but the echo's line may hold the last one
        EXPECT_NEAR(row.heard, NextLevel(), 0.005) << row.wetDecibels << " dB wet";
    }

    // Pitch 2 on the group: the tone an octave up.
    EXPECT_TRUE(mixer->SetFloat("TonesPitch", 2.0f));
    m_Manager->Update();
    std::vector<float> out(4800 * 2);
    ASSERT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->renderOffline(out.data(), 4800));
    EXPECT_NEAR(0.5, audiotest::ToneAmplitude(out, 0, 880.0, 2400, 2400), 0.01);
    EXPECT_LT(audiotest::ToneAmplitude(out, 0, 440.0, 2400, 2400), 0.01);
    EXPECT_TRUE(mixer->SetFloat("TonesPitch", 1.0f));
    EXPECT_NEAR(0.5, NextLevel(), 0.005);

    // "Hushed" is muted: its source plays into the mute group and is not heard.
    source->Stop(true);
    FMOD::ChannelGroup* hushed = mixer->GetFMODChannelGroup(Guid(300).Get());
    ASSERT_NE(nullptr, hushed);
    char name[32] = {};
    hushed->getName(name, sizeof(name));
    EXPECT_STREQ("MuteGroup", name);
    FMOD::ChannelGroup* tones = mixer->GetFMODChannelGroup(Guid(200).Get());
    ASSERT_NE(nullptr, tones);
    tones->getName(name, sizeof(name));
    EXPECT_STREQ("Tones", name);
    AudioSource* muted = MakeSource(MakeToneClip(4.0), groups[2]);
    muted->Play();
    NextLevel();
    EXPECT_TRUE(muted->IsPlaying());
    EXPECT_EQ(0.0, NextLevel());
    // The mixer gone, its sources play on into its output, the muted one as the others.
    mixer->MainThreadCleanup();
    EXPECT_NEAR(0.5, NextLevel(), 0.005);
}
} // namespace AudioMixerTestsSupport

namespace AudioMixerTestsSupport
{
// The meters come out the same whatever the blocks a signal arrives in and whatever the layout:
// bursts and silences long enough for the holds to run out and release, stereo and as the first
// two of five channels (the other three silent), in blocks of 1024 frames, of 1 and of 7.
TEST(AudioMixerMeters, EveryBlockingAndLayoutOfASignalGivesTheSameMeters)
{
    const unsigned kFrames = 1024 * 16;
    struct Run
    {
        int channels;
        unsigned block;
        ChannelGroupData data;
        std::vector<std::string> readings;
    };
    std::vector<Run> runs(6);
    const unsigned blockings[] = {1024, 1, 7};
    for (size_t r = 0; r < runs.size(); ++r)
    {
        Run& run = runs[r];
        run.channels = r < 3 ? 2 : 5;
        run.block = blockings[r % 3];
        std::vector<float> signal(size_t(kFrames) * run.channels, 0.0f);
        for (unsigned f = 0; f < kFrames; ++f)
            for (int c = 0; c < 2; ++c)
            {
                // A rising burst every 4096 frames, each channel its own, then silence; the last
                // quarter silent throughout. The first burst is so quiet that the floor against
                // denormals shapes its levels.
                const unsigned phase = f % 4096;
                const float loudness = f < 4096 ? 1e-9f : 1.0f;
                const float envelope = phase < 1500 && f < 12288 ? float(phase) / 1500.0f * (0.2f + 0.15f * float(c)) * loudness : 0.0f;
                signal[size_t(f) * run.channels + c] = envelope * std::sin(float(f) * (0.05f + 0.01f * float(c)));
            }
        // In the silence after the last burst, a NaN and one quiet sample: channel 1's amplitude
        // follower restarts from that sample and then decays from it.
        signal[size_t(10200) * run.channels + 1] = std::nanf("");
        signal[size_t(10201) * run.channels + 1] = 1e-9f;
        run.data.InitMetering(2000.0f); // holds of 4000 frames
        run.data.flags = kFaderMeasureLevels | kFaderMeasureSuspend;
        OstraAudioEffectState state = {};
        state.effectdata = &run.data;
        std::vector<float> out(signal.size());
        // Read after every 1024 frames (a block never crosses those points).
        for (unsigned f = 0; f < kFrames;)
        {
            const unsigned n = std::min(run.block, 1024 - f % 1024);
            AudioMixerFaderProcessCallback(&state, signal.data() + size_t(f) * run.channels, out.data() + size_t(f) * run.channels, n,
                                           run.channels, run.channels);
            f += n;
            if (f % 1024 != 0)
                continue;
            std::ostringstream read;
            read << std::setprecision(9); // every bit of a float
            for (int m : {0, 1, 8})
            {
                const ChannelMeter& meter = run.data.meters[m];
                read << "meter " << m << ": " << meter.meanSquare.load() << " " << meter.meanSquareHold.load() << " "
                     << meter.amplitude.load() << " " << meter.amplitudeHold.load();
                if (m < 8)
                    read << " counts " << meter.meanSquareHoldCounter << " " << meter.amplitudeHoldCounter;
                read << "; ";
            }
            read << "suspend " << run.data.suspendLevel.load();
            run.readings.push_back(read.str());
        }
    }
    for (size_t r = 1; r < runs.size(); ++r)
        EXPECT_EQ(runs[0].readings, runs[r].readings) << runs[r].channels << " channels, " << runs[r].block << " frames a block";
    // The last silence outlasted the holds: they have been released.
    EXPECT_LT(runs[0].data.meters[0].amplitudeHold.load(), 0.2f);
    EXPECT_EQ(-1, runs[0].data.meters[0].amplitudeHoldCounter);
}
} // namespace AudioMixerTestsSupport
