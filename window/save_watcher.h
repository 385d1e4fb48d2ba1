// SaveWatcher: tells when the loaded save changed on disk and has then stayed as it is for a
// while. The game may write a save in several steps; a half-written file is never reported.
#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>

class SaveWatcher : public QObject {
    Q_OBJECT

public:
    explicit SaveWatcher(QObject* parent = nullptr);

    // Watches the file at path from now on, as it is now, instead of any other.
    void watch(const QString& path);

    // How long the file must stay the same (size, modification time, being there) after a change.
    void setSettleTime(std::chrono::milliseconds time);

signals:
    // The file is being changed; settled() follows once it stays the same.
    void stirred();
    // The file differs from when it was last watched or settled, and has stayed so: changed,
    // replaced, or gone.
    void settled();

private:
    struct Look {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    void notice();
    void check();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QString path_;
    Look settledLook_;  // as last reported, or as it was when watching began
    Look lastLook_;     // as seen at the last change
};
