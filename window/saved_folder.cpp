#include "saved_folder.h"

#include "disk.h"
#include "error_text.h"
#include "file_error.h"
#include "file_text.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Throws a FileError naming the folder of the settings file at path: it is no folder, or it
// cannot be made one for errorCode.
[[noreturn]] void ThrowFolderError(const std::string& path, int errorCode)
{
    const fs::path folder = disk::PathOf(path).parent_path();
    std::error_code ignored;
    if (fs::exists(folder, ignored) && !fs::is_directory(folder, ignored))
        throw FileError("The settings folder is a file, not a folder", disk::TextOf(folder));
    const std::string reason = errorCode == ENOTDIR ? "a folder on its path is a file" : ErrorText(errorCode);
    throw FileError("The settings folder cannot be created (" + reason + ")", disk::TextOf(folder));
}

// A file where the settings folder, or one above it, belongs.
void RefuseBlockedFolder(const std::string& path)
{
    std::error_code error;
    const fs::file_status folder = fs::status(disk::PathOf(path).parent_path(), error);
    if (error.value() == ENOTDIR || (fs::exists(folder) && !fs::is_directory(folder)))
        ThrowFolderError(path, ENOTDIR);
}

}  // namespace

std::string SavedFolderPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return ToPath(QDir(folder).filePath(QStringLiteral("savedir.ini")));
}

SavedFolder ReadSavedFolder(const std::string& path)
{
    RefuseBlockedFolder(path);
    std::optional<std::string> text;
    try {
        text = disk::ReadSmallFile(path, kSavedFolderBytes);
    } catch (const FileError& error) {
        qWarning("o3edit: the remembered folder is not used: %s: %s", qUtf8Printable(FromPath(error.path())),
                 error.what());
        return {true, std::nullopt};
    }
    if (!text)
        return {};
    std::string line = text->substr(0, text->find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return {true, line};
}

void WriteSavedFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    fs::create_directories(disk::PathOf(path).parent_path(), error);
    if (error)
        ThrowFolderError(path, error.value());
    disk::WritePrivateFile(path, folder + "\r\n");
}

std::string FolderToRemember(const std::string& chosen)
{
    const auto separator = chosen.find_last_of(fs::path::preferred_separator == '\\' ? "/\\" : "/");
    return separator == std::string::npos ? std::string() : chosen.substr(0, separator + 1);
}
