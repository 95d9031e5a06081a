// The audio kit through its offline output: what a render holds after the kit calls the engine
// makes, and how it refuses what it cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Support/AudioTestSignals.h"
#include "Support/EncodedTestSignals.h"
#include "Support/VorbisTestSignals.h"

using audiotest::SilentLayerTwo;
using audiotest::SineWav;
using audiotest::ToneAmplitude;

namespace
{
// The tests here set no output rate, so their frame counts and times hold as long as the kit mixes
// at 48000 frames a second unless told otherwise: 4800 frames are then 100 ms, and a sound of this
// rate at its own frequency moves one frame for each frame rendered.
const int kRate = 48000;

// One kit system that mixes when `Render` is called and not by a clock of its own, so a test
// decides exactly which frames pass between two calls. Sounds, channels, groups and units made
// through it belong to its system, which the destructor releases; their pointers must not be used
// after the object's scope ends.
struct OfflineSystem
{
    FMOD::System* system = nullptr;
    // `voices` is how many channels can exist at once and `real` how many of them are mixed; the
    // rest are virtual. Output and software channels are set before `init`, as FMOD wants. The
    // checks are EXPECTs because a constructor cannot hold GoogleTest's ASSERTs, which return a
    // value-less result from the function.
    explicit OfflineSystem(int voices = 32, int real = 32)
    {
        EXPECT_EQ(FMOD_OK, FMOD_System_Create(&system));
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT));
        EXPECT_EQ(FMOD_OK, system->setSoftwareChannels(real));
        EXPECT_EQ(FMOD_OK, system->init(voices, 0, nullptr));
    }
    ~OfflineSystem() { system->release(); }
    // Opens a whole encoded file held in memory. The bytes arrive as a bare pointer, so
    // `info.length` is how the kit learns where they end. The mode given replaces the default
    // whole, while FMOD_OPENMEMORY is added here whatever the caller passes.
    FMOD::Sound* Open(const std::vector<unsigned char>& bytes, FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &info, &sound));
        return sound;
    }
    // Gives interleaved stereo: frame i is at `out[2 * i]` on the left and `out[2 * i + 1]` on the
    // right. Each call goes on where the one before stopped, so two renders of 700 and 3300 frames
    // are one piece of 4000.
    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD_OK, system->renderOffline(out.data(), frames));
        return out;
    }
    uint64_t Clock()
    {
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        // The clock comes as two 32-bit halves. The high one is widened before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        return (uint64_t(hi) << 32) | lo;
    }
};

float InverseDistance(FMOD_CHANNEL*, float distance)
{
    // Distances up to 1 give full level, which also keeps a distance of 0 from being divided by.
    // Distance 2 gives 0.5 and distance 100 gives 0.01, so a tone of 0.5 is expected at 0.25 and
    // 0.005 in the rows that use this.
    return distance <= 1.0f ? 1.0f : 1.0f / distance;
}

// Counts end notices over the whole process, so a test sets it to 0 before it installs `CountEnd`.
// Other kinds of channel callback are let through uncounted.
int gEnds = 0;
FMOD_RESULT CountEnd(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        ++gEnds;
    return FMOD_OK;
}

// One Ogg Vorbis stream of a quiet tone; streams put end to end make a chained file.
std::vector<unsigned char> VorbisLink(int channels, int serial)
{
    // The serial goes into the Ogg pages. Streams joined into one chained file need serials that
    // differ, which is why the caller passes 1 for the first link and 2 for the second.
    const std::vector<unsigned char> bytes = audiotest::VorbisTone(channels, serial, 4800);
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// The number of reads shows how the kit divides a user sound into chunks. The reader clears all
// `length` bytes it is asked for, so the sound holds silence and not leftover memory.
int gPcmReads = 0;
FMOD_RESULT CountPcmRead(FMOD_SOUND*, void* data, unsigned length)
{
    ++gPcmReads;
    std::memset(data, 0, length);
    return FMOD_OK;
}

FMOD_RESULT HalveUnit(FMOD_DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int)
{
    // `length` counts frames, so the samples to go through are frames times channels: 512 stereo
    // frames are 1024 samples. Each sample is read before the same index is written, so the loop
    // also works when `in` and `out` are one buffer.
    for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * 0.5f;
    return FMOD_OK;
}
// Whether the last block's input was the output itself (-1 before any block).
int gReadInPlace = -1;

FMOD_RESULT NoteBuffersAndHalve(FMOD_DSP_STATE* state, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    // Written anew for each block, so after a render it tells about the last block. The halving is
    // handed on to `HalveUnit` to let the test see from the sound that the unit really ran in both
    // arrangements.
    gReadInPlace = in == out ? 1 : 0;
    return HalveUnit(state, in, out, length, inChannels, outChannels);
}
} // namespace

// One table of renders: each row sets up a channel and measures the render.
TEST(AudioKitRender, OfflineRendersHoldWhatTheChannelsAsk)
{
    // `setup` runs while the channel is still paused and may reach the system too, to make groups,
    // units or a rolloff callback. The lambdas capture nothing, which is what lets them be stored
    // as plain function pointers.
    struct Row
    {
        const char* name;
        void (*setup)(OfflineSystem&, FMOD::Channel*);
        double hz;        // the tone expected
        double amplitude; // at that tone, on both channels
    };
    const Row rows[] = {
        {"plain 440 Hz", [](OfflineSystem&, FMOD::Channel*) {}, 440.0, 0.5},
        {"pitch 2 plays an octave up", [](OfflineSystem&, FMOD::Channel* c) { c->setFrequency(2.0f * kRate); }, 880.0, 0.5},
        {"volume 0.5", [](OfflineSystem&, FMOD::Channel* c) { c->setVolume(0.5f); }, 440.0, 0.25},
        {"3D straight ahead at distance 2 through the rolloff callback",
         [](OfflineSystem& s, FMOD::Channel* c) {
             s.system->set3DRolloffCallback(&InverseDistance);
             c->setMode(FMOD_3D);
             // x is 0, so the sound lies in the middle and both sides get the same level. The
             // listener is not moved by any row, so z alone is the distance: 2 here, for a gain of
             // 1/2 and 0.5 * 0.5 = 0.25.
             const FMOD_VECTOR at = {0, 0, 2};
             c->set3DAttributes(&at, nullptr);
         },
         440.0, 0.25},
        {"3D at distance 100", [](OfflineSystem& s, FMOD::Channel* c) {
             s.system->set3DRolloffCallback(&InverseDistance);
             c->setMode(FMOD_3D);
             const FMOD_VECTOR at = {0, 0, 100};
             c->set3DAttributes(&at, nullptr);
         },
         440.0, 0.005},
        {"3D without a rolloff callback is not attenuated", [](OfflineSystem&, FMOD::Channel* c) {
             // 3D mode without a rolloff callback: at distance 50 an inverse law would leave 0.01,
             // and the row expects the full 0.5.
             c->setMode(FMOD_3D);
             const FMOD_VECTOR at = {0, 0, 50};
             c->set3DAttributes(&at, nullptr);
         },
         440.0, 0.5},
        {"500 Hz low-pass passes 440 Hz", [](OfflineSystem& s, FMOD::Channel* c) {
             FMOD::DSP* lowpass = nullptr;
             s.system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowpass);
             // The cutoff set here is 5000 Hz, more than ten times the tone, so 440 Hz is expected
             // to keep its whole 0.5. `LowPassRemovesAHighToneAndEchoRepeatsAfterItsDelay` covers
             // the other side, a tone above the cutoff.
             lowpass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, 5000.0f);
             FMOD::ChannelGroup* group = nullptr;
             s.system->createChannelGroup("filtered", &group);
             group->addDSP(lowpass, nullptr);
             c->setChannelGroup(group);
         },
         440.0, 0.5},
        {"a custom unit halves", [](OfflineSystem& s, FMOD::Channel* c) {
             FMOD_DSP_DESCRIPTION d = {};
             d.read = &HalveUnit;
             FMOD::DSP* unit = nullptr;
             s.system->createDSP(&d, &unit);
             FMOD::ChannelGroup* group = nullptr;
             s.system->createChannelGroup("halved", &group);
             group->addDSP(unit, nullptr);
             c->setChannelGroup(group);
         },
         440.0, 0.25},
        {"group volume and nesting multiply", [](OfflineSystem& s, FMOD::Channel* c) {
             FMOD::ChannelGroup* outer = nullptr;
             FMOD::ChannelGroup* inner = nullptr;
             s.system->createChannelGroup("outer", &outer);
             s.system->createChannelGroup("inner", &inner);
             // The channel plays into `inner`, which plays into `outer`. The tone's 0.5 is halved
             // by each group in turn: 0.5 * 0.5 * 0.5 = 0.125.
             outer->addGroup(inner);
             outer->setVolume(0.5f);
             inner->setVolume(0.5f);
             c->setChannelGroup(inner);
         },
         440.0, 0.125},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new system for each row, so that a rolloff callback, a group or a unit set by one row
        // cannot colour the next.
        OfflineSystem s;
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, kRate));
        FMOD::Channel* channel = nullptr;
        // Started paused so that no frame is mixed before the row's settings are in place. The
        // `update` after the start lets 3D settings take effect, which FMOD applies there.
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        row.setup(s, channel);
        channel->setPaused(false);
        s.system->update();
        const std::vector<float> out = s.Render(9600);
        for (int c = 0; c < 2; ++c)
        {
            // The 4800 frames from frame 2400 on hold 44 whole cycles of 440 Hz and 88 of 880 Hz,
            // so neither tone leaks into the other's measurement, and starting late skips a
            // filter's settling. The fixed 0.0005 matters for the quietest row: at 0.005 the
            // relative part alone would allow just 0.00005.
            EXPECT_NEAR(row.amplitude, ToneAmplitude(out, c, row.hz, 2400, 4800), 0.01 * row.amplitude + 0.0005);
            const double other = row.hz == 440.0 ? 880.0 : 440.0;
            // The other octave must be nearly absent. This is what tells a real change of pitch
            // from one tone added to the other: at amplitude 0.5 the limit is 0.01 + 0.025 =
            // 0.035.
            EXPECT_LT(ToneAmplitude(out, c, other, 2400, 4800), 0.01 + 0.05 * row.amplitude);
        }
    }
}

