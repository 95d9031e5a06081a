/*
 * Keeps callbacks on objects in a container ordered by due time and runs the due ones when Update
 * is called. CallDelayed turns a clock from the installed time source and a delay into that due
 * time. Callbacks and clean-ups may schedule, cancel or clear calls while Update walks the
 * container, so the walk goes on from m_NextIterator, which is kept off entries being erased. An
 * entry whose object is gone when it comes due is cleaned up without being called.
 */
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"

#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

namespace
{
// With every clock at zero, a call with a positive delay never comes due, and one that waits for
// the next frame keeps waiting for frame 1.
void NoTimeSource(DelayedCallTimes& times)
{
    times.fixedTime = 0.0;
    times.frameTime = 0.0;
    times.activeTime = 0.0;
    times.frameCount = 0;
}

DelayedCallTimeSource gTimeSource = &NoTimeSource;

DelayedCallTimes CurrentTimes()
{
    DelayedCallTimes times;
    gTimeSource(times);
    return times;
}

// The instance-ID map only: a call never loads its object.
Object* FindLoadedObject(PPtr<Object> object)
{
    return Object::IDToPointer(object.GetInstanceID());
}
}

void SetDelayedCallTimeSource(DelayedCallTimeSource source)
{
    gTimeSource = source != nullptr ? source : &NoTimeSource;
}

DelayedCallTimeSource GetDelayedCallTimeSource()
{
    return gTimeSource != &NoTimeSource ? gTimeSource : nullptr;
}

// m_CallObjects must be declared before m_NextIterator: members are initialized in declaration
// order, and the iterator is taken from the container.
DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // Remaining entries are dropped without running anything.
    m_CallObjects.clear();
}

void DelayedCallManager::MainThreadCleanup()
{
    // Pending user data is released here, through the clean-ups, because the destructor calls
    // none.
    ClearAll();
    GlobalGameManager::MainThreadCleanup();
}

void DelayedCallManager::CallDelayed(DelayedCall call, PPtr<Object> object, float delay, void* userData,
                                     float repeatRate, CleanupUserData cleanup, int mode)
{
    DelayedCallTimes times = CurrentTimes();
    double start;
    // With both rate flags set, the earlier clock is the base: fixedTime 4.75, frameTime 5.0 and a
    // delay of 0.5 give a due time of 5.25. Update compares the result with activeTime whichever
    // clock was used.
    if ((mode & kRunDynamicFrameRate) != 0)
        start = (mode & kRunFixedFrameRate) != 0 && times.fixedTime < times.frameTime ? times.fixedTime : times.frameTime;
    else if ((mode & kRunFixedFrameRate) != 0)
        start = times.fixedTime;
    else
        start = times.activeTime;

    Callback callback;
    callback.time = start + delay;
    // A call made in frame 10 with kWaitForNextFrame is held until frame 11, even if its time
    // comes sooner. The -1 passes Update's frame test for any frame count from zero up.
    callback.frame = (mode & kWaitForNextFrame) != 0 ? times.frameCount + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.cleanup = cleanup;
    callback.object = object;
    callback.mode = mode;
    callback.timeStamp = m_TimeStamp;
    m_CallObjects.insert(callback);
}

void DelayedCallManager::Remove(Container::iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    // Copied out because the entry is gone by the time the clean-up runs, and the clean-up may
    // itself change the container.
    CleanupUserData cleanup = it->cleanup;
    void* userData = it->userData;
    m_CallObjects.erase(it);
    if (cleanup != nullptr)
        cleanup(userData);
}

