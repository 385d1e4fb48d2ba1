// o3save, the real binary run as a child process, against the floor of what it does, run the
// same way: info --json against writing as many bytes to the same pipe (o3floor write), diff
// against loading the two saves it compares (o3floor load), and the diff of a million names that
// run to the end of the file, whose 500 MB of text is most of its work, against writing them. Their output goes into a
// pipe that this process drains, as a script reading it would.
#include "bench_images.h"
#include "child_process.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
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

// The file with one byte more in front of its cities: every city moved.
BenchImage MovedByOne(const BenchImage& image)
{
    BenchImage moved(image.begin(), image.begin() + 1000);
    moved.push_back(0);
    moved.insert(moved.end(), image.begin() + 1000, image.end());
    return moved;
}

// A million cities with names as a save holds them, "City 1" to "City 1000000", each ended by
// its zero, behind a sound header: a tag, three bytes and the name, about 20 MB in all (no save
// has room for a million cities apart, so their fields overlap the cities around them); moved:
// with one byte more in front of the cities. Written as it is made, so that this process never
// holds it: a child's peak memory as the system counts it includes its parent's.
std::string WriteNamedCities(const std::string& name, bool moved)
{
    const std::string path = BenchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string header(1500, '\0');
    out.write(header.data(), 1000);
    if (moved)
        out.put('\0');
    out.write(header.data(), 500);
    for (int k = 1; k <= 1'000'000; ++k) {
        out.write("CITY\x94\0\0\0", 8);
        const std::string cityName = "City " + std::to_string(k);
        out.write(cityName.data(), static_cast<std::streamsize>(cityName.size()));
        out.put('\0');
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    WaitUntilQuiet();
    return path;
}

std::string NamedCities()
{
    static const std::string path = WriteNamedCities("named-cities-1m.sav", false);
    return path;
}

std::string NamedCitiesMoved()
{
    static const std::string path = WriteNamedCities("named-cities-moved-1m.sav", true);
    return path;
}

// The two files a diff benchmark compares, written when first asked for.
struct DiffPair {
    std::string (*a)();
    std::string (*b)();

    std::vector<std::string> write() const { return {a(), b()}; }
};

std::string TurnLater()
{
    return WriteBenchFile("a-turn-later-1m.sav", ATurnLater());
}

std::string AllMovedLongNames()
{
    return WriteBenchFile("all-moved-1m.sav", MovedByOne(SoundHeaderThenTagsImage()));
}

const DiffPair kTurnLater{MillionCities, TurnLater};
const DiffPair kMoved{NamedCities, NamedCitiesMoved};
const DiffPair kMovedLongNames{MillionCities, AllMovedLongNames};

void CliDiff(benchmark::State& run, const DiffPair* pair)
{
    const std::vector<std::string> files = pair->write();
    ChildRun child;
    for (auto _ : run) {
        if (!RunO3save({"diff", files[0], files[1]}, 1, child)) {
            run.SkipWithError("o3save diff failed");
            break;
        }
    }
    run.counters["bytes"] = static_cast<double>(child.outputBytes);
}

// The floor of a diff whose text is most of its work: as many bytes written to the same pipe.
void WriteDiffBytes(benchmark::State& run, const DiffPair* pair)
{
    const std::vector<std::string> files = pair->write();
    ChildRun child;
    if (!RunO3save({"diff", files[0], files[1]}, 1, child)) {
        run.SkipWithError("o3save diff failed");
        return;
    }
    for (auto _ : run) {
        if (RunChild({O3FLOOR, "write", std::to_string(child.outputBytes)}, ChildOutput::Drained).status != 0) {
            run.SkipWithError("o3floor write failed");
            break;
        }
    }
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
void ModelLoadTwo(benchmark::State& run, const DiffPair* pair)
{
    const std::vector<std::string> files = pair->write();
    for (auto _ : run) {
        if (RunChild({O3FLOOR, "load", files[0], files[1]}, ChildOutput::Discarded).status != 0) {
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
    const auto milliseconds = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    milliseconds(benchmark::RegisterBenchmark("cli_diff_1m", CliDiff, &kTurnLater));
    milliseconds(benchmark::RegisterBenchmark("model_load_two_1m", ModelLoadTwo, &kTurnLater));
    milliseconds(benchmark::RegisterBenchmark("cli_diff_moved_1m", CliDiff, &kMoved));
    milliseconds(benchmark::RegisterBenchmark("model_load_two_moved_1m", ModelLoadTwo, &kMoved));
    milliseconds(benchmark::RegisterBenchmark("cli_diff_moved_long_names_1m", CliDiff, &kMovedLongNames));
    milliseconds(benchmark::RegisterBenchmark("write_diff_bytes_long_names_1m", WriteDiffBytes, &kMovedLongNames));
}

double PeakRssOfCliInfoJsonMiB(const std::string& path)
{
    return PeakMiB({O3SAVE, "info", "--json", path});
}
