// The collecting side of the cloud service over real files: containers filling, storing and
// handing over, the session folder format, restoring folders written by hand, and the data blocks.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cinttypes>
#include <regex>
#include <string>
#include <vector>

#include "Networking/Cloud/CloudTestSupport.h"
#include "Runtime/Foundation/Utilities/SpookyV2.h"
#include "Runtime/Networking/Cloud/CloudEventInfo.h"
#include "Runtime/Networking/Cloud/SessionEventManager.h"

using namespace CloudTestSupport;

namespace SessionEventTestsSupport
{
// Drives SessionEventManager and SessionContainer without any network, using a listener that
// records what is handed over and what "e" held at that moment. Events are queued until a limit, a
// flag, a new group or the expiry finishes a container, and the tests then compare the recorded
// calls with the files on disk. The restore tests go the other way: they write folders by hand and
// check which events come out. The final test builds upload blocks straight from a container. The
// static folder counter and the test clock decide the folder names, so the base fixture resets
// both.
class SessionEventTest : public CloudFolderTest
{
protected:
    void StartManager(uint32_t maxEvents, int expirySeconds = 1000, const char* header = "{\"session\":1}")
    {
        ASSERT_TRUE(m_Scheduler.Initialize());
        ASSERT_TRUE(m_Manager.Initialize(OstraStr(m_Root.c_str()), &m_Scheduler));
        // The listener has to be in place before events are queued, or the first handover would go
        // unrecorded.
        m_Manager.SetListener(&m_Listener);
        ASSERT_TRUE(m_Manager.Start(OstraStr(header), maxEvents, expirySeconds));
    }
    void Queue(const char* data, const char* group = "", uint32_t flags = 0)
    {
        CloudEventInfo* event = CloudEventInfo::Create(OstraStr(data), OstraStr(group), flags);
        EXPECT_TRUE(m_Manager.QueueEvent(event));
        event->Release();
    }
    // Keeps just the calls for finished containers, in call order. It returns copies, so a result
    // does not change when more events are queued.
    std::vector<HandedOver> Ready() const
    {
        std::vector<HandedOver> ready;
        for (const HandedOver& call : m_Listener.calls)
            if (call.ready)
                ready.push_back(call);
        return ready;
    }

    CloudJobScheduler m_Scheduler;
    SessionEventManager m_Manager;
    RecordingListener m_Listener;
};
} // namespace SessionEventTestsSupport
using namespace SessionEventTestsSupport;

TEST_F(SessionEventTest, ThirdEventStoresAndFreesTheContainerAndTheFourthStartsAnother)
{
    StartManager(3);
    CloudEventInfo* first = CloudEventInfo::Create(OstraStr("{\"n\":1}"));
    EXPECT_TRUE(m_Manager.QueueEvent(first));
    // The test keeps its own reference here, unlike Queue, to watch the container's reference come
    // and go.
    EXPECT_EQ(2, first->GetRefCount()); // the caller's and the container's
    Queue("{\"n\":2}");
    EXPECT_TRUE(Ready().empty());
    EXPECT_EQ(0, m_Manager.GetActiveContainerIndex());
    Queue("{\"n\":3}");
    ASSERT_EQ(1u, Ready().size());
    EXPECT_EQ("{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n", Ready()[0].eventFile);
    EXPECT_EQ(3u, Ready()[0].events);
    // The third event reaches the limit, so storing, handing over and resetting all happen inside
    // that QueueEvent call.
    EXPECT_EQ(SessionEventManager::kNoContainer, m_Manager.GetActiveContainerIndex());
    EXPECT_FALSE(m_Manager.GetContainer(0).m_InUse); // nobody held it: reset
    EXPECT_EQ(0u, m_Manager.GetContainer(0).GetEventCount());
    EXPECT_EQ(1, first->GetRefCount());
    first->Release();

    Queue("{\"n\":4}");
    // The slot that was reset is used again, so the index is 0 as before although this is a new
    // container.
    EXPECT_EQ(0, m_Manager.GetActiveContainerIndex());
    EXPECT_EQ(1u, m_Manager.GetContainer(0).GetEventCount());
    EXPECT_EQ(1u, ListFolder(m_Root).size()); // the new container is not stored yet
}

