#include "recognition/matching/now_playing_resolver.h"

#include <algorithm>
#include <utility>

#include "library/song_identity.h"
#include "library/station_names.h"
#include "text/normalization.h"

namespace tovalune::recognition {
namespace {

// A recognition of the previous song that arrives this soon after the station announced
// a new one is a late result of the audio heard before the change, not a contradiction.
constexpr double lateRecognitionWindowSeconds = 45.0;

std::string songIdentity(const RecognizedTrack& track) {
  return SongIdentity::identity(track.isrc, track.appleMusicID, track.shazamID, track.displayTitle);
}

bool isSameRecording(const RecognizedTrack& held, const RecognizedTrack& track) {
  return songIdentity(held) == songIdentity(track) || NowPlayingResolver::isSameSong(held, track);
}

NowPlayingResolver::Song recognizedSong(const RecognizedTrack& track, std::optional<std::string> announcedTitle) {
  return {.displayTitle = track.displayTitle,
          .source = TrackTitleSource::recognized,
          .announcedTitle = std::move(announcedTitle),
          .recognized = track};
}

}  // namespace

NowPlayingResolver::NowPlayingResolver(std::string stationName, bool stationMetadataIsUnreliable)
    : stationName_(std::move(stationName)), stationMetadataIsUnreliable_(stationMetadataIsUnreliable) {}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::stationTitle(const std::optional<std::string>& title,
                                                                           double at) {
  if (!title || lacksLetterOrNumber(*title)) return clearTitle();
  if (isStationIdent(*title)) return stationIdentTitle(*title);
  if (lastAnnouncedTitle_ && text::equalNFC(*lastAnnouncedTitle_, *title)) return std::nullopt;
  lastAnnouncedTitle_ = *title;

  // The station names the song the recogniser already found.
  if (current_ && current_->recognized && !current_->announcedTitle &&
      announcedTitleMatches(*title, *current_->recognized)) {
    current_ = Song{.displayTitle = *title,
                    .source = TrackTitleSource::stationMetadata,
                    .announcedTitle = *title,
                    .recognized = current_->recognized};
    std::optional<RecognitionCommand> command;
    if (!stationMetadataIsUnreliable_) {
      isListeningContinuously_ = false;
      command = RecognitionCommand::stop;
    }
    return Effect{.song = current_, .change = Change::enriched, .recognition = command};
  }

  // An unreliable station's show or slogan text does not displace a recognised song; it
  // is remembered above so that its repeats stay quiet.
  if (stationMetadataIsUnreliable_ && current_ && current_->source == TrackTitleSource::recognized &&
      !looksLikeSong(*title, identityNames())) {
    return std::nullopt;
  }
  return newStationSong(*title, at);
}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::recognized(const RecognizedTrack& track, double at) {
  if (!current_) {
    current_ = recognizedSong(track, std::nullopt);
    return Effect{.song = current_, .change = Change::newSong, .recognition = std::nullopt};
  }
  if (current_->recognized && isSameRecording(*current_->recognized, track)) return std::nullopt;
  if (current_->source == TrackTitleSource::recognized) {
    if (text::equalNFC(current_->displayTitle, track.displayTitle)) return std::nullopt;
    previous_ = current_;
    current_ = recognizedSong(track, std::nullopt);
    return Effect{.song = current_, .change = Change::newSong, .recognition = std::nullopt};
  }
  if (!current_->announcedTitle) {
    // A station ident gives way to the song the recogniser hears.
    previous_ = current_;
    current_ = recognizedSong(track, std::nullopt);
    return Effect{.song = current_, .change = Change::newSong, .recognition = std::nullopt};
  }
  return recognizedAgainstAnnouncedTitle(track, at);
}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::recognizedSongEnded() {
  if (!current_ || current_->source != TrackTitleSource::recognized) return std::nullopt;
  previous_ = std::exchange(current_, std::nullopt);
  return Effect{.song = std::nullopt, .change = Change::ended, .recognition = std::nullopt};
}

std::vector<std::string> NowPlayingResolver::identityNames() const {
  std::vector<std::string> names{stationName_};
  if (streamName_) names.push_back(*streamName_);
  return names;
}

bool NowPlayingResolver::isStationIdent(std::string_view title) const {
  // Equal to a name, or starting with one unless " - " makes it "Station - Show".
  // Composed first, so that a decomposed "e" + accent equals a precomposed "é" and a
  // name ending in "e" is no prefix of one.
  const std::string composedTitle = text::nfc(title);
  const std::vector<std::string> names = identityNames();
  return std::any_of(names.begin(), names.end(), [&composedTitle](const std::string& name) {
    return stationNamesMatch(composedTitle, text::nfc(name));
  });
}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::clearTitle() {
  lastAnnouncedTitle_.reset();
  if (!current_ || current_->source == TrackTitleSource::recognized) return std::nullopt;
  previous_ = std::exchange(current_, std::nullopt);
  return Effect{.song = std::nullopt, .change = Change::ended, .recognition = stopUnlessContinuous()};
}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::stationIdentTitle(const std::string& title) {
  lastAnnouncedTitle_.reset();
  if (current_ && current_->source == TrackTitleSource::recognized) return std::nullopt;
  if (current_ && current_->source == TrackTitleSource::stationMetadata &&
      text::equalNFC(current_->displayTitle, title) && !current_->announcedTitle) {
    return std::nullopt;  // this ident is already shown
  }
  previous_ = current_;
  current_ = Song{.displayTitle = title,
                  .source = TrackTitleSource::stationMetadata,
                  .announcedTitle = std::nullopt,
                  .recognized = std::nullopt};
  return Effect{.song = current_, .change = Change::newSong, .recognition = switchToContinuous()};
}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::newStationSong(const std::string& title, double at) {
  previous_ = current_;
  boundaryAt_ = at;
  current_ = Song{.displayTitle = title,
                  .source = TrackTitleSource::stationMetadata,
                  .announcedTitle = title,
                  .recognized = std::nullopt};
  std::optional<RecognitionCommand> command;
  if (stationMetadataIsUnreliable_) {
    command = switchToContinuous();
  } else if (looksLikeSong(title, identityNames())) {
    // A reliable "artist - title": one confirming recognition is enough.
    isListeningContinuously_ = false;
    command = RecognitionCommand::listenForOneSong;
  } else {
    // Show names and slogans say nothing about the music: keep listening. Sent at
    // every change even when already continuous, so the recogniser starts a new window.
    isListeningContinuously_ = true;
    command = RecognitionCommand::listenContinuously;
  }
  return Effect{.song = current_, .change = Change::newSong, .recognition = command};
}

std::optional<NowPlayingResolver::Effect> NowPlayingResolver::recognizedAgainstAnnouncedTitle(
    const RecognizedTrack& track, double at) {
  const std::string announced = *current_->announcedTitle;
  if (announcedTitleMatches(announced, track)) {
    current_->recognized = track;
    return Effect{.song = current_, .change = Change::enriched, .recognition = stopUnlessContinuous()};
  }
  if (previous_ && boundaryAt_ && at - *boundaryAt_ <= lateRecognitionWindowSeconds && matchesSong(track, *previous_)) {
    return std::nullopt;  // a late result for the song before the station's change
  }
  if (looksLikeSong(announced, identityNames()) && !stationMetadataIsUnreliable_) {
    // A reliable station's song-shaped title outweighs one contradicting recognition.
    return Effect{.song = current_, .change = Change::disputed, .recognition = stopUnlessContinuous()};
  }
  current_ = recognizedSong(track, announced);
  return Effect{.song = current_, .change = Change::corrected, .recognition = switchToContinuous()};
}

bool NowPlayingResolver::matchesSong(const RecognizedTrack& track, const Song& song) {
  if (song.recognized && isSameRecording(*song.recognized, track)) return true;
  return song.announcedTitle && announcedTitleMatches(*song.announcedTitle, track);
}

std::optional<NowPlayingResolver::RecognitionCommand> NowPlayingResolver::stopUnlessContinuous() const {
  if (isListeningContinuously_) return std::nullopt;
  return RecognitionCommand::stop;
}

std::optional<NowPlayingResolver::RecognitionCommand> NowPlayingResolver::switchToContinuous() {
  if (isListeningContinuously_) return std::nullopt;
  isListeningContinuously_ = true;
  return RecognitionCommand::listenContinuously;
}

std::string_view caseName(NowPlayingResolver::Change change) {
  switch (change) {
    case NowPlayingResolver::Change::newSong: return "newSong";
    case NowPlayingResolver::Change::enriched: return "enriched";
    case NowPlayingResolver::Change::corrected: return "corrected";
    case NowPlayingResolver::Change::disputed: return "disputed";
    case NowPlayingResolver::Change::ended: return "ended";
  }
  return "unknown";
}

std::string_view caseName(NowPlayingResolver::RecognitionCommand command) {
  switch (command) {
    case NowPlayingResolver::RecognitionCommand::listenForOneSong: return "listenForOneSong";
    case NowPlayingResolver::RecognitionCommand::listenContinuously: return "listenContinuously";
    case NowPlayingResolver::RecognitionCommand::stop: return "stop";
  }
  return "unknown";
}

}  // namespace tovalune::recognition
