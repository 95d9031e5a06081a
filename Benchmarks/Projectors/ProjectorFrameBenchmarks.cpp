// One projector over 100 mesh renderers on llvmpipe beside bare GL ES issuing the same draws. The engine
// side is the projector's per-camera work: its node prepared over the camera's extracted queue (the
// frustum test of every node, the record in the queue's pages), the node's render (per receiver the three
// projector matrices, the object matrix, the pass and the receiver's own mesh draw) and its clean-up.
// The bare side computes the same matrices and draws the same quad with the same program text. Both
// clear the target first and finish on the GPU; both report the main thread's CPU per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Benchmarks/InterleavedPair.h"
#include "Benchmarks/MeshRenderers/MeshRendererBenchScene.h"

namespace ProjectorFrameBenchmarks
{
namespace
{
const int kSide = 10; // 10 x 10 receivers

const char* const kFlatVertexGlsl = "attribute vec4 _glesVertex;\n"
                                    "uniform highp mat4 glstate_matrix_mvp;\n"
                                    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
const char* const kFlatFragmentGlsl = "void main() { gl_FragColor = vec4(0.5, 0.5, 0.5, 1.0); }\n";
// Tints where the projector's texture coordinates and its clip depth both lie in [0, 1].
const char* const kTintVertexGlsl = "attribute vec4 _glesVertex;\n"
                                    "uniform highp mat4 glstate_matrix_mvp;\n"
                                    "uniform highp mat4 ostra_Projector;\n"
                                    "uniform highp mat4 ostra_ProjectorClip;\n"
                                    "varying highp vec4 xlv_TEXCOORD0;\n"
                                    "varying highp vec4 xlv_TEXCOORD1;\n"
                                    "void main() {\n"
                                    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                    "  xlv_TEXCOORD0 = ostra_Projector * _glesVertex;\n"
                                    "  xlv_TEXCOORD1 = ostra_ProjectorClip * _glesVertex;\n"
                                    "}\n";
const char* const kTintFragmentGlsl = "varying highp vec4 xlv_TEXCOORD0;\n"
                                      "varying highp vec4 xlv_TEXCOORD1;\n"
                                      "void main() {\n"
                                      "  highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;\n"
                                      "  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) discard;\n"
                                      "  if (xlv_TEXCOORD1.x < 0.0 || xlv_TEXCOORD1.x > 1.0) discard;\n"
                                      "  gl_FragColor = vec4(1.0, 0.0, 0.627, 1.0);\n"
                                      "}\n";
// The tint pass's state, which the bare frame sets by hand.
const char* const kTintState = "    ZTest LEqual\n    ZWrite Off\n    Cull Off\n";

Material* MakeMaterial(const char* name, const char* state, const char* vertex, const char* fragment)
{
    const std::string source = std::string("Shader \"") + name + "\" {\nSubShader {\n  Pass {\n" + state +
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "  }\n}\nFallback Off\n}\n";
    Shader* shader = benchgles::ReadStoredShader(
        name, source, {TestSupport::MakeGlslProgramPiece(benchscene::GlslProgram(vertex, fragment), {{0, 0}})});
    if (!shader->IsSupported())
        return nullptr;
    return benchscene::MakeBenchMaterial(shader);
}

struct ProjectorScene
{
    Camera* camera = nullptr;
    Projector* projector = nullptr;
    Material* tint = nullptr;
    std::vector<Matrix4x4f> worlds;
    CullResults* culled = nullptr;
    RenderNodeQueue* queue = nullptr; // the receivers' nodes, one more slot for the projector's
};

// Made on first use: 100 quads of one mesh in a 10 x 10 grid, each its own mesh renderer with a flat
// material; a camera 20 units before them that sees them all; an orthographic projector of the tint
// material looking at the grid's middle, disabled so that the camera's extraction leaves it to the
// benchmark; the camera's culled and extracted queue.
ProjectorScene* GetProjectorScene()
{
    static ProjectorScene* s_Scene = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Scene;
    s_Tried = true;
    if (benchscene::FrameBenchDevice() == nullptr ||
        GetRenderManagerPtr() == nullptr)
        return nullptr;
    ProjectorScene* scene = new ProjectorScene();
    Material* flat = MakeMaterial("Bench/Flat", "    ZTest LEqual\n    ZWrite On\n    Cull Off\n", kFlatVertexGlsl, kFlatFragmentGlsl);
    scene->tint = MakeMaterial("Bench/ProjectorTint", kTintState, kTintVertexGlsl, kTintFragmentGlsl);
    if (flat == nullptr || scene->tint == nullptr)
        return nullptr;
    Mesh* mesh = benchscene::MakeBenchMesh();
    const Vector3f corners[4] = {{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}, {-0.4f, 0.4f, 0}};
    mesh->SetVertices(corners, 4);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    for (int i = 0; i < kSide * kSide; ++i)
    {
        const Vector3f position((float)(i % kSide), (float)(i / kSide), 0.0f);
        benchscene::MakeBenchMeshRenderer(position, 0, mesh, flat, scene->worlds);
    }
    const float middle = (kSide - 1) * 0.5f;
    GameObject* cameraObject = benchscene::MakeBenchObject(Vector3f(middle, middle, -20.0f), 0);
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    cameraObject->AddComponentInternal(camera);
    camera->Reset();
    camera->SetFar(100.0f);
    camera->SetEnabled(false);
    cameraObject->Activate();
    camera->AwakeFromLoad(0);
    scene->camera = camera;

    GameObject* projectorObject = benchscene::MakeBenchObject(Vector3f(middle, middle, -5.0f), 0);
    Projector* projector = static_cast<Projector*>(Object::Produce(kClassID_Projector, 0, kMemBaseObject, kCreateObjectDefault));
    projectorObject->AddComponentInternal(projector);
    projector->Reset();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(0.5f * kSide); // over the whole grid
    projector->SetNearClipPlane(0.1f);
    projector->SetFarClipPlane(10.0f);
    projector->SetMaterial(PPtr<Material>(scene->tint));
    projector->SetEnabled(false);
    projectorObject->Activate();
    scene->projector = projector;

    scene->culled = new CullResults();
    camera->StandaloneCull(nullptr, std::string(), *scene->culled);
    SyncFenceCullResults(*scene->culled);
    scene->queue = new RenderNodeQueue(kMemTempJobAlloc);
    ExtractRenderNodeQueue(*scene->culled, 0, *scene->queue);
    if (scene->queue->GetNodeCount() != (unsigned)(kSide * kSide))
        return nullptr;
    scene->queue->GetNodesInternal().resize_uninitialized(scene->queue->GetNodeCount() + 1);
    s_Scene = scene;
    return s_Scene;
}

// The device's matrices as the camera's render sets them.
void SetCameraMatrices(Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetWorldMatrix(Matrix4x4f::identity);
}

// 1 when the last frame left the tint on the middle of the receiver at (4, 4), as a check that the
// draws happened.
double ReceiverIsTinted(Camera& camera)
{
    const Vector3f at = camera.WorldToScreenPoint(Vector3f(4, 4, 0));
    uint8_t pixel[4] = {0, 0, 0, 0};
    static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi().glReadPixels((int)at.x, (int)at.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] > 150 && pixel[2] < 170 ? 1.0 : 0.0;
}

// The engine's frame: the projector's node prepared over the camera's queue, rendered and cleaned up,
// ended as a player frame ends. Holds the camera as current while it lives.
class EngineProjectorFrames
{
public:
    explicit EngineProjectorFrames(ProjectorScene& scene)
        : m_Scene(scene)
        , m_Device(static_cast<GfxDeviceGLES&>(GetGfxDevice()))
        , m_Manager(*GetRenderManagerPtr())
        , m_Previous(m_Manager.GetCurrentCameraPtr())
        , m_ProjectorNode(scene.queue->GetNodeCount())
        // One page source for the whole run: a projector's record and receiver list are under a kilobyte a frame.
        , m_Allocator(scene.queue->GetPageAllocator())
    {
        m_Manager.SetCurrentCamera(scene.camera);
    }
    ~EngineProjectorFrames()
    {
        std::memset(static_cast<void*>(&m_Scene.queue->GetNodesInternal()[m_ProjectorNode]), 0, sizeof(RenderNode));
        m_Manager.SetCurrentCamera(m_Previous);
    }
    EngineProjectorFrames(const EngineProjectorFrames&) = delete;
    EngineProjectorFrames& operator=(const EngineProjectorFrames&) = delete;

