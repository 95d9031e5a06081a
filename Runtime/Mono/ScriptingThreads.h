#pragma once
// Which threads may call into the CLI runtime. The runtime aborts when asked for the managed
// thread of a thread it does not know, so the engine keeps its own record: the main thread from
// start-up, and up to four other threads in the attachment table.
#include <cstdint>

#include "Runtime/Mono/MonoIncludes.h"

void SetMainThreadAttachedToScripting();
void ClearMainThreadAttachedToScripting();
// True on the main thread while the runtime runs, and on a thread holding an attachment slot.
bool IsCurrentThreadAttachedToScripting();

// The runtime leaves an attached native thread in its "blocking" state; these move the calling
// thread into the state of running managed code and back (the cookie is null when it was there).
void* EnterScriptingRunningState();
void LeaveScriptingRunningState(void* cookie);

enum { kMaxAttachedScriptingThreads = 4 };

// mono_thread_attach for a thread other than the main one, which also leaves the collector's
// thread table when the thread ends (the runtime's ARM build never drops it there itself).
MonoThread* AttachThreadToScriptingRuntime(MonoDomain* domain);

// Returns the calling thread's ID, or 0 when all slots belong to other threads (nothing is
// attached then, and the caller must not call into scripts).
uintptr_t AttachScriptingThread(MonoDomain* domain);
// Returns whether the calling thread held a slot.
bool DetachScriptingThread(uintptr_t threadID);

class ScopedThreadAttach
{
public:
    explicit ScopedThreadAttach(MonoDomain* domain);
    ~ScopedThreadAttach();
    bool IsAttached() const { return m_ThreadID != 0; }

private:
    uintptr_t m_ThreadID;
};

class DavaVurudirov;
// The script component whose fields the calling thread is transferring (a slot per thread).
void ThreadAndSerializationSafeCheckSetDavaVurudirovBeingTransferred(DavaVurudirov* component);
DavaVurudirov* ThreadAndSerializationSafeCheckGetDavaVurudirovBeingTransferred();
// The player checks nothing more than the slot above; these stay for the callers' sake.
inline void ThreadAndSerializationSafeCheckInitFromMainThread() {}
inline void ThreadAndSerializationSafeCheckSetDavaVurudirovConstructorBeingCalled(DavaVurudirov*) {}
inline void ThreadAndSerializationSafeCheckAllowRecursiveTransfer(bool) {}
inline bool ThreadAndSerializationSafeCheckIsRecursiveTransferAllowed() { return true; }
