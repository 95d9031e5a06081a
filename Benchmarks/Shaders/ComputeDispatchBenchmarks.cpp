// 1,000 compute dispatches, each after four values set by name through the compute-shader asset, on
// llvmpipe at the ES 3.1 level (headless), against raw GL ES making the same calls: program, four
// program uniforms, the storage buffer, a barrier between the writes, the dispatch. Both end with
// glFinish, so the GPU work counts on both sides. The rasteriser runs kernels on the calling thread:
// on a shared machine the hand-offs to its thread pool would swamp both sides alike.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Compute/ComputeBuffer.h"
#include "Runtime/Shaders/Compute/ComputeShader.h"

namespace
{
// Times 1,000 compute dispatches per iteration along two paths that run the same kernel text with
// the same values. One goes through a ComputeShader object that is filled by hand, woken and then
// set by property name; the other calls GL directly on a program it links itself. A scoped holder
// brings the device up for each benchmark and is declared first, so it outlives what is built on
// it. Without a device that has compute support, both report a skip and return.
const int kDispatches = 1000;
// Equals local_size_x in kKernel, so a dispatch of one group writes each element once; at 16 bytes
// per vec4 the buffer takes 64 * 16 = 1024 bytes.
const int kElements = 64;

const char kKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 64) in;\n"
    "layout(std430, binding = 0) buffer Result { vec4 values[]; };\n"
    "uniform float _Scale;\n"
    "uniform vec4 _Tint;\n"
    "uniform float _Bias;\n"
    "uniform int _Step;\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  values[i] = _Tint * (float(i) * _Scale + _Bias) + vec4(float(_Step));\n"
    "}\n";

// The device stays null when creation fails or compute is lacking, and callers must test it before
// use. The destructor runs in that case too, so it has to cope with a null device.
struct HeadlessComputeDevice
{
    GfxDeviceGLES* device = nullptr;
    // Remembers that the constructor set LP_NUM_THREADS, so the destructor removes only its own
    // value and keeps one given from outside.
    bool setThreads = false;
    HeadlessComputeDevice()
    {
        unsetenv("DISPLAY");
        if (getenv("LP_NUM_THREADS") == nullptr)
        {
            // llvmpipe reads this when its screen is created, so it has to be in the environment
            // before the device is.
            setenv("LP_NUM_THREADS", "0", 1);
            setThreads = true;
        }
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 16;
        settings.defaultScreenHeight = 16;
        SetContextGLESSettings(settings);
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        SetRequestedGLESDeviceLevel(kGfxLevelES31);
        device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        if (device == nullptr)
            return;
        if (!GetGraphicsCaps().hasComputeShaders)
        {
            // Deleted before it is registered as the current device, so the globals never point at
            // it; the null lets callers check for both failures with one test.
            delete device;
            device = nullptr;
            return;
        }
        SetGfxDevice(device);
        SetRealGfxDevice(device);
    }
    ~HeadlessComputeDevice()
    {
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        delete device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (setThreads)
            unsetenv("LP_NUM_THREADS");
    }
};

