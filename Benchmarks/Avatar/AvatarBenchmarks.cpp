// The animator-side bindings beside the plain work they stand for: the union of 20 clips' 5,000
// bindings beside a hash map and a sort of the same records, binding transform values below a root
// of 100, 500 and 2,000 transforms beside hash look-ups of their paths, 1,000 float property writes
// beside plain stores, and an avatar's load beside a copy of its bytes.
#include <benchmark/benchmark.h>

#include "Benchmarks/InterleavedPair.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/EventManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/Animation/AvatarWorld.h"
#include "Tests/Animation/TPoseRig.h"

using namespace OstraEngine::Animation;

namespace
{
// Times four engine operations, each beside a reference that does comparable work on the same data
// with standard containers, plain stores or memcpy. Both sides of a pair take their data from one
// shared fixture behind a Get function, which builds it on first use and before the timed loop, so
// setup is not measured. Fixtures that create engine objects go through StartWorld first. Where an
// engine call allocates a result, the matching destroy call sits inside the loop, so the timing
// covers both. The avatar load and its memcpy are also run interleaved, through the same two
// helper functions.
void StartWorld()
{
    // The initializer of a function-local static runs once, on the first call, so Hierarchy,
    // FloatTargets and StoredAvatar can each ask for the world without knowing which of them is
    // built first.
    static bool started = [] {
        AvatarWorld::Start();
        SetObjectEventFunctions(GetEventManagerObjectEventFunctions());
        InitializeGenericAnimationBindingCache();
        return true;
    }();
    (void)started;
}

// ---- The set's union: 20 clips of 5,000 dense float curves, each clip's window of a 5,950-binding
// pool 50 further on, so that neighbouring clips share most of their bindings.
const int kClips = 20;
// Also the dense curve count of each clip, since a float binding takes one curve. The two have to
// change together.
const int kBindingsPerClip = 5000;

// A pure function of the index, so clips whose windows overlap get equal records for the shared
// indices, and that is what gives the union something to merge. Index 100, for example, has the
// path Body/Part3 and script 2 in whichever clip it turns up.
StoredGenericBinding PoolBinding(int i)
{
    StoredGenericBinding binding;
    binding.path = trelim::HashKeyString(("Body/Part" + std::to_string(i % 97)).c_str());
    // The multiplier is odd, so multiplication modulo 2^32 maps different indices to different
    // attributes. Two pool entries that share a path, such as 0 and 97, therefore still differ.
    binding.attribute = (uint32_t)i * 2654435761u;
    binding.classID = 114;
    binding.script = PPtr<Object>(1 + i % 3);
    return binding;
}

// Owns the input of both union benchmarks. The sources hold plain pointers into the allocator's
// memory and into the bindings vector, so the pool has to outlive every use of them and must not
// be copied or have its vectors resized.
struct ClipPool
{
    trelim::memory::ChainedAllocator allocator{1 << 20};
    std::vector<trelim::animation::ClipMuscleConstant*> muscles;
    std::vector<AnimationClipBindingConstant> bindings;
    std::vector<AnimationSetClipSource> sources;

    ClipPool()
    {
        trelim::crc32_table_t::init_table();
        // Sized once up front because the sources keep addresses of these elements; growing the
        // vector later would leave them dangling.
        bindings.resize(kClips);
        for (int c = 0; c < kClips; ++c)
        {
            trelim::animation::Clip* clip = trelim::animation::CreateClipSimple(0, allocator);
            clip->m_DenseClip.m_CurveCount = kBindingsPerClip;
            clip->m_DenseClip.m_FrameCount = 2;
            clip->m_DenseClip.m_SampleRate = 30.0f;
            muscles.push_back(trelim::animation::CreateClipMuscleConstant(clip, allocator));
            // Clip c covers pool indices c * 50 to c * 50 + 4999. Clip 0 has 0 to 4999 and clip 1
            // has 50 to 5049, so they share 4,950, and clip 19 ends at 5949.
            for (int b = 0; b < kBindingsPerClip; ++b)
                bindings[c].genericBindings.push_back(PoolBinding(c * 50 + b));
        }
        for (int c = 0; c < kClips; ++c)
            sources.push_back(AnimationSetClipSource{nullptr, muscles[c], &bindings[c]});
    }
};

ClipPool& GetClipPool()
{
    static ClipPool pool;
    return pool;
}

void BM_CreateAnimationSetBindings5000x20(benchmark::State& state)
{
    ClipPool& pool = GetClipPool();
    trelim::memory::TrelimAllocator allocator(kMemAnimation);
    for (auto _ : state)
    {
        AnimationSetBindings* set = CreateAnimationSetBindings(pool.sources.data(), kClips, 1, nullptr, allocator);
        benchmark::DoNotOptimize(set->genericBindingsCount);
        DestroyAnimationSetBindings(set, allocator);
    }
}
BENCHMARK(BM_CreateAnimationSetBindings5000x20);

// The same 100,000 records into a hash map from binding to index, then the union sorted.
struct BindingKeyHash
{
    // Mixes only path and attribute, while equality compares six fields. That keeps the rule that
    // equal keys hash equally; records differing only in the other fields merely share a bucket.
    size_t operator()(const GenericBinding& b) const { return b.path ^ (b.attribute + (b.attribute << 16)); }
};
struct BindingKeyEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        return a.path == b.path && a.attribute == b.attribute && a.classID == b.classID && a.scriptInstanceID == b.scriptInstanceID &&
               a.customType == b.customType && a.isPPtrCurve == b.isPPtrCurve;
    }
};

