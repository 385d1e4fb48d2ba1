#include "int_spin_box.h"

#include "int_spin_box_accessible.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The decimal integer of text, if it is one that fits in 32 bits.
std::optional<std::int32_t> ParseInt32(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || text.trimmed() != text || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool IsSign(QChar c)
{
    return c == u'+' || c == u'-';
}

}  // namespace

IntSpinBox::IntSpinBox(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::inputRejected, this, &IntSpinBox::refuseInput);
    // A paste or a drop; what keys change is reported when they are released.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (inKeyPress_)
            changedByKeys_ = true;
        else
            emit edited();
    });
    // The arrows show whether a step is possible from the text; repaint them whenever it
    // changes, also when set by code.
    connect(lineEdit(), &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    MakeAccessible(this);
}

void IntSpinBox::setRange(std::int32_t minimum, std::int32_t maximum)
{
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
}

std::int32_t IntSpinBox::lowest() const
{
    return bounded() ? minimum_ : std::numeric_limits<std::int32_t>::min();
}

std::int32_t IntSpinBox::highest() const
{
    return bounded() ? maximum_ : std::numeric_limits<std::int32_t>::max();
}

std::int32_t IntSpinBox::value() const
{
    return ParseInt32(lineEdit()->text()).value_or(minimum_);
}

void IntSpinBox::setValue(std::int32_t value)
{
    const QString text = QString::number(std::clamp(value, lowest(), highest()));
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void IntSpinBox::normalizeText()
{
    setValue(value());
}

void IntSpinBox::stepBy(int steps)
{
    const qint64 stepped = qint64{value()} + steps;
    setValue(static_cast<std::int32_t>(std::clamp<qint64>(stepped, lowest(), highest())));
}

QAbstractSpinBox::StepEnabled IntSpinBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const std::int32_t current = value();
    StepEnabled enabled = StepNone;
    if (current < highest())
        enabled |= StepUpEnabled;
    if (current > lowest())
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State IntSpinBox::validate(QString& input, int& /*position*/) const
{
    if (bounded()) {
        // Digits, signs and the decimal separator may be typed; what is no integer reads as
        // the minimum.
        const QString separator = locale().decimalPoint();
        const bool allowed = std::all_of(input.begin(), input.end(), [&](QChar c) {
            return c.isDigit() || IsSign(c) || separator.contains(c);
        });
        return allowed ? QValidator::Acceptable : QValidator::Invalid;
    }
    // Unbounded boxes only ever hold a 32-bit integer or the start of one.
    if (input.isEmpty() || (input.size() == 1 && IsSign(input.front())))
        return QValidator::Intermediate;
    return ParseInt32(input) ? QValidator::Acceptable : QValidator::Invalid;
}

void IntSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        heldKeys_.push_back({event->nativeScanCode(), event->key()});
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        refuseInput();
        event->accept();
        return;
    }
    const QString before = lineEdit()->text();
    inKeyPress_ = true;
    QAbstractSpinBox::keyPressEvent(event);
    inKeyPress_ = false;
    if (lineEdit()->text() != before)  // typed, deleted, or stepped by Up and Down
        changedByKeys_ = true;
}

void IntSpinBox::keyReleaseEvent(QKeyEvent* event)
{
    QAbstractSpinBox::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    const auto held = std::find_if(heldKeys_.begin(), heldKeys_.end(), [event](const HeldKey& key) {
        return event->nativeScanCode() != 0 ? key.scanCode == event->nativeScanCode() : key.key == event->key();
    });
    if (held == heldKeys_.end())
        return;
    heldKeys_.erase(held);
    if (std::exchange(changedByKeys_, false))
        emit edited();
}

void IntSpinBox::focusOutEvent(QFocusEvent* event)
{
    heldKeys_.clear();  // their releases will go elsewhere, or come after a press elsewhere
    const QString before = lineEdit()->text();
    normalizeText();
    const bool clamped = lineEdit()->text() != before;
    QAbstractSpinBox::focusOutEvent(event);
    if (std::exchange(changedByKeys_, false) || clamped)
        emit edited();
}

void IntSpinBox::wheelEvent(QWheelEvent* event)
{
    const QString before = lineEdit()->text();
    QAbstractSpinBox::wheelEvent(event);
    if (lineEdit()->text() != before)
        emit edited();
}

void IntSpinBox::refuseInput()
{
    QApplication::beep();
    emit inputRefused();
}
