#include "city_list_view.h"

#include "city_list_accessible.h"

#include <QAccessible>
#include <QHeaderView>

namespace {

constexpr int kRowHeight = 13;

// Sends a list event about row, as a list view does.
void TellAssistiveTechnology(QWidget* view, QAccessible::Event type, const QModelIndex& row)
{
    if (!row.isValid() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(view, type);
    event.setChild(row.row());
    QAccessible::updateAccessibility(&event);
}

}  // namespace

CityListView::CityListView(QWidget* parent) : QTableView(parent)
{
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(CityListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(kFactoryInstalled);

    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
}

void CityListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus())
        TellAssistiveTechnology(this, QAccessible::Focus, current);
    // Not QTableView's: it tells of a cell. NOLINTNEXTLINE(bugprone-parent-virtual-call)
    QAbstractItemView::currentChanged(current, previous);
}

void CityListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    TellAssistiveTechnology(this, QAccessible::SelectionAdd, selected.indexes().value(0));
    TellAssistiveTechnology(this, QAccessible::SelectionRemove, deselected.indexes().value(0));
    // Not QTableView's: it tells of a cell. NOLINTNEXTLINE(bugprone-parent-virtual-call)
    QAbstractItemView::selectionChanged(selected, deselected);
}
