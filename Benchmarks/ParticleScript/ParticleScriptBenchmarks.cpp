// 10^6 calls of a particle module's setter from C# (`emission.enabled`, which completes the system's
// jobs, writes and marks the procedural state stale) beside 10^6 calls of an empty internal call of
// the same signature, in the same runtime: each on its own, and both in alternating batches of one
// process (the figure to judge by: the two separate benchmarks meet different loads).
#include <benchmark/benchmark.h>

#include "Benchmarks/InterleavedPair.h"
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Particles/ParticleSystemBindings.h"
#include "Tests/Particles/ParticleClasses.h"

namespace
{
const int kCalls = 1000000;

// The setter's own native signature, registered the same way.
void EmptySetEnabled(MonoObject*, MonoBoolean)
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

// One managed loop of `count` calls; null when the runtime or the script did not start.
struct ScriptLoop
{
    MonoMethod* method = nullptr;
    MonoObject* system = nullptr;
    int32_t count = 0;
    bool threw = false;

    ScriptLoop(const char* loop, int32_t calls) : count(calls)
    {
        ParticleScriptWorld& world = World();
        if (world.calls != nullptr && world.system != 0)
        {
            method = mono_class_get_method_from_name(world.calls, loop, 2);
            system = scripting_gchandle_get_target(world.system);
        }
    }
    void operator()()
    {
        void* arguments[2] = {system, &count};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        threw |= exception != nullptr;
    }
};

void RunLoop(benchmark::State& state, const char* loop)
{
    ScriptLoop calls(loop, kCalls);
    if (calls.method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    benchpair::RunAlone(state, kCalls, calls);
    if (calls.threw)
        state.SkipWithError("the loop threw");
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

// A batch is 10^6 calls on each side, as ten managed loops of 10^5; the counters are microseconds
// a loop of 10^5 calls.
void BM_ModuleSetterBesideEmptyInternalCallInterleaved(benchmark::State& state)
{
    const int32_t callsPerLoop = kCalls / 10;
    ScriptLoop setter("SetEmissionEnabled", callsPerLoop), empty("CallEmpty", callsPerLoop);
    if (setter.method == nullptr || empty.method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    benchpair::RunInterleaved(state, 10, 10, setter, empty);
    if (setter.threw || empty.threw)
        state.SkipWithError("the loop threw");
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kCalls);
}
BENCHMARK(BM_ModuleSetterBesideEmptyInternalCallInterleaved)->Iterations(40);
} // namespace
