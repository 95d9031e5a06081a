// The dispatching side of the cloud service against the loopback HTTP server: the event manager,
// the dispatcher and the WWW client wired as a caller would, over real files, driven frame by
// frame on the test clock.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Networking/Cloud/CloudTestSupport.h"
#include "Networking/LoopbackServerSupport.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/SpookyV2.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Networking/Cloud/CloudEventInfo.h"
#include "Runtime/Networking/Cloud/DataDispatcher.h"
#include "Runtime/Networking/Cloud/SessionEventManager.h"
#include "Runtime/Networking/WWWCurl.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"

using namespace CloudTestSupport;

namespace DataDispatchTestsSupport
{
// Runs whole dispatch rounds: events go into the manager, finished containers pass to the
// dispatcher as the manager's listener, and the dispatcher posts their blocks through the REST
// client. The fixture wires these objects over one archive folder and one scheduler, and its
// helpers turn the player loop until no request is in flight. Time moves when a test advances the
// shared test clock, so waits of minutes cost no real time. The results are read from the server's
// record of posts and from what is left in the folder. The last tests use the REST client, its
// header parser and its downloaders without a dispatcher.
struct Posted
{
    std::string method, path, body;
    std::map<std::string, std::string> headers;
};

// Two hex digits make one byte, so "6162" gives a string of two bytes. The server reports bodies
// in hex, which lets line breaks and quotes come through the JSON list unchanged.
std::string UnHex(const std::string& hex)
{
    std::string bytes(hex.size() / 2, '\0');
    HexStringToBytes(hex.c_str(), bytes.size(), &bytes[0]);
    return bytes;
}

// What the server received since the last call.
std::vector<Posted> Collected()
{
    std::vector<Posted> posted;
    WWW* request = WWW::Create(LoopbackHttpServer().Url("/collected").c_str(), nullptr, 0, WWWHeaders(), false,
                               false, Hash128(), 0);
    request->BlockUntilDone();
    // The body is copied before Release, because the data belongs to the request and must not be
    // read after this reference is given up.
    const std::string text(reinterpret_cast<const char*>(request->GetData()), request->GetSize());
    request->Release();
    rapidjson::Document list;
    list.Parse(text.c_str());
    // ASSERT_TRUE returns without a value and does not compile in a function that returns one, so
    // the check records the failure and the next lines return an empty list.
    EXPECT_TRUE(list.IsArray()) << text;
    if (!list.IsArray())
        return posted;
    for (const rapidjson::Value& entry : list.GetArray())
    {
        Posted p;
        p.method = entry["method"].GetString();
        p.path = entry["path"].GetString();
        p.body = UnHex(entry["body"].GetString());
        for (const auto& header : entry["headers"].GetObject())
            p.headers[header.name.GetString()] = header.value.GetString();
        posted.push_back(p);
    }
    return posted;
}

// Works out the id expected in data_block_id from the received body. The two hash variables are
// seeds on the way in and results on the way out, so both must start at 0. The first fills bytes 0
// to 7 and the second bytes 8 to 15, and 16 bytes print as 32 hex digits.
std::string BlockId(const std::string& block)
{
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash::Hash128(block.data(), block.size(), &hash1, &hash2);
    Hash128 id;
    memcpy(id.hashData.bytes, &hash1, 8);
    memcpy(id.hashData.bytes + 8, &hash2, 8);
    return Hash128ToString(id);
}

// A loopback port nobody listens on.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address was zeroed, so the port is 0 and the system picks a free one. getsockname has to
    // read it back before close, and after close a connection to it is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Serves the paths under its folder as the disk does but refuses to delete anything there.
class UndeletableFolder : public LocalFileSystemPosix
{
public:
    // The added slash limits the prefix to paths below the folder: with "/tmp/a" it takes
    // "/tmp/a/e" but not "/tmp/ab/e".
    explicit UndeletableFolder(const std::string& folder) : m_Folder(folder + "/") {}
    bool CanHandle(const char* path) override { return path != nullptr && BeginsWith(path, m_Folder.c_str()); }
    // Reports the refusal in the entry and leaves the disk alone. Reading, writing and listing
    // come from the base class, so the dispatcher can still write its "d" marker here. A test
    // mounts this object by address and has to unmount it before the object goes.
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        entry.lastError = kFileSystemErrorAccessDenied;
        return false;
    }

private:
    std::string m_Folder;
};

