/*
 * Times Mono calls in both directions. For script to engine, one iteration invokes a managed loop
 * method that takes the call count as its argument, so the cost of entering the script is spread
 * over 1000 calls; for engine to script, one iteration is one invocation. Two getters start the
 * runtime on first use, register the native functions and cache the script class, so a benchmark
 * must go through one of them before touching Mono. When a getter returns null the benchmark
 * reports an error and is skipped.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/ScriptingInvocation.h"

// Calls across the engine/script boundary, each beside a bare runtime call of the same shape.
namespace
{
// Serves both as the loop count handed to the script and as the factor in SetItemsProcessed. The
// two must agree, or the reported rate per call is wrong.
const int kCallsPerLoop = 1000;

int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}

MonoClass* NativeCalls()
{
    // The lambda runs once, on the first call. A null from a failed start is cached too, so later
    // benchmarks skip rather than try the runtime again.
    static MonoClass* klass = [] {
        if (!StartMonoBenchmarkRuntime())
            return (MonoClass*)nullptr;
        // Registered before the class is handed out, so that no script loop can reach NativeAdd
        // while the runtime has no function bound to that name.
        scripting_add_internal_call("Game.Calls.NativeCalls::NativeAdd", (const void*)&NativeAdd);
        return GetMonoManager().GetMonoClassWithAssemblyName("NativeCalls", "Game.Calls", "Assembly-CSharp.dll");
    }();
    return klass;
}

// Script code calling into the engine: 1000 internal calls per loop, beside the same loop over a
// managed method of the same shape.
void RunScriptLoop(benchmark::State& state, const char* loop)
{
    MonoClass* klass = NativeCalls();
    if (!klass)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    // Looked up by name and parameter count (1) outside the timed loop, so the search does not
    // count towards the calls.
    MonoMethod* method = mono_class_get_method_from_name(klass, loop, 1);
    int32_t count = kCallsPerLoop;
    // Mono takes a value-type argument as a pointer to the value, so count has to stay alive for
    // as long as the loop below invokes the method.
    void* arguments[1] = {&count};
    for (auto _ : state)
    {
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, nullptr);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_ScriptToEngine_InternalCall(benchmark::State& state)
{
    RunScriptLoop(state, "CallNativeAdd");
}
BENCHMARK(BM_ScriptToEngine_InternalCall);

void BM_ScriptToEngine_BareManagedCall(benchmark::State& state)
{
    RunScriptLoop(state, "CallManagedAdd");
}
BENCHMARK(BM_ScriptToEngine_BareManagedCall);

// The engine calling a script method with two int arguments through an invocation object (with its
// exception handling), beside a bare mono_runtime_invoke of the same method.
void BM_EngineToScript_ScriptingInvocation(benchmark::State& state)
{
    MonoClass* klass = NativeCalls();
    if (!klass)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const ScriptingMethodMono method = Scripting::GetMethod(klass, "ManagedAdd");
    for (auto _ : state)
    {
        // The invocation is built anew in each iteration, so its construction and the two AddInt
        // calls are part of the measured cost, as filling the argument array is in the bare
        // version.
        ScriptingInvocation invocation(method);
        invocation.arguments.AddInt(20);
        invocation.arguments.AddInt(22);
        benchmark::DoNotOptimize(invocation.Invoke<int>());
    }
}
BENCHMARK(BM_EngineToScript_ScriptingInvocation);

void BM_EngineToScript_BareRuntimeInvoke(benchmark::State& state)
{
    MonoClass* klass = NativeCalls();
    if (!klass)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    MonoMethod* method = mono_class_get_method_from_name(klass, "ManagedAdd", 2);
    for (auto _ : state)
    {
        int32_t a = 20, b = 22;
        void* arguments[2] = {&a, &b};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        // The runtime returns an int boxed in an object. Reading it through unbox matches the
        // typed result of Invoke<int>; for 20 and 22 both sides fetch one int.
        benchmark::DoNotOptimize(*(int32_t*)mono_object_unbox(result));
    }
}
BENCHMARK(BM_EngineToScript_BareRuntimeInvoke);

// The same shapes against the runtime's own floor: an engine internal call (Mathf.IsPowerOfTwo,
// registered with the engine's bindings) beside an internal call that does nothing, added straight
// to the runtime; and an invocation of an empty method beside a bare mono_runtime_invoke of it.
bool EmptyInternalCall(int32_t)
{
    // Ignores its argument and returns a constant, so what remains to be timed is the passage from
    // managed to native code and back.
    return false;
}

MonoClass* CallShapes()
{
    static MonoClass* klass = [] {
        if (!StartMonoBenchmarkRuntime())
            return (MonoClass*)nullptr;
        mono_add_internal_call("Game.Calls.CallShapes::EmptyInternal", (const void*)&EmptyInternalCall);
        return GetMonoManager().GetMonoClassWithAssemblyName("CallShapes", "Game.Calls", "Assembly-CSharp.dll");
    }();
    return klass;
}

void RunCallShapeLoop(benchmark::State& state, const char* loop)
{
    MonoClass* klass = CallShapes();
    // A class that did not load and a loop method that was not found both end as null here, so the
    // one test below covers both.
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, loop, 1) : nullptr;
    if (!method)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    int32_t count = kCallsPerLoop;
    void* arguments[1] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        // An exception would cut the loop short and make the time meaningless, so the run ends
        // with an error, before any item count is set.
        if (exception)
        {
            state.SkipWithError("the loop threw");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_ScriptToEngine_EngineInternalCall(benchmark::State& state)
{
    RunCallShapeLoop(state, "CallEngineInternal");
}
BENCHMARK(BM_ScriptToEngine_EngineInternalCall);

void BM_ScriptToEngine_BareEmptyInternalCall(benchmark::State& state)
{
    RunCallShapeLoop(state, "CallEmptyInternal");
}
BENCHMARK(BM_ScriptToEngine_BareEmptyInternalCall);

void BM_EngineToScript_InvocationOfEmptyMethod(benchmark::State& state)
{
    MonoClass* klass = CallShapes();
    if (!klass)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const ScriptingMethodMono method = Scripting::GetMethod(klass, "Nothing");
    for (auto _ : state)
    {
        // Constructed inside the loop for the same reason as the invocation with arguments: its
        // set-up belongs to the cost being compared.
        ScriptingInvocationNoArgs invocation(method);
        benchmark::DoNotOptimize(invocation.Invoke());
    }
}
BENCHMARK(BM_EngineToScript_InvocationOfEmptyMethod);

void BM_EngineToScript_BareInvokeOfEmptyMethod(benchmark::State& state)
{
    MonoClass* klass = CallShapes();
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, "Nothing", 0) : nullptr;
    if (!method)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        // The method takes no parameters, so the argument array may be null. The exception slot is
        // still passed, which makes the runtime catch a throw instead of letting it escape into
        // native code.
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, nullptr, &exception));
    }
}
BENCHMARK(BM_EngineToScript_BareInvokeOfEmptyMethod);
} // namespace
