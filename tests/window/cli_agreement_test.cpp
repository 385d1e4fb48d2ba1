// The window and o3save show the same save the same way, and list the same changes.
#include "cities.h"
#include "city_boxes.h"
#include "editor_fixture.h"
#include "int_spin_box.h"
#include "run_o3save.h"
#include "window_test_runner.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QTabWidget>
#include <QTreeView>

#include <nlohmann/json.hpp>

// Gives one save file to both programs and compares the texts of the window's widgets with what
// o3save prints. The reference is the other program's output and not a table of constants, so a
// value formatted or read differently by one side shows up as a mismatch.
class CliAgreementTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowAndInfoAgree()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        const O3saveRun info = RunO3save({"info", "--json", path.toStdString()},
                                         editor.path(QStringLiteral("data")).toStdString(),
                                         editor.scratch.path().toStdString());
        // Checked before parsing, because a failed run may print no JSON and parse would then
        // throw.
        QCOMPARE(info.status, 0);
        const auto report = nlohmann::json::parse(info.out);

        QCOMPARE(editor.text(QStringLiteral("lblFilesize")),
                 QStringLiteral("File size in bytes: %1").arg(report["size"].get<int>()));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QString::number(report["turn"].get<int>()));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QString::fromStdString(report["date"].get<std::string>()));
        for (const auto& advance : report["advances"]) {
            // The check boxes are named by the advance's number, so number 2 in the report is
            // looked up as "cb2".
            const auto* box = editor.find<QCheckBox>(QStringLiteral("cb%1").arg(advance["number"].get<int>()));
            QCOMPARE(box->text(), QString::fromStdString(advance["name"].get<std::string>()));
            QCOMPARE(box->isChecked(), advance["known"].get<bool>());
        }
        const QAbstractItemModel* list = editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->model();
        // The loop below uses the row as an index into the report, so both lengths must agree
        // first.
        QCOMPARE(list->rowCount(), static_cast<int>(report["cities"].size()));
        for (int row = 0; row < list->rowCount(); ++row)
            QCOMPARE(list->index(row, 0).data().toString(),
                     QString::fromStdString(
                         report["cities"][static_cast<std::size_t>(row)]["name"].get<std::string>()));
        // No row has been clicked, so the boxes still show the city selected by loading, the
        // report's city 0.
        for (const CityBox& box : kCityBoxes)
            QCOMPARE(editor.text(QString::fromLatin1(box.name)),
                     QString::number(report["cities"][0][std::string(kCityFields[box.field].key)].get<int>()));
    }

    // The same edits, made in the window and given to "o3save set --dry-run": the same rows.
    void changesAndSetDryRunListTheSameRows()
    {
        Editor editor;
        const QString path = editor.writeSave(QStringLiteral("game.sav"), TestSave());
        editor.load(path);
        auto* turn = editor.find<IntSpinBox>(QStringLiteral("seTurn"));
        turn->selectAll();
        QTest::keyClicks(turn, QStringLiteral("141"));
        // Brings the page forward before the click, since a mouse click is meant for a visible
        // widget.
        editor.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(0);
        auto* masonry = editor.find<QCheckBox>(QStringLiteral("cb2"));
        // Aims near the left edge at half height. A check box can be wider than its indicator and
        // text, and a click at its centre could then miss the part that reacts.
        QTest::mouseClick(masonry, Qt::LeftButton, {}, QPoint(8, masonry->height() / 2));
        auto* culture = editor.find<IntSpinBox>(QStringLiteral("seCulture"));
        culture->selectAll();
        QTest::keyClicks(culture, QStringLiteral("5"));
        // The typed culture counts as a change only once it is taken over from the box, so this
        // comes before the list of changes is opened.
        editor.click(QStringLiteral("btnSetCityInfo"));
        editor.click(QStringLiteral("btnChanges"));
        const QAbstractItemModel* shown = editor.find<QTreeView>(QStringLiteral("tvChanges"))->model();

        // The window has saved nothing, so o3save reads the file as it was first written. Each
        // option repeats one edit: --grant 2 is the click on cb2, and --city 0 is the city the
        // boxes showed.
        const O3saveRun set = RunO3save(
            {"set", path.toStdString(), "--turn", "141", "--grant", "2", "--city", "0", "--culture", "5", "--dry-run"},
            editor.path(QStringLiteral("data")).toStdString(), editor.scratch.path().toStdString());
        QCOMPARE(set.status, 0);
        QStringList lines = QString::fromStdString(set.out).split(u'\n', Qt::SkipEmptyParts);
        // Heading and closing line are taken off here, so that the lines left match the table row
        // for row.
        QCOMPARE(lines.takeFirst().simplified(), QStringLiteral("what offset old new"));
        QCOMPARE(lines.takeLast(), QStringLiteral("dry run: nothing written"));
        QCOMPARE(shown->rowCount(), lines.size());
        for (int row = 0; row < shown->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << shown->index(row, column).data().toString();
            // The printed columns are padded with spaces; simplified reduces each gap to one, the
            // same separator that joins the cells.
            QCOMPARE(lines[row].simplified(), cells.join(u' '));
        }
    }
};

O3_WINDOW_TEST(cli_agreement_test, CliAgreementTest)
#include "cli_agreement_test.moc"