// Polls the client until it has handed its request's end to its downloader.
void FinishRequest(WWWRestClient& client)
{
    // Each round sleeps at least 1 ms, so a request gets about 20 seconds before the test fails
    // instead of hanging.
    for (int i = 0; i < 20000 && client.IsRequestInFlight(); ++i)
    {
        client.PlayerLoopHandler();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(client.IsRequestInFlight()) << "a request never ended";
}

// Fixture that joins manager, dispatcher and client as one pipeline. Tests change m_Config first,
// then call Start, Queue and Settle, and look at Collected and the folder.
class DispatchTest : public CloudFolderTest
{
protected:
    void SetUp() override
    {
        CloudFolderTest::SetUp();
        ASSERT_NE(0, LoopbackHttpServer().Port()) << "the loopback server did not start";
        // The server outlives a single test, so posts recorded earlier would otherwise be counted
        // in this one.
        Collected(); // whatever an earlier test left
        // The manager and the dispatcher both take a pointer to the scheduler, so it is set up
        // first. The listener is set before any test can start the manager, so the first finished
        // container already reaches the dispatcher.
        ASSERT_TRUE(m_Scheduler.Initialize());
        ASSERT_TRUE(m_Manager.Initialize(OstraStr(m_Root.c_str()), &m_Scheduler));
        m_Manager.SetListener(&m_Dispatcher);
        ASSERT_TRUE(m_Dispatcher.Initialize(OstraStr(m_Root.c_str()), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
        m_Config.m_Url = LoopbackHttpServer().Url("/collect/200").c_str();
        m_Config.m_SessionHeaderKey = "header";
        m_Config.m_EventsKey = "events";
    }
    // The manager goes first because it hands containers to the dispatcher. The base class comes
    // last, since it removes the folder both of them work in and takes the test clock away.
    void TearDown() override
    {
        m_Manager.Close();
        m_Dispatcher.Close();
        CloudFolderTest::TearDown();
    }
    // With the default of 3 the third queued event finishes a container. The 1000 is the manager's
    // own expiry in seconds, apart from m_SessionExpirySeconds in the dispatcher's settings.
    void Start(uint32_t maxEvents = 3, const char* header = "{\"s\":1}")
    {
        ASSERT_TRUE(m_Manager.Start(OstraStr(header), maxEvents, 1000));
        ASSERT_TRUE(m_Dispatcher.Start(m_Config));
    }
    void Queue(const char* data, const char* group = "", uint32_t flags = 0)
    {
        CloudEventInfo* event = CloudEventInfo::Create(OstraStr(data), OstraStr(group), flags);
        EXPECT_TRUE(m_Manager.QueueEvent(event));
        // Create gives the caller one reference. The container takes its own when the event is
        // queued, so this one can go at once.
        event->Release();
    }
    // Frames until no request is in flight: the dispatcher is then idle or waiting for a retry.
    void Settle()
    {
        for (int i = 0; i < 20000; ++i)
        {
            // The manager runs first, so a container it finishes in this frame can be picked up by
            // the dispatcher in the same frame. The check comes after both, so at least one full
            // frame runs.
            m_Manager.PlayerLoopHandler();
            m_Dispatcher.PlayerLoopHandler();
            if (!m_Client.IsRequestInFlight())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "a request never ended";
    }
    // Moves the clock in one step and then runs frames. A wait that ends exactly at the new time
    // is over in the first of them.
    void AdvanceAndSettle(uint64_t seconds)
    {
        TestNow() += seconds;
        Settle();
    }
    // Writes a session folder by hand, as if an earlier run had left it. Passing nullptr as header
    // leaves "s" out.
    std::string MakeFolder(const std::string& name, const std::string& events, const char* header = "{\"old\":1}")
    {
        EXPECT_EQ(0, mkdir((m_Root + "/" + name).c_str(), 0755));
        WriteText(m_Root + "/" + name + "/e", events);
        if (header != nullptr)
            WriteText(m_Root + "/" + name + "/s", header);
        return name;
    }
    // Builds a folder name from a time and a counter. Time 1699999990 with counter 1 gives
    // "169999999000001.0badf00d", because the counter takes the last five digits. The part after
    // the dot is a fixed text here, not the hash of a header.
    std::string Folder(uint64_t time, uint16_t counter)
    {
        return std::to_string(SessionContainer::ConvertToFolderTime(static_cast<uint32_t>(time), counter)) +
               ".0badf00d";
    }

    // At 16 bytes the buffer is shorter than many of the event lines, so stored files have to be
    // read in several pieces.
    char m_Buffer[16];
    CloudJobScheduler m_Scheduler;
    SessionEventManager m_Manager;
    WWWRestClient m_Client;
    // The dispatcher keeps working with m_Client, so the client must stand above it: members are
    // built in this order and destroyed in reverse.
    DataDispatcher m_Dispatcher{m_Client};
    CloudServiceConfig m_Config;
};
} // namespace DataDispatchTestsSupport
using namespace DataDispatchTestsSupport;

TEST_F(DispatchTest, PostsCarryTheHeadersAndTheBlockInEitherFormat)
{
    struct FormatCase
    {
        bool array;
        const char* body;
    };
    // Without the array setting the header object takes the first line and each event a line of
    // its own. With it, the block is one object with an array. "(x)" is no JSON, so it also shows
    // that event text is inserted as it stands and not parsed.
    const FormatCase cases[] = {
        {false, "{\"header\":{\"s\":1}}\n{\"a\":1}\n(x)\n{\"c\":3}\n"},
        {true, "{\"header\":{\"s\":1},\"events\":[{\"a\":1},(x),{\"c\":3}]}"},
    };
    Start();
    for (const FormatCase& c : cases)
    {
        // The dispatcher is already running when this changes, and the next block is expected in
        // the new format without a restart.
        m_Config.m_EventsAsArray = c.array;
        Queue("{\"a\":1}");
        Queue("(x)");
        Queue("{\"c\":3}");
        Settle();
        const std::vector<Posted> posted = Collected();
        ASSERT_EQ(1u, posted.size());
        const Posted& p = posted[0];
        EXPECT_EQ("POST", p.method);
        EXPECT_EQ("/collect/200", p.path);
        EXPECT_EQ(c.body, p.body);
        EXPECT_EQ("application/json", p.headers.at("Content-Type"));
        EXPECT_EQ("*/*", p.headers.at("Accept"));
        EXPECT_EQ("3", p.headers.at("event_count"));
        // The id is the hash of the exact bytes sent, so the two formats of the same events have
        // different ids.
        EXPECT_EQ(BlockId(c.body), p.headers.at("data_block_id"));
        EXPECT_EQ(32u, p.headers.at("data_block_id").size());
        // The count includes the attempt itself: a first post carries 1, not 0.
        EXPECT_EQ("1", p.headers.at("data_retry_count"));
        // Both rounds expect 1, because the dispatcher ran out of work in between and the run of
        // posts starts over.
        EXPECT_EQ("1", p.headers.at("continuous_request"));
        EXPECT_EQ("0", p.headers.at("expired_session_dropped"));
        EXPECT_TRUE(ListFolder(m_Root).empty()); // sent: deleted
        EXPECT_TRUE(m_Dispatcher.IsIdle());
    }
}

TEST_F(DispatchTest, BlocksAreCappedPerRequest)
{
    // Three events with a cap of 2 need two posts, one with 2 events and one with 1. Both come
    // from the same folder, so it may be deleted only after the second.
    m_Config.m_MaxEventsPerBlock = 2;
    Start();
    Queue("{\"a\":1}");
    Queue("{\"b\":2}");
    Queue("{\"c\":3}", "", CloudEventInfo::kFlushContainer);
    Settle();
    const std::vector<Posted> posted = Collected();
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ("2", posted[0].headers.at("event_count"));
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"a\":1}\n{\"b\":2}\n", posted[0].body);
    EXPECT_EQ("1", posted[1].headers.at("event_count"));
    // The session header is repeated in the second block, and the flush flag of the third event
    // does not show in the posted text.
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"c\":3}\n", posted[1].body);
    EXPECT_EQ("2", posted[1].headers.at("continuous_request"));
    EXPECT_TRUE(ListFolder(m_Root).empty());
}

TEST_F(DispatchTest, ClientErrorsDropTheBlockAndOthersRetryAfterTheIntervals)
{
    // 404: dropped at once, the folder goes.
    m_Config.m_Url = LoopbackHttpServer().Url("/collect/404").c_str();
    // Intervals are given although no retry is expected: if a 404 were handled like a server
    // error, IsRetryPending would be true below.
    m_Config.m_NetworkRetryIntervals = {5, 30, 300};
    Start(1);
    Queue("{\"dropped\":1}");
    Settle();
    EXPECT_EQ(1u, Collected().size());
    EXPECT_FALSE(m_Dispatcher.IsRetryPending());
    EXPECT_TRUE(ListFolder(m_Root).empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());
}

TEST_F(DispatchTest, RetryDelaysFollowTheIntervalIndex)
{
    // The server answers successive posts with the listed statuses. The first block needs four
    // posts, three failures and a success, and the second block needs two.
    m_Config.m_Url = LoopbackHttpServer().Url("/collect/500,500,500,200,500,200/intervals").c_str();
    m_Config.m_NetworkRetryIntervals = {5, 30, 300};
    // One event per block turns the single container of two events into two blocks, each with its
    // own retry count.
    m_Config.m_MaxEventsPerBlock = 1;
    Start(2);
    Queue("{\"one\":1}");
    Queue("{\"two\":2}");
    Settle();
    // The first failure already waits the second interval, 30, the next one 300, and a further one
    // stays at the last entry instead of running past the list.
    const uint32_t expectedDelays[] = {30, 300, 300};
    for (uint32_t delay : expectedDelays)
    {
        ASSERT_TRUE(m_Dispatcher.IsRetryPending());
        EXPECT_EQ(delay, m_Dispatcher.GetRetryDelay());
        // One second before the delay ends nothing may be sent. The post collected on the next
        // line is the one that failed before this wait, and the remaining second then lets the
        // retry go out.
        AdvanceAndSettle(delay - 1);
        EXPECT_TRUE(Collected().size() <= 1u); // the failed post only, nothing early
        AdvanceAndSettle(1);
    }
    // The fourth post succeeded; the second block's first failure waits the second interval again.
    std::vector<Posted> posted = Collected();
    // The last step of the loop caused two posts: the fourth try of the first block, answered with
    // 200, and straight after it the first try of the second block, answered with 500.
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ("4", posted[0].headers.at("data_retry_count"));
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"one\":1}\n", posted[0].body);
    EXPECT_EQ("1", posted[1].headers.at("data_retry_count"));
    ASSERT_TRUE(m_Dispatcher.IsRetryPending());
    EXPECT_EQ(30u, m_Dispatcher.GetRetryDelay());
    // The reset also shortens the wait that is already running, from 30 to 5 seconds, so advancing
    // by 5 is enough to send the block.
    m_Dispatcher.ResetNetworkRetryIndex();
    EXPECT_EQ(5u, m_Dispatcher.GetRetryDelay());
    AdvanceAndSettle(5);
    posted = Collected();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"two\":2}\n", posted[0].body);
    EXPECT_EQ("2", posted[0].headers.at("data_retry_count"));
    EXPECT_FALSE(m_Dispatcher.IsRetryPending());
    EXPECT_TRUE(ListFolder(m_Root).empty());
}

