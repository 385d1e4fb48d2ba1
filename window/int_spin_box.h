// IntSpinBox: an integer box whose text is its value.
//
// Unlike QSpinBox it keeps whatever integer is typed, even outside its bounds, so that the
// window can read and judge it: reading does not clamp, and a text that is no integer reads as
// the minimum. Setting clamps into the bounds, unless minimum and maximum are equal (then the
// box holds any 32-bit value). Arrows, Up and Down step within the bounds; leaving the box
// clamps its text. A key that may not go into the text is refused with a beep. edited() tells
// when the user changed the text, so that what the box shows can always be taken up.
#pragma once

#include <QAbstractSpinBox>

#include <cstdint>
#include <vector>

class IntSpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit IntSpinBox(QWidget* parent = nullptr);

    void setRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t minimum() const { return minimum_; }
    std::int32_t maximum() const { return maximum_; }
    // The least and the greatest value the box takes: its bounds, or the 32-bit range.
    std::int32_t lowest() const;
    std::int32_t highest() const;

    std::int32_t value() const;
    void setValue(std::int32_t value);

    // Rewrites the text as the clamped value it reads as, as leaving the box does.
    void normalizeText();

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;

signals:
    // The user changed the text. By keys: at the release of a key pressed in the box since it
    // last took the focus, once keys pressed there changed the text (auto-repeat reports once,
    // at the real release), or when the box is left before that. A key that changed nothing (a
    // shortcut's, Shift, Tab) and a release whose press went elsewhere (a dialog closed by Enter)
    // raise nothing. Without keys: at once, for a paste or drop, a wheel step, and the clamp of
    // the text when the box is left. The arrow buttons and changes made by code raise nothing.
    void edited();
    // A key was refused (and the beep sounded).
    void inputRefused();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool bounded() const { return minimum_ != maximum_; }
    void refuseInput();

    // A key held down in the box: its scan code where the platform gives one (it survives a
    // change of Shift between press and release), else its key code.
    struct HeldKey {
        quint32 scanCode;
        int key;
    };

    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
    std::vector<HeldKey> heldKeys_;
    bool inKeyPress_ = false;     // the text changes now by a key being pressed
    bool changedByKeys_ = false;  // since edited() was last raised
};
