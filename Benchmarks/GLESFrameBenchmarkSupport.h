#pragma once
// What the llvmpipe frame benchmarks share: one surfaceless device with the classes a scene needs, shaders
// read from their stored form like loaded assets, the end of a player frame, and the calling thread's CPU
// clock (on llvmpipe the rasteriser's threads do much of the work of both sides of a comparison).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Benchmarks/StoredShaderObject.h"

namespace benchgles
{
// A surfaceless ES 2.0 device with these classes registered and the back buffer active; null without GL.
inline GfxDeviceGLES* CreateFrameBenchDevice(std::initializer_list<void (*)()> registerClasses)
{
    unsetenv("DISPLAY");
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
    if (device == nullptr)
        return nullptr;
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    ShaderPassContextInitialize();
    Object::StaticInitialize();
    for (void (*registerClass)() : registerClasses)
        registerClass();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
    SetGfxDevice(device);
    InitializeMeshVertexFormatManager();
    device->BeginFrame();
    RenderTextureMap::Initialize();
    RenderTexture::SetBackbufferActive();
    return device;
}

// A shader in its stored form (GLSL ES program pieces in the blob), read like a loaded asset.
inline Shader* ReadStoredShader(const char* name, const std::string& source, const std::vector<std::string>& pieces)
{
    TestSupport::StoredShader stored;
    stored.name = name;
    stored.script = source.c_str();
    stored.baked = true;
    stored.SetPrograms(pieces);
    return TestSupport::ReadStoredShaderObject(stored);
}

// What every player frame does after its draws, without the present: the device ends the frame (its
// buffer pool learns which frames the GPU has finished) and the dynamic vertex buffers start over from
// their first buffer. A loop of frames that never end has every batch's chunk in a fresh buffer that
// looks in flight forever: more memory and page faults a frame, which no player pays.
inline void EndBenchFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.EndFrame();
    device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
    device.BeginFrame();
}

inline double CpuSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The calling thread's own CPU time.
inline double ThreadCpuSeconds()
{
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The calling thread's CPU milliseconds per iteration since `start`, as the "mainThreadCpuMs" counter.
inline void ReportMainThreadCpu(benchmark::State& state, double start)
{
    state.counters["mainThreadCpuMs"] = benchmark::Counter((ThreadCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
}

// The bare references' program: the two stage texts as the device would get them (each with its stage's
// define, the fragment stage with a default precision), the attributes bound at the given locations.
inline uint32_t LinkBareProgram(ApiGLES& api, const char* vertexText, const char* fragmentText,
                                std::initializer_list<std::pair<uint32_t, const char*>> attributes)
{
    const std::string texts[2] = {std::string("#define VERTEX\n") + vertexText,
                                  std::string("#define FRAGMENT\nprecision mediump float;\n") + fragmentText};
    const GLenum types[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const uint32_t program = api.glCreateProgram();
    uint32_t stages[2];
    for (int i = 0; i < 2; ++i)
    {
        stages[i] = api.glCreateShader(types[i]);
        const char* source = texts[i].c_str();
        api.glShaderSource(stages[i], 1, &source, nullptr);
        api.glCompileShader(stages[i]);
        api.glAttachShader(program, stages[i]);
    }
    for (const auto& attribute : attributes)
        api.glBindAttribLocation(program, attribute.first, attribute.second);
    api.glLinkProgram(program);
    for (uint32_t stage : stages)
        api.glDeleteShader(stage);
    return program;
}
} // namespace benchgles
