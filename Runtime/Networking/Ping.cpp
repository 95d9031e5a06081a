#include "Runtime/Networking/Ping.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
const int kPingPolls = 12;
const double kPingPollInterval = 0.5;
const size_t kPingReadSize = 256;
const size_t kLongestPingHost = 255;

Mutex gPingPathMutex;
std::string gPingExecutablePath = "/bin/ping";

void LogPingError(const std::string& text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
}

std::string PingSystemErrorText(const char* format, int error)
{
    char text[256];
    snprintf(text, sizeof(text), format, strerror(error), error);
    return text;
}

void ReadPipeOnce(int fd, std::string& output)
{
    char buffer[kPingReadSize];
    const ssize_t count = read(fd, buffer, sizeof(buffer));
    if (count > 0)
        output.append(buffer, (size_t)count);
}

// In the child only calls that are safe after fork in a threaded process: everything it needs was
// prepared before the fork.
[[noreturn]] void RunPingChild(int readEnd, int writeEnd, const char* path, char* const* argv, const char* failurePrefix)
{
    dup2(writeEnd, STDOUT_FILENO);
    dup2(writeEnd, STDERR_FILENO);
    close(readEnd);
    close(writeEnd);
    execv(path, argv);
    const int error = errno;
    char number[16];
    int length = 0;
    for (int value = error; length == 0 || value > 0; value /= 10)
        number[length++] = (char)('0' + value % 10);
    ssize_t ignored = write(STDOUT_FILENO, failurePrefix, strlen(failurePrefix));
    for (int i = length - 1; i >= 0; --i)
        ignored = write(STDOUT_FILENO, &number[i], 1);
    ignored = write(STDOUT_FILENO, ")\n", 2);
    (void)ignored;
    _exit(1);
}

// The first number after the last " = " of the summary line: the minimum round trip in ms.
bool ParsePingTime(const std::string& output, int& milliseconds)
{
    const size_t at = output.rfind(" = ");
    if (at == std::string::npos)
        return false;
    float value = 0.0f;
    if (sscanf(output.c_str() + at, "%*s%f", &value) != 1)
        return false;
    // A value no int can hold is no round trip (and would make the conversion undefined).
    if (!std::isfinite(value) || value < 0.0f || value >= (float)INT_MAX)
        return false;
    milliseconds = (int)value;
    return true;
}

void RunPing(Ping& ping)
{
    ping.SetTime(-1);
    ping.SetIsDone(false);
    const std::string ip = ping.GetIP();
    if (!IsPingableHostText(ip))
    {
        LogPingError("Ping: '" + ip + "' is not an IP address or host name; nothing was run.");
        ping.SetIsDone(true);
        return;
    }
    const std::string path = GetPingExecutablePath();
    if (access(path.c_str(), X_OK) != 0)
    {
        const int error = errno;
        char text[512];
        snprintf(text, sizeof(text), "Error spawning child process '%s'! (%s, %i)", path.c_str(), strerror(error),
                 error);
        LogPingError(text);
        ping.SetIsDone(true);
        return;
    }

    int fds[2];
    // Close-on-exec keeps the pipe out of every other child the process starts meanwhile.
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        LogPingError(PingSystemErrorText("Error creating pipe! (%s, %i)", errno));
        ping.SetIsDone(true);
        return;
    }
    if (fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0 || fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0)
    {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        LogPingError(PingSystemErrorText("Unable to set non-blocking pipe! (%s, %i)", error));
        ping.SetIsDone(true);
        return;
    }

    // The host is one element of the argument vector, after the options; no shell reads it.
    std::string arguments[] = {path, "-qc", "1", ip};
    char* argv[] = {&arguments[0][0], &arguments[1][0], &arguments[2][0], &arguments[3][0], nullptr};
    const std::string failurePrefix = "Error spawning child process '" + path + "'! (exec failed, ";

    const pid_t child = fork();
    if (child < 0)
    {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        LogPingError(PingSystemErrorText("Error forking process! (%s, %i)", error));
        ping.SetIsDone(true);
        return;
    }
    if (child == 0)
        RunPingChild(fds[0], fds[1], path.c_str(), argv, failurePrefix.c_str());

    close(fds[1]);
    std::string output;
    int status = 0;
    pid_t waited = 0;
    int waitError = 0;
    for (int poll = 0; poll < kPingPolls; ++poll)
    {
        waited = waitpid(child, &status, WNOHANG);
        if (waited != 0)
        {
            if (waited < 0)
                waitError = errno;
            break;
        }
        ReadPipeOnce(fds[0], output);
        Thread::Sleep(kPingPollInterval);
    }
    ReadPipeOnce(fds[0], output);
    close(fds[0]);

    bool failed = false;
    if (waited == 0)
    {
        kill(child, SIGKILL);
        // Reaped, so no finished child stays behind as a zombie.
        waitpid(child, nullptr, 0);
        failed = true;
    }
    else if (waited < 0 || status != 0)
        failed = true;

    if (failed && waitError != ECHILD)
    {
        LogPingError(output);
        ping.SetIsDone(true);
        return;
    }
    int milliseconds = -1;
    if (ParsePingTime(output, milliseconds))
        ping.SetTime(milliseconds);
    else
        LogPingError("Error parsing ping output!\n" + output);
    ping.SetIsDone(true);
}

