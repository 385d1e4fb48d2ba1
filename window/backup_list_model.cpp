/*
 * Turns backup records into the texts of list rows. setBackups swaps in a whole new vector inside
 * a model reset, and data builds the text of a row from its record whenever a view asks. Each text
 * starts with the facts of the backup; the comparison follows as a second part, which both the
 * shown and the spoken form leave out when it is empty.
 */
#include "backup_list_model.h"

#include "calendar.h"
#include "file_text.h"

#include <QDateTime>

QString LocalBackupTime(const std::string& utc)
{
    const QDateTime time = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("?");
}

namespace {

QString Facts(const BackupVersion& backup)
{
    // An unset size shows as "?", while a known size of 0 still reads as 0 bytes.
    const QString size = backup.size ? BackupListModel::tr("%1 bytes").arg(*backup.size) : QStringLiteral("?");
    if (!backup.loads)
        return BackupListModel::tr("%1, %2").arg(LocalBackupTime(backup.time), size);
    // All four texts go in through one arg call, so a "%1" inside one of them is not taken for a
    // placeholder.
    return BackupListModel::tr("%1, turn %2, %3, %4")
        .arg(LocalBackupTime(backup.time), QString::number(backup.turn),
             QString::fromStdString(FormatDate(backup.year)), size);
}

QString Comparison(const BackupVersion& backup, int player)
{
    if (!backup.loads)
        return BackupListModel::tr("does not load: %1").arg(QString::fromStdString(backup.error));
    // The empty string tells data to drop the second line.
    if (!backup.toSave)
        return {};
    return BackupListModel::tr("to the save now: %1").arg(QString::fromStdString(StepText(*backup.toSave, player)));
}

}  // namespace

void BackupListModel::setBackups(std::vector<BackupVersion> backups, int player)
{
    // Rows and player change together between the reset calls, so no view reads new rows with the
    // old player.
    beginResetModel();
    backups_ = std::move(backups);
    player_ = player;
    endResetModel();
}

int BackupListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(backups_.size());
}

QVariant BackupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const BackupVersion& shown = backup(index.row());
    const QString comparison = Comparison(shown, player_);
    switch (role) {
    case Qt::DisplayRole:
        return comparison.isEmpty() ? Facts(shown) : Facts(shown) + u'\n' + comparison;
    case Qt::AccessibleTextRole:
        return comparison.isEmpty() ? tr("Backup of %1").arg(Facts(shown))
                                    : tr("Backup of %1; %2").arg(Facts(shown), comparison);
    case Qt::ToolTipRole:
        return PlainToolTip(FromPath(shown.path));
    default:
        return {};
    }
}
