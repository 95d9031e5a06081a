// A 1025 x 1025 terrain's frame on llvmpipe: its patches chosen, their buffers made current, queued
// and drawn through their render nodes, beside bare GL ES drawing the same patches from buffers of
// its own. The process CPU time is the figure (llvmpipe's threads work for both sides); the engine's
// own instructions per drawn patch come from the same frame on a device that only counts its draws, under callgrind
// (`--toggle-collect=*TerrainFrameOnCountingDevice*`).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "TerrainBenchmarkClasses.h"

namespace
{
const int kResolution = 1025;
const int kPatchSide = 17;
const char* const kVertexGlsl = "attribute vec3 pos;\nuniform mat4 m;\nvoid main() { gl_Position = m * vec4(pos, 1.0); }\n";
const char* const kFragmentGlsl = "void main() { gl_FragColor = vec4(1.0); }\n";
// Seen from a corner, a little above the hills: near patches fine, far ones coarse.
const Vector3f kCamera(-40.0f, 60.0f, -40.0f);
// Terrain x and z (0..1024) onto the clip square, height dropped: every patch lands on screen.
const float kMatrix[16] = {1.0f / 512, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f / 512, 0, 0, -1.0f, -1.0f, 0, 1};

double ProcessCpuSeconds()
{
    return benchgles::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

struct FrameScene
{
    GfxDevice* recording = nullptr;
    GfxDeviceGLES* gles = nullptr;
    TerrainData* data = nullptr;
    TerrainRenderer* renderer = nullptr;
    uint32_t program = 0;
};

TerrainData* NewRollingData()
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    Heightmap& heightmap = data->GetHeightmap();
    heightmap.SetResolution(kResolution);
    heightmap.SetSize(Vector3f(1024.0f, 100.0f, 1024.0f));
    std::vector<float> heights((size_t)kResolution * kResolution);
    for (int z = 0; z < kResolution; ++z)
        for (int x = 0; x < kResolution; ++x)
            heights[(size_t)z * kResolution + x] =
                0.5f + 0.2f * std::sin((float)x * 0.031f) * std::cos((float)z * 0.023f) + 0.05f * std::sin((float)(x + 2 * z) * 0.2f);
    heightmap.SetHeights(0, 0, kResolution, kResolution, heights.data(), false);
    return data;
}

// Made once: the classes on the recording device, then a GL device beside it (null without GL).
FrameScene* GetScene()
{
    static FrameScene* s_Scene = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Scene;
    s_Tried = true;
    InitializeTerrainBenchmarkClasses();
    FrameScene* scene = new FrameScene();
    scene->recording = &GetGfxDevice();
    scene->data = NewRollingData();
    scene->renderer = new TerrainRenderer(0, PPtr<TerrainData>(scene->data), Vector3f(0, 0, 0));
    unsetenv("DISPLAY");
    scene->gles = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
    if (scene->gles != nullptr)
    {
        SetGfxDevice(scene->gles);
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        ShaderPassContextInitialize();
        InitializeMeshVertexFormatManager();
        scene->gles->BeginFrame();
        RenderTextureMap::Initialize();
        RenderTexture::SetBackbufferActive();
        scene->program = benchgles::LinkBareProgram(scene->gles->GetApi(), kVertexGlsl, kFragmentGlsl, {{0, "pos"}});
        SetGfxDevice(scene->recording);
    }
    s_Scene = scene;
    return s_Scene;
}

// The engine's side of a frame: patches chosen and made current, queued, each node's callback
// drawing it. Returns the patches drawn.
int EngineFrame(TerrainRenderer& renderer, RenderNodeQueue& queue, const ChannelAssigns& channels)
{
    renderer.RenderStep1(kCamera, 0.3f, 60.0f, 720.0f, 0, 5.0f, 0.0f);
    renderer.RenderStep2();
    const dynamic_array<Material*> none(kMemTempAlloc);
    renderer.RenderStep3(nullptr, 0, false, 0, nullptr, none, nullptr);
    IntermediateRenderers& list = GetRendererScene().GetIntermediateRenderers();
    std::vector<BaseRenderer*> renderers;
    renderers.reserve(list.GetSceneNodes().size());
    for (const SceneNode& node : list.GetSceneNodes())
        renderers.push_back(node.renderer);
    queue.SetNodeCount(0);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), queue);
    for (unsigned i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).renderCallback(queue, i, channels, 0);
    const int drawn = (int)queue.GetNodeCount();
    queue.Cleanup();
    list.Clear(0);
    return drawn;
}

// Kept out of line so that callgrind can collect it alone.
__attribute__((noinline)) int TerrainFrameOnCountingDevice(TerrainRenderer& renderer, RenderNodeQueue& queue,
                                                             const ChannelAssigns& channels)
{
    return EngineFrame(renderer, queue, channels);
}

void BeginDraw(ApiGLES& api, uint32_t program)
{
    api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
    api.glClearColor(0, 0, 0, 1);
    api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    api.glDisable(GL_DEPTH_TEST);
    api.glDisable(GL_CULL_FACE);
    api.glDisable(GL_BLEND);
    api.BindProgram(program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(program, "m"), 1, GL_FALSE, kMatrix);
}

ChannelAssigns PositionChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    return channels;
}

