// o3save: inspect and edit Orbantis 3 saves from the command line and from scripts, through
// the same model as the window.
#include "advances.h"
#include "backups_command.h"
#include "calendar.h"
#include "command_line.h"
#include "compare_commands.h"
#include "file_error.h"
#include "save_game.h"
#include "save_report.h"
#include "set_command.h"
#include "standard_output.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <map>

namespace {

// "0..539": one of the model's ranges as the help shows it.
std::string RangeText(int first, int last)
{
    return std::to_string(first) + ".." + std::to_string(last);
}

// Standard output is buffered: what was printed before the failure goes out before its message.
void ReportFailure(const FileError& error, std::ostream& out)
{
    out.flush();
    std::cerr << "o3save: " << (error.path().empty() ? "" : error.path() + ": ") << error.what() << '\n';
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
    std::cerr << "o3save: " << reason << '\n'
              << CLI::Formatter().make_usage(command, name) << "Run " << name << " --help for more.\n";
    return kExitUsage;
}

// One report after another as each file is read: several JSON reports go into one array.
int Info(const std::vector<std::string>& files, bool json, int player, std::ostream& out)
{
    int status = kExitOk;
    const bool several = files.size() > 1;
    std::size_t shown = 0;
    for (const std::string& file : files) {
        EditorState state;
        SelectPlayer(state, player);
        try {
            LoadSaveGame(state, file, Access::ReadOnly);
        } catch (const FileError& error) {
            ReportFailure(error, out);
            status = kExitFileFailed;
            continue;
        }
        if (!json)
            WriteSaveReportText(state, player, out);
        else if (several)
            WriteSaveReportJson(state, player, "  ", out << (shown == 0 ? "[\n  " : ",\n  "));
        else
            WriteSaveReportJson(state, player, "", out);
        ++shown;
        if (!out)
            break;
    }
    if (json && shown > 0)
        out << (several ? "\n]\n" : "\n");
    return status;
}

// Reads the city groups in the order they were given: each field belongs to the --city before it.
std::vector<CityEdit> CityEdits(const CLI::App& set, const CLI::Option* city,
                                const std::map<const CLI::Option*, CityField>& fields)
{
    std::vector<CityEdit> edits;
    std::map<const CLI::Option*, std::size_t> taken;
    for (const CLI::Option* option : set.parse_order()) {
        const std::string& value = option->results().at(taken[option]++);
        if (option == city) {
            edits.push_back({value, {}});
        } else if (const auto field = fields.find(option); field != fields.end()) {
            if (edits.empty())
                throw UsageError(option->get_name() + " needs a --city before it");
            edits.back().values.emplace_back(field->second, ParseInt32(value, option->get_name()));
        }
    }
    return edits;
}

int Run(int argc, char* argv[], std::ostream& out)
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
    info->add_flag("--json", json, "One JSON document per file (an array for several)");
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
    std::vector<std::string> cities;
    CLI::Option* cityOption = set->add_option("--city", cities,
                                              "The city the following fields change: index or unique name")
                                  ->allow_extra_args(false);
    std::map<const CLI::Option*, CityField> fieldOptions;
    std::vector<std::vector<std::string>> fieldValues(kCityFieldCount);
    for (std::size_t i = 0; i < kCityFieldCount; ++i) {
        std::string flag = "--" + std::string(kCityFields[i].key);
        std::replace(flag.begin(), flag.end(), '_', '-');
        CLI::Option* option = set->add_option(flag, fieldValues[i],
                                              "New value of the city's " + std::string(kCityFields[i].key))
                                  ->allow_extra_args(false)
                                  ->group("City fields");
        fieldOptions[option] = static_cast<CityField>(i);
    }
    set->add_flag("--dry-run", request.dryRun, "Print the changes and write nothing");
    CLI::Option* outputOption = set->add_option("--output", request.output,
                                                "Write the changed save to this file and leave FILE alone");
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

    try {
        app.parse(argc, argv);
        if (const std::optional<int> status = compare.run(out))
            return *status;
        if (*info)
            return Info(files, json, ParseInRange(infoPlayer, "--player", 0, kLastPlayer), out);
        if (*backups) {
            ListBackups(backupsOf, backupsJson, out);
            return kExitOk;
        }
        if (*restore) {
            RunRestore(restoreTo, restoreFrom, out);
            return kExitOk;
        }
        if (*advances) {
            out << AdvanceListText();
            return kExitOk;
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
        request.cities = CityEdits(*set, cityOption, fieldOptions);
        request.backup = !noBackup;
        if (!request.turn && !request.resetDate && request.grant.empty() && request.withdraw.empty() &&
            request.cities.empty())
            throw UsageError("nothing to change: give --turn, --reset-date, --grant, --withdraw or --city");
        RunSet(request, out);
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0)
            return app.exit(error, out, std::cerr);
        return UsageFailure(app, error.what());
    } catch (const UsageError& error) {
        return UsageFailure(app, error.what());
    } catch (const FileError& error) {
        ReportFailure(error, out);
        return kExitFileFailed;
    }
}

}  // namespace

// Run reports o3save's own errors; anything else (no memory, a broken set-up of the command line)
// ends the program. NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char* argv[])
{
    // A save past the file-size limit then fails with "Disk full" instead of killing o3save.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    const int status = Run(argc, argv, out);
    out.flush();
    if (standardOutput.failure() != 0) {
        std::cerr << "o3save: standard output: " << standardOutput.failureText() << "; the output is incomplete\n";
        return kExitFileFailed;
    }
    return status;
}
