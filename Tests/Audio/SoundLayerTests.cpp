// The sound layer under clips and sources: shared and single-playback instances, disposal when the
// last handle goes, channels that wait for their sound, the channel records' stored settings, the
// main-thread check and the sample conversions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "AudioSourceFixture.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"

using audiotest::ToneAmplitude;
using namespace AudioSourceTestsSupport;

namespace
{
const FMOD_MODE kSampleMode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE;

// Polls the manager's frame update until the clip's sound opened on the kit's loading thread (or
// failed); the count of frames is what the test may rely on, not the time.
// `waiting`: a source whose playback waits for the clip, playing at each update while it does.
int UpdateUntilLoaded(AudioManager& manager, AudioClip& clip, AudioSource* waiting = nullptr)
{
    int frames = 0;
    for (; frames < 5000 && clip.GetLoadState() != kSoundLoaded && clip.GetLoadState() != kSoundFailed; ++frames)
    {
        manager.Update();
        if (waiting != nullptr && waiting->GetChannel().IsValid() && waiting->GetChannel()->GetFMODChannel() == nullptr)
        {
            EXPECT_TRUE(waiting->IsPlaying());
        }
        usleep(1000);
    }
    return frames;
}
} // namespace

TEST_F(AudioSourceTest, SoundHandlesShareOnlyWhenAskedAndReleaseTheirSoundOnceUnreferenced)
{
    MakeManager();
    AudioClip* clip = MakeClip(440.0, 0.25);
    SoundManager* sounds = GetSoundManager();
    ASSERT_NE(nullptr, sounds);
    const StreamedResource& where = clip->GetResource();
    struct Row
    {
        uint32_t flags;
        bool forceNew;
        bool shared;
    };
    const Row rows[] = {
        {kSoundHandleShareable, false, true},
        {kSoundHandleShareable, true, false},
        {0, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "flags " << row.flags << " forceNew " << row.forceNew);
        SoundHandle first = sounds->GetHandle(where, -1, kSampleMode, row.flags, nullptr, false);
        SoundHandle second = sounds->GetHandle(where, -1, kSampleMode, row.flags, nullptr, row.forceNew);
        ASSERT_FALSE(first.IsNull());
        ASSERT_FALSE(second.IsNull());
        EXPECT_EQ(row.shared, first.GetInstance() == second.GetInstance());
        EXPECT_EQ(SoundHandleShared::kLoaded, first.GetLoadState());
        EXPECT_EQ(12000u, first->GetLengthPCM());
        EXPECT_FLOAT_EQ(250.0f, first->GetLengthMS());
    }
    // Leftovers of the rows go in the next frame.
    m_Manager->Update();

    // A copy keeps the instance; the last release hands it to the disposed list, whose sound the
    // next frame releases.
    SoundHandle handle = sounds->GetHandle(where, -1, kSampleMode, 0, nullptr, false);
    SoundHandle copy = handle;
    handle.Release();
    EXPECT_TRUE(handle.IsNull());
    m_Manager->Update();
    // Beside the clip's own instance.
    EXPECT_EQ(0, sounds->GetStatistics().disposed) << "a copy still refers to it";
    EXPECT_EQ(2, sounds->GetStatistics().loaded);
    copy.Release();
    m_Manager->Update();
    EXPECT_EQ(1, sounds->GetStatistics().disposed);
    EXPECT_EQ(1, sounds->GetStatistics().loaded);
    m_Manager->Update();
    EXPECT_EQ(0, sounds->GetStatistics().disposed) << "deleted in the frame after";
    EXPECT_EQ(0u, SoundHandle().GetLoadState());
}

