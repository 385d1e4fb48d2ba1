// The window's list of backups, and a backup put back as the save: what o3save backups and
// o3save restore do, for a player who never opens a terminal.
#include "tfrm_main.h"

#include "backup_list_model.h"
#include "backup_store.h"
#include "backups_window.h"
#include "calendar.h"
#include "dialogs.h"
#include "editor_state.h"
#include "file_error.h"
#include "file_text.h"
#include "pending_changes.h"
#include "restore_loaded.h"

#include <QSpinBox>

void TfrmMain::btnBackupsClick()
{
    // Made and connected on the first click; connecting on later clicks too would run
    // restoreBackup several times for one request.
    if (!backupsWindow_) {
        backupsWindow_ = new BackupsWindow(state_, this);
        connect(backupsWindow_, &BackupsWindow::restoreRequested, this, &TfrmMain::restoreBackup);
    }
    backupsWindow_->show();
    // Comes after show, because refreshBackups does nothing for a window that is not visible.
    refreshBackups();
    backupsWindow_->raise();
    backupsWindow_->activateWindow();
}

void TfrmMain::refreshBackups()
{
    if (!backupsWindow_ || !backupsWindow_->isVisible() || state_.SavePath.empty())
        return;
    std::string folder;
    try {
        folder = DefaultBackupFolder();
    } catch (const FileError& error) {
        // Told in the window itself: callers such as sePlayerChange run this outside runHandler,
        // so the error has to end here.
        backupsWindow_->tell(ErrorMessage(error));
        return;
    }
    backupsWindow_->refresh(folder, sePlayer->value());
}

void TfrmMain::restoreBackup(const BackupVersion& backup)
{
    const BackupVersion chosen = backup;  // the list is made anew below
    QString made = LocalBackupTime(chosen.time);
    // For a backup that does not load, the question gives the time alone.
    if (chosen.loads)
        made += tr(", turn %1 (%2)").arg(chosen.turn).arg(QString::fromStdString(FormatDate(chosen.year)));
    QString question = tr("Put this backup back as the save?\n\nSave:\n%1\n\nBackup made %2.\n\nThe save as it is "
                          "now is backed up first, so the next restore undoes this one.")
                           .arg(FromPath(state_.SavePath), made);
    // Numbers typed but not updated into the image are unknown to the state, so the boxes are
    // asked as well.
    if (HasUnsavedEdits(state_) || cityBoxesEdited())
        question += tr("\n\nThe edits not saved in this window are lost.");
    if (!dialogs_.askToConfirm(backupsWindow_, question, tr("Restore")))
        return;

    bool restored = false;
    SaveOutcome outcome = SaveOutcome::Written;
    runHandler([&] {
        outcome = RestoreLoadedSave(state_, chosen.path, DefaultBackupFolder()).outcome;
        // Set as soon as the restore returns, so that an error in watching or showing the file
        // does not hide that it was restored.
        restored = true;
        followLoadedFile();
        showLoadedFile();
    });
    // runHandler has told the error already.
    if (!restored)
        return;
    backupsWindow_->tell(outcome == SaveOutcome::NothingToWrite
                             ? tr("The save held this backup already; nothing was written.")
                             : tr("Restored the backup made %1. The save it replaced is the newest backup now: "
                                  "restore that one to undo this.")
                                   .arg(LocalBackupTime(chosen.time)));
}
