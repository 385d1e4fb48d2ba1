#include "save_watcher.h"

#include "content_hash.h"
#include "file_text.h"
#include "image_file.h"
#include "stable_read.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

SaveWatcher::SaveWatcher(const SettlePolicy& policy, QObject* parent) : QObject(parent), policy_(policy)
{
    lookAgain_.setSingleShot(true);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SaveWatcher::notice);
    // A save replaced by a rename, removed and written anew, or whose folder went, shows in a folder.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SaveWatcher::notice);
    connect(&lookAgain_, &QTimer::timeout, this, &SaveWatcher::look);
}

void SaveWatcher::watch(const std::string& path, const FileStamp& shown)
{
    lookAgain_.stop();
    path_ = path;
    shownPath_ = FromPath(path);
    settling_.emplace(policy_, shown);
    seen_.reset();
    reported_ = shown;
    goneSince_.reset();
    setWriting(false);
    // It may have changed since it was read already, without a notice to come.
    notice();
}

FileRead SaveWatcher::takeRead()
{
    return std::exchange(read_, {});
}

void SaveWatcher::followFolders()
{
    QString folder = QFileInfo(shownPath_).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).absolutePath();
        if (above == folder)
            break;
        folder = above;
    }
    const QStringList folders = watcher_.directories();
    if (folders != QStringList{folder}) {
        if (!folders.isEmpty())
            watcher_.removePaths(folders);
        watcher_.addPath(folder);
    }
    // A watch follows the file it was set on, which a rename replaces: watch the path anew.
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (QFileInfo::exists(shownPath_))
        watcher_.addPath(shownPath_);
}

void SaveWatcher::notice()
{
    if (path_.empty())
        return;
    followFolders();
    disk::Status status;
    try {
        status = disk::StatusOf(path_);
    } catch (const FileError&) {
        status.kind = disk::Kind::Other;  // the look tells why
    }
    // Whole-second times cannot show a second write within one second: only a read can.
    const bool timesTell = !WholeSecondTimes(status);
    if (seen_ && disk::SameStatus(*seen_, status) && timesTell)
        return;  // another file of the folder changed
    seen_ = status;
    if (status.kind == disk::Kind::File && reported_ && timesTell &&
        SameVersion(StampOf(status, reported_->hash), *reported_)) {
        lookAgain_.stop();  // as shown
        setWriting(false);
        return;
    }
    setWriting(true);
    const auto wait = status.kind == disk::Kind::File ? settling_->untilSettled(status) : std::chrono::milliseconds(0);
    lookAgain_.start(std::min(wait, policy_.recheck));
}

void SaveWatcher::look()
{
    try {
        lookAtTheFile();
    } catch (const FileError& error) {
        setWriting(false);
        reported_ = FileStamp{};  // no version: the next one that reads is news
        emit failed(ErrorMessage(error));
    }
}

void SaveWatcher::lookAtTheFile()
{
    using std::chrono::milliseconds;
    if (disk::StatusOf(path_).kind == disk::Kind::Missing) {
        const auto now = ClockNow(policy_);
        goneSince_ = goneSince_.value_or(now);
        if (now - *goneSince_ < policy_.settle) {
            lookAgain_.start(
                std::min(policy_.recheck, std::chrono::ceil<milliseconds>(policy_.settle - (now - *goneSince_))));
            return;
        }
        setWriting(false);
        if (reported_) {
            reported_.reset();
            emit gone();
        }
        return;
    }
    goneSince_.reset();
    FileRead read;
    try {
        disk::Contents contents = ReadSaveFile(path_, Access::ReadWrite);
        const std::uint64_t hash = ContentHash(contents.bytes);
        if (const auto wait = settling_->judge(contents, hash)) {
            lookAgain_.start(std::min(*wait, policy_.recheck));
            return;
        }
        read = {std::move(contents.bytes), contents.status, hash};
    } catch (const FileError&) {
        if (disk::StatusOf(path_).kind != disk::Kind::Missing)
            throw;
        lookAgain_.start(milliseconds(0));  // gone meanwhile
        return;
    }
    setWriting(false);
    if (reported_ && SameVersion(read.stamp(), *reported_))
        return;
    reported_ = read.stamp();
    read_ = std::move(read);
    emit settled();
}

void SaveWatcher::setWriting(bool writing)
{
    if (writing_ == writing)
        return;
    writing_ = writing;
    emit writingChanged(writing);
}
