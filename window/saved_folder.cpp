#include "saved_folder.h"

#include "disk.h"
#include "error_text.h"
#include "file_error.h"
#include "file_text.h"

#include <QDir>
#include <QStandardPaths>
#include <QtGlobal>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The folder of the settings file at path.
std::string SettingsFolder(const std::string& path)
{
    return disk::TextOf(disk::PathOf(path).parent_path());
}

// Whether something that is not a folder stands at path; false where that cannot be told.
bool NoFolderAt(const std::string& path)
{
    try {
        const disk::Kind kind = disk::StatusOf(path).kind;
        return kind != disk::Kind::Missing && kind != disk::Kind::Folder;
    } catch (const FileError&) {
        return false;
    }
}

// Throws a FileError naming the folder of the settings file at path: it is no folder, or it
// cannot be made one for errorCode (MakeFolders' result).
[[noreturn]] void ThrowFolderError(const std::string& path, int errorCode)
{
    const std::string folder = SettingsFolder(path);
    if (NoFolderAt(folder))
        throw FileError("The settings folder is a file, not a folder", folder);
    const std::string reason = errorCode < 0 ? "a folder on its path is a file" : ErrorText(errorCode);
    throw FileError("The settings folder cannot be created (" + reason + ")", folder);
}

// A file where the settings folder, or one above it, belongs.
void RefuseBlockedFolder(const std::string& path)
{
    const fs::path folder = disk::PathOf(SettingsFolder(path));
    fs::path part = folder.root_path();
    for (const fs::path& element : folder.relative_path()) {
        part /= element;
        if (NoFolderAt(disk::TextOf(part)))
            ThrowFolderError(path, -1);
    }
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
    if (const int error = disk::MakeFolders(SettingsFolder(path)); error != 0)
        ThrowFolderError(path, error);
    disk::WritePrivateFile(path, folder + "\r\n");
}

std::string FolderToRemember(const std::string& chosen)
{
    const auto separator = chosen.find_last_of(fs::path::preferred_separator == '\\' ? "/\\" : "/");
    return separator == std::string::npos ? std::string() : chosen.substr(0, separator + 1);
}
