/*
 * Drives an IntSpinBox in a shown window by keys, wheel, mouse, focus changes and code, then
 * checks its text, its value and the signals it sends. Each test builds its own Box, so no state
 * passes from one to the next. Two kinds of box are used: 0 to 539 is a bounded one, while 0 to 0
 * stands for no bounds and takes the whole 32-bit range. Reading a value never clamps it; setting
 * it by code and leaving the box do. The signals are counted by spies, which have to be created
 * after the starting value is set and before the action under test.
 */
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <limits>

class IntSpinBoxTest : public QObject {
    Q_OBJECT

private:
    // The window is declared first because the other two are created as its children. It owns them
    // and deletes them when the Box goes, so the plain pointers need no cleanup.
    struct Box {
        QWidget window;
        IntSpinBox* box = new IntSpinBox(&window);
        QLineEdit* neighbour = new QLineEdit(&window);  // takes the focus away
        // Passing 0 for both limits makes the box unbounded, not fixed at 0.
        Box(std::int32_t minimum, std::int32_t maximum)
        {
            box->setRange(minimum, maximum);
            box->setGeometry(0, 0, 120, 22);
            neighbour->setGeometry(0, 30, 120, 22);
            window.show();
            box->setFocus();
        }
        QString text() const { return box->text(); }
        void type(const QString& keys)
        {
            // Selecting everything makes the first key replace the old text. With no keys to send
            // the old text would stay, so tests that type "" clear the field beforehand.
            box->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(box, keys);
        }
    };

private slots:
    // The range is 0 to 539, so 540 and -1 show that a number outside it is read as typed. Text
    // that is no 32-bit number reads as the minimum. The bounded box lets "1.5" and eleven nines
    // be typed, while an unbounded one refuses the point and a digit too many.
    void readingDoesNotClamp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("in range") << "141" << 141;
        QTest::newRow("above the maximum") << "540" << 540;
        QTest::newRow("below the minimum") << "-1" << -1;
        QTest::newRow("empty reads as the minimum") << "" << 0;
        QTest::newRow("a sign alone reads as the minimum") << "-" << 0;
        QTest::newRow("a decimal reads as the minimum") << "1.5" << 0;
        QTest::newRow("too large for 32 bits reads as the minimum") << "99999999999" << 0;
    }
    void readingDoesNotClamp()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        Box turn(0, 539);
        turn.box->findChild<QLineEdit*>()->clear();
        turn.type(typed);
        QCOMPARE(turn.text(), typed);
        QCOMPARE(turn.box->value(), value);
    }

    void settingClampsOnlyABoundedBox()
    {
        Box turn(0, 539);
        turn.box->setValue(600);
        QCOMPARE(turn.text(), QStringLiteral("539"));
        turn.box->setValue(-5);
        QCOMPARE(turn.text(), QStringLiteral("0"));

        // The limits of the 32-bit range are included to show that an unbounded box neither clamps
        // nor wraps them.
        Box city(0, 0);
        for (const std::int32_t value :
             {std::numeric_limits<std::int32_t>::min(), -5, 600, std::numeric_limits<std::int32_t>::max()}) {
            city.box->setValue(value);
            QCOMPARE(city.box->value(), value);
        }
    }

    // Leaving puts into the text what reading only reports: 540 becomes 539, and an empty field
    // becomes the minimum. In the unbounded box a lone sign becomes 0, but the lowest 32-bit
    // number stays as typed.
    void leavingClampsTheText_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("turn above the maximum")
            << 0 << 539 << "540"
            << "539";
        QTest::newRow("turn left empty") << 0 << 539 << ""
                                         << "0";
        QTest::newRow("city box left with a sign alone")
            << 0 << 0 << "-"
            << "0";
        QTest::newRow("city box keeps a large value")
            << 0 << 0 << "-2147483648"
            << "-2147483648";
    }
    void leavingClampsTheText()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        Box box(minimum, maximum);
        box.box->findChild<QLineEdit*>()->clear();
        box.type(typed);
        QCOMPARE(box.text(), typed);
        box.neighbour->setFocus();
        // Moving the focus sends this event only if the window is active, which isn't waited for
        // here, so it is also sent by hand. Should both arrive, the second finds the text already
        // clamped.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box.box, &leave);
        QCOMPARE(box.text(), left);
    }

    void refusedKeysBeepAndLeaveTheText_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("keyText");
        QTest::newRow("a letter in the turn box") << 539 << "14" << int(Qt::Key_A) << "a";
        QTest::newRow("a space in the turn box") << 539 << "14" << int(Qt::Key_Space) << " ";
        QTest::newRow("Enter in the turn box") << 539 << "14" << int(Qt::Key_Return) << "\r";
        QTest::newRow("a letter in a city box") << 0 << "14" << int(Qt::Key_A) << "a";
        // The key is added at the end, where setText leaves the cursor, and would give
        // 21474836470, more than 32 bits hold.
        QTest::newRow("a digit past 32 bits in a city box") << 0 << "2147483647" << int(Qt::Key_0) << "0";
        QTest::newRow("a second sign in a city box") << 0 << "-" << int(Qt::Key_Minus) << "-";
        QTest::newRow("a decimal point in a city box") << 0 << "14" << int(Qt::Key_Period) << ".";
    }
    void refusedKeysBeepAndLeaveTheText()
    {
        QFETCH(int, maximum);
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, keyText);
        Box box(0, maximum);
        box.box->findChild<QLineEdit*>()->setText(before);
        QSignalSpy refused(box.box, &IntSpinBox::inputRefused);

        // The event is built by hand so that the key and its text are exactly those of the row,
        // such as "\r" for Enter.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
        QApplication::sendEvent(box.box, &press);

        QCOMPARE(box.text(), before);
        QCOMPARE(refused.count(), 1);
    }

    void acceptedKeysMakeNoSound()
    {
        Box city(0, 0);
        city.box->findChild<QLineEdit*>()->clear();
        QSignalSpy refused(city.box, &IntSpinBox::inputRefused);
        // Every step on the way, from the lone "-" onward, must be accepted. The number itself is
        // valid although 2147483648 without the sign would be too large.
        QTest::keyClicks(city.box, QStringLiteral("-2147483648"));
        QCOMPARE(city.text(), QStringLiteral("-2147483648"));
        QCOMPARE(refused.count(), 0);
    }

    void upAndDownStepWithinTheBounds()
    {
        Box turn(0, 539);
        turn.box->setValue(538);
        QTest::keyClick(turn.box, Qt::Key_Up);
        // The second press has no room left: 538 goes to 539 and stays there, as 1 goes to 0 and
        // stays below.
        QTest::keyClick(turn.box, Qt::Key_Up);
        QCOMPARE(turn.box->value(), 539);
        turn.box->setValue(1);
        QTest::keyClick(turn.box, Qt::Key_Down);
        QTest::keyClick(turn.box, Qt::Key_Down);
        QCOMPARE(turn.box->value(), 0);

        Box city(0, 0);
        city.box->setValue(std::numeric_limits<std::int32_t>::max());
        // One more than the highest 32-bit number would overflow, so the value has to stay where
        // it is.
        QTest::keyClick(city.box, Qt::Key_Up);
        QCOMPARE(city.box->value(), std::numeric_limits<std::int32_t>::max());
    }

    // Keys that change the text are reported as they are released; keys that change nothing
    // (Shift, a shortcut's Ctrl) and the arrow buttons are not.
    void editsByKeysAreReportedButOtherKeysAndArrowClicksAreNot()
    {
        Box turn(0, 539);
        turn.box->setValue(140);
        QSignalSpy edited(turn.box, &IntSpinBox::edited);

        // A key click is a press and a release, and gives one report for both.
        QTest::keyClick(turn.box, Qt::Key_Up);
        QCOMPARE(edited.count(), 1);
        QTest::keyClick(turn.box, Qt::Key_Shift);
        QTest::keyClick(turn.box, Qt::Key_Control);
        QCOMPARE(edited.count(), 1);
        QCOMPARE(turn.box->value(), 141);

        // In a box 120 wide and 22 high this is the point (116, 4), on the upper arrow at the
        // right edge. The value moves from 141 to 142, but the count stays at 1.
        QTest::mouseClick(turn.box, Qt::LeftButton, {}, QPoint(turn.box->width() - 4, 4));
        QCOMPARE(turn.box->value(), 142);
        QCOMPARE(edited.count(), 1);
    }

    // Without keys the text changes by a paste, a wheel step or the clamp on leaving the box:
    // each is reported at once. A value set by code is not.
    void editsWithoutKeysAreReportedAtOnce()
    {
        Box turn(0, 539);
        // The focus change further down is a real one and reaches the box only in an active
        // window, so the test waits for that first.
        turn.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&turn.window));
        turn.box->setValue(140);
        QSignalSpy edited(turn.box, &IntSpinBox::edited);

        turn.box->findChild<QLineEdit*>()->selectAll();
        // Inserting over the selection stands in for a paste: it counts as an edit by the user,
        // whereas setText further down counts as a change by code.
        turn.box->findChild<QLineEdit*>()->insert(QStringLiteral("150"));
        QCOMPARE(edited.count(), 1);
        // An angle of 120 is one notch of a usual wheel, so the value goes from 150 to 151.
        QWheelEvent wheel(QPointF(10, 10), turn.box->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(turn.box, &wheel);
        QCOMPARE(turn.box->value(), 151);
        QCOMPARE(edited.count(), 2);
        // Setting 600 is not reported, but the clamp to 539 on leaving is, which makes the third
        // report.
        turn.box->findChild<QLineEdit*>()->setText(QStringLiteral("600"));
        QCOMPARE(edited.count(), 2);
        turn.neighbour->setFocus();
        QCOMPARE(turn.text(), QStringLiteral("539"));
        QCOMPARE(edited.count(), 3);
        turn.box->setValue(7);
        QCOMPARE(edited.count(), 3);
    }

    // What the screen shows of the arrows must be what painting the box now draws: Load and
    // Reset Date set the turn by code.
    void theArrowsFollowAValueSetByCode_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // Each row moves the value onto or off a bound, where one arrow stops or starts being
        // usable and so may have to look different.
        QTest::newRow("from the first turn to 140") << 0 << 140;
        QTest::newRow("from 140 to the first turn") << 140 << 0;
        QTest::newRow("from 140 to the last turn") << 140 << 539;
    }
    void theArrowsFollowAValueSetByCode()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        Box turn(0, 539);
        turn.box->setValue(before);
        // The old value must be on the screen before it changes. Otherwise the first painting
        // would already show the new one, and a missing repaint would go unnoticed.
        QVERIFY(QTest::qWaitForWindowExposed(&turn.window));
        QCoreApplication::processEvents();

        turn.box->setValue(after);
        QCoreApplication::processEvents();  // paints what the change asked to be painted

        QStyleOptionSpinBox option;
        option.initFrom(turn.box);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        const auto pixels = [](const QPixmap& pixmap) {
            return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Grabbing the widget draws it afresh, while grabbing the window from the screen gives
        // what was last painted there. They differ if the change of value did not ask for a
        // repaint of the arrows.
        const QImage painted = pixels(turn.box->grab());
        const QImage shown = pixels(turn.window.screen()->grabWindow(turn.window.winId()));
        for (const QStyle::SubControl arrow : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect area = turn.box->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, turn.box);
            // The arrow's area is relative to the box and the screen image to the window, so the
            // box's position is added for the latter.
            QCOMPARE(shown.copy(area.translated(turn.box->pos())), painted.copy(area));
        }
    }

    // Steps: "press" or "release" of a digit in the box or the neighbour, "repeat" (an
    // auto-repeated release and press in the box), "leave" (the box loses the focus).
    void onlyAKeyPressedAndReleasedInTheBoxIsReported_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("reported");
        QTest::newRow("pressed and released in the box") << QStringList{"press box", "release box"} << 1;
        QTest::newRow("pressed in another widget") << QStringList{"press neighbour", "release box"} << 0;
        QTest::newRow("released without any press") << QStringList{"release box"} << 0;
        QTest::newRow("held down in the box") << QStringList{"press box", "repeat", "repeat", "release box"} << 1;
        QTest::newRow("held down since another widget")
            << QStringList{"press neighbour", "repeat", "repeat", "release box"} << 0;
        // Leaving the box reports the key still held, and the release that follows must not report
        // it again, so the total is 1.
        QTest::newRow("pressed before the box lost the focus: reported as it is left")
            << QStringList{"press box", "leave", "release box"} << 1;
        QTest::newRow("released twice after one press") << QStringList{"press box", "release box", "release box"} << 1;
    }
    void onlyAKeyPressedAndReleasedInTheBoxIsReported()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, reported);
        Box turn(0, 539);
        QSignalSpy released(turn.box, &IntSpinBox::edited);
        // Events go straight to the named widget whatever has the focus, which lets a key be
        // pressed in one and released in the other.
        const auto send = [](QWidget* to, QEvent::Type type, bool autoRepeat) {
            QKeyEvent event(type, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), autoRepeat);
            QApplication::sendEvent(to, &event);
        };
        for (const QString& step : steps) {
            QWidget* to = step.endsWith(QStringLiteral("neighbour")) ? static_cast<QWidget*>(turn.neighbour) : turn.box;
            if (step.startsWith(QStringLiteral("press"))) {
                send(to, QEvent::KeyPress, false);
            } else if (step.startsWith(QStringLiteral("release"))) {
                send(to, QEvent::KeyRelease, false);
            } else if (step == QStringLiteral("repeat")) {
                // The repeat flag is what tells these two from a real release and press; a key
                // held through two repeats must still count once.
                send(turn.box, QEvent::KeyRelease, true);
                send(turn.box, QEvent::KeyPress, true);
            } else {
                QFocusEvent leave(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(turn.box, &leave);
            }
        }
        QCOMPARE(released.count(), reported);
    }
};

O3_WINDOW_TEST(int_spin_box_test, IntSpinBoxTest)
#include "int_spin_box_test.moc"
