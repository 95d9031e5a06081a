// A screen-overlay canvas of 1,000 textured quads (a 40 x 25 grid over 1280 x 720, four textures
// in turn, our "UI/Default" shader) drawn by the engine's overlay pass on llvmpipe, beside bare GL
// ES drawing the same canvas buffers (the engine's own GL buffer objects) with the same program
// text, blend state, textures, uniforms and draw calls. Meant to stay within 1.2x. Both finish on
// the GPU each frame; the canvas's batches are built once, before the timed frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Benchmarks/InterleavedPair.h"
#include "Benchmarks/StoredShaderObject.h"
#include "Tests/Support/UIDefaultShaders.h"
#include "Tests/UI/CanvasScene.h"

namespace
{
const int kColumns = 40;
const int kRows = 25;
const int kTextures = 4;
const int kTextureSide = 16;

const CameraScreenServices kScreen = {[](Rectf& rect) {
                                          rect = Rectf(0, 0, (float)ContextGLES::GetWidth(), (float)ContextGLES::GetHeight());
                                          return true;
                                      },
                                      nullptr, nullptr};

// The texel pattern of texture t: a solid colour with an alpha below one, so both sides blend.
void TexturePixels(int t, std::vector<uint8_t>& pixels)
{
    pixels.resize((size_t)kTextureSide * kTextureSide * 4);
    for (size_t p = 0; p < pixels.size(); p += 4)
    {
        pixels[p] = (uint8_t)(60 * t + 40);
        pixels[p + 1] = (uint8_t)(200 - 40 * t);
        pixels[p + 2] = (uint8_t)(p % 255);
        pixels[p + 3] = 200;
    }
}

using UITest::AddToNode;
using UITest::NewObject;

Transform& NewNode(Transform* parent)
{
    return UITest::NewSceneNode(parent, true);
}

struct OverlayScene
{
    GfxDeviceGLES* device = nullptr;
    UI::Canvas* canvas = nullptr;
};

// One surfaceless device and the overlay canvas with its batches built; made once.
OverlayScene* GetOverlayScene()
{
    static OverlayScene s_Scene;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Scene.canvas != nullptr ? &s_Scene : nullptr;
    s_Tried = true;
    unsetenv("DISPLAY");
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
    if (device == nullptr)
        return nullptr;
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ShaderPassContextInitialize();
    UITest::StartCanvasSceneClasses({&RegisterClass_RenderTexture});
    SetGfxDevice(device);
    InitializeMeshVertexFormatManager();
    device->BeginFrame();
    RenderTextureMap::Initialize();
    RenderTexture::SetBackbufferActive();
    SetCameraScreenServices(&kScreen);

    TestSupport::StoredShader stored = TestSupport::MakeUIDefaultShader();
    Shader* shader = TestSupport::ReadStoredShaderObject(stored);
    Material& material = NewObject<Material>();
    material.SetShader(shader);
    Texture2D* textures[kTextures];
    std::vector<uint8_t> pixels;
    for (int t = 0; t < kTextures; ++t)
    {
        textures[t] = &NewObject<Texture2D>();
        textures[t]->InitTexture(kTextureSide, kTextureSide, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
        TexturePixels(t, pixels);
        memcpy(textures[t]->GetWritableImageData(0), pixels.data(), pixels.size());
        textures[t]->Apply(false, false);
    }
    Mesh& quad = NewObject<Mesh>();
    const float w = 1280.0f / kColumns - 2, h = 720.0f / kRows - 2;
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(0, h, 0), Vector3f(w, h, 0), Vector3f(w, 0, 0)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    quad.SetVertices(positions, 4);
    quad.SetUv(0, uvs, 4);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    quad.SetIndices(indices, 6, 0, kPrimitiveTriangles);

    UI::Canvas& canvas = AddToNode<UI::Canvas>(NewNode(nullptr));
    canvas.SetRenderMode(UI::kRenderModeScreenOverlay);
    Transform& canvasNode = *static_cast<Transform*>(canvas.GetGameObjectPtr()->GetTransformPtr());
    // The canvas's origin is the screen's centre.
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        Transform& node = NewNode(&canvasNode);
        node.SetLocalPosition(Vector3f((float)(i % kColumns) * 32.0f - 640.0f, (float)(i / kColumns) * 28.8f - 360.0f, 0));
        UI::CanvasRenderer& element = AddToNode<UI::CanvasRenderer>(node);
        element.SetMesh(&quad);
        element.SetMaterialCount(1);
        element.SetMaterial(&material, 0);
        element.SetTexture(textures[i % kTextures]);
        element.SetColor(ColorRGBAf(1, 1, 1, 0.9f));
    }
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesWillRender);
    canvas.WaitOnBatchGeneration();
    s_Scene.device = device;
    s_Scene.canvas = &canvas;
    return &s_Scene;
}

