// restore: a backup (the newest, or one named by path or by its name in the backup folder) put
// back as the save, after a backup of what the save holds now. A backup that is not there, or
// is not one of the save's, is a FileError naming it.
#include "command.h"

#include "backup_store.h"
#include "disk.h"
#include "file_error.h"
#include "restore.h"
#include "save_history.h"
#include "shown_text.h"

#include <memory>
#include <vector>

namespace {

// A backup named without a folder is looked for in the backup folder.
std::string BackupPath(const std::string& file, const std::string& backup, const std::string& folder)
{
    if (backup.empty()) {
        const std::vector<std::string> backups = BackupsOf(folder, file);
        if (backups.empty())
            throw FileError("There is no backup of this save in " + folder, file);
        return backups.back();
    }
    const bool named = !disk::PathOf(backup).has_parent_path();
    std::string path = named ? disk::TextOf(disk::PathOf(folder) / disk::PathOf(backup)) : backup;
    if (disk::StatusOf(path).kind == disk::Kind::Missing)
        throw FileError(std::string(named ? "There is no backup of that name in " + folder
                                          : "There is no such backup") +
                            "; o3save backups " + file + " lists the backups of the save",
                        backup);
    return path;
}

void Restore(const std::string& file, const std::string& backup, std::ostream& out)
{
    const std::string folder = DefaultBackupFolder();
    const std::string path = BackupPath(file, backup, folder);
    const SaveResult result = RestoreBackup(path, file, folder);
    if (result.outcome == SaveOutcome::NothingToWrite) {
        out << "nothing written: " << ShownText(file) << " already holds " << ShownText(path) << '\n';
        return;
    }
    if (!result.backup.empty())
        out << "backup: " << ShownText(result.backup) << '\n';
    out << "restored " << ShownText(path) << " as " << ShownText(file) << '\n';
}

}  // namespace

CommandRun DefineRestore(CLI::App& command)
{
    auto file = std::make_shared<std::string>();
    auto backup = std::make_shared<std::string>();
    command.add_option("FILE", *file, "The save to restore")->required();
    command.add_option("BACKUP", *backup, "The backup: a path, or a name in the backup folder (default: the newest)");
    return [file, backup](std::ostream& out) {
        Restore(*file, *backup, out);
        return kExitOk;
    };
}
