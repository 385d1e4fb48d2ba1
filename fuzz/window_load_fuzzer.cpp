// Fuzz target: arbitrary bytes as a save loaded by the window, offscreen. The "Load Savegame"
// button is clicked with the file dialog answering the input's path, then the whole window,
// city list included, is painted. A Load that fails must show one message and keep the save
// shown before; one that succeeds shows at most one (about a city it cannot show), the file's
// size and a row for each city.
#include "cities.h"
#include "dialogs.h"
#include "editor_state.h"
#include "fuzz_support.h"
#include "tfrm_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Answers the file dialog with the input's path and records every message; declines questions.
class InputDialogs : public Dialogs {
public:
    std::optional<QString> chooseFile(QWidget*, const QString&, const QString&) override { return path; }
    void showMessage(QWidget*, const QString&) override { ++messages; }
    bool askToConfirm(QWidget*, const QString&, const QString&) override { return false; }
    UnsavedEdits askAboutUnsavedEdits(QWidget*, const QString&) override { return UnsavedEdits::Discard; }

    QString path;
    int messages = 0;
};

// One application and one window for the process, as the editor has; each input is one more Load.
struct Editor {
    Editor()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", (ScratchFolder() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (ScratchFolder() + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", ScratchFolder().c_str(), 1);
        application = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<TfrmMain>(state, dialogs);
        window->show();
        load = window->findChild<QPushButton*>(QStringLiteral("btnLoad"));
        size = window->findChild<QLabel*>(QStringLiteral("lblFilesize"));
        cities = window->findChild<QAbstractItemView*>(QStringLiteral("lbCities"));
        Require(load && size && cities, "the window's controls");
        canvas = QImage(cities->size(), QImage::Format_ARGB32_Premultiplied);
    }

    int argc = 1;
    char name[8] = "o3edit";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    InputDialogs dialogs;
    EditorState state;
    std::unique_ptr<TfrmMain> window;
    QPushButton* load = nullptr;
    QLabel* size = nullptr;
    QAbstractItemView* cities = nullptr;
    QImage canvas;  // the city list is painted into it, one image for every input
};

Editor& TheEditor()
{
    static Editor editor;
    return editor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SettleAtOnce();
    Editor& editor = TheEditor();
    const std::string input = ScratchFolder() + "/input.sav";
    WriteWhole(input, data, size);
    editor.dialogs.path = QString::fromStdString(input);
    editor.dialogs.messages = 0;
    const ImageBytes shownBefore = editor.state.SaveBuf;

    editor.load->click();
    editor.cities->render(&editor.canvas);

    // The same bytes load or fail alike, so a failed Load is one that left other bytes shown.
    if (editor.state.SaveBuf != ImageBytes(data, data + size) || editor.state.SavePath != input) {
        Require(editor.dialogs.messages == 1, "a failed Load shows one message");
        Require(editor.state.SaveBuf == shownBefore, "a failed Load keeps the save shown before");
        return 0;
    }
    // A loaded save may still name the one city it cannot show.
    Require(editor.dialogs.messages <= 1, "a Load shows at most one message");
    Require(editor.size->text().endsWith(QString::number(size)), "the window shows the file's size");
    Require(editor.cities->model()->rowCount() == static_cast<int>(CityCount(editor.state)), "a row for every city");
    return 0;
}