// Plug-ins may assume their input and output apart: only a unit that says it reads in place is
// handed the block as both.
TEST(AudioKitRender, OnlyAUnitThatReadsInPlaceIsHandedTheBlockAsItsInput)
{
    for (FMOD_BOOL inplace : {0, 1})
    {
        SCOPED_TRACE(inplace);
        OfflineSystem s;
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, kRate));
        FMOD_DSP_DESCRIPTION d = {};
        d.read = &NoteBuffersAndHalve;
        d.inplace = inplace;
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createDSP(&d, &unit));
        FMOD::ChannelGroup* master = nullptr;
        s.system->getMasterChannelGroup(&master);
        master->addDSP(unit, nullptr);
        s.system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr);
        // Reset to a value that matches neither 0 nor 1, so a unit that was not run at all fails
        // the comparison below.
        gReadInPlace = -1;
        const std::vector<float> out = s.Render(9600);
        EXPECT_EQ(inplace, gReadInPlace);
        // The tone is halved once in either arrangement. A unit handed the wrong block, or run
        // twice, would miss 0.25.
        EXPECT_NEAR(0.25, ToneAmplitude(out, 0, 440.0, 2400, 4800), 0.003);
    }
}

TEST(AudioKitRender, LowPassRemovesAHighToneAndEchoRepeatsAfterItsDelay)
{
    {
        OfflineSystem s;
        FMOD::Sound* sound = s.Open(SineWav(5000.0, 0.5, kRate));
        FMOD::DSP* lowpass = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowpass));
        // The cutoff is a tenth of the tone's 5000 Hz. The filter stands on the master group, so
        // it acts on the channel without the channel being moved to a group.
        lowpass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, 500.0f);
        FMOD::ChannelGroup* master = nullptr;
        s.system->getMasterChannelGroup(&master);
        master->addDSP(lowpass, nullptr);
        s.system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr);
        const std::vector<float> out = s.Render(9600);
        EXPECT_LT(ToneAmplitude(out, 0, 5000.0, 4800, 4800), 0.005);
        lowpass->setBypass(true);
        // The same channel plays on: 19200 of its 48000 frames have passed when this render ends,
        // so the tone is still there, and bypassing the unit must bring it back at full level
        // without removing it from the chain.
        const std::vector<float> bypassed = s.Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(bypassed, 0, 5000.0, 4800, 4800), 0.01);
    }
    {
        // A 10 ms click, then silence: the echo unit repeats it 100 ms later, at the decay ratio.
        OfflineSystem s;
        FMOD::Sound* click = s.Open(SineWav(1000.0, 0.5, 480));
        FMOD::DSP* echo = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createDSPByType(FMOD_DSP_TYPE_ECHO, &echo));
        // The delay is in milliseconds: 100 ms are 4800 frames, ten times the click's 480, so the
        // repeats stand apart from the click and from each other.
        echo->setParameter(FMOD_DSP_ECHO_DELAY, 100.0f);
        echo->setParameter(FMOD_DSP_ECHO_DECAYRATIO, 0.5f);
        echo->setParameter(FMOD_DSP_ECHO_WETMIX, 0.5f);
        FMOD::ChannelGroup* master = nullptr;
        s.system->getMasterChannelGroup(&master);
        master->addDSP(echo, nullptr);
        s.system->playSound(FMOD_CHANNEL_FREE, click, false, nullptr);
        const std::vector<float> out = s.Render(24000);
        EXPECT_EQ(1u, audiotest::FirstSound(out)); // a sine's frame 0 is silent
        // The search starts at frame 480, past the click. The repeat begins at 4800, but a sine's
        // first frame is 0, so the first audible frame is 4801.
        EXPECT_EQ(4801u, audiotest::FirstSound(out, 1e-4f, 480));
        // The first repeat is the click under the wet mix, 0.5 * 0.5 = 0.25. The second, another
        // 4800 frames on, has also gone through the decay ratio once: 0.25 * 0.5 = 0.125.
        EXPECT_NEAR(0.25, audiotest::Peak(out, 4800, 480), 0.01);
        EXPECT_NEAR(0.125, audiotest::Peak(out, 9600, 480), 0.01);
    }
}

