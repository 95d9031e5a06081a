#pragma once
// Finds out whether other players can reach this machine, over a peer of its own: with a public
// address it asks the connection-tester service to connect back to the game's port; otherwise it
// lets the service classify the NAT in front of it.
#include <cstdint>

#include "Platform/RakNet/RakNetTypes.h"

class RakPeerInterface;
class NatTypeDetectionClient;
class NetworkManager;

// Results, as scripts see them.
enum ConnectionTesterStatus
{
    kConnTestError = -2,
    kConnTestUndetermined = -1,
    kConnTestPublicReachable = 2,
    kConnTestPublicPortBlocked = 3,
    kConnTestPublicNoServer = 4,
    kConnTestPortRestrictedCone = 5,
    kConnTestSymmetric = 6,
    kConnTestFullCone = 7,
    kConnTestAddressRestrictedCone = 8
};

// The service's own messages.
enum ConnectionTesterMessage
{
    kMsgTesterPublicRequest = 253,
    kMsgTesterPortBlocked = 254
};

class ConnectionTester
{
public:
    static const uint16_t kDefaultPort = 10737;
    // A test gives up after this many seconds.
    static const uint64_t kTimeoutSeconds = 60;

    // Resolves an unset address from the tester host setting.
    ConnectionTester(NetworkManager& manager, SystemAddress& address);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    void SetAddress(const SystemAddress& address);
    int RunTest(bool natTest);
    // The frame step: the status, or -2 for the frame a test timed out in.
    int Update();
    // One packet of the own peer, as the frame step hands it on.
    void HandlePacket(const Packet& packet);
    // The service reached the game's port.
    void ReportTestSucceeded();
    void FinishTest(int status);
    int GetStatus() const { return m_Status; }
    int GetTestKind() const { return m_TestKind; }
    RakPeerInterface* GetPeer() const { return m_Peer; }

    // Whether this machine has a public address; the real check unless replaced (tests on loopback
    // stand in for a public machine). Null restores the real check.
    static void SetPublicAddressCheck(bool (*check)());
    // The clock in whole seconds; null restores the peer's.
    static void SetClock(uint64_t (*seconds)());

private:
    enum TestKind { kNoTest = 0, kNatTest = 1, kPublicTest = 2 };
    void StartTest();
    bool ConnectToTester();

    NetworkManager& m_Manager;
    int m_Status = kConnTestUndetermined;
    int m_TestKind = kNoTest;
    RakPeerInterface* m_Peer = nullptr;
    NatTypeDetectionClient* m_NatClient = nullptr;
    SystemAddress m_Address;
    uint64_t m_StartTime = 0;
};
