/*
 * Declares diff's arguments and returns the closure that loads both saves read-only and passes
 * them to WriteDiff, whose result is the exit status.
 */
#include "diff_command.h"

#include "command.h"

#include "advances.h"
#include "command_line.h"
#include "failure.h"
#include "image_file.h"
#include "save_game.h"

#include <memory>
#include <string>

// Status 1 means "different" here, so a save that cannot be read is trouble, 2 (troubleStatus).
CommandRun DefineDiff(CLI::App& command)
{
    // CLI11 keeps references to these fields until it parses; the closure's copy of the pointer
    // keeps them alive after this function returns.
    auto request = std::make_shared<DiffRequest>();
    command.add_option("A", request->a, "The save before")->required();
    command.add_option("B", request->b, "The save after")->required();
    command.add_flag("--json", request->json, "One JSON document");
    command.add_flag("--all-players", request->allPlayers,
                     "The advances of every player, not only player " + std::to_string(kDefaultPlayer) + "'s");
    return [request](std::ostream& out) {
        EditorState a;
        ForFile(request->a, [&] { LoadSaveGame(a, request->a, Access::ReadOnly); });
        EditorState b;
        ForFile(request->b, [&] { LoadSaveGame(b, request->b, Access::ReadOnly); });
        return WriteDiff(a, b, *request, out);
    };
}
