// The GL entry-point table, its state cache, capability detection and GL error reporting, checked
// by the exact GL calls they make on a fake entry-point table.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Runtime/Foundation/Utilities/Argv.h"

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/FakeGL.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "Runtime/GfxDevice/opengles/DebugGLES.h"
#include "Runtime/GfxDevice/opengles/ErrorGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace ApiGLESTestsSupport
{
// Fixture shared by the tests below. gtest builds a new fixture object for each test, so m_Api
// starts out unloaded every time, while the capability record and the fake entry-point table are
// global and have to be set up and put back by hand.
class ApiGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init and DetectGPUFamily write into the one global capability record, so it is copied
        // before a test body can change it.
        m_SavedCaps = GetGraphicsCaps();
        // Installs the default fake driver. A test that needs other strings, versions or missing
        // names changes the fake before it calls Init or Load, because that is when the entry
        // points are looked up and the driver is asked.
        fakegl::Install();
    }
    void TearDown() override
    {
        fakegl::Uninstall();
        // Without this the GPU family and level found by one test would still be set for the next
        // test in the process.
        GetGraphicsCaps() = m_SavedCaps;
    }
    // A table loaded and probed at the level, with its cache made valid.
    void InitApi(GfxDeviceLevelGL level)
    {
        // Init takes the level by reference and may lower it. Here it changes this function's own
        // copy, so a test that checks the resulting level calls Init itself.
        m_Api.Init(level);
        // Despite its name, Invalidate is what makes the cache valid: it forces a known state into
        // GL and records it. That makes many GL calls, so the log is cleared afterwards and a test
        // sees just its own calls.
        m_Api.Invalidate();
        fakegl::ClearCalls();
    }

    // Copy of the global capabilities, held from SetUp to TearDown.
    GraphicsCaps m_SavedCaps;
    ApiGLES m_Api;
};
} // namespace
using namespace ApiGLESTestsSupport;

// Shows the cache in both phases: before Invalidate repeated calls go through to GL, after it a
// repeated call is dropped.
TEST_F(ApiGLESTest, RedundantStateChangesReachGLOnceTheCacheIsValid)
{
    GfxDeviceLevelGL level = kGfxLevelES2;
    // Init alone leaves the cache not valid, which the two equal binds below depend on. InitApi
    // would already have called Invalidate.
    m_Api.Init(level);
    fakegl::ClearCalls();

    // While the cache is not valid every call reaches GL.
    m_Api.BindProgram(5);
    // The same program a second time: nothing may be filtered yet, so two glUseProgram calls are
    // expected.
    m_Api.BindProgram(5);
    EXPECT_EQ(2u, fakegl::Calls("glUseProgram").size());

    m_Api.Invalidate();
    EXPECT_TRUE(m_Api.IsCacheValid());
    fakegl::ClearCalls();
    {
        // Before the first Invalidate the state checks answer without touching GL.
        ApiGLES fresh;
        // Load fills the table without making the cache valid, so this object has no recorded
        // state to compare with GL. The checks must then answer true without asking the driver.
        fresh.Load(kGfxLevelES2);
        fakegl::ClearCalls();
        fakegl::Get().asked.clear();
        EXPECT_TRUE(fresh.GetDebug().ProgramBinding() && fresh.GetDebug().CullMode() && fresh.GetDebug().BufferBindings() &&
                    fresh.GetDebug().FramebufferBindings() && fresh.GetDebug().ActiveTexture());
        EXPECT_TRUE(fakegl::Calls().empty());
    }
    struct Case
    {
        const char* what;
        // Makes the same change twice. The lambdas capture nothing, so they convert to plain
        // function pointers.
        void (*twice)(ApiGLES&);
        const char* expectedCall;
    };
    // The rows run in order on the one m_Api, so each uses a value that is not yet current;
    // otherwise even its first call would be filtered. Program 7, for example, follows the state
    // left by Invalidate. In the texture row the second bind names the same texture, 9, with
    // another dimension.
    const Case cases[] = {
        {"program", [](ApiGLES& a) { a.BindProgram(7); a.BindProgram(7); }, "glUseProgram 7"},
        {"capability", [](ApiGLES& a) { a.Enable(gl::kDepthTest); a.Enable(gl::kDepthTest); }, "glEnable 0x0B71"},
        {"texture, other dimension", [](ApiGLES& a) { a.BindTexture(0, 9, kTexDim2D); a.BindTexture(0, 9, kTexDimCUBE); },
         "glBindTexture 0x0DE1 9"},
        {"array buffer", [](ApiGLES& a) { a.BindArrayBuffer(3); a.BindArrayBuffer(3); }, "glBindBuffer 0x8892 3"},
        {"cull mode", [](ApiGLES& a) { a.SetCullMode(1); a.SetCullMode(1); }, "glCullFace 0x0404"},
    };
    for (const Case& c : cases)
    {
        fakegl::ClearCalls();
        c.twice(m_Api);
        const std::vector<std::string> calls = fakegl::Calls();
        ASSERT_FALSE(calls.empty()) << c.what;
        // The expected call must come first. For the texture row this relies on Invalidate having
        // left unit 0 active, so that no glActiveTexture precedes the bind.
        EXPECT_EQ(c.expectedCall, calls[0]) << c.what;
        // Counts exact copies of the expected call: two would mean that the repeat got through.
        // Different calls after the first one are allowed.
        EXPECT_EQ(1, (int)std::count(calls.begin(), calls.end(), std::string(c.expectedCall))) << c.what;
    }
    // The mask answers, not GL, even when GL was changed behind the cache.
    m_Api.glDisable(GL_DEPTH_TEST);
    // The capability row above enabled the depth test through the cache. The direct call through
    // the table's own pointer bypasses the cache, so the recorded bit is still set.
    EXPECT_TRUE(m_Api.IsEnabled(gl::kDepthTest));
}

