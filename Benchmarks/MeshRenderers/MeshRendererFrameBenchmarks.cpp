// A frame of 10,000 mesh renderers on llvmpipe (culling, the forward loop, the draws) beside bare GL
// ES issuing the same draws with the same state, each alone and both in alternating batches; the extraction of the same 10,000 visible renderers
// into a render node queue beside a plain copy of their shared data; LOD selection of 10,000 groups
// beside the one-square-root formula; 1,000 cubes drawn through dynamic batching beside bare GL ES
// drawing each cube with its own call (and, as the floor under the batched frame, the batches' own
// geometry prepared once and drawn by bare GL ES); 1,000 lit spheres (a directional and four point lights, the
// point lights in additive passes) beside bare GL ES issuing the same draws and uniforms; a 2048 x 2048
// shadow map of 1,000 casters through RenderShadowMaps beside bare GL ES drawing them into a depth framebuffer.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Benchmarks/InterleavedPair.h"
#include "Benchmarks/MeshRenderers/MeshRendererBenchScene.h"

using namespace benchscene;

namespace
{
// A shader in its stored form, its GLSL ES programs reading the position from channel 0.
Shader* ReadStoredShader(const char* name, const std::string& source, const std::vector<std::string>& programs)
{
    // The order of the pieces matters: GpuProgramIndex n in the shader source refers to entry n of
    // this list. The lit shader relies on it, with its base program at 0 and its additive program
    // at 1.
    std::vector<std::string> pieces;
    for (const std::string& program : programs)
        pieces.push_back(TestSupport::MakeGlslProgramPiece(program, {{0, 0}}));
    return benchgles::ReadStoredShader(name, source, pieces);
}

// A camera that clears to black, sees `cullingMask` up to 200 units, and is not in the render
// manager's list: the benchmarks render it standalone.
Camera* MakeBenchCamera(const Vector3f& position, uint32_t cullingMask)
{
    GameObject* go = MakeBenchObject(position, 0);
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(camera);
    camera->Reset();
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera->SetFar(200.0f);
    camera->SetCullingMask(cullingMask);
    // Switched off before the object is activated, so activation meets a camera that is already
    // disabled. The benchmarks then call StandaloneRender or StandaloneCull on it directly.
    camera->SetEnabled(false);
    go->Activate();
    camera->AwakeFromLoad(0);
    return camera;
}

// One standalone render of the camera, finished on the GPU, with the frame's device counters.
const GfxDeviceStats::DrawStats& RenderCountedFrame(Camera& camera)
{
    // The result refers to the device's own statistics, which the next call resets, so callers
    // copy the counters they want before another frame is rendered. The reset comes first, so the
    // numbers belong to this one frame and do not add up over iterations.
    GfxDevice& device = GetGfxDevice();
    device.GetFrameStats().ResetFrame();
    device.GetFrameStats().BeginFrameStats();
    camera.StandaloneRender(0, nullptr, std::string());
    // Waits until the submitted work is complete. Without it an iteration could end with draws
    // still queued, and their cost would fall into a later one.
    static_cast<GfxDeviceGLES&>(device).GetApi().glFinish();
    device.GetFrameStats().EndClientFrameStats();
    return device.GetFrameStats().GetDrawStats();
}

// The null length array tells GL that the text ends at its terminating zero. The shader object
// belongs to the caller, which deletes it once it has been linked.
uint32_t CompileStage(ApiGLES& api, GLenum type, const char* text)
{
    const uint32_t shader = api.glCreateShader(type);
    api.glShaderSource(shader, 1, &text, nullptr);
    api.glCompileShader(shader);
    return shader;
}

// The bare GL ES program of the same text, its attributes at the device's locations (0 position, 2 normal).
uint32_t LinkRawProgram(ApiGLES& api, const char* vertexText, const char* fragmentText)
{
    // The stage define goes in front of the text. The fragment stage also gets a default float
    // precision, since GLSL ES has none there and would reject a float declared without one.
    const std::string vertex = std::string("#define VERTEX\n") + vertexText;
    const std::string fragment = std::string("#define FRAGMENT\nprecision mediump float;\n") + fragmentText;
    const uint32_t program = api.glCreateProgram();
    const uint32_t vs = CompileStage(api, GL_VERTEX_SHADER, vertex.c_str());
    const uint32_t fs = CompileStage(api, GL_FRAGMENT_SHADER, fragment.c_str());
    api.glAttachShader(program, vs);
    api.glAttachShader(program, fs);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. The
    // flat and caster programs have no _glesNormal; binding a name that a program does not use is
    // allowed and has no effect.
    api.glBindAttribLocation(program, 0, "_glesVertex");
    api.glBindAttribLocation(program, 2, "_glesNormal");
    api.glLinkProgram(program);
    // A shader attached to a program is only marked for deletion here. GL frees it when the
    // program goes, so deleting the program later is all the cleanup that remains.
    api.glDeleteShader(vs);
    api.glDeleteShader(fs);
    return program;
}

// A static buffer pair: vertices and 16-bit indices.
void MakeRawBuffers(ApiGLES& api, const void* vertices, size_t vertexBytes, const std::vector<uint16_t>& indices, uint32_t buffers[2])
{
    // Entry 0 is the vertex buffer and entry 1 the index buffer, the order that BeginRawFrame and
    // EndRawBenchmark expect. glBufferData copies the data, so the caller's arrays may go away
    // afterwards. Both buffers are left bound.
    api.glGenBuffers(2, buffers);
    api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    api.glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertexBytes, vertices, GL_STATIC_DRAW);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
}

// What every bare frame starts with: the full viewport cleared to black, depth tested, the buffer pair bound.
using benchgles::ThreadCpuSeconds;

