// A program's start with its window, in a virtual X server (Xvfb, started once for all runs):
// from the moment it is started to the moment its window is mapped, painted and idle, as the
// program itself reports it (window/ready_report.h, O3EDIT_REPORT_READY). o3edit with the
// million-city save and o3edit with nothing, against an empty Qt window started the same way,
// by turns.
#include "bench_images.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reads a descriptor up to the first newline; "" at its end.
std::string ReadLine(int descriptor)
{
    std::string line;
    char c = 0;
    while (read(descriptor, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// An X server of its own, for as long as the benchmarks run; its display number, or "" where
// Xvfb cannot be started.
const std::string& VirtualDisplay()
{
    static pid_t server = 0;
    static const std::string display = [] {
        int numbers[2];
        if (pipe(numbers) != 0)
            return std::string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, numbers[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr};
        const int spawned = posix_spawnp(&server, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(numbers[1]);
        const std::string number = spawned == 0 ? ReadLine(numbers[0]) : std::string();
        close(numbers[0]);
        if (number.empty())
            return std::string();
        std::atexit([] {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        });
        return ":" + number;
    }();
    return display;
}

// The environment for a started program: this one's, on the virtual display, with the ready report on.
std::vector<std::string> StartEnvironment()
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('='));
        if (name != "DISPLAY" && name != "QT_QPA_PLATFORM" && name != "WAYLAND_DISPLAY" && name != "XDG_CONFIG_HOME")
            variables.push_back(text);
    }
    variables.insert(variables.end(), {"DISPLAY=" + VirtualDisplay(), "QT_QPA_PLATFORM=xcb", "O3EDIT_REPORT_READY=1",
                                       "XDG_CONFIG_HOME=" + BenchFolder() + "/start-config"});
    return variables;
}

// Starts the program, waits for its report and ends it. The seconds from the start to the
// report, or -1 where it reported nothing.
double TimeOneStart(std::vector<std::string> arguments)
{
    std::vector<std::string> variables = StartEnvironment();
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(variables.size() + 1);
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    const std::string line = spawned == 0 ? ReadLine(out[0]) : std::string();
    close(out[0]);
    if (spawned == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (line.rfind("ready ", 0) != 0)
        return -1;
    const std::chrono::nanoseconds ready(std::atoll(line.c_str() + 6));
    return std::chrono::duration<double>(ready - started.time_since_epoch()).count();
}

struct StartKind {
    const char* name;
    const char* program;
    bool withSave;  // started with the million-city save, or with nothing
};

constexpr StartKind kStarts[] = {
    {"start_empty_qt_window", O3_EMPTY_WINDOW, false},
    {"start_o3edit", O3EDIT, false},
    {"start_o3edit_1m", O3EDIT, true},
};

constexpr int kStartsPerTurn = 10;

// The starts are timed by turns, one of each kind after another, so that a machine whose load
// changes meanwhile weighs on every kind alike; each benchmark then reports the times of its own
// kind, a turn's worth per run. Seconds, or -1 for a start that reported nothing.
class StartTurns {
public:
    double next(std::size_t kind)
    {
        if (waiting_[kind].empty())
            takeTurns();
        const double seconds = waiting_[kind].front();
        waiting_[kind].pop_front();
        return seconds;
    }

private:
    void takeTurns()
    {
        const std::string save = WriteBenchFile("cities-1m.sav", SoundHeaderThenTagsImage());
        for (int turn = 0; turn < kStartsPerTurn; ++turn) {
            for (std::size_t kind = 0; kind < std::size(kStarts); ++kind) {
                std::vector<std::string> arguments{kStarts[kind].program};
                if (kStarts[kind].withSave)
                    arguments.push_back(save);
                waiting_[kind].push_back(TimeOneStart(arguments));
            }
        }
    }

    std::array<std::deque<double>, std::size(kStarts)> waiting_;
};

void Start(benchmark::State& run, std::size_t kind)
{
    static StartTurns turns;
    if (VirtualDisplay().empty()) {
        run.SkipWithError("Xvfb cannot be started");
        return;
    }
    for (auto _ : run) {
        const double seconds = turns.next(kind);
        if (seconds < 0) {
            run.SkipWithError("the program did not report its window ready");
            break;
        }
        run.SetIterationTime(seconds);
    }
}

}  // namespace

void RegisterStartBenchmarks()
{
    for (std::size_t kind = 0; kind < std::size(kStarts); ++kind)
        benchmark::RegisterBenchmark(kStarts[kind].name, Start, kind)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(kStartsPerTurn);
}