TEST_F(AudioSourceTest, AStreamPlayedTwiceAtOnceOpensASecondInstanceAndBothAreHeard)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* clip = MakeClip(440.0, 1.0);
    clip->SetLoadType(2);
    ASSERT_TRUE(clip->LoadSound());
    ASSERT_EQ(uint32_t(kSoundHandleSinglePlayback), clip->CalculateFlags());
    AudioSource* a = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    AudioSource* b = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    a->Play();
    SoundHandle::Instance* firstInstance = clip->GetSoundHandle().GetInstance();
    ASSERT_NE(nullptr, firstInstance);
    b->Play();
    SoundHandle::Instance* secondInstance = clip->GetSoundHandle().GetInstance();
    EXPECT_NE(firstInstance, secondInstance) << "the clip's handle refers to the newer instance";
    EXPECT_EQ(secondInstance, firstInstance->m_NextSibling) << "both in one sibling ring";
    m_Manager->Update();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    const std::vector<float> out = Render(9600);
    // Two in-phase copies of a 0.5 sine at the centre (a centred 2D pan keeps each side whole).
    EXPECT_NEAR(1.0, ToneAmplitude(out, 0, 440.0, 2400, 4800), 0.02);
    // A streamed clip's samples cannot be read.
    LogCapture log;
    std::vector<float> data(16);
    EXPECT_FALSE(clip->GetData(data.data(), 16, 0));
    EXPECT_EQ(1u, log.Count("Cannot get data from streamed samples."));
}

TEST_F(AudioSourceTest, ChannelsRequestedWhileTheirSoundOpensStartOnceItIsLoaded)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* clip = MakeClip(440.0, 0.25);
    clip->SetLoadInBackground(true);
    ASSERT_TRUE(clip->LoadSound());
    AudioSource* heard = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    AudioSource* stopped = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    heard->SetVolume(0.5f);
    heard->Play();
    stopped->Play();
    SoundChannelInstance* waiting = heard->GetChannel().GetInstance();
    SoundChannelInstance* stoppedRecord = stopped->GetChannel().GetInstance();
    ASSERT_NE(nullptr, waiting);
    ASSERT_NE(nullptr, stoppedRecord);
    // Still opening until a frame update looks: the record answers for the channel it lacks.
    ASSERT_EQ(nullptr, waiting->GetFMODChannel());
    bool isVirtual = false, playing = true;
    EXPECT_EQ(FMOD_OK, waiting->isVirtual(&isVirtual));
    EXPECT_EQ(FMOD_OK, waiting->isPlaying(&playing));
    EXPECT_TRUE(isVirtual);
    EXPECT_FALSE(playing);
    EXPECT_EQ(0.0f, clip->GetSoundHandle()->GetLengthMS()) << "a loading sound has no length yet";
    stopped->Stop();
    EXPECT_FALSE(stopped->GetChannel().IsValid());
    // Past the scheduler, a playback that waits for its sound still counts as playing.
    ASSERT_LT(UpdateUntilLoaded(*m_Manager, *clip, heard), 5000);
    EXPECT_FALSE(stopped->IsPlaying());
    ASSERT_EQ(kSoundLoaded, clip->GetLoadState());
    m_Manager->Update();
    ASSERT_TRUE(heard->GetChannel().IsValid());
    FMOD::Channel* channel = heard->GetChannel()->GetFMODChannel();
    ASSERT_NE(nullptr, channel);
    float volume = 0.0f, minDistance = 0.0f, maxDistance = 0.0f;
    bool paused = true;
    EXPECT_EQ(FMOD_OK, channel->getVolume(&volume));
    EXPECT_EQ(FMOD_OK, channel->getPaused(&paused));
    EXPECT_EQ(FMOD_OK, channel->get3DMinMaxDistance(&minDistance, &maxDistance));
    EXPECT_FLOAT_EQ(0.5f, volume);
    EXPECT_FALSE(paused);
    EXPECT_FLOAT_EQ(1.0f, minDistance);
    EXPECT_FLOAT_EQ(500.0f, maxDistance);
    // Only the one that was not stopped sounds.
    const std::vector<float> out = Render(9600);
    EXPECT_NEAR(0.5 * 0.5, ToneAmplitude(out, 0, 440.0, 2400, 4800), 0.01);
}

