// Opening a save from outside the dialog: the command line, a drop, and the desktop's keys.
#include "city_list_view.h"
#include "editor_fixture.h"
#include "file_text.h"
#include "start_up.h"
#include "window_test_runner.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

#include <functional>
#include <string>

// Calls seen when the widget is first shown.
class ShowWatch : public QObject {
public:
    // The filter is not owned by the widget. Qt drops it when this object is destroyed, so a watch
    // declared after the editor ends before the window does.
    ShowWatch(QWidget& widget, std::function<void()> seen) : seen_(std::move(seen)) { widget.installEventFilter(this); }

protected:
    // A filter runs before the widget handles the event, so seen_ finds the window's state at the
    // moment it appears.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && seen_) {
            seen_();
            // Clearing the function makes it run once: later Show events find it empty and skip
            // it.
            seen_ = nullptr;
        }
        // The base class returns false, which lets the event go on to the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    // Empty once it has been called, so it also serves as the flag for "already shown".
    std::function<void()> seen_;
};

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }

    // Counts from the moment the filter is installed; earlier paints are not included.
    int paints = 0;

protected:
    // Only counts. The event is passed on, so the widget paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The tests start a load through start(), as the command line does, through drop(), or by key
// presses, and then read the window's labels and the recorded dialogs. Most rows hold a function
// that prepares the files, since the rows are made before an Editor exists.
class OpenFileTest : public QObject {
    Q_OBJECT

private:
    static QString settingsFile(const Editor& editor)
    {
        return editor.path(QStringLiteral("config/o3edit/savedir.ini"));
    }

    // A file that cannot be opened gives an empty array, so comparing with a non-empty text also
    // fails when the file is missing.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // o3edit FILE: the Load begun on its thread, then the window started with it.
    static void start(Editor& editor, const std::string& file)
    {
        // The tests read the window right after this returns, so StartEditor has to finish the
        // load, or report its failure, before it comes back.
        StartLoad load(file, editor.state.Settle);
        StartEditor(editor.window, load);
    }

    // Sends the two events a real drag would bring, enter and then drop, straight to the window
    // without a mouse or a second program.
    static void drop(Editor& editor, const QList<QUrl>& urls)
    {
        // The events keep only a pointer to the data, so it must live until both have been
        // delivered.
        QMimeData data;
        data.setUrls(urls);
        const QPointF where(360, 300);
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor.window, &enter);
        // Qt delivers a drop only to a widget that accepted the drag, so an unaccepted enter would
        // make the rest meaningless.
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor.window, &dropped);
        QCoreApplication::processEvents();  // the Load runs once the drop is over
    }

    // Both signs are needed: the label still has its starting text with no path, and Save is
    // disabled.
    static bool nothingLoaded(const Editor& editor)
    {
        return editor.text(QStringLiteral("lblFileName")) == QStringLiteral("File Name: ") &&
               !editor.find<QPushButton>(QStringLiteral("btnSave"))->isEnabled();
    }

