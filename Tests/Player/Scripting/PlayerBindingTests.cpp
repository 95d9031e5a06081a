// The player's script bindings run from C# in the engine: the runtime is started through the
// player's own scripting hook, which installs the player's binding files, over real input, time,
// build-settings and preference managers and the stand-in TV service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mono/BindingTestSupport.h"
#include "Mono/MonoTestRuntime.h"
#include "Tests/Player/PlayerScriptRuntime.h"
#include "Platform/TvService/TvServiceControl.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Foundation/Utilities/UserAuthorizationManager.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Navigation/Module/NavigationBindings.h"
#include "Runtime/Networking/Legacy/NetworkBindings.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Player/Input/TvSystemInfo.h"
#include "Runtime/Player/Prefs/PlayerPrefs.h"
#include "Runtime/Player/Scripting/OtherPlatformStubs.h"
#include "Runtime/Player/Scripting/PlayerBindings.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Each case gets a fresh time, input and build-settings manager, placed in the ManagerContext
// where the bindings' native side finds them, while one script runtime is shared by all cases. A
// case usually sets native state, runs a C# method through Check, compares the text it returns,
// then looks at the native managers for what the script wrote.
class PlayerBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Stands first so that a skipped case neither starts the runtime nor makes managers.
        OSTRA_SKIP_OUTSIDE_SCRIPT_RUNTIME_CHILD();
        const PlayerTest::SharedScriptRuntime& runtime = PlayerTest::StartSharedScriptRuntime();
        // A failed ASSERT leaves SetUp here, and gtest then skips the test body but still runs
        // TearDown, with the three manager pointers null.
        ASSERT_TRUE(runtime.started);
        ASSERT_EQ(MonoManager::kReloadOK, runtime.reload);

        m_Time = Produce<TimeManager>();
        m_Time->Reset();
        // The time manager is reset before it enters the context, so a script cannot see
        // half-prepared times.
        m_Time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Input = Produce<InputManager>();
        m_Input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        m_Build = Produce<BuildSettings>();
        // One scene is listed, so the application answers have a build with a single level to
        // report on.
        m_Build->SetScenes({core::string("Assets/First.scene")});
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
    }
    // The managers are this case's; the runtime stays for the next.
    void TearDown() override
    {
        // The remote's modes a script set (the touch pad as a joystick adds a joystick).
        HTVInput::SetTouchPadMode(HTVInput::kTouchPadOff);
        // The context lets go of the managers before they are destroyed below, so it never holds a
        // pointer to a deleted object.
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        // A pointer is null when SetUp ended before making that manager. The casts give the list
        // one element type, as the three classes differ.
        for (Object* manager : {static_cast<Object*>(m_Time), static_cast<Object*>(m_Input), static_cast<Object*>(m_Build)})
            if (manager != nullptr)
                DestroySingleObject(manager);
    }
    // Makes an engine object of class T. The caller owns it and must destroy it with
    // DestroySingleObject, as TearDown does.
    template<class T>
    static T* Produce()
    {
        // Produce returns a plain object pointer; the static cast holds because the class ID asked
        // for is T's own.
        return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Runs one method of the C# class PlayerChecks and returns its answer as text. The count must
    // equal the number of entries in arguments, since a bare pointer carries no length; the
    // defaults call a method without parameters.
    static std::string Check(const char* method, void** arguments = nullptr, int count = 0)
    {
        return BindingTest::RunCheck("Bindings", "PlayerChecks", method, arguments, count);
    }

    // Null until SetUp has made them, which is how TearDown tells what there is to destroy.
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
};