namespace
{
// Fills the sub-sounds of a user sound in turn: every sample of the n-th 4800 frames holds (n + 1) / 10.
unsigned gSubSoundBytes = 0;
FMOD_RESULT FillSubSounds(FMOD_SOUND*, void* data, unsigned bytes)
{
    float* out = static_cast<float*>(data);
    for (unsigned i = 0; i < bytes / 4; ++i, gSubSoundBytes += 4)
        out[i] = float(gSubSoundBytes / (4800 * 4) + 1) / 10.0f;
    return FMOD_OK;
}
} // namespace

// A sound with sub-sounds, made in memory: the instance plays the one its index names, opened at
// once or in the background (then through the state of a sub-sound still opening); an index the
// sound has no sub-sound for leaves the instance on the container, which holds no samples.
TEST_F(AudioSourceTest, AnInstancePlaysTheSubSoundItsIndexNames)
{
    MakeManager();
    SoundManager* sounds = GetSoundManager();
    ASSERT_NE(nullptr, sounds);
    struct Row
    {
        FMOD_MODE opening;
        int index;
        uint32_t frames;
        float level;
    };
    const Row rows[] = {
        {0, 1, 4800, 0.2f},
        {FMOD_NONBLOCKING, 2, 4800, 0.3f},
        {0, 3, 0, 0.0f},
        {FMOD_NONBLOCKING, -1, 0, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "index " << row.index << (row.opening != 0 ? " in the background" : " at once"));
        gSubSoundBytes = 0;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = 4800 * 4;
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        info.pcmreadcallback = &FillSubSounds;
        info.numsubsounds = 3;
        SoundHandle::Instance* instance = nullptr;
        ASSERT_EQ(FMOD_OK, LoadFMODSound(&instance, nullptr, FMOD_OPENUSER | FMOD_2D | row.opening, nullptr, 0, 0,
                                         &info, "sub-sounds"));
        SoundHandle handle = sounds->IntegrateFMODSound(instance, StreamedResource(), 0, row.index, SoundHandleShared::kLoadOpening);
        bool sawSubSoundOpening = false;
        for (int frames = 0; frames < 5000 && handle.GetLoadState() != SoundHandleShared::kLoaded; ++frames)
        {
            EXPECT_NE(SoundHandleShared::kLoadFailed, handle.GetLoadState());
            m_Manager->Update();
            sawSubSoundOpening = sawSubSoundOpening || handle.GetLoadState() == SoundHandleShared::kLoadOpeningSubSound;
            usleep(1000);
        }
        ASSERT_EQ(SoundHandleShared::kLoaded, handle.GetLoadState());
        EXPECT_EQ(row.opening != 0 && row.frames > 0, sawSubSoundOpening);
        EXPECT_EQ(row.frames, handle->GetLengthPCM());
        SoundChannel channel = handle.CreateChannel(false);
        const std::vector<float> out = Render(1024);
        EXPECT_FLOAT_EQ(row.level, out[200]);
        EXPECT_FLOAT_EQ(row.level, out[1001]);
        if (channel.IsValid())
            channel->Stop();
        channel.Release();
        handle.Release();
        m_Manager->Update();
        m_Manager->Update();
    }
}