// The calling thread's own CPU time: llvmpipe's rasteriser threads do much of either side's work.
double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void ReportFrames(benchmark::State& state, double cpuStart, uint32_t draws)
{
    state.counters["mainThreadCpuMs"] =
        benchmark::Counter((ThreadCpuSeconds() - cpuStart) * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["drawCalls"] = draws;
    state.SetItemsProcessed((int64_t)state.iterations() * kColumns * kRows);
}

void DrawEngineFrame(OverlayScene& scene)
{
    scene.device->Clear(7 /* colour, depth, stencil */, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    gPlayerLoopCallbacks.CallDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, 0);
    scene.device->GetApi().glFinish();
}

std::vector<uint8_t> ReadFrame(ApiGLES& api)
{
    std::vector<uint8_t> pixels((size_t)ContextGLES::GetWidth() * ContextGLES::GetHeight() * 4);
    api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    api.glReadPixels(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void BM_CanvasOverlay1kElements(benchmark::State& state)
{
    OverlayScene* scene = GetOverlayScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
        DrawEngineFrame(*scene);
    ReportFrames(state, cpuStart, scene->canvas->GetBatches().subBatchCount);
    state.SetLabel("the overlay pass: material pass, sheets, DrawBuffers");
}
BENCHMARK(BM_CanvasOverlay1kElements)->Unit(benchmark::kMillisecond);

uint32_t CompileStage(ApiGLES& api, uint32_t type, const std::string& text)
{
    const uint32_t shader = api.glCreateShader(type);
    const char* source = text.c_str();
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    return shader;
}

// Bare GL ES drawing the canvas's own buffers: its own program from the same text, its own copies of
// the textures, and the state and uniforms the engine's pass sets, all set again every frame.
class RawCanvasFrame
{
public:
    explicit RawCanvasFrame(OverlayScene& scene) : m_Api(scene.device->GetApi()), m_Batches(scene.canvas->GetBatches())
    {
        ApiGLES& api = m_Api;
        const std::string glsl = TestSupport::kUIDefaultShaderGlsl;
        m_Program = api.glCreateProgram();
        const uint32_t vs = CompileStage(api, GL_VERTEX_SHADER, "#define VERTEX\n" + glsl);
        const uint32_t fs = CompileStage(api, GL_FRAGMENT_SHADER, "#define FRAGMENT\nprecision mediump float;\n" + glsl);
        api.glAttachShader(m_Program, vs);
        api.glAttachShader(m_Program, fs);
        api.glBindAttribLocation(m_Program, 0, "_glesVertex");
        api.glBindAttribLocation(m_Program, 1, "_glesColor");
        api.glBindAttribLocation(m_Program, 3, "_glesMultiTexCoord0");
        api.glLinkProgram(m_Program);
        api.glDeleteShader(vs);
        api.glDeleteShader(fs);
        GLint linked = 0;
        api.glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        m_Linked = linked != 0;
        api.glGenTextures(kTextures, m_Textures);
        std::vector<uint8_t> pixels;
        for (int t = 0; t < kTextures; ++t)
        {
            TexturePixels(t, pixels);
            api.glBindTexture(GL_TEXTURE_2D, m_Textures[t]);
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        m_Mvp = api.glGetUniformLocation(m_Program, "glstate_matrix_mvp");
        m_MainTex = api.glGetUniformLocation(m_Program, "_MainTex");
        m_SampleAdd = api.glGetUniformLocation(m_Program, "_TextureSampleAdd");
        m_ClipRect = api.glGetUniformLocation(m_Program, "_ClipRect");
        m_UseClip = api.glGetUniformLocation(m_Program, "_UseClipRect");
        m_Projection = scene.canvas->GetProjectionMatrix();
        m_VertexBuffer = static_cast<DrawBufferGLES*>(m_Batches.vertexBuffer->GetBuffer())->GetGLBuffer()->GetName();
        m_IndexBuffer = static_cast<DrawBufferGLES*>(m_Batches.indexBuffer->GetBuffer())->GetGLBuffer()->GetName();
        // Each draw call's texture: the sort keeps one texture per draw call, in the grid's turn.
        m_DrawTexture.resize(m_Batches.subBatchCount);
        for (uint32_t s = 0; s < m_Batches.subBatchCount; ++s)
            m_DrawTexture[s] = (int)(s % kTextures);
    }
    ~RawCanvasFrame()
    {
        m_Api.glDeleteTextures(kTextures, m_Textures);
        m_Api.glDeleteProgram(m_Program);
    }
    bool Linked() const { return m_Linked; }

    void Draw()
    {
        ApiGLES& api = m_Api;
        const float inf = std::numeric_limits<float>::infinity();
        const float noClip[4] = {-inf, -inf, inf, inf};
        static const float kNoSampleAdd[4] = {0, 0, 0, 0};
        static const float kClipOff = 0.0f;
        api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
        api.glClearColor(0, 0, 0, 1);
        api.glDepthMask(GL_TRUE);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        api.glUseProgram(m_Program);
        api.glEnable(GL_DEPTH_TEST);
        api.glDepthFunc(GL_ALWAYS);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glEnable(GL_BLEND);
        api.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        api.glUniformMatrix4fv(m_Mvp, 1, GL_FALSE, m_Projection.GetPtr());
        api.glUniform1i(m_MainTex, 0);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        api.glEnableVertexAttribArray(0);
        api.glEnableVertexAttribArray(1);
        api.glEnableVertexAttribArray(3);
        for (uint32_t s = 0; s < m_Batches.subBatchCount; ++s)
        {
            const DrawBuffersRange& range = m_Batches.subBatches[s].range;
            // Without a base-vertex draw in GL ES 2 the streams start at the draw call's first vertex.
            const size_t base = (size_t)range.baseVertex * sizeof(UI::UIVertex);
            api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UI::UIVertex), (const void*)base);
            api.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UI::UIVertex), (const void*)(base + 24));
            api.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UI::UIVertex), (const void*)(base + 28));
            api.glBindTexture(GL_TEXTURE_2D, m_Textures[m_DrawTexture[s]]);
            api.glUniform4fv(m_SampleAdd, 1, kNoSampleAdd);
            api.glUniform4fv(m_ClipRect, 1, noClip);
            api.glUniform1fv(m_UseClip, 1, &kClipOff);
            api.glDrawElements(GL_TRIANGLES, (GLsizei)range.indexCount, GL_UNSIGNED_SHORT, (const void*)(size_t)range.firstIndexByte);
        }
        api.glFinish();
    }

