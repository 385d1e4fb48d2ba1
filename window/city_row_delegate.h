// CityRowDelegate: paints a row of the city list as a plain line of text. The style's own item
// painting lays out every row's text anew on each paint, which costs more than the rest of a
// Load's window work together.
#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

// What a row of width shows of text: text elided at the right, as QFontMetrics::elidedText
// gives it with every character kept (Qt::TextLongestVariant: U+009C separates no variants).
// Only a long text's start can show: it is laid out by prefixes that double until one is cut
// well past the row's end, so that a name of 256 bytes costs what its shown part does.
QString ShownRowText(const QFontMetrics& metrics, const QString& text, int width);

class CityRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
