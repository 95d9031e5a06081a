// The plug-in registry as the runtime's start-up installs it: a plug-in library built here records
// what it receives. It gets the engine's interfaces table at load, every device event of the
// OpenGL ES device through its own entry and the callback it subscribed, render events between
// the real device's plug-in brackets (through the render thread too), and a native import from a
// script loads it through the registry.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <SDL.h>
#include <fstream>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Player/Graphics/PlayerGraphicsDevice.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerPlugins.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Support/PlayedGame.h"
#include "Tests/Player/PlayerScriptedEngineStart.h"
#include "Tests/Support/EngineProcess.h"

namespace
{
typedef const char* (*LogFunction)();
typedef int (*CountFunction)();
} // namespace

// The recording plug-in copied into a folder of its own, which becomes the library path.
class PluginRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime these cases start and clean up must be theirs (the script case claims the
        // process itself).
        if (!m_StartsTheCLIRuntime && !TestSupport::EngineFreeToStartAndCleanUp())
            GTEST_SKIP() << "an earlier case left the engine running; run this case in a process of its own";
        // The start-up installs the registry's hooks into the device, the scripting runtime and
        // the settings.
        RuntimeInitialize();
        // An empty registry, as at a fresh start: the lookups an earlier case cached (a script
        // assembly's imports are looked up when it loads) would stand for this case's folder.
        UnloadAllPlugins();
        char folder[] = "/tmp/pluginregistryXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        {
            std::ifstream in(OSTRA_RECORDING_PLUGIN, std::ios::binary);
            std::ofstream out(m_Dir + "/libostrarecordingplugin.so", std::ios::binary);
            out << in.rdbuf();
            ASSERT_TRUE(out.good());
        }
        setenv("LD_LIBRARY_PATH", m_Dir.c_str(), 1);
    }

    // A case that leaves the CLI runtime running keeps the runtime too; the others clean it up, so
    // that the next case in the process finds none started.
    void TearDown() override
    {
        UnloadAllPlugins();
        unsetenv("LD_LIBRARY_PATH");
        if (!m_Dir.empty())
        {
            EXPECT_EQ(0, system(("rm -rf '" + m_Dir + "'").c_str()));
        }
        if (TestSupport::EngineFreeToStartAndCleanUp())
            RuntimeCleanup(false);
    }

    void* Load()
    {
        void* handle = nullptr;
        EXPECT_EQ(m_Dir + "/libostrarecordingplugin.so", std::string(FindAndLoadOstraPlugin("ostrarecordingplugin", &handle)));
        if (handle != nullptr)
        {
            m_Log = reinterpret_cast<LogFunction>(dlsym(handle, "RecordingPluginLog"));
            m_RenderEvents = reinterpret_cast<CountFunction>(dlsym(handle, "RecordingPluginRenderEvents"));
        }
        return handle;
    }
    std::string Log() const { return m_Log != nullptr ? m_Log() : "<not loaded>"; }

    bool m_StartsTheCLIRuntime = false;
    std::string m_Dir;
    LogFunction m_Log = nullptr;
    CountFunction m_RenderEvents = nullptr;
};

namespace
{
// Shows where the device's plug-in brackets fall around the plug-in's render events.
CountFunction s_BracketedRenderEvents = nullptr;
class BracketRecordingDevice : public RecordingGfxDevice
{
public:
    void InsertCustomMarker(int eventId) override { GfxDevice::InsertCustomMarker(eventId); }
    void BeforePluginRender() override { brackets.push_back("before:" + std::to_string(s_BracketedRenderEvents())); }
    void AfterPluginRender() override { brackets.push_back("after:" + std::to_string(s_BracketedRenderEvents())); }
    std::vector<std::string> brackets;
};

GfxDevice* MakeBracketRecordingDevice(GfxDeviceRenderer renderer)
{
    BracketRecordingDevice* device = OSTRA_NEW(BracketRecordingDevice, kMemGfxDevice)();
    device->SetRenderer(renderer);
    return device;
}
} // namespace

