// The model at its limits: the city scan against memchr, LoadImage against read(), StoreImage
// against a hand-written write and fsync.
#include "bench_images.h"
#include "cities.h"
#include "image_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ScanCitiesOf(benchmark::State& run, BenchImage (*make)())
{
    EditorState state;
    state.SaveBuf = make();
    for (auto _ : run)
        benchmark::DoNotOptimize(ScanCities(state));
    run.counters["cities"] = static_cast<double>(CityCount(state));
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(state.SaveBuf.size()));
}

// The memory-speed limit: memchr for a byte the image does not hold.
void MemchrOf(benchmark::State& run, BenchImage (*make)())
{
    const BenchImage image = make();
    std::array<std::size_t, 256> counts{};
    for (const std::uint8_t byte : image)
        ++counts[byte];
    const auto absent = static_cast<int>(std::find(counts.begin(), counts.end(), 0) - counts.begin());
    if (absent == 256) {
        run.SkipWithError("every byte value occurs in the image");
        return;
    }
    for (auto _ : run)
        benchmark::DoNotOptimize(std::memchr(image.data(), absent, image.size()));
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(image.size()));
}

void Load(benchmark::State& run)
{
    const std::string path = WriteBenchFile("load.sav", RealisticImage());
    for (auto _ : run) {
        EditorState state;
        LoadImage(state, path);
        benchmark::DoNotOptimize(state.SaveBuf.data());
    }
}

// open, fstat, read into new memory, close: the least a whole-file load can do. The memory is
// taken as LoadImage takes it (ImageBytes, large pages asked for behind its whole large pages), so
// that both read into memory that is new on every run, as at a start; a plain new[] of 5 MiB is
// handed the same warm block again after the first run.
void LoadBaseline(benchmark::State& run)
{
    const std::string path = WriteBenchFile("load-baseline.sav", RealisticImage());
    for (auto _ : run) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        const auto size = static_cast<std::size_t>(info.st_size);
        ImageBytes buffer(size);
        const std::size_t skip = (kLargePageBytes - reinterpret_cast<std::uintptr_t>(buffer.data()) % kLargePageBytes) %
                                 kLargePageBytes;
        if (skip < size)
            ::madvise(buffer.data() + skip, (size - skip) / kLargePageBytes * kLargePageBytes, MADV_HUGEPAGE);
        for (std::size_t done = 0; done < size;)
            done += static_cast<std::size_t>(::read(fd, buffer.data() + done, size - done));
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void Store(benchmark::State& run)
{
    EditorState state;
    state.SaveBuf = RealisticImage();
    const std::string path = WriteBenchFile("store.sav", state.SaveBuf);
    for (auto _ : run)
        StoreImage(state, path, disk::StatusOf(path));
}

// Truncate, write and fsync in place: what the disk allows, without any safety.
void StoreBaseline(benchmark::State& run)
{
    const BenchImage image = RealisticImage();
    const std::string path = WriteBenchFile("store-baseline.sav", image);
    for (auto _ : run) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        for (std::size_t done = 0; done < image.size();)
            done += static_cast<std::size_t>(::write(fd, image.data() + done, image.size() - done));
        ::fsync(fd);
        ::close(fd);
    }
}

// The same, written beside the file and renamed over it, then the folder synced: the cost of
// the rename and the folder sync alone.
void StoreBaselineWithRename(benchmark::State& run)
{
    const BenchImage image = RealisticImage();
    const std::string path = WriteBenchFile("store-rename.sav", image);
    const std::string temporary = path + ".new";
    for (auto _ : run) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::size_t done = 0; done < image.size();)
            done += static_cast<std::size_t>(::write(fd, image.data() + done, image.size() - done));
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), path.c_str());
        const int folder = ::open(BenchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace

void RegisterModelBenchmarks()
{
    const std::tuple<const char*, const char*, BenchImage (*)()> scans[] = {
        {"scan_realistic", "memchr_realistic", RealisticImage},
        {"scan_all_c", "memchr_all_c", AllLetterCImage},
        {"scan_all_94", "memchr_all_94", AllByte94Image},
        {"scan_near_miss", "memchr_near_miss", NearMissImage},
        {"scan_back_to_back", "memchr_back_to_back", BackToBackTagsImage},
    };
    for (const auto& [scan, baseline, make] : scans) {
        benchmark::RegisterBenchmark(scan, ScanCitiesOf, make)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(baseline, MemchrOf, make)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("load", Load)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("read_whole_file", LoadBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("store", Store)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write_and_fsync", StoreBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("write_fsync_rename_fsync_folder", StoreBaselineWithRename)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
