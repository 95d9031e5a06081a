// The device's pipeline state objects: GL calls a fixed per-frame script of blend, depth, stencil
// and raster objects issues when only differences are applied, against applying every object in
// full (a count, on a counting entry-point table), and the cost of an object set that changes nothing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Each SO_ stub below adds one here and does nothing else, so the count is the number of GL calls
// that reach the table, whatever their arguments, and no GL context is needed.
uint64_t s_StateObjectGLCalls = 0;

void GL_APIENTRY SO_Enable(GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_Disable(GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_ColorMask(GLboolean, GLboolean, GLboolean, GLboolean) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_BlendFuncSeparate(GLenum, GLenum, GLenum, GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_BlendEquationSeparate(GLenum, GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_DepthFunc(GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_DepthMask(GLboolean) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_CullFace(GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_PolygonOffset(GLfloat, GLfloat) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_StencilFuncSeparate(GLenum, GLenum, GLint, GLuint) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_StencilOpSeparate(GLenum, GLenum, GLenum, GLenum) { ++s_StateObjectGLCalls; }
void GL_APIENTRY SO_StencilMask(GLuint) { ++s_StateObjectGLCalls; }

// Looks the name up by a linear string search. A GL call without an entry here adds nothing to the
// count, so a new state call needs both a stub and an entry.
void* StateObjectCountingProc(const char* name)
{
    struct Entry { const char* name; void* f; };
// One argument gives both halves of an entry, so name and stub cannot drift apart:
// SO_ENTRY(Enable) becomes "glEnable" with SO_Enable.
#define SO_ENTRY(n) {"gl" #n, reinterpret_cast<void*>(&SO_##n)}
    static const Entry kEntries[] = {SO_ENTRY(Enable), SO_ENTRY(Disable), SO_ENTRY(ColorMask), SO_ENTRY(BlendFuncSeparate),
                                     SO_ENTRY(BlendEquationSeparate), SO_ENTRY(DepthFunc), SO_ENTRY(DepthMask),
                                     SO_ENTRY(CullFace), SO_ENTRY(PolygonOffset), SO_ENTRY(StencilFuncSeparate),
                                     SO_ENTRY(StencilOpSeparate), SO_ENTRY(StencilMask)};
#undef SO_ENTRY
    for (const Entry& e : kEntries)
        if (strcmp(e.name, name) == 0)
            return e.f;
    return nullptr;
}

// Index 0 holds the opaque set and index 1 the transparent one; the single stencil object serves
// both. The pointers come from the device that made them, so a script is used only with that
// device and while it exists.
struct StateObjectScript
{
    const DeviceBlendState* blends[2];
    const DeviceDepthState* depths[2];
    const DeviceRasterState* rasters[2];
    const DeviceStencilState* stencil;
};

StateObjectScript MakeStateObjectScript(GfxDeviceGLES& device)
{
    GfxBlendState opaque, alpha;
    // Clears the fields that are not set below, so that the two descriptions differ in nothing but
    // the blend factors assigned to alpha.
    memset(&opaque, 0, sizeof(opaque));
    opaque.renderTargetWriteMask = 15;
    opaque.srcBlend = opaque.srcBlendAlpha = 1;
    alpha = opaque;
    alpha.srcBlend = alpha.srcBlendAlpha = 5;
    alpha.dstBlend = alpha.dstBlendAlpha = 10;
    StateObjectScript s;
    s.blends[0] = device.CreateBlendState(opaque);
    s.blends[1] = device.CreateBlendState(alpha);
    // The two depth objects differ in their first value only, so a pass switch changes one depth
    // setting. The raster pair below is built the same way.
    s.depths[0] = device.CreateDepthState(GfxDepthState{1, 4});
    s.depths[1] = device.CreateDepthState(GfxDepthState{0, 4});
    s.rasters[0] = device.CreateRasterState(GfxRasterState{2, 0, 0.0f});
    s.rasters[1] = device.CreateRasterState(GfxRasterState{0, 0, 0.0f});
    const GfxStencilState stencil = {0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    s.stencil = device.CreateStencilState(stencil);
    return s;
}

// 200 draws: 150 opaque ones (depth writes, back-face culling), then 50 transparent ones.
void RunStateObjectScript(GfxDeviceGLES& device, const StateObjectScript& s, bool forgetCurrent)
{
    // Taken by reference: the resets below have to reach the device's own record of what is
    // current.
    DeviceStateGLES& state = device.GetState();
    for (int i = 0; i < 200; ++i)
    {
        // Draws 0 to 149 use set 0 and draws 150 to 199 use set 1. A frame played after another
        // one therefore switches sets twice, at draw 0 and at draw 150.
        const int pass = i < 150 ? 0 : 1;
        if (forgetCurrent)
        {
            // What a device without diffing does: every object applied from scratch.
            state.blendState = nullptr;
            state.depthState = nullptr;
            state.rasterState = nullptr;
            state.stencilState = nullptr;
            // The calls below pass reference 0, so -1 cannot match it.
            state.stencilRef = -1;
        }
        device.SetBlendState(s.blends[pass]);
        device.SetDepthState(s.depths[pass]);
        device.SetRasterState(s.rasters[pass]);
        device.SetStencilState(s.stencil, 0);
    }
}

void BM_StateObjectGLCallsPerFrame(benchmark::State& state)
{
    const bool diffed = state.range(0) != 0;
    // Installed before Init, so that the device's entry points resolve to the counting stubs.
    gles::SetProcAddressOverride(&StateObjectCountingProc, &StateObjectCountingProc);
    {
        // The inner scope destroys the device while the override is still in place.
        GfxDeviceGLES device;
        GfxDeviceLevelGL level = kGfxLevelES2;
        device.GetApi().Init(level);
        device.InitCommonState(device.GetState());
        device.InvalidateState();
        const StateObjectScript script = MakeStateObjectScript(device);
        uint64_t frames = 0;
        // Zeroed after the setup, so that only calls made by the frames are counted.
        s_StateObjectGLCalls = 0;
        for (auto _ : state)
        {
            RunStateObjectScript(device, script, !diffed);
            ++frames;
        }
        // An average, because the first frame starts from invalidated state and can cost more than
        // the later ones. The inner test avoids a division by zero when no frame ran.
        state.counters["GLCallsPerFrame"] = benchmark::Counter(double(s_StateObjectGLCalls) / double(frames ? frames : 1));
        state.SetLabel(diffed ? "state objects diffed" : "every object applied in full");
    }
    gles::SetProcAddressOverride(nullptr, nullptr);
}
BENCHMARK(BM_StateObjectGLCallsPerFrame)->Arg(1)->Arg(0);

// Setting the four current objects again: four pointer comparisons.
void BM_UnchangedStateObjects(benchmark::State& state)
{
    gles::SetProcAddressOverride(&StateObjectCountingProc, &StateObjectCountingProc);
    {
        GfxDeviceGLES device;
        GfxDeviceLevelGL level = kGfxLevelES2;
        device.GetApi().Init(level);
        device.InitCommonState(device.GetState());
        device.InvalidateState();
        const StateObjectScript s = MakeStateObjectScript(device);
        // One pass leaves set 1 current, because draw 199 uses it. The loop must then set index 1
        // and stencil reference 0 again; with index 0 the first iteration would be a real change.
        RunStateObjectScript(device, s, false);
        for (auto _ : state)
        {
            device.SetBlendState(s.blends[1]);
            device.SetDepthState(s.depths[1]);
            device.SetRasterState(s.rasters[1]);
            device.SetStencilState(s.stencil, 0);
            benchmark::ClobberMemory();
        }
        // Four set calls an iteration, so the rate is per call and not per group.
        state.SetItemsProcessed(state.iterations() * 4);
    }
    gles::SetProcAddressOverride(nullptr, nullptr);
}
BENCHMARK(BM_UnchangedStateObjects);
}
