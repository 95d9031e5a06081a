// The audio manager, clips, sources and the listener over the kit's offline output: what a render
// holds after the manager's frame updates, and the messages of misuse.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioSourceFixture.h"

using audiotest::ToneAmplitude;
using namespace AudioSourceTestsSupport;

namespace
{
// The last frame whose left sample sounds (0 when none does).
size_t LastSound(const std::vector<float>& stereo)
{
    size_t last = 0;
    for (size_t i = 0; i * 2 < stereo.size(); ++i)
        if (stereo[i * 2] != 0.0f)
            last = i;
    return last;
}
} // namespace

TEST_F(AudioSourceTest, PlayedSourcesRenderTheirClipsAsTheirSettingsSay)
{
    struct Row
    {
        const char* name;
        Vector3f position; // the listener is at the origin looking along +z
        float spatialBlend;
        float pitch;
        double hz;
        double amplitude;
    };
    const Row rows[] = {
        {"2D, as stored", Vector3f(5, 0, 0), 0.0f, 1.0f, 440.0, 0.5},
        {"pitch 2 is an octave up", Vector3f(0, 0, 0), 0.0f, 2.0f, 880.0, 0.5},
        {"3D at distance 2, logarithmic from 1", Vector3f(0, 0, 2), 1.0f, 1.0f, 440.0, 0.25},
        {"3D at distance 100", Vector3f(0, 0, 100), 1.0f, 1.0f, 440.0, 0.005},
        {"3D inside the minimum distance", Vector3f(0, 0, 0.5f), 1.0f, 1.0f, 440.0, 0.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MakeManager();
        MakeListener(Vector3f(0, 0, 0));
        AudioClip* clip = MakeClip(440.0, 1.0);
        ASSERT_TRUE(clip->ReadyToPlay());
        AudioSource* source = MakeSource(clip, row.position, row.spatialBlend);
        source->SetPitch(row.pitch);
        source->Play();
        m_Manager->Update();
        EXPECT_TRUE(source->IsPlaying());
        const std::vector<float> out = Render(9600);
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(row.amplitude, ToneAmplitude(out, c, row.hz, 2400, 4800), 0.01 * row.amplitude + 0.0005);
        TearDown();
        SetUp();
    }
}

// A negative pitch plays a stored clip backwards, from its last frame.
TEST_F(AudioSourceTest, ANegativePitchPlaysTheClipBackwardsFromItsEnd)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* clip = MakeClip(440.0, 1.0);
    ASSERT_TRUE(clip->ReadyToPlay());
    AudioSource* source = MakeSource(clip, Vector3f(5, 0, 0), 0.0f);
    source->SetPitch(-1.0f);
    EXPECT_EQ(-1.0f, source->GetPitch());
    source->Play();
    m_Manager->Update();
    const std::vector<float> out = Render(200);
    const int last = kRate - 1;
    for (int i = 0; i < 200; i += 17)
    {
        const double expected = 0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(last - i) / double(kRate));
        EXPECT_NEAR(expected, double(out[size_t(i) * 2]), 0.002) << i;
    }
}

TEST_F(AudioSourceTest, ScheduledStartsLandOnTheirFrameAndTheClockStandsStillUnderTheListenersPause)
{
    AudioManager& manager = MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* clip = MakeClip(440.0, 0.25);
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    Render(1000);
    const double now = manager.GetDSPTime();
    EXPECT_DOUBLE_EQ(1000.0 / kRate, now);
    source->Play(now + 1.0);
    manager.Update();
    const std::vector<float> out = Render(2 * kRate);
    // Frame 0 of the sine is silent; frame 1 sounds: the start is exactly one second on.
    EXPECT_EQ(size_t(kRate) + 1, audiotest::FirstSound(out, 0.0f));

    // Under the listener's pause the DSP time holds and nothing plays; afterwards it goes on from there.
    manager.SetListenerPause(true);
    const double paused = manager.GetDSPTime();
    Render(4800);
    EXPECT_DOUBLE_EQ(paused, manager.GetDSPTime());
    manager.SetListenerPause(false);
    Render(480);
    EXPECT_DOUBLE_EQ(paused + 480.0 / kRate, manager.GetDSPTime());

    // A time no clock reaches (a script's) waits for ever rather than converting out of range.
    source->Play(1e300);
    manager.Update();
    EXPECT_EQ(size_t(-1), audiotest::FirstSound(Render(4800), 0.0f));

    // A playing source ends on the frame its scheduled end names, on the clock that held under the
    // pause; a start or an end it cannot hold changes nothing.
    source->SetLoop(true);
    source->Play();
    manager.Update();
    Render(100);
    source->SetScheduledEndTime(-1.0);
    source->SetScheduledEndTime(std::nan(""));
    const double end = manager.GetDSPTime() + 0.05;
    source->SetScheduledEndTime(end);
    // The time in seconds becomes whole frames by truncation: the end may land one frame early.
    EXPECT_NEAR(double(0.05 * kRate - 1), double(LastSound(Render(4800))), 1.0);
    manager.Update();
    EXPECT_FALSE(source->IsPlaying());
    source->SetScheduledStartTime(manager.GetDSPTime()); // no live channel: nothing to move
    EXPECT_FALSE(source->IsPlaying());
}

// The player's pause holds every source, those that ignore the listener's pause too, and the DSP
// time with them; resumed, they sound on.
TEST_F(AudioSourceTest, ThePlayersPauseHoldsEverySource)
{
    AudioManager& manager = MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* clip = MakeClip(440.0, 1.0);
    AudioSource* plain = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    AudioSource* ignoring = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    ignoring->SetIgnoreListenerPause(true);
    for (AudioSource* source : {plain, ignoring})
    {
        source->SetLoop(true);
        source->Play();
    }
    manager.Update();
    EXPECT_LT(0.0f, audiotest::Peak(Render(4800), 0, 4800));

    manager.SetListenerPause(true);
    EXPECT_NEAR(0.5, ToneAmplitude(Render(4800), 0, 440.0, 0, 4800), 0.01) << "only the source that ignores it";
    manager.SetListenerPause(false);

    manager.SetApplicationPause(true);
    const double paused = manager.GetDSPTime();
    EXPECT_EQ(0.0f, audiotest::Peak(Render(4800), 0, 4800));
    EXPECT_DOUBLE_EQ(paused, manager.GetDSPTime());
    manager.SetApplicationPause(false);
    EXPECT_NEAR(1.0, ToneAmplitude(Render(4800), 0, 440.0, 0, 4800), 0.02);
}

// A restart of the kit starts its clock again: DSP time goes on from where it was, after pauses and
// within one, and the times scheduled on it land where they name.
TEST_F(AudioSourceTest, DSPTimeGoesOnAcrossRestarts)
{
    AudioManager& manager = MakeManager();
    AudioClip* clip = MakeClip(440.0, 0.25);
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    Render(1000);
    manager.SetListenerPause(true);
    Render(4800);
    manager.SetListenerPause(false);
    Render(480);
    const double before = manager.GetDSPTime();
    EXPECT_DOUBLE_EQ(1480.0 / kRate, before);
    ASSERT_TRUE(manager.SetConfiguration(manager.GetConfiguration()));
    EXPECT_DOUBLE_EQ(before, manager.GetDSPTime());
    Render(480);
    EXPECT_DOUBLE_EQ(before + 480.0 / kRate, manager.GetDSPTime());

    // A restart under a pause: the time holds through it and goes on once the pause ends.
    manager.SetApplicationPause(true);
    const double held = manager.GetDSPTime();
    ASSERT_TRUE(manager.SetConfiguration(manager.GetConfiguration()));
    Render(4800);
    EXPECT_DOUBLE_EQ(held, manager.GetDSPTime());
    manager.SetApplicationPause(false);
    Render(960);
    EXPECT_DOUBLE_EQ(held + 960.0 / kRate, manager.GetDSPTime());

    // A start a tenth of a second on lands there; one in the past starts at once.
    const double now = manager.GetDSPTime();
    source->Play(now + 0.1);
    manager.Update();
    EXPECT_NEAR(double(kRate / 10 + 1), double(audiotest::FirstSound(Render(kRate / 2), 0.0f)), 1.0);
    source->Play(now * 0.5);
    manager.Update();
    EXPECT_GE(1u, audiotest::FirstSound(Render(4800), 0.0f));
}

