#include "protect.h"

#include "backup_folder.h"
#include "disk.h"
#include "error_text.h"
#include "file_error.h"
#include "image_file.h"
#include "stable_read.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

namespace fs = std::filesystem;
// Milliseconds: the names' years reach far past what nanoseconds hold.
using Time = std::chrono::sys_time<std::chrono::milliseconds>;

// "2026-12-15T05-50-12.345Z", the time in a backup's name, as a time.
Time ParseNameTime(const std::string& text)
{
    const auto number = [&](std::size_t at, std::size_t digits) { return std::stoi(text.substr(at, digits)); };
    using namespace std::chrono;
    const year_month_day date{year(number(0, 4)), month(static_cast<unsigned>(number(5, 2))),
                              day(static_cast<unsigned>(number(8, 2)))};
    return sys_days(date) + hours(number(11, 2)) + minutes(number(14, 2)) + seconds(number(17, 2)) +
           milliseconds(number(20, 3));
}

constexpr std::string_view kTimeShape = "dddd-dd-ddTdd-dd-dd.dddZ";

// The time and counter of a backup suffix "<time>" or "<time>-<n>"; nothing for another file.
std::optional<std::pair<std::string, int>> ParseBackupSuffix(const std::string& suffix)
{
    if (suffix.size() < kTimeShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kTimeShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(suffix[i])) != 0;
        if (kTimeShape[i] == 'd' ? !digit : suffix[i] != kTimeShape[i])
            return std::nullopt;
    }
    const std::string rest = suffix.substr(kTimeShape.size());
    if (rest.empty())
        return std::pair{suffix, 1};
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' ||
        !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::pair{suffix.substr(0, kTimeShape.size()), std::stoi(rest.substr(1))};
}

// A backup's file name, "<save's name>.<8 hex digits of its path>.<time>[-<n>]", in its parts.
struct BackupName {
    std::string save;                  // the save's file name, as cut
    std::string pathHash;              // the 8 hex digits
    std::pair<std::string, int> made;  // the time in its name and its counter
};

