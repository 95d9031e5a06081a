#include "Runtime/Foundation/Memory/HeapLock.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__has_include)
#if __has_include(<linux/membarrier.h>)
#include <linux/membarrier.h>
#endif
#endif

// Kernel headers older than the expedited commands (4.14) lack these; the values are the ABI's.
#ifndef MEMBARRIER_CMD_QUERY
#define MEMBARRIER_CMD_QUERY 0
#endif
#ifndef MEMBARRIER_CMD_PRIVATE_EXPEDITED
#define MEMBARRIER_CMD_PRIVATE_EXPEDITED (1 << 3)
#endif
#ifndef MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED
#define MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED (1 << 4)
#endif

namespace
{
long HeapLockMembarrier(int command)
{
#if defined(__NR_membarrier)
    return syscall(__NR_membarrier, command, 0);
#else
    (void)command;
    errno = ENOSYS;
    return -1;
#endif
}

bool HeapLockRegisterMembarrier()
{
    const long commands = HeapLockMembarrier(MEMBARRIER_CMD_QUERY);
    const long needed = MEMBARRIER_CMD_PRIVATE_EXPEDITED | MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED;
    if (commands < 0 || (commands & needed) != needed)
        return false;
    return HeapLockMembarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}
} // namespace

bool HeapLock::AsymmetricBarrierAvailable()
{
    static const bool s_Available = HeapLockRegisterMembarrier();
    return s_Available;
}

void HeapLock::AsymmetricBarrier()
{
    if (HeapLockMembarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return;
    // A forked child may start without the parent's registration: register and try again.
    if (HeapLockMembarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
        HeapLockMembarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return;
    // The owner may be inside the heap with nothing to order it against this thread: going on
    // would corrupt it. The kernel accepted the registration, so this is not expected.
    fprintf(stderr, "HeapLock: membarrier failed after registration (errno %d)\n", errno);
    abort();
}
