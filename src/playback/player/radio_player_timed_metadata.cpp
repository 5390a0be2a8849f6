// RadioPlayer: titles from timed metadata, from two sources: what the platform player
// reports while it plays, and the ID3 tags in the HLS segments the proxy taps. Both
// reach handleTimedMetadata on the main thread with the playback's guards.

#include "library/log/app_log.h"
#include "library/station_names.h"
#include "playback/player/hls_timed_metadata_tap.h"
#include "playback/player/latest_pending.h"
#include "playback/player/radio_player.h"
#include "playback/player/radio_player_anchor.h"
#include "playback/player/timed_metadata_title.h"

namespace tovalune {

// Builds the HLS tap for one playback. Its callback runs on stream threads and hands only the
// newest batch of groups to the main thread, tagged with the station name and generation so
// handleTimedMetadata can drop stale ones.
std::shared_ptr<HlsTimedMetadataTap> RadioPlayer::makeTimedMetadataTap(const std::string& stationName,
                                                                      std::int64_t generation)
{
    MainThread* mainThread = &mainThread_;
    std::weak_ptr<Anchor> anchor = anchor_;
    // Segments may carry a new title in every tag: only the newest one waits.
    auto pendingGroups = std::make_shared<LatestPending<std::vector<platform::TimedMetadataGroup>>>();
    return std::make_shared<HlsTimedMetadataTap>(
        [mainThread, anchor, stationName, generation, pendingGroups](std::vector<platform::TimedMetadataGroup> groups) {
            handOverNewest(*mainThread, anchor, pendingGroups, std::move(groups),
                           [stationName, generation](RadioPlayer& player, const auto& newest) {
                               player.handleTimedMetadata(newest, stationName, generation);
                           });
        });
}

// Does the same hand-over for groups the platform player reports. The observation is assigned to
// timedMetadataOutput_, replacing whatever that field held before.
void RadioPlayer::attachTimedMetadataOutput(platform::PlatformPlayer& player, const std::string& stationName,
                                            std::int64_t generation)
{
    MainThread* mainThread = &mainThread_;
    std::weak_ptr<Anchor> anchor = anchor_;
    platform::PlatformPlayerObserver observer;
    // This pending slot is separate from the tap's, so a batch waiting from one source is never
    // overwritten by the other source.
    auto pendingGroups = std::make_shared<LatestPending<std::vector<platform::TimedMetadataGroup>>>();
    observer.onTimedMetadata = [mainThread, anchor, stationName, generation,
                                pendingGroups](const std::vector<platform::TimedMetadataGroup>& groups) {
        // handOverNewest takes its value by value, so the observed groups are copied before they
        // are kept as the newest.
        handOverNewest(*mainThread, anchor, pendingGroups, groups,
                       [stationName, generation](RadioPlayer& player, const auto& newest) {
                           player.handleTimedMetadata(newest, stationName, generation);
                       });
    };
    timedMetadataOutput_ = player.observe(std::move(observer));
}

void RadioPlayer::handleTimedMetadata(const std::vector<platform::TimedMetadataGroup>& groups,
                                      const std::string& stationName, std::int64_t generation)
{
    if (!passesTitleGuards(stationName, generation))
        return;
    // The first group that yields a title containing a letter or number wins, and later groups are
    // ignored. If no group qualifies, nothing changes, not even the metadata source.
    for (const auto& group : groups) {
        const auto title = titleFromTimedMetadata(group.items);
        if (!title || lacksLetterOrNumber(*title))
            continue;
        AppLog::Category::logTimedTitle(stationName, *title);
        // The metadata source becomes `timed` before the resolver sees the title.
        handleStationTitle(title, StationMetadataSource::timed);
        return;
    }
}

}  // namespace tovalune
