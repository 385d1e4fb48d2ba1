// CityListView: the list box of city names. A one-column table rather than a list view: its fixed
// row height makes a million rows as cheap to lay out as ten, where a list view visits every row.
// To assistive technology it is what it looks like, a list whose items are the names.
#pragma once

#include <QTableView>

class CityListView : public QTableView {
    Q_OBJECT

public:
    explicit CityListView(QWidget* parent = nullptr);

protected:
    // Tell assistive technology of a row as the list's item, where a table names the cell.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
