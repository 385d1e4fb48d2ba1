// o3save, the real binary run as a child process with its output thrown away, against the
// model's own load of the same file (model_load_1m).
#include "bench_images.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Runs o3save with arguments and waits for it. Returns its peak memory in KiB, or -1 when it
// could not be started or did not exit with 0.
long RunO3save(std::vector<std::string> arguments)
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
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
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

}  // namespace

void RegisterCliBenchmarks()
{
    benchmark::RegisterBenchmark("cli_info_json_1m", CliInfoJson)->Unit(benchmark::kMillisecond)->UseRealTime();
}

double PeakRssOfCliInfoJsonMiB(const std::string& path)
{
    const long kib = RunO3save({"info", "--json", path});
    return kib < 0 ? -1 : static_cast<double>(kib) / 1024.0;
}
