// BackupsWindow: the backups of the loaded save, newest first, each with what changed from it to
// the save on disk now, and Restore for the one selected. It reads the folder and the save anew
// when the main window asks (a Load, a Save, the game saving); the main window asks before a
// restore and does it.
#pragma once

#include "save_history.h"

#include <QDialog>
#include <QString>

#include <string>

class BackupListModel;
class QLabel;
class QListView;
class QPushButton;
struct EditorState;

class BackupsWindow : public QDialog {
    Q_OBJECT

public:
    BackupsWindow(const EditorState& state, QWidget* parent);

    // Lists the backups in folder of the state's save anew, counting player's advances, and keeps
    // the selected backup selected where it is still there.
    void refresh(const std::string& folder, int player);

    // Says what happened (a restore) under the list, until the next refresh.
    void tell(const QString& news);

signals:
    void restoreRequested(const BackupVersion& backup);

private:
    void restoreClick();
    void showSelection();

    const EditorState& state_;
    QLabel* lblBackupsOf = nullptr;
    QListView* lvBackups = nullptr;
    BackupListModel* backups_ = nullptr;
    QLabel* lblBackupsNote = nullptr;
    QPushButton* btnRestore = nullptr;
};
