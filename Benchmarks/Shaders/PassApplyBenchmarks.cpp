// 1,000 pass applications, each followed by a quad, over three materials on llvmpipe (headless),
// against a raw GL ES program making the same calls: program, two uniforms, blend state, a quad.
// And 1,000 material draws (SetFloat, SetPassFast, a quad) while a render node holds the
// material's shared data, against the same pass applied alone with the material's sheet.
// All end with glFinish, so the frame's rasterisation counts on every side.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Tests/Support/ShaderAssetWriter.h"

namespace
{
// Measures what the engine's pass setup costs over plain GL, and what changing a material costs
// over applying its pass directly. The first pair builds a pass by hand and cycles three property
// sheets, while its raw counterpart sends the same rectangles and colours from MaterialValues. The
// second pair shares a fixture that writes a stored shader to memory, loads it back as a Shader
// object and makes a material from it. Each benchmark declares the device holder first, so the
// device is the last thing to go. A missing device or a failed conversion is reported as a skip
// before the timed loop.
const int kWidth = 64, kHeight = 32;
const int kDraws = 1000;
const int kMaterials = 3;

// Both stages share this text, and a VERTEX or FRAGMENT define placed in front picks one main.
// _Rect holds two opposite corners and the vertex runs from 0 to 1, so with _Rect (-1, -1, 0, 1)
// the vertex (1, 1) lands at (0, 1) in clip space.
const char kQuadProgram[] =
    "uniform vec4 _Rect;\n"
    "uniform vec4 _Color;\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "void main() { gl_Position = vec4(mix(_Rect.xy, _Rect.zw, _glesVertex.xy), 0.0, 1.0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n";

// A headless device of the benchmark's size, current for the whole run.
struct HeadlessDevice
{
    GfxDeviceGLES* device = nullptr;
    HeadlessDevice()
    {
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = kWidth;
        settings.defaultScreenHeight = kHeight;
        SetContextGLESSettings(settings);
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        SetRequestedGLESDeviceLevel(kGfxLevelES2);
        device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, kWidth, kHeight));
    }
    ~HeadlessDevice()
    {
        SetGfxDevice(nullptr);
        delete device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
    }
};

// Gives each material a strip as high as the target and half as wide, shifted by a quarter of the
// width per step: x runs from -1 to 0 for m = 0, from -0.5 to 0.5 for 1 and from 0 to 1 for 2. The
// strips overlap, and the colour for m = 2 is (0.6, 0.5, 0.4, 1).
void MaterialValues(int m, float rect[4], float colour[4])
{
    const float x0 = -1.0f + 0.5f * (float)m;
    const float r[4] = {x0, -1.0f, x0 + 1.0f, 1.0f};
    const float c[4] = {0.2f * (float)(m + 1), 0.5f, 1.0f - 0.3f * (float)m, 1.0f};
    memcpy(rect, r, sizeof(r));
    memcpy(colour, c, sizeof(c));
}

// Builds the pass by hand instead of parsing shader text: blend state and program go into its
// ShaderState, AddDeviceStates follows once both are in place, and ApplyPass then runs against one
// of the prepared sheets per draw.
void BM_ApplyPassAndQuadOverThreeMaterials(benchmark::State& state)
{
    HeadlessDevice headless;
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *headless.device;
    ZazovoDor::Pass* pass = OSTRA_NEW(ZazovoDor::Pass, kMemShader)(ZazovoDor::Pass::kPassNormal);
    ZazovoDor::ShaderState& s = pass->GetState();
    s.m_Blend.srcBlend = s.m_Blend.srcBlendAlpha = ZazovoDor::FloatVal(1.0f, -1);
    s.m_Blend.colMask = ZazovoDor::FloatVal(15.0f, -1);
    ZazovoDor::LastParsedShaderName() = "Bench/Pass";
    ZazovoDor::Program* program = OSTRA_NEW(ZazovoDor::Program, kMemShader)(1, kShaderVertex);
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.assign(reinterpret_cast<const uint8_t*>(kQuadProgram), reinterpret_cast<const uint8_t*>(kQuadProgram) + sizeof(kQuadProgram) - 1);
    program->AddSubProgram(OSTRA_NEW(ZazovoDor::SubProgram, kMemShader)(5, code, &pass->GetUsedPropertyNames(), ShaderKeywordSet()));
    s.SetProgram(kShaderVertex, program, nullptr);
    program->Release();
    s.AddDeviceStates(0, nullptr, nullptr);

    ShaderPropertySheet* sheets[kMaterials];
    for (int m = 0; m < kMaterials; ++m)
    {
        float rect[4], colour[4];
        MaterialValues(m, rect, colour);
        sheets[m] = OSTRA_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc);
        sheets[m]->SetVector(ZazovoDor::FastPropertyName("_Rect"), Vector4f(rect[0], rect[1], rect[2], rect[3]));
        sheets[m]->SetVector(ZazovoDor::FastPropertyName("_Color"), Vector4f(colour[0], colour[1], colour[2], colour[3]));
    }
    ShaderPassContext ctx;
    const RectT<float> uv(0, 0, 1, 1);
    // A trial run outside the timed loop: a program that cannot be built shows up here as a null
    // result, and the work of the first use stays out of the measurement.
    if (pass->ApplyPass(0, sheets[0], ctx, nullptr, 0, nullptr, nullptr) == nullptr)
        state.SkipWithError("the pass's program did not compile");
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // Neighbouring draws within an iteration take different sheets, 0, 1, 2, 0 and so on,
            // so the uniforms change from draw to draw while the pass stays the same.
            const ChannelAssigns* channels = pass->ApplyPass(0, sheets[i % kMaterials], ctx, nullptr, 0, nullptr, nullptr);
            GraphicsHelper::DrawQuad(device, channels, false, uv);
        }
        device.GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    for (ShaderPropertySheet* sheet : sheets)
        OSTRA_DELETE(sheet, kMemTempAlloc);
    pass->Release();
    ZazovoDor::LastParsedShaderName().clear();
}
BENCHMARK(BM_ApplyPassAndQuadOverThreeMaterials)->Unit(benchmark::kMillisecond);