    // False when the projector found no receiver (nothing was drawn).
    bool Frame()
    {
        RenderNodeQueue& queue = *m_Scene.queue;
        SetCameraMatrices(*m_Scene.camera);
        m_Device.Clear(7 /* colour, depth, stencil */, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        if (!Projector::PrepareRenderNode(2501, m_ProjectorNode, m_Scene.projector, queue, m_Allocator))
            return false;
        m_Receivers = static_cast<const ProjectorRenderRecord*>(queue.GetNode(m_ProjectorNode).rendererSpecificData)->receiverCount;
        Projector::Projector_Render(queue, m_ProjectorNode, m_Unused, 0);
        Projector::Projector_Cleanup(queue, m_ProjectorNode);
        m_Device.GetApi().glFinish();
        benchgles::EndBenchFrame();
        return true;
    }
    int Receivers() const { return m_Receivers; }

private:
    ProjectorScene& m_Scene;
    GfxDeviceGLES& m_Device;
    RenderManager& m_Manager;
    Camera* m_Previous;
    const unsigned m_ProjectorNode;
    PerThreadPageAllocator m_Allocator;
    const ChannelAssigns m_Unused; // the projector's passes bring their own
    int m_Receivers = 0;
};

// The bare frame: the same matrices per receiver and the same quad drawn with the same program text, the
// state the tint pass sets made by hand. Owns its program and buffers; the device forgets its state after.
class RawProjectorFrames
{
public:
    explicit RawProjectorFrames(ProjectorScene& scene)
        : m_Scene(scene)
        , m_Device(static_cast<GfxDeviceGLES&>(GetGfxDevice()))
        , m_Api(m_Device.GetApi())
    {
        m_Program = benchgles::LinkBareProgram(m_Api, kTintVertexGlsl, kTintFragmentGlsl, {{0, "_glesVertex"}});
        m_MvpLocation = m_Api.glGetUniformLocation(m_Program, "glstate_matrix_mvp");
        m_ProjectorLocation = m_Api.glGetUniformLocation(m_Program, "ostra_Projector");
        m_ClipLocation = m_Api.glGetUniformLocation(m_Program, "ostra_ProjectorClip");

        const float corners[12] = {-0.4f, -0.4f, 0, 0.4f, -0.4f, 0, 0.4f, 0.4f, 0, -0.4f, 0.4f, 0};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        m_Api.glGenBuffers(2, m_Buffers);
        m_Api.glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
        m_Api.glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        m_Api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
        m_Api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(triangles), triangles, GL_STATIC_DRAW);

