// The window and "o3save info" show the same save the same way.
#include "cities.h"
#include "city_boxes.h"
#include "editor_fixture.h"
#include "run_o3save.h"

#include <QAbstractItemView>
#include <QCheckBox>

#include <nlohmann/json.hpp>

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
        QCOMPARE(info.status, 0);
        const auto report = nlohmann::json::parse(info.out);

        QCOMPARE(editor.text(QStringLiteral("lblFilesize")),
                 QStringLiteral("File size in bytes: %1").arg(report["size"].get<int>()));
        QCOMPARE(editor.text(QStringLiteral("seTurn")), QString::number(report["turn"].get<int>()));
        QCOMPARE(editor.text(QStringLiteral("edtDate")), QString::fromStdString(report["date"].get<std::string>()));
        for (const auto& advance : report["advances"]) {
            const auto* box = editor.find<QCheckBox>(QStringLiteral("cb%1").arg(advance["number"].get<int>()));
            QCOMPARE(box->text(), QString::fromStdString(advance["name"].get<std::string>()));
            QCOMPARE(box->isChecked(), advance["known"].get<bool>());
        }
        const QAbstractItemModel* list = editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->model();
        QCOMPARE(list->rowCount(), static_cast<int>(report["cities"].size()));
        for (int row = 0; row < list->rowCount(); ++row)
            QCOMPARE(list->index(row, 0).data().toString(),
                     QString::fromStdString(
                         report["cities"][static_cast<std::size_t>(row)]["name"].get<std::string>()));
        for (const CityBox& box : kCityBoxes)
            QCOMPARE(editor.text(QString::fromLatin1(box.name)),
                     QString::number(report["cities"][0][std::string(kCityFields[box.field].key)].get<int>()));
    }
};

QTEST_MAIN(CliAgreementTest)
#include "cli_agreement_test.moc"
