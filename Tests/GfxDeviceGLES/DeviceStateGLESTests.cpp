// Pipeline state objects of the OpenGL ES device: one object per distinct record, and applying an
// object issues only the GL calls for what differs from the current one (fake entry-point table).
#include <gtest/gtest.h>

#include <cstring>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/FakeGL.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace DeviceStateGLESTestsSupport
{
// Colour and alpha get the same factors and operation, so both halves of the separate GL calls
// match. In the tests, factor 5 comes out as 0x0302 (source alpha), 10 as 0x0303 (one minus source
// alpha), and operation 0 as 0x8006 (add).
GfxBlendState Blend(uint32_t mask, uint8_t src, uint8_t dst, uint8_t op = 0)
{
    GfxBlendState b;
    // Fields that the helper does not set, and any padding, start as zero, so equal arguments give
    // equal records.
    memset(&b, 0, sizeof(b));
    b.renderTargetWriteMask = mask;
    b.srcBlend = b.srcBlendAlpha = src;
    b.dstBlend = b.dstBlendAlpha = dst;
    b.blendOp = b.blendOpAlpha = op;
    return b;
}

// The device's state made ready at the level, as the device's start-up does.
void StartDeviceState(GfxDeviceGLES& device, GfxDeviceLevelGL level)
{
    // The invalidation itself issues GL calls, so a test that compares the log must clear it after
    // this helper.
    device.GetApi().Init(level);
    device.InitCommonState(device.GetState());
    device.InvalidateState();
}

// A fake ES 3.0 driver: uniform blocks, 24 binding points.
void InstallFakeES3()
{
    // SetUp has already started m_Device at ES 2 on the default fake by the time this runs, so a
    // test that uses it starts a second device at ES 3.
    fakegl::Install("FakeGPU", "FakeVendor", "OpenGL ES 3.0 Fake");
    fakegl::Get().integers[GL_MAJOR_VERSION] = 3;
    fakegl::Get().integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 24;
}

// One state object applied after another: the GL calls each application issues.
template<class State>
struct StateStep
{
    // Printed when the step fails, since all steps share one EXPECT line.
    const char* what;
    State state;
    // The exact calls in order; an empty list means the step must not reach GL at all.
    std::vector<std::string> expected;
};

// The steps are not independent: each is applied over the state the one before it left, so moving,
// adding or removing a step changes what the following ones must expect. The array is taken by
// reference so that its length is deduced.
template<class State, size_t N, class Apply>
void ExpectCallsOfEachStep(const StateStep<State> (&steps)[N], const Apply& apply)
{
    for (const StateStep<State>& s : steps)
    {
        // Clearing before each step leaves only that step's calls in the log. The callbacks also
        // create the object, so a GL call made during creation would count as well.
        fakegl::ClearCalls();
        apply(s.state);
        EXPECT_EQ(s.expected, fakegl::Calls()) << s.what;
    }
}

// Gives every test a started ES 2 device on the fake entry points with an empty call log, and puts
// back the process-wide state that tests change: the capabilities, the fake and the global state
// pointer.
class DeviceStateGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are one shared object that tests overwrite freely. The copy is taken
        // before the device starts, so TearDown restores what was there before the fake driver was
        // seen.
        m_SavedCaps = GetGraphicsCaps();
        fakegl::Install();
        StartDeviceState(m_Device, kGfxLevelES2);
        // Drops the start-up calls. Tests that read the log without clearing it first, such as the
        // depth, raster and front-face one, depend on this.
        fakegl::ClearCalls();
    }
    void TearDown() override
    {
        fakegl::Uninstall();
        GetGraphicsCaps() = m_SavedCaps;
        // Some tests point the global at this device, which is destroyed with the fixture right
        // after TearDown. Resetting it avoids a dangling pointer for the next test, and the
        // comparison leaves a pointer to any other state alone.
        if (g_DeviceStateGLES == &m_Device.GetState())
            g_DeviceStateGLES = nullptr;
    }

    GraphicsCaps m_SavedCaps;
    // Constructed with the fixture, before SetUp installs the fake, so it is usable only once
    // StartDeviceState has run.
    GfxDeviceGLES m_Device;
};
} // namespace
using namespace DeviceStateGLESTestsSupport;

