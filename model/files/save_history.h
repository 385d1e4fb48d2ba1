// A save's history: its backups, and what changed from one version of the save to another, told
// in one line. o3save history tells it from each version to the next; the window's list of
// backups from each backup to the save as it is on disk now.
#pragma once

#include "backup_names.h"
#include "editor_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What changed from one version of a save to another, for one player's advances.
struct StepSummary {
    bool same = false;  // the two hold the same bytes
    std::int32_t turnBefore = 0;
    std::int32_t turnAfter = 0;
    int gained = 0;  // advances the player knows after and not before
    int lost = 0;
    std::size_t cities = 0;  // cities changed, moved, renamed, gone or new
    std::int64_t unknownBytes = 0;
};

// Compares the saves loaded in before and after (CompareSaves), counting player's advances.
StepSummary SummarizeStep(const EditorState& before, const EditorState& after, int player);

// "turn 142 -> 143; advances of player 1: 0 gained, 0 lost; 1 city changed; 0 unknown bytes
// changed", or "no change".
std::string StepText(const StepSummary& step, int player);

// One backup of a save, and how the save on disk differs from it.
struct BackupVersion {
    std::string path;
    std::string time;                  // as BackupTimeOf tells it
    std::optional<std::int64_t> size;  // none when it is not a file, or cannot be looked at
    bool loads = false;
    std::int32_t turn = 0;  // as loaded
    std::int32_t year = 0;
    std::string error;                  // why it does not load
    std::optional<StepSummary> toSave;  // from the backup to the save, when both load
};

struct SaveBackups {
    std::vector<BackupVersion> newestFirst;
    std::string saveError;          // why the save on disk cannot be compared with them, or ""
    bool saveBeingWritten = false;  // that is because another program is writing it just now
};

// The backups in folder of the save that state has loaded, newest first, each loaded and compared
// with the save as it is on disk now, for player's advances. Never waits: the save is read once,
// trusted when it is the version state loaded or saved last or has been quiet for the settle time;
// a backup is trusted when it did not change while it was read, as BackUp publishes each one whole.
// Holds two saves in memory at a time. Throws FileError naming the folder when it cannot be read.
SaveBackups CompareBackupsWithSave(const EditorState& state, const std::string& folder, int player);
