// Instantiating game-object hierarchies, beside a rebuild that produces the same tree node by
// node through the ordinary re-parenting path (what the one-pass layout of cloning avoids).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/ObjectModel/Cloning/CloneObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Benchmarks/GameObjectBenchmarkSetup.h"

namespace
{
// Builds a game object with its transform, resets both and wakes the transform before it is
// parented. A null parent leaves the node as a root.
Transform* MakeNode(Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *t);
    go->Reset();
    t->Reset();
    t->AwakeFromLoad(1);
    if (parent != nullptr)
        t->SetParent(parent, Transform::kLocalValuesStay);
    return t;
}

// A tree of `count` nodes, each node with up to four children, built breadth first.
Transform* MakeTree(size_t count)
{
    std::vector<Transform*> nodes(1, MakeNode(nullptr));
    for (size_t i = 1; i < count; ++i)
    {
        // The parent's index is always below i, so it already exists: nodes 1 to 4 go under node
        // 0, nodes 5 to 8 under node 1. A count of 0 still yields the root.
        nodes.push_back(MakeNode(nodes[(i - 1) / 4]));
        nodes.back()->SetLocalPosition(Vector3f(0.1f * (float)i, 0.0f, 1.0f));
    }
    return nodes[0];
}

void DestroyTree(Transform& root)
{
    // The list grows while it is walked, which puts each parent ahead of its children. Going
    // through it backwards then destroys children first.
    std::vector<Transform*> order(1, &root);
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t c = 0; c < order[i]->GetChildrenCount(); ++c)
            order.push_back(&order[i]->GetChild(c));
    for (size_t i = order.size(); i-- > 0;)
    {
        // Read before the transform is destroyed, since the pointer comes from the transform.
        GameObject* go = order[i]->GetGameObjectPtr();
        DestroySingleObject(order[i]);
        DestroySingleObject(go);
    }
}

// Copies a node, attaches it to its parent, then recurses into the children. The outermost call
// alone finds root null and sets it, so callers must pass a null pointer in.
void CopyTreeNodeByNode(Transform& source, Transform* parent, Transform*& root)
{
    Transform* copy = MakeNode(parent);
    // Set after MakeNode has parented the copy, so the local values apply relative to the new
    // parent.
    copy->SetLocalTRS(source.GetLocalPosition(), source.GetLocalRotation(), source.GetLocalScale());
    source.GetGameObjectPtr()->CopyProperties(*copy->GetGameObjectPtr());
    if (root == nullptr)
        root = copy;
    for (size_t c = 0; c < source.GetChildrenCount(); ++c)
        CopyTreeNodeByNode(source.GetChild(c), copy, root);
}

void BM_InstantiateHierarchy(benchmark::State& state)
{
    InitializeGameObjectBenchmarkClasses();
    Transform* source = MakeTree((size_t)state.range(0));
    for (auto _ : state)
    {
        Object* copy = InstantiateObject(*source->GetGameObjectPtr(), Vector3f(1, 2, 3), Quaternionf::identity());
        state.PauseTiming();
        // Each clone is torn down with the timer paused, so clones do not pile up and only the
        // instantiation is timed.
        DestroyTree(*static_cast<Transform*>(static_cast<GameObject*>(copy)->QueryComponentTransform()));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DestroyTree(*source);
}

void BM_RebuildHierarchyNodeByNode(benchmark::State& state)
{
    InitializeGameObjectBenchmarkClasses();
    Transform* source = MakeTree((size_t)state.range(0));
    for (auto _ : state)
    {
        // Has to be null again in each iteration, or root would keep pointing at the tree
        // destroyed before.
        Transform* root = nullptr;
        CopyTreeNodeByNode(*source, nullptr, root);
        state.PauseTiming();
        DestroyTree(*root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DestroyTree(*source);
}
} // namespace

BENCHMARK(BM_InstantiateHierarchy)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildHierarchyNodeByNode)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
