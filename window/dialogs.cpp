#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
    QMessageBox box(QMessageBox::NoIcon, parent ? parent->windowTitle() : QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::askToConfirm(QWidget* parent, const QString& text, const QString& confirm)
{
    QMessageBox box(QMessageBox::Warning, parent ? parent->windowTitle() : QString(), text, QMessageBox::NoButton,
                    parent);
    QPushButton* confirmButton = box.addButton(confirm, QMessageBox::AcceptRole);
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));  // a stray Enter keeps the file
    box.exec();
    return box.clickedButton() == confirmButton;
}