// Reports the main thread's CPU milliseconds per iteration since `start`.
void ReportMainThreadCpu(benchmark::State& state, double start)
{
    // Takes seconds to milliseconds and lets the library divide by the iteration count: 1.2
    // seconds over 60 iterations is reported as 20. The start value has to come from the same
    // thread's clock.
    state.counters["mainThreadCpuMs"] = benchmark::Counter((ThreadCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
}

void BeginRawFrame(ApiGLES& api, const uint32_t buffers[2])
{
    api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
    api.glClearColor(0, 0, 0, 1);
    api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    api.glEnable(GL_DEPTH_TEST);
    api.glDepthFunc(GL_LEQUAL);
    // glVertexAttribPointer records whichever array buffer is bound when it is called, so this
    // binding has to come before the callers set up their vertex layout.
    api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
}

// The camera's view-projection, as the device composes it.
Matrix4x4f ViewProjectionOf(Camera& camera)
{
    // The projection is the left factor, so a point is taken into view space first and projected
    // second. Callers compute this once before their loops, as the benchmark cameras stay where
    // they were made.
    Matrix4x4f projection = camera.GetProjectionMatrix();
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(projection, camera.GetWorldToCameraMatrix(), viewProjection);
    return viewProjection;
}

// Every bare benchmark that gets as far as its draws must end here. Its GL calls went past the
// device, whose cached idea of the current state is then out of date; without InvalidateState the
// device could leave out a state change that it believes is already in force. Call it after the
// last bare draw, since it deletes the buffers and programs.
void EndRawBenchmark(GfxDeviceGLES& device, uint32_t buffers[2], std::initializer_list<uint32_t> programs)
{
    ApiGLES& api = device.GetApi();
    api.glDeleteBuffers(2, buffers);
    for (uint32_t program : programs)
        api.glDeleteProgram(program);
    device.InvalidateState();
}

// Quads stand one unit apart and are 0.8 wide, so neighbours do not overlap. The side also sets
// the camera's position and the item counts, while the 10k in the benchmark names is fixed text.
const int kGridSide = 100; // 100 x 100 quads
// The stored shaders and the bare programs are built from this same text, so both sides run the
// same vertex work. The bare side looks its uniforms up by these names; a renamed one would get
// location -1, and GL silently ignores uniform calls on that location.
const char* const kFrameGlsl = "attribute vec4 _glesVertex;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
const char* const kFrameFragmentGlsl = "uniform lowp vec4 _Color;\n"
                                       "void main() { gl_FragColor = _Color; }\n";

// The bare frame of the flat-colour references: the flat program and one buffer pair, the flat pass's
// state set once, then per object its matrix uniform and one indexed draw, finished on the GPU.
class RawFlatFrames
{
public:
    // Vertices must be tightly packed positions of three floats. They and the indices are needed
    // only during construction, but the world matrices are kept by reference and must outlive this
    // object. The view-projection is a copy, so moving the camera later would not show in the bare
    // frames.
    RawFlatFrames(Camera& camera, const std::vector<Matrix4x4f>& worlds, const void* vertices, size_t vertexBytes,
                  const std::vector<uint16_t>& indices)
        : m_Device(static_cast<GfxDeviceGLES&>(GetGfxDevice())), m_Api(m_Device.GetApi()), m_Worlds(worlds),
          m_ViewProjection(ViewProjectionOf(camera)), m_IndexCount((GLsizei)indices.size())
    {
        m_Program = LinkRawProgram(m_Api, kFrameGlsl, kFrameFragmentGlsl);
        MakeRawBuffers(m_Api, vertices, vertexBytes, indices, m_Buffers);
        m_MvpLocation = m_Api.glGetUniformLocation(m_Program, "glstate_matrix_mvp");
        m_ColourLocation = m_Api.glGetUniformLocation(m_Program, "_Color");
    }
    ~RawFlatFrames() { EndRawBenchmark(m_Device, m_Buffers, {m_Program}); }

    // Sets its program, blending, culling, depth writes and vertex layout anew on every call and
    // takes none of them from the previous frame. That lets it be interleaved with engine frames,
    // which change the same GL state in between.
    void Frame()
    {
        BeginRawFrame(m_Api, m_Buffers);
        m_Api.glUseProgram(m_Program);
        m_Api.glDisable(GL_BLEND);
        m_Api.glDisable(GL_CULL_FACE);
        m_Api.glDepthMask(GL_TRUE);
        m_Api.glEnableVertexAttribArray(0);
        // The stride of 12 bytes is three floats. The shader declares a vec4, and GL fills the
        // missing fourth component with 1, which makes the vertex a point that the matrix can
        // translate.
        m_Api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        const float colour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
        m_Api.glUniform4fv(m_ColourLocation, 1, colour);
        for (const Matrix4x4f& world : m_Worlds)
        {
            Matrix4x4f mvp;
            // The product is formed inside the timed loop on purpose of comparison: one matrix
            // multiplication, one uniform upload and one draw make up the whole per-object cost of
            // the bare side.
            MultiplyMatrices4x4(m_ViewProjection, world, mvp);
            m_Api.glUniformMatrix4fv(m_MvpLocation, 1, GL_FALSE, mvp.GetPtr());
            m_Api.glDrawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        m_Api.glFinish();
    }

private:
    GfxDeviceGLES& m_Device;
    ApiGLES& m_Api;
    const std::vector<Matrix4x4f>& m_Worlds;
    const Matrix4x4f m_ViewProjection;
    const GLsizei m_IndexCount;
    uint32_t m_Program = 0;
    uint32_t m_Buffers[2] = {0, 0};
    int m_MvpLocation = -1;
    int m_ColourLocation = -1;
};

void RunRawFlatFrames(benchmark::State& state, Camera& camera, const std::vector<Matrix4x4f>& worlds, const void* vertices,
                      size_t vertexBytes, const std::vector<uint16_t>& indices)
{
    RawFlatFrames raw(camera, worlds, vertices, vertexBytes, indices);
    // The clock starts after the programs and buffers are made and is read again before the
    // destructor deletes them, so setup and teardown stay out of the reported CPU time.
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
        raw.Frame();
    ReportMainThreadCpu(state, cpuStart);
}

// Our flat shader in its stored form, read like a loaded asset.
Shader* MakeFrameShader()
{
    // The pass has to match what RawFlatFrames sets by hand: Cull Off corresponds to the disabled
    // GL_CULL_FACE, and the default colour 0.2, 0.6, 1, 1 to the _Color uniform. Change one side
    // and the other must follow. Both platform entries use the single program at index 0.
    const std::string source = "Shader \"Bench/Flat\" {\n"
                               "Properties { _Color (\"Colour\", Color) = (0.2, 0.6, 1, 1) }\n"
                               "SubShader { Tags { \"Queue\" = \"Geometry\" }\n"
                               "  Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n    Cull Off\n"
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "  }\n}\nFallback Off\n}\n";
    return ReadStoredShader("Bench/Flat", source, {GlslProgram(kFrameGlsl, kFrameFragmentGlsl)});
}

// Matrix i belongs to quad i. The scene lives until the process ends, and the cube scene borrows
// its material.
struct FrameScene
{
    Camera* camera = nullptr;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    std::vector<Matrix4x4f> worldMatrices;
};

// Made on first use: a camera that is not in the render manager's list (it renders standalone) and the grid of quads in front of it, all with one material.
FrameScene* GetFrameScene()
{
    // The LOD, cube and lit scenes all go through here first, because it is also what creates the
    // device and registers the object classes. A null result means that there is no device or that
    // the shader is unsupported, and callers turn it into a skipped benchmark.
    static FrameScene* s_Scene = nullptr;
    if (s_Scene != nullptr || FrameBenchDevice() == nullptr)
        return s_Scene;
    FrameScene* scene = new FrameScene();
    Shader* shader = MakeFrameShader();
    if (!shader->IsSupported())
        return nullptr;
    scene->material = MakeBenchMaterial(shader);
    scene->mesh = MakeBenchMesh();
    // Corners run around the quad, and the two triangles 0, 1, 2 and 0, 2, 3 share its diagonal.
    // The bare benchmarks repeat the same four corners as plain floats, so both must be edited
    // together.
    const Vector3f corners[4] = {{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}, {-0.4f, 0.4f, 0}};
    scene->mesh->SetVertices(corners, 4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    scene->mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    // The remainder gives the column and the quotient the row: quad 205 stands at x = 5, y = 2.
    for (int i = 0; i < kGridSide * kGridSide; ++i)
        MakeBenchMeshRenderer(Vector3f((float)(i % kGridSide), (float)(i / kGridSide), 0.0f), 0, scene->mesh, scene->material,
                              scene->worldMatrices);
    // Centred on the grid at 49.5, 49.5 and 95 units in front of it. With a far plane of 200 the
    // view ends at z = 105, well short of the cube wall at z = 300.
    scene->camera = MakeBenchCamera(Vector3f((kGridSide - 1) * 0.5f, (kGridSide - 1) * 0.5f, -95.0f), ~0u);
    s_Scene = scene;
    return s_Scene;
}

void BM_Frame10kMeshRenderers(benchmark::State& state)
{
    FrameScene* scene = GetFrameScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    ApiGLES& api = static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi();
    // Taken after the scene exists, so the cost of building 10,000 objects on first use is not
    // charged to the frames.
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
    {
        scene->camera->StandaloneRender(0, nullptr, std::string());
        api.glFinish();
    }
    ReportMainThreadCpu(state, cpuStart);
    // The counters come from one more frame, so that the timed ones collect no statistics.
    const GfxDeviceStats::DrawStats& draws = RenderCountedFrame(*scene->camera);
    state.counters["drawCalls"] = draws.counters[GfxDeviceStats::kCalls];
    state.counters["setPassCalls"] = draws.counters[GfxDeviceStats::kSetPassCalls];
    state.SetItemsProcessed((int64_t)state.iterations() * kGridSide * kGridSide);
    state.SetLabel("Camera::StandaloneRender: cull, forward loop, draws");
}
BENCHMARK(BM_Frame10kMeshRenderers)->Unit(benchmark::kMillisecond);

// The same quads with the same program text and state: one buffer pair, a matrix uniform per draw.
void BM_RawGLES10kDraws(benchmark::State& state)
{
    FrameScene* scene = GetFrameScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    // Twelve floats, 48 bytes. The size passed on comes from sizeof, which works because this is a
    // real array here and has not yet decayed to a pointer.
    const float vertices[12] = {-0.4f, -0.4f, 0, 0.4f, -0.4f, 0, 0.4f, 0.4f, 0, -0.4f, 0.4f, 0};
    RunRawFlatFrames(state, *scene->camera, scene->worldMatrices, vertices, sizeof(vertices), {0, 1, 2, 0, 2, 3});
    state.SetItemsProcessed((int64_t)state.iterations() * kGridSide * kGridSide);
    state.SetLabel("bare GL ES: the same draws and state");
}
BENCHMARK(BM_RawGLES10kDraws)->Unit(benchmark::kMillisecond);

// The two frames above in one process, in alternating batches of main-thread CPU time: the ratio is the
// median of the per-pair ratios, so load that moves during the run moves both sides of a pair.
void BM_Frame10kMeshRenderersBesideRawGLESInterleaved(benchmark::State& state)
{
    FrameScene* scene = GetFrameScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    const float vertices[12] = {-0.4f, -0.4f, 0, 0.4f, -0.4f, 0, 0.4f, 0.4f, 0, -0.4f, 0.4f, 0};
    // Lives across the whole interleaved run, so its program and buffers are made once. Its
    // destructor invalidates the device's cached state after the final batch, leaving the device
    // ready for the next benchmark.
    RawFlatFrames raw(*scene->camera, scene->worldMatrices, vertices, sizeof(vertices), {0, 1, 2, 0, 2, 3});
    // The bare frames change GL state behind the device's back: the first engine frame after them (the
    // untimed one each batch starts with) drops the device's cached state, as a separate run would start.
    bool rawRan = false;
    benchpair::RunInterleaved(
        state, 3, 3,
        [&] {
            // The flag is cleared together with the invalidation, so only the first engine frame
            // after a bare one pays for it. The rest of the batch keeps the cached state, as
            // consecutive frames normally would.
            if (rawRan)
                device.InvalidateState(), rawRan = false;
            scene->camera->StandaloneRender(0, nullptr, std::string());
            device.GetApi().glFinish();
        },
        [&] {
            raw.Frame();
            rawRan = true;
        });
    state.SetLabel("main-thread CPU: Camera::StandaloneRender beside bare GL ES");
}
BENCHMARK(BM_Frame10kMeshRenderersBesideRawGLESInterleaved)->Iterations(15);
// The culled scene, kept: extraction reads the same visible lists every iteration.
CullResults* GetCulledFrameScene()
{
    // Culled once and kept for the process, so extraction and the plain copy read identical
    // visible lists and neither includes culling in its time.
    static CullResults* s_Results = nullptr;
    FrameScene* scene = GetFrameScene();
    if (s_Results != nullptr || scene == nullptr)
        return s_Results;
    s_Results = new CullResults();
    scene->camera->StandaloneCull(nullptr, std::string(), *s_Results);
    // Culling may still be running in jobs when StandaloneCull returns; the visible lists and
    // their sizes are read only after this wait.
    SyncFenceCullResults(*s_Results);
    return s_Results;
}

int CountVisible(const CullResults& results)
{
    int count = 0;
    for (int list = 0; list < kVisibleListCount; ++list)
        count += results.sceneCullingOutput.visible[list].size;
    return count;
}

void BM_ExtractRenderNodeQueue10k(benchmark::State& state)
{
    CullResults* results = GetCulledFrameScene();
    if (results == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    unsigned nodes = 0;
    for (auto _ : state)
    {
        // The queue is made and cleaned up within the iteration, so every extraction starts from
        // an empty one. The cleanup is therefore timed too, which is why the plain copy also gives
        // its material references back inside its loop.
        RenderNodeQueue queue(kMemTempJobAlloc);
        ExtractRenderNodeQueue(*results, 0, queue);
        // Read before Cleanup, while the queue still holds the extracted nodes.
        nodes = queue.GetArraySize();
        benchmark::DoNotOptimize(nodes);
        queue.Cleanup();
    }
    state.counters["visible"] = CountVisible(*results);
    state.counters["nodes"] = nodes;
    state.SetItemsProcessed((int64_t)state.iterations() * CountVisible(*results));
}
BENCHMARK(BM_ExtractRenderNodeQueue10k)->Unit(benchmark::kMicrosecond);

// What extraction must do at least: each visible renderer's shared data copied and one reference
// taken on its material's shared data (and given back, as clearing the queue does).
void BM_PlainCopyOfSharedRendererData10k(benchmark::State& state)
{
    CullResults* results = GetCulledFrameScene();
    if (results == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    // Sized once from the same lists that the loop walks, so the running output index stays in
    // range and the timed part contains no vector allocation.
    std::vector<SharedRendererData> copies((size_t)CountVisible(*results));
    std::vector<SharedMaterialData*> materials(copies.size());
    for (auto _ : state)
    {
        size_t out = 0;
        for (int list = 0; list < kVisibleListCount; ++list)
        {
            const IndexList& visible = results->sceneCullingOutput.visible[list];
            const SceneNode* nodes = results->sceneCullParameters.renderers[list].nodes;
            for (int i = 0; i < visible.size; ++i)
            {
                // The visible list stores positions in the scene's node array, not nodes, so the
                // lookup takes two steps: first the index, then the node that holds the renderer.
                const BaseRenderer* renderer = nodes[visible.indices[i]].renderer;
                copies[out] = renderer->GetRendererData();
                Material* material = renderer->GetMaterial(0);
                // Null has to be stored for a missing material. Leaving the slot alone would keep
                // the pointer from the previous iteration, and the loop below would release that
                // reference a second time.
                materials[out] = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
                ++out;
            }
        }
        benchmark::DoNotOptimize(copies.data());
        benchmark::DoNotOptimize(materials.data());
        // Gives back exactly the references taken above, one for each stored pointer, so the
        // counts are the same after every iteration.
        for (SharedMaterialData* data : materials)
            if (data != nullptr)
                data->Release(kMemMaterial);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)copies.size());
}
BENCHMARK(BM_PlainCopyOfSharedRendererData10k)->Unit(benchmark::kMicrosecond);

// Selection recomputes at most once per millisecond of this clock: every read is a second later.
class AdvancingClock : public IUtilityPlayerServices
{
public:
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    // Advances before returning: the first read gives 1, the second 2. Time therefore moves on
    // with the number of reads and not with the speed of the machine, and no selection finds the
    // clock unchanged.
    double GetTimeSinceStartup() override { return now += 1.0; }
    double now = 0.0;
};

const int kLODGroupCount = 10000;
// Heights go down from level to level. The formula benchmark turns them into reciprocals, about
// 1.67, 3.33 and 10, which rise and can be searched from the front.
const float kLODHeights[3] = {0.6f, 0.3f, 0.1f};

// One LOD group component (levels 0.6, 0.3, 0.1, size 1) registered in as many slots as there are
// groups, at the grid's points: the selection reads only the slots.
LODGroupManager* GetLODBenchManager(std::vector<Vector3f>& points)
{
    // Called for its side effects: the device and the object classes must exist before a game
    // object, transform or LOD group can be produced.
    if (GetFrameScene() == nullptr)
        return nullptr;
    if (GetLODGroupManagerPtr() == nullptr)
        InitializeLODGroupManager();
    LODGroupManager& manager = GetLODGroupManager();
    static LODGroup* s_Group = nullptr;
    // The static group guards the whole setup, so the second benchmark that calls this finds the
    // slots already registered and only refills its list of points.
    if (s_Group == nullptr)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        s_Group = static_cast<LODGroup*>(Object::Produce(kClassID_LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *s_Group);
        s_Group->Reset();
        std::vector<LODGroup::LOD> levels(3);
        for (int i = 0; i < 3; ++i)
            levels[(size_t)i].screenRelativeHeight = kLODHeights[i];
        s_Group->SetLODArray(levels);
        manager.SetLODBias(1.0f);
        manager.SetMaximumLODLevel(0);
        // One slot more than there are groups, because the groups here are numbered from 1 to
        // 10,000 and slot 0 is left alone. Every added slot refers to the same component.
        while (manager.GetSlotCount() < (size_t)kLODGroupCount + 1)
            manager.AddLODGroup(*s_Group, Vector3f(0, 0, 0), 1.0f);
        // Spreads the slots over a 100 by 100 grid with varying depth: slot 250 goes to x = 50, y
        // = 2, z = 28.
        for (int i = 1; i <= kLODGroupCount; ++i)
            manager.SetWorldReferencePoint(i, Vector3f((float)(i % 100), (float)(i / 100 % 100), (float)(i % 37)));
    }
    // The points are read back from the manager, so the formula works on exactly what the
    // selection sees. Slot i lands at index i - 1, as the vector has no entry for slot 0.
    points.resize((size_t)kLODGroupCount);
    for (int i = 1; i <= kLODGroupCount; ++i)
        points[(size_t)i - 1] = manager.GetSelectionData(i).worldReferencePoint;
    return &manager;
}

CullingParameters LODBenchParameters()
{
    CullingParameters params;
    params.isOrthographic = false;
    params.lodParams.cameraPosition = Vector3f(49.5f, 49.5f, -20.0f);
    params.lodParams.fieldOfView = 60.0f;
    params.lodParams.orthoSize = 5.0f;
    params.lodParams.cameraPixelHeight = 720;
    return params;
}

void BM_LODSelection10kGroups(benchmark::State& state)
{
    std::vector<Vector3f> points;
    LODGroupManager* manager = GetLODBenchManager(points);
    if (manager == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    AdvancingClock clock;
    // The clock is a local variable, so the earlier services must be put back before this function
    // returns. Otherwise the installed pointer would refer to an object that no longer exists.
    IUtilityPlayerServices* previous = GetInstalledUtilityPlayerServices();
    SetUtilityPlayerServices(&clock);
    const CullingParameters params = LODBenchParameters();
    const Camera* camera = reinterpret_cast<const Camera*>(&clock); // only compared, never read
    for (auto _ : state)
    {
        LODDataArray array = manager->CalculateLODDataArray(params, camera, 1.0f / 60.0f);
        benchmark::DoNotOptimize(array.masks);
        benchmark::ClobberMemory();
    }
    // The manager's data for this camera is filed under the address of a local object. It is
    // dropped while that address still means something, so a later object at the same place cannot
    // be taken for this camera.
    manager->DestroyCameraLODData(camera);
    SetUtilityPlayerServices(previous);
    state.SetItemsProcessed((int64_t)state.iterations() * kLODGroupCount);
}
BENCHMARK(BM_LODSelection10kGroups)->Unit(benchmark::kMicrosecond);

// The formula alone: relative distance from one square root, the first level whose distance is
// beyond it, that level's bit.
void BM_LODOneSqrtFormula10kGroups(benchmark::State& state)
{
    std::vector<Vector3f> points;
    if (GetLODBenchManager(points) == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    const CullingParameters params = LODBenchParameters();
    // Multiplying by pi / 360 turns the full angle in degrees into half the angle in radians. For
    // 60 degrees that is 0.5236, the tangent is 0.5774 and the scale comes to about 1.155.
    const float scale = 2.0f * std::tan(params.lodParams.fieldOfView * 3.1415927f / 360.0f);
    const float distances[3] = {1.0f / kLODHeights[0], 1.0f / kLODHeights[1], 1.0f / kLODHeights[2]};
    std::vector<uint8_t> masks(points.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            const Vector3f offset = points[i] - params.lodParams.cameraPosition;
            // The scale goes under the root, so one root serves both. An offset of length 2 gives
            // about 2.31, past 1.67 but not 3.33, so level 1 is chosen and the mask is 2. Length
            // 20 gives about 23.1, past all three, and the mask is 0.
            const float distance = std::sqrt(scale * scale * Dot(offset, offset));
            int level = 0;
            while (level < 3 && distance >= distances[level])
                ++level;
            masks[i] = level < 3 ? (uint8_t)(1u << level) : 0;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kLODGroupCount);
}
BENCHMARK(BM_LODOneSqrtFormula10kGroups)->Unit(benchmark::kMicrosecond);
// ---- 1,000 batched cubes ---------------------------------------------------------------------------

const int kCubeColumns = 40, kCubeRows = 25, kCubeCount = kCubeColumns * kCubeRows;
const float kCubeSpacing = 1.5f;
const float kCubeWallZ = 300.0f; // beyond the far plane of the grid's camera

// Fills the wall row by row: cube 83 is column 3 of row 2 and stands at 4.5, 3, 300. The lit and
// shadow scenes take the same layout and add only an offset in z, so all three have the same
// arrangement.
Vector3f CubePosition(int i)
{
    return Vector3f((float)(i % kCubeColumns) * kCubeSpacing, (float)(i / kCubeColumns) * kCubeSpacing, kCubeWallZ);
}

// A unit cube, 24 vertices (four per face) and 36 indices.
void CubeGeometry(std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices)
{
    vertices.clear();
    indices.clear();
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // Corners are not shared between faces, so each face starts a new block of four. The
            // last block begins at 20, and the highest index is 23.
            const uint16_t base = (uint16_t)vertices.size();
            for (int corner = 0; corner < 4; ++corner)
            {
                // The face's axis is held at plus or minus 0.5 while the corners go round the
                // other two axes. Both signs use the same corner order, so opposite faces wind in
                // opposite directions seen from outside. The flat and caster passes that draw this
                // cube have culling off; a pass that culls would lose faces.
                float p[3];
                p[axis] = 0.5f * (float)sign;
                p[(axis + 1) % 3] = (corner == 1 || corner == 2) ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = corner >= 2 ? 0.5f : -0.5f;
                vertices.push_back(Vector3f(p[0], p[1], p[2]));
            }
            const uint16_t face[6] = {0, 1, 2, 0, 2, 3};
            for (uint16_t k : face)
                indices.push_back((uint16_t)(base + k));
        }
}

struct CubeScene
{
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worldMatrices;
};

// The cubes in a 40 x 25 wall, one material, and a camera of their own in front of them; the grid
// of the frame benchmark is kept out of this camera's view by its culling mask, the wall out of the
// grid camera's by distance.
CubeScene* GetCubeScene()
{
    static CubeScene* s_Scene = nullptr;
    FrameScene* frame = GetFrameScene();
    if (s_Scene != nullptr || frame == nullptr)
        return s_Scene;
    CubeScene* scene = new CubeScene();
    Mesh* mesh = MakeBenchMesh();
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    CubeGeometry(vertices, indices);
    mesh->SetVertices(vertices.data(), (int)vertices.size());
    mesh->SetIndices(indices.data(), (int)indices.size(), 0, kPrimitiveTriangles);
    const int kCubeLayer = 8;
    // This replaces the grid camera's whole mask. GetLitScene later sets it again with the
    // spheres' layer added, and has to name the cubes' layer once more for that reason.
    frame->camera->SetCullingMask(~(1u << kCubeLayer));
    // The cubes use the grid's own material, and one material across all of them is what lets
    // dynamic batching merge their draws.
    for (int i = 0; i < kCubeCount; ++i)
        MakeBenchMeshRenderer(CubePosition(i), kCubeLayer, mesh, frame->material, scene->worldMatrices);
    // The middle of the wall is at 29.25, 18, and the camera stands 60 units before it at z = 240.
    // Its mask holds the cube layer alone, so the quads are not drawn in the batched frame.
    scene->camera = MakeBenchCamera(
        Vector3f((kCubeColumns - 1) * kCubeSpacing * 0.5f, (kCubeRows - 1) * kCubeSpacing * 0.5f, kCubeWallZ - 60.0f), 1u << kCubeLayer);
    s_Scene = scene;
    return s_Scene;
}

// Starts from default settings, so nothing left in the output by an earlier provider leaks into
// the batched frame.
void DynamicBatchingOn(RenderLoopSettings& out)
{
    out = RenderLoopSettings();
    out.enableDynamicBatching = true;
}
const RenderLoopSettingsServices kDynamicBatchingOn = {&DynamicBatchingOn};

using benchgles::EndBenchFrame;

void BM_Frame1000BatchedCubes(benchmark::State& state)
{
    CubeScene* scene = GetCubeScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    // The settings provider is global. The earlier one is restored after the loop so that later
    // benchmarks do not run with batching switched on.
    const RenderLoopSettingsServices* previous = GetRenderLoopSettingsServices();
    SetRenderLoopSettingsServices(&kDynamicBatchingOn);
    uint32_t calls = 0, batches = 0, batchedMeshes = 0;
    for (auto _ : state)
    {
        const GfxDeviceStats::DrawStats& draws = RenderCountedFrame(*scene->camera);
        // The counters are copied before EndBenchFrame, because the reference leads into
        // statistics that belong to the device. After the loop they hold the values of the last
        // frame.
        calls = draws.counters[GfxDeviceStats::kCalls];
        batches = draws.counters[GfxDeviceStats::kDynamicBatches];
        batchedMeshes = draws.counters[GfxDeviceStats::kDynamicBatchedMeshes];
        EndBenchFrame();
    }
    SetRenderLoopSettingsServices(previous);
    state.counters["drawCalls"] = calls;
    state.counters["batches"] = batches;
    state.counters["batchedMeshes"] = batchedMeshes;
    state.SetItemsProcessed((int64_t)state.iterations() * kCubeCount);
    state.SetLabel("Camera::StandaloneRender with dynamic batching");
}
BENCHMARK(BM_Frame1000BatchedCubes)->Unit(benchmark::kMillisecond);

// The same cubes with the same program and state, one uniform and one draw call per cube.
void BM_RawGLES1000CubeDraws(benchmark::State& state)
{
    CubeScene* scene = GetCubeScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    CubeGeometry(vertices, indices);
    RunRawFlatFrames(state, *scene->camera, scene->worldMatrices, vertices.data(), vertices.size() * sizeof(Vector3f), indices);
    state.SetItemsProcessed((int64_t)state.iterations() * kCubeCount);
    state.SetLabel("bare GL ES: one call per cube");
}
BENCHMARK(BM_RawGLES1000CubeDraws)->Unit(benchmark::kMillisecond);

// Not a goal's reference but the floor under the batched frame: the cubes already in world space in
// one static buffer pair, drawn by bare GL ES as the engine's two batches (runs of at most 32,000
// indices), with the same program and state. No culling, sorting, transform or upload.
void BM_RawGLESPreBatchedCubes(benchmark::State& state)
{
    CubeScene* scene = GetCubeScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the frame shader did not build");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    const uint32_t program = LinkRawProgram(api, kFrameGlsl, kFrameFragmentGlsl);
    std::vector<Vector3f> cube, vertices;
    std::vector<uint16_t> cubeIndices, indices;
    CubeGeometry(cube, cubeIndices);
    // A run is one draw call: a range of the index buffer plus the vertex at which its own
    // numbering starts.
    struct Run
    {
        uint32_t firstIndex, indexCount, firstVertex;
    };
    std::vector<Run> runs;
    for (const Matrix4x4f& world : scene->worldMatrices)
    {
        // A new run starts when the next cube's 36 indices would pass the limit. 888 cubes make
        // 31,968 indices and one more would make 32,004, so the first run holds 888 cubes and the
        // second the remaining 112, with 4,032 indices.
        if (runs.empty() || runs.back().indexCount + cubeIndices.size() > 32000)
            runs.push_back(Run{(uint32_t)indices.size(), 0, (uint32_t)vertices.size()});
        // Indices count from the run's first vertex and not from the start of the buffer. That
        // keeps them within 16 bits, at most 21,311 in the first run, but each draw then has to
        // move the attribute pointer to match.
        const uint32_t base = (uint32_t)vertices.size() - runs.back().firstVertex;
        for (const Vector3f& v : cube)
            vertices.push_back(world.MultiplyPoint3(v));
        for (uint16_t i : cubeIndices)
            indices.push_back((uint16_t)(i + base));
        runs.back().indexCount += (uint32_t)cubeIndices.size();
    }
    uint32_t buffers[2];
    MakeRawBuffers(api, vertices.data(), vertices.size() * sizeof(Vector3f), indices, buffers);
    const int mvpLocation = api.glGetUniformLocation(program, "glstate_matrix_mvp");
    const int colourLocation = api.glGetUniformLocation(program, "_Color");
    const Matrix4x4f viewProjection = ViewProjectionOf(*scene->camera);
    for (auto _ : state)
    {
        BeginRawFrame(api, buffers);
        api.glUseProgram(program);
        api.glDisable(GL_BLEND);
        api.glDisable(GL_CULL_FACE);
        api.glDepthMask(GL_TRUE);
        api.glEnableVertexAttribArray(0);
        const float colour[4] = {0.2f, 0.6f, 1.0f, 1.0f};
        api.glUniform4fv(colourLocation, 1, colour);
        // The vertices are already in world space, so the view-projection alone is the full
        // matrix, and one upload serves both draws.
        api.glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, viewProjection.GetPtr());
        for (const Run& run : runs)
        {
            // GL ES 2 has no base-vertex draw, so the start of the run goes into the attribute's
            // byte offset. For the second run that is 21,312 x 12 = 255,744 bytes, and its indices
            // start at byte 31,968 x 2 = 63,936.
            api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<const void*>((uintptr_t)run.firstVertex * 12));
            api.glDrawElements(GL_TRIANGLES, (GLsizei)run.indexCount, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>((uintptr_t)run.firstIndex * 2));
        }
        api.glFinish();
    }
    EndRawBenchmark(device, buffers, {program});
    state.counters["drawCalls"] = (double)runs.size();
    state.SetItemsProcessed((int64_t)state.iterations() * kCubeCount);
    state.SetLabel("bare GL ES: the batches' geometry, prepared once");
}
BENCHMARK(BM_RawGLESPreBatchedCubes)->Unit(benchmark::kMillisecond);
// ---- 1,000 lit spheres -----------------------------------------------------------------------------

const float kSphereWallZ = 600.0f;
const int kSphereLayer = 9;
const int kPointLightCount = 4;

// Here the light vector is a direction towards the light and needs no distance. The normal is
// transformed with w = 0, so the object's translation does not affect it. Lighting is worked out
// per vertex and interpolated.
const char* const kLitBaseGlsl = "attribute vec4 _glesVertex;\n"
                                 "attribute vec3 _glesNormal;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "uniform highp mat4 ostra_ObjectToWorld;\n"
                                 "uniform highp vec4 _WorldSpaceLightPos0;\n"
                                 "uniform lowp vec4 _LightColor0;\n"
                                 "varying lowp vec4 v_Colour;\n"
                                 "void main() {\n"
                                 "  vec3 n = normalize((ostra_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);\n"
                                 "  v_Colour = _LightColor0 * max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);\n"
                                 "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                 "}\n";
// Here the same uniform holds a world position, so the direction and the falloff depend on the
// vertex. At a distance of 10 the falloff is 1 / (1 + 100 x 0.01) = 0.5.
const char* const kLitAddGlsl = "attribute vec4 _glesVertex;\n"
                                "attribute vec3 _glesNormal;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "uniform highp mat4 ostra_ObjectToWorld;\n"
                                "uniform highp vec4 _WorldSpaceLightPos0;\n"
                                "uniform lowp vec4 _LightColor0;\n"
                                "varying lowp vec4 v_Colour;\n"
                                "void main() {\n"
                                "  vec3 world = (ostra_ObjectToWorld * _glesVertex).xyz;\n"
                                "  vec3 n = normalize((ostra_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);\n"
                                "  vec3 toLight = _WorldSpaceLightPos0.xyz - world;\n"
                                "  float atten = 1.0 / (1.0 + dot(toLight, toLight) * 0.01);\n"
                                "  v_Colour = _LightColor0 * max(dot(n, normalize(toLight)), 0.0) * atten;\n"
                                "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                "}\n";
const char* const kLitFragmentGlsl = "varying lowp vec4 v_Colour;\n"
                                     "void main() { gl_FragColor = v_Colour; }\n";

Shader* MakeLitShader()
{
    // The additive pass names Blend One One and ZWrite Off, which the bare sphere loop repeats
    // with its blend function and depth mask. Neither pass names a cull mode, so the usual
    // back-face culling applies, and the bare loop enables GL_CULL_FACE to match.
    const std::string source = "Shader \"Bench/Lit\" {\n"
                               "SubShader { Tags { \"Queue\" = \"Geometry\" }\n"
                               "  Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n"
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "  }\n"
                               "  Pass { Tags { \"LightMode\" = \"ForwardAdd\" }\n    Blend One One\n    ZWrite Off\n"
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
                               "  }\n}\nFallback Off\n}\n";
    return ReadStoredShader("Bench/Lit", source,
                            {GlslProgram(kLitBaseGlsl, kLitFragmentGlsl), GlslProgram(kLitAddGlsl, kLitFragmentGlsl)});
}

// A sphere of radius 0.5: 12 rings of 16 segments, positions and normals.
void SphereGeometry(std::vector<Vector3f>& positions, std::vector<Vector3f>& normals, std::vector<uint16_t>& indices)
{
    // This makes 13 x 17 = 221 vertices and 12 x 16 x 6 = 1,152 indices. Each ring repeats its
    // first vertex at the end, so a quad can use s + 1 without wrapping. The first and last rings
    // collapse to the poles, where half of each quad's triangles have no area.
    const int rings = 12, segments = 16;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = 3.1415927f * (float)r / (float)rings, phi = 2.0f * 3.1415927f * (float)s / (float)segments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            positions.push_back(n * 0.5f);
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // The second index is the same segment one ring further on, 17 vertices later. For
            // ring 1 and segment 2 they are 19 and 36, and the quad becomes 19, 36, 20 and 20, 36,
            // 37.
            const uint16_t a = (uint16_t)(r * (segments + 1) + s), b = (uint16_t)(a + segments + 1);
            const uint16_t quad[6] = {a, b, (uint16_t)(a + 1), (uint16_t)(a + 1), b, (uint16_t)(b + 1)};
            indices.insert(indices.end(), quad, quad + 6);
        }
}

// Besides the camera and matrices, this keeps the colours and point positions given to the
// engine's lights, so the bare loop can upload the same values as uniforms.
struct LitScene
{
    Camera* camera = nullptr;
    std::vector<Matrix4x4f> worldMatrices;
    Vector3f directionToSun;
    ColorRGBAf sunColour;
    Vector3f pointPositions[kPointLightCount];
    ColorRGBAf pointColours[kPointLightCount];
};

Light* MakeBenchLight(const Vector3f& position, int type, const ColorRGBAf& colour)
{
    GameObject* go = MakeBenchObject(position, kSphereLayer); // a camera sees only the lights of its layers
    Light* light = static_cast<Light*>(Object::Produce(kClassID_Light, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *light);
    light->Reset();
    light->SetType(type);
    light->SetColor(colour);
    light->SetIntensity(1.0f);
    // The range is written straight into the shared data, so Precalc has to run after it, and both
    // come before the object is activated. Release gives back the reference that AcquireLightData
    // took.
    SharedLightData* data = light->AcquireLightData();
    data->m_Range = 80.0f; // every point light reaches every sphere
    data->Precalc();
    data->Release();
    go->Activate();
    light->AwakeFromLoad(0);
    return light;
}

LitScene* GetLitScene()
{
    static LitScene* s_Scene = nullptr;
    FrameScene* frame = GetFrameScene();
    // The cube scene is built first even though nothing from it is used here. Building it sets the
    // grid camera's mask to exclude its own layer alone; if that happened later, it would undo the
    // mask set below and let the spheres' layer back in.
    if (s_Scene != nullptr || frame == nullptr || GetCubeScene() == nullptr)
        return s_Scene;
    Shader* shader = MakeLitShader();
    if (!shader->IsSupported())
        return nullptr;
    LitScene* scene = new LitScene();
    frame->camera->SetCullingMask(~((1u << 8) | (1u << kSphereLayer)));
    InstallCameraLightingServices();
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass(); // in the player the render settings class makes it
    Material* material = MakeBenchMaterial(shader);
    Mesh* mesh = MakeBenchMesh();
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    SphereGeometry(positions, normals, indices);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kPrimitiveTriangles);
    // Uses the cubes' positions moved back by 300, so the spheres form the same wall at z = 600.
    for (int i = 0; i < kCubeCount; ++i)
        MakeBenchMeshRenderer(CubePosition(i) + Vector3f(0, 0, kSphereWallZ - kCubeWallZ), kSphereLayer, mesh, material,
                              scene->worldMatrices);
    const Vector3f centre((kCubeColumns - 1) * kCubeSpacing * 0.5f, (kCubeRows - 1) * kCubeSpacing * 0.5f, kSphereWallZ);
    scene->sunColour = ColorRGBAf(1.0f, 0.95f, 0.9f, 1.0f);
    // The light's object gets a position but no rotation, so it shines along positive z, from the
    // camera's side onto the wall. The bare loop's constant direction 0, 0, -1 towards the light
    // is the same thing written out and must change if this light is ever turned.
    MakeBenchLight(centre, kLightDirectional, scene->sunColour);
    for (int l = 0; l < kPointLightCount; ++l)
    {
        // The four lights sit at the corners of a 30 x 16 rectangle, 3 units in front of the wall:
        // light 0 is left and low, light 3 right and high. The farthest sphere from any of them is
        // about 51 units away, within the range of 80.
        scene->pointPositions[l] = centre + Vector3f(l % 2 == 0 ? -15.0f : 15.0f, l < 2 ? -8.0f : 8.0f, -3.0f);
        scene->pointColours[l] = ColorRGBAf(0.2f * (float)(l + 1), 0.5f, 1.0f - 0.2f * (float)l, 1.0f);
        MakeBenchLight(scene->pointPositions[l], kLightPoint, scene->pointColours[l]);
    }
    scene->camera = MakeBenchCamera(centre - Vector3f(0, 0, 60.0f), 1u << kSphereLayer);
    s_Scene = scene;
    return s_Scene;
}

void FourPixelLights(RenderLoopSettings& out)
{
    out = RenderLoopSettings();
    // The limit equals the number of point lights in the scene, and the bare loop uses the same
    // constant for its additive draws, so adding a light changes both sides together.
    out.pixelLightCount = kPointLightCount;
}
const RenderLoopSettingsServices kFourPixelLights = {&FourPixelLights};

void BM_Frame1000LitSpheres(benchmark::State& state)
{
    LitScene* scene = GetLitScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the lit shader did not build");
        return;
    }
    const RenderLoopSettingsServices* previous = GetRenderLoopSettingsServices();
    SetRenderLoopSettingsServices(&kFourPixelLights);
    uint32_t calls = 0, passes = 0;
    for (auto _ : state)
    {
        const GfxDeviceStats::DrawStats& draws = RenderCountedFrame(*scene->camera);
        calls = draws.counters[GfxDeviceStats::kCalls];
        passes = draws.counters[GfxDeviceStats::kSetPassCalls];
    }
    {
        // One extra cull after the timed loop, just to report how many lights were active. It runs
        // while the four-light settings are still installed, and the inner scope destroys the
        // results before those are put back.
        CullResults results;
        scene->camera->StandaloneCull(nullptr, std::string(), results);
        SyncFenceCullResults(results);
        state.counters["activeLights"] = (double)results.activeLights.lights.size();
    }
    SetRenderLoopSettingsServices(previous);
    state.counters["drawCalls"] = calls;
    state.counters["setPassCalls"] = passes;
    state.SetItemsProcessed((int64_t)state.iterations() * kCubeCount);
    state.SetLabel("Camera::StandaloneRender: base pass and four additive lights");
}
BENCHMARK(BM_Frame1000LitSpheres)->Unit(benchmark::kMillisecond);

