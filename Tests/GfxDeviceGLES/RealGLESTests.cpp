// The OpenGL ES device and the EGL probe on Mesa: headless through EGL's surfaceless platform, and
// in an X11 window under an Xvfb the test starts. Pixels are read back from the default framebuffer.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <vector>

#include "Support/EmulatedRun.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Platform/SDLGLES/SDL_gles.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ConfigEGL.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DebugGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace RealGLESTestsSupport
{
// Each test drives a real GLES device from creation through drawing to read-back, and checks the
// device's cached state, capabilities and console lines against what Mesa reports. Tests that
// build several devices in turn must delete m_Device, null it and call SDL_Quit before the next
// Create. The EGL probe cases use no device of this fixture: they pass a plain function to
// realgles::RunInChild, which runs it in a fresh process and brings back its exit code and console
// lines. Cases that need a window system keep a realgles::XvfbServer alive around that work.
class RealGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    RealGLESTest() : HeadlessGLESTest(64, 32) {}

    // Stores the device in the inherited m_Device and returns the same pointer, so a test that
    // destroys it early must go through m_Device and null it. A second call overwrites the pointer
    // without deleting the earlier device. The cast leaves a null result null, which is why
    // callers assert on it.
    GfxDeviceGLES* Create(GfxDeviceRenderer renderer = kGfxRendererOpenGLES20)
    {
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(renderer));
        return m_Device;
    }

    // Clears to red, reads every pixel back, presents, and checks that GL reported nothing.
    void ExpectClearToRedAndPresent(GfxDeviceGLES& device)
    {
        // The size comes from the current context, not from the fixture's numbers. It must be
        // positive because the failure message below reads pixels[0] to pixels[3]. An ASSERT that
        // fails here leaves only this helper; the calling test runs on.
        const int w = ContextGLES::GetWidth(), h = ContextGLES::GetHeight();
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        device.BeginFrame();
        device.SetViewport(RectT<int>(0, 0, w, h));
        device.Clear(1 | 2 | 4, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        device.EndFrame();
        // The 0x55 filling equals neither of the expected byte values, 0xFF and 0, so a read-back
        // that reports success without writing counts all its pixels as wrong. The cast comes
        // first so that the whole product is computed in size_t: a 64 x 32 surface needs 8192
        // bytes.
        std::vector<uint8_t> pixels((size_t)w * h * 4, 0x55);
        ASSERT_TRUE(device.CaptureScreenshot(0, 0, w, h, pixels.data()));
        size_t wrong = 0;
        // Mismatches are counted rather than asserted one by one, so a failed clear gives one
        // message with the count and the first pixel instead of thousands of lines.
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != 0xFF || pixels[i + 1] != 0 || pixels[i + 2] != 0 || pixels[i + 3] != 0xFF)
                ++wrong;
        EXPECT_EQ(0u, wrong) << "of " << w * h << " pixels; first " << (int)pixels[0] << " " << (int)pixels[1] << " "
                             << (int)pixels[2] << " " << (int)pixels[3];
        device.PresentFrame();
        // GL keeps an error flag until it is read, so this also catches errors raised before the
        // helper was called, not only those of the clear, the read-back and the present.
        EXPECT_EQ((GLenum)GL_NO_ERROR, device.GetApi().glGetError());
    }
};
} // namespace
using namespace RealGLESTestsSupport;

TEST_F(RealGLESTest, HeadlessDeviceClearsToRedAndPresents)
{
    // The capture has to exist before Create, because the lines checked below are printed while
    // the device is being created.
    gfxtest::ConsoleCapture console;
    GfxDeviceGLES* device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(nullptr, device);
    ASSERT_TRUE(device->IsValidState());
    EXPECT_EQ(0, SDL_GLES_IsWindowSurface());
    // Renderer 11 still starts at ES 2.0.
    EXPECT_EQ(kGfxLevelES2, device->GetDeviceLevel());
    EXPECT_EQ(kGfxRendererOpenGLES20, device->GetRenderer());
    const std::vector<std::string>& lines = gfxtest::ConsoleCapture::Lines();
    EXPECT_TRUE(realgles::HasLineContaining(
        lines, "OPENGL LOG: Creating OpenGL ES 2.0 graphics device ; Context level  <OpenGL ES 2.0> ; Context handle "));
    // The device level and the version of the context are separate things: the creation line names
    // ES 2.0, while the GLES line begins with 3 because Mesa hands out a newer context.
    for (const char* prefix : {"Renderer: ", "Vendor:   ", "Version:  OpenGL ES ", "GLES:     3"})
        EXPECT_TRUE(realgles::HasLineContaining(lines, prefix)) << prefix;
    EXPECT_TRUE(realgles::HasLineContaining(lines, "GL_OES_")) << "the extension list, one per line";
    ExpectClearToRedAndPresent(*device);
}

