// Damaged and hostile files loaded through the window as a user would: none may crash or hang
// the editor, each that cannot be edited is refused with a message naming it, the window stays
// usable, and no later Save writes anywhere but into the file that was loaded.
#include "editor_fixture.h"
#include "save_watcher.h"
#include "window_test_runner.h"

#include <QAbstractItemView>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

// Every byte is zero but the turn, which is 10, so each count or offset read from this header is
// zero unless a row sets it.
Bytes Header(std::size_t size)
{
    Bytes save(size, 0);
    PutLittleEndian(save, kTurnAt, 10, 2);
    return save;
}

// The count goes in as its 32-bit two's complement, so -300 is stored as 0xFFFFFED4 and tests
// whether the loader takes the field as signed. The file keeps its 1500 bytes whatever the count
// claims.
Bytes WithCount(std::int32_t count)
{
    Bytes save = Header(1500);
    PutLittleEndian(save, kAdvanceCountAt, static_cast<std::uint32_t>(count), 4);
    return save;
}

Bytes WithCity(std::size_t position, std::string_view name)
{
    Bytes save = Header(1600);
    PutCity(save, position, name);
    return save;
}

// Back-to-back tags up to 5 MiB behind header bytes of the given length.
Bytes TagsBehind(Bytes save)
{
    // Five bytes are added while they still fit, so the size never passes 5 MiB. From nothing that
    // gives 1048576 tags, behind a 1500-byte header 1048276, and both files end at exactly 5242880
    // bytes, the size one of the messages below names.
    save.reserve(5 << 20);
    while (save.size() + 5 <= (5u << 20))
        save.insert(save.end(), {'C', 'I', 'T', 'Y', 0x94});
    return save;
}

// How Qt shows text in a label or tooltip that may take it as markup: as it is, or as the
// plain text of the markup it seems to be.
QString ShownAs(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    // Plain text and text that Qt does not take for markup come back unchanged. Anything else goes
    // through a document that drops the tags, so a raw name with tags comes back shorter than it
    // was, while an escaped one comes back as the name itself.
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Whether image holds a red pixel, as a font tag of markup would paint.
bool HasRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The limits leave room for the blended edges of letters: pure red (255, 0, 0) counts,
            // but a light grey such as (200, 200, 200) does not, since its green and blue are too
            // high.
            if (pixel.red() > 160 && pixel.green() < 100 && pixel.blue() < 100)
                return true;
        }
    }
    return false;
}

}  // namespace

// QTest keeps column values in a QVariant, which needs the type declared. The macro specializes a
// Qt template, so it stands outside the unnamed namespace and before the first use of the type.
Q_DECLARE_METATYPE(std::function<Bytes()>)

