// The transport's configuration records, its datagrams against bytes built by hand from the layouts,
// and the receive rules (replay, reliable window, reordering, malformed packets).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Networking/ONET/ONETConfig.h"
#include "Runtime/Networking/ONET/ONETWire.h"
#include "Support/LogCapture.h"

using Bytes = std::vector<uint8_t>;

namespace
{
// Channel ids follow the list order, so the first QoS becomes channel 0. Later tests rely on this
// when they address a channel by number.
ONETConnectionConfig ConfigWith(std::initializer_list<uint8_t> channels)
{
    ONETConnectionConfig config;
    for (uint8_t qos : channels)
        config.AddChannel(qos);
    return config;
}
} // namespace

TEST(ONETRecords, SettersRefuseAndDeriveAsTheRecordsSay)
{
    LogCapture log;
    ONETConnectionConfig config;
    EXPECT_EQ(config.AckMode, 0u);
    EXPECT_EQ(config.GetChannelSize(), 0);
    // A refused size leaves the old value in place; 28 is the smallest one accepted.
    EXPECT_FALSE(config.SetPacketSize(27));
    EXPECT_EQ(config.PacketSize, 1500);
    EXPECT_EQ(LogCapture::Count("Packet size {27} is too small, min MTU {28}"), 1u);
    EXPECT_TRUE(config.SetPacketSize(28));
    EXPECT_EQ(config.PacketSize, 28);

    for (int i = 0; i < 254; ++i)
        config.AddChannel(kONETUnreliable);
    // Ids run from 0, so this 255th channel gets id 254. The refused one after it returns 0, which
    // is also a valid id, so the channel count and the log line are what tell a refusal apart.
    EXPECT_EQ(config.AddChannel(kONETUnreliable), 254);
    EXPECT_EQ(config.AddChannel(kONETReliable), 0);
    EXPECT_EQ(config.GetChannelSize(), 255);
    EXPECT_EQ(config.AckMode, 0u) << "the refused reliable channel must not change the ack mode";
    EXPECT_EQ(LogCapture::Count("exceeded channel limit, maximum allowed channels is 255"), 1u);
    config.SetAcks(true);
    EXPECT_EQ(config.AckMode, 0u) << "unreliable channels only";

    ONETConnectionConfig small = ConfigWith({kONETUnreliable});
    EXPECT_EQ(small.GetChannel(3), 0);
    EXPECT_EQ(LogCapture::Count("Channel num out of range max channel {0} requested channel {3}"), 1u);

    // The mode must not depend on whether the acks are chosen before or after the reliable channel
    // is added: long acks give 2 and short ones 1 either way.
    struct Case
    {
        bool acksFirst;
        bool acks;
        uint32_t mode;
    } cases[] = {{true, true, 2}, {false, true, 2}, {false, false, 1}, {true, false, 1}};
    for (const Case& c : cases)
    {
        ONETConnectionConfig k;
        if (c.acksFirst)
            k.SetAcks(c.acks);
        k.AddChannel(kONETUnreliable);
        k.AddChannel(kONETReliableSequenced);
        if (!c.acksFirst)
            k.SetAcks(c.acks);
        EXPECT_EQ(k.AckMode, c.mode) << c.acksFirst << c.acks;
        ONETConnectionConfig copy(k);
        EXPECT_EQ(copy.AckMode, c.mode);
        EXPECT_EQ(copy.Channels(), k.Channels());
    }
    // Lowering IsAcksLong does not lower a mode already at 2.
    ONETConnectionConfig two = ConfigWith({kONETReliable});
    two.SetAcks(true);
    two.SetAcks(false);
    EXPECT_EQ(two.AckMode, 2u);
}

