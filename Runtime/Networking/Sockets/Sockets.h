#pragma once
// The engine's thin layer over POSIX sockets: a descriptor owner with fixed message flags and one
// error format, datagram sockets and their address functions (what the ONET transport uses),
// multicast groups and listening TCP sockets.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct SocketParameters
{
    int flags = 0;
    sockaddr* address = nullptr;
    socklen_t addressLength = 0;
};

class Socket
{
public:
    explicit Socket(int descriptor);
    Socket(int family, int type, int protocol);
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static bool SetBlocking(int descriptor, bool blocking);
    bool SetBlocking(bool blocking);
    bool SetSocketOption(int level, int option, const void* value, size_t length);
    bool SetSocketOption(int level, int option, bool value);
    bool SetIgnoreSIGPIPE(bool ignore);
    bool SetReuseAddress(bool reuse);

    int Send(const void* data, size_t length, const SocketParameters* parameters = nullptr);
    int Recv(void* buffer, size_t size, SocketParameters* parameters = nullptr);

    static int GetError();
    static void SetError(int value);
    static bool WouldBlockError();
    static bool InterruptedError();
    bool WaitForAvailableSendBuffer(int milliseconds);
    bool WaitForAvailableRecvData(int milliseconds);
    // True when the result is an error worth reporting; logs "Socket: %s, error: %s(%d)" when a
    // message is given.
    static bool CheckError(long result, const char* message = nullptr, int ignoredErrno = 0, int identifier = 0);
    static void Close(int descriptor);

    // A non-blocking TCP connect; the descriptor, or -1. A timeout of -1 takes a pending connect.
    static int Connect(const sockaddr_in* address, socklen_t length, int timeoutMs, bool quiet, bool logErrors);
    static int Connect(const char* ipText, unsigned short port, int timeoutMs, bool quiet, bool logErrors);
    static bool PollAsyncConnection(int descriptor, int timeoutMs);
    static int ComputeIdentifier(const sockaddr_in* address);
    static std::string GetSocketErrorMsg(int error);

    int GetDescriptor() const { return m_Descriptor; }

protected:
    int m_Descriptor;
    int m_Flags;
};

class UdpSocket : public Socket
{
public:
    UdpSocket();
    explicit UdpSocket(bool unused);
    explicit UdpSocket(int descriptor);
    ~UdpSocket() override;

    // Binds to the IPv4 text (any address when null); false, closed, on a bad text or bind.
    bool Open(const char* ipText, unsigned short port);
    bool SetBroadcast();
    int Send(const void* data, size_t length, const sockaddr* address, socklen_t addressLength);
    int Recv(void* buffer, size_t size, sockaddr* address, socklen_t* addressLength);
    bool WaitForAvailableRecvData(int milliseconds) { return Socket::WaitForAvailableRecvData(milliseconds); }
    void Close();
    bool IsOpen() const { return m_Open; }
    int GetFamily() const { return m_Family; }

private:
    bool m_Open;
    SocketParameters m_SendParameters;
    SocketParameters m_RecvParameters;
    int m_Family;
};

int CreateUdpSocket(const char* host, unsigned short port, int* family);
int PrepareUDPAddress(const char* host, unsigned short port, sockaddr* address, size_t capacity, int family);
std::string ConvertAddressToString(const sockaddr* address, socklen_t length);
void ExtractAddress(const sockaddr* address, socklen_t length, char* hostBuffer, size_t hostSize, int* port);
// The IPv4 broadcast addresses of the machine's interfaces that are up, as dotted texts in slots of
// kBroadcastAddressSize bytes (capacity is the list's size in bytes); the number written, or -1 when
// the interfaces cannot be listed.
const int kBroadcastAddressSize = 16;
int GetHostBroadcastAddresses(char* list, int capacity);
// The bound port in host order, or 65535.
unsigned short GetSocketPort(int descriptor);

class MulticastSocket : public Socket
{
public:
    MulticastSocket();
    bool Initialize(const char* groupText, unsigned short port, bool blocking);
    bool Join();
    bool Disband();
    bool SetTTL(unsigned char ttl);
    bool SetLoop(bool loop);
    bool SetBroadcast(bool broadcast);
    int Send(const void* data, size_t length);
    int Recv(void* buffer, size_t size, SocketParameters* parameters = nullptr) { return Socket::Recv(buffer, size, parameters); }

private:
    bool m_Bound;
    sockaddr_in m_Group;
};

class ServerSocket : public Socket
{
public:
    ServerSocket(int family = AF_INET, int type = SOCK_STREAM, int protocol = IPPROTO_TCP);
    bool StartListening(const sockaddr* address, socklen_t length, bool blocking);
    bool StartListening(unsigned short port, bool blocking);
    bool StartListening(const char* ipText, unsigned short port, bool blocking);
    int GetPort() const;
    int Accept(sockaddr* address, socklen_t* length);
    int Accept() { return Accept(nullptr, nullptr); }
    bool IsListening() const { return m_Listening; }

private:
    bool m_Listening;
};