TEST_F(DeviceStateGLESTest, EachDistinctRecordIsOneObject)
{
    // The comparison is of pointers: two records built separately but with equal contents must
    // give the same object, while masks 15 and 14, one bit apart, must give two.
    EXPECT_EQ(m_Device.CreateBlendState(Blend(15, 5, 10)), m_Device.CreateBlendState(Blend(15, 5, 10)));
    EXPECT_NE(m_Device.CreateBlendState(Blend(15, 5, 10)), m_Device.CreateBlendState(Blend(14, 5, 10)));
    EXPECT_EQ(m_Device.CreateDepthState(GfxDepthState{1, 4}), m_Device.CreateDepthState(GfxDepthState{1, 4}));
    EXPECT_EQ(m_Device.CreateRasterState(GfxRasterState{1, 2, 0.5f}), m_Device.CreateRasterState(GfxRasterState{1, 2, 0.5f}));
    const GfxStencilState stencil = {1, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    EXPECT_EQ(m_Device.CreateStencilState(stencil), m_Device.CreateStencilState(stencil));
    // Depth bias is added as an integer: 1 + 0.5 stays 1.
    const DeviceRasterState* biased =
        gles::AddDepthBias(m_Device.GetState(), m_Device.CreateRasterState(GfxRasterState{2, 1, 0.0f}), 0.5f, 0.0f);
    EXPECT_EQ(1, biased->sourceState.depthBias);
}

TEST_F(DeviceStateGLESTest, BlendObjectsIssueOnlyTheirDifferences)
{
    // The first step expects no glColorMask because the invalidation left all channels on. In the
    // fifth, mask 0 makes the factors 5 and 10 irrelevant, so blending stays off and only the mask
    // is sent. The sixth then needs only the mask back.
    const StateStep<GfxBlendState> steps[] = {
        {"alpha blending on", Blend(15, 5, 10),
         {"glEnable 0x0BE2", "glBlendFuncSeparate 0x0302 0x0303 0x0302 0x0303", "glBlendEquationSeparate 0x8006 0x8006"}},
        {"the same object again", Blend(15, 5, 10), {}},
        {"other factors, same operation", Blend(15, 1, 1), {"glBlendFuncSeparate 0x0001 0x0001 0x0001 0x0001"}},
        {"blending off: (one, zero)", Blend(15, 1, 0), {"glDisable 0x0BE2"}},
        {"write mask 0 means the default state", Blend(0, 5, 10), {"glColorMask 0 0 0 0"}},
        {"channels back", Blend(15, 1, 0), {"glColorMask 1 1 1 1"}},
    };
    ExpectCallsOfEachStep(steps, [&](const GfxBlendState& b) { m_Device.SetBlendState(m_Device.CreateBlendState(b)); });
    // Max without min/max support: blending and factors, but no equation call.
    GetGraphicsCaps().hasBlendMinMax = false;
    fakegl::ClearCalls();
    m_Device.SetBlendState(m_Device.CreateBlendState(Blend(15, 1, 1, 4)));
    // GL last received the factors (one, one) in the third step, yet they are sent again here,
    // because the object being replaced has (one, zero) with blending off.
    const std::vector<std::string> maxCalls = {"glEnable 0x0BE2", "glBlendFuncSeparate 0x0001 0x0001 0x0001 0x0001"};
    EXPECT_EQ(maxCalls, fakegl::Calls());
}

// A test that always passes and writes nothing is applied as no test; the GL state follows every
// change into and out of it.
TEST_F(DeviceStateGLESTest, AnAlwaysPassingDepthTestWithoutWritesIsAppliedAsNoTest)
{
    // Each record is the write flag, then the compare function: 4 is less or equal (0x0203), 2 is
    // less (0x0201), 8 is always (0x0207) and 0 disables the test. GL writes depth only while the
    // test is enabled, so "always" with writes must keep it on. When the test comes back on the
    // function is sent again, even if GL last had the same one, as in the third step.
    const StateStep<GfxDepthState> steps[] = {
        {"less or equal with writes", {1, 4}, {"glEnable 0x0B71", "glDepthFunc 0x0203", "glDepthMask 1"}},
        {"always, no writes: the test goes off", {0, 8}, {"glDisable 0x0B71", "glDepthMask 0"}},
        {"less or equal, no writes: the test comes on", {0, 4}, {"glEnable 0x0B71", "glDepthFunc 0x0203"}},
        {"always, no writes: the test goes off", {0, 8}, {"glDisable 0x0B71"}},
        {"always with writes: the test is on to write", {1, 8}, {"glEnable 0x0B71", "glDepthFunc 0x0207", "glDepthMask 1"}},
        {"always, writes off again", {0, 8}, {"glDisable 0x0B71", "glDepthMask 0"}},
        {"the test disabled: nothing changes in GL", {0, 0}, {}},
        {"less", {0, 2}, {"glEnable 0x0B71", "glDepthFunc 0x0201"}},
    };
    ExpectCallsOfEachStep(steps, [&](const GfxDepthState& d) { m_Device.SetDepthState(m_Device.CreateDepthState(d)); });
}

TEST_F(DeviceStateGLESTest, DepthRasterAndFrontFaceChangesAreDiffed)
{
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 4}));
    const std::vector<std::string> depthOn = {"glEnable 0x0B71", "glDepthFunc 0x0203", "glDepthMask 1"};
    EXPECT_EQ(depthOn, fakegl::Calls());
    fakegl::ClearCalls();
    // The log is not cleared between these two applications, so the single expected call also
    // proves that the repeated object issued nothing.
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 4}));
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 2}));
    EXPECT_EQ(std::vector<std::string>{"glDepthFunc 0x0201"}, fakegl::Calls()) << "the test stays on; only the function";

    fakegl::ClearCalls();
    // The record is cull mode, depth bias, slope bias, but glPolygonOffset takes the slope factor
    // first, so bias 2 and slope 1 become "1 2". Only the culled face is sent; no enable for
    // culling is expected.
    m_Device.SetRasterState(m_Device.CreateRasterState(GfxRasterState{1, 2, 1.0f}));
    const std::vector<std::string> raster = {"glCullFace 0x0404", "glPolygonOffset 1 2", "glEnable 0x8037"};
    EXPECT_EQ(raster, fakegl::Calls());

    // Front face: clockwise by default, counter-clockwise when exactly one of the two flags is set.
    fakegl::ClearCalls();
    // Traced through: one flag set gives 0x0901 (counter-clockwise), both set give 0x0900
    // (clockwise), and dropping the first leaves one, so 0x0901 again. The fourth call changes
    // nothing and issues nothing.
    m_Device.SetBackfaceMode(true);
    m_Device.SetUserBackfaceMode(true);
    m_Device.SetBackfaceMode(false);
    m_Device.SetBackfaceMode(false);
    const std::vector<std::string> faces = {"glFrontFace 0x0901", "glFrontFace 0x0900", "glFrontFace 0x0901"};
    EXPECT_EQ(faces, fakegl::Calls());
}

