#pragma once
// Posts stored session containers to the collecting web service: containers handed over by the
// event manager, or found later in the archive folder, become JSON data blocks posted one at a time
// through an IRestClient, repeated after the configured delays, dropped when too old, deleted once
// sent. A folder that cannot be deleted is marked and reported once.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Networking/Cloud/CloudInterfaces.h"
#include "Runtime/Networking/Cloud/RestClient.h"
#include "Runtime/Networking/Cloud/SessionContainer.h"

namespace OstraEngine
{
namespace CloudWebService
{
struct CloudServiceConfig
{
    bool m_EventsAsArray = false;               // else newline-delimited
    uint32_t m_MaxEventsPerBlock = 0;           // 0: no limit
    uint32_t m_SessionExpirySeconds = 0;        // 0: sessions never expire
    uint32_t m_MaxContinuousRequests = 0;       // 0: no limit
    uint32_t m_ContinuousRequestPauseSeconds = 0;
    OstraStr m_SessionHeaderKey;
    OstraStr m_EventsKey;                       // empty: raw mode, one event per request
    OstraStr m_Url;
    std::vector<uint32_t> m_NetworkRetryIntervals;
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:

    explicit DataDispatcher(IRestClient& client);
    ~DataDispatcher() override;

    bool Initialize(const OstraStr& archiveRoot, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler);
    // The configuration stays the caller's and must outlive the dispatcher's use of it.
    bool Start(const CloudServiceConfig& config);
    bool Pause();
    bool Stop();
    bool Close();
    bool IsStartedOrPaused() const { return m_State == kCloudServiceStarted || m_State == kCloudServicePaused; }
    int GetState() const { return m_State; }
    // Polls the client and runs a retry that is due; once per frame on the main thread.
    void PlayerLoopHandler();
    void ResetNetworkRetryIndex();
    // A request header of the client, the value in decimal.
    void SetRequestHeader(const char* name, uint64_t value);

    void OnSessionContainerArchived(SessionContainer& container) override;
    void OnSessionContainerArchivedAndReady(SessionContainer& container) override;
    void OnRestDownloaderDone(RestDownloader& downloader) override;

    bool IsIdle() const { return m_Idle; }
    bool IsRetryPending() const { return m_RetryPending; }
    uint32_t GetRetryDelay() const { return m_RetryDelay; }
    uint64_t GetRetryStartTime() const { return m_RetryStart; }
    const std::map<std::string, int>& GetDeleteFailures() const { return m_DeleteFailures; }

private:
    static void SetupJob(void* data);
    static void RetryJob(void* data);
    static void BlockConsumedJob(void* data);

    void SetupSessionContainerToDispatch();
    SessionContainer* FindSessionContainerToDispatch();
    void PrepareSessionContainerForDispatching(SessionContainer& container);
    size_t PrepareDataBlock(SessionContainer& container);
    void SetupWebRequest();
    void PreformWebDispatch();
    void PreformRetryWebDispatch();
    void OnDataBlockConsumed();
    bool ReleaseDispatchSessionContainer(SessionContainer& container, bool report);
    void HandleDeleteFailure(SessionContainer& container);
    bool IsSessionExpired(uint32_t firstAddTime, uint64_t now) const;
    void RecordDeleteFailure(const std::string& name);

    int m_State;
    const CloudServiceConfig* m_Config;
    ICloudJobScheduler* m_Scheduler;
    IRestClient& m_Client;
    OstraStr m_ArchiveRoot;
    char* m_RestoreBuffer;
    size_t m_RestoreBufferSize;
    OstraStr m_InProgressFolder;
    bool m_Idle;
    SessionContainer* m_CurrentContainer;
    OstraStr m_Block;
    uint32_t m_BlockEvents;
    uint32_t m_BlockFlushEvents;
    size_t m_BlockQueueEntries; // queue entries the block covers, events without data included
    uint32_t m_Attempts;
    size_t m_RetryIndex;
    uint64_t m_RetryStart;
    uint32_t m_RetryDelay;
    bool m_RetryPending;
    uint32_t m_ContinuousRequests;
    uint32_t m_ExpiredSessionsDropped;
    RestDownloader m_Downloader;
    SessionContainer m_RestoreContainer;
    std::map<std::string, int> m_DeleteFailures;
};
} // namespace CloudWebService
} // namespace OstraEngine
