#pragma once
// The hint for one turn of a spin-wait on a word another thread will change: pause on x86,
// yield on ARM. Where the CPU has no such hint the thread yields to the scheduler instead.
#include <sched.h>

inline void CpuRelax()
{
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__arm__) || defined(__aarch64__)
    __asm__ __volatile__("yield" ::: "memory");
#else
    sched_yield();
#endif
}
