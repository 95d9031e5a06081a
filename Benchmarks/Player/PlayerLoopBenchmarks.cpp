// One frame of PlayerLoop with every hook slot set to an empty callback, beside a bare loop of the
// same number of indirect calls: the frame's own overhead over its hooks.
#include <benchmark/benchmark.h>

#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
int gCalls = 0;

void EmptyCallback()
{
    benchmark::ClobberMemory();
}

void CountingCallback()
{
    ++gCalls;
}

void EmptyDisplayCallback(int)
{
    benchmark::ClobberMemory();
}

void CountingDisplayCallback(int)
{
    ++gCalls;
}

void FillSlots(PlayerLoopCallbacks::Callback callback, PlayerLoopCallbacks::DisplayCallback display)
{
    for (int slot = 0; slot < kPlayerLoopCallbackCount; ++slot)
        gPlayerLoopCallbacks.slots[slot] = callback;
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, display);
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderGUIRepaint, display);
}

// The number of hook calls one frame makes (playing, rendering, no fixed step).
int CallsPerFrame()
{
    FillSlots(&CountingCallback, &CountingDisplayCallback);
    gCalls = 0;
    PlayerLoop(false, true, nullptr);
    return gCalls;
}

void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    SetIsWorldPlaying(true);
    const int calls = CallsPerFrame();
    FillSlots(&EmptyCallback, &EmptyDisplayCallback);
    for (auto _ : state)
        PlayerLoop(false, true, nullptr);
    state.counters["hook calls"] = calls;
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    SetIsWorldPlaying(false);
}
BENCHMARK(BM_PlayerLoopEmptyFrame);

void BM_BareIndirectCalls(benchmark::State& state)
{
    SetIsWorldPlaying(true);
    const int calls = CallsPerFrame();
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    SetIsWorldPlaying(false);
    PlayerLoopCallbacks::Callback table[kPlayerLoopCallbackCount + 8];
    for (PlayerLoopCallbacks::Callback& entry : table)
        entry = &EmptyCallback;
    benchmark::DoNotOptimize(table);
    for (auto _ : state)
        for (int i = 0; i < calls; ++i)
            table[i % (kPlayerLoopCallbackCount + 8)]();
    state.counters["hook calls"] = calls;
}
BENCHMARK(BM_BareIndirectCalls);
} // namespace