TEST_F(RealGLESTest, WindowUnderXvfbClearsToRedAndPresents)
{
    // Must come before Create: the constructor points DISPLAY at the new server, and the device's
    // window is opened on whatever DISPLAY names at that time.
    realgles::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << "Xvfb could not be started";
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    ASSERT_TRUE(device->IsValidState());
    EXPECT_EQ(1, SDL_GLES_IsWindowSurface());
    ExpectClearToRedAndPresent(*device);
    // The device and SDL are shut down by hand here because xvfb is a local: its destructor stops
    // the server at the end of this body, before the fixture itself is destroyed, and a window
    // still open then would lose its display.
    delete m_Device;
    m_Device = nullptr;
    SDL_Quit();
}

TEST_F(RealGLESTest, PluginErrorsAreReportedWithTheirLabelAndTheStateIsRestored)
{
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    ApiGLES& api = device->GetApi();
    // Blending is switched on through the cache so that the last check means something: after the
    // plug-in the state is forced to the device's defaults, with blending off, and not to what was
    // set before the plug-in ran.
    api.Enable(gl::kBlend);
    // Started only after Create, so that the creation log does not spoil the check that
    // BeforePluginRender prints nothing.
    gfxtest::ConsoleCapture console;
    device->BeforePluginRender();
    EXPECT_TRUE(gfxtest::ConsoleCapture::Lines().empty());
    // What a plug-in might leave behind: a bad enum and a capability changed behind the cache.
    api.glEnable(0xFFFF);
    // The raw entry point bypasses api.Enable, so the cache does not learn of the change. The bad
    // enum before it alters no state and only leaves an error flag, which AfterPluginRender has to
    // pick up and label.
    api.glEnable(GL_SCISSOR_TEST);
    device->AfterPluginRender();
    EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(),
                                            "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range"));
    EXPECT_EQ(GL_FALSE, api.glIsEnabled(GL_SCISSOR_TEST)) << "the state is forced back after the plug-in";
    EXPECT_FALSE(api.IsEnabled(gl::kBlend));
}

TEST_F(RealGLESTest, StateChecksAgreeWithMesaUntilGLIsChangedBehindTheCache)
{
    for (GfxDeviceLevelGL level : {kGfxLevelES2, kGfxLevelES3})
    {
        // The requested level is read when a device is created, so it has to be set before Create;
        // changing it later would not affect this pass.
        SetRequestedGLESDeviceLevel(level);
        GfxDeviceGLES* device = Create();
        ASSERT_NE(nullptr, device);
        ApiGLES& api = device->GetApi();
        const DebugGLES& debug = api.GetDebug();
        // These three calls go through the cache and give it known values, which the raw calls
        // further down then contradict: another texture unit, another cull face, and a real buffer
        // name where the cache holds 0.
        api.BindTexture(3, 0, kTexDim2D);
        api.SetCullMode(1);
        api.BindArrayBuffer(0);
        EXPECT_TRUE(debug.FramebufferBindings()) << level;
        EXPECT_TRUE(debug.ProgramBinding()) << level;
        EXPECT_TRUE(debug.ActiveTexture()) << level;
        EXPECT_TRUE(debug.SamplerBindings()) << level;
        EXPECT_TRUE(debug.BufferBindings()) << level;
        EXPECT_TRUE(debug.CullMode()) << level;
        // Changed behind the cache: the checks see it.
        api.glActiveTexture(GL_TEXTURE5);
        api.glCullFace(GL_BACK);
        GLuint buffer = 0;
        api.glGenBuffers(1, &buffer);
        api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        EXPECT_FALSE(debug.ActiveTexture()) << level;
        EXPECT_FALSE(debug.CullMode()) << level;
        EXPECT_FALSE(debug.BufferBindings()) << level;
        // Deleting a buffer that is bound makes GL put the binding back to 0, so no separate
        // unbind is needed.
        api.glDeleteBuffers(1, &buffer);
        // The next pass needs a new device at another level, so device and SDL are torn down
        // completely. Nulling the pointer keeps the fixture's member from dangling if the next
        // Create or an assertion ends the test.
        delete m_Device;
        m_Device = nullptr;
        SDL_Quit();
    }
}