// Without a live channel a source keeps the start its time setters gave, reads it back and starts
// its next Play there (Play and Stop leave it); Play on a paused source resumes where it was.
TEST_F(AudioSourceTest, TheStartPositionOutlivesTheChannelAndAPausedSourceResumesOnPlay)
{
    AudioManager& manager = MakeManager();
    AudioClip* clip = MakeClip(440.0, 1.0);
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    source->SetTime(0.5f);
    EXPECT_EQ(24000u, source->GetSamplePosition());
    EXPECT_FLOAT_EQ(0.5f, source->GetTime());
    source->SetTime(-1.0f);
    source->SetTime(std::nanf(""));
    EXPECT_EQ(24000u, source->GetSamplePosition()) << "a time no sample holds changes nothing";
    source->Play();
    manager.Update();
    Render(4800);
    EXPECT_EQ(28800u, source->GetSamplePosition());
    source->Stop(true);
    EXPECT_EQ(24000u, source->GetSamplePosition());
    source->SetSamplePosition(12000);
    EXPECT_FLOAT_EQ(0.25f, source->GetTime());

    source->Play();
    manager.Update();
    Render(4800);
    source->Pause();
    Render(4800);
    EXPECT_EQ(16800u, source->GetSamplePosition());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    manager.Update();
    Render(4800);
    EXPECT_EQ(21600u, source->GetSamplePosition()) << "resumed, not restarted";
    source->Play();
    manager.Update();
    Render(480);
    EXPECT_EQ(12480u, source->GetSamplePosition()) << "a playing source restarts from its start";
}

// A start or an end scheduled on the DSP clock moves on by the time a pause held the source.
TEST_F(AudioSourceTest, ScheduledStartsAndEndsMoveByTheTimeSpentPaused)
{
    AudioManager& manager = MakeManager();
    AudioClip* clip = MakeClip(440.0, 1.0);
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    source->Play(manager.GetDSPTime() + 0.1);
    manager.Update();
    Render(480);
    manager.SetListenerPause(true);
    Render(4800);
    manager.SetListenerPause(false);
    // Due 4800 frames after the Play; 480 went by before the pause.
    EXPECT_EQ(size_t(4800 - 480 + 1), audiotest::FirstSound(Render(9600), 0.0f));

    source->SetLoop(true);
    source->Play();
    manager.Update();
    Render(480);
    source->SetScheduledEndTime(manager.GetDSPTime() + 0.05);
    manager.SetApplicationPause(true);
    Render(4800);
    manager.SetApplicationPause(false);
    EXPECT_NEAR(double(0.05 * kRate - 1), double(LastSound(Render(9600))), 1.0);
}

// A source made afresh (a script's AddComponent) plays 2D with the default rolloff; the consistency
// rules keep loaded values and single-key curves within their ranges.
TEST_F(AudioSourceTest, AFreshSourceTakesTheDefaultsAndLoadedValuesKeepToTheirRanges)
{
    MakeManager();
    AudioSource* source = Add<AudioSource>(MakeObject(Vector3f(0, 0, 0)));
    EXPECT_EQ(0.0f, source->GetSpatialBlend());
    EXPECT_EQ(0.0f, source->GetSpread());
    EXPECT_EQ(1.0f, source->GetReverbZoneMix());
    EXPECT_EQ(128, source->GetPriority());
    EXPECT_TRUE(source->GetPlayOnAwake());
    const AnimationCurveTpl<float>& rolloff = source->GetCustomCurve(kAudioCurveRolloff);
    ASSERT_EQ(2, rolloff.GetKeyCount());
    EXPECT_EQ(0.0f, rolloff.GetKey(0).time);
    EXPECT_EQ(1.0f, rolloff.GetKey(0).value);
    EXPECT_EQ(1.0f, rolloff.GetKey(1).time);
    EXPECT_EQ(0.0f, rolloff.GetKey(1).value);

    struct Row
    {
        AudioSourceCurveType type;
        float stored, kept;
    };
    const Row rows[] = {
        {kAudioCurveSpatialBlend, 2.0f, 1.0f}, {kAudioCurveSpread, -1.0f, 0.0f}, {kAudioCurveReverbZoneMix, 2.0f, 1.1f},
        {kAudioCurveRolloff, 3.0f, 1.0f},      {kAudioCurveSpatialBlend, 0.5f, 0.5f},
    };
    for (const Row& row : rows)
    {
        AnimationCurveTpl<float> one;
        one.AddKey(KeyframeTpl<float>(0.0f, row.stored));
        source->SetCustomCurve(row.type, one);
        source->CheckConsistency();
        EXPECT_FLOAT_EQ(row.kept, source->GetCustomCurve(row.type).GetKey(0).value) << row.type << " " << row.stored;
    }
    source->SetPitch(7.0f);
    source->CheckConsistency();
    EXPECT_EQ(3.0f, source->GetPitch());
}

// The listener heard is the one added last; a listener enabled again after a move starts with no
// velocity.
TEST_F(AudioSourceTest, TheLastListenerIsHeardAndAnEnableStartsAtRest)
{
    AudioManager& manager = MakeManager();
    SetAudioInverseDeltaTimeFunction([] { return 60.0f; });
    AudioListener* first = MakeListener(Vector3f(0, 0, 0));
    AudioListener* second = MakeListener(Vector3f(5, 0, 0));
    EXPECT_EQ(second, manager.GetActiveListener());
    second->GetGameObjectPtr()->Deactivate();
    EXPECT_EQ(first, manager.GetActiveListener());
    static_cast<Transform*>(second->GetGameObjectPtr()->GetTransformPtr())->SetPosition(Vector3f(8, 0, 0));
    second->GetGameObjectPtr()->Activate();
    EXPECT_EQ(second, manager.GetActiveListener());
    manager.Update();
    EXPECT_EQ(0.0f, second->GetVelocity().x);
    EXPECT_EQ(8.0f, second->GetPosition().x);
}

// The manager stops and counts its sources; an automatic velocity mode is decided at the first update
// (every frame, with no rigid body near).
TEST_F(AudioSourceTest, TheManagerStopsAndCountsItsSources)
{
    AudioManager& manager = MakeManager();
    AudioClip* clip = MakeClip(440.0, 1.0);
    AudioSource* one = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    AudioSource* two = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    EXPECT_EQ(0, manager.GetPlayingSourceCount());
    one->Play();
    two->PlayOneShot(*clip, 1.0f);
    manager.Update();
    EXPECT_EQ(2, manager.GetPlayingSourceCount());
    EXPECT_EQ(int(kVelocityUpdateModeDynamic), one->GetVelocityUpdateMode());
    EXPECT_EQ(int(kVelocityUpdateModeDynamic), AudioManager::GetAutomaticUpdateMode(one->GetGameObjectPtr()));
    // The kit's statistics: the clip's samples are held, and mixing the two takes some of the block's time.
    EXPECT_GE(manager.GetMemoryAllocated(), int(kRate * sizeof(float)));
    Render(4096);
    EXPECT_GT(manager.GetCPUUsage(), 0.0f);
    manager.StopSources();
    EXPECT_FALSE(one->IsPlaying());
    EXPECT_FALSE(two->IsPlaying());
    EXPECT_EQ(0, manager.GetPlayingSourceCount());
}

