// The socket layer's datagrams beside raw sendto/recvfrom: one 512-byte datagram through UdpSocket on
// loopback and back out of the receiving socket.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Networking/Sockets/Sockets.h"

namespace
{
// Times a 512-byte datagram over loopback, once between two UdpSocket objects and once between two
// plain descriptors. This helper leaves the port at zero, so bind picks a free one and getsockname
// writes it back into the caller's address, where the sender finds its destination. Each timed
// pass sends one datagram and polls until a receive succeeds, so datagrams do not pile up between
// passes.
int BoundLoopback(sockaddr_in& address)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return s;
}

void BM_UdpSocketDatagrams(benchmark::State& state)
{
    UdpSocket sender, receiver;
    receiver.Open("127.0.0.1", 0);
    sender.Open("127.0.0.1", 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 was asked for above, so the real one is read from the open descriptor, after Open.
    to.sin_port = htons(GetSocketPort(receiver.GetDescriptor()));
    char datagram[512] = {1};
    char buffer[600];
    for (auto _ : state)
    {
        sender.Send(datagram, sizeof(datagram), reinterpret_cast<sockaddr*>(&to), sizeof(to));
        while (receiver.Recv(buffer, sizeof(buffer), nullptr, nullptr) < 0)
        {
        }
    }
}
BENCHMARK(BM_UdpSocketDatagrams);

void BM_RawSendtoRecvfrom(benchmark::State& state)
{
    sockaddr_in to{}, from{};
    int receiver = BoundLoopback(to);
    int sender = BoundLoopback(from);
    char datagram[512] = {1};
    char buffer[600];
    for (auto _ : state)
    {
        sendto(sender, datagram, sizeof(datagram), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        // MSG_DONTWAIT makes an empty queue return -1 at once, so this side polls instead of
        // sleeping in the kernel.
        while (recvfrom(receiver, buffer, sizeof(buffer), MSG_DONTWAIT | MSG_NOSIGNAL, nullptr, nullptr) < 0)
        {
        }
    }
    close(sender);
    close(receiver);
}
BENCHMARK(BM_RawSendtoRecvfrom);
} // namespace
