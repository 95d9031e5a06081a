// Punch-through between two peers through our loopback facilitator, and NAT type detection against
// our loopback tester, honest and pretending.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Platform/RakNet/NatTypeDetectionClient.h"
#include "RakNetKit/Servers/LoopbackNatServers.h"

namespace nattest
{
const int kRounds = 30000;

using Peer = std::unique_ptr<RakPeerInterface, void (*)(RakPeerInterface*)>;

Peer Start(unsigned short maxIncoming)
{
    Peer peer(RakNetworkFactory::GetRakPeerInterface(), &RakNetworkFactory::DestroyRakPeerInterface);
    SocketDescriptor sd(0, "127.0.0.1");
    EXPECT_TRUE(peer->Startup(4, 1, &sd, 1));
    peer->SetMaximumIncomingConnections(maxIncoming);
    return peer;
}

struct Got
{
    unsigned char id = 0;
    std::vector<unsigned char> data;
    SystemAddress from;
    RakNetGUID guid;
};

bool Await(RakPeerInterface* p, std::initializer_list<unsigned char> ids, Got* out)
{
    for (int round = 0; round < kRounds; ++round)
    {
        while (Packet* packet = p->Receive())
        {
            bool wanted = packet->length && std::find(ids.begin(), ids.end(), packet->data[0]) != ids.end();
            if (wanted && out)
            {
                out->id = packet->data[0];
                out->data.assign(packet->data, packet->data + packet->length);
                out->from = packet->systemAddress;
                out->guid = packet->guid;
            }
            p->DeallocatePacket(packet);
            if (wanted)
                return true;
        }
        RakSleep(1);
    }
    return false;
}

bool Join(RakPeerInterface* p, unsigned short port)
{
    return p->Connect("127.0.0.1", port, nullptr, 0, 0, 12, 500) && Await(p, {ID_CONNECTION_REQUEST_ACCEPTED}, nullptr);
}

SystemAddress Own(RakPeerInterface* p)
{
    return SystemAddress("127.0.0.1", p->GetInternalID().port);
}
} // namespace nattest

using nattest::Await;
using nattest::Got;
using nattest::Join;
using nattest::Own;
using nattest::Peer;

TEST(NatPunchthroughTest, BothSidesLearnTheOutcomeFromTheirOwnSide)
{
    struct Case
    {
        const char* name;
        unsigned short targetIncoming; // 0: the target ignores the punches
        unsigned char expected;
    };
    const Case cases[] = {{"answered", 2, ID_NAT_PUNCHTHROUGH_SUCCEEDED}, {"ignored", 0, ID_NAT_PUNCHTHROUGH_FAILED}};
    for (const Case& c : cases)
    {
        TestServers::LoopbackNatFacilitator facilitator;
        ASSERT_TRUE(facilitator.Start());
        Peer initiator = nattest::Start(0), target = nattest::Start(c.targetIncoming);
        NatPunchthroughClient initiatorClient, targetClient;
        initiator->AttachPlugin(&initiatorClient);
        target->AttachPlugin(&targetClient);
        ASSERT_TRUE(Join(initiator.get(), facilitator.Port())) << c.name;
        ASSERT_TRUE(Join(target.get(), facilitator.Port())) << c.name;
        SystemAddress facilitatorAddress("127.0.0.1", facilitator.Port());
        RakNetGUID targetGuid = target->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
        ASSERT_TRUE(initiatorClient.OpenNAT(targetGuid, facilitatorAddress)) << c.name;

        Got mine, theirs;
        ASSERT_TRUE(Await(initiator.get(), {ID_NAT_PUNCHTHROUGH_SUCCEEDED, ID_NAT_PUNCHTHROUGH_FAILED}, &mine)) << c.name;
        ASSERT_TRUE(Await(target.get(), {ID_NAT_PUNCHTHROUGH_SUCCEEDED, ID_NAT_PUNCHTHROUGH_FAILED}, &theirs)) << c.name;
        EXPECT_EQ(c.expected, mine.id) << c.name;
        EXPECT_EQ(c.expected, theirs.id) << c.name;
        ASSERT_EQ(2u, mine.data.size());
        ASSERT_EQ(2u, theirs.data.size());
        if (c.expected == ID_NAT_PUNCHTHROUGH_SUCCEEDED)
        {
            EXPECT_EQ(1, mine.data[1]);
            EXPECT_EQ(0, theirs.data[1]);
        }
        else
        {
            EXPECT_EQ(0x80, mine.data[1] & 0x80); // the bit: we initiated
            EXPECT_EQ(0, theirs.data[1] & 0x80);
        }
        EXPECT_EQ(Own(target.get()), mine.from) << c.name;
        EXPECT_EQ(targetGuid, mine.guid) << c.name;
        EXPECT_EQ(Own(initiator.get()), theirs.from) << c.name;
        if (c.expected == ID_NAT_PUNCHTHROUGH_SUCCEEDED)
        {
            // The way is open: a direct connection.
            ASSERT_TRUE(initiator->Connect("127.0.0.1", mine.from.port, nullptr, 0, 0, 12, 500));
            EXPECT_TRUE(Await(initiator.get(), {ID_CONNECTION_REQUEST_ACCEPTED}, nullptr)) << c.name;
        }
        initiator->DetachPlugin(&initiatorClient);
        target->DetachPlugin(&targetClient);
    }
}

