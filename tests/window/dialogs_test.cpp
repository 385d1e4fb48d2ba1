// The real message boxes, driven as a user would: each is answered from inside its own loop.
#include "dialogs.h"
#include "window_test_runner.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

// Lets a QVariant hold the function, so that a test table can have a column of answers. The macro
// has to stand in the global namespace, ahead of the unnamed one.
Q_DECLARE_METATYPE(std::function<void(QWidget*)>)

namespace {

// A message naming a path of 300 characters without a space, as a deep save folder gives.
QString LongPathMessage()
{
    return QStringLiteral("File not found\n\n/") + QString(300, u'd') + QStringLiteral("/game.sav");
}

// Runs answer on the message box once it is open.
void WhenOpen(const std::function<void(QWidget*)>& answer)
{
    // A message box blocks its caller in an event loop of its own, so the answer must be scheduled
    // before the box is opened. The timer then fires inside that loop. The function is copied into
    // the lambda, as the caller's may be a temporary.
    QTimer::singleShot(0, [answer] {
        // Without an open box the answer is not run at all, which a test notices because its
        // result keeps the starting value.
        if (QWidget* box = QApplication::activeModalWidget())
            answer(box);
    });
}

// Covers the two kinds of widget that may carry the message, so that Fault does not depend on
// which one the box uses.
QString ShownText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return edit->toPlainText();
    return {};
}

// What keeps the box from showing text whole, inside its own width, selectable; "" when nothing
// does. A label must need no more width than it has, a text box no scrolling.
QString Fault(const QWidget* box, const QString& text)
{
    const QWidget* shown = nullptr;
    // The text must match as a whole, so a widget that shows it shortened, or only a part of it,
    // is not accepted.
    for (const QWidget* widget : box->findChildren<QWidget*>()) {
        if (ShownText(widget) == text)
            shown = widget;
    }
    if (!shown)
        return QStringLiteral("no widget shows the whole text");
    // The position is mapped to the box's coordinates first, since the widget may be nested
    // several levels deep.
    if (!QRect(QPoint(0, 0), box->size()).contains(QRect(shown->mapTo(box, QPoint(0, 0)), shown->size())))
        return QStringLiteral("the text reaches outside the box");
    Qt::TextInteractionFlags flags;
    if (const auto* label = qobject_cast<const QLabel*>(shown)) {
        // A word without a break cannot be wrapped, so a label may ask for more width than it has
        // and would cut the text off.
        if (label->minimumSizeHint().width() > label->width())
            return QStringLiteral("the label needs %1 pixels and has %2")
                .arg(label->minimumSizeHint().width())
                .arg(label->width());
        flags = label->textInteractionFlags();
    } else {
        // The cast holds because ShownText gives text for labels and text edits only, and a label
        // was ruled out just above.
        const auto* edit = static_cast<const QTextEdit*>(shown);
        // A scroll bar whose maximum is 0 has nothing to scroll, so the whole text is in view.
        if (edit->horizontalScrollBar()->maximum() != 0 || edit->verticalScrollBar()->maximum() != 0)
            return QStringLiteral("the text must be scrolled");
        flags = edit->textInteractionFlags();
    }
    if (!(flags & Qt::TextSelectableByMouse))
        return QStringLiteral("the text cannot be selected");
    return {};
}

void Click(QWidget* box, const QString& caption)
{
    // Captions are compared without the "&" that marks a mnemonic. The caption must exist in the
    // box: if no button matches, nothing is clicked and the box stays open.
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        if (button->text().remove(u'&') == caption) {
            button->click();
            return;
        }
    }
}

}  // namespace

