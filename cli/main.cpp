// o3save: inspect and edit Orbantis 3 saves from the command line and from scripts, through
// the same model as the window.
#include "advances.h"
#include "backups_command.h"
#include "calendar.h"
#include "command_line.h"
#include "compare_commands.h"
#include "failure.h"
#include "file_error.h"
#include "save_game.h"
#include "save_report.h"
#include "set_command.h"
#include "shown_text.h"
#include "standard_output.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <map>
#include <new>

namespace {

// "0..539": one of the model's ranges as the help shows it.
std::string RangeText(int first, int last)
{
    return std::to_string(first) + ".." + std::to_string(last);
}

// A command line o3save cannot follow: the reason, then CLI11's usage line of the command given.
int UsageFailure(const CLI::App& app, const std::string& reason)
{
    const CLI::App* command = &app;
    std::string name = app.get_name();
    for (const CLI::App* given : app.get_subcommands()) {
        command = given;
        name += " " + given->get_name();
    }
    std::cerr << "o3save: " << ShownText(reason) << '\n'
              << CLI::Formatter().make_usage(command, name) << "Run " << name << " --help for more.\n";
    return kExitUsage;
}

// A first word that is no option and no command is a mistyped command, not a missing one.
void RefuseUnknownCommand(const CLI::App& app, int argc, char* argv[])
{
    if (argc < 2 || argv[1][0] == '-')
        return;
    const std::string given = argv[1];
    std::string commands;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->get_name() == given)
            return;
        commands += (commands.empty() ? "" : ", ") + command->get_name();
    }
    throw UsageError("unknown command " + given + "; the commands are " + commands);
}

// One report after another as each file is read. With --json, standard output holds one JSON
// document whatever fails: an array for several files, with an entry for each.
int Info(const std::vector<std::string>& files, bool json, int player, std::ostream& out)
{
    int status = kExitOk;
    std::optional<JsonWriter> writer;
    if (json)
        writer.emplace(out);
    if (json && files.size() > 1)
        writer->array();
    for (std::size_t i = 0; i < files.size() && out; ++i) {
        EditorState state;
        SelectPlayer(state, player);
        try {
            ForFile(files[i], [&] { LoadSaveGame(state, files[i], Access::ReadOnly); });
        } catch (const FileError& error) {
            if (writer)
                writer->flush();
            ReportFailure(error, out);
            status = kExitFileFailed;
            if (writer)
                WriteFailureJson(files[i], error.what(), *writer);
            continue;
        }
        if (writer)
            WriteSaveReportJson(state, player, *writer);
        else
            WriteSaveReportText(state, player, out);
    }
    if (json && files.size() > 1)
        writer->end();
    return status;
}

// Reads the city groups in the order they were given: each field belongs to the city option
// before it.
std::vector<CityEdit> CityEdits(const CLI::App& set, const std::map<const CLI::Option*, CityNaming>& cities,
                                const std::map<const CLI::Option*, CityField>& fields)
{
    std::vector<CityEdit> edits;
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : set.parse_order()) {
        const std::string& value = option->results().at(taken[option]++);
        if (const auto city = cities.find(option); city != cities.end()) {
            if (city->second == CityNaming::Index)
                ParseInt32(value, option->get_name());  // refuses anything but plain decimal
            edits.push_back({value, {}, city->second});
        } else if (const auto field = fields.find(option); field != fields.end()) {
            if (edits.empty())
                throw UsageError(option->get_name() + " needs a --city before it");
            edits.back().values.emplace_back(field->second, ParseInt32(value, option->get_name()));
        }
    }
    return edits;
}

// What Run ended with, and the status to end with instead when standard output was lost.
struct RunResult {
    int status;
    int lostOutput;
};