void BM_ComputeShaderFourValuesAndDispatch(benchmark::State& state)
{
    HeadlessComputeDevice headless;
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES 3.1 device");
        return;
    }
    Object::StaticInitialize();
    RegisterClass_ComputeShader();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    {
        ComputeShader* shader = (ComputeShader*)ProduceObjectOfType<ComputeShader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        ComputeShaderVariant variant;
        variant.targetRenderer = kGfxRendererOpenGLES3x;
        variant.targetLevel = kGfxLevelES31;
        ComputeShaderKernel kernel;
        kernel.name = ZazovoDor::FastPropertyName("CSMain");
        // sizeof counts the closing zero of the literal, and the minus one keeps it out of the
        // code.
        kernel.code.assign(kKernel, kKernel + sizeof(kKernel) - 1);
        variant.kernels.push_back(kernel);
        shader->GetVariants().push_back(variant);
        shader->AwakeFromLoad(0);
        // Its destructor runs at the end of this block, ahead of the object system's shutdown and
        // while the device still exists.
        ComputeBuffer buffer(kElements, 16, 0);
        const int k = shader->FindKernel("CSMain");
        if (k < 0 || !shader->GetKernelRuntime(k)->program.IsValid())
            state.SkipWithError("the kernel did not compile");
        shader->SetBufferParam(k, ZazovoDor::FastPropertyName("Result"), buffer.GetBufferID());
        // Made outside the timed loop, so turning strings into names is not measured.
        const ZazovoDor::FastPropertyName scale("_Scale"), tint("_Tint"), bias("_Bias"), step("_Step");
        const float tintValue[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        for (auto _ : state)
        {
            for (int i = 0; i < kDispatches; ++i)
            {
                const float scaleValue = (float)i, biasValue = 0.5f;
                // Cycles through 0 to 7, so dispatch 10 sends 2; it and the scale change from one
                // dispatch to the next, while tint and bias are sent again unchanged.
                const int stepValue = i & 7;
                shader->SetValueParam(scale, 4, &scaleValue);
                shader->SetValueParam(tint, 16, tintValue);
                shader->SetValueParam(bias, 4, &biasValue);
                shader->SetValueParam(step, 4, &stepValue);
                shader->DispatchComputeShader(k, 1, 1, 1);
            }
            headless.device->GetApi().glFinish();
        }
        state.SetItemsProcessed(state.iterations() * kDispatches);
        shader->MainThreadCleanup();
        DestroySingleObject(shader);
    }
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}
BENCHMARK(BM_ComputeShaderFourValuesAndDispatch)->Unit(benchmark::kMillisecond);

void BM_RawGLESFourUniformsAndDispatch(benchmark::State& state)
{
    HeadlessComputeDevice headless;
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES 3.1 device");
        return;
    }
    ApiGLES& api = headless.device->GetApi();
    const uint32_t shader = api.glCreateShader(GL_COMPUTE_SHADER);
    const char* source = kKernel;
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    const uint32_t program = api.glCreateProgram();
    api.glAttachShader(program, shader);
    api.glLinkProgram(program);
    api.glDeleteShader(shader);
    GLint linked = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A shader that failed to compile also fails the link, so this one test covers both steps.
    if (!linked)
    {
        state.SkipWithError("the raw kernel did not link");
        return;
    }
    uint32_t buffer = 0;
    api.glGenBuffers(1, &buffer);
    api.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    api.glBufferData(GL_SHADER_STORAGE_BUFFER, kElements * 16, nullptr, GL_DYNAMIC_COPY);
    const int scale = api.glGetUniformLocation(program, "_Scale"), tint = api.glGetUniformLocation(program, "_Tint");
    const int bias = api.glGetUniformLocation(program, "_Bias"), step = api.glGetUniformLocation(program, "_Step");
    const float tintValue[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (auto _ : state)
    {
        for (int i = 0; i < kDispatches; ++i)
        {
            const float scaleValue = (float)i, biasValue = 0.5f;
            const int stepValue = i & 7;
            api.glUseProgram(program);
            api.glProgramUniform1fv(program, scale, 1, &scaleValue);
            api.glProgramUniform4fv(program, tint, 1, tintValue);
            api.glProgramUniform1fv(program, bias, 1, &biasValue);
            api.glProgramUniform1iv(program, step, 1, &stepValue);
            // Slot 0 is the binding that kKernel declares for Result.
            api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
            // Each dispatch writes the buffer the one before wrote.
            api.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
            api.glDispatchCompute(1, 1, 1);
        }
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDispatches);
    api.glDeleteBuffers(1, &buffer);
    api.glDeleteProgram(program);
}
BENCHMARK(BM_RawGLESFourUniformsAndDispatch)->Unit(benchmark::kMillisecond);
} // namespace
