/*
 * Tests a download request alone, then the callback that runs once its transfer is over. The first
 * tests drive a TestDownload by hand: Start and Join carry out the transfer, or errors and header
 * lines are fed in, and the getters are checked. The later tests use a fixture that puts a
 * DelayedCallManager in the manager context and replaces the clock with a global moved by hand. A
 * call registered there can run only when Frame advances that clock and updates the manager.
 * Requests are reference counted, so each test must give up the creator's reference itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Networking/TestDownload.h"
#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Networking/WWWDelayCall.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The caller owns the one reference of the new request. The piece size sets how many deliveries
// the body takes: the 5 bytes of "hello" fit into one piece of 64.
TestDownload* MakeDownload(const std::string& body = "hello", size_t piece = 64)
{
    return new TestDownload("http://example.invalid/file.bin", Bytes(body), piece);
}
}

TEST(WWWBase, FreshRequestDefaultsAndReferenceCounting)
{
    TestDownload::s_Destroyed = 0;
    TestDownload* request = new TestDownload("file:///tmp/x", Bytes("abc"), 8, true, Hash128(), 77);
    EXPECT_EQ(1, request->GetRefCount());
    EXPECT_EQ(kNormalPriority, request->GetThreadPriority());
    EXPECT_EQ(1, request->GetSecurityPolicy());
    EXPECT_EQ(nullptr, request->GetError());
    EXPECT_EQ(nullptr, request->GetOstraWebStream());
    EXPECT_TRUE(request->IsCached()); // no stream: the request's own flag
    EXPECT_EQ(77u, request->GetRequestCRC());
    EXPECT_EQ(0u, request->GetEstimatedDownloadSize());
    EXPECT_FALSE(request->IsDone());

    request->SetThreadPriority(kLowestPriority);
    EXPECT_EQ(kLowestPriority, request->GetThreadPriority());

    // The count goes from 1 to 2 and back to 1, so nothing may be destroyed yet. The reference
    // that Destroy gives up below is the last one.
    request->Retain();
    request->Release();
    EXPECT_EQ(0, TestDownload::s_Destroyed);
    WWW::Destroy(request, false);
    EXPECT_EQ(1, TestDownload::s_Destroyed);
}

TEST(WWWBase, DestroyWithCancelCancelsFirst)
{
    TestDownload* request = MakeDownload();
    // The extra reference keeps the request alive through Destroy. Without it the cancel count
    // would be read from a deleted object.
    request->Retain();
    WWW::Destroy(request, true);
    EXPECT_EQ(1, request->m_CancelCalls);
    request->Release();
}

TEST(WWWBase, IsDoneWithoutStreamFollowsTheTransfer)
{
    // 15 bytes in pieces of 4 arrive as 4, 4, 4 and 3, so the transfer takes several deliveries
    // before it counts as done.
    TestDownload* request = MakeDownload("plain text body", 4);
    EXPECT_FALSE(request->IsDone());
    request->Start();
    request->Join();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(nullptr, request->GetOstraWebStream()); // not an archive: no stream
    EXPECT_EQ(15u, request->GetSize());
    request->Release();
}

TEST(WWWBase, ErrorTextIsReplacedAndEarlierPointersStayValid)
{
    TestDownload* request = MakeDownload();
    request->SetError("first");
    const char* first = request->GetError();
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("first", first);
    request->SetError("second");
    EXPECT_STREQ("second", request->GetError());
    EXPECT_STREQ("first", first); // the reader's pointer outlives the replacement
    // An empty text clears the error: GetError goes back to null rather than to an empty string.
    request->SetError("");
    EXPECT_EQ(nullptr, request->GetError());
    request->Release();
}

TEST(WWWBase, ResponseHeaderLinesGetAnAddedLineEnd)
{
    // Each added line gets a CR LF of its own even when it already ends in one, so a blank line
    // follows every header in the stored text.
    TestDownload* request = MakeDownload();
    request->AddHeaderLine("HTTP/1.1 200 OK\r\n");
    request->AddHeaderLine("Content-Length: 5\r\n");
    EXPECT_EQ("HTTP/1.1 200 OK\r\n\r\nContent-Length: 5\r\n\r\n", request->GetResponseHeaders());
    request->Release();
}

struct StatusCase
{
    std::vector<std::string> lines;
    bool expectSet;
    // Null means that no error may be set; otherwise the exact text is compared.
    const char* expectError;
};

TEST(WWWBase, ErrorFromStatusLine)
{
    // The error text begins at the status number and ends before the line feed, so a line ending
    // in CR LF keeps its carriage return and one ending in LF alone does not. The rows for 399 and
    // 400 fix the limit: 400 is the first status taken as an error.
    const StatusCase cases[] = {
        {{"HTTP/1.1 404 Not Found\r\n"}, true, "404 Not Found\r"},
        {{"HTTP/1.1 400 Bad Request\n"}, true, "400 Bad Request"},
        {{"HTTP/1.1 399 Odd\r\n"}, false, nullptr},
        {{"HTTP/1.1 200 OK\r\n"}, false, nullptr},
        // The status of the last response counts: a redirect to a missing page is an error.
        {{"HTTP/1.1 302 Found\r\n", "Location: /x\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n"}, true, "404 Not Found\r"},
        {{"HTTP/1.1 301 Moved\r\n", "Location: /y\r\n", "\r\n", "HTTP/1.1 200 OK\r\n"}, false, nullptr},
        {{"HTTP/1.1 302 Found\r\n", "Location: /x\r\n"}, false, nullptr}, // the redirect alone
        {{"HTTP/1.1404\r\n"}, false, nullptr},       // no blank
        {{"FTP 500 failure\r\n"}, false, nullptr},    // not HTTP
        {{"HTTP/1.1 teapot\r\n"}, false, nullptr},    // no number
        {{}, false, nullptr},                          // no headers at all
    };
    for (const StatusCase& c : cases)
    {
        TestDownload* request = MakeDownload();
        for (const std::string& line : c.lines)
            request->AddHeaderLine(line);
        const std::string label = c.lines.empty() ? "<none>" : c.lines.front();
        EXPECT_EQ(c.expectSet, request->SetErrorFromResponseHeaders()) << label;
        if (c.expectError != nullptr)
            EXPECT_STREQ(c.expectError, request->GetError()) << label;
        else
            EXPECT_EQ(nullptr, request->GetError()) << label;
        request->Release();
    }
}

TEST(WWWBase, DecodeEscapedURL)
{
    // An escape takes the two characters after the percent sign, whatever they are: "%41%62c"
    // gives 0x41 'A', 0x62 'b' and then the plain 'c'. Expected texts with a zero byte are built
    // from a count, because a bare literal would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"},
        {"%41%62c", "Abc"},
        {"%zz!", std::string(1, '\0') + "!"}, // not hex digits: byte 0, both consumed
        {"%4x", "\x04"},                      // the number ends at the first non-digit
        {"ab%4", "ab4"},                      // one character left: the '%' is dropped
        {"ab%", "ab"},
        {"100%", "100"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, DecodeEscapedURL(c.first)) << c.first;
    // "%%4" then "1": the first '%' reads "%4", which is not a hex number (byte 0).
    EXPECT_EQ(std::string("\0" "1", 2), DecodeEscapedURL("%%41"));
}

// ---------------------------------------------------------------- completion callbacks

namespace WWWTestsSupport
{
// The clock shared by Frame, which moves it, and TestTimes, which the manager reads it through. It
// outlives a test, so SetUp zeroes it.
DelayedCallTimes gTimes;
void TestTimes(DelayedCallTimes& times) { times = gTimes; }

// Passed as the user data of a call. It must outlive the pending call, which holds only its
// address.
struct CallLog
{
    int calls = 0;
    int cleanups = 0;
    Object* lastObject = nullptr;
};

AsyncCallObjectState OnDone(Object* object, void* userData)
{
    CallLog* log = static_cast<CallLog*>(userData);
    ++log->calls;
    log->lastObject = object;
    return kAsyncCallStateDone;
}
AsyncCallObjectState OnCleanup(void* userData)
{
    ++static_cast<CallLog*>(userData)->cleanups;
    return kAsyncCallStateDone;
}

class WWWCallWhenDone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWholeClassTableForTests();
        gTimes = DelayedCallTimes{0.0, 0.0, 0.0, 0};
        SetDelayedCallTimeSource(&TestTimes);
        m_Manager = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Manager);
        // CallWhenDone is given no manager and finds it through the context, so the slot is filled
        // before a test registers a call.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Manager);
        m_Target = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is deleted, so that no lookup can return a dead
        // pointer.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        delete_object_internal(m_Manager);
        delete_object_internal(m_Target);
        SetDelayedCallTimeSource(nullptr);
        Object::StaticDestroy();
    }
    // One frame of the player loop's dynamic-rate phase.
    void Frame()
    {
        // Count and time move together, so the manager sees a new frame that is also later than
        // the last one.
        gTimes.frameCount += 1;
        gTimes.frameTime += 0.016;
        gTimes.activeTime = gTimes.frameTime;
        m_Manager->Update(DelayedCallManager::kRunDynamicFrameRate);
    }

    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
};
}
using namespace WWWTestsSupport;

TEST_F(WWWCallWhenDone, DoneRequestCallsBackOnceAtTheFirstPass)
{
    TestDownload* request = MakeDownload();
    request->Start();
    request->Join();
    CallLog log;
    request->CallWhenDone(&OnDone, m_Target, &log, &OnCleanup);
    // One reference is the test's, the other belongs to the pending call and goes away when the
    // call has run.
    EXPECT_EQ(2, request->GetRefCount());
    Frame();
    EXPECT_EQ(1, log.calls);
    EXPECT_EQ(m_Target, log.lastObject);
    EXPECT_EQ(1, log.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
    EXPECT_EQ(1, request->GetRefCount()); // the caller's reference is left
    Frame();
    EXPECT_EQ(1, log.calls);
    request->Release();
}

TEST_F(WWWCallWhenDone, PendingCallKeepsTheRequestAliveUntilItRan)
{
    TestDownload::s_Destroyed = 0;
    // Ten bytes in pieces of 4 need three deliveries. Start is not used, so the transfer stands
    // still until the loop below delivers the pieces.
    TestDownload* request = MakeDownload("0123456789", 4);
    CallLog log;
    request->CallWhenDone(&OnDone, m_Target, &log, &OnCleanup);
    request->Release(); // the creator lets go while the call is pending
    EXPECT_EQ(0, TestDownload::s_Destroyed);
    Frame();
    Frame();
    EXPECT_EQ(0, log.calls); // not done yet: the call stays registered
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    while (request->DeliverNextPiece())
    {
    }
    Frame();
    EXPECT_EQ(1, log.calls);
    EXPECT_EQ(1, log.cleanups);
    // The pending call held the last reference, so running it also destroyed the request. The
    // request must not be touched from here on.
    EXPECT_EQ(1, TestDownload::s_Destroyed);
}

TEST_F(WWWCallWhenDone, NullObjectRunsOnlyTheCleanup)
{
    TestDownload* request = MakeDownload();
    request->Start();
    request->Join();
    CallLog log;
    request->CallWhenDone(&OnDone, nullptr, &log, &OnCleanup);
    Frame();
    EXPECT_EQ(0, log.calls);
    EXPECT_EQ(1, log.cleanups);
    // The call's reference is given up even though the callback itself was skipped.
    EXPECT_EQ(1, request->GetRefCount());
    request->Release();
}

TEST_F(WWWCallWhenDone, CallbackMayDestroyItsObject)
{
    struct Local
    {
        static AsyncCallObjectState DestroyObject(Object* object, void* userData)
        {
            // The object is gone when the callback returns, so the manager must not use it
            // afterwards.
            delete_object_internal(object);
            *static_cast<bool*>(userData) = true;
            return kAsyncCallStateDone;
        }
    };
    TestDownload* request = MakeDownload();
    request->Start();
    request->Join();
    bool ran = false;
    request->CallWhenDone(&Local::DestroyObject, m_Target, &ran, nullptr);
    // The pending call already refers to the first object, which the callback deletes. Without
    // this replacement TearDown would delete that object a second time.
    m_Target = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault); // for TearDown
    Frame();
    EXPECT_TRUE(ran);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
    EXPECT_EQ(1, request->GetRefCount());
    request->Release();
}
