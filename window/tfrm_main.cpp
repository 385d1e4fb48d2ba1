// The window's handlers: each moves values between the controls and the model.
#include "tfrm_main.h"

#include "backup_store.h"
#include "calendar.h"
#include "changes_window.h"
#include "city_list_model.h"
#include "city_list_view.h"
#include "dialogs.h"
#include "disk_change.h"
#include "editor_state.h"
#include "file_error.h"
#include "file_text.h"
#include "int_spin_box.h"
#include "pending_changes.h"
#include "save_game.h"
#include "saved_folder.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <exception>

namespace {

// Leaves room for the credit lines to the right of the file name.
constexpr int kFileNameWidth = 496;

// What happened in one sentence, what the player can do, and where: the model's reasons come
// general first ("The backup folder cannot be made: File access denied"), the last one is told.
QString BackupFailureMessage(const BackupFailed& failure, const std::string& folder)
{
    const std::string& cause = failure.cause();
    // The search runs from the end, so of "A: B: C" just "C" is told; last + 2 steps over the
    // colon and the space. A cause without ": " gives npos and is told whole. That case has to be
    // tested first, since npos + 2 would wrap round to 1.
    const std::size_t last = cause.rfind(": ");
    const QString reason = QString::fromStdString(last == std::string::npos ? cause : cause.substr(last + 2));
    // Both values go into one arg call: with chained calls, a "%2" inside the reason would be
    // taken for the place of the folder.
    QString text = TfrmMain::tr(
                       "No backup could be made, so nothing was saved (%1).\n"
                       "Free some space on the disk, or make sure that the backup folder is a folder you "
                       "may write (move away a file that stands in its place), then save again.\n\n"
                       "Backup folder:\n%2")
                       .arg(reason, FromPath(folder));
    // The path is added where it says more than the folder already named above it.
    if (!failure.path().empty() && failure.path() != folder)
        text += TfrmMain::tr("\n\nWhere it stopped:\n%1").arg(FromPath(failure.path()));
    return text;
}

// The save's path for a question about it, as it is now; where it is a symbolic link, the file it
// points to as well, which is the file a Save replaces.
QString PathAndTarget(const std::string& save)
{
    QString path = FromPath(save);
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // canonicalFilePath follows a chain of links to its end, but is empty when nothing exists
    // there. A dangling link therefore falls back on symLinkTarget, which needs no existing file.
    const QString target = info.canonicalFilePath();
    return TfrmMain::tr("%1\n(a symbolic link to %2)").arg(path, target.isEmpty() ? info.symLinkTarget() : target);
}

}  // namespace

// The handlers run their work through here so that an exception derived from std::exception ends
// in a message box instead of passing into Qt's event loop. FileError has its own wording in
// ErrorMessage and so is caught ahead of the general case. What follows the try runs after a
// failure too, because a body may have changed the model before it threw.
void TfrmMain::runHandler(const std::function<void()>& body)
{
    try {
        body();
    } catch (const FileError& error) {
        dialogs_.showMessage(this, ErrorMessage(error));
    } catch (const std::exception& error) {
        dialogs_.showMessage(this, QString::fromLocal8Bit(error.what()));
    }
    // Shows or hides the mark that "[*]" stands for in the window title.
    setWindowModified(HasUnsavedEdits(state_));
    if (changesWindow_ && changesWindow_->isVisible())
        changesWindow_->refresh();
}

void TfrmMain::btnLoadClick()
{
    // Without a path, runLoad asks for the file in the dialog.
    loadSavegame(std::nullopt);
}

void TfrmMain::loadSavegame(const std::optional<std::string>& path)
{
    runLoad(path, [](EditorState& state, const std::string& chosen) { LoadSaveGame(state, chosen); });
}

void TfrmMain::loadSavegame(const std::string& path, const std::function<void(EditorState& state)>& load)
{
    // The chosen path is dropped because load already knows its file. Holding load by reference is
    // enough, as runLoad calls it before returning. What load throws, such as the error of a Load
    // made on another thread, comes out inside runHandler and is shown there.
    runLoad(path, [&load](EditorState& state, const std::string&) { load(state); });
}