RunResult Run(int argc, char* argv[], std::ostream& out)
{
    CLI::App app{"Inspect and edit Orbantis 3 saves.", "o3save"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "o3save " O3_VERSION "\nLicense: MIT",
                         "Print the version and the license and exit");

    // Numbers are taken as text and read as plain decimal here, not by CLI11, which would take
    // "0x10" as hexadecimal and "010" as octal.
    CLI::App* info = app.add_subcommand("info", "Show what saves hold: size, turn, date, advances and cities");
    std::vector<std::string> files;
    bool json = false;
    std::string infoPlayer = std::to_string(kDefaultPlayer);
    const std::string players = "Whose advances: bit N of each advance word, " + RangeText(0, kLastPlayer) +
                                " (default " + std::to_string(kDefaultPlayer) + ")";
    info->add_option("FILE", files, "Save files")->required();
    info->add_flag("--json", json, "One JSON document: an object, or an array of one for each file");
    info->add_option("--player", infoPlayer, players);

    CLI::App* set = app.add_subcommand("set", "Change a save as the window's Save would");
    SetRequest request;
    std::string turn;
    std::string setPlayer = std::to_string(kDefaultPlayer);
    std::vector<std::string> grant;
    std::vector<std::string> withdraw;
    bool noBackup = false;
    set->add_option("FILE", request.file, "The save to change")->required();
    CLI::Option* turnOption = set->add_option("--turn", turn,
                                              "The current turn, " + RangeText(kFirstTurn, kLastTurn) +
                                                  "; the year follows from the calendar");
    set->add_flag("--reset-date", request.resetDate,
                  "Turn " + std::to_string(kFirstTurn) + ", " + FormatDate(kFirstYear))
        ->excludes(turnOption);
    set->add_option("--grant", grant, "Advances the player learns: numbers, captions or all")->delimiter(',');
    set->add_option("--withdraw", withdraw, "Advances the player forgets: numbers, captions or all")->delimiter(',');
    set->add_option("--player", setPlayer, players);
    std::vector<std::vector<std::string>> cityValues(3);
    const std::map<const CLI::Option*, CityNaming> cityOptions{
        {set->add_option("--city", cityValues[0],
                         "The city the following fields change: index or name (a value that is both is refused)")
             ->allow_extra_args(false),
         CityNaming::IndexOrName},
        {set->add_option("--city-index", cityValues[1], "The same, by index alone")->allow_extra_args(false),
         CityNaming::Index},
        {set->add_option("--city-name", cityValues[2], "The same, by name alone")->allow_extra_args(false),
         CityNaming::Name}};
    std::map<const CLI::Option*, CityField> fieldOptions;
    std::vector<std::vector<std::string>> fieldValues(kCityFieldCount);
    for (std::size_t i = 0; i < kCityFieldCount; ++i) {
        const auto field = static_cast<CityField>(i);
        CLI::Option* option = set->add_option(FieldOption(field), fieldValues[i],
                                              "New value of the city's " + std::string(kCityFields[i].key))
                                  ->allow_extra_args(false)
                                  ->group("City fields");
        fieldOptions[option] = field;
    }
    set->add_flag("--dry-run", request.dryRun, "Print the changes and write nothing");
    CLI::Option* outputOption = set->add_option("--output", request.output,
                                                "Write the changed save to this file and leave FILE alone");
    set->add_flag("--replace-any-file", request.replaceAnyFile,
                  "Let --output replace an existing file that is not a save");
    set->add_flag("--no-backup", noBackup, "Make no backup before overwriting");

    CLI::App* advances = app.add_subcommand("advances", "List the 82 advances with their numbers and ages");

    CLI::App* backups = app.add_subcommand("backups", "List the backups of a save, newest first");
    std::string backupsOf;
    bool backupsJson = false;
    backups->add_option("FILE", backupsOf, "The save whose backups to list")->required();
    backups->add_flag("--json", backupsJson, "One JSON document");

    CLI::App* restore = app.add_subcommand("restore", "Put a backup back as the save, after backing up the save");
    std::string restoreTo;
    std::string restoreFrom;
    restore->add_option("FILE", restoreTo, "The save to restore")->required();
    restore->add_option("BACKUP", restoreFrom,
                        "The backup: a path, or a name in the backup folder (default: the newest)");

    const CompareCommands compare(app);

    int trouble = kExitFileFailed;
    try {
        RefuseUnknownCommand(app, argc, argv);
        app.parse(argc, argv);
        trouble = compare.troubleStatus();
        if (const std::optional<int> status = compare.run(out))
            return {*status, trouble};
        if (*info)
            return {Info(files, json, ParseInRange(infoPlayer, "--player", 0, kLastPlayer), out), trouble};
        if (*backups) {
            ListBackups(backupsOf, backupsJson, out);
            return {kExitOk, trouble};
        }
        if (*restore) {
            RunRestore(restoreTo, restoreFrom, out);
            return {kExitOk, trouble};
        }
        if (*advances) {
            out << AdvanceListText();
            return {kExitOk, trouble};
        }
        if (turnOption->count() > 0)
            request.turn = ParseInRange(turn, "--turn", kFirstTurn, kLastTurn);
        request.player = ParseInRange(setPlayer, "--player", 0, kLastPlayer);
        if (outputOption->count() > 0 && request.output.empty())
            throw UsageError("--output: the file name is empty");
        request.grant = AdvanceNumbers(grant, "--grant");
        request.withdraw = AdvanceNumbers(withdraw, "--withdraw");
        for (const int number : request.grant) {
            if (std::find(request.withdraw.begin(), request.withdraw.end(), number) != request.withdraw.end())
                throw UsageError("advance " + std::to_string(number) + " is both granted and withdrawn");
        }
        request.cities = CityEdits(*set, cityOptions, fieldOptions);
        request.backup = !noBackup;
        if (!request.turn && !request.resetDate && request.grant.empty() && request.withdraw.empty() &&
            request.cities.empty())
            throw UsageError("nothing to change: give --turn, --reset-date, --grant, --withdraw or --city");
        RunSet(request, out);
        return {kExitOk, trouble};
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0)
            return {app.exit(error, out, std::cerr), trouble};
        return {UsageFailure(app, error.what()), trouble};
    } catch (const UsageError& error) {
        return {UsageFailure(app, error.what()), trouble};
    } catch (const FileError& error) {
        ReportFailure(error, out);
        return {trouble, trouble};
    } catch (const std::bad_alloc&) {
        ReportFailure(kNotEnoughMemory, out);
        return {trouble, trouble};
    }
}

}  // namespace

// Run reports o3save's own errors; anything else (a broken set-up of the command line) ends the
// program. NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char* argv[])
{
    // A save past the file-size limit then fails with "Disk full" instead of killing o3save, and
    // output into a pipe that nobody reads any more fails as any lost output does.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    const RunResult result = Run(argc, argv, out);
    out.flush();
    if (standardOutput.failure() != 0) {
        std::cerr << "o3save: standard output: " << standardOutput.failureText() << "; the output is incomplete\n";
        return result.lostOutput;
    }
    return result.status;
}
