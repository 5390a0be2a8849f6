#pragma once

// The directory browser's results: one row per station group, in the order the directory
// client returned them, with what each row needs to know of the player and the library.

#include <QAbstractListModel>

#include <optional>
#include <string>
#include <vector>

#include "stations/directory_station_row.h"

namespace tovalune::stations {

class DirectoryResultModel final : public QAbstractListModel {
    Q_OBJECT

public:
    struct Context {
        ConfiguredStationLookup configuredStation;
        bool isPreviewing = false;
        std::optional<std::string> currentStreamURL;
        // The player's status is failed, whatever it concerns.
        bool previewFailed = false;
    };

    using QAbstractListModel::QAbstractListModel;

    // Resets the rows only when the groups changed.
    void setResults(std::vector<RadioBrowserStationGroup> results);
    // Every row is redrawn.
    void setContext(Context context);

    const std::vector<RadioBrowserStationGroup>& results() const { return results_; }
    // The values of one row; none outside the list.
    std::optional<DirectoryRowState> row(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<RadioBrowserStationGroup> results_;
    Context context_;
};

}  // namespace tovalune::stations
