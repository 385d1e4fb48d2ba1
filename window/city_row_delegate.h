// CityRowDelegate: paints a row of the city list as a plain line of text. The style's own item
// painting lays out every row's text anew on each paint, which costs more than the rest of a
// Load's window work together.
#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <future>

class QFontMetrics;

// What a row of width shows of text: text elided at the right, as QFontMetrics::elidedText
// gives it with every character kept (Qt::TextLongestVariant: U+009C separates no variants).
// Only a long text's start can show: it is laid out by prefixes that double until one is cut
// well past the row's end, so that a name of 256 bytes costs what its shown part does.
QString ShownRowText(const QFontMetrics& metrics, const QString& text, int width);

class CityRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~CityRowDelegate() override;
    CityRowDelegate(const CityRowDelegate&) = delete;
    CityRowDelegate& operator=(const CityRowDelegate&) = delete;

    // Begins working out, on a thread of Qt's global pool, what rows rowWidth wide show of texts
    // in font at dpi dots per inch (ShownRowText); a row painted later in that font, resolution
    // and width with one of them shows what was found. Qt lays out text alike on every thread
    // (each has its own engines of the same font), so only the time differs: the first rows of a
    // start cost their paint little.
    void elideAhead(const QFont& font, qreal dpi, int rowWidth, const QStringList& texts);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QString shownText(const QStyleOptionViewItem& option, const QString& text, int width) const;

    struct Ahead {
        QFont font;
        qreal dpi = 0;
        int width = 0;                  // of the text, inside the row's margins
        QHash<QString, QString> shown;  // text → what its row shows
    };
    mutable Ahead ahead_;
    mutable std::future<QHash<QString, QString>> elidingAhead_;
};
