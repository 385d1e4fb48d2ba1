/*
 * Serves city names from the editor state to a view, with no storage of its own. As data reads the
 * state directly, a change there is visible at once but not announced; reload has to follow it so
 * that views drop their old indexes and count the rows again.
 */
#include "city_list_model.h"

#include "cities.h"
#include "file_text.h"

#include <algorithm>

QString CityRowText(const EditorState& state, std::size_t k)
{
    // One character per byte, as the game stores them.
    const std::string_view name = CityName(state, k);
    const std::size_t shown = std::min(name.size(), kShownNameBytes);
    QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(shown));
    // The mark comes on top of the limit, so a cut name shows kShownNameBytes characters plus one.
    if (shown < name.size())
        text += QChar(0x2026);  // …
    return text;
}

CityListModel::CityListModel(const EditorState& state, QObject* parent) : QAbstractListModel(parent), state_(state) {}

int CityListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(CityCount(state_));
}

QVariant CityListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return CityRowText(state_, static_cast<std::size_t>(index.row()));
    if (role == Qt::ToolTipRole)
        return PlainToolTip(CityRowText(state_, static_cast<std::size_t>(index.row())));
    return {};
}

void CityListModel::reload()
{
    beginResetModel();
    endResetModel();
}