// A group's chain as connections: the head feeds the first unit and takes the last one's output; a
// path around one unit carries that unit's input, as its feeder gave it out, to the unit after it;
// changing the chain drops such paths. Groups' pitches multiply down the tree.
TEST(AudioKitRender, PathsAroundUnitsAndGroupPitches)
{
    OfflineSystem s;
    // Two seconds of tone outlast the five renders below. Four take 4800 source frames each and
    // the last, at pitch 1.5, takes 7200: 26400 of 96000 frames.
    FMOD::Sound* tone = s.Open(SineWav(440.0, 0.5, kRate * 2));
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->createChannelGroup("chain", &group));
    FMOD::DSP* pass = nullptr;
    FMOD::DSP* silent = nullptr; // an echo with neither dry nor wet output
    ASSERT_EQ(FMOD_OK, s.system->createDSPByType(FMOD_DSP_TYPE_MIXER, &pass));
    ASSERT_EQ(FMOD_OK, s.system->createDSPByType(FMOD_DSP_TYPE_ECHO, &silent));
    silent->setParameter(FMOD_DSP_ECHO_DRYMIX, 0.0f);
    silent->setParameter(FMOD_DSP_ECHO_WETMIX, 0.0f);
    FMOD::DSP* head = nullptr;
    group->getDSPHead(&head);
    FMOD::DSP* unit = nullptr;
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, head->getOutput(0, &unit, nullptr)) << "an empty chain has no connections";
    // Units run in the order they are added: head, `pass`, `silent`, then back to the head. The
    // table of links below walks this ring in both directions.
    group->addDSP(pass, nullptr);
    group->addDSP(silent, nullptr);

    // One question to a unit: its first input when `input` is set, else its first output, and the
    // unit expected at the other end.
    struct Link
    {
        FMOD::DSP* from;
        bool input;
        FMOD::DSP* expected;
    };
    const Link links[] = {{pass, true, head}, {pass, false, silent}, {silent, true, pass}, {silent, false, head}, {head, true, silent},
                          {head, false, pass}};
    for (const Link& link : links)
    {
        unit = nullptr;
        EXPECT_EQ(FMOD_OK, link.input ? link.from->getInput(0, &unit, nullptr) : link.from->getOutput(0, &unit, nullptr));
        EXPECT_EQ(link.expected, unit);
    }
    // `addInput` is called on the receiving unit and takes the source. Both refusals come from the
    // chain's order: the head already feeds `pass`, and `pass` already feeds `silent`, so neither
    // path would go round a unit.
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, pass->addInput(head, nullptr)) << "nothing stands before the first unit's input";
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, silent->addInput(pass, nullptr)) << "a path passes one unit";
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, pass->getInput(1, &unit, nullptr));

    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, tone, true, &channel));
    channel->setChannelGroup(group);
    channel->setPaused(false);
    EXPECT_LT(ToneAmplitude(s.Render(4800), 0, 440.0, 2400, 2400), 0.001) << "the silent unit ends the chain";
    FMOD::DSPConnection* around = nullptr;
    // A path from `pass` to the head, round `silent`, which stands between them. The chain itself
    // gives nothing because `silent` ends it, so all that is heard from here on came by the path:
    // 0.5 under a mix of 0.5 is 0.25.
    ASSERT_EQ(FMOD_OK, head->addInput(pass, &around));
    unit = nullptr;
    EXPECT_EQ(FMOD_OK, around->getInputUnit(&unit));
    EXPECT_EQ(pass, unit);
    EXPECT_EQ(FMOD_OK, around->getOutputUnit(&unit));
    EXPECT_EQ(head, unit);
    around->setMix(0.5f);
    EXPECT_NEAR(0.25, ToneAmplitude(s.Render(4800), 0, 440.0, 2400, 2400), 0.005);
    // The pass unit's own output connection scales what goes into the silent unit, not the path.
    FMOD::DSPConnection* passOut = nullptr;
    ASSERT_EQ(FMOD_OK, pass->getOutput(0, nullptr, &passOut));
    // Were this mix applied to the path as well, the tone would fall to 0.05; it stays at 0.25.
    passOut->setMix(0.2f);
    EXPECT_NEAR(0.25, ToneAmplitude(s.Render(4800), 0, 440.0, 2400, 2400), 0.005);
    // A mix that is not a number is refused, since one NaN gain would turn each sample it touches
    // into NaN.
    EXPECT_EQ(FMOD_ERR_INVALID_FLOAT, around->setMix(NAN));
    // A new unit changes the chain: the path is gone.
    FMOD::DSP* another = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->createDSPByType(FMOD_DSP_TYPE_MIXER, &another));
    group->addDSP(another, nullptr);
    // The test still holds the old connection's pointer. It must answer with an error instead of
    // naming a unit, and with the path gone the silent unit ends the chain again.
    EXPECT_EQ(FMOD_ERR_DSP_CONNECTION, around->getOutputUnit(&unit));
    EXPECT_LT(ToneAmplitude(s.Render(4800), 0, 440.0, 2400, 2400), 0.001);
    another->release();
    silent->release();
    // Releasing the other two units leaves `pass` alone, and its output connection now leads to
    // the head. The 0.2 set above would be heard from here on and bring the tone down to 0.1, so
    // it goes back to 1 before the pitch is measured.
    passOut->setMix(1.0f);

    // Pitches: 2 on the group, 0.75 on its parent: 440 Hz sounds at 660 Hz.
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->createChannelGroup("parent", &parent));
    parent->addGroup(group);
    EXPECT_EQ(FMOD_OK, group->setPitch(2.0f));
    EXPECT_EQ(FMOD_OK, parent->setPitch(0.75f));
    // A refused pitch must leave the one before in force, which the read back of 0.75 and the
    // render both depend on.
    EXPECT_EQ(FMOD_ERR_INVALID_FLOAT, parent->setPitch(INFINITY));
    float pitch = 0.0f;
    EXPECT_EQ(FMOD_OK, parent->getPitch(&pitch));
    EXPECT_EQ(0.75f, pitch);
    const std::vector<float> pitched = s.Render(4800);
    // 2 * 0.75 = 1.5, and 440 * 1.5 = 660 Hz. The 2400 frames measured hold 33 whole cycles of 660
    // Hz and 22 of 440 Hz, so the old pitch would show clearly if it were still there.
    EXPECT_NEAR(0.5, ToneAmplitude(pitched, 0, 660.0, 2400, 2400), 0.01);
    EXPECT_LT(ToneAmplitude(pitched, 0, 440.0, 2400, 2400), 0.01);
    pass->release();
}

// The chorus and SFX reverb units over a 0.1 s tone: each row sets the unit's parameters and
// compares the render with the tone played dry.
TEST(AudioKitRender, ChorusAndReverbUnitsShapeWhatPassesThem)
{
    // Renders 0.4 s of a 0.1 s tone in a system of its own, so 0.3 s remain to hear what a unit
    // adds after the tone. FMOD_DSP_TYPE_UNKNOWN stands for no unit at all and gives the dry
    // render that the others are compared with.
    auto render = [](FMOD_DSP_TYPE type, const std::vector<std::pair<int, float>>& parameters) {
        OfflineSystem s;
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, 4800));
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        if (type != FMOD_DSP_TYPE_UNKNOWN)
        {
            FMOD::DSP* unit = nullptr;
            EXPECT_EQ(FMOD_OK, s.system->createDSPByType(type, &unit));
            for (const auto& p : parameters)
                EXPECT_EQ(FMOD_OK, unit->setParameter(p.first, p.second));
            FMOD::ChannelGroup* group = nullptr;
            s.system->createChannelGroup("shaped", &group);
            group->addDSP(unit, nullptr);
            channel->setChannelGroup(group);
        }
        channel->setPaused(false);
        return s.Render(19200);
    };
    const std::vector<float> plain = render(FMOD_DSP_TYPE_UNKNOWN, {});
    // The mean square of both sides over the frames from `from` up to, but not including, `to`. It
    // is divided by the sample count, so spans of different length can be held against the same
    // limits.
    auto energy = [](const std::vector<float>& out, size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from * 2; i < to * 2; ++i)
            sum += double(out[i]) * out[i];
        return sum / double((to - from) * 2);
    };
    // Holds `out` against the dry render moved `shift` frames later and returns the largest gap.
    // Frames before `shift` have no dry counterpart and are left out of the comparison.
    auto largestDifference = [&](const std::vector<float>& out, size_t shift) {
        float worst = 0.0f;
        for (size_t i = shift * 2; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - plain[i - shift * 2]));
        return worst;
    };
    // `silent` is looked at first, then `tail`; `shift` counts for rows with neither.
    struct Row
    {
        const char* name;
        FMOD_DSP_TYPE type;
        std::vector<std::pair<int, float>> parameters;
        size_t shift;       // the render is the plain one this many frames later...
        bool tail;          // ...or it rings on after the tone
        bool silent;
    };
    // The pairs are FMOD's parameter numbers and values. For the chorus 0 is the dry mix, 1 to 3
    // the three wet taps and 6 the depth; for the reverb 0 is the dry level, 1 the room and 3 the
    // decay time. An empty list keeps the defaults. The single tap of 40 ms comes 40 * 48 = 1920
    // frames late.
    const Row rows[] = {
        {"chorus, dry only", FMOD_DSP_TYPE_CHORUS, {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}, 0, false, false},
        {"chorus, one unmodulated tap of 40 ms", FMOD_DSP_TYPE_CHORUS, {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}, {3, 0.0f}, {6, 0.0f}}, 1920, false, false},
        {"reverb with its room off", FMOD_DSP_TYPE_SFXREVERB, {}, 0, false, false},
        {"reverb with its room on", FMOD_DSP_TYPE_SFXREVERB, {{1, 0.0f}, {3, 1.5f}}, 0, true, false},
        {"reverb with nothing dry and its room off", FMOD_DSP_TYPE_SFXREVERB, {{0, -10000.0f}}, 0, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<float> out = render(row.type, row.parameters);
        if (row.silent)
            EXPECT_LT(energy(out, 0, 19200), 1e-9);
        else if (row.tail)
        {
            // Dry until the reverb's first delay (40 ms), then a tail long after the tone.
            float early = 0.0f;
            // 40 ms are 1920 frames; the loop stops at 1900, just short of the first reflection,
            // so the render must still equal the dry one there.
            for (size_t i = 0; i < 1900 * 2; ++i)
                early = std::max(early, std::fabs(out[i] - plain[i]));
            EXPECT_LT(early, 1e-6f);
            EXPECT_GT(energy(out, 7200, 12000), 1e-4);
        }
        else
        {
            EXPECT_LT(largestDifference(out, row.shift), 1e-4f);
            // The tone ends at frame 4800, and at 6720 when it comes 1920 frames late. From 7200
            // on even the shifted row must be silent.
            EXPECT_LT(energy(out, 7200, 12000), 1e-9);
        }
    }
}

