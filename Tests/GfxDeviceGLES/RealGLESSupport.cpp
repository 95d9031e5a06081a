#include "GfxDeviceGLES/RealGLESSupport.h"

#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/GLStackLeakSuppressions.h"

namespace realgles
{
XvfbServer::XvfbServer()
{
    if (const char* d = getenv("DISPLAY"))
    {
        m_HadDisplay = true;
        m_SavedDisplay = d;
    }
    // Xvfb picks a free display number itself and writes it to the pipe once it accepts clients.
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return;
    }
    std::string number;
    struct pollfd p = {fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof(c));
        if (n <= 0)
            break;
        number.append(c, (size_t)n);
    }
    close(fds[0]);
    const size_t newline = number.find('\n');
    if (newline == std::string::npos || newline == 0)
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return;
    }
    m_Pid = pid;
    m_Display = ":" + number.substr(0, newline);
    setenv("DISPLAY", m_Display.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
    if (m_HadDisplay)
        setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

namespace
{
// The child is this same executable started afresh: a forked copy of a process that has already run
// Mesa inherits its driver state and locks without the threads that own them, and can wait forever.
// The function is found again at the same distance from RunInChild.
const char* const kChildFunctionVariable = "OSTRA_TEST_CHILD_FUNCTION";
const char* const kChildPipeVariable = "OSTRA_TEST_CHILD_PIPE";
// Far beyond any probe's run, so that a child that hangs fails its case instead of the whole shard.
const int kChildGuardSeconds = 240;

// In the started child, before any case runs: runs the function, sends its console lines, and ends.
class ChildFunctionRunner : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* offset = getenv(kChildFunctionVariable);
        const char* pipe = getenv(kChildPipeVariable);
        if (!offset || !pipe)
            return;
        const int fd = atoi(pipe);
        const intptr_t distance = (intptr_t)strtoll(offset, nullptr, 16);
        int (*function)() = reinterpret_cast<int (*)()>(reinterpret_cast<intptr_t>(&RunInChild) + distance);
        int result;
        std::string text;
        {
            gfxtest::ConsoleCapture console;
            result = function();
            for (const std::string& line : gfxtest::ConsoleCapture::Lines())
                text += line + '\x1e';
        }
        size_t written = 0;
        while (written < text.size())
        {
            const ssize_t n = write(fd, text.data() + written, text.size() - written);
            if (n <= 0)
                break;
            written += (size_t)n;
        }
        close(fd);
        _exit(result & 0xFF);
    }
};
::testing::Environment* const s_ChildFunctionRunner = ::testing::AddGlobalTestEnvironment(new ChildFunctionRunner());
}

ChildResult RunInChild(const std::vector<std::pair<const char*, const char*>>& environment, int (*function)())
{
    ChildResult out;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return out;
    const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + (current ? std::string(current->test_suite_name()) + "." + current->name() : "*");
    char distance[32];
    snprintf(distance, sizeof(distance), "%llx",
             (long long)(reinterpret_cast<intptr_t>(function) - reinterpret_cast<intptr_t>(&RunInChild)));
    // Everything the child needs is made here: between fork and exec only plain system calls run.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = name == kChildFunctionVariable || name == kChildPipeVariable;
        for (const auto& change : environment)
            replaced = replaced || name == change.first;
        if (!replaced)
            variables.push_back(entry);
    }
    for (const auto& change : environment)
        if (change.second)
            variables.push_back(std::string(change.first) + "=" + change.second);
    variables.push_back(std::string(kChildFunctionVariable) + "=" + distance);
    variables.push_back(std::string(kChildPipeVariable) + "=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::string program = "child";
    char* argv[] = {&program[0], const_cast<char*>(filter.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        fcntl(fds[1], F_SETFD, 0);
        // The child's own test banner would read as the parent's; its console lines come back.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execve("/proc/self/exe", argv, envp.data());
        _exit(126);
    }
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return out;
    }
    // Read until the child has ended: a process it started may hold the pipe open after it.
    std::string text;
    char buffer[4096];
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildGuardSeconds);
    while (!ended && std::chrono::steady_clock::now() < deadline)
    {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0)
        {
            const ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n > 0)
            {
                text.append(buffer, (size_t)n);
                continue;
            }
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        out.lines.push_back("the child did not end within " + std::to_string(kChildGuardSeconds) + " s");
        close(fds[0]);
        return out;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, (size_t)n);
    close(fds[0]);
    out.result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t start = 0;
    for (size_t end; (end = text.find('\x1e', start)) != std::string::npos; start = end + 1)
        out.lines.push_back(text.substr(start, end - start));
    return out;
}

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return CountLinesContaining(lines, text) > 0;
}

int CountLinesContaining(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            ++count;
    return count;
}

GfxDeviceLevelGL PixelTestLevel()
{
    const char* level = getenv("OSTRA_GLES_TEST_LEVEL");
    return level && std::string(level) == "es3" ? kGfxLevelES3 : kGfxLevelES2;
}
}

#if defined(OSTRA_SANITIZER_BUILD)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return OSTRA_GL_STACK_LEAK_SUPPRESSIONS
           // The CLI runtime of the script-binding tests keeps its blocks until the process ends.
           "leak:libmonoboehm-2.0.so\n";
}

namespace
{
struct KeepGLDriverLoadedForLeakReports
{
    KeepGLDriverLoadedForLeakReports() { glstackleaks::KeepGLDriverLoaded(); }
} s_KeepGLDriverLoaded;
}
#endif