// Pins down the calls with which Invalidate brings GL to its default state, since later filtering
// is correct only if GL really has the state the cache records.
TEST_F(ApiGLESTest, InvalidateForcesTheDefaultStateInOrder)
{
    GfxDeviceLevelGL level = kGfxLevelES2;
    m_Api.Init(level);
    fakegl::ClearCalls();
    // The log was cleared after Init, so what follows comes from this call alone.
    m_Api.Invalidate();
    const std::vector<std::string> calls = fakegl::Calls();
    // Takes the first seven calls, the capability switches. Their order is compared as well as
    // their content.
    const std::vector<std::string> head(calls.begin(), calls.begin() + 7);
    const std::vector<std::string> expected = {"glDisable 0x0B71", "glDisable 0x0BE2", "glDisable 0x809E", "glDisable 0x0B90",
                                               "glDisable 0x8037", "glDisable 0x0C11", "glEnable 0x0BD0"};
    EXPECT_EQ(expected, head);
    // Texture units from the last down to 0, which stays active. Without separate read and draw
    // targets both bindings are one, and each is forced in turn.
    EXPECT_EQ("glActiveTexture 0x84C7", fakegl::Calls("glActiveTexture").front());
    // Unit 0 is 0x84C0, so the first value, 0x84C7, is unit 7: eight units are visited, 7 down to
    // 0. Going downwards leaves unit 0 active without an extra call.
    EXPECT_EQ("glActiveTexture 0x84C0", fakegl::Calls("glActiveTexture").back());
    const std::vector<std::string> framebuffers = {"glBindFramebuffer 0x8D40 0", "glBindFramebuffer 0x8D40 0"};
    EXPECT_EQ(framebuffers, fakegl::Calls("glBindFramebuffer"));
    // One call for each vertex attribute, eleven here, so that no attribute array stays enabled
    // from before.
    EXPECT_EQ(11u, fakegl::Calls("glDisableVertexAttribArray").size());
}

// BindMemoryBuffer may bind to another target than the one asked for and returns the target it
// used. The caller has to use that returned target for its following buffer calls.
TEST_F(ApiGLESTest, BufferWorkUsesOneSharedTargetExceptOnMali)
{
    struct Case
    {
        const char* renderer;
        const char* version;
        GfxDeviceLevelGL level;
        GLenum expected;
    };
    // Each row asks for the element array target. At ES 3.0 the copy-write target is used instead,
    // at ES 2.0 the array target, and on Mali the requested target is kept, which goes with the
    // useRequestedBufferTarget capability.
    const Case cases[] = {
        {"FakeGPU", "OpenGL ES 3.0 Fake", kGfxLevelES3, GL_COPY_WRITE_BUFFER},
        {"FakeGPU", "OpenGL ES 2.0 Fake", kGfxLevelES2, GL_ARRAY_BUFFER},
        {"Mali-T860", "OpenGL ES 3.0 Fake", kGfxLevelES3, GL_ELEMENT_ARRAY_BUFFER},
    };
    for (const Case& c : cases)
    {
        // Replaces the fake from SetUp. It has to come before Init, which reads the renderer and
        // version strings to choose the workarounds.
        fakegl::Install(c.renderer, "FakeVendor", c.version);
        fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
        fakegl::Get().integers[GL_MINOR_VERSION] = 0;
        ApiGLES api;
        GfxDeviceLevelGL level = c.level;
        api.Init(level);
        // Makes the cache valid with no buffer bound, so that binding buffer 4 is a real change
        // and reaches GL.
        api.Invalidate();
        fakegl::ClearCalls();
        EXPECT_EQ(c.expected, api.BindMemoryBuffer(4, gl::kElementArrayBuffer)) << c.renderer << " " << c.version;
        char call[64];
        // Builds the call in the text form of the fake's log, four hexadecimal digits and then the
        // buffer name. GL_ARRAY_BUFFER, for example, gives "glBindBuffer 0x8892 4".
        snprintf(call, sizeof(call), "glBindBuffer 0x%04X 4", c.expected);
        EXPECT_EQ(std::vector<std::string>{call}, fakegl::Calls()) << c.renderer;
    }
}

// Clear sets the clear values that belong to the bits in its mask, and no others, before the one
// glClear.
TEST_F(ApiGLESTest, ClearSetsOnlyTheValuesOfItsMaskAndRestoresTheColourMask)
{
    InitApi(kGfxLevelES2);
    m_Api.Clear(0, ColorRGBAf(1, 0, 0, 1), true, 1.0f, 0);
    EXPECT_TRUE(fakegl::Calls().empty()) << "mask 0 makes no GL call, even alpha-only";

    // Alpha-only clear. glClear obeys the colour mask, so the mask is narrowed to alpha first and
    // opened again afterwards; left narrowed, later draws would write no colour.
    m_Api.Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0, 0, 0, 1), true, 1.0f, 0);
    const std::vector<std::string> expected = {"glColorMask 0 0 0 1", "glClearColor 0 0 0 1", "glClear 0x4000",
                                               "glColorMask 1 1 1 1"};
    EXPECT_EQ(expected, fakegl::Calls());
    fakegl::ClearCalls();
    // Depth and stencil together are 0x0100 | 0x0400 = 0x0500, cleared by one call. Without the
    // colour bit, neither the colour mask nor the clear colour is touched.
    m_Api.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, ColorRGBAf(0, 0, 0, 0), false, 0.5f, 3);
    const std::vector<std::string> depthStencil = {"glClearDepthf 0.5", "glClearStencil 3", "glClear 0x0500"};
    EXPECT_EQ(depthStencil, fakegl::Calls());
}

