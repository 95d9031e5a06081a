// The 2D script calls from C# beside the native calls they stand for: RaycastNonAlloc and
// OverlapCircleNonAlloc beside the same queries asked natively, and Rigidbody2D.velocity read and
// written beside Transform.position, both from C#. The world is a 20 x 20 grid of static boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DBindings.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Cells along one side of the grid, one unit apart. The native loops take their rows and columns
// modulo this, so their queries keep sweeping the grid: 10000 rays cross each of the 20 rows 500
// times, and 10000 circles visit each of the 400 cell positions 25 times.
const int kSide = 20;
const int kRays = 10000;
const int kOverlaps = 10000;
const int kVelocitySteps = 100000;

// A constant clock for the 2D physics, so its time never depends on how long the benchmarks run.
float FixedDelta() { return 0.02f; }
double Zero() { return 0.0; }

// Handed to StartMonoBenchmarkRuntime as a callback, so the runtime's start decides when it runs.
// Physics2DWorld checks for the 2D manager straight after that start.
void Register2DClasses()
{
    RegisterClass_GameManager();
    RegisterClass_GlobalGameManager();
    RegisterClass_NamedObject();
    RegisterPhysics2DClasses();
    // The module's manager exists before the classes' set-up, which creates its world.
    InitializePhysics2DModule();
}

// The other fields may be used only when ready is true. The pointers are borrowed: the objects
// belong to the engine and stay alive for the whole run.
struct World
{
    bool ready = false;
    Rigidbody2D* body = nullptr;
    Transform* transform = nullptr;
};

// Built on the first call and shared by all the benchmarks here, which call it before their timed
// loops so that set-up is not measured. A failed build is kept too: ready stays false and each
// benchmark then skips itself.
const World& Physics2DWorld()
{
    static const World world = [] {
        World w;
        if (!StartMonoBenchmarkRuntime(&Register2DClasses) || GetPhysicsManager2D() == nullptr)
            return w;
        SetIsWorldPlaying(true);
        // Static, because its address is handed over below and has to stay good after this lambda
        // returns.
        static const Physics2DTimeServices services = {&FixedDelta, &Zero, &Zero, &FixedDelta};
        SetPhysics2DTimeServices(&services);
        // The settings come from Reset's values, not from a loaded project. They go into the
        // manager context before AwakeFromLoad, so that anything the awake step reaches can
        // already find them there.
        Physics2DSettings* settings = static_cast<Physics2DSettings*>(
            Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
        settings->AwakeFromLoad(0);
        ExportPhysics2DBindings();
        // Centres lie on whole numbers and boxes are 0.8 wide, so neighbours are 0.2 apart: cell
        // (3, 2) covers x 2.6 to 3.4 and y 1.6 to 2.4. Changing the size or spacing changes how
        // many hits the queries below return.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                GameObject& go = CreateGameObject("Cell", "Transform", nullptr);
                go.QueryComponent<Transform>()->SetPosition(Vector3f((float)x, (float)y, 0.0f));
                std::string error;
                static_cast<BoxCollider2D*>(AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, &error))
                    ->SetSize(Vector2f(0.8f, 0.8f));
            }
        // Placed far outside the grid, whose last box ends at 19.4, so the moving body meets none
        // of the boxes.
        GameObject& mover = CreateGameObject("Mover", "Transform", nullptr);
        mover.QueryComponent<Transform>()->SetPosition(Vector3f(100.0f, 100.0f, 0.0f));
        std::string error;
        w.body = static_cast<Rigidbody2D*>(AddComponent(mover, Rigidbody2D::GetClassIDStatic(), nullptr, &error));
        // A second object without a body, so the position benchmark writes a plain transform with
        // no Rigidbody2D on it.
        w.transform = static_cast<Transform*>(CreateGameObject("Moved", "Transform", nullptr).QueryComponentTransform());
        w.ready = w.body != nullptr && GetPhysics2DScriptingClasses() != nullptr;
        return w;
    }();
    return world;
}

// Null when the class or a method with that name and argument count is absent, which callers turn
// into a skip. They test ready first, since the lookup needs a running Mono.
MonoMethod* LoopMethod(const char* name, int arguments)
{
    MonoClass* klass = GetMonoManager().GetMonoClassWithAssemblyName("Physics2DLoops", "Game.Bindings", "Assembly-CSharp.dll");
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

// The null instance means the loops must be static methods. Value arguments are passed as pointers
// to the values, arrays and objects as the object pointer itself. With an exception slot supplied,
// Mono stores a managed exception there instead of leaving it unhandled.
MonoObject* Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    benchmark::DoNotOptimize(exception);
    return result;
}

// The loops' own answer: how many hits or colliders they saw (0 means the queries found nothing).
int Found(MonoObject* result)
{
    // The int comes back boxed and is read out of its box; a null result counts as 0.
    return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : 0;
}