// With effect virtualisation a source whose every played channel is virtual runs no filters; without
// it, or once a channel is heard, they run.
TEST_F(AudioSourceTest, FiltersOfASourceHeardOnlyVirtuallyRest)
{
    AudioManager& manager = MakeManager(1);
    AudioClip* clip = MakeClip(440.0, 1.0);
    AudioSource* heard = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    AudioSource* crowded = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(crowded->GetGameObjectPtr());
    heard->SetPriority(0);
    crowded->SetPriority(256);
    heard->SetLoop(true);
    crowded->SetLoop(true);
    heard->Play();
    manager.Update();
    Render(1024);
    crowded->Play();
    manager.Update();
    Render(1024);
    manager.Update();
    ASSERT_TRUE(crowded->AreAllChannelsVirtual()) << "one real voice, held by the other source";
    crowded->UpdateEffectVirtualizationState(false);
    bool active = true;
    ASSERT_NE(nullptr, lowpass->GetDSPIfCreated());
    EXPECT_EQ(FMOD_OK, lowpass->GetDSPIfCreated()->getActive(&active));
    EXPECT_FALSE(active);

    manager.SetVirtualizeEffects(false);
    manager.AwakeFromLoad(0);
    EXPECT_EQ(FMOD_OK, lowpass->GetDSPIfCreated()->getActive(&active));
    EXPECT_TRUE(active);
}

namespace
{
std::vector<bool> gNotices;
void RecordNotice(bool deviceWasChanged)
{
    gNotices.push_back(deviceWasChanged);
}
} // namespace

// The kit's notice of a changed device list: the manager keeps its chosen (default) driver and the
// scripts hear of a device change at the next frame; with no driver at all it is ignored.
TEST_F(AudioSourceTest, ADeviceListChangeIsFollowedAndAnnounced)
{
    AudioManager& manager = MakeManager();
    gNotices.clear();
    SetAudioConfigurationChangedHandler(&RecordNotice);
    FMOD_SYSTEM* system = reinterpret_cast<FMOD_SYSTEM*>(manager.GetFMODSystem());
    EXPECT_EQ(FMOD_OK, AudioManager::systemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr));
    EXPECT_TRUE(gNotices.empty()) << "the notice waits for the frame";
    manager.Update();
    SetAudioConfigurationChangedHandler(nullptr);
    SCOPED_TRACE(manager.GetNumDevices());
    if (manager.GetNumDevices() > 0)
        EXPECT_EQ(std::vector<bool>{true}, gNotices);
    else
        EXPECT_TRUE(gNotices.empty());
}

TEST_F(AudioSourceTest, SourcesEndAndUnbindAtTheUpdateAfterTheirClip)
{
    AudioManager& manager = MakeManager();
    AudioClip* clip = MakeClip(440.0, 0.05);
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    source->Play();
    manager.Update();
    Render(4800);
    manager.Update();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->GetChannel().IsValid());
    // Destroying a playing source leaves nothing for the kit's notices to reach.
    source->Play();
    manager.Update();
    Destroy(source);
    Render(4800);
    manager.Update();
}

// One-shots sound beside the main clip at the source's volume times their scale, never loop (the
// source's loop is the main clip's) and leave the source at the update after they end.
TEST_F(AudioSourceTest, OneShotsSoundBesideTheMainClipAtTheirScaleAndEndByThemselves)
{
    struct Row
    {
        const char* name;
        float sourceVolume;
        float scale;
        double shotAmplitude; // the clips' own amplitude is 0.5
    };
    const Row rows[] = {
        {"half scale", 1.0f, 0.5f, 0.25},
        {"the source's volume applies too", 0.5f, 1.0f, 0.25},
        {"a NaN scale plays at the source's volume", 1.0f, std::nanf(""), 0.5},
        {"a negative scale is silent", 1.0f, -1.0f, 0.0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioManager& manager = MakeManager();
        MakeListener(Vector3f(0, 0, 0));
        AudioClip* main = MakeClip(440.0, 1.0, "main.resource");
        AudioClip* shot = MakeClip(880.0, 0.2, "shot.resource");
        AudioSource* source = MakeSource(main, Vector3f(0, 0, 0), 0.0f);
        source->SetLoop(true);
        source->SetVolume(row.sourceVolume);
        source->Play();
        manager.Update();
        source->PlayOneShot(*shot, row.scale);
        EXPECT_EQ(1u, source->GetOneShotCount());
        std::vector<float> out = Render(9600);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR(0.5 * row.sourceVolume, ToneAmplitude(out, c, 440.0, 2400, 4800), 0.005);
            EXPECT_NEAR(row.shotAmplitude, ToneAmplitude(out, c, 880.0, 2400, 4800), 0.005);
        }
        Render(4800);
        manager.Update();
        EXPECT_EQ(0u, source->GetOneShotCount());
        EXPECT_TRUE(source->IsPlaying());
        out = Render(4800);
        EXPECT_LT(ToneAmplitude(out, 0, 880.0, 0, 4800), 0.001);
        EXPECT_NEAR(0.5 * row.sourceVolume, ToneAmplitude(out, 0, 440.0, 0, 4800), 0.005);
        TearDown();
        SetUp();
    }
}

// Stop(false) (a new Play) leaves one-shots sounding, the scripts' Stop(true) ends them; a one-shot
// on a paused source resumes the main clip; the listener's pause holds one-shots too; a one-shot
// whose clip is destroyed, or whose source is, leaves nothing behind.
TEST_F(AudioSourceTest, OneShotsFollowTheSourcesStopsAndPauses)
{
    AudioManager& manager = MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* main = MakeClip(440.0, 2.0, "main.resource");
    AudioClip* shot = MakeClip(880.0, 2.0, "shot.resource");
    AudioSource* source = MakeSource(main, Vector3f(0, 0, 0), 0.0f);
    auto levels = [this](double* a440, double* a880) {
        const std::vector<float> out = Render(4800);
        *a440 = ToneAmplitude(out, 0, 440.0, 0, 4800);
        *a880 = ToneAmplitude(out, 0, 880.0, 0, 4800);
    };
    double a440 = 0, a880 = 0;

    source->Play();
    manager.Update();
    source->PlayOneShot(*shot, 1.0f);
    source->Stop(false);
    EXPECT_TRUE(source->IsPlaying());
    levels(&a440, &a880);
    EXPECT_LT(a440, 0.001);
    EXPECT_NEAR(0.5, a880, 0.005);
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(0u, source->GetOneShotCount());
    levels(&a440, &a880);
    EXPECT_LT(a440 + a880, 0.001);

    source->Play();
    manager.Update();
    Render(4800);
    source->Pause();
    levels(&a440, &a880);
    EXPECT_LT(a440, 0.001);
    source->PlayOneShot(*shot, 1.0f);
    EXPECT_FALSE(source->IsPaused());
    levels(&a440, &a880);
    EXPECT_NEAR(0.5, a440, 0.005);
    EXPECT_NEAR(0.5, a880, 0.005);

    manager.SetListenerPause(true);
    levels(&a440, &a880);
    EXPECT_LT(a440 + a880, 0.001);
    manager.SetListenerPause(false);
    levels(&a440, &a880);
    EXPECT_NEAR(0.5, a880, 0.005);

    // The destroyed clip's channels end at the next update, which unbinds them from the source.
    DestroySingleObject(shot);
    manager.Update();
    EXPECT_EQ(0u, source->GetOneShotCount());
    levels(&a440, &a880);
    EXPECT_LT(a880, 0.001);
    EXPECT_NEAR(0.5, a440, 0.005);

    AudioClip* other = MakeClip(880.0, 2.0, "other.resource");
    source->PlayOneShot(*other, 1.0f);
    Destroy(source);
    levels(&a440, &a880);
    EXPECT_LT(a440 + a880, 0.001);
    manager.Update();
}

