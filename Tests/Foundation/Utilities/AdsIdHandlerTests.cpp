#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"
#include "Runtime/Foundation/Utilities/AdsIdHandler.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

namespace AdsIdHandlerTestsSupport
{
// A stand-in scripting runtime that tracks GC handles and records delegate calls.
class FakeScripting : public IUtilityScriptingServices
{
public:
    std::map<uint32_t, UtilScriptingObjectPtr> handles;
    std::set<UtilScriptingObjectPtr> collected, throwing;
    std::vector<std::string> calls; // "delegate:identifier:flag:error"
    int exceptionsLogged = 0;
    uint32_t next = 1;

    uint32_t GCHandleNew(UtilScriptingObjectPtr o) override
    {
        handles[next] = o;
        return next++;
    }
    UtilScriptingObjectPtr GCHandleGetTarget(uint32_t h) override
    {
        auto it = handles.find(h);
        if (it == handles.end() || collected.count(it->second))
            return nullptr;
        return it->second;
    }
    void GCHandleFree(uint32_t h) override { EXPECT_EQ(1u, handles.erase(h)) << "handle freed twice or unknown"; }
    void InvokeDelegate(UtilScriptingObjectPtr d, const std::string& id, bool flag, const std::string& error,
                        UtilScriptingObjectPtr* exception) override
    {
        calls.push_back(std::to_string(reinterpret_cast<uintptr_t>(d)) + ":" + id + ":" + (flag ? "1" : "0") + ":" + error);
        if (throwing.count(d))
            *exception = d;
    }
    void LogException(UtilScriptingObjectPtr, int, const char*) override { ++exceptionsLogged; }
    UtilScriptingObjectPtr NewStringUTF16(const uint16_t*) override { return nullptr; }
    const uint16_t* GetStringChars(UtilScriptingObjectPtr, int* length) override
    {
        *length = 0;
        return nullptr;
    }
};

class FakeClock : public IUtilityPlayerServices
{
public:
    double now = 0;
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    double GetTimeSinceStartup() override { return now; }
};

class RecordingListener : public IAdsIdListener
{
public:
    std::vector<std::string> received;
    void OnAdsIdReceived(const OstraStr& id, bool flag, const OstraStr& error) override
    {
        received.push_back(std::string(id.c_str()) + ":" + (flag ? "1" : "0") + ":" + error.c_str());
    }
};

UtilScriptingObjectPtr Obj(uintptr_t v) { return reinterpret_cast<UtilScriptingObjectPtr>(v); }

class UtilAdsIdHandler : public testing::Test
{
protected:
    void SetUp() override
    {
        SetUtilityScriptingServices(&m_Scripting);
        SetUtilityPlayerServices(&m_Clock);
    }
    void TearDown() override
    {
        SetUtilityScriptingServices(nullptr);
        SetUtilityPlayerServices(nullptr);
    }
    FakeScripting m_Scripting;
    FakeClock m_Clock;
    AdsIdHandler m_Handler;
};
}
using namespace AdsIdHandlerTestsSupport;

TEST_F(UtilAdsIdHandler, OnThisPlatformRequestsFailAndReleaseTheirDelegate)
{
    EXPECT_EQ(AdsIdHandler::kStateIdle, m_Handler.GetState());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(m_Handler.RequestAdsIdAsync(Obj(0x100 + i)));
        EXPECT_EQ(AdsIdHandler::kStateFailed, m_Handler.GetState());
    }
    EXPECT_TRUE(m_Scripting.calls.empty());
    // Nothing is held: no list growth, every pinned handle freed.
    EXPECT_EQ(0u, m_Handler.GetDelegateCount());
    EXPECT_TRUE(m_Scripting.handles.empty());

    RecordingListener listener;
    EXPECT_FALSE(m_Handler.RequestAdsIdAsync(listener));
    EXPECT_EQ(0u, m_Handler.GetListenerCount());
    EXPECT_TRUE(listener.received.empty());
    EXPECT_FALSE(GetAdsIdHandler().RequestAdsIdAsync(Obj(0x1)));
}