// The steps run in a fixed order: unsaved edits, remembered folder, choice of the file, the Load,
// the watch, the controls. An exception in one of the later steps skips those after it, so a
// failed Load does not reach showLoadedFile.
void TfrmMain::runLoad(const std::optional<std::string>& path,
                       const std::function<void(EditorState& state, const std::string& chosen)>& load)
{
    // Asked even when the path is given, as by a drop, and before the settings are read: if the
    // user cancels, no Load is begun.
    if (!settleUnsavedEdits(
            tr("The edits to this save are not saved yet.\nSave them before loading another save?\n\n%1")))
        return;
    runHandler([this, &path, &load] {
        const std::string settingsPath = SavedFolderPath();
        const SavedFolder savedFolder = ReadSavedFolder(settingsPath);
        // A settings file without a folder leaves LastDir as it was.
        if (savedFolder.folder)
            state_.LastDir = *savedFolder.folder;

        std::optional<std::string> chosen = path;
        if (!chosen) {
            if (const std::optional<QString> picked = dialogs_.chooseFile(this, FromPath(state_.LastDir),
                                                                          tr("Save Game (*)")))
                chosen = ToPath(*picked);
        }
        if (!chosen)
            return;
        // The folder is recorded while no settings file exists, so the first file chosen decides
        // it and a later Load from elsewhere does not move it. This happens before the Load, and
        // the folder stays recorded if the Load then fails.
        if (!savedFolder.fileThere) {
            state_.LastDir = FolderToRemember(*chosen);
            WriteSavedFolder(settingsPath, state_.LastDir);
        }
        load(state_, *chosen);
        // The watch begins before the controls are filled, so an error in showing a city still
        // leaves the loaded file watched.
        followLoadedFile();
        showLoadedFile();
    });
}

void TfrmMain::btnSaveClick()
{
    saveSavegame();
}

bool TfrmMain::saveSavegame()
{
    // Both flags are set from inside the handler's body. An exception there leaves saved false,
    // which is what the caller is told.
    bool saved = false;
    bool newerOnDisk = false;
    runHandler([&] {
        // The question is handed to StoreSaveGame to be asked when the file on disk has changed;
        // false declines the write.
        const auto overwrite = [&](DiskChange change) {
            if (change == DiskChange::Gone)
                return dialogs_.askToConfirm(
                    this,
                    tr("This file is no longer there.\nWrite the edited save to it anew?\n\n%1")
                        .arg(PathAndTarget(state_.SavePath)),
                    tr("Write"));
            // With nothing edited, the window's copy is only older: never put it over the newer file.
            if (!HasUnsavedEdits(state_)) {
                // Just noted here: loading now would replace state_ while StoreSaveGame is still
                // working with it.
                newerOnDisk = true;
                return false;
            }
            return dialogs_.askToConfirm(this,
                                         tr("This file was changed on disk after it was loaded, perhaps by the game.\n"
                                            "Overwrite it with the edited save? A backup of it is kept.\n\n%1")
                                             .arg(PathAndTarget(state_.SavePath)),
                                         tr("Overwrite"));
        };
        // Fetched outside the inner try because the message about a failed backup names it. An
        // error in finding it goes to runHandler.
        const std::string backupFolder = DefaultBackupFolder();
        try {
            // NothingToWrite counts as saved, since the file then holds what the state holds.
            saved = StoreSaveGame(state_, backupFolder, overwrite).outcome != SaveOutcome::Declined;
        } catch (const BackupFailed& failure) {
            // Handled here rather than in runHandler, whose general message would not tell the
            // player about the backup folder.
            dialogs_.showMessage(this, BackupFailureMessage(failure, backupFolder));
        }
        if (saved)
            followLoadedFile();  // the file holds what is shown
    });
    if (newerOnDisk && dialogs_.askToConfirm(this,
                                             tr("This file was changed on disk after it was loaded, perhaps by the "
                                                "game, and nothing here is edited.\nLoad the file on disk?\n\n%1")
                                                 .arg(PathAndTarget(state_.SavePath)),
                                             tr("Load")))
        loadFileOnDisk();
    // Still false when the newer file has just been loaded: no Save took place.
    return saved;
}

void TfrmMain::seTurnKeyUp()
{
    runHandler([this] {
        // After either answer the box and the date are filled from the state, so a refused number
        // ends up replaced by the turn the model holds.
        if (SetTurn(state_, seTurn->value()) == TurnResult::OutOfRange) {
            seTurn->setValue(0);
            dialogs_.showMessage(this, tr("Turn value must be between %1 and %2").arg(kFirstTurn).arg(kLastTurn));
        }
        seTurn->setValue(state_.CurTurn);
        // Year 0 has a fixed text and is not passed to FormatDate.
        edtDate->setText(
            state_.CurYear == 0 ? QStringLiteral("-4000 B.C.") : QString::fromStdString(FormatDate(state_.CurYear)));
    });
}

void TfrmMain::btnResetDateClick()
{
    runHandler([this] {
        seTurn->setValue(kFirstTurn);
        edtDate->setText(QString::fromStdString(FormatDate(kFirstYear)));
        ResetDate(state_);
    });
}

void TfrmMain::lbCitiesClick()
{
    runHandler([this] {
        const QModelIndexList selected = lbCities->selectionModel()->selectedRows();
        // The signal also comes when a selection is cleared; CityIdx then keeps its city and the
        // panel stays.
        if (selected.isEmpty())
            return;
        // A row's number in the list is the city's index in the model; showLoadedFile relies on
        // the same match in the other direction.
        state_.CityIdx = selected.constFirst().row();
        showCity();
    });
}

void TfrmMain::btnSetCityInfoClick()
{
    runHandler([this] { ApplyCity(state_, readCityBoxes()); });
}