// Per sphere: the base draw with the directional light, then one additive draw per point light,
// each with its matrices and light uniforms.
void BM_RawGLES1000LitSpheres(benchmark::State& state)
{
    LitScene* scene = GetLitScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the lit shader did not build");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    const uint32_t programs[2] = {LinkRawProgram(api, kLitBaseGlsl, kLitFragmentGlsl), LinkRawProgram(api, kLitAddGlsl, kLitFragmentGlsl)};
    // Uniform locations belong to one program, so there is a set for each: entry 0 for the base
    // program and entry 1 for the additive one.
    int mvp[2], world[2], lightPos[2], lightColour[2];
    for (int p = 0; p < 2; ++p)
    {
        mvp[p] = api.glGetUniformLocation(programs[p], "glstate_matrix_mvp");
        world[p] = api.glGetUniformLocation(programs[p], "ostra_ObjectToWorld");
        lightPos[p] = api.glGetUniformLocation(programs[p], "_WorldSpaceLightPos0");
        lightColour[p] = api.glGetUniformLocation(programs[p], "_LightColor0");
    }
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    SphereGeometry(positions, normals, indices);
    // Each vertex is position then normal, six floats or 24 bytes. The attribute setup below
    // depends on it, with a stride of 24 and the normal starting at byte 12.
    std::vector<float> interleaved;
    for (size_t i = 0; i < positions.size(); ++i)
        interleaved.insert(interleaved.end(), {positions[i].x, positions[i].y, positions[i].z, normals[i].x, normals[i].y, normals[i].z});
    uint32_t buffers[2];
    MakeRawBuffers(api, interleaved.data(), interleaved.size() * sizeof(float), indices, buffers);
    const Matrix4x4f viewProjection = ViewProjectionOf(*scene->camera);
    const float sun[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    for (auto _ : state)
    {
        BeginRawFrame(api, buffers);
        // Unlike the flat references, which draw with culling off, the lit passes cull, so it is
        // enabled here.
        api.glEnable(GL_CULL_FACE);
        api.glEnableVertexAttribArray(0);
        api.glEnableVertexAttribArray(2);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        api.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        for (const Matrix4x4f& objectToWorld : scene->worldMatrices)
        {
            Matrix4x4f m;
            MultiplyMatrices4x4(viewProjection, objectToWorld, m);
            // Everything that differs between the two passes is set again for each sphere, because
            // the additive draws of the sphere before have left their own program, blending and
            // depth mask in place.
            api.glUseProgram(programs[0]);
            api.glDisable(GL_BLEND);
            api.glDepthMask(GL_TRUE);
            api.glUniformMatrix4fv(mvp[0], 1, GL_FALSE, m.GetPtr());
            api.glUniformMatrix4fv(world[0], 1, GL_FALSE, objectToWorld.GetPtr());
            api.glUniform4fv(lightPos[0], 1, sun);
            api.glUniform4fv(lightColour[0], 1, scene->sunColour.GetPtr());
            api.glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_SHORT, nullptr);
            api.glUseProgram(programs[1]);
            // The additive draws cover the same surface as the base draw, at equal depth. They get
            // through because BeginRawFrame sets the depth test to less-or-equal; a strict
            // comparison would reject them.
            api.glEnable(GL_BLEND);
            api.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            api.glDepthMask(GL_FALSE);
            // Uniform values are stored in the program object, so the matrices given to the base
            // program do not reach this one. Once set they hold for all four lights, and only
            // position and colour change from draw to draw.
            api.glUniformMatrix4fv(mvp[1], 1, GL_FALSE, m.GetPtr());
            api.glUniformMatrix4fv(world[1], 1, GL_FALSE, objectToWorld.GetPtr());
            for (int l = 0; l < kPointLightCount; ++l)
            {
                const float position[4] = {scene->pointPositions[l].x, scene->pointPositions[l].y, scene->pointPositions[l].z, 1.0f};
                api.glUniform4fv(lightPos[1], 1, position);
                api.glUniform4fv(lightColour[1], 1, scene->pointColours[l].GetPtr());
                api.glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_SHORT, nullptr);
            }
        }
        api.glFinish();
    }
    EndRawBenchmark(device, buffers, {programs[0], programs[1]});
    // One base draw and four additive ones for each of 1,000 spheres: 5,000 calls.
    state.counters["drawCalls"] = (double)(kCubeCount * (1 + kPointLightCount));
    state.SetItemsProcessed((int64_t)state.iterations() * kCubeCount);
    state.SetLabel("bare GL ES: the same draws and light uniforms");
}
BENCHMARK(BM_RawGLES1000LitSpheres)->Unit(benchmark::kMillisecond);

