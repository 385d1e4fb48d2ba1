#include "city_list_view.h"
#include "city_row_delegate.h"
#include "window_test_runner.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <utility>

// Rows named by their number; counts the names asked for.
class NumberedRows : public QAbstractListModel {
public:
    explicit NumberedRows(int rows) : rows_(rows) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        ++namesAsked;
        return QString::number(index.row());
    }

    mutable int namesAsked = 0;

private:
    int rows_;
};

// A row of the list's width in font, as the view hands it to its delegate.
QStyleOptionViewItem RowOption(const QFont& font)
{
    QStyleOptionViewItem option;
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    option.rect = QRect(0, 0, 169, 13);
    option.palette.setColor(QPalette::Text, Qt::black);
    option.state = QStyle::State_Enabled;
    return option;
}

// The row delegate paints for index with option, on white.
QImage PaintedRow(const CityRowDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

class CityListViewTest : public QObject {
    Q_OBJECT

private:
    static constexpr int kPage = -1000;

    struct List {
        explicit List(int rows) : model(rows)
        {
            view.setModel(&model);
            view.resize(169, 361);
            view.show();
            view.setFocus();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            view.setCurrentIndex(model.index(0, 0));
        }

        int current() const { return view.currentIndex().row(); }
        bool shows(int row) const { return view.viewport()->rect().contains(view.visualRect(model.index(row, 0))); }

        NumberedRows model;
        CityListView view;
    };

private slots:
    void keysMoveTheCurrentRowAndScrollItIntoSight_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row");  // kPage: a page, the rows that fit, down from the first

        QTest::newRow("down") << 1000 << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("up at the top") << 1000 << QList<int>{Qt::Key_Up} << 0;
        QTest::newRow("end") << 1000000 << QList<int>{Qt::Key_End} << 999999;
        QTest::newRow("down at the end") << 1000 << QList<int>{Qt::Key_End, Qt::Key_Down} << 999;
        QTest::newRow("end, then home") << 1000 << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
        QTest::newRow("a page is the rows that fit") << 1000 << QList<int>{Qt::Key_PageDown} << kPage;
        QTest::newRow("a page up from the end") << 1000 << QList<int>{Qt::Key_End, Qt::Key_PageUp} << 999 - kPage;
        QTest::newRow("a page past the end") << 10 << QList<int>{Qt::Key_PageDown} << 9;
    }

    void keysMoveTheCurrentRowAndScrollItIntoSight()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        List list(rows);
        const int page = list.view.viewport()->height() / 13;
        row = row == kPage ? page : row == 999 - kPage ? 999 - page : row;
        for (const int key : keys)
            QTest::keyClick(&list.view, static_cast<Qt::Key>(key));
        QCOMPARE(list.current(), row);
        QVERIFY(list.shows(row));
        QVERIFY(list.view.selectionModel()->isRowSelected(row));
    }

    // After scrolling, the pointer's row is the one painted under it.
    void aClickSelectsTheRowUnderThePointer()
    {
        List list(1000);
        list.view.verticalScrollBar()->setValue(500);
        QVERIFY(list.shows(510));
        QCOMPARE(list.view.indexAt(list.view.visualRect(list.model.index(510, 0)).center()).row(), 510);
        QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {},
                          list.view.visualRect(list.model.index(510, 0)).center());
        QCOMPARE(list.current(), 510);
        QVERIFY(list.view.selectionModel()->isRowSelected(510));
    }

    void theLastRowScrollsToTheBottomEdge()
    {
        List list(1000);
        list.view.scrollTo(list.model.index(999, 0));
        QVERIFY(list.shows(999));
        QVERIFY(!list.shows(1000 - list.view.viewport()->height() / 13 - 1));
        list.view.scrollTo(list.model.index(0, 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(list.view.visualRect(list.model.index(0, 0)).top(), 0);
    }

    // A million rows are painted as ten are: only those in sight are asked for.
    void aPaintAsksOnlyForTheRowsInSight()
    {
        List list(1000000);
        list.model.namesAsked = 0;
        list.view.verticalScrollBar()->setValue(400000);
        list.view.viewport()->repaint();
        QVERIFY(list.model.namesAsked > 0);
        QVERIFY(list.model.namesAsked <= 2 * (list.view.viewport()->height() / 13 + 2));
    }

    // A row shows what eliding the whole text would: long texts, texts that need more than the
    // first prefix to fill the row, characters without width, ligatures and kerning pairs at the
    // prefixes' cuts, in the window's font and another.
    void aRowShowsItsTextElidedAsTheWholeTextWouldBe_data()
    {
        QTest::addColumn<QString>("text");
        const auto times = [](const QString& part, int count) { return part.repeated(count); };
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("Rome");
        QTest::newRow("wide letters") << times(QStringLiteral("W"), 300);
        QTest::newRow("narrow letters") << times(QStringLiteral("il"), 150);
        QTest::newRow("tags back to back") << times(QStringLiteral("CITY\u0094"), 52) + QChar(0x2026);
        QTest::newRow("controls, then letters") << times(QStringLiteral("\u0094"), 200) + QStringLiteral("Rome");
        QTest::newRow("U+009C, no separator here") << times(QStringLiteral("Rome\u009c"), 60);
        QTest::newRow("U+009C first") << QStringLiteral("\u009cRome");
        QTest::newRow("spaces") << times(QStringLiteral(" "), 250) + QStringLiteral("Rome");
        QTest::newRow("ligatures") << times(QStringLiteral("ffi"), 90);
        QTest::newRow("kerning pairs") << times(QStringLiteral("AVTo"), 70);
        QTest::newRow("accents") << times(QStringLiteral("\u00e9\u00c5\u00df\u00ff"), 64);
        for (int length : {60, 61, 62, 63, 64, 65, 66, 67, 68, 127, 128, 129})
            QTest::newRow(qPrintable(QStringLiteral("%1 mixed").arg(length)))
                << QStringLiteral("The city of Ffifty Tall AVenues Wide, and more ").repeated(4).left(length);
    }
    void aRowShowsItsTextElidedAsTheWholeTextWouldBe()
    {
        QFETCH(QString, text);
        for (const QFont& font :
             {QFont(QStringLiteral("Liberation Sans Narrow"), 8), QFont(QStringLiteral("Serif"), 13)}) {
            const QFontMetrics metrics(font);
            for (int width : {0, 1, 7, 40, 163, 400, 1500, 6000})
                QCOMPARE(ShownRowText(metrics, text, width),
                         metrics.elidedText(text, Qt::ElideRight, width, Qt::TextLongestVariant));
        }
    }

    // A row whose text was elided ahead on another thread shows what one elided at its paint
    // shows, in the width, font and resolution it was elided for; in another it is elided anew.
    void aRowElidedAheadShowsWhatItsPaintWouldElide()
    {
        const QStringList texts{QString(),
                                QStringLiteral("Rome"),
                                QStringLiteral("CITY\u0094").repeated(52),
                                QStringLiteral("Rome\u009c").repeated(60),
                                QStringLiteral("AVTo ffi ").repeated(40),
                                QStringLiteral("\u00e9\u00c5\u00df\u00ff").repeated(64)};
        QStringListModel names(texts);
        const QFont windowFont(QStringLiteral("Liberation Sans Narrow"), 8);
        const qreal dpi = QFontMetrics(windowFont).fontDpi();
        for (const QFont& font : {windowFont, QFont(QStringLiteral("Serif"), 13)}) {
            for (const auto& [aheadDpi, aheadWidth] :
                 {std::pair(dpi, 169), std::pair(dpi, 100), std::pair(2 * dpi, 169)}) {
                CityRowDelegate ahead;
                ahead.elideAhead(windowFont, aheadDpi, aheadWidth, texts);
                CityRowDelegate atPaint;
                const QStyleOptionViewItem option = RowOption(font);
                for (int k = 0; k < texts.size(); ++k)
                    QCOMPARE(PaintedRow(ahead, option, names.index(k)), PaintedRow(atPaint, option, names.index(k)));
            }
        }
    }

    // A list whose first rows were elided ahead before it was shown looks as one that was not.
    void aListElidedAheadLooksAsOneThatWasNot()
    {
        QStringListModel names(QStringList(40, QStringLiteral("CITY\u0094").repeated(52)) << QStringLiteral("Rome"));
        const auto shown = [&names](bool ahead) {
            QWidget window;
            window.setFont(QFont(QStringLiteral("Liberation Sans Narrow"), 8));
            auto* view = new CityListView(&window);
            view->setGeometry(8, 24, 169, 361);
            view->setModel(&names);
            view->setItemDelegate(new CityRowDelegate(view));
            view->setCurrentIndex(names.index(39));
            if (ahead)
                view->elideFirstRowsAhead();
            window.resize(200, 400);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return QImage();
            return view->grab().toImage();
        };
        const QImage ahead = shown(true);
        QVERIFY(!ahead.isNull());
        QCOMPARE(ahead, shown(false));
    }

    // Qt's text drawing shows only what comes before a U+009C (a separator of length variants
    // to it); a row shows the byte 0x9C as a character and the rest of the name after it, placed
    // where drawText places a row's text.
    void aRowShowsWhatFollowsU009C_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("front");  // what Qt's drawing would show of text
        QTest::newRow("between words") << QStringLiteral("Rome\u009cParis") << QStringLiteral("Rome");
        QTest::newRow("first") << QStringLiteral("\u009cParis") << QString();
        QTest::newRow("long, elided") << QStringLiteral("Rome\u009c").repeated(60) << QStringLiteral("Rome");
    }
    void aRowShowsWhatFollowsU009C()
    {
        QFETCH(QString, text);
        QFETCH(QString, front);
        // The window's font, and one whose line is no whole number of pixels high.
        for (const QFont& font :
             {QFont(QStringLiteral("Liberation Sans Narrow"), 8), QFont(QStringLiteral("Monospace"), 7)}) {
            QStringListModel names({text, front});
            const CityRowDelegate delegate;
            const QStyleOptionViewItem option = RowOption(font);
            const QImage row = PaintedRow(delegate, option, names.index(0));
            const QImage frontRow = PaintedRow(delegate, option, names.index(1));  // drawn by drawText: no U+009C in it
            constexpr int kMargin = 3;
            // In front of the U+009C, the row is what drawText draws of that part, to the pixel
            // (but for the last two columns, which the box's own edge may shade).
            constexpr int kBoxEdge = 2;
            for (int y = 0; y < row.height(); ++y)
                for (int x = 0; x < kMargin + option.fontMetrics.horizontalAdvance(front) - kBoxEdge; ++x)
                    QCOMPARE(row.pixel(x, y), frontRow.pixel(x, y));
            int inkEnd = 0;  // one past the rightmost column with ink
            for (int y = 0; y < row.height(); ++y)
                for (int x = 0; x < row.width(); ++x)
                    if (qGray(row.pixel(x, y)) < 160)
                        inkEnd = std::max(inkEnd, x + 1);
            constexpr int kBoxAtLeast = 2;  // the width U+009C's box adds, at the least
            QVERIFY2(inkEnd > kMargin + option.fontMetrics.horizontalAdvance(front) + kBoxAtLeast,
                     qPrintable(QStringLiteral("ink ends at %1").arg(inkEnd)));
        }
    }
};

O3_WINDOW_TEST(city_list_view_test, CityListViewTest)
#include "city_list_view_test.moc"
