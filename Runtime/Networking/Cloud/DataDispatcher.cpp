/*
 * Drives one request at a time through a chain of jobs. A handed-over container or a folder walk
 * sets m_CurrentContainer, PrepareDataBlock turns the front of its queue into m_Block, and the
 * client's completion either arms a retry or schedules the purge that leads to the next block or
 * folder. Initialize must come before Start, and PlayerLoopHandler must keep being called, since
 * delayed sends start from it. The members have no lock, so calls, jobs and completions must not
 * overlap.
 */
#include "Runtime/Networking/Cloud/DataDispatcher.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/SpookyV2.h"
#include "Runtime/Networking/Cloud/CloudClock.h"
#include "Runtime/Networking/Cloud/CloudEventInfo.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace OstraEngine
{
namespace CloudWebService
{
namespace
{
const uint32_t kDefaultRetrySeconds = 60;

// The text as one URL path segment: every byte but the unreserved ones as %XX.
void AppendPathSegment(OstraStr& url, const OstraStr& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : text)
    {
        // Plain char may be signed; without the cast a byte above 127 could give a negative index
        // into kHex.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            url.push_back(static_cast<char>(c));
        else
        {
            // The upper four bits give the first digit: a space, 0x20, becomes %20, and a byte of
            // 0xC3 becomes %C3.
            const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
            url.append(escape, 3);
        }
    }
}

std::string LastPathComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? std::string(slash + 1) : std::string(path);
}
} // namespace

DataDispatcher::DataDispatcher(IRestClient& client)
    : m_State(kCloudServiceClosed), m_Config(nullptr), m_Scheduler(nullptr), m_Client(client), m_RestoreBuffer(nullptr),
      m_RestoreBufferSize(0), m_Idle(true), m_CurrentContainer(nullptr), m_BlockEvents(0), m_BlockFlushEvents(0),
      m_BlockQueueEntries(0), m_Attempts(0), m_RetryIndex(0), m_RetryStart(0), m_RetryDelay(0), m_RetryPending(false),
      m_ContinuousRequests(0), m_ExpiredSessionsDropped(0), m_Downloader(this)
{
}

DataDispatcher::~DataDispatcher()
{
    // The client is only referenced and may live on, so it must not keep a pointer to
    // m_Downloader.
    m_Client.SetDownloader(nullptr);
}

bool DataDispatcher::Initialize(const OstraStr& archiveRoot, char* buffer, size_t bufferSize,
                                ICloudJobScheduler* scheduler)
{
    // Only a closed dispatcher takes a new buffer and scheduler, so they cannot change under a
    // running one.
    if (m_State != kCloudServiceClosed)
        return false;
    m_RestoreBuffer = buffer;
    m_RestoreBufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_CurrentContainer = nullptr;
    m_InProgressFolder.clear();
    m_ArchiveRoot = archiveRoot;
    m_RestoreContainer.SetArchiveRoot(archiveRoot);
    m_Client.SetDownloader(&m_Downloader);
    m_State = kCloudServiceStopped;
    return true;
}

bool DataDispatcher::Start(const CloudServiceConfig& config)
{
    if (m_State == kCloudServiceClosed)
        return false;
    if (m_State == kCloudServiceStarted)
        return true;
    m_Config = &config;
    m_Client.SetUrl(config.m_Url);
    m_Client.SetRequestHeader("Accept", "*/*");
    m_Client.SetRequestHeader("Content-Type", "application/json");
    m_State = kCloudServiceStarted;
    // A container still held from before a pause or stop keeps its place and no new walk starts.
    // With a scheduler that runs jobs at once, the first post can happen inside this call.
    if (m_CurrentContainer == nullptr && m_Scheduler != nullptr)
        m_Scheduler->ScheduleJob(&SetupJob, this);
    return true;
}

bool DataDispatcher::Pause()
{
    if (m_State != kCloudServiceStarted)
        return false;
    m_State = kCloudServicePaused;
    return true;
}

