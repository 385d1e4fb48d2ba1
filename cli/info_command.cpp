// info: what saves hold, one report after another as each file is read. With --json, standard
// output holds one JSON document whatever fails: an array for several files, with an entry for
// each.
#include "command.h"

#include "advances.h"
#include "failure.h"
#include "file_error.h"
#include "json_writer.h"
#include "save_game.h"
#include "save_report.h"

#include <memory>
#include <optional>

namespace {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    // Kept as text, since the number is parsed and checked against 0 to kLastPlayer when the
    // command runs, not while the options are read.
    std::string player = std::to_string(kDefaultPlayer);
};

int Info(const std::vector<std::string>& files, bool json, int player, std::ostream& out)
{
    // One unreadable file decides the status of the whole run, yet the files after it are still
    // read.
    int status = kExitOk;
    std::optional<JsonWriter> writer;
    if (json)
        writer.emplace(out);
    // Two files give an array of two entries; a single file's report is the document itself, with
    // no array around it.
    if (json && files.size() > 1)
        writer->array();
    for (std::size_t i = 0; i < files.size() && out; ++i) {
        EditorState state;
        SelectPlayer(state, player);
        try {
            ForFile(files[i], [&] { LoadSaveGame(state, files[i], Access::ReadOnly); });
        } catch (const FileError& error) {
            // The writer has a buffer of its own, so what it holds must reach out before
            // ReportFailure is handed the same stream.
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

}  // namespace

CommandRun DefineInfo(CLI::App& command)
{
    auto options = std::make_shared<InfoOptions>();
    command.add_option("FILE", options->files, "Save files")->required();
    command.add_flag("--json", options->json, "One JSON document: an object, or an array of one for each file");
    command.add_option("--player", options->player, PlayerOptionHelp());
    // The fields are filled in when the command line is parsed, after this function has returned;
    // the shared pointer held here keeps them alive until the run.
    return [options](std::ostream& out) {
        return Info(options->files, options->json, ParseInRange(options->player, "--player", 0, kLastPlayer), out);
    };
}