// Checks the order of the name look-ups by position in the fake's list of asked names. The
// positions tell which block of names a level loads and where the extension steps begin.
TEST_F(ApiGLESTest, LoadingAsksForTheLevelsNamesAndFillsExtensionsOnlyIntoEmptyMembers)
{
    // ES 2.0: the 103 names (one asked twice), then only extension names.
    fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 2.0 Fake", "GL_OES_vertex_array_object GL_EXT_multisampled_render_to_texture");
    {
        ApiGLES api;
        // Load is enough here: the look-ups happen in it, and Init would add the capability
        // probing.
        api.Load(kGfxLevelES2);
        const std::vector<std::string>& asked = fakegl::Get().asked;
        // Stops the test before the fixed positions below are read from a list that is too short.
        ASSERT_GE(asked.size(), 104u);
        EXPECT_EQ("glActiveTexture", asked.front());
        EXPECT_EQ("glViewport", asked[102]);
        EXPECT_EQ("glIsEnabled", asked[103]);
        // glIsEnabled is asked once among the first 103 names and once more at position 103, which
        // gives 104 look-ups in all.
        EXPECT_EQ(2, (int)std::count(asked.begin(), asked.begin() + 104, std::string("glIsEnabled")));
        // glGenQueries opens the ES 3.0 block, so its absence shows that the block was skipped at
        // ES 2.0.
        EXPECT_EQ(asked.end(), std::find(asked.begin(), asked.end(), std::string("glGenQueries")));
        // The extension fills the vertex-array entry points but never glIsVertexArray.
        EXPECT_EQ(fakegl::Lookup("glBindVertexArrayOES"), reinterpret_cast<void*>(api.glBindVertexArray));
        // The member stays null even though the extension is present, so code must not assume that
        // all vertex-array members are filled together.
        EXPECT_EQ(nullptr, api.glIsVertexArray);
    }
    // ES 3.0: the multisampled renderbuffer entry point is the extension's, even over the core one.
    fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 3.0 Fake");
    // At ES 3.0 the extensions are read one by one by index instead of from one string, so the
    // fake needs them in this list.
    fakegl::Get().indexedExtensions = {"GL_EXT_multisampled_render_to_texture"};
    {
        ApiGLES api;
        api.Load(kGfxLevelES3);
        const std::vector<std::string>& asked = fakegl::Get().asked;
        // The ES 2.0 names take positions 0 to 103 and the ES 3.0 names 104 to 154, which makes
        // 155 look-ups before any extension name.
        ASSERT_GE(asked.size(), 155u);
        EXPECT_EQ("glGenQueries", asked[104]);
        EXPECT_EQ("glDeleteSync", asked[154]);
        EXPECT_EQ(fakegl::Lookup("glRenderbufferStorageMultisampleEXT"),
                  reinterpret_cast<void*>(api.glRenderbufferStorageMultisample));
        // The vertex-array entry points are core at ES 3.0, so the name without a suffix is used.
        EXPECT_EQ(fakegl::Lookup("glBindVertexArray"), reinterpret_cast<void*>(api.glBindVertexArray));
    }
}

// A null entry point must not crash the wrappers: each call below goes through a member that the
// look-up left null.
TEST_F(ApiGLESTest, MissingEntryPointsAreSkippedNotCalled)
{
    // Must be set before InitApi, since the pointers are fetched once, while the table is loaded.
    fakegl::Get().missing = {"glUseProgram", "glEnable", "glClear", "glGetString", "glGetError"};
    InitApi(kGfxLevelES2);
    m_Api.BindProgram(3);
    m_Api.Enable(gl::kBlend);
    m_Api.Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(1, 0, 0, 1), false, 1.0f, 0);
    // With no glGetError there is nothing to ask, so the check has to return instead of looping or
    // calling null.
    CheckErrorGLES(&m_Api, "X", __FILE__, __LINE__);
    // The cache records the capability as enabled even though no glEnable could be made.
    EXPECT_TRUE(m_Api.IsEnabled(gl::kBlend));
    EXPECT_TRUE(fakegl::Calls("glUseProgram").empty());
    // Without glGetString the driver string reads as empty, not as null.
    EXPECT_EQ("", m_Api.GetDriverString(gl::kDriverRenderer));
}

// At ES 2.0 all extensions come in one space-separated string, so a plain substring search would
// accept a name that is just the beginning of a longer one.
TEST_F(ApiGLESTest, ExtensionQueryAtES2MatchesWholeNamesOnly)
{
    struct Case
    {
        const char* extensions;
        const char* name;
        bool expected;
    };
    // In the first row the name occurs first inside GL_EXT_foo_bar, so the search has to go on to
    // the whole word after it. In the second row that partial hit is the only one and must not
    // count. The third row has the name before a trailing space.
    const Case cases[] = {
        {"GL_EXT_foo_bar GL_EXT_foo", "GL_EXT_foo", true},
        {"GL_EXT_foo_bar GL_OES_x", "GL_EXT_foo", false},
        {"GL_OES_x GL_EXT_foo ", "GL_EXT_foo", true},
        {"", "GL_EXT_foo", false},
    };
    for (const Case& c : cases)
    {
        fakegl::Get().strings[GL_EXTENSIONS] = c.extensions;
        ApiGLES api;
        api.Load(kGfxLevelES2);
        EXPECT_EQ(c.expected, api.QueryExtension(c.name)) << "\"" << c.extensions << "\"";
        // The switch takes effect on a table that is already loaded: every later query answers
        // false, whatever the string holds.
        api.SetNoExtensions(true);
        EXPECT_FALSE(api.QueryExtension(c.name));
    }
    // Removes the entry altogether, which differs from the empty string in the last row: the
    // driver now has no string to return.
    fakegl::Get().strings.erase(GL_EXTENSIONS);
    ApiGLES api;
    api.Load(kGfxLevelES2);
    EXPECT_FALSE(api.QueryExtension("GL_EXT_foo")) << "no extension string at all";
}

