/*
 * Finds the machine's own IPv4 addresses, tells private from public ones, resolves host names and
 * computes a checksum. GetLocalIP lets the system's routing choose the interface and falls back on
 * the first entry of GetIPs, whose list also feeds the public-address check. The probe address is
 * shared state, read and written under a mutex through its two accessors.
 */
#include "Runtime/Networking/NetworkUtility.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
std::mutex gProbeMutex;
// A documentation address: only its route matters.
std::string gProbeAddress = "198.51.100.1";

std::string FirstAddressOrDefault()
{
    InterfaceAddressList list;
    return GetIPs(list) > 0 ? std::string(list[0]) : std::string("0.0.0.0");
}
} // namespace

bool NetworkInitialize()
{
    return true;
}

void NetworkCleanup() {}

int GetIPs(InterfaceAddressList list)
{
    // Unused entries stay empty strings, also when the interface query below fails.
    std::memset(list, 0, sizeof(InterfaceAddressList));
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* i = interfaces; i && count < kMaxInterfaceAddresses; i = i->ifa_next)
    {
        // An interface may come without an address, so the pointer is tested before its family is
        // read.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || i->ifa_addr->sa_family != AF_INET)
            continue;
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        char text[16];
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)))
        {
            printf_console("%s: inet_ntop failed!\n", i->ifa_name);
            continue;
        }
        if (in->sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            continue;
        std::memcpy(list[count++], text, sizeof(text));
    }
    freeifaddrs(interfaces);
    return count;
}

void SetLocalIPProbeAddress(const std::string& dottedAddress)
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    gProbeAddress = dottedAddress;
}

std::string GetLocalIPProbeAddress()
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    return gProbeAddress;
}

std::string GetLocalIP()
{
    int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s < 0)
    {
        perror("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    // Connecting a UDP socket only makes the system pick a route and a local address, which
    // getsockname reads back below. The port just has to be a valid one.
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    bool connected = false;
    // inet_pton returns 0 for malformed text without setting errno, so it is set here to give the
    // perror below a reason to print.
    if (inet_pton(AF_INET, GetLocalIPProbeAddress().c_str(), &probe.sin_addr) != 1)
        errno = EINVAL;
    else
        connected = connect(s, reinterpret_cast<const sockaddr*>(&probe), sizeof(probe)) == 0;
    if (!connected)
    {
        // Printed before close, which may change errno.
        perror("GetLocalIP: Error during connect");
        close(s);
        return FirstAddressOrDefault();
    }
    sockaddr_in own{};
    socklen_t length = sizeof(own);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&own), &length) != 0)
    {
        perror("GetLocalIP: Error using getsockname");
        close(s);
        return FirstAddressOrDefault();
    }
    close(s);
    return InAddrToIP(&own);
}

std::string GetHostName()
{
    // The answer is the dotted local address, not a name.
    return GetLocalIP();
}

std::string InAddrToIP(const sockaddr_in* address)
{
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    if (address)
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text));
    return text;
}

bool CompareToPrivateRange(uint32_t networkOrderAddress)
{
    const uint32_t h = ntohl(networkOrderAddress);
    struct Range { uint32_t first, last; };
    // The usable addresses of each private range: the first and last of a range are public.
    static const Range ranges[] = {
        {0x0A000001u, 0x0AFFFFFEu}, // 10.0.0.1 - 10.255.255.254
        {0xA9FE0001u, 0xA9FEFFFEu}, // 169.254.0.1 - 169.254.255.254
        {0xAC100001u, 0xAC1FFFFEu}, // 172.16.0.1 - 172.31.255.254
        {0xC0A80001u, 0xC0A8FFFEu}, // 192.168.0.1 - 192.168.255.254
    };
    if (h == INADDR_LOOPBACK)
        return false;
    for (const Range& r : ranges)
        if (h >= r.first && h <= r.last)
            return false;
    return true;
}

bool CheckForPublicAddress(const InterfaceAddressList list, int count)
{
    for (int i = 0; i < count && i < kMaxInterfaceAddresses; ++i)
    {
        in_addr a;
        char text[17] = {};
        // The 17th byte stays zero, so an entry that fills all 16 bytes is still terminated.
        std::memcpy(text, list[i], 16);
        if (inet_pton(AF_INET, text, &a) == 1 && CompareToPrivateRange(a.s_addr))
            return true;
    }
    return false;
}

bool CheckForPublicAddress()
{
    InterfaceAddressList list;
    int count = GetIPs(list);
    return CheckForPublicAddress(list, count);
}

const char* DNSLookup(const char* host)
{
    return SocketLayer::DomainNameToIP(host);
}

void ResolveAddress(SystemAddress& address, const char* host, const char*, const char* errorMessage)
{
    // A zero binary address counts as unset; any other value skips the look-up.
    if (address.binaryAddress != 0)
        return;
    const char* dotted = DNSLookup(host);
    if (!dotted)
    {
        DebugStringToFile(errorMessage ? errorMessage : "", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    address.SetBinaryAddress(dotted);
}

uint16_t makeChecksum(const uint16_t* words, int length)
{
    // No data gives the complement of a zero sum.
    if (!words || length <= 0)
        return 0xFFFF;
    uint32_t sum = 0;
    const int whole = length / 2;
    for (int i = 0; i < whole; ++i)
        sum += words[i];
    if (length & 1)
        sum += reinterpret_cast<const unsigned char*>(words)[length - 1];
    // Folds the carries back into 16 bits; the second step takes in the carry the first may leave.
    // The words 0xFFFF and 0x0001 add up to 0x10000, fold to 1 and give 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFFu);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}