// Two checks complement each other: the count catches a row lost or added, and the look-up of each
// name catches a misspelt row that leaves the count right. EXPECT is used throughout, so one wrong
// export does not hide the others.
TEST_F(PlayerBindingTest, EachExportRegistersItsCountOfDeclaredInternalCalls)
{
    struct Case
    {
        const char* name;
        BindingExportFunction exportFunction;
        // The exact number of rows. Zero is a valid expectation: such an export must register
        // nothing, and the loop over names then has nothing to do.
        size_t count;
    };
    // A binding added to or removed from an export needs its count changed here. The total of 1052
    // given below runs from Graphics to GIDebugVisualisation; the 68 rows of NavMeshAgent come on
    // top of it.
    const Case cases[] = {
        {"BaseClass (system information and profiler)", &ExportBaseClassBindings, 67},
        {"Time", &ExportOstraEngineTimeBindings, 18},
        {"Debug", &ExportOstraEngineDebugBindings, 10},
        {"Input", &ExportOstraEngineInputBindings, 70},
        {"Application", &ExportOstraEngineApplicationBindings, 59},
        {"PlayerPrefs", &ExportPlayerPrefsBindings, 10},
        {"DirectorPlayer", &ExportDirectorPlayerBindings, 6},
        {"PlayableStructs", &ExportPlayableStructsBindings, 27},
        {"HalvordTV", &ExportHalvordTVBindings, 13},
        // The graphics classes' 25 exports (and the two empty ones): 1052 rows in all.
        {"Graphics", &ExportGraphicsBindings, 347},
        {"GUIElement", &ExportGUIElementBindings, 25},
        {"Texture", &ExportTextureBindings, 124},
        {"ReflectionProbe", &ExportReflectionProbeBindings, 47},
        {"RenderingClasses", &ExportRenderingClassesBindings, 4},
        {"LOD", &ExportLODBindings, 17},
        {"CullingGroup", &ExportCullingGroupBindings, 16},
        {"Gizmo", &ExportGizmoBindings, 14},
        {"LightProbe", &ExportLightProbeBindings, 2},
        {"LightProbeProxyVolume", &ExportLightProbeProxyVolumeBindings, 23},
        {"Mesh", &ExportMeshBindings, 42},
        {"RenderingCommandBuffer", &ExportRenderingCommandBufferBindings, 28},
        {"Shader", &ExportShaderBindings, 73},
        {"SortingLayer", &ExportSortingLayerBindings, 6},
        {"SphericalHarmonicsL2", &ExportSphericalHarmonicsL2Bindings, 3},
        {"SubstanceUtility", &ExportSubstanceUtilityBindings, 2},
        {"Sprites", &ExportSpritesBindings, 30},
        {"Camera", &ExportOstraEngineCameraBindings, 119},
        {"ComputeShader", &ExportOstraEngineComputeShaderBindings, 21},
        {"Display", &ExportOstraEngineDisplayBindings, 7},
        {"Metro", &ExportOstraEngineMetroBindings, 0},
        {"Light", &ExportOstraEngineLightBindings, 54},
        {"BillboardRenderer", &ExportBillboardRendererBindings, 16},
        {"WindZone", &ExportWindZoneBindings, 12},
        {"Tizen", &ExportTizenBindings, 0},
        {"DynamicGI", &ExportDynamicGIBindings, 10},
        {"GIDebugVisualisation", &ExportGIDebugVisualisationBindings, 10},
        {"NavMeshAgent", &ExportNavMeshAgentBindings, 68},
    };
    for (const Case& c : cases)
    {
        // Each export is recorded alone, so its count does not depend on what the runtime
        // registered at start-up or on the exports before it.
        const std::vector<std::string> names = BindingTest::NamesRegisteredBy(c.exportFunction);
        EXPECT_EQ(c.count, names.size()) << c.name;
        for (const std::string& name : names)
            EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << c.name << ": " << name;
    }
}

// The director's calls register in their fixed order, the players' six first.
TEST_F(PlayerBindingTest, TheDirectorsCallsRegisterInTheirOrder)
{
    // Two exports are joined into one list, 6 names and then 27, to be compared with the 33
    // expected below.
    std::vector<std::string> names = BindingTest::NamesRegisteredBy(&ExportDirectorPlayerBindings);
    const std::vector<std::string> playables = BindingTest::NamesRegisteredBy(&ExportPlayableStructsBindings);
    names.insert(names.end(), playables.begin(), playables.end());
    // The common namespace prefix is left out here and put back in the comparison.
    const char* const expected[] = {
        "DirectorPlayer::INTERNAL_CALL_PlayStructInternal", "DirectorPlayer::Stop", "DirectorPlayer::SetTime",
        "DirectorPlayer::GetTime", "DirectorPlayer::SetTimeUpdateMode", "DirectorPlayer::GetTimeUpdateMode",
        "Playable::INTERNAL_CALL_IsValidInternal", "Playable::InternalCreate",
        "Playable::INTERNAL_CALL_CanChangeInputsInternal", "Playable::INTERNAL_CALL_CanSetWeightsInternal",
        "Playable::INTERNAL_CALL_CanDestroyInternal", "Playable::INTERNAL_CALL_GetPlayStateInternal",
        "Playable::INTERNAL_CALL_SetPlayStateInternal", "Playable::INTERNAL_CALL_GetTimeInternal",
        "Playable::INTERNAL_CALL_SetTimeInternal", "Playable::INTERNAL_CALL_GetDurationInternal",
        "Playable::INTERNAL_CALL_SetDurationInternal", "Playable::INTERNAL_CALL_GetInputCountInternal",
        "Playable::INTERNAL_CALL_GetOutputCountInternal", "Playable::INTERNAL_CALL_GetInputInternal",
        "Playable::INTERNAL_CALL_GetOutputInternal", "Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal",
        "Playable::INTERNAL_CALL_SetInputWeightInternal", "Playable::INTERNAL_CALL_GetInputWeightInternal",
        "GenericMixerPlayable::InternalCreate", "Playables::CastToInternal", "Playables::GetTypeOfInternal",
        "Playables::INTERNAL_CALL_InternalDestroy", "Playables::INTERNAL_CALL_ConnectInternal",
        "Playables::INTERNAL_CALL_DisconnectInternal", "Playables::INTERNAL_CALL_SetPlayableDeleteOnDisconnect",
        "Playables::BeginIgnoreAllocationTracker", "Playables::EndIgnoreAllocationTracker"};
    // This has to be an ASSERT: the loop runs to the size of names, so a longer list would read
    // past the end of expected.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::string("OstraEngine.Experimental.Director.") + expected[i], names[i]) << i;
}

