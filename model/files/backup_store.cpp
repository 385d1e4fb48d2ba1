#include "backup_store.h"

#include "backup_folder.h"
#include "backup_names.h"
#include "disk.h"
#include "error_text.h"
#include "file_error.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>

namespace {

namespace fs = std::filesystem;
// Milliseconds: the names' years reach far past what nanoseconds hold.
using Time = std::chrono::sys_time<std::chrono::milliseconds>;

// Whether nothing is at path; false where that cannot be told (MakeFolder then says why).
bool IsMissing(const std::string& path)
{
    try {
        return disk::StatusOf(path).kind == disk::Kind::Missing;
    } catch (const FileError&) {
        return false;
    }
}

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

// Removes all but the newest kBackupsKept backups of the save at savePath, never kept. Best
// effort: a backup too many is no harm, and must not stop the player's save.
void PruneBackups(const std::string& folder, const std::string& savePath, const std::string& kept,
                  std::chrono::system_clock::time_point now)
{
    try {
        const std::vector<std::string> backups = BackupsOf(folder, savePath, now);
        for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i) {
            if (backups[i] != kept)
                disk::RemoveFile(backups[i]);
        }
    } catch (const FileError&) {
    }
}

}  // namespace

std::string DefaultBackupFolder()
{
    return disk::TextOf(disk::PathOf(disk::UserDataFolder()) / "o3edit" / "backups");
}

std::string BackUp(std::span<const std::uint8_t> content, std::uint32_t mode, const std::string& savePath,
                   const std::string& folder, std::chrono::system_clock::time_point now)
{
    std::vector<std::string> made;
    try {
        CreatePrivateFolder(folder, made);
        const std::string prefix = BackupPrefix(savePath);
        const auto pathOf = [&](int counter) {
            return disk::TextOf(disk::PathOf(folder) / disk::PathOf(NewBackupName(prefix, now, counter)));
        };
        std::string backup = disk::WriteNewFile(content, mode, pathOf, 999, pathOf(1));
        PruneBackups(folder, savePath, backup, now);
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
    const BackupsNamedFor isOurs(savePath);
    std::vector<disk::FolderFile> files;
    try {
        RefuseSharedHolder(folder);
        files = disk::FilesInPrivateFolder(folder, [&](const std::string& file) {
            const std::optional<BackupName> name = ParseBackupName(file);
            return name && isOurs(*name);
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
        const Time made = std::min(name.madeAt(), Time(std::chrono::floor<std::chrono::milliseconds>(
                                                      std::chrono::nanoseconds(file.modifiedNs))));
        found.push_back({made <= std::chrono::floor<std::chrono::milliseconds>(now),
                         made,
                         {std::move(name.time), name.counter},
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
