#pragma once
// Whether a case may start the engine in this process. A case that runs the whole player claims
// the process; the player cleans up whole, so later cases may claim it again. A case that leaves
// the engine running (the CLI runtime under it starts once per process and cannot be cleaned up)
// says so when it claims: after it no case may start the engine, and such a case skips itself.
// A case that starts only the engine and cleans it up whole needs no claim; it only needs no
// engine left running before it.
namespace TestSupport
{
struct EngineProcessState
{
    bool claimed = false;
    bool leftRunning = false;
};
inline EngineProcessState& EngineProcess()
{
    static EngineProcessState state;
    return state;
}

inline bool ClaimEngineStart()
{
    if (EngineProcess().leftRunning)
        return false;
    EngineProcess().claimed = true;
    return true;
}

inline bool ClaimEngineStartAndLeaveItRunning()
{
    if (!ClaimEngineStart())
        return false;
    EngineProcess().leftRunning = true;
    return true;
}

inline bool EngineFreeToStartAndCleanUp()
{
    return !EngineProcess().leftRunning;
}
} // namespace TestSupport