void DelayedCallManager::Update(int phaseMask)
{
    DelayedCallTimes times = CurrentTimes();
    const double now = times.activeTime;
    const int frame = times.frameCount;
    // Entries added by a callback during this update carry the new stamp and are skipped until the
    // next one. If the stamp goes from 7 to 8, a call added meanwhile holds 8 and can run once it
    // reaches 9.
    ++m_TimeStamp;

    Container::iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= now)
    {
        m_NextIterator = it;
        ++m_NextIterator;

        const Callback& entry = *it;
        if ((entry.mode & phaseMask) == 0 || entry.timeStamp == m_TimeStamp || frame < entry.frame)
        {
            it = m_NextIterator;
            continue;
        }

        Object* object = FindLoadedObject(entry.object);
        if (object == nullptr)
        {
            Remove(it);
            it = m_NextIterator;
            continue;
        }

        if (entry.repeat)
        {
            Callback copy = entry;
            // Counts from the due time, not from now, so missed repeats are caught up. Due at 2.0
            // with a rate of 0.5 and now at 3.2, the call runs for 2.0, 2.5 and 3.0 in this update
            // and stays queued for 3.5; kWaitForNextFrame limits it to one run per frame.
            copy.time += copy.repeatRate;
            if ((copy.mode & kWaitForNextFrame) != 0)
                copy.frame = frame + 1;
            // A rate that does not move the call forward would run it forever in this update:
            // hold such a call until the next update instead.
            if (!(copy.time > entry.time))
                copy.timeStamp = m_TimeStamp;
            // The reference entry dangles from here on. The copy is queued before the call, so
            // that the callback can cancel its own repeat.
            m_CallObjects.erase(it);
            Container::iterator inserted = m_CallObjects.insert(copy);
            // A copy that is still due and sorts before the remembered position runs again now.
            if (m_NextIterator == m_CallObjects.end() || inserted->time < m_NextIterator->time)
                m_NextIterator = inserted;
            copy.call(object, copy.userData);
        }
        else
        {
            Callback single = entry;
            m_CallObjects.erase(it);
            int state = single.call(object, single.userData);
            // The clean-up runs only when the call returns 1. The result of a repeating call is
            // ignored, and its clean-up waits until the entry is removed.
            if (state == 1 && single.cleanup != nullptr)
                single.cleanup(single.userData);
        }
        it = m_NextIterator;
    }
    // Outside an update the iterator rests at the end, where it cannot match an entry being
    // removed.
    m_NextIterator = m_CallObjects.end();
}

template<class Predicate>
void DelayedCallManager::RemoveMatching(Predicate matches)
{
    // Unlink first, run the clean-ups after: a clean-up may itself schedule or cancel calls.
    dynamic_array<std::pair<CleanupUserData, void*> > cleanups(kMemTempAlloc);
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Container::iterator current = it++;
        if (!matches(*current))
            continue;
        // When a callback cancels the entry Update would visit next, the walk must move past it
        // before the erase.
        if (current == m_NextIterator)
            ++m_NextIterator;
        if (current->cleanup != nullptr)
            cleanups.push_back(std::make_pair(current->cleanup, current->userData));
        m_CallObjects.erase(current);
    }
    for (size_t i = 0; i < cleanups.size(); ++i)
        cleanups[i].first(cleanups[i].second);
}

// A null shouldCancel cancels every entry with this object and function. Cancelled entries get
// their clean-up but are not called.
void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall call, ShouldCancelCall shouldCancel,
                                           void* cancelData)
{
    RemoveMatching([&](const Callback& entry) {
        return entry.object == object && entry.call == call &&
               (shouldCancel == nullptr || shouldCancel(entry.userData, cancelData));
    });
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall callA, DelayedCall callB)
{
    RemoveMatching([&](const Callback& entry) {
        return entry.object == object && (entry.call == callA || entry.call == callB);
    });
}

void DelayedCallManager::CancelAllCallDelayed(PPtr<Object> object)
{
    RemoveMatching([&](const Callback& entry) { return entry.object == object; });
}

// A single call is already erased when its callback runs, so it does not find itself here; a
// repeating one does.
bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCall call, ShouldCancelCall matcher,
                                        void* userData) const
{
    for (Container::const_iterator it = m_CallObjects.begin(); it != m_CallObjects.end(); ++it)
    {
        if (it->object == object && it->call == call && (matcher == nullptr || matcher(it->userData, userData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Take the entries out first, so calls and clean-ups that schedule again find an empty set.
    Container entries;
    entries.swap(m_CallObjects);
    // If a callback clears the manager during Update, the walk finds the end here and stops
    // instead of following an iterator into the local container.
    m_NextIterator = m_CallObjects.end();
    for (Container::iterator it = entries.begin(); it != entries.end(); ++it)
    {
        if ((it->mode & kRunOnClearAll) != 0)
        {
            Object* object = FindLoadedObject(it->object);
            if (object != nullptr)
                it->call(object, it->userData);
        }
        // Unlike in Update, the clean-up runs whatever the call returned, and also when the object
        // is gone.
        if (it->cleanup != nullptr)
            it->cleanup(it->userData);
    }
}

void RegisterClass_DelayedCallManager()
{
    RegisterInitializeClassCallback(DelayedCallManager::GetClassIDStatic(), &DelayedCallManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGameManagerIfExists(ManagerContext::kDelayedCallManager));
}

// Only for callers that know the manager exists; others should test the pointer from
// GetDelayedCallManagerPtr.
DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}
