// The 3D physics script calls from C# beside the same engine calls made natively: 10k ray tests,
// non-allocating ray casts into a 128-element array through a stack of 128 boxes, and 10k forces
// on a body. The runtime starts once per process on the benchmark's own data folder (the engine
// assembly and PhysicsLoops.cs), with the physics module's calls registered as the player does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/GameObjectBenchmarkSetup.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const int kCalls = 10000;
// Both the number of boxes and the length of the hit buffers, so a ray through the whole stack
// exactly fills a buffer.
const int kStack = 128;

// started is set last and stays false when any earlier stage fails; the other fields may then be
// null, so it has to be checked before they are used.
struct World
{
    bool started = false;
    PhysicsManager* manager = nullptr;
    Rigidbody* body = nullptr;
    MonoClass* loops = nullptr;
};

// Handed as a callback to the shared benchmark set-up, which registers these beside its own
// classes.
void RegisterWorldClasses()
{
    RegisterClass_EditorExtension();
    RegisterClass_Behaviour();
    RegisterClass_RectTransform();
    RegisterClass_DavaVurudirov();
    RegisterClass_TextAsset();
    RegisterClass_MonoScript();
    RegisterClass_MonoManager();
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_NamedObject();
    RegisterPhysicsClasses();
}

// The lambda runs on the first call only, and the result is kept for all benchmarks. A failed
// start is therefore not tried again: the early returns leave started false, and each benchmark
// then skips itself.
World& TheWorld()
{
    static World world = [] {
        World w;
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeGameObjectBenchmarkClasses(&RegisterWorldClasses);
        InstallPhysicsModule();
        const std::string managed = std::string(OSTRA_PHYSICS_SCRIPT_BENCHMARK_DATA) + "/Managed";
        if (!InitializeMonoFromMain({managed}, managed, 0, nullptr, false))
            return w;
        MonoManager* mono = CreateMonoManager();
        mono->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp.dll"});
        if (mono->ReloadAssembly() != MonoManager::kReloadOK)
            return w;
        InstallScriptingRuntimeServices();
        SetIsWorldPlaying(true);
        // Made and put into the context before the first game object, so that the colliders
        // created below find a manager.
        w.manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        w.manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, w.manager);
        w.manager->AwakeFromLoad(0);
        // A stack of thin boxes under the rays, and a free body beside it.
        for (int i = 0; i < kStack; ++i)
        {
            GameObject& box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
            // Boxes at y = 0 to 127, each 0.1 thick, leave gaps of 0.9. The native rays start at y
            // = 200 and reach down to -100, so they pass through all 128.
            static_cast<Transform*>(box.QueryComponentTransform())->SetPosition(Vector3f(0, float(i), 0));
            static_cast<BoxCollider*>(box.QueryComponentImplementation(BoxCollider::GetClassIDStatic()))->SetSize(Vector3f(1, 0.1f, 1));
        }
        GameObject& body = CreateGameObject("Body", "Transform", "Rigidbody", "SphereCollider", nullptr);
        // Fifty units to the side, so that rays down the stack at x = 0 do not meet it.
        static_cast<Transform*>(body.QueryComponentTransform())->SetPosition(Vector3f(50, 0, 0));
        w.body = static_cast<Rigidbody*>(body.QueryComponentImplementation(Rigidbody::GetClassIDStatic()));
        w.body->SetUseGravity(false);
        w.loops = mono->GetMonoClassWithAssemblyName("PhysicsLoops", "Bench", "Assembly-CSharp.dll");
        // Covers the two lookups above, either of which can come back null.
        w.started = w.loops != nullptr && w.body != nullptr;
        return w;
    }();
    return world;
}

// Finds a static script method by name and number of parameters. On failure it marks the run as
// skipped and returns null; SkipWithError does not leave the calling function, so each caller must
// check for null and return by itself.
MonoMethod* Loop(benchmark::State& state, const char* name, int arguments)
{
    World& w = TheWorld();
    MonoMethod* method = w.started ? mono_class_get_method_from_name(w.loops, name, arguments) : nullptr;
    if (method == nullptr)
        state.SkipWithError("runtime, world or script did not start");
    return method;
}