TEST_F(SessionEventTest, FlagsStoreAtOnce)
{
    StartManager(100);
    Queue("{\"a\":1}");
    Queue("{\"flush\":1}", "", CloudEventInfo::kFlushContainer);
    ASSERT_EQ(1u, Ready().size());
    // A flag is stored as a number in parentheses before the event, and an event with flags 0 has
    // no such prefix.
    EXPECT_EQ("{\"a\":1}\n(1){\"flush\":1}\n", Ready()[0].eventFile);
    EXPECT_EQ(SessionEventManager::kNoContainer, m_Manager.GetActiveContainerIndex());

    // Flag 2 stores the container but keeps it filling; the first such store is announced early.
    Queue("{\"store\":1}", "", CloudEventInfo::kStoreContainer);
    ASSERT_EQ(2u, m_Listener.calls.size());
    EXPECT_FALSE(m_Listener.calls[1].ready);
    EXPECT_EQ("(2){\"store\":1}\n", m_Listener.calls[1].eventFile);
    EXPECT_EQ(0, m_Manager.GetActiveContainerIndex());
    Queue("{\"more\":1}");
    EXPECT_EQ(2u, m_Manager.GetContainer(0).GetEventCount());
    // The container changed after it was stored, so it is dirty again: its file still holds just
    // the first event.
    EXPECT_TRUE(m_Manager.GetContainer(0).m_Dirty);
}

TEST_F(SessionEventTest, ANewGroupFinishesTheContainer)
{
    StartManager(100);
    Queue("{\"e\":1}", "\"a\"");
    Queue("{\"e\":2}", "\"a\"");
    EXPECT_TRUE(Ready().empty());
    // The container is finished before the event is added. The third event is therefore missing
    // from the stored file and becomes the first of the next container.
    Queue("{\"e\":3}", "\"b\"");
    ASSERT_EQ(1u, Ready().size());
    EXPECT_EQ("{\"e\":1}\n{\"e\":2}\n", Ready()[0].eventFile);
    EXPECT_EQ("\"a\"", ReadText(m_Root + "/" + Ready()[0].folder + "/g"));
    const SessionContainer& next = m_Manager.GetContainer(m_Manager.GetActiveContainerIndex());
    EXPECT_EQ(1u, next.GetEventCount());
    EXPECT_EQ("\"b\"", std::string(next.m_GroupData.m_Text));
    // An event without a group joins whatever container is active.
    Queue("{\"e\":4}");
    EXPECT_EQ(2u, next.GetEventCount());
}

TEST_F(SessionEventTest, DataIdentifierIsTimeAndCounterAndTheCounterWraps)
{
    StartManager(1);
    SessionContainer::m_FolderCounter.store(7);
    TestNow() = 1712345678;
    Queue("{}");
    ASSERT_EQ(1u, Ready().size());
    // The identifier is the time times 100000 plus the counter, here 171234567800007. The counter
    // has 16 bits and stays below 100000, so it cannot spill into the time.
    const uint64_t identifier = 1712345678ull * 100000ull + 7;
    EXPECT_EQ(0u, Ready()[0].folder.find(std::to_string(identifier) + "."));
    uint32_t time = 0, counter = 0;
    EXPECT_EQ(identifier, SessionContainer::ConvertFromFolderTime(Ready()[0].folder.c_str(), time, counter));
    EXPECT_EQ(1712345678u, time);
    EXPECT_EQ(7u, counter);

    // 65535 is the largest value the name can hold. The next container gets 0, with the clock
    // standing still between the two.
    SessionContainer::m_FolderCounter.store(65535);
    Queue("{}");
    Queue("{}");
    ASSERT_EQ(3u, Ready().size());
    EXPECT_EQ(0u, Ready()[1].folder.find(std::to_string(1712345678ull * 100000ull + 65535) + "."));
    EXPECT_EQ(0u, Ready()[2].folder.find(std::to_string(1712345678ull * 100000ull + 0) + "."));
}

TEST_F(SessionEventTest, ExpiryStoresAOneEventContainerOnTheTestClock)
{
    StartManager(100, 30);
    Queue("{\"lonely\":1}");
    // The expiry counts from a frame and not from the call to QueueEvent, so one frame has to run
    // before the clock moves.
    m_Manager.PlayerLoopHandler(); // the frame that sees the timer start
    TestNow() += 29;
    m_Manager.PlayerLoopHandler();
    EXPECT_TRUE(Ready().empty());
    // At 29 seconds nothing happens, and at exactly 30 the container is stored although it has
    // room for 99 more events.
    TestNow() += 1;
    m_Manager.PlayerLoopHandler();
    ASSERT_EQ(1u, Ready().size());
    EXPECT_EQ("{\"lonely\":1}\n", Ready()[0].eventFile);

    // Paused, the timer does not run.
    Queue("{\"later\":1}");
    m_Manager.PlayerLoopHandler();
    ASSERT_TRUE(m_Manager.Pause(false));
    // 100 seconds are far beyond the limit of 30, so a timer that ran on during the pause would
    // show up as a second container.
    TestNow() += 100;
    m_Manager.PlayerLoopHandler();
    EXPECT_EQ(1u, Ready().size());
}

