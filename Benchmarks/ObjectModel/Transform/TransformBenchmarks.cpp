// World matrices, re-parenting churn and change dispatch on the flat hierarchy records, each
// beside a naive pointer tree that recomputes recursively.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"
#include "Benchmarks/GameObjectBenchmarkSetup.h"

namespace
{
// One node of the reference tree. The links don't own anything: the benchmarks keep the nodes
// alive. The default translation, rotation and scale are the values BM_WorldMatrix_Hierarchy gives
// its records, so both sides multiply the same matrices.
struct NaiveNode
{
    NaiveNode* parent = nullptr;
    std::vector<NaiveNode*> children;
    Vector3f t{0.1f, 0.2f, 0.3f};
    Quaternionf q{0.0f, 0.0998f, 0.0f, 0.995f};
    Vector3f s{1.01f, 0.99f, 1.0f};
    int changed = 0;
};

// Walks up to the root and multiplies on the way back, parents on the left: a chain of three gives
// root * middle * leaf. Nothing is cached, so a node at depth n costs n SetTRS calls each time.
Matrix4x4f NaiveWorld(const NaiveNode& n)
{
    Matrix4x4f m;
    m.SetTRS(n.t, n.q, n.s);
    return n.parent != nullptr ? NaiveWorld(*n.parent) * m : m;
}

// The start node gets the caller's mask alone, while its descendants also get 0x11: called with 1,
// the root gains 1 and the nodes below it 0x11.
void NaiveMarkChanged(NaiveNode& n, int mask)
{
    n.changed |= mask;
    for (NaiveNode* c : n.children)
        NaiveMarkChanged(*c, mask | 0x11);
}

// Game objects with transforms, destroyed with the scene.
struct BenchScene
{
    std::vector<Object*> objects;
    // Makes a game object with a transform and records both for the destructor. The transform is
    // attached, reset and awakened before it gets a parent; a null parent leaves it as a root.
    Transform* Make(Transform* parent)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        t->AwakeFromLoad(1);
        if (parent != nullptr)
            t->SetParent(parent, Transform::kLocalValuesStay);
        objects.push_back(go);
        objects.push_back(t);
        return t;
    }
    ~BenchScene()
    {
        // Goes from the newest to the oldest, so a transform is destroyed before its game object
        // and before parents made earlier. The test decrements i after comparing, which lets the
        // unsigned index stop at 0.
        for (size_t i = objects.size(); i-- > 0;)
            DestroySingleObject(objects[i]);
    }
};

void BM_WorldMatrix_Hierarchy(benchmark::State& state)
{
    const uint32_t depth = (uint32_t)state.range(0);
    TransformHierarchy* h = TransformInternal::CreateTransformHierarchy(depth);
    TransformInternal::AllocateTransformThread(*h, 0, (int32_t)depth - 1);
    for (uint32_t i = 0; i < depth; ++i)
    {
        // A single chain: record 0 gets parent -1, which marks the root, and each later one hangs
        // under the record before it. The child count includes the record itself, so a depth of 3
        // gives 3, 2, 1.
        h->parentIndex[i] = (int32_t)i - 1;
        h->deepChildCount[i] = depth - i;
        TransformInternal::InitLocalTRS(TransformAccess{h, i}, Vector3f(0.1f, 0.2f, 0.3f),
                                        Quaternionf(0.0f, 0.0998f, 0.0f, 0.995f), Vector3f(1.01f, 0.99f, 1.0f));
    }
    TransformAccessReadOnly leaf(h, depth - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalculateGlobalMatrix(leaf));
    TransformInternal::DestroyTransformHierarchy(h);
}

void BM_WorldMatrix_Naive(benchmark::State& state)
{
    const size_t depth = (size_t)state.range(0);
    // Sized once and not grown afterwards, because the nodes hold pointers to one another's
    // elements.
    std::vector<NaiveNode> nodes(depth);
    for (size_t i = 1; i < depth; ++i)
        nodes[i].parent = &nodes[i - 1];
    for (auto _ : state)
        benchmark::DoNotOptimize(NaiveWorld(nodes[depth - 1]));
}