// Each test schedules an answer with WhenOpen and then calls QtDialogs, which returns only after
// the box has been closed. What the answer saw is kept in local variables and judged after that
// call.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void aLongPathIsShownWhole_data()
    {
        QTest::addColumn<bool>("question");
        QTest::newRow("a message") << false;
        QTest::newRow("a question") << true;
    }
    void aLongPathIsShownWhole()
    {
        QFETCH(bool, question);
        QWidget window;
        window.setWindowTitle(QStringLiteral("o3edit"));
        window.show();
        QtDialogs dialogs;
        const QString text = LongPathMessage();
        // For a question this caption is also passed on as the label of the confirm button, so
        // Click finds it in the box.
        const QString close = question ? QStringLiteral("Overwrite") : QStringLiteral("OK");
        // Starts as a failure, so a box that never appears is reported and does not pass as free
        // of faults.
        QString fault = QStringLiteral("the box did not open");

        // The box is examined before the click, which closes it. Capturing by reference works
        // because the blocking call below ends before these variables do.
        WhenOpen([&](QWidget* box) {
            fault = Fault(box, text);
            Click(box, close);
        });
        if (question)
            QVERIFY(dialogs.askToConfirm(&window, text, close));
        else
            dialogs.showMessage(&window, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void aQuestionIsConfirmedOnlyByItsButton_data()
    {
        QTest::addColumn<std::function<void(QWidget*)>>("answer");
        QTest::addColumn<bool>("confirmed");
        const auto click = [](const char* caption) {
            // Wrapped in std::function so that the value has exactly the column's type. Only the
            // pointer is captured, so the caption has to be a literal: the row is used after this
            // function has returned.
            return std::function([caption](QWidget* box) { Click(box, QLatin1String(caption)); });
        };
        const auto key = [](Qt::Key pressed) {
            return std::function([pressed](QWidget* box) { QTest::keyClick(box, pressed); });
        };
        QTest::newRow("the confirm button") << click("Write") << true;
        QTest::newRow("Cancel") << click("Cancel") << false;
        // Enter must not confirm, so a key pressed by habit changes nothing; the confirm button
        // has to be chosen itself.
        QTest::newRow("Enter") << key(Qt::Key_Return) << false;
        QTest::newRow("Esc") << key(Qt::Key_Escape) << false;
    }
    void aQuestionIsConfirmedOnlyByItsButton()
    {
        QFETCH(std::function<void(QWidget*)>, answer);
        QFETCH(bool, confirmed);
        QWidget window;
        window.show();
        QtDialogs dialogs;
        WhenOpen(answer);
        QCOMPARE(dialogs.askToConfirm(&window, QStringLiteral("Write it anew?"), QStringLiteral("Write")), confirmed);
    }

    // What a screen reader meets: an alert that carries the question's text, and the buttons in
    // the order they stand on screen.
    void theUnsavedEditsQuestionIsAnAlertWithItsText()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("o3edit"));
        window.show();
        QtDialogs dialogs;
        const QString text = QStringLiteral("Save them before closing?\n\n/saves/game.sav");
        // Gathered while the box is open, because its accessible tree goes with it, and compared
        // afterwards. A QCOMPARE that failed inside the lambda would leave it before the click and
        // the box would stay open.
        QString role;
        QString spoken;
        QStringList treeOrder;
        QStringList screenOrder;
        WhenOpen([&](QWidget* box) {
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
            role = QString::number(alert->role());
            spoken = alert->text(QAccessible::Description);
            QList<const QPushButton*> buttons;
            for (int i = 0; i < alert->childCount(); ++i) {
                if (alert->child(i)->role() == QAccessible::PushButton) {
                    treeOrder << alert->child(i)->text(QAccessible::Name);
                    buttons << static_cast<const QPushButton*>(alert->child(i)->object());
                }
            }
            // Sorted from left to right by position, independent of the order in which the
            // accessible tree lists the buttons.
            std::sort(buttons.begin(), buttons.end(),
                      [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
            // The "&" is removed because the accessible names collected above come without it.
            for (const QPushButton* button : buttons)
                screenOrder << button->text().remove(u'&');
            // Any answer would do, as the returned value is tested elsewhere; the click is needed
            // to end the box's loop.
            Click(box, QStringLiteral("Cancel"));
        });
        dialogs.askAboutUnsavedEdits(&window, text);
        QCOMPARE(role, QString::number(QAccessible::AlertMessage));
        QCOMPARE(spoken, text);
        QCOMPARE(treeOrder, (QStringList{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}));
        QCOMPARE(screenOrder, treeOrder);
    }

    void theUnsavedEditsQuestionAnswersByItsButtons_data()
    {
        QTest::addColumn<std::function<void(QWidget*)>>("answer");
        QTest::addColumn<Dialogs::UnsavedEdits>("expected");
        const auto click = [](const char* caption) {
            return std::function([caption](QWidget* box) { Click(box, QLatin1String(caption)); });
        };
        const auto key = [](Qt::Key pressed) {
            return std::function([pressed](QWidget* box) { QTest::keyClick(box, pressed); });
        };
        QTest::newRow("Save") << click("Save") << Dialogs::UnsavedEdits::Save;
        QTest::newRow("Discard") << click("Discard") << Dialogs::UnsavedEdits::Discard;
        QTest::newRow("Cancel") << click("Cancel") << Dialogs::UnsavedEdits::Cancel;
        // Unlike the question with a single confirm button, this one takes Enter as its first
        // button, Save, while Esc keeps everything open.
        QTest::newRow("Enter saves") << key(Qt::Key_Return) << Dialogs::UnsavedEdits::Save;
        QTest::newRow("Esc cancels") << key(Qt::Key_Escape) << Dialogs::UnsavedEdits::Cancel;
        const auto alt = [](Qt::Key pressed) {
            // If the box is still visible after five seconds, Cancel closes it. Both rows that use
            // this expect another answer, so a dead mnemonic fails the test and does not hang it.
            return std::function([pressed](QWidget* box) {
                box->activateWindow();  // a mnemonic works in the active window
                if (QTest::qWaitForWindowActive(box))
                    QTest::keyClick(box, pressed, Qt::AltModifier);
                // A mnemonic clicks its button as if pressed for a moment.
                if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 5000))
                    Click(box, QStringLiteral("Cancel"));  // the key did nothing
            });
        };
        QTest::newRow("Alt+D discards") << alt(Qt::Key_D) << Dialogs::UnsavedEdits::Discard;
        QTest::newRow("Alt+S saves") << alt(Qt::Key_S) << Dialogs::UnsavedEdits::Save;
    }
    void theUnsavedEditsQuestionAnswersByItsButtons()
    {
        QFETCH(std::function<void(QWidget*)>, answer);
        QFETCH(Dialogs::UnsavedEdits, expected);
        QWidget window;
        window.show();
        QtDialogs dialogs;
        QString fault = QStringLiteral("the box did not open");
        const QString text = LongPathMessage();
        WhenOpen([&](QWidget* box) {
            // The layout is checked again in every row, as this box has three buttons and is
            // opened through another method. It comes first because the answer closes the box.
            fault = Fault(box, text);
            answer(box);
        });
        QCOMPARE(dialogs.askAboutUnsavedEdits(&window, text), expected);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

O3_WINDOW_TEST(dialogs_test, DialogsTest)
#include "dialogs_test.moc"