TEST_F(SessionEventTest, StatesGuardTheCallsAndStopStoresWhatIsLeft)
{
    CloudEventInfo* event = CloudEventInfo::Create(OstraStr("{}"));
    EXPECT_FALSE(m_Manager.Start(OstraStr("{}"), 3, 30)); // closed
    EXPECT_FALSE(m_Manager.QueueEvent(event));
    StartManager(3);
    EXPECT_FALSE(m_Manager.Initialize(OstraStr(m_Root.c_str()), &m_Scheduler));
    Queue("{\"left\":1}");
    EXPECT_TRUE(m_Manager.Stop());
    EXPECT_FALSE(m_Manager.IsStartedOrPaused());
    // The refused calls took no reference, so the single Release at the end frees the event.
    EXPECT_FALSE(m_Manager.QueueEvent(event));
    ASSERT_EQ(1u, ListFolder(m_Root).size());
    EXPECT_EQ("{\"left\":1}\n", ReadText(m_Root + "/" + ListFolder(m_Root)[0] + "/e"));
    EXPECT_TRUE(Ready().empty()); // stopped: stored, not handed over
    EXPECT_TRUE(m_Manager.Close());
    EXPECT_FALSE(m_Manager.Close());
    event->Release();
}

TEST_F(SessionEventTest, FolderNameCarriesTheHeaderHashAndTheFilesHoldTheContainer)
{
    const char* header = "{\"user\":\"u1\",\"build\":7}";
    StartManager(2, 1000, header);
    Queue("{\"first\":1}", "\"g1\"", CloudEventInfo::kStoreContainer);
    Queue("{\"second\":\n2}");
    ASSERT_EQ(1u, Ready().size());
    const std::string folder = Ready()[0].folder;
    // Both seeds must be 0x12345678, the values the folder name is expected to be built with. The
    // name takes the low 32 bits of the first result, written as eight hex digits with leading
    // zeros.
    uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
    SpookyHash::Hash128(header, strlen(header), &hash1, &hash2);
    char suffix[16];
    snprintf(suffix, sizeof(suffix), ".%08x", static_cast<unsigned>(hash1 & 0xFFFFFFFFu));
    EXPECT_TRUE(std::regex_match(folder, std::regex("[0-9]+\\.[0-9a-f]{8}"))) << folder;
    EXPECT_EQ(std::string(suffix), folder.substr(folder.find('.'))) << folder;
    const std::string path = m_Root + "/" + folder;
    // A line break ends an event in this file, so the one inside the second event is written as a
    // space. The first event was stored early because of its flag, and the later store still
    // contains it once.
    EXPECT_EQ("(2){\"first\":1}\n{\"second\": 2}\n", ReadText(path + "/e")); // one line per event
    EXPECT_EQ(header, ReadText(path + "/s"));
    EXPECT_EQ("\"g1\"", ReadText(path + "/g"));
    // "d" marks a folder that was sent and is waiting for deletion, which is not so after merely
    // storing it.
    EXPECT_FALSE(PathExists(path + "/d"));
}

namespace SessionEventTestsSupport
{
struct RestoreCase
{
    std::string eventFile;
    std::vector<std::pair<uint32_t, std::string>> events; // flags, data
};

// Turns the queue into one comparable text, such as [1|{"a":1}][0|{"b":2}]. The data passes
// through c-string-free std::string handling on the expected side, so rows can hold unusual bytes.
std::string Describe(const SessionContainer& container)
{
    std::string text;
    for (size_t i = 0; i < container.GetEventCount(); ++i)
        text += "[" + std::to_string(container.GetQueue().At(i)->m_Flags) + "|" +
                std::string(container.GetQueue().At(i)->m_EventData) + "]";
    return text;
}

class RestoreTest : public CloudFolderTest
{
protected:
    std::string MakeFolder(const std::string& name, const std::string& eventFile)
    {
        EXPECT_EQ(0, mkdir((m_Root + "/" + name).c_str(), 0755));
        WriteText(m_Root + "/" + name + "/e", eventFile);
        return name;
    }
};
} // namespace SessionEventTestsSupport
using namespace SessionEventTestsSupport;