bool DataDispatcher::Stop()
{
    if (!IsStartedOrPaused())
        return false;
    m_State = kCloudServiceStopped;
    return true;
}

// Only the state changes here. A request in flight is not cancelled; OnRestDownloaderDone ignores
// its result once the state is neither started nor paused.
bool DataDispatcher::Close()
{
    const bool wasOpen = m_State != kCloudServiceClosed;
    m_State = kCloudServiceClosed;
    return wasOpen;
}

// The scheduler takes plain functions, so the dispatcher travels as the data pointer and must live
// until the job has run.
void DataDispatcher::SetupJob(void* data)
{
    static_cast<DataDispatcher*>(data)->SetupSessionContainerToDispatch();
}

void DataDispatcher::RetryJob(void* data)
{
    static_cast<DataDispatcher*>(data)->PreformRetryWebDispatch();
}

void DataDispatcher::BlockConsumedJob(void* data)
{
    static_cast<DataDispatcher*>(data)->OnDataBlockConsumed();
}

void DataDispatcher::PlayerLoopHandler()
{
    // Pausing stops polling and due retries, but a completion that arrives by itself is still
    // handled.
    if (m_State != kCloudServiceStarted)
        return;
    if (m_Client.NeedsPolling())
        m_Client.PlayerLoopHandler();
    if (m_RetryPending)
    {
        const uint64_t now = GetSecondsSinceEpoch();
        // The first test keeps the unsigned subtraction from wrapping when the clock was set back.
        // A start of 1000 with a delay of 60 is due at 1060.
        if (now >= m_RetryStart && now - m_RetryStart >= m_RetryDelay)
        {
            // Cleared before scheduling, because the job may run at once and arm a new wait, which
            // clearing afterwards would lose.
            m_RetryPending = false;
            m_RetryDelay = 0;
            m_Scheduler->ScheduleJob(&RetryJob, this);
        }
    }
}

void DataDispatcher::ResetNetworkRetryIndex()
{
    m_RetryIndex = 0;
    // The start time stays, so a wait of 300 seconds begun at 1000 is now due at 1010 if the first
    // interval is 10. A pause between continuous requests is changed in the same way.
    if (m_RetryPending && m_Config != nullptr && !m_Config->m_NetworkRetryIntervals.empty())
        m_RetryDelay = m_Config->m_NetworkRetryIntervals[0];
}

void DataDispatcher::OnSessionContainerArchived(SessionContainer& container)
{
    // Remembered so that the folder walk does not take a folder that is still being filled.
    m_InProgressFolder = container.m_FolderName;
}

void DataDispatcher::OnSessionContainerArchivedAndReady(SessionContainer& container)
{
    m_InProgressFolder.clear();
    // When busy, the container is not queued here; its stored folder is found by a later walk.
    if (m_Idle)
        PrepareSessionContainerForDispatching(container);
}

bool DataDispatcher::IsSessionExpired(uint32_t firstAddTime, uint64_t now) const
{
    const uint32_t expiry = m_Config != nullptr ? m_Config->m_SessionExpirySeconds : 0;
    // A first-add time of 0 counts as unknown and never expires, nor does one later than the
    // clock. With an expiry of 3600, a session begun at 1000 expires at 4600.
    return expiry != 0 && firstAddTime != 0 && now >= firstAddTime && now - firstAddTime >= expiry;
}

void DataDispatcher::SetupSessionContainerToDispatch()
{
    // Loops because a container without events is released at once, which leaves
    // m_CurrentContainer null and calls for the next folder.
    while (m_CurrentContainer == nullptr)
    {
        SessionContainer* found = IsStartedOrPaused() ? FindSessionContainerToDispatch() : nullptr;
        if (found == nullptr)
        {
            m_Idle = true;
            m_ContinuousRequests = 0;
            return;
        }
        PrepareSessionContainerForDispatching(*found);
    }
}

