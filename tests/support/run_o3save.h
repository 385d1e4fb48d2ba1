// Runs the real o3save executable, as a user's shell would, and collects what it printed.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

struct O3saveRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Where o3save's standard output goes: BrokenPipe is a pipe whose reading end is closed.
enum class OutputTo { File, FullDisk, Closed, Pipe, BrokenPipe };

struct O3saveSpawn {
    std::vector<std::string> arguments;
    std::string dataHome;                  // XDG_DATA_HOME, where backups go
    std::string scratch;                   // folder for the output files
    std::vector<std::string> wrapper;      // a command that runs o3save ("prlimit", ...)
    std::vector<std::string> environment;  // more NAME=value settings
    OutputTo output = OutputTo::File;
    std::string program = O3SAVE;  // the o3save to run
};

namespace run_o3save {

inline pid_t Start(const O3saveSpawn& spawn, int pipeEnds[2])
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string outPath = spawn.scratch + "/o3save.out";
    const std::string errPath = spawn.scratch + "/o3save.err";
    switch (spawn.output) {
    case OutputTo::File:
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case OutputTo::FullDisk:
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        break;
    case OutputTo::Closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    case OutputTo::Pipe:
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        break;
    case OutputTo::BrokenPipe:
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> words = spawn.wrapper;
    words.push_back(spawn.program);
    words.insert(words.end(), spawn.arguments.begin(), spawn.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> settings = spawn.environment;
    settings.push_back("XDG_DATA_HOME=" + spawn.dataHome);
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view name(*variable, std::string_view(*variable).find('=') + 1);
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
            return setting.rfind(name, 0) == 0;
        });
        if (!replaced)
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);

    // SIGPIPE as a shell leaves it, whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int spawned = posix_spawnp(&child, words.front().c_str(), &actions, &attributes, argv.data(),
                                     environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? child : -1;
}

inline int Wait(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace run_o3save

// Runs o3save as spawn says; its output (unless it goes elsewhere) and its errors come back.
inline O3saveRun RunO3save(const O3saveSpawn& spawn)
{
    O3saveRun run;
    const bool broken = spawn.output == OutputTo::BrokenPipe;
    int ends[2] = {-1, -1};
    if (broken) {
        if (pipe(ends) != 0)
            return run;
        close(ends[0]);  // nobody will read
    }
    const pid_t child = run_o3save::Start(spawn, ends);
    if (broken)
        close(ends[1]);
    run.status = run_o3save::Wait(child);
    if (spawn.output == OutputTo::File)
        run.out = run_o3save::Slurp(spawn.scratch + "/o3save.out");
    run.err = run_o3save::Slurp(spawn.scratch + "/o3save.err");
    return run;
}

// A path as the JSON's "_bytes" fields give it, read back: "%XX" is the byte XX.
inline std::string PercentDecoded(const std::string& encoded)
{
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += encoded[i];
        }
    }
    return decoded;
}

// Runs o3save with arguments, with XDG_DATA_HOME set to dataHome (where backups go); its
// output goes through files in scratch. A wrapper command ("prlimit", ...) runs it if given.
inline O3saveRun RunO3save(const std::vector<std::string>& arguments, const std::string& dataHome,
                           const std::string& scratch, const std::vector<std::string>& wrapper = {})
{
    return RunO3save(O3saveSpawn{arguments, dataHome, scratch, wrapper, {}, OutputTo::File});
}

// Runs o3save with its standard output into a pipe and hands each piece read to consume, so
// that any amount of output can be checked without keeping it. When consume returns false,
// o3save is killed. The output in the result stays empty.
inline O3saveRun StreamO3save(O3saveSpawn spawn, const std::function<bool(std::string_view)>& consume)
{
    int ends[2];
    O3saveRun run;
    if (pipe(ends) != 0)
        return run;
    spawn.output = OutputTo::Pipe;
    const pid_t child = run_o3save::Start(spawn, ends);
    close(ends[1]);
    std::vector<char> buffer(1 << 16);
    for (ssize_t count; (count = read(ends[0], buffer.data(), buffer.size())) > 0;) {
        if (!consume(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(ends[0]);
    run.status = run_o3save::Wait(child);
    run.err = run_o3save::Slurp(spawn.scratch + "/o3save.err");
    return run;
}
