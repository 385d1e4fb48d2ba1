// Files as the window shows them: paths between the model's bytes and Qt's strings, and an
// error with the file it names.
#pragma once

#include "file_error.h"

#include <QDir>
#include <QString>
#include <QTextDocument>

#include <string>

// The model's paths are UTF-8 on Windows (Qt's 8-bit file names there would be the ANSI code
// page) and the bytes as given elsewhere, which Qt 6 takes as UTF-8 too.
inline QString FromPath(const std::string& path)
{
    return QString::fromStdString(path);
}

inline std::string ToPath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

// A tooltip that shows text as it is: Qt would take one that looks like markup (a path may) as
// rich text.
inline QString PlainToolTip(const QString& text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// The reason, then the file's path on a line of its own.
inline QString MessageNaming(const QString& reason, const std::string& path)
{
    return path.empty() ? reason : reason + QStringLiteral("\n\n") + FromPath(path);
}

inline QString ErrorMessage(const FileError& error)
{
    return MessageNaming(QString::fromStdString(error.what()), error.path());
}
