// A frame of 1,000 sprite renderers on llvmpipe (culling, the transparent queue's sort, node
// preparation, the batched geometry jobs and the draw) beside bare GL ES drawing the same vertices:
// each frame the 1,000 quads transformed on the CPU into one stream buffer (position, colour bytes, uv)
// and drawn with the same program text, texture and blend state in one call over a static index
// buffer. Both report the main thread's CPU and the whole process's CPU per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Benchmarks/InterleavedPair.h"
#include "Tests/Support/ShaderAssetWriter.h"

namespace SpriteFrameBenchmarks
{
namespace
{
const int kColumns = 40;
const int kRows = 25;
const int kSprites = kColumns * kRows;
const int kTextureWidth = 64;
const int kTextureHeight = 32;

const char* const kSpriteVertexGlsl = "attribute vec4 _glesVertex;\n"
                                      "attribute vec4 _glesColor;\n"
                                      "attribute vec4 _glesMultiTexCoord0;\n"
                                      "uniform highp mat4 glstate_matrix_mvp;\n"
                                      "varying lowp vec4 xlv_COLOR;\n"
                                      "varying highp vec2 xlv_TEXCOORD0;\n"
                                      "void main() {\n"
                                      "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                      "  xlv_COLOR = _glesColor;\n"
                                      "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                                      "}\n";
const char* const kSpriteFragmentGlsl = "uniform sampler2D _MainTex;\n"
                                        "varying lowp vec4 xlv_COLOR;\n"
                                        "varying highp vec2 xlv_TEXCOORD0;\n"
                                        "void main() { gl_FragColor = xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0); }\n";

using benchgles::CpuSeconds;

// The main thread's and the process's CPU milliseconds per frame: llvmpipe's rasteriser threads draw
// the same pixels for both sides, so the main thread's figure shows the engine's own work best.
struct CpuClocks
{
    CpuClocks() : thread(CpuSeconds(CLOCK_THREAD_CPUTIME_ID)), process(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID)) {}
    void Report(benchmark::State& state) const
    {
        state.counters["mainThreadCpuMs"] =
            benchmark::Counter((CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread) * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["processCpuMs"] =
            benchmark::Counter((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) * 1e3, benchmark::Counter::kAvgIterations);
    }
    double thread, process;
};

template<class T>
T* Produce(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// One surfaceless device with the classes a scene of sprite renderers needs; made once.
GfxDeviceGLES* SpriteFrameDevice()
{
    static GfxDeviceGLES* s_Device = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Device;
    s_Tried = true;
    s_Device = benchgles::CreateFrameBenchDevice(
        {&RegisterClass_GameObject, &RegisterClass_Component, &RegisterClass_Transform, &RegisterClass_Behaviour,
         &RegisterClass_GameManager, &RegisterClass_GlobalGameManager, &RegisterClass_GraphicsSettings, &RegisterClass_Texture,
         &RegisterClass_Texture2D, &RegisterClass_RenderTexture, &RegisterClass_Camera, &RegisterClass_Renderer,
         &RegisterClass_LODGroup, &RegisterClass_TextAsset, &RegisterClass_Shader, &RegisterClass_Material,
         &RegisterClass_CGProgram, &RegisterClass_Sprite, &RegisterClass_SpriteRenderer});
    return s_Device;
}

// Texture times vertex colour, alpha blended, in its stored form (GLSL ES in the blob).
Shader* MakeSpriteShader()
{
    const std::string source = "Shader \"Bench/Sprite\" {\n"
                               "Properties { _MainTex (\"Sprite Texture\", 2D) = \"white\" {} }\n"
                               "SubShader { Tags { \"Queue\" = \"Transparent\" }\n"
                               "  Pass {\n    ZTest Always\n    ZWrite Off\n    Cull Off\n    Blend SrcAlpha OneMinusSrcAlpha\n"
                               "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                               "  }\n}\nFallback Off\n}\n";
    const std::string program =
        std::string("#ifdef VERTEX\n") + kSpriteVertexGlsl + "#endif\n#ifdef FRAGMENT\n" + kSpriteFragmentGlsl + "#endif\n";
    // Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
    return benchgles::ReadStoredShader("Bench/Sprite", source,
                                       {TestSupport::MakeGlslProgramPiece(program, {{0, 0}, {2, 1}, {3, 4}})});
}

struct SpriteScene
{
    Camera* camera = nullptr;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    std::vector<Matrix4x4f> worldMatrices;
    std::vector<ColorRGBAf> tints;
};

