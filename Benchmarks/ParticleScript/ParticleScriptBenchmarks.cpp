// 10^6 calls of a particle module's setter from C# (`emission.enabled`, which completes the system's
// jobs, writes and marks the procedural state stale) beside 10^6 calls of an empty internal call of
// the same signature, in the same runtime.
#include <benchmark/benchmark.h>

#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Particles/ParticleSystemBindings.h"
#include "Tests/Particles/ParticleClasses.h"

namespace
{
const int kCalls = 1000000;

void EmptySetEnabled(MonoObject*, bool)
{
}

void RegisterParticleClasses()
{
    RegisterClass_Renderer();
    RegisterClass_Mesh();
    RegisterClass_ParticleSystem();
    RegisterClass_ParticleSystemRenderer();
    RegisterClass_WindZone();
}

struct ParticleScriptWorld : ParticleTestSupport::ParticleObjects
{
    uint32_t system = 0;
    MonoClass* calls = nullptr;

    ParticleScriptWorld()
    {
        if (!StartMonoBenchmarkRuntime(&RegisterParticleClasses))
            return;
        InitializeParticlesModule();
        ExportParticleSystemBindings();
        scripting_add_internal_call("Game.Particles.ParticleCalls::EmptySetEnabled", (const void*)&EmptySetEnabled);
        calls = GetMonoManager().GetMonoClassWithAssemblyName("ParticleCalls", "Game.Particles", "Assembly-CSharp.dll");
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(&NewSystem());
        system = wrapper != nullptr ? scripting_gchandle_new(wrapper) : 0u;
    }
};

ParticleScriptWorld& World()
{
    static ParticleScriptWorld world;
    return world;
}

void RunLoop(benchmark::State& state, const char* loop)
{
    ParticleScriptWorld& world = World();
    MonoMethod* method = world.calls != nullptr && world.system != 0 ? mono_class_get_method_from_name(world.calls, loop, 2) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    int32_t count = kCalls;
    void* arguments[2] = {scripting_gchandle_get_target(world.system), &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_ModuleSetterFromScript_1M(benchmark::State& state)
{
    RunLoop(state, "SetEmissionEnabled");
}
BENCHMARK(BM_ModuleSetterFromScript_1M)->Unit(benchmark::kMillisecond);

void BM_EmptyInternalCallOfTheSameSignature_1M(benchmark::State& state)
{
    RunLoop(state, "CallEmpty");
}
BENCHMARK(BM_EmptyInternalCallOfTheSameSignature_1M)->Unit(benchmark::kMillisecond);
} // namespace