// Feeds renderer and vendor strings straight to the detection, with no table loaded, and checks
// both the family flags and the workaround flags that follow from them.
TEST_F(ApiGLESTest, GPUFamilyStringsGiveTheirWorkarounds)
{
    struct Case
    {
        const char* renderer;
        const char* vendor;
        GfxDeviceLevelGL level;
        // The expected flags, in the column order of the rows below. More than one family can be
        // set: the Tegra row expects both tegra and nvidia.
        bool powerVR, mali, adreno, tegra, intel, nvidia, amd, vivante, legacy, tiled;
    };
    // Some rows differ in one input to show what decides. Mali-400 is legacy at ES 2.0 but not at
    // ES 3.0; Adreno 220 is legacy and Adreno 530 is not; the two Vivante rows share a vendor, yet
    // just the one with Vivante in its renderer string is legacy.
    const Case cases[] = {
        {"Mali-400 MP", "ARM", kGfxLevelES2, false, true, false, false, false, false, false, false, true, true},
        {"Mali-400 MP", "ARM", kGfxLevelES3, false, true, false, false, false, false, false, false, false, true},
        {"Mali-T860", "ARM", kGfxLevelES2, false, true, false, false, false, false, false, false, false, true},
        {"PowerVR SGX 544", "Imagination", kGfxLevelES2, true, false, false, false, false, false, false, false, true, true},
        {"Adreno (TM) 220", "Qualcomm", kGfxLevelES2, false, false, true, false, false, false, false, false, true, true},
        {"Adreno (TM) 530", "Qualcomm", kGfxLevelES2, false, false, true, false, false, false, false, false, false, true},
        {"NVIDIA Tegra 3", "NVIDIA", kGfxLevelES2, false, false, false, true, false, true, false, false, true, false},
        {"Intel(R) HD Graphics", "Intel", kGfxLevelES3, false, false, false, false, true, false, false, false, false, false},
        {"ATI Radeon HD 4850", "ATI", kGfxLevelES2, false, false, false, false, false, false, true, false, false, false},
        {"GC1000 core", "Vivante Corporation", kGfxLevelES2, false, false, false, false, false, false, false, true, false, true},
        {"Vivante GC1000", "Vivante Corporation", kGfxLevelES2, false, false, false, false, false, false, false, true, true, true},
        {"VideoCore IV HW", "Broadcom", kGfxLevelES2, false, false, false, false, false, false, false, false, true, false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", kGfxLevelES2, false, false, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        // The same global record is used for every row without a reset, so the detection has to
        // write false as well as true. A Mali flag left over from the first rows would fail the
        // PowerVR row.
        GraphicsCaps& caps = GetGraphicsCaps();
        gles::DetectGPUFamily(c.renderer, c.vendor, c.level, &caps);
        const GraphicsCapsGLES& g = caps.gles;
        const std::string what = std::string(c.renderer) + " / " + c.vendor;
        EXPECT_EQ(c.powerVR, g.isPowerVR) << what;
        EXPECT_EQ(c.mali, g.isMali) << what;
        EXPECT_EQ(c.adreno, g.isAdreno) << what;
        EXPECT_EQ(c.tegra, g.isTegra) << what;
        EXPECT_EQ(c.intel, g.isIntel) << what;
        EXPECT_EQ(c.nvidia, g.isNvidia) << what;
        EXPECT_EQ(c.amd, g.isAMD) << what;
        EXPECT_EQ(c.vivante, g.isVivante) << what;
        EXPECT_EQ(c.legacy, g.isLegacyES2GPU) << what;
        EXPECT_EQ(c.tiled, caps.isTiledGPU) << what;
        // From here on the workaround flags are compared with the family columns, since each
        // follows directly from one family or, for the shared PowerVR and Mali flag, from either
        // of two.
        EXPECT_EQ(c.mali, g.useRequestedBufferTarget) << what;
        EXPECT_EQ(c.adreno, g.hasAdrenoWorkarounds) << what;
        EXPECT_EQ(c.powerVR || c.mali, g.hasPowerVROrMaliWorkarounds) << what;
        EXPECT_EQ(c.vivante, g.useDXTWithoutStorage) << what;
    }
}

// The version comes from two sources: the integers decide the level, while the string gives
// versionFromString and the driver text.
TEST_F(ApiGLESTest, CapabilitiesReadTheVersionStringAndLowerTheLevel)
{
    struct Case
    {
        const char* version;
        int major, minor;
        GfxDeviceLevelGL requested, expected;
        int fromString;
        const char* driver;
    };
    // The 1.9 in the first row belongs to the driver text and must not be read as the version. The
    // second row asks for ES 3.1 with AEP on a 3.0 driver and gets ES 3.0. In the third, a 3.2
    // driver does not raise a request for ES 3.1. The last string lacks the "OpenGL ES" beginning,
    // so it gives 0 and "n/a", while major version 2 still lowers the level.
    const Case cases[] = {
        {"OpenGL ES 2.0 build 1.9", 2, 0, kGfxLevelES2, kGfxLevelES2, 2, "build 1.9"},
        {"OpenGL ES 3.0 Mesa 22.3.6", 3, 0, kGfxLevelES31AEP, kGfxLevelES3, 3, "Mesa 22.3.6"},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, 2, kGfxLevelES31, kGfxLevelES31, 3, "Mesa 22.3.6"},
        {"2.1 something", 2, 0, kGfxLevelES3, kGfxLevelES2, 0, "n/a"},
    };
    for (const Case& c : cases)
    {
        fakegl::Install("FakeGPU", "FakeVendor", c.version);
        fakegl::Get().integers[GL_MAJOR_VERSION] = c.major;
        fakegl::Get().integers[GL_MINOR_VERSION] = c.minor;
        ApiGLES api;
        GfxDeviceLevelGL level = c.requested;
        // Has to exist before Init, which prints the version line that is looked for below.
        gfxtest::ConsoleCapture console;
        api.Init(level);
        // Init writes the level it settled on back into its argument, and the same value must be
        // stored in the capabilities.
        EXPECT_EQ(c.expected, level) << c.version;
        EXPECT_EQ((int)c.expected, GetGraphicsCaps().gles.deviceLevel) << c.version;
        EXPECT_EQ(c.fromString, GetGraphicsCaps().gles.versionFromString) << c.version;
        EXPECT_STREQ(c.driver, GetGraphicsCaps().driverString.c_str()) << c.version;
        const std::string version = c.version;
        // The full version string begins with "OpenGL" in every case: "2.1 something" becomes
        // "OpenGL 2.1 something", and a string that already begins so is kept as it is.
        const std::string expectedFull = version.compare(0, 6, "OpenGL") == 0 ? version : "OpenGL " + version;
        EXPECT_STREQ(expectedFull.c_str(), GetGraphicsCaps().fullVersionString.c_str());
        const std::vector<std::string>& lines = gfxtest::ConsoleCapture::Lines();
        // The log line carries the driver's own string, without the added word.
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Version:  " + version + "\n"));
    }
}

