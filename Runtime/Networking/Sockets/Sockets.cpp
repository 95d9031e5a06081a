/*
 * Wraps the system's socket calls for TCP connections, UDP, multicast and listening sockets, with
 * free functions for address text and ports. A Socket owns its descriptor and closes it on
 * destruction, whereas Connect, Accept and CreateUdpSocket return bare descriptors that the caller
 * has to wrap or close. Failures are told by return value plus errno, which CheckError resets
 * after a success, so the error tests must directly follow the call they ask about. Options that
 * affect binding, such as address reuse, are set in the constructors, before the later calls that
 * bind.
 */
#include "Runtime/Networking/Sockets/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
void LogSocketError(const std::string& text, int identifier = 0)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, 0, identifier);
}

// The microsecond part may be negative and still adds up: from 10.9 s to 12.1 s it is 2000 - 800 =
// 1200.
long MillisecondsSince(const timeval& start)
{
    timeval now;
    gettimeofday(&now, nullptr);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_usec - start.tv_usec) / 1000L;
}

// True only if the descriptor became ready in time; a timeout and an error both give false. Ready
// for reading also covers a peer that has closed, where the next read returns 0. Descriptors from
// FD_SETSIZE up are refused because FD_SET would write outside the set.
bool WaitFor(int descriptor, bool forWriting, int milliseconds)
{
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    timeval start;
    gettimeofday(&start, nullptr);
    long left = milliseconds;
    for (;;)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(descriptor, &set);
        timeval timeout{left / 1000, (left % 1000) * 1000};
        int ready = select(descriptor + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &timeout);
        if (ready < 0 && errno == EINTR)
        {
            // A signal must not restart the full wait: 500 ms interrupted after 200 goes on with
            // 300. The set and the timeout are rebuilt each round, as select may change both.
            left = milliseconds - MillisecondsSince(start);
            if (left < 0)
                left = 0;
            continue;
        }
        return ready == 1;
    }
}
} // namespace

Socket::Socket(int descriptor) : m_Descriptor(descriptor), m_Flags(MSG_NOSIGNAL) {}

// On failure the descriptor is -1 and the object still exists; the destructor skips negative
// values, so callers have to find out from later calls.
Socket::Socket(int family, int type, int protocol) : m_Descriptor(socket(family, type, protocol)), m_Flags(MSG_NOSIGNAL)
{
    CheckError(m_Descriptor, "unable to create socket");
}

Socket::~Socket()
{
    if (m_Descriptor >= 0)
        Close(m_Descriptor);
}

// F_SETFL replaces the status flags as a whole, so blocking mode is simply the empty set.
bool Socket::SetBlocking(int descriptor, bool blocking)
{
    return fcntl(descriptor, F_SETFL, blocking ? 0 : O_NONBLOCK) != -1;
}

bool Socket::SetBlocking(bool blocking)
{
    if (SetBlocking(m_Descriptor, blocking))
        return true;
    LogSocketError("failed to set blocking mode");
    return false;
}

bool Socket::SetSocketOption(int level, int option, const void* value, size_t length)
{
    return setsockopt(m_Descriptor, level, option, value, socklen_t(length)) == 0;
}

bool Socket::SetSocketOption(int level, int option, bool value)
{
    int v = value ? 1 : 0;
    return SetSocketOption(level, option, &v, sizeof(v));
}

// With this flag, sending to a peer that has closed fails with EPIPE instead of raising a signal
// that would end the process by default.
bool Socket::SetIgnoreSIGPIPE(bool)
{
    m_Flags = MSG_NOSIGNAL;
    return true;
}

// The port option is tried even if the first one failed, so each failure gets its own log entry.
// Both matter only when set before bind.
bool Socket::SetReuseAddress(bool reuse)
{
    bool address = SetSocketOption(SOL_SOCKET, SO_REUSEADDR, reuse);
    if (!address)
        CheckError(-1, "set reusable addr failed");
    bool port = SetSocketOption(SOL_SOCKET, SO_REUSEPORT, reuse);
    if (!port)
        CheckError(-1, "set reusable port failed");
    return address && port;
}

