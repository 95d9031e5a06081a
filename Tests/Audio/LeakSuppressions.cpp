// The script filters' case starts the CLI runtime, which keeps its own allocations until the process
// ends: LeakSanitizer, when the suite runs under it, leaves the runtime library's blocks out.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
