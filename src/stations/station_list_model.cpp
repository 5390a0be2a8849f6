/*
 * Presents the stored stations as a flat, reorderable list model. setStations takes the stations
 * and a StationRowContext, and either refreshes every row or resets and observes each station, so
 * a change to one station repaints only its row. Display and accessible text are the station's
 * name; the per-row flags come from the context. Dragging encodes the selected rows as qint32
 * values under kRowsMimeType. A drop decodes them and hands them to the move_ callback, which
 * reorders the library itself.
 */
#include "stations/station_list_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

#include "library/radio_station.h"

namespace tovalune::stations {

// Writes each row as a qint32 in the given order; duplicates and order are sorted out when
// decoding.
QByteArray encodeDraggedRows(const std::vector<int>& rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (const int row : rows)
        stream << qint32(row);
    return bytes;
}

// Reading stops at the first incomplete value. The rows are then sorted and deduplicated, so rows
// encoded as 3, 1, 3 decode to {1, 3}.
std::vector<int> decodeDraggedRows(const QByteArray& bytes)
{
    std::vector<int> rows;
    QDataStream stream(bytes);
    while (!stream.atEnd()) {
        qint32 row = 0;
        stream >> row;
        if (stream.status() != QDataStream::Ok)
            break;
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

StationListModel::StationListModel(QObject* parent) : QAbstractListModel(parent) {}

StationListModel::~StationListModel() = default;

void StationListModel::setStations(std::vector<std::shared_ptr<RadioStation>> stations,
                                   const StationRowContext& context)
{
    // The same pointers in the same order mean only the context changed, so every row is repainted
    // without a reset, which keeps the view's selection and scroll position.
    const bool sameRows = stations == stations_;
    context_ = context;
    if (sameRows) {
        if (!stations_.empty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    stations_ = std::move(stations);
    observeStations();
    endResetModel();
}

void StationListModel::observeStations()
{
    // The previous observations are dropped before the current stations are observed again.
    observations_.clear();
    for (std::size_t row = 0; row < stations_.size(); ++row) {
        // The callback holds the station's address rather than its row and searches for it each
        // time, so it emits for whatever row the station has now and does nothing if the station
        // is no longer shown.
        observations_.push_back(stations_[row]->observe([this, station = stations_[row].get()](std::size_t) {
            const auto found = std::find_if(stations_.begin(), stations_.end(),
                                            [station](const auto& shown) { return shown.get() == station; });
            if (found == stations_.end())
                return;
            const QModelIndex changed = index(static_cast<int>(found - stations_.begin()));
            Q_EMIT dataChanged(changed, changed);
        }));
    }
}

std::shared_ptr<RadioStation> StationListModel::station(const QModelIndex& index) const
{
    // An invalid or out-of-range index gives nullptr, which data turns into an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return nullptr;
    return stations_[static_cast<std::size_t>(index.row())];
}

StationRowFlags StationListModel::flags(const RadioStation& station) const
{
    StationRowFlags flags;
    // isPlaying needs both the current-station match and playing audio. The move flags are false
    // for the first or last station respectively, and all three are false when reordering is off.
    flags.isCurrentStation = context_.currentStationID == station.persistentModelID();
    flags.isPlaying = flags.isCurrentStation && context_.isAudioPlaying;
    flags.canReorder = context_.canReorder;
    flags.canMoveUp = context_.canReorder && context_.firstStationID != station.persistentModelID();
    flags.canMoveDown = context_.canReorder && context_.lastStationID != station.persistentModelID();
    return flags;
}

int StationListModel::rowCount(const QModelIndex& parent) const
{
    // Stations have no children: any valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(stations_.size());
}

QVariant StationListModel::data(const QModelIndex& index, int role) const
{
    const auto shown = station(index);
    if (!shown)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(shown->name());
    return {};
}

Qt::ItemFlags StationListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the list itself. Items are never drop targets, so drops land
    // between rows, and only while reordering is allowed.
    if (!index.isValid())
        return context_.canReorder ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (context_.canReorder)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions StationListModel::supportedDropActions() const { return Qt::MoveAction; }

Qt::DropActions StationListModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList StationListModel::mimeTypes() const { return {QString::fromLatin1(kRowsMimeType)}; }

QMimeData* StationListModel::mimeData(const QModelIndexList& indexes) const
{
    // Rows are collected in the view's selection order; decodeDraggedRows sorts them.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        rows.push_back(index.row());
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowsMimeType), encodeDraggedRows(rows));
    return data;
}

bool StationListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                       const QModelIndex& parent) const
{
    // Only move drops onto the list itself, carrying this model's row format, are accepted, and
    // only while reordering is allowed.
    return context_.canReorder && action == Qt::MoveAction && !parent.isValid() && data != nullptr &&
           data->hasFormat(QString::fromLatin1(kRowsMimeType));
}

bool StationListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !move_)
        return false;
    const std::vector<int> rows = decodeDraggedRows(data->data(QString::fromLatin1(kRowsMimeType)));
    if (rows.empty())
        return false;
    // A drop below the last row or on empty space gives row −1 and appends. For example, with 5
    // stations, move_(rows, 5).
    move_(rows, row < 0 ? rowCount() : row);
    // The move rewrote the library; nothing is left for the view to remove.
    return false;
}

}  // namespace tovalune::stations

