// The editor's exit, timed from Ctrl+Q to the end of the process: the real o3edit in a virtual X
// server, with Qt's accessibility bridge on and an at-spi bus (as on a desktop with a screen
// reader), with a registry that answers and with one that does not (stopped all along), against
// the same without the bridge.
#include "child_process.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What time_exit.sh is told: nothing for the bridge off, "accessible" or "stalled".
void WindowExit(benchmark::State& run, const char* mode)
{
    std::vector<std::string> words{"xvfb-run", "--auto-servernum", "dbus-run-session", "--", O3_TIME_EXIT, O3EDIT};
    if (*mode != '\0')
        words.emplace_back(mode);
    for (auto _ : run) {
        const ChildRun child = RunChild(words, ChildOutput::Kept, ChildErrors::Discarded);
        const double seconds = LastNumber(child.output);
        if (child.status != 0 || seconds < 0) {
            run.SkipWithError("o3edit could not be started and closed in a virtual X server");
            break;
        }
        run.SetIterationTime(seconds);
    }
}

}  // namespace

void RegisterExitBenchmarks()
{
    // A handful of runs each: a slow exit came in some runs only.
    const std::pair<const char*, const char*> exits[] = {
        {"window_exit", ""},
        {"window_exit_accessible", "accessible"},
        {"window_exit_stalled_registry", "stalled"},
    };
    for (const auto& [name, mode] : exits)
        benchmark::RegisterBenchmark(name, WindowExit, mode)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(8);
}
