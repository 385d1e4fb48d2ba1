#include "save_watcher.h"

#include <QFileInfo>

SaveWatcher::SaveWatcher(QObject* parent) : QObject(parent)
{
    quiet_.setSingleShot(true);
    setSettleTime(std::chrono::milliseconds(400));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SaveWatcher::notice);
    // A save replaced by renaming another file over it, or removed and written anew, shows in its folder.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SaveWatcher::notice);
    connect(&quiet_, &QTimer::timeout, this, &SaveWatcher::check);
}

void SaveWatcher::watch(const QString& path)
{
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    quiet_.stop();
    path_ = path;
    watcher_.addPath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path))
        watcher_.addPath(path);
    settledLook_ = look();
    lastLook_ = settledLook_;
}

void SaveWatcher::setSettleTime(std::chrono::milliseconds time)
{
    quiet_.setInterval(time);
}

SaveWatcher::Look SaveWatcher::look() const
{
    const QFileInfo file(path_);
    if (!file.exists())
        return {};
    return {true, file.size(), file.lastModified()};
}

void SaveWatcher::notice()
{
    // A watch follows the file it was set on, which a rename replaces: watch the path anew.
    watcher_.removePath(path_);
    if (QFileInfo::exists(path_))
        watcher_.addPath(path_);
    const Look now = look();
    if (now == lastLook_ && !quiet_.isActive())
        return;  // another file of the folder changed
    lastLook_ = now;
    quiet_.start();
    emit stirred();
}

void SaveWatcher::check()
{
    const Look now = look();
    if (now != lastLook_) {
        lastLook_ = now;
        quiet_.start();
        return;
    }
    if (now == settledLook_)
        return;
    settledLook_ = now;
    emit settled();
}