private:
    ApiGLES& m_Api;
    const UI::Batches& m_Batches;
    uint32_t m_Program = 0;
    bool m_Linked = false;
    uint32_t m_Textures[kTextures] = {};
    int m_Mvp = -1, m_MainTex = -1, m_SampleAdd = -1, m_ClipRect = -1, m_UseClip = -1;
    Matrix4x4f m_Projection;
    uint32_t m_VertexBuffer = 0, m_IndexBuffer = 0;
    std::vector<int> m_DrawTexture;
};

// What one draw call reads, as GL sees it when the call is made: the index range and, for each of the
// shader's three inputs, the buffer, the byte offset of the draw's first vertex and the stride.
struct DrawRecord
{
    GLenum mode;
    GLsizei indexCount;
    GLenum indexType;
    size_t firstIndexByte;
    GLint indexBuffer;
    GLint attributeBuffer[3];
    size_t attributeOffset[3];
    GLint attributeStride[3];
    bool operator==(const DrawRecord& o) const
    {
        for (int a = 0; a < 3; ++a)
            if (attributeBuffer[a] != o.attributeBuffer[a] || attributeOffset[a] != o.attributeOffset[a] ||
                attributeStride[a] != o.attributeStride[a])
                return false;
        return mode == o.mode && indexCount == o.indexCount && indexType == o.indexType &&
               firstIndexByte == o.firstIndexByte && indexBuffer == o.indexBuffer;
    }
};

