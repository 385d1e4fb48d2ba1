// The soak: Load, edit and Save a save file over and over on a small file system that fills up
// at random moments, checking after every cycle that the file is wholly old or wholly new,
// nothing is left beside it, and neither open files nor the heap grow. soak_test runs a few
// hundred cycles; script/soak runs the same cycles for as long as it is told.
#pragma once

#include "advances.h"
#include "backup_store.h"
#include "calendar.h"
#include "child_process.h"
#include "cities.h"
#include "disk_change.h"
#include "file_error.h"
#include "fixture_layout.h"
#include "save_fixture.h"
#include "save_game.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define O3_SOAK_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define O3_SOAK_SANITIZER_HEAP 1
#endif
#endif
#ifdef O3_SOAK_SANITIZER_HEAP
// AddressSanitizer's own count of the bytes the program holds (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <sys/resource.h>

struct SoakOptions {
    long cycles = 200;                 // at most this many
    std::chrono::seconds duration{0};  // and at most this long, 0: no limit
    unsigned seed = 1;
    long warmUp = 30;               // cycles before the baseline is taken
    std::int64_t heapSlack = 4096;  // bytes the heap may vary by after the warm-up
};

struct SoakFigures {
    std::string failure;  // the first broken check, "" when every cycle passed
    std::string disk;     // how the file system was made small
    long cycles = 0;
    long written = 0;    // Saves that wrote the file
    long refused = 0;    // Saves that failed, the disk being full
    long unchanged = 0;  // Saves with nothing to write
    long fdsAtBaseline = 0;
    long fdsMax = 0;
    std::int64_t heapAtBaseline = 0;
    std::int64_t heapMax = 0;  // after the warm-up
    std::int64_t heapLast = 0;
    double seconds = 0;
};

inline std::string Describe(const SoakFigures& figures)
{
    std::ostringstream text;
    text << figures.cycles << " cycles in " << figures.seconds << " s on " << figures.disk << ": " << figures.written
         << " written, " << figures.refused << " refused, " << figures.unchanged << " with nothing to write; "
         << "open files " << figures.fdsAtBaseline << " after the warm-up, at most " << figures.fdsMax << "; heap "
         << figures.heapAtBaseline << " bytes after the warm-up, at most " << figures.heapMax << ", at the end "
         << figures.heapLast;
    if (!figures.failure.empty())
        text << "\nFAILED: " << figures.failure;
    return text.str();
}

