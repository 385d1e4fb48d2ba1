// Save guards the player's file: a backup before the first overwrite after each Load, and a
// question before writing over a file that changed or went away behind the editor's back.
#include "backup_names.h"
#include "backup_store.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/stat.h>

// Makes the type usable as a data column, so that each row can carry its own function. The comma
// between the two argument types stands inside parentheses, so the macro still takes the whole as
// one argument.
Q_DECLARE_METATYPE(std::function<QString(Editor&, const QString&)>)

class SaveProtectionTest : public QObject {
    Q_OBJECT

private:
    // Gives the path whether or not anything is there. The tests use it both to find backups and
    // to put obstacles in their way before a Save.
    static std::string backupFolder(const Editor& editor)
    {
        return editor.path(QStringLiteral("data/o3edit/backups")).toStdString();
    }

    // Looks in the folder anew at each call, so it has to be called after the click whose effect
    // is tested. The tests rely on the list running from the oldest backup to the newest: front()
    // is the oldest, and [1] is the later of two.
    static std::vector<std::string> backups(const Editor& editor)
    {
        return BackupsOf(backupFolder(editor), editor.path(QStringLiteral("game.sav")).toStdString());
    }

    // Loads TestSave as game.sav and types turn 141, so that a Save changes the file.
    static QString loadAndEdit(Editor& editor)
    {
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        auto* turn = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        // The box already shows the loaded turn, 140. The selection makes the first key replace
        // it; otherwise the digits would be added to the old number.
        turn->selectAll();
        QTest::keyClicks(turn, QStringLiteral("141"));
        return path;
    }

