/*
 * Times id-to-object lookups in InstanceIdToObjectPtrHashMap beside std::unordered_map, and the
 * making and destroying of one object per iteration. Both lookup runs use the same ids, pointer
 * values and query order, so the container is what differs between their figures. Filling the maps
 * and drawing the queries happen before the timed loops. The churn run needs the object system up
 * and its class registered before the first Produce, and takes the system down again after the
 * loop.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Tests/Support/TestObjectClass.h"

namespace
{
// Gives distinct, even, negative ids: a count of 3 yields -12, -14, -16.
std::vector<int> MakeIDs(size_t count)
{
    std::vector<int> ids(count);
    for (size_t i = 0; i < count; ++i)
        ids[i] = -12 - 2 * (int)i;
    return ids;
}

void BM_InstanceIDMapLookup(benchmark::State& state)
{
    std::vector<int> ids = MakeIDs((size_t)state.range(0));
    InstanceIdToObjectPtrHashMap map;
    // The pointers are made-up values that must not be dereferenced; i + 1 keeps the first from
    // being null.
    for (size_t i = 0; i < ids.size(); ++i)
        map.insert(ids[i], reinterpret_cast<Object*>(uintptr_t(i + 1) * 16));
    std::mt19937 rng(1);
    std::vector<int> queries(4096);
    for (int& q : queries)
        q = ids[rng() % ids.size()];
    size_t i = 0;
    for (auto _ : state)
    {
        // The mask wraps the index only because the query count, 4096, is a power of two; change
        // both together.
        benchmark::DoNotOptimize(map.find(queries[i++ & 4095]));
    }
}
BENCHMARK(BM_InstanceIDMapLookup)->Arg(1000)->Arg(100000);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::vector<int> ids = MakeIDs((size_t)state.range(0));
    std::unordered_map<int, Object*> map;
    for (size_t i = 0; i < ids.size(); ++i)
        map.emplace(ids[i], reinterpret_cast<Object*>(uintptr_t(i + 1) * 16));
    std::mt19937 rng(1);
    std::vector<int> queries(4096);
    for (int& q : queries)
        q = ids[rng() % ids.size()];
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = map.find(queries[i++ & 4095]);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(1000)->Arg(100000);

class BenchAsset : public NamedObject
{
public:
    BenchAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(BenchAsset, NamedObject, 49, "TextAsset")
};

void BM_ProduceDestroyChurn(benchmark::State& state)
{
    Object::StaticInitialize();
    // The id 49 must match the one in BenchAsset's class macro and in the Produce call below.
    RegisterInitializeClassCallback(49, &BenchAsset::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    for (auto _ : state)
    {
        Object* object = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
        benchmark::DoNotOptimize(object);
        DestroySingleObject(object);
    }
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}
BENCHMARK(BM_ProduceDestroyChurn);
} // namespace