// Swaps the device's draw entry points for ones that note each draw before making it, for one frame.
class DrawRecorder
{
public:
    explicit DrawRecorder(ApiGLES& api) : m_Api(api)
    {
        s_Recorder = this;
        m_DrawElements = api.glDrawElements;
        m_DrawElementsBaseVertex = api.glDrawElementsBaseVertex;
        api.glDrawElements = &RecordDrawElements;
        if (m_DrawElementsBaseVertex != nullptr)
            api.glDrawElementsBaseVertex = &RecordDrawElementsBaseVertex;
    }
    ~DrawRecorder()
    {
        m_Api.glDrawElements = m_DrawElements;
        m_Api.glDrawElementsBaseVertex = m_DrawElementsBaseVertex;
        s_Recorder = nullptr;
    }
    const std::vector<DrawRecord>& Draws() const { return m_Draws; }

private:
    static void GL_APIENTRY RecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        s_Recorder->Note(mode, count, type, indices, 0);
        s_Recorder->m_DrawElements(mode, count, type, indices);
    }
    static void GL_APIENTRY RecordDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                         GLint baseVertex)
    {
        s_Recorder->Note(mode, count, type, indices, baseVertex);
        s_Recorder->m_DrawElementsBaseVertex(mode, count, type, indices, baseVertex);
    }
    void Note(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex)
    {
        static const char* const kInputs[3] = {"_glesVertex", "_glesColor", "_glesMultiTexCoord0"};
        DrawRecord record = {mode, count, type, (size_t)indices, 0, {}, {}, {}};
        m_Api.glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &record.indexBuffer);
        GLint program = 0;
        m_Api.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        for (int a = 0; a < 3; ++a)
        {
            const GLint location = m_Api.glGetAttribLocation((GLuint)program, kInputs[a]);
            if (location < 0)
                continue;
            void* pointer = nullptr;
            m_Api.glGetVertexAttribiv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &record.attributeBuffer[a]);
            m_Api.glGetVertexAttribiv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &record.attributeStride[a]);
            m_Api.glGetVertexAttribPointerv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            record.attributeOffset[a] = (size_t)pointer + (size_t)baseVertex * (size_t)record.attributeStride[a];
        }
        m_Draws.push_back(record);
    }

    static DrawRecorder* s_Recorder;
    ApiGLES& m_Api;
    decltype(ApiGLES::glDrawElements) m_DrawElements;
    decltype(ApiGLES::glDrawElementsBaseVertex) m_DrawElementsBaseVertex;
    std::vector<DrawRecord> m_Draws;
};
DrawRecorder* DrawRecorder::s_Recorder = nullptr;

// Whether two frames put the same pixels on the screen (within 2 of 255 a channel).
size_t DifferingChannels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += std::abs((int)a[i] - (int)b[i]) > 2;
    return differing;
}

size_t DrawnPixels(const std::vector<uint8_t>& frame)
{
    size_t drawn = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4)
        drawn += frame[i] != 0 || frame[i + 1] != 0 || frame[i + 2] != 0;
    return drawn;
}