TEST_F(UtilAdsIdHandler, FreshCacheAnswersAtOnce)
{
    m_Handler.SetCachedAdsId("ad-id", true);
    m_Clock.now = 150;
    m_Handler.SetCachedTime(50); // cached 100 seconds ago
    m_Scripting.collected.insert(Obj(0x200));
    // A delegate whose target is gone is skipped, but its handle is still freed.
    EXPECT_TRUE(m_Handler.RequestAdsIdAsync(Obj(0x200)));
    EXPECT_TRUE(m_Scripting.calls.empty());
    EXPECT_TRUE(m_Handler.RequestAdsIdAsync(Obj(0x201)));
    ASSERT_EQ(1u, m_Scripting.calls.size());
    EXPECT_EQ(std::to_string(0x201) + ":ad-id:1:", m_Scripting.calls[0]);
    EXPECT_EQ(0u, m_Handler.GetDelegateCount());
    EXPECT_TRUE(m_Scripting.handles.empty());

    RecordingListener listener;
    EXPECT_TRUE(m_Handler.RequestAdsIdAsync(listener));
    ASSERT_EQ(1u, listener.received.size());
    EXPECT_EQ("ad-id:1:", listener.received[0]);
}

TEST_F(UtilAdsIdHandler, ExpiredCacheAsksThePlatform)
{
    m_Handler.SetCachedAdsId("ad-id", false);
    m_Clock.now = 171;
    m_Handler.SetCachedTime(50); // 121 seconds old
    EXPECT_TRUE(m_Handler.IsCachedAdsIdExpired());
    EXPECT_FALSE(m_Handler.IsCached());
    EXPECT_FALSE(m_Handler.RequestAdsIdAsync(Obj(0x300)));
    EXPECT_EQ(AdsIdHandler::kStateFailed, m_Handler.GetState());
    EXPECT_TRUE(m_Scripting.calls.empty());
    EXPECT_TRUE(m_Scripting.handles.empty());
}

TEST_F(UtilAdsIdHandler, DeliveryCallsEveryDelegateEvenAfterAThrow)
{
    m_Handler.AddAdsIdDelegate(Obj(0x400));
    m_Handler.AddAdsIdDelegate(Obj(0x401));
    m_Handler.AddAdsIdDelegate(Obj(0x402));
    m_Scripting.throwing.insert(Obj(0x400));
    m_Handler.SetCachedAdsId("x", false);
    m_Handler.SetStateError("err");
    m_Handler.InvokeAllAdsIdDelegate();
    EXPECT_EQ(3u, m_Scripting.calls.size());
    EXPECT_EQ(std::to_string(0x402) + ":x:0:err", m_Scripting.calls[2]);
    EXPECT_EQ(1, m_Scripting.exceptionsLogged);
    EXPECT_TRUE(m_Scripting.handles.empty());
    EXPECT_EQ(0u, m_Handler.GetDelegateCount());
}

TEST_F(UtilAdsIdHandler, AsynchronousFetchOutcomes)
{
    // On this platform the job finds no identifier: the cache stays off and nobody is called.
    RecordingListener listener;
    m_Handler.AddAdsIdListeners(listener);
    m_Handler.HandleAdsIdAsyncStatus(true);
    EXPECT_FALSE(m_Handler.IsJobScheduled());
    EXPECT_FALSE(m_Handler.IsCached());
    EXPECT_EQ(AdsIdHandler::kStateFailed, m_Handler.GetState());
    EXPECT_TRUE(listener.received.empty());
    m_Handler.HandleAdsIdAsyncStatus(false);
    EXPECT_EQ(AdsIdHandler::kStateIdle, m_Handler.GetState());

    // An identifier reported before the job runs is cached and delivered to everybody waiting.
    m_Handler.AddAdsIdDelegate(Obj(0x500));
    m_Handler.SetCachedAdsId("later", true);
    m_Clock.now = 7;
    m_Handler.ExecuteAsyncFetchAdsIdJob();
    EXPECT_TRUE(m_Handler.IsCached());
    ASSERT_EQ(1u, listener.received.size()); // listeners at once, on the fetching thread
    EXPECT_EQ("later:1:", listener.received[0]);
    EXPECT_TRUE(m_Scripting.calls.empty());  // delegates wait for the main thread's job list
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    ASSERT_EQ(1u, m_Scripting.calls.size());
    EXPECT_EQ(0u, m_Handler.GetListenerCount());
    EXPECT_TRUE(m_Scripting.handles.empty());
}
