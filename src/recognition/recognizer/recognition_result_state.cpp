/*
 * Turns the session's match reports into changes of the published song. Unusable reports count as
 * misses. A report of the published song, recognised by identity key, display title or
 * NowPlayingResolver::isSameSong, only refreshes its last-match time. A match that agrees with the
 * announced title is published at once, very weak ones are dropped, and the rest must pass the
 * match filter's confirmation. The four current* fields are set together by publish and cleared
 * together by reset and by the ending miss, so currentTitle_ being set means a song is published.
 */
#include "recognition/recognizer/recognition_result_state.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "library/log/app_log.h"
#include "recognition/matching/now_playing_resolver.h"
#include "recognition/recognizer/recognized_track_builder.h"
#include "text/number_format.h"

namespace tovalune::recognition {
namespace {

using AppLog::Level;

// Puts "-" in place of an absent field so the raw-match log line keeps one token per field.
std::string orDash(const std::optional<std::string>& value) { return value ? *value : std::string("-"); }

// Each range is written as start-end with one decimal, and ranges are separated by commas; an
// empty list is written as "-".
std::string formatRanges(const std::vector<platform::RecognitionTimeRange>& ranges) {
  if (ranges.empty()) return "-";
  std::string text;
  for (const auto& range : ranges) {
    if (!text.empty()) text += ",";
    text += text::formatFixed(range.start, 1) + "-" + text::formatFixed(range.end, 1);
  }
  return text;
}

// "confidence=… matchOffset=… predictedOffset=… skew=… ranges=…", shared by both match lines.
std::string measurements(const platform::RecognizedMediaItem& item) {
  return "confidence=" + text::formatFixed(item.confidence, 3) + " matchOffset=" +
         text::formatFixed(item.matchOffset, 2) + " predictedOffset=" +
         text::formatFixed(item.predictedCurrentMatchOffset, 2) + " skew=" + text::formatFixed(item.frequencySkew, 4) +
         " ranges=" + formatRanges(item.timeRanges);
}

// The key that compares songs across reports, built from the item's ISRC, Apple Music ID and
// Shazam ID together with its display title; the same helper keys the extra items in the log.
std::string identityOf(const platform::RecognizedMediaItem& item, std::string_view displayTitle) {
  return RecognitionMatchFilter::identity(item.isrc, item.appleMusicID, item.shazamID, displayTitle);
}

}  // namespace

RecognitionResultState::RecognitionResultState(std::string stationName) : stationName_(std::move(stationName)) {}

// Clears the published song, its match time, the candidate and the miss run together, so nothing
// from the previous window can be confirmed, held off or ended in the new one.
void RecognitionResultState::reset(std::optional<std::string> expectedTitle) {
  currentTitle_.reset();
  currentMatchIdentity_.reset();
  currentRecognized_.reset();
  currentMatchedAt_.reset();
  expectedTitle_ = std::move(expectedTitle);
  matchFilter_.dropCandidate();
  missFilter_.reset();
}

std::optional<RecognitionPublication> RecognitionResultState::handleMatch(const platform::RecognitionMatch& match,
                                                                          double now) {
  // Only the first item can ever be published; a report without items or without a first title is
  // treated exactly like a no-match.
  if (match.mediaItems.empty() || !match.mediaItems.front().title) return handleNoMatch();
  const platform::RecognizedMediaItem& item = match.mediaItems.front();
  const std::string displayTitle = recognizedDisplayTitle(item.artist, item.title);
  // An item whose artist and title are both absent or empty yields an empty display title and also
  // counts as a miss.
  if (displayTitle.empty()) return handleNoMatch();

  const std::string identity = identityOf(item, displayTitle);
  const double confidence = item.confidence;
  const double predictedOffset = item.predictedCurrentMatchOffset;
  // Logged before any decision, so even matches that are later suppressed or held appear in the
  // log.
  logMatchItems(match, displayTitle, identity);

  // The link is checked before the branches below, so a refused link is warned about even when the
  // match turns out to be the published song.
  AppleMusicLinkCheck link = checkAppleMusicLink(item);
  if (link.refused) {
    AppLog::Category::logForStation(Level::warning, stationName_, [&] {
      return "ignored Apple Music link outside Apple's hosts: " + *link.refused;
    });
  }

  // Any usable match breaks the miss run, even one suppressed below for low confidence.
  missFilter_.recordMatch();
  // Same key as the published song: the refreshed match time keeps the 20 s hold over new songs
  // going, and dropping the candidate means a competing song must start its confirmation over.
  if (currentMatchIdentity_ == identity) {
    currentMatchedAt_ = now;
    matchFilter_.dropCandidate();
    return std::nullopt;
  }
  if (currentTitle_ == displayTitle) {
    // The same song under another key: keep the stronger key.
    currentMatchIdentity_ = RecognitionMatchFilter::preferredIdentity(currentMatchIdentity_, identity);
    currentMatchedAt_ = now;
    matchFilter_.dropCandidate();
    return std::nullopt;
  }

  // From here the full track is needed, because isSameSong compares the built track with the
  // published one.
  RecognizedTrack track = makeRecognizedTrack(item, std::move(link.validated));
  if (currentRecognized_ && NowPlayingResolver::isSameSong(*currentRecognized_, track)) {
    AppLog::Category::logForStation(Level::debug, stationName_, [&] {
      return "same song as the published " + currentRecognized_->displayTitle + ": " + track.displayTitle;
    });
    currentMatchedAt_ = now;
    matchFilter_.dropCandidate();
    return std::nullopt;
  }
  // The announced title bypasses confirmation: at confidence 0.35 or more, agreement with the
  // announcement publishes on a single observation, replacing the published song even inside its
  // hold.
  if (expectedTitle_ && confidence >= RecognitionMatchFilter::kMinimumConfidence &&
      NowPlayingResolver::announcedTitleMatches(*expectedTitle_, track)) {
    AppLog::Category::logForStation(Level::debug, stationName_, [&] {
      return "accepted match " + track.displayTitle + " agreeing with the announced title";
    });
    matchFilter_.dropCandidate();
    return publish(std::move(track), identity, now);
  }
  // NaN or infinite confidence is rejected like confidence below 0.35. Since NaN >= 0.35 is false,
  // a NaN never reached the branch above either. Dropping the candidate means a weak report
  // interrupts a confirmation in progress.
  if (!std::isfinite(confidence) || confidence < RecognitionMatchFilter::kMinimumConfidence) {
    matchFilter_.dropCandidate();
    AppLog::Category::logForStation(Level::debug, stationName_, [&] {
      return "suppressed very-low-confidence match " + track.displayTitle +
             " confidence=" + text::formatFixed(confidence, 3);
    });
    return std::nullopt;
  }
  return filterMatch(track, identity, confidence, predictedOffset, now);
}

std::optional<RecognitionPublication> RecognitionResultState::filterMatch(const RecognizedTrack& track,
                                                                          const std::string& identity,
                                                                          double confidence, double predictedOffset,
                                                                          double now) {
  // Without a published song there is nothing to hold a candidate back.
  const bool stillMatching = currentTitle_ && RecognitionMatchFilter::isStillMatching(currentMatchedAt_, now);
  const RecognitionMatchFilter::Decision decision = matchFilter_.observe(
      {.identity = identity, .confidence = confidence, .predictedOffset = predictedOffset, .at = now}, stillMatching);
  if (!decision.accepted) {
    AppLog::Category::logForStation(Level::debug, stationName_, [&] {
      return "held match " + track.displayTitle + " confirmations=" + std::to_string(decision.confirmations) + "/" +
             std::to_string(decision.required) + " reason=" + std::string(caseName(*decision.reason));
    });
    return std::nullopt;
  }
  AppLog::Category::logForStation(Level::debug, stationName_, [&] {
    return "accepted confirmed match " + track.displayTitle + " confirmations=" +
           std::to_string(decision.confirmations);
  });
  return publish(track, identity, now);
}

// The track is copied into currentRecognized_ and then moved into the returned publication.
RecognitionPublication RecognitionResultState::publish(RecognizedTrack track, std::string identity, double now) {
  currentTitle_ = track.displayTitle;
  currentMatchIdentity_ = std::move(identity);
  currentRecognized_ = track;
  currentMatchedAt_ = now;
  return RecognitionPublication{std::move(track)};
}

// A no-match always interrupts confirmation, so a candidate has to be heard again without an
// unrecognised report in between.
std::optional<RecognitionPublication> RecognitionResultState::handleNoMatch() {
  matchFilter_.dropCandidate();
  // With a song published, the second consecutive miss clears all its fields, and a publication
  // without a track tells the player it ended; with none published, misses are only logged.
  if (missFilter_.recordMiss(currentTitle_.has_value())) {
    AppLog::Category::logForStation(Level::debug, stationName_, "track ended, listening again");
    currentTitle_.reset();
    currentMatchIdentity_.reset();
    currentRecognized_.reset();
    currentMatchedAt_.reset();
    return RecognitionPublication{std::nullopt};
  }
  AppLog::Category::logForStation(Level::debug, stationName_, "no match");
  return std::nullopt;
}

// Errors touch neither filter, so a candidate in progress and the current miss run both survive a
// failed match.
void RecognitionResultState::handleMatchError(const platform::RecognitionError& error) {
  AppLog::Category::logForStation(Level::error, stationName_, [&] {
    return "streaming match failed: " + error.domain + " " + std::to_string(error.code) + ": " + error.message();
  });
}

void RecognitionResultState::logMatchItems(const platform::RecognitionMatch& match, const std::string& displayTitle,
                                           const std::string& identity) const {
  // Called only after handleMatch has checked that the list is non-empty, so front() has an item.
  const platform::RecognizedMediaItem& first = match.mediaItems.front();
  AppLog::Category::logForStation(Level::debug, stationName_, [&] {
    return "raw streaming match " + displayTitle + " identity=" + identity + " shazamID=" + orDash(first.shazamID) +
           " isrc=" + orDash(first.isrc) + " appleMusicID=" + orDash(first.appleMusicID) +
           " appleMusicURL=" + orDash(first.appleMusicURL) + " artworkURL=" + orDash(first.artworkURL) + " " +
           measurements(first) + " items=" + std::to_string(match.mediaItems.size());
  });
  // Items after the first are only logged, each with its own display title and key; they are never
  // considered for publication.
  for (std::size_t index = 1; index < match.mediaItems.size(); ++index) {
    const platform::RecognizedMediaItem& item = match.mediaItems[index];
    AppLog::Category::logForStation(Level::debug, stationName_, [&] {
      const std::string itemTitle = recognizedDisplayTitle(item.artist, item.title);
      return "also matched " + itemTitle + " identity=" + identityOf(item, itemTitle) + " " + measurements(item);
    });
  }
}

}  // namespace tovalune::recognition
