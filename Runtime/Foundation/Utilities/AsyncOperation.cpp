/*
 * Holds at most one waiting coroutine per operation, and a non-null m_CoroutineCallback is the
 * sign that one is waiting. Completion and abandonment both clear it before calling out, so
 * whichever comes first wins.
 */
#include "Runtime/Foundation/Utilities/AsyncOperation.h"

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"

AsyncOperation::AsyncOperation()
    : m_CoroutineCallback(nullptr), m_CleanupCallback(nullptr), m_UserData(nullptr), m_WaitingObjectInstanceID(0)
{
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CleanupCallback cleanup)
{
    m_CoroutineCallback = callback;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
    m_WaitingObjectInstanceID = object ? GetUtilityObjectServices().GetInstanceID(object) : 0;
}

void AsyncOperation::InvokeCoroutine()
{
    if (!m_CoroutineCallback)
        return;
    // Clear first, so a callback that re-enters (or a second completion) resumes nothing twice.
    CoroutineCallback callback = m_CoroutineCallback;
    // Copied because the callback may attach a new coroutine and overwrite the members; the
    // clean-up must still get the old user data.
    CleanupCallback cleanup = m_CleanupCallback;
    void* userData = m_UserData;
    m_CoroutineCallback = nullptr;
    // Looked up by ID at this moment, so an object destroyed meanwhile skips the resume but not
    // the clean-up.
    Object* object = m_WaitingObjectInstanceID != 0 ? GetUtilityObjectServices().InstanceIDToObject(m_WaitingObjectInstanceID) : nullptr;
    if (object)
        callback(object, userData);
    if (cleanup)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (!m_CoroutineCallback)
        return;
    m_CoroutineCallback = nullptr;
    if (m_CleanupCallback)
        m_CleanupCallback(m_UserData);
}