namespace soak {

inline constexpr std::size_t kSaveSize = 24 * 1024;
inline constexpr std::size_t kDiskSize = 1024 * 1024;  // room for the save, its backups and a filler
inline constexpr std::size_t kCities = 6;

inline std::int64_t HeapInUse()
{
#ifdef O3_SOAK_SANITIZER_HEAP
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
}

inline long OpenFiles()
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A save with a sound header, an empty list in front of the advance table and a few cities.
inline Bytes FirstSave()
{
    Bytes save = RandomBytes(kSaveSize, 7);
    PutLittleEndian(save, kTurnAt, 140, 2);
    PutLittleEndian(save, kYearAt, 250, 2);
    PutLittleEndian(save, kAdvanceCountAt, 0, 4);
    for (std::size_t k = 0; k < kCities; ++k)
        PutCity(save, 2000 + 3000 * k, "City" + std::to_string(k));
    return save;
}

// Where the save lives and how its file system is kept small: a tmpfs of kDiskSize filled up
// by a filler file, or, where nothing may be mounted, a limit on the size of written files.
class SmallDisk {
public:
    explicit SmallDisk(ScratchFolder& scratch)
    {
        mounted_ = scratch.mountSmallFileSystem("disk", kDiskSize);
        folder_ = scratch.file("disk");
        if (!mounted_)
            std::filesystem::create_directories(folder_);
    }
    ~SmallDisk() { limitFiles(RLIM_INFINITY); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    std::string describe() const
    {
        return mounted_ ? "a tmpfs of " + std::to_string(kDiskSize) + " bytes" : "a file-size limit (no tmpfs)";
    }
    std::string save() const { return folder_ + "/game.sav"; }
    std::string backups() const { return folder_ + "/backups"; }
    std::string filler() const { return folder_ + "/filler"; }
    const std::string& folder() const { return folder_; }

    // Before a cycle: leaves the disk as it is, frees it, or fills it to a random level.
    void squeeze(std::mt19937& random)
    {
        switch (random() % 3) {
        case 0:
            break;
        case 1:
            std::filesystem::remove(filler());
            limitFiles(RLIM_INFINITY);
            break;
        case 2:
            if (mounted_) {
                std::filesystem::remove(filler());
                Bytes bytes(random() % kDiskSize);
                std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xF1});
                std::ofstream out(filler(), std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            } else {
                limitFiles(random() % (2 * kSaveSize));
            }
        }
    }

private:
    // Files may not grow past bytes; a write past it fails with EFBIG.
    void limitFiles(rlim_t bytes) const
    {
        if (mounted_)
            return;
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = std::min(bytes, limit.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    bool mounted_ = false;
    std::string folder_;
};

// "" when the folders hold only the save, the filler and the save's backups.
inline std::string Leftovers(const SmallDisk& disk)
{
    for (const std::string& name : ScratchFolder::entriesOf(disk.folder())) {
        if (name != "game.sav" && name != "filler" && name != "backups" && name != "lost+found")
            return "left beside the save: " + name;
    }
    if (!std::filesystem::exists(disk.backups()))
        return {};
    const std::vector<std::string> backups = BackupsOf(disk.backups(), disk.save());
    const std::vector<std::string> names = ScratchFolder::entriesOf(disk.backups());
    if (names.size() != backups.size())
        return "left in the backup folder: " + std::to_string(names.size() - backups.size()) + " files";
    if (backups.size() > kBackupsKept)
        return std::to_string(backups.size()) + " backups kept";
    return {};
}

// One cycle: Load, a few edits, Save. "" when every check held.
inline std::string Cycle(const SmallDisk& disk, std::mt19937& random, SoakFigures& figures)
{
    const Bytes old = ReadFile(disk.save());
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, disk.save());
    if (random() % 5 != 0) {
        SetTurn(state, static_cast<std::int32_t>(random() % (kLastTurn + 1)));
        for (int i = 0; i < 3; ++i)
            SetAdvanceKnown(state, static_cast<int>(random() % kAdvanceCount) + 1, random() % 2 == 0);
        CityValues values{};
        for (std::int32_t& value : values)
            value = static_cast<std::int32_t>(random());
        ApplyCityValues(state, random() % CityCount(state), values);
    }
    const Bytes edited = state.SaveBuf;
    try {
        const SaveResult result = StoreSaveGame(state, disk.backups(), [](DiskChange) { return true; });
        const Bytes now = ReadFile(disk.save());
        if (result.outcome == SaveOutcome::Written) {
            ++figures.written;
            if (now != edited)
                return "a Save that wrote left other bytes than the image";
            if (!result.backup.empty() && ReadFile(result.backup) != old)
                return "the backup is not the file as it was";
        } else if (result.outcome == SaveOutcome::NothingToWrite) {
            ++figures.unchanged;
            if (now != old || old != edited)
                return "a Save with nothing to write changed the file or had edits";
        } else {
            return "a Save asked nothing declined";
        }
    } catch (const FileError&) {
        ++figures.refused;
        if (ReadFile(disk.save()) != old)
            return "a failed Save changed the file";
    }
    return Leftovers(disk);
}

}  // namespace soak

// Runs cycles until options.cycles or options.duration is reached, or a check breaks.
inline SoakFigures RunSoak(const SoakOptions& options)
{
    using namespace soak;
    SoakFigures figures;
    ScratchFolder scratch;
    std::mt19937 random(options.seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    {
        SmallDisk disk(scratch);
        figures.disk = disk.describe();
        WriteFile(disk.save(), FirstSave());
        for (; figures.cycles < options.cycles; ++figures.cycles) {
            if (options.duration.count() > 0 && elapsed() >= static_cast<double>(options.duration.count()))
                break;
            disk.squeeze(random);
            try {
                figures.failure = Cycle(disk, random, figures);
            } catch (const std::exception& error) {
                figures.failure = std::string("cycle ended by: ") + error.what();
            }
            if (!figures.failure.empty()) {
                figures.failure = "cycle " + std::to_string(figures.cycles) + ": " + figures.failure;
                break;
            }
            const long fds = OpenFiles();
            const std::int64_t heap = HeapInUse();
            figures.heapLast = heap;
            if (figures.cycles + 1 == options.warmUp) {
                figures.fdsAtBaseline = figures.fdsMax = fds;
                figures.heapAtBaseline = figures.heapMax = heap;
            } else if (figures.cycles + 1 > options.warmUp) {
                figures.fdsMax = std::max(figures.fdsMax, fds);
                figures.heapMax = std::max(figures.heapMax, heap);
                if (fds > figures.fdsAtBaseline) {
                    figures.failure = "cycle " + std::to_string(figures.cycles) + ": open files grew to " +
                                      std::to_string(fds);
                    break;
                }
                if (heap > figures.heapAtBaseline + options.heapSlack) {
                    figures.failure = "cycle " + std::to_string(figures.cycles) + ": the heap grew to " +
                                      std::to_string(heap) + " bytes";
                    break;
                }
            }
        }
    }
    figures.seconds = elapsed();
    return figures;
}

// RunSoak where the file system is small: on a tmpfs in this process where one may be mounted,
// else in a child process, whose file-size limit SmallDisk then varies.
inline std::string RunSoakOnSmallDisk(const SoakOptions& options)
{
    {
        ScratchFolder probe;
        if (probe.mountSmallFileSystem("probe", 4096))
            return Describe(RunSoak(options));
    }
    return RunInChild(LimitFileSize(RLIM_INFINITY), [&] { return Describe(RunSoak(options)); });
}