// ---- a 2048 x 2048 shadow map of 1,000 casters ------------------------------------------------------

const int kCasterLayer = 11;
const float kCasterWallZ = 900.0f; // away from the other scenes
const char* const kCasterFragmentGlsl = "void main() { gl_FragColor = vec4(0.0); }\n";

// With a single cascade the whole map is one view, which is why the bare benchmark can take its
// matrices from cascade 0 alone. The distance of 150 comfortably covers a wall that stands 50
// units from the camera.
void BenchShadowQuality(ShadowQualityValues& out)
{
    out = ShadowQualityValues();
    out.shadows = 1;
    out.hasShadows = true;
    out.shadowDistance = 150;
    out.shadowProjection = 0;
    out.shadowCascades = 1;
    out.enableDynamicBatching = false; // one draw per caster, as the bare loop issues
}

Shader* MakeCasterShader()
{
    // Takes its vertex text from the flat shader, so the bare caster loop can feed the matrix
    // through the same uniform name. Cull Off matches that loop and is needed for the cube's mixed
    // winding.
    const std::string source = "Shader \"Bench/Caster\" {\n"
                               "SubShader { Tags { \"Queue\" = \"Geometry\" }\n"
                               "  Pass { Tags { \"LightMode\" = \"ShadowCaster\" }\n    ZWrite On\n    Cull Off\n"
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "  }\n}\nFallback Off\n}\n";
    return ReadStoredShader("Bench/Caster", source, {GlslProgram(kFrameGlsl, kCasterFragmentGlsl)});
}

