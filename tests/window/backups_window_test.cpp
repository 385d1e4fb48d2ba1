// Backups… lists the loaded save's backups, newest first, each compared with the save on disk, and
// follows the file while the game writes it; Restore asks first, backs the save up, puts the
// backup back and shows it at once; the next restore undoes it.
#include "backup_list_model.h"
#include "backup_names.h"
#include "backup_store.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QWindow>

#include <chrono>
#include <filesystem>

namespace {

// game.sav saved twice from the window, a Load before each: backups of turn 140 and of turn 141,
// the file in turn 142.
struct SavedTwice {
    // The path's initializer below calls writeSave on this member, so editor must stay declared in
    // front of path.
    Editor editor;
    QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
    // What the file held after the first Save and after the second, kept so that tests can compare
    // a restored file byte for byte.
    Bytes turn141;
    Bytes turn142;

    // The file is already on disk here, since the member initializers run first.
    SavedTwice()
    {
        // Each pass saves over what the pass before left: the first replaces turn 140, the second
        // turn 141. The file is read back after each Save, into turn141 while that is still empty
        // and into turn142 from then on.
        for (const char* turn : {"141", "142"}) {
            editor.load(path);
            typeTurn(QString::fromLatin1(turn));
            editor.click(QStringLiteral("btnSave"));
            (turn141.empty() ? turn141 : turn142) = ReadFile(path.toStdString());
        }
    }

    // Selecting the old number first makes the keys replace it; otherwise the digits would be
    // added to those already in the box.
    void typeTurn(const QString& turn)
    {
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        box->selectAll();
        QTest::keyClicks(box, turn);
    }

    // Reads the folder through the store, not through the window, so tests can check one against
    // the other. The order is the reverse of the list's: front() is the oldest backup and back()
    // the newest.
    std::vector<std::string> backups() const
    {
        return BackupsOf(editor.path(QStringLiteral("data/o3edit/backups")).toStdString(), path.toStdString());
    }

    // Gives null when the dialog exists but is not shown, so QVERIFY(saved.open()) checks both the
    // click and its effect.
    QDialog* open()
    {
        editor.click(QStringLiteral("btnBackups"));
        auto* window = editor.find<QDialog>(QStringLiteral("frmBackups"));
        return window->isVisible() ? window : nullptr;
    }

    QListView* list() const { return editor.find<QListView>(QStringLiteral("lvBackups")); }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            texts << list()->model()->index(row, 0).data().toString();
        return texts;
    }

    // A hidden label counts as no text, so comparing with an empty string covers a note that is
    // not shown.
    QString note() const
    {
        const auto* label = editor.find<QLabel>(QStringLiteral("lblBackupsNote"));
        return label->isVisible() ? label->text() : QString();
    }

    // The answer has to be queued before the click, because the question is asked while the click
    // is still being handled.
    void restoreRow(int row, bool confirm)
    {
        list()->setCurrentIndex(list()->model()->index(row, 0));
        editor.dialogs.confirmations.push_back(confirm);
        editor.click(QStringLiteral("btnRestore"));
    }

    QString turnShown() const { return editor.text(QStringLiteral("seTurn")); }
};

}  // namespace

class BackupsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Newest first, each with its turn and what changed from it to the save; a list whose items a
    // screen reader reads, reached and used from the keyboard.
    void backupsAreListedNewestFirstForEveryone()
    {
        SavedTwice saved;
        // Shortcuts and keyboard focus work only in the active window, so the keys below have to
        // wait for the activation.
        saved.editor.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&saved.editor.window));
        QTest::keyClick(saved.editor.window.windowHandle(), Qt::Key_B, Qt::AltModifier);
        QDialog* window = nullptr;  // a shortcut clicks its button a moment later, as it shows the press
        // findChild gives null until the dialog exists, and QTRY_VERIFY repeats the whole
        // assignment until it gives a pointer.
        QTRY_VERIFY((window = saved.editor.window.findChild<QDialog*>(QStringLiteral("frmBackups"))));
        QVERIFY(window->isVisible());

        // Both rows are compared with the file as it is now, not with the next backup: the older
        // one reads 140 -> 142, not 140 -> 141. The two Saves changed only the date, so the other
        // counts are 0.
        const QStringList rows = saved.rows();
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].contains(QStringLiteral("turn 141, 260 A.D., 3000 bytes")) &&
                     rows[0].endsWith(QStringLiteral("turn 141 -> 142; advances of player 1: 0 gained, 0 lost; 0 "
                                                     "cities changed; 0 unknown bytes changed")),
                 qPrintable(rows[0]));
        QVERIFY2(rows[1].contains(QStringLiteral("turn 140, 250 A.D.")) &&
                     rows[1].contains(QStringLiteral("140 -> 142")),
                 qPrintable(rows[1]));
        QCOMPARE(saved.note(), QString());

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(saved.list());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 2);
        // Row 0 must name turn 141 and row 1 turn 140, hence 141 - row.
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(list->child(row)->role(), QAccessible::ListItem);
            QVERIFY(list->child(row)->text(QAccessible::Name).contains(QStringLiteral("turn %1").arg(141 - row)));
        }

        QTRY_COMPARE(QApplication::focusWidget(), saved.list());  // once the window system has activated it
        // One Down has to reach turn 140 in the second row, so this also checks that the list
        // opened with its first row current.
        QTest::keyClick(saved.list(), Qt::Key_Down);
        QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(saved.editor.dialogs.questions.size(), 1);
        QVERIFY2(saved.editor.dialogs.questions[0].contains(QStringLiteral("turn 140")),
                 qPrintable(saved.editor.dialogs.questions[0]));
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // The four rows cover both answers, each with and without unsaved typing in the window.
    void restoreAsksAndPutsTheBackupBack_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("edited");
        QTest::newRow("restored") << true << false;
        QTest::newRow("restored over edits") << true << true;
        QTest::newRow("cancelled") << false << false;
        QTest::newRow("cancelled with edits") << false << true;
    }
    void restoreAsksAndPutsTheBackupBack()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, edited);
        SavedTwice saved;
        // The restored save, written a moment ago, is shown without waiting for it to settle.
        saved.editor.state.Settle.settle = std::chrono::hours(1);
        // Set only after SavedTwice is built, so the loads in its constructor still ran with the
        // default times.
        saved.editor.state.Settle.bound = std::chrono::milliseconds(0);
        if (edited)
            saved.typeTurn(QStringLiteral("300"));
        QVERIFY(saved.open());
        // The oldest backup, turn 140, is the one that row 1 of the list shows. The time expected
        // in the question is worked out from its file name.
        const std::string oldest = saved.backups().front();

        saved.restoreRow(1, confirm);

        // This refers to the live list, so the count of one holds only until the second restoreRow
        // below.
        const QStringList& questions = saved.editor.dialogs.questions;
        QCOMPARE(questions.size(), 1);
        const QString made = LocalBackupTime(BackupTimeOf(std::filesystem::path(oldest).filename().string()));
        for (const QString& told : {saved.path, made, QStringLiteral("turn 140 (250 A.D.)")})
            QVERIFY2(questions[0].contains(told), qPrintable(told + QStringLiteral(" in ") + questions[0]));
        // The question speaks of something lost exactly when 300 was typed and not saved.
        QCOMPARE(questions[0].contains(QStringLiteral("lost")), edited);
        QCOMPARE(saved.editor.dialogs.messages, QStringList{});
        // After a refusal the file, the number of backups and the typed 300 must all be as they
        // were.
        if (!confirm) {
            QCOMPARE(Difference(ReadFile(saved.path.toStdString()), saved.turn142), QString());
            QCOMPARE(saved.backups().size(), 2u);
            QCOMPARE(saved.turnShown(), QString::fromLatin1(edited ? "300" : "142"));
            return;
        }
        // The oldest backup is the file as writeSave first wrote it, so the restored save must
        // equal TestSave() in every byte.
        QCOMPARE(Difference(ReadFile(saved.path.toStdString()), TestSave()), QString());
        QCOMPARE(saved.turnShown(), QString::number(kSavedTurn));
        QVERIFY(!saved.editor.window.isWindowModified());
        QCOMPARE(saved.rows().size(), 3);  // the save replaced is the newest backup
        QVERIFY2(saved.rows()[0].contains(QStringLiteral("turn 142 -> 140")), qPrintable(saved.rows()[0]));
        QVERIFY2(saved.note().contains(QStringLiteral("Restored")), qPrintable(saved.note()));

        saved.restoreRow(0, true);  // the next restore undoes it
        QCOMPARE(Difference(ReadFile(saved.path.toStdString()), saved.turn142), QString());
        QCOMPARE(saved.turnShown(), QStringLiteral("142"));
        QCOMPARE(saved.editor.dialogs.messages, QStringList{});
    }

    // The game saves while the list is open, and again while Restore asks: the list follows, and
    // the game's last save is backed up before the backup replaces it.
    void theListFollowsTheGameAndRestoreKeepsItsSave()
    {
        SavedTwice saved;
        QVERIFY(saved.open());
        WriteFile(saved.path.toStdString(), SaveInTurn(300));
        // value(0) gives an empty text should the list be empty for a moment, where [0] would be
        // out of range. The top row still starts at turn 141, as a write by the game makes no
        // backup.
        QTRY_VERIFY_WITH_TIMEOUT(saved.rows().value(0).contains(QStringLiteral("turn 141 -> 300;")), 10000);
        QCOMPARE(saved.turnShown(), QStringLiteral("300"));

        // Runs while the question is open, so the file changes between the click on Restore and
        // the answer.
        saved.editor.dialogs.whileAsking = [&] { WriteFile(saved.path.toStdString(), SaveInTurn(301)); };
        saved.restoreRow(0, true);

        QCOMPARE(saved.editor.dialogs.messages, QStringList{});
        QCOMPARE(Difference(ReadFile(saved.path.toStdString()), saved.turn141), QString());
        // The newest backup must hold turn 301, written during the question, and not turn 300,
        // which the list was showing when Restore was clicked.
        QCOMPARE(Difference(ReadFile(saved.backups().back()), SaveInTurn(301)), QString());
        QCOMPARE(saved.turnShown(), QStringLiteral("141"));
    }

    void anEmptyOrUnreadableFolderIsTold_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("told");
        QTest::newRow("no backup yet") << false << "No backup of this save has been made yet";
        QTest::newRow("a file in the folder's place") << true << "The backup folder cannot be read";
    }
    void anEmptyOrUnreadableFolderIsTold()
    {
        QFETCH(bool, blocked);
        QFETCH(QString, told);
        Editor editor;
        const QString folder = editor.path(QStringLiteral("data/o3edit/backups"));
        // A plain file under the folder's name cannot be listed as a folder. Its parent has to be
        // created first for the write to succeed.
        if (blocked) {
            std::filesystem::create_directories(editor.path(QStringLiteral("data/o3edit")).toStdString());
            WriteFile(folder.toStdString(), {});
        }
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        editor.click(QStringLiteral("btnBackups"));

        const auto* note = editor.find<QLabel>(QStringLiteral("lblBackupsNote"));
        QVERIFY2(note->isVisible() && note->text().contains(told), qPrintable(note->text()));
        // The note names the folder only when it could not be read; having no backups yet is told
        // without a path.
        QCOMPARE(note->text().contains(folder), blocked);
        QCOMPARE(editor.find<QListView>(QStringLiteral("lvBackups"))->model()->rowCount(), 0);
        QVERIFY(!editor.find<QPushButton>(QStringLiteral("btnRestore"))->isEnabled());
    }
};

O3_WINDOW_TEST(backups_window_test, BackupsWindowTest)
#include "backups_window_test.moc"
