// o3edit's command line: what each one asks, read from the bytes the system gives, and the real
// program's answers to those that open no window.
#include "command_line.h"
#include "window_test_runner.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

// A status of -1 means that the program did not start, crashed or had to be killed, so it matches
// no exit status a test expects.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs the real o3edit with arguments and no display: nor X, nor Wayland, nor a platform chosen.
Run RunO3edit(const QStringList& arguments, const QString& platform = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Inserted after the removal above, so the platform comes from the caller or not at all,
    // whatever the tests themselves run under.
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(O3EDIT), arguments);
    // A program that opens a window would wait for a user, so it is ended after 60 seconds. The
    // second wait lets the killed process finish before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // exitCode means something only after a normal exit; a crash is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The options a text lists, each as its names: "-h, --help".
QStringList OptionsIn(const QString& text, const QRegularExpression& line)
{
    QStringList options;
    // A line counts when the expression matches it, and its first group is the list of names.
    // Asterisks are dropped so that the manual's "*-h*, *--help*" and the help's "-h, --help"
    // become the same string.
    for (const QString& row : text.split(u'\n')) {
        if (const QRegularExpressionMatch match = line.match(row); match.hasMatch())
            options << match.captured(1).remove(u'*');
    }
    return options;
}

}  // namespace

// Tests the command line on two levels. The table of eachCommandLineAsksWhatItSays calls Arguments
// and ReadCommandLine directly, which allows many cases and bytes that are not text. The other
// tests start the real program through RunO3edit and look at its exit status and its two output
// streams.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void eachCommandLineAsksWhatItSays_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");  // after the program's name
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("file");       // for Edit; "-" for none
        QTest::addColumn<QString>("complaint");     // part of it, for Wrong
        QTest::addColumn<QByteArrayList>("forQt");  // the arguments Qt may take options from
        const auto edit = static_cast<int>(CommandLine::Request::Edit);
        const auto wrong = static_cast<int>(CommandLine::Request::Wrong);
        // The parameters fix the type of each column. A test row accepts only values of exactly
        // the column's type, and the bare braces and literals below would not have it by
        // themselves.
        const auto row = [](const char* name, QByteArrayList arguments, int request, const QByteArray& file,
                            const char* complaint, const QByteArrayList& forQt) {
            QTest::newRow(name) << arguments << request << file << QString::fromUtf8(complaint) << forQt;
        };
        row("nothing", {}, edit, "-", "", {});
        row("a file", {"game.sav"}, edit, "game.sav", "", {"game.sav"});
        // F6 and FF do not form valid UTF-8 here. The name must pass through byte for byte, which
        // is why the column holds a QByteArray and not a QString.
        row("a name that is not UTF-8", {"r\xF6m\xFF.sav"}, edit, "r\xF6m\xFF.sav", "", {"r\xF6m\xFF.sav"});
        // Only the file to open is decoded, %20 to a space; Qt is still handed the URL as it was
        // typed.
        row("a file URL", {"file:///saves/my%20game.sav"}, edit, "/saves/my game.sav", "",
            {"file:///saves/my%20game.sav"});
        // localhost names this computer and is accepted; the row with otherhost below is refused.
        row("a file URL of localhost", {"file://localhost/saves/game.sav"}, edit, "/saves/game.sav", "",
            {"file://localhost/saves/game.sav"});
        // %F6 must become the single byte F6 and not the two bytes UTF-8 would use for that
        // letter.
        row("a file URL of bytes that are not UTF-8", {"file:///saves/r%F6m.sav"}, edit, "/saves/r\xF6m.sav", "",
            {"file:///saves/r%F6m.sav"});
        row("a file URL of another computer", {"file://otherhost/saves/game.sav"}, wrong, "-",
            "only a save file on this computer", {"file://otherhost/saves/game.sav"});
        row("an empty name", {""}, wrong, "-", "the name of the file to open is empty", {""});
        // The expected part of the complaint is the command that does open such a file.
        row("a name that looks like options", {"-x.sav"}, wrong, "-", "o3edit -- -x.sav", {"-x.sav"});
        row("-v, which is no option", {"-v"}, wrong, "-", "unknown option -v", {"-v"});
        row("--help-all, which is no option", {"--help-all"}, wrong, "-", "unknown option --help-all", {"--help-all"});
        // Words after -- are withheld from Qt, as is the -- itself. If Qt saw -reverse it would
        // take it as its own option and the file name would be lost.
        row("after --, an option of Qt is a file", {"--", "-reverse"}, edit, "-reverse", "", {});
        row("after --, --help is a file", {"--", "--help"}, edit, "--help", "", {});
        // Before -- the same word would be read as a URL and its path taken out; here the name
        // stays as written.
        row("after --, a URL is a path", {"--", "file:///x.sav"}, edit, "file:///x.sav", "", {});
        row("after --, two names are two files", {"--", "-style", "my save.sav"}, wrong, "-", "one save file at a time",
            {});
        // Here no QApplication has taken -style; o3edit itself knows no such option.
        row("Qt's options before --, a file after it", {"-style", "fusion", "--", "-x.sav"}, wrong, "-",
            "unknown option -style", {"-style", "fusion"});
        row("two files", {"a.sav", "b.sav"}, wrong, "-", "one save file at a time", {"a.sav", "b.sav"});
        row("-h", {"-h"}, static_cast<int>(CommandLine::Request::Help), "-", "", {"-h"});
        // The request for help wins over the file named before it, and no file is returned.
        row("--help after a file", {"game.sav", "--help"}, static_cast<int>(CommandLine::Request::Help), "-", "",
            {"game.sav", "--help"});
        row("--version", {"--version"}, static_cast<int>(CommandLine::Request::Version), "-", "", {"--version"});
    }
    void eachCommandLineAsksWhatItSays()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(int, request);
        QFETCH(QByteArray, file);
        QFETCH(QString, complaint);
        QFETCH(QByteArrayList, forQt);
        QByteArrayList words{"o3edit"};
        words += arguments;
        // The pointers lead into the buffers of words, so words must stay alive and unchanged for
        // as long as split is used.
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        // main gets its argv closed by a null pointer, and this imitates it. The count passed
        // below is that of words, so it leaves the null out.
        argv.push_back(nullptr);

        Arguments split(static_cast<int>(words.size()), argv.data());
        const CommandLine line = ReadCommandLine(split.options(), split.files());

        QCOMPARE(static_cast<int>(line.request), request);
        // A "-" in the table stands for no file. This check comes first, so the comparison of
        // names runs only when there is one.
        QCOMPARE(line.file.has_value(), file != "-");
        if (line.file)
            QCOMPARE(QByteArray::fromStdString(*line.file), file);
        QVERIFY2(line.complaint.find(complaint.toStdString()) != std::string::npos, line.complaint.c_str());
        QByteArrayList seen;
        // Starts at 1 to pass over the program's name, which the table leaves out as well.
        for (int i = 1; i < split.qtArgc(); ++i)
            seen << split.qtArgv()[i];
        QCOMPARE(seen, forQt);
        // The array meant for Qt has to end in a null pointer too, even when it is shorter than
        // the original.
        QVERIFY(!split.qtArgv()[split.qtArgc()]);
    }

    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        QTest::newRow("--help") << "--help"
                                << "Usage: o3edit [FILE]";
        QTest::newRow("-h") << "-h"
                            << "Usage: o3edit [FILE]";
        QTest::newRow("--version") << "--version" << QStringLiteral("o3edit " O3_VERSION "\nLicense: MIT\n");
    }
    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        const Run run = RunO3edit({option});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(printed), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

    void theHelpListsTheOptionsOfTheManualPage()
    {
        const Run run = RunO3edit({QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        QFile manual(QStringLiteral(O3EDIT_MANUAL));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(manual.readAll());
        // Cuts the page at the OPTIONS heading; the end is set below at the next "# " heading. The
        // search starts at 1, and if no heading follows, left gets -1 and keeps the whole rest.
        const QString options = page.mid(page.indexOf(QStringLiteral("# OPTIONS")));
        // A help line is indented by two spaces and has at least two more before the description:
        // "  -h, --help  Text" yields "-h, --help".
        const QStringList inHelp = OptionsIn(run.out, QRegularExpression(QStringLiteral("^  (-[-\\w, ]*\\w)  ")));
        const QStringList inManual =
            OptionsIn(options.left(options.indexOf(QStringLiteral("\n# "), 1)),
                      QRegularExpression(QStringLiteral("^(\\*-[-\\w]*\\*(, \\*-[-\\w]*\\*)*)$")));
        // Two empty lists would be equal, so expressions that no longer match anything must fail
        // here. The comparison below also holds both texts to the same order.
        QVERIFY(!inHelp.isEmpty());
        QCOMPARE(inHelp, inManual);
    }

    // Run as a shell would: on standard error, with status 2, and no window left open.
    void aWrongCommandLineIsRefusedOnStandardError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("a name that looks like options")
            << QStringList{QStringLiteral("-x.sav")} << "unknown option -x.sav";
        QTest::newRow("after --, two names")
            << QStringList{QStringLiteral("--"), QStringLiteral("-style"), QStringLiteral("my save.sav")}
            << "one save file at a time";
        QTest::newRow("an empty name") << QStringList{QString()} << "is empty";
    }
    void aWrongCommandLineIsRefusedOnStandardError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        // The offscreen platform lets a window open without a display, so the refusal cannot be
        // mistaken for a failure to reach one.
        const Run run = RunO3edit(arguments, QStringLiteral("offscreen"));
        // A window left open would run into the time limit of RunO3edit and give -1 instead of 2.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("o3edit: ")) && run.err.contains(complaint), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }
};

O3_WINDOW_TEST(command_line_test, CommandLineTest)
#include "command_line_test.moc"
