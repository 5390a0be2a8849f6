#pragma once

// Confirms a recognised song before it is published: the same song must be heard again,
// at least 2.5 s later, with its position in the song advancing about as fast as the
// clock; twice when every observation was confident (>= 0.6), three times otherwise. A
// plain value, given the time (seconds of a monotonic clock) with every observation.
//
// The song identity key (identity, preferredIdentity) comes with it from SongIdentity.

#include <optional>
#include <string>
#include <string_view>

#include "library/song_identity.h"

namespace tovalune::recognition {

class RecognitionMatchFilter : public SongIdentity {
 public:
  // Below this a match counts for nothing; at or above it, a match that agrees with the
  // announced title is enough on its own.
  static constexpr double kMinimumConfidence = 0.35;
  // From this confidence on, two observations confirm a song; below it three.
  static constexpr double kConfidentConfidence = 0.6;
  static constexpr int kConfidentConfirmations = 2;
  static constexpr int kHesitantConfirmations = 3;
  // The session can report one stretch of audio twice in quick succession; such a repeat
  // is no independent observation.
  static constexpr double kDuplicateInterval = 2.5;
  // How far the predicted offset may drift from the clock: this share of the elapsed time,
  // but at least kMinimumOffsetTolerance (batches arrive in 6 s steps plus decoding time).
  static constexpr double kOffsetToleranceShare = 0.75;
  static constexpr double kMinimumOffsetTolerance = 4.0;
  // A new song is not published while the published one matched less than this ago: a
  // fading song and the next one often match alternately at a boundary.
  static constexpr double kPublishedSongHold = 20.0;

  // The song being confirmed.
  struct Candidate {
    std::string identity;
    int confirmations = 0;
    double lowestConfidence = 0;
    double lastPredictedOffset = 0;
    double lastObservedAt = 0;

    friend bool operator==(const Candidate&, const Candidate&) = default;
  };

  // Why a match is held.
  enum class PendingReason { newCandidate, awaitingConfirmation, duplicateObservation, discontinuousOffset, currentStillMatching };

  struct Observation {
    std::string identity;
    double confidence = 0;
    double predictedOffset = 0;
    double at = 0;
  };

  struct Decision {
    // Publish the observed song now.
    bool accepted = false;
    // Why not, when held.
    std::optional<PendingReason> reason;
    // The candidate's confirmations afterwards (the count that confirmed it when accepted).
    int confirmations = 0;
    int required = 0;

    friend bool operator==(const Decision&, const Decision&) = default;
  };

  // `publishedStillMatching`: see isStillMatching.
  Decision observe(const Observation& observation, bool publishedStillMatching);
  void dropCandidate() { candidate_.reset(); }
  const std::optional<Candidate>& candidate() const { return candidate_; }

  static int requiredConfirmations(double confidence);
  // Whether the predicted position moved forward by about the time elapsed.
  static bool offsetsAreContinuous(double lastOffset, double predictedOffset, double elapsed);
  // Whether a published song, last matched at `matchedAt`, still holds off new songs.
  static bool isStillMatching(std::optional<double> matchedAt, double now);

 private:
  Decision startCandidate(const Observation& observation, PendingReason reason);

  std::optional<Candidate> candidate_;
};

// The case name, as the log writes it ("newCandidate", ...).
std::string_view caseName(RecognitionMatchFilter::PendingReason reason);

}  // namespace tovalune::recognition
