/*
 * Registers each request first, as a GC handle or a listener pointer, and only then consults the
 * cache, so delivery goes through the same lists whether the answer is immediate or late. A fresh
 * cache empties the matching list at once; a failed request takes its own entry out again. The
 * asynchronous path runs from HandleAdsIdAsyncStatus through a background job, which marks the
 * identifier as cached and then delivers to both lists. Queued jobs carry a bare pointer to the
 * handler, so it must outlive them.
 */
#include "Runtime/Foundation/Utilities/AdsIdHandler.h"

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Threads/BackgroundJobQueue.h"

namespace
{
const float kCacheLifetimeSeconds = 120.0f;

RuntimeStatic<AdsIdHandler> s_AdsIdHandler(kMemManager);
RegisterRuntimeInitializeAndCleanup s_AdsIdHandlerRegistration(RuntimeStatic<AdsIdHandler>::StaticInitialize,
                                                               RuntimeStatic<AdsIdHandler>::StaticDestroy, 0,
                                                               &s_AdsIdHandler);

float TimeSinceStartup()
{
    return float(GetUtilityPlayerServices().GetTimeSinceStartup());
}
}

AdsIdHandler::AdsIdHandler()
    : m_IdentifierFlag(false), m_CachedTime(0.0f), m_Cached(false), m_JobScheduled(false), m_State(kStateIdle)
{
}

AdsIdHandler::~AdsIdHandler()
{
}

AdsIdHandler& GetAdsIdHandler()
{
    return *s_AdsIdHandler;
}

bool AdsIdHandler::RequestAdsIdAsync(UtilScriptingObjectPtr delegate)
{
    AddAdsIdDelegate(delegate);
    bool delivered = FetchCachedAdsId();
    if (delivered)
        InvokeAllAdsIdDelegate();
    bool ok = m_State != kStateFailed;
    // A failure left by an earlier fetch makes the answer false even when the cache has just
    // delivered. In that case the delivery has already emptied the list, so there is nothing to
    // drop.
    if (!ok && !delivered)
        DropFailedDelegate();
    return ok;
}

bool AdsIdHandler::RequestAdsIdAsync(IAdsIdListener& listener)
{
    AddAdsIdListeners(listener);
    bool delivered = FetchCachedAdsId();
    if (delivered)
        InvokeAllAdsIdListeners();
    bool ok = m_State != kStateFailed;
    if (!ok && !delivered)
        DropFailedListener(listener);
    return ok;
}

void AdsIdHandler::DropFailedDelegate()
{
    // Only when no fetch could still deliver to it.
    if (m_JobScheduled || m_Delegates.empty())
        return;
    // The newest handle is the one the failing request has just pushed; earlier ones belong to
    // other requests.
    uint32_t handle = m_Delegates.back();
    m_Delegates.pop_back();
    GetUtilityScriptingServices().GCHandleFree(handle);
}

void AdsIdHandler::DropFailedListener(IAdsIdListener& listener)
{
    Mutex::AutoLock lock(m_Mutex);
    // The same listener may be registered more than once, so only the newest entry goes, and only
    // if it is this listener's.
    if (m_JobScheduled || m_Listeners.empty() || m_Listeners.back() != &listener)
        return;
    m_Listeners.pop_back();
}

bool AdsIdHandler::IsCachedAdsIdExpired()
{
    // The comparison is strict: an identifier cached at 10 s is still fresh at 130 s (age exactly
    // 120) and expires just after. Expiry clears the flag but keeps the identifier text.
    if (m_Cached && (TimeSinceStartup() - m_CachedTime) > kCacheLifetimeSeconds)
        m_Cached = false;
    return !m_Cached;
}

bool AdsIdHandler::FetchCachedAdsId()
{
    if (IsCachedAdsIdExpired())
        return FetchAdsId();
    return true;
}

bool AdsIdHandler::FetchAdsId()
{
    // No advertising identifier on this platform.
    m_State = kStateFailed;
    return false;
}

void AdsIdHandler::FetchAsyncAdsId()
{
    m_State = kStateFailed;
}

// Stores the values without marking them as cached; the flag and the time stamp are set in
// ExecuteAsyncFetchAdsIdJob.
void AdsIdHandler::SetCachedAdsId(const OstraStr& identifier, bool flag)
{
    m_Identifier = identifier;
    m_IdentifierFlag = flag;
}

void AdsIdHandler::SetStateError(const OstraStr& error)
{
    m_State = kStateFailed;
    m_ErrorText = error;
}