// A clip made from code starts silent, plays what SetData wrote, reads it back, keeps it across a
// configuration reset (which closes every sound), and refuses what it cannot hold without writing
// past its samples.
TEST_F(AudioSourceTest, ClipsMadeFromCodePlayTheirDataAndKeepItAcrossAReset)
{
    LogCapture log;
    AudioManager& manager = MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    auto makeUserClip = [this](const char* name, uint32_t frames, int16_t channels, bool stream) {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        m_Objects.push_back(clip->GetInstanceID());
        clip->CreateUserSound(name, frames, channels, uint32_t(kRate), stream);
        return clip;
    };
    AudioClip* clip = makeUserClip("made", 9600, 1, false);
    EXPECT_EQ(kSoundLoaded, clip->GetLoadState());
    EXPECT_EQ(9600u, clip->GetSampleCount());
    EXPECT_FLOAT_EQ(0.2f, clip->GetLengthSec());
    std::vector<float> read(9600, 1.0f);
    ASSERT_TRUE(clip->GetData(read.data(), 9600, 0));
    EXPECT_EQ(std::vector<float>(9600, 0.0f), read);

    std::vector<float> sine(9600);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / kRate));
    ASSERT_TRUE(clip->SetData(sine.data(), 9600, 0));
    ASSERT_TRUE(clip->GetData(read.data(), 9600, 0));
    EXPECT_EQ(sine, read);
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    source->Play();
    manager.Update();
    std::vector<float> out = Render(9600);
    EXPECT_NEAR(0.5, ToneAmplitude(out, 0, 440.0, 2400, 4800), 0.005);

    manager.SetConfiguration(manager.GetConfiguration());
    std::fill(read.begin(), read.end(), 0.0f);
    ASSERT_TRUE(clip->GetData(read.data(), 9600, 0));
    EXPECT_EQ(sine, read);
    EXPECT_EQ(kSoundLoaded, clip->GetLoadState());

    // Offsets and lengths past the clip: refused or cut, never written past its samples.
    std::vector<float> big(20000, 0.25f);
    EXPECT_FALSE(clip->SetData(big.data(), 10, 9600));
    EXPECT_FALSE(clip->GetData(read.data(), 10, 0xFFFFFFF0u));
    EXPECT_TRUE(clip->SetData(big.data(), 20000, 0));
    EXPECT_EQ(1u, log.Count("Data too long to fit the audioclip: made. 10400 sample(s) discarded"));
    EXPECT_TRUE(clip->GetData(big.data(), 20000, 0));
    EXPECT_EQ(1u, log.Count("Data longer than the AudioClip: made. 9600 sample(s) copied"));
    // Written from an offset, a short block ends at the clip's end.
    const float nan[3] = {std::nanf(""), 0.75f, 0.75f};
    EXPECT_TRUE(clip->SetData(nan, 3, 9598));
    ASSERT_TRUE(clip->GetData(read.data(), 9600, 0));
    EXPECT_EQ(0.0f, read[9598]);
    EXPECT_EQ(0.75f, read[9599]);

    // Stereo: frames hold two samples each.
    AudioClip* stereo = makeUserClip("stereo", 500, 2, false);
    std::vector<float> pairs(1000);
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = float(i) / 1000.0f;
    ASSERT_TRUE(stereo->SetData(pairs.data(), 500, 0));
    std::vector<float> back(1000, -1.0f);
    ASSERT_TRUE(stereo->GetData(back.data(), 500, 0));
    EXPECT_EQ(pairs, back);

    AudioClip* streamed = makeUserClip("streamed", 100, 1, true);
    EXPECT_FALSE(streamed->SetData(sine.data(), 100, 0));
    EXPECT_FALSE(streamed->GetData(read.data(), 100, 0));
    EXPECT_EQ(1u, log.Count("Cannot set data on streamed samples."));
    EXPECT_EQ(1u, log.Count("Cannot get data from streamed samples."));

    // More bytes than the kit can address: refused as a failed load.
    AudioClip* huge = makeUserClip("huge", 0xFFFFFFFFu, 16, false);
    EXPECT_EQ(kSoundFailed, huge->GetLoadState());
    EXPECT_FALSE(huge->GetData(read.data(), 10, 0));
    EXPECT_EQ(1u, log.Count("Error: Cannot create FMOD::Sound instance for clip huge"));

    // A stored 16-bit clip reads back its samples as floats.
    AudioClip* stored = MakeClip(440.0, 0.1, "stored.resource");
    ASSERT_TRUE(stored->GetData(read.data(), 100, 0));
    for (int i = 0; i < 100; i += 7)
        EXPECT_NEAR(0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / kRate), read[size_t(i)], 0.0001);
}

