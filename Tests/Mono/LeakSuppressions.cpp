// The CLI runtime keeps its own allocations until the process ends, and most test processes never
// shut it down: LeakSanitizer, when the suite runs under it, leaves the runtime library's blocks out.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
