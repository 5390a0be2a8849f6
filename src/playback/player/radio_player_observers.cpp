// RadioPlayer: the observers of the platform player. Each delivery arrives on the main
// thread and is handled in a further main-thread task, carrying the station name and
// the playback generation it was made for; a delivery of another generation is dropped
// (a late failure of an earlier playback must not end the current one).

#include <chrono>

#include "library/log/app_log.h"
#include "playback/player/radio_player.h"
#include "playback/player/radio_player_anchor.h"

namespace tovalune {

// Registers one observer for a single playback. Each callback copies the station name and
// generation and only re-posts through the weak anchor. The handling itself runs later in a
// main-thread task, and only while the anchor can still be locked. The observation's cancellable
// is appended to playbackCancellables_.
void RadioPlayer::observePlayback(platform::PlatformPlayer& player, const std::string& stationName,
                                  std::int64_t generation)
{
    // The callbacks capture the main thread and a weak anchor, never `this`. The player is reached
    // only through a locked anchor inside the posted task.
    MainThread* mainThread = &mainThread_;
    std::weak_ptr<Anchor> anchor = anchor_;
    platform::PlatformPlayerObserver observer;
    observer.onTimeControlStatus = [mainThread, anchor, stationName, generation](platform::TimeControlStatus status) {
        mainThread->postWeak(anchor, [status, stationName, generation](Anchor& alive) {
            alive.player->handleTimeControlStatus(status, stationName, generation);
        });
    };
    observer.onItemStatus = [mainThread, anchor, stationName, generation](platform::PlayerItemStatus status) {
        mainThread->postWeak(anchor, [status, stationName, generation](Anchor& alive) {
            alive.player->handleItemStatus(status, stationName, generation);
        });
    };
    observer.onPlaybackStalled = [mainThread, anchor, stationName, generation] {
        mainThread->postWeak(anchor, [stationName, generation](Anchor& alive) {
            alive.player->handlePlaybackStalled(stationName, generation);
        });
    };
    observer.onFailedToPlayToEnd = [mainThread, anchor, stationName,
                                    generation](const std::optional<std::string>& errorDescription) {
        mainThread->postWeak(anchor, [errorDescription, stationName, generation](Anchor& alive) {
            alive.player->handleFailedToPlayToEnd(errorDescription, stationName, generation);
        });
    };
    playbackCancellables_.push_back(player.observe(std::move(observer)));
}

void RadioPlayer::handleTimeControlStatus(platform::TimeControlStatus status, const std::string& stationName,
                                          std::int64_t generation)
{
    // Counts only while playing, for the current station and the same generation. For example, a
    // `playing` status tagged generation 3 that arrives after playback 4 started is dropped.
    if (!isPlaying_ || currentStationName_ != stationName || playbackGeneration_ != generation)
        return;
    switch (status) {
    case platform::TimeControlStatus::waitingToPlay:
        publish(playbackStatus_, PlaybackStatus::waiting(stationName), &RadioPlayer::playbackStatusChanged);
        return;
    case platform::TimeControlStatus::playing:
        // hasLoggedFirstAudio_ limits the first-audio log to one line until it is cleared. The
        // elapsed seconds run from playbackStartedAt_ to the wall clock's now, so a start at 100.0
        // s and playing at 101.5 s logs 1.5.
        if (!hasLoggedFirstAudio_ && playbackStartedAt_) {
            hasLoggedFirstAudio_ = true;
            const std::chrono::duration<double> elapsed = services_.wallClock->now() - *playbackStartedAt_;
            AppLog::Category::logFirstAudio(elapsed.count(), stationName);
        }
        publish(playbackStatus_, PlaybackStatus::playing(stationName), &RadioPlayer::playbackStatusChanged);
        return;
    // Falls out of the switch to the connecting publish below.
    case platform::TimeControlStatus::paused:
        break;
    }
    // Reached only by `paused`, since the other two statuses return. A pause while isPlaying_ is
    // set is therefore shown as connecting.
    publish(playbackStatus_, PlaybackStatus::connecting(stationName), &RadioPlayer::playbackStatusChanged);
}

void RadioPlayer::handleItemStatus(platform::PlayerItemStatus status, const std::string& stationName,
                                   std::int64_t generation)
{
    // Unlike the other handlers, this one does not check isPlaying_. An item failure for the
    // current station and generation is acted on even when isPlaying_ is false.
    if (currentStationName_ != stationName || playbackGeneration_ != generation)
        return;
    switch (status) {
    case platform::PlayerItemStatus::failed: {
        // The description comes from the current platform player. With no player, or no
        // description, kItemFailedMessage is used instead.
        std::optional<std::string> description = player_ ? player_->itemErrorDescription() : std::nullopt;
        fail(stationName, description.value_or(std::string(kItemFailedMessage)));
        return;
    }
    case platform::PlayerItemStatus::readyToPlay:
        // Publishes playing only if the platform player already reports playing. Otherwise nothing
        // is published here.
        if (player_ && player_->timeControlStatus() == platform::TimeControlStatus::playing)
            publish(playbackStatus_, PlaybackStatus::playing(stationName), &RadioPlayer::playbackStatusChanged);
        return;
    case platform::PlayerItemStatus::unknown:
        return;
    }
}

void RadioPlayer::handlePlaybackStalled(const std::string& stationName, std::int64_t generation)
{
    if (!isPlaying_ || currentStationName_ != stationName || playbackGeneration_ != generation)
        return;
    // A stall is logged and shown as waiting, for the same guarded playback only.
    AppLog::Category::logPlaybackStalled(stationName);
    publish(playbackStatus_, PlaybackStatus::waiting(stationName), &RadioPlayer::playbackStatusChanged);
}

void RadioPlayer::handleFailedToPlayToEnd(const std::optional<std::string>& errorDescription,
                                          const std::string& stationName, std::int64_t generation)
{
    // Only the generation is compared, not the station name or isPlaying_. Without a description,
    // the failure text is kStoppedUnexpectedlyMessage.
    if (playbackGeneration_ != generation)
        return;
    fail(stationName, errorDescription.value_or(std::string(kStoppedUnexpectedlyMessage)));
}

}  // namespace tovalune
