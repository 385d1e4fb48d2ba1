/*
 * Turns the command line of set into a request, applies it to a save loaded in memory, lists the
 * changes and then writes the result. DefineSet binds the options to a shared SetOptions and
 * returns the runner, which after parsing has RequestOf check the texts and build a SetRequest,
 * then passes it to RunSet. Set does the work in a fixed order: checks of the output path, load,
 * edits, list of changes, write. The edits touch only the EditorState, so whatever throws before
 * the write step leaves the disk as it was. Wrong usage is raised as UsageError, trouble with a
 * file as FileError.
 */
#include "set_command.h"

#include "advances.h"
#include "backup_store.h"
#include "calendar.h"
#include "change_rows.h"
#include "command.h"
#include "command_line.h"
#include "disk.h"
#include "disk_change.h"
#include "failure.h"
#include "file_error.h"
#include "save_game.h"
#include "shown_text.h"
#include "text_table.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Finds every city before changing the first, so an unknown city or a doubled field stops the run
// before any edit. Values are read afresh for each edit: two groups naming the same city with
// different fields add up, the second starting from what the first applied.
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

// A turn is applied before a reset, so a request holding both ends with the reset. The command
// line cannot give both, since --reset-date excludes --turn.
void EditDate(EditorState& state, const SetRequest& request)
{
    if (request.turn)
        SetTurn(state, *request.turn);
    if (request.resetDate)
        ResetDate(state);
}

// SetAdvanceKnown takes no player: it works on the one Set selected in state before the load. A
// number in both lists would end up withdrawn, but RequestOf refuses that.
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
    // A bare name such as "copy.sav" has no parent path. It goes into the current folder, so there
    // is nothing to check.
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
    // Set goes on after an empty list, so --output still writes its copy when no value differs.
    if (changes.empty()) {
        out << "no changes\n";
        return;
    }
    // The rows are gone through twice because the head, written first, needs the final width. It
    // starts at 4: texts 2 and 3 wide give a column of 4, texts 3 and 9 wide give 9.
    std::size_t width = 4;
    for (const ChangeRow& change : changes)
        width = std::max(width, DisplayWidth(change.what));
    const TextTable table = ChangeTable(width, false);
    table.writeHead(out);
    for (const ChangeRow& change : changes)
        table.writeRow(out, {change.what, std::to_string(change.offset), change.before, change.after});
}

