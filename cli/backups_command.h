// backups and restore: the backups of one save, and one of them put back as that save.
#pragma once

#include <ostream>
#include <string>

// Lists the backups of the save at file in the backup folder, newest first, with the time each
// was made, its size and the turn and date it holds (or why it does not load), as text or as
// one JSON document. A backup folder that is not there holds no backups; throws FileError naming
// the folder when it cannot be read.
void ListBackups(const std::string& file, bool json, std::ostream& out);

// Puts backup (the newest when empty; a path, or a name in the backup folder) back as the save
// at file, after a backup of what file holds now. Throws FileError naming the backup when there
// is none of that name or it is not one of file's, or naming whichever file cannot be read or
// written.
void RunRestore(const std::string& file, const std::string& backup, std::ostream& out);
