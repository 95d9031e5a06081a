// Graphics rows called from C#, 10^6 calls a run, beside a baseline in the same runtime:
// `renderer.enabled` (a test renderer's), `material.SetFloat` and `RenderSettings.fogDensity` (the
// active scene's render settings) beside an empty internal call (Mesh.Optimize, whose handler does
// nothing), and `GetPixels32()` of a 256 x 256 texture and of a 32 x 32 x 32 volume beside Array.Copy
// of their bytes. The graphics exports are installed as the player's start-up installs them; the
// device is a recording one.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Textures/Texture3D.h"
#include "ScriptBindings/GraphicsBindingWorld.h"

namespace
{
// Passed to the script loop as its count and used again for the item rate, so both stay in step.
const int kCalls = 1000000;

// Shader source with a float and a colour property and a single pass, given to the shader before
// the material is made from it.
const char kBenchmarkShader[] = "Shader \"Bench/Float\" {\n"
                                "Properties {\n"
                                "  _Amount (\"Amount\", Float) = 0.5\n"
                                "  _Color (\"Color\", Color) = (1, 1, 1, 1)\n"
                                "}\n"
                                "SubShader {\n"
                                "  Pass {\n"
                                "    Program \"vp\" { SubProgram { \"v\" } }\n"
                                "    Program \"fp\" { SubProgram { \"f\" } }\n"
                                "  }\n"
                                "}\n"
                                "}\n";

// Everything the script loops work on, built once by the constructor in dependency order. If a
// step fails, the constructor returns early with `started` false and the later handles still 0,
// and RunLoop then reports an error instead of calling into the runtime.
struct BindingBenchmarkWorld
{
    // A member, so the device handed to Start lives as long as the world does.
    RecordingGfxDevice device;
    bool started = false;
    // GC handles rather than object pointers: they keep the managed wrappers alive between
    // benchmarks, and the collector does not track pointers stored in native members.
    uint32_t material = 0, mesh = 0, texture = 0, volume = 0, renderer = 0;