// A driver may return null for its strings, for instance when no context is current. Start-up must
// treat that as empty text, since building a string from a null pointer is undefined.
TEST_F(ApiGLESTest, NullDriverStringsReadAsEmptySoStartUpSurvives)
{
    // Removes every string at once: renderer, vendor, version and extensions.
    fakegl::Get().strings.clear();
    gfxtest::ConsoleCapture console;
    GfxDeviceLevelGL level = kGfxLevelES2;
    m_Api.Init(level);
    EXPECT_STREQ("", GetGraphicsCaps().rendererString.c_str());
    // With no version text there is no number to read, so the value is 0.
    EXPECT_EQ(0, GetGraphicsCaps().gles.versionFromString);
    const std::vector<std::string>& lines = gfxtest::ConsoleCapture::Lines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Renderer: \n"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "glGetString(GL_EXTENSIONS) - failure"));
}

// glGetError returns one queued error at a time, so the check loops until the queue is empty. The
// limit keeps it from looping forever on a driver that goes on reporting errors.
TEST_F(ApiGLESTest, ErrorCheckDrainsAtMostElevenErrors)
{
    InitApi(kGfxLevelES2);
    {
        gfxtest::ConsoleCapture console;
        CheckErrorGLES(&m_Api, "PREFIX", __FILE__, __LINE__);
        // With an empty queue the first query already ends the loop, and nothing is printed.
        EXPECT_EQ(1u, fakegl::Calls("glGetError").size());
        EXPECT_TRUE(gfxtest::ConsoleCapture::Lines().empty());
    }
    // Twelve errors, one more than a single check takes. 0x0506 at index 6 is the last code with a
    // text of its own here; 0x0507 at index 7 is reported as unknown.
    fakegl::Get().errors = {0x0500, 0x0501, 0x0502, 0x0503, 0x0504, 0x0505, 0x0506, 0x0507, 0x0500, 0x0500, 0x0500, 0x0501};
    gfxtest::ConsoleCapture console;
    CheckErrorGLES(&m_Api, "PREFIX", __FILE__, __LINE__);
    const std::vector<std::string>& lines = gfxtest::ConsoleCapture::Lines();
    // Keeps just the lines that carry the prefix, so that the closing "stop reporting" message is
    // not counted among the errors.
    std::vector<std::string> logged;
    for (const std::string& l : lines)
        if (l.find("PREFIX: ") != std::string::npos)
            logged.push_back(l);
    ASSERT_EQ(11u, logged.size());
    EXPECT_NE(std::string::npos, logged[0].find("PREFIX: GL_INVALID_ENUM: enum argument out of range"));
    EXPECT_NE(std::string::npos, logged[6].find("PREFIX: GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete"));
    EXPECT_NE(std::string::npos, logged[7].find("PREFIX: Unknown error"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "GLES: error count exceeds 10, stop reporting errors\n"));
    EXPECT_EQ(1u, fakegl::Get().errors.size()) << "the twelfth error stays queued";

    // Starts a new capture with an empty list. The error left in the queue is the twelfth, 0x0501,
    // and the next check reports it as GL_INVALID_VALUE.
    gfxtest::ConsoleCapture bare;
    CheckErrorGLES(&m_Api, nullptr, __FILE__, __LINE__);
    ASSERT_FALSE(gfxtest::ConsoleCapture::Lines().empty());
    EXPECT_NE(std::string::npos, gfxtest::ConsoleCapture::Lines()[0].find("GL_INVALID_VALUE: Numeric argument out of range"));
    // With a null prefix the separator ": " is left out too, so the message begins with the error
    // name itself.
    EXPECT_EQ(std::string::npos, gfxtest::ConsoleCapture::Lines()[0].find(": GL_INVALID_VALUE"));
}

