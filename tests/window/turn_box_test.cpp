#include "editor_fixture.h"
#include "int_spin_box.h"

class TurnBoxTest : public QObject {
    Q_OBJECT

private:
    // Selects the whole text and types keys one by one, or pastes them at once with the mouse
    // and then presses Shift.
    static void typeTurn(Editor& editor, const QString& keys, bool paste = false)
    {
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        box->selectAll();
        if (keys.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else if (paste) {
            box->findChild<QLineEdit*>()->insert(keys);
            QTest::keyClick(box, Qt::Key_Shift);
        } else {
            QTest::keyClicks(box, keys);
        }
    }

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
        QTest::newRow("one past the last turn")
            << "540" << false << "0"
            << "1650 B.C." << true;
        QTest::newRow("one past the last turn, pasted")
            << "540" << true << "0"
            << "250 A.D." << true;
        QTest::newRow("a negative turn, pasted")
            << "-1" << true << "0"
            << "250 A.D." << true;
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
        QTest::newRow("with the mouse") << 0 << Qt::KeyboardModifiers{};
        QTest::newRow("with Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers{};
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
            QWidget messageBox;
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(&messageBox, &press);
            QKeyEvent release(QEvent::KeyRelease, key, modifiers);
            QApplication::sendEvent(editor.find<IntSpinBox>(QStringLiteral("seTurn")), &release);
        }

        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("0"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("1650 B.C."));
        QCOMPARE(editor.dialogs.messages.size(), 1);
    }

    void outOfRangeBeforeAnyLoadShowsYear0AsTheFirstYear()
    {
        Editor editor;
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

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, 4));
        QCOMPARE(box->text(), QStringLiteral("141"));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("250 A.D."));
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(savedField(editor, 822), 140u);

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
        QCOMPARE(savedField(editor, 826), 0xF060u);
    }

    void aTurnPastTheCalendarIsShownClampedAndSavedAsItWas()
    {
        Editor editor;
        Bytes save = TestSave();
        PutLittleEndian(save, 822, 600, 2);
        editor.load(editor.writeSave(QStringLiteral("game.sav"), save));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("539"));
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(savedField(editor, 822), 600u);
    }
};

QTEST_MAIN(TurnBoxTest)
#include "turn_box_test.moc"