TEST_F(DeviceStateGLESTest, ConstantBufferUploadsOnlyChangedBytes)
{
    // Uniform blocks come with ES 3.0.
    InstallFakeES3();
    fakegl::Get().integers[GL_MINOR_VERSION] = 0;
    // A separate device, because the fixture's was started at ES 2 and has no uniform blocks.
    GfxDeviceGLES device;
    StartDeviceState(device, kGfxLevelES3);
    ConstantBuffersGLES& cbs = device.GetState().constantBuffers;
    const float zero[4] = {0, 0, 0, 0};
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    cbs.UpdateCB(7, 64, nullptr);
    cbs.UpdateCB(7, 32, nullptr); // same name, other size: another buffer
    ASSERT_EQ(2u, cbs.GetCount());
    // Name 7 and size 64 together select the buffer, and 3 is the binding point. The index follows
    // creation order, so the 64-byte block is 0.
    const int index = cbs.FindAndBindCB(7, 3, 64);
    ASSERT_EQ(0, index);
    // Cleared after the bind request, so the glBindBufferBase checked next must come from
    // UpdateBuffers: the request is only recorded until then.
    fakegl::ClearCalls();
    cbs.UpdateBuffers();
    EXPECT_EQ(std::vector<std::string>{"glBindBufferBase 0x8A11 3 1"}, fakegl::Calls("glBindBufferBase"));
    fakegl::ClearCalls();

    // A float4 set twice to one value: one upload; set to what it holds: none.
    cbs.SetCBConstant(index, 16, color, 16);
    // Both sets come before one update, so they end in a single upload. That upload covers the
    // whole 64-byte block, not just the 16 bytes written at offset 16.
    cbs.SetCBConstant(index, 16, color, 16);
    cbs.UpdateBuffers();
    // The first 16 bytes were never written and the block was created without data, so they
    // already hold zero. Neither set marks the buffer dirty, and the second update uploads
    // nothing.
    cbs.SetCBConstant(index, 0, zero, 16);
    cbs.SetCBConstant(index, 0, zero, 4);
    cbs.UpdateBuffers();
    // Buffer work goes through the shared copy-write binding point at ES 3.0.
    EXPECT_EQ(std::vector<std::string>{"glBufferSubData 0x8F37 0 64"}, fakegl::Calls("glBufferSubData"));
    EXPECT_TRUE(fakegl::Calls("glBindBufferBase").empty()) << "the binding is cached";

    // Without a binding a dirty buffer is still uploaded but bound nowhere.
    cbs.ResetBinds();
    fakegl::ClearCalls();
    // Four bytes at offset 60 end exactly at 64, the last place that fits, while at 62 they would
    // end at 66. The zero written first changes nothing, so the one upload expected below comes
    // from the 1.0 that follows.
    cbs.SetCBConstant(index, 60, zero + 0, 4);
    cbs.SetCBConstant(index, 60, color, 4);
    cbs.SetCBConstant(index, 62, color, 4); // runs past the block: refused
    cbs.UpdateBuffers();
    EXPECT_EQ(1u, fakegl::Calls("glBufferSubData").size());
    EXPECT_TRUE(fakegl::Calls("glBindBufferBase").empty());

    // Blocks of 64 KiB or more would alias another key: refused.
    cbs.UpdateCB(9, 65536, nullptr);
    EXPECT_EQ(2u, cbs.GetCount());
    // -1 is the answer for a block that does not exist, here because the creation was refused.
    EXPECT_EQ(-1, cbs.FindAndBindCB(9, 0, 65536));
}

