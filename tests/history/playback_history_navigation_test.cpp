/*
 * Tests that each post of the same entry yields a distinct focus request, and that consuming the
 * older one leaves the newer in place. Posts emit one change each, and the two consumes together
 * add only one more.
 */
#include "history/playback_history_navigation.h"

#include <gtest/gtest.h>

namespace tovalune {
namespace {

const platform::PersistentIdentifier kEntry{"PlayedTrack", "E1"};

TEST(PlaybackHistoryNavigation, ConsumeClearsOnlyThatRequest) {
  PlaybackHistoryNavigation navigation;
  int changes = 0;
  QObject::connect(&navigation, &PlaybackHistoryNavigation::focusRequestChanged, [&] { ++changes; });

  navigation.post(kEntry);
  const auto first = *navigation.focusRequest();
  navigation.post(kEntry);
  const auto second = *navigation.focusRequest();
  EXPECT_NE(first, second);
  EXPECT_EQ(changes, 2);

  navigation.consume(first);
  EXPECT_EQ(navigation.focusRequest(), second);
  navigation.consume(second);
  EXPECT_EQ(navigation.focusRequest(), std::nullopt);
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace tovalune
