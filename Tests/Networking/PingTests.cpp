// Pings through the ping thread with stand-in ping commands: shell scripts written by the tests
// that print a summary line, fail, hang or record what they were given.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Networking/Ping.h"
#include "Support/LogCapture.h"

namespace pingtest
{
// The folder is made on the first call and shared by the later ones, so scripts and record files
// of different tests lie side by side and need different names.
std::string PingTempFolder()
{
    static std::string folder;
    if (folder.empty())
    {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/ostra-ping-XXXXXX";
        folder = mkdtemp(pattern);
    }
    return folder;
}

// A stand-in ping command running the given shell body.
std::string WriteFakePing(const std::string& name, const std::string& body)
{
    const std::string path = PingTempFolder() + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\n" << body << "\n";
    // The file is closed before anyone runs it: this writes out the buffered text, and Linux
    // refuses to execute a file that is still open for writing.
    out.close();
    chmod(path.c_str(), 0755);
    return path;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls every 5 ms until the ping is done. False means the time ran out, with the ping possibly
// still in the hands of the ping thread.
bool WaitDone(const Ping& ping, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ping.GetIsDone())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PingTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The thread is stopped first, so no ping of this test is still at work when the path
        // changes for the next one.
        CleanupPingThread();
        SetPingExecutablePath("/bin/ping");
    }

    // Runs one ping of the host on the ping thread; the record, done or not.
    static Ping* Run(const std::string& host, double seconds = 5.0)
    {
        // The creator's reference passes to the caller, who must call Release on the returned
        // ping, also after a failed wait.
        Ping* ping = new Ping(host);
        StartPingOnPingThread(ping);
        EXPECT_TRUE(WaitDone(*ping, seconds)) << host;
        return ping;
    }
};

// The lines before the timing line, none of which holds " = ". Each ends in a newline, so a case
// can append its own timing line or leave it out to get output without a time.
const char* const kSummary = "echo 'PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.'\n"
                             "echo ''\n"
                             "echo '--- 127.0.0.1 ping statistics ---'\n"
                             "echo '1 packets transmitted, 1 received, 0% packet loss, time 0ms'\n";

TEST_F(PingTest, TheSummaryLineGivesTheTimeAndFailuresLogTheOutput)
{
    struct Case
    {
        const char* name;
        std::string body;
        int time;
        const char* logged; // null: nothing is logged
    };
    // The time is the first number after " = ", cut to whole milliseconds: 12.731 gives 12 and
    // 0.731 gives 0. So 0 is a valid time, and only -1 stands for failure. The value 1e30 does not
    // fit an int and counts as a parse error.
    const Case cases[] = {
        {"whole", std::string(kSummary) + "echo 'rtt min/avg/max/mdev = 12.731/13.0/14.2/0.5 ms'", 12, nullptr},
        {"below-one", std::string(kSummary) + "echo 'rtt min/avg/max/mdev = 0.731/0.731/0.731/0.000 ms'", 0, nullptr},
        // The last " = " counts.
        {"two-equals", "echo 'a = 99'\necho 'rtt min/avg/max/mdev = 7.5/8/9/1 ms'", 7, nullptr},
        {"no-summary", std::string(kSummary), -1, "Error parsing ping output!"},
        {"not-a-number", "echo 'rtt min/avg/max/mdev = fast ms'", -1, "Error parsing ping output!"},
        {"out-of-range", "echo 'rtt min/avg/max/mdev = 1e30/1/1/1 ms'", -1, "Error parsing ping output!"},
        {"negative", "echo 'rtt min/avg/max/mdev = -4/1/1/1 ms'", -1, "Error parsing ping output!"},
        {"unreachable", "echo 'ping: connect: Network is unreachable'\nexit 2", -1, "Network is unreachable"},
        // A failed run logs its output even when it printed a summary.
        {"failed-with-summary", "echo 'rtt min/avg/max/mdev = 3/3/3/0 ms'\nexit 1", -1, "rtt min/avg/max/mdev = 3"},
    };
    for (const Case& c : cases)
    {
        SetPingExecutablePath(WriteFakePing(c.name, c.body));
        // Each case needs its own capture: the four parse failures follow one another and each
        // expects the same message exactly once.
        LogCapture log;
        Ping* ping = Run("127.0.0.1");
        EXPECT_EQ(c.time, ping->GetTime()) << c.name;
        // A failed ping must end as done too, or whoever polls it would wait forever.
        EXPECT_TRUE(ping->GetIsDone()) << c.name;
        if (c.logged != nullptr)
            EXPECT_EQ(1u, log.Count(c.logged)) << c.name;
        else
            EXPECT_EQ(0u, log.Size()) << c.name;
        ping->Release();
    }
}

