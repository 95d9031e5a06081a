#include "Runtime/Mono/ScriptingThreads.h"

#include <pthread.h>

#include <atomic>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingLiveness.h"

// Exported by the runtime library; its header is not installed.
extern "C" {
void* mono_threads_enter_gc_unsafe_region_unbalanced(void** stackData);
void mono_threads_exit_gc_unsafe_region_unbalanced(void* cookie, void** stackData);
// The collector's thread table. Only its builds with thread-local allocation (the x86-64 one) drop
// an attached thread from the table when the thread ends, through their per-thread key destructor
// GC_thread_deregister_foreign; the ARM build keeps the entry of an ended thread for good, and its
// next world stop then waits for an acknowledgement that thread can never send (signalling an
// ended thread succeeds and does nothing). The last two are weak: a build has at most one of them.
int GC_thread_is_registered(void);
void GC_delete_thread(pthread_t id) __attribute__((weak));
void GC_thread_deregister_foreign(void* thread) __attribute__((weak));
}

// The runtime copies the stack between its own frames and the marker, which must therefore lie in
// a frame without sanitizer red zones.
__attribute__((noinline, no_sanitize("address"))) void* EnterScriptingRunningState()
{
    void* stackData = nullptr;
    return mono_threads_enter_gc_unsafe_region_unbalanced(&stackData);
}

__attribute__((noinline, no_sanitize("address"))) void LeaveScriptingRunningState(void* cookie)
{
    void* stackData = nullptr;
    mono_threads_exit_gc_unsafe_region_unbalanced(cookie, &stackData);
}

namespace
{
struct AttachSlot
{
    uintptr_t threadID;
    MonoThread* thread;
    // The runtime's thread state before the thread began to run as managed code does.
    void* stateCookie;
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

pthread_key_t s_RuntimeThreadExitKey;
pthread_once_t s_RuntimeThreadExitKeyOnce = PTHREAD_ONCE_INIT;

// Runs as the attached thread ends, after the runtime's own thread clean-up (its key is older). A
// thread that stays attached for its life (the audio mixer's) gives its slot back here.
void LeaveCollectorAtThreadExit(void*)
{
    {
        const uintptr_t self = CurrentThreadID();
        Mutex::AutoLock lock(AttachMutex());
        for (AttachSlot& slot : s_Slots)
            if (slot.threadID == self)
            {
                t_AttachedCount -= slot.count;
                slot = AttachSlot();
            }
    }
    if (&GC_thread_deregister_foreign != nullptr || &GC_delete_thread == nullptr || GC_thread_is_registered() == 0)
        return;
    LockScriptingCollector();
    GC_delete_thread(pthread_self());
    UnlockScriptingCollector();
}

void MakeRuntimeThreadExitKey()
{
    pthread_key_create(&s_RuntimeThreadExitKey, &LeaveCollectorAtThreadExit);
}
} // namespace

MonoThread* AttachThreadToScriptingRuntime(MonoDomain* domain)
{
    MonoThread* thread = mono_thread_attach(domain);
    if (thread != nullptr && !IsCurrentThreadAttachedToScripting())
    {
        pthread_once(&s_RuntimeThreadExitKeyOnce, &MakeRuntimeThreadExitKey);
        pthread_setspecific(s_RuntimeThreadExitKey, thread);
    }
    return thread;
}

void SetMainThreadAttachedToScripting()
{
    s_MainThread = CurrentThreadID();
    // The runtime leaves an attached native thread in its "blocking" state, from which waiting on
    // one of its own contended locks (class loading takes them) aborts the process; the main thread
    // runs as managed code does from start-up until the runtime is gone.
    EnterScriptingRunningState();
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
            slot.thread = alreadyAttached ? nullptr : AttachThreadToScriptingRuntime(domain);
            // As the main thread: out of the runtime's "blocking" state while attached.
            slot.stateCookie = slot.thread ? EnterScriptingRunningState() : nullptr;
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
            {
                LeaveScriptingRunningState(slot.stateCookie);
                mono_thread_detach(slot.thread);
            }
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