void BM_RaycastNonAlloc_FromScript(benchmark::State& state)
{
    MonoMethod* method = Physics2DWorld().ready ? LoopMethod("RaycastNonAlloc", 2) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    MonoClass* hitClass = GetPhysics2DScriptingClasses()->raycastHit2D;
    // Hits are structs held inline in the array, so the element size is asked of Mono rather than
    // taken as a pointer's. One array serves all the calls, which keeps its allocation out of the
    // timing.
    MonoArray* results = scripting_array_new(hitClass, (size_t)mono_class_array_element_size(hitClass), 32);
    // Only native code refers to the array between calls, so the handle is what keeps the
    // collector from reclaiming it.
    const uint32_t pin = scripting_gchandle_new((MonoObject*)results);
    int32_t rays = kRays;
    void* arguments[2] = {&rays, results};
    // This untimed call also gets the script loop compiled before timing starts. After
    // SkipWithError the loop below runs no iterations, so control still reaches the line that
    // frees the handle.
    if (Found(Invoke(method, arguments)) == 0)
        state.SkipWithError("the script's rays found nothing");
    for (auto _ : state)
        Invoke(method, arguments);
    scripting_gchandle_free(pin);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastNonAlloc_FromScript)->Unit(benchmark::kMillisecond);

void BM_Raycast_Native(benchmark::State& state)
{
    if (!Physics2DWorld().ready)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    QueryHit2D hits[32];
    for (auto _ : state)
    {
        // Ray 45 starts at (-1, 5.1) and runs 30 units along +x to x = 29, through the whole row
        // of 20 boxes that spans y 4.6 to 5.4. The buffer of 32 therefore has room for the full
        // row.
        int found = 0;
        for (int i = 0; i < kRays; ++i)
            found += Physics2DQueries::Raycast(Vector2f(-1.0f, (float)(i % kSide) + 0.1f), Vector2f(1.0f, 0.0f), 30.0f, -1,
                                               -INFINITY, INFINITY, nullptr, false, hits, 32);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_Raycast_Native)->Unit(benchmark::kMillisecond);

void BM_OverlapCircleNonAlloc_FromScript(benchmark::State& state)
{
    MonoMethod* method = Physics2DWorld().ready ? LoopMethod("OverlapCircleNonAlloc", 2) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    MonoClass* colliderClass = Scripting::ScriptingWrapperClassForClassID(Collider2D::GetClassIDStatic());
    // Colliders are references, so an element is one pointer wide, unlike the inline hit structs
    // of the raycast benchmark.
    MonoArray* results = scripting_array_new(colliderClass, sizeof(void*), 16);
    const uint32_t pin = scripting_gchandle_new((MonoObject*)results);
    int32_t count = kOverlaps;
    void* arguments[2] = {&count, results};
    if (Found(Invoke(method, arguments)) == 0)
        state.SkipWithError("the script's overlaps found nothing");
    for (auto _ : state)
        Invoke(method, arguments);
    scripting_gchandle_free(pin);
    state.SetItemsProcessed(state.iterations() * kOverlaps);
}
BENCHMARK(BM_OverlapCircleNonAlloc_FromScript)->Unit(benchmark::kMillisecond);

void BM_OverlapCircle_Native(benchmark::State& state)
{
    if (!Physics2DWorld().ready)
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    // Kept outside the loops because clear() leaves the capacity in place, so later queries can
    // reuse the storage.
    std::vector<Collider2D*> colliders;
    for (auto _ : state)
    {
        // Circle 45 is centred at (5.5, 2.5), between four boxes. With radius 1.2 it meets those
        // four and two more on each side, whose edges are 1.1 away, twelve in all; circles at the
        // rim of the grid meet fewer.
        int found = 0;
        for (int i = 0; i < kOverlaps; ++i)
        {
            found += Physics2DQueries::OverlapCircleAll(Vector2f((float)(i % kSide) + 0.5f, (float)((i / kSide) % kSide) + 0.5f),
                                                        1.2f, -1, -INFINITY, INFINITY, nullptr, colliders);
            colliders.clear();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kOverlaps);
}
BENCHMARK(BM_OverlapCircle_Native)->Unit(benchmark::kMillisecond);

void BM_Rigidbody2DVelocity_FromScript(benchmark::State& state)
{
    const World& world = Physics2DWorld();
    MonoMethod* method = world.ready ? LoopMethod("Velocity", 2) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    int32_t steps = kVelocitySteps;
    void* arguments[2] = {Scripting::ScriptingWrapperFor(world.body), &steps};
    for (auto _ : state)
    {
        // Each pass starts from rest, so what the script wrote in the last pass does not carry
        // over. This one call is timed too, but is spread over 100000 steps.
        world.body->SetVelocity(Vector2f(0.0f, 0.0f));
        Invoke(method, arguments);
    }
    state.SetItemsProcessed(state.iterations() * kVelocitySteps);
}
BENCHMARK(BM_Rigidbody2DVelocity_FromScript)->Unit(benchmark::kMillisecond);

void BM_TransformPosition_FromScript(benchmark::State& state)
{
    const World& world = Physics2DWorld();
    MonoMethod* method = world.ready ? LoopMethod("Position", 2) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("runtime or script did not start");
        return;
    }
    int32_t steps = kVelocitySteps;
    // The wrapper is passed as the object itself and the count by address, matching the velocity
    // benchmark, so that the two differ only in the property the script touches.
    void* arguments[2] = {Scripting::ScriptingWrapperFor(world.transform), &steps};
    for (auto _ : state)
    {
        world.transform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        Invoke(method, arguments);
    }
    state.SetItemsProcessed(state.iterations() * kVelocitySteps);
}
BENCHMARK(BM_TransformPosition_FromScript)->Unit(benchmark::kMillisecond);
} // namespace
