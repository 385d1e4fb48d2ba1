// BackupListModel: a save's backups as rows of a list, newest first. A row shows when the backup
// was made (local time), its turn, date and size, and on a second line what changed from it to
// the save on disk now; assistive technology hears the row as one sentence.
#pragma once

#include "save_history.h"

#include <QAbstractListModel>

#include <vector>

class BackupListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // player: whose advances the second lines count.
    void setBackups(std::vector<BackupVersion> backups, int player);
    const BackupVersion& backup(int row) const { return backups_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<BackupVersion> backups_;
    int player_ = 0;
};

// When a backup was made, in local time ("2026-12-15 06:50:12"), from the UTC time BackupTimeOf
// tells; "?" when that is no time.
QString LocalBackupTime(const std::string& utc);
