// CityRowDelegate: paints a row of the city list as a plain line of text. The style's own item
// painting lays out every row's text anew on each paint, which costs more than the rest of a
// Load's window work together.
#pragma once

#include <QStyledItemDelegate>

class CityRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
