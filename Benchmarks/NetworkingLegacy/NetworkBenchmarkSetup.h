#pragma once
// The classes the network benchmarks use, registered once per process with the CLI runtime's (the
// RPC benchmark runs scripts; the state benchmark only shares the start).
#include "Benchmarks/Mono/MonoBenchmarkRuntime.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkBindings.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"

inline bool StartNetworkBenchmarkClasses()
{
    static const bool started = [] {
        const bool ok = StartMonoBenchmarkRuntime([] {
            RegisterClass_NamedObject();
            RegisterClass_GameManager();
            RegisterClass_GlobalGameManager();
            RegisterClass_LevelGameManager();
            RegisterClass_NetworkManager();
            RegisterClass_MasterServerInterface();
            RegisterClass_NetworkView();
        });
        if (ok)
            ExportLegacyNetworkingBindings();
        return ok;
    }();
    return started;
}

inline NetworkManager* NewBenchmarkNetworkManager()
{
    NetworkManager* manager = static_cast<NetworkManager*>(
        Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->SetDebugLevel(-1);
    return manager;
}

// Steps the managers until every client is a player of the server; false when the rounds run out.
inline bool ConnectBenchmarkPlayers(NetworkManager* server, const std::vector<NetworkManager*>& clients)
{
    for (NetworkManager* client : clients)
        client->Connect("127.0.0.1", server->GetPort(), 0, "");
    const auto connected = [&] {
        for (NetworkManager* client : clients)
            if (!client->IsClient())
                return false;
        return server->GetConnectionCount() == (int)clients.size();
    };
    for (int round = 0; round < 5000 && !connected(); ++round)
    {
        server->NetworkUpdate();
        for (NetworkManager* client : clients)
            client->NetworkUpdate();
        RakSleep(1);
    }
    return connected();
}
