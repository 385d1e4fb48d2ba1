/*
 * Keeps copies of a save and tells whether the file on disk still is what the editor last read or
 * wrote. BackUp writes the content through a ReplacementFile under a name built from BackupPrefix
 * and BackupTime, then deletes the oldest entries of the list that BackupsOf reads back from those
 * names, so writer and reader must agree on the name's form. CheckDisk compares the file with
 * state.DiskStamp; LoadImage leaves the hash in it 0, so RenewDiskStamp has to run before that
 * hash can be compared.
 */
#include "protect.h"

#include "file_error.h"
#include "posix_file.h"
#include "replacement_file.h"
#include "save_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <pwd.h>
#include <sys/stat.h>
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
    // UTC, as a clock change in local time would sort a later backup before an earlier one.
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
    // Empty for the first backup of a millisecond, which counts as 1; "-2", "-3" and so on for
    // further ones, as BackUp names them.
    const std::string rest = suffix.substr(kShape.size());
    if (rest.empty())
        return std::pair{suffix, 1};
    // One to five digits: at most 99999, which std::stoi can always hold.
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' ||
        !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    // The counter is a number so that "-10" sorts after "-2"; as text it would come first.
    return std::pair{suffix.substr(0, kShape.size()), std::stoi(rest.substr(1))};
}

// Room in a file name (255 bytes on the usual systems) for what follows the save's name.
constexpr std::size_t kBackupNameBytes = 200;

// name cut to at most bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t end = bytes;
    // name[end] is the first byte to be cut off. While it is a continuation byte, the cut lies
    // inside a character: with a limit of 200 and a two-byte character at 199 and 200, end moves
    // back to 199 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// Creates folder and every missing folder above it, private to the user. Throws FileError naming
// the first part that is in the way.
void CreatePrivateFolder(const fs::path& folder)
{
    fs::path part;
    for (const fs::path& element : folder) {
        part /= element;
        struct stat info {};
        // stat follows links, so a link to a folder passes as a folder. Folders that exist keep
        // their permissions.
        if (::stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                throw FileError("The backup folder cannot be made: this is a file, not a folder", part.string());
            continue;
        }
        // EEXIST from mkdir means that another process made the folder since the stat, which is as
        // good.
        if (errno != ENOENT || (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST))
            throw FileError("The backup folder cannot be made: " + ErrorText(errno), part.string());
    }
}

}  // namespace

std::string DefaultBackupFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the backups would otherwise move with the working
    // folder.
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

// Takes 32 bytes a step, 8 for each lane, then the rest one by one: 70 bytes make two steps and 6
// single bytes. BackupPrefix puts part of this hash into file names, so a change to the constants
// or the order here would hide existing backups from BackupsOf.
std::uint64_t ContentHash(std::span<const std::uint8_t> bytes)
{
    // Four independent lanes, so that the multiplies overlap instead of waiting on each other.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        // The multiply carries a difference only towards the high bits; the shift below brings it
        // back to the low ones.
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

// Goes from cheap to costly: size, then modification time, and the content only when the time
// alone differs, as after a copy back of the same bytes. The stamp is not renewed here, so such a
// file is read again at each call.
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

// Hashes the buffer in memory, not the file, so it is right only while SaveBuf equals what is on
// disk: after a load or a store, before the next edit.
void RenewDiskStamp(EditorState& state)
{
    struct stat info {};
    if (::stat(state.SavePath.c_str(), &info) != 0)
        ThrowFileError(errno, state.SavePath);
    state.DiskStamp = {info.st_size, ModifiedNs(info), ContentHash(state.SaveBuf)};
}

DiskFile ReadDiskFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            ThrowFileError(errno, path);
        // A missing file in an existing folder is a normal answer, the empty DiskFile; a missing
        // folder is an error. An empty parent path means the working folder.
        const fs::path folder = fs::path(path).parent_path();
        std::error_code error;
        if (!folder.empty() && !fs::is_directory(folder, error))
            throw FileError("The folder this save was in is no longer there", folder.string());
        return {};
    }
    EditorState disk;
    LoadImage(disk, path);
    return {true, std::move(disk.SaveBuf), static_cast<std::uint32_t>(info.st_mode & 07777)};
}

std::string BackupPrefix(const std::string& savePath)
{
    std::error_code error;
    // Resolves links in the part of the path that exists, so that a save opened through a link and
    // directly has one set of backups.
    fs::path full = fs::weakly_canonical(fs::absolute(savePath, error), error);
    if (error)
        full = savePath;
    const std::string whole = full.string();
    const auto hash = static_cast<std::uint32_t>(
        ContentHash({reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()}));
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%08x", static_cast<unsigned>(hash));
    // The hash keeps apart saves of one name in different folders. This makes at most 209 bytes;
    // BackUp adds a dot, 24 for the time and up to 4 for a counter such as "-999", in all 238.
    return CutName(full.filename().string(), kBackupNameBytes) + digits;
}

std::string BackUp(std::span<const std::uint8_t> content, std::uint32_t mode, const std::string& savePath,
                   const std::string& folder, std::chrono::system_clock::time_point now)
{
    try {
        CreatePrivateFolder(folder);
        const std::string base = (fs::path(folder) / (BackupPrefix(savePath) + "." + BackupTime(now))).string();
        ReplacementFile file(base, 0600, base);
        if (const int error = WriteFully(file.fd(), content.data(), content.size()))
            ThrowFileError(error, base);
        // Mode and content are settled and synced before the file gets its name, so a name that
        // BackupsOf lists never stands for a half-written backup. A read-only mode does no harm
        // here, as the descriptor is already open for writing.
        if (::fchmod(file.fd(), static_cast<mode_t>(mode)) != 0 || ::fsync(file.fd()) != 0)
            ThrowFileError(errno, base);
        std::string backup;
        for (int counter = 1; backup.empty(); ++counter) {
            const std::string candidate = counter == 1 ? base : base + "-" + std::to_string(counter);
            if (counter > 999)
                ThrowFileError(EEXIST, base);
            // False leaves the written file as it was, so the same content can be offered under
            // the next name.
            if (file.publishAs(candidate))
                backup = candidate;
        }

        // Best effort: a backup too many is no harm, and must not stop the player's save.
        const std::vector<std::string> backups = BackupsOf(folder, savePath);
        std::error_code error;
        // BackupsOf lists the oldest first. Adding on the left avoids an unsigned underflow when
        // there are fewer than kBackupsKept; with 12 backups and 10 kept, indexes 0 and 1 go.
        for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i)
            fs::remove(backups[i], error);
        return backup;
    } catch (const FileError& error) {
        // The text promises that nothing was saved, so BackUp has to run before the save is
        // touched.
        throw FileError(std::string("No backup could be made, so nothing was saved: ") + error.what(),
                        error.path().empty() ? folder : error.path());
    }
}

std::vector<std::string> BackupsOf(const std::string& folder, const std::string& savePath)
{
    const std::string prefix = BackupPrefix(savePath) + ".";
    std::vector<std::pair<std::pair<std::string, int>, std::string>> found;
    std::error_code error;
    // A folder that is missing or cannot be read gives an empty list, and an error part way ends
    // the list there; neither throws.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Skips other files that happen to share the prefix, so that BackUp's pruning cannot
        // delete them.
        if (const auto key = ParseBackupSuffix(file.substr(prefix.size())))
            found.emplace_back(*key, entry->path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [key, path] : found)
        paths.push_back(std::move(path));
    return paths;
}
