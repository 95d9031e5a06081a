#pragma once
// A master server of our own on 127.0.0.1: a lightweight database with a table per game type. An
// update (76, after the version bytes) adds a row or changes the sender's, answered with 200 and the
// row id when the row is new; a query (75) answers the table's rows its filters hold for (78) or 79 for
// an unknown table; a removal (77) drops the row. Its own columns come first: the row's address, port,
// update count and an empty password, then the clients' columns in the order of the first update, then
// the sender's GUID. It can ban an address (22), redirect a client (201) and send it a text (202).
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/RakNet/DS_Table.h"
#include "Platform/RakNet/RakPeerInterface.h"

namespace TestServers
{
const unsigned char MSG_MASTER_ROW_ID = 200;
const unsigned char MSG_MASTER_REDIRECT = 201;
const unsigned char MSG_MASTER_TEXT = 202;

class LoopbackMasterServer
{
public:
    explicit LoopbackMasterServer(unsigned versionLength = 3);
    ~LoopbackMasterServer();
    bool Start(unsigned short port = 0);
    unsigned short Port() const;
    void Ban(const char* ip) { m_Peer->AddToBanList(ip); }
    void SendRedirect(const SystemAddress& to, const SystemAddress& master, const SystemAddress& facilitator);
    void SendText(const SystemAddress& to, const std::string& text);
    // A copy of the table; false when there is none.
    bool CopyTable(const std::string& name, DataStructures::Table& out);
    unsigned long long RefusedRequests() const { return m_Refused; }
    // The version bytes of the last row update taken.
    std::vector<unsigned char> LastUpdateVersion();

private:
    void Run();
    void Handle(Packet* packet);

    RakPeerInterface* m_Peer;
    unsigned m_VersionLength;
    std::mutex m_Mutex;
    std::map<std::string, DataStructures::Table> m_Tables;
    std::map<std::string, unsigned> m_NextRowId;
    std::atomic<bool> m_Running{false};
    std::atomic<unsigned long long> m_Refused{0};
    std::vector<unsigned char> m_LastUpdateVersion;
    std::thread m_Thread;
};
} // namespace TestServers
