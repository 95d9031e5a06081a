/*
 * Exercises the asynchronous read queue end to end: reads of generated files are queued, served by
 * a background thread and checked byte by byte. The fixture starts the file system before the
 * manager and stops them in reverse order, while a log receiver gathers messages in one
 * process-wide list that tests inspect. Each command and its buffer belong to the test and must
 * outlive the request, because the result arrives through them. Tests then look at the status, the
 * log, the handle cache or the kernel's thread list.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace
{
// Receive is registered as a plain function pointer and carries no state of its own, so the
// messages live in this function-local static, which SetUp empties for each test.
std::vector<std::string>& Logged()
{
    static std::vector<std::string> messages;
    return messages;
}
void Receive(const std::string& text, int, const char*, int, int, int, int, LogEntryCallback)
{
    Logged().push_back(text);
}

// Scans the names of this process's threads. The name needs at least 15 characters, since a
// shorter one would be compared against the newline that ends the comm line. "AsyncReadManager"
// has 16, so its last letter is not compared.
bool ThreadNamed(const char* name)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return false;
    bool found = false;
    while (dirent* e = readdir(dir))
    {
        if (e->d_name[0] == '.')
            continue;
        std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
        char comm[64] = {0};
        // A thread can exit between the directory listing and this open; such an entry is skipped.
        if (FILE* f = fopen(path.c_str(), "r"))
        {
            if (fgets(comm, sizeof(comm), f))
                found = found || strncmp(comm, name, 15) == 0; // the kernel keeps 15 characters
            fclose(f);
        }
    }
    closedir(dir);
    return found;
}

// A joined thread can still be listed for a moment while the kernel (or an emulator running the
// tests) finishes its exit: gone means no longer listed within a generous number of looks.
bool ThreadGone(const char* name)
{
    // 2000 looks with 1 ms sleeps allow at least about two seconds before giving up.
    for (int look = 0; look < 2000; ++look)
    {
        if (!ThreadNamed(name))
            return true;
        usleep(1000);
    }
    return false;
}

class AsyncReadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char dir[] = "/tmp/sfreader-async-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        m_Dir = dir;
        Logged().clear();
        RegisterLogToConsole(&Receive);
        InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        // The manager goes first, so its thread has finished with the files and the log receiver
        // before either is taken away.
        CleanupAsyncReadManager();
        UnregisterLogToConsole(&Receive);
        for (const std::string& f : m_Files)
            unlink(f.c_str());
        // rmdir removes only an empty directory, which is why MakeFile records each path for the
        // unlink loop.
        rmdir(m_Dir.c_str());
        FileSystem::Shutdown();
    }
    // A file of `size` bytes whose byte i is a function of the file number and i.
    std::string MakeFile(int n, size_t size)
    {
        std::string path = m_Dir + "/file" + std::to_string(n) + ".bin";
        std::vector<unsigned char> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = Expected(n, i);
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        fwrite(bytes.data(), 1, size, f);
        fclose(f);
        m_Files.push_back(path);
        return path;
    }
    // The i >> 8 term matters because i * 31 alone repeats every 256 bytes: for file 0, byte 0 is
    // 0 and byte 256 is 1, so a read from the wrong block shows up.
    static unsigned char Expected(int n, size_t i) { return (unsigned char)(i * 31 + n * 7 + (i >> 8)); }
    // Queues one read and blocks until it ends, which lets the command and buffer live on the
    // stack. The buffer is copied to out even when the read fails.
    int Read(const std::string& path, uint32_t offset, uint32_t size, std::vector<unsigned char>* out = nullptr)
    {
        std::vector<unsigned char> buffer(size);
        AsyncReadCommand command;
        command.path = path;
        command.buffer = buffer.data();
        command.offset = offset;
        command.size = size;
        AsyncReadRequest(command);
        AsyncReadWaitDone(command);
        if (out)
            *out = buffer;
        return command.status;
    }

    std::string m_Dir;
    std::vector<std::string> m_Files;
};

// A thousand reads across fifty files, queued together and then waited for or polled, all end
// with the right bytes; the thread is gone after clean-up.
TEST_F(AsyncReadManagerTest, ThousandReadsAcrossFiftyFiles)
{
    const int kFiles = 50;
    const size_t kFileSize = 64 * 1024;
    std::vector<std::string> paths;
    for (int n = 0; n < kFiles; ++n)
        paths.push_back(MakeFile(n, kFileSize));

    // Held by unique_ptr so that growing the vector never moves a command or buffer with a read in
    // flight.
    struct Pending
    {
        int file;
        std::vector<unsigned char> buffer;
        AsyncReadCommand command;
    };
    std::mt19937 random(4217);
    std::vector<std::unique_ptr<Pending>> pending;
    for (int i = 0; i < 1000; ++i)
    {
        std::unique_ptr<Pending> p(new Pending());
        p->file = (int)(random() % kFiles);
        uint32_t offset = (uint32_t)(random() % kFileSize);
        // Keeps the range inside the file: at offset 65535 the modulus is 1, giving size 1. The
        // size is at least 1 and is then capped at 9000.
        uint32_t size = 1 + (uint32_t)(random() % (kFileSize - offset));
        size = size > 9000 ? 9000 : size;
        p->buffer.assign(size, 0);
        p->command.path = paths[(size_t)p->file];
        p->command.buffer = p->buffer.data();
        p->command.offset = offset;
        p->command.size = size;
        AsyncReadRequest(p->command);
        pending.push_back(std::move(p));
    }
    for (size_t i = 0; i < pending.size(); ++i)
    {
        Pending& p = *pending[i];
        // Odd entries block in the wait call and even ones poll the status, covering both ways to
        // learn of completion.
        if (i % 2)
            AsyncReadWaitDone(p.command);
        else
            while (p.command.status == AsyncReadCommand::kAsyncReadInProgress)
                usleep(50);
        ASSERT_EQ(AsyncReadCommand::kAsyncReadDone, p.command.status) << i;
        for (size_t b = 0; b < p.buffer.size(); ++b)
            ASSERT_EQ(Expected(p.file, p.command.offset + b), p.buffer[b]) << i << " byte " << b;
    }
    EXPECT_TRUE(Logged().empty());
    EXPECT_TRUE(ThreadNamed("AsyncReadManager"));
    // TearDown calls this again, so clean-up must also work when no manager exists.
    CleanupAsyncReadManager();
    EXPECT_EQ(nullptr, GetAsyncReadManager());
    EXPECT_TRUE(ThreadGone("AsyncReadManager"));
}

// Five handles stay open, the least recently used one is replaced, and closing goes through the
// read thread.
TEST_F(AsyncReadManagerTest, OpenFileCacheKeepsFiveHandles)
{
    std::vector<std::string> paths;
    for (int n = 0; n < 6; ++n)
        paths.push_back(MakeFile(n, 100));
    const OpenFileCache& cache = GetAsyncReadManager()->GetOpenFiles();
    EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, Read(paths[0], 0, 10));
    EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, Read(paths[0], 50, 50));
    EXPECT_EQ(1u, cache.GetOpenCount());
    for (int n = 1; n < 6; ++n)
        EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, Read(paths[(size_t)n], 0, 100));
    // The count is a running total of opens, not of handles held: one for file 0, whose second
    // read reused the handle, plus five more. The sixth file pushed out file 0.
    EXPECT_EQ(6u, cache.GetOpenCount());
    EXPECT_FALSE(cache.IsOpen(paths[0]));
    EXPECT_TRUE(cache.IsOpen(paths[1]));
    EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, Read(paths[0], 0, 1));
    EXPECT_EQ(7u, cache.GetOpenCount());
    EXPECT_FALSE(cache.IsOpen(paths[1]));

    AsyncReadForceCloseFile(paths[0]);
    EXPECT_FALSE(cache.IsOpen(paths[0]));
    // Closing a path with no cached handle must leave the others open.
    AsyncReadForceCloseFile(m_Dir + "/never-opened");
    EXPECT_TRUE(cache.IsOpen(paths[5]));
    AsyncReadForceCloseAllFiles();
    for (const std::string& p : paths)
        EXPECT_FALSE(cache.IsOpen(p));
}

TEST_F(AsyncReadManagerTest, RequestOutcomes)
{
    std::string path = MakeFile(1, 100);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, Read(path, 90, 10, &bytes));
    EXPECT_EQ(Expected(1, 99), bytes[9]);
    // Bytes 95 to 104 run past the 100-byte file, and a partly satisfiable read counts as failed.
    // Unlike a failed open, it logs nothing.
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, Read(path, 95, 10));
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, Read(path, 200, 1));
    EXPECT_TRUE(Logged().empty());

    std::string missing = m_Dir + "/missing.bin";
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, Read(missing, 0, 1));
    ASSERT_EQ(1u, Logged().size());
    EXPECT_EQ("Could not open file " + missing + " for read\n", Logged()[0]);

    AsyncReadCommand command;
    EXPECT_EQ(AsyncReadCommand::kAsyncReadIdle, command.status);
    AsyncReadWaitDone(command); // not in progress: returns at once
    // An unrecognised request must still finish, as failed, or the wait below would never return.
    command.request = 7;
    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, command.status);
    AsyncReadWaitDone(command);
    command.request = AsyncReadCommand::kAsyncCloseFile;
    command.path = missing;
    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, command.status);
}

// Commands queued just before shut-down are still served.
TEST_F(AsyncReadManagerTest, ShutdownServesQueuedCommands)
{
    std::string path = MakeFile(3, 4096);
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    std::vector<unsigned char> buffer(4096 * 20);
    for (int i = 0; i < 20; ++i)
    {
        commands.emplace_back(new AsyncReadCommand());
        AsyncReadCommand& c = *commands.back();
        c.path = path;
        // Each command fills its own 4096-byte slice, so the last one ends at index 81919, checked
        // below.
        c.buffer = buffer.data() + 4096 * i;
        c.size = 4096;
        AsyncReadRequest(c);
    }
    // No command is waited for: clean-up itself must drain the queue before returning, so the
    // statuses can be read straight afterwards.
    CleanupAsyncReadManager();
    for (const auto& c : commands)
        EXPECT_EQ(AsyncReadCommand::kAsyncReadDone, c->status);
    EXPECT_EQ(Expected(3, 4095), buffer[4096 * 20 - 1]);
}
} // namespace