TEST_F(RealGLESTest, ObjectOperationsOnMesa)
{
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    ApiGLES& api = device->GetApi();

    // A program that compiles and links, and a fragment shader that does not.
    uint32_t vs = gles::CreateShader(api, gl::kVertexShader, "attribute vec4 p; void main() { gl_Position = p; }");
    uint32_t fs = gles::CreateShader(api, gl::kFragmentShader, "precision mediump float; void main() { gl_FragColor = vec4(1.0); }");
    ASSERT_TRUE(gles::CheckShader(api, vs));
    ASSERT_TRUE(gles::CheckShader(api, fs));
    uint32_t program = gles::CreateGraphicsProgram(api, vs, 0, 0, 0, fs);
    gles::LinkProgram(api, program);
    EXPECT_TRUE(gles::CheckProgram(api, program));
    // The program is made current on purpose. GL only marks a current program for deletion and
    // keeps it in use, so DeleteProgram has to unbind it first for the cache and GL to agree
    // afterwards.
    api.BindProgram(program);
    gles::DeleteProgram(api, program);
    EXPECT_EQ(ApiGLES::kInvalidValue, program);
    EXPECT_EQ(0u, api.GetCachedProgram()) << "deleting the current program unbinds it first";
    EXPECT_TRUE(api.GetDebug().ProgramBinding());
    gles::DeleteShader(api, vs);
    gles::DeleteShader(api, fs);

    {
        gfxtest::ConsoleCapture console;
        // CheckShader takes the handle by reference: on a failed compile it logs the source with
        // the stage's name and sets the handle to kInvalidValue, so a caller cannot go on using
        // it.
        uint32_t bad = gles::CreateShader(api, gl::kFragmentShader, "void main() { not glsl }");
        EXPECT_FALSE(gles::CheckShader(api, bad));
        EXPECT_EQ(ApiGLES::kInvalidValue, bad);
        const std::vector<std::string>& lines = gfxtest::ConsoleCapture::Lines();
        EXPECT_TRUE(realgles::HasLineContaining(lines, "-------- Shader compilation failed"));
        EXPECT_TRUE(realgles::HasLineContaining(lines, "void main() { not glsl }"));
        EXPECT_TRUE(realgles::HasLineContaining(lines, "fragment evaluation shader"));
    }

    // A framebuffer over a colour renderbuffer is complete; one with nothing attached is not.
    uint32_t rb = gles::CreateRenderbuffer(api, 1, GL_RGBA4, 16, 16);
    ASSERT_NE(0u, rb);
    // GL_RGBA4 is used for the renderbuffer because core ES 2.0 guarantees it as a colour format,
    // while 8-bit RGBA renderbuffers need an extension there.
    const AttachmentDescGLES color = {GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb, 0, 1};
    gl::FramebufferHandle fb = gles::CreateFramebuffer(api, 1, &color);
    ASSERT_NE(gl::FramebufferHandle::kInvalidValue, fb.name);
    EXPECT_EQ(0u, api.GetFramebufferBinding(gl::kDrawFramebuffer).name) << "the draw binding is restored";
    // Bound before it is deleted, to cover deletion of the framebuffer in use: the handle passed
    // as the third argument, 0, is what the draw binding must show afterwards, in the cache and in
    // GL.
    api.BindFramebuffer(gl::kDrawFramebuffer, fb);
    gles::DeleteFramebuffer(api, fb, gl::FramebufferHandle(0));
    EXPECT_EQ(gl::FramebufferHandle::kInvalidValue, fb.name);
    EXPECT_EQ(0u, api.GetFramebufferBinding(gl::kDrawFramebuffer).name);
    EXPECT_TRUE(api.GetDebug().FramebufferBindings());
    // With a count of 0 the null attachment pointer is acceptable; the framebuffer is then
    // incomplete, and the caller gets the invalid handle rather than an unusable object.
    EXPECT_EQ(gl::FramebufferHandle::kInvalidValue, gles::CreateFramebuffer(api, 0, nullptr).name);
    gles::DeleteRenderbuffer(api, rb);

    // Deleting a bound buffer leaves no stale binding in the cache.
    uint32_t buffer = gles::CreateBuffer(api, gl::kArrayBuffer, 64, nullptr, GL_STATIC_DRAW);
    api.BindArrayBuffer(buffer);
    // GL drops the binding of a deleted buffer by itself. If the cache kept the old name, a later
    // bind could be skipped as redundant once GL hands out the same name again.
    gles::DeleteBuffer(api, buffer);
    EXPECT_EQ(ApiGLES::kInvalidValue, buffer);
    EXPECT_TRUE(api.GetDebug().BufferBindings());
    // One check serves the whole test: neither a shader that fails to compile nor an incomplete
    // framebuffer is a GL error, so even the failing cases above must leave the flag clear.
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(RealGLESTest, NoWindowLeavesTheDeviceInAnInvalidState)
{
    // A video mode that cannot be set: no context becomes current, GL strings are null.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    gfxtest::ConsoleCapture console;
    GfxDeviceGLES* device = Create();
    // Removed straight after Create and before the first ASSERT, because a failed ASSERT returns
    // from the test and would leave the broken driver name set for the tests that follow in this
    // process.
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(nullptr, device);
    EXPECT_FALSE(device->IsValidState());
    // False means the device could not be recovered, as there is no context at all; with a living
    // context the same call returns true, as the context switch test expects.
    EXPECT_FALSE(device->HandleInvalidState());
    EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "SetVideoMode failed"));
    // The line is printed even though GL returned no string, so creation has to cope with null
    // strings instead of stopping at them.
    EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "Renderer: "));
}