TEST_F(RestoreTest, LinesBecomeEventsAtAnyBufferSize)
{
    // A prefix counts as flags if it is digits in parentheses that fit 32 bits. 4294967296 is one
    // too large, so that text stays in the event with flags 0, like "(x)" or "( 3)". Blank lines
    // give no event, and a last line without its line break is left out as unfinished.
    const RestoreCase cases[] = {
        {"(1){\"a\":1}\n{\"b\":2}\n", {{1, "{\"a\":1}"}, {0, "{\"b\":2}"}}},
        {"(2)\n", {{2, ""}}},
        {"(x)y\n", {{0, "(x)y"}}},
        {"(-1)z\n( 3)w\n(4294967296)v\n", {{0, "(-1)z"}, {0, "( 3)w"}, {0, "(4294967296)v"}}},
        {"(7\n()\n", {{0, "(7"}, {0, "()"}}},
        {"\n\n{\"c\":3}\n\n", {{0, "{\"c\":3}"}}},
        {"{\"d\":4}\n{\"unfinished\":", {{0, "{\"d\":4}"}}},
        {"no newline at all", {}},
        {std::string("\x01\xff\x00zz\n", 6), {{0, std::string("\x01\xff\x00zz", 5)}}},
        {"", {}},
    };
    // A buffer of 1 byte splits each prefix and line at every position, while 4096 takes a whole
    // file at once. The result must not depend on where the pieces end.
    const size_t bufferSizes[] = {1, 2, 3, 7, 4096};
    int caseIndex = 0;
    for (const RestoreCase& c : cases)
    {
        std::string expected;
        for (const auto& event : c.events)
            expected += "[" + std::to_string(event.first) + "|" + event.second + "]";
        const std::string folder = MakeFolder("17000000000" + std::to_string(caseIndex) + ".0000abcd", c.eventFile);
        for (size_t size : bufferSizes)
        {
            SessionContainer container;
            container.SetArchiveRoot(OstraStr(m_Root.c_str()));
            std::vector<char> buffer(size);
            EXPECT_TRUE(container.Restore(OstraStr(folder.c_str()), buffer.data(), size)) << caseIndex;
            EXPECT_EQ(expected, Describe(container)) << "case " << caseIndex << ", buffer " << size;
            // What was just read equals what is on disk, so a restored container has nothing to
            // store.
            EXPECT_FALSE(container.m_Dirty);
            EXPECT_EQ(folder, std::string(container.m_FolderName));
        }
        ++caseIndex;
    }
}

TEST_F(RestoreTest, LongLinesHeaderGroupAndBadFolders)
{
    // A line far longer than the buffer comes through whole.
    const std::string longLine(100000, 'x');
    MakeFolder("170000000000001.00000000", "(1)" + longLine + "\n");
    WriteText(m_Root + "/170000000000001.00000000/s", "{\"h\":1}");
    WriteText(m_Root + "/170000000000001.00000000/g", "\"grp\"");
    SessionContainer container;
    container.SetArchiveRoot(OstraStr(m_Root.c_str()));
    char buffer[64];
    ASSERT_TRUE(container.Restore(OstraStr("170000000000001.00000000"), buffer, sizeof(buffer)));
    ASSERT_EQ(1u, container.GetEventCount());
    EXPECT_EQ(longLine, std::string(container.GetQueue().At(0)->m_EventData));
    EXPECT_EQ("{\"h\":1}", std::string(container.m_SessionHeader.m_Text));
    EXPECT_EQ("\"grp\"", std::string(container.m_GroupData.m_Text));
    // 170000000000001 divided by 100000 gives the time 1700000000, and the remainder 1 is the
    // counter.
    EXPECT_EQ(1700000000u, container.m_FirstAddTime);
    EXPECT_EQ(1u, container.m_FirstAddCounter);

    // "s" alone is enough; without a buffer "e" is not read at all.
    SessionContainer headerOnly;
    headerOnly.SetArchiveRoot(OstraStr(m_Root.c_str()));
    EXPECT_TRUE(headerOnly.Restore(OstraStr("170000000000001.00000000"), nullptr, 0));
    EXPECT_EQ(0u, headerOnly.GetEventCount());

    // Nothing readable: a missing folder, and one whose "e" is a folder and has no "s".
    SessionContainer bad;
    bad.SetArchiveRoot(OstraStr(m_Root.c_str()));
    EXPECT_FALSE(bad.Restore(OstraStr("nothing-here"), buffer, sizeof(buffer)));
    ASSERT_EQ(0, mkdir((m_Root + "/5.00000000").c_str(), 0755));
    ASSERT_EQ(0, mkdir((m_Root + "/5.00000000/e").c_str(), 0755));
    EXPECT_FALSE(bad.Restore(OstraStr("5.00000000"), buffer, sizeof(buffer)));
    EXPECT_EQ(0u, bad.GetEventCount());
    // Both start at 1 so that the zero expected for a name without a number is seen to be written
    // by the call.
    uint32_t time = 1, counter = 1;
    EXPECT_EQ(0u, SessionContainer::ConvertFromFolderTime("foreign", time, counter));
    EXPECT_EQ(0u, time);
    // Reading stops at the first character that is not a digit.
    EXPECT_EQ(123u, SessionContainer::ConvertFromFolderTime("123abc", time, counter));
}