// Every call the engine assembly declares has its native function once the player has started the
// runtime: the player's own binding files included.
TEST_F(PlayerBindingTest, EveryInternalCallOfTheEngineAssemblyResolves)
{
    // The bit in a method's implementation flags that marks it as an internal call, a method with
    // no managed body whose code the runtime looks up by name.
    const uint32_t kMethodImplInternalCall = 0x1000;
    MonoImage* image = GetScriptingEngineImage();
    ASSERT_NE(nullptr, image);
    // Walking the type table reaches nested and non-public types as well, with no list of classes
    // to keep up to date.
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    std::vector<std::string> missing;
    size_t internalCalls = 0;
    // What is written to stderr during the scan is held back, so that a failure is reported by the
    // list of missing names alone. The capture must be ended below, as gtest allows one at a time.
    testing::internal::CaptureStderr();
    // Metadata rows count from 1, not 0. The row number is joined with the table's type bits to
    // make a token, so row 1 becomes 0x02000001.
    for (int row = 1; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row);
        if (klass == nullptr)
            continue;
        // Must start as null for each class. Mono keeps its place in it and returns null after the
        // last method, which ends the loop.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implFlags = 0;
            // The implementation flags come back through the second argument; the return value
            // holds the ordinary attributes, which are of no use here.
            mono_method_get_flags(method, &implFlags);
            if ((implFlags & kMethodImplInternalCall) == 0)
                continue;
            ++internalCalls;
            if (mono_lookup_internal_call(method) == nullptr)
                missing.push_back(std::string(mono_class_get_name(klass)) + "::" + mono_method_get_name(method));
        }
    }
    // Ends the capture and drops the text. It comes before the expectations, so their own output
    // is not swallowed.
    testing::internal::GetCapturedStderr();
    // Guards against an empty success: had the scan met no internal calls, missing would be empty
    // too and the next check would pass.
    EXPECT_GT(internalCalls, 200u);
    // Comparing with an empty list, not just testing for emptiness, makes gtest print the names
    // that did not resolve.
    EXPECT_EQ(std::vector<std::string>(), missing);
}

TEST_F(PlayerBindingTest, KeysAreCheckedByCodeAndByExactName)
{
    // The states are set straight on the manager, with no ProcessInput, so the bindings must read
    // them as they stand.
    m_Input->SetKeyState(32, true);
    m_Input->SetKeyState(323, true);
    m_Input->SetMousePosition(12, 34);
    // Wrong arguments must come back as C# exceptions, which the script catches and adds to its
    // text. The name is matched exactly: "Space" is refused, while the next case uses "space". The
    // mouse position 12, 34 returns with 0 as its third part.
    EXPECT_EQ("ArgumentException: Input Key named: Space is unknown\n"
              "True True False\n"
              "False\n"
              "ArgumentException: Invalid KeyCode enum.\n"
              "ArgumentException: Invalid KeyCode enum.\n"
              "ArgumentException: Invalid mouse button index.\n"
              "True False True\n"
              "12 34 0",
              Check("Keys"));
}

TEST_F(PlayerBindingTest, AxesAndButtonsAreTheInputManagersByName)
{
    // Keys are found by name here. The fixture defines no axes of its own, so the case depends on
    // those InputManager has after Reset.
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->SetKeyState(StringToKey("space"), true);
    // Needed after the key states and before the script runs: this step works the axes out from
    // the keys, giving the 1 in the expected text.
    m_Input->ProcessInput();
    EXPECT_EQ("1 True 0", Check("Axes"));
}

TEST_F(PlayerBindingTest, SensorsTouchesAndOtherPlatformsAnswerNeutrally)
{
    EXPECT_EQ("ArgumentException: Index out of bounds.\n"
              "ArgumentException: Index out of bounds.\n"
              "0 False False 0\n"
              "0 False False True\n"
              "True Stopped False 0\n"
              "0\n"
              "7 3 4\n"
              "0\n"
              "0 0 0",
              Check("SensorsAndStubs"));
    // The test itself never sets this mode, so the 7 must have travelled from the script into the
    // manager and not merely back out of the binding.
    EXPECT_EQ(7, m_Input->GetIMECompositionMode());
}

