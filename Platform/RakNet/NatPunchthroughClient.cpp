#include "Platform/RakNet/NatPunchthroughClient.h"

bool NatPunchthroughClient::OpenNAT(RakNetGUID destination, SystemAddress facilitator)
{
    if (!m_Peer || destination == UNASSIGNED_RAKNET_GUID || !m_Peer->IsConnected(facilitator))
        return false;
    RakNet::BitStream out;
    out.Write<unsigned char>(ID_NAT_PUNCHTHROUGH_REQUEST);
    out.Write<uint64_t>(destination.g);
    if (!m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false))
        return false;
    Punch& punch = m_Punches[destination.g];
    punch = Punch();
    punch.facilitator = facilitator;
    punch.guid = destination;
    punch.initiator = true;
    return true;
}

void NatPunchthroughClient::Report(const Punch& punch, bool succeeded)
{
    Packet* p = m_Peer->AllocatePacket(2);
    p->data[0] = succeeded ? ID_NAT_PUNCHTHROUGH_SUCCEEDED : ID_NAT_PUNCHTHROUGH_FAILED;
    if (succeeded)
        p->data[1] = punch.initiator ? 1 : 0;
    else
    {
        // One bit after the id.
        p->data[1] = punch.initiator ? 0x80 : 0;
        p->bitSize = 9;
    }
    p->systemAddress = punch.address;
    p->guid = punch.guid;
    m_Peer->PushBackPacket(p, false);
}

void NatPunchthroughClient::Update(RakPeerInterface* peer)
{
    RakNetTime now = RakNet::GetTime();
    for (auto it = m_Punches.begin(); it != m_Punches.end();)
    {
        Punch& punch = it->second;
        if (!punch.punching || now < punch.next)
        {
            ++it;
            continue;
        }
        if (punch.sent < kPunchCount)
        {
            peer->Ping(punch.address.ToString(false).c_str(), punch.address.port, true);
            ++punch.sent;
            punch.next = now + kPunchSpacingMs;
            ++it;
            continue;
        }
        // The target's side waits for the initiator's word; the initiator gives up and says so.
        if (punch.initiator)
        {
            RakNet::BitStream out;
            out.Write<unsigned char>(ID_NAT_PUNCH_RESULT);
            out.Write<unsigned char>(0);
            out.Write<uint64_t>(punch.guid.g);
            peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, punch.facilitator, false);
            Report(punch, false);
            it = m_Punches.erase(it);
        }
        else
        {
            punch.punching = false;
            ++it;
        }
    }
}

PluginReceiveResult NatPunchthroughClient::OnReceive(RakPeerInterface* peer, Packet* packet)
{
    if (packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    switch (packet->data[0])
    {
    case ID_NAT_CONNECT_AT:
    {
        unsigned char initiator = 0;
        uint64_t guid = 0;
        SystemAddress address;
        if (!in.Read(initiator) || !in.Read(guid) || !in.Read(address.binaryAddress) || !in.Read(address.port) ||
            address.binaryAddress == 0)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        auto found = m_Punches.find(guid);
        // The initiator's side only punches toward a target it asked for.
        if (initiator && found == m_Punches.end())
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        Punch& punch = m_Punches[guid];
        punch.facilitator = packet->systemAddress;
        punch.guid = RakNetGUID(guid);
        punch.initiator = initiator != 0;
        punch.address = address;
        punch.punching = true;
        punch.sent = 0;
        punch.next = 0;
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_PONG:
        for (auto it = m_Punches.begin(); it != m_Punches.end(); ++it)
        {
            Punch& punch = it->second;
            if (punch.address != packet->systemAddress || !punch.punching)
                continue;
            if (punch.initiator)
            {
                RakNet::BitStream out;
                out.Write<unsigned char>(ID_NAT_PUNCH_RESULT);
                out.Write<unsigned char>(1);
                out.Write<uint64_t>(punch.guid.g);
                peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, punch.facilitator, false);
                Report(punch, true);
                m_Punches.erase(it);
            }
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        return RR_CONTINUE_PROCESSING;
    case ID_NAT_PUNCH_RESULT:
    {
        unsigned char succeeded = 0;
        uint64_t guid = 0;
        if (!in.Read(succeeded) || !in.Read(guid))
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        auto it = m_Punches.find(guid);
        if (it == m_Punches.end() || it->second.initiator)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        Report(it->second, succeeded != 0);
        m_Punches.erase(it);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        uint64_t guid = 0;
        if (in.Read(guid))
            m_Punches.erase(guid);
        return RR_CONTINUE_PROCESSING;
    }
    default:
        return RR_CONTINUE_PROCESSING;
    }
}
