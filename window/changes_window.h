// ChangesWindow: what a Save would write now, a row for each change in o3save set's columns
// (what, offset, old, new), from the same rows. Looking changes nothing; the main window brings it
// up to date after every edit.
#pragma once

#include <QDialog>

class QLabel;
class QStandardItemModel;
class QTreeView;
struct EditorState;

class ChangesWindow : public QDialog {
    Q_OBJECT

public:
    ChangesWindow(const EditorState& state, QWidget* parent);

    // Lists anew what a Save of the state would write.
    void refresh();

private:
    const EditorState& state_;
    QLabel* lblChangesOf = nullptr;
    QTreeView* tvChanges = nullptr;
    QStandardItemModel* rows_ = nullptr;
};
