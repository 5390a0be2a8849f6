/*
 * Implements the station-library edits over a ModelContext. stations() reads every station sorted
 * by sortOrder, and addStation puts a new one after the largest order. moveStations and
 * deleteStation renumber the caller's list in that list's order, so the window passes the list it
 * shows. deletionAlert builds its buttons by walking deletionChoices, so the button at each index
 * matches the DeleteChoice at the same index. Nothing here saves the context.
 */
#include "stations/station_list_operations.h"

#include <algorithm>

#include "library/cloud_sync_wording.h"
#include "library/model_context.h"
#include "library/played_track.h"
#include "library/radio_station.h"
#include "platform/store/store_date.h"

namespace tovalune::stations {
namespace {

// Matches every PlayedTrack whose station is this station's persistent ID; historyCount and
// historyEntries share it, so the count and the fetched list always use the same predicate.
FetchDescriptor<PlayedTrack> entriesOf(const RadioStation& station)
{
    FetchDescriptor<PlayedTrack> descriptor;
    descriptor.predicate = PlayedTrack::Property::station == station.persistentModelID();
    return descriptor;
}

}  // namespace

StationListOperations::StationListOperations(ModelContext& context, const WallClock& clock)
    : context_(context), clock_(clock)
{
}

std::vector<std::shared_ptr<RadioStation>> StationListOperations::stations() const
{
    FetchDescriptor<RadioStation> descriptor;
    descriptor.sortBy = {RadioStation::Property::sortOrder.ascending()};
    auto fetched = context_.fetch(descriptor);
    // A failed fetch yields an empty list, so a caller cannot tell a read error from an empty
    // library.
    if (!fetched)
        return {};
    return std::move(*fetched);
}

std::shared_ptr<RadioStation> StationListOperations::addStation(const std::string& name,
                                                                const std::string& streamURLString)
{
    // The new order is one past the largest existing sortOrder rather than the station count, so
    // gaps in the numbering cannot cause a clash: orders 0, 1, 5 give 6, and an empty library
    // gives 0.
    const auto existing = stations();
    std::int64_t order = 0;
    if (!existing.empty()) {
        const auto largest = std::max_element(existing.begin(), existing.end(), [](const auto& a, const auto& b) {
            return a->sortOrder() < b->sortOrder();
        });
        order = (*largest)->sortOrder() + 1;
    }
    auto station = RadioStation::make(RadioStation::Fields{.name = name,
                                                           .streamURLString = streamURLString,
                                                           .isEnabled = true,
                                                           .sortOrder = order,
                                                           .createdAt = platform::toStoreDate(clock_.now()),
                                                           .directoryStationUUID = std::nullopt,
                                                           .metadataSource = StationMetadataSource::unknown,
                                                           .publishesTrackTitles = std::nullopt,
                                                           .metadataObservedAt = std::nullopt});
    // Only inserted; the caller saves.
    context_.insert(station);
    return station;
}

void StationListOperations::updateStation(RadioStation& station, const std::string& name,
                                          const std::string& streamURLString)
{
    station.setName(name);
    station.setStreamURLString(streamURLString);
    station.setDirectoryRefreshedAt(std::nullopt);
}

void StationListOperations::moveStations(const std::vector<std::shared_ptr<RadioStation>>& stations,
                                         std::vector<int> rows, int destination)
{
    const int count = static_cast<int>(stations.size());
    // Sorting, removing duplicates and dropping out-of-range positions leave rows ascending and
    // unique, which the binary_search below needs: rows {3, 1, 3, 9} with 5 stations become {1,
    // 3}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    // A destination past either end is pinned, so −2 means the front and 99 the end.
    destination = std::clamp(destination, 0, count);

    std::vector<std::shared_ptr<RadioStation>> moved;
    std::vector<std::shared_ptr<RadioStation>> before;
    std::vector<std::shared_ptr<RadioStation>> after;
    // Each station goes into exactly one bucket: moved if its position is listed, else before or
    // after by comparing its position with the destination. With A–E, rows {1, 3} and destination
    // 0, before is empty, moved is {B, D} and after is {A, C, E}, giving B D A C E.
    for (int position = 0; position < count; ++position) {
        const auto& station = stations[static_cast<std::size_t>(position)];
        if (std::binary_search(rows.begin(), rows.end(), position))
            moved.push_back(station);
        else if (position < destination)
            before.push_back(station);
        else
            after.push_back(station);
    }
    std::vector<std::shared_ptr<RadioStation>> ordered = std::move(before);
    ordered.insert(ordered.end(), moved.begin(), moved.end());
    ordered.insert(ordered.end(), after.begin(), after.end());
    // Only stations whose order changes are written, so a move that changes nothing dirties
    // nothing; the orders end as 0 to count − 1 with no gaps.
    for (std::size_t position = 0; position < ordered.size(); ++position) {
        const auto order = static_cast<std::int64_t>(position);
        if (ordered[position]->sortOrder() != order)
            ordered[position]->setSortOrder(order);
    }
}

std::optional<StationListOperations::Move> StationListOperations::stepMove(
    const std::vector<std::shared_ptr<RadioStation>>& stations, const RadioStation& station, int offset)
{
    // Matched by persistent ID, not by pointer, so another object for the same stored station is
    // still found.
    const auto found = std::find_if(stations.begin(), stations.end(), [&](const auto& listed) {
        return listed->persistentModelID() == station.persistentModelID();
    });
    if (found == stations.end() || offset == 0)
        return std::nullopt;
    const int position = static_cast<int>(found - stations.begin());
    const int target = position + offset;
    // Offsets of more than one step are accepted as long as the target stays inside the list.
    if (target < 0 || target >= static_cast<int>(stations.size()))
        return std::nullopt;
    // Moving down passes target + 1 because moveStations takes the position before which the rows
    // go, and the moved row is not counted among those before it. Position 2 with offset +1 gives
    // rows {2}, destination 4: order 0 1 3 2 4. Offset −1 gives destination 1: order 0 2 1 3 4.
    return Move{{position}, offset > 0 ? target + 1 : target};
}

std::int64_t StationListOperations::historyCount(const RadioStation& station) const
{
    const auto count = context_.fetchCount(entriesOf(station));
    // A failed count reads as no history, so the alert then offers only deleting the station.
    return count ? count.value() : 0;
}

std::vector<std::shared_ptr<PlayedTrack>> StationListOperations::historyEntries(const RadioStation& station) const
{
    auto entries = context_.fetch(entriesOf(station));
    if (!entries)
        return {};
    return std::move(*entries);
}

void StationListOperations::deleteStation(const std::shared_ptr<RadioStation>& station,
                                          const std::vector<std::shared_ptr<PlayedTrack>>& entries,
                                          const std::vector<std::shared_ptr<RadioStation>>& stations)
{
    for (const auto& entry : entries)
        context_.deleteModel(entry);
    // The ID is read before deletion so the renumbering loop can skip the deleted station, which
    // `stations` still holds.
    const auto deletedID = station->persistentModelID();
    context_.deleteModel(station);
    std::int64_t order = 0;
    for (const auto& remaining : stations) {
        if (remaining->persistentModelID() == deletedID)
            continue;
        // Every remaining station is written, even where its order is already right, unlike
        // moveStations.
        remaining->setSortOrder(order++);
    }
}

std::string StationListOperations::deletionMessage(std::int64_t historyCount, CloudSyncState syncState)
{
    // The suffix goes before the closing period in each of the three wordings, which are chosen by
    // count: 0, 1, or a number such as 3 giving "This station has 3 playback history entries.
    const std::string suffix(onAllDevicesSuffix(syncState));
    if (historyCount == 0)
        return "The station will be removed from your menu" + suffix + ".";
    if (historyCount == 1)
        return "This station has one playback history entry. Choose whether to keep it or delete it with the "
               "station" +
               suffix + ".";
    return "This station has " + std::to_string(historyCount) +
           " playback history entries. Choose whether to keep them or delete them with the station" + suffix + ".";
}

std::vector<StationListOperations::DeleteChoice> StationListOperations::deletionChoices(std::int64_t historyCount)
{
    // With no history there is nothing to choose, so the delete-history choice is left out.
    if (historyCount == 0)
        return {DeleteChoice::keepHistory, DeleteChoice::cancel};
    return {DeleteChoice::keepHistory, DeleteChoice::deleteHistory, DeleteChoice::cancel};
}

platform::WindowAlert StationListOperations::deletionAlert(const std::string& name, std::int64_t historyCount,
                                                           CloudSyncState syncState)
{
    using Button = platform::WindowAlertButton;
    platform::WindowAlert alert{"Delete " + name + "?", deletionMessage(historyCount, syncState), {}};
    for (const DeleteChoice choice : deletionChoices(historyCount)) {
        switch (choice) {
        case DeleteChoice::keepHistory:
            // With no history the keep button reads just "Delete Station", since there is nothing
            // to keep.
            alert.buttons.push_back(Button{historyCount == 0 ? "Delete Station" : "Delete Station, Keep History",
                                           Button::Role::destructive});
            break;
        case DeleteChoice::deleteHistory:
            alert.buttons.push_back(Button{"Delete Station and History", Button::Role::destructive});
            break;
        case DeleteChoice::cancel:
            alert.buttons.push_back(Button{"Cancel", Button::Role::cancel});
            break;
        }
    }
    return alert;
}

}  // namespace tovalune::stations
