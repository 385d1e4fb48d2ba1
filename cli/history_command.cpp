#include "history_command.h"

#include "advances.h"
#include "backups_command.h"
#include "calendar.h"
#include "command_line.h"
#include "disk.h"
#include "failure.h"
#include "file_error.h"
#include "json_text.h"
#include "protect.h"
#include "save_diff.h"
#include "save_game.h"
#include "save_listing.h"
#include "shown_text.h"

#include <chrono>
#include <iomanip>
#include <optional>
#include <vector>

namespace {

// What changed from one entry to the next, for player 1's advances.
struct StepSummary {
    bool same = false;
    std::int32_t turnBefore = 0;
    std::int32_t turnAfter = 0;
    int gained = 0;
    int lost = 0;
    std::size_t cities = 0;
    std::int64_t unknownBytes = 0;
};

struct Entry : ListedSave {
    std::optional<StepSummary> step;  // from the entry before, when both load
};

StepSummary Summarize(const EditorState& before, const EditorState& after)
{
    StepSummary step;
    step.turnBefore = before.LoadedTurn;
    step.turnAfter = after.LoadedTurn;
    // Changes of one city in A arrive together, those only in B one each.
    std::optional<std::size_t> lastCity;
    const auto countCity = [&](const SaveDifference& difference) {
        if (difference.kind == DifferenceKind::CityOnlyInB) {
            ++step.cities;
        } else if (lastCity != difference.city) {
            ++step.cities;
            lastCity = difference.city;
        }
    };
    step.same = CompareSaves(before, after, 1u << kDefaultPlayer,
                             {[&](const SaveDifference& difference) {
                                  switch (difference.kind) {
                                  case DifferenceKind::Advance:
                                      ++(difference.after ? step.gained : step.lost);
                                      break;
                                  case DifferenceKind::CityField:
                                  case DifferenceKind::CityMoved:
                                  case DifferenceKind::CityRenamed:
                                  case DifferenceKind::CityOnlyInA:
                                  case DifferenceKind::CityOnlyInB:
                                      countCity(difference);
                                      break;
                                  default:
                                      break;
                                  }
                              },
                              [&](const ByteRange& range) { step.unknownBytes += range.length; }});
    return step;
}

// Every entry, oldest first; only the previous save stays loaded while the next is read.
std::vector<Entry> Entries(const std::string& file, const std::string& folder)
{
    std::vector<std::string> paths = BackupsOf(folder, file);
    paths.push_back(file);
    const std::string prefix = BackupPrefix(file);
    std::vector<Entry> entries;
    std::optional<EditorState> previous;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Entry entry;
        entry.path = paths[i];
        const bool isSave = i + 1 == paths.size();
        if (!isSave)
            entry.time = BackupTimeOf(disk::TextOf(disk::PathOf(entry.path).filename()), prefix);
        std::optional<EditorState> current;
        try {
            current.emplace();
            ForFile(entry.path, [&] { LoadSaveGame(*current, entry.path, Access::ReadOnly); });
            entry.loads = true;
            entry.size = static_cast<std::uintmax_t>(SaveSize(*current));
            entry.turn = current->LoadedTurn;
            entry.year = current->LoadedYear;
            if (isSave)
                entry.time = UtcTimeText(std::chrono::system_clock::time_point(
                                             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                 std::chrono::nanoseconds(current->DiskStamp.modifiedNs))),
                                         ':');
            if (previous)
                entry.step = Summarize(*previous, *current);
        } catch (const FileError& failure) {
            current.reset();
            entry.error = failure.what();
            entry.size = ListedSizeOf(entry.path);
        }
        previous = std::move(current);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string StepText(const StepSummary& step)
{
    if (step.same)
        return "no change";
    std::string text = step.turnBefore == step.turnAfter
                           ? "turn " + std::to_string(step.turnAfter) + " still"
                           : "turn " + std::to_string(step.turnBefore) + " -> " + std::to_string(step.turnAfter);
    text += "; advances of player " + std::to_string(kDefaultPlayer) + ": " + std::to_string(step.gained) +
            " gained, " + std::to_string(step.lost) + " lost; " + std::to_string(step.cities) +
            (step.cities == 1 ? " city changed; " : " cities changed; ") + std::to_string(step.unknownBytes) +
            " unknown bytes changed";
    return text;
}

void PrintText(const std::string& file, const std::string& folder, const std::vector<Entry>& entries, std::ostream& out)
{
    out << "History of " << ShownText(file) << " (backups in " << ShownText(folder) << "), oldest first:\n";
    out << std::left << std::setw(25) << "time (UTC)" << std::right << std::setw(10) << "size" << std::setw(6) << "turn"
        << "  " << std::left << std::setw(11) << "date"
        << "file\n";
    for (const Entry& entry : entries) {
        if (entry.step)
            out << "    " << StepText(*entry.step) << '\n';
        WriteListedRow(entry, ShownText(entry.path), out);
        out << '\n';
    }
}

void PrintJson(const std::string& file, const std::string& folder, const std::vector<Entry>& entries, std::ostream& out)
{
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    for (const Entry& entry : entries) {
        Json item;
        PutPath(item, "path", entry.path);
        item["time"] = entry.time.empty() ? Json() : Json(entry.time);
        item["size"] = entry.size ? Json(*entry.size) : Json();
        if (entry.loads) {
            item["turn"] = entry.turn;
            item["year"] = entry.year;
            item["date"] = FormatDate(entry.year);
        } else {
            item["error"] = entry.error;
        }
        if (entry.step) {
            const StepSummary& step = *entry.step;
            item["since_previous"] = Json{{"same", step.same},
                                          {"turn_before", step.turnBefore},
                                          {"turn", step.turnAfter},
                                          {"advances_gained", step.gained},
                                          {"advances_lost", step.lost},
                                          {"cities_changed", step.cities},
                                          {"unknown_bytes_changed", step.unknownBytes}};
        }
        list.push_back(std::move(item));
    }
    Json document;
    PutPath(document, "file", file);
    PutPath(document, "folder", folder);
    document["player"] = kDefaultPlayer;
    document["entries"] = std::move(list);
    out << JsonDocument(document);
}

}  // namespace

int ListHistory(const std::string& file, bool json, std::ostream& out)
{
    const std::string folder = DefaultBackupFolder();
    const std::vector<Entry> entries = Entries(file, folder);
    if (json)
        PrintJson(file, folder, entries, out);
    else
        PrintText(file, folder, entries, out);
    return entries.back().loads ? kExitOk : kExitFileFailed;
}
