/*
 * Runs managed enumerators as coroutines, one MoveNext per step. Run advances the enumerator,
 * reads its current value and, by that value's class, arranges the next resume: a delayed call,
 * the end of a download or operation, or the end of another coroutine. A pending resume holds a
 * reference in m_RefCount, and CleanupCoroutineReference tears the record down when the count
 * falls to zero. A record with a managed wrapper stays allocated past that point, until the
 * wrapper is finalized and the main thread drains the queue. Stopping clears m_Behaviour, which
 * makes a later resume fail its owner check.
 */
#include "Runtime/Mono/Coroutine.h"

#include <string.h>

#include <mutex>
#include <vector>

#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"

namespace
{
enum
{
    kCoroutineModeNextFrame = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame,
    kCoroutineModeFixed = DelayedCallManager::kRunFixedFrameRate,
    kCoroutineModeEndOfFrame = DelayedCallManager::kEndOfFrame
};

int CoroutinePtrOffset()
{
    // A failed lookup leaves the offset at -1, so the next call tries again, while a found one is
    // kept. With an offset of 16, for example, the record's address lies 16 bytes into the
    // wrapper.
    static int offset = -1;
    if (offset >= 0)
        return offset;
    offset = scripting_class_first_instance_field_offset(GetCoreScriptingClasses().coroutine, "the coroutine's address");
    return offset;
}

// Wrappers are finalized on the runtime's finalizer thread: their records are handed to the main
// thread, which frees them the next time it starts or resumes a coroutine.
std::mutex gFinalizedCoroutinesMutex;
// Allocated when the first record is queued, and read or changed only under the mutex above.
std::vector<Coroutine*>* gFinalizedCoroutines = nullptr;

AsyncOperation* NativeAsyncOperation(MonoObject* wrapper)
{
    const int offset =
        scripting_class_first_instance_field_offset(GetCoreScriptingClasses().asyncOperation, "the operation's address");
    AsyncOperation* operation = nullptr;
    if (offset >= 0)
        memcpy(&operation, (char*)wrapper + offset, sizeof(operation));
    return operation;
}

AsyncCallObjectState ContinueCoroutineAfterOperation(Object* owner, void* coroutine)
{
    // The callback has fired, so ReleaseAsyncOperation must no longer clear it. The flag falls
    // before the step runs because that step may wait on a new operation and set it again.
    static_cast<Coroutine*>(coroutine)->m_WaitingOnOperation = false;
    return Coroutine::ContinueCoroutine(owner, coroutine) == 0 ? kAsyncCallStateDone : kAsyncCallStateContinue;
}

AsyncCallObjectState CleanupCoroutineAfterOperation(void* coroutine)
{
    return Coroutine::CleanupCoroutineReference(static_cast<Coroutine*>(coroutine)) == 0 ? kAsyncCallStateDone
                                                                                      : kAsyncCallStateContinue;
}

// A download's wrapper keeps the native request's address in its first field.
WWW* NativeDownload(MonoObject* wrapper)
{
    const int offset = scripting_class_first_instance_field_offset(GetCoreScriptingClasses().www, "the download's address");
    WWW* download = nullptr;
    if (offset >= 0)
        memcpy(&download, (char*)wrapper + offset, sizeof(download));
    return download;
}

AsyncCallObjectState ContinueCoroutineAfterDownload(Object* owner, void* coroutine)
{
    return Coroutine::ContinueCoroutine(owner, coroutine) == 0 ? kAsyncCallStateDone : kAsyncCallStateContinue;
}

float WaitForSecondsDelay(MonoObject* wait)
{
    // The offset comes from the wait object's own class. Without one the delay stays 0, and the
    // wait becomes a plain next-frame resume.
    const int offset = scripting_class_first_instance_field_offset(mono_object_get_class(wait), "the delay in seconds");
    float seconds = 0.0f;
    if (offset >= 0)
        memcpy(&seconds, (char*)wait + offset, sizeof(seconds));
    return seconds;
}

int OwnerInstanceID(const Coroutine& coroutine)
{
    return coroutine.m_Behaviour != nullptr ? coroutine.m_Behaviour->GetInstanceID() : 0;
}
} // namespace