void BM_RawGLESProgramAndQuadOverThreeMaterials(benchmark::State& state)
{
    HeadlessDevice headless;
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device");
        return;
    }
    ApiGLES& api = headless.device->GetApi();
    const std::string vs = std::string("#define VERTEX\n") + kQuadProgram;
    // GLSL ES has no default float precision in fragment shaders, so this stage needs the
    // precision line that the vertex stage does without.
    const std::string fs = std::string("precision mediump float;\n#define FRAGMENT\n") + kQuadProgram;
    uint32_t v = gles::CreateShader(api, gl::kVertexShader, vs.c_str());
    uint32_t f = gles::CreateShader(api, gl::kFragmentShader, fs.c_str());
    uint32_t program = gles::CreateGraphicsProgram(api, v, 0, 0, 0, f);
    // Attribute locations take effect at link time, so this has to come before LinkProgram; 0 is
    // the index the loop passes to glVertexAttribPointer.
    api.glBindAttribLocation(program, 0, "_glesVertex");
    gles::LinkProgram(api, program);
    gles::DeleteShader(api, v);
    gles::DeleteShader(api, f);
    if (!gles::CheckProgram(api, program))
    {
        state.SkipWithError("the raw program did not link");
        return;
    }
    const int rectLocation = api.glGetUniformLocation(program, "_Rect");
    const int colourLocation = api.glGetUniformLocation(program, "_Color");
    float rects[kMaterials][4], colours[kMaterials][4];
    for (int m = 0; m < kMaterials; ++m)
        MaterialValues(m, rects[m], colours[m]);
    // The corners go round the edge, as a triangle fan needs: (0,0), (0,1), (1,1) make the first
    // triangle and (0,0), (1,1), (1,0) the second.
    static const float kUnitQuad[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    // The corner order above is clockwise on screen, which GL takes as back-facing by default, so
    // the quads could vanish with culling on.
    api.glDisable(GL_CULL_FACE);
    api.glDisable(GL_DEPTH_TEST);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const int m = i % kMaterials;
            api.glUseProgram(program);
            api.glUniform4fv(rectLocation, 1, rects[m]);
            api.glUniform4fv(colourLocation, 1, colours[m]);
            api.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
            // With no buffer bound, the pointer below is read as an address in client memory.
            api.glBindBuffer(GL_ARRAY_BUFFER, 0);
            api.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kUnitQuad);
            api.glEnableVertexAttribArray(0);
            api.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    api.glDeleteProgram(program);
}
BENCHMARK(BM_RawGLESProgramAndQuadOverThreeMaterials)->Unit(benchmark::kMillisecond);

// A shader stored with the quad program (scaled colour) in its blob, converted on the device, and
// a material of it, with the object system they live in.
struct MaterialBench
{
    Shader* shader = nullptr;
    Material* material = nullptr;
    // Borrowed from the shader, so it must not be used after the shader is destroyed. It stays
    // null when the shader is not supported, which is what the benchmarks test.
    ZazovoDor::Pass* pass = nullptr;

