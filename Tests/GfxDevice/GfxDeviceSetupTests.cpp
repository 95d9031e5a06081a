/*
 * Exercises the start-up and shutdown of the current graphics device: which creation flags and
 * threading mode the inputs lead to, which factory builds the device, and how forcing options
 * override the choice. The fixture installs a factory that hands out recording devices; a case
 * then sets the start-up inputs, calls InitializeGfxDevice and looks at the console text, the mode
 * and the counters. The runtime keeps these choices in globals, so the fixture resets them between
 * cases, and a case must set its own before it starts the device.
 */
#include <thread>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

using gfxtest::ConsoleCapture;

namespace GfxDeviceSetupTestsSupport
{
int s_RealDevicesCreated = 0;
GfxDeviceRenderer s_LastRenderer = -1;

GfxDevice* MakeRecordingDevice(GfxDeviceRenderer renderer)
{
    ++s_RealDevicesCreated;
    s_LastRenderer = renderer;
    // Allocated under kMemGfxDevice because the secondary-device case frees its device with that
    // same label; the two have to stay in step.
    RecordingGfxDevice* device = OSTRA_NEW(RecordingGfxDevice, kMemGfxDevice)();
    device->SetRenderer(renderer);
    return device;
}

class GfxDeviceCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // 3 leaves the threading mode and -1 the renderer unforced; they are the values that
        // remain when the command line holds no forcing option.
        g_ForcedGfxThreadingMode = 3;
        g_ForcedGfxRenderer = -1;
        s_RealDevicesCreated = 0;
        s_LastRenderer = -1;
        SetGfxRealDeviceFactory(MakeRecordingDevice);
        // Without a client factory the real device serves directly, so a case that wants a client
        // has to install its own.
        SetGfxClientDeviceFactory(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    void TearDown() override
    {
        // Also reached when an ASSERT ends a case early, so a started device does not stay current
        // for the next one.
        DestroyGfxDevice();
        SetGfxRealDeviceFactory(nullptr);
        g_ForcedGfxThreadingMode = 3;
        g_ForcedGfxRenderer = -1;
        SetGfxDeviceStartupInputs(GetDefaultGfxDeviceStartupInputs());
    }
};

struct ThreadingCase
{
    // When false, mtRendering does not hold threading back: the row with no settings, mtRendering
    // false and 2 processors still expects kGfxCreateThreaded.
    bool hasSettings;
    bool mtRendering;
    bool human;
    int processors;
    GfxCreateDeviceFlags expectedBits; // added to the caller's flags
    const char* consoleLine;           // null: no client is asked for
    GfxThreadingMode modeAsked;        // the mode the client's creation sets
};
} // namespace
using namespace GfxDeviceSetupTestsSupport;

// Settings x processors -> device creation bits, console line and requested mode.
TEST_F(GfxDeviceCreation, ThreadingModeFollowsSettingsAndProcessorCount)
{
    // With settings present and mtRendering off, the device is direct for 4 processors as for 1.
    // The other rows ask for a client, threaded where a human is in control and there is more than
    // one processor. An expected value of 0 therefore means a client without its own thread, not a
    // direct device.
    const ThreadingCase cases[] = {
        {true, false, true, 4, kGfxCreateDirect, nullptr, kGfxThreadingModeDirect},
        {true, false, true, 1, kGfxCreateDirect, nullptr, kGfxThreadingModeDirect},
        {true, true, true, 4, kGfxCreateThreaded, "GfxDevice: creating device client; threaded=1\n", kGfxThreadingModeThreaded},
        {true, true, true, 1, 0, "GfxDevice: creating device client; threaded=0\n", kGfxThreadingModeNonThreaded},
        {true, true, false, 4, 0, "GfxDevice: creating device client; threaded=0\n", kGfxThreadingModeNonThreaded},
        {true, true, true, 0, 0, "GfxDevice: creating device client; threaded=0\n", kGfxThreadingModeNonThreaded},
        {false, false, true, 2, kGfxCreateThreaded, "GfxDevice: creating device client; threaded=1\n", kGfxThreadingModeThreaded},
        {false, false, true, 1, 0, "GfxDevice: creating device client; threaded=0\n", kGfxThreadingModeNonThreaded},
    };
    for (const ThreadingCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "settings=" << c.hasSettings << " mt=" << c.mtRendering << " human=" << c.human
                                        << " processors=" << c.processors);
        g_ForcedGfxThreadingMode = 3;
        GfxDeviceStartupInputs inputs;
        inputs.hasPlayerSettings = c.hasSettings;
        inputs.mtRenderingRuntime = c.mtRendering;
        inputs.humanControlling = c.human;
        inputs.processorCount = c.processors;
        EXPECT_EQ(c.expectedBits, ComputeGfxDeviceCreationFlags(inputs, 0));

        // A client factory that records the mode creation chose, standing in for the client.
        static GfxThreadingMode s_ModeSeen;
        SetGfxClientDeviceFactory([](GfxDeviceRenderer r, GfxCreateDeviceFlags) -> GfxDevice* {
            s_ModeSeen = GetGfxThreadingMode();
            return MakeRecordingDevice(r);
        });
        // No client row expects the direct mode, so a client factory that is never called makes
        // the modeAsked check fail.
        s_ModeSeen = kGfxThreadingModeDirect;
        g_ForcedGfxThreadingMode = 3;
        SetGfxDeviceStartupInputs(inputs);
        // Built right before the start because its constructor empties the shared line list; the
        // count of 1 below then covers this round alone.
        ConsoleCapture console;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(device, &GetGfxDevice());
        if (c.consoleLine)
        {
            ASSERT_EQ(1u, ConsoleCapture::Lines().size());
            EXPECT_EQ(c.consoleLine, ConsoleCapture::Lines()[0]);
            EXPECT_EQ(c.modeAsked, s_ModeSeen);
        }
        else
        {
            EXPECT_TRUE(ConsoleCapture::Lines().empty());
            EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
            EXPECT_EQ(device, &GetRealGfxDevice());
        }
        DestroyGfxDevice();
        SetGfxClientDeviceFactory(nullptr);
    }
}