void BM_UnorderedMapAndSortOfTheSameBindings(benchmark::State& state)
{
    ClipPool& pool = GetClipPool();
    for (auto _ : state)
    {
        std::unordered_map<GenericBinding, int, BindingKeyHash, BindingKeyEqual> map;
        // The size is read before the insertion, so each new binding gets the next index in
        // first-seen order, and emplace leaves an existing entry alone. Clip 0 fills indices 0 to
        // 4999, then clip 1 adds only its last 50 records, as 5000 to 5049.
        for (const AnimationClipBindingConstant& clip : pool.bindings)
            for (const StoredGenericBinding& stored : clip.genericBindings)
                map.emplace(ToGenericBinding(stored), (int)map.size());
        std::vector<GenericBinding> sorted;
        sorted.reserve(map.size());
        for (const auto& entry : map)
            sorted.push_back(entry.first);
        // Path and attribute are enough for a definite order here, because the attributes in the
        // pool are all different. With ties, std::sort would leave the order of the tied records
        // open.
        std::sort(sorted.begin(), sorted.end(), [](const GenericBinding& a, const GenericBinding& b) {
            return a.path != b.path ? a.path < b.path : a.attribute < b.attribute;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_UnorderedMapAndSortOfTheSameBindings);

// ---- Transform values bound below a root: groups of ten transforms below the root, one animated
// position a transform, a generic avatar over the hierarchy.
struct Hierarchy
{
    Transform* root = nullptr;
    Avatar* avatar = nullptr;
    std::vector<std::string> paths;
    trelim::memory::ChainedAllocator allocator{1 << 20};
    AnimationSetBindings* set = nullptr;

    // Builds the scene first, then the avatar from it, then one clip with a position binding for
    // each node, and last the set made from that clip. The avatar has to come after the parenting
    // loop, since it is built from the hierarchy as it stands at that moment.
    explicit Hierarchy(int count)
    {
        StartWorld();
        root = CreateGameObject("Root", "Transform", nullptr).QueryComponent<Transform>();
        Transform* group = nullptr;
        std::string groupPath;
        for (int i = 0; i < count; ++i)
        {
            // True at i = 0, so a group exists before the first node is parented. A count of 100
            // gives 10 groups and 100 nodes; the groups come on top of the count and are not
            // animated.
            if (i % 10 == 0)
            {
                groupPath = "Group" + std::to_string(i / 10);
                group = CreateGameObject(groupPath.c_str(), "Transform", nullptr).QueryComponent<Transform>();
                group->SetParent(root, Transform::kLocalValuesStay);
            }
            const std::string name = "Node" + std::to_string(i);
            Transform* node = CreateGameObject(name.c_str(), "Transform", nullptr).QueryComponent<Transform>();
            node->SetParent(group, Transform::kLocalValuesStay);
            // Paths are relative to the root and leave out its name: node 25 is Group2/Node25.
            paths.push_back(groupPath + "/" + name);
        }
        avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        AvatarBuilder::BuildAvatar(*avatar, *root->GetGameObjectPtr(), HumanDescription(), AvatarBuilder::Options());
        trelim::animation::Clip* clip = trelim::animation::CreateClipSimple(0, allocator);
        // A position takes three curves, x, y and z, so 100 nodes need 300. The count has to agree
        // with the one position binding added for each path below.
        clip->m_DenseClip.m_CurveCount = (uint32_t)count * 3;
        clip->m_DenseClip.m_FrameCount = 2;
        static std::vector<AnimationClipBindingConstant> keep;
        keep.emplace_back();
        for (const std::string& path : paths)
        {
            GenericBinding binding;
            CreateTransformBinding(path, kBindTransformPosition, binding);
            keep.back().genericBindings.push_back(ToStoredGenericBinding(binding));
        }
        AnimationSetClipSource source{nullptr, trelim::animation::CreateClipMuscleConstant(clip, allocator), &keep.back()};
        set = CreateAnimationSetBindings(&source, 1, 1, nullptr, allocator);
    }
};

// Keeps one hierarchy for each size for the rest of the run and never frees it. The benchmark
// library may enter a function several times while it settles the iteration count, and the look-up
// benchmark asks for the same sizes, so neither pays for a rebuild.
Hierarchy& GetHierarchy(int count)
{
    static std::unordered_map<int, Hierarchy*> hierarchies;
    Hierarchy*& hierarchy = hierarchies[count];
    if (hierarchy == nullptr)
        hierarchy = new Hierarchy(count);
    return *hierarchy;
}

void BM_CreateAnimatorGenericBindings(benchmark::State& state)
{
    Hierarchy& hierarchy = GetHierarchy((int)state.range(0));
    trelim::memory::TrelimAllocator allocator(kMemAnimation);
    for (auto _ : state)
    {
        AnimatorGenericBindingConstant* bindings =
            CreateAnimatorGenericBindings(*hierarchy.set, *hierarchy.root, hierarchy.avatar->GetAsset(), nullptr, false, allocator);
        benchmark::DoNotOptimize(bindings->transformBindings);
        DestroyAnimatorGenericBindings(bindings, allocator);
    }
}
BENCHMARK(BM_CreateAnimatorGenericBindings)->Arg(100)->Arg(500)->Arg(2000);

// The hierarchy's paths hashed into a map, then each binding's path looked up.
void BM_HashLookUpOfTheSamePaths(benchmark::State& state)
{
    Hierarchy& hierarchy = GetHierarchy((int)state.range(0));
    for (auto _ : state)
    {
        // The map is built inside the timed loop, because the engine call it stands beside also
        // starts from nothing in each iteration.
        std::unordered_map<uint32_t, Transform*> byPath;
        // Only the presence of a key matters to the count below, so the root serves as the value
        // for each path.
        for (size_t i = 0; i < hierarchy.paths.size(); ++i)
            byPath.emplace(trelim::HashKeyString(hierarchy.paths[i].c_str()), hierarchy.root);
        size_t found = 0;
        for (uint32_t i = 0; i < hierarchy.set->transformBindingsCount; ++i)
            found += byPath.count(hierarchy.set->transformBindings[i].path);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashLookUpOfTheSamePaths)->Arg(100)->Arg(500)->Arg(2000);

// ---- 1,000 float fields of one object written from the evaluated values, the values changing
// every frame (one awake a frame).
const int kFloats = 1000;

// The handles point into fields, and constant and array point at the storage of handles and
// values. None of these vectors may be resized, nor the struct copied, once the constructor has
// run.
struct FloatTargets
{
    std::vector<float> fields = std::vector<float>(kFloats, 0.0f);
    std::vector<BoundCurve> handles = std::vector<BoundCurve>(kFloats);
    std::vector<float> values = std::vector<float>(kFloats, 0.0f);
    AnimatorGenericBindingConstant constant;
    trelim::ValueArray array;
    Avatar* owner = nullptr;

    FloatTargets()
    {
        StartWorld();
        owner = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < kFloats; ++i)
        {
            handles[i].targetPtr = &fields[i];
            handles[i].bindType = kBindFloat;
            // All 1,000 handles name the same owner, although the floats they write live in the
            // fields vector and not in that object.
            handles[i].targetObject = owner;
            values[i] = 0.001f * (float)i;
        }
        constant.genericBindingsCount = kFloats;
        constant.genericBindings = handles.data();
        array.m_FloatCount = kFloats;
        array.m_FloatValues = values.data();
    }
};

FloatTargets& GetFloatTargets()
{
    static FloatTargets targets;
    return targets;
}

void BM_SetGenericFloatPropertyValues1000(benchmark::State& state)
{
    FloatTargets& targets = GetFloatTargets();
    float frame = 0.0f;
    for (auto _ : state)
    {
        frame += 1.0f;
        // Changes one input for each frame; the other 999 values stay at 0.001 * i from the
        // constructor.
        targets.values[0] = frame;
        SetGenericFloatPropertyValues(targets.constant, targets.array);
        benchmark::DoNotOptimize(targets.fields[kFloats - 1]);
    }
}
BENCHMARK(BM_SetGenericFloatPropertyValues1000);

void BM_PlainStoresOf1000Floats(benchmark::State& state)
{
    FloatTargets& targets = GetFloatTargets();
    float frame = 0.0f;
    for (auto _ : state)
    {
        frame += 1.0f;
        targets.values[0] = frame;
        for (int i = 0; i < kFloats; ++i)
        {
            float* field = static_cast<float*>(targets.handles[i].targetPtr);
            // Passing each store through DoNotOptimize keeps the compiler from dropping the stores
            // or merging them into a block copy, so the loop really does 1,000 separate writes
            // through the handles' pointers.
            benchmark::DoNotOptimize(*field = targets.values[i]);
        }
    }
}
BENCHMARK(BM_PlainStoresOf1000Floats);

// ---- A stored humanoid avatar read again into one avatar object.
struct StoredAvatar
{
    dynamic_array<uint8_t> bytes;
    Avatar* target = nullptr;

    // Builds a human avatar from a T-pose rig, writes it into bytes, and produces a second, empty
    // avatar as the target of the reads, so the source avatar is never read into.
    StoredAvatar()
    {
        StartWorld();
        HumanDescription description;
        Transform* root = TPoseRig::Make("Rig", description);
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        AvatarBuilder::Options options;
        options.avatarType = kAvatarTypeHuman;
        options.readLocalPose = true;
        AvatarBuilder::BuildAvatar(*avatar, *root->GetGameObjectPtr(), description, options);
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        avatar->VirtualRedirectTransfer(write);
        // Finishes the cached writer after the transfer, before anything relies on the contents or
        // size of bytes.
        write.GetCachedWriter().CompleteWriting();
        target = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};

StoredAvatar& GetStoredAvatar()
{
    static StoredAvatar stored;
    return stored;
}

// One complete load, including the setup of the reader. The same target is used each time, so from
// the second read on the cost includes replacing what the previous read left there.
void ReadAvatar(StoredAvatar& stored)
{
    MemoryCacheReader source(stored.bytes);
    StreamedBinaryRead<false> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, stored.bytes.size());
    stored.target->VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
    benchmark::DoNotOptimize(stored.target->GetAsset());
}

// The copy must already be as large as the stored bytes, because memcpy does not grow it. Both
// callers size it before their loops.
void CopyAvatarBytes(const StoredAvatar& stored, std::vector<uint8_t>& copy)
{
    memcpy(copy.data(), stored.bytes.data(), stored.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be removed as a
    // dead store.
    benchmark::ClobberMemory();
}

void BM_ReadStoredHumanAvatar(benchmark::State& state)
{
    StoredAvatar& stored = GetStoredAvatar();
    for (auto _ : state)
        ReadAvatar(stored);
    state.counters["bytes"] = (double)stored.bytes.size();
}
BENCHMARK(BM_ReadStoredHumanAvatar);

void BM_MemcpyOfTheStoredAvatar(benchmark::State& state)
{
    StoredAvatar& stored = GetStoredAvatar();
    std::vector<uint8_t> copy(stored.bytes.size());
    for (auto _ : state)
        CopyAvatarBytes(stored, copy);
}
BENCHMARK(BM_MemcpyOfTheStoredAvatar);

// Both of the above in alternating batches of one process.
void BM_ReadStoredHumanAvatarBesideMemcpyInterleaved(benchmark::State& state)
{
    StoredAvatar& stored = GetStoredAvatar();
    std::vector<uint8_t> copy(stored.bytes.size());
    // Both lambdas call the helpers used by the separate benchmarks, so the interleaved figures
    // measure the same work as those do.
    const auto engine = [&] { ReadAvatar(stored); };
    const auto reference = [&] { CopyAvatarBytes(stored, copy); };
    benchpair::RunInterleaved(state, 16, 256, engine, reference);
}
BENCHMARK(BM_ReadStoredHumanAvatarBesideMemcpyInterleaved);
} // namespace