// A record starts with no references; Run, Schedule and the waits each add their own.
Coroutine::Coroutine()
    : m_CoroutineEnumerator(nullptr), m_CoroutineEnumeratorGCHandle(0), m_Behaviour(nullptr), m_RefCount(0),
      m_IsReferencedByMono(0), m_IsFinished(false), m_ContinueWhenFinished(nullptr), m_WaitingFor(nullptr),
      m_AsyncOperation(nullptr), m_WaitingOnOperation(false)
{
}

void Coroutine::ReleaseAsyncOperation()
{
    if (m_AsyncOperation == nullptr)
        return;
    AsyncOperation* operation = m_AsyncOperation;
    m_AsyncOperation = nullptr;
    // Only a pending callback still points at this record, and clearing it keeps the operation
    // from resuming a coroutine that is being torn down. The reference that callback held is not
    // dropped here: StopCoroutineRecord does that itself.
    if (m_WaitingOnOperation)
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    m_WaitingOnOperation = false;
    operation->Release();
}

Coroutine::~Coroutine()
{
    // Links, list membership and the operation are left alone here, so they must have been undone
    // already. A handle that CleanupCoroutineReference has freed is 0 and is skipped.
    if (m_CoroutineEnumeratorGCHandle != 0)
        scripting_gchandle_free(m_CoroutineEnumeratorGCHandle);
}

MonoObject* Coroutine::GetEnumerator() const
{
    return m_CoroutineEnumeratorGCHandle != 0 ? scripting_gchandle_get_target(m_CoroutineEnumeratorGCHandle) : nullptr;
}

const char* Coroutine::GetStartMethodName() const
{
    return m_CoroutineMethod.IsNull() ? nullptr : mono_method_get_name(m_CoroutineMethod.method);
}

void Coroutine::Schedule(float delay, int mode)
{
    // Without a delayed-call manager nothing can resume it: the coroutine ends with its last reference.
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    if (delayed == nullptr)
        return;
    // Taken before the call is handed over, so the record outlives the wait; CleanupCoroutine
    // gives it back.
    ++m_RefCount;
    delayed->CallDelayed(&Coroutine::ContinueCoroutine, PPtr<Object>(m_Behaviour), delay, this, 0.0f,
                         &Coroutine::CleanupCoroutine, mode);
}

int Coroutine::Run()
{
    // Managed code in the step may stop this coroutine and drop other references, so the step
    // holds one of its own. A resume by a delayed call enters with a count of 1, goes to 2 for the
    // step and back to 1, and Run returns 1. After a result of 0 the caller must not touch the
    // record.
    ++m_RefCount;
    MonoException* exception = nullptr;
    const bool more = InvokeMoveNext(&exception);
    // Read before the cleanup, since the members may no longer exist after it.
    const int count = m_RefCount;
    CleanupCoroutineReference(this);
    // Only the step's own reference was left: the record has gone with it.
    if (count == 1)
        return 0;
    // A step that threw does not resume its waiter. The waiter's reference is dropped when this
    // record loses its last one.
    if (exception != nullptr)
        return 1;
    if (!more)
    {
        if (Coroutine* waiter = m_ContinueWhenFinished)
        {
            // Both links are cut before the waiter runs, because its step may yield another
            // coroutine and set m_WaitingFor anew.
            waiter->m_WaitingFor = nullptr;
            m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour != nullptr)
            {
                // Set before the waiter's step: if that step yields this coroutine again, it
                // continues at once and does not wait for an end that has passed.
                m_IsFinished = true;
                waiter->Run();
            }
            // Drops the reference the waiter took when it began to wait, whether or not it ran.
            CleanupCoroutineReference(waiter);
        }
        return 1;
    }
    // The step may have stopped its own coroutine, in which case the yielded value is not read.
    if (m_Behaviour != nullptr)
        ProcessCoroutineCurrent();
    return 1;
}

bool Coroutine::InvokeMoveNext(MonoException** exception)
{
    *exception = nullptr;
    MonoObject* enumerator = GetEnumerator();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // A released enumerator or a missing helper reads as a normal end, so Run still resumes the
    // waiter.
    if (enumerator == nullptr || core.invokeMoveNext.IsNull())
        return false;
    // The managed helper writes MoveNext's answer into this byte.
    uint8_t result = 0;
    ScriptingInvocation invocation(core.invokeMoveNext);
    invocation.objectInstanceIDContextForException = OwnerInstanceID(*this);
    invocation.logException = true;
    invocation.arguments.AddObject(enumerator);
    invocation.arguments.AddIntPtr(&result);
    invocation.Invoke(exception);
    return *exception == nullptr && result != 0;
}