TEST_F(AudioSourceTest, ChannelRecordsClampWhatTheyPassAndEndWithTheKitsChannel)
{
    MakeManager();
    AudioClip* clip = MakeClip(440.0, 0.25);
    SoundHandle handle = clip->GetSoundHandle();
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(nullptr, kit);
    struct Row
    {
        float min, max;
        float kitMin, kitMax;
    };
    const Row rows[] = {{-1.0f, 0.5f, 0.0f, 0.5f}, {5.0f, 2.0f, 5.0f, 5.0f}, {2.0f, 8.0f, 2.0f, 8.0f}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(FMOD_OK, channel->set3DMinMaxDistance(row.min, row.max));
        float minDistance = -1.0f, maxDistance = -1.0f;
        kit->get3DMinMaxDistance(&minDistance, &maxDistance);
        EXPECT_FLOAT_EQ(row.kitMin, minDistance) << row.min << " " << row.max;
        EXPECT_FLOAT_EQ(row.kitMax, maxDistance) << row.min << " " << row.max;
    }
    // The delay words are the stored ones.
    EXPECT_EQ(FMOD_OK, channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1u, 2u));
    unsigned hi = 0, lo = 0;
    EXPECT_EQ(FMOD_OK, channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    EXPECT_EQ(1u, hi);
    EXPECT_EQ(2u, lo);
    // Off the main thread every operation says so and goes on.
    {
        LogCapture log;
        uint32_t length = 0;
        std::thread([&] { length = handle->GetLengthPCM(); }).join();
        EXPECT_EQ(12000u, length);
        EXPECT_EQ(1u, log.Count("may only be called from main thread!"));
    }
    // The kit's end notice takes the record, and every handle to it is invalid in that update.
    SoundChannel copy = channel;
    channel->Stop();
    EXPECT_TRUE(copy.IsValid());
    m_Manager->GetFMODSystem()->update();
    EXPECT_FALSE(channel.IsValid());
    EXPECT_FALSE(copy.IsValid());
}

TEST(SoundSampleConversion, FloatsBecomeEachPCMFormatSaturatedAndComeBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f, nan, 0.999f};
    const size_t n = sizeof(in) / sizeof(in[0]);
    {
        int8_t out[n];
        ArrayFromNormFloat(FMOD_SOUND_FORMAT_PCM8, in, in + n, out);
        const int8_t expected[n] = {0, 64, -64, 127, -128, 127, -128, 0, 127};
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(expected[i], out[i]) << "PCM8 " << in[i];
    }
    {
        int16_t out[n];
        ArrayFromNormFloat(FMOD_SOUND_FORMAT_PCM16, in, in + n, out);
        const int16_t expected[n] = {0, 16384, -16384, 32767, -32768, 32767, -32768, 0, 32735};
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(expected[i], out[i]) << "PCM16 " << in[i];
        float back[n];
        ArrayToNormFloat(FMOD_SOUND_FORMAT_PCM16, out, out + n, back);
        EXPECT_FLOAT_EQ(-1.0f, back[4]);
        EXPECT_FLOAT_EQ(0.5f, back[1]);
        EXPECT_LT(back[3], 1.0f);
    }
    {
        unsigned char out[n * 3];
        ArrayFromNormFloat(FMOD_SOUND_FORMAT_PCM24, in, in + n, out);
        const unsigned char one[3] = {0xFF, 0xFF, 0x7F}, minusOne[3] = {0x00, 0x00, 0x80}, half[3] = {0x00, 0x00, 0x40};
        EXPECT_EQ(0, std::memcmp(out + 3 * 3, one, 3));
        EXPECT_EQ(0, std::memcmp(out + 4 * 3, minusOne, 3));
        EXPECT_EQ(0, std::memcmp(out + 1 * 3, half, 3));
        float back[n];
        ArrayToNormFloat(FMOD_SOUND_FORMAT_PCM24, out, out + n * 3, back);
        EXPECT_FLOAT_EQ(-1.0f, back[4]);
        EXPECT_FLOAT_EQ(-0.5f, back[2]);
        EXPECT_FLOAT_EQ(0.0f, back[7]);
    }
    {
        const int8_t bytes[2] = {-128, 64};
        float back[2];
        ArrayToNormFloat(FMOD_SOUND_FORMAT_PCM8, bytes, bytes + 2, back);
        EXPECT_FLOAT_EQ(-1.0f, back[0]);
        EXPECT_FLOAT_EQ(0.5f, back[1]);
    }
}

