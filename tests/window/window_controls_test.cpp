/*
 * Checks the editor window's controls as a user or a screen reader meets them: captions, bounds,
 * tab order, key presses and accessible names and values. Every test builds its own Editor, so
 * nothing carries over from one test to the next, and a test that needs enabled buttons or city
 * values first writes a TestSave and loads it. Controls are looked up by object name, so a renamed
 * control breaks the tests that name it. A function whose name ends in _data fills a table, and
 * QtTest runs the function of the same name once for each row.
 */
#include "advances.h"
#include "cities.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <limits>

class WindowControlsTest : public QObject {
    Q_OBJECT

private slots:
    // Covers the state before any Load: zero in the number boxes, no check box set, no cities, and
    // the commands that need a save disabled.
    void startsWithNothingLoaded()
    {
        Editor editor;
        // windowHandle() is null until the widget has a native window, so this line relies on
        // Editor having created one. It reads the title the native window got, not the widget's
        // own property.
        QCOMPARE(editor.window.windowHandle()->title(), QStringLiteral("Orbantis 3 Savegame Editor Beta v0.30"));
        const auto* notebook = editor.find<QTabWidget>(QStringLiteral("TabbedNotebook1"));
        QCOMPARE(notebook->count(), 3);
        QCOMPARE(notebook->tabText(0), QStringLiteral("Advances"));
        QCOMPARE(notebook->tabText(2), QStringLiteral("Units"));
        // Index 1 is checked through the current page: tabs 0 and 2 carry other texts, so of the
        // three only the middle one can be "Cities".
        QCOMPARE(notebook->tabText(notebook->currentIndex()), QStringLiteral("Cities"));

        const auto boxes = editor.window.findChildren<IntSpinBox*>();
        // Twelve city boxes and seTurn make 13. A new IntSpinBox anywhere in the window changes
        // this count.
        QCOMPARE(boxes.size(), 13);
        for (const IntSpinBox* box : boxes)
            QCOMPARE(box->text(), QStringLiteral("0"));
        for (const QCheckBox* box : editor.window.findChildren<QCheckBox*>())
            QVERIFY(!box->isChecked());
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QStringLiteral("4000 B.C."));
        QCOMPARE(editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->model()->rowCount(), 0);
        // The name is passed on as the failure message, since the loop would otherwise not show
        // which button was enabled.
        for (const char* command : {"btnSave", "btnBackups", "btnChanges", "btnSetCityInfo", "btnSumTotal"})
            QVERIFY2(!editor.find<QPushButton>(QString::fromLatin1(command))->isEnabled(), command);
    }

    // Bounds are relative to each control's parent, as geometry() gives them. That is why btnLoad,
    // in the window, and gbAncient, in a notebook page, can both start at (8, 8).
    void namedControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("btnLoad") << "btnLoad"
                                 << "&Load Savegame" << QRect(8, 8, 97, 25);
        QTest::newRow("btnSave") << "btnSave"
                                 << "&Save Savegame" << QRect(120, 8, 97, 25);
        QTest::newRow("lblFilesize") << "lblFilesize"
                                     << "File Size in bytes:" << QRect(8, 40, 81, 13);
        QTest::newRow("lblFileName") << "lblFileName"
                                     << "File Name: " << QRect(8, 64, 53, 13);
        QTest::newRow("lblTurn") << "lblTurn"
                                 << "Turns (0..539)" << QRect(256, 8, 66, 13);
        QTest::newRow("seTurn") << "seTurn"
                                << "0" << QRect(336, 8, 73, 22);
        QTest::newRow("btnResetDate") << "btnResetDate"
                                      << "&Reset Date" << QRect(424, 8, 75, 25);
        QTest::newRow("lblDate") << "lblDate"
                                 << "Date" << QRect(256, 40, 23, 13);
        QTest::newRow("edtDate") << "edtDate"
                                 << "4000 B.C." << QRect(336, 40, 73, 21);
        QTest::newRow("TabbedNotebook1") << "TabbedNotebook1"
                                         << "" << QRect(8, 88, 705, 425);
        QTest::newRow("gbAncient") << "gbAncient"
                                   << "Ancient Times" << QRect(8, 8, 153, 385);
        QTest::newRow("gbModern") << "gbModern"
                                  << "Modern Times" << QRect(488, 8, 153, 385);
        QTest::newRow("Label2") << "Label2"
                                << "Cities" << QRect(16, 8, 25, 13);
        QTest::newRow("lbCities") << "lbCities"
                                  << "" << QRect(8, 24, 169, 361);
        QTest::newRow("gbCityInfo") << "gbCityInfo"
                                    << "City Information" << QRect(184, 16, 497, 369);
        QTest::newRow("seCulture") << "seCulture"
                                   << "0" << QRect(48, 24, 145, 22);
        QTest::newRow("btnSumTotal") << "btnSumTotal"
                                     << "Sum Total" << QRect(280, 24, 105, 25);
        QTest::newRow("btnSetCityInfo") << "btnSetCityInfo"
                                        << "&Update City Info" << QRect(400, 24, 89, 25);
        QTest::newRow("lblProductWaste") << "lblProductWaste"
                                         << "Production (Waste) :" << QRect(144, 72, 97, 13);
        QTest::newRow("seProductWaste") << "seProductWaste"
                                        << "0" << QRect(240, 64, 57, 22);
        QTest::newRow("Label3") << "Label3"
                                << "Income:" << QRect(304, 168, 38, 13);
        QTest::newRow("seCommTotal") << "seCommTotal"
                                     << "0" << QRect(400, 192, 89, 22);
    }
    void namedControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, bounds);
        // No save is loaded here, so the captions in the table are those of the empty editor, such
        // as "0" for seTurn and "4000 B.C." for edtDate.
        Editor editor;
        QWidget* control = editor.find(name);
        QCOMPARE(control->geometry(), bounds);
        // A group box keeps its text as a title, so it is read separately. An empty caption in the
        // table means there is no text to compare: TabbedNotebook1 and lbCities have only their
        // bounds checked.
        if (auto* frame = qobject_cast<QGroupBox*>(control))
            QCOMPARE(frame->title(), caption);
        else if (!caption.isEmpty())
            QCOMPARE(editor.text(name), caption);
    }

    // The controls added beside the designed ones lie in room the design leaves, inside the window
    // and on no designed control or tab; the player box is named by its label.
    void theAddedControlsCoverNoDesignedOne()
    {
        Editor editor;
        auto* notebook = editor.find<QTabWidget>(QStringLiteral("TabbedNotebook1"));
        // The window opens on "Cities", while the player box and the advance frames are on page 0.
        // That page is made current, and pending events handled, before any position is measured.
        notebook->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // Brings every control into window coordinates, because rectangles with different parents
        // can't be compared. Taken raw, gbAncient at (8, 8) in its page would seem to cover
        // btnLoad at (8, 8) in the window.
        const auto inWindow = [&](const QWidget* control) {
            return QRect(control->mapTo(&editor.window, QPoint(0, 0)), control->size());
        };
        // The tabs are not widgets of their own, so their rectangles come from the tab bar and are
        // mapped to the window by their top left corner.
        QList<QRect> designed;
        for (int tab = 0; tab < notebook->count(); ++tab)
            designed << QRect(notebook->tabBar()->mapTo(&editor.window, notebook->tabBar()->tabRect(tab).topLeft()),
                              notebook->tabBar()->tabRect(tab).size());
        // Only the tabs and the controls named here count as designed ones in this test; a control
        // moved near the added ones has to be in this list to be compared with them.
        for (const char* name : {"btnLoad", "btnSave", "lblFileName", "btnResetDate", "edtDate", "lblURL", "gbAncient",
                                 "gbMiddle", "gbIndustrial", "gbModern"})
            designed << inWindow(editor.find(QString::fromLatin1(name)));
        for (const char* name : {"btnBackups", "btnChanges", "lblPlayer", "sePlayer"}) {
            const QRect added = inWindow(editor.find(QString::fromLatin1(name)));
            QVERIFY2(editor.window.rect().contains(added) && notebook->isVisible(), name);
            // Rectangles that merely touch do not intersect: btnLoad is 97 wide from x = 8 and
            // ends at pixel 104, so a neighbour may begin at 105.
            for (const QRect& other : designed)
                QVERIFY2(!added.intersects(other), name);
        }
        const QWidget* page = notebook->widget(0);
        // Lying inside the window is not enough for the player box, since a page clips its
        // children at its own edge.
        QVERIFY(page->rect().contains(editor.find(QStringLiteral("sePlayer"))->geometry()));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(editor.find(QStringLiteral("sePlayer")))->text(QAccessible::Name),
            QStringLiteral("Player"));
    }

    void advanceBoxesFollowTheAdvanceTable()
    {
        Editor editor;
        const std::array<QString, 4> frames{QStringLiteral("gbAncient"), QStringLiteral("gbMiddle"),
                                            QStringLiteral("gbIndustrial"), QStringLiteral("gbModern")};
        // The frames array must keep the order of kAdvanceGroups, as both are read with the same
        // index.
        for (std::size_t g = 0; g < kAdvanceGroups.size(); ++g) {
            const auto* frame = editor.find<QGroupBox>(frames[g]);
            // fromLatin1 gets a bare pointer and reads up to a null character, so the texts in the
            // advance tables must be null-terminated.
            QCOMPARE(frame->title(), QString::fromLatin1(kAdvanceGroups[g].caption.data()));
            for (int number = kAdvanceGroups[g].first; number <= kAdvanceGroups[g].last; ++number) {
                const auto* box = editor.find<QCheckBox>(QStringLiteral("cb%1").arg(number));
                QCOMPARE(box->parentWidget(), frame);
                // Advances are numbered from 1 and the names are stored from 0, so cb1 shows
                // kAdvanceNames[0].
                QCOMPARE(box->text(), QString::fromLatin1(kAdvanceNames[static_cast<std::size_t>(number - 1)].data()));
                // Rows are 16 pixels apart and start at 24, counted from the first advance of the
                // group: the third box lies at 24 + 16 * 2 = 56. The first frame indents its boxes
                // by 16, the others by 8.
                QCOMPARE(box->geometry(),
                         QRect(g == 0 ? 16 : 8, 24 + 16 * (number - kAdvanceGroups[g].first), 129, 17));
            }
        }
        // The loops only look up boxes the groups name. This total catches a check box that
        // belongs to no group, and a group table that leaves an advance out.
        QCOMPARE(editor.window.findChildren<QCheckBox*>().size(), kAdvanceCount);
    }

    // At the window's 8-point font every caption must fit the bounds laid out for it.
    void everyCaptionFitsItsBounds()
    {
        Editor editor;
        QStyleOptionButton option;
        // The left edge of a check box's contents is the width its indicator and spacing take,
        // which the caption can't use.
        const int checkIndicator = editor.window.style()->subElementRect(QStyle::SE_CheckBoxContents, &option).left();
        for (const QWidget* control : editor.window.findChildren<QWidget*>()) {
            QString caption;
            int room = control->width();
            if (const auto* label = qobject_cast<const QLabel*>(control)) {
                caption = label->text();
            } else if (const auto* checkBox = qobject_cast<const QCheckBox*>(control)) {
                caption = checkBox->text();
                room -= checkIndicator;
            } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
                caption = button->text();
                room -= 8;  // the button's frame and margin
            } else {
                // Other widgets, among them group boxes and spin boxes, are not measured.
                continue;
            }
            // The ampersand marks the shortcut letter and is not drawn: "&Load Savegame" is
            // measured as "Load Savegame", which in btnLoad has 97 - 8 = 89 pixels.
            caption.remove(QLatin1Char('&'));
            const int needed = control->fontMetrics().horizontalAdvance(caption);
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                    .arg(control->objectName(), caption)
                                                    .arg(needed)
                                                    .arg(room)));
            QVERIFY2(control->fontMetrics().height() <= control->height(), qPrintable(control->objectName()));
        }
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        for (const char* button : {"btnLoad", "btnSave", "btnResetDate", "btnSumTotal", "btnSetCityInfo"})
            QTest::addRow("Enter on %s", button)
                << QString::fromLatin1(button) << int(Qt::Key_Return) << Qt::KeyboardModifiers{};
        // Qt reports the main Enter as Key_Return and the keypad's as Key_Enter with
        // KeypadModifier, so code that handles one does not thereby handle the other.
        QTest::newRow("the keypad's Enter on btnSave")
            << QStringLiteral("btnSave") << int(Qt::Key_Enter) << Qt::KeyboardModifiers{Qt::KeypadModifier};
        QTest::newRow("Space on btnSave") << QStringLiteral("btnSave") << int(Qt::Key_Space) << Qt::KeyboardModifiers{};
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));  // enables every button
        auto* control = editor.find<QPushButton>(button);
        control->setFocus();
        QSignalSpy clicked(control, &QAbstractButton::clicked);

        QTest::keyPress(control, Qt::Key(key), modifiers);
        QVERIFY(control->isDown());  // the sign that it is being pressed
        QTest::keyRelease(control, Qt::Key(key), modifiers);

        // Exactly one click: a button that acted on the press and again on the release would count
        // two.
        QCOMPARE(clicked.count(), 1);
    }

    // The press of Enter that closes a dialog is not on the button its release reaches.
    void aReleaseOfEnterAlonePressesNoButton()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        auto* save = editor.find<QPushButton>(QStringLiteral("btnSave"));
        save->setFocus();
        QSignalSpy clicked(save, &QAbstractButton::clicked);
        // Sends a release with no press before it, as the button gets when a dialog closes on the
        // press and focus returns here. A click would start a Save nobody asked for.
        QTest::keyRelease(save, Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
    }

    void tabVisitsTheControlsInTheirKeyboardOrder()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));  // enables every button
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the loop sends its keys to that widget.
        editor.window.activateWindow();
        editor.find(QStringLiteral("btnLoad"))->setFocus();
        // Starts with the control after btnLoad and ends with btnLoad, so the 23 presses also
        // prove that the chain closes. The "Cities" page is showing, so controls of other pages,
        // such as sePlayer, are not visited.
        const QStringList expected{
            "btnSave",        "btnBackups",   "btnChanges",     "TabbedNotebook1", "lbCities",    "seCulture",
            "seFoodUse",      "seFoodStore",  "seProductWaste", "seProductEff",    "seCorrupt",   "seCommHappy",
            "seCommResearch", "seCommIncome", "seFoodTotal",    "seProductTotal",  "seCommTotal", "btnSetCityInfo",
            "btnSumTotal",    "seTurn",       "edtDate",        "btnResetDate",    "btnLoad"};
        QStringList visited;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // If a nameless widget inside a control holds the focus, the nearest named ancestor is
            // recorded.
            while (focus && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            // The tab bar inside a QTabWidget has an object name given by Qt, which stops the loop
            // above too early; its parent is the notebook the list expects.
            if (qobject_cast<QTabBar*>(QApplication::focusWidget()))
                focus = QApplication::focusWidget()->parentWidget();
            visited << (focus ? focus->objectName() : QString());
        }
        QCOMPARE(visited, expected);
    }

    // Each box is called what its label says, and tells its own value and range.
    void everyBoxHasItsLabelsNameAndItsValue_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        // QtTest wants each streamed value to have exactly its column's type, hence the qlonglong
        // braces and the LL suffixes in the rows.
        QTest::addColumn<qlonglong>("value");  // the value interface's; none for the date
        QTest::addColumn<qlonglong>("minimum");
        QTest::addColumn<qlonglong>("maximum");
        constexpr qlonglong kLeast = std::numeric_limits<std::int32_t>::min();
        constexpr qlonglong kMost = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("turn") << "seTurn"
                              << "Turns (0..539)" << qlonglong{kSavedTurn} << 0LL << 539LL;
        // The -1 says that the date has no value interface; its two range columns are never
        // compared.
        QTest::newRow("date") << "edtDate"
                              << "Date" << -1LL << 0LL << 0LL;
        QTest::newRow("culture") << "seCulture"
                                 << "Culture" << qlonglong{CityValue(0, Culture)} << kLeast << kMost;
        QTest::newRow("income") << "seCommIncome"
                                << "Income" << qlonglong{CityValue(0, CommIncome)} << kLeast << kMost;
        QTest::newRow("food total") << "seFoodTotal"
                                    << "Food (Total)" << qlonglong{CityValue(0, FoodTotal)} << kLeast << kMost;
        // The label itself reads "Production (Waste) :", as namedControls_data has it, so the
        // accessible name must drop the space and colon at the end.
        QTest::newRow("production waste")
            << "seProductWaste"
            << "Production (Waste)" << qlonglong{CityValue(0, ProductWaste)} << kLeast << kMost;
    }
    void everyBoxHasItsLabelsNameAndItsValue()
    {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(qlonglong, value);
        QFETCH(qlonglong, minimum);
        QFETCH(qlonglong, maximum);
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(editor.find(box));
        QVERIFY(control);
        QCOMPARE(control->text(QAccessible::Name), name);
        QAccessibleValueInterface* shown = control->valueInterface();
        // Both directions are checked: a number box must have the interface and the date must not.
        // A row therefore can't use -1 as a real value.
        QCOMPARE(shown != nullptr, value != -1);
        if (!shown)
            return;
        QCOMPARE(control->role(), QAccessible::SpinBox);
        QCOMPARE(shown->currentValue().toLongLong(), value);
        QCOMPARE(shown->minimumValue().toLongLong(), minimum);
        QCOMPARE(shown->maximumValue().toLongLong(), maximum);
        // The text form must be the plain digits, without group separators.
        QCOMPARE(control->text(QAccessible::Value), QString::number(value));
    }

    void theCityBoxesHaveTwelveNames()
    {
        Editor editor;
        QSet<QString> names;
        // A set drops duplicates, so two boxes that shared a name would leave fewer names than
        // city fields.
        for (IntSpinBox* box : editor.find(QStringLiteral("gbCityInfo"))->findChildren<IntSpinBox*>())
            names << QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
        QCOMPARE(static_cast<std::size_t>(names.size()), kCityFieldCount);
        // A box without a name of its own could be announced by its frame's title, which would not
        // tell it from the others.
        QVERIFY(!names.contains(QStringLiteral("City Information")));
    }

    // A screen reader meets a list of names, not a table of cells.
    void cityListIsAListOfNamesToAssistiveTechnology()
    {
        Editor editor;
        editor.load(editor.writeSave(QStringLiteral("game.sav"), TestSave()));
        auto* view = editor.find<QAbstractItemView>(QStringLiteral("lbCities"));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Cities"));
        QCOMPARE(list->childCount(), 2);

        QStringList names;
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* item = list->child(row);
            QVERIFY(item);
            QCOMPARE(item->role(), QAccessible::ListItem);
            // Parent, index and child must agree, since a screen reader moves through the list in
            // both directions.
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), row);
            // After a Load the first city, and no other, is selected.
            QCOMPARE(item->state().selected, row == 0);
            names << item->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Rome"), QStringLiteral("Troy")}));
        QCOMPARE(list->child(1), list->child(1));  // one interface per row, however often asked
        // TestSave has two cities, so row 2 is the first one past the end and must give null.
        QVERIFY(!list->child(2));

        // rect() and childAt() both use screen coordinates, so the centre of the row can be passed
        // on unchanged.
        const QRect troy = list->child(1)->rect();
        QCOMPARE(list->childAt(troy.center().x(), troy.center().y()), list->child(1));
    }
};

// Defines run_window_controls_test. The moc file is included below because a class with Q_OBJECT
// in a .cpp file needs its meta-object code in the same file.
O3_WINDOW_TEST(window_controls_test, WindowControlsTest)
#include "window_controls_test.moc"