// The header is the prepared shadow job, kept for the whole process. Both shadow benchmarks read
// it: one renders it, the other takes the map size and the light's matrices from it.
struct ShadowScene
{
    ShadowMapJobHeader* header = nullptr;
    std::vector<Matrix4x4f> worldMatrices;
    int casterCount = 0;
};

// The 40 x 25 cube wall again on a layer of its own, a camera 50 units before it that sees it whole,
// and a directional light shining along the view with a custom 2048 resolution: its casters culled
// and its map prepared once; every iteration renders the same job.
ShadowScene* GetShadowScene()
{
    static ShadowScene* s_Scene = nullptr;
    static bool s_Tried = false;
    if (s_Tried || FrameBenchDevice() == nullptr)
        return s_Scene;
    // Marked before any step that can fail, so a failed setup is not repeated by the second
    // benchmark; it gets null and skips.
    s_Tried = true;
    Shader* shader = MakeCasterShader();
    if (!shader->IsSupported())
        return nullptr;
    if (GetRenderBufferManagerPtr() == nullptr)
        RenderBufferManager::InitRenderBufferManager();
    // Installed ahead of the culling and map preparation further down, so that the benchmark's
    // quality values are in place when those steps run.
    SetShadowQualitySource(&BenchShadowQuality);
    ShadowScene* scene = new ShadowScene();
    Material* material = MakeBenchMaterial(shader);
    Mesh* mesh = MakeBenchMesh();
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    CubeGeometry(vertices, indices);
    mesh->SetVertices(vertices.data(), (int)vertices.size());
    mesh->SetIndices(indices.data(), (int)indices.size(), 0, kPrimitiveTriangles);
    for (int i = 0; i < kCubeCount; ++i)
        MakeBenchMeshRenderer(CubePosition(i) + Vector3f(0, 0, kCasterWallZ - kCubeWallZ), kCasterLayer, mesh, material,
                              scene->worldMatrices);
    const Vector3f centre((kCubeColumns - 1) * kCubeSpacing * 0.5f, (kCubeRows - 1) * kCubeSpacing * 0.5f, kCasterWallZ);
    Camera* camera = MakeBenchCamera(centre - Vector3f(0, 0, 50.0f), 1u << kCasterLayer);

    // The renderers have just been made, so their bounds and scene entries are brought up to date
    // before the bounding boxes are handed to the culling parameters below.
    GetRendererScene().RecalculateDirtyBounds();
    Renderer::UpdateAllRenderersInternal(true);
    RendererScene& rendererScene = GetRendererScene();
    // The light is bare shared data with no Light component or game object behind it, so each
    // field the shadow code needs is filled in by hand. The same memory label is used for the
    // allocation and given to the constructor.
    SharedLightData* light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
    light->m_Type = kLightDirectional;
    light->m_CullingMask = 1u << kCasterLayer;
    light->m_Shadows.m_Type = 1;
    light->m_Shadows.m_Strength = 1;
    light->m_Shadows.m_Bias = 0.05f;
    light->m_Shadows.m_NormalBias = 0;
    light->m_Shadows.m_CustomResolution = 2048;
    Matrix4x4f m = Matrix4x4f::identity;
    // The axes are left unrotated, so the light looks along positive z, the same way as the
    // camera. The inverse is computed from the final matrix and has to be redone if the basis
    // changes.
    m.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    light->m_LocalToWorld = m;
    InvertMatrix4x4_Full(m.GetPtr(), light->m_WorldToLocal.GetPtr());

    CullResults* results = new CullResults();
    SceneCullingParameters& params = results->sceneCullParameters;
    // These arrays hold the dynamic renderers of every scene built so far, not just the casters.
    // The culling mask set below, which names the caster layer alone, is what keeps the others
    // out.
    params.renderers[kDynamicRenderers] = RendererCullData(rendererScene.GetDynamicBoundingBoxes(), rendererScene.GetDynamicSceneNodes(),
                                                           (uint32_t)rendererScene.GetDynamicObjectCount());
    params.renderPath = kRenderPathForward;
    params.cullingMask = 1u << kCasterLayer;
    results->shadowCullData = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData();
    SetupShadowCullData(*camera, ShaderReplaceData(), &params, *results->shadowCullData);
    // Stands in for the light culling that a normal frame would do: the light is declared visible,
    // within shadow range and covering the full screen. The directional count and main-light flag
    // below must agree with this being the only entry in the list.
    ActiveLight active;
    active.lightData = light;
    active.isOnScreen = true;
    active.withinShadowRange = true;
    active.type = kLightDirectional;
    active.cullingMask = 1u << kCasterLayer;
    active.screenRect[0] = Rectf(0, 0, 1, 1);
    results->activeLights.lights.push_back(active);
    results->activeLights.numDirLights = 1;
    results->activeLights.hasMainLight = true;
    // The steps build on each other: the shadow cull data is set up from the parameters, the light
    // is added as a shadowed one, its casters are culled, and only then can the maps be prepared
    // from the results.
    const int shadowed = AddShadowedLights(*results, 0, 1);
    CullDirectionalShadowCasters(shadowed, params, *results);
    // Half sizes of 31, 19.75 and 1 around the wall's centre. The cubes reach 29.75, 18.5 and 0.5
    // from it, so the box encloses the whole wall with a little to spare.
    const Vector3f half((kCubeColumns * kCubeSpacing) * 0.5f + 1.0f, (kCubeRows * kCubeSpacing) * 0.5f + 1.0f, 1.0f);
    const MinMaxAABB receivers(centre - half, centre + half);
    scene->header = PrepareShadowMaps(*results, results->activeLights.lights[0], receivers);
    if (scene->header == nullptr)
        return nullptr;
    // Preparation may go on in jobs. The caster list is complete only after this wait, so its size
    // is taken afterwards, and the timed loop never has to wait for that work.
    SyncFence(scene->header->prepareFence);
    scene->casterCount = (int)scene->header->casters.size();
    s_Scene = scene;
    return s_Scene;
}

