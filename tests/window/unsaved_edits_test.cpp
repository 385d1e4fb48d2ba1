// No edit is lost without a question: closing the window or loading another save while edits
// are unsaved asks Save, Discard or Cancel; the caption marks unsaved edits.
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QWindow>

#include <functional>

using Answer = Dialogs::UnsavedEdits;

// Answers are queued in dialogs.unsavedAnswers before the step that asks, and each question asked
// is kept in dialogs.unsavedQuestions. The tests check both the number of questions and the path
// they name.
class UnsavedEditsTest : public QObject {
    Q_OBJECT

private:
    static constexpr char kCaption[] = "Orbantis 3 Savegame Editor Beta v0.30";

    static void typeTurn(Editor& editor, const QString& turn)
    {
        auto* box = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        // Makes the keys replace the loaded turn instead of adding digits to it.
        box->selectAll();
        QTest::keyClicks(box, turn);
    }

    // Takes a path and not the editor, so a test can still look at the first save after the editor
    // has gone on to the second. Each step of the tests has its own turn: 140 as loaded, 141 as
    // typed, 150 as written from outside.
    static std::uint32_t turnOnDisk(const QString& path)
    {
        return GetLittleEndian(ReadFile(path.toStdString()), 822, 2);
    }

    // The caption the platform is given: the placeholder [*] becomes "*" or nothing.
    static QString shownCaption(const Editor& editor) { return editor.window.windowHandle()->title(); }

private slots:
    void theCaptionMarksUnsavedEdits_data()
    {
        QTest::addColumn<std::function<void(Editor&)>>("edit");
        QTest::addColumn<bool>("unsaved");
        const auto clickAdvance = [](Editor& e) {
            // The tick box has to be on the visible page, or the click would not work as a
            // player's click does.
            e.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(0);
            auto* box = e.find<QCheckBox>(QStringLiteral("cb2"));
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on the tick box
        };
        const auto typeCulture = [](Editor& e) {
            auto* box = e.find<IntSpinBox>(QStringLiteral("seCulture"));
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("77"));
        };
        QTest::newRow("turn typed") << std::function([](Editor& e) { typeTurn(e, QStringLiteral("141")); }) << true;
        QTest::newRow("Reset Date") << std::function([](Editor& e) { e.click(QStringLiteral("btnResetDate")); })
                                    << true;
        QTest::newRow("advance ticked") << std::function<void(Editor&)>(clickAdvance) << true;
        // The second click brings back the loaded state, and the mark has to go with it: what
        // counts is a difference from the file, not that something was touched. clickAdvance is
        // captured by value because the row outlives this function.
        QTest::newRow("advance ticked and cleared") << std::function([clickAdvance](Editor& e) {
            clickAdvance(e);
            clickAdvance(e);
        }) << false;
        // Typing in a city box alone changes nothing to be saved; only the button takes the value
        // over. The last row types the same without the button and expects no mark.
        QTest::newRow("city updated") << std::function([typeCulture](Editor& e) {
            typeCulture(e);
            e.click(QStringLiteral("btnSetCityInfo"));
        }) << true;
        QTest::newRow("city box typed, not updated") << std::function<void(Editor&)>(typeCulture) << false;
    }
    void theCaptionMarksUnsavedEdits()
    {
        QFETCH(std::function<void(Editor&)>, edit);
        QFETCH(bool, unsaved);
        const QString designed = QString::fromLatin1(kCaption);
        Editor editor;
        // The window opens without a mark, and loading a save must not set one, although it fills
        // all the boxes.
        QCOMPARE(shownCaption(editor), designed);
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        QCOMPARE(shownCaption(editor), designed);

        edit(editor);
        QCOMPARE(editor.window.isWindowModified(), unsaved);
        QCOMPARE(shownCaption(editor), unsaved ? designed + u'*' : designed);

        // After a Save the editor's state and the file agree again, so the mark goes. In the rows
        // without an unsaved edit it was never there.
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(shownCaption(editor), designed);
        // The same edit once more does not always leave something unsaved: typing 141 again
        // repeats what is in the file, while another click on the tick box undoes what was saved.
        // Discard is queued for the rows in which the load has to ask.
        edit(editor);
        editor.dialogs.unsavedAnswers.push_back(Answer::Discard);
        editor.load(path);
        QCOMPARE(shownCaption(editor), designed);
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }

    void closingWithNothingUnsavedAsksNothing()
    {
        Editor editor;
        QVERIFY(editor.window.close());
        Editor loaded;
        loaded.load(loaded.writeSave(QStringLiteral("game.sav"), TestSave()));
        QVERIFY(loaded.window.close());
        // Joining the two lists lets one comparison cover both the window without a save and the
        // one with an unedited save.
        QCOMPARE(editor.dialogs.unsavedQuestions + loaded.dialogs.unsavedQuestions, QStringList{});
    }

    void closingWithEditsAsks_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("changedOnDisk");  // Save then asks whether to overwrite; no
        QTest::addColumn<bool>("closes");
        QTest::addColumn<std::uint32_t>("turnOnDisk");
        QTest::newRow("Save") << Answer::Save << false << true << 141u;
        QTest::newRow("Discard") << Answer::Discard << false << true << 140u;
        QTest::newRow("Cancel") << Answer::Cancel << false << false << 140u;
        // The player chooses Save but then declines to overwrite the changed file. Nothing has
        // been saved, so the window must stay open, or the edit would be lost after all; the file
        // keeps its 150.
        QTest::newRow("Save, not done") << Answer::Save << true << false << 150u;
    }
    void closingWithEditsAsks()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, changedOnDisk);
        QFETCH(bool, closes);
        QFETCH(std::uint32_t, turnOnDisk);
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        typeTurn(editor, QStringLiteral("141"));
        if (changedOnDisk) {
            Bytes newer = TestSave();
            // Turn 150 is neither the loaded nor the typed one, so the file shows afterwards whose
            // version it holds.
            PutLittleEndian(newer, 822, 150, 2);
            WriteFile(path.toStdString(), newer);
        }
        editor.dialogs.unsavedAnswers.push_back(answer);

        QCOMPARE(editor.window.close(), closes);

        QCOMPARE(editor.dialogs.unsavedQuestions.size(), 1);
        QVERIFY2(editor.dialogs.unsavedQuestions[0].contains(path), qPrintable(editor.dialogs.unsavedQuestions[0]));
        // The class name is needed because the fetched column of the same name hides the function
        // here.
        QCOMPARE(UnsavedEditsTest::turnOnDisk(path), turnOnDisk);
        QCOMPARE(editor.window.isVisible(), !closes);
        if (!closes) {
            // When the window stays, the edit must still be in the box and still count as unsaved,
            // so that the player can go on or try again.
            QCOMPARE(editor.text(QStringLiteral("seTurn")), QStringLiteral("141"));
            QVERIFY(editor.window.isWindowModified());
        }
    }

    void loadingOverEditsAsksFirst_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("changedOnDisk");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<std::uint32_t>("turnOnDisk");
        QTest::newRow("Save") << Answer::Save << false << true << 141u;
        QTest::newRow("Discard") << Answer::Discard << false << true << 140u;
        QTest::newRow("Cancel") << Answer::Cancel << false << false << 140u;
        // The Save is declined because the first file changed, so the second must not be loaded:
        // that would replace the very edit the player wanted to keep.
        QTest::newRow("Save, not done") << Answer::Save << true << false << 150u;
    }
    void loadingOverEditsAsksFirst()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, changedOnDisk);
        QFETCH(bool, loads);
        QFETCH(std::uint32_t, turnOnDisk);
        Editor editor;
        const QString first = editor.writeSave(QStringLiteral("first.sav"), TestSave());
        // Both files hold turn 140, so after the load the box tells only that the typed 141 is
        // gone. Which file is open has to be read from the label.
        const QString second = editor.writeSave(QStringLiteral("second.sav"), TestSave());
        editor.load(first);
        typeTurn(editor, QStringLiteral("141"));
        if (changedOnDisk) {
            Bytes newer = TestSave();
            PutLittleEndian(newer, 822, 150, 2);
            WriteFile(first.toStdString(), newer);
        }
        editor.dialogs.unsavedAnswers.push_back(answer);

        editor.load(second);

        QCOMPARE(editor.dialogs.unsavedQuestions.size(), 1);
        QVERIFY2(editor.dialogs.unsavedQuestions[0].contains(first), qPrintable(editor.dialogs.unsavedQuestions[0]));
        QCOMPARE(UnsavedEditsTest::turnOnDisk(first), turnOnDisk);
        // The first load has opened the file dialog once. The count stays at 1 when loading is
        // called off, which shows that the question comes before the player picks a file and not
        // after.
        QCOMPARE(editor.dialogs.askedFolders.size(), loads ? 2 : 1);  // the dialog opens only to load
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), loads ? second : first);
        QCOMPARE(editor.text(QStringLiteral("seTurn")), loads ? QStringLiteral("140") : QStringLiteral("141"));
    }
};

O3_WINDOW_TEST(unsaved_edits_test, UnsavedEditsTest)
#include "unsaved_edits_test.moc"
