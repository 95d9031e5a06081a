// The network manager's state step beside the peer alone: a server's NetworkUpdate sending 200
// transform views (reliable delta) to 4 players, beside the peer's sends of the same update bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/NetworkingLegacy/NetworkBenchmarkSetup.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"

namespace
{
const int kViews = 200;
const int kPlayers = 4;

// Each call a second later: every step is due to send.
double gClock = 0.0;
double AdvancingClock()
{
    return gClock += 1.0;
}

struct StateScene
{
    NetworkManager* server = nullptr;
    std::vector<NetworkManager*> clients;
    std::vector<Transform*> transforms;
    std::vector<std::vector<char> > updates; // the bytes of one update of every view, as a client got them
    float x = 0.0f;
    bool ready = false;

    void Drain()
    {
        for (NetworkManager* client : clients)
            while (Packet* p = client->GetPeer()->ReceiveIgnoreRPC())
                client->GetPeer()->DeallocatePacket(p);
    }

    // The previous round's datagrams leave here and their acknowledgements come in, off the clock of
    // both loops: that is the peer's work, which a step's own receive would otherwise do on the
    // measured thread while the reference's sends leave from the peer's network thread. The server
    // gets nothing else here.
    void SendQueued()
    {
        RakPeerInterface* peer = server->GetPeer();
        while (Packet* p = peer->ReceiveIgnoreRPC())
            peer->DeallocatePacket(p);
    }

    void Move()
    {
        x += 1.0f;
        for (Transform* t : transforms)
            t->SetLocalPosition(Vector3f(x, 1.0f, 2.0f));
    }

    StateScene()
    {
        if (!StartNetworkBenchmarkClasses())
            return;
        NetworkManagerServices services;
        services.getRealtime = &AdvancingClock;
        SetNetworkManagerServices(services);
        server = NewBenchmarkNetworkManager();
        if (server->InitializeServer(kPlayers, 0, false) != 0)
            return;
        for (int i = 0; i < kPlayers; ++i)
            clients.push_back(NewBenchmarkNetworkManager());
        if (!ConnectBenchmarkPlayers(server, clients))
            return;
        SetManagerPtrInContext(ManagerContext::kNetworkManager, server);
        for (int i = 0; i < kViews; ++i)
        {
            GameObject& go = CreateGameObject("View", "Transform", nullptr);
            NetworkView* view =
                static_cast<NetworkView*>(AddComponent(go, NetworkView::GetClassIDStatic(), nullptr, nullptr));
            view->SetObserved(go.QueryComponentTransform());
            view->SetStateSynchronization(kStateSyncReliableDeltaCompressed);
            view->RemoveFromManager();
            view->AddToManager();
            NetworkViewID id;
            id.SetSceneID((uint32_t)i + 1);
            view->SetViewID(id);
            transforms.push_back(static_cast<Transform*>(go.QueryComponentTransform()));
        }
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        // The full states go first; then one update of every view is recorded at a client.
        server->NetworkUpdate();
        Move();
        server->NetworkUpdate();
        RakPeerInterface* peer = clients[0]->GetPeer();
        for (int round = 0; round < 5000 && (int)updates.size() < kViews; ++round)
        {
            while (Packet* p = peer->ReceiveIgnoreRPC())
            {
                const unsigned char id = p->length > 9 && p->data[0] == ID_TIMESTAMP ? p->data[9] : p->data[0];
                if (id == kMsgViewState)
                    updates.emplace_back((const char*)p->data, (const char*)p->data + p->length);
                peer->DeallocatePacket(p);
            }
            RakSleep(1);
        }
        Drain();
        ready = (int)updates.size() == kViews;
    }
};

StateScene& TheStateScene()
{
    static StateScene scene;
    return scene;
}

void BM_NetworkUpdate200TransformViewsTo4Players(benchmark::State& state)
{
    StateScene& scene = TheStateScene();
    if (!scene.ready)
    {
        state.SkipWithError("the players did not connect");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.SendQueued();
        scene.Drain();
        scene.SendQueued();
        scene.Move();
        state.ResumeTiming();
        scene.server->NetworkUpdate();
    }
    state.SetItemsProcessed(state.iterations() * kViews * kPlayers);
}
BENCHMARK(BM_NetworkUpdate200TransformViewsTo4Players)->Unit(benchmark::kMicrosecond);

// The same bytes handed to the peer, one send per view and player.
void BM_PeerSendOfTheSameUpdateBytes(benchmark::State& state)
{
    StateScene& scene = TheStateScene();
    if (!scene.ready)
    {
        state.SkipWithError("the players did not connect");
        return;
    }
    RakPeerInterface* peer = scene.server->GetPeer();
    const std::vector<NetworkPlayerEntry> players = scene.server->GetPlayerAddresses();
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.SendQueued();
        scene.Drain();
        scene.SendQueued();
        state.ResumeTiming();
        for (const NetworkPlayerEntry& player : players)
            for (const std::vector<char>& bytes : scene.updates)
                peer->Send(bytes.data(), (int)bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, player.address, false);
    }
    state.SetItemsProcessed(state.iterations() * kViews * kPlayers);
}
BENCHMARK(BM_PeerSendOfTheSameUpdateBytes)->Unit(benchmark::kMicrosecond);
} // namespace
