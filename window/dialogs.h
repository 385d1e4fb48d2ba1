// Dialogs: the modal questions the window asks, behind one seam so that a test can answer them.
#pragma once

#include <QString>

#include <optional>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Runs the file-open dialog in folder with the given filter; nothing when cancelled.
    virtual std::optional<QString> chooseFile(QWidget* parent, const QString& folder, const QString& filter) = 0;

    // A plain message box with one OK button.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;

    // A question with a button that confirms and one that cancels; true when confirmed.
    virtual bool askToConfirm(QWidget* parent, const QString& text, const QString& confirm) = 0;

    // What to do with edits not saved yet; Cancel when the question is closed.
    enum class UnsavedEdits { Save, Discard, Cancel };
    virtual UnsavedEdits askAboutUnsavedEdits(QWidget* parent, const QString& text) = 0;
};

// The real dialogs: Qt's own file dialog and message box.
class QtDialogs : public Dialogs {
public:
    std::optional<QString> chooseFile(QWidget* parent, const QString& folder, const QString& filter) override;
    void showMessage(QWidget* parent, const QString& text) override;
    bool askToConfirm(QWidget* parent, const QString& text, const QString& confirm) override;
    UnsavedEdits askAboutUnsavedEdits(QWidget* parent, const QString& text) override;
};
