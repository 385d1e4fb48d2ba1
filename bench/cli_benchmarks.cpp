// o3save, the real binary run as a child process with its output thrown away, against the
// model's own load of the same file (model_load_1m), or of both files (model_load_two_1m).
#include "bench_images.h"

#include "advances.h"
#include "save_game.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Runs o3save with arguments and waits for it. Returns its peak memory in KiB, or -1 when it
// could not be started or did not exit with status.
long RunO3save(std::vector<std::string> arguments, int status = 0)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = O3SAVE;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int waited = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &waited, 0, &usage) < 0 || !WIFEXITED(waited) || WEXITSTATUS(waited) != status)
        return -1;
    return usage.ru_maxrss;
}

void CliInfoJson(benchmark::State& run)
{
    const std::string path = WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
    for (auto _ : run) {
        if (RunO3save({"info", "--json", path}) < 0) {
            run.SkipWithError("o3save failed");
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
    const std::string a = WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
    const std::string b = WriteBenchFile(name, make());
    for (auto _ : run) {
        if (RunO3save({"diff", a, b}, 1) < 0) {
            run.SkipWithError("o3save diff failed");
            break;
        }
    }
}

// set on a quiet save, written to another file (gone before each run): the read of the save, by
// the stable read, the edit, and the new file.
void CliSet(benchmark::State& run)
{
    const std::string path = WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
    const std::string output = BenchFolder() + "/set-output.sav";
    for (auto _ : run) {
        run.PauseTiming();
        std::remove(output.c_str());
        run.ResumeTiming();
        if (RunO3save({"set", path, "--city", "1", "--culture", "5", "--output", output}) < 0) {
            run.SkipWithError("o3save set failed");
            break;
        }
    }
}

// The baseline of the diffs: what the model takes to load the two files they compare.
void ModelLoadTwo(benchmark::State& run, BenchImage (*make)(), const char* name)
{
    const std::string a = WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
    const std::string b = WriteBenchFile(name, make());
    for (auto _ : run) {
        for (const std::string* path : {&a, &b}) {
            EditorState state;
            SelectPlayer(state, kDefaultPlayer);
            LoadSaveGame(state, *path, Access::ReadOnly);
            benchmark::DoNotOptimize(state.CityPos.data());
        }
    }
}

}  // namespace

void RegisterCliBenchmarks()
{
    benchmark::RegisterBenchmark("cli_info_json_1m", CliInfoJson)->Unit(benchmark::kMillisecond)->UseRealTime();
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
    const long kib = RunO3save({"info", "--json", path});
    return kib < 0 ? -1 : static_cast<double>(kib) / 1024.0;
}
