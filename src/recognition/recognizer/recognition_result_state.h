#pragma once

// The result side of song recognition: what the session's reports of one recognition
// window amount to. It turns matches into songs, holds them until the match filter has
// confirmed them (or publishes at once one that agrees with the announced title), and
// ends the published song after two misses in a row. Logs each decision in the "recognition"
// category. A plain value, given the time (seconds of a monotonic clock) with each match;
// its owner runs it on one serial queue, drops reports of stale windows before they get
// here, and delivers what it returns to the player.

#include <optional>
#include <string>

#include "library/recognized_track.h"
#include "platform/recognition/recognition_error.h"
#include "platform/recognition/recognition_match.h"
#include "recognition/recognizer/recognition_match_filter.h"
#include "recognition/recognizer/recognition_miss_filter.h"

namespace tovalune::recognition {

// A change for the player's onRecognized.
struct RecognitionPublication {
  // The confirmed song; none when the published song has ended.
  std::optional<RecognizedTrack> track;

  friend bool operator==(const RecognitionPublication&, const RecognitionPublication&) = default;
};

class RecognitionResultState {
 public:
  explicit RecognitionResultState(std::string stationName);

  // A new window: no published song, no candidate, no misses; `expectedTitle` is what the
  // station announced when the window opened.
  void reset(std::optional<std::string> expectedTitle);

  // A match report. Returns the song to publish, if any.
  std::optional<RecognitionPublication> handleMatch(const platform::RecognitionMatch& match, double now);
  // A no-match report without an error: a miss. Returns the song's end after the second
  // in a row.
  std::optional<RecognitionPublication> handleNoMatch();
  // A no-match report with an error: logged, and otherwise neither a match nor a miss.
  void handleMatchError(const platform::RecognitionError& error);

  const std::optional<std::string>& currentTitle() const { return currentTitle_; }
  const std::optional<std::string>& currentMatchIdentity() const { return currentMatchIdentity_; }
  const std::optional<RecognizedTrack>& currentRecognized() const { return currentRecognized_; }
  std::optional<double> currentMatchedAt() const { return currentMatchedAt_; }
  const std::optional<std::string>& expectedTitle() const { return expectedTitle_; }
  const RecognitionMatchFilter& matchFilter() const { return matchFilter_; }
  const RecognitionMissFilter& missFilter() const { return missFilter_; }

 private:
  RecognitionPublication publish(RecognizedTrack track, std::string identity, double now);
  std::optional<RecognitionPublication> filterMatch(const RecognizedTrack& track, const std::string& identity,
                                                    double confidence, double predictedOffset, double now);
  void logMatchItems(const platform::RecognitionMatch& match, const std::string& displayTitle,
                     const std::string& identity) const;

  std::string stationName_;
  std::optional<std::string> currentTitle_;
  std::optional<std::string> currentMatchIdentity_;
  std::optional<RecognizedTrack> currentRecognized_;
  std::optional<double> currentMatchedAt_;
  std::optional<std::string> expectedTitle_;
  RecognitionMatchFilter matchFilter_;
  RecognitionMissFilter missFilter_;
};

}  // namespace tovalune::recognition