TEST_F(DispatchTest, ARefusedConnectionRetriesEverySixtySecondsWithoutIntervals)
{
    // A refused connection brings no HTTP status at all and is still handled as a retry, not as a
    // dropped block.
    m_Config.m_Url = ("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/collect").c_str();
    Start(1);
    Queue("{\"unsent\":1}");
    Settle();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(m_Dispatcher.IsRetryPending());
        // With no intervals set the delay is 60 seconds after the first failure and does not grow
        // with further ones.
        EXPECT_EQ(60u, m_Dispatcher.GetRetryDelay());
        AdvanceAndSettle(60);
    }
    EXPECT_EQ(1u, ListFolder(m_Root).size()); // kept for later
}

TEST_F(DispatchTest, RawModePostsEachEventToItsGroupPath)
{
    m_Config.m_EventsKey = "";
    m_Config.m_Url = LoopbackHttpServer().Url("/collect/200").c_str();
    Start(2);
    Queue("{\"r\":1}", "g1");
    Queue("{\"r\":2}", "g1");
    Settle();
    Queue("{\"r\":3}", "a b/c", CloudEventInfo::kFlushContainer);
    Settle();
    Queue("{\"r\":4}", "", CloudEventInfo::kFlushContainer);
    Settle();
    const std::vector<Posted> posted = Collected();
    ASSERT_EQ(4u, posted.size());
    // Two events in one container become two posts in this mode. Each body is the bare event, with
    // neither the session header nor a line break.
    EXPECT_EQ("/collect/200/g1", posted[0].path);
    EXPECT_EQ("{\"r\":1}", posted[0].body);
    EXPECT_EQ("1", posted[0].headers.at("event_count"));
    EXPECT_EQ("/collect/200/g1", posted[1].path);
    EXPECT_EQ("{\"r\":2}", posted[1].body);
    // The group is escaped as a single path segment: the space becomes %20 and the slash %2F, so a
    // slash in a group name does not open a further path level.
    EXPECT_EQ("/collect/200/a%20b%2Fc", posted[2].path);
    EXPECT_EQ("/collect/200", posted[3].path);
    EXPECT_EQ("{\"r\":4}", posted[3].body);
}

