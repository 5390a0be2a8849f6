/*
 * Confirms recognition matches before they are published. observe keeps one candidate song and
 * counts observations of it whose predicted song offsets advance by about the time elapsed; a
 * different song or an offset jump restarts the count at one. The candidate is accepted once its
 * count reaches the number required by the lowest confidence seen, unless the published song still
 * matches, and acceptance clears the candidate.
 */
#include "recognition/recognizer/recognition_match_filter.h"

#include <algorithm>
#include <cmath>

namespace tovalune::recognition {

int RecognitionMatchFilter::requiredConfirmations(double confidence) {
  // Confidence at or above kConfidentConfidence takes kConfidentConfirmations, anything else
  // kHesitantConfirmations; NaN fails the comparison and takes the latter.
  return confidence >= kConfidentConfidence ? kConfidentConfirmations : kHesitantConfirmations;
}

bool RecognitionMatchFilter::offsetsAreContinuous(double lastOffset, double predictedOffset, double elapsed) {
  if (!std::isfinite(predictedOffset) || !std::isfinite(lastOffset)) return false;
  const double step = predictedOffset - lastOffset;
  // A step that is zero, negative or NaN fails, so an offset that stalls or runs backwards is
  // never continuous.
  if (!(step > 0)) return false;
  // The tolerance is a share of the elapsed time with a floor, so short gaps still get at least
  // kMinimumOffsetTolerance of slack.
  return std::abs(step - elapsed) <= std::max(kOffsetToleranceShare * elapsed, kMinimumOffsetTolerance);
}

bool RecognitionMatchFilter::isStillMatching(std::optional<double> matchedAt, double now) {
  // No match yet, or a match kPublishedSongHold or more old, counts as not matching.
  return matchedAt && now - *matchedAt < kPublishedSongHold;
}

RecognitionMatchFilter::Decision RecognitionMatchFilter::startCandidate(const Observation& observation,
                                                                        PendingReason reason) {
  candidate_ = Candidate{
      .identity = observation.identity,
      .confirmations = 1,
      .lowestConfidence = observation.confidence,
      .lastPredictedOffset = observation.predictedOffset,
      .lastObservedAt = observation.at,
  };
  return {.accepted = false,
          .reason = reason,
          .confirmations = 1,
          .required = requiredConfirmations(observation.confidence)};
}

RecognitionMatchFilter::Decision RecognitionMatchFilter::observe(const Observation& observation,
                                                                 bool publishedStillMatching) {
  // No candidate, or a different song, starts over at one confirmation.
  if (!candidate_ || candidate_->identity != observation.identity) {
    return startCandidate(observation, PendingReason::newCandidate);
  }
  Candidate& candidate = *candidate_;
  const double lowest = std::min(candidate.lowestConfidence, observation.confidence);
  const int required = requiredConfirmations(lowest);
  const double elapsed = observation.at - candidate.lastObservedAt;
  // An observation that comes too soon after the last one adds no confirmation and keeps the
  // candidate's offset and time, though its lower confidence is still kept.
  if (elapsed < kDuplicateInterval) {
    candidate.lowestConfidence = lowest;
    return {.accepted = false,
            .reason = PendingReason::duplicateObservation,
            .confirmations = candidate.confirmations,
            .required = required};
  }
  if (!offsetsAreContinuous(candidate.lastPredictedOffset, observation.predictedOffset, elapsed)) {
    return startCandidate(observation, PendingReason::discontinuousOffset);
  }
  const int confirmations = candidate.confirmations + 1;
  // While the published song still matches, enough confirmations are held back; the count keeps
  // growing and the reason becomes currentStillMatching.
  if (confirmations >= required && !publishedStillMatching) {
    candidate_.reset();
    return {.accepted = true, .reason = std::nullopt, .confirmations = confirmations, .required = required};
  }
  // Only a continuous, non-duplicate observation moves the offset and time the next one is
  // measured against.
  candidate.confirmations = confirmations;
  candidate.lowestConfidence = lowest;
  candidate.lastPredictedOffset = observation.predictedOffset;
  candidate.lastObservedAt = observation.at;
  return {.accepted = false,
          .reason = confirmations < required ? PendingReason::awaitingConfirmation
                                             : PendingReason::currentStillMatching,
          .confirmations = confirmations,
          .required = required};
}

std::string_view caseName(RecognitionMatchFilter::PendingReason reason) {
  switch (reason) {
    case RecognitionMatchFilter::PendingReason::newCandidate:
      return "newCandidate";
    case RecognitionMatchFilter::PendingReason::awaitingConfirmation:
      return "awaitingConfirmation";
    case RecognitionMatchFilter::PendingReason::duplicateObservation:
      return "duplicateObservation";
    case RecognitionMatchFilter::PendingReason::discontinuousOffset:
      return "discontinuousOffset";
    case RecognitionMatchFilter::PendingReason::currentStillMatching:
      return "currentStillMatching";
  }
  // Reached only for a value outside the named enumerators.
  return "";
}

}  // namespace tovalune::recognition
