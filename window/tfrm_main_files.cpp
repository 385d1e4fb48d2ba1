// The window's care for the file it edits: no edit is lost without a question, a file dropped
// on the window is loaded, the desktop's keys work, and the file is followed while the game
// writes it.
#include "tfrm_main.h"

#include "cities.h"
#include "city_boxes.h"
#include "dialogs.h"
#include "disk_change.h"
#include "editor_state.h"
#include "file_text.h"
#include "file_url.h"
#include "int_spin_box.h"
#include "pending_changes.h"
#include "save_game.h"
#include "save_watcher.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSessionManager>
#include <QShortcut>
#include <QUrl>

#include <utility>

namespace {

constexpr int kNoticeGap = 12;  // between the file size and the notice beside it

QString CloseQuestion()
{
    return TfrmMain::tr("The edits to this save are not saved yet.\nSave them before closing?\n\n%1");
}

}  // namespace

void TfrmMain::setUpFileCare()
{
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &TfrmMain::btnLoadClick);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, [this] {
        if (btnSave->isEnabled())
            btnSaveClick();
    });
    // Ctrl+Q even where the platform names no key for quitting (QKeySequence::Quit is empty on Windows).
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this, &QWidget::close);

    // A file dropped anywhere on the window is loaded, not typed into a box.
    setAcceptDrops(true);
    dropTimer_.setSingleShot(true);
    dropTimer_.setInterval(0);
    connect(&dropTimer_, &QTimer::timeout, this, &TfrmMain::takeDrop);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, &TfrmMain::commitData);

    saveWatcher_ = new SaveWatcher(state_.Settle, this);
    saveWatcher_->setObjectName(QStringLiteral("saveWatcher"));
    connect(saveWatcher_, &SaveWatcher::writingChanged, this, [this](bool writing) {
        gameWriting_ = writing;
        placeDiskNotice();
    });
    connect(saveWatcher_, &SaveWatcher::settled, this, &TfrmMain::followDisk);
    connect(saveWatcher_, &SaveWatcher::gone, this, [this] {
        showDiskNotice(tr("No longer on disk"), tr("The file was removed or renamed after it was loaded. The window "
                                                   "shows it again once it is back; Save asks before it writes it "
                                                   "anew."));
        refreshBackups();
    });
    connect(saveWatcher_, &SaveWatcher::failed, this, &TfrmMain::showReloadFailure);
    lblDiskNotice = new QLabel(this);
    lblDiskNotice->setObjectName(QStringLiteral("lblDiskNotice"));
    lblDiskNotice->setTextFormat(Qt::PlainText);
    QPalette warning = lblDiskNotice->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    lblDiskNotice->setPalette(warning);
    lblDiskNotice->hide();
}

bool TfrmMain::settleUnsavedEdits(const QString& question)
{
    if (!HasUnsavedEdits(state_))
        return true;
    switch (dialogs_.askAboutUnsavedEdits(this, question.arg(FromPath(state_.SavePath)))) {
    case Dialogs::UnsavedEdits::Save: {
        const bool saved = saveSavegame();
        setWindowModified(HasUnsavedEdits(state_));
        return saved;
    }
    case Dialogs::UnsavedEdits::Discard:
        return true;
    case Dialogs::UnsavedEdits::Cancel:
        break;
    }
    return false;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (settleUnsavedEdits(CloseQuestion()))
        event->accept();
    else
        event->ignore();
}

void TfrmMain::commitData(QSessionManager& manager)
{
    // Without leave to ask, the session ends and nothing is written behind the player's back.
    if (!HasUnsavedEdits(state_) || !manager.allowsInteraction())
        return;
    const bool mayEnd = settleUnsavedEdits(CloseQuestion());
    manager.release();
    if (!mayEnd)
        manager.cancel();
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
    const std::optional<std::string> path = urls.size() == 1 ? LocalPathOf(urls.constFirst()) : std::nullopt;
    QString refusal;
    if (urls.size() != 1)
        refusal = tr("Drop one save file at a time.");
    else if (!path)
        refusal = tr("Only a save file on this computer can be loaded.\n\n%1").arg(urls.constFirst().toDisplayString());
    else if (QFileInfo(FromPath(*path)).isDir())
        refusal = tr("This is a folder, not a save file.\n\n%1").arg(FromPath(*path));
    // Taken once the drop is over, so that the program the file came from does not wait.
    pendingDrop_ = {refusal.isEmpty() ? *path : std::string(), refusal};
    dropTimer_.start();
}