TEST_F(RealGLESTest, RaisedLevelRunsTheES3PathsOnMesa)
{
    // This request is what raises the level. Asking Create for renderer 11 is not enough, as the
    // headless test shows: that device still runs at ES 2.0.
    SetRequestedGLESDeviceLevel(kGfxLevelES3);
    gfxtest::ConsoleCapture console;
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxLevelES3, device->GetDeviceLevel());
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "Context level  <OpenGL ES 3.0>"));
    ApiGLES& api = device->GetApi();
    EXPECT_NE(nullptr, api.glBindVertexArray);
    EXPECT_NE(nullptr, api.glGetStringi);
    // Either side will do: the check is that extensions can be queried at this level, not that
    // Mesa offers this one. GL_NUM_EXTENSIONS itself exists only from ES 3.0 on.
    EXPECT_TRUE(api.QueryExtension("GL_EXT_texture_format_BGRA8888") || api.Get(GL_NUM_EXTENSIONS) > 0);
    // ES 3.x: one shared binding point for buffer work, and sampler objects reset per unit.
    EXPECT_TRUE(GetGraphicsCaps().gles.hasCopyBuffer);
    ExpectClearToRedAndPresent(*device);
}

// ---- the EGL version probe, each case in a process of its own (EGL picks its platform once)

namespace
{
// The probes are plain functions without arguments because the child finds them by their distance
// from RunInChild, so each sets up its own API list. Their result travels as an exit code and is
// cut to its low 8 bits, so it has to lie between 0 and 255.
int ProbeWithES3() { const int apis[] = {11}; SetSelectableGraphicsAPIs(apis, 1); return OstraGetSelectedGLESVersionImpl(); }
int ProbeWithES2() { const int apis[] = {8}; SetSelectableGraphicsAPIs(apis, 1); return OstraGetSelectedGLESVersionImpl(); }
// An empty list allows no API at all: the probe then answers 2 without sending a single request to
// EGL.
int ProbeWithNone() { SetSelectableGraphicsAPIs(nullptr, 0); return OstraGetSelectedGLESVersionImpl(); }
int WindowLayerWithES3() { const int apis[] = {4, 11, 8}; SetSelectableGraphicsAPIs(apis, 3); return SelectGLApiForWindowLayer(); }
int WindowLayerWithES2() { const int apis[] = {8}; SetSelectableGraphicsAPIs(apis, 1); return SelectGLApiForWindowLayer(); }
}

TEST(EGLProbeTest, WithoutADisplayEGLCannotBeInitialised)
{
    // A null value removes the variable in the child only; the environment of this process stays
    // as it is. The expected 0 is the probe's own answer, since a child that crashed or hung would
    // give -1.
    const realgles::ChildResult r = realgles::RunInChild({{"DISPLAY", nullptr}, {"EGL_PLATFORM", "x11"}}, &ProbeWithES3);
    EXPECT_EQ(0, r.result);
    EXPECT_TRUE(realgles::HasLineContaining(r.lines, "Unable to initialize EGL!"));
}

TEST(EGLProbeTest, SurfacelessOffersNoWindowConfigurationSoES2IsAssumed)
{
    const realgles::ChildResult r = realgles::RunInChild({{"DISPLAY", nullptr}, {"EGL_PLATFORM", "surfaceless"}}, &ProbeWithES3);
    EXPECT_EQ(2, r.result);
    // Newest first: 3.1 with the extension pack, 3.1, 3.0; none has a window configuration.
    const std::vector<std::string> expected = {"[EGL] Request: ES 3.1+AEP RGB0 000 0/0\n", "[EGL] Request: ES 3.1 RGB0 000 0/0\n",
                                               "[EGL] Request: ES 3.0 RGB0 000 0/0\n"};
    // Comparing the whole vector fixes the order and the number of requests too, so one extra line
    // fails the test. The newlines are part of the expected text because the child separates its
    // lines with another character.
    EXPECT_EQ(expected, r.lines);
}

