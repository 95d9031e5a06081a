#pragma once
// Our NAT facilitator and NAT type tester on 127.0.0.1.
//
// Facilitator: a punch request (90) names a target by GUID; unknown, the asker gets 69 with it;
// known, both get 91 (initiator byte, the other's GUID and the address the facilitator sees for it),
// and the initiator's result (92) goes on to the target; a target that leaves meanwhile gives the
// initiator 71.
//
// Tester: a detection request (93) is answered with the address it arrived from and the tester's
// mapping port (94), followed by unconnected pongs to that address from 127.0.0.2 (another address)
// and from the mapping port's socket (another port). An unconnected ping on the mapping port is
// answered over the connection with the address it came from (95). For tests it can pretend: a
// mapped address, a different mapping for the second socket, and withheld probes. A public-address
// request (253, the game's port as an int32) makes it connect back to that port of the asker's
// address; when that connection fails (or is refused) the asker gets 254.
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/RakNet/RakPeerInterface.h"

namespace TestServers
{
class LoopbackNatFacilitator
{
public:
    LoopbackNatFacilitator();
    ~LoopbackNatFacilitator();
    bool Start();
    unsigned short Port() const { return m_Peer->GetInternalID().port; }

private:
    void Run();
    void Handle(Packet* packet);

    RakPeerInterface* m_Peer;
    std::map<uint64_t, uint64_t> m_Pending; // target GUID to initiator GUID
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
};

struct NatTesterPretence
{
    bool mapped = false;            // report the address with another port
    bool differentMapping = false;  // the mapping socket sees yet another port
    bool withholdOtherAddress = false;
    bool withholdOtherPort = false;
};

class LoopbackNatTypeTester
{
public:
    LoopbackNatTypeTester();
    ~LoopbackNatTypeTester();
    // False when a socket cannot be bound (127.0.0.2 among them).
    bool Start(const NatTesterPretence& pretence = NatTesterPretence());
    unsigned short Port() const { return m_Peer->GetInternalID().port; }

private:
    void Run();
    void SendProbe(int socket, const SystemAddress& to);

    RakPeerInterface* m_Peer;
    NatTesterPretence m_Pretence;
    int m_OtherAddress = -1; // bound to 127.0.0.2
    int m_OtherPort = -1;    // bound to 127.0.0.1, the mapping port
    std::map<uint32_t, SystemAddress> m_Waiting; // by the client's address word: its connection
    std::map<uint64_t, SystemAddress> m_ConnectingBack; // by the address tried: who asked
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
};
} // namespace TestServers
