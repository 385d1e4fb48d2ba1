#include "dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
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

// Lays out dialog as a message box: the text beside the icon (none when null), the buttons
// below. The text wraps inside a word too wide for the box, so a long path is shown whole
// where QMessageBox would cut it, and it can be selected and copied.
void BuildMessageBox(QDialog& dialog, QWidget* parent, const QIcon& icon, const QString& text,
                     QDialogButtonBox* buttons)
{
    dialog.setWindowTitle(parent ? parent->windowTitle() : QString());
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

    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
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
    QDialog box(parent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    BuildMessageBox(box, parent, QIcon(), text, buttons);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}

bool QtDialogs::askToConfirm(QWidget* parent, const QString& text, const QString& confirm)
{
    QDialog box(parent);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    BuildMessageBox(box, parent, box.style()->standardIcon(QStyle::SP_MessageBoxWarning), text, buttons);
    cancel->setDefault(true);  // a stray Enter keeps the file
    cancel->setFocus();
    return box.exec() == QDialog::Accepted;
}

Dialogs::UnsavedEdits QtDialogs::askAboutUnsavedEdits(QWidget* parent, const QString& text)
{
    QDialog box(parent);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Discard | QDialogButtonBox::Cancel);
    BuildMessageBox(box, parent, box.style()->standardIcon(QStyle::SP_MessageBoxWarning), text, buttons);
    UnsavedEdits answer = UnsavedEdits::Cancel;  // also when the box is closed
    QObject::connect(buttons, &QDialogButtonBox::clicked, &box, [&](QAbstractButton* button) {
        const QDialogButtonBox::StandardButton which = buttons->standardButton(button);
        if (which == QDialogButtonBox::Save || which == QDialogButtonBox::Discard) {
            answer = which == QDialogButtonBox::Save ? UnsavedEdits::Save : UnsavedEdits::Discard;
            box.accept();
        }
    });
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    save->setDefault(true);
    save->setFocus();
    box.exec();
    return answer;
}
