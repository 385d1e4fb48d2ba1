#include "city_row_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace {

constexpr int kMargin = 3;  // between a row's edges and its text
constexpr qreal kMetersPerInch = 0.0254;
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

CityRowDelegate::~CityRowDelegate()
{
    if (elidingAhead_.valid())
        elidingAhead_.wait();
}

void CityRowDelegate::elideAhead(const QFont& font, qreal dpi, int rowWidth, const QStringList& texts)
{
    // The thread makes a font of its own from the font's description: Qt keeps the engines a
    // font found in its shared data, for one thread at a time. Where the description leaves out
    // something of the font, nothing is done ahead.
    const QString description = font.toString();
    QFont rebuilt;
    if (elidingAhead_.valid() || !rebuilt.fromString(description) || rebuilt != font)
        return;
    ahead_ = {font, dpi, rowWidth - 2 * kMargin, {}};
    // On a thread of Qt's pool, which the start has running already: a thread started here would
    // push the main thread off its core for most of a millisecond.
    auto promise = std::make_shared<std::promise<QHash<QString, QString>>>();
    elidingAhead_ = promise->get_future();
    QThreadPool::globalInstance()->start([promise, description, dpi, width = ahead_.width, texts] {
        QHash<QString, QString> shown;
        QFont own;
        own.fromString(description);
        QImage device(1, 1, QImage::Format_Mono);  // a paint device of the rows' resolution
        const int dotsPerMeter = qRound(dpi / kMetersPerInch);
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
        const QFontMetrics metrics(own, &device);
        if (metrics.fontDpi() == dpi) {
            for (const QString& text : texts)
                shown.insert(text, ShownRowText(metrics, text, width));
        }
        promise->set_value(std::move(shown));
    });
}

QString CityRowDelegate::shownText(const QStyleOptionViewItem& option, const QString& text, int width) const
{
    if (elidingAhead_.valid())
        ahead_.shown = elidingAhead_.get();
    if (width == ahead_.width && option.fontMetrics.fontDpi() == ahead_.dpi && option.font == ahead_.font) {
        if (const auto found = ahead_.shown.constFind(text); found != ahead_.shown.cend())
            return *found;
    }
    return ShownRowText(option.fontMetrics, text, width);
}

void CityRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state & QStyle::State_Active   ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));

    const QRect textRect = option.rect.adjusted(kMargin, 0, -kMargin, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    DrawRowText(*painter, textRect, shownText(option, text, textRect.width()));

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}
