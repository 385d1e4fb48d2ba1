/*
 * Runs programs as children and reads figures out of what they print. RunChild sets up the child's
 * streams, spawns it, drains the pipe to its end and only then waits: a child with more output
 * than the pipe holds would otherwise block in its write and never exit. PeakMiB builds on it with
 * kept output, while LastNumber works on text alone.
 */
#include "child_process.h"

#include <array>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildRun RunChild(const std::vector<std::string>& arguments, ChildOutput output, ChildErrors errors)
{
    ChildRun run;
    int out[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == ChildOutput::Discarded) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        // Close-on-exec keeps both original ends out of the child; the copy that dup2 makes lacks
        // the flag and stays open.
        if (pipe2(out, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return run;
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    if (errors == ChildErrors::Discarded)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end is open, the read below cannot return 0, even after the
    // child has ended.
    if (out[1] >= 0)
        close(out[1]);
    if (out[0] >= 0) {
        static std::array<char, 1 << 16> buffer;
        for (ssize_t count; (count = read(out[0], buffer.data(), buffer.size())) != 0;) {
            if (count < 0)
                continue;  // EINTR
            run.outputBytes += count;
            if (output == ChildOutput::Kept)
                run.output.append(buffer.data(), static_cast<std::size_t>(count));
        }
        close(out[0]);
    }
    int waited = 0;
    if (spawned != 0 || waitpid(child, &waited, 0) < 0 || !WIFEXITED(waited))
        return run;
    run.status = WEXITSTATUS(waited);
    return run;
}

double PeakMiB(const std::vector<std::string>& command)
{
    std::vector<std::string> arguments{O3FLOOR, "peak"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const ChildRun child = RunChild(arguments, ChildOutput::Kept);
    if (child.status != 0 || child.output.rfind("peak ", 0) != 0)
        return -1;
    // Skips the five characters of "peak " and turns KiB into MiB: "peak 2048" gives 2.
    return std::stod(child.output.substr(5)) / 1024.0;
}

double LastNumber(const std::string& output)
{
    // For "load 1234" and a newline, end is 8 and space 4, so parsing starts at 5. Empty output
    // leaves end at npos and gives -1.
    const std::size_t end = output.find_last_not_of('\n');
    const std::size_t space = output.rfind(' ', end);
    if (end == std::string::npos || space == std::string::npos)
        return -1;
    return std::strtod(output.c_str() + space + 1, nullptr);
}