class HostileFilesTest : public QObject {
    Q_OBJECT

private slots:
    void eachFileIsRefusedOrLoadedSafely_data()
    {
        QTest::addColumn<std::function<Bytes()>>("content");
        QTest::addColumn<QString>("message");  // part of the message, "" where the file loads quietly
        QTest::addColumn<bool>("loads");
        // A row holds the function that builds the file, not its bytes, so the 5 MiB files are
        // built only when their own row runs.
        const auto row = [](const char* name, std::function<Bytes()> content, const char* message, bool loads) {
            QTest::newRow(name) << std::move(content) << QString::fromLatin1(message) << loads;
        };
        row(
            "empty", [] { return Bytes{}; }, "Offset 822 lies outside the file's 0 bytes", false);
        row(
            "one byte", [] { return Bytes{0x43}; }, "Offset 822 lies outside the file's 1 bytes", false);
        // This row and the next sit on either side of one boundary. With 827 bytes the last offset
        // is 826, so a two-byte field there lacks its second byte; with 828 it fits, and reading
        // gets as far as offset 1058.
        row(
            "827 bytes", [] { return Header(827); },
            "The 2 bytes at offset 826 run past the end of the file's 827 bytes", false);
        row(
            "828 bytes", [] { return Header(828); }, "Offset 1058 lies outside the file's 828 bytes", false);
        row(
            "advance table past the end", [] { return WithCount(1000); }, "outside the file's 1500 bytes", false);
        row(
            "advance table before the start", [] { return WithCount(-300); }, "Offset -134 lies outside", false);
        row(
            "tag at offset 0", [] { return WithCity(0, "Zero"); }, "", true);
        // The file loads although one city is out of reach, so a message and a successful load go
        // together here. The offset is 100 - 148 = -48, and 148 is also how far before kRome the
        // disk test finds a city's culture.
        row(
            "tag 100 bytes from the start", [] { return WithCity(100, "Edge"); },
            "City 0 \"Edge\" cannot be shown or changed: its values would reach offset -48", true);
        row(
            "name running to the end",
            [] {
                Bytes save = Header(1600);
                PutCity(save, 1500, "");
                // Bytes 1508 to 1599 are all 'N', so no zero byte ends the name before the file
                // does.
                std::fill(save.begin() + 1508, save.end(), 'N');
                return save;
            },
            "outside the file's 1600 bytes", true);
        // Without a header the fields are read out of tag bytes, which give an offset beyond the
        // file. The next row has the same size but a zeroed header, and must load without a
        // message.
        row(
            "5 MiB of back-to-back tags", [] { return TagsBehind({}); }, "lies outside the file's 5242880 bytes",
            false);
        row(
            "a sound header and a million back-to-back tags", [] { return TagsBehind(Header(1500)); }, "", true);
    }
    void eachFileIsRefusedOrLoadedSafely()
    {
        QFETCH(std::function<Bytes()>, content);
        QFETCH(QString, message);
        QFETCH(bool, loads);
        Editor editor;
        const QString good = editor.writeSave(QStringLiteral("good.sav"), TestSave());
        // A good save is loaded first, so that a refusal has something to fall back on: the window
        // must then still show this file, and Save must still belong to it.
        editor.load(good);
        const Bytes hostileBytes = content();
        const QString hostile = editor.writeSave(QStringLiteral("hostile.sav"), hostileBytes);

        editor.load(hostile);

        if (message.isEmpty()) {
            QCOMPARE(editor.dialogs.messages, QStringList{});
        } else {
            QCOMPARE(editor.dialogs.messages.size(), 1);
            QVERIFY2(editor.dialogs.messages[0].contains(message) && editor.dialogs.messages[0].contains(hostile),
                     qPrintable(editor.dialogs.messages[0]));
        }
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), loads ? hostile : good);

        // Nothing was edited, so Save must leave both files byte for byte as they were, whichever
        // of them the window now holds.
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(Difference(ReadFile(hostile.toStdString()), hostileBytes), QString());
        QCOMPARE(Difference(ReadFile(good.toStdString()), TestSave()), QString());

        // Loading the good save again shows that the window still works: both its cities must be
        // listed, with nothing left over from the other file.
        editor.load(good);
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), good);
        QCOMPARE(editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->model()->rowCount(), 2);
    }

    // A folder and a city named like markup are shown as the text they are, never rendered.
    void namesThatLookLikeMarkupAreShownAsText()
    {
        Editor editor;
        const QString folder = QStringLiteral("<h1><font color=red>SAVED OK - NO BACKUP NEEDED");
        QDir().mkpath(editor.path(folder));
        const QString city = QStringLiteral("<font color=red>Troy");
        const QString path = editor.writeSave(folder + QStringLiteral("/game.sav"), TwoCitySave(city.toStdString()));

        editor.load(path);

        QCOMPARE(editor.dialogs.messages, QStringList{});
        auto* fileName = editor.find<QLabel>(QStringLiteral("lblFileName"));
        // The label has a text format of its own, which decides how its text is shown. The
        // tooltips below have none, so they are judged by Qt's guess.
        QCOMPARE(ShownAs(fileName->text(), fileName->textFormat()), path);
        QVERIFY(!HasRed(fileName->grab().toImage()));
        QCOMPARE(ShownAs(fileName->toolTip()), path);
        const QAbstractItemModel* cities = editor.find<QAbstractItemView>(QStringLiteral("lbCities"))->model();
        QCOMPARE(ShownAs(cities->index(1, 0).data(Qt::ToolTipRole).toString()), city);

        // The game writes a save that cannot be loaded: the notice's detail names the file.
        auto* watcher = editor.find<SaveWatcher>(QStringLiteral("saveWatcher"));
        // The spy must exist before the file is written, or a signal sent early would be missed.
        // No settle policy is put in place here, so the wait covers the editor's own.
        QSignalSpy settled(watcher, &SaveWatcher::settled);
        // 500 bytes end before offset 822, where the short files above already fail, so this can't
        // load whatever the random bytes are.
        WriteFile(path.toStdString(), RandomBytes(500, 1));
        QVERIFY(settled.wait(20000));
        const auto* notice = editor.find<QLabel>(QStringLiteral("lblDiskNotice"));
        QVERIFY(notice->isVisible());
        QVERIFY2(ShownAs(notice->toolTip()).contains(path), qPrintable(ShownAs(notice->toolTip())));
    }

    void aFileOverTheSizeLimitOrAFolderIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("one byte over 64 MiB")
            << "huge.sav"
            << "up to 64 MiB";
        QTest::newRow("a folder") << "folder"
                                  << "folder";
    }
    void aFileOverTheSizeLimitOrAFolderIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Editor editor;
        const QString good = editor.writeSave(QStringLiteral("good.sav"), TestSave());
        editor.load(good);
        const QString path = editor.path(name);
        if (name == QStringLiteral("folder")) {
            QDir().mkpath(path);
        } else {
            WriteFile(path.toStdString(), {});
            // Resizing needs a file that exists, hence the empty one first. The new size is
            // 67108864 + 1 bytes, reached without building such a buffer in memory.
            std::filesystem::resize_file(path.toStdString(), (64u << 20) + 1);
        }

        editor.load(path);

        QCOMPARE(editor.dialogs.messages.size(), 1);
        QVERIFY2(editor.dialogs.messages[0].contains(message) && editor.dialogs.messages[0].contains(path),
                 qPrintable(editor.dialogs.messages[0]));
        QCOMPARE(editor.text(QStringLiteral("lblFileName")), good);
        editor.click(QStringLiteral("btnSave"));
        QCOMPARE(Difference(ReadFile(good.toStdString()), TestSave()), QString());
    }
};

O3_WINDOW_TEST(hostile_files_test, HostileFilesTest)
#include "hostile_files_test.moc"
