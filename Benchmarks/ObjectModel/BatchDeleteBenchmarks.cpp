// Deleting 10^5 objects: through the batch delete (first stage on the main thread, destructors
// on the worker, timed until the worker is done) and one by one on the main thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
class BatchDeleteBenchAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(BatchDeleteBenchAsset, NamedObject, 321, false, false)
public:
    BatchDeleteBenchAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(BatchDeleteBenchAsset)

namespace
{
void InitializeBatchDeleteBenchmark()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Object::StaticInitialize();
    RegisterInitializeClassCallback(321, &BatchDeleteBenchAsset::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    InitializeBatchDelete();
}

void MakeObjects(size_t count, std::vector<Object*>& objects, std::vector<int>& ids)
{
    objects.clear();
    ids.clear();
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = Object::Produce(321, 0, kMemBaseObject, kCreateObjectDefault);
        objects.push_back(object);
        ids.push_back(object->GetInstanceID());
    }
}

void BM_BatchDeleteObjects(benchmark::State& state)
{
    InitializeBatchDeleteBenchmark();
    std::vector<Object*> objects;
    std::vector<int> ids;
    for (auto _ : state)
    {
        state.PauseTiming();
        InitializeBatchDelete(); // the wait below ends the worker; starting it again is not timed
        MakeObjects((size_t)state.range(0), objects, ids);
        state.ResumeTiming();
        BatchDeleteObjectInternal(ids.data(), ids.size());
        CleanupBatchDelete();
    }
    InitializeBatchDelete(); // left running for the benchmarks that follow
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Only the main thread's share: the call returns once the first stage has run and the batches
// are queued; the worker's destructors overlap with the caller's next work.
void BM_BatchDeleteObjectsMainThreadShare(benchmark::State& state)
{
    InitializeBatchDeleteBenchmark();
    std::vector<Object*> objects;
    std::vector<int> ids;
    for (auto _ : state)
    {
        state.PauseTiming();
        CleanupBatchDelete();
        InitializeBatchDelete();
        MakeObjects((size_t)state.range(0), objects, ids);
        state.ResumeTiming();
        BatchDeleteObjectInternal(ids.data(), ids.size());
    }
    CleanupBatchDelete();
    InitializeBatchDelete();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DeleteObjectsOneByOne(benchmark::State& state)
{
    InitializeBatchDeleteBenchmark();
    std::vector<Object*> objects;
    std::vector<int> ids;
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeObjects((size_t)state.range(0), objects, ids);
        state.ResumeTiming();
        for (Object* object : objects)
            delete_object_internal(object);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_BatchDeleteObjects)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchDeleteObjectsMainThreadShare)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteObjectsOneByOne)->Arg(100000)->Unit(benchmark::kMillisecond);
