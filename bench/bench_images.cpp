#include "bench_images.h"

#include "settle_policy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <stdlib.h>

const std::string& BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "o3edit-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch folder");
        std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
        return pattern;
    }();
    return folder;
}

std::string WriteBenchFile(const std::string& name, const BenchImage& image)
{
    const std::string path = BenchFolder() + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (in && std::equal(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), image.begin(),
                         image.end(), [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    WaitUntilQuiet();
    return path;
}

void WaitUntilQuiet()
{
    // Every face waits for a file that changed less than the settle time ago: the benchmarks
    // time quiet files, as a player's saves mostly are.
    std::this_thread::sleep_for(DefaultSettlePolicy().settle + std::chrono::milliseconds(100));
}
