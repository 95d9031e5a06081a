// Script filters ("OnAudioFilterRead") in offline renders: the suite's own game assembly, loaded by
// the CLI runtime, which starts once per process (the case runs in one of its own).
#include <gtest/gtest.h>

#include "AudioSourceFixture.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Mono/MonoTestRuntime.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"

using audiotest::ToneAmplitude;
using namespace AudioSourceTestsSupport;

namespace ScriptFilterRenderTestsSupport
{
// The runtime and the game assembly are brought up inside the base fixture's set-up through the
// two overridden hooks; SetUp then checks the result and installs the scripting services.
class AudioScriptFilterOwnProcess : public AudioSourceTest
{
protected:
    void RegisterMoreClasses() override
    {
        RegisterClass_EditorExtension();
        RegisterClass_RectTransform();
        RegisterClass_DavaVurudirov();
        RegisterClass_DelayedCallManager();
        RegisterClass_TextAsset();
        RegisterClass_MonoScript();
        RegisterClass_MonoManager();
        RegisterClass_ResourceManager();
        RegisterClass_AssetBundle();
    }
    void BeforeClassCallbacks() override
    {
        InitializeBatchDelete();
        const std::string managed = MonoTest::ManagedFolder();
        // The result is only stored here; the assertion on it waits for SetUp.
        m_Reload = MonoTest::ReloadGameAssemblies(InitializeMonoFromMain(std::vector<std::string>{managed}, managed, 0, nullptr, false));
    }
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        // A failed assertion returns from SetUp before the services are installed, and GoogleTest
        // then skips the test body.
        ASSERT_EQ(MonoManager::kReloadOK, m_Reload);
        InstallScriptingRuntimeServices();
        InstallScriptComponentServices();
    }

    // Failures are reported with EXPECT, so the test goes on and the caller may get null. A
    // component that was created has its instance ID added to m_Objects.
    DavaVurudirov* AddScript(GameObject& go, const char* name)
    {
        MonoClass* klass = MonoTest::GameClass("", name);
        EXPECT_NE(nullptr, klass) << name;
        std::string error;
        Ostra::Component* component = AddComponent(go, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error);
        EXPECT_NE(nullptr, component) << error;
        if (component != nullptr)
            m_Objects.push_back(component->GetInstanceID());
        return static_cast<DavaVurudirov*>(component);
    }

    int m_Reload = -1;
};
} // namespace ScriptFilterRenderTestsSupport

using namespace ScriptFilterRenderTestsSupport;

