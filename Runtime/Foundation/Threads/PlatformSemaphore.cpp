#include "Runtime/Foundation/Threads/PlatformSemaphore.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "Runtime/Foundation/Utilities/Log.h"

static void ReportSemaphoreError(const char* action, int error, int line)
{
    char text[128];
    char message[256];
    // The GNU form may return a static string instead of filling the buffer.
    const char* errorText = strerror_r(error, text, sizeof(text));
    snprintf(message, sizeof(message), "Failed to %s a semaphore (%s)\n", action, errorText);
    DebugStringToFile(message, 0, "", line, kLogModeError);
}

void PlatformSemaphore::Create()
{
    if (sem_init(&m_Semaphore, 0, 0) == -1)
    {
        ReportSemaphoreError("open", errno, 37);
        m_Created = false;
        return;
    }
    m_Created = true;
}

void PlatformSemaphore::Destroy()
{
    // Destroying a semaphore that does not exist (never created, or destroyed before) is
    // undefined for the system call; there is nothing to release.
    if (!m_Created)
        return;
    m_Created = false;
    if (sem_destroy(&m_Semaphore) == -1)
        ReportSemaphoreError("destroy", errno, 38);
}

void PlatformSemaphore::WaitForSignal()
{
    // A semaphore that was never created (or whose creation failed) holds no valid state: report
    // it as the system reports an invalid semaphore instead of handing it garbage.
    if (!m_Created)
    {
        ReportSemaphoreError("wait on", EINVAL, 45);
        return;
    }
    while (sem_wait(&m_Semaphore) == -1)
    {
        int error = errno;
        if (error == EINTR)
            continue;
        ReportSemaphoreError("wait on", error, 45);
        return;
    }
}

void PlatformSemaphore::Signal()
{
    if (!m_Created)
    {
        ReportSemaphoreError("post to", EINVAL, 49);
        return;
    }
    if (sem_post(&m_Semaphore) == -1)
        ReportSemaphoreError("post to", errno, 49);
}
