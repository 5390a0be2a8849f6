#pragma once

// The rows of the station list: the stations shown (all, or a search's hits) with what
// each row needs from the window (current station, playing, reordering). Repaints a row
// when its station changes; drags rows by position and hands a drop to the move action.

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/observation_token.h"
#include "platform/store/persistent_identifier.h"

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

// The state of the window that every row shows.
struct StationRowContext {
    std::optional<platform::PersistentIdentifier> currentStationID;
    // The player's status is `playing`.
    bool isAudioPlaying = false;
    // No search filters the list.
    bool canReorder = true;
    // The first and last station of the whole library, which cannot move up or down.
    std::optional<platform::PersistentIdentifier> firstStationID;
    std::optional<platform::PersistentIdentifier> lastStationID;

    friend bool operator==(const StationRowContext&, const StationRowContext&) = default;
};

// One row's flags, as the row shows them.
struct StationRowFlags {
    bool isCurrentStation = false;
    bool isPlaying = false;
    bool canReorder = false;
    bool canMoveUp = false;
    bool canMoveDown = false;
};

class StationListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    // Positions in the list (the whole library while reordering is possible) and the
    // position before which they go.
    using MoveAction = std::function<void(std::vector<int> rows, int destination)>;

    static constexpr const char* kRowsMimeType = "application/x-tovalune-station-rows";

    explicit StationListModel(QObject* parent = nullptr);
    ~StationListModel() override;

    void setMoveAction(MoveAction move) { move_ = std::move(move); }
    // Resets the rows only when the list of stations changed; else repaints them.
    void setStations(std::vector<std::shared_ptr<RadioStation>> stations, const StationRowContext& context);

    const std::vector<std::shared_ptr<RadioStation>>& stations() const { return stations_; }
    std::shared_ptr<RadioStation> station(const QModelIndex& index) const;
    StationRowFlags flags(const RadioStation& station) const;
    const StationRowContext& context() const { return context_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void observeStations();

    std::vector<std::shared_ptr<RadioStation>> stations_;
    StationRowContext context_;
    std::vector<ObservationToken> observations_;
    MoveAction move_;
};

// Encodes and decodes the dragged positions of the station lists.
QByteArray encodeDraggedRows(const std::vector<int>& rows);
std::vector<int> decodeDraggedRows(const QByteArray& bytes);

}  // namespace tovalune::stations
