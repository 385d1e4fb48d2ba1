// o3save, the real binary run as a child process, against the floor of what it does, run the
// same way: info --json against writing as many bytes to the same pipe (o3floor write), diff
// against loading the two saves it compares (o3floor load). Their output goes into a pipe that
// this process drains, as a script reading it would.
#include "bench_images.h"
#include "child_process.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs o3save with arguments; its run, or nothing where it did not exit with status.
bool RunO3save(const std::vector<std::string>& arguments, int status, ChildRun& run)
{
    std::vector<std::string> words{O3SAVE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    run = RunChild(words, ChildOutput::Drained);
    return run.status == status;
}

std::string MillionCities()
{
    return WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
}

void CliInfoJson(benchmark::State& run)
{
    const std::string path = MillionCities();
    ChildRun child;
    for (auto _ : run) {
        if (!RunO3save({"info", "--json", path}, 0, child)) {
            run.SkipWithError("o3save failed");
            break;
        }
    }
    run.counters["bytes"] = static_cast<double>(child.outputBytes);
}

// The floor of info --json: as many bytes written to the same pipe by a program that has them.
void WriteJsonBytes(benchmark::State& run)
{
    static const std::int64_t bytes = [] {
        ChildRun child;
        return RunO3save({"info", "--json", MillionCities()}, 0, child) ? child.outputBytes : -1;
    }();
    if (bytes < 0) {
        run.SkipWithError("o3save failed");
        return;
    }
    for (auto _ : run) {
        if (RunChild({O3FLOOR, "write", std::to_string(bytes)}, ChildOutput::Drained).status != 0) {
            run.SkipWithError("o3floor write failed");
            break;
        }
    }
}

// The million cities a turn later: turn and year, a few bytes nobody knows and one city gone.
BenchImage ATurnLater()
{
    BenchImage image = SoundHeaderThenTagsImage();
    image[822] = 1;
    image[826] = 0x10;
    image[100] = image[101] = 7;
    image[image.size() / 2 / 5 * 5] = 'X';
    return image;
}

// The million cities with one byte more in front of them: every city moved, found by its name.
BenchImage AllMoved()
{
    const BenchImage image = SoundHeaderThenTagsImage();
    BenchImage moved(image.begin(), image.begin() + 1000);
    moved.push_back(0);
    moved.insert(moved.end(), image.begin() + 1000, image.end());
    return moved;
}

void CliDiff(benchmark::State& run, BenchImage (*make)(), const char* name)
{
    const std::string a = MillionCities();
    const std::string b = WriteBenchFile(name, make());
    ChildRun child;
    for (auto _ : run) {
        if (!RunO3save({"diff", a, b}, 1, child)) {
            run.SkipWithError("o3save diff failed");
            break;
        }
    }
    run.counters["bytes"] = static_cast<double>(child.outputBytes);
}

// set on a quiet save, written to another file (gone before each run): the read of the save, by
// the stable read, the edit, and the new file.
void CliSet(benchmark::State& run)
{
    const std::string path = MillionCities();
    const std::string output = BenchFolder() + "/set-output.sav";
    ChildRun child;
    for (auto _ : run) {
        run.PauseTiming();
        std::remove(output.c_str());
        run.ResumeTiming();
        if (!RunO3save({"set", path, "--city", "1", "--culture", "5", "--output", output}, 0, child)) {
            run.SkipWithError("o3save set failed");
            break;
        }
    }
}

// The floor of the diffs: a process that loads the two files they compare, and nothing else.
void ModelLoadTwo(benchmark::State& run, BenchImage (*make)(), const char* name)
{
    const std::string a = MillionCities();
    const std::string b = WriteBenchFile(name, make());
    for (auto _ : run) {
        if (RunChild({O3FLOOR, "load", a, b}, ChildOutput::Discarded).status != 0) {
            run.SkipWithError("o3floor load failed");
            break;
        }
    }
}

}  // namespace

void RegisterCliBenchmarks()
{
    benchmark::RegisterBenchmark("cli_info_json_1m", CliInfoJson)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write_json_bytes_1m", WriteJsonBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("cli_set_1m", CliSet)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("cli_diff_1m", CliDiff, ATurnLater, "a-turn-later-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("model_load_two_1m", ModelLoadTwo, ATurnLater, "a-turn-later-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("cli_diff_moved_1m", CliDiff, AllMoved, "all-moved-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("model_load_two_moved_1m", ModelLoadTwo, AllMoved, "all-moved-1m.sav")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

double PeakRssOfCliInfoJsonMiB(const std::string& path)
{
    ChildRun child;
    return RunO3save({"info", "--json", path}, 0, child) ? static_cast<double>(child.peakRssKiB) / 1024.0 : -1;
}
