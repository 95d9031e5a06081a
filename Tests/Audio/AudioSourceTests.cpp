// The audio manager, clips, sources and the listener over the kit's offline output: what a render
// holds after the manager's frame updates, and the messages of misuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Support/AudioTestSignals.h"
#include "Support/LogCapture.h"

using audiotest::ToneAmplitude;

namespace AudioSourceTestsSupport
{
const int kRate = 48000;

class AudioSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/ostra-audio-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
        m_SavedCwd = cwd;
        ASSERT_EQ(0, chdir(folder));
        FileSystem::StaticInitialize();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_NamedObject();
        RegisterAudioClasses();
        Object::InitializeAllClasses();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        if (m_Manager != nullptr)
        {
            m_Manager->MainThreadCleanup();
            SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
            DestroySingleObject(m_Manager);
            m_Manager = nullptr;
        }
        SetIsWorldPlaying(false);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        FileSystem::StaticDestroy();
        ASSERT_EQ(0, chdir(m_SavedCwd.c_str()));
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    AudioManager& MakeManager(int realVoices = 32, int virtualVoices = 512, bool disabled = false)
    {
        m_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        m_Manager->SetSampleRate(kRate);
        m_Manager->SetDSPBufferSize(1024);
        m_Manager->SetVoiceCounts(virtualVoices, realVoices);
        m_Manager->SetDisableAudio(disabled);
        m_Manager->SetOutputOverride(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(0);
        return *m_Manager;
    }

    // A clip whose WAV bytes lie at an offset inside a resource file of the data folder.
    AudioClip* MakeClip(double hz, double seconds, const std::string& resource = "clips.resource")
    {
        const std::vector<unsigned char> wav = audiotest::SineWav(hz, 0.5, int(seconds * kRate));
        std::vector<unsigned char> file(16, 0);
        file.insert(file.end(), wav.begin(), wav.end());
        FILE* out = std::fopen(resource.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        StreamedResource where;
        where.m_Source = resource.c_str();
        where.m_Offset = 16;
        where.m_Size = wav.size();
        return MakeClipAt(where, float(seconds));
    }
    AudioClip* MakeClipAt(const StreamedResource& where, float seconds)
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetFacts(kRate, 1, 16, seconds);
        clip->SetResource(where);
        clip->AwakeFromLoad(0);
        m_Objects.push_back(clip->GetInstanceID());
        return clip;
    }

    GameObject* MakeObject(const Vector3f& position)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        t->SetPosition(position);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    template<class T>
    T* Add(GameObject* go)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(component);
        component->Reset();
        m_Objects.push_back(component->GetInstanceID());
        return component;
    }
    AudioSource* MakeSource(AudioClip* clip, const Vector3f& position, float spatialBlend)
    {
        GameObject* go = MakeObject(position);
        AudioSource* source = Add<AudioSource>(go);
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->SetSpatialBlend(spatialBlend);
        go->Activate();
        source->AwakeFromLoad(0);
        return source;
    }
    AudioListener* MakeListener(const Vector3f& position)
    {
        GameObject* go = MakeObject(position);
        AudioListener* listener = Add<AudioListener>(go);
        go->Activate();
        return listener;
    }
    std::vector<float> Render(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->renderOffline(out.data(), frames));
        return out;
    }

    std::string m_Folder;
    std::string m_SavedCwd;
    AudioManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
};
} // namespace AudioSourceTestsSupport

using namespace AudioSourceTestsSupport;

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
    EXPECT_EQ(nullptr, source->GetChannel());
    // Destroying a playing source leaves nothing for the kit's notices to reach.
    source->Play();
    manager.Update();
    DestroySingleObject(source);
    Render(4800);
    manager.Update();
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
        EXPECT_EQ(1u, log.Count("Ran out of virtual channels. Sound will not be played."));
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