void BM_ShadowMap2048Of1000Casters(benchmark::State& state)
{
    ShadowScene* scene = GetShadowScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device, the caster shader did not build or the light got no shadow job");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    RenderBufferManager& pool = GetRenderBufferManager();
    uint32_t calls = 0;
    for (auto _ : state)
    {
        // Reset in every iteration, so the reported number of calls is that of the last map and
        // not a running total.
        device.GetFrameStats().ResetFrame();
        device.GetFrameStats().BeginFrameStats();
        RenderTexture* map = RenderShadowMaps(scene->header, *g_SharedPassContext);
        api.glFinish();
        device.GetFrameStats().EndClientFrameStats();
        calls = device.GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kCalls];
        // The loop ends here without a release, as there is no texture to give back.
        if (map == nullptr)
        {
            state.SkipWithError("the pool gave no shadow map");
            break;
        }
        // Returned to the pool within the iteration, so the next one can be given the same
        // texture. Holding on to it would make the pool supply another 2048 map each time.
        pool.ReleaseTempBuffer(map);
    }
    // The last thing rendered was the shadow map, so the back buffer is made the target again for
    // whatever runs next.
    RenderTexture::SetBackbufferActive();
    state.counters["casters"] = scene->casterCount;
    state.counters["drawCalls"] = calls;
    state.counters["size"] = scene->header->width;
    state.SetItemsProcessed((int64_t)state.iterations() * scene->casterCount);
    state.SetLabel("RenderShadowMaps: one cascade, 16-bit depth");
}
BENCHMARK(BM_ShadowMap2048Of1000Casters)->Unit(benchmark::kMillisecond);

