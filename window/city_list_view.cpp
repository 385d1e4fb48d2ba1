/*
 * A list view that lays out, scrolls and paints rows of one fixed height, so positions come from
 * arithmetic and no per-row geometry is stored. The vertical scroll bar counts rows, not pixels:
 * its value is the first shown row, from which rowAt and visualRect convert between heights and
 * rows. Painting, hit tests and selection go through those two. fitScrollRange keeps the bar's
 * range in step with the row count and the viewport height, and must have run before a new scroll
 * value is set.
 */
#include "city_list_view.h"

#include "city_list_accessible.h"
#include "city_row_delegate.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kRowHeight = 13;

// Sends a list event about row, as a list view does.
void TellAssistiveTechnology(QWidget* view, QAccessible::Event type, const QModelIndex& row)
{
    // An invalid index is passed in when a selection change has nothing to report, and is dropped
    // here.
    if (!row.isValid() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(view, type);
    event.setChild(row.row());
    QAccessible::updateAccessibility(&event);
}

}  // namespace

CityListView::CityListView(QWidget* parent) : QAbstractItemView(parent)
{
    // A static local runs its initializer once per process, so further views do not install the
    // factory again.
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(CityListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(kFactoryInstalled);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
}

int CityListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int CityListView::firstShownRow() const
{
    return verticalScrollBar()->value();
}

int CityListView::rowsThatFit() const
{
    // At least 1, so paging still moves and the scroll range stays sensible in a viewport lower
    // than one row. Partly visible rows do not count: 100 pixels fit 7 rows.
    return std::max(1, viewport()->height() / kRowHeight);
}

// Gives a row number that may be negative or past the end; callers check or clamp it. With row 5
// shown first, y = 27 gives 7, y = -1 and y = -13 give 4, and y = -14 gives 3.
int CityListView::rowAt(int y) const
{
    // Floor division: a height above the viewport belongs to the rows above the first shown.
    const int shift = y >= 0 ? y / kRowHeight : -((-y + kRowHeight - 1) / kRowHeight);
    return firstShownRow() + shift;
}

QRect CityListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // Rows far from the shown ones lie off the viewport; their distance need not be exact.
    const qint64 top = qint64{index.row() - firstShownRow()} * kRowHeight;
    // Half the int range leaves room to add the row height without overflow.
    const qint64 limit = std::numeric_limits<int>::max() / 2;
    return {0, static_cast<int>(std::clamp(top, -limit, limit)), viewport()->width(), kRowHeight};
}

void CityListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    fitScrollRange();  // the rows may have changed since the last layout, which waits for the event loop
    const int row = index.row();
    const int first = firstShownRow();
    const int fit = rowsThatFit();
    int top = first;
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        // Puts the row last among those that fit: with 10 fitting, row 25 gives a top of 16, so
        // rows 16 to 25 show.
        top = row - fit + 1;
        break;
    case PositionAtCenter:
        top = row - fit / 2;
        break;
    case EnsureVisible:
        if (row < first)
            top = row;
        else if (row >= first + fit)
            top = row - fit + 1;
        break;
    }
    // The scroll bar limits the value to its range, so a top below 0 or past the last full page
    // needs no check here.
    verticalScrollBar()->setValue(top);
}

QModelIndex CityListView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    if (!model() || row < 0 || row >= rowCount() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    return model()->index(row, 0, rootIndex());
}

QModelIndex CityListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    int next = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        // With no current row, the first step in either direction lands on row 0 rather than
        // skipping it.
        next = current.isValid() ? row - 1 : 0;
        break;
    case MoveDown:
    case MoveNext:
        next = current.isValid() ? row + 1 : 0;
        break;
    case MovePageUp:
        next = row - rowsThatFit();
        break;
    case MovePageDown:
        next = row + rowsThatFit();
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Clamping stops the cursor at the ends: Page Down near the bottom goes to the last row, and
    // Up on row 0 stays there.
    return model()->index(std::clamp(next, 0, rows - 1), 0, rootIndex());
}

