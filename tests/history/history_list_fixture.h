/*
 * Gives the list and window tests a fresh in-memory store for each test, plus what a History list
 * needs: navigation, a main thread, recorded alerts, artwork and logo loaders feeding the tiles,
 * and a list of opened links. The suite starts the shared widgets application and pins local time
 * to Berlin, so day sections split at known midnights. Each test opens its own container in SetUp,
 * adds entries with insert() and commits them with save().
 */
#pragma once

// An in-memory library with a History list over it, for the list and window tests.

#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "concurrency/qt_main_thread.h"
#include "history/history_fixture.h"
#include "history/history_widgets.h"
#include "history/playback_history_navigation.h"
#include "history/track_artwork_tiles.h"
#include "library/model_container.h"
#include "recognition/artwork/image_loader_options.h"
#include "recognition/artwork/station_logo_loader.h"
#include "recognition/artwork/track_artwork_loader.h"
#include "support/recording_window_alerts.h"

namespace tovalune::test {

// Local time is pinned to Berlin (UTC+1 in winter) for day sections.
inline void pinTimeZone() {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
}

class HistoryLibraryTest : public HistoryWidgetsTest {
 protected:
  static void SetUpTestSuite() {
    HistoryWidgetsTest::SetUpTestSuite();
    pinTimeZone();
  }

  void SetUp() override {
    // Each test gets its own empty store, so no entry written by one test is seen by the next.
    auto opened = ModelContainer::open(ModelConfiguration::inMemory());
    ASSERT_TRUE(opened.ok());
    container = std::move(*opened);
  }

  std::shared_ptr<PlayedTrack> insert(EntrySpec spec) {
    auto track = entry(std::move(spec));
    // This inserts into the main context only, and tests call save() to commit.
    container->mainContext().insert(track);
    return track;
  }
  void save() { ASSERT_TRUE(container->mainContext().save().ok()); }

  std::shared_ptr<ModelContainer> container;
  PlaybackHistoryNavigation navigation;
  QtMainThread mainThread;
  RecordingWindowAlerts alerts;
  recognition::TrackArtworkLoader artworkLoader{recognition::ImageLoaderOptions{}};
  recognition::StationLogoLoader logoLoader{recognition::ImageLoaderOptions{}};
  // It is declared after both loaders because it is built from them. Members are initialised in
  // declaration order, so moving it above them would hand it loaders that are not yet built.
  TrackArtworkTiles tiles{artworkLoader, logoLoader};
  std::vector<std::string> opened;
};

}  // namespace tovalune::test