TEST_F(DeviceStateGLESTest, ContextInstancesAndTextureUnits)
{
    GfxContextGLES contexts;
    ApiGLES& api = m_Device.GetApi();
    // Handle 1 has a special meaning: after the first context it stands for "the main one". The
    // other handle is an arbitrary distinct value; neither is ever dereferenced here.
    void* const mainHandle = reinterpret_cast<void*>(1);
    void* const other = reinterpret_cast<void*>(0x20);
    // The first context made current, even as handle 1, is the main one.
    GfxContextGLES::Instance* main = contexts.MakeCurrent(api, mainHandle);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(mainHandle, main->handle);
    GfxContextGLES::Instance* second = contexts.MakeCurrent(api, other);
    EXPECT_NE(main, second);
    EXPECT_EQ(main, contexts.MakeCurrent(api, mainHandle)) << "handle 1 returns to the main context";
    fakegl::ClearCalls();
    EXPECT_EQ(main, contexts.MakeCurrent(api, mainHandle));
    EXPECT_EQ(2u, contexts.GetInstanceCount()) << "the current handle again creates nothing";
    EXPECT_FALSE(fakegl::Calls().empty()) << "but the cache starts from nothing again";

    DeviceStateGLES& state = m_Device.GetState();
    // The context switches above have changed the cached state, so it is reset before the texture
    // and program calls are counted.
    gles::Invalidate(contexts, state);
    fakegl::ClearCalls();
    // The repeated call must issue neither a bind nor a unit switch. Unit 2 is selected as 0x84C2,
    // which is GL_TEXTURE0 plus 2, and the unit count becomes 3, one past the highest unit used.
    gles::SetTexture(state, 5, kTexDim2D, 2, 5);
    gles::SetTexture(state, 5, kTexDim2D, 2, 5);
    EXPECT_EQ(std::vector<std::string>{"glBindTexture 0x0DE1 5"}, fakegl::Calls("glBindTexture"));
    EXPECT_EQ(3, state.textureUnitCount);
    EXPECT_EQ(std::vector<std::string>{"glActiveTexture 0x84C2"}, fakegl::Calls("glActiveTexture"));
    // The program binding sets the matrices dirty every time, binds only on change.
    state.transformDirtyFlags = 0;
    gles::UseGLSLProgram(state, 9, false, 0);
    gles::UseGLSLProgram(state, 9, false, 0);
    EXPECT_EQ(std::vector<std::string>{"glUseProgram 9"}, fakegl::Calls("glUseProgram"));
    // 7 is the three lowest bits, all set again after the test zeroed the flags.
    EXPECT_EQ(7u, state.transformDirtyFlags);
}

TEST_F(DeviceStateGLESTest, ClearWritesEverythingThroughTheStateObjectsWhichStayCurrent)
{
    g_DeviceStateGLES = &m_Device.GetState();
    // The caller's objects have every kind of write off: colour mask 0, no depth writes and
    // stencil write mask 0. glClear obeys these masks, so the clear would leave the buffers
    // untouched unless it switched all three on first.
    GfxStencilState stencil = {1, 255, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0};
    m_Device.SetBlendState(m_Device.CreateBlendState(Blend(0, 1, 0)));
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{0, 4}));
    m_Device.SetStencilState(m_Device.CreateStencilState(stencil), 2);
    fakegl::ClearCalls();
    // The flags are 1 for colour, 2 for depth and 4 for stencil. Together they give the GL mask
    // 0x4500, which is 0x4000 + 0x0100 + 0x0400.
    m_Device.Clear(1 | 2 | 4, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    const std::vector<std::string> expected = {
        "glColorMask 1 1 1 1", "glDepthMask 1",
        // The caller's stencil object with write mask 255 and the same reference.
        "glStencilFuncSeparate 0x0404 0x0202 2 255", "glStencilOpSeparate 0x0404 0x1E00 0x1E00 0x1E00",
        "glStencilFuncSeparate 0x0405 0x0202 2 255", "glStencilOpSeparate 0x0405 0x1E00 0x1E00 0x1E00", "glStencilMask 255",
        "glClearColor 1 0 0 1", "glClearDepthf 1", "glClearStencil 0", "glClear 0x4500"};
    EXPECT_EQ(expected, fakegl::Calls());

    // The clear's objects are current: the caller's objects reach GL again.
    fakegl::ClearCalls();
    // If the device still took the caller's objects as current after the clear, these calls would
    // be skipped and GL would go on writing colour and depth. Only the masks are sent, since the
    // depth test and its function never changed.
    m_Device.SetBlendState(m_Device.CreateBlendState(Blend(0, 1, 0)));
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{0, 4}));
    const std::vector<std::string> restored = {"glColorMask 0 0 0 0", "glDepthMask 0"};
    EXPECT_EQ(restored, fakegl::Calls());

    // NV coverage sampling clears its buffer with the colour.
    GetGraphicsCaps().gles.hasCoverageSample = true;
    fakegl::ClearCalls();
    m_Device.Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // 0xC000 is the colour bit 0x4000 plus the coverage bit 0x8000. The space after the name keeps
    // glClearColor out of the filtered calls.
    EXPECT_EQ(std::vector<std::string>{"glClear 0xC000"}, fakegl::Calls("glClear "));

    // Stencil objects carry their GL values.
    const GfxStencilState ops = {1, 255, 255, 0, 3, 2, 5, 6, 8, 7, 1, 3};
    const DeviceStencilStateGLES* s = static_cast<const DeviceStencilStateGLES*>(m_Device.CreateStencilState(ops));
    EXPECT_EQ(GL_EQUAL, s->stencilFuncFront);
    EXPECT_EQ(GL_REPLACE, s->stencilPassOpFront);
    EXPECT_EQ(GL_INVERT, s->stencilFailOpFront);
    EXPECT_EQ(GL_INCR_WRAP, s->stencilZFailOpFront);
    EXPECT_EQ(GL_ALWAYS, s->stencilFuncBack);
    EXPECT_EQ(GL_DECR_WRAP, s->stencilPassOpBack);
}

