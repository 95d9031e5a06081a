// The splash and GUI-texture draws of this suite leave the leak checker, on machines with two or
// three cores, a thread whose dynamic thread-local table it cannot walk: the checker itself faults
// and the process fails after every test has passed. This suite keeps no block that only
// thread-local storage points to, so the checker skips that storage here (the loader's own scope
// array, which only it would see, is in the GL stack's suppressions).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "use_tls=0";
}
