#pragma once
// A relay server for transport tests, on a loopback UDP socket of its own. A host registers its node for
// its network (a relay connect with connection number 0 is answered with that node twice); a connection's
// relay connect is given a node of its own and told the node of its network's host. A datagram behind a
// 4-byte prefix (sender's node, receiver's node, big-endian) goes, without the prefix, to the address the
// receiver's node registered from; one from an address other than the sender node's is refused.
// Pump() works what has arrived; Serve() pumps on a thread of the test's until told to stop.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace TestSupport
{
struct ONetTestRelay
{
    struct Socket
    {
        Socket()
        {
            fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
            socklen_t l = sizeof(a);
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
            port = ntohs(a.sin_port);
        }
        ~Socket() { close(fd); }
        Socket(const Socket&) = delete;
        Socket& operator=(const Socket&) = delete;
        int fd;
        unsigned short port;
    };

    static uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
    static bool Same(const sockaddr_in& x, const sockaddr_in& y)
    {
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }

    void Pump()
    {
        std::vector<uint8_t> bytes(4096);
        for (;;)
        {
            sockaddr_in from{};
            socklen_t l = sizeof(from);
            bytes.resize(4096);
            const ssize_t n = recvfrom(socket.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &l);
            if (n <= 0)
                return;
            bytes.resize(size_t(n));
            if (bytes.size() >= 3 && bytes[0] == 0 && bytes[1] == 0)
            {
                Service(bytes, from);
                continue;
            }
            if (bytes.size() < 4)
                continue;
            const uint16_t source = Get16(bytes, 0), target = Get16(bytes, 2);
            if (!nodes.count(source) || !Same(nodes[source], from) || !nodes.count(target))
            {
                ++refused;
                continue;
            }
            routed.push_back(bytes);
            SendTo(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), nodes[target]);
        }
    }

    // Pumps every few milliseconds until stop is set.
    void Serve(const std::atomic<bool>& stop)
    {
        while (!stop.load())
        {
            pollfd p = {socket.fd, POLLIN, 0};
            poll(&p, 1, 10);
            Pump();
        }
    }

    void Service(const std::vector<uint8_t>& bytes, const sockaddr_in& from)
    {
        if (bytes[2] == 5 && bytes.size() == 27)
        {
            uint64_t network = 0;
            for (int i = 7; i >= 0; --i)
                network = (network << 8) | bytes[7 + size_t(i)];
            const uint16_t node = Get16(bytes, 23), connection = Get16(bytes, 25);
            relayConnects.push_back(connection);
            if (connection == 0)
            {
                nodes[node] = from;
                networks[network] = node;
                Answer(from, 0, 0, node, node);
                return;
            }
            if (silent)
                return;
            const uint16_t own = nextNode++;
            nodes[own] = from;
            Answer(from, connectionError, connection, networks.count(network) ? networks[network] : 0, own);
        }
        else if (bytes[2] == 6 && bytes.size() == 5)
        {
            // The host leaves: its network goes with it.
            const uint16_t node = Get16(bytes, 3);
            for (auto it = networks.begin(); it != networks.end(); ++it)
                if (it->second == node)
                {
                    networks.erase(it);
                    break;
                }
            nodes.erase(node);
            ++leaves;
        }
        else if (bytes[2] == 7 && bytes.size() == 5)
            ++keepAlives;
    }

    void Answer(const sockaddr_in& to, uint8_t error, uint16_t connection, uint16_t first, uint16_t second)
    {
        SendTo({0, 0, 5, error, uint8_t(connection >> 8), uint8_t(connection), uint8_t(first >> 8), uint8_t(first),
                uint8_t(second >> 8), uint8_t(second)},
               to);
    }
    void SendTo(const std::vector<uint8_t>& bytes, const sockaddr_in& to)
    {
        sendto(socket.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    Socket socket;
    std::map<uint16_t, sockaddr_in> nodes;
    std::map<uint64_t, uint16_t> networks;
    std::vector<std::vector<uint8_t>> routed; // with their prefixes
    std::vector<uint16_t> relayConnects;      // the connection numbers asked for (0: a host)
    uint16_t nextNode = 0x100;
    uint8_t connectionError = 0; // the answer to every connection's relay connect
    bool silent = false;         // answers no connection
    int refused = 0;
    int leaves = 0;
    int keepAlives = 0;
};
} // namespace TestSupport