int Socket::Send(const void* data, size_t length, const SocketParameters* parameters)
{
    ssize_t result = parameters ? sendto(m_Descriptor, data, length, m_Flags | parameters->flags, parameters->address,
                                         parameters->addressLength)
                                : send(m_Descriptor, data, length, m_Flags);
    // Besides checking, this sets errno to 0 after a success, so WouldBlockError can't answer from
    // an older failure.
    CheckError(result);
    return int(result);
}

int Socket::Recv(void* buffer, size_t size, SocketParameters* parameters)
{
    ssize_t result = parameters ? recvfrom(m_Descriptor, buffer, size, m_Flags | parameters->flags, parameters->address,
                                           &parameters->addressLength)
                                : recvfrom(m_Descriptor, buffer, size, m_Flags, nullptr, nullptr);
    CheckError(result);
    return int(result);
}

int Socket::GetError() { return errno; }
void Socket::SetError(int value) { errno = value; }
// An interrupted call counts as "try again" here, just like a full or empty socket buffer or a
// connect under way.
bool Socket::WouldBlockError() { return errno == EINPROGRESS || errno == EAGAIN || errno == EINTR; }
bool Socket::InterruptedError() { return errno == EINTR; }
bool Socket::WaitForAvailableSendBuffer(int milliseconds) { return WaitFor(m_Descriptor, true, milliseconds); }
bool Socket::WaitForAvailableRecvData(int milliseconds) { return WaitFor(m_Descriptor, false, milliseconds); }

// Returns true for a failure, not for success. An error equal to ignoredErrno yields false
// although the result is negative, so callers must still look at the result itself. An
// ignoredErrno of 0 ignores nothing.
bool Socket::CheckError(long result, const char* message, int ignoredErrno, int identifier)
{
    if (result >= 0)
    {
        errno = 0;
        return false;
    }
    if (ignoredErrno != 0 && errno == ignoredErrno)
        return false;
    if (message)
    {
        // Saved first, because the formatting and logging below may change errno.
        const int error = errno;
        char text[512];
        std::snprintf(text, sizeof(text), "Socket: %s, error: %s(%d)", message, std::strerror(error), error);
        LogSocketError(text, identifier);
    }
    return true;
}

void Socket::Close(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

// Equal address and port give an equal number. That lets a successful Connect remove the console
// errors that earlier attempts on the same target logged. The bytes are hashed in network order,
// as they stand in the structure; null gives 0.
int Socket::ComputeIdentifier(const sockaddr_in* address)
{
    if (!address)
        return 0;
    unsigned char bytes[6];
    std::memcpy(bytes, &address->sin_addr.s_addr, 4);
    std::memcpy(bytes + 4, &address->sin_port, 2);
    return int(CRCDone(CRCFeed(CRCBegin(), bytes, sizeof(bytes))));
}

std::string Socket::GetSocketErrorMsg(int error)
{
    return std::strerror(error);
}

// Tells whether a connect begun in non-blocking mode has succeeded. On false, errno tells the
// cases apart: EINPROGRESS means still pending after the timeout, another code is the reason for
// the failure. A timeout of 1500 becomes 1 s and 500000 microseconds.
bool Socket::PollAsyncConnection(int descriptor, int timeoutMs)
{
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return false;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(descriptor, &writable);
    FD_SET(descriptor, &failed);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (timeoutMs == 0)
        timeout.tv_usec = 10;
    int ready = select(descriptor + 1, nullptr, &writable, &failed, &timeout);
    if (ready == 1)
    {
        // A ready descriptor only says that the attempt is over, as a refused connect also wakes
        // select. SO_ERROR holds the outcome, and reading it clears it, so it is passed on through
        // errno.
        int error = 0;
        socklen_t length = sizeof(error);
        getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
        errno = error;
        return error == 0;
    }
    if (ready == 0)
        errno = EINPROGRESS;
    return false;
}

// Connects in non-blocking mode so that the timeout can limit the wait; the returned descriptor
// stays non-blocking. With a timeoutMs of -1 it comes back while the connect may still be pending,
// and the caller has to follow up with PollAsyncConnection. Returns -1 on failure, with the
// descriptor already closed.
int Socket::Connect(const sockaddr_in* address, socklen_t length, int timeoutMs, bool quiet, bool logErrors)
{
    const int identifier = ComputeIdentifier(address);
    const bool messages = !quiet && logErrors;
    int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s < 0)
    {
        if (!quiet)
            CheckError(s, "failed to create socket", 0, identifier);
        return -1;
    }
    if (!SetBlocking(s, false) && !quiet)
        LogSocketError("unable to set blocking mode", identifier);
    bool ok = true;
    if (connect(s, reinterpret_cast<const sockaddr*>(address), length) != 0)
    {
        if (errno != EINPROGRESS)
        {
            if (messages)
                CheckError(-1, "connect failed", 0, identifier);
            ok = false;
        }
        else if (timeoutMs != -1)
            ok = PollAsyncConnection(s, timeoutMs);
    }
    if (!ok)
    {
        // Logged before the close, which could overwrite the errno of the failed connect.
        if (messages)
            CheckError(-1, "connect failed", 0, identifier);
        close(s);
        return -1;
    }
    RemoveErrorWithIdentifierFromConsole(identifier);
    return s;
}