TEST_F(PlayerBindingTest, TimeReadsAndSetsTheTimeManager)
{
    // One value goes from native code to the script, 0.02. The time scale of 0.5 and the capture
    // rate of 30 go the other way and are read from the manager afterwards.
    m_Time->SetFixedDeltaTime(0.02f);
    EXPECT_EQ("0 0 0.5 30 0.02 True", Check("Times"));
    EXPECT_FLOAT_EQ(0.5f, m_Time->GetTimeScale());
    EXPECT_EQ(30, m_Time->GetCaptureFrameRate());
}

TEST_F(PlayerBindingTest, PreferencesGoToTheStore)
{
    EXPECT_EQ("3 1.5 Ada 9 none\nFalse True\nFalse", Check("Prefs"));
    // The store is not one of the fixture's managers and is not cleared by TearDown, so the script
    // has to leave it without this key.
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST_F(PlayerBindingTest, ScriptLogsCarryTheirModeAndContext)
{
    m_Build->isDebugBuild = false;
    GameObject& context = CreateGameObject("Context", "Transform", nullptr);
    // Must exist before the script runs, as it collects the entries logged during its lifetime.
    BindingTest::ModeLogCapture log;
    // The script receives the managed wrapper of the object; the native side has to find its way
    // back from that to the instance ID.
    void* arguments[] = {Scripting::ScriptingWrapperFor(&context)};
    EXPECT_EQ("False False", Check("Logs", arguments, 1));
    struct Case
    {
        const char* text;
        // Each expected mode is one bit for the kind of entry plus 16384, which all four share:
        // the plain log line has 1024 + 16384 = 17408.
        int mode;
        // 0 stands for an entry without a context. The script gives its context to the plain log
        // line only.
        int instanceID;
    };
    const Case cases[] = {
        {"a log line", 1024 + 16384, context.GetInstanceID()},
        {"a warning line", 512 + 16384, 0},
        {"an error line", 256 + 16384, 0},
        {"an odd type", 2097152 + 16384, 0},
    };
    for (const Case& c : cases)
    {
        const BindingTest::LoggedEntry* entry = log.Find(c.text);
        // An ASSERT, since the entry is dereferenced right after.
        ASSERT_NE(nullptr, entry) << c.text;
        EXPECT_EQ(c.mode, entry->mode) << c.text;
        EXPECT_EQ(c.instanceID, entry->instanceID) << c.text;
        // The source named in the log is the binding's own file, one that exists in the tree.
        EXPECT_TRUE(EndsWith(entry->file, "Runtime/Mono/DebugBindings.cpp")) << entry->file;
    }
    // The mode bits must also lead back to a log type; the unusual entry counts as an assertion.
    EXPECT_EQ(kLogTypeAssert, LogModeToLogType(log.Find("an odd type")->mode));

    // A destroyed context is logged without one.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&context);
    // The wrapper has to be fetched before this line. Afterwards context refers to a destroyed
    // object, while the managed wrapper can still be handed to the script.
    DestroyObjectHighLevel(&context, true);
    void* destroyed[] = {wrapper};
    // A second capture is needed because the same texts are logged again: a search in the first
    // would find the earlier entry, which has the context's ID.
    BindingTest::ModeLogCapture after;
    EXPECT_EQ("False False", Check("Logs", destroyed, 1));
    ASSERT_NE(nullptr, after.Find("a log line"));
    EXPECT_EQ(0, after.Find("a log line")->instanceID);
}

TEST_F(PlayerBindingTest, ApplicationAnswersForThisPlayer)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("0 1 0 1\n"
              "True False False\n"
              "28 False False 5.4.4p2 2 True [] 0 0\n"
              "[] False\n"
              " ",
              Check("ApplicationAnswers"));
    // The external call has no host page to go to, so it shows up as a log line, exactly once.
    EXPECT_EQ(1u, log.Count("External Call: doIt"));

    // Whatever its name suggests, this check leaves the quit request standing, as the next line
    // shows. The separate CancelQuit check then withdraws it.
    EXPECT_EQ("quit", Check("QuitAndCancel"));
    EXPECT_TRUE(m_Input->GetShouldQuit());
    EXPECT_EQ("cancelled", Check("CancelQuit"));
    EXPECT_FALSE(m_Input->GetShouldQuit());
}

TEST_F(PlayerBindingTest, TheLogCallbackIsRegisteredOnceAndRemovedWithItsLastHandler)
{
    // Other code may have registered callbacks already, so the number is compared with its
    // starting value and not with zero.
    const size_t before = GlobalCallbacks::Get().logMessage.GetNumRegistered();
    EXPECT_EQ("2", Check("LogCallback")) << "the handler twice for the one entry while it was added; none after";
    EXPECT_EQ(before, GlobalCallbacks::Get().logMessage.GetNumRegistered());
}