// The ping thread and the pings waiting for it.
struct PingThreadState
{
    Mutex mutex;
    Thread thread;
    // A vector holds no memory while empty, so nothing is left allocated between runs.
    std::vector<Ping*> queue;
    bool busy = false;
};

PingThreadState& PingThreadStateInstance()
{
    static PingThreadState state;
    return state;
}

void DropPings(std::vector<Ping*>& pings)
{
    for (Ping* ping : pings)
    {
        ping->SetIsDone(true);
        ping->Release();
    }
    std::vector<Ping*>().swap(pings);
}

void* PingThreadEntry(void* first)
{
    PingThreadState& state = PingThreadStateInstance();
    Ping* ping = static_cast<Ping*>(first);
    while (ping != nullptr)
    {
        PingImpl(ping);
        Mutex::AutoLock lock(state.mutex);
        if (state.queue.empty())
        {
            state.busy = false;
            ping = nullptr;
        }
        else
        {
            ping = state.queue.front();
            state.queue.erase(state.queue.begin());
            if (state.queue.empty())
                std::vector<Ping*>().swap(state.queue);
        }
    }
    return nullptr;
}

void CleanupPingThreadCallback(void*)
{
    CleanupPingThread();
}
RegisterRuntimeInitializeAndCleanup s_PingThreadCleanup(nullptr, &CleanupPingThreadCallback, 0);
} // namespace

Ping::Ping(const std::string& ip) : m_Time(-1), m_IsDone(false), m_IP(ip)
{
}

int Ping::GetTime() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

void Ping::SetTime(int milliseconds)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Time = milliseconds;
}

bool Ping::GetIsDone() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IsDone;
}

void Ping::SetIsDone(bool done)
{
    Mutex::AutoLock lock(m_Mutex);
    m_IsDone = done;
}

std::string Ping::GetIP() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IP;
}

bool IsPingableHostText(const std::string& text)
{
    if (text.empty() || text.size() > kLongestPingHost)
        return false;
    // A leading '-' would make the text an option of the command.
    const char first = text[0];
    if (!(isalnum((unsigned char)first) || first == ':'))
        return false;
    for (char c : text)
    {
        const bool allowed = isalnum((unsigned char)c) || c == '.' || c == '-' || c == ':' || c == '_' || c == '%';
        if (!allowed)
            return false;
    }
    return true;
}

void PingImpl(Ping* ping)
{
    RunPing(*ping);
    ping->Release();
}

void SetPingExecutablePath(const std::string& path)
{
    Mutex::AutoLock lock(gPingPathMutex);
    gPingExecutablePath = path;
}

std::string GetPingExecutablePath()
{
    Mutex::AutoLock lock(gPingPathMutex);
    return gPingExecutablePath;
}

void StartPingOnPingThread(Ping* ping)
{
    PingThreadState& state = PingThreadStateInstance();
    ping->Retain();
    {
        Mutex::AutoLock lock(state.mutex);
        if (state.busy)
        {
            state.queue.push_back(ping);
            return;
        }
        state.busy = true;
    }
    // The previous run has given up the thread; it only has to return.
    state.thread.WaitForExit(false);
    state.thread.SetName("Ping");
    if (!state.thread.Run(&PingThreadEntry, ping))
    {
        // Without a thread nothing runs: this ping and any queued meanwhile end unmeasured.
        std::vector<Ping*> dropped(1, ping);
        {
            Mutex::AutoLock lock(state.mutex);
            dropped.insert(dropped.end(), state.queue.begin(), state.queue.end());
            std::vector<Ping*>().swap(state.queue);
            state.busy = false;
        }
        DropPings(dropped);
    }
}

void WaitForPingThread()
{
    PingThreadState& state = PingThreadStateInstance();
    for (;;)
    {
        {
            Mutex::AutoLock lock(state.mutex);
            if (!state.busy)
                break;
        }
        Thread::Sleep(0.01);
    }
    state.thread.WaitForExit(false);
}

void CleanupPingThread()
{
    PingThreadState& state = PingThreadStateInstance();
    std::vector<Ping*> dropped;
    {
        Mutex::AutoLock lock(state.mutex);
        dropped.swap(state.queue);
    }
    DropPings(dropped);
    WaitForPingThread();
}
