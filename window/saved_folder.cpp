#include "saved_folder.h"

#include "file_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Throws a FileError naming the folder of the settings file at path: it is no folder, or it
// cannot be made one for errorCode.
[[noreturn]] void ThrowFolderError(const std::string& path, int errorCode)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (std::filesystem::exists(folder, ignored) && !std::filesystem::is_directory(folder, ignored))
        throw FileError("The settings folder is a file, not a folder", folder.string());
    const std::string reason = errorCode == ENOTDIR ? "a folder on its path is a file" : ErrorText(errorCode);
    throw FileError("The settings folder cannot be created (" + reason + ")", folder.string());
}

}  // namespace

std::string SavedFolderPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QFile::encodeName(QDir(folder).filePath(QStringLiteral("savedir.ini"))).toStdString();
}

std::optional<std::string> ReadSavedFolder(const std::string& path)
{
    FileHandle file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ENOTDIR)  // the folder, or one above it, is a file
            ThrowFolderError(path, errno);
        ThrowFileError(errno, path);
    }
    std::string line;
    for (int c; (c = std::fgetc(file.get())) != EOF && c != '\n';)
        line.push_back(static_cast<char>(c));
    if (std::ferror(file.get()))
        ThrowFileError(errno, path);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void WriteSavedFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error)
        ThrowFolderError(path, error.value());

    FileHandle file(std::fopen(path.c_str(), "wbe"), &std::fclose);
    if (!file)
        ThrowFileError(errno, path);
    const std::string line = folder + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size())
        ThrowFileError(errno, path);
    if (std::fclose(file.release()) != 0)
        ThrowFileError(errno, path);
}