// Hands the delegate the texts of the rows expected at the first show, with the width they will
// have, so it can elide them ahead. The layout is worked out here because the viewport may not
// have its final size yet; it has to match what fitScrollRange and scrollTo arrive at later.
void CityListView::elideFirstRowsAhead()
{
    auto* delegate = dynamic_cast<CityRowDelegate*>(itemDelegate());
    const int rows = rowCount();
    if (!delegate || rows == 0)
        return;
    // The viewport as it will be laid out: the frame's inside, less the scroll bar where the rows
    // do not all fit; the rows as EnsureVisible scrolls the current one into sight at the show.
    const QRect inside = contentsRect();
    const int fit = std::max(1, inside.height() / kRowHeight);
    const int width = inside.width() - (rows > fit ? verticalScrollBar()->sizeHint().width() : 0);
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // With 40 rows, 10 fitting and row 25 current, first is 16; with row 5 current it is 0, as the
    // row is in sight without scrolling.
    const int first = std::clamp(current - fit + 1, 0, std::max(0, rows - fit));
    QStringList texts;
    // One row more than fits is included, for the one that may be partly visible at the bottom.
    for (int row = first; row < std::min(rows, first + fit + 1); ++row)
        texts.append(model()->index(row, 0, rootIndex()).data(Qt::DisplayRole).toString());
    delegate->elideAhead(font(), fontMetrics().fontDpi(), width, texts);
}

int CityListView::horizontalOffset() const
{
    return 0;
}

int CityListView::verticalOffset() const
{
    const qint64 offset = qint64{firstShownRow()} * kRowHeight;
    return static_cast<int>(std::min<qint64>(offset, std::numeric_limits<int>::max() / 2));
}

bool CityListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void CityListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int rows = rowCount();
    if (!selectionModel() || rows == 0)
        return;
    const QRect shown = rect.normalized();
    // Clamping lets a rectangle that reaches beyond the rows select up to the nearest end.
    const int top = std::clamp(rowAt(shown.top()), 0, rows - 1);
    const int bottom = std::clamp(rowAt(shown.bottom()), 0, rows - 1);
    selectionModel()->select(
        QItemSelection(model()->index(top, 0, rootIndex()), model()->index(bottom, 0, rootIndex())), command);
}

QRegion CityListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        const QRect top = visualRect(range.topLeft());
        const QRect bottom = visualRect(range.bottomRight());
        // Joins the range's first and last row into one rectangle and cuts it to the viewport, so
        // a long range does not ask for repaints out of sight.
        region += QRect(top.topLeft(), bottom.bottomRight()).intersected(shown);
    }
    return region;
}

void CityListView::fitScrollRange()
{
    const int fit = rowsThatFit();
    // The largest value puts the last row at the bottom of the full rows: 40 rows with 7 fitting
    // give 0 to 33. If all rows fit, the range is 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - fit));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(fit);
}

void CityListView::updateGeometries()
{
    fitScrollRange();
    QAbstractItemView::updateGeometries();
}

void CityListView::scrollContentsBy(int, int dy)
{
    // dy is the change of the scroll bar's value and so is in rows: moving 2 rows down gives -2,
    // that is -26 pixels.
    const qint64 pixels = qint64{dy} * kRowHeight;
    // Shifting the painted pixels leaves just the uncovered strip to repaint. A move of a whole
    // viewport or more keeps nothing worth shifting, so everything is repainted.
    if (pixels != 0 && std::abs(pixels) < viewport()->height())
        viewport()->scroll(0, static_cast<int>(pixels));
    else
        viewport()->update();
}

void CityListView::paintEvent(QPaintEvent* event)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // Limits the loop to rows touching the area to repaint, so the cost does not grow with the
    // length of the list.
    const int first = std::max(0, rowAt(area.top()));
    const int last = std::min(rows - 1, rowAt(area.bottom()));
    const QModelIndex current = currentIndex();
    const QStyle::State base = option.state;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        // Starts from the base state for each row; otherwise the selected or focus flag of one row
        // would carry over to the next.
        option.state = base;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void CityListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Without the keyboard focus the list stays silent here, so a current row set from code does
    // not draw a screen reader away from the focused widget.
    if (hasFocus())
        TellAssistiveTechnology(this, QAccessible::Focus, current);
    QAbstractItemView::currentChanged(current, previous);
}

void CityListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // value(0) gives an invalid index for an empty selection, so no event is sent for that side.
    // One index is enough because the view is in single selection mode.
    TellAssistiveTechnology(this, QAccessible::SelectionAdd, selected.indexes().value(0));
    TellAssistiveTechnology(this, QAccessible::SelectionRemove, deselected.indexes().value(0));
    QAbstractItemView::selectionChanged(selected, deselected);
}