void Coroutine::ProcessCoroutineCurrent()
{
    MonoObject* enumerator = GetEnumerator();
    ScriptingInvocation invocation(enumerator, m_Current);
    invocation.objectInstanceIDContextForException = OwnerInstanceID(*this);
    invocation.logException = true;
    MonoException* exception = nullptr;
    MonoObject* current = invocation.Invoke(&exception);
    // Nothing is scheduled after a failure here, so no new reference is taken and the coroutine
    // ends when its present ones go.
    if (exception != nullptr)
        return;
    if (current == nullptr)
    {
        Schedule(0.0f, kCoroutineModeNextFrame);
        return;
    }
    HandleIEnumerableCurrentReturnValue(current);
}

void Coroutine::HandleIEnumerableCurrentReturnValue(MonoObject* current)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoClass* klass = mono_object_get_class(current);
    // The wait classes are compared exactly, so an object of a derived class falls through to the
    // later tests. A yielded wait of 2.5 seconds becomes Schedule(2.5f, kCoroutineModeNextFrame).
    if (klass == core.waitForSeconds)
    {
        Schedule(WaitForSecondsDelay(current), kCoroutineModeNextFrame);
        return;
    }
    if (klass == core.waitForFixedUpdate)
    {
        Schedule(0.0f, kCoroutineModeFixed);
        return;
    }
    if (klass == core.waitForEndOfFrame)
    {
        Schedule(-1.0f, kCoroutineModeEndOfFrame);
        return;
    }
    if (klass == core.coroutine)
    {
        Coroutine* other = CoroutineFromManaged(current);
        if (other == nullptr || other->m_IsFinished)
        {
            // A coroutine that has ended will not signal again, so the next step is taken now,
            // inside the current call.
            ContinueCoroutine(m_Behaviour, this);
            return;
        }
        // There is one slot for a waiter. Overwriting it would lose the first waiter's resume and
        // leave its reference undropped, so the second one takes no reference and gets no resume.
        if (other->m_ContinueWhenFinished != nullptr)
        {
            DebugStringToFile("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                              "can wait for another coroutine!",
                              0, __FILE__, __LINE__, kLogModeLog, OwnerInstanceID(*this));
            return;
        }
        // The reference and the two links belong together: either side can be torn down first, and
        // it uses its link to clear the other's.
        ++m_RefCount;
        other->m_ContinueWhenFinished = this;
        m_WaitingFor = other;
        return;
    }
    if (core.www != nullptr && klass == core.www)
    {
        // A download whose native request is gone has nothing to wait for: the coroutine ends.
        WWW* download = NativeDownload(current);
        if (download == nullptr)
            return;
        ++m_RefCount;
        download->CallWhenDone(&ContinueCoroutineAfterDownload, m_Behaviour, this, &CleanupCoroutineAfterOperation);
        return;
    }
    if (core.asyncOperation != nullptr && (klass == core.asyncOperation ||
                                           mono_class_is_subclass_of(klass, core.asyncOperation, false)))
    {
        AsyncOperation* operation = NativeAsyncOperation(current);
        if (operation != nullptr)
        {
            if (operation->IsDone())
            {
                Schedule(0.0f, kCoroutineModeNextFrame);
                return;
            }
            // The second coroutine does not wait for the operation; it logs the error and goes on
            // next frame.
            if (operation->HasCoroutineCallback())
            {
                DebugStringToFile("This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once.",
                                  0, __FILE__, __LINE__, kLogModeError, OwnerInstanceID(*this));
                Schedule(0.0f, kCoroutineModeNextFrame);
                return;
            }
            // Two counts protect the wait: this one keeps the record alive for the operation, and
            // Retain below keeps the operation alive for the record. An earlier operation stays
            // retained after its callback has fired and is released when a new one replaces it.
            ++m_RefCount;
            operation->SetCoroutineCallback(&ContinueCoroutineAfterOperation, m_Behaviour, this,
                                            &CleanupCoroutineAfterOperation);
            m_WaitingOnOperation = true;
            if (m_AsyncOperation != nullptr)
                m_AsyncOperation->Release();
            m_AsyncOperation = operation;
            operation->Retain();
            return;
        }
    }
    MonoClass* enumeratorInterface = mono_class_from_name(mono_get_corlib(), "System.Collections", "IEnumerator");
    if (enumeratorInterface != nullptr && mono_class_is_assignable_from(enumeratorInterface, klass))
    {
        // Taken before the nested coroutine is created, since its first step may already run
        // inside CreateCoroutine.
        ++m_RefCount;
        Coroutine* nested = m_Behaviour->CreateCoroutine(current, ScriptingMethodMono());
        if (nested != nullptr)
        {
            nested->m_ContinueWhenFinished = this;
            m_WaitingFor = nested;
            return;
        }
        // It finished at once or could not start: go on next frame, with the reference just taken.
        --m_RefCount;
        // The plain decrement above cannot free the record, as CleanupCoroutineReference could,
        // and Schedule then takes a reference of its own.
        Schedule(0.0f, kCoroutineModeNextFrame);
        return;
    }
    // Other values, such as a boxed number or a string, wait one frame just as null does.
    Schedule(0.0f, kCoroutineModeNextFrame);
}