TEST_F(CloudFolderTest, DataBlocksAreByteExactAndEscapeTheirNames)
{
    SessionContainer container;
    container.SetArchiveRoot(OstraStr(m_Root.c_str()));
    container.m_SessionHeader.m_Text = "{\"s\":1}";
    const char* events[] = {"{\"a\":1}", "", "[\n2]", "{\"c\":3}"};
    const uint32_t flags[] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        CloudEventInfo* event = CloudEventInfo::Create(OstraStr(events[i]), OstraStr(), flags[i]);
        container.AddEvent(event);
        event->Release();
    }
    OstraStr block;
    // The limit of 3 covers the first three queued events, of which two appear in the block and in
    // the count. One of the three has the flush flag.
    DataBlockCounts counts = container.GetJsonDataBlock(3, OstraStr("header"), block);
    EXPECT_EQ("{\"header\":{\"s\":1}}\n{\"a\":1}\n[ 2]\n", std::string(block));
    EXPECT_EQ(2u, counts.events);
    EXPECT_EQ(1u, counts.flushEvents);
    counts = container.GetJsonArrayDataBlock(10, OstraStr("header"), OstraStr("events"), block);
    // The array form keeps the line break inside the third event, which the line form above turned
    // into a space. The limit of 10 exceeds the queue and simply takes what is there.
    EXPECT_EQ("{\"header\":{\"s\":1},\"events\":[{\"a\":1},[\n2],{\"c\":3}]}", std::string(block));
    EXPECT_EQ(3u, counts.events);
    EXPECT_EQ(2u, counts.flushEvents);

    // Without a header, only the events.
    container.m_SessionHeader.m_Text.clear();
    container.GetJsonDataBlock(1, OstraStr("header"), block);
    EXPECT_EQ("{\"a\":1}\n", std::string(block));
    container.GetJsonArrayDataBlock(1, OstraStr("header"), OstraStr("events"), block);
    EXPECT_EQ("{\"events\":[{\"a\":1}]}", std::string(block));

    // Names holding quotes, backslashes and line breaks still give valid JSON.
    container.m_SessionHeader.m_Text = "{}";
    // This path does not have to exist, since the report is built from the container's fields
    // alone.
    container.SetArchiveRoot(OstraStr("/data/a\"b\\c"));
    container.m_FolderName = "12.0000abcd\n";
    container.m_EventFileDeleteResult = 1;
    container.m_HeaderFileLocked = 1;
    counts = container.GetDeleteErrorJsonDataBlock(OstraStr("he\"ad"), OstraStr("ev"), block);
    EXPECT_EQ(1u, counts.events);
    // The delete result set for "e" and the lock set for "s" must each land in their own file's
    // entry, with the others left at 0.
    EXPECT_EQ("{\"he\\\"ad\":{},\"ev\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{"
              "\"path\":\"/data/a\\\"b\\\\c\",\"folder\":\"12.0000abcd\\n\",\"files\":["
              "{\"name\":\"e\",\"result\":1,\"locked\":0},{\"name\":\"s\",\"result\":0,\"locked\":1}]}}]}",
              std::string(block));
    rapidjson::Document parsed;
    parsed.Parse(block.c_str());
    ASSERT_FALSE(parsed.HasParseError());
    // Parsing the block undoes the escapes, so the path must come back exactly as it was set.
    EXPECT_STREQ("/data/a\"b\\c", parsed["ev"][0]["custom_params"]["path"].GetString());
    container.GetJsonArrayDataBlock(1, OstraStr("k\x01"), OstraStr("e\"v"), block);
    EXPECT_EQ("{\"k\\u0001\":{},\"e\\\"v\":[{\"a\":1}]}", std::string(block));
}