// A group's latest output and its spectrum: kept from the first request on, a tone at its level and bin.
TEST(AudioKitRender, GroupsGiveTheirLatestOutputAndItsSpectrum)
{
    OfflineSystem s;
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->getMasterChannelGroup(&master));
    // Filled with 1 beforehand, so the zeros below show that the call wrote all 4096 values. This
    // first request also makes the group start keeping its output; without it the render below
    // would not be there to read.
    std::vector<float> wave(4096, 1.0f);
    ASSERT_EQ(FMOD_OK, master->getWaveData(wave.data(), 4096, 0));
    EXPECT_EQ(0.0f, *std::max_element(wave.begin(), wave.end()));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, s.Open(SineWav(440.0, 0.5, kRate)), false, &channel));
    s.Render(9600);
    ASSERT_EQ(FMOD_OK, master->getWaveData(wave.data(), 4096, 1));
    EXPECT_NEAR(0.5f, *std::max_element(wave.begin(), wave.end()), 0.01f);
    std::vector<float> spectrum(1024);
    // 1024 bins span 0 to 24000 Hz, which takes a transform of 2048 samples. Bins are 23.4375 Hz
    // wide, so 440 Hz falls at 18.77.
    ASSERT_EQ(FMOD_OK, master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_HANNING));
    // Bins of 24000 / 1024 Hz: 440 Hz lies in bin 19.
    const size_t peak = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    EXPECT_EQ(19u, peak);
    // The tolerance is wide because the tone lies between two bin centres and the window spreads
    // part of it into the neighbours. Bin 100 is at about 2344 Hz, far from the tone, and must be
    // nearly empty.
    EXPECT_NEAR(0.5f, spectrum[peak], 0.1f);
    EXPECT_LT(spectrum[100], 0.01f);
    // Three requests out of range: 1000 bins, not a power of two; channel 2 of an output that has
    // channels 0 and 1; and more wave samples than a group gives at once.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getSpectrum(spectrum.data(), 1000, 0, FMOD_DSP_FFT_WINDOW_RECT));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getSpectrum(spectrum.data(), 1024, 2, FMOD_DSP_FFT_WINDOW_RECT));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getWaveData(wave.data(), 20000, 0));
}

// The mixer's resampling against the plain frame-by-frame definition: each output frame interpolates
// linearly between the frame under the cursor and the next one (the first again at a loop's end,
// itself at a one-shot's last frame), under the channel's two gains.
TEST(AudioKitRender, ResampledVoicesMatchTheFrameByFrameDefinition)
{
    struct Row
    {
        int channels;
        double firstStep, secondStep; // the pitch of the first 700 frames, then of the rest
        bool loop;
    };
    const Row rows[] = {
        {1, 0.7505, 1.0, true}, // a fractional cursor at the output's rate
        {1, 1.0, 1.0, false}, {1, 1.1, 2.5, true}, {1, 0.5, 3.0, false}, {2, 1.25, 1.0, true},
        {2, 0.3, 1.7, false}, {3, 1.5, 0.625, true}, {3, 1.0, 1.0, true},
    };
    // At 4000 output frames the looping rows pass the end of these 1501 frames and wrap, so the
    // seam between the last frame and the first is tested as well as the middle.
    const size_t length = 1501;
    const unsigned frames = 4000;
    const float volume = 0.8f, pan = 0.5f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.channels << " channels, steps " << row.firstStep << " then " << row.secondStep
                                        << (row.loop ? ", looping" : ""));
        std::vector<float> samples(length * size_t(row.channels));
        // A fixed seed gives the same noise on each run. Noise makes neighbouring frames differ,
        // so reading one frame too early or too late cannot go unnoticed as it might in a slow
        // tone.
        uint32_t noise = 12345;
        for (float& v : samples)
        {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits, which a float holds exactly, divided by 2^23 give 0 up to just
            // under 2; less 1, the samples lie in [-1, 1).
            v = float(noise >> 8) / 8388608.0f - 1.0f;
        }
        OfflineSystem s;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = unsigned(samples.size() * sizeof(float));
        // Raw memory has no header to read these from, so format, channels and rate must be given.
        // The rate equals the output's, which makes the channel's frequency over `kRate` the step
        // in source frames.
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        info.numchannels = row.channels;
        info.defaultfrequency = kRate;
        FMOD::Sound* sound = nullptr;
        const FMOD_MODE loop = row.loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
        ASSERT_EQ(FMOD_OK, s.system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW | loop | FMOD_2D,
                                                 &info, &sound));
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        channel->setVolume(volume);
        channel->setPan(pan);
        // Each step in the table times 48000 is a whole number, 36024 for 0.7505, so nothing is
        // lost in the float the kit takes.
        channel->setFrequency(float(row.firstStep * kRate));
        channel->setPaused(false);
        std::vector<float> out = s.Render(700);
        // The pitch changes between two renders, at exactly frame 700, while the cursor keeps its
        // fraction. The reference below switches its step at the same frame, so a cursor rounded
        // or restarted at the change would show.
        channel->setFrequency(float(row.secondStep * kRate));
        const std::vector<float> rest = s.Render(frames - 700);
        out.insert(out.end(), rest.begin(), rest.end());

        std::vector<float> expected(size_t(frames) * 2, 0.0f);
        double cursor = 0.0;
        // A mono sound feeds both sides from its one channel. With more channels the right side
        // takes the second, and the third of a three-channel sound is not heard.
        const size_t stride = size_t(row.channels), second = row.channels > 1 ? 1 : 0;
        for (unsigned i = 0; i < frames; ++i)
        {
            // A step can jump past the end, so the overshoot is kept and not set to 0: at step 2.5
            // a cursor of 1500 becomes 1502.5 and wraps to 1.5. A one-shot stops here, and the
            // rest of `expected` stays at the zeros it was made with.
            if (cursor >= double(length))
            {
                if (!row.loop)
                    break;
                cursor = std::fmod(cursor, double(length));
            }
            const size_t index = size_t(cursor);
            const size_t next = index + 1 < length ? index + 1 : (row.loop ? 0 : index);
            const float t = float(cursor - double(index));
            // A pan of 0.5 to the right halves the left side and leaves the right one alone, so
            // the two gains are 0.8 * 0.5 = 0.4 and 0.8.
            expected[i * 2] = (samples[index * stride] * (1.0f - t) + samples[next * stride] * t) * volume * (1.0f - pan);
            expected[i * 2 + 1] = (samples[index * stride + second] * (1.0f - t) + samples[next * stride + second] * t) * volume;
            // The step is added after the frame is computed. Frame 699 still moves by the first
            // step, so frame 700 reads at 700 * `firstStep` and is the first to move by the
            // second.
            cursor += i < 700 ? row.firstStep : row.secondStep;
        }
        float worst = 0.0f;
        size_t at = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::fabs(out[i] - expected[i]) > worst)
            {
                worst = std::fabs(out[i] - expected[i]);
                at = i;
            }
        EXPECT_LT(worst, 2e-6f) << "at frame " << at / 2 << (at % 2 != 0 ? " right" : " left");
    }
}

