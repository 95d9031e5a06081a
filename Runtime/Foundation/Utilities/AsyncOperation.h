#pragma once
// The reference-counted base of every asynchronous operation. The owner calls InvokeCoroutine when
// the operation completes, which resumes the script waiting on it.
#include <cstdint>

#include "Runtime/Foundation/Utilities/RefCounted.h"

class Object;

// What a coroutine or clean-up step answers (the delayed-call manager's states).
enum AsyncCallObjectState
{
    kAsyncCallStateDone = 0,
    kAsyncCallStateContinue = 1
};

// Starts with one reference, the creator's; Retain and Release are safe from any thread and the
// last release deletes the operation.
class AsyncOperation : public RefCounted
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
    // Stores the waiting object as its instance ID; all nulls detach the coroutine.
    void SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CleanupCallback cleanup);
    // Resumes the waiting script (when its object still exists), then runs the clean-up once.
    void InvokeCoroutine();
    // Abandons the coroutine: clean-up only, no resume.
    void CleanupCoroutine();
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }

protected:
    ~AsyncOperation() override {}

private:
    CoroutineCallback m_CoroutineCallback;
    CleanupCallback m_CleanupCallback;
    void* m_UserData;
    int32_t m_WaitingObjectInstanceID;
};
