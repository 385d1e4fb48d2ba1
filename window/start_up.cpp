#include "start_up.h"

#include "city_list_view.h"
#include "command_line.h"
#include "disk.h"
#include "save_contents.h"
#include "save_game.h"
#include "tfrm_main.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("o3edit"));
    QApplication::setApplicationVersion(QStringLiteral(O3_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("o3edit"));
}

int AnswerWithoutWindow(const CommandLine& commandLine)
{
    if (commandLine.request == CommandLine::Request::Wrong) {
        std::fprintf(stderr, "o3edit: %s\nTry o3edit --help.\n", commandLine.complaint.c_str());
        return 2;
    }
    const std::string text = commandLine.request == CommandLine::Request::Help
                                 ? HelpText()
                                 : std::string("o3edit " O3_VERSION "\nLicense: MIT\n");
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "o3edit: the standard output cannot be written\n");
        return 1;
    }
    return 0;
}

StartLoad::StartLoad(const std::optional<std::string>& file, const SettlePolicy& policy)
{
    if (!file)
        return;
    // A full path, as the dialog gives; ".." and "." are taken away as the dialog does.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(disk::PathOf(*file), ignored).lexically_normal();
    path_ = full.empty() ? *file : disk::TextOf(full);
    loaded_ = std::async(std::launch::async, [path = *path_, policy] {
        EditorState loaded;
        loaded.Settle = policy;
        LoadSaveGame(loaded, path);
        return loaded;
    });
}

void StartEditor(TfrmMain& frmMain, StartLoad& load)
{
    // The window is shown once the Load is over: shown before, it would stand mapped but blank,
    // and deaf to the user, until then.
    if (load.path_)
        frmMain.loadSavegame(*load.path_, [&load](EditorState& state) { TakeLoad(state, load.loaded_.get()); });
    if (auto* cities = frmMain.findChild<CityListView*>()) {
        // The rows laid out before the show: laid out as the list is shown, they set the scroll
        // bar's range while the window appears, and the scroll area's own layout for it comes
        // after the first paint, which paints the scroll bar and all behind it a second time.
        cities->doItemsLayout();
        // Begun before the show, whose own work leaves the thread time to end before the first paint.
        cities->elideFirstRowsAhead();
    }
    frmMain.show();
}