TEST(EGLProbeTest, XvfbWindowOffersES31WithTheExtensionPackLevel)
{
    realgles::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << "Xvfb could not be started";
    {
        // DISPLAY is not listed, so the child inherits the value that xvfb set in this process.
        // Only EGL_PLATFORM is removed, since a value left there would override the choice of X11.
        const realgles::ChildResult r = realgles::RunInChild({{"EGL_PLATFORM", nullptr}}, &ProbeWithES3);
        EXPECT_EQ(5, r.result);
        EXPECT_EQ(1, realgles::CountLinesContaining(r.lines, "[EGL] Checking ES 3.1 support..."));
        EXPECT_EQ(1, realgles::CountLinesContaining(r.lines, "[EGL] ES 3.1 support detected"));
        // The line is checked in two pieces because the configuration's ID stands between them and
        // may differ between Mesa builds.
        EXPECT_TRUE(realgles::HasLineContaining(r.lines, "[EGL] Found: ID["));
        EXPECT_TRUE(realgles::HasLineContaining(r.lines, "] ES 3.1+AEP RGB"));
    }
    {
        // Only ES 2 allowed: only ES 2.0 is asked for.
        const realgles::ChildResult r = realgles::RunInChild({{"EGL_PLATFORM", nullptr}}, &ProbeWithES2);
        EXPECT_EQ(2, r.result);
        EXPECT_EQ(1, realgles::CountLinesContaining(r.lines, "[EGL] Request: "));
        EXPECT_TRUE(realgles::HasLineContaining(r.lines, "[EGL] Request: ES 2.0"));
    }
    {
        const realgles::ChildResult r = realgles::RunInChild({{"EGL_PLATFORM", nullptr}}, &ProbeWithNone);
        EXPECT_EQ(2, r.result);
        EXPECT_EQ(0, realgles::CountLinesContaining(r.lines, "[EGL] Request: "));
    }
}

// The player's own choice asks the display and the surface kind the window layer will draw into:
// without a window system a pbuffer on the surfaceless platform, which offers ES 3.1.
TEST(EGLProbeTest, TheWindowLayersOwnSurfaceDecidesWhatIsOffered)
{
    struct Case
    {
        int (*probe)();
        int expected;
        const char* firstRequest;
    };
    const Case cases[] = {{&WindowLayerWithES3, 5, "[EGL] Request: ES 3.1+AEP"}, {&WindowLayerWithES2, 2, "[EGL] Request: ES 2.0"}};
    for (const Case& c : cases)
    {
        // All three variables are removed so that nothing inherited from the test run decides the
        // platform, and the window layer has to settle on a surface without a window system.
        const realgles::ChildResult r =
            realgles::RunInChild({{"DISPLAY", nullptr}, {"EGL_PLATFORM", nullptr}, {"SDL_VIDEODRIVER", nullptr}}, c.probe);
        EXPECT_EQ(c.expected, r.result) << c.firstRequest;
        // Has to be an ASSERT: the next check reads lines[0], which does not exist if the child
        // printed nothing or could not be started.
        ASSERT_FALSE(r.lines.empty());
        // Position 0 means the very first line starts with this request; the text further along in
        // the line, or only in a later line, does not count.
        EXPECT_EQ(0u, r.lines[0].find(c.firstRequest)) << r.lines[0];
        EXPECT_EQ(0, realgles::CountLinesContaining(r.lines, "Unable to initialize EGL!"));
    }
    // With a window system the window's configurations are asked for, on its display.
    realgles::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.IsRunning()) << "Xvfb could not be started";
    const realgles::ChildResult r = realgles::RunInChild({{"EGL_PLATFORM", nullptr}, {"SDL_VIDEODRIVER", nullptr}}, &WindowLayerWithES3);
    EXPECT_EQ(5, r.result);
    EXPECT_EQ(1, realgles::CountLinesContaining(r.lines, "[EGL] ES 3.1 support detected"));
}

