// backups: the backups of one save in the backup folder, newest first, with the time each was
// made, its size and the turn and date it holds (or why it does not load), as text or as one
// JSON document. A backup folder that is not there holds no backups; one that cannot be read is
// a FileError naming it.
#include "command.h"

#include "backup_names.h"
#include "backup_store.h"
#include "calendar.h"
#include "disk.h"
#include "failure.h"
#include "file_error.h"
#include "json_writer.h"
#include "save_game.h"
#include "save_history.h"
#include "save_listing.h"
#include "shown_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One row of the listing. Either loads is set and turn and year hold the save's values, or error
// holds the reason it did not load.
struct BackupInfo : ListedSave {
    std::string name;
};

// Walks the paths of BackupsOf from the back, so the order here rests on that function returning
// the oldest first.
std::vector<BackupInfo> NewestFirst(const std::string& file, const std::string& folder)
{
    const std::vector<std::string> paths = BackupsOf(folder, file);
    std::vector<BackupInfo> backups;
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        BackupInfo info;
        info.path = *path;
        info.name = disk::TextOf(disk::PathOf(*path).filename());
        info.time = BackupTimeOf(info.name);
        info.size = ListedSizeOf(*path);
        // A backup that fails with a FileError keeps its row, with the reason in place of turn and
        // year. Other exceptions pass through and end the listing.
        try {
            // A new state for each backup, so nothing read from one can show up in the row of the
            // next.
            EditorState state;
            ForFile(*path, [&] { LoadSaveGame(state, *path, Access::ReadOnly); });
            info.loads = true;
            info.turn = state.LoadedTurn;
            info.year = state.LoadedYear;
        } catch (const FileError& failure) {
            info.error = failure.what();
        }
        backups.push_back(std::move(info));
    }
    return backups;
}

// Writes one object with file, folder and a backups array, which is empty when there are none.
// Each entry carries turn, year and date, or else error, so a script can tell them apart by which
// keys are present.
void PrintJson(const std::string& file, const std::string& folder, const std::vector<BackupInfo>& backups,
               std::ostream& out)
{
    JsonWriter json(out);
    json.object().path("file", file).path("folder", folder).key("backups").array();
    for (const BackupInfo& backup : backups) {
        json.object().path("backup", backup.path).path("name", backup.name).key("time").text(backup.time).key("size");
        // The size key is already written, so an unknown size must still put a value after it:
        // null.
        backup.size ? json.number(*backup.size) : json.null();
        if (backup.loads)
            json.key("turn")
                .number(backup.turn)
                .key("year")
                .number(backup.year)
                .key("date")
                .text(FormatDate(backup.year));
        else
            json.key("error").text(backup.error);
        json.end();
    }
    // The first end closes the array, the second the outer object.
    json.end().end();
}

void PrintText(const std::string& file, const std::string& folder, const std::vector<BackupInfo>& backups,
               std::ostream& out)
{
    if (backups.empty()) {
        out << "No backups of " << ShownText(file) << " in " << ShownText(folder) << '\n';
        return;
    }
    out << "Backups of " << ShownText(file) << " in " << ShownText(folder) << ", newest first:\n";
    const TextTable table = ListingTable("backup");
    table.writeHead(out);
    for (const BackupInfo& backup : backups)
        WriteListedRow(table, backup, ShownText(backup.name), out);
}

void ListBackups(const std::string& file, bool json, std::ostream& out)
{
    // The list is gathered in full before anything is printed, so an exception while reading the
    // folder leaves no half-written document in out.
    const std::string folder = DefaultBackupFolder();
    const std::vector<BackupInfo> backups = NewestFirst(file, folder);
    if (json)
        PrintJson(file, folder, backups, out);
    else
        PrintText(file, folder, backups, out);
}

}  // namespace

CommandRun DefineBackups(CLI::App& command)
{
    // The parser fills these in after this function has returned, so they live on the heap and the
    // returned function shares their ownership. Without --json the flag keeps its false.
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    command.add_option("FILE", *file, "The save whose backups to list")->required();
    command.add_flag("--json", *json, "One JSON document");
    return [file, json](std::ostream& out) {
        ListBackups(*file, *json, out);
        return kExitOk;
    };
}
