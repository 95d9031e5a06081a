// The mixer's level math and graph beside plain work: the fast power beside powf, a fader with meters
// over a 1024-frame stereo block beside a plain gain loop, and 32 voices mixed offline through an
// 8-group mixer (faders, meters, one send and receive) beside the same voices played straight; and a
// 720p frame of packed 4:2:2 into a video texture's image beside a memcpy of the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/BaseVideoTexture.h"
#include "Runtime/Audio/Mixer/AudioMixerDSP.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Audio/AudioMixerWriter.h"
#include "Tests/Support/AudioTestSignals.h"

namespace
{
using namespace audio::mixer;

const int kRate = 48000;
const unsigned kBlock = 1024;

std::vector<float> Decibels()
{
    std::vector<float> db(4096);
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = -80.0f + 100.0f * float(i) / float(db.size());
    return db;
}

// 4,096 levels to gains by the mixer's fast power, and by powf.
struct DecibelGains
{
    const std::vector<float> db = Decibels();
    std::vector<float> out = std::vector<float>(db.size());
    void Fast()
    {
        for (size_t i = 0; i < db.size(); ++i)
            out[i] = FastPow(10.0f, db[i] * 0.05f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The mixer's own conversion of its groups' levels, as its update calls it.
    void Gains()
    {
        DecibelsToGains(db.data(), out.data(), db.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    void Powf()
    {
        for (size_t i = 0; i < db.size(); ++i)
            out[i] = powf(10.0f, db[i] * 0.05f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

void BM_FastPowDecibels(benchmark::State& state)
{
    DecibelGains gains;
    benchpair::RunAlone(state, int64_t(gains.db.size()), [&] { gains.Fast(); });
}
BENCHMARK(BM_FastPowDecibels);

void BM_PowfDecibels(benchmark::State& state)
{
    DecibelGains gains;
    benchpair::RunAlone(state, int64_t(gains.db.size()), [&] { gains.Powf(); });
}
BENCHMARK(BM_PowfDecibels);

// Both over the same values in alternating batches of one process.
void BM_FastPowBesidePowfInterleaved(benchmark::State& state)
{
    DecibelGains gains;
    benchpair::RunInterleaved(state, 10, 10, [&] { gains.Fast(); }, [&] { gains.Powf(); });
}
BENCHMARK(BM_FastPowBesidePowfInterleaved);

// The levels to gains as the mixer's update converts them (a run of values at once, -80 dB and
// below made silent), beside the same powf loop.
void BM_DecibelGainsBesidePowfInterleaved(benchmark::State& state)
{
    DecibelGains gains;
    benchpair::RunInterleaved(state, 10, 10, [&] { gains.Gains(); }, [&] { gains.Powf(); });
}
BENCHMARK(BM_DecibelGainsBesidePowfInterleaved);

std::vector<float> StereoBlock()
{
    std::vector<float> in(kBlock * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * std::sin(float(i) * 0.03f);
    return in;
}

// A fader applying its gain and measuring its levels, a new target every block so that the ramp runs.
struct FaderBlock
{
    const std::vector<float> in = StereoBlock();
    std::vector<float> out = std::vector<float>(in.size());
    ChannelGroupData data;
    OstraAudioEffectState effect = {};
    bool low = false;
    FaderBlock()
    {
        data.InitMetering(float(kRate));
        data.flags = kFaderApplyGain | kFaderMeasureLevels;
        effect.effectdata = &data;
    }
    void Run()
    {
        data.targetGain = (low = !low) ? 0.5f : 0.7f;
        AudioMixerFaderProcessCallback(&effect, const_cast<float*>(in.data()), out.data(), kBlock, 2, 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

#if defined(__clang__)
#define OSTRA_LOOP_ON_ITS_OWN_LINE __attribute__((noinline))
#else
#define OSTRA_LOOP_ON_ITS_OWN_LINE __attribute__((noinline, optimize("align-loops=64")))
#endif

struct PlainGainBlock
{
    const std::vector<float> in = StereoBlock();
    std::vector<float> out = std::vector<float>(in.size());
    float gain = 0.5f;
    // Out of line with its loop on a cache line of its own: where the linker put this six-instruction
    // loop changed its speed by half from one build to the next.
    OSTRA_LOOP_ON_ITS_OWN_LINE void Run()
    {
        gain = gain == 0.5f ? 0.7f : 0.5f;
        // In a register, as when the loop was inlined into the benchmark.
        const float g = gain;
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = in[i] * g;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
};

void BM_FaderWithMetersStereoBlock(benchmark::State& state)
{
    FaderBlock fader;
    benchpair::RunAlone(state, kBlock, [&] { fader.Run(); });
}
BENCHMARK(BM_FaderWithMetersStereoBlock);

void BM_PlainGainStereoBlock(benchmark::State& state)
{
    PlainGainBlock plain;
    benchpair::RunAlone(state, kBlock, [&] { plain.Run(); });
}
BENCHMARK(BM_PlainGainStereoBlock);

// The fader and the plain loop, each with its own block, in alternating batches of one process.
void BM_FaderBesidePlainGainInterleaved(benchmark::State& state)
{
    FaderBlock fader;
    PlainGainBlock plain;
    benchpair::RunInterleaved(state, 50, 200, [&] { fader.Run(); }, [&] { plain.Run(); });
}
BENCHMARK(BM_FaderBesidePlainGainInterleaved);

using TestSupport::FillMixerArray;

// Eight groups (the master and seven below it, one a level deeper), group g's volume in value g at
// -1 dB and its pitch, 1, in value 8 + g, an embedded fader on group 1, a send from group 2 into a
// receive on group 3.
struct MixerGraph
{
    trelim::memory::ChainedAllocator allocator{4096};
    AudioMixerConstant* constant = nullptr;
    AudioMixerMemory* memory = nullptr;

    explicit MixerGraph(FMOD::System* system)
    {
        constant = trelim::memory::Construct<AudioMixerConstant>(allocator);
        AudioMixerConstant& c = *constant;
        std::vector<GroupConstant> groups(8);
        std::vector<GUIDRecord> guids(8);
        std::vector<float> values(16, 1.0f);
        for (uint32_t g = 0; g < 8; ++g)
            values[g] = g == 0 ? 0.0f : -1.0f;
        std::string names;
        for (uint32_t g = 0; g < 8; ++g)
        {
            groups[g].parentConstantIndex = g == 0 ? -1 : (g == 7 ? 6 : 0);
            groups[g].volumeIndex = g;
            groups[g].pitchIndex = 8 + g;
            guids[g].Set(OstraGUID(g + 1, 0, 0, 0));
            names += "G" + std::to_string(g) + '\0';
        }
        FillMixerArray(allocator, c.groups, c.numGroups, groups);
        TestSupport::FillMixerArrayOfCount(allocator, c.groupGUIDs, guids);
        EffectConstant fader, send, receive;
        fader.type = kEffectEmbeddedFader, fader.groupConstantIndex = 1;
        receive.type = kEffectReceive, receive.groupConstantIndex = 3;
        send.type = kEffectSend, send.groupConstantIndex = 2, send.sendTargetEffectIndex = 1, send.wetMixLevelIndex = 2;
        FillMixerArray(allocator, c.effects, c.numEffects, {fader, receive, send});
        TestSupport::FillMixerArrayOfCount(allocator, c.effectGUIDs, {GUIDRecord(), GUIDRecord(), GUIDRecord()});
        c.numSideChainBuffers = 1;
        FillMixerArray(allocator, c.snapshots, c.numSnapshots, {SnapshotConstant()});
        FillMixerArray(allocator, c.snapshots[0].values, c.snapshots[0].numValues, values);
        TestSupport::FillMixerArrayOfCount(allocator, c.snapshotGUIDs, {GUIDRecord()});
        FillMixerArray(allocator, c.groupNameBuffer, c.groupNameBufferSize, std::vector<char>(names.begin(), names.end()));
        memory = CreateAudioMixerMemory(c, system, 0, false);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        AssignOutputGroup(*memory, master);
        // The clock that tells side-chain readers their buffers are fresh.
        CreateAudioMasterDSP(system, master);
    }
    ~MixerGraph()
    {
        ReleaseAudioMasterDSP();
        DestroyAudioMixerMemory(memory);
    }
};

struct Voices
{
    FMOD::System* system = nullptr;
    std::vector<FMOD::Sound*> sounds;
    std::vector<float> out;
    MixerGraph* graph = nullptr;

    explicit Voices(bool throughMixer)
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setSoftwareChannels(32);
        system->setDSPBufferSize(kBlock, 2);
        system->init(32, 0, nullptr);
        if (throughMixer)
            graph = new MixerGraph(system);
        const std::vector<unsigned char> wav = audiotest::SineWav(440.0, 0.1, kRate);
        for (int i = 0; i < 32; ++i)
        {
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            info.length = unsigned(wav.size());
            FMOD::Sound* sound = nullptr;
            system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
            FMOD::Channel* channel = nullptr;
            system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
            if (graph != nullptr)
                channel->setChannelGroup(graph->memory->groupChannels[size_t(i % 8)]);
            channel->setFrequency(float(kRate) * (0.5f + float(i) / 32.0f));
            channel->setPaused(false);
            sounds.push_back(sound);
        }
        out.resize(kBlock * 2);
    }
    void Render()
    {
        system->renderOffline(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    ~Voices()
    {
        for (FMOD::Sound* s : sounds)
            s->release();
        delete graph;
        system->release();
    }
};

void BM_Mix32VoicesThrough8GroupMixer(benchmark::State& state)
{
    Voices voices(true);
    benchpair::RunAlone(state, kBlock, [&] { voices.Render(); });
}
BENCHMARK(BM_Mix32VoicesThrough8GroupMixer);

void BM_Mix32VoicesWithoutMixer(benchmark::State& state)
{
    Voices voices(false);
    benchpair::RunAlone(state, kBlock, [&] { voices.Render(); });
}
BENCHMARK(BM_Mix32VoicesWithoutMixer);

// Both systems alive in one process, their blocks rendered in alternating batches.
void BM_Mix32VoicesThrough8GroupMixerBesideWithoutInterleaved(benchmark::State& state)
{
    Voices through(true), straight(false);
    benchpair::RunInterleaved(state, 5, 8, [&] { through.Render(); }, [&] { straight.Render(); });
}
BENCHMARK(BM_Mix32VoicesThrough8GroupMixerBesideWithoutInterleaved);

// A 1280 x 720 frame of packed 4:2:2 into the video textures' image beside a memcpy of the frame's pixels.
const int kVideoWidth = 1280, kVideoHeight = 720;

void BM_YUYVToRGBA720p(benchmark::State& state)
{
    std::vector<uint16_t> yuyv(size_t(kVideoWidth) * kVideoHeight);
    for (size_t i = 0; i < yuyv.size(); ++i)
        yuyv[i] = uint16_t((i * 2654435761u) >> 16);
    std::vector<uint32_t> image(size_t(kVideoWidth) * kVideoHeight);
    for (auto _ : state)
    {
        ConvertYUYVToRGBA(yuyv.data(), kVideoWidth, image.data(), kVideoWidth, kVideoHeight);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVideoWidth * kVideoHeight);
}
BENCHMARK(BM_YUYVToRGBA720p)->Unit(benchmark::kMicrosecond);

void BM_MemcpyRGBA720p(benchmark::State& state)
{
    std::vector<uint32_t> from(size_t(kVideoWidth) * kVideoHeight, 0x80808080u), to(from.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVideoWidth * kVideoHeight);
}
BENCHMARK(BM_MemcpyRGBA720p)->Unit(benchmark::kMicrosecond);
} // namespace
