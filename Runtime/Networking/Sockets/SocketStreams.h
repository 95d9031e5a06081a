#pragma once
// TCP streams: a plain one, one with send and receive rings that grow by doubling up to a maximum,
// and one whose rings two threads of its own ("OstraSocketReader", "OstraSocketWriter") pump.
#include <atomic>
#include <cstddef>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PlatformSemaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Networking/Sockets/Sockets.h"

// A ring of blocks: writes fill the tail block, and a full tail links a new block as large as the
// whole ring (doubling it) while the maximum allows; reads empty the head block, freed once read.
// Named apart from the loader's GrowingRingbuffer: both live in one player, and one name for two
// classes would let the linker pick either one's members.
class SocketRingbuffer
{
public:
    explicit SocketRingbuffer(size_t maximumSize, size_t firstBlockSize = 1024);
    ~SocketRingbuffer();
    SocketRingbuffer(const SocketRingbuffer&) = delete;
    SocketRingbuffer& operator=(const SocketRingbuffer&) = delete;

    // The contiguous span writable in the tail block (at most the free space), and its commit.
    char* WritePointer(size_t* available);
    void WritePtrUpdate(size_t count);
    // The contiguous span readable in the head block, and its consumption.
    const char* ReadPointer(size_t* available);
    void ReadPtrUpdate(size_t count);

    size_t GetSize() const { return m_Used.load(); }
    size_t GetFreeSize() const { return m_Maximum - m_Used.load(); }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetMaximumSize() const { return m_Maximum; }
    // Block sizes from head to tail, for tests.
    size_t BlockCount() const;
    size_t BlockSize(size_t index) const;

    // Wait while empty (reader) or full (writer), unless the side may not wait.
    void BlockUntilAvailable();
    void BlockUntilFree();
    void ReleaseBlockedThreads();
    void AllowWaiting(bool allow);

private:
    struct Link
    {
        char* memory;
        size_t size;
        std::atomic<size_t> written{0};
        std::atomic<size_t> read{0};
        Link* next = nullptr;
    };
    Link* NewLink(size_t size);

    const size_t m_Maximum;
    Mutex m_LinkMutex; // guards the list's links between the two sides
    Link* m_Head;
    Link* m_Tail;
    size_t m_Capacity;
    std::atomic<size_t> m_Used{0};
    PlatformSemaphore m_ReaderSemaphore, m_WriterSemaphore;
    std::atomic<bool> m_MayWait{true};
};

class SocketStream : public Socket
{
public:
    SocketStream(int descriptor, bool blocking);
    ~SocketStream() override;

    virtual int Send(const void* data, size_t length);
    virtual int Recv(void* buffer, size_t size);
    virtual bool IsBlocking() const { return m_Blocking; }
    virtual bool IsConnected() const { return m_Connected.load(); }
    virtual bool IsArtificiallyConnected() const { return false; }
    virtual bool WouldBlockError() { return Socket::WouldBlockError(); }
    virtual bool InterruptedError() { return Socket::InterruptedError(); }
    virtual bool Shutdown();
    virtual bool CanSendNonblocking(size_t) { return true; }
    virtual bool Poll(int) { return IsConnected(); }
    virtual void OnSocketError() { Shutdown(); }
    // Whether data can be read within the time: on the socket, or in a buffered stream's ring.
    virtual bool WaitForRecvData(int milliseconds) { return WaitForAvailableRecvData(milliseconds); }

    bool SendAll(const void* data, size_t length, int timeoutMs);
    bool RecvAll(void* buffer, size_t length, int timeoutMs);

protected:
    bool m_Blocking;
    std::atomic<bool> m_Connected; // the stream's threads read it while the owner shuts down
};

class BufferedSocketStream : public SocketStream
{
public:
    BufferedSocketStream(int descriptor, size_t sendMax, size_t receiveMax, bool blocking = false);

    int Send(const void* data, size_t length) override;
    int Recv(void* buffer, size_t size) override;
    bool IsBlocking() const override { return false; }
    bool IsConnected() const override;
    bool IsArtificiallyConnected() const override { return m_ArtificiallyConnected; }
    bool WouldBlockError() override { return IsConnected(); }
    bool Shutdown() override;
    bool CanSendNonblocking(size_t n) override { return m_SendRing.GetFreeSize() >= n; }
    bool Poll(int timeoutMs) override;
    void OnSocketError() override;
    bool WaitForRecvData(int milliseconds) override;

    bool FlushSendbuffer();
    bool FillRecvbuffer();
    SocketRingbuffer& SendRing() { return m_SendRing; }
    SocketRingbuffer& RecvRing() { return m_RecvRing; }

protected:
    std::atomic<bool> m_ArtificiallyConnected{false};
    SocketRingbuffer m_SendRing;
    SocketRingbuffer m_RecvRing;
    Mutex m_PollMutex;
};

class ThreadedSocketStream : public BufferedSocketStream
{
public:
    ThreadedSocketStream(int descriptor, size_t sendMax, size_t receiveMax);
    ~ThreadedSocketStream() override;
    bool Poll(int) override { return IsConnected(); }

private:
    static void* ReaderLoop(void* self);
    static void* WriterLoop(void* self);
    Thread m_Reader;
    Thread m_Writer;
};
