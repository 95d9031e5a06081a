// A frame of 20,000 camera-facing particles on llvmpipe: the geometry job writing their quads into the
// dynamic vertex buffer and the render node's draws over the shared quad index list, beside bare GL ES
// filling the same 52-byte vertices in a plain loop and drawing them with the same program in the same
// pieces. Both report the main thread's CPU per frame (jobs run on the calling thread; llvmpipe's
// rasteriser threads are left out).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Tests/Particles/ParticleClasses.h"

namespace ParticleFrameBenchmarks
{
namespace
{
// More than one draw can take: at 16384 quads a draw, the raw version splits them into 16384 and
// 3616.
const int kParticles = 20000;

const char* const kVertexGlsl = "attribute vec4 pos;\nattribute vec4 col;\nuniform mat4 m;\nvarying vec4 c;\n"
                                "void main() { c = col; gl_Position = m * vec4(pos.xyz, 1.0); }\n";
const char* const kFragmentGlsl = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

// This and the three functions below are fixed answers for the particle system's player services
// and clock seed, so that time and seeds don't vary from run to run.
float DeltaTime()
{
    return 0.02f;
}
double CurTime()
{
    return 1.0;
}
int RaycastBudget()
{
    return 0;
}
uint32_t ClockSeed()
{
    return 1u;
}

// The null length array tells GL that the text ends at its terminating zero. The caller owns the
// returned shader and has to delete it.
uint32_t CompileStage(ApiGLES& api, GLenum type, const char* text)
{
    const uint32_t shader = api.glCreateShader(type);
    api.glShaderSource(shader, 1, &text, nullptr);
    api.glCompileShader(shader);
    return shader;
}

// Vertex colour through one matrix; position on attribute 0, colour on 1 (where the engine's
// vertex layout puts them).
uint32_t BuildProgram(ApiGLES& api)
{
    const uint32_t program = api.glCreateProgram();
    const uint32_t vs = CompileStage(api, GL_VERTEX_SHADER, kVertexGlsl);
    const uint32_t fs = CompileStage(api, GL_FRAGMENT_SHADER, kFragmentGlsl);
    api.glAttachShader(program, vs);
    api.glAttachShader(program, fs);
    // Attribute locations take effect at link time, so both have to be bound before glLinkProgram.
    // BM_RawGLES20000ParticleBillboards relies on these numbers when it sets its pointers.
    api.glBindAttribLocation(program, 0, "pos");
    api.glBindAttribLocation(program, 1, "col");
    api.glLinkProgram(program);
    // Deleting an attached shader only flags it: GL keeps it until the program lets go, so the
    // linked program still works.
    api.glDeleteShader(vs);
    api.glDeleteShader(fs);
    return program;
}

// The scene, made once: a device, a particle system of 20,000 particles of sizes 0.05 to 0.15 spread
// over the view of a camera at the origin looking down -z, and the program both sides draw with.
struct ParticleScene : ParticleTestSupport::ParticleObjects
{
    ParticleSystem& MakeSystem() { return NewSystem(true); }