// The host reaches the command as one argument after the options, never through a shell, and a
// text that is no address or host name is refused without running anything.
TEST_F(PingTest, OnlyAnAddressOrHostNameReachesTheCommandAsItsLastArgument)
{
    const std::string record = PingTempFolder() + "/arguments";
    // The script writes its own path and each argument in brackets on a separate line, so a host
    // that was split, joined or expanded on the way would show. It then prints a valid time of 1
    // to make the run a success.
    SetPingExecutablePath(WriteFakePing("recorder", "for a in \"$0\" \"$@\"; do echo \"[$a]\"; done > '" + record +
                                                        "'\necho 'rtt min/avg/max/mdev = 1.0/1/1/0 ms'"));
    const std::string accepted[] = {"127.0.0.1", "::1", "fe80::1%eth0", "host-name.example", "a_b"};
    for (const std::string& host : accepted)
    {
        // The record of the previous host is removed, so that a command that did not run cannot
        // pass on old text.
        unlink(record.c_str());
        Ping* ping = Run(host);
        EXPECT_EQ(1, ping->GetTime()) << host;
        EXPECT_EQ("[" + GetPingExecutablePath() + "]\n[-qc]\n[1]\n[" + host + "]\n", ReadText(record)) << host;
        ping->Release();
    }

    // Some of these would be read as options, some hold spaces, a newline or shell syntax, and one
    // starts with a dot. The last is 256 characters long, one more than the longest accepted text,
    // which is checked after the loop.
    const std::string refused[] = {"",
                                   "-f",
                                   "-c 100000 127.0.0.1",
                                   "127.0.0.1 -f",
                                   "127.0.0.1; touch /tmp/x",
                                   "$(id)",
                                   "`id`",
                                   "host\nname",
                                   ".hidden",
                                   std::string(256, 'a')};
    for (const std::string& host : refused)
    {
        unlink(record.c_str());
        LogCapture log;
        Ping* ping = Run(host);
        EXPECT_EQ(-1, ping->GetTime()) << host;
        EXPECT_EQ(1u, log.Count("is not an IP address or host name")) << host;
        // The script creates the record whenever it runs, so a missing file proves that no command
        // was started.
        EXPECT_NE(0, access(record.c_str(), F_OK)) << "the command ran for " << host;
        ping->Release();
    }
    EXPECT_TRUE(IsPingableHostText(std::string(255, 'a')));
}

TEST_F(PingTest, AHangingCommandIsKilledAndReapedAfterTwelvePolls)
{
    const std::string pidFile = PingTempFolder() + "/hang.pid";
    // exec replaces the shell with sleep under the same process id, so the id in the file is that
    // of the process that hangs. Without exec, killing the shell would leave sleep running as its
    // orphan.
    SetPingExecutablePath(WriteFakePing("hang", "echo $$ > '" + pidFile + "'\nexec sleep 60"));
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    // The wait of 10 s is longer than the upper bound of 8 s below, so a late kill shows as a
    // wrong duration and not just as a timeout.
    Ping* ping = Run("127.0.0.1", 10.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(-1, ping->GetTime());
    EXPECT_GT(seconds, 5.0);
    EXPECT_LT(seconds, 8.0);
    const int pid = atoi(ReadText(pidFile).c_str());
    ASSERT_GT(pid, 0);
    // Neither running nor left as a zombie: the process is gone.
    EXPECT_EQ(-1, kill(pid, 0));
    // Signal 0 only asks whether the process exists. A zombie would still be found, so ESRCH
    // proves that it was reaped as well as killed.
    EXPECT_EQ(ESRCH, errno);
    ping->Release();
}

TEST_F(PingTest, PingsRunOneAtATimeAndEachEndsOnce)
{
    const std::string trace = PingTempFolder() + "/trace";
    unlink(trace.c_str());
    // The arguments are -qc, 1 and the host, so $3 is the host. Both lines are appended to one
    // file around a sleep of 0.2 s: two pings running at once would put two start lines in a row.
    SetPingExecutablePath(WriteFakePing("slow", "echo \"start $3\" >> '" + trace + "'\nsleep 0.2\necho \"end $3\" >> '" +
                                                    trace + "'\necho 'rtt min/avg/max/mdev = 2.0/2/2/0 ms'"));
    std::vector<Ping*> pings;
    for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
    {
        pings.push_back(new Ping(host));
        StartPingOnPingThread(pings.back());
    }
    for (Ping* ping : pings)
        EXPECT_TRUE(WaitDone(*ping, 10.0));
    // A ping being done says nothing about the reference the thread holds on it, so the thread is
    // waited for before the counts are read.
    WaitForPingThread();
    EXPECT_EQ("start 10.0.0.1\nend 10.0.0.1\nstart 10.0.0.2\nend 10.0.0.2\nstart 10.0.0.3\nend 10.0.0.3\n",
              ReadText(trace));
    for (Ping* ping : pings)
    {
        EXPECT_EQ(2, ping->GetTime());
        // The thread gave its reference back: the creator's is the last.
        EXPECT_EQ(1, ping->GetRefCount());
        ping->Release();
    }
}

TEST_F(PingTest, CleanupDropsQueuedPingsUnrunAndAMissingCommandIsReported)
{
    // The pause of 0.3 s keeps the first ping busy while the second waits in the queue.
    SetPingExecutablePath(WriteFakePing("pause", "sleep 0.3\necho 'rtt min/avg/max/mdev = 4.0/4/4/0 ms'"));
    Ping* running = new Ping("10.0.0.1");
    Ping* queued = new Ping("10.0.0.2");
    StartPingOnPingThread(running);
    StartPingOnPingThread(queued);
    CleanupPingThread();
    EXPECT_TRUE(running->GetIsDone());
    // Cleanup lets the running command finish, so its time of 4 arrives. The queued ping is marked
    // done with -1, and the thread's reference to it is given back.
    EXPECT_EQ(4, running->GetTime());
    EXPECT_TRUE(queued->GetIsDone());
    EXPECT_EQ(-1, queued->GetTime());
    EXPECT_EQ(1, queued->GetRefCount());
    running->Release();
    queued->Release();

    // A path that cannot be started must still end the ping, with -1 and a message naming the
    // path.
    SetPingExecutablePath(PingTempFolder() + "/no-such-ping");
    LogCapture log;
    Ping* ping = Run("127.0.0.1");
    EXPECT_EQ(-1, ping->GetTime());
    EXPECT_EQ(1u, log.Count("Error spawning child process '" + PingTempFolder() + "/no-such-ping'!"));
    ping->Release();
}
} // namespace pingtest
