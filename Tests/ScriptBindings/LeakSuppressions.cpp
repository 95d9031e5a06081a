// The CLI runtime keeps its own allocations until the process ends, and the in-process binding
// tests never shut it down: LeakSanitizer, when the suite runs under it, leaves the runtime
// library's blocks out. Our own code stays checked.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