// A depth clear under an object applied as no test turns only the writes on: the test stays off
// through the clear, and the next object's calls follow from the GL state the clear left.
TEST_F(DeviceStateGLESTest, DepthClearUnderNoTestTurnsOnlyTheWritesOn)
{
    g_DeviceStateGLES = &m_Device.GetState();
    const std::vector<std::string> clearCalls = {"glClearDepthf 1", "glClear 0x0100"};
    const std::vector<std::string> maskThenClear = {"glDepthMask 1", "glClearDepthf 1", "glClear 0x0100"};
    struct Case
    {
        const char* what;
        // The object in force when the clear runs, and the one applied right after it.
        GfxDepthState current, next;
        std::vector<std::string> clear, afterClear;
    };
    // The clear leaves depth writes on, and the last column follows from that. After it, {1, 4}
    // needs no glDepthMask, while {0, 2} needs one to turn writes off, although the object before
    // the clear had them off too. Only objects that already write skip the mask call before the
    // clear.
    const Case cases[] = {
        {"always, no writes: the mask alone", {0, 8}, {0, 8}, maskThenClear, {"glDepthMask 0"}},
        {"the test disabled: the mask alone", {0, 0}, {0, 0}, maskThenClear, {"glDepthMask 0"}},
        {"always, no writes, then less or equal with writes: the test comes on", {0, 8}, {1, 4}, maskThenClear,
         {"glEnable 0x0B71", "glDepthFunc 0x0203"}},
        {"always, no writes, then always with writes: the test comes on to write", {0, 8}, {1, 8}, maskThenClear,
         {"glEnable 0x0B71", "glDepthFunc 0x0207"}},
        {"always, no writes, then less: the test comes on, writes off", {0, 8}, {0, 2}, maskThenClear,
         {"glEnable 0x0B71", "glDepthFunc 0x0201", "glDepthMask 0"}},
        {"less or equal, no writes: the test stays on", {0, 4}, {0, 4}, maskThenClear, {"glDepthMask 0"}},
        {"less or equal with writes: nothing to switch", {1, 4}, {1, 4}, clearCalls, {}},
        {"always with writes: nothing to switch", {1, 8}, {1, 8}, clearCalls, {}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from the GL state of its current object, reached from a real test.
        m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 4}));
        m_Device.SetDepthState(m_Device.CreateDepthState(c.current));
        fakegl::ClearCalls();
        // Depth only, so no colour value or colour mask call may appear, whatever colour is
        // passed.
        m_Device.Clear(2, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        EXPECT_EQ(c.clear, fakegl::Calls()) << c.what;
        fakegl::ClearCalls();
        m_Device.SetDepthState(m_Device.CreateDepthState(c.next));
        EXPECT_EQ(c.afterClear, fakegl::Calls()) << c.what;
    }
}