Vector3f SpritePosition(int i)
{
    return Vector3f((float)(i % kColumns) * 0.7f, (float)(i / kColumns) * 0.4f, 0.0f);
}

// Made on first use: a 64 x 32 texture of two halves, one sprite of it at 100 pixels a unit, 1,000
// renderers of it in a 40 x 25 grid (every fifth flipped in x, tints varying), one material, and a
// camera 30 units before the grid that sees it whole and is not in the render manager's list.
SpriteScene* GetSpriteScene()
{
    static SpriteScene* s_Scene = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Scene;
    s_Tried = true;
    if (SpriteFrameDevice() == nullptr)
        return nullptr;
    Shader* shader = MakeSpriteShader();
    if (!shader->IsSupported())
        return nullptr;
    SpriteScene* scene = new SpriteScene();
    Material* material = static_cast<Material*>(ProduceObjectOfType<Material>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(material);
    material->Reset();
    material->SetShader(shader);
    material->AwakeFromLoad(4);

    scene->texture = Produce<Texture2D>(kClassID_Texture2D);
    scene->texture->InitTexture(kTextureWidth, kTextureHeight, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
    std::vector<ColorRGBA32> texels((size_t)(kTextureWidth * kTextureHeight));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (int)(i % kTextureWidth) < kTextureWidth / 2 ? ColorRGBA32(0xDC, 0x28, 0x28, 255)
                                                                 : ColorRGBA32(0xF0, 0xC8, 0, 255);
    scene->texture->SetPixels32(0, texels.data(), (int)texels.size());
    scene->texture->Apply(false, false);
    scene->sprite = Produce<Sprite>(kClassID_Sprite);
    scene->sprite->Initialize(scene->texture, Rectf(0, 0, (float)kTextureWidth, (float)kTextureHeight), Vector2f(0.5f, 0.5f),
                              100.0f, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), -1.0f);
    scene->sprite->AwakeFromLoad(0);

    for (int i = 0; i < kSprites; ++i)
    {
        GameObject* go = Produce<GameObject>(kClassID_GameObject);
        Transform* t = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(*go, *t);
        t->AwakeFromLoad(1);
        t->SetPosition(SpritePosition(i));
        SpriteRenderer* renderer =
            static_cast<SpriteRenderer*>(Object::Produce(kClassID_SpriteRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *renderer);
        go->Activate();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->AwakeFromLoad(0);
        renderer->SetSprite(PPtr<Sprite>(scene->sprite));
        const bool flip = i % 5 == 0;
        renderer->SetFlipX(flip);
        const ColorRGBAf tint(1.0f, 0.5f + 0.5f * (float)(i % 7) / 6.0f, 1.0f, 1.0f);
        renderer->SetColor(tint);
        Matrix4x4f world;
        world.SetTranslate(SpritePosition(i));
        if (flip)
            world.Scale(Vector3f(-1, 1, 1));
        scene->worldMatrices.push_back(world);
        scene->tints.push_back(tint);
    }

    GameObject* cameraObject = Produce<GameObject>(kClassID_GameObject);
    Transform* cameraTransform = Produce<Transform>(kClassID_Transform);
    GameObject::AddComponentInternal(*cameraObject, *cameraTransform);
    cameraTransform->AwakeFromLoad(1);
    cameraTransform->SetPosition(Vector3f((kColumns - 1) * 0.7f * 0.5f, (kRows - 1) * 0.4f * 0.5f, -30.0f));
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    cameraObject->AddComponentInternal(camera);
    camera->Reset();
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera->SetFar(100.0f);
    camera->SetEnabled(false);
    cameraObject->Activate();
    camera->AwakeFromLoad(0);
    scene->camera = camera;
    s_Scene = scene;
    return s_Scene;
}

using benchgles::EndBenchFrame;

SpriteScene* SceneOrSkip(benchmark::State& state)
{
    SpriteScene* scene = GetSpriteScene();
    if (scene == nullptr)
        state.SkipWithError("no GL device or the sprite shader did not build");
    return scene;
}

void BM_Frame1000SpriteRenderers(benchmark::State& state)
{
    SpriteScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    const CpuClocks clocks;
    for (auto _ : state)
    {
        scene->camera->StandaloneRender(0, nullptr, std::string());
        api.glFinish();
        EndBenchFrame();
    }
    clocks.Report(state);
    // The counters come from one more frame, so that the timed ones collect no statistics.
    device.GetFrameStats().ResetFrame();
    device.GetFrameStats().BeginFrameStats();
    scene->camera->StandaloneRender(0, nullptr, std::string());
    api.glFinish();
    device.GetFrameStats().EndClientFrameStats();
    state.counters["drawCalls"] = device.GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kCalls];
    EndBenchFrame();
    state.SetItemsProcessed((int64_t)state.iterations() * kSprites);
    state.SetLabel("Camera::StandaloneRender: cull, sort, prepare, batched jobs, one draw");
}
BENCHMARK(BM_Frame1000SpriteRenderers)->Unit(benchmark::kMillisecond);

// The 24-byte vertex of the engine's sprite batches: position, colour bytes, uv.
struct RawSpriteVertex
{
    float position[3];
    ColorRGBA32 colour;
    float uv[2];
};

// The bare program's frame: made once (program, index buffer, texture), each frame the quads built on
// the CPU, streamed into one buffer and drawn in one call, then the device's end of frame. It sets every
// piece of state it draws with.
struct RawSpriteFrames
{
    explicit RawSpriteFrames(SpriteScene& scene)
        : api(static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi()),
          mesh(*scene.sprite->GetRenderDataForPlayMode().GetSharedData()), scene(scene)
    {
        program = benchgles::LinkBareProgram(api, kSpriteVertexGlsl, kSpriteFragmentGlsl,
                                             {{0, "_glesVertex"}, {1, "_glesColor"}, {3, "_glesMultiTexCoord0"}});
        mvpLocation = api.glGetUniformLocation(program, "glstate_matrix_mvp");
        textureLocation = api.glGetUniformLocation(program, "_MainTex");
        // The sprite's own quad and UVs; the indices of every quad, made once.
        for (int s = 0; s < kSprites; ++s)
            for (uint16_t i : mesh.indices)
                indices.push_back((uint16_t)(i + s * (int)mesh.vertices.size()));
        indexCount = (int)indices.size();
        api.glGenBuffers(3, buffers);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        vertices.resize((size_t)kSprites * mesh.vertices.size());
        api.glGenTextures(1, &texture);
        api.glBindTexture(GL_TEXTURE_2D, texture);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureWidth, kTextureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         scene.texture->GetWritableImageData(0));
        MultiplyMatrices4x4(scene.camera->GetProjectionMatrix(), scene.camera->GetWorldToCameraMatrix(), viewProjection);
    }

    // Gives the device back a context whose state it no longer knows.
    ~RawSpriteFrames()
    {
        api.glDisableVertexAttribArray(1);
        api.glDisableVertexAttribArray(3);
        api.glDeleteBuffers(3, buffers);
        api.glDeleteTextures(1, &texture);
        api.glDeleteProgram(program);
        static_cast<GfxDeviceGLES&>(GetGfxDevice()).InvalidateState();
    }

    // wholeBuffers: the vertices and indices go each frame into buffers given their whole store again,
    // 1 MB and 64 KB, as the engine's dynamic buffers do at a frame's first chunk, in place of a vertex
    // buffer of the frame's own size and an index buffer made once.
    void Frame(bool wholeBuffers = false)
    {
        // The world-space quads, as a hand-written sprite batcher builds them each frame.
        RawSpriteVertex* out = vertices.data();
        for (int s = 0; s < kSprites; ++s)
        {
            const Matrix4x4f& m = scene.worldMatrices[(size_t)s];
            const ColorRGBA32 colour(scene.tints[(size_t)s]);
            for (const SpriteVertex& v : mesh.vertices)
            {
                const Vector3f p = m.MultiplyPoint3(Vector3f(v.position[0], v.position[1], v.position[2]));
                out->position[0] = p.x;
                out->position[1] = p.y;
                out->position[2] = p.z;
                out->colour = colour;
                out->uv[0] = v.uv[0];
                out->uv[1] = v.uv[1];
                ++out;
            }
        }
        api.glViewport(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight());
        api.glClearColor(0, 0, 0, 1);
        // Depth writes are off since the last frame's draw: a clear of the depth buffer needs them on,
        // as the engine's camera clears it.
        api.glDepthMask(GL_TRUE);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        api.glDisable(GL_DEPTH_TEST);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glEnable(GL_BLEND);
        api.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        api.glUseProgram(program);
        api.glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, viewProjection.GetPtr());
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_2D, texture);
        api.glUniform1i(textureLocation, 0);
        const GLsizeiptr vertexBytes = (GLsizeiptr)(vertices.size() * sizeof(RawSpriteVertex));
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        if (wholeBuffers)
        {
            api.glBufferData(GL_ARRAY_BUFFER, kWholeVertexBytes, nullptr, GL_STREAM_DRAW);
            api.glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, vertices.data());
        }
        else
            api.glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices.data(), GL_STREAM_DRAW);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, wholeBuffers ? buffers[2] : buffers[1]);
        if (wholeBuffers)
        {
            api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, kWholeIndexBytes, nullptr, GL_STREAM_DRAW);
            api.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)(indices.size() * 2), indices.data());
        }
        api.glEnableVertexAttribArray(0);
        api.glEnableVertexAttribArray(1);
        api.glEnableVertexAttribArray(3);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RawSpriteVertex), nullptr);
        api.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawSpriteVertex), reinterpret_cast<const void*>(12));
        api.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(RawSpriteVertex), reinterpret_cast<const void*>(16));
        api.glDrawElements(GL_TRIANGLES, (GLsizei)indexCount, GL_UNSIGNED_SHORT, nullptr);
        api.glFinish();
        // The frame ends as the engine's frames do, so that both sides time the same frame work.
        benchgles::EndBenchFrame();
    }

    ApiGLES& api;
    const SharedSpriteRenderData& mesh;
    SpriteScene& scene;
    // The engine's dynamic buffers' first sizes (vertex and index bytes).
    static const GLsizeiptr kWholeVertexBytes = 1 << 20;
    static const GLsizeiptr kWholeIndexBytes = 1 << 16;

    std::vector<RawSpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Matrix4x4f viewProjection;
    // The streamed vertices, the index buffer made once, the index buffer given its store each frame.
    uint32_t program = 0, texture = 0, buffers[3] = {0, 0, 0};
    int mvpLocation = -1, textureLocation = -1, indexCount = 0;
};

