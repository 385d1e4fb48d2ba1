/*
 * Ties the options of diff and history to members, so that parsing app fills them, and then runs
 * whichever of the two was chosen. run() returns nothing when neither was, which leaves the
 * command to the caller.
 */
#include "compare_commands.h"

#include "advances.h"
#include "command_line.h"
#include "diff_command.h"
#include "failure.h"
#include "file_error.h"
#include "history_command.h"

#include <string>

CompareCommands::CompareCommands(CLI::App& app)
{
    diff_ = app.add_subcommand("diff",
                               "Show what changed between two saves; exit status 0 same, 1 different, 2 trouble");
    diff_->add_option("A", a_, "The save before")->required();
    diff_->add_option("B", b_, "The save after")->required();
    diff_->add_flag("--json", diffJson_, "One JSON document");
    diff_->add_flag("--all-players", allPlayers_,
                    "The advances of every player, not only player " + std::to_string(kDefaultPlayer) + "'s");

    history_ = app.add_subcommand("history",
                                  "List the backups of a save and the save, oldest first, with what changed");
    history_->add_option("FILE", historyOf_, "The save")->required();
    history_->add_flag("--json", historyJson_, "One JSON document");
}

std::optional<int> CompareCommands::run(std::ostream& out) const
{
    // A CLI::App converts to true once the command line has named it, so these tests mean
    // something only after parsing.
    if (*history_)
        return ListHistory(historyOf_, historyJson_, out);
    if (!*diff_)
        return std::nullopt;
    try {
        return RunDiff({a_, b_, diffJson_, allPlayers_}, out);
    } catch (const FileError& error) {
        // Status 1 means "different" here, so a save that cannot be read is trouble, 2.
        ReportFailure(error, out);
        return kDiffTrouble;
    }
}

int CompareCommands::troubleStatus() const
{
    // With history chosen, or neither command, the answer is kExitFileFailed; only diff has given
    // status 1 another meaning.
    return *diff_ ? kDiffTrouble : kExitFileFailed;
}
