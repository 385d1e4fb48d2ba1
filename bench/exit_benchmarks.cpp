// The editor's exit, timed from Ctrl+Q to the end of the process: the real o3edit in a virtual X
// server, with Qt's accessibility bridge on and an at-spi bus (as on a desktop with a screen
// reader), against the same without the bridge.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs time_exit.sh under xvfb-run and dbus-run-session; the seconds it printed, or -1.
double TimeOneExit(bool accessible)
{
    std::vector<std::string> words{"xvfb-run", "--auto-servernum", "dbus-run-session", "--", O3_TIME_EXIT, O3EDIT};
    if (accessible)
        words.emplace_back("accessible");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const std::size_t line = text.find_last_of('\n', text.size() - 2);
    return std::stod(text.substr(line == std::string::npos ? 0 : line + 1));
}

void WindowExit(benchmark::State& run, bool accessible)
{
    for (auto _ : run) {
        const double seconds = TimeOneExit(accessible);
        if (seconds < 0) {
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
    benchmark::RegisterBenchmark("window_exit", WindowExit, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(8);
    benchmark::RegisterBenchmark("window_exit_accessible", WindowExit, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(8);
}