void TfrmMain::takeDrop()
{
    const PendingDrop drop = std::exchange(pendingDrop_, {});
    if (drop.refusal.isEmpty())
        loadSavegame(drop.path);
    else
        dialogs_.showMessage(this, drop.refusal);
}

void TfrmMain::followLoadedFile()
{
    saveWatcher_->watch(state_.SavePath, state_.DiskStamp);
    showDiskNotice({}, {});
    refreshBackups();
}

// Runs when the file has settled on disk as a version the window does not show. The editor's
// own Saves are followed as shown already, and so change nothing here.
void TfrmMain::followDisk()
{
    FileRead read = saveWatcher_->takeRead();
    if (state_.SavePath.empty())
        return;
    if (AdoptSameContent(state_, read.stamp())) {
        showDiskNotice({}, {});
        return;
    }
    if (HasUnsavedEdits(state_) || cityBoxesEdited()) {
        showDiskNotice(tr("Changed on disk"), tr("The game or another program changed this file after it was "
                                                 "loaded. Your edits are kept; Save asks before it overwrites the "
                                                 "newer file."));
        refreshBackups();
        return;
    }
    reloadSavegame(std::move(read));
}

void TfrmMain::reloadSavegame(FileRead read)
{
    const std::int32_t shownCity = state_.CityIdx;
    const std::string path = state_.SavePath;  // not a reference into the state the Load replaces
    try {
        LoadSaveGame(state_, path, std::move(read));
    } catch (const FileError& error) {
        showReloadFailure(ErrorMessage(error));
        return;
    }
    if (shownCity >= 0 && static_cast<std::size_t>(shownCity) < CityCount(state_))
        state_.CityIdx = shownCity;  // the player follows the same city from save to save
    followLoadedFile();
    runHandler([this] { showLoadedFile(); });
}

void TfrmMain::loadFileOnDisk()
{
    runHandler([this] {
        const std::string path = state_.SavePath;  // not a reference into the state the Load replaces
        LoadSaveGame(state_, path);
        followLoadedFile();
        showLoadedFile();
    });
}

// Told in the window, not in a message box: the game may write many saves that do not load.
void TfrmMain::showReloadFailure(const QString& reason)
{
    showDiskNotice(tr("Changed on disk; cannot be loaded"),
                   tr("The file changed on disk and cannot be loaded again:\n%1\nThe save loaded before stays "
                      "loaded.")
                       .arg(reason));
    refreshBackups();
}

bool TfrmMain::cityBoxesEdited() const
{
    if (!btnSetCityInfo->isEnabled())
        return false;
    CityValues shown{};
    try {
        shown = ShowCity(state_);
    } catch (const FileError&) {
        return false;
    }
    for (const CityBox& box : kCityBoxes) {
        if (cityBoxes_[box.field]->value() != shown[box.field])
            return true;
    }
    return false;
}

void TfrmMain::showDiskNotice(const QString& text, const QString& detail)
{
    diskNotice_ = text;
    diskNoticeDetail_ = detail;
    placeDiskNotice();
}

void TfrmMain::placeDiskNotice()
{
    if (gameWriting_) {
        lblDiskNotice->setText(tr("The game is writing this save…"));
        lblDiskNotice->setToolTip(
            tr("The file is changing on disk. The window keeps what it shows until the file "
               "has stayed the same for a moment, and then shows it whole."));
    } else {
        lblDiskNotice->setText(diskNotice_);
        lblDiskNotice->setToolTip(PlainToolTip(diskNoticeDetail_));
    }
    lblDiskNotice->adjustSize();
    lblDiskNotice->move(lblFilesize->geometry().right() + kNoticeGap, lblFilesize->y());
    lblDiskNotice->setVisible(!lblDiskNotice->text().isEmpty());
}
