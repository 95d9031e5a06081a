#pragma once
// Runs functions later: after a delay, optionally repeating, not before the next frame, and only in
// chosen phases of the frame. Each call is bound to an object and runs only while it is loaded.
#include <set>
#include <utility>

#include "Runtime/Foundation/Memory/stl_allocator.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// The clocks the manager schedules against. The time manager installs its source; until one is
// installed every clock reads 0 and the frame count 0.
struct DelayedCallTimes
{
    double fixedTime;  // fixed-step clock
    double frameTime;  // frame clock
    double activeTime; // the clock of the phase being run
    int frameCount;
};
typedef void (*DelayedCallTimeSource)(DelayedCallTimes& times);
void SetDelayedCallTimeSource(DelayedCallTimeSource source);
// Null while none is installed.
DelayedCallTimeSource GetDelayedCallTimeSource();

class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, kClassID_DelayedCallManager, false, false)

public:
    typedef int (*DelayedCall)(Object* object, void* userData);
    typedef void (*CleanupUserData)(void* userData);
    typedef bool (*ShouldCancelCall)(void* callUserData, void* cancelUserData);

    enum
    {
        kRunFixedFrameRate = 0x01,
        kRunDynamicFrameRate = 0x02,
        kRunStartupFrame = 0x04,
        kWaitForNextFrame = 0x08,
        kAfterLoadingCompleted = 0x10,
        kEndOfFrame = 0x20,
        kRunOnClearAll = 0x40
    };

    struct Callback
    {
        double time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall call;
        CleanupUserData cleanup;
        PPtr<Object> object;
        int mode;
        int timeStamp;

        // Equal times keep their scheduling order: a multiset inserts after equal keys.
        bool operator<(const Callback& other) const { return time < other.time; }
    };
    typedef std::multiset<Callback, std::less<Callback>, stl_allocator<Callback, kMemManager> > Container;

    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    virtual void Update(int phaseMask);
    void MainThreadCleanup() override;

    void CallDelayed(DelayedCall call, PPtr<Object> object, float delay, void* userData, float repeatRate,
                     CleanupUserData cleanup, int mode);
    void CancelCallDelayed(PPtr<Object> object, DelayedCall call, ShouldCancelCall shouldCancel, void* cancelData);
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall callA, DelayedCall callB);
    void CancelAllCallDelayed(PPtr<Object> object);
    bool HasDelayedCall(PPtr<Object> object, DelayedCall call, ShouldCancelCall matcher, void* userData) const;
    void ClearAll();

    size_t GetCallCount() const { return m_CallObjects.size(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    void Remove(Container::iterator it);
    template<class Predicate>
    void RemoveMatching(Predicate matches);

    Container m_CallObjects;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

void RegisterClass_DelayedCallManager();
// Manager-context slot 8, or null.
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
