/*
 * Backs the stations sidebar with a flat list: up to four fixed rows, then one row per station, so
 * a station's row is its vector position plus kFirstStationRow. setStations resets the model only
 * when the list of pointers changes, and it subscribes to each station so that a change repaints
 * just that station's row. row and selection translate between rows and sidebar selections.
 * Dragging encodes the dragged station positions under a private MIME type. A drop passes those
 * positions and a destination to the move callback instead of moving rows here.
 */
#include "stations/stations_sidebar_model.h"

#include <QFont>
#include <QMimeData>

#include "library/radio_station.h"
#include "platform/desktop/sidebar_symbol_delegate.h"
#include "stations/station_list_model.h"
#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

constexpr const char* kSidebarMimeType = "application/x-tovalune-sidebar-stations";

}  // namespace

StationsSidebarModel::StationsSidebarModel(QObject* parent) : QAbstractListModel(parent) {}

StationsSidebarModel::~StationsSidebarModel() = default;

void StationsSidebarModel::setStations(std::vector<std::shared_ptr<RadioStation>> stations)
{
    // An identical list skips the reset, which would drop the views' selection, and only asks the
    // views to repaint the station rows.
    if (stations == stations_) {
        if (!stations_.empty())
            Q_EMIT dataChanged(index(kFirstStationRow), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    stations_ = std::move(stations);
    observations_.clear();
    for (const auto& station : stations_) {
        // The observer looks the station up by raw pointer when it is notified, instead of
        // capturing a row. It emits dataChanged for each row holding that pointer and ignores the
        // notification's argument.
        observations_.push_back(station->observe([this, raw = station.get()](std::size_t) {
            for (std::size_t position = 0; position < stations_.size(); ++position) {
                if (stations_[position].get() == raw) {
                    const QModelIndex changed = index(kFirstStationRow + static_cast<int>(position));
                    Q_EMIT dataChanged(changed, changed);
                }
            }
        }));
    }
    endResetModel();
}

std::string_view StationsSidebarModel::secondarySymbol(int row) const
{
    if (row == kAllStationsRow)
        return "dot.radiowaves.left.and.right";
    if (row == kFindStationsRow)
        return "magnifyingglass";
    // A station gets the radio-waves symbol only with a playable stream URL; otherwise the empty
    // result makes data return the warning icon instead.
    if (const auto listed = station(row); listed && listed->hasPlayableStreamURL())
        return "dot.radiowaves.left.and.right";
    return {};
}

std::optional<int> StationsSidebarModel::row(const StationsSelection& selection) const
{
    switch (selection.kind) {
    case StationsSelection::Kind::all:
        return kAllStationsRow;
    case StationsSelection::Kind::discover:
        return kFindStationsRow;
    case StationsSelection::Kind::station:
        // Linear search by persistent id: a station missing from the list gives none.
        for (std::size_t position = 0; position < stations_.size(); ++position) {
            if (stations_[position]->persistentModelID() == selection.stationID)
                return kFirstStationRow + static_cast<int>(position);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<StationsSelection> StationsSidebarModel::selection(int row) const
{
    if (row == kAllStationsRow)
        return StationsSelection::all();
    if (row == kFindStationsRow)
        return StationsSelection::discover();
    if (const auto listed = station(row))
        return StationsSelection::station(listed->persistentModelID());
    return std::nullopt;
}

std::shared_ptr<RadioStation> StationsSidebarModel::station(int row) const
{
    // Fixed rows give a negative position and rows past the end give one too large, and both are
    // answered with null: row 2 gives position -2.
    const int position = row - kFirstStationRow;
    if (position < 0 || position >= static_cast<int>(stations_.size()))
        return nullptr;
    return stations_[static_cast<std::size_t>(position)];
}

int StationsSidebarModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without stations the list ends before the Stations header, since kStationsHeaderRow is 3, so
    // only rows 0 to 2 exist; with 5 stations there are 4 + 5 = 9 rows.
    return stations_.empty() ? kStationsHeaderRow : kFirstStationRow + static_cast<int>(stations_.size());
}

QVariant StationsSidebarModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const bool header = row == kDirectoryHeaderRow || row == kStationsHeaderRow;
    if (role == kHeaderRole)
        return header;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (row) {
        case kAllStationsRow:
            return tr("All Stations");
        case kDirectoryHeaderRow:
            return tr("Directory");
        case kFindStationsRow:
            return tr("Find Stations");
        case kStationsHeaderRow:
            return tr("Stations");
        default:
            if (const auto listed = station(row))
                return QString::fromStdString(listed->name());
            return {};
        }
    }
    if (role == platform::kSidebarSymbolRole) {
        if (const std::string_view symbol = secondarySymbol(row); !symbol.empty())
            return QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size()));
        return {};
    }
    if (role == Qt::DecorationRole) {
        // A listed station with no secondary symbol, that is one without a playable stream URL,
        // gets the warning triangle as its decoration.
        if (secondarySymbol(row).empty() && station(row))
            return symbolIcon("exclamationmark.triangle.fill", warningColour());
        return {};
    }
    if (role == Qt::FontRole && header) {
        QFont font;
        font.setWeight(QFont::DemiBold);
        // Demi-bold at 85% of the default point size, the same scale that captionFont uses.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        return font;
    }
    if (role == kHiddenRole) {
        const auto listed = station(row);
        // Hidden means listed but not enabled; fixed rows and headers give null from station, so
        // they are never hidden.
        return listed && !listed->isEnabled();
    }
    if (role == Qt::ToolTipRole) {
        const auto listed = station(row);
        if (listed && !listed->isEnabled())
            return tr("Hidden from the menu");
    }
    return {};
}

Qt::ItemFlags StationsSidebarModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const int row = index.row();
    // Headers are enabled but not selectable, and only station rows can be dragged.
    if (row == kDirectoryHeaderRow || row == kStationsHeaderRow)
        return Qt::ItemIsEnabled;
    if (station(row))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

Qt::DropActions StationsSidebarModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList StationsSidebarModel::mimeTypes() const { return {QString::fromLatin1(kSidebarMimeType)}; }

QMimeData* StationsSidebarModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> positions;
    // Indexes that are not station rows are skipped, and the rest become zero-based positions in
    // the stations vector: row 6 becomes position 2.
    for (const QModelIndex& index : indexes) {
        if (station(index.row()))
            positions.push_back(index.row() - kFirstStationRow);
    }
    // Created with new, as Qt's mimeData contract expects; the caller takes ownership.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kSidebarMimeType), encodeDraggedRows(positions));
    return data;
}

bool StationsSidebarModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                           const QModelIndex& parent) const
{
    // Accepts only moves in this model's own format at the top level. The drop must land at the
    // end (row -1) or at or after the first station row, so stations cannot be dropped among the
    // fixed rows.
    return action == Qt::MoveAction && !parent.isValid() && data != nullptr &&
           data->hasFormat(QString::fromLatin1(kSidebarMimeType)) && (row < 0 || row >= kFirstStationRow);
}

bool StationsSidebarModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !move_)
        return false;
    const std::vector<int> positions = decodeDraggedRows(data->data(QString::fromLatin1(kSidebarMimeType)));
    if (positions.empty())
        return false;
    // Row -1 means the end, so it becomes the station count; any other row is shifted to a station
    // position: a drop at row 5 is destination 1.
    move_(positions, row < 0 ? static_cast<int>(stations_.size()) : row - kFirstStationRow);
    // Returns false even after calling the callback, so the view does not treat the drop as a
    // completed move of its own rows.
    return false;
}

}  // namespace tovalune::stations