TEST(EGLProbeTest, ErrorTextsAndConfigDescriptions)
{
    EXPECT_EQ("EGL_BAD_MATCH: Arguments are inconsistent (for example, a valid context requires buffers not supplied by a valid surface).",
              GetEGLErrorString(0x3009));
    // A code without a name is not an error for the caller: the text falls back to the number in
    // hexadecimal.
    EXPECT_EQ("Unknown error: 0x3100", GetEGLErrorString(0x3100));
    ConfigEGL c(nullptr, kGLApiES30);
    // Each field shows up in the text: alpha makes it RGBA32 and 8888, depth 24 with the
    // non-linear flag gives 24NLZ, stencil follows as /8, and samples, coverage samples and the
    // further flag add AAx4, CSAAx2 and AFBT.
    c.bpp = 32; c.red = 8; c.green = 8; c.blue = 8; c.alpha = 8; c.depth = 24; c.stencil = 8; c.samples = 4;
    c.nonLinearDepth = true; c.coverageSamples = 2; c.furtherFlag = 1;
    EXPECT_EQ("ES 3.0 RGBA32 8888 24NLZ/8 AAx4 CSAAx2 AFBT", c.Describe());
    ConfigEGL d(nullptr, kGLApiES1);
    // Without alpha the name is RGB and the fourth digit disappears, giving RGB16 565. Fields not
    // set here count as 0, so depth and stencil read 0/0 and no suffix follows; ES 1 has no name
    // of its own in the text.
    d.bpp = 16; d.red = 5; d.green = 6; d.blue = 5;
    EXPECT_EQ("ES-Unknown RGB16 565 0/0", d.Describe());
}

TEST_F(RealGLESTest, MesaCapabilitiesAtTheProductionAndTheRaisedLevel)
{
    OSTRA_SKIP_WITHOUT_LLVMPIPE("the capabilities checked are llvmpipe's");
    struct Case
    {
        GfxDeviceLevelGL level;
        const char* platformName;
        int shaderLevel;
        // Doubles as the expected value of the capabilities that only the raised level may report.
        // The context is ES 3.x in both passes, so at ES 2.0 these must be false although the
        // context could offer them.
        bool es3;
    };
    // The trailing space belongs to each platform name, and the exact string comparisons below
    // fail without it.
    const Case cases[] = {{kGfxLevelES2, "gles ", 30, false}, {kGfxLevelES3, "gles3 ", 40, true}};
    for (const Case& c : cases)
    {
        SetRequestedGLESDeviceLevel(c.level);
        gfxtest::ConsoleCapture console;
        GfxDeviceGLES* device = Create();
        ASSERT_NE(nullptr, device);
        ASSERT_TRUE(device->IsValidState());
        const GraphicsCaps& caps = GetGraphicsCaps();
        const GraphicsCapsGLES& g = caps.gles;
        const std::string what = c.platformName;
        EXPECT_EQ((int)c.level, g.deviceLevel) << what;
        EXPECT_NE(std::string::npos, std::string(caps.rendererString.c_str()).find("llvmpipe")) << what;
        EXPECT_FALSE(g.isPowerVR || g.isMali || g.isAdreno || g.isTegra || g.isIntel || g.isNvidia || g.isAMD || g.isVivante)
            << "no GPU family matches llvmpipe";
        EXPECT_FALSE(caps.isTiledGPU);
        EXPECT_EQ(1, caps.activeTier) << what;
        EXPECT_EQ(c.shaderLevel, caps.shaderLevel) << what;
        EXPECT_STREQ(c.platformName, g.shaderPlatformNames[0]);
        // The programs the device runs are its own level's, also after a device of the other level.
        ASSERT_EQ(1, caps.rendererTagCount) << what;
        EXPECT_STREQ(c.platformName, caps.rendererTags[0]) << what;
        EXPECT_EQ(3, g.versionFromString) << "Mesa gives an ES 3.x context";
        EXPECT_TRUE(g.hasFragmentHighPrecision);
        EXPECT_TRUE(caps.hasDepthTextures) << what;
        EXPECT_EQ(2, caps.npotSupport) << what;
        EXPECT_EQ(c.es3, g.hasTextureStorage) << what << ": Mesa lists no texture storage extension at ES 2.0";
        // Lower bounds rather than llvmpipe's own values: 2048 is the smallest maximum texture
        // size ES 3.0 permits, and 8 the smallest number of vertex attributes in ES 2.0.
        EXPECT_GE(caps.maxTextureSize, 2048);
        EXPECT_GE(g.maxVertexAttributes, 8);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0] && caps.supportsRenderTextureFormat[4] &&
                    caps.supportsRenderTextureFormat[5] && caps.supportsRenderTextureFormat[6])
            << what << ": the 16-bit formats make complete framebuffers on Mesa";
        EXPECT_EQ(c.es3, g.hasUniformBuffers) << what;
        EXPECT_EQ(c.es3, g.hasSamplerObjects) << what;
        EXPECT_EQ(c.es3, caps.supportsRenderTextureFormat[17]) << what << ": integer colour buffers";
        EXPECT_EQ(c.es3, caps.supportsRenderTextureFormat[11]) << what << ": float colour buffers";
        EXPECT_EQ(c.es3, caps.supportsTextureFormat[45]) << what << ": ETC2";
        EXPECT_EQ((GLenum)GL_NO_ERROR, device->GetApi().glGetError()) << what << ": the format tests leave no GL error";
        delete m_Device;
        m_Device = nullptr;
        SDL_Quit();
    }
}

