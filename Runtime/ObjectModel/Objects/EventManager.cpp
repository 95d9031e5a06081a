#include "Runtime/ObjectModel/Objects/EventManager.h"

#include <string.h>

#include <new>

#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"

namespace
{
// 16 bytes on 32-bit targets; on 64-bit the entry needs more, so the block grows with it.
const int kEventBlockSize = sizeof(EventEntry) > 16 ? (int)sizeof(EventEntry) : 16;
const int kEventChunkSize = 4096;

// Lists are short; longer ones spill to the heap for the duration of one run.
const size_t kInlineRecordCount = 32;
}

void EventEntry::Destroy(EventManager& manager)
{
    // A pooled entry, so no RefCounted; the same rule: raise relaxed, lower acq_rel.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        manager.FreeEntry(this);
}

EventManager::EventManager() : m_AllocatedEntries(0)
{
    m_Pool = OSTRA_NEW(MemoryPool, kMemManager)(false, "EventManager", kEventBlockSize, kEventChunkSize, kMemManager);
}

EventManager::~EventManager()
{
    OSTRA_DELETE(m_Pool, kMemManager);
    m_Pool = nullptr;
}

void EventManager::FreeEntry(EventEntry* entry)
{
    entry->~EventEntry();
    m_Pool->Deallocate(entry);
    --m_AllocatedEntries;
}

EventEntry* EventManager::AddEvent(EventCallback callback, void* userData, EventEntry* head)
{
    void* block = m_Pool->Allocate();
    if (block == nullptr)
        return head;
    memset(block, 0, sizeof(EventEntry));
    EventEntry* entry = new (block) EventEntry();
    entry->referenceCount.store(1, std::memory_order_seq_cst);
    entry->userData = userData;
    entry->callback = callback;
    entry->next = head;
    ++m_AllocatedEntries;
    return entry;
}

EventEntry* EventManager::RemoveEvent(EventEntry* head, EventCallback callback, void* userData)
{
    EventEntry* previous = nullptr;
    for (EventEntry* entry = head; entry != nullptr; previous = entry, entry = entry->next)
    {
        if (entry->callback != callback || entry->userData != userData)
            continue;
        if (previous != nullptr)
            previous->next = entry->next;
        else
            head = entry->next;
        // Its own link stays intact; clearing the callback keeps any run that still holds the
        // entry (a nested one included) from calling a listener that has gone.
        entry->callback = nullptr;
        entry->Destroy(*this);
        return head;
    }
    return head;
}

void EventManager::RemoveEvent(EventEntry* head)
{
    while (head != nullptr)
    {
        EventEntry* next = head->next;
        head->callback = nullptr;
        head->Destroy(*this);
        head = next;
    }
}

bool EventManager::HasEvent(const EventEntry* head, EventCallback callback, void* userData) const
{
    for (const EventEntry* entry = head; entry != nullptr; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

void EventManager::InvokeEvent(EventEntry* head, void* sender, int eventType)
{
    GetEventManager().InvokeEventNonStatic(head, sender, eventType);
}

void EventManager::InvokeEventNonStatic(EventEntry* head, void* sender, int eventType)
{
    if (head == nullptr)
        return;

    size_t count = 0;
    for (EventEntry* entry = head; entry != nullptr; entry = entry->next)
        ++count;

    EventEntry* inlineRecords[kInlineRecordCount];
    EventEntry** records = inlineRecords;
    if (count > kInlineRecordCount)
    {
        records = (EventEntry**)OSTRA_MALLOC(kMemTempAlloc, count * sizeof(EventEntry*));
        if (records == nullptr)
            return;
    }

    size_t recorded = 0;
    for (EventEntry* entry = head; entry != nullptr; entry = entry->next)
    {
        entry->referenceCount.fetch_add(1, std::memory_order_relaxed);
        records[recorded++] = entry;
    }

    for (size_t i = 0; i < recorded; ++i)
    {
        EventEntry* entry = records[i];
        // Above 1 means it is still listed; the callback is re-read as an earlier call may have
        // removed it.
        EventCallback callback = entry->callback;
        if (entry->referenceCount.load(std::memory_order_seq_cst) > 1 && callback != nullptr)
            callback(entry->userData, sender, eventType);
        entry->Destroy(*this);
    }

    if (records != inlineRecords)
        free_alloc_internal(records, kMemTempAlloc);
}

// Object-model hooks -----------------------------------------------------------------------------

namespace
{
void HookAddEvent(EventEntry** list, ObjectEventCallback callback, void* userData)
{
    *list = GetEventManager().AddEvent(callback, userData, *list);
}

void HookRemoveEvent(EventEntry** list, ObjectEventCallback callback, void* userData)
{
    *list = GetEventManager().RemoveEvent(*list, callback, userData);
}

bool HookHasEvent(EventEntry* list, ObjectEventCallback callback, void* userData)
{
    return GetEventManager().HasEvent(list, callback, userData);
}

void HookInvokeEvent(EventEntry* list, void* sender, int eventType)
{
    EventManager::InvokeEvent(list, sender, eventType);
}

void HookRemoveAll(EventEntry** list)
{
    EventEntry* head = *list;
    *list = nullptr;
    GetEventManager().RemoveEvent(head);
}

const ObjectEventFunctions kObjectEventFunctions = {&HookAddEvent, &HookRemoveEvent, &HookHasEvent,
                                                    &HookInvokeEvent, &HookRemoveAll};

// Installing the hooks only stores a pointer, so it is safe during static initialisation.
struct InstallObjectEventFunctions
{
    InstallObjectEventFunctions() { SetObjectEventFunctions(&kObjectEventFunctions); }
};
InstallObjectEventFunctions gInstallObjectEventFunctions;

// Created by the start-up table; an event raised before start-up still creates it on demand.
RuntimeStatic<EventManager> gEventManager(kMemManager);
RegisterRuntimeInitializeAndCleanup gEventManagerRegistration(RuntimeStatic<EventManager>::StaticInitialize,
                                                              RuntimeStatic<EventManager>::StaticDestroy, 0,
                                                              &gEventManager);
}

const ObjectEventFunctions* EventManager::GetObjectEventFunctions()
{
    return &kObjectEventFunctions;
}

EventManager& GetEventManager()
{
    return *gEventManager.EnsureInitialized();
}

const ObjectEventFunctions* GetEventManagerObjectEventFunctions()
{
    return &kObjectEventFunctions;
}
