// The window's handlers: each moves values between the controls and the model.
#include "tfrm_main.h"

#include "calendar.h"
#include "city_list_model.h"
#include "city_list_view.h"
#include "dialogs.h"
#include "editor_state.h"
#include "file_error.h"
#include "int_spin_box.h"
#include "protect.h"
#include "save_game.h"
#include "saved_folder.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

#include <exception>

namespace {

QString FromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString MessageNaming(const QString& reason, const std::string& path)
{
    return path.empty() ? reason : reason + QStringLiteral("\n\n") + FromPath(path);
}

QString ErrorMessage(const FileError& error)
{
    return MessageNaming(QString::fromStdString(error.what()), error.path());
}

// Leaves room for the credit lines to the right of the file name.
constexpr int kFileNameWidth = 496;

}  // namespace

void TfrmMain::runHandler(const std::function<void()>& body)
{
    try {
        body();
    } catch (const FileError& error) {
        dialogs_.showMessage(this, ErrorMessage(error));
    } catch (const std::exception& error) {
        dialogs_.showMessage(this, QString::fromLocal8Bit(error.what()));
    }
}

void TfrmMain::btnLoadClick()
{
    loadSavegame(std::nullopt);
}

void TfrmMain::loadSavegame(const std::optional<QString>& path)
{
    runHandler([this, &path] {
        SelectPlayer(state_, kWindowPlayer);
        const std::string settingsPath = SavedFolderPath();
        const std::optional<std::string> savedFolder = ReadSavedFolder(settingsPath);
        if (savedFolder)
            state_.LastDir = *savedFolder;

        const std::optional<QString> chosen =
            path ? path : dialogs_.chooseFile(this, FromPath(state_.LastDir), tr("Save Game (*)"));
        if (!chosen)
            return;
        if (!savedFolder) {
            state_.LastDir = ToPath(chosen->left(chosen->lastIndexOf(u'/') + 1));
            WriteSavedFolder(settingsPath, state_.LastDir);
        }
        LoadSaveGame(state_, ToPath(*chosen));
        showLoadedFile();
    });
}

void TfrmMain::btnSaveClick()
{
    saveSavegame();
}

bool TfrmMain::saveSavegame()
{
    bool saved = false;
    runHandler([this, &saved] {
        const QString file = FromPath(state_.SavePath);
        const auto overwrite = [&](DiskChange change) {
            if (change == DiskChange::Gone)
                return dialogs_.askToConfirm(
                    this, tr("This file is no longer there.\nWrite the edited save to it anew?\n\n%1").arg(file),
                    tr("Write"));
            return dialogs_.askToConfirm(this,
                                         tr("This file was changed on disk after it was loaded, perhaps by the game.\n"
                                            "Overwrite it with the edited save? A backup of it is kept.\n\n%1")
                                             .arg(file),
                                         tr("Overwrite"));
        };
        saved = StoreSaveGame(state_, DefaultBackupFolder(), overwrite).outcome != SaveOutcome::Declined;
    });
    return saved;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();  // what cannot be loaded is refused on the drop, with the reason
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    QString refusal;
    if (urls.size() != 1)
        refusal = tr("Drop one save file at a time.");
    else if (!urls.constFirst().isLocalFile())
        refusal = tr("Only a save file on this computer can be loaded.\n\n%1")
                      .arg(urls.constFirst().toDisplayString());
    else if (QFileInfo(urls.constFirst().toLocalFile()).isDir())
        refusal = tr("This is a folder, not a save file.\n\n%1").arg(urls.constFirst().toLocalFile());
    // Asked once the drop is over, so that the program the file came from does not wait.
    QMetaObject::invokeMethod(
        this,
        [this, refusal, path = urls.value(0).toLocalFile()] {
            if (refusal.isEmpty())
                loadSavegame(path);
            else
                dialogs_.showMessage(this, refusal);
        },
        Qt::QueuedConnection);
}

void TfrmMain::seTurnKeyUp()
{
    runHandler([this] {
        if (SetTurn(state_, seTurn->value()) == TurnResult::OutOfRange) {
            seTurn->setValue(0);
            dialogs_.showMessage(this, tr("Turn value must be between 0 and 539"));
        }
        seTurn->setValue(state_.CurTurn);
        edtDate->setText(state_.CurYear == 0 ? QStringLiteral("-4000 B.C.")
                                             : QString::fromStdString(FormatDate(state_.CurYear)));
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
        if (selected.isEmpty())
            return;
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
    runHandler([&] { SetAdvanceKnown(state_, number, checked); });
}

void TfrmMain::btnSumTotalClick()
{
    runHandler([this] {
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
    lblFileName->setText(lblFileName->fontMetrics().elidedText(path, Qt::ElideMiddle, kFileNameWidth));
    lblFileName->setToolTip(path);
    lblFileName->adjustSize();
    btnSave->setEnabled(true);

    seTurn->setValue(state_.LoadedTurn);
    edtDate->setText(QString::fromStdString(FormatDate(state_.LoadedYear)));

    const AdvanceFlags known = KnownAdvances(state_);
    for (std::size_t i = 0; i < known.size(); ++i)
        advanceBoxes_[i]->setChecked(known[i]);

    cityList_->reload();
    if (CityCount(state_) == 0) {
        clearCityPanel();
        return;
    }
    {
        const QSignalBlocker codeSelectsTheRow(lbCities->selectionModel());
        lbCities->setCurrentIndex(cityList_->index(state_.CityIdx));
    }
    showCity();
}

// A city whose fields cannot be read leaves the panel cleared, showing no other city's values,
// and its buttons disabled. One whose fields reach past the file is one bad city of a save that
// loaded, so the message names it rather than calling the file damaged.
void TfrmMain::showCity()
{
    CityValues values;
    try {
        values = ShowCity(state_);
    } catch (const FileError& error) {
        clearCityPanel();
        if (!error.offset())
            throw;
        const auto city = static_cast<std::size_t>(state_.CityIdx);
        dialogs_.showMessage(this, MessageNaming(tr("City %1 \"%2\" cannot be shown or changed: its values would "
                                                    "reach offset %3, outside the file's %4 bytes. The rest of "
                                                    "the save loaded.")
                                                     .arg(QString::number(city), CityRowText(state_, city),
                                                          QString::number(*error.offset()),
                                                          QString::number(SaveSize(state_))),
                                                 error.path()));
        return;
    } catch (...) {
        clearCityPanel();
        throw;
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        cityBoxes_[i]->setValue(values[i]);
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
    for (std::size_t i = 0; i < values.size(); ++i) {
        cityBoxes_[i]->normalizeText();  // the value read is the value shown
        values[i] = cityBoxes_[i]->value();
    }
    return values;
}
