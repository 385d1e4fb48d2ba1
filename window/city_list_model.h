// CityListModel: the city names of the loaded save as rows of a list view, read straight from
// the model's state; no copy of the names is kept.
#pragma once

#include <QAbstractListModel>

#include <cstddef>

struct EditorState;

// The name of city k as its row shows it: one character per byte, a long name cut short with "…".
QString CityRowText(const EditorState& state, std::size_t k);

class CityListModel : public QAbstractListModel {
    Q_OBJECT

public:
    CityListModel(const EditorState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Call after every scan of the image.
    void reload();

private:
    const EditorState& state_;
};