TEST(ONETRecords, ChecksumCoversExactlyTheChannelsTimesAndAckFields)
{
    // The defaults appear in the bytes below, such as packet size 1500 as 0x05 0xDC. The one
    // reliable channel gives ack mode 1, the third byte from the end.
    ONETConnectionConfig config = ConfigWith({kONETReliable, kONETUnreliable});
    // Built by hand: the channels, the sizes and times big-endian, ack mode, IsAcksLong, platform byte.
    const Bytes bytes = {3,    0,    0x05, 0xDC, 0x01, 0xF4, 0, 0, 0x04, 0xB0, 0, 0, 0x07, 0xD0, 0, 0,
                         0x07, 0xD0, 0,    0,    0x01, 0xF4, 0, 0, 0,    100,  0, 0, 0x13, 0x88, 0, 0,
                         0x13, 0x88, 0,    0,    0,    20,   1, 0, 0};
    const uint32_t expected = CRCDone(CRCFeed(CRCBegin(), bytes.data(), bytes.size()));
    EXPECT_EQ(ONET::ConnectionConfig(config).CRC(), expected);

    struct Case
    {
        const char* change;
        void (*apply)(ONETConnectionConfig&);
        // True where the change must leave the checksum alone, so two peers may differ in that
        // field and still match.
        bool same;
    } cases[] = {
        {"AckDelay", [](ONETConnectionConfig& c) { c.AckDelay = 99; }, true},
        {"NetworkDropThreshold", [](ONETConnectionConfig& c) { c.NetworkDropThreshold = 50; }, true},
        {"MinUpdateTimeout", [](ONETConnectionConfig& c) { c.MinUpdateTimeout = 20; }, true},
        {"MaxConnectionAttempt", [](ONETConnectionConfig& c) { c.MaxConnectionAttempt = 3; }, true},
        {"PingTimeout", [](ONETConnectionConfig& c) { c.PingTimeout = 501; }, false},
        {"a channel's QoS", [](ONETConnectionConfig& c) { c = ConfigWith({kONETReliable, kONETStateUpdate}); }, false},
        {"FragmentSize", [](ONETConnectionConfig& c) { c.FragmentSize = 400; }, false},
        {"platform protocols", [](ONETConnectionConfig& c) { c.UsePlatformSpecificProtocols = true; }, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy so that changes don't add up. The QoS case keeps one
        // reliable channel, so the ack mode stays 1 and the channel byte alone differs.
        ONETConnectionConfig changed = config;
        c.apply(changed);
        EXPECT_EQ(ONET::ConnectionConfig(changed).CRC() == expected, c.same) << c.change;
    }
}

TEST(ONETRecords, FrozenFormsDeriveTimeoutsAndTotals)
{
    LogCapture log;
    ONETConnectionConfig zero;
    zero.MinUpdateTimeout = 0;
    zero.RelayKeepAliveInterval = 7000;
    // Freezing replaces the zero by 10, and the longest timeout builds on the replaced value: 7000
    // + 10 = 7010.
    const ONET::ConnectionConfig frozen(zero);
    EXPECT_EQ(frozen.Profile().MinUpdateTimeout, 10u);
    EXPECT_EQ(LogCapture::Count("MinUpdateTimeout should be >0. Default value 10ms will be used instead."), 1u);
    EXPECT_EQ(frozen.MaxTimeout(), 7010u);

    ONETConnectionConfig def = ConfigWith({kONETReliable, kONETUnreliable});
    ONETHostTopology topology(&def, 4);
    ONETConnectionConfig special = ConfigWith({kONETUnreliable, kONETUnreliable, kONETStateUpdate});
    special.PacketSize = 1800;
    special.MinUpdateTimeout = 5;
    EXPECT_EQ(topology.AddSpecialConnectionConfig(special), 1);
    // Four default connections, one special and connection 0 make 6. Connection 1 has the special
    // config's three channels and the other five have two each: 3 + 5 * 2 = 13. The packet size is
    // the larger of the two configs' values, the update timeout the smaller.
    const ONET::HostTopology host(topology);
    EXPECT_EQ(host.TotalConnections(), 6);
    EXPECT_EQ(host.TotalChannels(), 13u);
    EXPECT_EQ(host.MaxPacketSize(), 1800);
    EXPECT_EQ(host.MinUpdateTimeout(), 5u);
    EXPECT_EQ(host.MaxTimeout(), 5010u);
    EXPECT_EQ(host.ConfigOfConnection(1).ChannelCount(), 3);
    EXPECT_EQ(host.ConfigOfConnection(2).ChannelCount(), 2);

    const ONETHostTopology nullDefault(nullptr, 2);
    EXPECT_EQ(ONET::HostTopology(nullDefault).TotalChannels(), 0u);
    ONETGlobalProfile global;
    global.ReactorModel = 7;
    EXPECT_EQ(ONET::GlobalConfig(global).ReactorModel(), 0);
}

TEST(ONETRecords, QosTableAndUnknownValues)
{
    LogCapture log;
    // Both tables are indexed by the QoS value, and the sizes follow from the flags: 3 bytes to
    // start with, 2 more for flag 1, 3 more for flag 2, and 1 more for flag 4 or 8. QoS 4 has
    // flags 3, so 3 + 2 + 3 = 8.
    const uint8_t headers[] = {3, 6, 4, 5, 8, 6, 4, 6, 5};
    const uint8_t flags[] = {0, 2, 8, 1, 3, 9, 4, 5, 17};
    for (uint8_t q = 0; q < 9; ++q)
    {
        EXPECT_EQ(ONET::convert_qos(q).headerSize, headers[q]) << int(q);
        EXPECT_EQ(ONET::convert_qos(q).flags, flags[q]) << int(q);
    }
    EXPECT_EQ(ONET::convert_qos(9).headerSize, 3);
    EXPECT_EQ(LogCapture::Count("Error: wrong qos type: {9} Unreliable will use instead"), 1u);
}

TEST(ONETWire, SystemDatagramsHaveTheirExactBytes)
{
    // Values with unequal bytes show the order of each field: packetId goes out as 0x12 0x34,
    // sessionId as 0xEF 0xBE.
    ONET::SystemHeader header;
    header.type = ONET::kConnectRequest;
    header.packetId = 0x1234;
    header.sessionId = 0xBEEF;
    header.senderConnection = 3;
    header.receiverConnection = 0;
    ONET::ConnectRequest request;
    request.header = header;
    request.configCRC = 0xA1B2C3D4;
    // The writers share this buffer, so a result has to be copied out before the next writer runs.
    uint8_t out[128];
    struct Case
    {
        const char* name;
        size_t size;
        Bytes expected;
    };
    std::vector<Case> cases;
    cases.push_back({"connect", ONET::WriteConnectRequest(out, request),
                     {0, 0, 1, 0x12, 0x34, 0xEF, 0xBE, 0, 3, 0, 0, 0, 1, 0, 1, 0xD4, 0xC3, 0xB2, 0xA1}});
    Bytes connect(out, out + cases.back().size);
    // The packet id goes out as 0 although the header still holds 0x1234. The four bytes before
    // the reason come as 1, 0, 1, 0, while the connect request has 0, 1, 0, 1 after its connection
    // numbers.
    cases.push_back({"disconnect", ONET::WriteDisconnect(out, header, ONET::kReasonVersionMismatch),
                     {0, 0, 3, 0, 0, 0xEF, 0xBE, 0, 3, 0, 0, 1, 0, 1, 0, 9}});
    Bytes disconnect(out, out + cases.back().size);
    // The session in the header is little-endian, but receiverSession at the end is big-endian,
    // 0x55 0x66. The whole datagram is 27 bytes, the one length the reader is seen to accept
    // below.
    ONET::Ping ping;
    ping.header = header;
    ping.header.receiverConnection = 7;
    ping.sendTime = 0x01020304;
    ping.echoedTime = 0x0A0B0C0D;
    ping.echoDelay = 12;
    ping.overflowDrop = 4;
    ping.networkLoss = 6;
    ping.receiverSession = 0x5566;
    cases.push_back({"ping", ONET::WritePing(out, ping),
                     {0, 0, 4, 0x12, 0x34, 0xEF, 0xBE, 0, 3, 0, 7, 1, 2, 3, 4, 10, 11, 12, 13, 0, 0, 0, 12, 4, 6, 0x55, 0x66}});
    Bytes pingBytes(out, out + cases.back().size);
    ONET::RelayConnect relay;
    relay.networkId = 0x0102030405060708ull;
    relay.sourceId = 0x11;
    relay.nodeId = 0x0203;
    relay.connection = 0;
    cases.push_back({"relay connect", ONET::WriteRelayConnect(out, relay),
                     {0, 0, 5, 0, 1, 1, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0x11, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0}});
    cases.push_back({"relay keep-alive", ONET::WriteRelayKeepAlive(out, 0x0203), {0, 0, 7, 2, 3}});
    ONET::Broadcast broadcast;
    broadcast.port = 25100;
    broadcast.key = 0x01020304;
    broadcast.version = 1;
    broadcast.subversion = 2;
    const uint8_t hi[] = {'h', 'i'};
    broadcast.message = hi;
    broadcast.messageLength = 2;
    // Port 25100 is 0x620C, high byte first, and the key follows. Bytes 9 to 40 stay zero, and
    // version and subversion end the fixed part at 49 bytes.
    Bytes b = {0, 0, 9, 0x62, 0x0C, 1, 2, 3, 4};
    b.resize(41, 0);
    b.insert(b.end(), {0, 0, 0, 1, 0, 0, 0, 2, 'h', 'i'});
    cases.push_back({"broadcast", ONET::WriteBroadcast(out, 2000, broadcast), b});
    for (const Case& c : cases)
    {
        ASSERT_EQ(c.size, c.expected.size()) << c.name;
    }
    // Each writer's bytes were checked right after it wrote them.
    EXPECT_EQ(connect, cases[0].expected);
    EXPECT_EQ(disconnect, cases[1].expected);
    EXPECT_EQ(pingBytes, cases[2].expected);
    EXPECT_EQ(Bytes(out, out + cases.back().size), cases.back().expected);
    // With 49 fixed bytes and a limit of 50, one of the two message bytes fits. This call
    // overwrites the buffer, so the comparison above has to come first.
    EXPECT_EQ(ONET::WriteBroadcast(out, 50, broadcast), 50u) << "the message is cut to the packet size";

    // Reading back: both version orders, both CRC orders; wrong sizes refused.
    ONET::ConnectRequest read;
    ASSERT_TRUE(ONET::ReadConnectRequest(connect.data(), connect.size(), read));
    EXPECT_TRUE(read.versionMatches);
    EXPECT_TRUE(ONET::CRCMatches(read.configCRC, 0xA1B2C3D4));
    // Offsets 11 to 14 hold the version and subversion, and 15 to 18 the checksum, whose four
    // bytes are reversed by two swaps.
    Bytes swapped = connect;
    const uint8_t inOrder[] = {1, 0, 1, 0};
    memcpy(&swapped[11], inOrder, 4);
    std::swap(swapped[15], swapped[18]);
    std::swap(swapped[16], swapped[17]);
    ASSERT_TRUE(ONET::ReadConnectRequest(swapped.data(), swapped.size(), read));
    EXPECT_TRUE(read.versionMatches);
    EXPECT_TRUE(ONET::CRCMatches(read.configCRC, 0xA1B2C3D4));
    EXPECT_FALSE(ONET::CRCMatches(read.configCRC, 0xA1B2C3D5));
    // Another version is still a well-formed request: the read succeeds and the flag turns false,
    // so a caller can tell it from a malformed datagram.
    swapped[12] = 9;
    ASSERT_TRUE(ONET::ReadConnectRequest(swapped.data(), swapped.size(), read));
    EXPECT_FALSE(read.versionMatches);

    ONET::Ping back;
    ASSERT_TRUE(ONET::ReadPing(pingBytes.data(), pingBytes.size(), back));
    EXPECT_EQ(back.echoedTime, 0x0A0B0C0Du);
    EXPECT_EQ(back.receiverSession, 0x5566);
    // The vector grows to 28 bytes so that the oversized length passed next stays inside it.
    pingBytes.push_back(0);
    EXPECT_FALSE(ONET::ReadPing(pingBytes.data(), 28, back));
    EXPECT_FALSE(ONET::ReadPing(pingBytes.data(), 26, back));
    uint8_t reason = 0;
    ASSERT_TRUE(ONET::ReadDisconnect(disconnect.data(), disconnect.size(), header, reason));
    EXPECT_EQ(reason, 9);
    ONET::Broadcast empty;
    // 49 bytes are the fixed part alone, a valid broadcast with an empty message; one byte less is
    // refused.
    ASSERT_TRUE(ONET::ReadBroadcast(b.data(), 49, empty));
    EXPECT_EQ(empty.messageLength, 0u);
    EXPECT_FALSE(ONET::ReadBroadcast(b.data(), 48, empty));
}

TEST(ONETWire, WrappingCountersCompareByHalfTheRange)
{
    struct Case
    {
        uint32_t a, b;
        // Later means 1 to 32767 steps ahead after wrapping. At a distance of exactly 32768 the
        // numerically smaller id counts as later, so (0, 32768) is true and (32768, 0) false.
        bool later16;
    } cases[] = {{2, 1, true}, {1, 2, false}, {0, 65535, true}, {65535, 0, false}, {5, 5, false},
                 {32767, 0, true}, {0, 32768, true}, {32768, 0, false}, {40000, 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ONET::IsLater16(uint16_t(c.a), uint16_t(c.b)), c.later16) << c.a << " " << c.b;
    EXPECT_TRUE(ONET::IsLater8(1, 255));
    EXPECT_FALSE(ONET::IsLater8(255, 1));
    EXPECT_TRUE(ONET::IsLater32(3, 0xFFFFFFF0u));
}

TEST(ONETWire, ReplayWindowDropsRepeatsAndCountsLoss)
{
    ONET::ReplayWindow window;
    int32_t lost = -7;
    EXPECT_TRUE(window.Accept(5, lost)) << "before confirmation everything passes";
    // The confirming id becomes the newest one seen. It sits near the top of the 16-bit range so
    // that the steps cross the wrap.
    window.Start(65530);
    // Once 2 is the newest id, 35 lies 33 ahead, beyond the window of 32, so it passes without
    // being recorded. Then 3 becomes the newest, and 35, now 32 ahead, passes once more and
    // reports 4 to 34 as 31 lost.
    struct Step
    {
        uint16_t id;
        bool accepted;
        int32_t lost;
    } steps[] = {
        {65530, false, 0}, // the confirming packet again
        {65531, true, 0},
        {2, true, 6},      // wraps, 65532..1 missing
        {65533, true, 0},  // late, in the mask's hole
        {65533, false, 0}, // and only once
        {65531, false, 0},
        {2 + 33, true, 0}, // far ahead: no loss reported, window stays
        {3, true, 0},
        {3 + 32, true, 31},
        {35 + 32766, true, 0}, // the farthest ahead that is not behind: no loss either
        {36, true, 0},         // the window did not move
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(window.Accept(s.id, lost), s.accepted) << s.id;
        EXPECT_EQ(lost, s.lost) << s.id;
    }
}

TEST(ONETWire, ReliableWindowAcceptsOnlyInsideItsWidth)
{
    ONET::ReliableWindow window(32);
    window.Reset();
    for (uint16_t id = 1; id <= 100; ++id)
    {
        ASSERT_EQ(window.Test(id), ONET::ReliableWindow::kAccepted);
        window.Record(id);
    }
    // With 1 to 100 recorded the window covers 69 to 100. Id 132 is the farthest acceptable, 100 +
    // 32, and 68 lies just past the old end.
    struct Case
    {
        uint16_t id;
        ONET::ReliableWindow::Result result;
    } cases[] = {{132, ONET::ReliableWindow::kAccepted}, {133, ONET::ReliableWindow::kYounger},
                 {68, ONET::ReliableWindow::kOlder},     {69, ONET::ReliableWindow::kDuplicate},
                 {100, ONET::ReliableWindow::kDuplicate}, {101, ONET::ReliableWindow::kAccepted}};
    for (const Case& c : cases)
        EXPECT_EQ(window.Test(c.id), c.result) << c.id;
    window.Record(132);
    EXPECT_EQ(window.Newest(), 132);

    // Accepting 127 would move the window to 96 to 127 and leave 95 outside it, so 127 is refused
    // while 95 is missing.
    ONET::ReliableWindow hole(32);
    hole.Reset();
    for (uint16_t id = 1; id <= 100; ++id)
        if (id != 95)
            hole.Record(id);
    EXPECT_EQ(hole.Test(95), ONET::ReliableWindow::kAccepted);
    EXPECT_EQ(hole.Test(95 + 32), ONET::ReliableWindow::kNotAllAcknowledged) << "95 would leave unreceived";
    hole.Record(95);
    EXPECT_EQ(hole.Test(95), ONET::ReliableWindow::kDuplicate);

    ONET::ReliableWindow wide(64);
    wide.Reset();
    wide.Record(1);
    EXPECT_EQ(wide.Test(65), ONET::ReliableWindow::kAccepted);
    EXPECT_EQ(wide.Test(66), ONET::ReliableWindow::kYounger);
}

TEST(ONETWire, ReorderWindowDeliversInOrder)
{
    ONET::ReorderWindow window;
    std::vector<int> delivered;
    // The callback runs inside Insert. The first payload byte repeats the sequence, so the order
    // of delivery can be read back.
    auto deliver = [&](const std::vector<uint8_t>& bytes) { delivered.push_back(bytes[0]); };
    // 3 and 2 wait because the first expected sequence is 1; its arrival releases all three and
    // leaves 4 as the next.
    EXPECT_TRUE(window.Insert(3, {3}, deliver));
    EXPECT_TRUE(window.Insert(2, {2}, deliver));
    EXPECT_FALSE(window.Insert(3, {3}, deliver)) << "slot taken";
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(window.Insert(1, {1}, deliver));
    EXPECT_EQ(delivered, (std::vector<int>{1, 2, 3}));
    // Counted from the expected 4, a sequence 65 ahead still fits the window and one 66 ahead does
    // not.
    EXPECT_FALSE(window.Insert(static_cast<uint8_t>(4 + 66), {4 + 66}, deliver));
    EXPECT_TRUE(window.Insert(static_cast<uint8_t>(4 + 65), {4 + 65}, deliver));
    // Around the 8-bit wrap, through every slot.
    for (int s = 4; s < 4 + 65 + 200; ++s)
        if (s != 4 + 65)
            window.Insert(static_cast<uint8_t>(s), {static_cast<uint8_t>(s)}, deliver);
    // Sequence 69 was stored before the loop and comes out when the gap below it closes, which is
    // why the loop skips it. The comparison is made in 8 bits because 0 follows 255.
    ASSERT_GE(delivered.size(), 200u);
    for (size_t i = 1; i < delivered.size(); ++i)
        EXPECT_EQ(uint8_t(delivered[i]), uint8_t(delivered[i - 1] + 1)) << i;
}

namespace
{
// One connection packet: header for the ack mode, then the given messages.
Bytes Packet(uint32_t ackMode, std::initializer_list<Bytes> messages, uint16_t ackId = 0, uint64_t mask = 0)
{
    // Room for the longest header, that of ack mode 2: four 16-bit fields and a 64-bit mask. Mode
    // 1 has a 32-bit mask and takes 12 bytes.
    uint8_t header[16];
    ONET::PacketHeader h;
    h.connection = 1;
    h.packetId = 9;
    h.sessionId = 0x4242;
    h.ackId = ackId;
    h.ackMask = mask;
    Bytes out(header, header + ONET::WritePacketHeader(header, ackMode, h));
    for (const Bytes& m : messages)
        out.insert(out.end(), m.begin(), m.end());
    return out;
}

// The qos must match the one configured for the channel, since it picks the header layout while
// the packet itself carries just the channel number.
Bytes Message(uint8_t qos, uint8_t channel, Bytes payload, uint16_t reliableId = 0, uint8_t sequence = 0,
              uint8_t fragMessage = 0, uint8_t fragIndex = 0, uint8_t fragCount = 0, bool combined = false)
{
    ONET::MessageHeader h;
    h.channel = channel;
    h.reliableId = reliableId;
    h.sequence = sequence;
    h.fragmentedMessage = fragMessage;
    h.fragmentIndex = fragIndex;
    h.fragmentCount = fragCount;
    h.combined = combined;
    // The length counts the message header too: a one-byte reliable payload gives 5 + 1 = 6.
    h.length = static_cast<uint16_t>(ONET::convert_qos(qos).headerSize + payload.size());
    uint8_t header[8];
    Bytes out(header, header + ONET::WriteMessageHeader(header, qos, h));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Gives each delivered message as "channel:payload" in delivery order, so an empty payload on
// channel 0 reads "0:".
std::vector<std::string> Payloads(ONET::PacketReceiver& receiver)
{
    std::vector<std::string> out;
    for (const ONET::ReceivedMessage& m : receiver.Received())
        out.push_back(std::to_string(m.channel) + ":" + std::string(m.payload.begin(), m.payload.end()));
    return out;
}
} // namespace

TEST(ONETWire, ConnectionPacketsDeliverByChannelKind)
{
    // Channels: 0 unreliable, 1 reliable, 2 unreliable sequenced, 3 state update, 4 reliable sequenced,
    // 5 reliable fragmented.
    const ONET::ConnectionConfig config(ConfigWith({0, 3, 2, 6, 5, 4}));
    ASSERT_EQ(config.Profile().AckMode, 1u);
    ONET::PacketReceiver receiver(config, 1, 1500, 100);
    const Bytes empty = Packet(1, {});
    EXPECT_EQ(receiver.Receive(empty.data(), empty.size()), 0);

    // Dropped here are the second message with reliable id 1, and y, whose sequence 1 is older
    // than x's 2. State update t replaces s. Channel 4 holds 2 back until 1 has come. On channel 5
    // fragmented message 1 is still incomplete when g of message 2 arrives, so g is dropped, and h
    // then completes message 1.
    const Bytes first = Packet(1,
                               {Message(0, 0, {}), Message(3, 1, {'a'}, 1), Message(3, 1, {'a'}, 1),
                                Message(2, 2, {'x'}, 0, 2), Message(2, 2, {'y'}, 0, 1), Message(6, 3, {'s'}, 0, 1),
                                Message(6, 3, {'t'}, 0, 2), Message(5, 4, {'2'}, 2, 2), Message(5, 4, {'1'}, 3, 1),
                                Message(4, 5, {'f'}, 4, 0, 1, 0, 2), Message(4, 5, {'g'}, 5, 0, 2, 0, 1),
                                Message(4, 5, {'h'}, 6, 0, 1, 1, 2)},
                               77, 0x80000001u);
    ASSERT_EQ(receiver.Receive(first.data(), first.size()), 0);
    EXPECT_EQ(Payloads(receiver),
              (std::vector<std::string>{"0:", "1:a", "2:x", "3:t", "4:1", "4:2", "5:f", "5:h"}));
    EXPECT_EQ(receiver.LastAckId(), 77);
    EXPECT_EQ(receiver.LastAckMask(), 0x80000001u);
    EXPECT_TRUE(receiver.AckRequested());
    // Message 5 (fragmented message 2 out of turn) was dropped unrecorded, so its resend passes now.
    receiver.Received().clear();
    // Id 5 is older than 6, which has already arrived, but it is still missing inside the window,
    // so it counts as new.
    const Bytes resend = Packet(1, {Message(4, 5, {'g'}, 5, 0, 2, 0, 1)});
    ASSERT_EQ(receiver.Receive(resend.data(), resend.size()), 0);
    EXPECT_EQ(Payloads(receiver), (std::vector<std::string>{"5:g"}));
}

TEST(ONETWire, CombinedMessagesSplitAndFullBusesCountOverflow)
{
    const ONET::ConnectionConfig config(ConfigWith({kONETReliable}));
    // Each part of a combined message has its length in front: 2 for hi, 0 for an empty part and 1
    // for the exclamation mark.
    const Bytes combined = Packet(1, {Message(3, 0, {2, 'h', 'i', 0, 1, '!'}, 1, 0, 0, 0, 0, true),
                                      Message(3, 0, {'z', 'z'}, 2)});
    // The last argument is the bus capacity. Three parts fill it, and the second message is
    // counted with its header: 5 + 2 = 7 bytes.
    ONET::PacketReceiver receiver(config, 1, 1500, 3);
    ASSERT_EQ(receiver.Receive(combined.data(), combined.size()), 0);
    EXPECT_EQ(Payloads(receiver), (std::vector<std::string>{"0:hi", "0:", "0:!"}));
    EXPECT_EQ(receiver.OverflowBytes(), 7u) << "the bus was full for the second message";
    EXPECT_EQ(receiver.Reliable().Newest(), 1) << "an overflowed reliable message is not recorded";

    // Room for two of the three parts: none is delivered, and the whole message stays unrecorded.
    ONET::PacketReceiver tight(config, 1, 1500, 2);
    // The refused message counts 5 + 6 = 11 bytes. The receiver goes on to the next message, which
    // fits, and id 1 stays open for a resend although id 2 was delivered.
    ASSERT_EQ(tight.Receive(combined.data(), combined.size()), 0);
    EXPECT_EQ(Payloads(tight), (std::vector<std::string>{"0:zz"}));
    EXPECT_EQ(tight.OverflowBytes(), 11u);
    EXPECT_EQ(tight.Reliable().Test(1), ONET::ReliableWindow::kAccepted);

    // Lengths of two bytes when combined messages may be longer than 255.
    ONETConnectionConfig wide = ConfigWith({kONETReliable});
    wide.MaxCombinedReliableMessageSize = 300;
    const ONET::ConnectionConfig wideConfig(wide);
    ONET::PacketReceiver wideReceiver(wideConfig, 1, 1500, 8);
    const Bytes twoByte = Packet(1, {Message(3, 0, {0, 2, 'h', 'i', 0, 0}, 1, 0, 0, 0, 0, true)});
    ASSERT_EQ(wideReceiver.Receive(twoByte.data(), twoByte.size()), 0);
    EXPECT_EQ(Payloads(wideReceiver), (std::vector<std::string>{"0:hi", "0:"}));
}

TEST(ONETWire, MalformedPacketsCloseTheConnectionWithTheirWarning)
{
    const ONET::ConnectionConfig config(ConfigWith({kONETReliable, kONETUnreliable}));
    const ONET::ConnectionConfig modeTwo = [] {
        ONETConnectionConfig c = ConfigWith({kONETReliable});
        c.SetAcks(true);
        return ONET::ConnectionConfig(c);
    }();
    // A packet of 12 + 3 + 40 = 55 bytes, sound in itself but above the 30 its case allows.
    Bytes tooLong = Packet(1, {Message(0, 1, Bytes(40, 1))});
    Bytes leftover = Packet(1, {Message(0, 1, {'a'})});
    leftover.push_back(1);
    Bytes pastEnd = Packet(1, {Message(0, 1, {'a'})});
    // Offset 12 skips the packet header, and 2 more reach the low byte of the message length. The
    // true length is 4, so 9 runs past the end.
    pastEnd[12 + 2] = 9;
    Bytes shortHeader = Packet(1, {Message(3, 0, {'a'}, 1)});
    // A reliable header takes 5 bytes, so a length of 4 cannot even hold it.
    shortHeader[12 + 2] = 4;
    Bytes badCombined = Packet(1, {Message(3, 0, {5, 'a'}, 1, 0, 0, 0, 0, true)});
    // The part's length is right here; what gets the packet refused is the combined flag on an
    // unreliable channel.
    Bytes combinedOnUnreliable = Packet(1, {Message(0, 1, {1, 'a'}, 0, 0, 0, 0, 0, true)});
    struct Case
    {
        const char* name;
        const ONET::ConnectionConfig* config;
        uint16_t hostMax;
        Bytes packet;
        const char* warning;
    } cases[] = {
        {"larger than the host's packets", &config, 30, tooLong, "received not well-formed packet, connection {1}"},
        {"no room for acks", &config, 1500, Bytes(10, 0), "too short to hold regular acks, connection {1}"},
        {"no room for long acks", &modeTwo, 1500, Bytes(15, 0), "too short to hold regular acks"},
        {"unknown channel", &config, 1500, Packet(1, {Message(0, 2, {'a'})}), "non-existing channel"},
        {"length past the end", &config, 1500, pastEnd, "this packet is not well formed"},
        {"length inside its header", &config, 1500, shortHeader, "this packet is not well formed"},
        {"bytes after the last message", &config, 1500, leftover, "not well formed packet received"},
        {"combined length past the end", &config, 1500, badCombined, "this packet is not well formed"},
        {"combined on another channel", &config, 1500, combinedOnUnreliable, "this packet is not well formed"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ONET::PacketReceiver receiver(*c.config, 1, c.hostMax, 100);
        // These defects share the result 5, while a packet whose message is merely dropped, as in
        // the overflow test, still gives 0.
        EXPECT_EQ(receiver.Receive(c.packet.data(), c.packet.size()), 5) << c.name;
        EXPECT_EQ(LogCapture::Count(c.warning), 1u) << c.name;
    }
}

TEST(ONETWire, FragmentsOutsideTheirCountAreDropped)
{
    const ONET::ConnectionConfig config(ConfigWith({kONETUnreliableFragmented}));
    ONET::PacketReceiver receiver(config, 1, 1500, 100);
    // The index must be below the count, and the count must lie between 1 and 128. Index 2 of 2, a
    // count of 0 and a count of 129 fail, while 127 of 128 passes. A bad fragment costs that
    // message, not the connection, and a good one is delivered without waiting for its siblings.
    const Bytes packet = Packet(0, {Message(1, 0, {'a'}, 0, 0, 1, 2, 2), Message(1, 0, {'b'}, 0, 0, 1, 0, 0),
                                    Message(1, 0, {'c'}, 0, 0, 1, 0, 129), Message(1, 0, {'d'}, 0, 0, 1, 127, 128)});
    ASSERT_EQ(receiver.Receive(packet.data(), packet.size()), 0);
    ASSERT_EQ(receiver.Received().size(), 1u);
    EXPECT_EQ(receiver.Received()[0].fragmentIndex, 127);
}

TEST(ONETWire, ClassificationAndSenderAcknowledgements)
{
    LogCapture log;
    uint16_t connection = 0;
    const uint8_t small[5] = {};
    // The first two bytes carry the connection number, high byte first, and 0 marks a system
    // datagram. With a highest number of 8, connection 3 is known and 9 is not.
    const uint8_t system[12] = {0, 0, 4};
    const uint8_t user[6] = {0, 3};
    const uint8_t stranger[6] = {0, 9};
    EXPECT_EQ(ONET::ClassifyDatagram(small, 5, 8, connection), ONET::DatagramKind::kDropped);
    EXPECT_EQ(ONET::ClassifyDatagram(system, 12, 8, connection), ONET::DatagramKind::kSystem);
    EXPECT_EQ(ONET::ClassifyDatagram(user, 6, 8, connection), ONET::DatagramKind::kConnection);
    EXPECT_EQ(connection, 3);
    EXPECT_EQ(ONET::ClassifyDatagram(stranger, 6, 8, connection), ONET::DatagramKind::kDropped);
    EXPECT_EQ(LogCapture::Count("Received packet has size less than Packet header"), 1u);
    EXPECT_EQ(LogCapture::Count("wrong connectionId in received user packet"), 1u);

    ONET::AckWindow ring(32);
    for (uint16_t id = 1; id <= 5; ++id)
        ASSERT_TRUE(ring.Push(id));
    std::vector<uint16_t> acked;
    // The peer has 4 (bit 0) and 2 (bit 2): nothing retires, 1 is still missing.
    EXPECT_TRUE(ring.Apply(4, 0x5, 1, acked));
    // Bit n of the mask stands for the acknowledged id minus n, and the ids are reported newest
    // first.
    EXPECT_EQ(acked, (std::vector<uint16_t>{4, 2}));
    EXPECT_EQ(ring.Size(), 5u);
    acked.clear();
    EXPECT_TRUE(ring.Apply(5, 0x1F, 1, acked));
    // The mask 0x1F covers 5 down to 1, but 4 and 2 were reported by the previous call and are not
    // repeated. With 1 acknowledged at last, the ring can retire all five.
    EXPECT_EQ(acked, (std::vector<uint16_t>{5, 3, 1}));
    EXPECT_EQ(ring.Size(), 0u);
    // 5 - 600 wraps to 64941, far behind the ids that were sent, so the call fails instead of
    // taking it as an acknowledgement.
    EXPECT_FALSE(ring.Apply(static_cast<uint16_t>(5 - 600), 1, 1, acked));
    EXPECT_EQ(LogCapture::Count("out of window acknowledged id; connection {1}"), 1u);
}
