#pragma once

// A publisher over a player state the test sets directly, with a Now Playing centre that
// only remembers, artwork sources the test answers, and a main thread the test runs.

#include "concurrency/manual_main_thread.h"
#include "recognition/nowplaying/now_playing_publisher.h"
#include "recognition/nowplaying/scripted_artwork_sources.h"
#include "support/fake_now_playing_center.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tovalune::test {

inline net::Url url(std::string_view text)
{
    return *net::Url::parse(text);
}

class NowPlayingPublisherFixture : public ::testing::Test {
protected:
    using Publisher = recognition::NowPlayingPublisher;

    std::unique_ptr<Publisher> makePublisher()
    {
        return std::make_unique<Publisher>([this] { return player; }, "Tovalune",
                                           Publisher::Services{center, sources, mainThread, mainThread.manualClock()});
    }

    void giveFallback()
    {
        publisher->setFallbackArtwork(Publisher::FallbackArtwork{[this] { return stationLogo; },
                                                                 [this] { return colorScheme; }});
    }

    void play(std::string station, std::optional<std::string> title = std::nullopt)
    {
        player.playbackStatus = PlaybackStatus::playing(station);
        player.lastStationName = station;
        player.currentTrackTitle = std::move(title);
    }

    const std::shared_ptr<const platform::NowPlayingArtwork>& shownArtwork() const
    {
        static const std::shared_ptr<const platform::NowPlayingArtwork> none;
        return center.info() ? center.info()->artwork : none;
    }

    // Runs main-thread work until artwork is shown: placeholders are drawn on another thread.
    bool waitForArtwork()
    {
        return waitUntil([this] {
            mainThread.runPending();
            return shownArtwork() != nullptr;
        });
    }

    recognition::NowPlayingInput player;
    std::optional<net::Url> stationLogo;
    recognition::ColorScheme colorScheme = recognition::ColorScheme::light;
    ManualMainThread mainThread;
    FakeNowPlayingCenter center;
    ScriptedArtworkSources sources;
    std::unique_ptr<Publisher> publisher = makePublisher();
};

} // namespace tovalune::test