// The same casters into a 2048 x 2048 16-bit depth texture framebuffer with the map's state: cleared,
// the border pixel scissored off, depth offset 1, 1, the light's view-projection, one draw per cube.
void BM_RawGLES2048DepthOf1000Casters(benchmark::State& state)
{
    ShadowScene* scene = GetShadowScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device, the caster shader did not build or the light got no shadow job");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    // Read from the prepared job, not written as a constant, so the bare framebuffer has the size
    // of the engine's map even if the resolution is changed.
    const int size = scene->header->width;
    const uint32_t program = LinkRawProgram(api, kFrameGlsl, kCasterFragmentGlsl);
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    CubeGeometry(vertices, indices);
    uint32_t buffers[2];
    MakeRawBuffers(api, vertices.data(), vertices.size() * sizeof(Vector3f), indices, buffers);
    uint32_t depth = 0, framebuffer = 0;
    api.glGenTextures(1, &depth);
    api.glBindTexture(GL_TEXTURE_2D, depth);
    // The texture has a single level. GL's default minifying filter expects mipmaps and would
    // leave such a texture incomplete, so a filter without them is chosen.
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    if (api.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        state.SkipWithError("the depth framebuffer is not complete");
        return;
    }
    const int mvpLocation = api.glGetUniformLocation(program, "glstate_matrix_mvp");
    Matrix4x4f viewProjection;
    // Uses the matrices that the engine prepared for its own map, so both sides draw the wall from
    // the same light view and cover the same texels.
    MultiplyMatrices4x4(scene->header->cascades[0].projectionMatrix, scene->header->cascades[0].viewMatrix, viewProjection);
    for (auto _ : state)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glViewport(0, 0, size, size);
        // A clear is limited by the scissor rectangle and by the depth mask. The previous
        // iteration left the scissor on, so it is turned off here and depth writes are turned on;
        // otherwise the border would escape the clear.
        api.glDisable(GL_SCISSOR_TEST);
        api.glDepthMask(GL_TRUE);
        api.glClearDepthf(1.0f);
        api.glClear(GL_DEPTH_BUFFER_BIT);
        api.glEnable(GL_SCISSOR_TEST);
        // For 2048 this lets pixels 1 to 2046 be written in each direction. The outermost ring
        // keeps the cleared depth of 1, so nothing there counts as a caster.
        api.glScissor(1, 1, size - 2, size - 2);
        api.glEnable(GL_DEPTH_TEST);
        api.glDepthFunc(GL_LEQUAL);
        api.glDisable(GL_BLEND);
        api.glDisable(GL_CULL_FACE);
        api.glEnable(GL_POLYGON_OFFSET_FILL);
        api.glPolygonOffset(1.0f, 1.0f);
        api.glUseProgram(program);
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        api.glEnableVertexAttribArray(0);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        for (const Matrix4x4f& world : scene->worldMatrices)
        {
            Matrix4x4f mvp;
            MultiplyMatrices4x4(viewProjection, world, mvp);
            api.glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.GetPtr());
            api.glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_SHORT, nullptr);
        }
        api.glFinish();
    }
    // Depth offset and scissoring are turned off by hand, and the framebuffer is unbound before it
    // and its texture are deleted. EndRawBenchmark then makes the device forget its cached state,
    // and only after that is the back buffer made active again, so that the call does not rely on
    // stale knowledge.
    api.glDisable(GL_POLYGON_OFFSET_FILL);
    api.glDisable(GL_SCISSOR_TEST);
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    api.glDeleteTextures(1, &depth);
    EndRawBenchmark(device, buffers, {program});
    RenderTexture::SetBackbufferActive();
    state.counters["drawCalls"] = (double)scene->worldMatrices.size();
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)scene->worldMatrices.size());
    state.SetLabel("bare GL ES: the same casters into a depth framebuffer");
}
BENCHMARK(BM_RawGLES2048DepthOf1000Casters)->Unit(benchmark::kMillisecond);
} // namespace