int Coroutine::ContinueCoroutine(Object* owner, void* userData)
{
    // This cannot free the coroutine about to resume: while its pending resume holds a reference,
    // CleanupCoroutineGC only clears the wrapper flag.
    ReleaseFinalizedCoroutines();
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Covers an owner that is gone and a coroutine stopped while its resume was pending. The
    // result is non-zero because the record still exists and the caller's reference is still to be
    // dropped.
    if (owner == nullptr || static_cast<Object*>(coroutine->m_Behaviour) != owner)
    {
        DebugStringToFile("Coroutine continue failure", 0, __FILE__, __LINE__, kLogModeError, 0);
        return 1;
    }
    return coroutine->Run();
}

void Coroutine::CleanupCoroutine(void* userData)
{
    CleanupCoroutineReference(static_cast<Coroutine*>(userData));
}

int Coroutine::CleanupCoroutineReference(Coroutine* coroutine)
{
    // A result of 1 means the record still exists, either through other references or through its
    // wrapper; 0 means it has been deleted.
    if (--coroutine->m_RefCount > 0)
        return 1;
    coroutine->m_IsFinished = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // The links are cut first, so the waiter's own teardown does not reach back into this
        // record. The waiter is released, not resumed: if A waits for B and B for C, the end of
        // C's last reference drops the waiting references of B and then, if B has no other, of A.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        CleanupCoroutineReference(waiter);
    }
    if (Coroutine* waited = coroutine->m_WaitingFor)
    {
        waited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->RemoveFromList();
    coroutine->ReleaseAsyncOperation();
    if (coroutine->m_CoroutineEnumeratorGCHandle != 0)
    {
        scripting_gchandle_free(coroutine->m_CoroutineEnumeratorGCHandle);
        // Zeroed so that the destructor does not free the handle a second time.
        coroutine->m_CoroutineEnumeratorGCHandle = 0;
    }
    // The wrapper still stores this address, so the memory must stay until CleanupCoroutineGC
    // handles the finalized wrapper.
    if (coroutine->m_IsReferencedByMono != 0)
        return 1;
    delete coroutine;
    return 0;
}

void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine == nullptr || coroutine->m_IsReferencedByMono == 0)
        return;
    // A resume is still pending. With the flag cleared, the last CleanupCoroutineReference deletes
    // the record.
    if (coroutine->m_RefCount != 0)
    {
        coroutine->m_IsReferencedByMono = 0;
        return;
    }
    if (coroutine->IsInList())
        DebugStringToFile("coroutine->IsInList()", 0, __FILE__, __LINE__, kLogModeError, 0);
    delete coroutine;
}

bool Coroutine::CompareCoroutineMethodName(void* userData, void* name)
{
    const char* methodName = static_cast<Coroutine*>(userData)->GetStartMethodName();
    return methodName != nullptr && strcmp(methodName, static_cast<const char*>(name)) == 0;
}

