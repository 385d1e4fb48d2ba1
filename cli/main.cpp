// o3save: inspect and edit Orbantis 3 saves from the command line and from scripts, through
// the same model as the window.
#include "command.h"
#include "command_line.h"
#include "failure.h"
#include "file_error.h"
#include "process_start.h"
#include "shown_text.h"
#include "standard_output.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <new>

namespace {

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

// What Run ended with, and the status to end with instead when standard output was lost.
struct RunResult {
    int status;
    int lostOutput;
};

RunResult Run(int argc, char* argv[], std::ostream& out)
{
    O3saveCommandLine commandLine;
    CLI::App& app = commandLine.app();
    int trouble = kExitFileFailed;
    try {
        RefuseUnknownCommand(app, argc, argv);
        app.parse(argc, argv);
        trouble = commandLine.chosen()->troubleStatus;
        return {commandLine.run(out), trouble};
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
    FailWritesPastFileSizeLimit();
    FailWritesToClosedPipes();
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
