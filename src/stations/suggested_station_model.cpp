/*
 * Holds the chooser's rows in one vector and serves them to Qt list views. setRows replaces the
 * vector and picks between a full reset and a repaint of every row; data() and flags() both read
 * through row(), so an out-of-range index yields an empty value or no flags.
 */
#include "stations/suggested_station_model.h"

namespace tovalune::stations {

void SuggestedStationModel::setRows(std::vector<SuggestedStationRow> rows)
{
    // The stations count as the same only with the same count and the same UUID at each position,
    // so [A, B] followed by [B, A] takes the reset branch.
    const bool sameStations = rows.size() == rows_.size() &&
                              std::equal(rows.begin(), rows.end(), rows_.begin(), [](const auto& a, const auto& b) {
                                  return a.station.stationUUID == b.station.stationUUID;
                              });
    if (!sameStations) {
        // A reset makes attached views drop their selection and any state tied to the old rows.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // The same stations in the same order means only ticks or preview flags can differ, so the
    // rows are replaced without a reset and every row is repainted.
    rows_ = std::move(rows);
    // With both lists empty sameStations holds, and without this check index(-1) would be emitted.
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
}

const std::optional<SuggestedStationRow> SuggestedStationModel::row(int index) const
{
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return std::nullopt;
    // Returns a copy, so changing it does not change the stored row.
    return rows_[static_cast<std::size_t>(index)];
}

int SuggestedStationModel::rowCount(const QModelIndex& parent) const
{
    // A list has only top-level rows, so any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SuggestedStationModel::data(const QModelIndex& index, int role) const
{
    const auto row = this->row(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(row->station.name);
    case Qt::CheckStateRole:
        return row->isSelected ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return QString::fromStdString(row->station.url.toString());
    default:
        return {};
    }
}

Qt::ItemFlags SuggestedStationModel::flags(const QModelIndex& index) const
{
    const auto row = this->row(index.row());
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // A row that already is a stored station is not user-checkable, so the view will not toggle
    // its tick, though CheckStateRole still reports isSelected.
    if (!row->configuredStation)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

}  // namespace tovalune::stations