TEST(NatPunchthroughTest, AnUnknownTargetIsNamedBack)
{
    TestServers::LoopbackNatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    Peer initiator = nattest::Start(0);
    NatPunchthroughClient client;
    initiator->AttachPlugin(&client);
    ASSERT_TRUE(Join(initiator.get(), facilitator.Port()));
    EXPECT_FALSE(client.OpenNAT(RakNetGUID(5), SystemAddress("127.0.0.1", 1))); // not connected there
    ASSERT_TRUE(client.OpenNAT(RakNetGUID(424242), SystemAddress("127.0.0.1", facilitator.Port())));
    Got got;
    ASSERT_TRUE(Await(initiator.get(), {ID_NAT_TARGET_NOT_CONNECTED, ID_NAT_PUNCHTHROUGH_FAILED}, &got));
    EXPECT_EQ(ID_NAT_TARGET_NOT_CONNECTED, got.id);
    RakNet::BitStream in(got.data.data() + 1, unsigned(got.data.size() - 1), false);
    uint64_t guid = 0;
    ASSERT_TRUE(in.Read(guid));
    EXPECT_EQ(424242u, guid);
    initiator->DetachPlugin(&client);
}

TEST(NatTypeDetectionTest, TheTestersAnswersGiveTheType)
{
    struct Case
    {
        const char* name;
        TestServers::NatTesterPretence pretence;
        unsigned char expected;
    };
    TestServers::NatTesterPretence none, full, address, port, symmetric;
    full.mapped = address.mapped = port.mapped = symmetric.mapped = true;
    address.withholdOtherAddress = port.withholdOtherAddress = port.withholdOtherPort = true;
    symmetric.differentMapping = true;
    const Case cases[] = {{"loopback", none, 0},
                          {"full cone", full, 1},
                          {"address-restricted", address, 2},
                          {"port-restricted", port, 3},
                          {"symmetric", symmetric, 4}};
    for (const Case& c : cases)
    {
        TestServers::LoopbackNatTypeTester tester;
        ASSERT_TRUE(tester.Start(c.pretence)) << c.name;
        Peer client = nattest::Start(0);
        NatTypeDetectionClient detector;
        client->AttachPlugin(&detector);
        ASSERT_TRUE(Join(client.get(), tester.Port())) << c.name;
        ASSERT_TRUE(detector.DetectNATType(SystemAddress("127.0.0.1", tester.Port()))) << c.name;
        Got got;
        ASSERT_TRUE(Await(client.get(), {ID_NAT_TYPE_DETECTION_RESULT}, &got)) << c.name;
        ASSERT_EQ(2u, got.data.size());
        EXPECT_EQ(c.expected, got.data[1]) << c.name;
        client->DetachPlugin(&detector);
    }
}

TEST(NatPunchthroughTest, ATargetLeavingTheFacilitatorMeanwhileIsReported)
{
    TestServers::LoopbackNatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start());
    // The target ignores the punches, so the attempt is still under way when it leaves.
    Peer initiator = nattest::Start(0), target = nattest::Start(0);
    NatPunchthroughClient client;
    initiator->AttachPlugin(&client);
    ASSERT_TRUE(Join(initiator.get(), facilitator.Port()));
    ASSERT_TRUE(Join(target.get(), facilitator.Port()));
    SystemAddress facilitatorAddress("127.0.0.1", facilitator.Port());
    RakNetGUID targetGuid = target->GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS);
    ASSERT_TRUE(client.OpenNAT(targetGuid, facilitatorAddress));
    // Once the facilitator has paired them, the target leaves.
    ASSERT_TRUE(Await(target.get(), {ID_NAT_CONNECT_AT}, nullptr));
    target->CloseConnection(facilitatorAddress, true);
    Got got;
    ASSERT_TRUE(Await(initiator.get(), {ID_NAT_CONNECTION_TO_TARGET_LOST, ID_NAT_PUNCHTHROUGH_FAILED}, &got));
    EXPECT_EQ(ID_NAT_CONNECTION_TO_TARGET_LOST, got.id);
    RakNet::BitStream in(got.data.data() + 1, unsigned(got.data.size() - 1), false);
    uint64_t guid = 0;
    ASSERT_TRUE(in.Read(guid));
    EXPECT_EQ(targetGuid.g, guid);
    initiator->DetachPlugin(&client);
}
