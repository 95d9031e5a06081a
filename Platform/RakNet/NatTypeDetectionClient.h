#pragma once
// Finds what kind of NAT lies between this peer and a NAT type tester it is connected to, and reports
// ID_NAT_TYPE_DETECTION_RESULT with a byte: 0 none (the tester sees our own address), 1 full cone (a
// probe from another address came through), 2 address-restricted (only one from another port of the
// tester's address), 3 port-restricted (neither), 4 symmetric (a second socket of the tester sees
// another mapping of ours). Probes that do not arrive within the wait count as withheld.
#include "Platform/RakNet/RakPeerInterface.h"

class NatTypeDetectionClient : public PluginInterface
{
public:
    // How long after the tester's mapping reply probes may still arrive.
    static const unsigned kProbeWaitMs = 500;

    bool DetectNATType(SystemAddress tester);

    void Update(RakPeerInterface* peer) override;
    PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) override;

private:
    void Finish(unsigned char type);

    enum State { Idle, WaitingSeen, WaitingMapping, WaitingProbes } m_State = Idle;
    SystemAddress m_Tester;
    SystemAddress m_Seen;
    unsigned short m_MappingPort = 0;
    bool m_OtherAddress = false;
    bool m_OtherPort = false;
    bool m_Symmetric = false;
    bool m_None = false;
    RakNetTime m_DecideAt = 0;
};