TEST_F(PlayerBindingTest, SystemInformationChecksFormatsAndReadsTheCapabilities)
{
    // Taken by reference, so the writes below change the very capabilities that the bindings read.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderTextures = false;
    // A fraction close to the next whole number shows how the size is converted: 511.9 must become
    // 511 by cutting off, where rounding would give 512.
    caps.graphicsMemoryMB = 511.9f;
    caps.rendererString = "Test Renderer";
    caps.maxTextureSize = 4096;
    caps.supportsRenderTextureFormat[0] = true;
    caps.supportsTextureFormat[4] = true;
    EXPECT_EQ("ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat\n"
              "ArgumentException: Failed SupportsTextureFormat; format is not a valid TextureFormat\n"
              "ArgumentException: Failed SupportsTextureFormat; format is not a valid TextureFormat\n"
              "False False 0 True\n"
              "511 1 STANDARD_16 HTV Test Renderer 4096\n"
              "True False False",
              Check("SystemInfoAnswers"));
}

TEST_F(PlayerBindingTest, TheTvBindingsForwardToTheHostServiceAndTheInputLayer)
{
    // The script lists these values in another order, the two identifiers first and the time after
    // them, so a mix-up between the strings would show.
    TvService_SetIdentity("2026-12-15 21:00", "uid-1", "duid-2", 3);
    const std::string result = Check("TvAnswers");
    // Position 0 means the text starts this way; a text without it gives npos and fails as well.
    // What follows "False " is left open.
    EXPECT_EQ(0u, result.find("uid-1 duid-2 2026-12-15 21:00 3\nFalse ")) << result;
}
TEST_F(PlayerBindingTest, ABroadcastRequestIsAnsweredOnceAsUnsupportedAndItsHandleFreed)
{
    // This look-up takes the class name first and the namespace second, while RunCheck below takes
    // them the other way round.
    MonoClass* klass = GetMonoManager().GetMonoClassWithAssemblyName("BroadcastListener", "Bindings", "Assembly-CSharp.dll");
    ASSERT_NE(nullptr, klass);
    MonoObject* listener = scripting_object_new(klass);
    // The handle keeps the listener alive and is given away with the next call: the test does not
    // free it, the answer does.
    const uint32_t handle = scripting_gchandle_new(listener);
    // The listener is answered before this call returns, so the report can be read at once with no
    // frame or message loop in between.
    EXPECT_FALSE(OstraReplayKitStartBroadcasting((int)handle));
    EXPECT_EQ("1 False ReplayKit unsupported on this platform.",
              BindingTest::RunCheck("Bindings", "BroadcastListener", "Report"));
    EXPECT_EQ(nullptr, scripting_gchandle_get_target(handle)) << "the handle is released";
    // Handle 0 means no listener. The call passes true with it, so if it did reach the listener,
    // the report would no longer read "1 False".
    OstraReplayKitTriggerBroadcastStatusCallback(0, true, nullptr);
    EXPECT_EQ("1 False ReplayKit unsupported on this platform.",
              BindingTest::RunCheck("Bindings", "BroadcastListener", "Report")) << "handle 0 calls nothing";
    EXPECT_FALSE(OstraReplayKitAPIAvailable());
}
TEST_F(PlayerBindingTest, OtherPlatformsBindingFilesRegisterNothingAndJavaInteropIsNeverRegistered)
{
    // Each of these can be called like any other export; the rule is that it adds no rows.
    const BindingExportFunction empty[] = {
        &ExportEventProviderBindings,  &ExportGameCenterServicesBindings, &ExportGradientUtilityBindings,
        &ExportHandheldBindings,       &ExportFlareLayerBindings,         &ExportSerializationBindings,
        &ExportSecurityPublicBindings, &ExportCommon2DBindings,           &ExportAndroidJavaBindings,
        &ExportAndroidInputBindings,   &ExportSerializedStateReaderBindings, &ExportSerializedStateWriterBindings,
        &ExportPPtrRemapperBindings,   &ExportSpeechBindings,             &ExportWindowsFileBindings,
        &ExportWindowsDirectoryBindings, &ExportWindowsCryptoBindings,    &ExportWSAApplicationBindings,
        &ExportWSACursorBindings,      &ExportWSATilesBindings,           &ExportWSALauncherBindings,
        &ExportiADBindings,            &ExportiOSDeviceBindings,          &ExportiOSInputBindings,
        &ExportiOSNotificationsBindings, &ExportTVBindings,               &ExportOnDemandResourcesBindings,
        &ExportiOSReplayKitBindings,
    };
    for (BindingExportFunction exportFunction : empty)
        EXPECT_TRUE(BindingTest::NamesRegisteredBy(exportFunction).empty());

    // The Java table is counted on its own, without being registered, so that it keeps its full
    // size.
    EXPECT_EQ(146, GetAndroidJNIBindingCount());
    int count = 0;
    // The export list comes with its length through the out parameter. Going through the whole
    // list also covers exports that have no row in the count test.
    const BindingExportFunction* exports = GetCoreBindingExports(&count);
    for (int i = 0; i < count; ++i)
        for (const std::string& name : BindingTest::NamesRegisteredBy(exports[i]))
            EXPECT_EQ(std::string::npos, name.find("AndroidJNI")) << name;
}
TEST_F(PlayerBindingTest, PropertyNamesFromScriptStringsTakeEitherPathToTheSameIndex)
{
    // A null script string has no property, and -1 is the answer for that; the loop below relies
    // on real names never giving it.
    ICallString none(nullptr);
    EXPECT_EQ(-1, ScriptingStringToProperty(none));
    // 5 + 295 = 300 characters, far longer than an ordinary property name.
    const std::string longName = "_Long" + std::string(295, 'x');
    // The names vary in length and in characters. The last has four letters but five bytes, as its
    // accented letter takes two in UTF-8, so counting letters as bytes would cut it short.
    const std::string names[] = {"_MainTex", "_Color", longName, "caf\xc3\xa9"};
    for (const std::string& name : names)
    {
        ICallString text(MonoStringNew(name));
        const int index = ScriptingStringToProperty(text);
        EXPECT_NE(-1, index) << name;
        // Indices are handed out at run time, so the expected one comes from looking up the same
        // name natively, not from a fixed number.
        EXPECT_EQ(ZazovoDor::FastPropertyName(name.c_str()).index, index) << name;
    }
}
TEST_F(PlayerBindingTest, PersistentFoldersAreMadeUnderTheStoragePathAndEmptyWithoutOne)
{
    HTVSystemInfo::SetPersistentDataPath("");
    // The script joins two paths with a bar, so two empty paths leave the bar alone.
    EXPECT_EQ("|", Check("Paths"));

    // A writable array and not a literal pointer, because mkdtemp replaces the X's in place with
    // the name it made.
    char folder[] = "/tmp/bindingstorageXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    HTVSystemInfo::SetPersistentDataPath(folder);
    const std::string result = Check("Paths");
    const std::string persist = std::string(folder) + "/_persist";
    // Only the beginning is fixed; the path may go on with further folders below _persist.
    EXPECT_EQ(0u, result.find(persist)) << result;
    const size_t bar = result.find('|');
    ASSERT_NE(std::string::npos, bar);
    // The part after the bar must be the part before it plus "/temp": for "A|A/temp", the left
    // side is "A" and the right side "A/temp".
    EXPECT_EQ(result.substr(0, bar) + "/temp", result.substr(bar + 1));
    EXPECT_TRUE(IsDirectoryOnDisk(result.substr(bar + 1))) << "made with its parents";
    // The path is static state outside the fixture's managers, so it is emptied here before the
    // folder is removed.
    HTVSystemInfo::SetPersistentDataPath("");
    const std::string command = std::string("rm -rf '") + folder + "'";
    EXPECT_EQ(0, system(command.c_str()));
}