TEST_F(DeviceStateGLESTest, SRGBWritesSwitchOnlyWhereTheCapabilitiesAllow)
{
    struct Case
    {
        const char* what;
        bool writes, control, offOnLinear;
        int linearTargets;
        std::vector<std::string> expected;
        bool reported;
    };
    // The last column is what GetSRGBWrite returns, which is separate from what GL was told: the
    // third and fourth cases report true without any GL call. Only where sRGB framebuffer writes
    // are missing altogether is the request itself dropped.
    const Case cases[] = {
        {"no sRGB framebuffer writes: nothing, as on this platform", false, true, false, 0, {}, false},
        {"writes and control", true, true, false, 0, {"glEnable 0x8DB9"}, true},
        {"writes without control are recorded only", true, false, false, 0, {}, false},
        {"linear targets keep writes off (off since the invalidation)", true, true, true, 1, {}, true},
    };
    for (const Case& c : cases)
    {
        GraphicsCapsGLES& g = GetGraphicsCaps().gles;
        g.hasFramebufferSRGBWrites = c.writes;
        g.hasSRGBWriteControl = c.control;
        g.disableSRGBWriteOnLinearTargets = c.offOnLinear;
        // Starts each case with writes off. The second case turns them on, and the fourth expects
        // no call precisely because they are off already.
        m_Device.InvalidateState();
        m_Device.GetState().linearTargets = c.linearTargets;
        fakegl::ClearCalls();
        m_Device.SetSRGBWrite(true);
        // The repeat must add no call, so the one glEnable of the second case stays the only one.
        m_Device.SetSRGBWrite(true);
        EXPECT_EQ(c.expected, fakegl::Calls()) << c.what;
        EXPECT_EQ(c.reported, m_Device.GetSRGBWrite()) << c.what;
    }
    // Binding an sRGB target lets the request through.
    m_Device.GetState().linearTargets = 0;
    fakegl::ClearCalls();
    // This continues from the last case, whose request for sRGB writes was recorded but held back
    // by the linear target. With that count at 0, updating alone sends the enable without a new
    // request.
    gles::UpdateSRGBWrite(m_Device.GetState());
    EXPECT_EQ(std::vector<std::string>{"glEnable 0x8DB9"}, fakegl::Calls());
}

TEST_F(DeviceStateGLESTest, BarriersDefaultsAndTheColourMaskWorkaround)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    ApiGLES& api = m_Device.GetApi();
    // The entry point is taken from the fake's table by hand, so that the barrier calls show up in
    // the log.
    api.glBlendBarrier = reinterpret_cast<decltype(api.glBlendBarrier)>(fakegl::Lookup("glBlendBarrier"));
    struct Case
    {
        bool advanced, coherent;
        size_t barriers;
    };
    // A barrier is needed only where advanced blending exists but is not coherent, so just the
    // last combination expects one.
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 1}})
    {
        caps.hasBlendAdvanced = c.advanced;
        caps.hasBlendAdvancedCoherent = c.coherent;
        fakegl::ClearCalls();
        m_Device.RenderTargetBarrier();
        EXPECT_EQ(c.barriers, fakegl::Calls("glBlendBarrier").size()) << c.advanced << c.coherent;
    }

    caps.gles.defaultColorFormat = 4;
    // Format 2 is the HDR choice when it is supported; otherwise the HDR query falls back to the
    // default format, 4 here.
    caps.supportsRenderTextureFormat[2] = false;
    EXPECT_EQ(4, m_Device.GetDefaultRTFormat());
    EXPECT_EQ(4, m_Device.GetDefaultHDRRTFormat());
    caps.supportsRenderTextureFormat[2] = true;
    EXPECT_EQ(2, m_Device.GetDefaultHDRRTFormat());

    // With the work-around, "write nothing" blends (zero, one) on every channel instead of masking.
    caps.gles.useColorMaskWorkaround = true;
    // A fresh device started with the work-around on, so none of its blend objects was created
    // without it.
    GfxDeviceGLES device;
    StartDeviceState(device, kGfxLevelES2);
    fakegl::ClearCalls();
    device.SetBlendState(device.CreateBlendState(Blend(0, 5, 10)));
    // Factors (zero, one) compute 0 * source + 1 * destination, which keeps the target as it is.
    // The record's own factors 5 and 10 are ignored, and no glColorMask is issued.
    const std::vector<std::string> expected = {"glEnable 0x0BE2", "glBlendFuncSeparate 0x0000 0x0001 0x0000 0x0001",
                                               "glBlendEquationSeparate 0x8006 0x8006"};
    EXPECT_EQ(expected, fakegl::Calls());
}

