#pragma once
// Storage and dispatch of the per-object event lists. An object keeps only the head of its list;
// every entry lives in the event manager's pool. Lists may be changed by the callbacks they run.
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "Runtime/ObjectModel/Objects/Object.h"

class MemoryPool;
class EventManager;

struct EventEntry
{
    typedef ObjectEventCallback Callback;

    void* userData;      // handed back to the callback; identifies the listener
    EventEntry* next;    // next entry of the same list, null at the end
    Callback callback;   // cleared once the entry has left its list
    std::atomic<int32_t> referenceCount; // 1 while listed, +1 per running invocation

    // Drops one reference; the last one hands the block back to the pool.
    void Destroy(EventManager& manager);
};

class EventManager
{
public:
    typedef EventEntry::Callback EventCallback;

    EventManager();
    ~EventManager();

    // Returns the new head; the new entry is first. On allocation failure the head is unchanged.
    EventEntry* AddEvent(EventCallback callback, void* userData, EventEntry* head);
    // Unlinks the first matching entry from the head on and returns the new head.
    EventEntry* RemoveEvent(EventEntry* head, EventCallback callback, void* userData);
    // Releases every entry of the list.
    void RemoveEvent(EventEntry* head);
    bool HasEvent(const EventEntry* head, EventCallback callback, void* userData) const;

    // Runs the list with the process-wide manager.
    static void InvokeEvent(EventEntry* head, void* sender, int eventType);
    void InvokeEventNonStatic(EventEntry* head, void* sender, int eventType);

    // Entries handed out and not yet returned to the pool.
    size_t GetAllocatedEntryCount() const { return m_AllocatedEntries; }

    // The hooks the object model forwards its event calls to.
    static const ObjectEventFunctions* GetObjectEventFunctions();

private:
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    friend struct EventEntry;
    void FreeEntry(EventEntry* entry);

    MemoryPool* m_Pool;
    size_t m_AllocatedEntries;
};

// The lazily created process-wide manager.
EventManager& GetEventManager();

struct ObjectEventFunctions;
// The object-event hooks the event manager installs in the object model.
const ObjectEventFunctions* GetEventManagerObjectEventFunctions();