// Runs `body(scene, raw)` with the overlay scene and a bare frame over its buffers; the device's
// state cache is invalidated after, since the bare frame set GL state behind it.
template<class Body>
void WithBareFrame(benchmark::State& state, Body&& body)
{
    OverlayScene* scene = GetOverlayScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    {
        RawCanvasFrame raw(*scene);
        if (!raw.Linked())
        {
            state.SkipWithError("the program did not link");
            return;
        }
        body(*scene, raw);
    }
    scene->device->InvalidateState();
}

void BM_CanvasOverlayRawGLES(benchmark::State& state)
{
    WithBareFrame(state, [&](OverlayScene& scene, RawCanvasFrame& raw) {
        ApiGLES& api = scene.device->GetApi();
        // Both sides must put the same pixels on the screen, or the figures compare different work.
        DrawEngineFrame(scene);
        const std::vector<uint8_t> engine = ReadFrame(api);
        raw.Draw();
        state.counters["differingChannels"] = (double)DifferingChannels(engine, ReadFrame(api));
        state.counters["drawnPixels"] = (double)DrawnPixels(engine);
        const double cpuStart = ThreadCpuSeconds();
        for (auto _ : state)
            raw.Draw();
        ReportFrames(state, cpuStart, scene.canvas->GetBatches().subBatchCount);
    });
    state.SetLabel("bare GL ES: the canvas buffers, same program and draws");
}
BENCHMARK(BM_CanvasOverlayRawGLES)->Unit(benchmark::kMillisecond);

// The engine's overlay pass and the bare frame in alternating batches of one process, timed by the
// main thread's CPU (llvmpipe's rasteriser threads are outside both): the ratio the goal is judged on.
// Before timing, one frame of each side is checked against the other: the same draw calls reading
// the same buffers, and the same pixels, also for an engine frame drawn after a bare one.
void BM_CanvasOverlayBesideRawGLESInterleaved(benchmark::State& state)
{
    WithBareFrame(state, [&](OverlayScene& scene, RawCanvasFrame& raw) {
        GfxDeviceGLES& device = *scene.device;
        ApiGLES& api = device.GetApi();
        std::vector<DrawRecord> engineDraws, rawDraws;
        {
            DrawRecorder recorder(api);
            DrawEngineFrame(scene);
            engineDraws = recorder.Draws();
        }
        const std::vector<uint8_t> engine = ReadFrame(api);
        {
            DrawRecorder recorder(api);
            raw.Draw();
            rawDraws = recorder.Draws();
        }
        const std::vector<uint8_t> bare = ReadFrame(api);
        // The bare side sets GL state behind the device's cache: the engine's frame after it starts
        // from a device that knows nothing, as after a context change.
        device.InvalidateState();
        DrawEngineFrame(scene);
        const std::vector<uint8_t> engineAgain = ReadFrame(api);
        size_t indices = 0;
        for (const DrawRecord& draw : engineDraws)
            indices += (size_t)draw.indexCount;
        state.counters["drawCalls"] = (double)engineDraws.size();
        state.counters["indices"] = (double)indices;
        state.counters["drawnPixels"] = (double)DrawnPixels(engine);
        if (engineDraws.empty() || engineDraws != rawDraws)
        {
            state.SkipWithError("the two sides' draw calls differ");
            return;
        }
        if (DrawnPixels(engine) == 0 || DifferingChannels(engine, bare) != 0 || DifferingChannels(engine, engineAgain) != 0)
        {
            state.SkipWithError("the two sides' pixels differ");
            return;
        }
        bool bareDrew = false;
        // A batch's first call is not timed: that engine frame is the one that sets the state again.
        benchpair::RunInterleaved(
            state, 4, 4,
            [&] {
                if (bareDrew)
                    device.InvalidateState();
                bareDrew = false;
                DrawEngineFrame(scene);
            },
            [&] {
                raw.Draw();
                bareDrew = true;
            });
    });
    state.SetLabel("engine overlay pass / bare GL ES, main-thread CPU");
}
BENCHMARK(BM_CanvasOverlayBesideRawGLESInterleaved)->Iterations(30)->Unit(benchmark::kMillisecond);
} // namespace
