// A 10 MB download over loopback through WWW, beside the curl command fetching the same file
// from the same server.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Networking/WWWCurl.h"

namespace
{
// Times fetching one file from a Python server run as a child process, through WWW and through a
// curl process. The first benchmark to ask for the server writes the file, forks the child and
// learns the port from the child's standard output. A port of 0 stands for any failed start, and
// both benchmarks check it before timing. Both use the same server, which is stopped when the
// static object is destroyed at exit.
const size_t kDownloadBytes = 10 * 1024 * 1024;

// The tests' loopback server, serving a 10 MB file from a temporary folder.
struct DownloadBenchServer
{
    pid_t pid = -1;
    int port = 0;
    std::string folder;

    DownloadBenchServer()
    {
        char pattern[] = "/tmp/ostra-download-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::vector<char> bytes(kDownloadBytes);
        // Only the low byte is kept: i = 9 gives 279, stored as 23. As 31 is odd, the pattern
        // takes 256 bytes to repeat.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31);
        FILE* file = fopen((folder + "/big.bin").c_str(), "wb");
        if (file == nullptr)
            return;
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);

        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            // The script's standard output becomes the pipe, so the port it prints reaches the
            // parent.
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::string script = std::string(OSTRA_NETWORKING_TEST_DIR) + "/loopback_http_server.py";
            execlp("python3", "python3", script.c_str(), "--root", folder.c_str(), (char*)nullptr);
            // Reached only if python3 could not be started; leaves without running the exit
            // handlers copied from the parent.
            _exit(127);
        }
        // The parent must drop its write end, or fscanf would never see end of file when the child
        // dies without printing a port.
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        if (out != nullptr)
        {
            if (fscanf(out, "%d", &port) != 1)
                port = 0;
            fclose(out);
        }
    }
    ~DownloadBenchServer()
    {
        // A failed fork leaves -1 here, and kill with -1 would signal every process this user may
        // signal.
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/files/big.bin"; }
};

DownloadBenchServer& BenchServer()
{
    static DownloadBenchServer server;
    return server;
}

void BM_Download_WWW10MB(benchmark::State& state)
{
    if (BenchServer().port == 0)
    {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    const std::string url = BenchServer().Url();
    for (auto _ : state)
    {
        WWW* request = WWW::Create(url.c_str(), nullptr, 0, WWWHeaders(), true, false, Hash128(), 0);
        if (request->GetSize() != kDownloadBytes || request->GetError() != nullptr)
            state.SkipWithError("download failed");
        request->Release();
    }
    state.SetBytesProcessed(int64_t(kDownloadBytes) * state.iterations());
}
// Wall time, because waiting and the server's work do not show in this thread's CPU time.
BENCHMARK(BM_Download_WWW10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the curl command, process start included.
void BM_Download_CurlCommand10MB(benchmark::State& state)
{
    if (BenchServer().port == 0)
    {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    const std::string command = "curl -s -o /dev/null " + BenchServer().Url();
    for (auto _ : state)
    {
        if (system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(kDownloadBytes) * state.iterations());
}
BENCHMARK(BM_Download_CurlCommand10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