TEST_F(RealGLESTest, ContextSwitchReloadAndRecoveryKeepTheDeviceDrawing)
{
    gfxtest::ConsoleCapture console;
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    ASSERT_TRUE(device->IsValidState());
    ApiGLES& api = device->GetApi();
    GfxContextGLES* contexts = device->GetContextManager();
    ASSERT_NE(nullptr, contexts);
    EXPECT_EQ(1u, contexts->GetInstanceCount());

    // A second native context record, then back to the main one (handle 1): the cache is rebuilt
    // each time and agrees with GL.
    device->SetActiveContext(reinterpret_cast<void*>(0x40));
    EXPECT_EQ(2u, contexts->GetInstanceCount());
    // Handles are looked up among the known records: 0x40 was new and raised the count from 1 to
    // 2, while 1 already has its record, so the count stays at 2.
    device->SetActiveContext(reinterpret_cast<void*>(1));
    EXPECT_EQ(2u, contexts->GetInstanceCount());
    EXPECT_TRUE(api.IsCacheValid());
    EXPECT_TRUE(api.GetDebug().ProgramBinding() && api.GetDebug().FramebufferBindings() && api.GetDebug().BufferBindings());

    // State changed behind the cache is forced back by InvalidateState.
    api.glEnable(GL_BLEND);
    device->InvalidateState();
    EXPECT_EQ(GL_FALSE, api.glIsEnabled(GL_BLEND));

    // A context that kept its objects: recovery only invalidates; a reload re-creates the dynamic
    // buffers and forgets the context records. Either way the device still draws.
    EXPECT_TRUE(device->HandleInvalidState());
    device->ReloadResources();
    EXPECT_TRUE(api.IsCacheValid());
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    ExpectClearToRedAndPresent(*device);

    // Handing the context to another thread and back.
    device->ReleaseThreadOwnership();
    // From here until AcquireThreadOwnership this thread has no current context, so no GL call may
    // be placed between the two.
    EXPECT_EQ(nullptr, gl::GetCurrentContext());
    device->AcquireThreadOwnership();
    EXPECT_NE(nullptr, gl::GetCurrentContext());
    ExpectClearToRedAndPresent(*device);
}