private slots:
    // o3edit FILE loads as a file chosen in the dialog does, the settings file included.
    void theCommandLineLoadsTheSave_data()
    {
        QTest::addColumn<std::function<QString(Editor&)>>("prepare");
        QTest::addColumn<QString>("reason");  // empty: loads
        QTest::newRow("good") << std::function([](Editor& e) {
            return e.writeSave(QStringLiteral("game.sav"), TestSave());
        }) << "";
        QTest::newRow("missing") << std::function([](Editor& e) { return e.path(QStringLiteral("missing.sav")); })
                                 << "File not found";
        QTest::newRow("damaged") << std::function([](Editor& e) {
            return e.writeSave(QStringLiteral("short.sav"), RandomBytes(500, 1));
        }) << "outside the file's 500 bytes";
        // Each link points at the other, so following them never reaches a file. The first is made
        // while its target does not yet exist, which symbolic links allow.
        QTest::newRow("a link loop") << std::function([](Editor& e) {
            QFile::link(e.path(QStringLiteral("b.sav")), e.path(QStringLiteral("a.sav")));
            QFile::link(e.path(QStringLiteral("a.sav")), e.path(QStringLiteral("b.sav")));
            return e.path(QStringLiteral("a.sav"));
        }) << "a link loop";
    }
    void theCommandLineLoadsTheSave()
    {
        QFETCH(std::function<QString(Editor&)>, prepare);
        QFETCH(QString, reason);
        Editor editor;
        const QString path = prepare(editor);

        start(editor, ToPath(path));

        // The window must appear in the failing rows too; a bad file name does not stop the
        // program from starting.
        QVERIFY(editor.window.isVisible());
        if (reason.isEmpty()) {
            QCOMPARE(editor.dialogs.messages, QStringList{});
            QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
            QCOMPARE(editor.text(QStringLiteral("seTurn")), QString::number(kSavedTurn));
        } else {
            QCOMPARE(editor.dialogs.messages.size(), 1);
            QVERIFY2(editor.dialogs.messages[0].contains(reason) && editor.dialogs.messages[0].contains(path),
                     qPrintable(editor.dialogs.messages[0]));
            QVERIFY(nothingLoaded(editor));
        }
        // The folder is remembered even when the load fails, in the form the dialog's loads use:
        // the path, a slash, a carriage return and a line feed.
        QCOMPARE(contents(settingsFile(editor)), QFile::encodeName(editor.scratch.path()) + "/\r\n");
        QCOMPARE(editor.dialogs.askedFolders, QStringList{});
    }

    // Never a window on the screen with nothing in it while the save loads.
    void theWindowFirstAppearsWithTheSaveLoaded()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        // This Editor's window is already visible, and only a hidden window gets a new Show event.
        editor.window.hide();
        // The starting text differs from any label, so a window that never appeared can be told
        // from one that appeared empty.
        QString shownFile = QStringLiteral("not shown");
        ShowWatch watch(editor.window, [&] { shownFile = editor.text(QStringLiteral("lblFileName")); });

        start(editor, ToPath(path));

        QCOMPARE(shownFile, path);
    }

    // The window appears with its city list laid out: the list's scroll bar, and all behind
    // it, are painted once, not a second time just after.
    void theCityListIsPaintedOnceAsTheWindowAppears()
    {
        // The window must not have been on screen before, as its first layout and paint are what
        // is measured.
        Editor editor(Editor::Shown::NotYet);
        constexpr std::size_t kCities = 40;  // more than the list shows at once
        // Lies beyond the 3000 bytes of TestSave(), so the added cities overwrite nothing. The
        // file grows to 3200 + 40 * 300 = 15200 bytes, and the last city starts at 14900.
        constexpr std::size_t kFirstCity = 3200;
        constexpr std::size_t kCityApart = 300;
        Bytes save = TestSave();
        save.resize(kFirstCity + kCities * kCityApart, 0);
        for (std::size_t c = 0; c < kCities; ++c)
            PutCity(save, kFirstCity + c * kCityApart, "City " + std::to_string(c));
        const QString path = editor.writeSave(QStringLiteral("cities.sav"), save);
        // Installed before the start, so that the very first paint is counted.
        const PaintCount scrollBar(editor.find<CityListView>(QStringLiteral("lbCities"))->verticalScrollBar());

        start(editor, ToPath(path));
        QVERIFY(QTest::qWaitForWindowExposed(&editor.window));
        // Gives a second paint time to arrive; without the wait it could come after the check and
        // go unnoticed.
        QTest::qWait(50);

        QCOMPARE(scrollBar.paints, 1);
    }

    void withoutAFileTheWindowShowsNothingLoaded()
    {
        Editor editor;
        // std::nullopt stands for a command line without a file. The same two steps run, but must
        // leave neither a message nor a dialog.
        StartLoad load(std::nullopt, editor.state.Settle);
        StartEditor(editor.window, load);
        QVERIFY(editor.window.isVisible());
        QVERIFY(nothingLoaded(editor));
        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.dialogs.askedFolders, QStringList{});
    }

    void theCommandLineKeepsARememberedFolder()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        QDir().mkpath(editor.path(QStringLiteral("config/o3edit")));
        // Written in the format the editor itself uses. The folder /s/ is not the one the save
        // lies in, so an overwrite would be seen.
        WriteFile(settingsFile(editor).toStdString(), {'/', 's', '/', '\r', '\n'});

        start(editor, ToPath(path));

        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
        QCOMPARE(contents(settingsFile(editor)), QByteArray("/s/\r\n"));
    }

    // The bare name is resolved against the current folder, and both the label and the settings
    // file must show the absolute path.
    void aRelativePathNamesAFileInTheCurrentFolder()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        // The current folder belongs to the whole process. It is put back before the checks,
        // because a failing QCOMPARE returns at once and would leave it changed for later tests.
        const QString before = QDir::currentPath();
        QDir::setCurrent(editor.scratch.path());
        start(editor, "game.sav");
        QDir::setCurrent(before);
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
        QCOMPARE(contents(settingsFile(editor)), QFile::encodeName(editor.scratch.path()) + "/\r\n");
    }

    // A file name need not be UTF-8 on Linux: the bytes of the command line, or of a file
    // manager's URL, are the file's name.
    void aNameThatIsNotUtf8IsLoadedByItsBytes_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("the command line") << false;
        QTest::newRow("a drop") << true;
    }
    void aNameThatIsNotUtf8IsLoadedByItsBytes()
    {
        QFETCH(bool, dropped);
        Editor editor;
        // The bytes F6 and FF never occur in valid UTF-8. The letter m and the dot end the two hex
        // escapes, as neither is a hex digit.
        const std::string path = ToPath(editor.scratch.path()) + "/r\xF6m\xFF.sav";
        WriteFile(path, TestSave());

        if (dropped)
            drop(editor, {QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"),
                                            QUrl::StrictMode)});
        else
            start(editor, path);

        QCOMPARE(editor.dialogs.messages, QStringList{});
        // Compares the stored bytes instead of the label, whose text is Unicode and cannot show
        // that the bytes survived.
        QCOMPARE(editor.state.SavePath, path);
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QString::number(kSavedTurn));
    }

    void aDroppedFileIsLoaded()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        drop(editor, {QUrl::fromLocalFile(path)});
        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
        QCOMPARE(editor.dialogs.askedFolders, QStringList{});
    }

    void aDropThatIsNoOneLocalFileIsRefused_data()
    {
        QTest::addColumn<std::function<QList<QUrl>(Editor&)>>("urls");
        QTest::addColumn<QString>("reason");
        // Both files are valid saves, so the refusal can come only from their number.
        QTest::newRow("two files") << std::function([](Editor& e) {
            return QList<QUrl>{QUrl::fromLocalFile(e.writeSave(QStringLiteral("a.sav"), TestSave())),
                               QUrl::fromLocalFile(e.writeSave(QStringLiteral("b.sav"), TestSave()))};
        }) << "one save file";
        QTest::newRow("folder") << std::function([](Editor& e) {
            return QList<QUrl>{QUrl::fromLocalFile(e.scratch.path())};
        }) << "folder";
        QTest::newRow("not local") << std::function([](Editor&) {
            return QList<QUrl>{QUrl(QStringLiteral("https://example.org/game.sav"))};
        }) << "https://example.org/game.sav";
        // The scheme is file, which is enough for QUrl::isLocalFile to say yes; the host name is
        // what tells that the file lies elsewhere.
        QTest::newRow("on another computer") << std::function([](Editor&) {
            return QList<QUrl>{QUrl(QStringLiteral("file://otherhost/saves/game.sav"))};
        }) << "Only a save file on this computer";
    }
    void aDropThatIsNoOneLocalFileIsRefused()
    {
        QFETCH(std::function<QList<QUrl>(Editor&)>, urls);
        QFETCH(QString, reason);
        Editor editor;
        // drop() also checks that the drag was accepted, so the refusal comes with the drop, as a
        // message, and not as a silent rejection on entering.
        drop(editor, urls(editor));
        QCOMPARE(editor.dialogs.messages.size(), 1);
        QVERIFY2(editor.dialogs.messages[0].contains(reason), qPrintable(editor.dialogs.messages[0]));
        QVERIFY(nothingLoaded(editor));
    }

    void ctrlOLoadsAndCtrlSSavesOnlyWhenSaveIsEnabled()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        QTest::keyClick(&editor.window, Qt::Key_S, Qt::ControlModifier);  // nothing loaded: nothing to save
        QCOMPARE(editor.dialogs.messages, QStringList{});

        // The answer has to be queued first, because the key press below opens the dialog and uses
        // it at once.
        editor.dialogs.answers.push_back(path);
        QTest::keyClick(&editor.window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);

        // The keys go to the turn box, not the window, so this also shows that the shortcut works
        // while a field has the focus.
        auto* turn = editor.find<QWidget>(QStringLiteral("seTurn"));
        turn->setFocus();
        QTest::keyClick(turn, Qt::Key_Up);
        QTest::keyClick(turn, Qt::Key_S, Qt::ControlModifier);
        // Up raises the turn by one, from 140 to 141, and Save must write that value although the
        // box was never left.
        QCOMPARE(GetLittleEndian(ReadFile(path.toStdString()), 822, 2), kSavedTurn + 1u);
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    void ctrlQClosesTheWindow()
    {
        Editor editor;
        QTest::keyClick(&editor.window, Qt::Key_Q, Qt::ControlModifier);
        // Closing hides the window, which is all that can be seen here without ending the test
        // program.
        QVERIFY(!editor.window.isVisible());
    }
};

// As the class with Q_OBJECT is defined in this .cpp file, its .moc file must be included after
// it.
O3_WINDOW_TEST(open_file_test, OpenFileTest)
#include "open_file_test.moc"