TEST_F(AudioSourceTest, MisuseGetsItsMessages)
{
    {
        LogCapture log;
        MakeManager(1, 1);
        AudioClip* clip = MakeClip(440.0, 1.0);
        AudioSource* first = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
        AudioSource* second = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
        first->Play();
        second->Play();
        first->PlayOneShot(*clip, 1.0f);
        EXPECT_EQ(0u, first->GetOneShotCount());
        EXPECT_EQ(2u, log.Count("Ran out of virtual channels. Sound will not be played."));
        second->SetEnabled(false);
        second->PlayOneShot(*clip, 1.0f);
        EXPECT_EQ(1u, log.Count("Can not play a disabled audio source"));
        const float before = first->GetPitch();
        first->SetPitch(std::nanf(""));
        first->SetPitch(1.0f / 0.0f);
        EXPECT_EQ(before, first->GetPitch());
        EXPECT_EQ(1u, log.Count("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));
        EXPECT_EQ(1u, log.Count("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
    }
    TearDown();
    SetUp();
    {
        LogCapture log;
        // Foreign bytes and a resource past its file's end load as failed, with the clip's error.
        FILE* out = std::fopen("foreign.resource", "wb");
        std::fputs("not a sound at all, not even close to one", out);
        std::fclose(out);
        MakeManager();
        StreamedResource foreign;
        foreign.m_Source = "foreign.resource";
        foreign.m_Size = 40;
        AudioClip* bad = MakeClipAt(foreign, 1.0f);
        StreamedResource past;
        past.m_Source = "foreign.resource";
        past.m_Offset = 30;
        past.m_Size = 400;
        AudioClip* truncated = MakeClipAt(past, 1.0f);
        StreamedResource outside;
        outside.m_Source = "../clips.resource";
        outside.m_Size = 40;
        AudioClip* escaping = MakeClipAt(outside, 1.0f);
        for (AudioClip* clip : {bad, truncated, escaping})
        {
            EXPECT_EQ(kSoundFailed, clip->GetLoadState());
            EXPECT_FALSE(clip->ReadyToPlay());
        }
        EXPECT_EQ(3u, log.Count("Error: Cannot create FMOD::Sound instance for resource "));
        EXPECT_EQ(1u, log.Count("for resource foreign.resource, (Unsupported file or audio format.)"));
        EXPECT_EQ(1u, log.Count("for resource ../clips.resource, (File not found.)"));
        MakeSource(bad, Vector3f(0, 0, 0), 0.0f)->Play();
    }
    TearDown();
    SetUp();
    {
        // Audio disabled: no system at all.
        AudioManager& manager = MakeManager(32, 512, true);
        EXPECT_EQ(nullptr, manager.GetFMODSystem());
        EXPECT_EQ(0, manager.GetNumDevices());
        EXPECT_EQ(2, manager.GetSpeakerCount());
    }
}

TEST_F(AudioSourceTest, CustomCurvesEndAtOneUnlessTheirLastKeyIsAtZero)
{
    MakeManager();
    AudioSource* source = MakeSource(MakeClip(440.0, 0.1), Vector3f(0, 0, 0), 0.0f);
    AnimationCurveTpl<float> curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    curve.AddKey(KeyframeTpl<float>(50.0f, 0.0f));
    source->SetCustomCurve(kAudioCurveRolloff, curve);
    EXPECT_FLOAT_EQ(1.0f, source->GetCustomCurve(kAudioCurveRolloff).GetKey(1).time);
    AnimationCurveTpl<float> atZero;
    atZero.AddKey(KeyframeTpl<float>(-2.0f, 0.5f));
    atZero.AddKey(KeyframeTpl<float>(0.0f, 0.7f));
    source->SetCustomCurve(kAudioCurveSpread, atZero);
    EXPECT_FLOAT_EQ(-2.0f, source->GetCustomCurve(kAudioCurveSpread).GetKey(0).time);
    EXPECT_FLOAT_EQ(0.0f, source->GetCustomCurve(kAudioCurveSpread).GetKey(1).time);
    // Linear rolloff with the minimum at the maximum is 1 everywhere.
    source->SetRolloffMode(1);
    source->SetMaxDistance(1.0f);
    EXPECT_FLOAT_EQ(1.0f, source->EvaluateAttenuationCurve(7.0f));
}

namespace
{
// A source as older versions stored it: version 1 kept a volume range and a rolloff factor,
// versions 2 and 3 the current fields, version 2 with curve times in world units.
struct StoredSource
{
    int version = 4;
    bool playOnAwake = false;
    float volume = 0.5f;
    float minVolume = 0.1f, maxVolume = 0.9f, rolloffFactor = 1.0f;
    bool loop = true;
    float minDistance = 1.0f, maxDistance = 10.0f;
    int rolloffMode = 0;
    AnimationCurveTpl<float> rolloff, panLevel, spread, reverbMix;
    static const char* GetTypeString() { return "AudioSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        if (version == 1)
        {
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(loop, "Loop");
            return;
        }
        transfer.Transfer(loop, "Loop");
        transfer.Align();
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloffMode, "rolloffMode");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverbMix, "reverbZoneMixCustomCurve");
    }
};

AnimationCurveTpl<float> Curve(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurveTpl<float> curve;
    for (const auto& k : keys)
        curve.AddKey(KeyframeTpl<float>(k.first, k.second));
    return curve;
}
} // namespace

// Older stored sources read into the current form: version 1's gain model becomes a custom rolloff
// over 0..1, version 2's curve times are divided by the maximum distance (an unusable maximum leaves
// them as read), version 3 and 4 curves stay, and old data whose clip is not 3D plays 2D.
TEST_F(AudioSourceTest, OlderStoredSourcesReadIntoTheCurrentForm)
{
    MakeManager();
    AudioClip* clip = MakeClip(440.0, 0.1);
    ASSERT_FALSE(clip->IsLegacy3D());
    auto read = [&](StoredSource& stored) {
        AudioSource* source = MakeSource(nullptr, Vector3f(0, 0, 0), 1.0f);
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        TypeTree tree;
        SafeReadTest::StoredTree(stored, tree);
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, *source);
        source->SetAudioClip(clip);
        source->CheckConsistency();
        return source;
    };

    StoredSource v1;
    v1.version = 1;
    const AudioSource& first = *read(v1);
    EXPECT_EQ(2, first.GetRolloffMode());
    EXPECT_FLOAT_EQ(0.5f, first.GetVolume());
    EXPECT_TRUE(first.GetLoop());
    const AnimationCurveTpl<float>& gain = first.GetCustomCurve(kAudioCurveRolloff);
    // Keys at 0, 0.1, 0.2, ... 409.6 and the maximum distance 500, over 0..1: gain 0.5 / d kept within 0.1 to 0.9.
    ASSERT_EQ(15, gain.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, gain.GetKey(0).value);
    EXPECT_FLOAT_EQ(0.1f / 500.0f, gain.GetKey(1).time);
    EXPECT_FLOAT_EQ(0.9f, gain.GetKey(1).value);
    EXPECT_FLOAT_EQ(0.9f, gain.GetKey(3).value);
    EXPECT_FLOAT_EQ(0.625f, gain.GetKey(4).value);
    // The slope from a tenth of the distance before, in the curve's scaled time.
    EXPECT_NEAR((0.625 - 0.5 / 0.72) / 0.08 * 500.0, gain.GetKey(4).inSlope, 0.01);
    EXPECT_FLOAT_EQ(0.5f / 1.6f, gain.GetKey(5).value);
    EXPECT_FLOAT_EQ(0.1f, gain.GetKey(13).value) << "never below the minimum volume";
    EXPECT_FLOAT_EQ(1.0f, gain.GetKey(14).time);
    EXPECT_FLOAT_EQ(0.1f, gain.GetKey(14).value);
    EXPECT_FLOAT_EQ(0.0f, first.GetSpatialBlend()) << "old data, a clip not marked 3D";

    struct Row
    {
        int version;
        float maxDistance;
        float rolloffEnd, panEnd, reverbEnd; // last key times after the read
        float spatialBlend;
    };
    const Row rows[] = {
        {2, 10.0f, 1.0f, 0.5f, 10.0f, 0.0f},
        {2, 0.0f, 10.0f, 5.0f, 10.0f, 0.0f},
        {3, 10.0f, 10.0f, 5.0f, 10.0f, 0.0f},
        {4, 10.0f, 10.0f, 5.0f, 10.0f, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "version " << row.version << ", maximum " << row.maxDistance);
        StoredSource stored;
        stored.version = row.version;
        stored.maxDistance = row.maxDistance;
        stored.rolloff = Curve({{0, 1}, {10, 0}});
        stored.panLevel = Curve({{0, 1}, {5, 0}});
        stored.spread = Curve({{0, 0.5f}});
        stored.reverbMix = Curve({{0, 1}, {10, 0.5f}});
        AudioSource& source = *read(stored);
        EXPECT_FLOAT_EQ(row.rolloffEnd, source.GetCustomCurve(kAudioCurveRolloff).GetKey(1).time);
        EXPECT_FLOAT_EQ(row.panEnd, source.GetCustomCurve(kAudioCurveSpatialBlend).GetKey(1).time);
        EXPECT_FLOAT_EQ(row.reverbEnd, source.GetCustomCurve(kAudioCurveReverbZoneMix).GetKey(1).time);
        // A one-key spatial blend of old data with a 2D clip becomes 2D; current data keeps its own.
        StoredSource flat = stored;
        flat.panLevel = Curve({{0, 1}});
        flat.reverbMix = Curve({{0, 1}});
        AudioSource& blended = *read(flat);
        EXPECT_FLOAT_EQ(row.spatialBlend, blended.GetSpatialBlend());
        EXPECT_FLOAT_EQ(row.spatialBlend, blended.GetCustomCurve(kAudioCurveReverbZoneMix).GetKey(0).value);
    }
}

// The built-in filters beside a playing source, in its wet group: a low-pass at 500 Hz removes a
// 5 kHz tone, a high-pass at 5 kHz removes 440 Hz, an echo repeats a short clip after its delay;
// a disabled filter passes the sound through, and a destroyed one leaves the chain.
TEST_F(AudioSourceTest, FiltersBesideASourceShapeWhatItPlays)
{
    struct Row
    {
        const char* name;
        double hz;
        int filterClass;
        double expected; // the tone's level with the filter on; the clips' own level is 0.5
    };
    const Row rows[] = {
        {"low-pass 500 Hz, 5 kHz tone", 5000.0, AudioLowPassFilter::GetClassIDStatic(), 0.0},
        {"low-pass 500 Hz, 100 Hz tone", 100.0, AudioLowPassFilter::GetClassIDStatic(), 0.5},
        {"high-pass 5 kHz, 440 Hz tone", 440.0, AudioHighPassFilter::GetClassIDStatic(), 0.0},
        {"high-pass 5 kHz, 15 kHz tone", 15000.0, AudioHighPassFilter::GetClassIDStatic(), 0.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioManager& manager = MakeManager();
        MakeListener(Vector3f(0, 0, 0));
        AudioClip* clip = MakeClip(row.hz, 1.0);
        GameObject* go = MakeObject(Vector3f(0, 0, 0));
        AudioSource* source = Add<AudioSource>(go);
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->SetSpatialBlend(0.0f);
        AudioFilter* filter = nullptr;
        if (row.filterClass == AudioLowPassFilter::GetClassIDStatic())
        {
            AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(go);
            lowpass->SetCutoffFrequency(500.0f);
            filter = lowpass;
        }
        else
        {
            AudioHighPassFilter* highpass = Add<AudioHighPassFilter>(go);
            highpass->SetCutoffFrequency(5000.0f);
            filter = highpass;
        }
        go->Activate();
        source->AwakeFromLoad(0);
        filter->AwakeFromLoad(0);
        source->SetLoop(true);
        source->Play();
        manager.Update();
        std::vector<float> out = Render(9600);
        const double tolerance = row.expected > 0.0 ? 0.05 : 0.01;
        EXPECT_NEAR(row.expected, ToneAmplitude(out, 0, row.hz, 4800, 4800), tolerance);
        filter->SetEnabled(false);
        out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, row.hz, 4800, 4800), 0.01) << "bypassed";
        filter->SetEnabled(true);
        // The source's effects bypassed: the dry group goes past the filters, and back.
        source->SetBypassEffects(true);
        out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, row.hz, 4800, 4800), 0.01) << "effects bypassed";
        source->SetBypassEffects(false);
        out = Render(9600);
        EXPECT_NEAR(row.expected, ToneAmplitude(out, 0, row.hz, 4800, 4800), tolerance) << "effects back";
        Destroy(filter);
        out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, row.hz, 4800, 4800), 0.01) << "destroyed";
        TearDown();
        SetUp();
    }

    AudioManager& manager = MakeManager();
    AudioClip* click = MakeClip(440.0, 0.02);
    GameObject* go = MakeObject(Vector3f(0, 0, 0));
    AudioSource* source = Add<AudioSource>(go);
    source->SetPlayOnAwake(false);
    source->SetAudioClip(click);
    source->SetSpatialBlend(0.0f);
    AudioEchoFilter* echo = Add<AudioEchoFilter>(go);
    echo->SetDelay(100.0f);
    go->Activate();
    source->AwakeFromLoad(0);
    echo->AwakeFromLoad(0);
    source->Play();
    manager.Update();
    const std::vector<float> out = Render(kRate / 2);
    const size_t first = audiotest::FirstSound(out, 1e-3f);
    ASSERT_NE(size_t(-1), first);
    const size_t repeat = audiotest::FirstSound(out, 1e-3f, first + 960 + 100);
    ASSERT_NE(size_t(-1), repeat);
    EXPECT_NEAR(4800.0, double(repeat - first), 2.0);

    // A reverb filter's room rings on after the click; disabled, the click ends dry.
    TearDown();
    SetUp();
    AudioManager& again = MakeManager();
    AudioClip* shortClick = MakeClip(440.0, 0.02);
    GameObject* room = MakeObject(Vector3f(0, 0, 0));
    AudioSource* roomSource = Add<AudioSource>(room);
    roomSource->SetPlayOnAwake(false);
    roomSource->SetAudioClip(shortClick);
    roomSource->SetSpatialBlend(0.0f);
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(room);
    reverb->SetReverbPreset(AudioReverbFilter::kUserPreset);
    reverb->SetField(AudioReverbFilter::kDecayTime, 2.0f);
    room->Activate();
    roomSource->AwakeFromLoad(0);
    reverb->AwakeFromLoad(0);
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "reverb" : "bypassed");
        reverb->SetEnabled(enabled);
        roomSource->Play();
        again.Update();
        const std::vector<float> tail = Render(kRate / 2);
        float late = 0.0f;
        for (size_t i = size_t(kRate / 10) * 2; i < tail.size(); ++i)
            late = std::max(late, std::fabs(tail[i]));
        if (enabled)
            EXPECT_GT(late, 1e-3f);
        else
            EXPECT_LT(late, 1e-4f);
        roomSource->Stop(true);
        again.Update();
        Render(kRate); // the tail dies away before the next row
    }
}