TEST_F(DeviceStateGLESTest, FramePresentAndLevelNames)
{
    // Present clears only the alpha of the default framebuffer to 1, then swaps (no window here).
    m_Device.BeginFrame();
    EXPECT_TRUE(fakegl::Calls().empty()) << "framebuffer 0 is already bound after the invalidation";
    m_Device.EndFrame();
    // Installed before the log is cleared, so only the calls of the present itself are compared.
    // The mask 0 0 0 1 keeps the rendered colour, and the last call opens all channels for the
    // next frame.
    m_Device.InstallWindowAlphaClear();
    fakegl::ClearCalls();
    m_Device.PresentFrame();
    // One clear: the window layer's before the swap, not a second one of the device's own.
    const std::vector<std::string> alphaClear = {"glColorMask 0 0 0 1", "glClearColor 0 0 0 1", "glClear 0x4000",
                                                 "glColorMask 1 1 1 1"};
    EXPECT_EQ(alphaClear, fakegl::Calls());

    // Plug-in rendering: an error left between the two calls is reported with its label, and the
    // state is forced back afterwards.
    fakegl::Get().errors = {GL_INVALID_ENUM};
    {
        gfxtest::ConsoleCapture console;
        m_Device.BeforePluginRender();
        // The assignment replaces the whole queue, so exactly one error is pending for
        // AfterPluginRender, whatever BeforePluginRender did with the first one.
        fakegl::Get().errors = {GL_INVALID_ENUM};
        fakegl::ClearCalls();
        m_Device.AfterPluginRender();
        bool reported = false;
        for (const std::string& line : gfxtest::ConsoleCapture::Lines())
            reported = reported || line.find("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range") != std::string::npos;
        EXPECT_TRUE(reported);
        EXPECT_FALSE(fakegl::Calls("glDisable 0x0B71").empty()) << "InvalidateState ran";
    }

    struct Case
    {
        GfxDeviceLevelGL level;
        const char* name;
    };
    // The leading space and the angle brackets are part of the returned strings.
    const Case names[] = {{kGfxLevelNone, " <OpenGL>"},        {kGfxLevelES2, " <OpenGL ES 2.0>"},
                          {kGfxLevelES31AEP, " <OpenGL ES 3.1 AEP>"}, {kGfxLevelLegacy21, " <OpenGL 2.1 (deprecated)>"},
                          {kGfxLevelCore32, " <OpenGL 3.2>"},    {kGfxLevelCore45, " <OpenGL 4.5>"}};
    for (const Case& c : names)
        EXPECT_STREQ(c.name, GetGfxDeviceLevelString(c.level));
    // "force-clamped" picks the second table.
    const char* argv[] = {"player", "-force-clamped"};
    SetupArgv(2, argv);
    EXPECT_STREQ(" <OpenGL ES 2.0 (no extensions)>", GetGfxDeviceLevelString(kGfxLevelES2));
    // This level reads the same in both tables, unlike ES 2.0, which gains "(no extensions)".
    EXPECT_STREQ(" <OpenGL 2.1 (deprecated)>", GetGfxDeviceLevelString(kGfxLevelLegacy21));
    // The command line is process-wide; emptying it keeps the option from reaching later tests.
    SetupArgv(0, nullptr);
}

TEST_F(DeviceStateGLESTest, DummySurfacesMaskColourAndDisableDepth)
{
    // Surfaces whose platform creation failed: the render-target setup that names them is what
    // masks colour and turns the depth test off.
    RenderSurfaceBase dummyColor = {}, dummyDepth = {};
    dummyColor.flags = dummyDepth.flags = kSurfaceCreatePlatformFailed;
    // Colour and depth surfaces share one record type here, and this field marks the first as the
    // colour one.
    dummyColor.colorSurface = 1;
    GfxRenderTargetSetup dummySetup;
    gles::FillRenderTargetSetup(&dummySetup, &dummyColor, &dummyDepth);
    // Kept so that the test can go back to the real targets afterwards.
    const GfxRenderTargetSetup backBuffer = m_Device.GetFramebuffer().GetPendingSetup();

    m_Device.SetBlendState(m_Device.CreateBlendState(Blend(15, 5, 10)));
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 4}));
    m_Device.SetRenderTargets(dummySetup);
    fakegl::ClearCalls();
    // The same objects as before the target change, and yet they must reach GL: what an object
    // turns into depends on the bound targets, so switching targets must not let the equal object
    // be skipped.
    m_Device.SetBlendState(m_Device.CreateBlendState(Blend(15, 5, 10)));
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 4}));
    const std::vector<std::string> dummy = {"glColorMask 0 0 0 0", "glDisable 0x0B71", "glDepthMask 0"};
    EXPECT_EQ(dummy, fakegl::Calls())
        << "blending stays as the object has it, but nothing is written";
    m_Device.SetRenderTargets(backBuffer);
    fakegl::ClearCalls();
    m_Device.SetBlendState(m_Device.CreateBlendState(Blend(15, 5, 10)));
    m_Device.SetDepthState(m_Device.CreateDepthState(GfxDepthState{1, 4}));
    // No blend enable or factors are expected on the way back, because the dummy targets changed
    // only the channel mask and the depth state.
    const std::vector<std::string> real = {"glColorMask 1 1 1 1", "glEnable 0x0B71", "glDepthFunc 0x0203", "glDepthMask 1"};
    EXPECT_EQ(real, fakegl::Calls());
}