TEST_F(PlayerBindingTest, ScriptExceptionsAreLoggedAndAuthorizationRequestsComeBackAsOperations)
{
    BindingTest::ModeLogCapture log;
    const std::string result = Check("ExceptionsAndAuthorization");
    // The expected text is built from the manager's current answer, so the case holds whether that
    // permission is granted or not.
    EXPECT_EQ(std::string("True ") + (GetUserAuthorizationManager().HasUserAuthorization(1) ? "True" : "False"), result)
        << "the request is an operation and the answer the manager's";
    const BindingTest::LoggedEntry* entry = log.Find("boom from a script");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(kLogTypeException, LogModeToLogType(entry->mode));
}

// A server with one scene view whose object carries the RPC receiver script; scripts call through it.
struct RPCReceiverScene
{
    // These stay null until Start reaches them, and the destructor destroys only what was made.
    // The receiver class belongs to the runtime and is not released here.
    MonoClass* receiver = nullptr;
    NetworkManager* server = nullptr;
    GameObject* go = nullptr;
    MonoScript* script = nullptr;
    // The managed wrapper of the network view, which the tests pass to the script's send methods.
    MonoObject* view = nullptr;

    // Finds a method by name and parameter count; overloads of equal count are not told apart.
    // Null when the class or the method is not there.
    MonoMethod* Method(const char* name, int parameters) const
    {
        return receiver != nullptr ? mono_class_get_method_from_name(receiver, name, parameters) : nullptr;
    }
    int Received() const
    {
        // Called without an instance, so the count belongs to the class and carries on from call
        // to call. Tests therefore compare with a value read beforehand.
        MonoObject* result = mono_runtime_invoke(Method("Received", 0), nullptr, nullptr, nullptr);
        // An int returned by invoke arrives boxed, so it is read through the pointer to its
        // inside. -1 cannot be mistaken for a count.
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }
    // Empty when the script has no label yet.
    std::string LastLabel() const
    {
        MonoObject* result = mono_runtime_invoke(Method("LastLabel", 0), nullptr, nullptr, nullptr);
        return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
    }

