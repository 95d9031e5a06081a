#include "Runtime/Mono/ScriptingThreads.h"

#include <pthread.h>

#include <atomic>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
struct AttachSlot
{
    uintptr_t threadID;
    MonoThread* thread;
    int count;
};

Mutex& AttachMutex()
{
    static Mutex mutex;
    return mutex;
}
AttachSlot s_Slots[kMaxAttachedScriptingThreads];
std::atomic<uintptr_t> s_MainThread(0);
thread_local int t_AttachedCount = 0;
thread_local DavaVurudirov* t_BeingTransferred = nullptr;

uintptr_t CurrentThreadID()
{
    return (uintptr_t)pthread_self();
}
} // namespace

void SetMainThreadAttachedToScripting()
{
    s_MainThread = CurrentThreadID();
}

void ClearMainThreadAttachedToScripting()
{
    s_MainThread = 0;
}

bool IsCurrentThreadAttachedToScripting()
{
    const uintptr_t main = s_MainThread;
    return (main != 0 && main == CurrentThreadID()) || t_AttachedCount > 0;
}

uintptr_t AttachScriptingThread(MonoDomain* domain)
{
    const uintptr_t self = CurrentThreadID();
    Mutex::AutoLock lock(AttachMutex());
    // The caller's own slot first, so that a thread never holds two slots.
    for (AttachSlot& slot : s_Slots)
        if (slot.threadID == self)
        {
            ++slot.count;
            ++t_AttachedCount;
            return self;
        }
    // The main thread belongs to the runtime from start-up: its slot never detaches it.
    const bool alreadyAttached = IsCurrentThreadAttachedToScripting();
    if (!alreadyAttached && !domain)
        return 0;
    for (AttachSlot& slot : s_Slots)
        if (slot.threadID == 0)
        {
            slot.threadID = self;
            slot.thread = alreadyAttached ? nullptr : mono_thread_attach(domain);
            slot.count = 1;
            ++t_AttachedCount;
            return self;
        }
    return 0;
}

bool DetachScriptingThread(uintptr_t)
{
    const uintptr_t self = CurrentThreadID();
    Mutex::AutoLock lock(AttachMutex());
    for (AttachSlot& slot : s_Slots)
    {
        if (slot.threadID != self)
            continue;
        --t_AttachedCount;
        if (--slot.count == 0)
        {
            if (slot.thread)
                mono_thread_detach(slot.thread);
            slot = AttachSlot();
        }
        return true;
    }
    return false;
}

ScopedThreadAttach::ScopedThreadAttach(MonoDomain* domain) : m_ThreadID(AttachScriptingThread(domain))
{
}

ScopedThreadAttach::~ScopedThreadAttach()
{
    if (m_ThreadID)
        DetachScriptingThread(m_ThreadID);
}

void ThreadAndSerializationSafeCheckSetDavaVurudirovBeingTransferred(DavaVurudirov* component)
{
    t_BeingTransferred = component;
}

DavaVurudirov* ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred()
{
    return t_BeingTransferred;
}