// Loop points: a looping channel plays from the start to the loop's last frame, then the loop again;
// a one-shot plays the whole sound. The sound's frames are their own indices.
TEST(AudioKitRender, LoopPointsBoundWhatALoopingChannelRepeats)
{
    struct Row
    {
        unsigned start, end; // as set
        bool loop;
        unsigned readStart, readEnd; // as read back
        std::vector<int> frames;     // the first frames heard
    };
    // The end is the last frame played, not the one after it: 3 to 5 repeats three frames, and 7
    // to 7 holds a single one. The one-shot row ignores its loop points and plays all eight
    // frames, then silence, written as -1.
    const Row rows[] = {
        {3, 5, true, 3, 5, {0, 1, 2, 3, 4, 5, 3, 4, 5, 3}},
        {0, 2, true, 0, 2, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
        {6, 400, true, 6, 7, {0, 1, 2, 3, 4, 5, 6, 7, 6, 7}}, // an end past the sound's is its end
        {7, 7, true, 7, 7, {0, 1, 2, 3, 4, 5, 6, 7, 7, 7}},
        {3, 5, false, 3, 5, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.start << ".." << row.end << (row.loop ? " looping" : " once"));
        OfflineSystem s;
        // Each sample's value is its frame's number, so the output can be read as a list of
        // frames. Values up to 7 survive because the offline render gives floats and does not hold
        // them to 1.
        const float samples[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = sizeof(samples);
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createSound(reinterpret_cast<const char*>(samples),
                                                 FMOD_OPENMEMORY | FMOD_OPENRAW | (row.loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_2D, &info,
                                                 &sound));
        ASSERT_EQ(FMOD_OK, sound->setLoopPoints(row.start, FMOD_TIMEUNIT_PCM, row.end, FMOD_TIMEUNIT_PCM));
        unsigned start = 0, end = 0;
        ASSERT_EQ(FMOD_OK, sound->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(row.readStart, start);
        EXPECT_EQ(row.readEnd, end);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        const std::vector<float> out = s.Render(10);
        std::vector<int> heard;
        for (size_t i = 0; i < 10; ++i)
            heard.push_back(i < 8 || row.loop ? int(std::lround(out[i * 2])) : (out[i * 2] == 0.0f ? -1 : 99));
        EXPECT_EQ(row.frames, heard);
    }
    // Refused: a first frame after the last, and units other than frames.
    OfflineSystem s;
    FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, 100));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->setLoopPoints(50, FMOD_TIMEUNIT_PCM, 40, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->setLoopPoints(0, FMOD_TIMEUNIT_MS, 40, FMOD_TIMEUNIT_PCM));
    // Set to values that are not the answer. Reading 0 and 99 from a 100-frame sound shows both
    // the default loop, the whole sound, and that the two refused calls changed nothing.
    unsigned start = 1, end = 0;
    ASSERT_EQ(FMOD_OK, sound->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(99u, end);
}

// A negative frequency plays a stored sound backwards from the last frame it plays; a loop turns back
// from its first frame to its last.
TEST(AudioKitRender, ANegativeFrequencyPlaysAStoredSoundBackwards)
{
    struct Row
    {
        bool loop;
        unsigned start, end;
        std::vector<int> frames; // -1: silence after the end
    };
    const Row rows[] = {
        {false, 0, 7, {7, 6, 5, 4, 3, 2, 1, 0, -1, -1}},
        {true, 3, 5, {5, 4, 3, 5, 4, 3, 5, 4, 3, 5}},
        {true, 0, 7, {7, 6, 5, 4, 3, 2, 1, 0, 7, 6}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.start << ".." << row.end << (row.loop ? " looping" : " once"));
        OfflineSystem s;
        const float samples[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = sizeof(samples);
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createSound(reinterpret_cast<const char*>(samples),
                                                 FMOD_OPENMEMORY | FMOD_OPENRAW | (row.loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_2D, &info,
                                                 &sound));
        ASSERT_EQ(FMOD_OK, sound->setLoopPoints(row.start, FMOD_TIMEUNIT_PCM, row.end, FMOD_TIMEUNIT_PCM));
        FMOD::Channel* channel = nullptr;
        // Paused until the frequency is negative, so that no frame is played forwards first. The
        // channel then begins at the last frame it would play: 7 for the one-shot, 5 for the loop
        // from 3 to 5.
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        ASSERT_EQ(FMOD_OK, channel->setFrequency(-float(kRate)));
        float frequency = 0.0f;
        ASSERT_EQ(FMOD_OK, channel->getFrequency(&frequency));
        EXPECT_EQ(-float(kRate), frequency);
        ASSERT_EQ(FMOD_OK, channel->setPaused(false));
        const std::vector<float> out = s.Render(10);
        std::vector<int> heard;
        for (size_t i = 0; i < 10; ++i)
            heard.push_back(out[i * 2] == 0.0f && (i > 0 && heard.back() <= 0) ? -1 : int(std::lround(out[i * 2])));
        EXPECT_EQ(row.frames, heard);
    }
}

// The statistics: what the kit holds, and the share of a block's time its mixing took.
TEST(AudioKitSystem, MemoryStatisticsFollowTheSoundsAndTheCPUUsageTheMixing)
{
    // Taken before any system of this test exists; the last check compares with it. The inner
    // block is there so that the system has been released by then.
    int before = 0, peak = 0;
    ASSERT_EQ(FMOD_OK, FMOD_Memory_GetStats(&before, &peak, false));
    {
        OfflineSystem s;
        int withSystem = 0;
        ASSERT_EQ(FMOD_OK, FMOD_Memory_GetStats(&withSystem, nullptr, false));
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, kRate));
        ASSERT_NE(nullptr, sound);
        int withSound = 0;
        ASSERT_EQ(FMOD_OK, FMOD_Memory_GetStats(&withSound, &peak, false));
        // Samples are kept decoded as floats: 48000 frames of 4 bytes are 192000, twice what the
        // 16-bit file holds. It is a lower bound, since the sound's own bookkeeping counts too.
        EXPECT_GE(withSound - withSystem, int(kRate * sizeof(float))) << "a second of decoded samples";
        EXPECT_GE(peak, withSound);

        float dsp = -1.0f, stream = -1.0f, geometry = -1.0f, update = -1.0f, total = -1.0f;
        ASSERT_EQ(FMOD_OK, s.system->getCPUUsage(&dsp, &stream, &geometry, &update, &total));
        EXPECT_EQ(0.0f, total) << "nothing mixed yet";
        // Sixteen voices at once give the mixer enough work for its share of the block's time to
        // measure above zero.
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr));
        s.Render(4096);
        ASSERT_EQ(FMOD_OK, s.system->getCPUUsage(&dsp, &stream, &geometry, &update, &total));
        EXPECT_GT(total, 0.0f);
        EXPECT_TRUE(std::isfinite(total));
        // Mixing is the one part that took time here, so it must equal the total; a part counted
        // twice would break this.
        EXPECT_EQ(dsp, total);
        EXPECT_EQ(0.0f, stream);
        EXPECT_EQ(FMOD_OK, sound->release());

        // A sound released gives its samples back.
        FMOD::Sound* second = s.Open(SineWav(440.0, 0.5, kRate));
        int held = 0, released = 0;
        ASSERT_EQ(FMOD_OK, FMOD_Memory_GetStats(&held, nullptr, false));
        EXPECT_EQ(FMOD_OK, second->release());
        ASSERT_EQ(FMOD_OK, FMOD_Memory_GetStats(&released, nullptr, false));
        EXPECT_GE(held - released, int(kRate * sizeof(float)));
    }
    int after = 0;
    ASSERT_EQ(FMOD_OK, FMOD_Memory_GetStats(&after, nullptr, false));
    EXPECT_EQ(before, after) << "a released system gives back what it held";
}

TEST(AudioKitClock, ADelayedStartBeginsOnItsExactFrameAndTheClockCountsFrames)
{
    OfflineSystem s;
    EXPECT_EQ(0u, s.Clock());
    s.Render(1000);
    EXPECT_EQ(1000u, s.Clock());
    FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, kRate));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
    // One second after the current clock, in a buffer that does not start there.
    const uint64_t start = s.Clock() + kRate;
    ASSERT_EQ(FMOD_OK, channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start)));
    channel->setPaused(false);
    const std::vector<float> out = s.Render(2 * kRate);
    EXPECT_EQ(size_t(kRate) + 1, audiotest::FirstSound(out, 0.0f)); // frame 0 of a sine is 0; frame 1 is not
    // `FirstSound` skips the sine's silent first frame, so the start is seen at index 48001. This
    // line pins the frame before it to exact silence.
    EXPECT_EQ(0.0f, out[size_t(kRate) * 2]);
}

