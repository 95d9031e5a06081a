/*
 * Gives the cache tests a private disk area and the means to fill it. SetUp creates the folders
 * and installs the player services that point the cache code at them, and a test then writes
 * versions with MakeVersion before or after opening a cache. ForkedLockHolder talks to its child
 * over two pipes: one reports whether the lock was taken, the other keeps the child alive until
 * the holder is destroyed. TearDown undoes the setup, with the managers going first while the file
 * system still runs.
 */
#pragma once
// A download-cache test fixture: a started file system, a fresh persistent data folder per test
// (the cache root is its "OstraCache"), hand-made cache trees, and a child process that holds a
// "__lock" file the way another player process would.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "Tests/Support/TestUtilityPlayerServices.h"
#include "Tests/Support/TestTextFiles.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/Cache/GlobalCachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

using TestSupport::PathExists;
using TestSupport::ReadText;
using TestSupport::WriteText;

typedef TestSupport::PersistentPathPlayerServices CacheTestPlayerServices;

// Holds an exclusive flock on a file from a forked child until destroyed.
class ForkedLockHolder
{
public:
    // Returns only after the child has reported, so a test can rely on the lock at once. Callers
    // check Locked(), since failures are not reported in another way.
    explicit ForkedLockHolder(const std::string& path) : m_Child(-1), m_Release(-1)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_Child = fork();
        if (m_Child == 0)
        {
            // Only async-signal-safe calls in the child.
            close(ready[0]);
            // If the child kept its copy of this writing end, its read below would never see the
            // end of the pipe.
            close(release[1]);
            int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
            char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1)
                _exit(2);
            char byte;
            // Blocks until the parent closes its end, which also happens if the parent dies. The
            // lock is dropped when the child exits.
            while (read(release[0], &byte, 1) > 0)
            {
            }
            // Leaves without running destructors or flushing output buffers copied from the test
            // process.
            _exit(0);
        }
        // With the parent's copy closed, a child that dies without reporting ends the read below
        // instead of blocking it.
        close(ready[1]);
        close(release[0]);
        m_Release = release[1];
        char ok = 'n';
        m_Locked = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }

    ~ForkedLockHolder()
    {
        // Must come before the wait: the child exits only once this end is closed.
        if (m_Release >= 0)
            close(m_Release);
        if (m_Child > 0)
        {
            int status = 0;
            waitpid(m_Child, &status, 0);
        }
    }

    bool Locked() const { return m_Locked; }

private:
    pid_t m_Child;
    int m_Release;
    bool m_Locked = false;
};

class CacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/cachetestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        m_Services.persistentDataPath = AppendPathName(m_Dir, "persist");
        ASSERT_EQ(0, mkdir(m_Services.persistentDataPath.c_str(), 0755));
        // Only the path is set. The cache root does not exist until a test or the cache code
        // creates it.
        m_Root = AppendPathName(m_Services.persistentDataPath, "OstraCache");
        FileSystem::Start();
        SetUtilityPlayerServices(&m_Services);
    }

    void TearDown() override
    {
        // Destroying the managers releases lock files, so it happens before the services and the
        // file system go away.
        CleanupCachingManager();
        CleanupGlobalCachingManager();
        SetUtilityPlayerServices(nullptr);
        FileSystem::Shutdown();
        std::string command = "rm -rf '" + m_Dir + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }

    std::string CachePath(const std::string& cache) const { return AppendPathName(m_Root, cache); }
    std::string VersionPath(const std::string& cache, const std::string& key) const
    {
        return AppendPathName(CachePath(cache), key);
    }

    // Creates each parent in turn: for "/tmp/a/b" the loop makes "/", "/tmp" and "/tmp/a", and the
    // full path follows after it. Folders that exist already are accepted, so overlapping trees
    // can be built with several calls.
    static void MakeDirs(const std::string& path)
    {
        for (size_t slash = 1; slash != std::string::npos; slash = path.find('/', slash + 1))
        {
            std::string part = path.substr(0, slash);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                FAIL() << part;
        }
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            FAIL() << path;
    }


    static std::string VersionInfo(int32_t timeStamp)
    {
        return "-1\n" + std::to_string(timeStamp) + "\n1\n__data\n";
    }

    // A cached bundle version with a valid (or the given) info file and dataSize bytes of data;
    // returns the folder's total size.
    uint64_t MakeVersion(const std::string& cache, const std::string& key, int32_t timeStamp, size_t dataSize,
                         const char* infoText = nullptr)
    {
        // When an info text is given, the time stamp argument is not used.
        std::string folder = VersionPath(cache, key);
        MakeDirs(folder);
        std::string info = infoText != nullptr ? std::string(infoText) : VersionInfo(timeStamp);
        WriteText(AppendPathName(folder, "__info"), info);
        WriteText(AppendPathName(folder, "__data"), std::string(dataSize, 'd'));
        return info.size() + dataSize;
    }

    static void WaitReady(Cache& cache)
    {
        cache.WaitForIndexThread();
        ASSERT_TRUE(cache.IsReady());
    }

    // Handed over by pointer, so tests can change the path after SetUp.
    CacheTestPlayerServices m_Services;
    std::string m_Dir;
    std::string m_Root;
};