// Failures met in the walk are only counted; the report to the service is sent by
// HandleDeleteFailure.
void DataDispatcher::RecordDeleteFailure(const std::string& name)
{
    std::map<std::string, int>::iterator failure = m_DeleteFailures.find(name);
    if (failure == m_DeleteFailures.end())
        m_DeleteFailures[name] = 1;
    else
        ++failure->second;
}

SessionContainer* DataDispatcher::FindSessionContainerToDispatch()
{
    if (!FileSystemIsMounted())
        return nullptr;
    // The second walk retries the deletions the first one could not finish.
    for (int walk = 0; walk < 2; ++walk)
    {
        const uint64_t now = GetSecondsSinceEpoch();
        dynamic_array<FileEntryInfo> entries(kMemCloudService);
        GetFileSystem().Enumerate(m_ArchiveRoot.c_str(), &entries, false);
        if (entries.empty())
            return nullptr;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (!IsStartedOrPaused())
                return nullptr;
            const std::string name = LastPathComponent(entries[i].path);
            // Ends the whole walk, so folders listed after this one wait too.
            if (name == std::string(m_InProgressFolder))
                return nullptr;
            const OstraStr folder(name.c_str());
            // A folder whose deletion failed before is never restored again; it goes straight to
            // another attempt at deleting it.
            if (m_DeleteFailures.find(name) == m_DeleteFailures.end())
            {
                uint32_t time = 0, counter = 0;
                SessionContainer::ConvertFromFolderTime(name.c_str(), time, counter);
                if (IsSessionExpired(time, now))
                    ++m_ExpiredSessionsDropped;
                else if (!m_RestoreContainer.IsDispatched(folder))
                {
                    m_RestoreContainer.ResetData();
                    if (m_RestoreContainer.Restore(folder, m_RestoreBuffer, m_RestoreBufferSize))
                        return &m_RestoreContainer;
                }
            }
            // Reached by folders that failed before, are expired, are marked as dispatched or
            // cannot be restored. A restored folder has returned above and stays stored until its
            // events are sent.
            if (m_RestoreContainer.DeleteArchive(folder))
                m_DeleteFailures.erase(name);
            else
                RecordDeleteFailure(name);
        }
    }
    m_RestoreContainer.ResetData();
    return nullptr;
}

void DataDispatcher::PrepareSessionContainerForDispatching(SessionContainer& container)
{
    if (!IsStartedOrPaused())
        return;
    m_Idle = false;
    container.m_InUse = true;
    container.m_HeldByDispatcher = true;
    // Set before the block is built: a client that finished inside PerformPost would already need
    // it in OnDataBlockConsumed.
    m_CurrentContainer = &container;
    // Zero means an empty queue and no request, so no completion would ever release the container.
    if (PrepareDataBlock(container) == 0)
        ReleaseDispatchSessionContainer(container, false);
}