    // The renderer and system point at components made through MakeSystem; GetScene fills these
    // fields once and the benchmarks then share them.
    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = nullptr;
    ParticleSystemCameraView view;
    Matrix4x4f worldToClip;
    uint32_t program = 0;
};

// Builds the scene on the first call and returns the same one afterwards. A failed first try is
// remembered too: later calls return null at once instead of setting up the device and the
// particle module again. The scene lives until the process ends.
ParticleScene* GetScene()
{
    static ParticleScene* s_Scene = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Scene;
    // Set before the work starts, so that each early return below counts as the one try.
    s_Tried = true;
    GfxDeviceGLES* device = benchgles::CreateFrameBenchDevice({&RegisterClass_GameObject, &RegisterClass_Component, &RegisterClass_Transform,
                                                               &RegisterClass_Renderer, &RegisterClass_Mesh, &RegisterClass_ParticleSystem,
                                                               &RegisterClass_ParticleSystemRenderer, &RegisterClass_WindZone});
    if (device == nullptr)
        return nullptr;
    InitializeParticlesModule();
    // Static, so the address handed over stays valid after this function returns. DeltaTime fills
    // the first two slots.
    static const ParticleSystemPlayerServices services = {&DeltaTime, &DeltaTime, &CurTime, &RaycastBudget};
    SetParticleSystemPlayerServices(&services);
    SetParticleSystemClockSeed(&ClockSeed);

    ParticleScene* scene = new ParticleScene();
    ParticleSystem& system = scene->MakeSystem();
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    // The limit is raised before the records are handed over. If the system still holds another
    // number of particles afterwards, the count check below gives up on the scene.
    system.SetMaxNumParticles(kParticles);
    renderer.SetMaxParticleSize(10.0f);

    std::vector<ParticleSystemParticle> records((size_t)kParticles);
    // A fixed seed gives the same particles in each run.
    Rand random(17);
    for (ParticleSystemParticle& r : records)
    {
        r = ParticleSystemParticle();
        // Depth lies between 5 and 25 in front of the camera, and x and y reach up to half of it
        // either way. At z = -10 they stay within 5, inside the half height of about 5.77 that a
        // 60 degree view has there.
        const float z = -5.0f - random.GetFloat() * 20.0f;
        r.position = Vector3f((random.GetFloat() * 2.0f - 1.0f) * 0.5f * -z, (random.GetFloat() * 2.0f - 1.0f) * 0.5f * -z, z);
        r.size = Vector3f(1.0f, 1.0f, 1.0f) * (0.05f + random.GetFloat() * 0.1f);
        r.color = ColorRGBA32((uint8_t)random.Get(), (uint8_t)random.Get(), 255, 255);
        r.randomSeed = random.Get();
        // Start and remaining lifetime are equal, so the particles are at the start of their
        // lives.
        r.lifetime = r.startLifetime = 1000.0f;
    }
    system.SetParticlesExternal(records.data(), kParticles);
    if (system.GetParticleCount() != kParticles)
        return nullptr;

    // With the camera at the origin and unrotated, the world to clip matrix is the projection
    // alone.
    scene->view.worldToCamera.SetIdentity();
    scene->view.worldToClip.SetPerspective(60.0f, (float)ContextGLES::GetWidth() / (float)ContextGLES::GetHeight(), 0.3f, 100.0f);
    scene->view.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    scene->view.cullingMask = 0xFFFFFFFFu;
    scene->view.farPlaneLength = 115.0f;
    scene->view.farClip = 100.0f;
    scene->view.orthographic = false;
    scene->worldToClip = scene->view.worldToClip;
    scene->renderer = &renderer;
    scene->system = &system;
    scene->program = BuildProgram(device->GetApi());
    s_Scene = scene;
    return s_Scene;
}

// The common start of a frame for both benchmarks: same viewport, clear, state and matrix. Depth
// test, culling and blending are off, so particles hidden behind others are still rasterised and
// the winding of the quads doesn't matter.
void BeginDraw(ApiGLES& api, const ParticleScene& scene)
{
    api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
    api.glClearColor(0, 0, 0, 1);
    api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    api.glDisable(GL_DEPTH_TEST);
    api.glDisable(GL_CULL_FACE);
    api.glDisable(GL_BLEND);
    // Has to come before the uniform is set, since glUniformMatrix4fv writes to the program in
    // use.
    api.BindProgram(scene.program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(scene.program, "m"), 1, GL_FALSE, scene.worldToClip.GetPtr());
}

// Each frame runs the geometry job, rebuilds the render node queue from the renderer and calls the
// node's own callback to draw. The order matters: the job writes the quads that the node then
// draws.
void BM_Frame20000ParticleBillboards(benchmark::State& state)
{
    ParticleScene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the particles were not kept");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    // Position and colour are the two inputs the program has, so only these channels are bound.
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* renderers[1] = {scene->renderer};
    int drawn = 0;
    // Taken after the scene and queue are set up, so the counter covers the frames alone.
    const double start = benchgles::ThreadCpuSeconds();
    for (auto _ : state)
    {
        ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, scene->view, scene->view.worldToCamera);
        // The queue is reused, so the last frame's node is dropped first; otherwise the count test
        // below would no longer see exactly one.
        queue.Cleanup();
        queue.SetNodeCount(0);
        AddRenderersToRenderNodeQueue(renderers, 1, queue);
        BeginDraw(api, *scene);
        // With no node, or more than one, the frame draws no particles. If that holds for every
        // frame, drawn stays 0 and the check after the loop reports an error.
        if (queue.GetNodeCount() == 1)
        {
            const BatchInstanceData instance = {0, 0};
            const RenderMultipleData batch = {&instance, 1, false, 0};
            queue.GetNode(0).renderMultipleCallback(queue, batch, channels);
            drawn = (int)scene->renderer->GetGeometry().particleCount;
        }
        // Waits until GL has finished, so that a frame's rendering ends within its own iteration
        // instead of piling up into later ones.
        api.glFinish();
        benchgles::EndBenchFrame();
    }
    // Seconds times 1000, then divided by the iteration count: 0.5 s of CPU over 100 frames shows
    // as 5.
    state.counters["mainThreadCpuMs"] =
        benchmark::Counter((benchgles::ThreadCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
    queue.Cleanup();
    // BeginDraw changed GL state through the raw api, so the device must not go on relying on what
    // it remembers of it.
    device.InvalidateState();
    if (drawn != kParticles)
        state.SkipWithError("the node did not draw every particle");
    state.SetItemsProcessed((int64_t)state.iterations() * kParticles);
    state.SetLabel("geometry job into the dynamic VBO, the node's draws over the shared quad indices");
}
BENCHMARK(BM_Frame20000ParticleBillboards)->Unit(benchmark::kMillisecond);

// The same vertices as plain code writes them: the camera-facing corners of each particle, the
// normal, colour, uv and the next frame's uv, then streamed and drawn in the engine's pieces of at
// most 16384 quads over one static quad index list.
void BM_RawGLES20000ParticleBillboards(benchmark::State& state)
{
    ParticleScene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the particles were not kept");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    const ParticleSystemParticles& particles = scene->system->GetParticles();
    // Indices are 16 bit, which sets the size of a piece: 16384 quads of 4 vertices use indices 0
    // to 65535, the whole range. Quad 1 becomes 4, 5, 6 and 4, 6, 7. The list is uploaded once and
    // serves each draw.
    std::vector<uint16_t> indices((size_t)kParticleMaxQuadsPerDraw * 6);
    for (uint32_t q = 0; q < (uint32_t)kParticleMaxQuadsPerDraw; ++q)
    {
        const uint16_t base = (uint16_t)(q * 4);
        const uint16_t quad[6] = {base, (uint16_t)(base + 1), (uint16_t)(base + 2), base, (uint16_t)(base + 2), (uint16_t)(base + 3)};
        std::memcpy(&indices[q * 6], quad, sizeof(quad));
    }
    uint32_t buffers[2];
    api.glGenBuffers(2, buffers);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    std::vector<ParticleQuadVertex> vertices((size_t)kParticles * 4);
    // The same for all corners, so it is worked out once outside the loop.
    const Vector3f normal(0.0f, 0.0f, 0.70710677f);
    const double start = benchgles::ThreadCpuSeconds();
    for (auto _ : state)
    {
        // Fills all the vertices in ordinary memory first, four to a particle, and uploads them in
        // one go afterwards.
        ParticleQuadVertex* out = vertices.data();
        for (int i = 0; i < kParticles; ++i, out += 4)
        {
            const Vector3f c = particles.position.Get((size_t)i);
            const float h = particles.sizeX[(size_t)i] * 0.5f;
            // Clockwise from the top left, in the order the index list expects. The unrotated
            // camera makes world x and y the screen's axes, so the corners need only offsets: a
            // size of 0.1 puts them 0.05 from the centre each way.
            const Vector3f corners[4] = {c + Vector3f(-h, h, 0.0f), c + Vector3f(h, h, 0.0f), c + Vector3f(h, -h, 0.0f),
                                         c + Vector3f(-h, -h, 0.0f)};
            const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f}, v[4] = {1.0f, 1.0f, 0.0f, 0.0f};
            for (int k = 0; k < 4; ++k)
            {
                out[k].position = corners[k];
                out[k].normal = normal;
                out[k].color = particles.color[(size_t)i];
                out[k].uv = Vector2f(u[k], v[k]);
                // The next frame's uv repeats the current one, as these particles have no texture
                // animation here.
                out[k].tangent[0] = u[k];
                out[k].tangent[1] = v[k];
                out[k].tangent[2] = 0.0f;
                out[k].tangent[3] = particles.rotation.z[(size_t)i];
            }
        }
        BeginDraw(api, *scene);
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // Gives the buffer new contents of 20,000 * 4 * 52 = 4,160,000 bytes each frame. Replacing
        // the whole store lets the driver hand out fresh memory instead of waiting for draws that
        // still read the old one.
        api.glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(ParticleQuadVertex)), vertices.data(), GL_STREAM_DRAW);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        api.glEnableVertexAttribArray(0);
        api.glEnableVertexAttribArray(1);
        // Two rounds: quads 0 to 16383, then the remaining 3616 starting at byte 16384 * 4 * 52 =
        // 3,407,872.
        for (int first = 0; first < kParticles; first += kParticleMaxQuadsPerDraw)
        {
            const int quads = std::min(kParticles - first, (int)kParticleMaxQuadsPerDraw);
            const size_t offset = (size_t)first * 4 * sizeof(ParticleQuadVertex);
            // The index list starts at 0 for each piece, so the attribute pointers are moved to
            // the piece's first vertex instead. With a buffer bound to GL_ARRAY_BUFFER the pointer
            // argument is a byte offset into it, so that binding must still be in place here.
            api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleQuadVertex), reinterpret_cast<const void*>(offset));
            // The colour follows two vectors of three floats, position and normal, hence byte 24.
            // Its four bytes are normalised, so 255 reaches the shader as 1.0.
            api.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleQuadVertex),
                                      reinterpret_cast<const void*>(offset + 24));
            api.glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        }
        api.glFinish();
    }
    state.counters["mainThreadCpuMs"] =
        benchmark::Counter((benchgles::ThreadCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
    api.glDisableVertexAttribArray(1);
    api.glDeleteBuffers(2, buffers);
    // The program, buffers and attribute arrays were changed without the device knowing; it has to
    // forget its picture of them before other code draws through it.
    device.InvalidateState();
    state.SetItemsProcessed((int64_t)state.iterations() * kParticles);
    state.SetLabel("bare GL ES: the same vertices filled by a plain loop, streamed, drawn in the same pieces");
}
BENCHMARK(BM_RawGLES20000ParticleBillboards)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace ParticleFrameBenchmarks