bool Coroutine::CompareCoroutineEnumerator(void* userData, void* enumerator)
{
    // The argument is the address of an object reference, whereas CompareCoroutineDirect takes the
    // record itself.
    return static_cast<Coroutine*>(userData)->GetEnumerator() == *static_cast<MonoObject**>(enumerator);
}

bool Coroutine::CompareCoroutineDirect(void* userData, void* other)
{
    return userData == other;
}

void QueueFinalizedCoroutine(void* record)
{
    if (record == nullptr)
        return;
    std::lock_guard<std::mutex> guard(gFinalizedCoroutinesMutex);
    if (gFinalizedCoroutines == nullptr)
        gFinalizedCoroutines = new std::vector<Coroutine*>();
    gFinalizedCoroutines->push_back(static_cast<Coroutine*>(record));
}

void ReleaseFinalizedCoroutines()
{
    std::vector<Coroutine*> records;
    {
        std::lock_guard<std::mutex> guard(gFinalizedCoroutinesMutex);
        if (gFinalizedCoroutines == nullptr || gFinalizedCoroutines->empty())
            return;
        // Swapping empties the shared queue under the lock and lets the records be freed outside
        // it, so the finalizer thread is not held up meanwhile.
        records.swap(*gFinalizedCoroutines);
    }
    for (Coroutine* record : records)
        Coroutine::CleanupCoroutineGC(record);
}

void DestroyFinalizedCoroutineQueue()
{
    std::vector<Coroutine*>* queue = nullptr;
    {
        std::lock_guard<std::mutex> guard(gFinalizedCoroutinesMutex);
        queue = gFinalizedCoroutines;
        gFinalizedCoroutines = nullptr;
    }
    if (queue == nullptr)
        return;
    // The runtime is gone, and its handles with it: the records are freed without touching them.
    for (Coroutine* record : *queue)
    {
        if (record == nullptr)
            continue;
        // With the handle at 0 the destructor makes no call into the runtime. A record that still
        // has references is not deleted by the next call and only loses its wrapper flag.
        record->m_CoroutineEnumeratorGCHandle = 0;
        Coroutine::CleanupCoroutineGC(record);
    }
    delete queue;
}

size_t GetFinalizedCoroutineCount()
{
    std::lock_guard<std::mutex> guard(gFinalizedCoroutinesMutex);
    return gFinalizedCoroutines != nullptr ? gFinalizedCoroutines->size() : 0;
}

Coroutine* CoroutineFromManaged(MonoObject* wrapper)
{
    const int offset = CoroutinePtrOffset();
    Coroutine* coroutine = nullptr;
    // A null wrapper or an unknown offset gives null, which the yield code treats like a finished
    // coroutine.
    if (wrapper != nullptr && offset >= 0)
        memcpy(&coroutine, (char*)wrapper + offset, sizeof(coroutine));
    return coroutine;
}

MonoObject* CoroutineToManaged(Coroutine* coroutine)
{
    const int offset = CoroutinePtrOffset();
    MonoClass* klass = GetCoreScriptingClasses().coroutine;
    if (coroutine == nullptr || offset < 0 || klass == nullptr)
        return nullptr;
    MonoObject* wrapper = scripting_object_new(klass);
    if (wrapper == nullptr)
        return nullptr;
    // From here on the record survives a count of zero until its wrapper is finalized. This is a
    // flag and not a count, so it can stand for one wrapper per record.
    coroutine->m_IsReferencedByMono = 1;
    memcpy((char*)wrapper + offset, &coroutine, sizeof(coroutine));
    return wrapper;
}

void StopCoroutineRecord(Coroutine* coroutine)
{
    coroutine->RemoveFromList();
    // A delayed call or download that is still pending is not cancelled here: its resume fails the
    // owner check in ContinueCoroutine, and its cleanup drops the reference.
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* waited = coroutine->m_WaitingFor)
    {
        // The awaited coroutine runs on without a waiter. It can no longer drop the reference
        // taken for the wait, so that is done here.
        waited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
        Coroutine::CleanupCoroutineReference(coroutine);
    }
    else if (coroutine->m_AsyncOperation != nullptr)
    {
        // The operation's pending resume holds one reference: detach it and drop that reference.
        const bool pending = coroutine->m_WaitingOnOperation;
        coroutine->ReleaseAsyncOperation();
        if (pending)
            Coroutine::CleanupCoroutineReference(coroutine);
    }
}