    BindingBenchmarkWorld()
    {
        // Comes first, since the objects below are allocated under memory labels. The check avoids
        // a second initialization when the manager is already running.
        if (!GetMemoryManager()->IsActive())
            MemoryManager::StaticInitialize();
        // Only the classes: their managers and scene hooks are not part of the calls timed.
        RegisterInitializeClassCallback(RenderSettings::GetClassIDStatic(), &RenderSettings::RegisterClass, nullptr, nullptr, nullptr);
        // Needed before the volume is produced below, because Produce goes by class id.
        RegisterClass_Texture3D();
        if (!GraphicsBindingWorld::Start(device))
            return;
        RenderSettings* settings =
            static_cast<RenderSettings*>(Object::Produce(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        // Set after Reset, so that the value stands whatever Reset writes.
        settings->SetFogDensity(0.25f);
        // Makes this object the current render settings, which is where a static property such as
        // `RenderSettings.fogDensity` has to find its value.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScript(core::string(kBenchmarkShader));
        material = scripting_gchandle_new(Scripting::ScriptingWrapperFor(Material::CreateMaterial(*shader, 0)));
        Mesh* quad = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        quad->Reset();
        quad->AwakeFromLoad(4);
        mesh = scripting_gchandle_new(Scripting::ScriptingWrapperFor(quad));
        Texture2D* pixels =
            static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        pixels->Reset();
        // 65,536 pixels of 4 bytes, so 262,144 bytes for each full copy.
        pixels->InitTexture(256, 256, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
        pixels->AwakeFromLoad(4);
        texture = scripting_gchandle_new(Scripting::ScriptingWrapperFor(pixels));
        Texture3D* cube =
            static_cast<Texture3D*>(Object::Produce(Texture3D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        cube->Reset();
        // 32,768 voxels, 131,072 bytes: half the 2D texture, to be kept in mind when comparing the
        // two GetPixels32 times.
        if (!cube->InitTexture(32, 32, 32, kTexFormatRGBA32Bit, false))
            return;
        cube->AwakeFromLoad(4);
        volume = scripting_gchandle_new(Scripting::ScriptingWrapperFor(cube));
        BindingTestRenderer& shown = GraphicsBindingWorld::NewTestRenderer("Shown", Vector3f(0, 0, 0), 0);
        renderer = scripting_gchandle_new(Scripting::ScriptingWrapperFor(&shown));
        // Set last, so true means that every handle above was filled.
        started = true;
    }
};

// The world is built on the first call and shared by all the script benchmarks. They call this
// while passing arguments to RunLoop, so the construction is never timed.
BindingBenchmarkWorld& World()
{
    static BindingBenchmarkWorld world;
    return world;
}

// Runs a static loop method of the suite's game assembly (GraphicsChecks.BenchmarkLoops) that makes
// `kCalls` calls on the object.
void RunLoop(benchmark::State& state, const char* method, uint32_t handle)
{
    BindingBenchmarkWorld& world = World();
    // A world that did not start, a missing class and a missing method all end in a null `loop`,
    // so the one test below covers the three cases.
    MonoClass* klass = world.started ? GetMonoManager().GetMonoClassWithAssemblyName("BenchmarkLoops", "GraphicsChecks",
                                                                                      "Assembly-CSharp.dll")
                                     : nullptr;
    // The 2 is the parameter count: the target object and the number of calls.
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    // Resolved once, before the timing, so the handle lookup is not part of the calls measured.
    MonoObject* target = scripting_gchandle_get_target(handle);
    int32_t calls = kCalls;
    // mono_runtime_invoke takes a reference argument as the object pointer itself, but a value
    // type as a pointer to the value, hence the address of `calls`.
    void* arguments[2] = {target, &calls};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        // The null instance fits a static method. One invoke covers the whole managed loop, so its
        // own cost is spread over kCalls calls.
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
        if (exception != nullptr)
            state.SkipWithError("the loop threw");
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The floor for the other rows: what a loop pass and the transition into native code cost when the
// handler does no work.
void BM_Script_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls", World().mesh);
}
// With 10^6 calls in an iteration, the milliseconds shown read directly as nanoseconds per call: 5
// ms means 5 ns.
BENCHMARK(BM_Script_EmptyInternalCall)->Unit(benchmark::kMillisecond);

void BM_Script_RendererEnabled(benchmark::State& state)
{
    RunLoop(state, "EnabledReads", World().renderer);
}
BENCHMARK(BM_Script_RendererEnabled)->Unit(benchmark::kMillisecond);

void BM_Script_MaterialSetFloat(benchmark::State& state)
{
    RunLoop(state, "SetFloats", World().material);
}
BENCHMARK(BM_Script_MaterialSetFloat)->Unit(benchmark::kMillisecond);

void BM_Script_GetPixels32Of256x256(benchmark::State& state)
{
    RunLoop(state, "GetPixels32s", World().texture);
}
BENCHMARK(BM_Script_GetPixels32Of256x256)->Unit(benchmark::kMillisecond);

// Uses the same texture handle as the GetPixels32 row, so the two differ in how the pixels are
// fetched and not in their number.
void BM_Script_ArrayCopyOf256x256Pixels(benchmark::State& state)
{
    RunLoop(state, "ArrayCopies", World().texture);
}
BENCHMARK(BM_Script_ArrayCopyOf256x256Pixels)->Unit(benchmark::kMillisecond);

void BM_Script_RenderSettingsFogDensity(benchmark::State& state)
{
    // The property is static and needs no object; the mesh only fills the target argument that
    // RunLoop passes.
    RunLoop(state, "FogDensityReads", World().mesh);
}
BENCHMARK(BM_Script_RenderSettingsFogDensity)->Unit(benchmark::kMillisecond);

void BM_Script_Texture3DGetPixels32Of32Cubed(benchmark::State& state)
{
    RunLoop(state, "VolumeGetPixels32s", World().volume);
}
BENCHMARK(BM_Script_Texture3DGetPixels32Of32Cubed)->Unit(benchmark::kMillisecond);

// The counterpart of the volume's GetPixels32 row, on the same volume.
void BM_Script_ArrayCopyOf32CubedPixels(benchmark::State& state)
{
    RunLoop(state, "VolumeArrayCopies", World().volume);
}
BENCHMARK(BM_Script_ArrayCopyOf32CubedPixels)->Unit(benchmark::kMillisecond);
} // namespace