    // False (with a failure) when a part is missing.
    bool Start()
    {
        receiver = GetMonoManager().GetMonoClassWithAssemblyName("RPCReceiver", "Game.Net", "Assembly-CSharp.dll");
        EXPECT_NE(nullptr, receiver);
        // Tested by hand after the EXPECT, because gtest's ASSERT macros return nothing and cannot
        // be used in a function that returns bool.
        if (receiver == nullptr)
            return false;
        server = static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        server->Reset();
        server->SetDebugLevel(-1);
        // The manager enters the context before the server starts and before the view is added, so
        // code that looks for the manager finds this one.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, server);
        EXPECT_EQ(0, server->InitializeServer(2, 0, false));
        go = &CreateGameObject("Receiver", "Transform", nullptr);
        NetworkView* component =
            static_cast<NetworkView*>(AddComponent(*go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        EXPECT_NE(nullptr, component);
        if (component == nullptr)
            return false;
        component->SetStateSynchronization(kStateSyncOff);
        NetworkViewID id;
        // The view gets a fixed scene ID, so none has to be drawn from the allocator.
        id.SetSceneID(1);
        component->SetViewID(id);
        script = static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
        // The script asset must know its class before the component is given the asset below.
        script->InitializeAndRegisterScript(receiver);
        std::string error;
        // The component is created for the receiver class itself; on failure, the reason comes
        // back in error and is shown by the check below.
        DavaVurudirov* behaviour = static_cast<DavaVurudirov*>(
            AddComponent(*go, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(receiver), &error));
        EXPECT_NE(nullptr, behaviour) << error;
        if (behaviour == nullptr)
            return false;
        behaviour->SetScript(PPtr<MonoScript>(script), behaviour->GetInstance());
        view = Scripting::ScriptingWrapperFor(component);
        return view != nullptr;
    }
    // Also runs after a Start that stopped halfway. The order matters: the object with its view
    // and script component goes first, while the manager is still in place, then the script asset;
    // the manager leaves the context before it is destroyed. As a local of the test, the scene is
    // gone before the fixture's TearDown.
    ~RPCReceiverScene()
    {
        if (go != nullptr)
            DestroyObjectHighLevel(go, true);
        if (script != nullptr)
            DestroySingleObject(script);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        if (server != nullptr)
            DestroySingleObject(server);
    }
};

// The script class's calls reach the running manager: its own player's port and GUID, the settings
// written (the view-ID minimum also in the allocator), and both server starts.
TEST_F(PlayerBindingTest, NetworkScriptCallsReachTheRunningManager)
{
    RPCReceiverScene scene;
    ASSERT_TRUE(scene.Start());
    MonoMethod* rows = scene.Method("Rows", 0);
    ASSERT_NE(nullptr, rows);
    BindingTest::ModeLogCapture log;
    // Built before the script runs. Port and GUID differ from run to run, so they are read from
    // the manager rather than written out.
    const std::string before = "True False Server 0 0 " + std::to_string(scene.server->GetPort()) + " " +
                               scene.server->GetGUID();
    // With this out parameter, a C# exception is handed back and can be reported as a failure
    // here.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(rows, nullptr, nullptr, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(before + " 200 10.1.2.3 Off True 0 EmptyConnectTarget True NoError False True",
              MonoStringToCpp(reinterpret_cast<MonoString*>(result)));
    EXPECT_EQ(200, scene.server->GetAllocator().GetMinimumViewIDs());
    // Start left the level at -1, so 0 can only be the script's doing.
    EXPECT_EQ(0, scene.server->GetDebugLevel());
    EXPECT_NE(nullptr, log.Find("Empty host IP list given in Connect"));
}

// Script RPCs keep each class's method answers; a domain reload or unload must empty them, as the
// next domain's classes may come back at the old addresses with other methods.
TEST_F(PlayerBindingTest, ScriptRPCsLookTheirMethodsUpAgainAfterADomainReloadOrUnload)
{
    RPCReceiverScene scene;
    ASSERT_TRUE(scene.Start());
    MonoMethod* send = scene.Method("SendHitToAll", 1);
    ASSERT_NE(nullptr, send);
    void* arguments[1] = {scene.view};

    struct Emptying
    {
        const char* event;
        // A pointer to a member of GlobalCallbacks, so one loop can fire either event; it is
        // applied to the global instance when invoked.
        CallbackArray GlobalCallbacks::*callbacks;
    };
    // Only the callbacks are fired and the domain itself stays loaded, so the receiver class and
    // the send method remain valid for the following rounds.
    const Emptying cases[] = {{"domain reload", &GlobalCallbacks::didReloadMonoDomain},
                              {"domain unload", &GlobalCallbacks::unloadDomain}};
    for (const Emptying& c : cases)
    {
        // The count grows by more than one per call: as the next test shows, it gains 1 plus the
        // length of the text, so "hello" adds 6.
        const int before = scene.Received();
        mono_runtime_invoke(send, nullptr, arguments, nullptr);
        EXPECT_EQ(before + 6, scene.Received()) << c.event << ": called here with its four values";
        EXPECT_EQ(1u, GetScriptRPCMethodCacheCount()) << c.event << ": one class's one method kept";
        (GlobalCallbacks::Get().*c.callbacks).Invoke();
        EXPECT_EQ(0u, GetScriptRPCMethodCacheCount()) << c.event << " empties what was kept";
    }
    // The last round left nothing kept, so this call has to find the method again and still
    // arrive.
    const int before = scene.Received();
    mono_runtime_invoke(send, nullptr, arguments, nullptr);
    EXPECT_EQ(before + 6, scene.Received()) << "looked up afresh";
}

// A script's arguments are checked against the declaration on every call, also after calls of the
// right types; texts of any characters and lengths arrive as sent (packed, unpacked, called here).
TEST_F(PlayerBindingTest, ScriptRPCArgumentsAreCheckedOnEveryCallAndTextsArriveWhole)
{
    RPCReceiverScene scene;
    ASSERT_TRUE(scene.Start());
    MonoMethod* send = scene.Method("SendHitOf", 4);
    ASSERT_NE(nullptr, send);
    MonoDomain* domain = mono_domain_get();
    int one = 1, two = 2;
    float half = 0.5f;
    // The script passes these on as plain objects, so the type of the box is what gets compared
    // with the declaration. They are made once and shared by the rows below.
    MonoObject* anInt = mono_value_box(domain, mono_get_int32_class(), &one);
    MonoObject* otherInt = mono_value_box(domain, mono_get_int32_class(), &two);
    MonoObject* aFloat = mono_value_box(domain, mono_get_single_class(), &half);

    struct Call
    {
        const char* what;
        MonoObject* power;
        MonoObject* speed;
        std::string label;
        // The whole message is expected, with the zero-based position of the parameter and both
        // type names.
        const char* refusal; // null: the call arrives
    };
    // The order counts: a good call comes first, so the two refusals happen with the method
    // already looked up, and good calls follow to show that a refusal leaves nothing behind. Texts
    // of 256 and 257 letters stand on either side of a length boundary, and a different last
    // letter reveals a cut end. In these literals a hex escape runs on over any hex digit that
    // follows it.
    const Call cases[] = {
        {"plain text", anInt, aFloat, "hello", nullptr},
        {"a float given an int", anInt, otherInt, "late",
         "Sending RPC failed because 'Hit' parameter 1 didn't match the RPC declaration. Expected 'Single' but got "
         "'Int32'"},
        {"an int given a float", aFloat, aFloat, "late",
         "Sending RPC failed because 'Hit' parameter 0 didn't match the RPC declaration. Expected 'Int32' but got "
         "'Single'"},
        {"accented and other scripts' letters", anInt, aFloat, "h\xC3\xA9llo w\xC3\xB6rld \xE6\x97\xA5\xE6\x9C\xAC", nullptr},
        {"a character past the basic plane", anInt, aFloat, "smile \xF0\x9F\x98\x80", nullptr},
        {"an empty text", anInt, aFloat, "", nullptr},
        {"256 plain letters", anInt, aFloat, std::string(255, 'a') + "z", nullptr},
        {"257 plain letters", anInt, aFloat, std::string(256, 'b') + "y", nullptr},
        {"a long text ending in a letter past ASCII", anInt, aFloat, std::string(300, 'c') + "\xC3\xA9", nullptr},
        {"the right types again", anInt, aFloat, "again", nullptr},
    };
    for (const Call& c : cases)
    {
        // A fresh log for each row, so a refusal from an earlier row cannot satisfy or spoil this
        // one.
        BindingTest::ModeLogCapture log;
        const int before = scene.Received();
        void* arguments[4] = {scene.view, c.power, c.speed, MonoStringNew(c.label)};
        mono_runtime_invoke(send, nullptr, arguments, nullptr);
        if (c.refusal != nullptr)
        {
            EXPECT_NE(nullptr, log.Find(c.refusal)) << c.what;
            // A refused call must not reach the receiver even in part, so the count stays as it
            // was.
            EXPECT_EQ(before, scene.Received()) << c.what << ": not called";
            continue;
        }
        // Only the common beginning is searched for, so any refusal is caught, whichever parameter
        // it names.
        EXPECT_EQ(nullptr, log.Find("Sending RPC failed")) << c.what;
        EXPECT_EQ(c.label, scene.LastLabel()) << c.what;
        MonoString* sent = reinterpret_cast<MonoString*>(arguments[3]);
        // Mono counts UTF-16 units, not bytes or letters. The smile text has 6 plain characters
        // and one stored as a pair, 8 units, so the count rises by 9. An empty text still adds 1,
        // and a second delivery would add too much.
        EXPECT_EQ(before + 1 + mono_string_length(sent), scene.Received()) << c.what << ": called once";
    }
}
} // namespace