TEST_F(GfxDeviceCreation, ForcedModesOverrideTheDecision)
{
    GfxDeviceStartupInputs multiCore;
    multiCore.humanControlling = true;
    multiCore.processorCount = 8;
    // Modes 1, 2 and 0 give fixed bits, while 3 leaves the answer to the inputs, which for a human
    // on 8 processors comes out the same as 1.
    const struct { int forced; GfxCreateDeviceFlags bits; } cases[] = {
        {1, kGfxCreateThreaded}, {2, 0}, {0, kGfxCreateDirect | kGfxCreateThreaded}, {3, kGfxCreateThreaded}};
    for (const auto& c : cases)
    {
        g_ForcedGfxThreadingMode = c.forced;
        // The caller passes bit 32 in, and it has to survive: mode 2 adds nothing, so its result
        // is 32 alone.
        EXPECT_EQ(c.bits | 32u, ComputeGfxDeviceCreationFlags(multiCore, 32)) << "forced " << c.forced;
    }
}

TEST_F(GfxDeviceCreation, WithoutAClientTheRealDeviceServesDirectly)
{
    GfxDeviceStartupInputs inputs;
    inputs.processorCount = 4;
    SetGfxDeviceStartupInputs(inputs);
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    EXPECT_EQ(kGfxRendererOpenGLES20, s_LastRenderer);
    EXPECT_TRUE(TextureIdMap::IsInitialized());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}

TEST_F(GfxDeviceCreation, ForcedNullRendererFallsBackToDirectOpenGLES2)
{
    g_ForcedGfxRenderer = kGfxRendererNull;
    SetGfxDeviceStartupInputs(GfxDeviceStartupInputs());
    ConsoleCapture console;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(nullptr, device);
    EXPECT_TRUE(console.Contains("Forcing GfxDevice: Null\n"));
    EXPECT_FALSE(console.Contains("creating device client")); // bit 4 stayed: direct
    // The forced Null renderer is announced but never reaches the factory, whose one call asks for
    // OpenGL ES 2.
    EXPECT_EQ(1, s_RealDevicesCreated);
    EXPECT_EQ(kGfxRendererOpenGLES20, s_LastRenderer);
}

TEST_F(GfxDeviceCreation, NoRealDeviceMeansFailure)
{
    SetGfxRealDeviceFactory(nullptr);
    SetGfxDeviceStartupInputs(GfxDeviceStartupInputs());
    EXPECT_EQ(nullptr, InitializeGfxDevice(0));
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceCreation, SecondaryDeviceLeavesTheCurrentDeviceAndCallbacks)
{
    SetGfxDeviceStartupInputs(GfxDeviceStartupInputs());
    GfxDevice* primary = InitializeGfxDevice(0);
    static int s_BeforeCalls = 0;
    s_BeforeCalls = 0;
    auto before = []() { ++s_BeforeCalls; };
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Register(before);
    GfxDevice* secondary = InitializeGfxDevice(kGfxCreateSecondary);
    // Taken out before the first ASSERT, which could leave the function with the callback still
    // registered.
    GlobalCallbacks::Get().beforeInitializeEngineGraphics.Unregister(before);
    ASSERT_NE(nullptr, secondary);
    EXPECT_NE(primary, secondary);
    EXPECT_EQ(primary, &GetGfxDevice());
    EXPECT_EQ(0, s_BeforeCalls);
    // The secondary device never became the current one, so the case owns it and frees it itself.
    OSTRA_DELETE(secondary, kMemGfxDevice);
}