        scene.projector->SetupProjectorSettings(scene.tint, m_Settings);
        MultiplyMatrices4x4(scene.camera->GetProjectionMatrix(), scene.camera->GetWorldToCameraMatrix(), m_ViewProjection);
    }
    ~RawProjectorFrames()
    {
        m_Api.glDeleteBuffers(2, m_Buffers);
        m_Api.glDeleteProgram(m_Program);
        m_Device.InvalidateState();
    }
    RawProjectorFrames(const RawProjectorFrames&) = delete;
    RawProjectorFrames& operator=(const RawProjectorFrames&) = delete;

    void Frame()
    {
        ApiGLES& api = m_Api;
        api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
        api.glClearColor(0, 0, 0, 1);
        api.glClearDepthf(1.0f);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        api.glEnable(GL_DEPTH_TEST);
        api.glDepthFunc(GL_LEQUAL);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_BLEND);
        api.glUseProgram(m_Program);
        api.glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
        api.glEnableVertexAttribArray(0);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        for (const Matrix4x4f& world : m_Scene.worlds)
        {
            // The matrices the projector's node computes per receiver.
            Matrix4x4f mvp, projected, distance, clip;
            MultiplyMatrices4x4(m_Settings.projectorMatrix, world, projected);
            MultiplyMatrices4x4(m_Settings.distanceMatrix, world, distance);
            MultiplyMatrices4x4(m_Settings.clipMatrix, world, clip);
            MultiplyMatrices4x4(m_ViewProjection, world, mvp);
            benchmark::DoNotOptimize(distance);
            api.glUniformMatrix4fv(m_MvpLocation, 1, GL_FALSE, mvp.GetPtr());
            api.glUniformMatrix4fv(m_ProjectorLocation, 1, GL_FALSE, projected.GetPtr());
            api.glUniformMatrix4fv(m_ClipLocation, 1, GL_FALSE, clip.GetPtr());
            api.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        api.glFinish();
    }

private:
    ProjectorScene& m_Scene;
    GfxDeviceGLES& m_Device;
    ApiGLES& m_Api;
    uint32_t m_Program = 0;
    int m_MvpLocation = -1, m_ProjectorLocation = -1, m_ClipLocation = -1;
    uint32_t m_Buffers[2] = {0, 0};
    ProjectorRenderSettings m_Settings;
    Matrix4x4f m_ViewProjection;
};

ProjectorScene* SceneOrSkip(benchmark::State& state)
{
    ProjectorScene* scene = GetProjectorScene();
    if (scene == nullptr)
        state.SkipWithError("no GL device, render manager or projector shader, or the camera saw other than 100 receivers");
    return scene;
}

void BM_ProjectorOver100Receivers(benchmark::State& state)
{
    ProjectorScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    int receivers = 0;
    {
        EngineProjectorFrames engine(*scene);
        const double cpuStart = benchgles::ThreadCpuSeconds();
        for (auto _ : state)
        {
            if (!engine.Frame())
            {
                state.SkipWithError("the projector found no receiver");
                break;
            }
        }
        benchgles::ReportMainThreadCpu(state, cpuStart);
        state.counters["tinted"] = ReceiverIsTinted(*scene->camera);
        receivers = engine.Receivers();
    }
    state.counters["receivers"] = receivers;
    state.SetItemsProcessed((int64_t)state.iterations() * receivers);
    state.SetLabel("Projector: PrepareRenderNode, Projector_Render (100 receiver draws), Projector_Cleanup");
}
BENCHMARK(BM_ProjectorOver100Receivers)->Unit(benchmark::kMillisecond);

void BM_RawGLES100ProjectorDraws(benchmark::State& state)
{
    ProjectorScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    {
        RawProjectorFrames raw(*scene);
        const double cpuStart = benchgles::ThreadCpuSeconds();
        for (auto _ : state)
            raw.Frame();
        benchgles::ReportMainThreadCpu(state, cpuStart);
        state.counters["tinted"] = ReceiverIsTinted(*scene->camera);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)scene->worlds.size());
    state.SetLabel("bare GL ES: the same matrices and 100 draws of the quad");
}
BENCHMARK(BM_RawGLES100ProjectorDraws)->Unit(benchmark::kMillisecond);

// The goal's comparison: the two frames above in alternating batches of one process, main-thread CPU
// (see InterleavedPair.h). The bare frames change GL state behind the device, so the engine's untimed
// first call of a batch after them has the device forget what it knew. "tinted" is 1 when each side's
// last frame left the tint on the receiver at (4, 4).
void BM_ProjectorOver100ReceiversBesideRawGLESInterleaved(benchmark::State& state)
{
    ProjectorScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    EngineProjectorFrames engine(*scene);
    RawProjectorFrames raw(*scene);
    bool rawTouchedState = false, engineDrew = true;
    double engineTinted = 0.0, rawTinted = 0.0;
    benchpair::RunInterleaved(
        state, 5, 5,
        [&] {
            if (rawTouchedState)
            {
                device.InvalidateState();
                rawTouchedState = false;
            }
            engineDrew = engine.Frame() && engineDrew;
        },
        [&] {
            raw.Frame();
            rawTouchedState = true;
        });
    rawTinted = ReceiverIsTinted(*scene->camera);
    device.InvalidateState();
    engine.Frame();
    engineTinted = ReceiverIsTinted(*scene->camera);
    if (!engineDrew)
        state.SkipWithError("the projector found no receiver");
    state.counters["tinted"] = engineTinted * rawTinted;
    state.counters["receivers"] = engine.Receivers();
    state.SetItemsProcessed((int64_t)state.iterations() * 5 * engine.Receivers());
    state.SetLabel("projector frame / bare GL ES frame, alternating batches");
}
BENCHMARK(BM_ProjectorOver100ReceiversBesideRawGLESInterleaved)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace ProjectorFrameBenchmarks
