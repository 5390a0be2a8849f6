#pragma once

// The history recorder's tests: an in-memory station library with one station, times
// counted from a fixed instant, and a switch that makes every write of history entries
// fail in the store.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/history_write_refusal.h"
#include "library/library_fixture.h"
#include "recognition/history/playback_history_recorder.h"
#include "recognition/matching/recognized_tracks.h"

namespace tovalune::recognition::testing {

using namespace std::chrono_literals;

class HistoryRecorderTest : public test::InMemoryLibrary {
 protected:
  static constexpr const char* kDeviceName = "Ana's Laptop";

  void SetUp() override {
    InMemoryLibrary::SetUp();
    station_ = addStation("Nightjar FM", "https://nightjar.example/logo.png");
    ASSERT_TRUE(context().save().ok());
  }

  std::shared_ptr<RadioStation> addStation(std::string name, std::optional<std::string> favicon = std::nullopt) {
    auto station = RadioStation::make(RadioStation::Fields{.name = std::move(name)});
    station->setDirectoryFaviconURLString(std::move(favicon));
    context().insert(station);
    return station;
  }

  // Made on first use, so a test can fill the store before the recorder starts.
  PlaybackHistoryRecorder& recorder() {
    if (!recorder_) recorder_ = std::make_unique<PlaybackHistoryRecorder>(context(), kDeviceName);
    return *recorder_;
  }

  static StoreDate at(std::chrono::microseconds sinceStart) { return kStart + sinceStart; }

  // A recognised song on the test station.
  std::shared_ptr<PlayedTrack> recordSong(const RecognizedTrack& track, StoreDate heardAt) {
    return recorder().record(track.displayTitle, station_, TrackTitleSource::recognized, track, std::nullopt, heardAt);
  }
  // A title the station announced, without recognition.
  std::shared_ptr<PlayedTrack> recordStationTitle(const std::string& title, StoreDate heardAt) {
    return recorder().record(title, station_, TrackTitleSource::stationMetadata, std::nullopt,
                             StationMetadataSource::icy, heardAt);
  }

  std::int64_t entryCount() {
    auto count = context().fetchCount<PlayedTrack>();
    EXPECT_TRUE(count.ok());
    return count.ok() ? *count : -1;
  }

  // Every insert and update of a history entry fails until allowed again.
  void refuseHistoryWrites() { test::refuseHistoryWrites(*container_); }
  void allowHistoryWrites() { test::allowHistoryWrites(*container_); }

  static inline const StoreDate kStart = test::date(2024, 5, 1, 12);
  std::shared_ptr<RadioStation> station_;
  std::unique_ptr<PlaybackHistoryRecorder> recorder_;

};

}  // namespace tovalune::recognition::testing
