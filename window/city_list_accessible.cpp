/*
 * Gives assistive technology a list object with one child object per row, each made when first
 * asked for. CityList registers a child with Qt and keeps its id by row number, so later requests
 * get the same object; its destructor deletes those children. A child stores the view and a row
 * number and no text, so it describes whatever the model holds in that row at the moment of the
 * call. The factory at the end is the way in from Qt.
 */
#include "city_list_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// One row of the list, known by its number.
class CityItem : public QAccessibleInterface {
public:
    CityItem(QAbstractItemView* view, int row) : view_(view), row_(row) {}

    int row() const { return row_; }

    // An item can outlive its row or its view: the view pointer turns null when the view is
    // destroyed, and the row may lie past the end once the model has shrunk. The methods that need
    // an index check this first.
    bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text type) const override
    {
        return isValid() && type == QAccessible::Name ? index().data().toString() : QString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = view_->visualRect(index());
        // visualRect is relative to the viewport, while accessibility rectangles are in screen
        // coordinates.
        return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(index());
        state.focused = view_->hasFocus() && view_->currentIndex() == index();
        // A row scrolled out of sight still exists as a child; it is just marked invisible and
        // offscreen.
        state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index()));
        state.offscreen = state.invisible;
        return state;
    }

private:
    // Needs a view with a model, so call it after isValid.
    QModelIndex index() const { return view_->model()->index(row_, 0); }

    QPointer<QAbstractItemView> view_;
    int row_;
};

class CityList : public QAccessibleWidget {
public:
    explicit CityList(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~CityList() override
    {
        // Registering handed the items to Qt's accessibility cache, so they are deleted through
        // their ids and not directly.
        for (const QAccessible::Id id : std::as_const(items_))
            QAccessible::deleteAccessibleInterface(id);
    }
    CityList(const CityList&) = delete;
    CityList& operator=(const CityList&) = delete;

    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }

    QAccessibleInterface* child(int row) const override
    {
        if (row < 0 || row >= childCount())
            return nullptr;
        // Asking again for a row must return the same object, or a client would see a new child
        // each time and the earlier id would be lost to the destructor.
        if (const auto known = items_.constFind(row); known != items_.cend())
            return QAccessible::accessibleInterface(*known);
        auto* item = new CityItem(view(), row);
        items_.insert(row, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const CityItem*>(child);
        // The cast gives null for a foreign interface, and the parent check refuses an item of
        // another list; both yield -1.
        return item && item->isValid() && item->parent() == this ? item->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, and indexAt expects viewport ones.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    // Mutable because child() is const yet fills it. Entries stay when rows disappear and serve
    // again if the row number comes back.
    mutable QHash<int, QAccessible::Id> items_;  // the rows asked for so far
};

}  // namespace

QAccessibleInterface* CityListAccessibleFactory(const QString& className, QObject* object)
{
    // Qt offers a widget's class names to the factory, base classes included; null lets it go on
    // looking. The name check is also what the cast below relies on.
    if (className != QLatin1String("CityListView") || !object || !object->isWidgetType())
        return nullptr;
    return new CityList(static_cast<QAbstractItemView*>(object));
}