void TfrmMain::advanceBoxClick(int number, bool checked)
{
    // number counts from 1, as in cb1. The player is not passed: it is the one last given to
    // SelectPlayer.
    runHandler([&] { SetAdvanceKnown(state_, number, checked); });
}

void TfrmMain::sePlayerChange(int player)
{
    runHandler([this, player] {
        // The player is selected first because KnownAdvances has nothing but the state to tell it
        // whose advances to give.
        SelectPlayer(state_, player);
        showAdvances();
    });
    // The list of backups takes the player's number too.
    refreshBackups();
}

void TfrmMain::btnChangesClick()
{
    if (!changesWindow_)
        changesWindow_ = new ChangesWindow(state_, this);
    // runHandler refreshes this window while it is visible, so changes made while it was closed
    // are caught up here.
    changesWindow_->refresh();
    changesWindow_->show();
    changesWindow_->raise();
    changesWindow_->activateWindow();
}

void TfrmMain::btnSumTotalClick()
{
    runHandler([this] {
        // The sums come from the numbers in the boxes, typed ones included, and go back into boxes
        // alone. The image gets them when the user updates the city.
        const CityTotals totals = SumTotals(readCityBoxes());
        cityBoxes_[FoodTotal]->setValue(totals.food);
        cityBoxes_[ProductTotal]->setValue(totals.production);
        cityBoxes_[CommTotal]->setValue(totals.commerce);
    });
}

void TfrmMain::showLoadedFile()
{
    lblFilesize->setText(tr("File size in bytes: %1").arg(SaveSize(state_)));
    lblFilesize->adjustSize();
    const QString path = FromPath(state_.SavePath);
    // The label starts at 8, so a name of 496 ends at 504, short of the credit lines at 512. The
    // tool tip keeps the path whole.
    lblFileName->setText(lblFileName->fontMetrics().elidedText(path, Qt::ElideMiddle, kFileNameWidth));
    lblFileName->setToolTip(PlainToolTip(path));
    // The label was laid out 53 wide for its caption; without this a path would be cut off there.
    lblFileName->adjustSize();
    for (QPushButton* button : {btnSave, btnBackups, btnChanges})
        button->setEnabled(true);

    seTurn->setValue(state_.LoadedTurn);
    edtDate->setText(QString::fromStdString(FormatDate(state_.LoadedYear)));
    showAdvances();

    cityList_->reload();
    // Without a city there is no row to select and nothing for ShowCity to read.
    if (CityCount(state_) == 0) {
        clearCityPanel();
        return;
    }
    {
        // Selecting the row would run lbCitiesClick and show the city a second time, with a second
        // message if it cannot be read. The inner block ends the silence before showCity.
        const QSignalBlocker codeSelectsTheRow(lbCities->selectionModel());
        lbCities->setCurrentIndex(cityList_->index(state_.CityIdx));
    }
    showCity();
}

void TfrmMain::showAdvances()
{
    const AdvanceFlags known = KnownAdvances(state_);
    for (std::size_t i = 0; i < known.size(); ++i)
        advanceBoxes_[i]->setChecked(known[i]);
}

// A city whose fields cannot be read leaves the panel cleared, showing no other city's values,
// and its buttons disabled. One whose fields reach past the file is one bad city of a save that
// loaded, so the message names it rather than calling the file damaged.
void TfrmMain::showCity()
{
    CityValues values;
    try {
        // Read in full before a box is touched, so a failure cannot leave the values of two cities
        // mixed.
        values = ShowCity(state_);
    } catch (const FileError& error) {
        clearCityPanel();
        // An error without an offset is no matter of one city's place in the file, and goes on to
        // runHandler.
        if (!error.offset())
            throw;
        const auto city = static_cast<std::size_t>(state_.CityIdx);
        dialogs_.showMessage(
            this, MessageNaming(tr("City %1 \"%2\" cannot be shown or changed: its values would "
                                   "reach offset %3, outside the file's %4 bytes. The rest of "
                                   "the save loaded.")
                                    .arg(QString::number(city), CityRowText(state_, city),
                                         QString::number(*error.offset()), QString::number(SaveSize(state_))),
                                error.path()));
        return;
    } catch (...) {
        clearCityPanel();
        throw;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        cityBoxes_[i]->setValue(values[i]);
    // Enabled once the values are in the boxes; clearCityPanel is the counterpart.
    btnSetCityInfo->setEnabled(true);
    btnSumTotal->setEnabled(true);
}

void TfrmMain::clearCityPanel()
{
    for (IntSpinBox* box : cityBoxes_)
        box->setValue(0);
    btnSetCityInfo->setEnabled(false);
    btnSumTotal->setEnabled(false);
}

CityValues TfrmMain::readCityBoxes()
{
    CityValues values{};
    // Boxes and values share one index, the CityField, so showCity and this method agree on the
    // order.
    for (std::size_t i = 0; i < values.size(); ++i) {
        cityBoxes_[i]->normalizeText();  // the value read is the value shown
        values[i] = cityBoxes_[i]->value();
    }
    return values;
}
