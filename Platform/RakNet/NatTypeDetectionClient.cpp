#include "Platform/RakNet/NatTypeDetectionClient.h"

#include <algorithm>

bool NatTypeDetectionClient::DetectNATType(SystemAddress tester)
{
    if (!m_Peer || m_State != Idle || !m_Peer->IsConnected(tester))
        return false;
    const unsigned char request = ID_NAT_TYPE_DETECTION_REQUEST;
    if (!m_Peer->Send(reinterpret_cast<const char*>(&request), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, tester, false))
        return false;
    m_Tester = tester;
    m_State = WaitingSeen;
    m_OtherAddress = m_OtherPort = m_Symmetric = m_None = false;
    return true;
}

void NatTypeDetectionClient::Finish(unsigned char type)
{
    Packet* p = m_Peer->AllocatePacket(2);
    p->data[0] = ID_NAT_TYPE_DETECTION_RESULT;
    p->data[1] = type;
    p->systemAddress = m_Tester;
    m_Peer->PushBackPacket(p, false);
    m_State = Idle;
}

void NatTypeDetectionClient::Update(RakPeerInterface*)
{
    if (m_State != WaitingProbes || RakNet::GetTime() < m_DecideAt)
        return;
    if (m_None)
        Finish(0);
    else if (m_Symmetric)
        Finish(4);
    else if (m_OtherAddress)
        Finish(1);
    else if (m_OtherPort)
        Finish(2);
    else
        Finish(3);
}

PluginReceiveResult NatTypeDetectionClient::OnReceive(RakPeerInterface* peer, Packet* packet)
{
    if (m_State == Idle || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    const unsigned char id = packet->data[0];
    if (id == ID_NAT_TYPE_SEEN_ADDRESS && m_State == WaitingSeen && packet->systemAddress == m_Tester)
    {
        if (!in.Read(m_Seen.binaryAddress) || !in.Read(m_Seen.port) || !in.Read(m_MappingPort))
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        SystemAddress own = peer->GetInternalID();
        // A peer bound to every interface sees its address word as 0: the port tells then.
        m_None = m_Seen.port == own.port && (own.binaryAddress == 0 || own.binaryAddress == m_Seen.binaryAddress);
        peer->Ping(m_Tester.ToString(false).c_str(), m_MappingPort, false);
        m_State = WaitingMapping;
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (id == ID_NAT_TYPE_MAPPING && m_State == WaitingMapping && packet->systemAddress == m_Tester)
    {
        SystemAddress mapping;
        if (!in.Read(mapping.binaryAddress) || !in.Read(mapping.port))
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        m_Symmetric = mapping != m_Seen;
        // No NAT, or a symmetric one, needs no probes; the others wait for them.
        if (m_None)
            Finish(0);
        else if (m_Symmetric)
            Finish(4);
        else
        {
            m_State = WaitingProbes;
            m_DecideAt = RakNet::GetTime() + kProbeWaitMs;
        }
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    // The tester's probes: pongs of time 0 from its other sockets.
    if (id == ID_PONG && packet->systemAddress != m_Tester && packet->length == 9 &&
        std::all_of(packet->data + 1, packet->data + 9, [](unsigned char b) { return b == 0; }))
    {
        if (packet->systemAddress.binaryAddress != m_Tester.binaryAddress)
            m_OtherAddress = true;
        else
            m_OtherPort = true;
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    return RR_CONTINUE_PROCESSING;
}