TEST_F(DispatchTest, StoredFoldersAreSentExpiredAndMarkedOnesDropped)
{
    // A folder expires when its age reaches the limit, so the one aged exactly 100 seconds is
    // dropped and the one aged 10 is sent.
    m_Config.m_SessionExpirySeconds = 100;
    const uint64_t now = TestNow();
    const std::string valid = MakeFolder(Folder(now - 10, 1), "(1){\"kept\":1}\n");
    const std::string expired = MakeFolder(Folder(now - 100, 2), "{\"old\":1}\n");
    const std::string marked = MakeFolder(Folder(now - 5, 3), "{\"sent\":1}\n");
    // The presence of "d" is what counts. This folder is young enough to be sent, but the marker
    // says its events already went out and that just the deletion is left.
    WriteText(m_Root + "/" + marked + "/d", "");
    MakeFolder("foreign", "not json\n", nullptr);                 // time 0: restored, sent as it stands
    MakeFolder(Folder(now - 1, 4) + "x", "", nullptr);            // nothing readable in "e", no "s"
    ASSERT_EQ(0, mkdir((m_Root + "/" + Folder(now - 1, 5)).c_str(), 0755));
    ASSERT_EQ(0, mkdir((m_Root + "/" + Folder(now - 1, 5) + "/e").c_str(), 0755)); // unreadable, no "s"
    WriteText(m_Root + "/stray-file", "x");
    Start();
    Settle();
    std::vector<Posted> posted = Collected();
    std::vector<std::string> bodies;
    int expiredReported = 0;
    for (const Posted& p : posted)
    {
        bodies.push_back(p.body);
        // The count travels on one of the posts, and which one depends on the order in which the
        // folders are visited, so the test adds them up. The marked folder does not count as
        // expired, which leaves a sum of 1.
        expiredReported += StringToInt(p.headers.at("expired_session_dropped"));
    }
    // Sorting removes the dependence on directory order. "not json" comes first because 'n' sorts
    // before '{'.
    std::sort(bodies.begin(), bodies.end());
    const std::vector<std::string> expected = {"not json\n", "{\"header\":{\"old\":1}}\n{\"kept\":1}\n"};
    EXPECT_EQ(expected, bodies);
    EXPECT_EQ(1, expiredReported);
    // Everything in the root must be gone, including the folders that could not be read and the
    // stray file.
    EXPECT_TRUE(ListFolder(m_Root).empty());
}

