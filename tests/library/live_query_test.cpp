/*
 * Checks that a LiveQuery returns its filtered results as soon as it is built. It must also
 * refetch and call onResultsChanged after a different context saves. The suite creates a
 * QCoreApplication because the change notice is awaited by pumping Qt events.
 */
#include "library/live_query.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "library/library_fixture.h"
#include "support/wait_until.h"

namespace tovalune {
namespace {

class LiveQueryTest : public test::InMemoryLibrary {
 protected:
  static void SetUpTestSuite() {
    // An application is made only if none exists yet, because Qt allows just one per process.
    if (!QCoreApplication::instance()) application_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  static void TearDownTestSuite() { application_.reset(); }

  static inline int argc_ = 1;
  // QCoreApplication keeps references to argc and argv, so both live in static storage that
  // outlasts the application.
  static inline char name_[] = "live-query-test";
  static inline char* argv_[] = {name_, nullptr};
  static inline std::unique_ptr<QCoreApplication> application_;
};

TEST_F(LiveQueryTest, FetchesAtOnceAndAgainAfterAnotherContextSaves) {
  context().insert(PlayedTrack::make({.displayTitle = "Old", .stationName = "X"}));
  context().insert(PlayedTrack::make({.displayTitle = "Other", .stationName = "Y"}));
  ASSERT_TRUE(context().save().ok());
  FetchDescriptor<PlayedTrack> descriptor;
  // Only the "X" track matches, so the query starts with one result.
  descriptor.predicate = PlayedTrack::Property::stationName == std::string("X");
  LiveQuery<PlayedTrack> query(*container_, descriptor);
  int announced = 0;
  query.onResultsChanged = [&] { ++announced; };
  // The results are readable right after construction, before any event has been processed.
  ASSERT_EQ(query.results().size(), 1U);

  auto other = otherContext();
  other->insert(PlayedTrack::make({.displayTitle = "New", .stationName = "X"}));
  ASSERT_TRUE(other->save().ok());
  // The save happens in another context, so the query learns of it only through Qt events pumped
  // by waitUntil.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return announced >= 1; }));
  EXPECT_EQ(query.results().size(), 2U);
  EXPECT_FALSE(query.error().has_value());
}

}  // namespace
}  // namespace tovalune