void BM_TerrainFrame1025(benchmark::State& state)
{
    FrameScene* scene = GetScene();
    if (scene == nullptr || scene->gles == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    SetGfxDevice(scene->gles);
    ApiGLES& api = scene->gles->GetApi();
    const ChannelAssigns channels = PositionChannels();
    RenderNodeQueue queue(kMemTempAlloc);
    int drawn = 0;
    const double start = ProcessCpuSeconds(), mainStart = benchgles::ThreadCpuSeconds();
    for (auto _ : state)
    {
        BeginDraw(api, scene->program);
        drawn = EngineFrame(*scene->renderer, queue, channels);
        api.glFinish();
        benchgles::EndBenchFrame();
    }
    state.counters["processCpuMs"] = benchmark::Counter((ProcessCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
    benchgles::ReportMainThreadCpu(state, mainStart);
    state.counters["patches"] = drawn;
    scene->renderer->UnloadFromGfxDevice();
    scene->gles->InvalidateState();
    SetGfxDevice(scene->recording);
    if (drawn == 0)
        state.SkipWithError("no patch drawn");
}
BENCHMARK(BM_TerrainFrame1025)->Unit(benchmark::kMillisecond);

// The same patches as bare GL ES draws them: each drawn patch's 17 x 17 positions from the raw
// samples in a static buffer of its own, one shared index list of the full grid, a draw a patch.
void BM_RawGLESTerrainPatches1025(benchmark::State& state)
{
    FrameScene* scene = GetScene();
    if (scene == nullptr || scene->gles == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    // The patches the engine draws from this camera, on the recording device.
    const ChannelAssigns channels = PositionChannels();
    RenderNodeQueue queue(kMemTempAlloc);
    EngineFrame(*scene->renderer, queue, channels);
    std::vector<const QuadTreeNode*> patches;
    for (const QuadTreeNode& node : scene->renderer->GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
            patches.push_back(&node);
    SetGfxDevice(scene->gles);
    ApiGLES& api = scene->gles->GetApi();
    const Heightmap& heightmap = scene->data->GetHeightmap();
    const Vector3f scale = heightmap.GetScale();
    std::vector<uint32_t> buffers(patches.size() + 1);
    api.glGenBuffers((GLsizei)buffers.size(), buffers.data());
    std::vector<float> positions((size_t)kPatchSide * kPatchSide * 3);
    for (size_t p = 0; p < patches.size(); ++p)
    {
        const int step = 1 << patches[p]->level;
        const int x0 = patches[p]->x * (kPatchSide - 1) * step, z0 = patches[p]->z * (kPatchSide - 1) * step;
        float* out = positions.data();
        for (int z = 0; z < kPatchSide; ++z)
            for (int x = 0; x < kPatchSide; ++x)
            {
                const int sx = x0 + x * step, sz = z0 + z * step;
                *out++ = (float)sx * scale.x;
                *out++ = heightmap.GetHeight(sx, sz) * scale.y;
                *out++ = (float)sz * scale.z;
            }
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[p]);
        api.glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(positions.size() * sizeof(float)), positions.data(), GL_STATIC_DRAW);
    }
    std::vector<uint16_t> indices;
    for (int z = 0; z + 1 < kPatchSide; ++z)
        for (int x = 0; x + 1 < kPatchSide; ++x)
        {
            const uint16_t a = (uint16_t)(z * kPatchSide + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + kPatchSide),
                           d = (uint16_t)(c + 1);
            const uint16_t quad[6] = {a, c, b, b, c, d};
            indices.insert(indices.end(), quad, quad + 6);
        }
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.back());
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    const double start = ProcessCpuSeconds(), mainStart = benchgles::ThreadCpuSeconds();
    for (auto _ : state)
    {
        BeginDraw(api, scene->program);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.back());
        api.glEnableVertexAttribArray(0);
        for (size_t p = 0; p < patches.size(); ++p)
        {
            api.glBindBuffer(GL_ARRAY_BUFFER, buffers[p]);
            api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            api.glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_SHORT, nullptr);
        }
        api.glFinish();
    }
    state.counters["processCpuMs"] = benchmark::Counter((ProcessCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
    benchgles::ReportMainThreadCpu(state, mainStart);
    state.counters["patches"] = (double)patches.size();
    api.glDeleteBuffers((GLsizei)buffers.size(), buffers.data());
    scene->gles->InvalidateState();
    SetGfxDevice(scene->recording);
    scene->renderer->UnloadFromGfxDevice();
}
BENCHMARK(BM_RawGLESTerrainPatches1025)->Unit(benchmark::kMillisecond);

// A recording device that counts its draws and keeps no log of them: the log's copies are no
// work of the engine's.
class DrawCountingDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int drawRangeCount, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        draws += drawRangeCount;
    }
    long long draws = 0;
};

// The engine's frame alone on a device that draws nothing: what callgrind counts per drawn patch.
void BM_TerrainFrame1025OnCountingDevice(benchmark::State& state)
{
    FrameScene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no scene");
        return;
    }
    static DrawCountingDevice* s_Device = new DrawCountingDevice();
    SetGfxDevice(s_Device);
    const ChannelAssigns channels = PositionChannels();
    RenderNodeQueue queue(kMemTempAlloc);
    // A first frame makes every drawn patch's buffers; the frames measured find them current.
    int drawn = EngineFrame(*scene->renderer, queue, channels);
    for (auto _ : state)
        drawn = TerrainFrameOnCountingDevice(*scene->renderer, queue, channels);
    state.counters["patches"] = drawn;
    scene->renderer->UnloadFromGfxDevice();
    SetGfxDevice(scene->recording);
    if (drawn == 0)
        state.SkipWithError("no patch drawn");
}
BENCHMARK(BM_TerrainFrame1025OnCountingDevice)->Unit(benchmark::kMillisecond);
} // namespace