// Each row loads a table with certain extensions and looks at one member: which name filled it,
// and which name was not even looked up because the member was already filled or the step does not
// apply.
TEST_F(ApiGLESTest, ExtensionStepsFillOnlyEmptyMembersInTheirOrderAndLevel)
{
    struct Case
    {
        const char* what;
        GfxDeviceLevelGL level;
        const char* extensions;
        // Reads the member under test as a plain address.
        void* (*member)(const ApiGLES&);
        const char* expectedName; // null: the member stays null
        const char* neverAsked;   // a name that must not be looked up, or null
    };
// The members have different function pointer types. Casting each to void* lets one table of cases
// hold them all.
#define OSTRA_MEMBER(m) [](const ApiGLES& a) { return reinterpret_cast<void*>(a.m); }
    // The order of names in the extension string does not decide the winner: GL_NV_draw_buffers is
    // listed first in the first row, and the EXT entry point is still taken. The order of the
    // steps in the loader decides.
    const Case cases[] = {
        {"EXT draw buffers win over NV", kGfxLevelES2, "GL_NV_draw_buffers GL_EXT_draw_buffers", OSTRA_MEMBER(glDrawBuffers),
         "glDrawBuffersEXT", "glDrawBuffersNV"},
        {"NV draw buffers alone", kGfxLevelES2, "GL_NV_draw_buffers", OSTRA_MEMBER(glDrawBuffers), "glDrawBuffersNV", nullptr},
        {"the ES 2.0 steps are skipped at ES 3.0", kGfxLevelES3, "GL_EXT_draw_buffers", OSTRA_MEMBER(glDrawBuffers), nullptr,
         "glDrawBuffersEXT"},
        {"KHR debug at ES levels takes the KHR names", kGfxLevelES2, "GL_KHR_debug", OSTRA_MEMBER(glDebugMessageControl),
         "glDebugMessageControlKHR", nullptr},
        {"ARB debug output fills what KHR left", kGfxLevelES2, "GL_ARB_debug_output", OSTRA_MEMBER(glDebugMessageCallback),
         "glDebugMessageCallbackARB", nullptr},
        {"OES copy image wins over EXT", kGfxLevelES3, "GL_EXT_copy_image GL_OES_copy_image", OSTRA_MEMBER(glCopyImageSubData),
         "glCopyImageSubDataOES", "glCopyImageSubDataEXT"},
        {"desktop levels stop before the ES-only steps", kGfxLevelCore45, "GL_OES_copy_image", OSTRA_MEMBER(glCopyImageSubData),
         nullptr, "glCopyImageSubDataOES"},
        {"OES map buffer at ES 2.0", kGfxLevelES2, "GL_OES_mapbuffer", OSTRA_MEMBER(glMapBuffer), "glMapBufferOES", nullptr},
        {"no map buffer at ES 3.0 without the extension", kGfxLevelES3, "", OSTRA_MEMBER(glMapBuffer), nullptr, "glMapBufferOES"},
        {"disjoint timer queries fill the query members", kGfxLevelES2, "GL_EXT_disjoint_timer_query",
         OSTRA_MEMBER(glGetQueryObjectui64v), "glGetQueryObjectui64vEXT", nullptr},
        {"IMG multisampling", kGfxLevelES2, "GL_IMG_multisampled_render_to_texture",
         OSTRA_MEMBER(glFramebufferTexture2DMultisample), "glFramebufferTexture2DMultisampleIMG", nullptr},
        {"EXT multisampling fills first; IMG is not asked for a filled member", kGfxLevelES2,
         "GL_EXT_multisampled_render_to_texture GL_IMG_multisampled_render_to_texture",
         OSTRA_MEMBER(glFramebufferTexture2DMultisample), "glFramebufferTexture2DMultisampleEXT",
         "glFramebufferTexture2DMultisampleIMG"},
        {"OES 3D textures at ES 2.0", kGfxLevelES2, "GL_OES_texture_3D", OSTRA_MEMBER(glTexImage3D), "glTexImage3DOES", nullptr},
        {"OES tessellation", kGfxLevelES31, "GL_OES_tessellation_shader GL_EXT_tessellation_shader", OSTRA_MEMBER(glPatchParameterfv),
         "glPatchParameterfvOES", "glPatchParameterfvEXT"},
        {"sparse textures", kGfxLevelES3, "GL_EXT_sparse_texture", OSTRA_MEMBER(glTexPageCommitment), "glTexPageCommitmentEXT",
         nullptr},
    };
#undef OSTRA_MEMBER
    for (const Case& c : cases)
    {
        // The version string is the same for every row. The steps that run depend on the level
        // passed to Load, not on this string.
        fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 2.0 Fake", c.extensions);
        // Gives an address to extension names for which the fake has no function of its own, so
        // that a successful look-up can be told from a skipped one.
        fakegl::Get().stubExtensions = true;
        // The same extensions are supplied in both forms: as one string for ES 2.0 and, split at
        // the spaces, as the indexed list for the higher levels.
        std::istringstream words(c.extensions);
        for (std::string w; words >> w;)
            fakegl::Get().indexedExtensions.push_back(w);
        ApiGLES api;
        api.Load(c.level);
        // The fake's own function where it has one, else the stub of the name.
        void* expected = c.expectedName ? fakegl::Lookup(c.expectedName) : nullptr;
        // Both sides have to agree on the stub: one made for the same name gives the address that
        // the loader received.
        if (c.expectedName && !expected)
            expected = fakegl::Stub(c.expectedName);
        EXPECT_EQ(expected, c.member(api)) << c.what;
        const std::vector<std::string>& asked = fakegl::Get().asked;
        if (c.neverAsked)
        {
            // A null member alone would not show that the step was skipped, since a failed look-up
            // gives null too. The list of asked names does.
            EXPECT_EQ(asked.end(), std::find(asked.begin(), asked.end(), std::string(c.neverAsked))) << c.what;
        }
    }

    // With the "no-extensions" option no extension is reported, so no extension name is asked.
    const char* argv[] = {"player", "-no-extensions"};
    // The argument list is global to the process, so it is emptied again at the end; otherwise
    // later tests would run without extensions.
    SetupArgv(2, argv);
    fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 2.0 Fake", "GL_EXT_draw_buffers GL_KHR_debug");
    fakegl::Get().stubExtensions = true;
    {
        ApiGLES api;
        api.Load(kGfxLevelES2);
        EXPECT_EQ(nullptr, reinterpret_cast<void*>(api.glDrawBuffers));
        // The same 104 look-ups as for a plain ES 2.0 load, although the driver offers two
        // extensions.
        EXPECT_EQ(104u, fakegl::Get().asked.size()) << "only the ES 2.0 names";
    }
    SetupArgv(0, nullptr);
}

// The cache keeps a record per attribute, and enabling, buffer binding and pointer are filtered
// separately, so a partial change sends just the part that differs.
TEST_F(ApiGLESTest, VertexAttributesAndPatchVerticesAreCached)
{
    // The driver has to report 3.0 before Init runs, or Init would lower the level.
    fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
    fakegl::Get().integers[GL_MINOR_VERSION] = 0;
    InitApi(kGfxLevelES3);
    // With a buffer bound, GL reads the pointer argument as a byte offset into that buffer, here
    // 16.
    const void* offset = reinterpret_cast<const void*>(uintptr_t(16));
    m_Api.EnableVertexArrayAttrib(2, 5, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, offset);
    // An exact repeat, which must add nothing to the three calls of the first.
    m_Api.EnableVertexArrayAttrib(2, 5, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, offset);
    std::vector<std::string> expected = {"glEnableVertexAttribArray 2", "glBindBuffer 0x8892 5",
                                         "glVertexAttribPointer 2 3 0x1406 0 24 16"};
    EXPECT_EQ(expected, fakegl::Calls());

    // Another stride sets the pointer again but does not enable again; the buffer stays bound.
    fakegl::ClearCalls();
    m_Api.EnableVertexArrayAttrib(2, 5, gl::kVertexArrayAttribNormalized, 4, kVertexFormatUNorm8, 28, offset);
    // The integer kind goes through glVertexAttribIPointer, which hands whole numbers to the
    // shader without conversion to float and so takes no normalized argument.
    m_Api.EnableVertexArrayAttrib(3, 6, gl::kVertexArrayAttribInteger, 1, kVertexFormatUInt32, 4, nullptr);
    expected = {"glVertexAttribPointer 2 4 0x1401 1 28 16", "glEnableVertexAttribArray 3", "glBindBuffer 0x8892 6",
                "glVertexAttribIPointer 3 1 0x1405 4 0"};
    EXPECT_EQ(expected, fakegl::Calls());
    // One bit per enabled attribute: attributes 2 and 3 give 4 | 8 = 12.
    EXPECT_EQ((1u << 2) | (1u << 3), m_Api.GetEnabledAttribMask());

    fakegl::ClearCalls();
    m_Api.DisableVertexArrayAttrib(3);
    // The attribute is already off, so the second call is dropped.
    m_Api.DisableVertexArrayAttrib(3);
    EXPECT_EQ(std::vector<std::string>{"glDisableVertexAttribArray 3"}, fakegl::Calls());

    // Invalidate forgets the records: the same set-up reaches GL again.
    m_Api.Invalidate();
    fakegl::ClearCalls();
    m_Api.EnableVertexArrayAttrib(2, 5, gl::kVertexArrayAttribNormalized, 4, kVertexFormatUNorm8, 28, offset);
    // The full set of enable, buffer bind and pointer, though the arguments equal those of the
    // last set-up of attribute 2.
    EXPECT_EQ(3u, fakegl::Calls().size());

    fakegl::ClearCalls();
    m_Api.SetPatchVertices(3);
    m_Api.SetPatchVertices(3);
    EXPECT_TRUE(fakegl::Calls().empty()) << "no tessellation entry point at ES 3.0";
    // Puts the entry point in by hand, which gives the table tessellation support without loading
    // it again at a higher level.
    m_Api.glPatchParameteri = reinterpret_cast<decltype(m_Api.glPatchParameteri)>(fakegl::Lookup("glPatchParameteri"));
    // Forgets any patch size remembered from the two calls above, so that the next call with 3
    // counts as a change.
    m_Api.Invalidate();
    fakegl::ClearCalls();
    m_Api.SetPatchVertices(3);
    m_Api.SetPatchVertices(3);
    EXPECT_EQ(std::vector<std::string>{"glPatchParameteri 0x8E72 3"}, fakegl::Calls());
}

