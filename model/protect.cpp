#include "protect.h"

#include "file_error.h"
#include "posix_file.h"
#include "save_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// "2026-12-15T05-50-12.345Z": sorts in time order, and has no character a file name minds.
std::string BackupTime(std::chrono::system_clock::time_point now)
{
    const auto sinceEpoch = now.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &utc);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, static_cast<int>(millis));
    return withMillis;
}

// The time and counter of a backup suffix "<time>" or "<time>-<n>"; nothing for another file.
std::optional<std::pair<std::string, int>> ParseBackupSuffix(const std::string& suffix)
{
    static const std::string kShape = "dddd-dd-ddTdd-dd-dd.dddZ";
    if (suffix.size() < kShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(suffix[i])) != 0;
        if (kShape[i] == 'd' ? !digit : suffix[i] != kShape[i])
            return std::nullopt;
    }
    const std::string rest = suffix.substr(kShape.size());
    if (rest.empty())
        return std::pair{suffix, 1};
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' ||
        !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::pair{suffix.substr(0, kShape.size()), std::stoi(rest.substr(1))};
}

std::string FileName(const std::string& path)
{
    return fs::path(path).filename().string();
}

// A backup path in folder that no file has yet.
std::string FreeBackupPath(const std::string& folder, const std::string& name, const std::string& time)
{
    const std::string base = (fs::path(folder) / (name + "." + time)).string();
    for (int counter = 1; counter < 1000; ++counter) {
        const std::string candidate = counter == 1 ? base : base + "-" + std::to_string(counter);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error)))
            return candidate;
    }
    ThrowFileError(EEXIST, base);
}

}  // namespace

std::string DefaultBackupFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && fs::path(dataHome).is_absolute())
        return (fs::path(dataHome) / "o3edit" / "backups").string();
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        throw FileError("No folder for backups: neither XDG_DATA_HOME nor HOME is set", "");
    return (fs::path(home) / ".local/share" / "o3edit" / "backups").string();
}

std::uint64_t ContentHash(std::span<const std::uint8_t> bytes)
{
    // Four independent lanes, so that the multiplies overlap instead of waiting on each other.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        return hash ^ (hash >> 32);
    };
    std::array<std::uint64_t, 4> lanes{bytes.size(), 1, 2, 3};
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
            lanes[lane] = mix(lanes[lane], word);
        }
    }
    std::uint64_t hash = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
    for (; i < bytes.size(); ++i)
        hash = mix(hash, bytes[i]);
    return hash;
}

DiskChange CheckDisk(const EditorState& state)
{
    struct stat info {};
    if (::stat(state.SavePath.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return DiskChange::Gone;
        ThrowFileError(errno, state.SavePath);
    }
    if (info.st_size != state.DiskStamp.size)
        return DiskChange::Changed;
    if (ModifiedNs(info) == state.DiskStamp.modifiedNs)
        return DiskChange::None;
    EditorState disk;
    LoadImage(disk, state.SavePath);
    return ContentHash(disk.SaveBuf) == state.DiskStamp.hash ? DiskChange::None : DiskChange::Changed;
}

void RenewDiskStamp(EditorState& state)
{
    struct stat info {};
    if (::stat(state.SavePath.c_str(), &info) != 0)
        ThrowFileError(errno, state.SavePath);
    state.DiskStamp = {info.st_size, ModifiedNs(info), ContentHash(state.SaveBuf)};
}

std::string BackUp(const EditorState& state, const std::string& folder, std::chrono::system_clock::time_point now)
{
    EditorState disk;
    LoadImage(disk, state.SavePath);
    const std::string name = FileName(state.SavePath);
    try {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            ThrowFileError(error.value(), folder);
        const std::string backup = FreeBackupPath(folder, name, BackupTime(now));
        StoreImage(disk, backup);

        // Best effort: a backup too many is no harm, and must not stop the player's save.
        const std::vector<std::string> backups = BackupsOf(folder, name);
        for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i)
            fs::remove(backups[i], error);
        return backup;
    } catch (const FileError& error) {
        throw FileError(std::string("No backup could be made, so nothing was saved: ") + error.what(), folder);
    }
}

std::vector<std::string> BackupsOf(const std::string& folder, const std::string& name)
{
    std::vector<std::pair<std::pair<std::string, int>, std::string>> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (file.size() <= name.size() + 1 || file.compare(0, name.size(), name) != 0 || file[name.size()] != '.')
            continue;
        if (const auto key = ParseBackupSuffix(file.substr(name.size() + 1)))
            found.emplace_back(*key, entry->path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [key, path] : found)
        paths.push_back(std::move(path));
    return paths;
}
