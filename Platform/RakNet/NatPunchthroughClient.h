#pragma once
// Opens the way to another peer through a facilitator both are connected to. OpenNAT asks the
// facilitator for the target; the facilitator tells both sides where the other is (or answers
// ID_NAT_TARGET_NOT_CONNECTED with the target's GUID), both send unconnected pings that only a peer
// accepting connections answers, and the initiator's first pong from the target is the success. The
// outcome reaches both sides: ID_NAT_PUNCHTHROUGH_SUCCEEDED with a byte (1 on the initiator, 0 on the
// target) or ID_NAT_PUNCHTHROUGH_FAILED with a bit (the same meaning), from the other side's address
// and GUID; ID_NAT_CONNECTION_TO_TARGET_LOST when the target leaves the facilitator meanwhile.
#include <map>

#include "Platform/RakNet/RakPeerInterface.h"

class NatPunchthroughClient : public PluginInterface
{
public:
    // Punches per attempt and the milliseconds between them.
    static const unsigned kPunchCount = 10;
    static const unsigned kPunchSpacingMs = 100;

    bool OpenNAT(RakNetGUID destination, SystemAddress facilitator);

    void Update(RakPeerInterface* peer) override;
    PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) override;

private:
    struct Punch
    {
        SystemAddress facilitator;
        SystemAddress address;
        RakNetGUID guid;
        bool initiator = false;
        bool punching = false;
        unsigned sent = 0;
        RakNetTime next = 0;
    };
    void Report(const Punch& punch, bool succeeded);

    std::map<uint64_t, Punch> m_Punches; // by the other side's GUID
};
