// Changes… lists what Save would write, from the rows Save itself goes by: after the Save the file
// holds every new value listed, and no other byte changed. The Player box shows and edits any
// player's bit of each advance word; ticks for every player are kept, listed and saved.
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "window_test_runner.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>

#include <functional>

// Lets QVariant carry a std::function, so that each data row can bring its own edit. It
// specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<void(Editor&)>)

namespace {

// One line of the Changes list. The two values stay as the text shown, so tests can check the
// notation as well; ValueOf turns them into numbers.
struct Row {
    QString what;
    qint64 offset;
    QString before;
    QString after;
};

void TypeInto(Editor& editor, const QString& box, const QString& text)
{
    auto* control = editor.find<IntSpinBox>(box);
    control->selectAll();
    QTest::keyClicks(control, text);
}

// The click toggles, so the same call ticks an advance the shown player lacks and clears one the
// player has. The first tab is brought forward so that the box is on the visible page.
void ClickAdvance(Editor& editor, int number)
{
    editor.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(0);
    auto* box = editor.find<QCheckBox>(QStringLiteral("cb%1").arg(number));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));  // on the tick box
}

// A failed QCOMPARE returns from this helper only: the test is marked as failed, but its caller
// runs on.
void ShowPlayer(Editor& editor, int player)
{
    auto* box = editor.find<QSpinBox>(QStringLiteral("sePlayer"));
    box->selectAll();
    QTest::keyClicks(box, QString::number(player));
    QCOMPARE(box->value(), player);
}

// Reads the rows through the view's model, so rows scrolled out of sight are included. The columns
// are taken in the order of Row's members.
std::vector<Row> ListedChanges(Editor& editor)
{
    editor.click(QStringLiteral("btnChanges"));
    const QAbstractItemModel* list = editor.find<QTreeView>(QStringLiteral("tvChanges"))->model();
    std::vector<Row> rows;
    for (int row = 0; row < list->rowCount(); ++row) {
        const auto cell = [&](int column) { return list->index(row, column).data().toString(); };
        rows.push_back({cell(0), cell(1).toLongLong(), cell(2), cell(3)});
    }
    return rows;
}

// The value a row shows, as the file holds it: decimal, or an advance word in hex.
std::uint32_t ValueOf(const QString& text)
{
    // "0x0000010A" is read as hex and gives 266; "-5" is read as a signed decimal and becomes
    // 0xFFFFFFFB, the form in which four bytes of the file are read back. Text that is neither
    // ends the run, since no return value could stand for failure.
    bool ok = false;
    const auto value = text.startsWith(QStringLiteral("0x")) ? text.mid(2).toUInt(&ok, 16)
                                                             : static_cast<std::uint32_t>(text.toInt(&ok));
    if (!ok)
        qFatal("no value: %s", qPrintable(text));
    return value;
}

int WidthOf(const Row& row)
{
    return row.what == QStringLiteral("turn") || row.what == QStringLiteral("year") ? 2 : 4;
}

// Cuts a value down to the bytes its field has, so that a negative number in a two-byte field
// compares equal to the two bytes read from the file: -5 becomes 0xFFFB.
std::uint32_t Masked(std::uint32_t value, int width)
{
    return width == 2 ? value & 0xFFFF : value;
}

}  // namespace

class ChangesWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a save, an edit made through the controls, and the names the list must then
    // show, in that order.
    void theListIsWhatSaveWrites_data()
    {
        QTest::addColumn<Bytes>("save");
        QTest::addColumn<std::function<void(Editor&)>>("edit");
        QTest::addColumn<QStringList>("what");
        // Only the turn is typed, yet the year must be listed too, because it follows the turn.
        QTest::newRow("turn typed") << TestSave() << std::function([](Editor& e) {
            TypeInto(e, QStringLiteral("seTurn"), "141");
        }) << QStringList{"turn", "year"};
        QTest::newRow("Reset Date") << TestSave() << std::function([](Editor& e) {
            e.click(QStringLiteral("btnResetDate"));
        }) << QStringList{"turn", "year"};
        QTest::newRow("advance ticked") << TestSave() << std::function([](Editor& e) { ClickAdvance(e, 2); })
                                        << QStringList{"advance 2 \"Masonry\", player 1"};
        QTest::newRow("advance cleared") << TestSave() << std::function([](Editor& e) { ClickAdvance(e, 1); })
                                         << QStringList{"advance 1 \"Bronze Working\", player 1"};
        // The -5 checks that a negative value is listed and written correctly in four bytes.
        QTest::newRow("city updated") << TestSave() << std::function([](Editor& e) {
            TypeInto(e, QStringLiteral("seCulture"), "77");
            TypeInto(e, QStringLiteral("seFoodStore"), "-5");
            e.click(QStringLiteral("btnSetCityInfo"));
        }) << QStringList{"city 0 \"Rome\" culture", "city 0 \"Rome\" food_store"};
        // A city whose culture lies on advance 5's word: both are listed, with every player whose
        // bit the culture changes.
        Bytes sharing = TestSave();
        // With the word at 0, a culture of 10, binary 1010, sets bits 1 and 3 and no others, which
        // is why players 1 and 3 are expected.
        PutLittleEndian(sharing, AdvanceWord(5), 0, 4);
        PutCity(sharing, AdvanceWord(5) + 148, "Inside");
        QTest::newRow("fields sharing bytes") << sharing << std::function([](Editor& e) {
            TypeInto(e, QStringLiteral("seCulture"), "10");
            e.click(QStringLiteral("btnSetCityInfo"));
        }) << QStringList{"advance 5 \"The Wheel\", players 1, 3", "city 0 \"Inside\" culture"};
    }
    void theListIsWhatSaveWrites()
    {
        QFETCH(Bytes, save);
        QFETCH(std::function<void(Editor&)>, edit);
        QFETCH(QStringList, what);
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), save);
        editor.load(path);
        edit(editor);
        // Copies taken before the list is opened, to show that building it leaves both the image
        // and the pending edits alone.
        const ImageBytes image = editor.state.SaveBuf;
        const auto edits = editor.state.FileBytes;

        const std::vector<Row> rows = ListedChanges(editor);
        QVERIFY(editor.state.SaveBuf == image && editor.state.FileBytes == edits);  // looking changes nothing
        QStringList listed;
        for (const Row& row : rows)
            listed << row.what;
        QCOMPARE(listed, what);

        editor.click(QStringLiteral("btnSave"));
        const Bytes written = ReadFile(path.toStdString());
        QCOMPARE(written.size(), save.size());
        // The old value is checked against the save as it was before the edit and the new one
        // against the written file, so a wrong offset or width fails here as well.
        for (const Row& row : rows) {
            const auto at = static_cast<std::size_t>(row.offset);
            QCOMPARE(GetLittleEndian(save, at, WidthOf(row)), Masked(ValueOf(row.before), WidthOf(row)));
            QCOMPARE(GetLittleEndian(written, at, WidthOf(row)), Masked(ValueOf(row.after), WidthOf(row)));
        }
        // The other direction: a byte that differs must lie within some row's offset up to, but
        // not including, offset plus width. Together with the loop above, this ties the list to
        // the file both ways.
        for (std::size_t at = 0; at < save.size(); ++at) {
            if (save[at] == written[at])
                continue;
            QVERIFY2(std::any_of(rows.begin(), rows.end(),
                                 [&](const Row& row) {
                                     return static_cast<qint64>(at) >= row.offset &&
                                            static_cast<qint64>(at) < row.offset + WidthOf(row);
                                 }),
                     qPrintable(QStringLiteral("byte %1 changed and is not listed").arg(at)));
        }
        QCOMPARE(editor.find<QTreeView>(QStringLiteral("tvChanges"))->model()->rowCount(), 0);  // followed the Save
        QVERIFY(editor.find<QLabel>(QStringLiteral("lblChangesOf"))->text().startsWith(QStringLiteral("Nothing")));
    }

    // Advance 1 is known by players 1 and 8, advance 2 by everyone but player 1.
    void everyPlayersTicksAreKeptListedAndSaved()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        // The ticks of advances 1 and 2 for whichever player is shown at the time of the call.
        const auto ticks = [&] {
            return std::pair(editor.find<QCheckBox>(QStringLiteral("cb1"))->isChecked(),
                             editor.find<QCheckBox>(QStringLiteral("cb2"))->isChecked());
        };
        QCOMPARE(ticks(), std::pair(true, false));
        ShowPlayer(editor, 3);
        QCOMPARE(ticks(), std::pair(false, true));
        // Advance 1 gains bit 3 for player 3: 0x102 | 0x8 = 0x10A, the value the list must show
        // below.
        ClickAdvance(editor, 1);
        ShowPlayer(editor, 1);
        // Player 3's new tick must not show for player 1, while the window still counts as
        // modified although that edit is out of sight.
        QCOMPARE(ticks(), std::pair(true, false));
        QVERIFY(editor.window.isWindowModified());
        // Player 1 is the only one without advance 2, so this tick fills the word to 0xFFFFFFFF.
        ClickAdvance(editor, 2);
        ShowPlayer(editor, 3);
        QCOMPARE(ticks(), std::pair(true, true));

        const std::vector<Row> rows = ListedChanges(editor);
        // Changes are listed per advance word, and each row names only the player whose bit
        // differs, not everyone who knows the advance.
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[0].what, QStringLiteral("advance 1 \"Bronze Working\", player 3"));
        QCOMPARE(rows[0].after, QStringLiteral("0x0000010A"));
        QCOMPARE(rows[1].what, QStringLiteral("advance 2 \"Masonry\", player 1"));
        QCOMPARE(rows[1].after, QStringLiteral("0xFFFFFFFF"));

        editor.click(QStringLiteral("btnSave"));
        // Built from the untouched save with just the two words replaced, so a change to any other
        // byte fails the comparison.
        Bytes expected = TestSave();
        PutLittleEndian(expected, AdvanceWord(1), 0x10A, 4);
        PutLittleEndian(expected, AdvanceWord(2), 0xFFFFFFFF, 4);
        QCOMPARE(Difference(ReadFile(path.toStdString()), expected), QString());

        editor.load(path);  // the player shown stays
        QCOMPARE(editor.find<QSpinBox>(QStringLiteral("sePlayer"))->value(), 3);
        // After the reload these ticks come from the saved file, no longer from edits held in the
        // window.
        QCOMPARE(ticks(), std::pair(true, true));
        QCOMPARE(editor.dialogs.messages, QStringList{});
    }
};

O3_WINDOW_TEST(changes_window_test, ChangesWindowTest)
#include "changes_window_test.moc"