TEST(AudioKitChannels, VoiceLimitsEndNoticesAndStaleHandles)
{
    {
        // One channel in all: while the first plays, FMOD_CHANNEL_FREE finds no other and the play
        // is refused instead of taking the channel away.
        OfflineSystem s(1, 1);
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, 480));
        FMOD::Channel* first = nullptr;
        FMOD::Channel* second = nullptr;
        EXPECT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &first));
        EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &second));
        gEnds = 0;
        first->setCallback(&CountEnd);
        s.Render(4800);
        // The end is only told inside update; the handle is dead after it.
        EXPECT_EQ(0, gEnds);
        // The 480-frame sound ended inside the 4800-frame render, yet the handle still answers
        // until `update` has told its owner. That call then frees the channel, so the old handle
        // fails and a new sound can be played.
        bool playing = true;
        EXPECT_EQ(FMOD_OK, first->isPlaying(&playing));
        EXPECT_FALSE(playing);
        s.system->update();
        EXPECT_EQ(1, gEnds);
        EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, first->setVolume(1.0f));
        EXPECT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &second));
    }
    {
        // A sound released while it plays ends its channel; the owner hears of it at the update.
        OfflineSystem s;
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, kRate));
        FMOD::Channel* channel = nullptr;
        s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        gEnds = 0;
        channel->setCallback(&CountEnd);
        sound->release();
        // `FirstSound` gives the largest size_t when it finds no sound, so this checks that the
        // release silences the channel at once, before any `update`.
        EXPECT_EQ(size_t(-1), audiotest::FirstSound(s.Render(480)));
        s.system->update();
        EXPECT_EQ(1, gEnds);
    }
    {
        // Two real voices, three playing: the least important one is virtual and silent.
        OfflineSystem s(8, 2);
        FMOD::Sound* sound = s.Open(SineWav(440.0, 0.25, kRate));
        FMOD::Channel* c[3] = {};
        for (int i = 0; i < 3; ++i)
            s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &c[i]);
        // In FMOD a higher priority number means less important, with 128 as the default, so this
        // channel is the one to go virtual. The other two started on the same frame and add in
        // phase: 0.25 + 0.25 = 0.5, where three would give 0.75.
        c[2]->setPriority(200);
        const std::vector<float> out = s.Render(4800);
        bool isVirtual = false;
        c[2]->isVirtual(&isVirtual);
        EXPECT_TRUE(isVirtual);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, 440.0, 0, 4800), 0.01);
    }
}

TEST(AudioKitChannels, PausedChannelsAndGroupsHoldTheirPlace)
{
    OfflineSystem s;
    FMOD::Sound* sound = s.Open(SineWav(440.0, 0.5, kRate));
    FMOD::Channel* channel = nullptr;
    s.system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
    EXPECT_EQ(size_t(-1), audiotest::FirstSound(s.Render(4800)));
    // Set to 1 so that the 0 read back is known to come from the kit. The same variable later
    // shows 480, the frames played before the group was paused, though 4800 more were rendered
    // since.
    unsigned position = 1;
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(0u, position);
    channel->setPaused(false);
    s.Render(480);
    FMOD::ChannelGroup* master = nullptr;
    s.system->getMasterChannelGroup(&master);
    master->setPaused(true);
    s.Render(4800);
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(480u, position);
}

TEST(AudioKitSounds, DecodesByContentAndRefusesBadBytes)
{
    OfflineSystem s;
    // The rate differs from the output's on purpose: length and frequency must be reported as the
    // file has them, 4800 frames at 22050, and not as converted for mixing.
    const std::vector<unsigned char> wav = SineWav(440.0, 0.5, 4800, 22050, 2);
    FMOD::Sound* sound = s.Open(wav);
    ASSERT_NE(nullptr, sound);
    unsigned length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(4800u, length);
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    int channels = 0, bits = 0;
    sound->getFormat(&type, nullptr, &channels, &bits);
    EXPECT_EQ(FMOD_SOUND_TYPE_WAV, type);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(16, bits);
    float frequency = 0;
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(22050.0f, frequency);
    sound->release();

    // MPEG audio held as a sample: every decoded frame once, at the stream's rate.
    const std::vector<unsigned char> mpeg = SilentLayerTwo(300);
    FMOD::Sound* layerTwo = s.Open(mpeg);
    ASSERT_NE(nullptr, layerTwo);
    layerTwo->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(300u * 1152u, length);
    layerTwo->getFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(FMOD_SOUND_TYPE_MPEG, type);
    EXPECT_EQ(1, channels);
    layerTwo->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(48000.0f, frequency);
    layerTwo->release();

    struct Bad
    {
        const char* name;
        std::vector<unsigned char> bytes;
        FMOD_SOUND_TYPE suggested;
    };
    // A plain WAV header takes 44 bytes, so 30 end inside it. The bank row holds a WAV that opens
    // well above; there the suggested type alone causes the refusal.
    std::vector<unsigned char> truncated(wav.begin(), wav.begin() + 30);
    std::vector<unsigned char> foreign(600, 0x5A);
    const Bad bad[] = {
        {"foreign bytes", foreign, FMOD_SOUND_TYPE_UNKNOWN},
        {"a truncated header", truncated, FMOD_SOUND_TYPE_UNKNOWN},
        {"a bank container", wav, FMOD_SOUND_TYPE_FSB},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        FMOD_CREATESOUNDEXINFO info = {};
        info.length = unsigned(b.bytes.size());
        info.suggestedsoundtype = b.suggested;
        // Starts as a pointer that is not null, so the check after the call shows that a failed
        // open clears it and does not leave the caller's old value.
        FMOD::Sound* refused = reinterpret_cast<FMOD::Sound*>(&info);
        EXPECT_EQ(FMOD_ERR_FORMAT, s.system->createSound(reinterpret_cast<const char*>(b.bytes.data()), FMOD_OPENMEMORY, &info, &refused));
        EXPECT_EQ(nullptr, refused);
    }
}

// Stored sounds the kit cannot read as they claim: refused, never read past their buffers.
TEST(AudioKitSounds, ChainedLayoutsEmptyLocksAndHugeDecodeBuffersAreSafe)
{
    OfflineSystem s;
    // A chained file whose second link has fewer channels than its first.
    std::vector<unsigned char> stereo = VorbisLink(2, 1);
    // The first link is opened by itself to show that it is sound. The refusal of the chain below
    // then comes from the change to one channel, which samples laid out for two cannot follow.
    FMOD::Sound* single = s.Open(stereo);
    ASSERT_NE(nullptr, single);
    int channels = 0;
    single->getFormat(nullptr, nullptr, &channels, nullptr);
    EXPECT_EQ(2, channels);
    std::vector<unsigned char> chained = stereo;
    const std::vector<unsigned char> mono = VorbisLink(1, 2);
    chained.insert(chained.end(), mono.begin(), mono.end());
    FMOD_CREATESOUNDEXINFO info = {};
    info.length = unsigned(chained.size());
    FMOD::Sound* refused = nullptr;
    EXPECT_EQ(FMOD_ERR_FORMAT, s.system->createSound(reinterpret_cast<const char*>(chained.data()), FMOD_OPENMEMORY, &info, &refused));
    EXPECT_EQ(nullptr, refused);

    // A user sound of no bytes can be locked at 0 only.
    FMOD_CREATESOUNDEXINFO user = {};
    user.numchannels = 1;
    user.defaultfrequency = kRate;
    user.format = FMOD_SOUND_FORMAT_PCM16;
    user.length = 0;
    FMOD::Sound* empty = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->createSound(nullptr, FMOD_OPENUSER, &user, &empty));
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    // Offset 4 lies outside a sound of 0 bytes. The unlock below runs only when a lock was given,
    // so that a failed check does not leave the sound locked.
    const FMOD_RESULT locked = empty->lock(4, 16, &ptr1, &ptr2, &len1, &len2);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, locked);
    if (locked == FMOD_OK)
        empty->unlock(ptr1, ptr2, len1, len2);

    // A decode buffer whose byte count does not fit 32 bits: read in the default chunks.
    user.length = 65536;
    user.numchannels = 4;
    // 2^30 frames of 4 channels and 2 bytes are 2^33 bytes, which wrap to 0 in 32 bits. The 65536
    // bytes are instead read in four calls, 16384 bytes each when equal.
    user.decodebuffersize = 0x40000000u;
    user.pcmreadcallback = &CountPcmRead;
    gPcmReads = 0;
    FMOD::Sound* read = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->createSound(nullptr, FMOD_OPENUSER, &user, &read));
    EXPECT_EQ(4, gPcmReads);
}

