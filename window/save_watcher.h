// SaveWatcher: follows the loaded save on disk while the game writes it, and never waits: it
// tells when the file is changing, and hands over a whole read of it once it has settled (the
// stable read), never a half-written one. It keeps following the file when a rename replaces
// it, when it is deleted and written anew, and when its folder is deleted and made again.
#pragma once

#include "stable_read.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

class SaveWatcher : public QObject {
    Q_OBJECT

public:
    // policy, which says when a read may be trusted, must outlive the watcher.
    explicit SaveWatcher(const SettlePolicy& policy, QObject* parent = nullptr);

    // Follows the file at path from now on, instead of any other. shown is the version the
    // window shows (the one it loaded or saved): no news.
    void watch(const std::string& path, const FileStamp& shown);

    // The read that settled() announced.
    FileRead takeRead();

signals:
    // The file started changing (true), or has settled again (false) and one of the signals
    // below, if any, tells how.
    void writingChanged(bool writing);
    // The file settled as a version other than the one shown or last reported: takeRead().
    void settled();
    // The file has been gone for the settle time.
    void gone();
    // The file settled but cannot be read; reason names it.
    void failed(const QString& reason);

private:
    void notice();
    void look();
    void lookAtTheFile();
    // Watches the file and its folder, or the nearest folder above it that still exists.
    void followFolders();
    void setWriting(bool writing);

    const SettlePolicy& policy_;
    QFileSystemWatcher watcher_;
    QTimer lookAgain_;
    std::string path_;
    QString shownPath_;  // path_ for Qt
    std::optional<Settling> settling_;
    std::optional<disk::Status> seen_;   // the file at the last notice, when it was there
    std::optional<FileStamp> reported_;  // the version shown or last reported; nothing: gone
    std::optional<std::chrono::system_clock::time_point> goneSince_;
    bool writing_ = false;
    FileRead read_;
};
