#pragma once
// The reference-counted base of every asynchronous operation. The owner calls InvokeCoroutine when
// the operation completes, which resumes the script waiting on it.
#include <atomic>
#include <cstdint>

class Object;

// What a coroutine or clean-up step answers (the delayed-call manager's states).
enum AsyncCallObjectState
{
    kAsyncCallStateDone = 0,
    kAsyncCallStateContinue = 1
};

class AsyncOperation
{
public:
    typedef AsyncCallObjectState (*CoroutineCallback)(Object* object, void* userData);
    typedef AsyncCallObjectState (*CleanupCallback)(void* userData);

    AsyncOperation();

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Drops one reference; the last one deletes the operation. Safe from any thread.
    void Release() const;
    void Retain() const { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    int GetRefCount() const { return m_RefCount.load(); }

    // Stores the waiting object as its instance ID; all nulls detach the coroutine.
    void SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CleanupCallback cleanup);
    // Resumes the waiting script (when its object still exists), then runs the clean-up once.
    void InvokeCoroutine();
    // Abandons the coroutine: clean-up only, no resume.
    void CleanupCoroutine();
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }

protected:
    virtual ~AsyncOperation() {}

private:
    mutable std::atomic<int32_t> m_RefCount;
    CoroutineCallback m_CoroutineCallback;
    CleanupCallback m_CleanupCallback;
    void* m_UserData;
    int32_t m_WaitingObjectInstanceID;
};
