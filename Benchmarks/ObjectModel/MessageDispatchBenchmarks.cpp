/*
 * Measures what it costs to deliver a message to every component of a game object, against calling
 * the same virtual method on each component directly. Both benchmarks build the same scene, one
 * game object with 8 or 64 components, after a one-time registration of classes and message
 * handlers. The message path ends in a static handler that makes the same virtual call, so the
 * difference between the two results is the dispatch itself. Items are components reached, which
 * makes the rates comparable across sizes.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Tests/Support/TestObjectClass.h"

namespace
{
// A component whose class handles one message, and the same work behind a plain virtual call.
class BenchComponent : public Ostra::Component
{
public:
    typedef Ostra::Component Super;
    BenchComponent(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(BenchComponent, Ostra::Component, 33, "MeshFilter")

    virtual void OnLayersChanged() { ++received; }
    // The handler is registered for class ID 33, so the receiver is taken to be a BenchComponent
    // without a check.
    static void Receive(Object* receiver, int, MessageData&) { static_cast<BenchComponent*>(receiver)->OnLayersChanged(); }
    int received = 0;
};

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterInitializeClassCallback(33, &BenchComponent::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    // Comes after the message identifiers are set up and before InitializeMessageHandlers, so the
    // handler is already in place when that runs.
    GameObject::RegisterMessageHandler(33, kLayerChanged, &BenchComponent::Receive, 0);
    GameObject::InitializeMessageHandlers();
}

struct Scene
{
    GameObject* gameObject;
    std::vector<BenchComponent*> components;

    explicit Scene(size_t count)
    {
        SetUpOnce();
        gameObject = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        for (size_t i = 0; i < count; ++i)
        {
            BenchComponent* c = static_cast<BenchComponent*>(Object::Produce(33, 0, kMemBaseObject, kCreateObjectDefault));
            GameObject::AddComponentInternal(*gameObject, *c);
            components.push_back(c);
        }
    }
    ~Scene()
    {
        // Components are destroyed one by one before the game object that holds them.
        for (BenchComponent* c : components)
            DestroySingleObject(c);
        DestroySingleObject(gameObject);
    }
};

void BM_SendMessageAnyPerComponent(benchmark::State& state)
{
    Scene scene((size_t)state.range(0));
    MessageData data;
    for (auto _ : state)
    {
        scene.gameObject->SendMessageAny(kLayerChanged, data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SendMessageAnyPerComponent)->Arg(8)->Arg(64);

// The same receivers reached through a virtual call per component.
void BM_VirtualCallPerComponent(benchmark::State& state)
{
    Scene scene((size_t)state.range(0));
    for (auto _ : state)
    {
        for (BenchComponent* c : scene.components)
            c->OnLayersChanged();
        // Makes the compiler treat memory as read here, so the counter updates cannot be merged
        // across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VirtualCallPerComponent)->Arg(8)->Arg(64);
} // namespace