// Stored filter values are clamped by the consistency rules; scripts' values are kept as given.
TEST_F(AudioSourceTest, FilterSettingsFollowTheirRanges)
{
    MakeManager();
    GameObject* go = MakeObject(Vector3f(0, 0, 0));
    AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(go);
    EXPECT_NEAR(5007.7f, lowpass->GetCutoffFrequency(), 0.1f);
    struct Cutoff
    {
        float set, read;
    };
    for (const Cutoff& c : {Cutoff{5000.0f, 5000.0f}, Cutoff{5.0f, 10.0f}, Cutoff{30000.0f, 22000.0f}, Cutoff{std::nanf(""), 10.0f}})
    {
        lowpass->SetCutoffFrequency(c.set);
        EXPECT_FLOAT_EQ(c.read, lowpass->GetCutoffFrequency()) << c.set;
    }
    AnimationCurveTpl<float> curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    KeyframeTpl<float> last(500.0f, 0.0f);
    last.inSlope = -0.002f;
    curve.AddKey(last);
    lowpass->SetCustomLowpassLevelCurve(curve);
    EXPECT_FLOAT_EQ(1.0f, lowpass->GetCustomLowpassLevelCurve().GetKey(1).time);
    EXPECT_FLOAT_EQ(-1.0f, lowpass->GetCustomLowpassLevelCurve().GetKey(1).inSlope);

    AudioEchoFilter* echo = Add<AudioEchoFilter>(go);
    struct Delay
    {
        float stored, after;
    };
    for (const Delay& d : {Delay{3.0f, 10.0f}, Delay{9000.0f, 5000.0f}, Delay{700.0f, 700.0f}})
    {
        echo->SetDelay(d.stored);
        EXPECT_FLOAT_EQ(d.stored, echo->GetDelay());
        echo->CheckConsistency();
        EXPECT_FLOAT_EQ(d.after, echo->GetDelay());
    }
    echo->SetDelay(-5.0f);
    EXPECT_FLOAT_EQ(0.0f, echo->GetDelay());
    AudioHighPassFilter* highpass = Add<AudioHighPassFilter>(go);
    highpass->SetHighpassResonanceQ(40.0f);
    highpass->CheckConsistency();
    EXPECT_FLOAT_EQ(10.0f, highpass->GetHighpassResonanceQ());
    AudioDistortionFilter* distortion = Add<AudioDistortionFilter>(go);
    distortion->SetDistortionLevel(std::nanf(""));
    distortion->CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, distortion->GetDistortionLevel());

    AudioChorusFilter* chorus = Add<AudioChorusFilter>(go);
    EXPECT_FLOAT_EQ(40.0f, chorus->GetField(AudioChorusFilter::kDelay));
    chorus->SetField(AudioChorusFilter::kDelay, 0.05f);
    chorus->SetField(AudioChorusFilter::kRate, 30.0f);
    chorus->CheckConsistency();
    EXPECT_FLOAT_EQ(0.1f, chorus->GetField(AudioChorusFilter::kDelay));
    EXPECT_FLOAT_EQ(20.0f, chorus->GetField(AudioChorusFilter::kRate));

    // The reverb filter: the user's own values at 27, a preset's twelve fields otherwise (the dry
    // level, the roll-off and the reflections' delay are never a preset's), reapplied at each change.
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(go);
    EXPECT_EQ(int(AudioReverbFilter::kUserPreset), reverb->GetReverbPreset());
    EXPECT_FLOAT_EQ(10.0f, reverb->GetField(AudioReverbFilter::kRoomRolloff));
    reverb->CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, reverb->GetField(AudioReverbFilter::kRoomRolloff));
    reverb->SetField(AudioReverbFilter::kDryLevel, -500.0f);
    reverb->SetReverbPreset(2);
    EXPECT_FLOAT_EQ(float(kReverbPresets[2].Room), reverb->GetField(AudioReverbFilter::kRoom));
    EXPECT_FLOAT_EQ(float(kReverbPresets[2].RoomHF), reverb->GetField(AudioReverbFilter::kRoomHF));
    EXPECT_FLOAT_EQ(kReverbPresets[2].DecayTime, reverb->GetField(AudioReverbFilter::kDecayTime));
    EXPECT_FLOAT_EQ(float(kReverbPresets[2].Reverb), reverb->GetField(AudioReverbFilter::kReverbLevel));
    EXPECT_FLOAT_EQ(-500.0f, reverb->GetField(AudioReverbFilter::kDryLevel));
    reverb->SetField(AudioReverbFilter::kRoom, -300.0f);
    EXPECT_FLOAT_EQ(float(kReverbPresets[2].Room), reverb->GetField(AudioReverbFilter::kRoom));
    for (int preset : {-1, 28, int(AudioReverbFilter::kUserPreset)})
    {
        reverb->SetReverbPreset(preset);
        reverb->SetField(AudioReverbFilter::kRoom, -300.0f);
        EXPECT_FLOAT_EQ(-300.0f, reverb->GetField(AudioReverbFilter::kRoom)) << preset;
    }
}

