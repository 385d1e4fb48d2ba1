// o3save's commands. Each is one file, NAME_command.cpp, with one definition of the shape below;
// the table in commands.cpp lists them, and from it come the command line, the usage text and
// the commands the shell completion offers (a test holds dist/o3save.bash to the table).
#pragma once

#include "command_line.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <ostream>
#include <span>
#include <string_view>

// What runs a command once the command line is parsed: its exit status. It reports what goes
// wrong by throwing FileError (naming the file) or UsageError.
using CommandRun = std::function<int(std::ostream& out)>;

// Adds a command's arguments and options to its subcommand, which outlives what it returns.
using CommandDefinition = CommandRun (*)(CLI::App& command);

struct Command {
    std::string_view name;
    std::string_view summary;  // in the usage text
    CommandDefinition define;
    // The status of a failure of the command as a whole: a FileError, lost output, memory short.
    int troubleStatus = kExitFileFailed;
};

// Every command, in the order the usage text lists them.
std::span<const Command> Commands();

// The commands' definitions, one in each command's file.
CommandRun DefineInfo(CLI::App& command);
CommandRun DefineSet(CLI::App& command);
CommandRun DefineAdvances(CLI::App& command);
CommandRun DefineBackups(CLI::App& command);
CommandRun DefineRestore(CLI::App& command);
CommandRun DefineDiff(CLI::App& command);
CommandRun DefineHistory(CLI::App& command);

// o3save's whole command line: the version flag and a subcommand for each command of the table.
class O3saveCommandLine {
public:
    O3saveCommandLine();
    O3saveCommandLine(const O3saveCommandLine&) = delete;  // the subcommands hold addresses in it
    O3saveCommandLine& operator=(const O3saveCommandLine&) = delete;

    CLI::App& app() { return app_; }

    // After app() parsed a command line: the command it names, or nothing before.
    const Command* chosen() const;

    // Runs the command chosen.
    int run(std::ostream& out) const;

private:
    CLI::App app_;
    std::vector<CommandRun> runs_;  // in the table's order
};