TEST_F(DispatchTest, AFolderThatCannotBeDeletedIsMarkedReportedOnceAndNeverSentAgain)
{
    UndeletableFolder handler(m_Root);
    ASSERT_TRUE(GetFileSystem().MountHandler(&handler));
    Start(1);
    Queue("{\"stuck\":1}");
    Settle();
    std::vector<Posted> posted = Collected();
    // The first post is the block. Deleting its folder then fails, which causes the second post,
    // the report.
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"stuck\":1}\n", posted[0].body);
    ASSERT_EQ(1u, ListFolder(m_Root).size());
    const std::string folder = ListFolder(m_Root)[0];
    EXPECT_TRUE(PathExists(m_Root + "/" + folder + "/d"));
    EXPECT_EQ("\n", ReadText(m_Root + "/" + folder + "/e").substr(0, 1)); // the second try touched it
    // The report uses the array form although m_EventsAsArray was not set here. Path is the
    // archive root without the folder, and the two entries under files carry the delete result and
    // the lock state of "e" and "s".
    const std::string report = "{\"header\":{\"s\":1},\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\","
                               "\"custom_params\":{\"path\":\"" + m_Root + "\",\"folder\":\"" + folder +
                               "\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},"
                               "{\"name\":\"s\",\"result\":0,\"locked\":0}]}}]}";
    EXPECT_EQ(report, posted[1].body);
    EXPECT_EQ("1", posted[1].headers.at("event_count"));
    // The dispatcher remembers the folder by name, which keeps it from reporting the same folder
    // again on later walks.
    EXPECT_EQ(1u, m_Dispatcher.GetDeleteFailures().count(folder));

    // Later walks only try to delete it; a fresh dispatcher skips it for its "d".
    Queue("{\"next\":1}");
    Settle();
    posted = Collected();
    ASSERT_EQ(2u, posted.size()); // the new folder, and its own report: nothing of the first one
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"next\":1}\n", posted[0].body);
    EXPECT_NE(std::string::npos, posted[1].body.find("delete_failed"));
    EXPECT_EQ(std::string::npos, posted[1].body.find(folder));
    // The second dispatcher is given the same buffer and archive root, so the first one has to
    // stop before the other starts.
    m_Dispatcher.Stop();
    WWWRestClient client;
    DataDispatcher fresh(client);
    ASSERT_TRUE(fresh.Initialize(OstraStr(m_Root.c_str()), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
    ASSERT_TRUE(fresh.Start(m_Config));
    EXPECT_TRUE(fresh.IsIdle());
    // No frame has run for this dispatcher yet: its Start alone has gone through the root, found
    // both marked folders and failed to delete them, without queuing a post.
    EXPECT_EQ(2u, fresh.GetDeleteFailures().size());
    EXPECT_TRUE(Collected().empty());

    // Once the handler is gone the ordinary file system deletes again, so a new walk can clear
    // both folders.
    ASSERT_TRUE(GetFileSystem().UnmountHandler(&handler));
    m_Dispatcher.Start(m_Config); // the next walk can delete them
    fresh.Close();
    ASSERT_TRUE(m_Dispatcher.Stop());
    // Start walks the root, so stopping and starting again gives the dispatcher another try at the
    // folders it could not delete.
    ASSERT_TRUE(m_Dispatcher.Start(m_Config));
    Settle();
    EXPECT_TRUE(ListFolder(m_Root).empty());
    EXPECT_TRUE(Collected().empty());
}

TEST_F(DispatchTest, AFailedDeleteReportIsSentAgain)
{
    UndeletableFolder handler(m_Root);
    ASSERT_TRUE(GetFileSystem().MountHandler(&handler));
    // The answers belong to the block (200), the first report (500) and the repeated report (200).
    m_Config.m_Url = LoopbackHttpServer().Url("/collect/200,500,200/report").c_str();
    Start(1);
    Queue("{\"stuck\":1}");
    Settle();
    EXPECT_EQ(2u, Collected().size()); // the block, then the report that failed
    ASSERT_TRUE(m_Dispatcher.IsRetryPending());
    // A report waiting for its retry is unfinished work even though the block itself is done, so
    // the dispatcher must not call itself idle.
    EXPECT_FALSE(m_Dispatcher.IsIdle());
    AdvanceAndSettle(60);
    const std::vector<Posted> posted = Collected();
    ASSERT_EQ(1u, posted.size());
    EXPECT_NE(std::string::npos, posted[0].body.find("delete_failed"));
    // The report has a retry count of its own, which starts at 1 and is 2 on the second try.
    EXPECT_EQ("2", posted[0].headers.at("data_retry_count"));
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    EXPECT_FALSE(m_Dispatcher.IsRetryPending());
    ASSERT_TRUE(GetFileSystem().UnmountHandler(&handler));
}

TEST_F(DispatchTest, ContinuousRequestsPauseAfterTheMaximum)
{
    m_Config.m_MaxEventsPerBlock = 1;
    // Three one-event blocks meet a limit of 2, so the third has to wait out the pause although no
    // post has failed.
    m_Config.m_MaxContinuousRequests = 2;
    m_Config.m_ContinuousRequestPauseSeconds = 10;
    Start();
    Queue("{\"a\":1}");
    Queue("{\"b\":2}");
    Queue("{\"c\":3}");
    Settle();
    std::vector<Posted> posted = Collected();
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ("1", posted[0].headers.at("continuous_request"));
    EXPECT_EQ("2", posted[1].headers.at("continuous_request"));
    // The pause is shown through the same calls as a retry, so a caller cannot tell the two apart
    // by IsRetryPending.
    ASSERT_TRUE(m_Dispatcher.IsRetryPending());
    EXPECT_EQ(10u, m_Dispatcher.GetRetryDelay());
    AdvanceAndSettle(9);
    EXPECT_TRUE(Collected().empty());
    AdvanceAndSettle(1);
    posted = Collected();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"c\":3}\n", posted[0].body);
    // The pause starts a new run of requests at 1. The retry count is also 1, since this block was
    // not tried before.
    EXPECT_EQ("1", posted[0].headers.at("continuous_request"));
    EXPECT_EQ("1", posted[0].headers.at("data_retry_count"));
}

