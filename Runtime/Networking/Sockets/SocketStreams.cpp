/*
 * Carries bytes between callers and a TCP socket, directly or through one ring per direction. With
 * rings, Send and Recv only copy to and from memory, while FlushSendbuffer and FillRecvbuffer make
 * the socket calls, run by Poll or by the threaded stream's two loops. A ring expects one writer
 * and one reader: each takes a pointer, uses the span, then commits the count. Shutdown clears the
 * shared m_Connected first and then wakes the threads waiting on a ring. After a socket error,
 * bytes already received can be read until the ring is empty.
 */
#include "Runtime/Networking/Sockets/SocketStreams.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
void SleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Doubles from 1, so 1000 gives 1024, 1024 stays as it is and 0 gives 1.
size_t PowerOfTwoAtLeast(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

SocketRingbuffer::SocketRingbuffer(size_t maximumSize, size_t firstBlockSize)
    : m_Maximum(maximumSize), m_Head(nullptr), m_Tail(nullptr), m_Capacity(0)
{
    m_Head = m_Tail = NewLink(firstBlockSize);
    m_Capacity = m_Head->size;
    m_ReaderSemaphore.Create();
    m_WriterSemaphore.Create();
}

SocketRingbuffer::~SocketRingbuffer()
{
    for (Link* l = m_Head; l;)
    {
        Link* next = l->next;
        std::free(l->memory);
        delete l;
        l = next;
    }
    m_ReaderSemaphore.Destroy();
    m_WriterSemaphore.Destroy();
}

SocketRingbuffer::Link* SocketRingbuffer::NewLink(size_t size)
{
    Link* l = new Link;
    l->size = PowerOfTwoAtLeast(size);
    l->memory = static_cast<char*>(std::malloc(l->size));
    if (!l->memory)
    {
        delete l;
        throw std::bad_alloc();
    }
    return l;
}

// The pointer is used after the lock is released. That works because ReadPtrUpdate frees a block
// only when another follows it, so the tail stays while the writer fills it.
char* SocketRingbuffer::WritePointer(size_t* available)
{
    Mutex::AutoLock lock(m_LinkMutex);
    size_t span = m_Tail->size - m_Tail->written.load();
    size_t free = GetFreeSize();
    *available = span < free ? span : free;
    return m_Tail->memory + m_Tail->written.load();
}

void SocketRingbuffer::WritePtrUpdate(size_t count)
{
    {
        Mutex::AutoLock lock(m_LinkMutex);
        m_Tail->written += count;
        m_Used += count;
        // A full tail gets its successor here, so the next WritePointer starts on an empty block.
        // Sized by the present capacity, the ring goes from 1024 to 2048 by adding 1024, then to
        // 4096 by adding 2048.
        if (m_Tail->written.load() == m_Tail->size && m_Used.load() < m_Maximum)
        {
            Link* grown = NewLink(m_Capacity);
            m_Tail->next = grown;
            m_Tail = grown;
            m_Capacity += grown->size;
        }
    }
    if (m_MayWait)
        m_ReaderSemaphore.Signal();
}

const char* SocketRingbuffer::ReadPointer(size_t* available)
{
    Mutex::AutoLock lock(m_LinkMutex);
    *available = m_Head->written.load() - m_Head->read.load();
    return m_Head->memory + m_Head->read.load();
}

void SocketRingbuffer::ReadPtrUpdate(size_t count)
{
    {
        Mutex::AutoLock lock(m_LinkMutex);
        m_Head->read += count;
        m_Used -= count;
        // The last block stays even when drained, since m_Tail still points to it. Capacity
        // shrinks with each freed block, which also makes the next new one smaller.
        if (m_Head->read.load() == m_Head->size && m_Head->next)
        {
            Link* gone = m_Head;
            m_Head = m_Head->next;
            m_Capacity -= gone->size;
            std::free(gone->memory);
            delete gone;
        }
    }
    if (m_MayWait)
        m_WriterSemaphore.Signal();
}

size_t SocketRingbuffer::BlockCount() const
{
    size_t n = 0;
    for (Link* l = m_Head; l; l = l->next)
        ++n;
    return n;
}

size_t SocketRingbuffer::BlockSize(size_t index) const
{
    Link* l = m_Head;
    while (l && index--)
        l = l->next;
    return l ? l->size : 0;
}

// A stale signal only costs another look at the ring: the semaphore is never recreated, as the other
// side may be signalling it at that moment.
void SocketRingbuffer::BlockUntilAvailable()
{
    while (m_MayWait && GetSize() == 0)
        m_ReaderSemaphore.WaitForSignal();
}

void SocketRingbuffer::BlockUntilFree()
{
    while (m_MayWait && GetFreeSize() == 0)
        m_WriterSemaphore.WaitForSignal();
}

void SocketRingbuffer::ReleaseBlockedThreads()
{
    m_ReaderSemaphore.Signal();
    m_WriterSemaphore.Signal();
}

void SocketRingbuffer::AllowWaiting(bool allow)
{
    // The flag must fall before the signals go out: a woken thread tests it again in its wait loop
    // and would sleep on if it were still true.
    m_MayWait = allow;
    if (!allow)
        ReleaseBlockedThreads();
}

SocketStream::SocketStream(int descriptor, bool blocking) : Socket(descriptor), m_Blocking(blocking), m_Connected(true)
{
    if (!Socket::SetBlocking(descriptor, blocking))
    {
        DebugStringToFile("Unable to set blocking mode for socket stream, shutting down socket!", 0, __FILE__, __LINE__,
                          kLogModeError);
        // Inside this constructor the call reaches SocketStream's own Shutdown even for a derived
        // stream, so rings that aren't built yet are not touched.
        Shutdown();
    }
}

SocketStream::~SocketStream() {}

int SocketStream::Send(const void* data, size_t length)
{
    if (length == 0)
        return 0;
    int result = Socket::Send(data, length);
    // This needs the errno test of Socket, because a buffered stream overrides WouldBlockError to
    // answer from its connection state. OnSocketError stays virtual so that such a stream can keep
    // received bytes.
    if (result < 0 && !Socket::WouldBlockError())
        OnSocketError();
    return result;
}

int SocketStream::Recv(void* buffer, size_t size)
{
    if (size == 0)
        return 0;
    int result = Socket::Recv(buffer, size);
    if (result == 0 || (result < 0 && !Socket::WouldBlockError()))
        OnSocketError();
    return result;
}

bool SocketStream::Shutdown()
{
    bool ok = true;
    // ENOTCONN means the connection is already gone and counts as success. The descriptor stays
    // open until the Socket destructor closes it.
    if (m_Connected && shutdown(m_Descriptor, SHUT_RDWR) != 0 && errno != ENOTCONN)
        ok = !CheckError(-1, "failed to shutdown stream");
    m_Connected = false;
    return ok;
}

// Loops because one Send may take only part of the data. The timeout starts anew for each wait and
// doesn't limit the whole call. After false, a first part may already be on its way; length 0
// gives true even on a closed stream.
bool SocketStream::SendAll(const void* data, size_t length, int timeoutMs)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0 && IsConnected())
    {
        if (IsArtificiallyConnected())
            return false;
        if (timeoutMs > 0 && !CanSendNonblocking(length) && !WaitForAvailableSendBuffer(timeoutMs))
            return false;
        int sent = Send(bytes, length);
        if (sent < 0 && WouldBlockError())
        {
            if (!Poll(1) || IsArtificiallyConnected())
                return false;
            continue;
        }
        if (sent < 0)
            return false;
        bytes += sent;
        length -= size_t(sent);
        if (sent == 0 && !Poll(1))
            return false;
    }
    return length == 0;
}

