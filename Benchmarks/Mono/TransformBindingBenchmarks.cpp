/*
 * Times 1000 position steps per iteration on one child transform, once through a script method and
 * once in a native loop. Both benchmarks share the transform from MovedTransform, which starts the
 * runtime and builds the hierarchy on first use, so neither depends on which runs first. The child
 * is never put back, so its position carries over from one iteration and benchmark to the next.
 */
#include <benchmark/benchmark.h>

#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

// `transform.position` read and written from C#, beside the same steps made natively.
namespace
{
const int kPositionSteps = 1000;

// A child under a rotated, scaled parent, so the world position goes through the hierarchy.
Transform* MovedTransform()
{
    static Transform* moved = [] {
        if (!StartMonoBenchmarkRuntime())
            return (Transform*)nullptr;
        GameObject& parent = CreateGameObject("Parent", "Transform", nullptr);
        GameObject& child = CreateGameObject("Child", "Transform", nullptr);
        Transform* parentTransform = static_cast<Transform*>(parent.QueryComponentTransform());
        Transform* childTransform = static_cast<Transform*>(child.QueryComponentTransform());
        // With a scale of 2 and a turn of 30 degrees, a world position cannot simply be copied
        // into the local one. A world step of 0.001 along x becomes a local step of length 0.0005,
        // turned by the parent's rotation.
        parentTransform->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        parentTransform->SetLocalEulerAngles(Vector3f(0.0f, 30.0f, 0.0f));
        childTransform->SetParent(parentTransform);
        return childTransform;
    }();
    return moved;
}

void BM_TransformPosition_SetAndGetFromScript(benchmark::State& state)
{
    Transform* transform = MovedTransform();
    // The manager is asked for the class only once the transform exists, since MovedTransform is
    // what starts the runtime. Each lookup passes a null on, so the single test of method covers
    // all three failures.
    MonoClass* klass = transform != nullptr ? GetMonoManager().GetMonoClassWithAssemblyName(
                                                  "HierarchyChecks", "Game.Bindings", "Assembly-CSharp.dll")
                                            : nullptr;
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, "MovePosition", 2) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(transform);
    int32_t steps = kPositionSteps;
    // Mono expects a reference-type argument as the object pointer itself and a value type as the
    // address of its value, hence wrapper beside &steps.
    void* arguments[2] = {wrapper, &steps};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        benchmark::DoNotOptimize(exception);
    }
    state.SetItemsProcessed(state.iterations() * kPositionSteps);
}
BENCHMARK(BM_TransformPosition_SetAndGetFromScript);

void BM_TransformPosition_SetAndGetNative(benchmark::State& state)
{
    Transform* transform = MovedTransform();
    if (transform == nullptr)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const Vector3f step(0.001f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        // Each step reads the position the last one wrote, so the steps cannot be merged; 1000 of
        // 0.001 move the child about 1 unit along x per iteration.
        for (int i = 0; i < kPositionSteps; ++i)
            transform->SetPosition(transform->GetPosition() + step);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPositionSteps);
}
BENCHMARK(BM_TransformPosition_SetAndGetNative);
} // namespace
