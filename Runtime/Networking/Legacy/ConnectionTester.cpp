/*
 * Finds out how reachable this machine is by asking a tester host over a RakNet peer of its own.
 * RunTest picks a public address or NAT test and begins connecting; Update must then be called
 * repeatedly, because it receives the packets that HandlePacket turns into the start of the test
 * proper or into a status. m_TestKind tells whether a test is running, and m_Status holds the
 * state that Update reports. FinishTest ends a test and shuts the peer down, while a timeout in
 * Update also replaces the NAT client.
 */
#include "Runtime/Networking/Legacy/ConnectionTester.h"

#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/NatTypeDetectionClient.h"
#include "Platform/RakNet/RakPeerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
// The tester's host when no address is set: a setting of the device, loopback here.
const char* const kDefaultTesterHost = "127.0.0.1";
const char* const kTesterResolveError = "Cannot resolve connection tester address, you must be connected to the internet "
                                  "before performing this or set the address to something accessible to you.";

// Null selects the real address check and clock. A replacement applies to all testers in the
// process, not to one object.
bool (*gPublicAddressCheck)() = nullptr;
uint64_t (*gTesterClock)() = nullptr;

bool HasPublicAddress()
{
    return gPublicAddressCheck != nullptr ? gPublicAddressCheck() : CheckForPublicAddress();
}

uint64_t TesterSeconds()
{
    // RakNet's clock counts milliseconds: 12500 gives 12.
    return gTesterClock != nullptr ? gTesterClock() : RakNet::GetTime() / 1000;
}
} // namespace

void ConnectionTester::SetPublicAddressCheck(bool (*check)())
{
    gPublicAddressCheck = check;
}

void ConnectionTester::SetClock(uint64_t (*seconds)())
{
    gTesterClock = seconds;
}

ConnectionTester::ConnectionTester(NetworkManager& manager, SystemAddress& address) : m_Manager(manager)
{
    ResolveAddress(address, kDefaultTesterHost, nullptr, kTesterResolveError);
    // Copied after the call, so m_Address gets whatever ResolveAddress leaves in the caller's
    // variable.
    m_Address = address;
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_NatClient = new NatTypeDetectionClient();
    m_Peer->AttachPlugin(m_NatClient);
}

ConnectionTester::~ConnectionTester()
{
    // The peer holds a pointer to the plugin, so it must be detached before it is deleted.
    m_Peer->DetachPlugin(m_NatClient);
    delete m_NatClient;
    m_Peer->Shutdown(0);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    m_Address = address;
}

// True means that the attempt has begun, not that it succeeded; the outcome arrives as a packet in
// HandlePacket. Twelve tries 500 ms apart take about six seconds.
bool ConnectionTester::ConnectToTester()
{
    const std::string host = m_Address.ToString(false);
    return m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 0, 12, 500);
}

int ConnectionTester::RunTest(bool natTest)
{
    // An error is held until more than kTimeoutSeconds have passed since the last start, so
    // repeated calls do not reconnect at once.
    if (m_Status == kConnTestError)
    {
        if (TesterSeconds() <= m_StartTime + kTimeoutSeconds)
            return kConnTestError;
        m_StartTime = TesterSeconds();
        m_Status = kConnTestUndetermined;
    }
    // A running test is left alone, whatever natTest asks for now.
    if (m_Status == kConnTestUndetermined && m_TestKind != kNoTest)
        return kConnTestUndetermined;

    if (!m_Peer->IsActive())
    {
        // Port 0 lets the system pick a free port, so this peer does not claim the game's own
        // port.
        SocketDescriptor socket(0, "");
        if (!m_Peer->Startup(2, 1, &socket, 1))
        {
            NetworkError(&m_Manager, "Failed to initialize network connection before NAT test.");
            return kConnTestError;
        }
    }
    // The timeout counts from here and covers both the connecting and the test itself.
    m_StartTime = TesterSeconds();

    // natTest forces the NAT test even with a public address; without a public address the NAT
    // test runs in either case.
    if (HasPublicAddress() && !natTest)
    {
        NetworkInfo(&m_Manager, "Starting public address connection test.");
        // The tester is asked about the port the manager serves on, so without a server there is
        // nothing to test.
        if (!m_Manager.IsServer())
        {
            FinishTest(kConnTestPublicNoServer);
            return kConnTestPublicNoServer;
        }
        if (!ConnectToTester())
        {
            NetworkError(&m_Manager, "Failed to connect the connection tester.");
            return kConnTestError;
        }
        // StartTest chooses its request by this kind once the acceptance arrives.
        m_TestKind = kPublicTest;
        m_Status = kConnTestUndetermined;
        return kConnTestUndetermined;
    }

    if (m_Peer->IsConnected(m_Address))
    {
        // No acceptance will come for a connection that stands: the test starts at once.
        m_TestKind = kNatTest;
        m_Status = kConnTestUndetermined;
        StartTest();
        return kConnTestUndetermined;
    }
    NetworkInfo(&m_Manager, "Connecting to connection tester at %s", m_Address.ToString().c_str());
    if (!ConnectToTester())
    {
        NetworkError(&m_Manager, "Failed to connect to connection tester during NAT test.");
        return kConnTestError;
    }
    m_TestKind = kNatTest;
    m_Status = kConnTestUndetermined;
    return kConnTestUndetermined;
}

