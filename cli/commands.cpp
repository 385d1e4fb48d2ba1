/*
 * Builds one subcommand from each entry of a fixed table and runs the one the user chose. The
 * constructor keeps what each define returns in runs_, in table order; after app_ has parsed,
 * chosen() finds the entry and run() turns its position back into the matching runner.
 */
#include "command.h"

#include "diff_command.h"

#include <array>

std::span<const Command> Commands()
{
    // Static because callers keep spans and pointers into it after Commands() returns.
    static const std::array kCommands{
        Command{"info", "Show what saves hold: size, turn, date, advances and cities", DefineInfo},
        Command{"set", "Change a save as the window's Save would", DefineSet},
        Command{"advances", "List the 82 advances with their numbers and ages", DefineAdvances},
        Command{"backups", "List the backups of a save, newest first", DefineBackups},
        Command{"restore", "Put a backup back as the save, after backing up the save", DefineRestore},
        Command{"diff", "Show what changed between two saves; exit status 0 same, 1 different, 2 trouble", DefineDiff,
                kDiffTrouble},
        Command{"history", "List the backups of a save and the save, oldest first, with what changed", DefineHistory},
    };
    return kCommands;
}

O3saveCommandLine::O3saveCommandLine() : app_("Inspect and edit Orbantis 3 saves.", "o3save")
{
    app_.require_subcommand(1);
    app_.set_version_flag("--version", "o3save " O3_VERSION "\nLicense: MIT",
                          "Print the version and the license and exit");
    for (const Command& command : Commands())
        runs_.push_back(command.define(*app_.add_subcommand(std::string(command.name), std::string(command.summary))));
}

const Command* O3saveCommandLine::chosen() const
{
    const std::span<const Command> commands = Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // require_subcommand(1) lets a parse choose just one, so the first match is the answer.
        if (app_.got_subcommand(std::string(commands[i].name)))
            return &commands[i];
    }
    return nullptr;
}

int O3saveCommandLine::run(std::ostream& out) const
{
    const Command* command = chosen();
    // Needs a chosen command. The distance from the table's start is the index: "set" gives 1, so
    // runs_[1].
    return runs_.at(static_cast<std::size_t>(command - Commands().data()))(out);
}