// DrawElements chooses among the plain, base-vertex and instanced entry points from its arguments
// and from what the driver supports.
TEST_F(ApiGLESTest, DrawsPickTheirEntryPointAndDropAnUnsupportedBaseVertex)
{
    struct Case
    {
        const char* what;
        const char* extensions;
        // An instance count of 1 means an ordinary draw; 3 selects the instanced entry point. A
        // base vertex of 0 needs no special call.
        uint32_t baseVertex, instances;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "", 0, 1, "glDrawElements 0x0004 6 0x1403"},
        {"base vertex without support is dropped", "", 5, 1, "glDrawElements 0x0004 6 0x1403"},
        {"base vertex with the extension", "GL_OES_draw_elements_base_vertex", 5, 1, "glDrawElementsBaseVertex 0x0004 6 0x1403 5"},
        {"instanced", "", 0, 3, "glDrawElementsInstanced 0x0004 6 0x1403 3"},
    };
    for (const Case& c : cases)
    {
        fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 3.0 Fake", c.extensions);
        fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
        std::istringstream words(c.extensions);
        // At ES 3.0 the base-vertex extension is looked for in the indexed list, so the words of
        // the string are copied there.
        for (std::string w; words >> w;)
            fakegl::Get().indexedExtensions.push_back(w);
        ApiGLES api;
        GfxDeviceLevelGL level = kGfxLevelES3;
        gfxtest::ConsoleCapture console;
        api.Init(level);
        api.Invalidate();
        fakegl::ClearCalls();
        // Null is offset 0 into the bound index buffer. The fake logs the call and reads no
        // indices.
        api.DrawElements(kPrimitiveTriangles, nullptr, 6, c.baseVertex, c.instances);
        EXPECT_EQ(std::vector<std::string>{c.expected}, fakegl::Calls()) << c.what;
    }
    fakegl::ClearCalls();
    gfxtest::ConsoleCapture console;
    ApiGLES api;
    GfxDeviceLevelGL level = kGfxLevelES3;
    api.Init(level);
    fakegl::ClearCalls();
    // The draw must lie between the begin and end calls, as GL captures vertices just while
    // transform feedback is active. The table comes from Init alone, without Invalidate.
    api.DrawCapture(kPrimitivePoints, 4);
    const std::vector<std::string> capture = {"glBeginTransformFeedback 0x0000", "glDrawArrays 0x0000 0 4", "glEndTransformFeedback"};
    EXPECT_EQ(capture, fakegl::Calls());
}