void BM_ReparentChurn_Transform(benchmark::State& state)
{
    InitializeGameObjectBenchmarkClasses();
    BenchScene scene;
    std::vector<Transform*> nodes;
    Transform* root = scene.Make(nullptr);
    // Two levels under the root: nodes 0 to 15 are its children, and the other 240 are spread over
    // them, 15 to each.
    for (int i = 0; i < 256; ++i)
        nodes.push_back(scene.Make(i < 16 ? root : nodes[(size_t)i % 16]));
    std::mt19937 rng(7);
    for (auto _ : state)
    {
        // The moved node comes from 16 to 255 and its new parent from 0 to 15, so a node can't end
        // up below itself. The naive version uses the same seed and the same two draws, hence the
        // same sequence of moves.
        Transform* t = nodes[16 + rng() % 240];
        Transform* p = nodes[rng() % 16];
        t->SetParent(p, Transform::kLocalValuesStay);
    }
}

void BM_ReparentChurn_Naive(benchmark::State& state)
{
    std::vector<std::unique_ptr<NaiveNode> > nodes;
    NaiveNode root;
    for (int i = 0; i < 256; ++i)
    {
        nodes.emplace_back(new NaiveNode());
        NaiveNode* parent = i < 16 ? &root : nodes[(size_t)i % 16].get();
        nodes.back()->parent = parent;
        parent->children.push_back(nodes.back().get());
    }
    std::mt19937 rng(7);
    for (auto _ : state)
    {
        NaiveNode* t = nodes[16 + rng() % 240].get();
        NaiveNode* p = nodes[rng() % 16].get();
        // About one draw in sixteen picks the parent the node already has; the iteration then
        // counts without any move.
        if (t->parent == p)
            continue;
        std::vector<NaiveNode*>& siblings = t->parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), t));
        p->children.push_back(t);
        t->parent = p;
        benchmark::DoNotOptimize(NaiveWorld(*t));
    }
}

void BM_ChangeDispatch_Transform(benchmark::State& state)
{
    InitializeGameObjectBenchmarkClasses();
    BenchScene scene;
    Transform* root = scene.Make(nullptr);
    // A tree with four children to a node: nodes 1 to 4 hang under node 0, nodes 5 to 8 under node
    // 1. The naive version uses the same formula.
    std::vector<Transform*> nodes(1, root);
    for (int64_t i = 1; i < state.range(0); ++i)
        nodes.push_back(scene.Make(nodes[(size_t)(i - 1) / 4]));
    float x = 0.0f;
    for (auto _ : state)
        root->SetLocalPosition(Vector3f(x += 1.0f, 0, 0));
}

void BM_ChangeDispatch_Naive(benchmark::State& state)
{
    std::vector<std::unique_ptr<NaiveNode> > nodes;
    nodes.emplace_back(new NaiveNode());
    for (int64_t i = 1; i < state.range(0); ++i)
    {
        nodes.emplace_back(new NaiveNode());
        NaiveNode* parent = nodes[(size_t)(i - 1) / 4].get();
        nodes.back()->parent = parent;
        parent->children.push_back(nodes.back().get());
    }
    for (auto _ : state)
    {
        NaiveMarkChanged(*nodes[0], 1);
        benchmark::ClobberMemory();
    }
}
} // namespace

// Depths 1, 6, 11 and 16.
BENCHMARK(BM_WorldMatrix_Hierarchy)->DenseRange(1, 16, 5);
BENCHMARK(BM_WorldMatrix_Naive)->DenseRange(1, 16, 5);
BENCHMARK(BM_ReparentChurn_Transform);
BENCHMARK(BM_ReparentChurn_Naive);
// Node counts 10, 100, 1000 and 10000.
BENCHMARK(BM_ChangeDispatch_Transform)->RangeMultiplier(10)->Range(10, 10000);
BENCHMARK(BM_ChangeDispatch_Naive)->RangeMultiplier(10)->Range(10, 10000);