TEST_F(DispatchTest, AnExpiredSessionWaitingForARetryIsDroppedAndCounted)
{
    m_Config.m_Url = LoopbackHttpServer().Url("/collect/503/expiring").c_str();
    m_Config.m_SessionExpirySeconds = 100;
    // A single interval serves for each failure. Posts go out at 0 and 50 seconds, and at 100 the
    // age of the session reaches the limit before a third can be sent.
    m_Config.m_NetworkRetryIntervals = {50};
    Start(1);
    Queue("{\"late\":1}");
    Settle();
    EXPECT_EQ(1u, Collected().size());
    AdvanceAndSettle(50);
    EXPECT_EQ(1u, Collected().size());
    AdvanceAndSettle(50); // 100 s after the first event: dropped instead of sent
    EXPECT_TRUE(Collected().empty());
    EXPECT_TRUE(ListFolder(m_Root).empty());
    EXPECT_TRUE(m_Dispatcher.IsIdle());
    // The next post reports it.
    m_Config.m_Url = LoopbackHttpServer().Url("/collect/200").c_str();
    m_Dispatcher.Stop();
    // The count of dropped sessions must survive Stop and Start, because no post was left at the
    // time of the drop to carry it.
    m_Dispatcher.Start(m_Config);
    Queue("{\"fresh\":1}");
    Settle();
    const std::vector<Posted> posted = Collected();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ("1", posted[0].headers.at("expired_session_dropped"));
}

