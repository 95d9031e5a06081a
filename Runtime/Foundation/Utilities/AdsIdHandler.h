#pragma once
// Answers requests for the device's advertising identifier. A fresh cached identifier (at most
// 120 seconds old) is delivered at once; otherwise the platform is asked. This TV platform has
// no advertising identifier: every fetch fails and requests answer false.
#include <list>

#include "Runtime/Foundation/Memory/OstraStr.h"

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

class IAdsIdListener
{
public:
    virtual void OnAdsIdReceived(const OstraStr& identifier, bool flag, const OstraStr& error) = 0;

protected:
    virtual ~IAdsIdListener() {}
};

class AdsIdHandler
{
public:
    AdsIdHandler();
    ~AdsIdHandler();

    // Both return false when the platform failed (state 1). A request that fails outright is not
    // kept: its delegate handle is freed (or its listener forgotten) at once.
    bool RequestAdsIdAsync(UtilScriptingObjectPtr delegate);
    bool RequestAdsIdAsync(IAdsIdListener& listener);

    bool IsCachedAdsIdExpired();
    bool FetchCachedAdsId();

    // Platform side.
    bool FetchAdsId();
    void FetchAsyncAdsId();
    void SetCachedAdsId(const OstraStr& identifier, bool flag);
    void SetStateError(const OstraStr& error);
    void HandleAdsIdAsyncStatus(bool accepted);

    void ScheduleJobToFetchAsyncAdsId();
    void ExecuteAsyncFetchAdsIdJob();
    void InvokeAllDelegateAndListeners();
    void InvokeAllAdsIdDelegate();
    void InvokeAllAdsIdListeners();
    void InvokeAdsIdDoneDelegate(uint32_t handle);
    void AddAdsIdDelegate(UtilScriptingObjectPtr delegate);
    void AddAdsIdListeners(IAdsIdListener& listener);

    static void ExecuteAsyncFetchAdsIdJobStatic(void* handler);
    static void ExecuteOnMainThreadAdsIdJobDoneStatic(void* handler);

    enum State
    {
        kStateIdle = 0,
        kStateFailed = 1,
        kStateAsyncFetching = 3
    };

    int GetState() const { return m_State; }
    bool IsCached() const { return m_Cached; }
    bool IsJobScheduled() const { return m_JobScheduled; }
    size_t GetDelegateCount() const { return m_Delegates.size(); }
    size_t GetListenerCount();
    const OstraStr& GetIdentifier() const { return m_Identifier; }

    // Test hook: marks the identifier as cached at the given time since start-up.
    void SetCachedTime(float seconds)
    {
        m_CachedTime = seconds;
        m_Cached = true;
    }

private:
    // The failed request answered false and nothing is under way: release what it registered.
    void DropFailedDelegate();
    void DropFailedListener(IAdsIdListener& listener);

    OstraStr m_Identifier;
    bool m_IdentifierFlag;
    OstraStr m_ErrorText;
    float m_CachedTime;
    bool m_Cached;
    bool m_JobScheduled;
    int m_State;
    std::list<uint32_t> m_Delegates;
    std::list<IAdsIdListener*> m_Listeners;
    Mutex m_Mutex;
};

AdsIdHandler& GetAdsIdHandler();
