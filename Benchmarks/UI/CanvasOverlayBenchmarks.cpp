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

void BM_CanvasOverlayRawGLES(benchmark::State& state)
{
    OverlayScene* scene = GetOverlayScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device");
        return;
    }
    GfxDeviceGLES& device = *scene->device;
    ApiGLES& api = device.GetApi();
    const UI::Batches& batches = scene->canvas->GetBatches();
    const std::string glsl = TestSupport::kUIDefaultShaderGlsl;
    const uint32_t program = api.glCreateProgram();
    const uint32_t vs = CompileStage(api, GL_VERTEX_SHADER, "#define VERTEX\n" + glsl);
    const uint32_t fs = CompileStage(api, GL_FRAGMENT_SHADER, "#define FRAGMENT\nprecision mediump float;\n" + glsl);
    api.glAttachShader(program, vs);
    api.glAttachShader(program, fs);
    api.glBindAttribLocation(program, 0, "_glesVertex");
    api.glBindAttribLocation(program, 1, "_glesColor");
    api.glBindAttribLocation(program, 3, "_glesMultiTexCoord0");
    api.glLinkProgram(program);
    api.glDeleteShader(vs);
    api.glDeleteShader(fs);
    GLint linked = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        api.glDeleteProgram(program);
        state.SkipWithError("the program did not link");
        return;
    }
    uint32_t textures[kTextures];
    api.glGenTextures(kTextures, textures);
    std::vector<uint8_t> pixels;
    for (int t = 0; t < kTextures; ++t)
    {
        TexturePixels(t, pixels);
        api.glBindTexture(GL_TEXTURE_2D, textures[t]);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSide, kTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    const int mvp = api.glGetUniformLocation(program, "glstate_matrix_mvp");
    const int mainTex = api.glGetUniformLocation(program, "_MainTex");
    const int sampleAdd = api.glGetUniformLocation(program, "_TextureSampleAdd");
    const int clipRect = api.glGetUniformLocation(program, "_ClipRect");
    const int useClip = api.glGetUniformLocation(program, "_UseClipRect");
    const Matrix4x4f projection = scene->canvas->GetProjectionMatrix();
    const uint32_t vertexBuffer = static_cast<DrawBufferGLES*>(batches.vertexBuffer->GetBuffer())->GetGLBuffer()->GetName();
    const uint32_t indexBuffer = static_cast<DrawBufferGLES*>(batches.indexBuffer->GetBuffer())->GetGLBuffer()->GetName();
    const float inf = std::numeric_limits<float>::infinity();
    const float noClip[4] = {-inf, -inf, inf, inf};
    static const float kNoSampleAdd[4] = {0, 0, 0, 0};
    static const float kClipOff = 0.0f;
    // Each draw call's texture: the sort keeps one texture per draw call, in the grid's turn.
    std::vector<int> drawTexture(batches.subBatchCount);
    for (uint32_t s = 0; s < batches.subBatchCount; ++s)
        drawTexture[s] = (int)(s % kTextures);
    const auto rawFrame = [&]() {
        api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
        api.glClearColor(0, 0, 0, 1);
        api.glDepthMask(GL_TRUE);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        api.glUseProgram(program);
        api.glEnable(GL_DEPTH_TEST);
        api.glDepthFunc(GL_ALWAYS);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glEnable(GL_BLEND);
        api.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        api.glUniformMatrix4fv(mvp, 1, GL_FALSE, projection.GetPtr());
        api.glUniform1i(mainTex, 0);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        api.glEnableVertexAttribArray(0);
        api.glEnableVertexAttribArray(1);
        api.glEnableVertexAttribArray(3);
        for (uint32_t s = 0; s < batches.subBatchCount; ++s)
        {
            const DrawBuffersRange& range = batches.subBatches[s].range;
            // Without a base-vertex draw in GL ES 2 the streams start at the draw call's first vertex.
            const size_t base = (size_t)range.baseVertex * sizeof(UI::UIVertex);
            api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UI::UIVertex), (const void*)base);
            api.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UI::UIVertex), (const void*)(base + 24));
            api.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UI::UIVertex), (const void*)(base + 28));
            api.glBindTexture(GL_TEXTURE_2D, textures[drawTexture[s]]);
            api.glUniform4fv(sampleAdd, 1, kNoSampleAdd);
            api.glUniform4fv(clipRect, 1, noClip);
            api.glUniform1fv(useClip, 1, &kClipOff);
            api.glDrawElements(GL_TRIANGLES, (GLsizei)range.indexCount, GL_UNSIGNED_SHORT, (const void*)(size_t)range.firstIndexByte);
        }
        api.glFinish();
    };
    // Both sides must put the same pixels on the screen, or the figures compare different work.
    DrawEngineFrame(*scene);
    const std::vector<uint8_t> engine = ReadFrame(api);
    rawFrame();
    const std::vector<uint8_t> raw = ReadFrame(api);
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < raw.size(); i += 4)
    {
        for (size_t c = 0; c < 4; ++c)
            differing += std::abs((int)raw[i + c] - (int)engine[i + c]) > 2;
        drawn += engine[i] != 0 || engine[i + 1] != 0 || engine[i + 2] != 0;
    }
    state.counters["differingChannels"] = (double)differing;
    state.counters["drawnPixels"] = (double)drawn;
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
        rawFrame();
    ReportFrames(state, cpuStart, batches.subBatchCount);
    api.glDeleteTextures(kTextures, textures);
    api.glDeleteProgram(program);
    device.InvalidateState();
    state.SetLabel("bare GL ES: the canvas buffers, same program and draws");
}
BENCHMARK(BM_CanvasOverlayRawGLES)->Unit(benchmark::kMillisecond);
} // namespace
