/*
 * Drives Load and Save in an editor window and checks what the user sees and which bytes end up on
 * disk. Each test builds its own Editor, writes files into its scratch folder and passes load()
 * the path the dialog answers with, or std::nullopt for a cancelled dialog. It then reads widgets
 * by object name, the messages and folders recorded in editor.dialogs, and the files themselves.
 * Tests with several cases take their rows from the function of the same name ending in _data,
 * which Qt Test runs first.
 */
#include "advances.h"
#include "city_boxes.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/stat.h>

class LoadSaveTest : public QObject {
    Q_OBJECT

private:
    // Reads the rows from the list's model rather than from painted items, so rows scrolled out of
    // sight count too, in the order the list shows them.
    static QStringList cityRows(const Editor& editor)
    {
        const QAbstractItemModel* model = editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString();
        return rows;
    }

    // Lies inside the scratch folder, so a test can plant something here before a Load or read
    // afterwards what the Load wrote.
    static QString settingsFile(const Editor& editor)
    {
        return editor.path(QStringLiteral("config/o3edit/savedir.ini"));
    }

    // Types a turn and saves: shows which file a Save writes.
    static void typeTurnAndSave(Editor& editor, const QString& turn)
    {
        // Selecting the old text first makes the typed digits replace it. Without that, typing 141
        // would add to the 140 already in the box.
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        box->selectAll();
        QTest::keyClicks(box, turn);
        editor.click(QStringLiteral("btnSave"));
    }

private slots:
    // One load of TestSave() must fill the header labels, the turn and date, the advances and the
    // city panel, and enable the buttons. Other tests rely on these starting values, such as turn
    // 140.
    void loadShowsTheWholeFile()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);

        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
        QCOMPARE(editor.text(QStringLiteral("lblFilesize")), QStringLiteral("File size in bytes: 3000"));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("140"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("250 A.D."));
        QVERIFY(editor.find<QCheckBox>(QStringLiteral("cb1"))->isChecked());
        QVERIFY(!editor.find<QCheckBox>(QStringLiteral("cb2"))->isChecked());
        QCOMPARE(cityRows(editor), (QStringList{QStringLiteral("Rome"), QStringLiteral("Troy")}));
        // The first city is selected by the load itself, which is why the two city boxes below
        // must hold the values of city 0 without a click on the list.
        QCOMPARE(editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->currentIndex().row(), 0);
        QCOMPARE(editor.text(QStringLiteral("seCulture")), QString::number(CityValue(0, Culture)));
        QCOMPARE(editor.text(QStringLiteral("seCommIncome")), QString::number(CityValue(0, CommIncome)));
        QVERIFY(editor.find<QPushButton>(QStringLiteral("btnSave"))->isEnabled());
        QVERIFY(editor.find<QPushButton>(QStringLiteral("btnSetCityInfo"))->isEnabled());
    }

    // The round trip must be exact: with nothing edited, Save may not normalise or reorder a
    // single byte. An empty Difference means the two byte arrays are equal.
    void loadThenSaveLeavesTheFileUnchanged()
    {
        Editor editor;
        const Bytes original = TestSave();
        const QString path = editor.writeSave(QStringLiteral("game.sav"), original);
        editor.load(path);
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(Difference(ReadFile(path.toStdString()), original), QString());
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    void ticksAndClearsAdvances()
    {
        Editor editor;
        const Bytes original = TestSave();
        const QString path = editor.writeSave(QStringLiteral("game.sav"), original);
        editor.load(path);
        // QTabWidget hides the pages that are not current, and a click needs a box that is visible
        // and laid out.
        editor.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(0);
        for (const char* advance : {"cb1", "cb2"}) {
            auto* box = editor.find<QCheckBox>(QString::fromLatin1(advance));
            // mouseClick aims at the widget's centre by default. In a box wider than its label
            // that point can miss the part that reacts to the mouse, so the position is given.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on the tick box
        }
        editor.click(QStringLiteral("btnSave"));

        // cb1 starts ticked and cb2 clear, so one click on each tests both directions. The
        // expected file differs from the original in two 4-byte words; comparing whole files also
        // catches a change to any other byte.
        Bytes expected = original;
        PutLittleEndian(expected, AdvanceWord(1), 0x00000100, 4);
        PutLittleEndian(expected, AdvanceWord(2), 0xFFFFFFFF, 4);
        QCOMPARE(Difference(ReadFile(path.toStdString()), expected), QString());
    }

    // The folder of the first load is kept, not the latest one: a load from second/ must neither
    // change the settings file nor move the folder where the dialog opens.
    void theFirstLoadRemembersItsFolderForEveryLaterLoad()
    {
        Editor editor;
        QDir(editor.scratch.path()).mkpath(QStringLiteral("first"));
        QDir(editor.scratch.path()).mkpath(QStringLiteral("second"));
        editor.load(editor.writeSave(QStringLiteral("first/a.sav"), TestSave()));
        // With no settings file yet, the dialog is given an empty folder.
        QCOMPARE(editor.dialogs.askedFolders, QStringList{QString()});
        QCOMPARE(editor.dialogs.askedFilter, QStringLiteral("Save Game (*)"));
        // Kept as raw bytes, both to check the exact format here and to show at the end that later
        // loads left the file alone. For a scratch folder /tmp/x the content is /tmp/x/first/
        // followed by a carriage return and a line feed.
        const Bytes remembered = ReadFile(settingsFile(editor).toStdString());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(remembered.data()),
                            static_cast<qsizetype>(remembered.size())),
                 QFile::encodeName(editor.path(QStringLiteral("first/"))) + "\r\n");

        editor.load(editor.writeSave(QStringLiteral("second/b.sav"), TestSave()));
        // A cancelled dialog still records the folder it was opened in, which gives a second
        // sample after the load from second/.
        editor.load(std::nullopt);
        // mid(1) drops the first, empty entry; the two that remain must both be first/.
        QCOMPARE(editor.dialogs.askedFolders.mid(1), QStringList(2, editor.path(QStringLiteral("first/"))));
        QCOMPARE(Difference(ReadFile(settingsFile(editor).toStdString()), remembered), QString());
    }

    // Another program may have put anything where the settings file belongs. What is no small
    // regular file is left alone and said on standard error; Load goes on, the dialog in no
    // remembered folder, and nothing is written there.
    void aSettingsFileThatIsNoSmallFileIsLeftAlone_data()
    {
        // The rows are made before the test has an Editor, so each holds a function that is given
        // the settings path later. The type here, the one deduced for each std::function and the
        // one in QFETCH must be identical, as Qt Test does not convert between them.
        QTest::addColumn<std::function<void(const QString&)>>("plant");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << std::function([](const QString& at) { QDir().mkpath(at); }) << "folder";
        // Opening a pipe for reading normally blocks until a writer comes, so a Load that simply
        // opened it would hang.
        QTest::newRow("a pipe") << std::function([](const QString& at) {
            QVERIFY(mkfifo(QFile::encodeName(at).constData(), 0600) == 0);
        }) << "pipe";
        // /dev/zero never reaches an end, so reading it whole would not finish.
        QTest::newRow("a link to a device")
            << std::function([](const QString& at) { QFile::link(QStringLiteral("/dev/zero"), at); })
            << "symbolic link";
        // Writing through a dangling link would create its target. The .target name lets the test
        // look for exactly that.
        QTest::newRow("a link to nothing")
            << std::function([](const QString& at) { QFile::link(at + QStringLiteral(".target"), at); })
            << "symbolic link";
        // 9000 bytes is above the 8192 named in the warning, though the file is an ordinary one
        // otherwise.
        QTest::newRow("a file of 9000 bytes")
            << std::function([](const QString& at) { WriteFile(at.toStdString(), Bytes(9000, 'a')); })
            << "longer than 8192 bytes";
    }
    void aSettingsFileThatIsNoSmallFileIsLeftAlone()
    {
        QFETCH(std::function<void(const QString&)>, plant);
        QFETCH(QString, reason);
        Editor editor;
        // The parent folder has to exist first, because making a pipe, a link or a file does not
        // create it.
        QDir().mkpath(editor.path(QStringLiteral("config/o3edit")));
        plant(settingsFile(editor));
        const QFileInfo before(settingsFile(editor));
        // Must come before the load: it announces a warning that is still to come, and Qt Test
        // fails the test if it never does. Path and reason are escaped so that their dots and
        // other special characters match literally.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("the remembered folder is not used: %1: .*%2")
                                                    .arg(QRegularExpression::escape(settingsFile(editor)),
                                                         QRegularExpression::escape(reason))));

        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);

        // The trouble goes to standard error only. The user gets no message box, and the save
        // still loads.
        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.dialogs.askedFolders, QStringList{QString()});
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
        const QFileInfo after(settingsFile(editor));
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.size(), before.size());
        QVERIFY(!QFileInfo::exists(settingsFile(editor) + QStringLiteral(".target")));
    }

    // The file must come out with mode 0600, so other users can neither read nor change the
    // remembered folder.
    void theSettingsFileIsTheUsersAlone()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(settingsFile(editor)).constData(), &info), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
        // file's 0100600 becomes 0600.
        QCOMPARE(info.st_mode & 07777, 0600u);
    }

    // Each row blocks the settings folder; the message must say so, naming that folder.
    void aBlockedSettingsFolderIsNamed_data()
    {
        QTest::addColumn<QString>("blocked");  // what is made a file or read-only
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        // A file in the way is noticed before the dialog opens. A read-only parent shows up after
        // the dialog has been answered, so there the dialog is seen once.
        QTest::addColumn<bool>("dialogShown");
        QTest::newRow("the settings folder is a file")
            << "config/o3edit" << false << "The settings folder is a file, not a folder" << false;
        QTest::newRow("the folder above it is a file")
            << "config" << false << "The settings folder cannot be created (a folder on its path is a file)" << false;
        QTest::newRow("the folder above it is read-only")
            << "config" << true << "The settings folder cannot be created (File access denied)" << true;
    }
    void aBlockedSettingsFolderIsNamed()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        QFETCH(bool, dialogShown);
        Editor editor;
        // Declared outside the branch so that the object lives until the end of the test, past the
        // load. It stays empty when chmod is enough.
        std::optional<ReadOnlyFile> locked;
        if (readOnly) {
            // The folder is made before it is locked; the load then fails to create o3edit inside
            // it.
            QDir().mkpath(editor.path(blocked));
            if (geteuid() == 0) {
                locked.emplace(editor.path(blocked));  // root passes permission bits
                if (!locked->active())
                    QSKIP("this file system cannot make a folder read-only for root");
            } else {
                QVERIFY(chmod(QFile::encodeName(editor.path(blocked)).constData(), 0555) == 0);
            }
        } else {
            // Makes the parent, then puts an empty file where the folder belongs. For
            // config/o3edit that is a real config folder holding a file named o3edit; for config
            // it is a file directly in the scratch folder.
            QDir().mkpath(QFileInfo(editor.path(blocked)).path());
            WriteFile(editor.path(blocked).toStdString(), {});
        }

        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));

        // The message names the full settings folder in each row, even when the obstacle is config
        // above it.
        QCOMPARE(editor.dialogs.messages,
                 QStringList{reason + QStringLiteral("\n\n") + editor.path(QStringLiteral("config/o3edit"))});
        QCOMPARE(editor.dialogs.askedFolders.size(), dialogShown ? 1 : 0);
        // The load was given up as a whole: no save path is set, even in the row where the dialog
        // returned a file.
        QVERIFY(editor.state.SavePath.empty());
    }

    // A full save is loaded first, so that rows or numbers left over from its cities would be seen
    // once the second file is shown.
    void aFileWithoutCitiesLoadsWithAnEmptyCityPanel()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        Bytes noCities(1500, 0);
        // The turn is the two bytes at offset 822, low byte first: 05 00 reads as 5. The other
        // bytes of the file stay zero.
        PutLittleEndian(noCities, 822, 5, 2);
        const QString path = editor.writeSave(QStringLiteral("empty.sav"), noCities);
        editor.load(path);

        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), path);
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("5"));
        QCOMPARE(cityRows(editor), QStringList{});
        for (const CityBox& box : kCityBoxes)
            QCOMPARE(editor.text(QString::fromLatin1(box.name)), QStringLiteral("0"));
        QVERIFY(!editor.find<QPushButton>(QStringLiteral("btnSetCityInfo"))->isEnabled());
        QVERIFY(!editor.find<QPushButton>(QStringLiteral("btnSumTotal"))->isEnabled());

        // Saving must also work with no city to write back, and must not put anything into the
        // file.
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(Difference(ReadFile(path.toStdString()), noCities), QString());
    }

    // A load that fails must leave the button disabled; only the good file that follows enables
    // it.
    void saveIsDisabledUntilALoadCompletes()
    {
        Editor editor;
        auto* save = editor.find<QPushButton>(QStringLiteral("btnSave"));
        QVERIFY(!save->isEnabled());
        editor.load(editor.path(QStringLiteral("missing.sav")));
        QVERIFY(!save->isEnabled());
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        QVERIFY(save->isEnabled());
    }

    // Each row prepares a file (or something else) to load after a good save was loaded.
    void aFailedLoadKeepsThePreviousFile_data()
    {
        // Each function returns the path to load and may create what lies there, using the Editor
        // that the test passes in.
        QTest::addColumn<std::function<QString(Editor&)>>("prepare");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << std::function([](Editor& e) { return e.path(QStringLiteral("missing.sav")); })
                                      << "File not found";
        QTest::newRow("damaged file") << std::function([](Editor& e) {
            return e.writeSave(QStringLiteral("short.sav"), RandomBytes(500, 1));
        }) << "outside the file's 500 bytes";
        // The save is good except for the four bytes at offset 1058, so the load gets well beyond
        // the point where random bytes fail and must still leave the shown file untouched.
        QTest::newRow("advance table past the end") << std::function([](Editor& e) {
            Bytes save = TestSave();
            PutLittleEndian(save, 1058, 1000, 4);
            return e.writeSave(QStringLiteral("table.sav"), save);
        }) << "outside the file's 3000 bytes";
        QTest::newRow("folder") << std::function([](Editor& e) {
            QDir(e.scratch.path()).mkpath(QStringLiteral("folder"));
            return e.path(QStringLiteral("folder"));
        }) << "folder";
    }
    void aFailedLoadKeepsThePreviousFile()
    {
        QFETCH(std::function<QString(Editor&)>, prepare);
        QFETCH(QString, reason);
        Editor editor;
        const QString good = editor.writeSave(QStringLiteral("good.sav"), TestSave());
        editor.load(good);
        const QString bad = prepare(editor);
        // last_write_time throws for a path that does not exist, so the missing file gets a
        // default value, which is not compared later.
        const std::filesystem::file_time_type badTime = std::filesystem::exists(bad.toStdString())
                                                            ? std::filesystem::last_write_time(bad.toStdString())
                                                            : std::filesystem::file_time_type{};

        editor.load(bad);

        QCOMPARE(editor.dialogs.messages.size(), 1);
        const QString message = editor.dialogs.messages[0];
        // The user must learn both what went wrong and with which file.
        QVERIFY2(message.contains(reason) && message.contains(bad), qPrintable(message));
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), good);
        QCOMPARE(cityRows(editor), (QStringList{QStringLiteral("Rome"), QStringLiteral("Troy")}));

        // The labels alone could mislead, so a real Save shows which file is still open: the good
        // one must go from turn 140 to 141.
        typeTurnAndSave(editor, QStringLiteral("141"));
        QCOMPARE(GetLittleEndian(ReadFile(good.toStdString()), 822, 2), 141u);
        // An unchanged time shows that neither the failed load nor the later Save wrote to the bad
        // file. The missing file and the folder are left out.
        if (std::filesystem::is_regular_file(bad.toStdString()))
            QCOMPARE(std::filesystem::last_write_time(bad.toStdString()), badTime);
    }

    // The content is a valid save, so the refusal can come only from the lock. It happens at load
    // time, not at the first Save.
    void aReadOnlyFileIsRefused()
    {
        Editor editor;
        const QString good = editor.writeSave(QStringLiteral("good.sav"), TestSave());
        editor.load(good);
        const QString locked = editor.writeSave(QStringLiteral("locked.sav"), TestSave());
        // The file is written before it is locked, and the lock object has to outlive the load
        // below.
        const ReadOnlyFile readOnly(locked);
        if (!readOnly.active())
            QSKIP("this file system cannot make a file read-only for root");

        editor.load(locked);

        QCOMPARE(editor.dialogs.messages, QStringList{QStringLiteral("File access denied\n\n") + locked});
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), good);
        QVERIFY(editor.find<QPushButton>(QStringLiteral("btnSave"))->isEnabled());
    }

    // A second valid save lies ready but is not chosen. The Save at the end must reach the first
    // file and leave the second byte for byte as it was.
    void aCancelledLoadChangesNothing()
    {
        Editor editor;
        const QString first = editor.writeSave(QStringLiteral("first.sav"), TestSave());
        editor.load(first);
        const QString second = editor.writeSave(QStringLiteral("second.sav"), TestSave());
        editor.load(std::nullopt);

        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), first);
        typeTurnAndSave(editor, QStringLiteral("141"));
        QCOMPARE(GetLittleEndian(ReadFile(first.toStdString()), 822, 2), 141u);
        QCOMPARE(Difference(ReadFile(second.toStdString()), TestSave()), QString());
    }
};

// The class is defined in a .cpp file with Q_OBJECT, so the generated .moc file has to be included
// here, after the full class definition.
O3_WINDOW_TEST(load_save_test, LoadSaveTest)
#include "load_save_test.moc"