// A user sound of `frames` mono float frames at the output's rate, read by `read`.
FMOD_CREATESOUNDEXINFO MonoFloatUserSound(unsigned frames, FMOD_SOUND_PCMREADCALLBACK read)
{
    FMOD_CREATESOUNDEXINFO user = {};
    user.cbsize = sizeof(user);
    user.numchannels = 1;
    user.defaultfrequency = kRate;
    user.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    // The length is in bytes, 4 for each mono float frame: 4800 frames are 19200 bytes.
    user.length = frames * 4;
    user.pcmreadcallback = read;
    return user;
}

// A reader filling sub-sounds in turn: every sample of the n-th `length` bytes read holds (n + 1) / 4.
struct SubSoundReader
{
    // `length` is the size of one sub-sound and must be set before the first read, as it divides.
    // `bytesRead` runs on across sub-sounds and is set to 0 before each open.
    static unsigned length, bytesRead;
    static FMOD_RESULT Read(FMOD_SOUND*, void* data, unsigned bytes)
    {
        float* out = static_cast<float*>(data);
        // The count moves with each sample, so the value changes at the right place even if a read
        // crosses from one sub-sound to the next. The three hold 0.25, 0.5 and 0.75, and sub-sound
        // 1 is therefore heard at 0.5.
        for (unsigned i = 0; i < bytes / 4; ++i, bytesRead += 4)
            out[i] = float(bytesRead / length + 1) / 4.0f;
        return FMOD_OK;
    }
};
unsigned SubSoundReader::length, SubSoundReader::bytesRead;

// A user sound with sub-sounds, made in memory at once or in the background: the parent has none
// of its samples and answers only once open; each sub-sound plays what the reader gave it; a
// sub-sound is released only with its parent, whose release ends the sub-sound's channel. Streams
// with sub-sounds and counts out of range are refused.
TEST(AudioKitSounds, UserSoundsWithSubSoundsKeepThemUntilTheirParentGoes)
{
    OfflineSystem s;
    FMOD_CREATESOUNDEXINFO user = MonoFloatUserSound(4800, &SubSoundReader::Read);
    SubSoundReader::length = user.length;
    user.numsubsounds = 3;
    for (FMOD_MODE opening : {FMOD_MODE(0), FMOD_MODE(FMOD_NONBLOCKING)})
    {
        SCOPED_TRACE(opening != 0 ? "in the background" : "at once");
        SubSoundReader::bytesRead = 0;
        FMOD::Sound* parent = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_NORMAL | FMOD_2D | opening, &user, &parent));
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        int count = -1;
        for (int polls = 0; polls < 5000 && state != FMOD_OPENSTATE_READY; ++polls)
        {
            // Asked before the state, on each poll, because a parent still opening must answer
            // FMOD_ERR_NOTREADY and nothing else. An open done at once passes on the first round.
            const FMOD_RESULT counted = parent->getNumSubSounds(&count);
            parent->getOpenState(&state, nullptr, nullptr, nullptr);
            if (counted != FMOD_OK)
            {
                EXPECT_EQ(FMOD_ERR_NOTREADY, counted);
            }
            usleep(1000);
        }
        ASSERT_EQ(FMOD_OK, parent->getNumSubSounds(&count));
        EXPECT_EQ(3, count);
        unsigned frames = 99;
        parent->getLength(&frames, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(0u, frames) << "the parent holds no samples";
        FMOD::Sound* sub = nullptr;
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, parent->getSubSound(3, &sub));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, parent->getSubSound(-1, &sub));
        EXPECT_EQ(nullptr, sub);
        ASSERT_EQ(FMOD_OK, parent->getSubSound(1, &sub));
        ASSERT_NE(nullptr, sub);
        sub->getLength(&frames, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(4800u, frames);
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sub->release()) << "it goes with its parent";
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sub, false, &channel));
        const std::vector<float> out = s.Render(1024);
        // Index 200 is the left side of frame 100 and 1001 the right side of frame 500, so both
        // sides are looked at.
        EXPECT_EQ(0.5f, out[200]);
        EXPECT_EQ(0.5f, out[1001]);
        // The parent goes while its sub-sound is playing. The sub-sound's channel must end with
        // it, since the samples it reads are the parent's to give back.
        parent->release();
        s.system->update();
        bool playing = true;
        EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
        EXPECT_EQ(0.0f, s.Render(256)[100]);
    }
    FMOD::Sound* refused = nullptr;
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, s.system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM, &user, &refused));
    for (int count : {-1, 1025})
    {
        user.numsubsounds = count;
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, s.system->createSound(nullptr, FMOD_OPENUSER, &user, &refused)) << count;
    }
    EXPECT_EQ(nullptr, refused);
}

// A user stream's reader: frame n of its own position holds (n % 1000) / 1000 on its one channel.
struct RampReader
{
    // Shared by the reader, the seeker and the test. `foreign` counts reads that came with no
    // sound, or with one whose user data is not the address of `position`, which the test passes
    // in `userdata`.
    static unsigned position, reads, seeks, lastSeek, foreign;
    static FMOD_RESULT Read(FMOD_SOUND* sound, void* data, unsigned bytes)
    {
        void* user = nullptr;
        if (sound == nullptr || reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&user) != FMOD_OK || user != &position)
            ++foreign;
        ++reads;
        float* out = static_cast<float*>(data);
        for (unsigned i = 0; i < bytes / 4; ++i, ++position)
            out[i] = float(position % 1000) / 1000.0f;
        return FMOD_OK;
    }
    static FMOD_RESULT Seek(FMOD_SOUND*, int, unsigned at, FMOD_TIMEUNIT unit)
    {
        ++seeks;
        // A seek in a unit other than frames is noted as the largest value, so the check for 0
        // would catch it.
        lastSeek = unit == FMOD_TIMEUNIT_PCM ? at : ~0u;
        position = at;
        return FMOD_OK;
    }
};
unsigned RampReader::position, RampReader::reads, RampReader::seeks, RampReader::lastSeek, RampReader::foreign;

// A user stream is read while it plays, window by window in order, and told to go back when it loops.
TEST(AudioKitSounds, UserStreamsAreReadInOrderWhileTheyPlay)
{
    OfflineSystem s;
    FMOD_CREATESOUNDEXINFO user = MonoFloatUserSound(3000, &RampReader::Read);
    user.decodebuffersize = 1024;
    user.pcmsetposcallback = &RampReader::Seek;
    user.userdata = &RampReader::position;
    RampReader::reads = RampReader::seeks = RampReader::foreign = 0;
    // If the kit did not seek to 0 at the start, the ramp would begin at 0.5 and nearly the whole
    // comparison below would fail.
    RampReader::position = 500; // the stream is told where to start
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->createSound(nullptr, FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL | FMOD_2D, &user, &stream));
    EXPECT_EQ(0u, RampReader::reads);
    unsigned length = 0;
    stream->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(3000u, length);

    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, stream, false, &channel));
    EXPECT_EQ(1u, RampReader::seeks);
    EXPECT_EQ(0u, RampReader::lastSeek);
    const std::vector<float> first = s.Render(2000);
    EXPECT_EQ(2u, RampReader::reads); // 1024 and 1024 frames: only what the render reached
    // The second render covers frames 2000 to 4000 and so passes the end at 3000. The seek back
    // there is the second one, after that of `playSound`.
    const std::vector<float> second = s.Render(2000);
    EXPECT_EQ(2u, RampReader::seeks); // the loop at frame 3000
    EXPECT_EQ(0u, RampReader::foreign);
    std::vector<float> out(first);
    out.insert(out.end(), second.begin(), second.end());
    unsigned wrong = 0;
    for (unsigned i = 0; i < 4000; ++i)
    {
        // Frames 3000 on must repeat the ramp from 0. The floats are compared exactly: the sound
        // has the output's rate and full volume, and `want` is computed as the reader does.
        const float want = float((i % 3000) % 1000) / 1000.0f;
        wrong += out[i * 2] == want && out[i * 2 + 1] == want ? 0 : 1;
    }
    EXPECT_EQ(0u, wrong);
    stream->release();
}

