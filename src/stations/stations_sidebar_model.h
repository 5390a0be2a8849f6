#pragma once

// The sidebar of the Radio Stations window as one flat list: "All Stations", the
// "Directory" section with "Find Stations", and, when there are stations, the "Stations"
// section with every station in menu order. Section headers cannot be selected; station
// items can be dragged between each other to reorder the library.

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "library/observation_token.h"
#include "stations/stations_selection.h"

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

class StationsSidebarModel final : public QAbstractListModel {
    Q_OBJECT

public:
    // The station is hidden from the menu (draws the eye-slash marker).
    static constexpr int kHiddenRole = Qt::UserRole + 1;
    static constexpr int kHeaderRole = Qt::UserRole + 2;

    using MoveAction = std::function<void(std::vector<int> stationPositions, int destination)>;

    explicit StationsSidebarModel(QObject* parent = nullptr);
    ~StationsSidebarModel() override;

    void setMoveAction(MoveAction move) { move_ = std::move(move); }
    void setStations(std::vector<std::shared_ptr<RadioStation>> stations);

    // The row of a selection; none for a station not listed.
    std::optional<int> row(const StationsSelection& selection) const;
    // The selection of a row; none for a header.
    std::optional<StationsSelection> selection(int row) const;
    std::shared_ptr<RadioStation> station(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    static constexpr int kAllStationsRow = 0;
    static constexpr int kDirectoryHeaderRow = 1;
    static constexpr int kFindStationsRow = 2;
    static constexpr int kStationsHeaderRow = 3;
    static constexpr int kFirstStationRow = 4;

private:
    // Empty for headers and for stations marked with a warning.
    std::string_view secondarySymbol(int row) const;

    std::vector<std::shared_ptr<RadioStation>> stations_;
    std::vector<ObservationToken> observations_;
    MoveAction move_;
};

}  // namespace tovalune::stations
