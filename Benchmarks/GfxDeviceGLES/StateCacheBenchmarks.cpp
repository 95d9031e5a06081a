// The GL state cache: GL calls a fixed per-frame state script issues with and without the cache
// (a count, on a counting entry-point table), and the cost of a skipped call beside memcmp of the
// same state words.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
uint64_t s_GLCalls = 0;

void GL_APIENTRY C_Enable(GLenum) { ++s_GLCalls; }
void GL_APIENTRY C_Disable(GLenum) { ++s_GLCalls; }
void GL_APIENTRY C_UseProgram(GLuint) { ++s_GLCalls; }
void GL_APIENTRY C_ActiveTexture(GLenum) { ++s_GLCalls; }
void GL_APIENTRY C_BindTexture(GLenum, GLuint) { ++s_GLCalls; }
void GL_APIENTRY C_BindBuffer(GLenum, GLuint) { ++s_GLCalls; }
void GL_APIENTRY C_CullFace(GLenum) { ++s_GLCalls; }

void* CountingProc(const char* name)
{
    struct Entry { const char* name; void* f; };
    static const Entry kEntries[] = {
        {"glEnable", reinterpret_cast<void*>(&C_Enable)}, {"glDisable", reinterpret_cast<void*>(&C_Disable)},
        {"glUseProgram", reinterpret_cast<void*>(&C_UseProgram)}, {"glActiveTexture", reinterpret_cast<void*>(&C_ActiveTexture)},
        {"glBindTexture", reinterpret_cast<void*>(&C_BindTexture)}, {"glBindBuffer", reinterpret_cast<void*>(&C_BindBuffer)},
        {"glCullFace", reinterpret_cast<void*>(&C_CullFace)}};
    for (const Entry& e : kEntries)
        if (strcmp(e.name, name) == 0)
            return e.f;
    return nullptr;
}

// 200 draws' worth of state: four programs, three textures, two vertex buffers, depth on, blending
// off and back-face culling at every draw, as a renderer without its own diffing would set them.
void StateScript(ApiGLES& api)
{
    for (uint32_t i = 0; i < 200; ++i)
    {
        api.BindProgram(1 + (i / 50));
        api.BindTexture(0, 10 + (i / 70), kTexDim2D);
        api.BindArrayBuffer(20 + (i / 100));
        api.Enable(gl::kDepthTest);
        api.Disable(gl::kBlend);
        api.SetCullMode(2);
    }
}

void BM_GLCallsPerFrame(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    gles::SetProcAddressOverride(&CountingProc, &CountingProc);
    ApiGLES api;
    api.Load(kGfxLevelES2);
    if (cached)
        api.Invalidate(); // a valid cache skips what would not change GL state
    uint64_t frames = 0;
    s_GLCalls = 0;
    for (auto _ : state)
    {
        StateScript(api);
        ++frames;
    }
    state.counters["GLCallsPerFrame"] = benchmark::Counter(double(s_GLCalls) / double(frames ? frames : 1));
    state.SetLabel(cached ? "with state cache" : "without state cache");
    gles::SetProcAddressOverride(nullptr, nullptr);
}
BENCHMARK(BM_GLCallsPerFrame)->Arg(1)->Arg(0);

// Six state changes that the cache skips (values already set).
void BM_SkippedCachedCalls(benchmark::State& state)
{
    gles::SetProcAddressOverride(&CountingProc, &CountingProc);
    ApiGLES api;
    api.Load(kGfxLevelES2);
    api.Invalidate();
    StateScript(api);
    for (auto _ : state)
    {
        api.BindProgram(4);
        api.BindTexture(0, 12, kTexDim2D);
        api.BindArrayBuffer(21);
        api.Enable(gl::kDepthTest);
        api.Disable(gl::kBlend);
        api.SetCullMode(2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 6);
    gles::SetProcAddressOverride(nullptr, nullptr);
}
BENCHMARK(BM_SkippedCachedCalls);

// The reference: memcmp of the same six state words against their cached copies, one word each.
void BM_MemcmpSameWords(benchmark::State& state)
{
    uint32_t wanted[6] = {4, 12, 21, 1, 0, 2};
    uint32_t cached[6] = {4, 12, 21, 1, 0, 2};
    benchmark::DoNotOptimize(wanted);
    benchmark::DoNotOptimize(cached);
    int equal = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 6; ++i)
            equal += memcmp(&wanted[i], &cached[i], sizeof(uint32_t)) == 0;
        benchmark::DoNotOptimize(equal);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_MemcmpSameWords);
}