// The parts of a backup's file name, read from its end; nothing for another file.
std::optional<BackupName> ParseBackupName(const std::string& file)
{
    constexpr std::size_t kHashDigits = 8;
    const std::size_t timeEnd = file.rfind('Z');  // only digits follow it, in the counter
    if (timeEnd == std::string::npos || timeEnd + 1 < kTimeShape.size() + kHashDigits + 3)
        return std::nullopt;
    const std::size_t timeAt = timeEnd + 1 - kTimeShape.size();
    auto made = ParseBackupSuffix(file.substr(timeAt));
    const std::size_t hashAt = timeAt - 1 - kHashDigits;
    if (!made || file[timeAt - 1] != '.' || file[hashAt - 1] != '.' ||
        !std::all_of(file.begin() + static_cast<std::ptrdiff_t>(hashAt),
                     file.begin() + static_cast<std::ptrdiff_t>(timeAt - 1),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return BackupName{file.substr(0, hashAt - 1), file.substr(hashAt, kHashDigits), std::move(*made)};
}

// Room in a file name (255 bytes on the usual systems) for what follows the save's name.
constexpr std::size_t kBackupNameBytes = 200;

// name cut to at most bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// Whether nothing is at path; false where that cannot be told (MakeFolder then says why).
bool IsMissing(const std::string& path)
{
    try {
        return disk::StatusOf(path).kind == disk::Kind::Missing;
    } catch (const FileError&) {
        return false;
    }
}

// "1a2b3c4d": 8 hex digits of a hash of path, which tell two folders' saves of one name apart.
std::string PathHashText(const std::string& path)
{
    const auto hash = static_cast<std::uint32_t>(
        ContentHash({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()}));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
    return digits;
}

// "<name>.<8 hex digits>" for the full path of a save.
std::string PrefixOf(const std::string& fullPath)
{
    return CutName(disk::TextOf(disk::PathOf(fullPath).filename()), kBackupNameBytes) + "." + PathHashText(fullPath);
}

// Symbolic links a path may lead through before it counts as a loop, as Linux allows.
constexpr int kLinkHops = 40;

// Throws SharedFolder unless the folder that holds folder, where there is one, is the user's
// alone, as the folder itself must be: whoever may write there may put a link in folder's place.
void RefuseSharedHolder(const std::string& folder)
{
    const fs::path holder = disk::PathOf(folder).parent_path();
    if (holder.empty() || holder == disk::PathOf(folder))
        return;
    const std::string text = disk::TextOf(holder);
    if (disk::StatusOf(text).kind != disk::Kind::Missing)
        disk::RefuseSharedFolder(text);
}

// Creates folder and every missing folder above it, private to the user, adding those it made to
// made. Throws FileError naming the first part that is in the way, SharedFolder where folder or
// the one holding it is not the user's alone, checked before anything is made in it.
void CreatePrivateFolder(const std::string& folder, std::vector<std::string>& made)
{
    const fs::path whole = disk::PathOf(folder);
    const fs::path holder = whole.parent_path();
    fs::path part;
    for (const fs::path& element : whole) {
        part /= element;
        const std::string text = disk::TextOf(part);
        const bool missing = IsMissing(text);
        const int error = disk::MakeFolder(text);
        if (missing && error == 0)
            made.push_back(text);
        if (error < 0)
            throw FileError("The backup folder cannot be made: this is a file, not a folder", text);
        if (error > 0)
            throw FileError("The backup folder cannot be made: " + ErrorText(error), text);
        if (part == whole || (part == holder && holder != whole))
            disk::RefuseSharedFolder(text);
    }
}

}  // namespace

std::string DefaultBackupFolder()
{
    return disk::TextOf(disk::PathOf(disk::UserDataFolder()) / "o3edit" / "backups");
}

void RenewDiskStamp(EditorState& state, const std::optional<disk::Status>& written)
{
    const std::uint64_t hash = ContentHash(state.SaveBuf);
    if (written) {
        state.DiskStamp = StampOf(*written, hash);
    } else {
        state.DiskStamp = {};
        state.DiskStamp.size = SaveSize(state);
        state.DiskStamp.hash = hash;
    }
}

DiskFile ReadDiskFile(const EditorState& state, const disk::Place& place)
{
    if (disk::StatusOf(place).kind == disk::Kind::Missing)
        return {};
    FileRead file = StableReadSave(state, place, Access::ReadWrite, state.DiskStamp);
    return {true, std::move(file.bytes), file.status, file.hash};
}

DiskChange ChangeOf(const DiskFile& disk, const FileStamp& stamp)
{
    if (!disk.exists)
        return DiskChange::Gone;
    const auto size = static_cast<std::int64_t>(disk.bytes.size());
    return size == stamp.size && disk.hash == stamp.hash ? DiskChange::None : DiskChange::Changed;
}

bool AdoptSameContent(EditorState& state, const FileStamp& disk)
{
    if (disk.size != state.DiskStamp.size || disk.hash != state.DiskStamp.hash)
        return false;
    state.DiskStamp = disk;
    return true;
}

std::string TruePath(const std::string& savePath)
{
    fs::path path = disk::PathOf(disk::FullPath(savePath));
    for (int hop = 0; hop < kLinkHops; ++hop) {
        const std::optional<std::string> target = disk::LinkTargetAt(disk::TextOf(path));
        if (!target || target->empty())
            break;
        const fs::path next = path.parent_path() / disk::PathOf(*target);
        const fs::path name = next.filename();
        path = name.empty() || name == "." || name == ".."
                   ? disk::PathOf(disk::FullPath(disk::TextOf(next)))
                   : disk::PathOf(disk::FullPath(disk::TextOf(next.parent_path()))) / name;
    }
    return disk::TrueCase(disk::TextOf(path));
}

std::string BackupPrefix(const std::string& savePath)
{
    return PrefixOf(TruePath(savePath));
}

std::string BackUp(std::span<const std::uint8_t> content, std::uint32_t mode, const std::string& savePath,
                   const std::string& folder, std::chrono::system_clock::time_point now)
{
    std::vector<std::string> made;
    try {
        CreatePrivateFolder(folder, made);
        const std::string base = disk::TextOf(
            disk::PathOf(folder) / disk::PathOf(BackupPrefix(savePath) + "." + UtcTimeText(now, '-')));
        std::string backup = disk::WriteNewFile(
            content, mode, [&](int counter) { return counter == 1 ? base : base + "-" + std::to_string(counter); }, 999,
            base);

        // Best effort: a backup too many is no harm, and must not stop the player's save.
        try {
            const std::vector<std::string> backups = BackupsOf(folder, savePath, now);
            for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i) {
                if (backups[i] != backup)
                    disk::RemoveFile(backups[i]);
            }
        } catch (const FileError&) {
        }
        return backup;
    } catch (const FileError& error) {
        for (auto folderMade = made.rbegin(); folderMade != made.rend(); ++folderMade)
            disk::RemoveEmptyFolder(*folderMade);
        throw BackupFailed(error.what(), error.path().empty() ? folder : error.path());
    }
}