TEST_F(RealGLESTest, StateChecksOfTheES31BindingsAndTheProgramInputsOnMesa)
{
    SetRequestedGLESDeviceLevel(kGfxLevelES31);
    gfxtest::ConsoleCapture console;
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    // The level is a request, so it is asserted before going on: the storage buffer bindings and
    // the 310 es shaders below need ES 3.1.
    ASSERT_EQ(kGfxLevelES31, device->GetDeviceLevel());
    ApiGLES& api = device->GetApi();
    ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
    EXPECT_TRUE(api.GetDebug().BufferBindings());

    GLuint buffers[2] = {0, 0};
    api.glGenBuffers(2, buffers);
    api.BindArrayBuffer(buffers[0]);
    // 16 floats are 64 bytes, or four vertices of a vec4 at the stride of 16 used for the
    // attribute below.
    const float quad[16] = {};
    api.glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    api.BindShaderStorageBuffer(1, buffers[1]);
    // Works on the buffer just bound to point 1, because binding an indexed point also sets the
    // general binding of the same target.
    api.glBufferData(GL_SHADER_STORAGE_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    EXPECT_TRUE(api.GetDebug().BufferBindings()) << "bound through the cache";
    api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, buffers[1]);
    EXPECT_FALSE(api.GetDebug().BufferBindings()) << "bound behind the cache";
    // Undone with the raw call as well, as the cache never knew about point 2.
    api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, 0);

    const char* vertex = "#version 310 es\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
    const char* fragment = "#version 310 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    const GLuint program = api.glCreateProgram();
    for (std::pair<GLenum, const char*> stage : {std::make_pair((GLenum)GL_VERTEX_SHADER, vertex),
                                                std::make_pair((GLenum)GL_FRAGMENT_SHADER, fragment)})
    {
        const GLuint shader = api.glCreateShader(stage.first);
        // The null length array tells GL that the source ends at its terminating zero.
        api.glShaderSource(shader, 1, &stage.second, nullptr);
        api.glCompileShader(shader);
        api.glAttachShader(program, shader);
        // An attached shader is only marked here and lives on until the program is deleted, so no
        // shader handles need to be kept.
        api.glDeleteShader(shader);
    }
    api.glLinkProgram(program);
    GLint linked = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(1, linked);
    api.BindProgram(program);
    const GLint location = api.glGetAttribLocation(program, "position");
    ASSERT_GE(location, 0);
    EXPECT_FALSE(api.GetDebug().ProgramStatus()) << "its input has no enabled array";
    // Buffer, component count and type now suit the vec4 input. The array is enabled through the
    // cache, and the state check passes only once the active input has an array of the matching
    // kind.
    api.EnableVertexArrayAttrib((uint32_t)location, buffers[0], gl::kVertexArrayAttribFloat, 4, kVertexFormatFloat32, 16, nullptr);
    EXPECT_TRUE(api.GetDebug().ProgramStatus());
    api.EnableVertexArrayAttrib((uint32_t)location, buffers[0], gl::kVertexArrayAttribInteger, 4, kVertexFormatUInt32, 16, nullptr);
    EXPECT_FALSE(api.GetDebug().ProgramStatus()) << "an integer array cannot feed a float input";
    api.DisableVertexArrayAttrib((uint32_t)location);
    // Unbound through the cache before the raw delete, which the cache does not see; otherwise it
    // would go on naming a deleted program.
    api.BindProgram(0);
    api.glDeleteProgram(program);
    api.glDeleteBuffers(2, buffers);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// The device's texture byte count on Mesa: what GL holds for each texture's chain, replaced on a
// re-upload, kept when GL is not reached (a refused upload), taken off on delete.
TEST_F(RealGLESTest, TheTextureByteCountFollowsUploadsReuploadsAndDeletes)
{
    GfxDeviceGLES* device = Create();
    ASSERT_NE(nullptr, device);
    const int kRGBA32 = 4;
    // All expectations are relative to this value, so textures the device may have made for itself
    // do not matter.
    const int64_t start = device->GetTextureMemory();
    std::vector<uint8_t> pixels(4096, 0x40);
    const TextureID a = device->CreateTextureID(), b = device->CreateTextureID();
    // 8 x 8 with four levels: (64 + 16 + 4 + 1) pixels of 4 bytes.
    device->UploadTexture2D(a, kTexDim2D, pixels.data(), 340, 8, 8, kRGBA32, 4, 0, 0);
    EXPECT_EQ(start + 340, device->GetTextureMemory());
    // Six faces of 4 x 4, one level.
    device->UploadTextureCube(b, pixels.data(), 384, 64, 4, kRGBA32, 1, 0, 0);
    EXPECT_EQ(start + 340 + 384, device->GetTextureMemory());
    // The new chain of 4 x 4 x 4 = 64 bytes replaces the 340 counted for this texture before;
    // adding it on top would give 404.
    device->UploadTexture2D(a, kTexDim2D, pixels.data(), 64, 4, 4, kRGBA32, 1, 0, 0);
    EXPECT_EQ(start + 64 + 384, device->GetTextureMemory());
    {
        gfxtest::ConsoleCapture console; // the refusal's error
        // 63 bytes are one short of the 64 that a 4 x 4 level needs, so the upload is refused
        // before GL is reached, and the count must stay unchanged.
        device->UploadTexture2D(a, kTexDim2D, pixels.data(), 63, 4, 4, kRGBA32, 1, 0, 0);
    }
    EXPECT_EQ(start + 64 + 384, device->GetTextureMemory()) << "a refused upload leaves the texture as it was";
    device->DeleteTexture(a);
    EXPECT_EQ(start + 384, device->GetTextureMemory());
    // Deleting the same texture twice must not take its bytes off again; the count comes back to
    // the start only if this call subtracts nothing and the next one subtracts 384.
    device->DeleteTexture(a);
    device->DeleteTexture(b);
    EXPECT_EQ(start, device->GetTextureMemory());
    EXPECT_EQ((GLenum)GL_NO_ERROR, device->GetApi().glGetError());
}
