/*
 * Drives the city list and its boxes in a loaded editor window with key and mouse events, and
 * judges the result by what the boxes show and by the bytes of the saved file. Each test makes its
 * own Editor, writes a save built from TestSave and loads it, which by itself selects the first
 * city. An edit reaches the file in three steps: typing changes a box, btnSetCityInfo takes the
 * boxes over into the loaded save, and btnSave writes that to disk. Several tests leave out a
 * step, or change the selection in between, to pin down what each step does.
 */
#include "cities.h"
#include "city_boxes.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QSignalSpy>

class CityPanelTest : public QObject {
    Q_OBJECT

private:
    static QString box(CityField field) { return QString::fromLatin1(CityBoxOf(field).name); }

    // The old number is selected first so that the keys replace it; without that they would be
    // inserted into the digits already there.
    static void type(Editor& editor, CityField field, const QString& keys)
    {
        auto* number = editor.find<IntSpinBox>(box(field));
        number->selectAll();
        QTest::keyClicks(number, keys);
    }

    // An item view takes its mouse events through its viewport, and visualRect answers in viewport
    // coordinates, so the click goes there and not to the list itself.
    static void clickRow(Editor& editor, int row, Qt::KeyboardModifiers modifiers = {})
    {
        auto* list = editor.find<QAbstractItemView>(QStringLiteral("lbCities"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    // Here city is an index into the fixture's cities, not a row of the list. The two differ once
    // a test adds a city that is listed ahead of them.
    static bool showsCity(const Editor& editor, std::size_t city)
    {
        for (std::size_t f = 0; f < kCityFieldCount; ++f) {
            if (editor.text(box(static_cast<CityField>(f))) != QString::number(CityValue(city, f)))
                return false;
        }
        return true;
    }

    // Presses Save before it reads, so every call writes the file anew. Call it only where a save
    // is meant to happen at that point.
    static Bytes savedBytes(Editor& editor)
    {
        editor.click(QStringLiteral("btnSave"));
        return ReadFile(editor.state.SavePath);
    }

private slots:
    void aCityIsSelectedByKeyboardAndByMouse()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        QVERIFY(showsCity(editor, 0));

        QTest::keyClick(editor.find<QAbstractItemView>(QStringLiteral("lbCities")), Qt::Key_Down);
        QVERIFY(showsCity(editor, 1));
        // The index kept in the state has to follow the selection together with the boxes, for the
        // keyboard as for the mouse.
        QCOMPARE(editor.state.CityIdx, 1);

        clickRow(editor, 0);
        QVERIFY(showsCity(editor, 0));
        QCOMPARE(editor.state.CityIdx, 0);
    }

    void updateWritesTheShownCity()
    {
        Editor editor;
        const Bytes original = TestSave();
        editor.load(editor.writeSave(QStringLiteral("game.sav"), original));
        clickRow(editor, 1);
        type(editor, Culture, QStringLiteral("-77"));
        editor.click(QStringLiteral("btnSetCityInfo"));

        // Only these four bytes may differ from the original, so a stray write anywhere else fails
        // the comparison too. As an unsigned 32-bit number -77 is 0xFFFFFFB3, which is stored as
        // B3 FF FF FF.
        Bytes expected = original;
        PutLittleEndian(expected, kTroy - 148, static_cast<std::uint32_t>(-77), 4);
        QCOMPARE(Difference(savedBytes(editor), expected), QString());
    }

    void anEditWithoutUpdateIsNotSaved()
    {
        Editor editor;
        const Bytes original = TestSave();
        editor.load(editor.writeSave(QStringLiteral("game.sav"), original));
        type(editor, Culture, QStringLiteral("5"));
        // The 5 is still only in the box, since btnSetCityInfo was not clicked, so the file must
        // come out as it went in.
        QCOMPARE(Difference(savedBytes(editor), original), QString());
    }

    void sumTotalAddsTheBoxesAndUpdateWritesTheSums()
    {
        Editor editor;
        const Bytes original = TestSave();
        editor.load(editor.writeSave(QStringLiteral("game.sav"), original));
        type(editor, FoodUse, QStringLiteral("5"));
        type(editor, FoodStore, QStringLiteral("7"));
        type(editor, CommIncome, QStringLiteral("-1"));
        editor.click(QStringLiteral("btnSumTotal"));

        // 5 + 7 from the two boxes typed above.
        QCOMPARE(editor.text(box(FoodTotal)), QStringLiteral("12"));
        // No production box was edited, so this sum comes from the values the save was loaded
        // with.
        QCOMPARE(editor.text(box(ProductTotal)),
                 QString::number(CityValue(0, ProductWaste) + CityValue(0, ProductEff)));
        // The -1 typed into CommIncome takes the place of its loaded value and lowers the sum of
        // the other three by one.
        QCOMPARE(editor.text(box(CommTotal)),
                 QString::number(CityValue(0, Corrupt) + CityValue(0, CommHappy) + CityValue(0, CommResearch) - 1));
        QCOMPARE(Difference(savedBytes(editor), original), QString());  // Sum Total writes nothing

        // The same boxes are now taken over, so the second save has to hold both the typed numbers
        // and the computed total.
        editor.click(QStringLiteral("btnSetCityInfo"));
        const Bytes saved = savedBytes(editor);
        QCOMPARE(GetLittleEndian(saved, kRome - 16, 4), 12u);
        QCOMPARE(GetLittleEndian(saved, kRome + 108, 4), 5u);
        QCOMPARE(GetLittleEndian(saved, kRome + 120, 4), 7u);
    }

    void selectingAnotherCityDropsTheEdits()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        type(editor, FoodUse, QStringLiteral("5"));
        editor.click(QStringLiteral("btnSumTotal"));
        // Row 0 is already selected, and clicking it again would change no selection. Going to row
        // 1 and back makes the panel read the city afresh, and the typed 5 and the sums must be
        // gone.
        clickRow(editor, 1);
        clickRow(editor, 0);
        QVERIFY(showsCity(editor, 0));
    }

    void aClearedBoxIsWrittenAsTheZeroItShows()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        auto* culture = editor.find<IntSpinBox>(box(Culture));
        // Keyboard focus and shortcuts work only in the active window, so the test waits for that
        // before it gives the box the focus.
        editor.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        culture->setFocus();
        culture->selectAll();
        // Backspace removes the selected number and the minus leaves a text that is the start of a
        // number but not yet one.
        QTest::keyClick(culture, Qt::Key_Backspace);
        QTest::keyClick(culture, Qt::Key_Minus);
        QCOMPARE(culture->text(), QStringLiteral("-"));
        // "&Update City Info" by its shortcut: the focus stays in the box
        QSignalSpy clicked(editor.find<QPushButton>(QStringLiteral("btnSetCityInfo")), &QPushButton::clicked);
        // The key goes to the native window and not to a widget, so that it passes through Qt's
        // shortcut handling as a real key press does.
        QTest::keyClick(editor.window.windowHandle(), Qt::Key_U, Qt::AltModifier);
        QTRY_COMPARE(clicked.count(), 1);  // a shortcut animates the click
        // With the focus still in the box, the change from "-" to "0" cannot have come from the
        // box losing it.
        QCOMPARE(QApplication::focusWidget(), culture);

        QCOMPARE(culture->text(), QStringLiteral("0"));
        QCOMPARE(GetLittleEndian(savedBytes(editor), kRome - 148, 4), 0u);
    }