namespace
{
float TenthOfASecondFrames()
{
    return 10.0f;
}
} // namespace

// A 3D source moving along the line to the listener sounds shifted (sound at 340 units a second):
// 85 units a second closer gives 1.25 times the clip's pitch, away 0.75; a Doppler level of 0, a 2D
// source or a still frame leave the pitch; without the frame time nothing moves.
TEST_F(AudioSourceTest, SourcesMovingAlongTheLineToTheListenerAreShiftedInPitch)
{
    struct Row
    {
        const char* name;
        Vector3f move; // over one frame of 0.1 s; the source starts at (0, 0, 20)
        float dopplerLevel;
        float spatialBlend;
        bool timed;
        double hz; // the clip is 440 Hz
        int velocityMode;
        bool fixedSteps; // a fixed step runs before each frame's update
    };
    const Row rows[] = {
        {"closing at 85", Vector3f(0, 0, -8.5f), 1.0f, 1.0f, true, 550.0, kVelocityUpdateModeAuto, false},
        {"leaving at 85", Vector3f(0, 0, 8.5f), 1.0f, 1.0f, true, 330.0, kVelocityUpdateModeAuto, false},
        {"Doppler level 0", Vector3f(0, 0, -8.5f), 0.0f, 1.0f, true, 440.0, kVelocityUpdateModeAuto, false},
        {"2D", Vector3f(0, 0, -8.5f), 1.0f, 0.0f, true, 440.0, kVelocityUpdateModeAuto, false},
        {"no frame time", Vector3f(0, 0, -8.5f), 1.0f, 1.0f, false, 440.0, kVelocityUpdateModeAuto, false},
        {"fixed mode, moved between fixed steps", Vector3f(0, 0, -8.5f), 1.0f, 1.0f, true, 550.0, kVelocityUpdateModeFixed, true},
        {"fixed mode without fixed steps", Vector3f(0, 0, -8.5f), 1.0f, 1.0f, true, 440.0, kVelocityUpdateModeFixed, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioManager& manager = MakeManager();
        if (row.timed)
            SetAudioInverseDeltaTimeFunction(&TenthOfASecondFrames);
        MakeListener(Vector3f(0, 0, 0));
        AudioClip* clip = MakeClip(440.0, 2.0);
        AudioSource* source = MakeSource(clip, Vector3f(0, 0, 20), row.spatialBlend);
        // Inside the minimum distance: no attenuation, the level stays the clip's.
        source->SetMaxDistance(1000.0f);
        source->SetMinDistance(100.0f);
        source->SetDopplerLevel(row.dopplerLevel);
        source->SetVelocityUpdateMode(row.velocityMode);
        auto frame = [&]() {
            if (row.fixedSteps)
                manager.FixedUpdate();
            manager.Update();
        };
        source->Play();
        frame();
        Transform* transform = static_cast<Transform*>(source->GetGameObjectPtr()->GetTransformPtr());
        transform->SetPosition(transform->GetPosition() + row.move);
        frame();
        std::vector<float> out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, row.hz, 4800, 4800), 0.01);
        // A still frame after the move plays the clip's own pitch again.
        frame();
        out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, 440.0, 4800, 4800), 0.01);
        TearDown();
        SetUp();
    }
    MakeManager();
    AudioSource* source = MakeSource(MakeClip(440.0, 0.1), Vector3f(0, 0, 0), 1.0f);
    source->SetDopplerLevel(9.0f);
    EXPECT_FLOAT_EQ(5.0f, source->GetDopplerLevel());
    source->SetDopplerLevel(std::nanf(""));
    EXPECT_FLOAT_EQ(5.0f, source->GetDopplerLevel());
}

// A click heard inside a reverb zone rings on after it ends; outside the zone, with the zone off, in
// the preset without reverb, or from a source that bypasses zones, silence follows it.
TEST_F(AudioSourceTest, ReverbZonesLeaveATailWhereTheListenerHearsThem)
{
    struct Row
    {
        const char* name;
        Vector3f zonePosition; // the listener is at the origin
        int preset;
        bool zoneEnabled;
        bool bypassZones;
        bool tail;
    };
    const Row rows[] = {
        {"inside, generic", Vector3f(0, 0, 0), 1, true, false, true},
        {"inside, user values", Vector3f(3, 0, 0), 27, true, false, true},
        {"beyond the maximum distance", Vector3f(40, 0, 0), 1, true, false, false},
        {"zone disabled", Vector3f(0, 0, 0), 1, false, false, false},
        {"preset off", Vector3f(0, 0, 0), 0, true, false, false},
        {"source bypasses zones", Vector3f(0, 0, 0), 1, true, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioManager& manager = MakeManager();
        MakeListener(Vector3f(0, 0, 0));
        GameObject* zoneObject = MakeObject(row.zonePosition);
        AudioReverbZone* zone = Add<AudioReverbZone>(zoneObject);
        zone->SetReverbPreset(row.preset);
        zoneObject->Activate();
        zone->AwakeFromLoad(0);
        zone->SetEnabled(row.zoneEnabled);
        AudioClip* click = MakeClip(440.0, 0.05);
        AudioSource* source = MakeSource(click, Vector3f(0, 0, 0), 0.0f);
        source->SetBypassReverbZones(row.bypassZones);
        source->Play();
        manager.Update();
        const std::vector<float> out = Render(kRate / 2);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, 440.0, 0, 2400), 0.2) << "the click itself";
        const double tail = audiotest::Peak(out, 4800, 9600);
        if (row.tail)
            EXPECT_GT(tail, 0.01);
        else
            EXPECT_LT(tail, 1e-3);
        TearDown();
        SetUp();
    }
}

