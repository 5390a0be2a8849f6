/*
 * Checks the match filter that decides when repeated recognition observations of one song count as
 * confirmed. A table of scripted cases feeds observations, each with an identity, confidence,
 * predicted offset and time, into a fresh filter and compares every decision, including the
 * pending reason and the confirmations against the requirement. Separate tests cover the candidate
 * the filter keeps between observations, the twenty-second still-matching window, and how identity
 * keys are built from a song's identifiers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "recognition/recognizer/recognition_match_filter.h"

namespace tovalune::recognition {
namespace {

using Reason = RecognitionMatchFilter::PendingReason;
using Decision = RecognitionMatchFilter::Decision;

// A NaN offset stands for an observation whose position in the song is unknown; the cases expect
// it never to count as continuous.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A held decision is not accepted and carries the pending reason plus the count so far against the
// count required.
Decision held(Reason reason, int confirmations, int required) {
  return {.accepted = false, .reason = reason, .confirmations = confirmations, .required = required};
}
// An accepted decision has no reason; confirmations can exceed the requirement when a
// still-matching published song held the candidate back, as in the last case.
Decision accepted(int confirmations, int required) {
  return {.accepted = true, .reason = std::nullopt, .confirmations = confirmations, .required = required};
}

// One observation on a scripted clock and what the filter must decide.
struct Step {
  std::string identity;
  double confidence;
  double predictedOffset;
  double at;
  Decision expected;
  // Passed to observe as its second argument: while the published song still matches, even a fully
  // confirmed candidate is held.
  bool publishedStillMatching = false;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

TEST(RecognitionMatchFilter, ConfirmsASongByRepeatedContinuousObservations) {
  // Worked numbers from these cases: offset tolerance is the larger of 4 s and 0.75 of the elapsed
  // time, so after 6 s an advance of 10.5 s differs from 6 by 4.5 and passes, while 10.6 fails;
  // after 3 s an advance of 7 differs by exactly 4 and passes. A confidence below 0.6, even on a
  // duplicate, raises the requirement from 2 to 3, and an observation under 2.5 s after the last
  // is a duplicate that is not counted.
  const std::vector<Case> cases = {
      {"two confident observations 6 s apart publish on the second",
       {{"A", 0.8, 30.0, 0, held(Reason::newCandidate, 1, 2)}, {"A", 0.8, 36.2, 6, accepted(2, 2)}}},
      {"a hesitant observation raises the requirement to three",
       {{"A", 0.7, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.5, 36, 6, held(Reason::awaitingConfirmation, 2, 3)},
        {"A", 0.9, 42, 12, accepted(3, 3)}}},
      {"exactly 0.6 is confident",
       {{"A", 0.6, 30, 0, held(Reason::newCandidate, 1, 2)}, {"A", 0.6, 36, 6, accepted(2, 2)}}},
      {"a repeat within 2.5 s confirms nothing but lowers the confidence",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.5, 32, 2, held(Reason::duplicateObservation, 1, 3)},
        {"A", 0.8, 36, 6, held(Reason::awaitingConfirmation, 2, 3)},
        {"A", 0.8, 42, 12, accepted(3, 3)}}},
      {"2.5 s after the last observation is no repeat",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)}, {"A", 0.8, 32.5, 2.5, accepted(2, 2)}}},
      {"an offset going backwards starts counting again",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.8, 25, 6, held(Reason::discontinuousOffset, 1, 2)},
        {"A", 0.8, 31, 12, accepted(2, 2)}}},
      {"an offset advancing 30 s in 6 s starts counting again",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.5, 60, 6, held(Reason::discontinuousOffset, 1, 3)}}},
      {"the tolerance is 0.75 of the elapsed time: 4.5 s after 6 s is inside",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)}, {"A", 0.8, 40.5, 6, accepted(2, 2)}}},
      {"and 4.6 s is outside",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.8, 40.6, 6, held(Reason::discontinuousOffset, 1, 2)}}},
      {"the tolerance is at least 4 s",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)}, {"A", 0.8, 37, 3, accepted(2, 2)}}},
      {"an offset that stands still is no progress",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.8, 30, 3, held(Reason::discontinuousOffset, 1, 2)}}},
      {"an unknown offset is never continuous",
       {{"A", 0.8, kNaN, 0, held(Reason::newCandidate, 1, 2)},
        {"A", 0.8, 36, 6, held(Reason::discontinuousOffset, 1, 2)},
        {"A", 0.8, kNaN, 12, held(Reason::discontinuousOffset, 1, 2)}}},
      {"another song replaces the candidate",
       {{"A", 0.8, 30, 0, held(Reason::newCandidate, 1, 2)},
        {"B", 0.8, 100, 6, held(Reason::newCandidate, 1, 2)},
        {"B", 0.8, 106, 12, accepted(2, 2)}}},
      {"a published song still matching holds a confirmed one until it stops",
       {{"B", 0.8, 30, 0, held(Reason::newCandidate, 1, 2), true},
        {"B", 0.8, 36, 6, held(Reason::currentStillMatching, 2, 2), true},
        {"B", 0.8, 42, 12, held(Reason::currentStillMatching, 3, 2), true},
        {"B", 0.8, 48, 18, accepted(4, 2), false}}},
  };
  // Each case gets a new filter so no candidate carries over between cases.
  for (const Case& testCase : cases) {
    RecognitionMatchFilter filter;
    for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
      const Step& step = testCase.steps[index];
      const Decision decision = filter.observe(
          {.identity = step.identity, .confidence = step.confidence, .predictedOffset = step.predictedOffset, .at = step.at},
          step.publishedStillMatching);
      // The case name and one-based step number identify the failing observation.
      EXPECT_EQ(decision, step.expected) << testCase.name << ", step " << index + 1;
    }
    // Acceptance must clear the candidate, so the next observation starts a new count.
    if (testCase.steps.back().expected.accepted) {
      EXPECT_FALSE(filter.candidate()) << testCase.name << ": an accepted song leaves no candidate";
    }
  }
}

// The middle observation, 1 s after the first, is a duplicate: the expected candidate shows it
// changed neither the last offset nor the last time, so the third is judged as 6 s of offset over
// 6 s from the first, while its 0.9 does not lift the lowest confidence above 0.5.
TEST(RecognitionMatchFilter, CandidateKeepsTheLastCountedObservation) {
  RecognitionMatchFilter filter;
  filter.observe({.identity = "A", .confidence = 0.5, .predictedOffset = 30, .at = 100}, false);
  filter.observe({.identity = "A", .confidence = 0.9, .predictedOffset = 31, .at = 101}, false);
  filter.observe({.identity = "A", .confidence = 0.7, .predictedOffset = 36, .at = 106}, false);
  const RecognitionMatchFilter::Candidate expected{
      .identity = "A", .confirmations = 2, .lowestConfidence = 0.5, .lastPredictedOffset = 36, .lastObservedAt = 106};
  EXPECT_EQ(filter.candidate(), expected);
  filter.dropCandidate();
  EXPECT_FALSE(filter.candidate());
}

// The window is half-open: 19.99 s after the published match still holds, exactly 20 s does not,
// and with no published match time nothing is still matching.
TEST(RecognitionMatchFilter, PublishedSongHoldsForTwentySeconds) {
  EXPECT_TRUE(RecognitionMatchFilter::isStillMatching(100, 119.99));
  EXPECT_FALSE(RecognitionMatchFilter::isStillMatching(100, 120));
  EXPECT_FALSE(RecognitionMatchFilter::isStillMatching(std::nullopt, 100));
}

// The ISRC wins over the other identifiers and is trimmed, uppercased and stripped of dashes;
// preferredIdentity keeps the isrc key over a shazam key; caseName returns the enumerator's own
// spelling.
TEST(RecognitionMatchFilter, IdentityKeysComeFromTheSongIdentity) {
  EXPECT_EQ(RecognitionMatchFilter::identity(" us-xyz-24-00001 ", "123", "456", "A - B"), "isrc:USXYZ2400001");
  EXPECT_EQ(RecognitionMatchFilter::preferredIdentity("shazam:456", "isrc:X"), "isrc:X");
  EXPECT_EQ(caseName(Reason::currentStillMatching), "currentStillMatching");
}

}  // namespace
}  // namespace tovalune::recognition
