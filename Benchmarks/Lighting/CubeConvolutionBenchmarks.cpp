// The blur of a 128 cube render texture's whole mip chain on llvmpipe (headless, OpenGL ES 3), through
// the engine's CubemapGPUConvolution with our "Hidden/CubeBlur" and "Hidden/CubeCopy" shaders, beside a
// raw GL ES program issuing the same draws: the same two GLSL programs, the same 108 quads into the
// same levels and faces of two cube textures of the same format, the same uniforms and filter modes.
// Both end with glFinish, so the rasterisation counts on both sides.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Lighting/Reflection/CubemapGPUFilters.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Tests/Support/BuiltinCubeShaders.h"
#include "Benchmarks/StoredShaderObject.h"

namespace
{
const int kCubeSize = 128;

// One surfaceless ES 3 device (rendering into cube mip levels needs it) with the classes the filters
// use and a script mapper holding their shaders; made once for both benchmarks.
struct ConvolutionBench
{
    GfxDeviceGLES* device = nullptr;
    RenderTexture* texture = nullptr;
    RenderTexture* scratch = nullptr;
};

Shader* ReadStoredShader(TestSupport::StoredShader stored)
{
    return TestSupport::ReadStoredShaderObject(stored);
}

// As the probes' own textures: mips drawn by us, no depth.
RenderTexture* NewCube()
{
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObjectOfType<RenderTexture>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->SetWidth(kCubeSize);
    texture->SetHeight(kCubeSize);
    texture->SetDimension(kTexDimCUBE);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetMipMap(true);
    texture->SetGenerateMips(false);
    return texture->Create() ? texture : nullptr;
}

ConvolutionBench& Bench()
{
    static ConvolutionBench s_Bench;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Bench;
    s_Tried = true;
    unsetenv("DISPLAY");
    ContextGLESSettings settings;
    settings.defaultScreenWidth = 16;
    settings.defaultScreenHeight = 16;
    SetContextGLESSettings(settings);
    SetRequestedGLESDeviceLevel(kGfxLevelES3);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
    if (device == nullptr)
        return s_Bench;
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ShaderPassContextInitialize();
    Object::StaticInitialize();
    for (void (*registerClass)() : {&RegisterClass_GameManager, &RegisterClass_GlobalGameManager, &RegisterClass_Texture,
                                    &RegisterClass_RenderTexture, &RegisterClass_ScriptMapper, &RegisterClass_TextAsset,
                                    &RegisterClass_Shader, &RegisterClass_Material})
        registerClass();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    SetGfxDevice(device);
    device->BeginFrame();
    RenderTextureMap::Initialize();
    RenderTexture::SetBackbufferActive();

    ScriptMapper* mapper = static_cast<ScriptMapper*>(ProduceObjectOfType<ScriptMapper>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    mapper->AddBuiltinShader(core::string("Hidden/CubeCopy"), PPtr<Shader>(ReadStoredShader(TestSupport::MakeCubeCopyShader())));
    mapper->AddBuiltinShader(core::string("Hidden/CubeBlur"), PPtr<Shader>(ReadStoredShader(TestSupport::MakeCubeBlurShader())));
    s_Bench.device = device;
    s_Bench.texture = NewCube();
    s_Bench.scratch = NewCube();
    return s_Bench;
}

void BM_CubemapGPUConvolution128(benchmark::State& state)
{
    ConvolutionBench& bench = Bench();
    if (bench.device == nullptr || bench.texture == nullptr || bench.scratch == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES 3 device with cube render textures");
        return;
    }
    for (auto _ : state)
    {
        const int result = CubemapGPUConvolution(bench.texture, bench.scratch, false, 63, 0, kCubemapConvolutionAllMips, true);
        bench.device->GetApi().glFinish();
        if (result != 1)
        {
            state.SkipWithError("the convolution did not finish the chain");
            break;
        }
    }
}
BENCHMARK(BM_CubemapGPUConvolution128)->Unit(benchmark::kMillisecond);

// Per face, the cube directions at the quad corners (0, 0), (0, 1), (1, 1), (1, 0), as the engine's
// face quad carries them.
const float kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}},     {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}},     {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}}};
const float kQuadCorners[8] = {0, 0, 0, 1, 1, 1, 1, 0};

struct RawProgram
{
    uint32_t name = 0;
    int mvp = -1, mainTex = -1, level = -1, texel = -1, scale = -1, radius = -1;
};

// The stored GLSL text split into its stages as the device splits it, attributes bound to 0 and 1.
bool BuildRawProgram(ApiGLES& api, const std::string& text, RawProgram& program)
{
    std::string common;
    const std::string vertexBlock = glsl::ExtractDefineBlock("VERTEX", text, &common);
    std::string rest;
    const std::string fragmentBlock = glsl::ExtractDefineBlock("FRAGMENT", common, &rest);
    uint32_t v = gles::CreateShader(api, gl::kVertexShader, (rest + vertexBlock).c_str());
    uint32_t f = gles::CreateShader(api, gl::kFragmentShader, (rest + fragmentBlock).c_str());
    program.name = gles::CreateGraphicsProgram(api, v, 0, 0, 0, f);
    api.glBindAttribLocation(program.name, 0, "_glesVertex");
    api.glBindAttribLocation(program.name, 1, "_glesMultiTexCoord0");
    gles::LinkProgram(api, program.name);
    gles::DeleteShader(api, v);
    gles::DeleteShader(api, f);
    if (!gles::CheckProgram(api, program.name))
        return false;
    program.mvp = api.glGetUniformLocation(program.name, "glstate_matrix_mvp");
    program.mainTex = api.glGetUniformLocation(program.name, "_MainTex");
    program.level = api.glGetUniformLocation(program.name, "_Level");
    program.texel = api.glGetUniformLocation(program.name, "_Texel");
    program.scale = api.glGetUniformLocation(program.name, "_Scale");
    program.radius = api.glGetUniformLocation(program.name, "_Radius");
    return true;
}