// When this returns false, bytes already copied to the buffer have left the stream and won't be
// delivered again.
bool SocketStream::RecvAll(void* buffer, size_t length, int timeoutMs)
{
    char* bytes = static_cast<char*>(buffer);
    while (length > 0 && IsConnected())
    {
        if (timeoutMs > 0 && !IsArtificiallyConnected() && !WaitForRecvData(timeoutMs))
            return false;
        int got = Recv(bytes, length);
        if (got < 0 && WouldBlockError())
        {
            if (!Poll(1))
                return false;
            continue;
        }
        if (got <= 0)
            return false;
        bytes += got;
        length -= size_t(got);
    }
    return length == 0;
}

BufferedSocketStream::BufferedSocketStream(int descriptor, size_t sendMax, size_t receiveMax, bool blocking)
    : SocketStream(descriptor, blocking), m_SendRing(sendMax), m_RecvRing(receiveMax)
{
}

// Takes what fits in one span. With a fresh 1024 block, a maximum of 8192 and nothing flushed,
// 3000 bytes go in as 1024, 1024 and 952 over three calls. A full ring gives 0, a lost connection
// -1.
int BufferedSocketStream::Send(const void* data, size_t length)
{
    if (!m_Connected)
        return -1;
    size_t span = 0;
    char* to = m_SendRing.WritePointer(&span);
    size_t count = length < span ? length : span;
    if (count > 0)
    {
        std::memcpy(to, data, count);
        m_SendRing.WritePtrUpdate(count);
    }
    return int(count);
}

// Here -1 means no data yet and 0 means the end. After a socket error the ring is emptied first,
// and the call that finds nothing left does the full Shutdown.
int BufferedSocketStream::Recv(void* buffer, size_t size)
{
    if (!m_Connected && !m_ArtificiallyConnected)
        return 0;
    size_t span = 0;
    const char* from = m_RecvRing.ReadPointer(&span);
    size_t count = size < span ? size : span;
    if (count > 0)
    {
        std::memcpy(buffer, from, count);
        m_RecvRing.ReadPtrUpdate(count);
        return int(count);
    }
    if (m_ArtificiallyConnected)
    {
        Shutdown();
        return 0;
    }
    return -1;
}