// A clip read on the loading thread opens its sound there; the main thread's awakening hands it to
// the sound manager. Each row awakens a clip whose resource the test chose.
TEST_F(AudioSourceTest, ClipsReadOnTheLoadingThreadOpenTheirSoundThereAndTheMainThreadTakesIt)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    const StreamedResource good = MakeClip(440.0, 0.25)->GetResource();
    StreamedResource pastTheEnd = good;
    pastTheEnd.m_Offset = 1000000;
    struct Row
    {
        const char* name;
        const StreamedResource* resource;
        int loadType;
        bool restartBetween; // the kit restarts between the two awakenings, the clip not yet registered
        int stateAfterAwake;
        size_t errors; // "Cannot create FMOD::Sound instance"
    };
    const Row rows[] = {
        {"a stored sample", &good, 0, false, kSoundLoaded, 0},
        {"a streamed clip waits for its first play", &good, 2, false, kSoundUnloaded, 0},
        {"bytes past the file's end", &pastTheEnd, 0, false, kSoundFailed, 1},
        {"prepared before the kit restarted", &good, 0, true, kSoundUnloaded, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // As the loader makes them: registered after their read (under an instance ID far from the suite's).
        const int id = 2000000000 + 2 * int(&row - rows);
        AudioClip* clip =
            static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), id, kMemBaseObject, kCreateObjectFromNonMainThread));
        clip->Reset();
        clip->SetFacts(kRate, 1, 16, 0.25f);
        clip->SetResource(*row.resource);
        clip->SetLoadType(row.loadType);
        LogCapture log;
        std::thread([clip]() { clip->AwakeFromLoadThreaded(); }).join();
        EXPECT_EQ(row.errors, log.Count("Cannot create FMOD::Sound instance for resource"));
        EXPECT_EQ(0u, log.Count("may only be called from main thread!"));
        EXPECT_EQ(kSoundUnloaded, clip->GetLoadState()) << "nothing reaches the clip before its awakening";
        if (row.restartBetween)
            m_Manager->ShutdownReinitializeAndReload();
        Object::RegisterInstanceID(clip);
        m_Objects.push_back(clip->GetInstanceID());
        clip->AwakeFromLoad(3);
        EXPECT_EQ(row.stateAfterAwake, clip->GetLoadState());
        if (row.errors > 0)
            continue;
        // Played, the clip is heard, whichever way its sound came.
        AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
        source->Play();
        m_Manager->Update();
        EXPECT_NEAR(0.5, ToneAmplitude(Render(4800), 0, 440.0, 1200, 2400), 0.02);
        source->Stop(true);
        m_Manager->Update();
    }
    // A prepared sound whose clip goes before its awakening goes with it.
    AudioClip* dropped = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, dropped);
    dropped->Reset();
    dropped->SetFacts(kRate, 1, 16, 0.25f);
    dropped->SetResource(good);
    std::thread([dropped]() { dropped->AwakeFromLoadThreaded(); }).join();
    DestroySingleObject(dropped);
}

// A clip of compression format 7 loops its stored frames, past the 2112 its data starts with (here
// before its data's end); other formats loop the whole sound.
TEST_F(AudioSourceTest, CompressionFormatSevenLoopsPastItsLeadIn)
{
    MakeManager();
    const int stored = 4800;
    struct Row
    {
        int format;
        unsigned start, end; // 0 for the end: the sound's last frame
    };
    const Row rows[] = {{7, 2112, 2112 + stored}, {0, 0, 0}, {1, 0, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "format " << row.format);
        AudioClip* clip = MakeClip(440.0, 8000.0 / kRate);
        clip->SetFacts(kRate, 1, 16, float(stored) / kRate);
        clip->SetCompressionFormat(row.format);
        ASSERT_TRUE(clip->LoadSound());
        ASSERT_NE(nullptr, clip->GetSound());
        unsigned start = 1, end = 0;
        ASSERT_EQ(FMOD_OK, clip->GetSound()->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
        unsigned frames = 0;
        ASSERT_EQ(FMOD_OK, clip->GetSound()->getLength(&frames, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(row.start, start);
        EXPECT_EQ(row.end != 0 ? row.end : frames - 1, end);
    }
}
