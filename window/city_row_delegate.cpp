#include "city_row_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {

constexpr qsizetype kFirstPrefix = 64;  // characters; more than a row shows of most names
// Characters at the cut whose shapes may depend on what follows (a ligature, a kerning pair): the
// prefix's cut must lie further than this past the last character shown.
constexpr qsizetype kShapingReach = 4;

// Qt's text drawing and eliding take U+009C for a separator of "length variants" and show only
// the text in front of it; a name's byte 0x9C is a character like any other here.
constexpr QChar kLengthVariantSeparator(0x9c);
constexpr int kRowTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Draws shown in rect as QPainter::drawText(rect, kRowTextFlags, shown) does, U+009C included.
void DrawRowText(QPainter& painter, const QRect& rect, const QString& shown)
{
    if (!shown.contains(kLengthVariantSeparator)) {
        painter.drawText(rect, kRowTextFlags, shown);
        return;
    }
    QTextLayout layout(shown, painter.font(), painter.device());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Centred by its ascent and descent, not its whole-pixel height, and clipped to the row only
    // where it reaches past it: where drawText puts it.
    const qreal height = line.ascent() + line.descent();
    const QPointF position(rect.left(), rect.top() + (rect.height() - height) / 2);
    const bool clip = !QRectF(rect).contains(QRectF(position, QSizeF(line.naturalTextWidth(), height)));
    painter.save();
    if (clip)
        painter.setClipRect(rect, Qt::IntersectClip);
    line.draw(&painter, position);
    painter.restore();
}

}  // namespace

QString ShownRowText(const QFontMetrics& metrics, const QString& text, int width)
{
    for (qsizetype length = kFirstPrefix; length < text.size(); length *= 2) {
        QString shown = metrics.elidedText(text.left(length), Qt::ElideRight, width, Qt::TextLongestVariant);
        if (shown.size() + kShapingReach < length)  // elided, and the cut far past the end of the row
            return shown;
    }
    return metrics.elidedText(text, Qt::ElideRight, width, Qt::TextLongestVariant);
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
    DrawRowText(*painter, textRect, ShownRowText(option.fontMetrics, text, textRect.width()));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}