TEST_F(DeviceStateGLESTest, StencilCompareZeroPassesEveryFragment)
{
    g_DeviceStateGLES = &m_Device.GetState();
    // An unset compare function (0) must not reject everything: it compares as "always".
    struct Case
    {
        uint8_t compare;
        GLenum gl;
    };
    const Case cases[] = {{0, GL_ALWAYS}, {1, GL_NEVER}, {8, GL_ALWAYS}};
    // Incremented before use, so the cases run with references 2, 3 and 4, and each application
    // differs from the one before it in the reference too.
    int reference = 1;
    for (const Case& c : cases)
    {
        const GfxStencilState source = {1, 255, 255, 0, c.compare, 0, 0, 0, c.compare, 0, 0, 0};
        const DeviceStencilStateGLES* s = static_cast<const DeviceStencilStateGLES*>(m_Device.CreateStencilState(source));
        EXPECT_EQ(c.gl, s->stencilFuncFront) << (int)c.compare;
        EXPECT_EQ(c.gl, s->stencilFuncBack) << (int)c.compare;
        fakegl::ClearCalls();
        m_Device.SetStencilState(s, ++reference);
        char front[64], back[64];
        // Matches the fake's log format, with enums as at least four upper-case hex digits:
        // "always" reads 0x0207 and "never" 0x0200.
        snprintf(front, sizeof(front), "glStencilFuncSeparate 0x0404 0x%04X %d 255", c.gl, reference);
        snprintf(back, sizeof(back), "glStencilFuncSeparate 0x0405 0x%04X %d 255", c.gl, reference);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<std::string>{front, back}), fakegl::Calls("glStencilFuncSeparate")) << (int)c.compare;
    }
}

TEST_F(DeviceStateGLESTest, InvertedProjectionIsIgnored)
{
    float values[16];
    // Sixteen different non-zero values, so a sign change or a swap of any elements would show in
    // the byte comparison.
    for (int i = 0; i < 16; ++i)
        values[i] = (float)(i + 1);
    const Matrix4x4f projection(values);
    m_Device.SetProjectionMatrix(projection);
    // A copy, not a reference: the getter returns the device's own matrix, and a reference would
    // compare it with itself.
    const Matrix4x4f before = m_Device.GetDeviceProjectionMatrix();
    const Vector4f paramsBefore = m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams);
    m_Device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(0, memcmp(&before, &m_Device.GetDeviceProjectionMatrix(), sizeof(before))) << "the projection is not flipped";
    EXPECT_EQ(paramsBefore.x, m_Device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
    // Inversion is still requested here, so this covers a projection set after the request as well
    // as the one set before it.
    m_Device.SetProjectionMatrix(projection);
    EXPECT_EQ(0, memcmp(&before, &m_Device.GetDeviceProjectionMatrix(), sizeof(before))) << "nor the next one";
}

TEST_F(DeviceStateGLESTest, ConstantBuffersADrawStillReadsAreSwappedForAnotherOfThePool)
{
    InstallFakeES3();
    GfxDeviceGLES device;
    StartDeviceState(device, kGfxLevelES3);
    ConstantBuffersGLES& cbs = device.GetState().constantBuffers;
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    cbs.UpdateCB(7, 64, nullptr);
    const int index = cbs.FindAndBindCB(7, 3, 64);
    // The first update gives the block its GL buffer, whose name is then compared with the later
    // ones.
    cbs.UpdateBuffers();
    const uint32_t first = cbs.GetBuffer(index).buffer->GetName();
    BufferManagerGLES* pool = GetBufferManagerGLESIfExists();
    ASSERT_NE(nullptr, pool);
    // The pool may already hold waiting buffers, so the check below is for one more than this
    // count.
    const size_t pending = pool->GetPendingCount();

    // A draw of this frame reads the buffer: new values go into another of the pool's buffers.
    cbs.RecordRender();
    // Writing in place would change data that the recorded draw still has to read, which is why
    // this update must move to another buffer.
    cbs.SetCBConstant(index, 0, color, 16);
    fakegl::ClearCalls();
    cbs.UpdateBuffers();
    const uint32_t second = cbs.GetBuffer(index).buffer->GetName();
    EXPECT_NE(first, second);
    EXPECT_EQ(pending + 1, pool->GetPendingCount()) << "the one in flight waits in the pool";
    // The new buffer has another GL name, so binding point 3 must be set again even though the
    // block's index is the same.
    EXPECT_EQ(std::vector<std::string>{"glBindBufferBase 0x8A11 3 " + std::to_string(second)}, fakegl::Calls("glBindBufferBase"));

    // One no draw reads is written where it is.
    cbs.SetCBConstant(index, 0, color + 1, 4);
    cbs.UpdateBuffers();
    EXPECT_EQ(second, cbs.GetBuffer(index).buffer->GetName());
}