void AdsIdHandler::HandleAdsIdAsyncStatus(bool accepted)
{
    Mutex::AutoLock lock(m_Mutex);
    if (accepted)
    {
        // Set before scheduling, because the job may run inside the next call and record a failure
        // that a later assignment would overwrite.
        m_State = kStateAsyncFetching;
        ScheduleJobToFetchAsyncAdsId();
    }
    else
        m_State = kStateIdle;
}

void AdsIdHandler::ScheduleJobToFetchAsyncAdsId()
{
    // Must precede the hand-over: the job clears this flag, and if it ran at once a later
    // assignment would leave it set with no job pending.
    m_JobScheduled = true;
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue && queue->IsInitialized())
        queue->ScheduleJob(ExecuteAsyncFetchAdsIdJobStatic, this);
    else
        ExecuteAsyncFetchAdsIdJob(); // background jobs run at once here anyway
}

void AdsIdHandler::ExecuteAsyncFetchAdsIdJob()
{
    m_JobScheduled = false;
    FetchAsyncAdsId();
    // The fetch above does not touch m_Identifier here, so a value stored earlier decides the
    // outcome. With none, nobody is called and the waiting entries stay in their lists.
    if (m_Identifier.empty())
    {
        m_Cached = false;
        return;
    }
    m_Cached = true;
    m_CachedTime = TimeSinceStartup();
    InvokeAllDelegateAndListeners();
}

void AdsIdHandler::InvokeAllDelegateAndListeners()
{
    // With a running queue the script delegates are called on the main thread, while the native
    // listeners are called on the thread that runs this method.
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue && queue->IsInitialized())
        queue->ScheduleMainThreadJob(ExecuteOnMainThreadAdsIdJobDoneStatic, this);
    else
        InvokeAllAdsIdDelegate();
    InvokeAllAdsIdListeners();
}

void AdsIdHandler::InvokeAllAdsIdDelegate()
{
    // Take the list first: a delegate may request again while we deliver.
    std::list<uint32_t> handles;
    handles.swap(m_Delegates);
    IUtilityScriptingServices& scripting = GetUtilityScriptingServices();
    for (std::list<uint32_t>::iterator it = handles.begin(); it != handles.end(); ++it)
    {
        // The handle is freed only after the call, which still needs it to look up the delegate.
        InvokeAdsIdDoneDelegate(*it);
        scripting.GCHandleFree(*it);
    }
}

void AdsIdHandler::InvokeAllAdsIdListeners()
{
    Mutex::AutoLock lock(m_Mutex);
    std::list<IAdsIdListener*> listeners;
    // The swap leaves the member list empty, so each registration is answered once; a listener
    // must register again for the next result.
    listeners.swap(m_Listeners);
    for (std::list<IAdsIdListener*>::iterator it = listeners.begin(); it != listeners.end(); ++it)
        (*it)->OnAdsIdReceived(m_Identifier, m_IdentifierFlag, m_ErrorText);
}

void AdsIdHandler::InvokeAdsIdDoneDelegate(uint32_t handle)
{
    IUtilityScriptingServices& scripting = GetUtilityScriptingServices();
    UtilScriptingObjectPtr delegate = scripting.GCHandleGetTarget(handle);
    if (!delegate)
        return;
    UtilScriptingObjectPtr exception = nullptr;
    scripting.InvokeDelegate(delegate, std::string(m_Identifier.c_str(), m_Identifier.size()), m_IdentifierFlag,
                             std::string(m_ErrorText.c_str(), m_ErrorText.size()), &exception);
    // A script exception is logged and goes no further, so the remaining delegates are still
    // called.
    if (exception)
        scripting.LogException(exception, 0, nullptr);
}

void AdsIdHandler::AddAdsIdDelegate(UtilScriptingObjectPtr delegate)
{
    m_Delegates.push_back(GetUtilityScriptingServices().GCHandleNew(delegate));
}

void AdsIdHandler::AddAdsIdListeners(IAdsIdListener& listener)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Listeners.push_back(&listener);
}

size_t AdsIdHandler::GetListenerCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Listeners.size();
}

void AdsIdHandler::ExecuteAsyncFetchAdsIdJobStatic(void* handler)
{
    static_cast<AdsIdHandler*>(handler)->ExecuteAsyncFetchAdsIdJob();
}

void AdsIdHandler::ExecuteOnMainThreadAdsIdJobDoneStatic(void* handler)
{
    static_cast<AdsIdHandler*>(handler)->InvokeAllAdsIdDelegate();
}
