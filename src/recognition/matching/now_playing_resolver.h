#pragma once

// Decides which song is playing by merging the titles a station announces with the
// songs the recogniser identifies, and tells the recogniser what to do next.
//
// A plain value for one playback: no clock, no threads, no input or output. The player
// feeds it every announced title and every recognition result with the current time
// (seconds of a monotonic clock; only differences are compared) and applies the
// returned effects. The static title-matching functions are stateless and may be called
// from any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/recognized_track.h"
#include "library/track_title_source.h"

namespace tovalune::recognition {

class NowPlayingResolver {
 public:
  struct Song {
    // What is shown as the current title.
    std::string displayTitle;
    TrackTitleSource source = TrackTitleSource::stationMetadata;
    // The station's own text for this song; absent for a station ident and for a purely
    // recognised song.
    std::optional<std::string> announcedTitle;
    std::optional<RecognizedTrack> recognized;

    friend bool operator==(const Song&, const Song&) = default;
  };

  enum class Change { newSong, enriched, corrected, disputed, ended };

  enum class RecognitionCommand { listenForOneSong, listenContinuously, stop };

  struct Effect {
    // Absent when the song ended.
    std::optional<Song> song;
    Change change = Change::newSong;
    // Absent: leave the recogniser as it is.
    std::optional<RecognitionCommand> recognition;

    friend bool operator==(const Effect&, const Effect&) = default;
  };

  // `stationMetadataIsUnreliable`: the station's titles have often been contradicted by
  // recognition; false for a preview of a station that is not stored.
  NowPlayingResolver(std::string stationName, bool stationMetadataIsUnreliable);

  // A title the station announced; absent when the station cleared its title.
  std::optional<Effect> stationTitle(const std::optional<std::string>& title, double at);
  // A song the recogniser confirmed.
  std::optional<Effect> recognized(const RecognizedTrack& track, double at);
  // The recogniser no longer hears the song it identified.
  std::optional<Effect> recognizedSongEnded();

  // The stream's own announced name; helps to tell station idents from songs.
  void setStreamName(std::optional<std::string> streamName) { streamName_ = std::move(streamName); }
  const std::optional<std::string>& streamName() const { return streamName_; }

  const std::string& stationName() const { return stationName_; }
  bool stationMetadataIsUnreliable() const { return stationMetadataIsUnreliable_; }
  const std::optional<Song>& current() const { return current_; }
  const std::optional<Song>& previous() const { return previous_; }
  std::optional<double> boundaryAt() const { return boundaryAt_; }
  const std::optional<std::string>& lastAnnouncedTitle() const { return lastAnnouncedTitle_; }
  bool isListeningContinuously() const { return isListeningContinuously_; }

  // ---- Title matching (stateless) ----

  // Folded words of a text without stop words.
  static std::set<std::string> wordSet(std::string_view text);
  // wordSet of the title without its bracketed parts; of the whole title when that is
  // empty.
  static std::set<std::string> titleWords(std::string_view title);
  // Folded letters and digits of the title without its bracketed parts; of the whole
  // title when that is empty.
  static std::string compactTitle(std::string_view title);
  // Whether an announced text (often "Artist - Title") names the recognised track.
  static bool announcedTitleMatches(std::string_view announced, const RecognizedTrack& track);
  // Whether a title looks like "artist - title" rather than a station or show name.
  static bool looksLikeSong(std::string_view title, const std::vector<std::string>& stationNames);
  // A song title without brackets, featuring credits, part numbers and version suffixes,
  // folded and reduced to letters and digits; the key for comparing two recordings.
  static std::string normalizedTitle(std::string_view songTitle);
  // Whether two recognised tracks are the same song under slightly different titles.
  static bool isSameSong(const RecognizedTrack& a, const RecognizedTrack& b);

 private:
  std::vector<std::string> identityNames() const;
  bool isStationIdent(std::string_view title) const;
  std::optional<Effect> clearTitle();
  std::optional<Effect> stationIdentTitle(const std::string& title);
  std::optional<Effect> newStationSong(const std::string& title, double at);
  std::optional<Effect> recognizedAgainstAnnouncedTitle(const RecognizedTrack& track, double at);
  static bool matchesSong(const RecognizedTrack& track, const Song& song);
  // `stop` while listening for one song; nothing while listening continuously.
  std::optional<RecognitionCommand> stopUnlessContinuous() const;
  // `listenContinuously` when not listening continuously yet; nothing otherwise.
  std::optional<RecognitionCommand> switchToContinuous();

  std::string stationName_;
  bool stationMetadataIsUnreliable_;
  std::optional<std::string> streamName_;
  std::optional<Song> current_;
  // The song shown before the last song boundary; only the late-result test reads it.
  std::optional<Song> previous_;
  // When the station last announced a new song title; never cleared.
  std::optional<double> boundaryAt_;
  // The last station title taken, for repeat suppression.
  std::optional<std::string> lastAnnouncedTitle_;
  // The player arms the recogniser without a batch budget at every start.
  bool isListeningContinuously_ = true;
};

// The case name ("newSong", "enriched", ...), as written in the track-title log line.
std::string_view caseName(NowPlayingResolver::Change change);
std::string_view caseName(NowPlayingResolver::RecognitionCommand command);

}  // namespace tovalune::recognition
