#include "city_list_view.h"
#include "window_test_runner.h"

#include <QAbstractListModel>
#include <QScrollBar>
#include <QTest>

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
};

O3_WINDOW_TEST(city_list_view_test, CityListViewTest)
#include "city_list_view_test.moc"