void Set(const SetRequest& request, std::ostream& out)
{
    // The settle policy and the player go into state before LoadSaveGame, which works from the
    // state it is given.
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
    // Write access is asked for only when the save itself is to be changed. A dry run or an
    // --output needs no more than reading it.
    const bool writesTheFile = !request.dryRun && request.output.empty();
    LoadSaveGame(state, request.file, writesTheFile ? Access::ReadWrite : Access::ReadOnly);

    EditCities(state, request.cities);
    EditDate(state, request);
    EditAdvances(state, request);
    PrintChanges(ChangeRows(state, [&](std::size_t k) { return ShownName(CityName(state, k)); }), out);
    // A buffered stream may show a failed write only when flushed, so the list is flushed before
    // anything goes to disk.
    if (!out.flush())
        return;  // the changes could not be shown, so none are made; the caller reports the output
    // A dry run has passed the --output checks above, so it too reports a missing folder or an
    // output that is the save itself. It ends before SaveTo, so a refusal to replace a file that
    // is no save does not show up in it.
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
        // DefaultBackupFolder can throw, so it is asked only when a backup is wanted; otherwise
        // --no-backup could not get past that failure. The empty string stands for no backup.
        backupFolder = request.backup ? DefaultBackupFolder() : "";
    } catch (const FileError& failure) {
        throw withoutBackup(failure);
    }
    const SaveResult result = [&] {
        try {
            // The callback answers whether to write although the file on disk has changed. It says
            // yes for another file and no for the save that was read, which then comes back as
            // Declined. Only BackupFailed gets the --no-backup hint; other errors pass through as
            // they are.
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

// Returns one index per edit, repeats included, so that result i belongs to edits[i]. Doubled
// fields are looked for by the index found, not by the text given, so a city named once by index
// and once by name is still caught.
std::vector<std::size_t> CitiesOf(const EditorState& state, const std::vector<CityEdit>& edits)
{
    std::vector<std::size_t> cities;
    std::vector<std::pair<std::size_t, CityField>> given;
    for (const CityEdit& edit : edits) {
        cities.push_back(FindCity(state, edit.city, edit.naming));
        for (const auto& [field, value] : edit.values)
            given.emplace_back(cities.back(), field);
    }
    // Sorting brings equal pairs together: (3, f), (5, f), (3, f) becomes (3, f), (3, f), (5, f),
    // and adjacent_find stops at the first two.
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

namespace {

// The command line of set, as given; DefineSet reads it into a SetRequest.
struct SetOptions {
    // FILE, --output and most flags are bound straight to this request; the other members hold
    // text or pointers that RequestOf reads later.
    SetRequest request;
    std::string turn;
    std::string player = std::to_string(kDefaultPlayer);
    std::vector<std::string> grant;
    std::vector<std::string> withdraw;
    bool noBackup = false;
    // One list each for --city, --city-index and --city-name. CLI11 keeps references to the inner
    // vectors, so the outer one has its full size from the start and must not grow. The same holds
    // for fieldValues.
    std::vector<std::vector<std::string>> cityValues = std::vector<std::vector<std::string>>(3);
    std::vector<std::vector<std::string>> fieldValues = std::vector<std::vector<std::string>>(kCityFieldCount);
    std::map<const CLI::Option*, CityNaming> cityOptions;
    std::map<const CLI::Option*, CityField> fieldOptions;
    CLI::Option* turnOption = nullptr;
    CLI::Option* outputOption = nullptr;
};

// Reads the city groups in the order they were given: each field belongs to the city option
// before it.
std::vector<CityEdit> CityEdits(const CLI::App& set, const SetOptions& options)
{
    std::vector<CityEdit> edits;
    // How many values of each option have been used so far. parse_order names an option once for
    // each time it was given, while results() holds all its values together. For city A, field 5,
    // city B, same field 7, the positions read are 0, 0, 1, 1, giving A with 5 and B with 7.
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : set.parse_order()) {
        const std::string& value = option->results().at(taken[option]++);
        if (const auto city = options.cityOptions.find(option); city != options.cityOptions.end()) {
            if (city->second == CityNaming::Index)
                ParseInt32(value, option->get_name());  // refuses anything but plain decimal
            edits.push_back({value, {}, city->second});
        } else if (const auto field = options.fieldOptions.find(option); field != options.fieldOptions.end()) {
            if (edits.empty())
                throw UsageError(option->get_name() + " needs a --city before it");
            edits.back().values.emplace_back(field->second, ParseInt32(value, option->get_name()));
        }
    }
    return edits;
}

SetRequest RequestOf(const CLI::App& set, const SetOptions& options)
{
    SetRequest request = options.request;
    if (options.turnOption->count() > 0)
        request.turn = ParseInRange(options.turn, "--turn", kFirstTurn, kLastTurn);
    request.player = ParseInRange(options.player, "--player", 0, kLastPlayer);
    // An empty output means the save itself is written, so an empty name after --output must be
    // refused here or it would overwrite FILE.
    if (options.outputOption->count() > 0 && request.output.empty())
        throw UsageError("--output: the file name is empty");
    request.grant = AdvanceNumbers(options.grant, "--grant");
    request.withdraw = AdvanceNumbers(options.withdraw, "--withdraw");
    // Compared as numbers, after AdvanceNumbers has read both lists, so an advance granted by
    // caption and withdrawn by number is found too.
    for (const int number : request.grant) {
        if (std::find(request.withdraw.begin(), request.withdraw.end(), number) != request.withdraw.end())
            throw UsageError("advance " + std::to_string(number) + " is both granted and withdrawn");
    }
    request.cities = CityEdits(set, options);
    request.backup = !options.noBackup;
    if (!request.turn && !request.resetDate && request.grant.empty() && request.withdraw.empty() &&
        request.cities.empty())
        throw UsageError("nothing to change: give --turn, --reset-date, --grant, --withdraw or --city");
    return request;
}

}  // namespace

// Numbers are taken as text and read as plain decimal here, not by CLI11, which would take
// "0x10" as hexadecimal and "010" as octal.
CommandRun DefineSet(CLI::App& command)
{
    // CLI11 fills these members while parsing, after this function has returned, so they live on
    // the heap and the returned runner shares their ownership.
    auto options = std::make_shared<SetOptions>();
    SetRequest& request = options->request;
    command.add_option("FILE", request.file, "The save to change")->required();
    options->turnOption = command.add_option("--turn", options->turn,
                                             "The current turn, " + RangeText(kFirstTurn, kLastTurn) +
                                                 "; the year follows from the calendar");
    command
        .add_flag("--reset-date", request.resetDate,
                  "Turn " + std::to_string(kFirstTurn) + ", " + FormatDate(kFirstYear))
        ->excludes(options->turnOption);
    command.add_option("--grant", options->grant, "Advances the player learns: numbers, captions or all")
        ->delimiter(',');
    command.add_option("--withdraw", options->withdraw, "Advances the player forgets: numbers, captions or all")
        ->delimiter(',');
    command.add_option("--player", options->player, PlayerOptionHelp());
    // allow_extra_args(false) holds each option to one value each time it is given. Without it a
    // list option would go on taking words, such as the FILE after "--city 3", and CityEdits could
    // not match values to their place in the order.
    options->cityOptions = {
        {command
             .add_option("--city", options->cityValues[0],
                         "The city the following fields change: index or name (a value that is both is refused)")
             ->allow_extra_args(false),
         CityNaming::IndexOrName},
        {command.add_option("--city-index", options->cityValues[1], "The same, by index alone")
             ->allow_extra_args(false),
         CityNaming::Index},
        {command.add_option("--city-name", options->cityValues[2], "The same, by name alone")->allow_extra_args(false),
         CityNaming::Name}};
    // The index i serves as CityField, as position in kCityFields and as slot in fieldValues, so
    // the enumeration and the table must keep the same order.
    for (std::size_t i = 0; i < kCityFieldCount; ++i) {
        const auto field = static_cast<CityField>(i);
        CLI::Option* option = command
                                  .add_option(FieldOption(field), options->fieldValues[i],
                                              "New value of the city's " + std::string(kCityFields[i].key))
                                  ->allow_extra_args(false)
                                  ->group("City fields");
        options->fieldOptions[option] = field;
    }
    command.add_flag("--dry-run", request.dryRun, "Print the changes and write nothing");
    options->outputOption = command.add_option("--output", request.output,
                                               "Write the changed save to this file and leave FILE alone");
    command.add_flag("--replace-any-file", request.replaceAnyFile,
                     "Let --output replace an existing file that is not a save");
    command.add_flag("--no-backup", options->noBackup, "Make no backup before overwriting");
    // The command is held by reference, so it must outlive the runner; RequestOf still needs its
    // parse order then.
    return [options, &command](std::ostream& out) {
        RunSet(RequestOf(command, *options), out);
        return kExitOk;
    };
}