int Socket::Connect(const char* ipText, unsigned short port, int timeoutMs, bool quiet, bool logErrors)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Null text gets the value that inet_addr also returns for text it can't parse, so both cases
    // go the same way from here.
    a.sin_addr.s_addr = ipText ? inet_addr(ipText) : INADDR_NONE;
    a.sin_port = htons(port);
    return Connect(&a, sizeof(a), timeoutMs, quiet, logErrors);
}

UdpSocket::UdpSocket() : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), m_Open(m_Descriptor >= 0), m_Family(AF_INET) {}

UdpSocket::UdpSocket(bool) : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), m_Open(false), m_Family(AF_INET) {}

UdpSocket::UdpSocket(int descriptor) : Socket(descriptor), m_Open(descriptor != -1), m_Family(0)
{
    if (m_Open && !Socket::SetBlocking(m_Descriptor, false))
    {
        Socket::Close(m_Descriptor);
        // Without the reset, the base destructor would close the same number again, and by then it
        // may belong to another file or socket.
        m_Descriptor = -1;
        printf_console("Error: cannot set socket in non block mode\n");
        m_Open = false;
    }
}

// The base closes the descriptor whether or not the socket was opened: one made but never bound is
// still ours.
UdpSocket::~UdpSocket() {}

// Null text binds to all local interfaces, and port 0 lets the system choose one, which
// GetSocketPort can read back. A bad address, a failed mode switch or a failed bind closes the
// descriptor, so this object can't be opened again afterwards.
bool UdpSocket::Open(const char* ipText, unsigned short port)
{
    if (m_Descriptor < 0)
    {
        LogSocketError("Socket doesn't exist");
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = INADDR_ANY;
    if (ipText)
    {
        in_addr_t parsed = inet_addr(ipText);
        // inet_addr refuses with INADDR_NONE; the text that means that address itself is taken.
        if (parsed == INADDR_NONE && std::strcmp(ipText, "255.255.255.255") != 0)
        {
            char text[300];
            std::snprintf(text, sizeof(text), "Wrong ip address {%s}", ipText);
            LogSocketError(text);
            Close();
            return false;
        }
        a.sin_addr.s_addr = parsed;
    }
    if (!Socket::SetBlocking(m_Descriptor, false))
    {
        LogSocketError("Cannot switch socket to unblock mode");
        Close();
        return false;
    }
    if (bind(m_Descriptor, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0)
    {
        Close();
        return false;
    }
    m_Open = true;
    return true;
}

bool UdpSocket::SetBroadcast()
{
    return SetSocketOption(SOL_SOCKET, SO_BROADCAST, true);
}

int UdpSocket::Send(const void* data, size_t length, const sockaddr* address, socklen_t addressLength)
{
    // The cast only satisfies the shared parameter type, as sendto doesn't write to the address.
    // Sending and receiving use separate parameter members and so don't overwrite each other's
    // address.
    m_SendParameters.address = const_cast<sockaddr*>(address);
    m_SendParameters.addressLength = addressLength;
    return Socket::Send(data, length, &m_SendParameters);
}

// On entry addressLength holds the room at address, on return the size of the sender's address. A
// null pointer is taken as a room of 0.
int UdpSocket::Recv(void* buffer, size_t size, sockaddr* address, socklen_t* addressLength)
{
    m_RecvParameters.address = address;
    m_RecvParameters.addressLength = addressLength ? *addressLength : 0;
    int result = Socket::Recv(buffer, size, &m_RecvParameters);
    if (addressLength)
        *addressLength = m_RecvParameters.addressLength;
    return result;
}

void UdpSocket::Close()
{
    if (m_Descriptor >= 0)
        Socket::Close(m_Descriptor);
    m_Descriptor = -1;
    m_Open = false;
}

// Creates and binds a UDP socket, preferring IPv6 in dual mode so that one socket also serves IPv4
// peers. A null host gives the wildcard address. Returns -1 on failure, and family is written only
// on success.
int CreateUdpSocket(const char* host, unsigned short port, int* family)
{
    char service[8];
    std::snprintf(service, sizeof(service), "%hu", port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* results = nullptr;
    int error = getaddrinfo(host, service, &hints, &results);
    if (error != 0)
    {
        printf_console("getaddrinfo: %s\n", gai_strerror(error));
        return -1;
    }
    int s = -1;
    const addrinfo* used = nullptr;
    auto make = [&](const addrinfo* r) {
        int d = socket(r->ai_family, r->ai_socktype | SOCK_CLOEXEC, r->ai_protocol);
        if (d < 0)
            return -1;
        if (r->ai_family == AF_INET6)
        {
            int off = 0;
            if (setsockopt(d, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0)
            {
                printf_console("Cannot switch socket in dual mode");
                close(d);
                return -1;
            }
        }
        return d;
    };
    for (const addrinfo* r = results; r && s < 0; r = r->ai_next)
        if (r->ai_family == AF_INET6 && (s = make(r)) >= 0)
            used = r;
    // Reached with s still negative only if no IPv6 socket could be made; now a result of whatever
    // family will do. The chosen entry is remembered because bind needs its address.
    for (const addrinfo* r = results; r && s < 0; r = r->ai_next)
        if ((s = make(r)) >= 0)
            used = r;
    if (s < 0)
    {
        printf_console("Error: cannot bind socket\n");
        freeaddrinfo(results);
        return -1;
    }
    if (bind(s, used->ai_addr, used->ai_addrlen) != 0)
    {
        printf_console("Socket: bind failed, error: Only one usage of each socket address (protocol/network address/port) "
                       "is normally permitted.\n");
        close(s);
        freeaddrinfo(results);
        return -1;
    }
    if (family)
        *family = used->ai_family;
    freeaddrinfo(results);
    return s;
}

// Turns numeric address text into a socket address; AI_NUMERICHOST rules out name lookups. The
// return value is the full address length, usually 16 for IPv4 and 28 for IPv6, even if the copy
// was cut to capacity, so a value above capacity means an incomplete address.
int PrepareUDPAddress(const char* host, unsigned short port, sockaddr* address, size_t capacity, int family)
{
    if (!host || !address)
        return -1;
    char service[8];
    std::snprintf(service, sizeof(service), "%hu", port);
    if (family != AF_INET && family != AF_INET6)
    {
        printf_console("invalid address {%s} or port {%d}\n", host, int(port));
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* result = nullptr;
    int error = getaddrinfo(host, service, &hints, &result);
    if (error != 0 && family == AF_INET6)
    {
        // Dotted IPv4 text isn't a valid IPv6 address, so it is tried again in its IPv4-mapped
        // form, which a dual-mode socket can send to.
        std::string mapped = std::string("::FFFF:") + host;
        error = getaddrinfo(mapped.c_str(), service, &hints, &result);
    }
    if (error != 0)
    {
        printf_console("getaddrinfo: %s\n", gai_strerror(error));
        return -1;
    }
    std::memset(address, 0, capacity);
    size_t length = result->ai_addrlen < capacity ? result->ai_addrlen : capacity;
    std::memcpy(address, result->ai_addr, length);
    int answer = int(result->ai_addrlen);
    freeaddrinfo(result);
    return answer;
}

std::string ConvertAddressToString(const sockaddr* address, socklen_t length)
{
    char host[NI_MAXHOST], service[NI_MAXSERV];
    int error = getnameinfo(address, length, host, sizeof(host), service, sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV);
    if (error != 0)
    {
        printf_console("getnameinfo: %s\n", gai_strerror(error));
        return "xxxx:xx";
    }
    // IPv6 hosts get no brackets, so the port is what follows the last colon.
    return std::string(host) + ":" + service;
}

// On failure port becomes -1 and hostBuffer must not be relied on. The port pointer may be null if
// only the host is wanted.
void ExtractAddress(const sockaddr* address, socklen_t length, char* hostBuffer, size_t hostSize, int* port)
{
    char service[NI_MAXSERV];
    int error = getnameinfo(address, length, hostBuffer, socklen_t(hostSize), service, sizeof(service),
                            NI_NUMERICHOST | NI_NUMERICSERV);
    if (error != 0)
    {
        printf_console("getnameinfo: %s\n", gai_strerror(error));
        if (port)
            *port = -1;
        return;
    }
    if (port)
        *port = std::atoi(service);
}

// Fills list with rows of kBroadcastAddressSize bytes, each a terminated text, and returns the
// number of rows. Room for two and a half rows holds two. A null list gives 0, and -1 means the
// interfaces couldn't be read.
int GetHostBroadcastAddresses(char* list, int capacity)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return -1;
    const int slots = list && capacity > 0 ? capacity / kBroadcastAddressSize : 0;
    int count = 0;
    for (const ifaddrs* i = interfaces; i && count < slots; i = i->ifa_next)
    {
        // Interfaces without an address have a null ifa_addr, so that test must come before its
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
            !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr || i->ifa_broadaddr->sa_family != AF_INET)
            continue;
        char text[kBroadcastAddressSize];
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr;
        if (!inet_ntop(AF_INET, &address, text, sizeof(text)))
            continue;
        // The same broadcast address on two interfaces is announced once.
        bool known = false;
        for (int k = 0; k < count && !known; ++k)
            known = std::strcmp(list + k * kBroadcastAddressSize, text) == 0;
        if (!known)
            std::memcpy(list + count++ * kBroadcastAddressSize, text, sizeof(text));
    }
    freeifaddrs(interfaces);
    return count;
}

// The family isn't known beforehand, so the buffer fits any address type. A failure is reported as
// 65535, which is also a valid port number.
unsigned short GetSocketPort(int descriptor)
{
    sockaddr_storage a{};
    socklen_t length = sizeof(a);
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 65535;
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
}

MulticastSocket::MulticastSocket() : Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), m_Bound(false), m_Group{}
{
    // Several sockets on one host can then bind the same group port, provided that each has set
    // these options.
    SetReuseAddress(true);
}

// Only stores the group; nothing is bound or joined yet. Join, Disband and Send all read m_Group,
// so this has to run before them.
bool MulticastSocket::Initialize(const char* groupText, unsigned short port, bool blocking)
{
    if (!Socket::SetBlocking(blocking))
        return false;
    m_Group = sockaddr_in{};
    m_Group.sin_family = AF_INET;
    m_Group.sin_port = htons(port);
    m_Group.sin_addr.s_addr = groupText ? inet_addr(groupText) : INADDR_NONE;
    return true;
}

// Binds once and then asks for membership. m_Bound stays true after Disband or a failed membership
// request, so a later Join skips the bind, which a socket accepts only once.
bool MulticastSocket::Join()
{
    if (!m_Bound)
    {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = m_Group.sin_port;
        any.sin_addr.s_addr = INADDR_ANY;
        if (CheckError(bind(m_Descriptor, reinterpret_cast<const sockaddr*>(&any), sizeof(any)), "bind failed"))
            return false;
        m_Bound = true;
    }
    ip_mreq request{};
    request.imr_multiaddr = m_Group.sin_addr;
    request.imr_interface.s_addr = INADDR_ANY;
    return !CheckError(setsockopt(m_Descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)),
                       "unable to join multicast group");
}

bool MulticastSocket::Disband()
{
    // Group and interface must be the same as in Join for the system to find the membership. The
    // socket stays bound.
    ip_mreq request{};
    request.imr_multiaddr = m_Group.sin_addr;
    request.imr_interface.s_addr = INADDR_ANY;
    return !CheckError(setsockopt(m_Descriptor, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request)),
                       "unable to disband multicast group");
}