// One runtime invoke a round, with count telling the script how often to loop, so the price of
// entering managed code is spread over 10,000 calls.
void BM_Raycast_FromScript(benchmark::State& state)
{
    MonoMethod* method = Loop(state, "Raycasts", 1);
    if (method == nullptr)
        return;
    int32_t count = kCalls;
    // The runtime takes value arguments by address, hence the pointer to count.
    void* arguments[1] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
    }
    // Reports the rate per ray test and not per invoke, which makes it comparable with the native
    // run.
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Raycast_FromScript);

// The same number of tests without the script layer. It needs the world alone, yet checks started
// because a failed start can leave manager null.
void BM_Raycast_Native(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.started)
    {
        state.SkipWithError("world did not start");
        return;
    }
    const Ray ray(Vector3f(0, 200, 0), Vector3f(0, -1, 0));
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kCalls; ++i)
            hits += w.manager->RaycastTest(ray, 300, -5, kQueryTriggerInteractionUseGlobal) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Raycast_Native);

// The result array is allocated once outside the loop, so what is timed is filling it, not
// creating it.
void BM_RaycastNonAlloc128_FromScript(benchmark::State& state)
{
    MonoMethod* method = Loop(state, "RaycastsNonAlloc", 2);
    if (method == nullptr)
        return;
    const PhysicsScriptingClasses* classes = GetPhysicsScriptingClasses();
    MonoClass* hitClass = classes != nullptr ? static_cast<MonoClass*>(classes->raycastHit) : nullptr;
    if (hitClass == nullptr)
    {
        state.SkipWithError("no hit record class");
        return;
    }
    // Elements are given the size of the native RaycastHit, with room for one hit from each box.
    MonoArray* results = scripting_array_new(hitClass, sizeof(RaycastHit), kStack);
    // The array is referred to from native locals alone, so a handle keeps the collector from
    // freeing it, and true pins it so that the pointer in arguments stays right.
    uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(results), true);
    // A hundred calls rather than 10,000, since each may store up to 128 hits. The items processed
    // below use the same 100.
    int32_t count = 100;
    // The array is a reference type and is passed as it is, while count goes by address.
    void* arguments[2] = {results, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
    }
    mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RaycastNonAlloc128_FromScript);

void BM_RaycastNonAlloc128_Native(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.started)
    {
        state.SkipWithError("world did not start");
        return;
    }
    const Ray ray(Vector3f(0, 200, 0), Vector3f(0, -1, 0));
    // Reused by every call, each overwriting the last one's hits. With all 128 boxes met, a round
    // stores 100 * 128 = 12,800.
    std::vector<RaycastHit> hits(kStack);
    for (auto _ : state)
    {
        int stored = 0;
        for (int i = 0; i < 100; ++i)
            stored += w.manager->RaycastNonAlloc(ray, hits.data(), kStack, 300, -5, kQueryTriggerInteractionUseGlobal);
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RaycastNonAlloc128_Native);

void BM_AddForce_FromScript(benchmark::State& state)
{
    MonoMethod* method = Loop(state, "AddForces", 2);
    if (method == nullptr)
        return;
    // Reached only after Loop has found the world started, so body is not null here. The script
    // gets the managed object that stands for the native body.
    MonoObject* body = Scripting::ScriptingWrapperFor(TheWorld().body);
    int32_t count = kCalls;
    void* arguments[2] = {body, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_AddForce_FromScript);

// Forces only pile up on the body: no step runs in the loop, so the body does not move between
// calls.
void BM_AddForce_Native(benchmark::State& state)
{
    World& w = TheWorld();
    if (!w.started)
    {
        state.SkipWithError("world did not start");
        return;
    }
    const Vector3f force(0, 0.001f, 0);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
            w.body->AddForce(force);
        // AddForce returns nothing that could be held on to, so this makes the compiler treat
        // memory as observed and keep the writes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_AddForce_Native);
} // namespace