void ConnectionTester::StartTest()
{
    if (m_TestKind == kNatTest)
    {
        NetworkInfo(&m_Manager, "Starting NAT connection test.");
        // The answer comes later as ID_NAT_TYPE_DETECTION_RESULT.
        m_NatClient->DetectNATType(m_Address);
        return;
    }
    // The port under test is the manager's, not the one this peer was started on. The request is
    // five bytes: the message id and a 32-bit port.
    const int port = m_Manager.GetPort();
    RakNet::BitStream request;
    request.Write<unsigned char>(kMsgTesterPublicRequest);
    request.Write<int32_t>(port);
    m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, m_Address, false);
    NetworkInfo(&m_Manager, "Connection Tester requesting test on external IP and port %d", port);
}

// Clearing the test kind also ends the receive loop in Update. The shutdown may block for up to
// 200 ms so that the disconnection notice can still go out.
void ConnectionTester::FinishTest(int status)
{
    m_Status = status;
    m_TestKind = kNoTest;
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
}

// An open port has no message of its own in HandlePacket; the good result of the public test comes
// in here.
void ConnectionTester::ReportTestSucceeded()
{
    FinishTest(kConnTestPublicReachable);
}

int ConnectionTester::Update()
{
    if (m_TestKind != kNoTest && TesterSeconds() > m_StartTime + kTimeoutSeconds)
    {
        NetworkError(&m_Manager, "Timeout during connection test");
        m_TestKind = kNoTest;
        // The tester may still be half-way through: the next test starts afresh, over a new
        // connection and a new NAT client, instead of waiting on answers that will not come.
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(m_NatClient);
        delete m_NatClient;
        m_NatClient = new NatTypeDetectionClient();
        m_Peer->AttachPlugin(m_NatClient);
        return kConnTestError;
    }
    if (!m_Peer->IsActive() || m_TestKind == kNoTest)
        return m_Status;

    // A finished test shuts the peer down: what is left in it is not looked at.
    while (m_TestKind != kNoTest)
    {
        Packet* packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        HandlePacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::HandlePacket(const Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    // An empty packet reads as id 0, which falls to the default case.
    const unsigned char id = packet.length > 0 ? packet.data[0] : 0;
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        StartTest();
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        NetworkInfo(&m_Manager, "Failed to connect to connection tester at %s", from.c_str());
        FinishTest(kConnTestError);
        break;
    // Takes the place of the acceptance, so the test starts here too.
    case ID_ALREADY_CONNECTED:
        NetworkInfo(&m_Manager, "Already connected to connection tester, attempting to trigger new test.");
        StartTest();
        break;
    case ID_NO_FREE_INCOMING_CONNECTIONS:
        NetworkError(&m_Manager, "The connection tester is not accepting new connections, test finished.");
        FinishTest(kConnTestError);
        break;
    // Update stops receiving once a test is finished, so a disconnection handled here has cut a
    // running test short and counts as an error.
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(&m_Manager, "Disconnected from connection tester.");
        FinishTest(kConnTestError);
        break;
    case ID_CONNECTION_LOST:
        NetworkError(&m_Manager, "Lost connection to connection tester.");
        FinishTest(kConnTestError);
        break;
    case ID_CONNECTION_BANNED:
        NetworkInfo(&m_Manager, "The connection tester has banned this connection.");
        FinishTest(kConnTestError);
        break;
    case ID_NAT_TYPE_DETECTION_RESULT:
    {
        // A result without its type byte counts as an invalid type.
        static const int kByType[] = {kConnTestPublicReachable, kConnTestFullCone, kConnTestAddressRestrictedCone,
                                      kConnTestPortRestrictedCone, kConnTestSymmetric};
        const unsigned type = packet.length >= 2 ? packet.data[1] : 0xFFu;
        // The table follows the order of RakNet's NAT types, with 0 for no NAT. A type byte of 2
        // gives kConnTestAddressRestrictedCone; a one-byte packet gives 255, past the five
        // entries, and ends in an error.
        if (type < sizeof(kByType) / sizeof(kByType[0]))
            m_Status = kByType[type];
        else
        {
            NetworkError(&m_Manager, "Connection Tester returned invalid NAT type.");
            m_Status = kConnTestError;
        }
        FinishTest(m_Status);
        break;
    }
    case kMsgTesterPortBlocked:
        FinishTest(kConnTestPublicPortBlocked);
        break;
    default:
        // An unknown message does not end the test; the loop goes on, and the timeout still limits
        // the wait.
        NetworkInfo(&m_Manager, "Received invalid message type %d from connection tester at %s", (int)id,
                    from.c_str());
        break;
    }
}