TEST_F(GfxDeviceCreation, DestroyTwiceFreesOnce)
{
    SetGfxDeviceStartupInputs(GfxDeviceStartupInputs());
    ASSERT_NE(nullptr, InitializeGfxDevice(0));
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    DestroyGfxDevice(); // nothing left to free
    EXPECT_FALSE(IsGfxDevice());
}

TEST(GfxDeviceRenderers, NamesThreadabilityAndUnifiedGL)
{
    // The two properties are separate: 0 and 20 are threadable without being unified GL. Unknown
    // numbers such as 21 and -1 get a fixed name and false for both.
    const struct { int renderer; const char* name; bool threadable; bool unified; } cases[] = {
        {0, "OpenGL", true, false},        {3, "PS3", false, false},       {4, "Null", false, false},
        {5, "", false, false},             {8, "OpenGL ES 2", true, true}, {11, "OpenGL ES 3", true, true},
        {17, "OpenGL Core", true, true},   {18, "Direct3D 12", false, false}, {20, "Wii U", true, false},
        {21, "Unknown device type", false, false}, {-1, "Unknown device type", false, false}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.name, GetGfxDeviceTypeName(c.renderer)) << c.renderer;
        EXPECT_EQ(c.threadable, IsThreadableGfxDevice(c.renderer)) << c.renderer;
        EXPECT_EQ(c.unified, IsUnifiedGLRenderer(c.renderer)) << c.renderer;
    }
}

TEST(GfxDeviceOwnership, EveryThreadOwnsWhileNoRealDeviceIsRecorded)
{
    ASSERT_FALSE(IsRealGfxDeviceRecorded());
    bool otherThread = false;
    std::thread t([&] { otherThread = IsRealGfxDeviceThreadOwner(); });
    t.join();
    EXPECT_TRUE(otherThread);

    RecordingGfxDevice real;
    SetRealGfxDevice(&real);
    std::thread u([&] { otherThread = IsRealGfxDeviceThreadOwner(); });
    u.join();
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    EXPECT_EQ(&real, &GetRealGfxDevice());
    // The device lives on this stack frame, so the record must be cleared before it goes out of
    // scope.
    SetRealGfxDevice(nullptr);
}

TEST_F(GfxDeviceCreation, ForcingOptionsChainModesAndLetTheLastRendererWin)
{
    struct Case
    {
        std::vector<const char*> args;
        int mode, renderer, level;
    };
    // Modes are tested in a fixed order, direct, then st, then mt, and the first match stands: st
    // with mt gives 2. Renderer tests run one after the other and overwrite each other, so gles20
    // sets 8 and level 1, then gles31 replaces them with 11 and 3.
    const Case cases[] = {
        {{}, 3, -1, 0},
        {{"-force-gfx-mt"}, 1, -1, 0},
        {{"-force-gfx-st", "-force-gfx-mt"}, 2, -1, 0},
        {{"-force-gfx-mt", "-force-gfx-direct"}, 0, -1, 0}, // direct is asked first
        {{"-force-gles20"}, 3, 8, 1},
        {{"-force-gles30"}, 3, 11, 2},
        {{"-force-gles20", "-force-gles31"}, 3, 11, 3},
        {{"-force-gles31aep", "-force-gles20"}, 3, 11, 4}, // the later test in the chain wins, not the later argument
        {{"-force-gles"}, 3, 11, 4},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SetupArgv((int)argv.size(), argv.data());
        g_ForcedGfxThreadingMode = 3;
        g_ForcedGfxRenderer = -1;
        g_ForcedGLLevel = 0;
        ParseGfxDeviceArgs();
        EXPECT_EQ(c.mode, g_ForcedGfxThreadingMode) << c.args.size();
        EXPECT_EQ(c.renderer, g_ForcedGfxRenderer) << c.args.size();
        EXPECT_EQ(c.level, g_ForcedGLLevel) << c.args.size();
    }
    SetupArgv(0, nullptr);
    // TearDown does not restore the level, so it is put back here.
    g_ForcedGLLevel = 0;
}
