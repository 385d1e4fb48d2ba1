// Renders the editor window, with a small demo save loaded, to PNG files: one picture of the
// "Advances" page, one of the "Cities" page, one of the list of backups (two Saves made before)
// and one of the list of changes (after a few edits). Runs without a screen
// (QT_QPA_PLATFORM=offscreen).
//
// usage: window_pictures OUTPUT_FOLDER
#include "advances.h"
#include "backup_store.h"
#include "calendar.h"
#include "cities.h"
#include "dialogs.h"
#include "disk_change.h"
#include "editor_state.h"
#include "int_spin_box.h"
#include "save_game.h"
#include "save_image.h"
#include "tfrm_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

struct DemoCity {
    const char* name;
    CityValues values;  // in the order of kCityFields
};

// A save in turn 139 (240 A.D.) whose player knows the first 30 advances, with six cities,
// laid out by the model itself.
ImageBytes DemoSave()
{
    EditorState state;
    state.SaveBuf.assign(16384, 0);
    const SaveLayout& layout = state.Layout;
    WriteInt16(state, layout.turn, 139);
    WriteInt16(state, layout.year, static_cast<std::int16_t>(TurnToYear(139)));
    WriteInt32(state, layout.advanceCount, 4);
    LocateAdvances(state);
    for (int number = 1; number <= kAdvanceCount; ++number)
        WriteInt32(state, AdvancePosition(state, number), (number <= 30 ? 2 : 0) | (number % 3 == 0 ? 8 : 0));

    const std::array<DemoCity, 6> cities{{
        {"Alexandria", {412, 18, 14, 25, 12, 6, 3, 11, 4, 9, 7, 5}},
        {"Babylon", {365, 15, 12, 21, 10, 5, 2, 10, 3, 8, 6, 4}},
        {"Carthage", {298, 13, 10, 17, 9, 4, 2, 8, 3, 6, 5, 3}},
        {"Memphis", {201, 11, 9, 14, 8, 3, 1, 8, 2, 5, 4, 3}},
        {"Nineveh", {150, 9, 7, 11, 6, 3, 1, 6, 2, 4, 3, 2}},
        {"Ur", {87, 6, 5, 7, 4, 2, 1, 4, 1, 3, 2, 1}},
    }};
    std::size_t position = 2000;
    for (const DemoCity& city : cities) {
        std::copy(layout.cityTag.begin(), layout.cityTag.end(),
                  state.SaveBuf.begin() + static_cast<std::ptrdiff_t>(position));
        const std::string_view name(city.name);
        std::copy(name.begin(), name.end(),
                  state.SaveBuf.begin() + static_cast<std::ptrdiff_t>(position) + layout.cityNameDistance);
        position += 1500;
    }
    ScanCities(state);
    for (std::size_t k = 0; k < cities.size(); ++k)
        ApplyCityValues(state, k, cities[k].values);
    return std::move(state.SaveBuf);
}

class DemoDialogs : public Dialogs {
public:
    explicit DemoDialogs(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&) override { return path_; }
    void showMessage(QWidget*, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool askToConfirm(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedEdits askAboutUnsavedEdits(QWidget*, const QString&) override { return UnsavedEdits::Cancel; }

private:
    QString path_;
};

// Two Saves of the demo, each after a Load, as o3save set makes them: backups of turns 139 and 140.
void SaveTwice(const std::string& path)
{
    for (const std::int32_t turn : {140, 141}) {
        EditorState state;
        LoadSaveGame(state, path);
        SetTurn(state, turn);
        if (turn == 140)
            SetAdvanceKnown(state, 31, true);
        else
            ApplyCityValues(state, 1, {380, 15, 12, 21, 10, 5, 2, 10, 3, 8, 6, 4});
        StoreSaveGame(state, DefaultBackupFolder(), [](DiskChange) { return false; });
    }
}

// What a player does before looking at the changes: a turn typed, an advance cleared, a city updated.
void EditTheDemo(QWidget& window)
{
    auto* turn = window.findChild<IntSpinBox*>(QStringLiteral("seTurn"));
    turn->setValue(142);
    emit turn->edited();
    window.findChild<QCheckBox*>(QStringLiteral("cb30"))->click();
    window.findChild<IntSpinBox*>(QStringLiteral("seCulture"))->setValue(450);
    window.findChild<QPushButton*>(QStringLiteral("btnSetCityInfo"))->click();
}

// The demo lives in a scratch folder; the pictures show where a player keeps saves instead.
void ShowPathsOfAPlayer(QWidget& window, const QTemporaryDir& scratch)
{
    const QString save = QStringLiteral("/home/player/Games/Orbantis 3/saves/rome.sav");
    for (QLabel* label : window.findChildren<QLabel*>()) {
        QString text = label->text();
        text.replace(scratch.filePath(QStringLiteral("rome.sav")), save);
        text.replace(scratch.filePath(QStringLiteral("data")), QStringLiteral("/home/player/.local/share"));
        label->setText(text);
    }
    auto* fileName = window.findChild<QLabel*>(QStringLiteral("lblFileName"));
    fileName->setText(save);
    fileName->setToolTip(save);
    fileName->adjustSize();
}

bool Picture(QWidget& shown, const QDir& output, const char* name)
{
    QApplication::processEvents();
    return shown.grab().save(output.filePath(QString::fromLatin1(name)));
}

}  // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("O3EDIT_SETTLE_MS", "0");  // the demo's Saves follow one another at once
    QApplication application(argc, argv);
    if (argc != 2 || !scratch.isValid()) {
        std::fprintf(stderr, "usage: window_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    const QString savePath = scratch.filePath(QStringLiteral("rome.sav"));
    QFile file(savePath);
    const ImageBytes save = DemoSave();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(save.data()), static_cast<qint64>(save.size())) !=
            static_cast<qint64>(save.size()))
        return 1;
    file.close();
    SaveTwice(savePath.toStdString());

    EditorState state;
    DemoDialogs dialogs(savePath);
    TfrmMain window(state, dialogs);
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("btnLoad"))->click();
    ShowPathsOfAPlayer(window, scratch);
    window.findChild<QAbstractItemView*>(QStringLiteral("lbCities"))->setFocus();

    auto* notebook = window.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
    bool written = true;
    for (const auto& [page, name] : {std::pair{0, "window-advances.png"}, std::pair{1, "window-cities.png"}}) {
        notebook->setCurrentIndex(page);
        written = Picture(window, output, name) && written;
    }

    window.findChild<QPushButton*>(QStringLiteral("btnBackups"))->click();
    auto* backups = window.findChild<QDialog*>(QStringLiteral("frmBackups"));
    ShowPathsOfAPlayer(window, scratch);
    written = backups && Picture(*backups, output, "window-backups.png") && written;
    if (backups)
        backups->hide();

    EditTheDemo(window);
    window.findChild<QPushButton*>(QStringLiteral("btnChanges"))->click();
    auto* changes = window.findChild<QDialog*>(QStringLiteral("frmChanges"));
    ShowPathsOfAPlayer(window, scratch);
    written = changes && Picture(*changes, output, "window-changes.png") && written;
    return written ? 0 : 1;
}