struct RawConvolution
{
    ApiGLES& api;
    uint32_t framebuffer = 0;
    float mvp[16] = {};

    // One quad into (level, face) of target reading source at `level`; the blur's three extra values
    // when `blurTexel` is not negative.
    void Draw(const RawProgram& program, uint32_t target, uint32_t source, int level, int face, float sourceLevel,
              float blurTexel) const
    {
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, target, level);
        const int side = kCubeSize >> level;
        api.glViewport(0, 0, side, side);
        api.glUseProgram(program.name);
        api.glUniformMatrix4fv(program.mvp, 1, GL_FALSE, mvp);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_CUBE_MAP, source);
        api.glUniform1i(program.mainTex, 0);
        api.glUniform1fv(program.level, 1, &sourceLevel);
        if (blurTexel >= 0.0f)
        {
            const float one = 1.0f, three = 3.0f;
            api.glUniform1fv(program.texel, 1, &blurTexel);
            api.glUniform1fv(program.scale, 1, &one);
            api.glUniform1fv(program.radius, 1, &three);
        }
        api.glBindBuffer(GL_ARRAY_BUFFER, 0);
        api.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuadCorners);
        api.glEnableVertexAttribArray(0);
        api.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, kFaceDirections[face]);
        api.glEnableVertexAttribArray(1);
        api.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
};

void SetCubeFilter(ApiGLES& api, uint32_t texture, GLint minFilter, GLint magFilter)
{
    api.glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    api.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, minFilter);
    api.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, magFilter);
}

// The engine's chain for a 128 cube with every face: the blur of levels 1..7 (odd ones into the
// scratch cube), the even levels copied into the scratch cube, then every level from 1 copied back
// from the trilinear scratch chain at its remapped level of detail.
void BM_RawGLESCubeConvolution128(benchmark::State& state)
{
    ConvolutionBench& bench = Bench();
    if (bench.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES 3 device");
        return;
    }
    ApiGLES& api = bench.device->GetApi();
    RawProgram blur, copy;
    if (!BuildRawProgram(api, TestSupport::CubeBlurProgramEs3(), blur) ||
        !BuildRawProgram(api, TestSupport::CubeCopyProgramEs3(), copy))
    {
        state.SkipWithError("the raw programs did not link");
        return;
    }
    int levels = 0;
    while ((kCubeSize >> levels) > 0)
        ++levels;
    uint32_t cubes[2] = {0, 0};
    api.glGenTextures(2, cubes);
    for (uint32_t cube : cubes)
    {
        api.glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        api.glTexStorage2D(GL_TEXTURE_CUBE_MAP, levels, GL_RGBA8, kCubeSize, kCubeSize);
    }
    const uint32_t texture = cubes[0], scratch = cubes[1];
    float lods[8] = {};
    for (int l = 1; l < levels; ++l)
        lods[l] = CubemapConvolutionLevelOfDetail((unsigned)l, kCubeSize);

    RawConvolution raw{api};
    api.glGenFramebuffers(1, &raw.framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, raw.framebuffer);
    // The full-screen orthographic projection over 0..1 with depth -1..100.
    raw.mvp[0] = 2.0f;
    raw.mvp[5] = 2.0f;
    raw.mvp[10] = -2.0f / 101.0f;
    raw.mvp[12] = -1.0f;
    raw.mvp[13] = -1.0f;
    raw.mvp[14] = -99.0f / 101.0f;
    raw.mvp[15] = 1.0f;
    // The shaders' state: no depth test or write, no culling, no blending; and none of the device's
    // vertex arrays or sampler objects left bound, so the quads come from client memory and the
    // textures' own filter modes hold.
    api.glBindVertexArray(0);
    api.glBindSampler(0, 0);
    api.glDisable(GL_SCISSOR_TEST);
    api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.glDisable(GL_DEPTH_TEST);
    api.glDepthMask(GL_FALSE);
    api.glDisable(GL_CULL_FACE);
    api.glDisable(GL_BLEND);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, scratch, 1);
    if (api.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        state.SkipWithError("a cube level is not a complete framebuffer");
    for (auto _ : state)
    {
        SetCubeFilter(api, texture, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
        SetCubeFilter(api, scratch, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST);
        for (int i = 1; i < levels; ++i)
        {
            const bool odd = (i & 1) != 0;
            const float texel = std::ldexp(1.0f, i - 1) / (float)(kCubeSize >> 1);
            for (int face = 0; face < 6; ++face)
                raw.Draw(blur, odd ? scratch : texture, odd ? texture : scratch, i, face, (float)(i - 1), texel);
        }
        for (int j = 0; j < levels; j += 2)
            for (int face = 0; face < 6; ++face)
                raw.Draw(copy, scratch, texture, j, face, (float)j, -1.0f);
        SetCubeFilter(api, scratch, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        for (int l = 1; l < levels; ++l)
            for (int face = 0; face < 6; ++face)
                raw.Draw(copy, texture, scratch, l, face, lods[l], -1.0f);
        SetCubeFilter(api, texture, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        api.glFinish();
    }
    if (api.glGetError() != GL_NO_ERROR)
        state.SkipWithError("a raw GL call failed");
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &raw.framebuffer);
    api.glDeleteTextures(2, cubes);
    api.glDeleteProgram(blur.name);
    api.glDeleteProgram(copy.name);
    bench.device->InvalidateState();
}
BENCHMARK(BM_RawGLESCubeConvolution128)->Unit(benchmark::kMillisecond);
} // namespace