// The offline table's script-filter rows: a 0.5 sine through a source whose game object holds the
// filters, the tone measured at the output.
TEST_F(AudioScriptFilterOwnProcess, ScriptFiltersShapeWhatTheSourcePlays)
{
    MakeManager();
    MakeListener(Vector3f(0, 0, 0));
    InitializeAudioModule();
    AudioClip* clip = MakeClip(440.0, 1.0);
    struct Row
    {
        const char* name;
        std::vector<const char*> filters;
        bool enabled;
        double amplitude;
    };
    // Each enabled halving filter multiplies the 0.5 tone by 0.5, so two in a row give 0.5 * 0.5 *
    // 0.5 = 0.125. The disabled and the throwing filter are both expected to leave 0.5, the
    // throwing one although it has already written to its block.
    const Row rows[] = {
        {"no filter", {}, true, 0.5},
        {"a halving filter", {"HalvingFilter"}, true, 0.25},
        {"two halving filters", {"HalvingFilter", "HalvingFilter"}, true, 0.125},
        {"a disabled halving filter", {"HalvingFilter"}, false, 0.5},
        {"a filter that throws after writing", {"ThrowingFilter"}, true, 0.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A capture per row keeps one row's messages out of the next row's count.
        LogCapture log;
        AudioSource* source = MakeSource(clip, Vector3f(0, 0, 0), 0.0f);
        GameObject& go = *source->GetGameObjectPtr();
        // Scripts are added and switched on or off before Play, so the first rendered block
        // already meets the row's final set of filters.
        for (const char* filter : row.filters)
            if (DavaVurudirov* script = AddScript(go, filter))
                script->SetEnabled(row.enabled);
        source->Play();
        m_Manager->Update();
        const std::vector<float> out = Render(9600);
        // The tolerance of 0.01 is far smaller than the closest gap between two expected levels,
        // 0.125 to 0.25.
        EXPECT_NEAR(row.amplitude, ToneAmplitude(out, 0, 440.0, 2400, 4800), 0.01);
        // Both sides are reduced to 0 or 1, because the message may appear more than once in a
        // render. Only the throwing row expects it.
        EXPECT_EQ(row.filters.size() == 1 && std::string(row.filters[0]) == "ThrowingFilter" ? 1u : 0u,
                  log.Count("the filter refused its block") > 0 ? 1u : 0u);
        // Each row leaves its source stopped and its object inactive before the next row makes its
        // own.
        source->Stop();
        m_Manager->Update();
        go.Deactivate();
    }
}

// A source without a clip plays its game object's first script filter as its sound, looping, until
// Stop; a built-in filter first, or a script filter a listener holds, is refused with its message.
TEST_F(AudioScriptFilterOwnProcess, AScriptFilterWithoutAClipPlaysAsTheSound)
{
    MakeManager();
    InitializeAudioModule();
    // One capture serves the whole case, so each message counted below must have appeared exactly
    // once since this point.
    LogCapture log;
    AudioSource* source = MakeSource(nullptr, Vector3f(0, 0, 0), 0.0f);
    // With neither clip nor filter, Play does nothing and logs nothing.
    source->Play();
    EXPECT_FALSE(source->IsPlaying()) << "nothing to play";
    EXPECT_EQ(0u, log.Size());
    GameObject& go = *source->GetGameObjectPtr();
    AddScript(go, "ConstantFilter");
    source->Play();
    m_Manager->Update();
    EXPECT_TRUE(source->IsPlaying());
    const std::vector<float> out = Render(9600);
    // The output is interleaved stereo: this is the left sample of frame 4800, and the next check
    // takes the right sample of the last frame, 9599. Finding the constant at both shows that the
    // sound is still running at the end.
    EXPECT_FLOAT_EQ(0.25f, out[4800 * 2]);
    EXPECT_FLOAT_EQ(0.25f, out[9599 * 2 + 1]);
    source->Stop(true);
    m_Manager->Update();
    EXPECT_FALSE(source->IsPlaying());
    // The peak is compared with exactly zero, so no tail of the filter's sound may remain after
    // Stop and Update.
    EXPECT_EQ(0.0, audiotest::Peak(Render(4800), 0, 4800));

    AudioSource* filtered = MakeSource(nullptr, Vector3f(0, 0, 0), 0.0f);
    // The refusal quotes the object's name, so the name is set for the text expected below.
    filtered->GetGameObjectPtr()->SetName("Filtered");
    Add<AudioLowPassFilter>(filtered->GetGameObjectPtr());
    filtered->Play();
    EXPECT_EQ(1u, log.Count("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Filtered)."));

    GameObject* heard = MakeObject(Vector3f(0, 0, 0));
    AddScript(*heard, "ConstantFilter");
    Add<AudioListener>(heard);
    AudioSource* beside = Add<AudioSource>(heard);
    // Play on awake is turned off before the object is activated, so the explicit Play accounts
    // for the single message.
    beside->SetPlayOnAwake(false);
    heard->Activate();
    beside->Play();
    EXPECT_EQ(1u, log.Count("GameObject has both an AudioSource and an AudioListener attached."));
    EXPECT_FALSE(beside->IsPlaying());

    // Around a reload of the scripting domain the filters' array goes and comes back.
    AudioScriptBufferManager* buffers = m_Manager->GetScriptBufferManagerIfCreated();
    // The getter may return null, and the lambda below uses the pointer, so the case ends here
    // without it.
    ASSERT_NE(nullptr, buffers);
    // The array is looked up under its own mutex, which is released again on each return, so the
    // domain handlers run without the test holding it.
    auto hasArray = [buffers] {
        Mutex::AutoLock lock(buffers->GetDSPFilterArrayMutex());
        return buffers->GetDSPFilterArray(1) != nullptr;
    };
    EXPECT_TRUE(hasArray());
    // The handlers are checked for registration and then called directly, so the array's removal
    // and return are tested without unloading a real domain.
    EXPECT_TRUE(GlobalCallbacks::Get().unloadDomain.IsRegistered(&AudioManager::BeforeDomainUnload));
    EXPECT_TRUE(GlobalCallbacks::Get().didReloadMonoDomain.IsRegistered(&AudioManager::DidReloadDomain));
    AudioManager::BeforeDomainUnload();
    EXPECT_FALSE(hasArray());
    AudioManager::DidReloadDomain();
    EXPECT_TRUE(hasArray());
    // The source was stopped earlier, so this starts it anew, and the constant in the last frame
    // shows that the restored array still feeds the sound.
    source->Play();
    m_Manager->Update();
    EXPECT_FLOAT_EQ(0.25f, Render(4800)[4799 * 2]);
}
