// CityListView: the list box of city names, one row per city, every row the same height. It keeps
// no record per row (a table's row header holds eight bytes a row, a list view visits every row to
// lay them out), so a million rows cost what ten do. Scrolls a row at a time. To assistive
// technology it is a list whose items are the names.
#pragma once

#include <QAbstractItemView>

class CityListView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit CityListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // Before the list is first shown: has its row delegate, a CityRowDelegate, work out on a thread
    // what the rows it will show first show of their names (CityRowDelegate::elideAhead).
    void elideFirstRowsAhead();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    // Tell assistive technology of a row as the list's item.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int rowCount() const;
    int firstShownRow() const;
    int rowsThatFit() const;  // whole rows in the viewport, at least one
    int rowAt(int y) const;   // the row at viewport height y, which may be past either end
    void fitScrollRange();
};
