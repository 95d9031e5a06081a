#pragma once
// The two interfaces between the collecting side and whoever schedules its jobs and takes its
// stored containers.
namespace OstraEngine
{
namespace CloudWebService
{
class SessionContainer;

// The states of the event manager and of the dispatcher.
enum CloudServiceState
{
    kCloudServiceClosed = 0,
    kCloudServiceStarted = 1,
    kCloudServicePaused = 2,
    kCloudServiceStopped = 3 // also: initialized
};

class ICloudJobScheduler
{
public:
    typedef void (*JobFunction)(void* data);

    virtual bool Initialize() = 0;
    virtual bool Close() = 0;
    virtual bool ScheduleJob(JobFunction function, void* data) = 0;
    virtual ~ICloudJobScheduler() {}
};

class IDataProducerListener
{
public:
    // The container was stored early and is still being filled.
    virtual void OnSessionContainerArchived(SessionContainer& container) = 0;
    // The container is stored and complete: it may be sent.
    virtual void OnSessionContainerArchivedAndReady(SessionContainer& container) = 0;
    virtual ~IDataProducerListener() {}
};

// Runs every job at once on the thread that schedules it.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() : m_Token(nullptr) {}
    ~CloudJobScheduler() override { Close(); }
    bool Initialize() override;
    bool Close() override;
    bool ScheduleJob(JobFunction function, void* data) override;

private:
    void* m_Token;
};

// The runtime's entry points for this component; both do nothing, as nothing in the runtime
// creates the service.
void InitializeOstraCloudWebServicesModule();
void CleanupOstraCloudWebServicesModule();
} // namespace CloudWebService
} // namespace OstraEngine
