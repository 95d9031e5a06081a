#pragma once
// The round trip to a host as scripts measure it: the system's ping command runs in a child
// process on the ping thread, and its summary line gives the time. Pings run one at a time; the
// ones asked for meanwhile wait in a queue.
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"

// Starts with one reference, the creator's. Every field is read and written under the mutex: the
// ping thread writes while scripts read on the main thread.
class Ping : public RefCounted
{
public:
    explicit Ping(const std::string& ip);

    // Whole milliseconds; -1 until known, and after a failed run.
    int GetTime() const;
    void SetTime(int milliseconds);
    bool GetIsDone() const;
    void SetIsDone(bool done);
    std::string GetIP() const;

private:
    int m_Time;
    bool m_IsDone;
    mutable Mutex m_Mutex;
    std::string m_IP;
};

// The body of a run: measures, then sets the time and the done flag. The caller hands over one
// reference, released at the end.
void PingImpl(Ping* ping);

// Whether the text may follow the command's options as its host: an IPv4 or IPv6 literal or a
// host name. Anything else (an option, an empty or overlong text) is refused unrun.
bool IsPingableHostText(const std::string& text);

// The ping command; "/bin/ping" by default.
void SetPingExecutablePath(const std::string& path);
std::string GetPingExecutablePath();

// Retains the ping and runs it on the ping thread, at once when the thread is idle, otherwise
// after the pings queued before it.
void StartPingOnPingThread(Ping* ping);
// Waits until the ping thread has run every queued ping.
void WaitForPingThread();
// Drops the queued pings unrun and waits for the running one; the player's shut-down calls it.
void CleanupPingThread();
