// The machine-address functions: private ranges, public-address checks over given lists, look-ups
// and the Internet checksum.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "Runtime/Networking/NetworkUtility.h"
#include "Support/LogCapture.h"

namespace
{
// The result is in network byte order, as inet_pton stores it. Text that is no dotted IPv4 address
// fails the calling test and is named in the message.
uint32_t Address(const char* dotted)
{
    in_addr a;
    EXPECT_EQ(1, inet_pton(AF_INET, dotted, &a)) << dotted;
    return a.s_addr;
}

void Fill(InterfaceAddressList list, std::initializer_list<const char*> addresses)
{
    std::memset(list, 0, sizeof(InterfaceAddressList));
    int i = 0;
    for (const char* a : addresses)
        std::strncpy(list[i++], a, 15);
}
} // namespace

TEST(NetworkUtilityTest, PrivateRangesExcludeTheirFirstAndLastAddresses)
{
    struct Case { const char* address; bool isPublic; };
    const Case cases[] = {
        {"172.15.255.255", true}, {"172.32.0.1", true},  {"10.0.0.0", true},     {"10.255.255.255", true},
        {"127.0.0.2", true},      {"203.0.113.7", true}, {"192.168.0.0", true},  {"169.254.255.255", true},
        {"172.31.0.1", false},    {"127.0.0.1", false},  {"10.0.0.1", false},    {"10.255.255.254", false},
        {"192.168.1.20", false},  {"169.254.3.4", false}, {"172.16.0.1", false}, {"172.31.255.254", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.isPublic, CompareToPrivateRange(Address(c.address))) << c.address;
}

TEST(NetworkUtilityTest, AnyPublicAddressInTheListCounts)
{
    InterfaceAddressList list;
    Fill(list, {"10.0.0.5", "203.0.113.7"});
    EXPECT_TRUE(CheckForPublicAddress(list, 2));
    // The reversed order shows that the last entry alone does not decide; the order above shows
    // the same for the first.
    Fill(list, {"203.0.113.7", "10.0.0.5"});
    EXPECT_TRUE(CheckForPublicAddress(list, 2));
    Fill(list, {"10.0.0.5", "192.168.1.1"});
    EXPECT_FALSE(CheckForPublicAddress(list, 2));
    EXPECT_FALSE(CheckForPublicAddress(list, 0));
}

TEST(NetworkUtilityTest, InterfaceListsHoldNoLoopbackAndLocalIPFallsBack)
{
    InterfaceAddressList list;
    int count = GetIPs(list);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kMaxInterfaceAddresses);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_STRNE("127.0.0.1", list[i]);
        EXPECT_NE(0u, Address(list[i]));
    }
    // A probe address that is no address cannot be connected to: the first interface answers.
    std::string saved = GetLocalIPProbeAddress();
    SetLocalIPProbeAddress("not an address");
    EXPECT_EQ(count > 0 ? std::string(list[0]) : std::string("0.0.0.0"), GetLocalIP());
    // Loopback as the probe routes through loopback.
    SetLocalIPProbeAddress("127.0.0.1");
    EXPECT_EQ("127.0.0.1", GetHostName());
    // The probe address outlives this test, so it is put back. The checks since it was saved are
    // EXPECTs, which go on after a failure and so reach this line.
    SetLocalIPProbeAddress(saved);
    EXPECT_TRUE(NetworkInitialize());
}

TEST(NetworkUtilityTest, ResolveKeepsSetAddressesAndLogsFailures)
{
    SystemAddress set("10.1.2.3", 5);
    ResolveAddress(set, "localhost", "", "never logged");
    EXPECT_EQ("10.1.2.3:5", set.ToString());

    SystemAddress unset;
    // Only the address part is filled in by the look-up: the port set here must survive it.
    unset.port = 7;
    ResolveAddress(unset, "localhost", "", "not logged either");
    EXPECT_EQ("127.0.0.1:7", unset.ToString());

    LogCapture log;
    SystemAddress failed;
    ResolveAddress(failed, "", "", "Could not resolve the master server");
    EXPECT_EQ(0u, failed.binaryAddress);
    EXPECT_EQ(1u, LogCapture::Count("Could not resolve the master server"));
    EXPECT_STREQ("127.0.0.1", DNSLookup("127.0.0.1"));
    EXPECT_EQ(nullptr, DNSLookup(nullptr));
}

TEST(NetworkUtilityTest, InternetChecksum)
{
    const uint16_t words[] = {0x0001, 0xF203, 0xF4F5, 0xF6F7};
    // The words add up to 0x2DDF0; folding the carry gives 0xDDF0 + 2 = 0xDDF2, whose complement
    // is 0x220D.
    EXPECT_EQ(0x220D, makeChecksum(words, 8));
    // A zero checksum word makes the sum check to zero.
    const uint16_t withSum[] = {0x0001, 0xF203, 0xF4F5, 0xF6F7, 0x220D};
    EXPECT_EQ(0, makeChecksum(withSum, 10));
    // An odd last byte is added as it is.
    uint16_t odd[2] = {0x0102, 0};
    reinterpret_cast<unsigned char*>(odd)[2] = 0x03;
    EXPECT_EQ(uint16_t(~uint32_t(0x0102 + 0x03)), makeChecksum(odd, 3));
    // With no bytes the sum is 0 and its complement 0xFFFF.
    EXPECT_EQ(0xFFFF, makeChecksum(words, 0));
}