bool BufferedSocketStream::IsConnected() const
{
    if (m_ArtificiallyConnected && m_RecvRing.GetSize() > 0)
        return true;
    return m_Connected;
}

bool BufferedSocketStream::Shutdown()
{
    bool ok = SocketStream::Shutdown();
    m_ArtificiallyConnected = false;
    m_SendRing.AllowWaiting(false);
    m_RecvRing.AllowWaiting(false);
    return ok;
}

// The flag is set before m_Connected falls, so a Recv on another thread doesn't find both false
// while these bytes remain. The base Shutdown is used because this class's own would clear the
// flag.
void BufferedSocketStream::OnSocketError()
{
    // Data already received stays readable.
    if (m_RecvRing.GetSize() > 0)
        m_ArtificiallyConnected = true;
    SocketStream::Shutdown();
    m_SendRing.AllowWaiting(false);
    m_RecvRing.AllowWaiting(false);
}

bool BufferedSocketStream::WaitForRecvData(int milliseconds)
{
    auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (m_RecvRing.GetSize() > 0)
            return true;
        if (!Poll(1))
            return m_RecvRing.GetSize() > 0;
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (spent.count() >= milliseconds)
            return false;
        SleepMilliseconds(1);
    }
}

// The time is an upper limit, not a wait: the first pass that moves nothing in either direction
// ends the loop. A timeout of 0 gives exactly one pass.
bool BufferedSocketStream::Poll(int timeoutMs)
{
    Mutex::AutoLock lock(m_PollMutex);
    auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        bool progress = FlushSendbuffer();
        // The call stands left of the || so that receiving runs even after a successful flush.
        progress = FillRecvbuffer() || progress;
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (!progress || !m_Connected || spent.count() >= timeoutMs)
            break;
    }
    return m_Connected;
}

bool BufferedSocketStream::FlushSendbuffer()
{
    if (m_SendRing.GetSize() == 0)
    {
        if (!m_Blocking)
            return false;
        m_SendRing.BlockUntilAvailable();
    }
    size_t span = 0;
    const char* from = m_SendRing.ReadPointer(&span);
    if (span == 0)
        return false;
    // Without the class name this would call the override and copy the bytes back into the ring.
    // Whatever the socket didn't take stays for the next flush.
    int sent = SocketStream::Send(from, span);
    if (sent < 0)
        return false;
    m_SendRing.ReadPtrUpdate(size_t(sent));
    return true;
}

bool BufferedSocketStream::FillRecvbuffer()
{
    if (m_RecvRing.GetFreeSize() == 0)
    {
        if (!m_Blocking)
            return false;
        m_RecvRing.BlockUntilFree();
    }
    size_t span = 0;
    char* to = m_RecvRing.WritePointer(&span);
    if (span == 0)
        return false;
    int got = SocketStream::Recv(to, span);
    if (got <= 0)
        return false;
    m_RecvRing.WritePtrUpdate(size_t(got));
    return true;
}

ThreadedSocketStream::ThreadedSocketStream(int descriptor, size_t sendMax, size_t receiveMax)
    : BufferedSocketStream(descriptor, sendMax, receiveMax, false)
{
    m_Reader.SetName("OstraSocketReader");
    m_Writer.SetName("OstraSocketWriter");
    m_Reader.Run(&ReaderLoop, this);
    m_Writer.Run(&WriterLoop, this);
}

ThreadedSocketStream::~ThreadedSocketStream()
{
    // This ends both loop conditions and wakes the writer if it waits on its ring. The threads
    // must finish before the base destructor takes the rings away.
    Shutdown();
    m_Reader.WaitForExit();
    m_Writer.WaitForExit();
}

void* ThreadedSocketStream::ReaderLoop(void* self)
{
    ThreadedSocketStream* s = static_cast<ThreadedSocketStream*>(self);
    while (s->m_Connected)
    {
        if (s->WaitForAvailableRecvData(10))
            s->FillRecvbuffer();
    }
    return nullptr;
}

void* ThreadedSocketStream::WriterLoop(void* self)
{
    ThreadedSocketStream* s = static_cast<ThreadedSocketStream*>(self);
    while (s->m_Connected)
    {
        // This returns for new data but also when Shutdown forbids waiting, so connection and ring
        // are both tested again.
        s->m_SendRing.BlockUntilAvailable();
        if (s->m_Connected && s->m_SendRing.GetSize() > 0 && s->WaitForAvailableSendBuffer(10))
            s->FlushSendbuffer();
    }
    return nullptr;
}
