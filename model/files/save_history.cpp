/*
 * Tells in counts and one line of text how one loaded save differs from another, and does so for
 * each backup of a save against the file on disk. The save is loaded once into a state of its own,
 * then the backups are loaded one after another, and SummarizeStep reduces each pair to a
 * StepSummary that StepText can word. A file that fails to load is recorded with its error instead
 * of ending the listing. The caller's state is only read.
 */
#include "save_history.h"

#include "backup_store.h"
#include "disk.h"
#include "file_error.h"
#include "image_file.h"
#include "save_diff.h"
#include "save_game.h"

#include <algorithm>
#include <chrono>

StepSummary SummarizeStep(const EditorState& before, const EditorState& after, int player)
{
    StepSummary step;
    step.turnBefore = before.LoadedTurn;
    step.turnAfter = after.LoadedTurn;
    // Changes of one city in A arrive together, those only in B one each.
    std::optional<std::size_t> lastCity;
    // Counts a city once however many of its fields differ, which relies on its changes arriving
    // in a row. Two changes of city 4 and then one of city 7 make 2; lastCity starts empty, so the
    // first city is counted too.
    const auto countCity = [&](const SaveDifference& difference) {
        if (difference.kind == DifferenceKind::CityOnlyInB) {
            ++step.cities;
        } else if (lastCity != difference.city) {
            ++step.cities;
            lastCity = difference.city;
        }
    };
    // The mask has a single bit set, so player must be from 0 to 31: player 3 gives 8.
    step.same = CompareSaves(before, after, 1u << player,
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

std::string StepText(const StepSummary& step, int player)
{
    if (step.same)
        return "no change";
    // Equal turns read "turn 142 still", since the bytes can differ within one turn.
    std::string text = step.turnBefore == step.turnAfter
                           ? "turn " + std::to_string(step.turnAfter) + " still"
                           : "turn " + std::to_string(step.turnBefore) + " -> " + std::to_string(step.turnAfter);
    text += "; advances of player " + std::to_string(player) + ": " + std::to_string(step.gained) + " gained, " +
            std::to_string(step.lost) + " lost; " + std::to_string(step.cities) +
            (step.cities == 1 ? " city changed; " : " cities changed; ") + std::to_string(step.unknownBytes) +
            " unknown bytes changed";
    return text;
}

namespace {

// A policy that reads once and never waits: a file that cannot be trusted yet is FileBeingWritten.
SettlePolicy WithoutWaiting(SettlePolicy policy, std::chrono::milliseconds settle)
{
    policy.settle = settle;
    policy.bound = std::chrono::milliseconds(0);
    return policy;
}

// A failed look becomes no size, so one unreadable backup does not stop the list.
std::optional<std::int64_t> SizeOf(const std::string& path)
{
    try {
        if (const disk::Status status = disk::StatusOf(path); status.kind == disk::Kind::File)
            return status.size;
    } catch (const FileError&) {
    }
    return std::nullopt;
}

}  // namespace

SaveBackups CompareBackupsWithSave(const EditorState& state, const std::string& folder, int player)
{
    // Outside any try: a folder that cannot be read ends the whole call.
    const std::vector<std::string> paths = BackupsOf(folder, state.SavePath);
    SaveBackups backups;
    std::optional<EditorState> save;
    try {
        save.emplace();
        save->Settle = WithoutWaiting(state.Settle, state.Settle.settle);
        LoadSaveGame(*save, state.SavePath, StableReadSave(*save, state.SavePath, Access::ReadOnly, state.DiskStamp));
    } catch (const FileError& failure) {
        // Without this an empty state would remain and be compared as if it were the save. The
        // backups are still listed, with toSave left unset.
        save.reset();
        backups.saveError = failure.what();
        backups.saveBeingWritten = dynamic_cast<const FileBeingWritten*>(&failure) != nullptr;
    }

    // Walked from the back, because newestFirst is filled in the order of this loop.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        BackupVersion version;
        version.path = *path;
        version.time = BackupTimeOf(disk::TextOf(disk::PathOf(*path).filename()));
        version.size = SizeOf(*path);
        try {
            // Local to the loop body, so each backup's memory is released before the next is
            // loaded.
            EditorState backup;
            backup.Settle = WithoutWaiting(state.Settle, std::chrono::milliseconds(0));
            LoadSaveGame(backup, *path, Access::ReadOnly);
            version.loads = true;
            version.turn = backup.LoadedTurn;
            version.year = backup.LoadedYear;
            // The backup is the earlier side: an advance learned since it was made counts as
            // gained.
            if (save)
                version.toSave = SummarizeStep(backup, *save, player);
        } catch (const FileError& failure) {
            version.error = failure.what();
        }
        backups.newestFirst.push_back(std::move(version));
    }
    return backups;
}