TEST(CloudRestClient, ResponseHeadersAreFoundByTheirUpperCaseName)
{
    ASSERT_NE(0, LoopbackHttpServer().Port());
    // Counts the calls, so a downloader that reported its end twice would be noticed.
    struct Receiver : IRestDownloaderListener
    {
        int done = 0;
        void OnRestDownloaderDone(RestDownloader&) override { ++done; }
    } receiver;
    RestDownloader downloader(&receiver);
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(OstraStr(LoopbackHttpServer().Url("/odd-case").c_str()));
    ASSERT_TRUE(client.PerformGet());
    FinishRequest(client);
    EXPECT_EQ(1, receiver.done);
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_FALSE(downloader.IsAborted());
    EXPECT_EQ(200, client.GetResponseStatus());
    ASSERT_NE(nullptr, client.GetResponseHeader("Content-Length"));
    EXPECT_EQ("5", *client.GetResponseHeader("Content-Length"));
    ASSERT_NE(nullptr, client.GetResponseHeader("CONTENT-LENGTH"));
    // A header the server did not send gives nullptr, so callers have to test the pointer before
    // reading through it.
    EXPECT_EQ(nullptr, client.GetResponseHeader("Content-Type"));
    client.Cleanup();
    // Cleanup resets the downloader as well as the stored headers. The pointers returned above
    // must not be used after it.
    EXPECT_FALSE(downloader.IsDone());
    EXPECT_EQ(nullptr, client.GetResponseHeader("Content-Length"));
}

