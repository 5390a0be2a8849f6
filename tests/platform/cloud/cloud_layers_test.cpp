#include <gtest/gtest.h>

#include "platform/cloud/cloud_observation.h"
#include "platform/cloud/local_cloud_key_value_store.h"
#include "platform/cloud/unavailable_cloud_sync_backend.h"

namespace tovalune::platform {
namespace {

TEST(UnavailableCloudSyncBackend, AnswersAtOnceThatTheAccountCannotBeDetermined) {
  auto backend = makeSystemCloudSyncBackend();
  int answers = 0;
  std::optional<CloudAccountStatus> answer;
  backend->requestAccountStatus([&](std::optional<CloudAccountStatus> status) {
    ++answers;
    answer = status;
  });
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(answer, CloudAccountStatus::couldNotDetermine);
  bool called = false;
  auto changes = backend->observeAccountChanges([&] { called = true; });
  auto events = backend->observeEvents([&](std::optional<CloudSyncEvent>) { called = true; });
  EXPECT_FALSE(called);
}

TEST(LocalCloudKeyValueStore, KeepsBoolsForTheRunAndNeverChangesExternally) {
  auto store = makeSystemCloudKeyValueStore();
  EXPECT_EQ(store->storedBool("TrackChangeNotifications"), std::nullopt);
  store->setBool(true, "TrackChangeNotifications");
  store->setBool(false, "RecordingNotifications");
  EXPECT_EQ(store->storedBool("TrackChangeNotifications"), true);
  EXPECT_EQ(store->storedBool("RecordingNotifications"), false);
  store->setBool(false, "TrackChangeNotifications");
  EXPECT_EQ(store->storedBool("TrackChangeNotifications"), false);
  EXPECT_FALSE(store->synchronize());
  auto observation = store->observeExternalChanges([](std::vector<std::string>) { FAIL(); });
}

TEST(LocalCloudKeyValueStore, KeepsTextsApartFromBools) {
  auto store = makeSystemCloudKeyValueStore();
  EXPECT_EQ(store->storedText("AppleMusicFavoritesPlaylistID"), std::nullopt);
  store->setText("p.1", "AppleMusicFavoritesPlaylistID");
  EXPECT_EQ(store->storedText("AppleMusicFavoritesPlaylistID"), "p.1");
  // A value of the other type reads as none.
  EXPECT_EQ(store->storedBool("AppleMusicFavoritesPlaylistID"), std::nullopt);
  store->setBool(true, "AppleMusicFavoritesPlaylistID");
  EXPECT_EQ(store->storedText("AppleMusicFavoritesPlaylistID"), std::nullopt);
}

TEST(CloudObservation, CancelsOnceWhenCancelledMovedOrDropped) {
  int cancels = 0;
  {
    CloudObservation first([&] { ++cancels; });
    CloudObservation second(std::move(first));
    first.cancel();  // moved from: nothing
    EXPECT_EQ(cancels, 0);
    CloudObservation third([&] { cancels += 10; });
    third = std::move(second);  // cancels what third held
    EXPECT_EQ(cancels, 10);
    third.cancel();
    EXPECT_EQ(cancels, 11);
  }
  EXPECT_EQ(cancels, 11);
}

}  // namespace
}  // namespace tovalune::platform