    MaterialBench()
    {
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ShaderPassContextInitialize();
        const std::string glsl = "uniform vec4 _Rect;\n"
                                 "uniform vec4 _Color;\n"
                                 "uniform float _Scale;\n"
                                 "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "void main() { gl_Position = vec4(mix(_Rect.xy, _Rect.zw, _glesVertex.xy), 0.0, 1.0); }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "void main() { gl_FragColor = _Color * _Scale; }\n"
                                 "#endif\n";
        TestSupport::StoredShader stored;
        stored.name = "Bench/Material";
        // The default _Rect spans the whole clip space, so each quad here covers all 64 x 32
        // pixels, twice the area of a strip from MaterialValues. The gles and gles3 entries both
        // name program index 0, the one piece stored below.
        stored.script = "Shader \"Bench/Material\" {\n"
                        "Properties { _Rect (\"Rect\", Vector) = (-1, -1, 1, 1) _Color (\"Colour\", Color) = (0.2, 0.5, 1, 1)\n"
                        "  _Scale (\"Scale\", Float) = 1 }\n"
                        "SubShader { Pass { Cull Off ZTest Always ZWrite Off\n"
                        "Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                        "Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                        "} } }";
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(glsl, {{0, 0}})});
        dynamic_array<uint8_t> bytes;
        // The stored description goes through the serialiser and back: it is written to bytes, and
        // the Shader then reads its own fields from them. Both sides must therefore agree on the
        // order and types of the fields. CompleteWriting comes before bytes.size() is taken, so
        // that the size covers everything written.
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
        shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        // Leaves material and pass null; the destructor allows for a missing material.
        if (!shader->IsSupported())
            return;
        material = Material::CreateMaterial(*shader, 0);
        pass = shader->GetShader()->GetSubShader(0).GetPass(0);
    }
    // Undoes the constructor from the far end: the material goes before the shader it was made
    // from, and the object system is shut down last, once no object needs it.
    ~MaterialBench()
    {
        if (material != nullptr)
            DestroySingleObject(material);
        DestroySingleObject(shader);
        Shader::CleanupShaders();
        ShaderPassContextCleanup();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
};

// The engine side: every draw changes a value through the material (its first change copies the
// record the render node holds) and sets the pass up through SetPassFast.
void BM_SetFloatSetPassFastAndQuadWithARenderNodeHoldingTheData(benchmark::State& state)
{
    HeadlessDevice headless;
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device");
        return;
    }
    // Declared after headless and so destroyed before it, which lets the shader go while its
    // device is still there.
    MaterialBench bench;
    if (bench.pass == nullptr)
    {
        state.SkipWithError("the shader did not convert");
        return;
    }
    const ZazovoDor::FastPropertyName scale("_Scale");
    ShaderPassContext ctx;
    const RectT<float> uv(0, 0, 1, 1);
    for (auto _ : state)
    {
        // What culling gives a render node: a counted reference to the material's record.
        SharedMaterialData* node = bench.material->AcquireSharedMaterialData();
        for (int i = 0; i < kDraws; ++i)
        {
            // Runs from 0.5 in steps of 1/512 up to about 0.998 at i = 255, then starts again at
            // 0.5 for i = 256. Two draws in a row never get the same value, so the uniform differs
            // each time.
            bench.material->SetFloat(scale, 0.5f + (float)(i & 255) / 512.0f);
            const ChannelAssigns* channels = bench.material->SetPassFast(bench.pass, ctx, bench.shader, 0);
            GraphicsHelper::DrawQuad(*headless.device, channels, false, uv);
        }
        headless.device->GetApi().glFinish();
        // Giving the reference back after each iteration lets the next one acquire the record
        // afresh, so the copy recurs once per 1,000 draws.
        node->Release(kMemMaterial);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_SetFloatSetPassFastAndQuadWithARenderNodeHoldingTheData)->Unit(benchmark::kMillisecond);

// The reference: the same pass applied with the material's sheet and its key, the same value
// changed in that sheet before each draw (so the device uploads the same uniforms), the same quads.
void BM_ApplyPassAloneAndQuadWithTheMaterialsSheet(benchmark::State& state)
{
    HeadlessDevice headless;
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device");
        return;
    }
    MaterialBench bench;
    if (bench.pass == nullptr)
    {
        state.SkipWithError("the shader did not convert");
        return;
    }
    const ZazovoDor::FastPropertyName scale("_Scale");
    ShaderPassContext ctx;
    const RectT<float> uv(0, 0, 1, 1);
    // Held across all iterations and written in place. Going round the material's SetFloat avoids
    // the copy that the other benchmark pays for.
    SharedMaterialData* data = bench.material->AcquireSharedMaterialData();
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            data->properties.SetFloat(scale, 0.5f + (float)(i & 255) / 512.0f);
            const ChannelAssigns* channels =
                bench.pass->ApplyPass(data->stateKeyHash, &data->properties, ctx, bench.shader, 0, nullptr, nullptr);
            GraphicsHelper::DrawQuad(*headless.device, channels, false, uv);
        }
        headless.device->GetApi().glFinish();
    }
    // Released before bench destroys the material on return.
    data->Release(kMemMaterial);
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_ApplyPassAloneAndQuadWithTheMaterialsSheet)->Unit(benchmark::kMillisecond);
} // namespace