// The number of indexed binding points to reset comes from the driver's limits, cut to what the
// cache can hold, and depends on the level.
TEST_F(ApiGLESTest, InvalidateResetsTheIndexedAndOptionalBindingsOfTheLevel)
{
    fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 3.1 Fake");
    fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
    fakegl::Get().integers[GL_MINOR_VERSION] = 1;
    // Set above the cache's 24 entries on purpose, to show the clamp. The atomic and uniform
    // limits below, 2 and 12, fit and are used as they are.
    fakegl::Get().integers[GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = 30;
    fakegl::Get().integers[GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS] = 2;
    fakegl::Get().integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 12;
    InitApi(kGfxLevelES31);
    // InitApi has cleared the log of its own Invalidate, so the counts below come from this second
    // one.
    m_Api.Invalidate();
    int ssbo = 0, atomic = 0, ubo = 0, tf = 0;
    for (const std::string& call : fakegl::Calls("glBindBufferBase"))
    {
        // The first 23 characters are the function name, a space and the target, so calls are
        // counted per target whatever their index. Each comparison adds 0 or 1.
        ssbo += call.compare(0, 23, "glBindBufferBase 0x90D2") == 0;
        atomic += call.compare(0, 23, "glBindBufferBase 0x92C0") == 0;
        ubo += call.compare(0, 23, "glBindBufferBase 0x8A11") == 0;
        tf += call.compare(0, 23, "glBindBufferBase 0x8C8E") == 0;
    }
    EXPECT_EQ(24, ssbo) << "clamped to the cache's capacity";
    EXPECT_EQ(2, atomic);
    EXPECT_EQ(12, ubo);
    EXPECT_EQ(1, tf);
    // The log is filtered by the beginning of the call. The space at the end keeps
    // glBindBufferBase calls out of this list.
    const std::vector<std::string> buffers = fakegl::Calls("glBindBuffer ");
    for (const char* target : {"glBindBuffer 0x8F3F 0", "glBindBuffer 0x90EE 0", "glBindBuffer 0x8F36 0", "glBindBuffer 0x8F37 0"})
        EXPECT_NE(buffers.end(), std::find(buffers.begin(), buffers.end(), std::string(target))) << target;
    EXPECT_EQ(buffers.end(), std::find(buffers.begin(), buffers.end(), std::string("glBindBuffer 0x9192 0")))
        << "no query buffers at ES 3.1";
    // ES 3.1 needs vertex arrays: the default one (0 without a context record) is bound.
    EXPECT_EQ(std::vector<std::string>{"glBindVertexArray 0"}, fakegl::Calls("glBindVertexArray"));
}

// GL drops the bindings of a deleted buffer in the current context. If the cache kept the old
// name, a new buffer given the same name would seem to be bound already, and its first bind would
// be lost.
TEST_F(ApiGLESTest, DeletingABufferClearsEveryCachedBindingOfItsName)
{
    InitApi(kGfxLevelES31);
    const uint32_t name = 7;
    // Puts the one buffer on every kind of binding point the cache tracks here, plain targets
    // first and then indexed ones.
    m_Api.BindArrayBuffer(name);
    m_Api.BindElementArrayBuffer(name);
    m_Api.BindReadBuffer(name);
    m_Api.BindDrawIndirectBuffer(name);
    m_Api.BindDispatchIndirectBuffer(name);
    m_Api.BindUniformBuffer(3, name);
    m_Api.BindTransformFeedbackBuffer(1, name);
    m_Api.BindShaderStorageBuffer(2, name);
    m_Api.BindAtomicCounterBuffer(4, name);
    m_Api.BindShaderStorageBuffer(5, name + 1); // another buffer keeps its binding

    // A separate variable, so that name stays 7 for the checks and binds below.
    uint32_t deleted = name;
    gles::DeleteBuffer(m_Api, deleted);
    for (gl::BufferTarget t : {gl::kArrayBuffer, gl::kElementArrayBuffer, gl::kCopyReadBuffer, gl::kDrawIndirectBuffer,
                               gl::kDispatchIndirectBuffer})
        EXPECT_EQ(0u, m_Api.GetCachedBuffer(t)) << t;
    EXPECT_EQ(0u, m_Api.GetCachedUniformBuffer(3));
    EXPECT_EQ(0u, m_Api.GetCachedTransformFeedbackBuffer(1));
    EXPECT_EQ(0u, m_Api.GetCachedShaderStorageBuffer(2));
    EXPECT_EQ(0u, m_Api.GetCachedAtomicCounterBuffer(4));
    // Buffer 8 sits on the same kind of binding point at index 5 and must survive: entries are
    // cleared by buffer name, not by target.
    EXPECT_EQ(name + 1, m_Api.GetCachedShaderStorageBuffer(5));

    // GL hands the name out again: binding the new buffer must reach GL at every point.
    fakegl::ClearCalls();
    m_Api.BindDrawIndirectBuffer(name);
    m_Api.BindDispatchIndirectBuffer(name);
    m_Api.BindTransformFeedbackBuffer(1, name);
    m_Api.BindShaderStorageBuffer(2, name);
    m_Api.BindAtomicCounterBuffer(4, name);
    const std::vector<std::string> expected = {"glBindBuffer 0x8F3F 7", "glBindBuffer 0x90EE 7", "glBindBufferBase 0x8C8E 1 7",
                                               "glBindBufferBase 0x90D2 2 7", "glBindBufferBase 0x92C0 4 7"};
    // Without a space at the end the filter matches both glBindBuffer and glBindBufferBase, so one
    // list shows all five binds in order.
    EXPECT_EQ(expected, fakegl::Calls("glBindBuffer"));
}

// GL resets the attributes that read a deleted buffer to buffer 0: a new buffer of the same name set
// with the same layout must reach GL again (else the draw reads client memory at the offset), and
// the vertex input stamp moves; an attribute of another buffer keeps its record.
TEST_F(ApiGLESTest, DeletingABufferForgetsTheVertexAttributesThatReadIt)
{
    InitApi(kGfxLevelES3);
    const void* offset = reinterpret_cast<const void*>(uintptr_t(12));
    // Attributes 0 and 2 share buffer 7 with a stride of 24 bytes: three floats at offset 0, then
    // three at offset 12. Attribute 1 reads buffer 8 and is the one that must keep its record.
    m_Api.EnableVertexArrayAttrib(0, 7, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, nullptr);
    m_Api.EnableVertexArrayAttrib(2, 7, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, offset);
    m_Api.EnableVertexArrayAttrib(1, 8, gl::kVertexArrayAttribNormalized, 4, kVertexFormatUNorm8, 4, nullptr);
    const uint32_t stamp = m_Api.GetVertexInputStamp();
    uint32_t deleted = 7;
    gles::DeleteBuffer(m_Api, deleted);
    // The stamp changes as soon as the buffer is deleted, before any attribute is set again, so
    // anyone comparing stamps sees that the vertex input is out of date.
    EXPECT_NE(stamp, m_Api.GetVertexInputStamp());

    fakegl::ClearCalls();
    // Repeats the three set-ups with the same arguments. Those of attributes 0 and 2 must reach GL
    // again, while that of attribute 1 is still filtered.
    m_Api.EnableVertexArrayAttrib(0, 7, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, nullptr);
    m_Api.EnableVertexArrayAttrib(2, 7, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, offset);
    m_Api.EnableVertexArrayAttrib(1, 8, gl::kVertexArrayAttribNormalized, 4, kVertexFormatUNorm8, 4, nullptr);
    const std::vector<std::string> expected = {"glVertexAttribPointer 0 3 0x1406 0 24 0", "glVertexAttribPointer 2 3 0x1406 0 24 12"};
    EXPECT_EQ(expected, fakegl::Calls("glVertexAttribPointer"));

    // Nothing changed since: the stamp stays.
    const uint32_t settled = m_Api.GetVertexInputStamp();
    m_Api.EnableVertexArrayAttrib(0, 7, gl::kVertexArrayAttribFloat, 3, kVertexFormatFloat32, 24, nullptr);
    // Attribute 5 was not enabled in this test, so disabling it changes nothing and must not move
    // the stamp.
    m_Api.DisableVertexArrayAttrib(5);
    EXPECT_EQ(settled, m_Api.GetVertexInputStamp());
}
