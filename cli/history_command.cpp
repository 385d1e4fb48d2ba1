// history: a save's backups (in the backup folder) and the save itself, oldest first, each with
// its time, size, turn and date or why it does not load, and between two that load the turn,
// player 1's advances gained and lost, the cities changed and the unknown bytes changed; diff on
// two of the listed paths gives the detail. Holds two saves in memory at a time. Exit status 1
// when the save itself does not load (the listing says why). A backup folder that is not there
// holds no backups; one that cannot be read is a FileError naming it.
#include "command.h"

#include "advances.h"
#include "backup_names.h"
#include "backup_store.h"
#include "calendar.h"
#include "command_line.h"
#include "disk.h"
#include "failure.h"
#include "file_error.h"
#include "json_writer.h"
#include "save_game.h"
#include "save_history.h"
#include "save_listing.h"
#include "shown_text.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Entry : ListedSave {
    std::optional<StepSummary> step;  // from the entry before, when both load
};

// Every entry, oldest first; only the previous save stays loaded while the next is read.
std::vector<Entry> Entries(const std::string& file, const std::string& folder)
{
    std::vector<std::string> paths = BackupsOf(folder, file);
    paths.push_back(file);
    std::vector<Entry> entries;
    std::optional<EditorState> previous;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Entry entry;
        entry.path = paths[i];
        const bool isSave = i + 1 == paths.size();
        if (!isSave)
            entry.time = BackupTimeOf(disk::TextOf(disk::PathOf(entry.path).filename()));
        std::optional<EditorState> current;
        try {
            current.emplace();
            ForFile(entry.path, [&] { LoadSaveGame(*current, entry.path, Access::ReadOnly); });
            entry.loads = true;
            entry.size = static_cast<std::uintmax_t>(SaveSize(*current));
            entry.turn = current->LoadedTurn;
            entry.year = current->LoadedYear;
            if (isSave)
                entry.time = UtcTimeText(std::chrono::system_clock::time_point(
                                             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                 std::chrono::nanoseconds(current->DiskStamp.modifiedNs))),
                                         ':');
            if (previous)
                entry.step = SummarizeStep(*previous, *current, kDefaultPlayer);
        } catch (const FileError& failure) {
            current.reset();
            entry.error = failure.what();
            entry.size = ListedSizeOf(entry.path);
        }
        previous = std::move(current);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void PrintText(const std::string& file, const std::string& folder, const std::vector<Entry>& entries, std::ostream& out)
{
    out << "History of " << ShownText(file) << " (backups in " << ShownText(folder) << "), oldest first:\n";
    const TextTable table = ListingTable("file");
    table.writeHead(out);
    for (const Entry& entry : entries) {
        if (entry.step)
            out << "    " << StepText(*entry.step, kDefaultPlayer) << '\n';
        WriteListedRow(table, entry, ShownText(entry.path), out);
    }
}

void PrintJson(const std::string& file, const std::string& folder, const std::vector<Entry>& entries, std::ostream& out)
{
    JsonWriter json(out);
    json.object().path("file", file).path("folder", folder).key("player").number(kDefaultPlayer).key("entries").array();
    for (const Entry& entry : entries) {
        json.object().path("path", entry.path).key("time");
        entry.time.empty() ? json.null() : json.text(entry.time);
        json.key("size");
        entry.size ? json.number(*entry.size) : json.null();
        if (entry.loads)
            json.key("turn").number(entry.turn).key("year").number(entry.year).key("date").text(FormatDate(entry.year));
        else
            json.key("error").text(entry.error);
        if (entry.step) {
            const StepSummary& step = *entry.step;
            json.key("since_previous")
                .object()
                .key("same")
                .boolean(step.same)
                .key("turn_before")
                .number(step.turnBefore)
                .key("turn")
                .number(step.turnAfter)
                .key("advances_gained")
                .number(step.gained)
                .key("advances_lost")
                .number(step.lost)
                .key("cities_changed")
                .number(step.cities)
                .key("unknown_bytes_changed")
                .number(step.unknownBytes)
                .end();
        }
        json.end();
    }
    json.end().end();
}

int ListHistory(const std::string& file, bool json, std::ostream& out)
{
    const std::string folder = DefaultBackupFolder();
    const std::vector<Entry> entries = Entries(file, folder);
    if (json)
        PrintJson(file, folder, entries, out);
    else
        PrintText(file, folder, entries, out);
    return entries.back().loads ? kExitOk : kExitFileFailed;
}

}  // namespace

CommandRun DefineHistory(CLI::App& command)
{
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    command.add_option("FILE", *file, "The save")->required();
    command.add_flag("--json", *json, "One JSON document");
    return [file, json](std::ostream& out) { return ListHistory(*file, *json, out); };
}
