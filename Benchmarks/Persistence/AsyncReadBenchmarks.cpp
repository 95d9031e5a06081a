/*
 * Times reading 50 files of 1 MiB in 64 KiB pieces in two ways, through the async read manager and
 * with pread on the calling thread. Both benchmarks take their paths from one set of temporary
 * files, written at the first request and removed at exit. Both put a given piece at the same
 * place in a 50 MiB buffer, so they differ in how the reads are issued and not in what is read.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace
{
const int kFiles = 50;
const size_t kFileSize = 1 << 20;
const uint32_t kChunk = 64 * 1024;

const std::vector<std::string>& Files()
{
    static std::vector<std::string> paths;
    // A filled list means that an earlier call wrote the files, so the second benchmark reads the
    // same ones.
    if (!paths.empty())
        return paths;
    std::vector<char> bytes(kFileSize, 'x');
    for (int n = 0; n < kFiles; ++n)
    {
        std::string path = "/tmp/sfreader-async-bench-" + std::to_string(getpid()) + "-" + std::to_string(n);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        paths.push_back(path);
    }
    // Registered after the static vector was constructed, so at exit this runs before the vector
    // is destroyed.
    atexit([] {
        for (const std::string& p : paths)
            unlink(p.c_str());
    });
    return paths;
}

// Every 64 KiB piece of 50 files of 1 MiB, all queued at once, then waited for.
void BM_AsyncReadThroughput(benchmark::State& state)
{
    const std::vector<std::string>& paths = Files();
    FileSystem::Start();
    InitializeAsyncReadManager();
    const size_t pieces = kFileSize / kChunk;
    std::vector<char> buffer(kFileSize * kFiles);
    // Held by pointer so that a command keeps its address while the vector grows.
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    for (int n = 0; n < kFiles; ++n)
        for (size_t p = 0; p < pieces; ++p)
        {
            commands.emplace_back(new AsyncReadCommand());
            AsyncReadCommand& c = *commands.back();
            c.path = paths[(size_t)n];
            c.offset = (uint32_t)(p * kChunk);
            c.size = kChunk;
            // No two commands share bytes: piece 3 of file 2 starts at 2,097,152 + 196,608 =
            // 2,293,760.
            c.buffer = buffer.data() + (size_t)n * kFileSize + p * kChunk;
        }
    for (auto _ : state)
    {
        for (auto& c : commands)
            AsyncReadRequest(*c);
        // The next round queues the same commands and buffer ranges again, so all of them have to
        // be done first.
        for (auto& c : commands)
            AsyncReadWaitDone(*c);
    }
    CleanupAsyncReadManager();
    FileSystem::Shutdown();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(kFileSize * kFiles));
}
BENCHMARK(BM_AsyncReadThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pieces with open and pread(2) on the calling thread, one file after the other.
void BM_SequentialReadSameBytes(benchmark::State& state)
{
    const std::vector<std::string>& paths = Files();
    std::vector<char> buffer(kFileSize * kFiles);
    for (auto _ : state)
    {
        for (int n = 0; n < kFiles; ++n)
        {
            int fd = open(paths[(size_t)n].c_str(), O_RDONLY);
            for (size_t p = 0; p < kFileSize / kChunk; ++p)
                benchmark::DoNotOptimize(
                    pread(fd, buffer.data() + (size_t)n * kFileSize + p * kChunk, kChunk, (off_t)(p * kChunk)));
            close(fd);
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(kFileSize * kFiles));
}
BENCHMARK(BM_SequentialReadSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