TEST(CloudRestClient, HeaderTextsParseIntoStatusAndUpperCaseNames)
{
    // Each row pairs a raw header text and an optional error text with the status and headers
    // expected from them.
    struct HeaderCase
    {
        std::string text;
        const char* error;
        int status;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    // A blank line does not end the headers, and after a redirect the status of the last answer
    // counts while headers of the earlier one remain. An error text supplies the status if it
    // begins with a number and gives 0 if it does not. Without a readable status line the status
    // is 200. Of two "X" lines the later wins, and a line without a colon is skipped.
    const HeaderCase cases[] = {
        {"HTTP/1.1 201 Created\r\n\r\ncontent-type: a/b\r\n\r\n", nullptr, 201, {{"CONTENT-TYPE", "a/b"}}},
        {"HTTP/1.1 302 Found\r\nLocation: /x\r\nHTTP/1.1 404 Not Found\r\n", "404 Not Found\r", 404,
         {{"LOCATION", "/x"}}},
        {"", nullptr, 200, {}},
        {"", "Couldn't connect to server", 0, {}},
        {"garbage\nX: 1\nX: 2\nnocolon\n:\n: empty name\n", nullptr, 200, {{"", "empty name"}, {"X", "2"}}},
        {"HTTP\nHTTP/1.0 abc\n", nullptr, 200, {}},
        {"HTTP/1.1 204\n\xff\x01: \x02\n", nullptr, 204, {{"\xff\x01", "\x02"}}},
    };
    for (const HeaderCase& c : cases)
    {
        // The start value -1 appears in no row, so a parser that leaves the status unset fails the
        // comparison.
        int status = -1;
        WWWRestHeaderMap headers;
        ParseHTTPHeaderString(c.text, c.error, status, headers);
        EXPECT_EQ(c.status, status) << c.text;
        // The map's own order decides the comparison, so the expected pairs are listed by name,
        // with the empty name before "X".
        std::vector<std::pair<std::string, std::string>> got(headers.map().begin(), headers.map().end());
        EXPECT_EQ(c.headers, got) << c.text;
    }
}

TEST_F(CloudFolderTest, FileDownloaderWritesTheBodyIntoItsFile)
{
    ASSERT_NE(0, LoopbackHttpServer().Port());
    struct Receiver : IRestDownloaderListener
    {
        int done = 0;
        void OnRestDownloaderDone(RestDownloader&) override { ++done; }
    } receiver;
    RestFileDownloader downloader(&receiver);
    // Neither "sub" nor "folder" exists yet, so the downloader has to create them for its file.
    const std::string path = m_Root + "/sub/folder/body.bin";
    ASSERT_TRUE(downloader.Initialize(path));
    WWWRestClient client;
    client.SetDownloader(&downloader);
    // The same downloader serves both requests. The second ends in a 404, which must leave the
    // file of the first untouched.
    for (const char* url : {"/bytes/3000", "/missing"})
    {
        client.SetUrl(OstraStr(LoopbackHttpServer().Url(url).c_str()));
        ASSERT_TRUE(client.PerformGet());
        FinishRequest(client);
    }
    // The listener is told about an aborted download as well as a finished one.
    EXPECT_EQ(2, receiver.done);
    EXPECT_TRUE(downloader.IsAborted()); // the 404
    EXPECT_EQ(3000u, downloader.GetReceivedBytes());
    const std::string body = ReadText(path);
    ASSERT_EQ(3000u, body.size());
    // Byte i of the served body is i % 251, so the last one is 2999 % 251 = 238. The cast is
    // needed because char may be signed, where 238 reads as -18.
    EXPECT_EQ(static_cast<char>(2999 % 251), body[2999]);
}
