#pragma once
// A managed enumerator that a script component steps over several frames. Every pending
// continuation is a delayed call holding one reference; the record ends when the last goes.
#include <cstdint>

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

class Object;
class DavaVurudirov;
class AsyncOperation;

class Coroutine : public ListElement
{
public:
    Coroutine();
    ~Coroutine();

    // One step; 0 when the coroutine ended with it (nothing else referred to it), else 1.
    int Run();
    bool InvokeMoveNext(MonoException** exception);
    void ProcessCoroutineCurrent();
    void HandleIEnumerableCurrentReturnValue(MonoObject* current);

    // Delayed-call callbacks.
    static int ContinueCoroutine(Object* owner, void* coroutine);
    static void CleanupCoroutine(void* coroutine);
    // Drops one reference; 0 when the record was deleted.
    static int CleanupCoroutineReference(Coroutine* coroutine);
    // The managed wrapper's finalizer.
    static void CleanupCoroutineGC(void* coroutine);

    static bool CompareCoroutineMethodName(void* coroutine, void* name);
    static bool CompareCoroutineEnumerator(void* coroutine, void* enumerator);
    static bool CompareCoroutineDirect(void* coroutine, void* other);

    bool IsFinished() const { return m_IsFinished; }
    MonoObject* GetEnumerator() const;
    const char* GetStartMethodName() const;

    MonoObject* m_CoroutineEnumerator;
    uint32_t m_CoroutineEnumeratorGCHandle;
    ScriptingMethodMono m_CoroutineMethod;
    ScriptingMethodMono m_MoveNext;
    ScriptingMethodMono m_Current;
    DavaVurudirov* m_Behaviour;
    int m_RefCount;
    int m_IsReferencedByMono;
    bool m_IsFinished;
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;
    // The operation this coroutine waits for, retained.
    AsyncOperation* m_AsyncOperation;
    // Its resume is still pending (the operation holds one reference of this record).
    bool m_WaitingOnOperation;

    void ReleaseAsyncOperation();

private:
    void Schedule(float delay, int mode);
};

// The record behind a managed Coroutine wrapper (its first field), or null.
Coroutine* CoroutineFromManaged(MonoObject* wrapper);
// A new managed wrapper of the record (which is then marked as referenced); null for null.
MonoObject* CoroutineToManaged(Coroutine* coroutine);

// The managed wrapper's finalizer hands its record over (any thread); the main thread frees the
// handed-over records (at every coroutine start and resume).
void QueueFinalizedCoroutine(void* record);
void ReleaseFinalizedCoroutines();
// At the runtime's shut-down, after its clean-up: frees what the last finalizers handed over and the queue.
void DestroyFinalizedCoroutineQueue();
size_t GetFinalizedCoroutineCount();

// Stops one coroutine: unlinked, ownerless, its waits broken.
void StopCoroutineRecord(Coroutine* coroutine);
