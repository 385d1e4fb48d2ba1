/*
 * Drives the turn box with keys, pastes, wheel steps, clicks and shortcuts, and checks the number
 * shown, the date beside it, the range message and what Save writes. The tests turn on which
 * events count as a turn edit: an edit in range changes turn, date and year together, while an
 * arrow button clicked with the mouse changes only the number, and a shortcut changes nothing.
 * Each test builds its own Editor, so no state passes between them. Tests that read fields back
 * load a save first, because the file is found through the editor's SavePath.
 */
#include "calendar.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QApplication>
#include <QWheelEvent>

#include <functional>

// Needed for the column of functions in theBoxShowsWhatSaveWrites_data. The signature has to match
// the one deduced from the lambdas there.
Q_DECLARE_METATYPE(std::function<void(IntSpinBox*)>)

class TurnBoxTest : public QObject {
    Q_OBJECT

private:
    // Selects the whole text and types keys one by one, or pastes them at once with the mouse
    // and then presses Shift.
    static void typeTurn(Editor& editor, const QString& keys, bool paste = false)
    {
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        box->selectAll();
        // Typing an empty string would send no key at all, so emptying the box takes a Backspace
        // on the selected text.
        if (keys.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else if (paste) {
            // The insert replaces the selection in one step, so the box goes straight to 540 and
            // never holds 5 or 54 on the way. The Shift click then brings a key release that adds
            // no text.
            box->findChild<QLineEdit*>()->insert(keys);
            QTest::keyClick(box, Qt::Key_Shift);
        } else {
            QTest::keyClicks(box, keys);
        }
    }

    // Reads the file on disk, not the editor's memory, so it shows an edit only after a Save. The
    // turn is at offset 822 and the year at 826, both two bytes with the low byte first.
    static std::uint32_t savedField(const Editor& editor, std::size_t offset)
    {
        return GetLittleEndian(ReadFile(editor.state.SavePath), offset, 2);
    }

private slots:
    // The loaded save is in turn 140, 250 A.D. Every key released counts: typing 540 passes
    // through turn 54, 1650 B.C.
    void typedTurn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("turnShown");
        QTest::addColumn<QString>("dateShown");
        QTest::addColumn<bool>("rangeMessage");
        QTest::newRow("a turn in range") << "141" << false << "141"
                                         << "260 A.D." << false;
        QTest::newRow("the first turn") << "0" << false << "0"
                                        << "4000 B.C." << false;
        QTest::newRow("the last turn") << "539" << false << "539"
                                       << "2049 A.D." << false;
        // The keys give 5, then 54, then 540. The first two are valid and move the date, last to
        // 1650 B.C.; the third is refused, which sets the box to 0 but leaves the date of turn 54.
        QTest::newRow("one past the last turn")
            << "540" << false << "0"
            << "1650 B.C." << true;
        // Pasted as a whole, 540 passes through no valid turn, so the date is still that of the
        // loaded turn 140.
        QTest::newRow("one past the last turn, pasted")
            << "540" << true << "0"
            << "250 A.D." << true;
        QTest::newRow("a negative turn, pasted")
            << "-1" << true << "0"
            << "250 A.D." << true;
        // An empty text counts as turn 0 and is a valid edit: the date moves to the first year and
        // no message appears. A refused number also ends at 0, but keeps the date.
        QTest::newRow("the whole text deleted")
            << "" << false << "0"
            << "4000 B.C." << false;
    }
    void typedTurn()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, turnShown);
        QFETCH(QString, dateShown);
        QFETCH(bool, rangeMessage);
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));

        typeTurn(editor, typed, pasted);

        QCOMPARE(editor.text(QStringLiteral("seTurn")), turnShown);
        QCOMPARE(editor.text(QStringLiteral("edtDate")), dateShown);
        QCOMPARE(editor.dialogs.messages,
                 rangeMessage ? QStringList{QStringLiteral("Turn value must be between 0 and 539")} : QStringList{});
    }

    // Typing 540 passes through turn 54, 1650 B.C. A key that closes the range message is pressed
    // in the message box; its release then reaches the turn box and must not count as an edit.
    void closingTheRangeMessageKeepsTheDate_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Key 0 stands for the mouse: the test then sends no key event at all.
        QTest::newRow("with the mouse") << 0 << Qt::KeyboardModifiers{};
        QTest::newRow("with Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers{};
        // Qt marks keys of the keypad with a modifier of their own, so this Enter differs from
        // Return in both key and modifiers.
        QTest::newRow("with the keypad's Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers{Qt::KeypadModifier};
        QTest::newRow("with Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers{};
    }
    void closingTheRangeMessageKeepsTheDate()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        typeTurn(editor, QStringLiteral("540"));
        QCOMPARE(editor.dialogs.messages, QStringList{QStringLiteral("Turn value must be between 0 and 539")});

        if (key != 0) {
            // sendEvent delivers straight to the given widget, whatever has the focus. That lets
            // the press go to one widget and the release to another, as happens when a dialog
            // closes on the press.
            QWidget messageBox;
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(&messageBox, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QApplication::sendEvent(editor.find<IntSpinBox>(QStringLiteral("seTurn")), &release);
        }

        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("0"));
        // The box shows 0 by now. If the release counted as an edit, turn 0 would be taken over
        // and the date would jump to 4000 B.C.
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("1650 B.C."));
        QCOMPARE(editor.dialogs.messages.size(), 1);
    }

    void outOfRangeBeforeAnyLoadShowsYear0AsTheFirstYear()
    {
        Editor editor;
        // Pasted, so that no valid turn such as 54 sets a date on the way.
        typeTurn(editor, QStringLiteral("540"), true);
        QCOMPARE(editor.dialogs.messages, QStringList{QStringLiteral("Turn value must be between 0 and 539")});
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("0"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("-4000 B.C."));
    }

    void theUpKeyChangesTheDateButTheArrowButtonDoesNot()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));

        // Four pixels in from the right edge and down from the top lies the upper arrow.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, 4));
        QCOMPARE(box->text(), QStringLiteral("141"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("250 A.D."));
        editor.click(QStringLiteral("btnSave"));
        // The box shows 141, but the click was no edit, so Save leaves 140 in the file.
        QCOMPARE(savedField(editor, 822), 140u);

        // The key steps on from the 141 shown, not from the 140 in the file. Unlike the click it
        // is an edit, so the date follows, and the next Save writes 142 with its year, 270.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QStringLiteral("142"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("270 A.D."));
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(savedField(editor, 822), 142u);
        QCOMPARE(savedField(editor, 826), 270u);
    }

    void arrowButtonsStopAtTheBounds()
    {
        Editor editor;
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() - 4));
        QCOMPARE(box->text(), QStringLiteral("0"));
        // Puts the box on its upper bound, where one more click must neither pass 539 nor wrap
        // round to 0.
        box->setValue(539);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, 4));
        QCOMPARE(box->text(), QStringLiteral("539"));
    }

    void aTypedTurnIsSavedWithItsYear()
    {
        Editor editor;
        const Bytes original = TestSave();
        editor.load(editor.writeSave(QStringLiteral("game.sav"), original));
        typeTurn(editor, QStringLiteral("141"));
        editor.click(QStringLiteral("btnSave"));

        Bytes expected = original;
        // 0x008D is turn 141 and 0x0104 is its year, 260. Comparing the whole file also shows that
        // Save changed no other byte.
        PutLittleEndian(expected, 822, 0x008D, 2);
        PutLittleEndian(expected, 826, 0x0104, 2);
        QCOMPARE(Difference(ReadFile(editor.state.SavePath), expected), QString());
    }

    void resetDateIsSavedAsTurn0AndTheFirstYear()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        editor.click(QStringLiteral("btnResetDate"));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("0"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("4000 B.C."));
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(savedField(editor, 822), 0x0000u);
        // Years B.C. are stored as negative numbers in two bytes: -4000 becomes 65536 - 4000 =
        // 61536, which is 0xF060.
        QCOMPARE(savedField(editor, 826), 0xF060u);
    }

    // A shortcut pressed with the caret in the turn box is no turn edit: the save keeps the
    // game's own year, and a turn past the calendar stays as it was.
    void aShortcutInTheTurnBoxIsNoTurnEdit_data()
    {
        QTest::addColumn<int>("turn");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // By the calendar turn 141 is the year 260. The year 300 is chosen to differ, so that a
        // Save which worked out the year anew would be noticed.
        QTest::newRow("Ctrl+S, turn 141 in the year 300")
            << 141 << 300 << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt+S") << 141 << 300 << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+U") << 141 << 300 << int(Qt::Key_U) << Qt::KeyboardModifiers(Qt::AltModifier);
        // The box can show no more than 539. If the shortcut counted as an edit, the shown number
        // or an out-of-range message would take the place of the game's 600.
        QTest::newRow("Ctrl+S, turn 600 in the year 1234")
            << 600 << 1234 << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void aShortcutInTheTurnBoxIsNoTurnEdit()
    {
        QFETCH(int, turn);
        QFETCH(int, year);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Editor editor;
        Bytes save = TestSave();
        PutLittleEndian(save, 822, static_cast<std::uint32_t>(turn), 2);
        PutLittleEndian(save, 826, static_cast<std::uint32_t>(year), 2);
        editor.load(editor.writeSave(QStringLiteral("game.sav"), save));
        editor.window.activateWindow();
        // Shortcuts and focus work only in an active window, so the test has to wait for the
        // window system before it presses anything.
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        box->setFocus();

        // The second round presses the shortcut again in the state that the first one left behind.
        for (int time = 0; time < 2; ++time) {
            // Sent to the window and not to the box, so that Qt looks for shortcuts and finds the
            // focus widget itself, as with real keys.
            QTest::keyClick(editor.window.windowHandle(), static_cast<Qt::Key>(key), modifiers);
            QCoreApplication::processEvents();
        }

        // If the focus had moved, the key release would not have reached the turn box and the
        // checks below would prove nothing.
        QCOMPARE(QApplication::focusWidget(), box);
        QVERIFY(!editor.window.isWindowModified());
        QCOMPARE(savedField(editor, 822), static_cast<std::uint32_t>(turn));
        QCOMPARE(savedField(editor, 826), static_cast<std::uint32_t>(year));
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    // The box shows what Save writes: a wheel step, a paste and the clamp of a text that got
    // into the box otherwise are turn edits, as typing is.
    void theBoxShowsWhatSaveWrites_data()
    {
        QTest::addColumn<std::function<void(IntSpinBox*)>>("change");
        QTest::addColumn<int>("turn");
        QTest::addColumn<bool>("rangeMessage");
        const auto wheel = [](int steps) {
            // The count is captured by value, because the row is run long after this call has
            // returned.
            return std::function([steps](IntSpinBox* box) {
                for (int step = 0; step < steps; ++step) {
                    // An angle of 120 is one notch of a common wheel, and a positive one turns up:
                    // four of them lead from 140 to 144.
                    QWheelEvent event(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(box, &event);
                }
            });
        };
        const auto paste = [](const QString& text) {
            return std::function([text](IntSpinBox* box) {
                // No key event follows this paste, unlike the one in typeTurn, so the insert alone
                // has to count as the edit.
                box->findChild<QLineEdit*>()->selectAll();
                box->findChild<QLineEdit*>()->insert(text);
            });
        };
        QTest::newRow("four wheel steps") << wheel(4) << 144 << false;
        QTest::newRow("a paste") << paste(QStringLiteral("150")) << 150 << false;
        QTest::newRow("a paste past the calendar") << paste(QStringLiteral("600")) << 0 << true;
        // setText puts 600 in without any typing, and the spin box corrects it only on losing the
        // focus, so it needs the focus first. The correction goes to the nearest bound, 539,
        // without a message, whereas the same number pasted ends at 0 with one.
        QTest::newRow("a text clamped when the box is left") << std::function([](IntSpinBox* box) {
            box->setFocus();
            box->findChild<QLineEdit*>()->setText(QStringLiteral("600"));
            box->clearFocus();
        }) << 539 << false;
    }
    void theBoxShowsWhatSaveWrites()
    {
        QFETCH(std::function<void(IntSpinBox*)>, change);
        QFETCH(int, turn);
        QFETCH(bool, rangeMessage);
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        editor.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));

        change(box);

        QCOMPARE(box->text(), QString::number(turn));
        // After a refused number the date still belongs to the loaded turn, although the box shows
        // 0 and Save writes 0. In the other rows it has to be the date of the turn shown.
        QCOMPARE(editor.text(QStringLiteral("edtDate")),
                 rangeMessage ? QStringLiteral("250 A.D.") : QString::fromStdString(FormatDate(TurnToYear(turn))));
        QCOMPARE(editor.dialogs.messages.size(), rangeMessage ? 1 : 0);
        QVERIFY(editor.window.isWindowModified());
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(savedField(editor, 822), static_cast<std::uint32_t>(turn));
    }

    void aTurnPastTheCalendarIsShownClampedAndSavedAsItWas()
    {
        Editor editor;
        Bytes save = TestSave();
        // The box shows this 600 as 539, but showing a loaded value is no edit, so Save must not
        // write the 539. Only a clamp of text entered later, as in the test above, reaches the
        // file.
        PutLittleEndian(save, 822, 600, 2);
        editor.load(editor.writeSave(QStringLiteral("game.sav"), save));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("539"));
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(savedField(editor, 822), 600u);
    }
};

O3_WINDOW_TEST(turn_box_test, TurnBoxTest)
#include "turn_box_test.moc"
