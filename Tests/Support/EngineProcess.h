#pragma once
// The engine starts once per process (its initialisation table runs each entry once), so a test
// that starts it claims the process; a second claim in the same process is refused and the test
// skips itself. CTest runs every case in a process of its own.
namespace TestSupport
{
inline bool ClaimEngineStart()
{
    static bool claimed = false;
    if (claimed)
        return false;
    claimed = true;
    return true;
}
} // namespace TestSupport