// A filter beside the listener shapes every source heard through the listener's effects.
TEST_F(AudioSourceTest, FiltersBesideTheListenerShapeEverySource)
{
    struct Row
    {
        const char* name;
        double hz;
        double expected;
    };
    const Row rows[] = {
        {"low-pass 500 Hz, 5 kHz tone", 5000.0, 0.0},
        {"low-pass 500 Hz, 100 Hz tone", 100.0, 0.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AudioManager& manager = MakeManager();
        GameObject* hearer = MakeObject(Vector3f(0, 0, 0));
        Add<AudioListener>(hearer);
        AudioLowPassFilter* lowpass = Add<AudioLowPassFilter>(hearer);
        lowpass->SetCutoffFrequency(500.0f);
        hearer->Activate();
        lowpass->AwakeFromLoad(0);
        AudioSource* source = MakeSource(MakeClip(row.hz, 1.0), Vector3f(0, 0, 0), 0.0f);
        source->SetLoop(true);
        source->Play();
        manager.Update();
        std::vector<float> out = Render(9600);
        EXPECT_NEAR(row.expected, ToneAmplitude(out, 0, row.hz, 4800, 4800), row.expected > 0.0 ? 0.05 : 0.01);
        // A source past the listener's effects is heard as it plays.
        source->SetBypassListenerEffects(true);
        out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, row.hz, 4800, 4800), 0.01) << "listener effects bypassed";
        source->SetBypassListenerEffects(false);
        lowpass->SetEnabled(false);
        out = Render(9600);
        EXPECT_NEAR(0.5, ToneAmplitude(out, 0, row.hz, 4800, 4800), 0.01) << "bypassed";
        TearDown();
        SetUp();
    }
}

// Clips fed by downloads from the loopback server, through the audio module as the script call
// WWW.GetAudioClip reaches it.
TEST_F(AudioSourceTest, DownloadsFeedClipsThatPlayAndBadOnesFailCleanly)
{
    ASSERT_NE(0, LoopbackHttpServer().Port()) << "the loopback server did not start";
    const std::vector<unsigned char> wav = audiotest::SineWav(440.0, 0.5, kRate);
    FILE* out = std::fopen((LoopbackServerFolder() + "/tone.wav").c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fwrite(wav.data(), 1, wav.size(), out);
    std::fclose(out);
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    InitializeAudioModule();
    IAudio& audio = *GetIAudio();
    auto download = [](const std::string& path) {
        WWW* request = WWW::Create(LoopbackHttpServer().Url(path).c_str(), nullptr, 0, std::map<std::string, std::string>(), true, false,
                                   Hash128(), 0);
        request->BlockUntilDone();
        return request;
    };

    // A whole download plays as the tone it holds; the clip holds a reference on the download.
    WWW* tone = download("/files/tone.wav");
    AudioClip* clip = audio.CreateAudioClipFromWWW(*tone, false, false, 0);
    ASSERT_NE(nullptr, clip);
    m_Objects.push_back(clip->GetInstanceID());
    EXPECT_EQ(clip, tone->GetAudioClip());
    EXPECT_EQ(2, tone->GetRefCount());
    EXPECT_EQ(kRate, clip->GetFrequency());
    EXPECT_EQ(1, clip->GetChannelCount());
    AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
    source->Play();
    m_Manager->Update();
    const std::vector<float> heard = Render(9600);
    EXPECT_NEAR(0.5, ToneAmplitude(heard, 0, 440.0, 2400, 4800), 0.01);

    // Refused before any sound: the download keeps no clip and its reference count.
    struct Refusal
    {
        const char* path;
        bool stream;
        int type;
        std::string message;
    };
    const Refusal refusals[] = {
        {"/files/tone.OGG", false, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"/bytes/64", false, 0,
         "Unable to determine the audio type from the URL (" + LoopbackHttpServer().Url("/bytes/64") + ") . Please specify the type."},
        {"/files/tune.xm", true, 0, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
    };
    for (const Refusal& row : refusals)
    {
        SCOPED_TRACE(row.path);
        WWW* request = download(row.path);
        LogCapture log;
        EXPECT_EQ(nullptr, audio.CreateAudioClipFromWWW(*request, row.stream, false, row.type));
        EXPECT_EQ(1u, log.Count(row.message.c_str()));
        EXPECT_EQ(nullptr, request->GetAudioClip());
        EXPECT_EQ(1, request->GetRefCount());
        request->Release();
    }

    // Bytes that are no sound of the type given: the clip exists, fails to load, and plays nothing.
    WWW* foreign = download("/bytes/1000");
    {
        LogCapture log;
        AudioClip* broken = audio.CreateAudioClipFromWWW(*foreign, false, false, FMOD_SOUND_TYPE_WAV);
        ASSERT_NE(nullptr, broken);
        m_Objects.push_back(broken->GetInstanceID());
        EXPECT_EQ(int(kSoundFailed), broken->GetLoadState());
        EXPECT_EQ(1u, log.Count("Error: Cannot create FMOD::Sound instance for resource"));
        source->Stop(true);
        source->SetAudioClip(broken);
        source->Play();
        m_Manager->Update();
        EXPECT_FALSE(source->IsPlaying());
    }
    CleanupAudioModule();
    for (int id : m_Objects)
        if (Object* object = Object::IDToPointer(id))
            if (object->IsDerivedFrom(AudioClip::GetClassIDStatic()))
                Destroy(object);
    // The clips gave their references back.
    EXPECT_EQ(1, tone->GetRefCount());
    EXPECT_EQ(nullptr, tone->GetAudioClip());
    tone->Release();
    foreign->Release();
}

namespace AudioSourceTestsSupport
{
// A download whose arrived bytes and progress the test sets.
class FakeDownload : public WWW
{
public:
    FakeDownload() : WWW(false, Hash128(), 0) {}
    std::vector<uint8_t> bytes;
    float progress = 0.0f;
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    size_t GetSize() override { return bytes.size(); }
    size_t GetPartialSize() const override { return bytes.size(); }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return progress; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1/fake.wav"; }
    bool HasDownloadedOrMayBlock() override { return true; }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return progress >= 1.0f; }
};
} // namespace AudioSourceTestsSupport

// The kit reads a download only as far as it has arrived, and its expected size never divides by 0.
TEST(WWWAudio, CapacityAndFileCallbacksKeepToWhatArrived)
{
    FakeDownload* download = new FakeDownload();
    WWWAudio* stream = new WWWAudio(*download);
    const char* name = reinterpret_cast<const char*>(static_cast<IWWWStream*>(stream));
    unsigned size = 0;
    void* handle = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::WWWOpen(name, 0, &size, &handle, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWOpen(nullptr, 0, &size, &handle, nullptr));

    download->bytes.assign(100, 7);
    EXPECT_EQ(100u, stream->GetCapacity()); // no progress yet: what has arrived
    download->progress = 0.5f;
    EXPECT_EQ(200u, stream->GetCapacity());
    download->progress = 1e-30f;
    EXPECT_EQ(100u, stream->GetCapacity()); // beyond what 32 bits address

    download->progress = 0.5f;
    ASSERT_EQ(FMOD_OK, AudioClip::WWWOpen(name, 0, &size, &handle, nullptr));
    EXPECT_EQ(200u, size);
    std::vector<unsigned char> buffer(150, 0);
    unsigned read = 0;
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::WWWRead(handle, buffer.data(), 150, &read, nullptr));
    EXPECT_EQ(100u, read);
    EXPECT_EQ(7, buffer[99]);
    EXPECT_EQ(0, buffer[100]);
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::WWWRead(handle, buffer.data(), 10, &read, nullptr));
    EXPECT_EQ(0u, read);
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, AudioClip::WWWSeek(handle, 101, nullptr));
    EXPECT_EQ(FMOD_OK, AudioClip::WWWSeek(handle, 90, nullptr));
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::WWWRead(handle, buffer.data(), 20, &read, nullptr));
    EXPECT_EQ(10u, read);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWRead(nullptr, buffer.data(), 20, &read, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWSeek(nullptr, 0, nullptr));
    EXPECT_EQ(FMOD_OK, AudioClip::WWWClose(handle, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWClose(nullptr, nullptr));

    EXPECT_EQ(2, download->GetRefCount());
    delete stream;
    EXPECT_EQ(1, download->GetRefCount());
    download->Release();
}
