// Runs every benchmark with its baseline in one process, prints each beside its baseline with
// the ratio, and writes the ratios to bench-results.json in the current folder.
//
//   o3bench [Google Benchmark flags]
//   o3bench --load-in-window FILE         (used by o3bench itself, whose floor program reads the
//                                          peak memory of a process that loads FILE in the window)
//   o3bench --time-window-load FILE       (the same: prints "load NS", the nanoseconds the
//                                          window's Load of FILE took in this fresh process)
#include "bench_images.h"
#include "child_process.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Declared by hand, not through an included header, so these must be kept in step with their
// definitions: a changed parameter list shows up only when linking, and a changed return type may
// not show up at all.
void RegisterModelBenchmarks();
void RegisterWindowBenchmarks();
void RegisterCliBenchmarks();
void RegisterExitBenchmarks();
void RegisterStartBenchmarks();
void LoadFileInWindow(const std::string& path);
double WindowLoadNanoseconds(const std::string& path);
double PeakRssOfCliInfoJsonMiB(const std::string& path);

namespace {

// One line of the report: name is the printed label and the JSON key, while the other two are
// looked up among the results CollectingReporter kept, so they must equal the registered names
// exactly.
struct Ratio {
    const char* name;
    const char* benchmark;
    const char* baseline;
};

// A baseline may serve several rows, as model_load_1m does. store_rename_and_folder_sync sets two
// hand-written stores against each other, so its ratio shows what the rename and the folder sync
// add.
constexpr Ratio kRatios[] = {
    {"scan_realistic", "scan_realistic", "memchr_realistic"},
    {"scan_all_c", "scan_all_c", "memchr_all_c"},
    {"scan_all_94", "scan_all_94", "memchr_all_94"},
    {"scan_near_miss", "scan_near_miss", "memchr_near_miss"},
    {"scan_back_to_back", "scan_back_to_back", "memchr_back_to_back"},
    {"load", "load", "read_whole_file"},
    {"store", "store", "write_and_fsync"},
    {"store_rename_and_folder_sync", "write_fsync_rename_fsync_folder", "write_and_fsync"},
    {"window_load_1000", "window_load_1000", "model_load_1000"},
    {"window_load_1m", "window_load_1m", "model_load_1m"},
    {"window_reload_1m", "window_reload_1m", "model_load_1m_warm"},
    {"cli_set_1m", "cli_set_1m", "model_load_1m"},
    {"cli_info_json_1m", "cli_info_json_1m", "write_json_bytes_1m"},
    {"cli_diff_1m", "cli_diff_1m", "model_load_two_1m"},
    {"cli_diff_moved_1m", "cli_diff_moved_1m", "model_load_two_moved_1m"},
    {"cli_diff_moved_long_names_1m", "cli_diff_moved_long_names_1m", "write_diff_bytes_long_names_1m"},
    {"window_exit_accessible", "window_exit_accessible", "window_exit"},
    {"window_exit_stalled_registry", "window_exit_stalled_registry", "window_exit"},
    {"start_o3edit", "start_o3edit", "start_empty_qt_window"},
    {"start_o3edit_1m", "start_o3edit_1m", "start_empty_qt_window"},
};

// Keeps the console output and remembers each benchmark's real time per iteration: the median
// of the repetitions where there are several.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // With repetitions the single runs are passed over and only their median is kept; without them
    // the one iteration run counts. Runs that ended in an error leave no entry. The key is the
    // bare function name, free of suffixes such as "/real_time", so that kRatios can find it.
    // Times come in the benchmark's own unit and are turned into nanoseconds: 2.5 ms becomes 2.5 *
    // 1e9 / 1e3 = 2,500,000.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred)
                nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime() *
                                                          benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                                          benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform when QApplication is constructed, so the default has to be set before
    // that. A value set by the caller stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("o3edit-bench"));
    // Configuration looked up through this variable now lies in the scratch folder, here and in
    // the children, which inherit the environment.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(BenchFolder() + "/config"));

    // The child modes return before any benchmark is registered or run, so that the process holds
    // little besides the window and its file when its memory or time is taken.
    if (argc == 3 && std::string(argv[1]) == "--load-in-window") {
        LoadFileInWindow(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--time-window-load") {
        std::printf("load %.0f\n", WindowLoadNanoseconds(argv[2]));
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    // Benchmarks run in the order they are registered.
    RegisterModelBenchmarks();
    RegisterWindowBenchmarks();
    RegisterCliBenchmarks();
    RegisterExitBenchmarks();
    RegisterStartBenchmarks();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-30s %14s %14s %8s\n", "ratio", "benchmark ns", "baseline ns", "ratio");
    std::ofstream json("bench-results.json");
    json << "{\n";
    for (const Ratio& ratio : kRatios) {
        const auto benchmark = reporter.nanoseconds.find(ratio.benchmark);
        const auto baseline = reporter.nanoseconds.find(ratio.baseline);
        // A benchmark left out by a filter flag or ended by an error has no time, and its row is
        // dropped from both the table and the JSON.
        if (benchmark == reporter.nanoseconds.end() || baseline == reporter.nanoseconds.end())
            continue;
        // Above 1 is slower than the baseline: 3,000,000 ns against 2,000,000 ns gives 1.50.
        const double value = benchmark->second / baseline->second;
        std::printf("%-30s %14.0f %14.0f %8.2f\n", ratio.name, benchmark->second, baseline->second, value);
        // The trailing comma is right even after the last ratio, since the two peak memory entries
        // below are written in every case; the second of them has no comma and closes the object.
        json << "  \"" << ratio.name << "\": " << value << ",\n";
    }
    const std::string million = WriteBenchFile("rss-1m.sav", SoundHeaderThenTagsImage());
    // Starts this same program again through argv[0], as this process's own peak would include all
    // that the benchmarks have held.
    const double peakRss = PeakMiB({argv[0], "--load-in-window", million});
    std::printf("%-30s %14.1f MiB\n", "window_peak_rss_mib_1m", peakRss);
    json << "  \"window_peak_rss_mib_1m\": " << peakRss << ",\n";
    const double cliPeakRss = PeakRssOfCliInfoJsonMiB(million);
    std::printf("%-30s %14.1f MiB\n", "cli_peak_rss_mib_1m", cliPeakRss);
    json << "  \"cli_peak_rss_mib_1m\": " << cliPeakRss << "\n}\n";
    benchmark::Shutdown();
    return json.good() ? 0 : 1;
}