size_t DataDispatcher::PrepareDataBlock(SessionContainer& container)
{
    const CloudServiceConfig& config = *m_Config;
    // Takes at most one block from the front; OnDataBlockConsumed comes back for the rest. With a
    // limit of 100, 250 entries go out as 100, 100 and 50.
    size_t n = container.GetEventCount();
    if (config.m_MaxEventsPerBlock != 0 && n > config.m_MaxEventsPerBlock)
        n = config.m_MaxEventsPerBlock;
    m_BlockQueueEntries = n;
    m_Block.clear();
    m_BlockEvents = 0;
    m_BlockFlushEvents = 0;
    if (n == 0)
        return 0;
    if (!config.m_EventsKey.empty())
    {
        const DataBlockCounts counts =
            config.m_EventsAsArray
                ? container.GetJsonArrayDataBlock(n, config.m_SessionHeaderKey, config.m_EventsKey, m_Block)
                : container.GetJsonDataBlock(n, config.m_SessionHeaderKey, m_Block);
        m_BlockEvents = counts.events;
        m_BlockFlushEvents = counts.flushEvents;
    }
    else
    {
        // Built from the configured URL each time, so the group of an earlier container does not
        // stay in it.
        OstraStr url = config.m_Url;
        if (!container.m_GroupData.IsEmpty())
        {
            url.push_back('/');
            AppendPathSegment(url, container.m_GroupData.m_Text);
        }
        m_Client.SetUrl(url);
        const CloudEventInfo& first = *container.GetQueue().At(0);
        m_Block = first.m_EventData;
        // Only the first entry is sent, so only one may be purged, however large n is. The
        // returned n merely tells the caller that a request was set up.
        m_BlockQueueEntries = 1;
        m_BlockEvents = 1;
        m_BlockFlushEvents = (first.m_Flags & CloudEventInfo::kFlushContainer) ? 1 : 0;
    }
    SetupWebRequest();
    ++m_ContinuousRequests;
    // With a limit of 5 and a pause of 30, the sixth block is prepared but waits 30 seconds for
    // PlayerLoopHandler to send it. The count restarts at 1 because that block opens the next row.
    if (config.m_MaxContinuousRequests != 0 && config.m_ContinuousRequestPauseSeconds != 0 &&
        m_ContinuousRequests > config.m_MaxContinuousRequests)
    {
        // Enough requests in a row: this one waits out the pause as a retry would.
        m_RetryStart = GetSecondsSinceEpoch();
        m_RetryDelay = config.m_ContinuousRequestPauseSeconds;
        m_RetryPending = true;
        m_ContinuousRequests = 1;
    }
    else
        PreformWebDispatch();
    return n;
}

void DataDispatcher::SetRequestHeader(const char* name, uint64_t value)
{
    // The largest 64-bit value has 20 digits, which fits with the terminating zero.
    char text[24];
    snprintf(text, sizeof(text), "%" PRIu64, value);
    m_Client.SetRequestHeader(name, text);
}

// Runs once per block. Repeats go through PreformWebDispatch alone and rely on the client keeping
// the data and headers set here.
void DataDispatcher::SetupWebRequest()
{
    m_Attempts = 0;
    SetRequestHeader("event_count", m_BlockEvents);
    m_Client.SetData(m_Block.data(), m_Block.size());
    // SpookyHash reads these as seeds before it writes the result; fixed zeros make equal blocks
    // give equal ids.
    uint64_t hash1 = 0, hash2 = 0;
    SpookyHash::Hash128(m_Block.data(), m_Block.size(), &hash1, &hash2);
    Hash128 id;
    memcpy(id.hashData.bytes, &hash1, 8);
    memcpy(id.hashData.bytes + 8, &hash2, 8);
    m_Client.SetRequestHeader("data_block_id", Hash128ToString(id));
    SetRequestHeader("expired_session_dropped", m_ExpiredSessionsDropped);
    // The count now belongs to this block's header; keeping it would report the same sessions
    // again with the next block.
    m_ExpiredSessionsDropped = 0;
}

void DataDispatcher::PreformWebDispatch()
{
    // Counted before sending, so the first try reports 1 and its first repeat 2.
    ++m_Attempts;
    SetRequestHeader("data_retry_count", m_Attempts);
    SetRequestHeader("continuous_request", m_ContinuousRequests);
    m_Client.PerformPost();
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader& downloader)
{
    if (!IsStartedOrPaused())
        return;
    const int status = m_Client.GetResponseStatus();
    // A status from 400 to 499 is final even when the request was aborted: the block is then
    // purged like a delivered one instead of being repeated.
    if (downloader.IsAborted() && !(status >= 400 && status <= 499))
    {
        const std::vector<uint32_t>& intervals = m_Config->m_NetworkRetryIntervals;
        // The index moves before the delay is read and stops at the last entry: with 10, 60 and
        // 300, failures in a row wait 60, 300 and 300. A single entry is used each time.
        if (m_RetryIndex + 1 < intervals.size())
            ++m_RetryIndex;
        m_RetryStart = GetSecondsSinceEpoch();
        m_RetryDelay = intervals.empty() ? kDefaultRetrySeconds : intervals[m_RetryIndex];
        m_RetryPending = true;
        return;
    }
    m_RetryPending = false;
    m_RetryDelay = 0;
    m_RetryIndex = 0;
    m_Scheduler->ScheduleJob(&BlockConsumedJob, this);
}

