/*
 * Shows the pending edits as a table that is rebuilt from the editor state on each refresh.
 * refresh empties the rows first and then either explains in the label why there are none or fills
 * them from ChangeRows, and puts the current row back near where it was. The constructor leaves
 * the table empty, so refresh has to run before the window tells anything.
 */
#include "changes_window.h"

#include "change_rows.h"
#include "city_list_model.h"
#include "editor_state.h"
#include "file_text.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QStandardItem* Cell(const std::string& text, Qt::Alignment alignment)
{
    auto* cell = new QStandardItem(QString::fromStdString(text));
    cell->setEditable(false);
    // The caller gives the horizontal alignment; the vertical one is added here, so every cell is
    // centred in its row.
    cell->setTextAlignment(alignment | Qt::AlignVCenter);
    return cell;
}

}  // namespace

ChangesWindow::ChangesWindow(const EditorState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("frmChanges"));
    setWindowTitle(tr("Changes Save would write"));
    resize(560, 300);

    lblChangesOf = new QLabel(this);
    lblChangesOf->setObjectName(QStringLiteral("lblChangesOf"));
    lblChangesOf->setTextFormat(Qt::PlainText);
    lblChangesOf->setWordWrap(true);

    rows_ = new QStandardItemModel(0, 4, this);
    rows_->setHorizontalHeaderLabels({tr("What"), tr("Offset"), tr("Old"), tr("New")});
    tvChanges = new QTreeView(this);
    tvChanges->setObjectName(QStringLiteral("tvChanges"));
    tvChanges->setAccessibleName(tr("Changes"));
    tvChanges->setModel(rows_);
    tvChanges->setRootIsDecorated(false);
    tvChanges->setUniformRowHeights(true);
    tvChanges->setAllColumnsShowFocus(true);
    tvChanges->header()->setStretchLastSection(false);
    // The first column takes the width the others leave, which is why stretching the last one is
    // turned off above.
    tvChanges->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lblChangesOf->setBuddy(tvChanges);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblChangesOf);
    layout->addWidget(tvChanges);
    layout->addWidget(buttons);
}

void ChangesWindow::refresh()
{
    // Read before the rows are removed, as removal invalidates the index; it is -1 when there was
    // no current row.
    const int current = tvChanges->currentIndex().row();
    // Removing the rows keeps the header labels, which clear() would drop along with them.
    rows_->removeRows(0, rows_->rowCount());
    if (state_.SavePath.empty()) {
        lblChangesOf->setText(tr("No save is loaded."));
        return;
    }
    const QString file = FromPath(state_.SavePath);
    // ChangeRows gets the city's text through this callback, so a city is named here just as
    // CityRowText writes it for the city list.
    const std::vector<ChangeRow> changes = ChangeRows(state_, [this](std::size_t k) {
        return CityRowText(state_, k).toStdString();
    });
    if (changes.empty()) {
        lblChangesOf->setText(tr("Nothing to write: the file holds every edit.\n%1").arg(file));
        return;
    }
    lblChangesOf->setText(tr("Save would write these changes to the file:\n%1").arg(file));
    for (const ChangeRow& change : changes) {
        rows_->appendRow({Cell(change.what, Qt::AlignLeft), Cell(std::to_string(change.offset), Qt::AlignRight),
                          Cell(change.before, Qt::AlignRight), Cell(change.after, Qt::AlignRight)});
    }
    // Starts at 1 because column 0 stretches and is not sized by its contents.
    for (int column = 1; column < rows_->columnCount(); ++column)
        tvChanges->resizeColumnToContents(column);
    // There is at least one row here, so the clamp has a valid range. With 3 rows left, a former
    // row 5 becomes 2, and -1 becomes 0.
    tvChanges->setCurrentIndex(rows_->index(std::clamp(current, 0, rows_->rowCount() - 1), 0));
}
