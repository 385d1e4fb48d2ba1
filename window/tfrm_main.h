// TfrmMain: the editor's one window. It builds its controls from the model's tables and a fixed
// layout, and its handlers move values between the controls and the model, nothing more.
#pragma once

#include "advances.h"
#include "cities.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class BackupsWindow;
class ChangesWindow;
class CityListModel;
class CityListView;
class Dialogs;
class IntSpinBox;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSessionManager;  // NOLINT(cppcoreguidelines-virtual-class-destructor): Qt owns and deletes it
class QSpinBox;
class QTabWidget;
class SaveWatcher;
struct BackupVersion;
struct EditorState;
struct FileRead;

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    TfrmMain(EditorState& state, Dialogs& dialogs, QWidget* parent = nullptr);

    // The one Load of the editor, for the button, the command line and a drop: of path (the
    // model's bytes, not text: a name need not be UTF-8), or of the file the user picks in the
    // dialog when there is none. Errors are shown, not thrown.
    void loadSavegame(const std::optional<std::string>& path);
    // The same Load of path, made by load into the state it is given (one made already, say).
    void loadSavegame(const std::string& path, const std::function<void(EditorState& state)>& load);

    // The Save of the button: backup, the question about a file changed on disk, errors shown.
    // True when the file afterwards holds every edit (written, or nothing to write); false when
    // the user cancelled or the Save failed.
    bool saveSavegame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Handlers, each run by one event of one control.
    void btnLoadClick();
    void btnSaveClick();
    void seTurnKeyUp();
    void btnResetDateClick();
    void lbCitiesClick();
    void btnSetCityInfoClick();
    void btnSumTotalClick();
    void advanceBoxClick(int number, bool checked);
    // Beside the designed controls: the backups, the changes a Save would write, any player.
    void btnBackupsClick();
    void btnChangesClick();
    void sePlayerChange(int player);
    void restoreBackup(const BackupVersion& backup);

    void createTopControls();
    void createAdvancesPage(QWidget* page);
    void createCitiesPage(QWidget* page);
    void createReachControls();
    void setKeyboardOrder();
    void connectHandlers();
    // The desktop's keys, drops, the session's end and the watch on the loaded file.
    void setUpFileCare();

    // loadSavegame's steps around load, which makes the Load of the file chosen.
    void runLoad(const std::optional<std::string>& path,
                 const std::function<void(EditorState& state, const std::string& chosen)>& load);

    // Runs a handler's body; an error that ends it is shown in a message box.
    void runHandler(const std::function<void()>& body);

    // True when the caller may go on: nothing unsaved, or the user saved them or let them go.
    bool settleUnsavedEdits(const QString& question);
    void commitData(QSessionManager& manager);
    // Loads the file of the last drop, or says why it is refused.
    void takeDrop();
    // Watches the file just loaded or saved from now on; it holds what the window shows.
    void followLoadedFile();
    void followDisk();
    void reloadSavegame(FileRead read);
    // Loads the file on disk again, asked by the user: errors in a message box.
    void loadFileOnDisk();
    // Says beside the file size how the file on disk differs from what is shown ("" where it
    // does not), unless the game is writing it, which is said instead while it lasts.
    void showDiskNotice(const QString& text, const QString& detail);
    void showReloadFailure(const QString& reason);
    void placeDiskNotice();
    // Numbers typed into the city boxes and not updated into the image yet.
    bool cityBoxesEdited() const;
    // Lists the backups anew where their window is open: the file, or what is known of it, changed.
    void refreshBackups();

    void showLoadedFile();
    void showAdvances();
    void showCity();
    void clearCityPanel();
    // The twelve values as the boxes show them, each box's text first made the value it reads as.
    CityValues readCityBoxes();

    EditorState& state_;
    Dialogs& dialogs_;

    QPushButton* btnLoad = nullptr;
    QPushButton* btnSave = nullptr;
    QLabel* lblFilesize = nullptr;
    QLabel* lblFileName = nullptr;
    IntSpinBox* seTurn = nullptr;
    QPushButton* btnResetDate = nullptr;
    QLineEdit* edtDate = nullptr;
    QTabWidget* TabbedNotebook1 = nullptr;
    std::array<QCheckBox*, kAdvanceCount> advanceBoxes_{};  // cb1 .. cb82
    CityListView* lbCities = nullptr;
    CityListModel* cityList_ = nullptr;
    std::array<IntSpinBox*, kCityFieldCount> cityBoxes_{};  // at their CityField
    QPushButton* btnSumTotal = nullptr;
    QPushButton* btnSetCityInfo = nullptr;
    QPushButton* btnBackups = nullptr;
    QPushButton* btnChanges = nullptr;
    QSpinBox* sePlayer = nullptr;             // whose bit of each advance word the check boxes show
    BackupsWindow* backupsWindow_ = nullptr;  // made when first asked for
    ChangesWindow* changesWindow_ = nullptr;
    QLabel* lblDiskNotice = nullptr;  // says that the file changed on disk and was not reloaded
    SaveWatcher* saveWatcher_ = nullptr;
    QString diskNotice_;  // how the settled file differs from what is shown, and why
    QString diskNoticeDetail_;
    bool gameWriting_ = false;  // the file is changing on disk
    struct PendingDrop {
        std::string path;  // the file to load, when refusal is empty
        QString refusal;
    };
    PendingDrop pendingDrop_;
    QTimer dropTimer_;  // takes the drop once it is over
};
