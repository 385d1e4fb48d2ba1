// Following the game: a save changed on disk is shown anew once it has settled, unless there
// are unsaved edits, which are kept while a notice tells of the change.
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "save_watcher.h"

#include <QLabel>
#include <QSignalSpy>

#include <chrono>
#include <filesystem>

class FollowDiskTest : public QObject {
    Q_OBJECT

private:
    static Bytes SaveInTurn(std::uint16_t turn)
    {
        Bytes save = TestSave();
        PutLittleEndian(save, 822, turn, 2);
        return save;
    }

    // As a game may write it: a new file renamed over the old one.
    static void replace(const QString& path, const Bytes& bytes)
    {
        WriteFile(path.toStdString() + ".new", bytes);
        std::filesystem::rename(path.toStdString() + ".new", path.toStdString());
    }

    static SaveWatcher* watcher(const Editor& editor)
    {
        return editor.find<SaveWatcher>(QStringLiteral("saveWatcher"));
    }

    // Waits until the watcher has reported the file settled once more.
    static bool waitUntilSettled(const Editor& editor)
    {
        QSignalSpy settled(watcher(editor), &SaveWatcher::settled);
        return settled.wait(20000);
    }

    static QString notice(const Editor& editor)
    {
        const auto* label = editor.find<QLabel>(QStringLiteral("lblDiskNotice"));
        return label->isVisible() ? label->text() : QString();
    }

private slots:
    void aChangedFileIsShownByItself_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("written in place twice") << false;
        QTest::newRow("replaced by rename, then written in place") << true;
    }
    void aChangedFileIsShownByItself()
    {
        QFETCH(bool, byRename);
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        // The second change shows the file is still watched.
        for (const std::uint16_t turn : std::initializer_list<std::uint16_t>{200, 201}) {
            if (byRename && turn == 200)
                replace(path, SaveInTurn(turn));
            else
                WriteFile(path.toStdString(), SaveInTurn(turn));
            QTRY_COMPARE_WITH_TIMEOUT(editor.text(QStringLiteral("seTurn")), QString::number(turn), 20000);
        }
        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(notice(editor), QString());
        QVERIFY(!editor.window.isWindowModified());
    }

    void aFileWrittenInTwoStepsIsShownOnlyWhole()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        watcher(editor)->setSettleTime(std::chrono::seconds(2));  // room for the second step on a busy machine
        QSignalSpy stirred(watcher(editor), &SaveWatcher::stirred);

        const Bytes whole = SaveInTurn(200);
        WriteFile(path.toStdString(), Bytes(whole.begin(), whole.begin() + 1000));  // cannot be loaded
        QVERIFY(stirred.wait(20000));
        WriteFile(path.toStdString(), whole);

        QTRY_COMPARE_WITH_TIMEOUT(editor.text(QStringLiteral("seTurn")), QStringLiteral("200"), 20000);
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    void aChangedFileThatFailsIsReportedOnceAndThePreviousStaysLoaded()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        for (const std::size_t size : {500u, 600u}) {
            WriteFile(path.toStdString(), RandomBytes(size, 1));
            QVERIFY(waitUntilSettled(editor));
        }
        QCOMPARE(editor.dialogs.messages.size(), 1);
        QVERIFY2(editor.dialogs.messages[0].contains(path), qPrintable(editor.dialogs.messages[0]));
        QCOMPARE(notice(editor), QStringLiteral("Changed on disk"));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QString::number(kSavedTurn));

        editor.dialogs.confirmations.push_back(true);  // overwrite the file the game changed
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(Difference(ReadFile(path.toStdString()), TestSave()), QString());
        QCOMPARE(editor.dialogs.messages.size(), 1);
    }

    void unsavedEditsAreKeptAndTheChangeIsNoted()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        auto* turn = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        turn->selectAll();
        QTest::keyClicks(turn, QStringLiteral("141"));

        replace(path, SaveInTurn(200));
        QVERIFY(waitUntilSettled(editor));

        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("141"));
        QCOMPARE(notice(editor), QStringLiteral("Changed on disk"));
        QCOMPARE(editor.dialogs.messages, QStringList{});
        QCOMPARE(editor.dialogs.questions, QStringList{});

        editor.dialogs.confirmations.push_back(true);
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(editor.dialogs.questions.size(), 1);  // Save asks before it overwrites the newer file
        QCOMPARE(GetLittleEndian(ReadFile(path.toStdString()), 822, 2), 141u);

        // The editor's own Save is no change to follow: nothing is reloaded, the notice goes.
        QVERIFY(waitUntilSettled(editor));
        QCOMPARE(notice(editor), QString());
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("141"));
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }
};

QTEST_MAIN(FollowDiskTest)
#include "follow_disk_test.moc"
