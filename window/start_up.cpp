#include "start_up.h"

#include "command_line.h"
#include "disk.h"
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

void StartEditor(TfrmMain& frmMain, const std::optional<std::string>& file)
{
    frmMain.show();
    if (!file)
        return;
    // A full path, as the dialog gives; ".." and "." are taken away as the dialog does.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(disk::PathOf(*file), ignored).lexically_normal();
    frmMain.loadSavegame(full.empty() ? *file : disk::TextOf(full));
}