void DataDispatcher::PreformRetryWebDispatch()
{
    if (!IsStartedOrPaused())
        return;
    if (m_CurrentContainer == nullptr)
    {
        // Only a delete report travels without a container; it is sent again like any block.
        if (!m_Block.empty())
            PreformWebDispatch();
        return;
    }
    SessionContainer& container = *m_CurrentContainer;
    // Checked again here because the session may have passed its expiry while waiting.
    if (IsSessionExpired(container.m_FirstAddTime, GetSecondsSinceEpoch()))
    {
        ++m_ExpiredSessionsDropped;
        // False means a delete report was just posted; a walk started now would put a second
        // request beside it.
        if (ReleaseDispatchSessionContainer(container, true))
            SetupSessionContainerToDispatch();
        return;
    }
    PreformWebDispatch();
}

void DataDispatcher::OnDataBlockConsumed()
{
    // No container means that the finished request was a delete report, so there is nothing to
    // purge. An emptied m_Block also leaves a late retry nothing to send.
    if (m_CurrentContainer == nullptr)
    {
        m_Block.clear();
        SetupSessionContainerToDispatch();
        return;
    }
    SessionContainer& container = *m_CurrentContainer;
    // Purges by queue entries, not by m_BlockEvents, as entries without data are covered but not
    // counted as events.
    container.PurgeEvents(m_BlockQueueEntries);
    // The state can change between scheduling and running when the scheduler defers its jobs.
    if (!IsStartedOrPaused())
    {
        if (!container.m_Dirty)
            return;
        if (container.GetEventCount() == 0)
            ReleaseDispatchSessionContainer(container, false);
        else
        {
            // The remaining entries are archived before the reset, and letting the container go
            // allows the next Start to schedule a walk.
            container.Archive();
            container.ResetData();
            m_CurrentContainer = nullptr;
            m_Idle = true;
        }
        return;
    }
    if (container.GetEventCount() > 0)
        PrepareDataBlock(container);
    else if (ReleaseDispatchSessionContainer(container, true))
        SetupSessionContainerToDispatch();
}

bool DataDispatcher::ReleaseDispatchSessionContainer(SessionContainer& container, bool report)
{
    const bool deleted = container.DeleteArchive(container.m_FolderName);
    if (!deleted && report)
    {
        // The walk checks this mark for folders that m_DeleteFailures does not list, and deletes
        // them instead of sending them twice.
        container.MarkAsDispatched(container.m_FolderName);
        HandleDeleteFailure(container);
        return false;
    }
    container.ResetData();
    m_CurrentContainer = nullptr;
    m_Idle = true;
    return true;
}

void DataDispatcher::HandleDeleteFailure(SessionContainer& container)
{
    m_DeleteFailures[std::string(container.m_FolderName)] = 1;
    // Must come before ResetData, since the report is built from the container.
    const DataBlockCounts counts =
        container.GetDeleteErrorJsonDataBlock(m_Config->m_SessionHeaderKey, m_Config->m_EventsKey, m_Block);
    m_BlockEvents = counts.events;
    m_BlockFlushEvents = 0;
    // The report covers no queue entries, and the null container below is how the retry and
    // consumed jobs recognize it.
    m_BlockQueueEntries = 0;
    container.ResetData();
    m_CurrentContainer = nullptr;
    // The report is in flight: containers handed over meanwhile wait for the folder walk after it.
    m_Idle = false;
    SetupWebRequest();
    PreformWebDispatch();
}
} // namespace CloudWebService
} // namespace OstraEngine
