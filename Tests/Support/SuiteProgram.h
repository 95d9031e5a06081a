#pragma once
// The program a case runs to start its own suite again through a shell: the suite itself, or under
// a user-mode emulator the script that runs it there (the machine cannot start the suite's program
// on its own).
#include <unistd.h>

#include <string>

namespace TestSupport
{
inline std::string SuiteProgram()
{
#ifdef OSTRA_TESTS_SELF_RUNNER
    return OSTRA_TESTS_SELF_RUNNER;
#else
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string();
#endif
}
} // namespace TestSupport