TEST(AudioKitSounds, FilesReadThroughCallbacksAndNonBlockingOpens)
{
    // mkstemp writes the file's real name over the X's, so the path must be an array that can be
    // changed.
    char path[] = "/tmp/audiokit-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // A hundred bytes stand before the WAV, as in a file that packs several sounds. `fileoffset`
    // must skip them; read from 0 the content is no known format.
    std::vector<unsigned char> file(100, 0);
    const std::vector<unsigned char> wav = SineWav(440.0, 0.5, 4800);
    file.insert(file.end(), wav.begin(), wav.end());
    ASSERT_EQ(ssize_t(file.size()), write(fd, file.data(), file.size()));
    close(fd);
    OfflineSystem s;
    FMOD_CREATESOUNDEXINFO info = {};
    info.fileoffset = 100;
    info.length = unsigned(wav.size());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_OK, s.system->createSound(path, FMOD_DEFAULT, &info, &sound));
    // A resource that runs past the file's end.
    info.length = unsigned(wav.size()) + 1;
    EXPECT_EQ(FMOD_ERR_FILE_EOF, s.system->createSound(path, FMOD_DEFAULT, &info, &sound));
    info.length = unsigned(wav.size());
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, s.system->createSound("/nonexistent/clip.wav", FMOD_DEFAULT, &info, &sound));
    // Non-blocking: loading, then ready; playing before that is refused.
    ASSERT_EQ(FMOD_OK, s.system->createSound(path, FMOD_NONBLOCKING, &info, &sound));
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    for (int tries = 0; tries < 100000 && state == FMOD_OPENSTATE_LOADING; ++tries)
    {
        sound->getOpenState(&state, nullptr, nullptr, nullptr);
        usleep(100);
    }
    EXPECT_EQ(FMOD_OPENSTATE_READY, state);
    // The sound is a sample, decoded whole by the time it is ready, so the file can go before it
    // is played.
    unlink(path);
    EXPECT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, nullptr));
    EXPECT_NEAR(0.5, ToneAmplitude(s.Render(4800), 0, 440.0, 0, 4800), 0.01);
}

namespace
{
// File callbacks over plain files that count what the kit reads.
size_t gStreamBytesRead = 0;
// The size is found by going to the file's end. The position must be put back to 0 afterwards, or
// the first read would start at the end and return nothing.
FMOD_RESULT CountingOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(file, 0, SEEK_END);
    *size = unsigned(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    *handle = file;
    return FMOD_OK;
}
FMOD_RESULT CountingClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}
FMOD_RESULT CountingRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = unsigned(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    gStreamBytesRead += *read;
    // A short read still hands over what it got, with the count in `*read`, and reports the end of
    // the file beside it.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT CountingSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

} // namespace

// A sound made as a stream from a file is decoded window by window as it plays: the file is read as
// far as the frames heard need, a move reads from the new place, and the stream ends at its length.
TEST(AudioKitSounds, StoredStreamsAreReadFromTheirFileAsTheyPlay)
{
    struct Row
    {
        const char* name;
        std::vector<unsigned char> bytes;
        unsigned frames;
        double amplitude;
        // Opening a Vorbis file reads its head and its last 64 KiB (its length): the whole of a
        // short one.
        bool smallHead;
    };
    // The MPEG frames are silent, so for that row the tone checks expect 0 and the length and the
    // bytes read are what is tested. Its 1000 frames of 1152 samples last 24 seconds.
    const Row rows[] = {
        {"WAV", SineWav(440.0, 0.25, 5 * kRate), unsigned(5 * kRate), 0.25, true},
        {"Ogg Vorbis", audiotest::VorbisTone(1, 7, 20 * kRate), unsigned(20 * kRate), 0.25, false},
        {"MPEG audio", SilentLayerTwo(1000), 1000u * 1152u, 0.0, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.empty());
        char path[] = "/tmp/audiokit-stream-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        std::vector<unsigned char> file(64, 0x11);
        file.insert(file.end(), row.bytes.begin(), row.bytes.end());
        ASSERT_EQ(ssize_t(file.size()), write(fd, file.data(), file.size()));
        close(fd);
        OfflineSystem s;
        ASSERT_EQ(FMOD_OK, s.system->setFileSystem(&CountingOpen, &CountingClose, &CountingRead, &CountingSeek, nullptr, nullptr, -1));
        // Set to 0 after the file is written and before the open, so it counts what the kit reads
        // and nothing else.
        gStreamBytesRead = 0;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.fileoffset = 64;
        info.length = unsigned(row.bytes.size());
        info.decodebuffersize = 4800;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->createSound(path, FMOD_CREATESTREAM | FMOD_LOOP_OFF | FMOD_2D, &info, &sound));
        unsigned length = 0;
        ASSERT_EQ(FMOD_OK, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
        // One MPEG frame's worth of leeway, for a length that a compressed file tells less exactly
        // than a WAV.
        EXPECT_NEAR(double(row.frames), double(length), 1152.0);
        if (row.smallHead)
        {
            EXPECT_LT(gStreamBytesRead, row.bytes.size() / 4) << "opening reads the head, not the whole";
        }
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, s.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
        const std::vector<float> first = s.Render(kRate / 2);
        EXPECT_NEAR(row.amplitude, ToneAmplitude(first, 0, 440.0, 4800, 9600), 0.01);
        if (row.smallHead)
        {
            EXPECT_LT(gStreamBytesRead, row.bytes.size() / 2) << "half a second read so far";
        }
        // Moved near the end: the tone goes on from there, read from the file then, and the stream
        // ends after what is left.
        const size_t beforeMove = gStreamBytesRead;
        // One second from the end. The two renders after it ask for 24000 and 48000 frames, 24000
        // more than are left, so the stream must run out inside the second one.
        ASSERT_EQ(FMOD_OK, channel->setPosition(length - unsigned(kRate), FMOD_TIMEUNIT_PCM));
        const std::vector<float> last = s.Render(kRate / 2);
        EXPECT_NEAR(row.amplitude, ToneAmplitude(last, 0, 440.0, 4800, 9600), 0.01);
        EXPECT_GT(gStreamBytesRead, beforeMove) << "the end is read when it is heard";
        s.Render(kRate);
        s.system->update();
        // Starts true, so the call has to write false even though the channel has ended and an
        // `update` has gone by.
        bool playing = true;
        channel->isPlaying(&playing);
        EXPECT_FALSE(playing);
        sound->release();
        unlink(path);
    }
}

TEST(AudioKitSystem, DriversRecordingAndErrorTexts)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
    // The system is not initialised yet, and recording is refused as unsupported all the same;
    // `update` instead answers that the system is uninitialised.
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->recordStart(0, nullptr, false));
    EXPECT_STREQ("No errors.", FMOD_ErrorString(FMOD_OK));
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(FMOD_RESULT(96)));
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->update());
    // The silent output mixes in real time; its clock moves on its own.
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD_OK, system->init(8, 0, nullptr));
    unsigned hi = 0, lo = 0;
    // Nothing here drives the mixing, so the test waits for the clock to move. The bound on the
    // tries makes a stuck output fail the check below and not hang the suite.
    for (int tries = 0; tries < 100000 && lo == 0; ++tries)
    {
        system->getDSPClock(&hi, &lo);
        usleep(100);
    }
    EXPECT_GT(lo, 0u);
    float frame[2] = {};
    // This output mixes by itself, so a render on demand is refused; that belongs to the offline
    // output that `OfflineSystem` selects.
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->renderOffline(frame, 1));
    system->release();
}