std::vector<std::string> BackupsOf(const std::string& folder, const std::string& savePath,
                                   std::chrono::system_clock::time_point now)
{
    const std::string canonical = TruePath(savePath);
    const fs::path canonicalPath = disk::PathOf(canonical);
    const std::string fileName = disk::TextOf(canonicalPath.filename());
    const std::string cutName = CutName(fileName, kBackupNameBytes);
    const std::string canonicalHash = PathHashText(canonical);
    // Earlier versions keyed a save by its path as given, made full.
    const std::string asGiven = PrefixOf(disk::FullPath(savePath));
    const auto belongs = [&](const BackupName& name) {
        if (name.save + "." + name.pathHash == asGiven)
            return true;
        if (!disk::SameName(name.save, cutName))
            return false;
        // A save that is gone is spelled as given; its backups keep the spelling it had.
        return name.pathHash == canonicalHash ||
               (cutName == fileName &&
                name.pathHash == PathHashText(disk::TextOf(canonicalPath.parent_path() / disk::PathOf(name.save))));
    };

    std::vector<disk::FolderFile> files;
    try {
        RefuseSharedHolder(folder);
        files = disk::FilesInPrivateFolder(folder, [&](const std::string& file) {
            const std::optional<BackupName> name = ParseBackupName(file);
            return name && belongs(*name);
        });
    } catch (const disk::SharedFolder&) {
        throw;
    } catch (const FileError& error) {
        throw FileError(std::string("The backup folder cannot be read: ") + error.what(), error.path());
    }

    struct Found {
        bool present;  // made no later than now
        Time made;
        std::pair<std::string, int> name;  // the time in its name and its counter
        std::string path;
    };
    std::vector<Found> found;
    found.reserve(files.size());
    for (disk::FolderFile& file : files) {
        BackupName name = *ParseBackupName(file.name);
        const Time made = std::min(ParseNameTime(name.made.first), Time(std::chrono::floor<std::chrono::milliseconds>(
                                                                       std::chrono::nanoseconds(file.modifiedNs))));
        found.push_back({made <= std::chrono::floor<std::chrono::milliseconds>(now), made, std::move(name.made),
                         disk::TextOf(disk::PathOf(folder) / disk::PathOf(file.name))});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.present, a.made, a.name) < std::tie(b.present, b.made, b.name);
    });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (Found& backup : found)
        paths.push_back(std::move(backup.path));
    return paths;
}

std::string UtcTimeText(std::chrono::system_clock::time_point time, char clockSeparator)
{
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date(day);
    const hh_mm_ss clock(millis - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d%c%02d%c%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), clockSeparator, static_cast<int>(clock.minutes().count()),
                  clockSeparator, static_cast<int>(clock.seconds().count()),
                  static_cast<int>(clock.subseconds().count()));
    return text;
}
