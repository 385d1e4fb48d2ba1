// IntSpinBox: an integer box whose text is its value.
//
// Unlike QSpinBox it keeps whatever integer is typed, even outside its bounds, so that the
// window can read and judge it: reading does not clamp, and a text that is no integer reads as
// the minimum. Setting clamps into the bounds, unless minimum and maximum are equal (then the
// box holds any 32-bit value). Arrows, Up and Down step within the bounds; leaving the box
// clamps its text. A key that may not go into the text is refused with a beep.
#pragma once

#include <QAbstractSpinBox>

#include <cstdint>

class IntSpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit IntSpinBox(QWidget* parent = nullptr);

    void setRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t minimum() const { return minimum_; }
    std::int32_t maximum() const { return maximum_; }

    std::int32_t value() const;
    void setValue(std::int32_t value);

    // Rewrites the text as the clamped value it reads as, as leaving the box does.
    void normalizeText();

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;

signals:
    // Any key released while the box has the focus; the arrow buttons raise nothing.
    void keyReleased();
    // A key was refused (and the beep sounded).
    void inputRefused();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool bounded() const { return minimum_ != maximum_; }
    std::int32_t lowest() const;
    std::int32_t highest() const;
    void refuseInput();

    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
};