void BM_RawGLES1000SpritesStreamed(benchmark::State& state)
{
    SpriteScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    RawSpriteFrames raw(*scene);
    const CpuClocks clocks;
    for (auto _ : state)
        raw.Frame();
    clocks.Report(state);
    state.counters["drawCalls"] = 1;
    state.SetItemsProcessed((int64_t)state.iterations() * kSprites);
    state.SetLabel("bare GL ES: the same quads built and streamed each frame, one call");
}
BENCHMARK(BM_RawGLES1000SpritesStreamed)->Unit(benchmark::kMillisecond);

// The goal's comparison: the engine's frame and the bare program's in alternating batches of one
// process, main-thread CPU (see InterleavedPair.h). Each side's frame ends as a player frame does
// (`EndBenchFrame`: the device ends the frame, the dynamic buffers start over), so both time the same
// frame work. The bare frames change GL state behind the device: the engine's untimed first call of
// a batch has the device forget what it knew.
void BM_Frame1000SpriteRenderersBesideRawGLES(benchmark::State& state)
{
    SpriteScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    RawSpriteFrames raw(*scene);
    bool rawTouchedState = false;
    benchpair::RunInterleaved(
        state, 5, 5,
        [&] {
            if (rawTouchedState)
            {
                device.InvalidateState();
                rawTouchedState = false;
            }
            scene->camera->StandaloneRender(0, nullptr, std::string());
            api.glFinish();
            EndBenchFrame();
        },
        [&] {
            raw.Frame();
            rawTouchedState = true;
        });
    state.SetLabel("engine frame / bare GL ES frame, alternating batches");
}
BENCHMARK(BM_Frame1000SpriteRenderersBesideRawGLES)->Unit(benchmark::kMillisecond);

// What the driver charges the calling thread for the engine's way of streaming, against the bare
// frame's: the same bare frame with its quads and indices sent through buffers re-specified whole each
// frame (1 MB and 64 KB, the dynamic buffers' sizes) beside it sending them through a buffer of their
// own size and a static index buffer. Both sides are bare GL ES; only the buffer scheme differs.
void BM_RawGLES1000SpritesWholeBuffersBesideSized(benchmark::State& state)
{
    SpriteScene* scene = SceneOrSkip(state);
    if (scene == nullptr)
        return;
    RawSpriteFrames raw(*scene);
    benchpair::RunInterleaved(state, 5, 5, [&] { raw.Frame(true); }, [&] { raw.Frame(false); });
    state.SetLabel("bare GL ES through whole re-specified buffers / through sized buffers, alternating batches");
}
BENCHMARK(BM_RawGLES1000SpritesWholeBuffersBesideSized)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace SpriteFrameBenchmarks