    static bool holdsTheEdit(const QString& path)
    {
        // The turn is two bytes at offset 822, low byte first, so 141 is stored as 8D 00. An
        // untouched TestSave holds 140 there, which makes this tell an edited file from the
        // original.
        return GetLittleEndian(ReadFile(path.toStdString()), 822, 2) == 141;
    }

private slots:
    void aFileChangedBehindTheEditorsBackIsOverwrittenOnlyWhenConfirmed_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite") << true;
        QTest::newRow("cancel") << false;
    }
    void aFileChangedBehindTheEditorsBackIsOverwrittenOnlyWhenConfirmed()
    {
        QFETCH(bool, overwrite);
        Editor editor;
        const QString path = loadAndEdit(editor);
        // One more byte makes the file differ from the loaded one in length and content, while its
        // turn stays 140. So holdsTheEdit is true afterwards only if the edit was written over it.
        Bytes newer = TestSave();
        newer.push_back(1);  // the game saved again
        WriteFile(path.toStdString(), newer);

        // The answer has to be waiting before the click, because Save asks its question while the
        // click is being handled.
        editor.dialogs.confirmations.push_back(overwrite);
        editor.click(QStringLiteral("btnSave"));

        QCOMPARE(editor.dialogs.questions.size(), 1);
        QVERIFY(editor.dialogs.questions[0].contains(QStringLiteral("changed on disk")));
        QVERIFY(editor.dialogs.questions[0].contains(path));
        QCOMPARE(holdsTheEdit(path), overwrite);
        if (overwrite) {
            // The backup is taken from the disk at the time of the Save, not from the bytes read
            // at Load. With the loaded bytes, the longer file would be gone for good after the
            // overwrite.
            QCOMPARE(backups(editor).size(), 1u);
            QCOMPARE(Difference(ReadFile(backups(editor)[0]), newer), QString());  // the newer file is kept
        } else {
            QCOMPARE(Difference(ReadFile(path.toStdString()), newer), QString());
            // Cancel leaves no backup either, so the question has to come before the backup is
            // made.
            QCOMPARE(backups(editor).size(), 0u);
        }
    }

    // Loaded through a link (another user may have planted it): the question names the file a
    // Save would replace as well as the link.
    void theQuestionAboutAChangedFileNamesTheLinkAndTheFileItPointsTo()
    {
        Editor editor;
        const QString target = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        const QString link = editor.path(QStringLiteral("link.sav"));
        QVERIFY(QFile::link(target, link));
        editor.load(link);
        auto* turn = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        turn->selectAll();
        QTest::keyClicks(turn, QStringLiteral("141"));
        Bytes newer = TestSave();
        newer.push_back(1);
        // Only the target is written; the link itself stays as it was. Save has to follow the link
        // to notice the change.
        WriteFile(target.toStdString(), newer);

        editor.click(QStringLiteral("btnSave"));

        QCOMPARE(editor.dialogs.questions.size(), 1);
        // The line break after the path shows that the link ends a line of its text, so a longer
        // path that merely begins the same way would not pass.
        QVERIFY2(editor.dialogs.questions[0].contains(link + QLatin1Char('\n')),
                 qPrintable(editor.dialogs.questions[0]));
        // The canonical path has all links resolved, so the check also holds where the folder used
        // by the test is itself reached through a link.
        QVERIFY2(editor.dialogs.questions[0].contains(QFileInfo(target).canonicalFilePath()),
                 qPrintable(editor.dialogs.questions[0]));
    }

    void aFileDeletedBehindTheEditorsBackIsWrittenAnewOnlyWhenConfirmed()
    {
        Editor editor;
        const QString path = loadAndEdit(editor);
        QFile::remove(path);

        // The answers are used in order: the first click is refused, the second confirmed. The
        // refused Save must keep the edit and the knowledge that the file is gone, or the second
        // click would have nothing to ask or to write.
        editor.dialogs.confirmations = {false, true};
        editor.click(QStringLiteral("btnSave"));
        QVERIFY(!QFile::exists(path));
        editor.click(QStringLiteral("btnSave"));

        QCOMPARE(editor.dialogs.questions.size(), 2);
        QVERIFY(editor.dialogs.questions[0].contains(QStringLiteral("no longer there")));
        QVERIFY(holdsTheEdit(path));
        // A refusal is the player's own choice and not a failure, so no message may follow it.
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    void oneBackupForEachLoadHoldsTheFileAsItWas()
    {
        Editor editor;
        const QString path = loadAndEdit(editor);
        editor.click(QStringLiteral("btnSave"));
        // No edit lies between the two clicks, so the second must not add a backup holding turn
        // 141.
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(backups(editor).size(), 1u);
        QCOMPARE(Difference(ReadFile(backups(editor)[0]), TestSave()), QString());

        // A new Load makes the next overwrite due for a backup again. The Save right after it has
        // no edit to write, so the count stays at one until turn 142 is typed.
        editor.load(path);
        editor.click(QStringLiteral("btnSave"));
        QVERIFY2(backups(editor).size() == 1u, "a Save with nothing to write backs nothing up");
        auto* turn = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        turn->selectAll();
        QTest::keyClicks(turn, QStringLiteral("142"));
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(backups(editor).size(), 2u);
        // The second backup holds 141, the turn the file had at the second Load, and not the 142
        // just saved. This shows that the copy is made before the write.
        QVERIFY(holdsTheEdit(QString::fromStdString(backups(editor)[1])));
        // The editor's own writes must not be taken for changes by somebody else, although the
        // file differs from the loaded one after the first Save.
        QCOMPARE(editor.dialogs.questions, QStringList{});
    }

    void theTwentyFirstBackupRemovesTheOldest()
    {
        Editor editor;
        loadAndEdit(editor);
        std::filesystem::create_directories(backupFolder(editor));
        // The planted names get their prefix from BackupPrefix, so that they count as backups of
        // this very game.sav.
        const std::string prefix = BackupPrefix(editor.path(QStringLiteral("game.sav")).toStdString());
        // Days 10 to 29 give twenty names. Starting at 10 keeps the day at two digits without
        // padding, so the order of the names is the order of the dates.
        for (int day = 10; day < 30; ++day)
            WriteFile(backupFolder(editor) + "/" + prefix + ".2020-01-" + std::to_string(day) + "T00-00-00.000Z", {});

        editor.click(QStringLiteral("btnSave"));

        const std::vector<std::string> kept = backups(editor);
        QCOMPARE(kept.size(), kBackupsKept);
        // Twenty planted files and one new one make 21, so one has to go: day 10 is missing and
        // day 11 now leads. The new backup has a later date than all of 2020 and comes last.
        QVERIFY(kept.front().ends_with("2020-01-11T00-00-00.000Z"));
        QCOMPARE(Difference(ReadFile(kept.back()), TestSave()), QString());
    }

    // What stands in the save's way is named at once, with no offer to overwrite.
    void aSaveThatCannotBeWrittenIsReportedWithoutAQuestion_data()
    {
        // Each function puts its obstacle in place once the save is loaded and edited, and returns
        // the path that the message has to end with: the save itself in the first two rows, its
        // folder in the third.
        QTest::addColumn<std::function<QString(Editor&, const QString&)>>("block");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in its place") << std::function([](Editor&, const QString& path) {
            QFile::remove(path);
            QDir().mkpath(path);
            return path;
        }) << "folder, not a file";
        // Opening a pipe for reading waits until somebody writes to it. A Save that opened the
        // path before looking at its type would hang here.
        QTest::newRow("a pipe in its place") << std::function([](Editor&, const QString& path) {
            QFile::remove(path);
            mkfifo(QFile::encodeName(path).constData(), 0644);
            return path;
        }) << "pipe";
        // The words are the same as in the question about a deleted file, but here a confirmation
        // could not help, as there is no folder to write into. So they must come as a message.
        QTest::newRow("its folder gone") << std::function([](Editor& editor, const QString&) {
            const QString folder = editor.path(QStringLiteral("sub"));
            QDir(folder).removeRecursively();
            return folder;
        }) << "no longer there";
    }
    void aSaveThatCannotBeWrittenIsReportedWithoutAQuestion()
    {
        QFETCH(std::function<QString(Editor&, const QString&)>, block);
        QFETCH(QString, reason);
        Editor editor;
        // The save gets a folder of its own, so that a row can remove it and leave the rest of the
        // editor's files alone.
        QDir().mkpath(editor.path(QStringLiteral("sub")));
        const QString path = editor.writeSave(QStringLiteral("sub/game.sav"), TestSave());
        editor.load(path);
        auto* turn = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        turn->selectAll();
        QTest::keyClicks(turn, QStringLiteral("141"));
        const QString named = block(editor, path);

        editor.click(QStringLiteral("btnSave"));

        QCOMPARE(editor.dialogs.questions, QStringList{});
        QCOMPARE(editor.dialogs.messages.size(), 1);
        QVERIFY2(editor.dialogs.messages[0].contains(reason) && editor.dialogs.messages[0].endsWith(named),
                 qPrintable(editor.dialogs.messages[0]));
    }

    void aBackupFolderThatCannotBeWrittenStopsTheSave()
    {
        Editor editor;
        const QString path = loadAndEdit(editor);
        // The parent is made first, as no Save has run yet that could have made it.
        std::filesystem::create_directories(editor.path(QStringLiteral("data/o3edit")).toStdString());
        WriteFile(backupFolder(editor), {});  // a file where the folder belongs

        editor.click(QStringLiteral("btnSave"));

        QCOMPARE(editor.dialogs.messages.size(), 1);
        const QString message = editor.dialogs.messages[0];
        QVERIFY2(message.contains(QStringLiteral("No backup could be made")) &&
                     message.contains(QString::fromStdString(backupFolder(editor))),
                 qPrintable(message));
        // The save must still be the original byte for byte: without a backup, not even part of
        // the edit may be written.
        QCOMPARE(Difference(ReadFile(path.toStdString()), TestSave()), QString());
    }

    // The backup folder gone and its own folder closed to the player: the message says in one
    // sentence what happened, then what to do, and where.
    void aBackupFolderThatCannotBeMadeIsExplained()
    {
        Editor editor;
        const QString path = loadAndEdit(editor);
        const QString above = editor.path(QStringLiteral("data/o3edit"));
        QDir().mkpath(above);
        // Declared outside the branch so that the lock lives on until Save has run.
        std::optional<ReadOnlyFile> locked;
        if (geteuid() == 0) {
            locked.emplace(above);  // root passes permission bits
            if (!locked->active())
                QSKIP("this file system cannot make a folder read-only for root");
        } else {
            // Mode 0555 lets the folder be entered and listed, but nothing new can be made in it.
            QVERIFY(chmod(QFile::encodeName(above).constData(), 0555) == 0);
        }

        editor.click(QStringLiteral("btnSave"));

        QCOMPARE(editor.dialogs.messages.size(), 1);
        // value() gives an empty string for a missing line, so a message that is too short fails
        // the comparison instead of crashing the test.
        const QStringList lines = editor.dialogs.messages[0].split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("No backup could be made, so nothing was saved (File access denied)."));
        QVERIFY2(lines.value(1).contains(QStringLiteral("then save again")), qPrintable(lines.value(1)));
        // contains() on the list compares whole lines, so the folder has to stand on a line by
        // itself.
        QVERIFY(lines.contains(QString::fromStdString(backupFolder(editor))));
        QCOMPARE(Difference(ReadFile(path.toStdString()), TestSave()), QString());
    }
};

O3_WINDOW_TEST(save_protection_test, SaveProtectionTest)
#include "save_protection_test.moc"
