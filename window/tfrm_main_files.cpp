// The window's care for the file it edits: no edit is lost without a question, a file dropped
// on the window is loaded, and the desktop's keys work.
#include "tfrm_main.h"

#include "dialogs.h"
#include "editor_state.h"
#include "file_text.h"
#include "pending_changes.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSessionManager>
#include <QShortcut>
#include <QUrl>

namespace {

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
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, &TfrmMain::commitData);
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
    QString refusal;
    if (urls.size() != 1)
        refusal = tr("Drop one save file at a time.");
    else if (!urls.constFirst().isLocalFile())
        refusal = tr("Only a save file on this computer can be loaded.\n\n%1").arg(urls.constFirst().toDisplayString());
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
