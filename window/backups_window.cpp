/*
 * Lists a save's backups and passes the chosen one on by a signal, without restoring anything
 * itself. refresh notes the selected path, compares the backups with the save, refills the model
 * and puts the selection back; showSelection then enables Restore if there is a current row. The
 * label under the list holds one message at a time, from refresh or from tell, whichever ran last.
 */
#include "backups_window.h"

#include "backup_list_model.h"
#include "editor_state.h"
#include "file_error.h"
#include "file_text.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* PlainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

BackupsWindow::BackupsWindow(const EditorState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("frmBackups"));
    setWindowTitle(tr("Backups"));
    resize(600, 360);

    lblBackupsOf = PlainLabel(this, "lblBackupsOf");
    backups_ = new BackupListModel(this);
    lvBackups = new QListView(this);
    lvBackups->setObjectName(QStringLiteral("lvBackups"));
    lvBackups->setAccessibleName(tr("Backups"));
    lvBackups->setModel(backups_);
    lvBackups->setAlternatingRowColors(true);
    lvBackups->setUniformItemSizes(true);
    lvBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblBackupsOf->setBuddy(lvBackups);
    lblBackupsNote = PlainLabel(this, "lblBackupsNote");

    auto* buttons = new QDialogButtonBox(this);
    btnRestore = buttons->addButton(tr("&Restore"), QDialogButtonBox::ActionRole);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setDefault(true);  // Enter in the list closes the window; it never restores
    connect(btnRestore, &QPushButton::clicked, this, &BackupsWindow::restoreClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // setModel gives the view a new selection model, so this connection has to come after it;
    // calling setModel again later would leave Restore unaware of the selection.
    connect(lvBackups->selectionModel(), &QItemSelectionModel::currentChanged, this, &BackupsWindow::showSelection);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBackupsOf);
    layout->addWidget(lvBackups);
    layout->addWidget(lblBackupsNote);
    layout->addWidget(buttons);
    lvBackups->setFocus();
    showSelection();
}

void BackupsWindow::refresh(const std::string& folder, int player)
{
    const QModelIndex current = lvBackups->currentIndex();
    // Read before the model is refilled, which clears the current index. The path is kept rather
    // than the row number because a newer backup shifts the rows: what was row 0 may now be row 1.
    const std::string selected = current.isValid() ? backups_->backup(current.row()).path : std::string();
    const QString file = FromPath(state_.SavePath);
    setWindowTitle(tr("Backups of %1").arg(QFileInfo(file).fileName()));
    lblBackupsOf->setText(tr("Backups of %1, newest first, in %2. Under each, what changed from it to the save "
                             "on disk now.")
                              .arg(file, FromPath(folder)));
    SaveBackups found;
    QString note;
    // If this throws, nothing is assigned to found and the text of the error becomes the note.
    try {
        found = CompareBackupsWithSave(state_, folder, player);
    } catch (const FileError& error) {
        note = ErrorMessage(error);
    }
    // The order sets which message wins: a save being written comes before a save error, and both
    // replace a note from the catch. The "no backup yet" text needs an empty note, so a folder
    // that could not be read is not reported as having no backups.
    if (found.saveBeingWritten)
        note = tr("The game is writing the save just now: what changed is told once it has settled.");
    else if (!found.saveError.empty())
        note =
            tr("The save on disk cannot be compared with its backups: %1").arg(QString::fromStdString(found.saveError));
    else if (note.isEmpty() && found.newestFirst.empty())
        note = tr("No backup of this save has been made yet. One is made before the first Save after each Load.");

    // Row 0, the newest backup, is selected when the earlier one is gone or nothing was selected.
    int row = 0;
    for (std::size_t i = 0; i < found.newestFirst.size(); ++i) {
        if (found.newestFirst[i].path == selected)
            row = static_cast<int>(i);
    }
    // The paths have to be matched before this move, since found.newestFirst must not be read
    // after it.
    backups_->setBackups(std::move(found.newestFirst), player);
    lblBackupsNote->setText(note);
    lblBackupsNote->setVisible(!note.isEmpty());
    if (backups_->rowCount() > 0)
        lvBackups->setCurrentIndex(backups_->index(row));
    // A model reset drops the current index without emitting currentChanged, so when the new list
    // is empty this call is what disables Restore.
    showSelection();
}

void BackupsWindow::tell(const QString& news)
{
    lblBackupsNote->setText(news);
    lblBackupsNote->setVisible(!news.isEmpty());
}

void BackupsWindow::showSelection()
{
    btnRestore->setEnabled(lvBackups->currentIndex().isValid());
}

void BackupsWindow::restoreClick()
{
    const QModelIndex current = lvBackups->currentIndex();
    if (!current.isValid())
        return;
    const BackupVersion chosen = backups_->backup(current.row());  // the list is made anew meanwhile
    emit restoreRequested(chosen);
}
