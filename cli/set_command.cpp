#include "set_command.h"

#include "advances.h"
#include "calendar.h"
#include "change_rows.h"
#include "command_line.h"
#include "disk.h"
#include "failure.h"
#include "file_error.h"
#include "protect.h"
#include "save_game.h"
#include "shown_text.h"
#include "text_width.h"

#include <algorithm>
#include <iomanip>

namespace {

void EditCities(EditorState& state, const std::vector<CityEdit>& edits)
{
    const std::vector<std::size_t> cities = CitiesOf(state, edits);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        CityValues values = CityValuesOf(state, cities[i]);
        for (const auto& [field, value] : edits[i].values)
            values[field] = value;
        ApplyCityValues(state, cities[i], values);
    }
}

void EditDate(EditorState& state, const SetRequest& request)
{
    if (request.turn)
        SetTurn(state, *request.turn);
    if (request.resetDate)
        ResetDate(state);
}

void EditAdvances(EditorState& state, const SetRequest& request)
{
    for (const int number : request.grant)
        SetAdvanceKnown(state, number, true);
    for (const int number : request.withdraw)
        SetAdvanceKnown(state, number, false);
}

// Refuses an --output in a folder that is not there, naming that folder, before any work.
void RefuseOutputWithoutFolder(const std::string& output)
{
    const std::string folder = disk::TextOf(disk::PathOf(output).parent_path());
    if (folder.empty())
        return;
    const disk::Kind kind = disk::StatusOf(folder).kind;
    if (kind == disk::Kind::Missing)
        throw FileError("This folder does not exist, so --output cannot write " + output + " in it", folder);
    if (kind != disk::Kind::Folder)
        throw FileError("This is not a folder, so --output cannot write " + output + " in it", folder);
}

void PrintChanges(const std::vector<ChangeRow>& changes, std::ostream& out)
{
    if (changes.empty()) {
        out << "no changes\n";
        return;
    }
    std::size_t width = 4;
    for (const ChangeRow& change : changes)
        width = std::max(width, DisplayWidth(change.what));
    out << PadRight("what", width) << std::setw(10) << "offset" << std::setw(13) << "old" << std::setw(13) << "new"
        << '\n';
    for (const ChangeRow& change : changes)
        out << PadRight(change.what, width) << std::setw(10) << change.offset << std::setw(13) << change.before
            << std::setw(13) << change.after << '\n';
}

void Set(const SetRequest& request, std::ostream& out)
{
    EditorState state;
    state.Settle = request.settle;
    SelectPlayer(state, request.player);
    // The same file by its identity on disk, whatever the spelling or hard link: writing it would
    // change the save that --output promises to leave alone.
    if (!request.output.empty() && SameFile(request.output, request.file))
        throw FileError("This is " + request.file +
                            " itself; --output writes a copy and leaves the save alone: leave --output out to "
                            "change the save",
                        request.output);
    if (!request.output.empty())
        RefuseOutputWithoutFolder(request.output);
    const bool writesTheFile = !request.dryRun && request.output.empty();
    LoadSaveGame(state, request.file, writesTheFile ? Access::ReadWrite : Access::ReadOnly);

    EditCities(state, request.cities);
    EditDate(state, request);
    EditAdvances(state, request);
    PrintChanges(ChangeRows(state, [&](std::size_t k) { return ShownName(CityName(state, k)); }), out);
    if (!out.flush())
        return;  // the changes could not be shown, so none are made; the caller reports the output
    if (request.dryRun) {
        out << "dry run: nothing written\n";
        return;
    }

    if (!request.output.empty()) {
        try {
            SaveTo(state, request.output, request.replaceAnyFile);
        } catch (const NotASave& refused) {
            throw FileError(std::string(refused.what()) + "; --replace-any-file replaces it all the same",
                            request.output);
        }
    }
    // A file o3save did not read is written over on request; the file it read only if unchanged.
    const bool anotherFile = state.SavePath != request.file;
    // A full or unusable backup folder, or none at all, need not block every save: say how to go on.
    const auto withoutBackup = [](const FileError& failure) {
        return FileError(std::string(failure.what()) + "; --no-backup saves without a backup", failure.path());
    };
    std::string backupFolder;
    try {
        backupFolder = request.backup ? DefaultBackupFolder() : "";
    } catch (const FileError& failure) {
        throw withoutBackup(failure);
    }
    const SaveResult result = [&] {
        try {
            return StoreSaveGame(state, backupFolder, [&](DiskChange) { return anotherFile; });
        } catch (const BackupFailed& failure) {
            throw withoutBackup(failure);
        }
    }();
    switch (result.outcome) {
    case SaveOutcome::Declined:
        throw FileError("The file changed on disk after o3save read it; nothing was written", request.file);
    case SaveOutcome::NothingToWrite:
        out << "nothing written: the file already holds these values\n";
        return;
    case SaveOutcome::Written:
        if (!result.backup.empty())
            out << "backup: " << ShownText(result.backup) << '\n';
        out << "wrote " << ShownText(state.SavePath) << '\n';
    }
}

}  // namespace

std::vector<std::size_t> CitiesOf(const EditorState& state, const std::vector<CityEdit>& edits)
{
    std::vector<std::size_t> cities;
    std::vector<std::pair<std::size_t, CityField>> given;
    for (const CityEdit& edit : edits) {
        cities.push_back(FindCity(state, edit.city, edit.naming));
        for (const auto& [field, value] : edit.values)
            given.emplace_back(cities.back(), field);
    }
    std::sort(given.begin(), given.end());
    if (const auto twice = std::adjacent_find(given.begin(), given.end()); twice != given.end())
        throw UsageError(FieldOption(twice->second) + " is given twice for city " + std::to_string(twice->first) +
                         " \"" + ShownName(CityName(state, twice->first)) + "\"");
    return cities;
}

void RunSet(const SetRequest& request, std::ostream& out)
{
    ForFile(request.file, [&] { Set(request, out); });
}