TEST_F(PluginRegistryTest, APluginGetsTheInterfacesAndEveryEventOfTheRealDevice)
{
    ASSERT_NE(nullptr, Load());
    // Loaded before any device, as the build settings' plug-ins are: the table is the engine's,
    // with the graphics interface in it.
    EXPECT_EQ("load:0 ", Log());
    EXPECT_EQ(&GetOstraInterfaces(), &GetOstraInterfaces());

    // The player's device over Mesa, headless: its initialisation and shut-down events reach the
    // plug-in's entry and the callback it subscribed, once each, with the renderer recorded first.
    unsetenv("DISPLAY");
    ContextGLESSettings settings;
    settings.defaultScreenWidth = 32;
    settings.defaultScreenHeight = 16;
    SetContextGLESSettings(settings);
    SetGfxRealDeviceFactory(CreateGLESGfxDevice);
    InstallEnginePlayerGraphicsHooksUnlessSet();
    PlayerGfxDevice* device = PlayerInitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    const int renderer = device->GetRenderer();
    const std::string initialised =
        "callback:0:" + std::to_string(renderer) + " device:0:" + std::to_string(renderer) + " ";
    EXPECT_EQ("load:0 " + initialised, Log());
    EXPECT_EQ(renderer, GetOstraGraphicsRenderer());

    // A render event through whatever device the player made (a render thread's client included).
    GetGfxDevice().InsertCustomMarker(41);
    device->FinishRendering();
    EXPECT_EQ("load:0 " + initialised + "render:41 ", Log());

    PlayerDestroyGfxDevice();
    UninstallEnginePlayerGraphicsHooks();
    SetGfxRealDeviceFactory(nullptr);
    SDL_Quit();
    SetContextGLESSettings(ContextGLESSettings());
    const std::string shutDown = "callback:1:" + std::to_string(renderer) + " device:1:" + std::to_string(renderer) + " ";
    EXPECT_EQ("load:0 " + initialised + "render:41 " + shutDown, Log());
    EXPECT_EQ(1, PluginsGetCount());
    // With the device gone, a plug-in loaded now is told there is none.
    EXPECT_EQ(0, GetOstraGraphicsRenderer());

    // The unload entry runs, and unsubscribes: a later device event reaches nobody.
    void* handle = dlopen((m_Dir + "/libostrarecordingplugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle);
    UnloadAllPlugins();
    EXPECT_EQ(0, PluginsGetCount());
    EXPECT_EQ("load:0 " + initialised + "render:41 " + shutDown + "unload ", Log());
    PluginsDeliverDeviceEvent(0, 8);
    EXPECT_EQ("load:0 " + initialised + "render:41 " + shutDown + "unload ", Log());
    PluginsDeliverDeviceEvent(1, 8);
    dlclose(handle);
}

// A start-up after the runtime's clean-up (a second run in one process) has no device until its own
// initialisation event: a plug-in loaded before that is not told the last run's renderer.
TEST_F(PluginRegistryTest, AfterTheRuntimesCleanUpNoRendererIsReportedUntilTheNextDevice)
{
    PluginsDeliverDeviceEvent(0, 8);
    EXPECT_EQ(8, GetOstraGraphicsRenderer());
    RuntimeCleanup();
    RuntimeInitialize();
    EXPECT_EQ(0, GetOstraGraphicsRenderer());
    ASSERT_NE(nullptr, Load());
    EXPECT_EQ("load:0 ", Log());
}

TEST_F(PluginRegistryTest, RenderEventsRunBetweenTheRealDevicesPluginBracketsInEveryThreadingMode)
{
    ASSERT_NE(nullptr, Load());
    s_BracketedRenderEvents = m_RenderEvents;
    gfxtest::InstallThreadedDeviceStartup(MakeBracketRecordingDevice);
    int expectedEvents = 0;
    for (int mode : {kGfxThreadingModeDirect, kGfxThreadingModeThreaded, kGfxThreadingModeNonThreaded})
    {
        g_ForcedGfxThreadingMode = mode;
        ASSERT_NE(nullptr, InitializeGfxDevice(0)) << mode;
        GetGfxDevice().InsertCustomMarker(5);
        GetGfxDevice().InsertCustomMarker(6);
        GetGfxDevice().FinishRendering();
        const std::vector<std::string> expected = {
            "before:" + std::to_string(expectedEvents), "after:" + std::to_string(expectedEvents + 1),
            "before:" + std::to_string(expectedEvents + 1), "after:" + std::to_string(expectedEvents + 2)};
        EXPECT_EQ(expected, static_cast<BracketRecordingDevice&>(GetRealGfxDevice()).brackets) << mode;
        expectedEvents += 2;
        DestroyGfxDevice();
    }
    EXPECT_EQ(6, m_RenderEvents());
    gfxtest::ResetThreadedDeviceStartup();
}

// The native import needs the CLI runtime, which stays running: the case has a process of its own.
class PluginRegistryScriptTest : public PluginRegistryTest
{
protected:
    PluginRegistryScriptTest() { m_StartsTheCLIRuntime = true; }
};

TEST_F(PluginRegistryScriptTest, AScriptsNativeImportLoadsThePluginThroughTheRegistry)
{
    if (!TestSupport::ClaimEngineStartAndLeaveItRunning())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    char folder[] = "/tmp/pluginscriptsXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string app = std::string(folder) + "/app";
    const PlayerTest::ScriptedEngineStart start = PlayerTest::StartEngineWithGameScripts(app, std::string(folder) + "/storage");
    ASSERT_TRUE(start.runtimeStarted);
    ASSERT_TRUE(start.engineStarted);
    ASSERT_EQ(MonoManager::kReloadOK, start.reload);

    MonoClass* calls = GetMonoManager().GetMonoClassWithAssemblyName("RecordingPluginCalls", "Game.Plugins", "Assembly-CSharp.dll");
    ASSERT_NE(nullptr, calls);
    ScriptingInvocation add(calls, "Add");
    add.arguments.AddInt(20);
    add.arguments.AddInt(22);
    MonoObject* sum = add.Invoke();
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(42, *static_cast<int*>(mono_object_unbox(sum)));

    // The import went through the registry: the plug-in is registered and its load entry ran with
    // the engine's interfaces before the script's call reached it.
    EXPECT_EQ(1, PluginsGetCount());
    void* handle = dlopen((m_Dir + "/libostrarecordingplugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle);
    LogFunction log = reinterpret_cast<LogFunction>(dlsym(handle, "RecordingPluginLog"));
    ASSERT_NE(nullptr, log);
    EXPECT_EQ("load:0 add:20:22 ", std::string(log()));
    // The shut-down's unload reaches it (the scripting runtime's and this test's references keep it
    // mapped for the read).
    UnloadAllPlugins();
    EXPECT_EQ(0, PluginsGetCount());
    EXPECT_EQ("load:0 add:20:22 unload ", std::string(log()));
    dlclose(handle);
    EXPECT_EQ(0, system(("rm -rf '" + std::string(folder) + "'").c_str()));
}

// The demo game with the recording plug-in in its build settings, played as the TV plays it: the
// plug-in loads once the settings are in, with the engine's interfaces, and hears the device's
// initialisation before it is unloaded at the end.
TEST_F(PluginRegistryTest, ABuildSettingsPluginOfAPlayedGameLoadsAndHearsTheDevice)
{
    const std::string app = m_Dir + "/app";
    const std::string storage = m_Dir + "/storage";
    const std::string record = m_Dir + "/record.txt";
    ASSERT_EQ(0, system(("'" + std::string(OSTRA_PLUGIN_GAME_TOOL) + "' '" + app + "' ostrarecordingplugin > /dev/null && cp '" +
                         OSTRA_ENGINE_DLL + "' '" + app + "/resources/Data/Managed/' && mkdir -p '" + storage + "'")
                            .c_str()));
    const std::string command = "env " + TestSupport::PlayedGameEnvironment(OSTRA_HOST_LOADER) + "LD_LIBRARY_PATH='" + m_Dir +
                                "' OSTRA_RECORDING_PLUGIN_LOG='" + record + "' '" + OSTRA_HOST_LOADER +
                                "' --headless --quit-after-frames 1 --quit-after 300 '" + app + "' '" + storage + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    char line[4096];
    while (fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    EXPECT_EQ(0, pclose(pipe)) << output;

    std::ifstream in(record);
    std::string recorded;
    std::getline(in, recorded);
    // Preloading announces renderer 4 once; the device's own initialisation follows with its kind.
    const std::string preloaded = "load:0 callback:0:4 device:0:4 ";
    EXPECT_EQ(0u, recorded.find(preloaded)) << recorded << "\n" << output;
    const std::string rest = recorded.size() > preloaded.size() ? recorded.substr(preloaded.size()) : std::string();
    int callbackRenderer = -1, deviceRenderer = -1;
    EXPECT_EQ(2, sscanf(rest.c_str(), "callback:0:%d device:0:%d ", &callbackRenderer, &deviceRenderer)) << recorded;
    EXPECT_GT(callbackRenderer, 0);
    EXPECT_EQ(callbackRenderer, deviceRenderer);
    EXPECT_NE(std::string::npos, recorded.find(" unload ")) << recorded;
    EXPECT_NE(std::string::npos, output.find("Memory leak report: no allocation left\n")) << output;
}