bool MulticastSocket::SetTTL(unsigned char ttl)
{
    return !CheckError(setsockopt(m_Descriptor, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)), "failed to set TTL");
}

bool MulticastSocket::SetLoop(bool loop)
{
    unsigned char v = loop ? 1 : 0;
    return !CheckError(setsockopt(m_Descriptor, IPPROTO_IP, IP_MULTICAST_LOOP, &v, sizeof(v)), "failed to set loop mode");
}

bool MulticastSocket::SetBroadcast(bool broadcast)
{
    // Socket-level options take an int, unlike the single byte used for the multicast TTL and loop
    // options above.
    int v = broadcast ? 1 : 0;
    return !CheckError(setsockopt(m_Descriptor, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)), "failed to set broadcast mode");
}

// Goes to the stored group and needs no membership, so a pure sender can do without Join.
int MulticastSocket::Send(const void* data, size_t length)
{
    SocketParameters parameters;
    parameters.address = reinterpret_cast<sockaddr*>(&m_Group);
    parameters.addressLength = sizeof(m_Group);
    return Socket::Send(data, length, &parameters);
}

ServerSocket::ServerSocket(int family, int type, int protocol) : Socket(family, type, protocol), m_Listening(false)
{
    SetReuseAddress(true);
}

// m_Listening is set only after bind and listen have both succeeded, and a second call after that
// is refused. With blocking off, Accept returns -1 at once when no connection is waiting.
bool ServerSocket::StartListening(const sockaddr* address, socklen_t length, bool blocking)
{
    if (m_Listening)
    {
        LogSocketError("already listening");
        return false;
    }
    Socket::SetBlocking(blocking);
    if (CheckError(bind(m_Descriptor, address, length), "bind failed"))
        return false;
    if (CheckError(listen(m_Descriptor, 5), "listen failed"))
        return false;
    m_Listening = true;
    return true;
}

// Listens on all IPv4 interfaces. Port 0 lets the system pick a free one, which GetPort then
// reports.
bool ServerSocket::StartListening(unsigned short port, bool blocking)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = INADDR_ANY;
    return StartListening(reinterpret_cast<const sockaddr*>(&a), sizeof(a), blocking);
}

bool ServerSocket::StartListening(const char* ipText, unsigned short port, bool blocking)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = ipText ? inet_addr(ipText) : INADDR_NONE;
    return StartListening(reinterpret_cast<const sockaddr*>(&a), sizeof(a), blocking);
}

// Asks the system instead of remembering the requested port, so it is also right for one the
// system chose. -1 can't be mistaken for a port.
int ServerSocket::GetPort() const
{
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    if (getsockname(m_Descriptor, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return -1;
    return ntohs(a.sin_port);
}

int ServerSocket::Accept(sockaddr* address, socklen_t* length)
{
    int s = accept(m_Descriptor, address, length);
    // EAGAIN only means that no connection is waiting on a non-blocking socket, so it isn't
    // logged; the caller still gets -1.
    CheckError(s, "accept failed", EAGAIN);
    return s;
}
