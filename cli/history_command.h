// history: a save's backups and the save itself, oldest first, with what changed from each to
// the next in one line; diff on two of the listed paths gives the detail.
#pragma once

#include <ostream>
#include <string>

// Lists the backups of the save at file (in the backup folder) and file itself, oldest first,
// each with its time, size, turn and date or why it does not load, and between two that load
// the turn, player 1's advances gained and lost, the cities changed and the unknown bytes
// changed; as text or as one JSON document. Holds two saves in memory at a time. Returns
// kExitOk, or kExitFileFailed when the save itself does not load (the listing says why).
// A backup folder that is not there holds no backups; throws FileError naming the folder when
// it cannot be read.
int ListHistory(const std::string& file, bool json, std::ostream& out);
