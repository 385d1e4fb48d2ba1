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
#include <system_error>
#include <thread>
#include <utility>

#include <stdlib.h>

namespace {

// Removed by its destructor: a handler given to atexit while the name was being made would run
// after the name is destroyed.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string MadeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "o3edit-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder");
    return pattern;
}

}  // namespace

const std::string& BenchFolder()
{
    static const ScratchFolder folder(MadeFolder());
    return folder.path();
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