    void aClickThatLeavesNoRowSelectedIsIgnored()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        clickRow(editor, 1);
        clickRow(editor, 1, Qt::ControlModifier);  // deselects the row

        // Makes sure the Ctrl+click really emptied the selection; otherwise the checks below would
        // hold without testing anything.
        QVERIFY(editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->selectionModel()->selectedRows().isEmpty());
        // The last city stays current although no row is selected, so the index and the boxes
        // still belong together.
        QCOMPARE(editor.state.CityIdx, 1);
        QVERIFY(showsCity(editor, 1));
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    // The message names the city as the list shows it and says that the rest of the save loaded.
    void aCityTooNearTheStartCannotBeShownOrWritten_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a short name") << QByteArray("Edge") << QStringLiteral("Edge");
        // QString::arg also replaces place markers inside text that an earlier arg put in. A
        // message built by chained calls could swallow this "%3", so the name must come out
        // unchanged.
        QTest::newRow("a name like a placeholder") << QByteArray("%3 Edge") << QStringLiteral("%3 Edge");
        // Of the 300 letters the first 256 are shown, followed by an ellipsis, U+2026.
        QTest::newRow("a name longer than a list row shows")
            << QByteArray(300, 'N') << QString(256, u'N') + QChar(0x2026);
    }
    void aCityTooNearTheStartCannotBeShownOrWritten()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        Editor editor;
        Bytes save = TestSave();
        PutCity(save, 100, name.toStdString());  // its culture would lie 48 bytes before the file
        editor.load(editor.writeSave(QStringLiteral("game.sav"), save));

        // Loading selects the first row, which is this city, so the message comes once without any
        // click.
        QCOMPARE(editor.dialogs.messages.size(), 1);
        const QString message = editor.dialogs.messages[0];
        // Culture lies 148 bytes before a city's position, and 100 - 148 = -48.
        QVERIFY2(message.contains(QStringLiteral("offset -48")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("City 0 \"%1\" cannot be shown or changed").arg(shown)),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("The rest of the save loaded.")), qPrintable(message));
        for (std::size_t f = 0; f < kCityFieldCount; ++f)
            QCOMPARE(editor.text(box(static_cast<CityField>(f))), QStringLiteral("0"));
        // The zeros belong to no city, so Update must be off while they are shown. Save stays on
        // for the rest of the file.
        QVERIFY(!editor.find<QPushButton>(QStringLiteral("btnSetCityInfo"))->isEnabled());
        QVERIFY(editor.find<QPushButton>(QStringLiteral("btnSave"))->isEnabled());

        clickRow(editor, 1);
        // The added city took row 0, so the fixture's city 0 is now in row 1.
        QVERIFY(showsCity(editor, 0));
        QVERIFY(editor.find<QPushButton>(QStringLiteral("btnSetCityInfo"))->isEnabled());

        clickRow(editor, 0);  // the same message when the user selects it
        // One message from loading and one from this click; showing row 1 in between added none.
        QCOMPARE(editor.dialogs.messages, QStringList(2, message));
        QCOMPARE(editor.text(box(Culture)), QStringLiteral("0"));
        QVERIFY(!editor.find<QPushButton>(QStringLiteral("btnSetCityInfo"))->isEnabled());
    }
};

O3_WINDOW_TEST(city_panel_test, CityPanelTest)
#include "city_panel_test.moc"
