#pragma once

// The changes the Radio Stations window makes to the station library, over its store
// context: adding by hand, editing, reordering, deletion with or without the history, and
// the texts of the delete confirmation. None of them saves; the window saves after each.
// The menu order is each station's sortOrder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/clock.h"
#include "library/cloud_sync_progress.h"
#include "platform/desktop/window_alert_presenter.h"

namespace tovalune {
class ModelContext;
class PlayedTrack;
class RadioStation;
}  // namespace tovalune

namespace tovalune::stations {

class StationListOperations {
public:
    explicit StationListOperations(ModelContext& context, const WallClock& clock = WallClock::system());

    // Every station, unsaved changes included, in menu order; empty when the store
    // cannot be read.
    std::vector<std::shared_ptr<RadioStation>> stations() const;

    // A new enabled station after every other (the largest order + 1; 0 when none), made
    // now, with no directory link and nothing learned yet; inserted.
    std::shared_ptr<RadioStation> addStation(const std::string& name, const std::string& streamURLString);
    // Writes both texts (also when unchanged) and forgets when the directory refreshed it.
    static void updateStation(RadioStation& station, const std::string& name, const std::string& streamURLString);

    // The list-move of `rows` (kept in their order) to before position `destination` of
    // `stations` (its length: the end), then each station's order set to its position
    // where it differs. Positions outside the list are ignored.
    static void moveStations(const std::vector<std::shared_ptr<RadioStation>>& stations, std::vector<int> rows,
                             int destination);
    // The positions and destination moveStations() takes for moving `station` by `offset`;
    // none when the station is not listed, the offset is 0 or the target is outside.
    struct Move {
        std::vector<int> rows;
        int destination = 0;
    };
    static std::optional<Move> stepMove(const std::vector<std::shared_ptr<RadioStation>>& stations,
                                        const RadioStation& station, int offset);

    // The station's history entries, counted or fetched from the store with pending changes.
    std::int64_t historyCount(const RadioStation& station) const;
    std::vector<std::shared_ptr<PlayedTrack>> historyEntries(const RadioStation& station) const;

    // Deletes `entries` and the station, then numbers the other stations of `stations`
    // 0, 1, 2, … in their order (every one written).
    void deleteStation(const std::shared_ptr<RadioStation>& station,
                       const std::vector<std::shared_ptr<PlayedTrack>>& entries,
                       const std::vector<std::shared_ptr<RadioStation>>& stations);

    // The delete confirmation for a station named `name` with `historyCount` entries.
    enum class DeleteChoice { keepHistory, deleteHistory, cancel };
    static platform::WindowAlert deletionAlert(const std::string& name, std::int64_t historyCount,
                                               CloudSyncState syncState);
    static std::string deletionMessage(std::int64_t historyCount, CloudSyncState syncState);
    // What each button of deletionAlert() does, in order.
    static std::vector<DeleteChoice> deletionChoices(std::int64_t historyCount);

private:
    ModelContext& context_;
    const WallClock& clock_;
};

}  // namespace tovalune::stations
