/*
 * Converts addresses, identities and statistics to or from text, and supplies the process clock,
 * the sleep and the host name lookup. SetBinaryAddress tries numeric IPv4 first and hands other
 * text to DomainNameToIP, so building a SystemAddress from a host name can block on the resolver.
 */
#include "Platform/RakNet/RakNetTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

// The port argument wins over one in the text, and is set even when the text names nothing:
// callers must test binaryAddress, as such an address differs from UNASSIGNED_SYSTEM_ADDRESS when
// p is not 0.
SystemAddress::SystemAddress(const char* text, uint16_t p)
{
    SetBinaryAddress(text);
    port = p;
}

std::string SystemAddress::ToString(bool writePort) const
{
    char text[32];
    // Network order puts the first number at the lowest address, so reading bytes works on any
    // host.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&binaryAddress);
    if (writePort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

void SystemAddress::SetBinaryAddress(const char* text)
{
    // Cleared first, so each early return leaves the address unset.
    binaryAddress = 0;
    if (!text)
        return;
    std::string host(text);
    size_t colon = host.find(':');
    if (colon != std::string::npos)
    {
        char* end = nullptr;
        unsigned long p = std::strtoul(host.c_str() + colon + 1, &end, 10);
        // A port that is no port leaves the whole address unset.
        if (!end || *end != 0 || colon + 1 >= host.size() || p > 65535)
            return;
        port = uint16_t(p);
        host.resize(colon);
    }
    in_addr parsed;
    if (inet_pton(AF_INET, host.c_str(), &parsed) == 1)
    {
        binaryAddress = parsed.s_addr;
        return;
    }
    const char* resolved = SocketLayer::DomainNameToIP(host.c_str());
    if (resolved && inet_pton(AF_INET, resolved, &parsed) == 1)
        binaryAddress = parsed.s_addr;
}

std::string RakNetGUID::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    // The first character must be a digit because strtoull also takes spaces and signs: "-1" would
    // become the largest value.
    g = 0;
    if (!text || *text < '0' || *text > '9')
        return false;
    // strtoull reports overflow through errno but does not clear it, so an older error would fail
    // a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || !end || *end != 0)
        return false;
    g = value;
    return true;
}

SocketDescriptor::SocketDescriptor(uint16_t p, const char* host) : port(p)
{
    // A host of more than 31 characters is cut to fit.
    if (host)
        std::snprintf(hostAddress, sizeof(hostAddress), "%s", host);
}

void StatisticsToString(const RakNetStatistics* s, char* buffer, int verbosityLevel)
{
    if (!buffer)
        return;
    if (!s)
    {
        buffer[0] = 0;
        return;
    }
    int n = std::snprintf(buffer, 256,
                          "Messages sent: %" PRIu64 "\nMessages received: %" PRIu64 "\nBytes sent: %" PRIu64
                          "\nBytes received: %" PRIu64 "\n",
                          s->messagesSent, s->messagesReceived, s->bytesSent, s->bytesReceived);
    // snprintf returns the length it wanted, so n below 256 proves the first part whole; the
    // second part then starts on its end zero.
    if (verbosityLevel > 0 && n > 0 && n < 256)
        std::snprintf(buffer + n, size_t(512 - n), "Packets dropped: %" PRIu64 "\nRound trip: %u ms\nPacket loss: %u%%\n",
                      s->packetsDropped, s->roundTripMs, s->packetLossPercent);
}

namespace RakNet
{
namespace
{
// Each process keeps a clock of its own, as a remote peer's does: two processes started apart disagree,
// and the peer's clock offsets are what put a remote stamp on ours.
std::chrono::steady_clock::time_point ClockOrigin()
{
    // Set on the first call, so a static initializer elsewhere that reads the clock early still
    // gets a valid origin.
    static const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    return origin;
}
// Fixes the origin when the library loads, unless an earlier reader already did.
[[maybe_unused]] const std::chrono::steady_clock::time_point g_OriginAtLoad = ClockOrigin();
} // namespace

RakNetTime GetTime()
{
    using namespace std::chrono;
    // 1500 ms after the origin this reads 1001500.
    return kTimeAtLoad + RakNetTime(duration_cast<milliseconds>(steady_clock::now() - ClockOrigin()).count());
}
} // namespace RakNet

void RakSleep(unsigned int milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace SocketLayer
{
// Takes the first address found. SetBinaryAddress also comes here for host names, so copy the text
// before building another address on this thread.
const char* DomainNameToIP(const char* domainName)
{
    static thread_local char text[INET_ADDRSTRLEN];
    if (!domainName || !*domainName)
        return nullptr;
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(domainName, nullptr, &hints, &result) != 0 || !result)
        return nullptr;
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    // Written to text before the list is freed, since in points into that list.
    const char* ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    freeaddrinfo(result);
    return ok ? text : nullptr;
}
} // namespace SocketLayer
