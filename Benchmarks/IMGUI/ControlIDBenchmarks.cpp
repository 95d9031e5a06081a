// Control IDs of one GUI callback of 1,000 controls (a mix of buttons, toggles, labels and passive
// controls, as a layout of several scripts' worth of controls asks for them) beside a plain scan
// of the same records by hint from the last found one; meant to stay within 1.5x.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IDList.h"
#include "Runtime/IMGUI/NativeControls.h"

namespace
{
const int kControls = 1000;

struct Control
{
    int hint;
    int focusType;
};

std::vector<Control> MakeControls()
{
    const Control kinds[] = {{IMGUI::kButtonHint, 0}, {IMGUI::kToggleHint, 0}, {0, 2}, {-1, 1}};
    std::vector<Control> controls;
    for (int i = 0; i < kControls; ++i)
        controls.push_back(kinds[(i * 7 + i / 3) % 4]);
    return controls;
}

// The display states live for the whole process: the GUI manager of the executable's other
// benchmarks uses the same ones, in whatever order the benchmarks run.
void EnsureGUIStates()
{
    for (int display = 0; display < kGUIDisplayCount; ++display)
        InitGUIState(display);
}

// Both measured loops start on a cache line of their own, so that neither side's figure moves with
// where the other code of the executable happens to put it.
#define OSTRA_BENCH_PLACED __attribute__((noinline, aligned(64)))

OSTRA_BENCH_PLACED int RunCallback(GUIState& state, ObjectGUIState& list, const std::vector<Control>& controls)
{
    state.BeginOnGUI(list);
    int sum = 0;
    for (const Control& control : controls)
        sum += state.GetControlID(control.hint, control.focusType);
    state.EndOnGUI();
    return sum;
}

void BM_GetControlIDOverAThousandControls(benchmark::State& s)
{
    EnsureGUIStates();
    GUIState& state = GetSpecificGUIState(0);
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    state.SetEvent(repaint);
    const std::vector<Control> controls = MakeControls();
    ObjectGUIState list;
    RunCallback(state, list, controls); // the first callback makes the records
    for (auto _ : s)
        benchmark::DoNotOptimize(RunCallback(state, list, controls));
    s.SetItemsProcessed(s.iterations() * kControls);
}
BENCHMARK(BM_GetControlIDOverAThousandControls);

struct Record
{
    int32_t hint;
    int32_t id;
    bool focusable;
};

OSTRA_BENCH_PLACED int ScanRecords(const std::vector<Record>& records, const std::vector<Control>& controls)
{
    size_t next = 0;
    int sum = 0;
    for (const Control& control : controls)
    {
        for (size_t i = next; i < records.size(); ++i)
            if (records[i].hint == control.hint)
            {
                next = i + 1;
                sum += records[i].id;
                break;
            }
    }
    return sum;
}

void BM_PlainScanOfTheSameRecords(benchmark::State& s)
{
    const std::vector<Control> controls = MakeControls();
    std::vector<Record> records;
    for (size_t i = 0; i < controls.size(); ++i)
        records.push_back(Record{controls[i].hint, (int32_t)i + 1, controls[i].focusType == 1});
    for (auto _ : s)
        benchmark::DoNotOptimize(ScanRecords(records, controls));
    s.SetItemsProcessed(s.iterations() * kControls);
}
BENCHMARK(BM_PlainScanOfTheSameRecords);
} // namespace
