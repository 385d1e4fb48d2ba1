// The floors that o3save's benchmarks and the fresh model load are measured against, in a
// process of their own that starts as o3save does (the model, no Qt):
//
//   o3floor load FILE...     loads each save as o3save does, read-only, and does nothing else
//   o3floor time-load FILE   the same for one save; prints "load NS", the nanoseconds the Load took
//   o3floor write N          writes N bytes to standard output, 64 KiB a write, as o3save writes
//   o3floor peak COMMAND...  runs COMMAND with its output discarded; prints "peak KIB", the peak
//                            memory the system counted for it. That count includes the memory of
//                            the process that started it, so o3bench has this small one start it.
#include "advances.h"
#include "save_game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void Load(const std::string& path)
{
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, path, Access::ReadOnly);
}

// The text does not matter to a write; its amount and the size of each write do.
int Write(long long count)
{
    const std::vector<char> block(std::size_t{1} << 16, ' ');
    while (count > 0) {
        const auto size = static_cast<std::size_t>(std::min<long long>(count, static_cast<long long>(block.size())));
        const ssize_t written = write(STDOUT_FILENO, block.data(), size);
        if (written <= 0)
            return 1;
        count -= written;
    }
    return 0;
}

// The peak resident memory of command, in KiB, or -1 where it did not start or exit.
long Peak(const std::vector<std::string>& command)
{
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status))
        return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    try {
        if (words.size() >= 2 && words[0] == "load") {
            for (std::size_t i = 1; i < words.size(); ++i)
                Load(words[i]);
            return 0;
        }
        if (words.size() == 2 && words[0] == "time-load") {
            const auto start = std::chrono::steady_clock::now();
            Load(words[1]);
            const auto took = std::chrono::steady_clock::now() - start;
            std::printf("load %lld\n", static_cast<long long>(std::chrono::nanoseconds(took).count()));
            return 0;
        }
        if (words.size() == 2 && words[0] == "write")
            return Write(std::atoll(words[1].c_str()));
        if (words.size() >= 2 && words[0] == "peak") {
            const long peak = Peak({words.begin() + 1, words.end()});
            std::printf("peak %ld\n", peak);
            return peak < 0 ? 1 : 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "o3floor: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: o3floor load FILE... | time-load FILE | write N | peak COMMAND...\n");
    return 2;
}
