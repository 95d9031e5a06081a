// A script RPC of four values (int, float, string, Vector3) from a client's script to the server:
// packed from the script's arguments, sent on loopback, unpacked and invoked on the server's script;
// beside the same method called by the engine through ScriptingInvocation plus raw ENet messages of
// the RPC's size between two hosts on loopback.
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <vector>

#include "Benchmarks/NetworkingLegacy/NetworkBenchmarkSetup.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"

namespace
{
// The script gets this number as its argument, the wait computes its target from it, and the item
// count scales with it, so all three change together.
const int kRPCCalls = 1000;
// The RPC frame's size on the wire (time stamp, id, name, bit count, view ID, mode, the four values).
const size_t kFrameBytes = 40;

// Holds a server and a client manager in one process, each with its own view and script. The
// constructor leaves ready false on every early return, and some pointers may still be null then,
// so a benchmark must test ready before using anything else here.
struct RPCScene
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    MonoClass* receiverClass = nullptr;
    MonoMethod* sendHits = nullptr;
    MonoMethod* received = nullptr;
    MonoObject* clientView = nullptr;
    DavaVurudirov* serverScript = nullptr;
    bool ready = false;

    // Makes the MonoScript for the class first, then a component of that class, and binds the two
    // through SetScript. The result is null when AddComponent yields no component, which the
    // constructor turns into ready being false for the server's script.
    static DavaVurudirov* AddScript(GameObject& go, MonoClass* klass)
    {
        MonoScript* script =
            static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
        script->InitializeAndRegisterScript(klass);
        std::string error;
        DavaVurudirov* component = static_cast<DavaVurudirov*>(
            AddComponent(go, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
        if (component != nullptr)
            component->SetScript(PPtr<MonoScript>(script), component->GetInstance());
        return component;
    }

    // The given manager stands in the context only while the view is created and registered. On
    // return the context is null, whatever it held before, so a caller that needs a current
    // manager has to set it afterwards, as the constructor does for the client.
    static NetworkView* AddView(NetworkManager* manager, GameObject& go)
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        NetworkView* view =
            static_cast<NetworkView*>(AddComponent(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
        view->SetStateSynchronization(kStateSyncOff);
        view->RemoveFromManager();
        view->AddToManager();
        NetworkViewID id;
        // Both views take scene ID 1, each under its own manager, so the ID the client's view
        // sends with a call also names the view on the server.
        id.SetSceneID(1);
        view->SetViewID(id);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        return view;
    }

    // Reads the script's running total. The method is invoked with neither an instance nor
    // arguments, so it has to be static, and its int comes back boxed. A null result is reported
    // as -1.
    int Received() const
    {
        MonoObject* result = mono_runtime_invoke(received, nullptr, nullptr, nullptr);
        return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
    }

    RPCScene()
    {
        if (!StartNetworkBenchmarkClasses())
            return;
        receiverClass = GetMonoManager().GetMonoClassWithAssemblyName("RPCReceiver", "Game.Net", "Assembly-CSharp.dll");
        if (receiverClass == nullptr)
            return;
        // The last argument is the parameter count: SendHits takes the view and the number of
        // calls, Received takes nothing. A script whose signatures differ gives null here and the
        // scene stays not ready.
        sendHits = mono_class_get_method_from_name(receiverClass, "SendHits", 2);
        received = mono_class_get_method_from_name(receiverClass, "Received", 0);
        server = NewBenchmarkNetworkManager();
        client = NewBenchmarkNetworkManager();
        // The conditions run in order: the methods are checked before any networking starts, and
        // the server is initialized, with 0 meaning success, before the client tries to connect.
        if (sendHits == nullptr || received == nullptr || server->InitializeServer(2, 0, false) != 0 ||
            !ConnectBenchmarkPlayers(server, {client}))
            return;
        GameObject& serverObject = CreateGameObject("Receiver", "Transform", nullptr);
        AddView(server, serverObject);
        serverScript = AddScript(serverObject, receiverClass);
        GameObject& clientObject = CreateGameObject("Sender", "Transform", nullptr);
        NetworkView* view = AddView(client, clientObject);
        AddScript(clientObject, receiverClass);
        clientView = Scripting::ScriptingWrapperFor(view);
        // Scripts call through the manager of the running player: here the client's.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, client);
        ready = serverScript != nullptr && clientView != nullptr;
    }
};

RPCScene& TheRPCScene()
{
    // Built on the first call and shared by both benchmarks, so a failed setup is not tried again
    // and the script's total carries over from one run to the next.
    static RPCScene scene;
    return scene;
}

void BM_ScriptRPCFourValuesClientToServer(benchmark::State& state)
{
    RPCScene& scene = TheRPCScene();
    if (!scene.ready)
    {
        state.SkipWithError("the scripts or the players did not start");
        return;
    }
    int32_t calls = kRPCCalls;
    // Mono takes a reference argument as the object pointer itself and a value type as a pointer
    // to the value, hence the view directly but the address of calls.
    void* arguments[2] = {scene.clientView, &calls};
    for (auto _ : state)
    {
        // The total is never reset, so the target is relative to its present value. The wait
        // expects 6 from each call: starting at 0, 1000 calls must bring it to 6000.
        const int target = scene.Received() + kRPCCalls * 6;
        mono_runtime_invoke(scene.sendHits, nullptr, arguments, nullptr);
        int round = 0;
        // Only the server is updated here. Each poll also runs a managed method inside the
        // measured time, and the round limit turns lost calls into the error below instead of an
        // endless wait.
        while (scene.Received() < target && ++round < 1000000)
            scene.server->NetworkUpdate();
        if (scene.Received() < target)
        {
            state.SkipWithError("the calls did not arrive");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRPCCalls);
}
// Wall-clock time is reported, because CPU time of this thread would leave out the time spent
// waiting for the network.
BENCHMARK(BM_ScriptRPCFourValuesClientToServer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same method called by the engine with the same values, and as many raw ENet messages of the
// frame's size sent and received between two hosts serviced inline.
void BM_InvocationPlusRawENetMessages(benchmark::State& state)
{
    RPCScene& scene = TheRPCScene();
    if (!scene.ready)
    {
        state.SkipWithError("the scripts or the players did not start");
        return;
    }
    const ScriptingMethodMono method = Scripting::GetMethod(scene.receiverClass, "Hit");
    MonoObject* instance = scene.serverScript->GetInstance();
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system choose a port for each host. The receiving host's real port is read
    // back from its socket below, before the sender connects to it.
    address.port = 0;
    ENetHost* host = enet_host_create(&address, 2, 3, 0, 0);
    ENetHost* sender = enet_host_create(&address, 1, 3, 0, 0);
    ENetAddress target;
    enet_socket_get_address(host->socket, &target);
    enet_address_set_host_ip(&target, "127.0.0.1");
    ENetPeer* link = enet_host_connect(sender, &target, 3, 0);
    ENetEvent event;
    bool up = false;
    while (!up)
    {
        // The handshake needs both ends serviced in turn. The event from the host's call is
        // overwritten by the sender's, so only the sender's connect event ends the loop.
        enet_host_service(host, &event, 0);
        up = enet_host_service(sender, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
    }
    std::vector<char> frame(kFrameBytes, 'r');
    Vector3f place(1.0f, 2.0f, 3.0f);
    for (auto _ : state)
    {
        // Sending only queues the packets, which ENet then owns. They leave when the sender is
        // serviced in the loop below.
        for (int i = 0; i < kRPCCalls; ++i)
            enet_peer_send(link, 1, enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
        int arrived = 0;
        while (arrived < kRPCCalls)
        {
            // The sender must be serviced on every pass, to put out queued packets and take in the
            // acknowledgements that reliable delivery needs. The host's call hands over at most
            // one event, so a pass counts at most one message.
            enet_host_service(sender, &event, 0);
            if (enet_host_service(host, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++arrived;
                // A received packet belongs to the receiver and has to be destroyed here.
                enet_packet_destroy(event.packet);
                ScriptingInvocation invocation(instance, method);
                // Arguments are added in the order of the method's parameters: int, float, string,
                // vector.
                invocation.arguments.AddInt(1);
                invocation.arguments.AddFloat(0.5f);
                invocation.arguments.AddString("hello");
                invocation.arguments.AddStruct(&place);
                invocation.Invoke();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRPCCalls);
    enet_host_destroy(sender);
    enet_host_destroy(host);
}
BENCHMARK(BM_InvocationPlusRawENetMessages)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
