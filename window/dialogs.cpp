#include "dialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Widest and tallest a message's text may be, in characters and lines; a longer one wraps, a
// taller one scrolls.
constexpr int kTextColumns = 70;
constexpr int kTextLines = 30;

// A message box, as assistive technology meets it: an alert (role AlertMessage) named by its
// title whose description is the message, so that a screen reader speaks the text with it.
class MessageBox : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;
};

class MessageBoxAccessible : public QAccessibleWidget {
public:
    explicit MessageBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Description)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* MessageBoxAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("MessageBox") || !object || !object->isWidgetType())
        return nullptr;
    return new MessageBoxAccessible(static_cast<QWidget*>(object));
}

// Lays out dialog as a message box: the text beside the icon (none when null), the buttons
// below, in the order given, which is also their order to assistive technology. The text wraps
// inside a word too wide for the box, so a long path is shown whole where QMessageBox would
// cut it, and it can be selected and copied.
void BuildMessageBox(MessageBox& dialog, QWidget* parent, const QIcon& icon, const QString& text,
                     const QList<QPushButton*>& buttons)
{
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(MessageBoxAccessibleFactory);
        return true;
    }();
    Q_UNUSED(kFactoryInstalled);
    dialog.setWindowTitle(parent ? parent->windowTitle() : QString());
    dialog.setAccessibleDescription(text);
    auto* row = new QHBoxLayout;
    if (!icon.isNull()) {
        const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        auto* iconLabel = new QLabel(&dialog);
        iconLabel->setPixmap(icon.pixmap(size, size));
        row->addWidget(iconLabel, 0, Qt::AlignTop);
    }

    auto* shown = new QTextEdit(&dialog);
    shown->setObjectName(QStringLiteral("messageText"));
    shown->setPlainText(text);
    shown->setAccessibleName(text);
    shown->setReadOnly(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setFocusPolicy(Qt::ClickFocus);  // the keyboard stays on the buttons
    shown->setFrameShape(QFrame::NoFrame);
    shown->viewport()->setAutoFillBackground(false);
    shown->setLineWrapMode(QTextEdit::WidgetWidth);
    shown->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // As wide as the longest line needs, up to a limit; as tall as the wrapped text.
    const QFontMetrics metrics = shown->fontMetrics();
    const qreal margins = 2 * shown->document()->documentMargin();
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = std::min(widest + static_cast<int>(margins) + 1, metrics.averageCharWidth() * kTextColumns);
    // Measured on a copy: the box lays out its own document at its current width.
    const std::unique_ptr<QTextDocument> measured(shown->document()->clone());
    measured->setTextWidth(width);
    const int height = static_cast<int>(measured->size().height()) + 1;
    shown->setFixedWidth(width);
    shown->setFixedHeight(std::min(height, metrics.lineSpacing() * kTextLines));
    row->addWidget(shown);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton* button : buttons) {
        button->setParent(&dialog);
        buttonRow->addWidget(button);
    }

    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A button of a message box that ends it with result.
QPushButton* Button(const QString& caption, QDialog& dialog, int result)
{
    auto* button = new QPushButton(caption);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, result] { dialog.done(result); });
    return button;
}

}  // namespace

std::optional<QString> QtDialogs::chooseFile(QWidget* parent, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, QObject::tr("Load Savegame"), folder, filter);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtDialogs::showMessage(QWidget* parent, const QString& text)
{
    MessageBox box(parent);
    QPushButton* ok = Button(QObject::tr("OK"), box, QDialog::Accepted);
    BuildMessageBox(box, parent, QIcon(), text, {ok});
    ok->setDefault(true);
    ok->setFocus();
    box.exec();
}

bool QtDialogs::askToConfirm(QWidget* parent, const QString& text, const QString& confirm)
{
    MessageBox box(parent);
    QPushButton* confirmButton = Button(confirm, box, QDialog::Accepted);
    QPushButton* cancel = Button(QObject::tr("Cancel"), box, QDialog::Rejected);
    BuildMessageBox(box, parent, box.style()->standardIcon(QStyle::SP_MessageBoxWarning), text,
                    {confirmButton, cancel});
    cancel->setDefault(true);  // a stray Enter keeps the file
    cancel->setFocus();
    return box.exec() == QDialog::Accepted;
}

Dialogs::UnsavedEdits QtDialogs::askAboutUnsavedEdits(QWidget* parent, const QString& text)
{
    // Results of exec(); Esc and closing the box reject it, which is Cancel.
    enum : int { kCancel = QDialog::Rejected, kSave = QDialog::Accepted, kDiscard };
    MessageBox box(parent);
    QPushButton* save = Button(QObject::tr("&Save"), box, kSave);
    BuildMessageBox(box, parent, box.style()->standardIcon(QStyle::SP_MessageBoxWarning), text,
                    {save, Button(QObject::tr("&Discard"), box, kDiscard),
                     Button(QObject::tr("Cancel"), box, kCancel)});
    save->setDefault(true);
    save->setFocus();
    switch (box.exec()) {
    case kSave:
        return UnsavedEdits::Save;
    case kDiscard:
        return UnsavedEdits::Discard;
    default:
        return UnsavedEdits::Cancel;
    }
}

#include "dialogs.moc"
