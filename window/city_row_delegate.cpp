#include "city_row_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

constexpr qsizetype kFirstPrefix = 64;  // characters; more than a row shows of most names
// Characters at the cut whose shapes may depend on what follows (a ligature, a kerning pair): the
// prefix's cut must lie further than this past the last character shown.
constexpr qsizetype kShapingReach = 4;

}  // namespace

QString ShownRowText(const QFontMetrics& metrics, const QString& text, int width)
{
    for (qsizetype length = kFirstPrefix; length < text.size(); length *= 2) {
        QString shown = metrics.elidedText(text.left(length), Qt::ElideRight, width);
        if (shown.size() + kShapingReach < length)  // elided, and the cut far past the end of the row
            return shown;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

void CityRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state & QStyle::State_Active   ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    constexpr int kMargin = 3;
    const QRect textRect = option.rect.adjusted(kMargin, 0, -kMargin, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      ShownRowText(option.fontMetrics, text, textRect.width()));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}
