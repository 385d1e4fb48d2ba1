// The floors that o3save's benchmarks and the fresh model load are measured against, in a
// process of their own that starts as o3save does (the model, no Qt):
//
//   o3floor load FILE...     loads each save as o3save does, read-only, and does nothing else
//   o3floor time-load FILE   the same for one save; prints "load NS", the nanoseconds the Load took
//   o3floor write N          writes N bytes to standard output, 64 KiB a write, as o3save writes
#include "advances.h"
#include "save_game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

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
    } catch (const std::exception& error) {
        std::fprintf(stderr, "o3floor: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: o3floor load FILE... | time-load FILE | write N\n");
    return 2;
}
