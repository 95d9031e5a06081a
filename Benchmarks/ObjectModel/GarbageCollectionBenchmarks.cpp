// One unused-asset collection over 10^5 objects: all reachable (marking only), and half of them
// unreferenced (marking plus the sweep through the batch delete).
#include <benchmark/benchmark.h>
#include <stdarg.h>

#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
// Transfer names m_Refs, so code that walks an object's serialized fields sees the links from one
// asset to the next. The class ID 318 must match the one used for registration and creation.
class GcBenchAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(GcBenchAsset, NamedObject, 318, false, false)
public:
    GcBenchAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Refs, "m_Refs");
    }
    std::vector<PPtr<Object> > m_Refs;
};

// No object in the scene refers to a user, so the asset chains hang on the collection keeping
// these components by itself.
class GcBenchUser : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(GcBenchUser, Ostra::Component, 319, false, false)
public:
    GcBenchUser(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Refs, "m_Refs");
    }
    std::vector<PPtr<Object> > m_Refs;
};
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(GcBenchAsset)
IMPLEMENT_OBJECT_SERIALIZE(GcBenchUser)

namespace
{
// Prints nothing, which keeps console output out of the measured time.
bool SwallowConsole(LogType, const char*, va_list)
{
    return false;
}

// Runs its body once per process. Both classes are registered before InitializeAllClasses, and the
// batch delete is started for the sweep to use.
void InitializeCollectorBenchmark()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Object::StaticInitialize();
    RegisterClass_Component();
    RegisterInitializeClassCallback(318, &GcBenchAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(319, &GcBenchUser::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    InitializeBatchDelete();
}

template<class T>
T* NewObject(int classID)
{
    // The cast is unchecked, so the class ID passed must be the one belonging to T.
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// 1,000 scene components, each reaching a chain of assets; `garbage` more assets nobody uses.
struct CollectorScene
{
    std::vector<Object*> live;
    void Build(size_t liveAssets)
    {
        const size_t users = 1000;
        for (size_t u = 0; u < users; ++u)
        {
            GcBenchUser* user = NewObject<GcBenchUser>(319);
            live.push_back(user);
            Object* previous = user;
            // Integer division: 99000 assets over 1000 users give chains of 99, and a remainder
            // would be dropped.
            for (size_t i = 0; i < liveAssets / users; ++i)
            {
                GcBenchAsset* asset = NewObject<GcBenchAsset>(318);
                live.push_back(asset);
                PPtr<Object> ref(asset->GetInstanceID());
                // The first asset hangs on the user and each later one on the asset before it, so
                // the last is reached only through the whole chain.
                if (previous == user)
                    user->m_Refs.push_back(ref);
                else
                    static_cast<GcBenchAsset*>(previous)->m_Refs.push_back(ref);
                previous = asset;
            }
        }
    }
    // No pointer is kept and nothing refers to these assets, so the destructor below does not
    // cover them; removing them is left to the collection.
    static void AddGarbage(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            NewObject<GcBenchAsset>(318);
    }
    ~CollectorScene()
    {
        // Relies on the collection having spared every listed object. Going backwards destroys a
        // chain's assets before its user.
        for (size_t i = live.size(); i-- > 0;)
            DestroySingleObject(live[i]);
    }
};

void BM_CollectAllReachable(benchmark::State& state)
{
    InitializeCollectorBenchmark();
    SetLogEntryHandler(&SwallowConsole);
    {
        // The inner block ends the scene's life before the log handler is reset, so messages from
        // its teardown are swallowed too.
        CollectorScene scene;
        // The 1000 users count towards the total: 99000 assets plus 1000 users make 100000
        // objects.
        scene.Build((size_t)state.range(0) - 1000);
        for (auto _ : state)
            GarbageCollectSharedAssets(false);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    SetLogEntryHandler(nullptr);
}

void BM_CollectHalfUnreferenced(benchmark::State& state)
{
    InitializeCollectorBenchmark();
    SetLogEntryHandler(&SwallowConsole);
    {
        CollectorScene scene;
        const size_t total = (size_t)state.range(0);
        // For 100000 objects this builds 49000 assets and 1000 users, the live half; the other
        // 50000 are added as garbage.
        scene.Build(total / 2 - 1000);
        for (auto _ : state)
        {
            state.PauseTiming();
            // The previous collection took the last garbage away, so every iteration needs a new
            // half, made while the timer is paused.
            CollectorScene::AddGarbage(total / 2);
            state.ResumeTiming();
            GarbageCollectSharedAssets(false);
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    SetLogEntryHandler(nullptr);
}
} // namespace

BENCHMARK(BM_CollectAllReachable)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectHalfUnreferenced)->Arg(100000)->Unit(benchmark::kMillisecond);
