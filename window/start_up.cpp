#include "start_up.h"

#include "tfrm_main.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("o3edit"));
    QApplication::setApplicationVersion(QStringLiteral(O3_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("o3edit"));
}

void StartEditor(TfrmMain& frmMain, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("StartEditor", "Orbantis 3 Savegame Editor"));
    parser.addHelpOption();
    // Qt's own version option would print the version alone, without the license.
    const QCommandLineOption versionOption(
        {QStringLiteral("v"), QStringLiteral("version")},
        QApplication::translate("StartEditor", "Prints the version and the license."));
    parser.addOption(versionOption);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QApplication::translate("StartEditor", "The save file to open."),
                                 QStringLiteral("[file]"));
    parser.process(arguments);
    if (parser.isSet(versionOption)) {
        std::fputs("o3edit " O3_VERSION "\nLicense: MIT\n", stdout);
        std::exit(EXIT_SUCCESS);
    }
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QApplication::translate("StartEditor", "o3edit opens one save file at a time.")));
        std::exit(EXIT_FAILURE);
    }

    frmMain.show();
    if (!parser.positionalArguments().isEmpty())  // a full path, as the dialog gives
        frmMain.loadSavegame(QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath());
}
