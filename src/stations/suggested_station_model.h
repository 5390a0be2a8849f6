#pragma once

// The rows of the station chooser: the current set's suggestions in set order, each with
// the stored station it already is, its tick and whether the player previews it.

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/suggested_stations.h"

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

struct SuggestedStationRow {
    SuggestedStation station;
    // The stored station this suggestion already is; its tick cannot change.
    std::shared_ptr<RadioStation> configuredStation;
    bool isSelected = false;
    bool isPreviewing = false;
};

class SuggestedStationModel final : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Resets when the suggestions changed, else redraws the rows.
    void setRows(std::vector<SuggestedStationRow> rows);
    const std::optional<SuggestedStationRow> row(int index) const;
    const std::vector<SuggestedStationRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SuggestedStationRow> rows_;
};

}  // namespace tovalune::stations
