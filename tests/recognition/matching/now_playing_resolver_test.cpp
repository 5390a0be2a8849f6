/*
 * Tests the resolver that decides what one station is playing from two inputs, station titles and
 * audio recognitions. Each call returns an optional Effect: the song now shown, the kind of
 * change, and an optional command to recognition to listen for one song, listen continuously or
 * stop. The resolver keeps current and previous songs, the last boundary time, the last announced
 * title, a stream name and its listening mode. Tests cover idents, repeats, mutual enrichment,
 * cleared titles, a 45-second window for late results, and disputes versus corrections by metadata
 * reliability.
 */
#include "recognition/matching/now_playing_resolver.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognized_tracks.h"

namespace tovalune::recognition {
namespace {

using testing::makeTrack;
using Change = NowPlayingResolver::Change;
using Command = NowPlayingResolver::RecognitionCommand;
using Effect = NowPlayingResolver::Effect;
using Song = NowPlayingResolver::Song;

// The constructor's flag says whether station metadata is unreliable, so "reliable" is false;
// these names keep the calls readable.
constexpr bool reliable = false;
constexpr bool unreliable = true;

const RecognizedTrack oneMoreTime =
    makeTrack({.artist = "Daft Punk", .title = "One More Time", .isrc = "FRZ039800212"});
const RecognizedTrack aroundTheWorld =
    makeTrack({.artist = "Daft Punk", .title = "Around the World", .isrc = "GBDUW0000059"});

// A song from a station title carries that title both as display title and as announced title.
Song stationSong(const std::string& title) {
  return {.displayTitle = title,
          .source = TrackTitleSource::stationMetadata,
          .announcedTitle = title,
          .recognized = std::nullopt};
}

// An ident is shown like a station song but carries no announced title.
Song identSong(const std::string& title) {
  return {.displayTitle = title,
          .source = TrackTitleSource::stationMetadata,
          .announcedTitle = std::nullopt,
          .recognized = std::nullopt};
}

// A recognized song shows the track's display title; the announced title is whatever station title
// it kept.
Song recognizedSong(const RecognizedTrack& track, std::optional<std::string> announcedTitle = std::nullopt) {
  return {.displayTitle = track.displayTitle,
          .source = TrackTitleSource::recognized,
          .announcedTitle = std::move(announcedTitle),
          .recognized = track};
}

// Builds an expected effect; the command defaults to none.
Effect effect(std::optional<Song> song, Change change, std::optional<Command> command = std::nullopt) {
  return {.song = std::move(song), .change = change, .recognition = command};
}

// Renders an effect as one line of change, song, announced title and command, with "-" for each
// absent part.
std::string describe(const std::optional<Effect>& effect) {
  if (!effect) return "no effect";
  std::string text = std::string(caseName(effect->change));
  text += " song=" + (effect->song ? effect->song->displayTitle : "-");
  text += " announced=" + (effect->song ? effect->song->announcedTitle.value_or("-") : "-");
  text += std::string(" command=") + (effect->recognition ? std::string(caseName(*effect->recognition)) : "-");
  return text;
}

// On failure the message shows the actual effect in readable form.
#define EXPECT_EFFECT(actual, expected) EXPECT_EQ(actual, expected) << describe(actual)

TEST(NowPlayingResolver, StartsEmptyAndListeningContinuously) {
  const NowPlayingResolver resolver("Radio Eins", reliable);
  EXPECT_FALSE(resolver.current());
  EXPECT_FALSE(resolver.previous());
  EXPECT_FALSE(resolver.boundaryAt());
  EXPECT_FALSE(resolver.lastAnnouncedTitle());
  EXPECT_FALSE(resolver.streamName());
  // A fresh resolver listens continuously until a song-shaped title tells it to listen for one
  // song.
  EXPECT_TRUE(resolver.isListeningContinuously());
}

TEST(NowPlayingResolver, RecognitionsWithoutStationTitles) {
  NowPlayingResolver resolver("Radio Eins", reliable);
  // Times are plain seconds; recognitions alone never set a boundary or leave continuous
  // listening.
  EXPECT_EFFECT(resolver.recognized(oneMoreTime, 10), effect(recognizedSong(oneMoreTime), Change::newSong));

  // The same song again: by identity key, by the same-song test, or by display title.
  EXPECT_EFFECT(resolver.recognized(oneMoreTime, 16), std::nullopt);
  const RecognizedTrack sameIsrc =
      makeTrack({.artist = "Daft Punk", .title = "One More Time (Edit)", .isrc = "FRZ039800212"});
  // The same ISRC counts as the same song despite a different title.
  EXPECT_EFFECT(resolver.recognized(sameIsrc, 22), std::nullopt);
  const RecognizedTrack radioEdit =
      makeTrack({.artist = "Daft Punk", .title = "One More Time - Radio Edit", .shazamID = "1"});
  // Neither key matches here, yet the edit still counts as the song already shown.
  EXPECT_EFFECT(resolver.recognized(radioEdit, 28), std::nullopt);
  EXPECT_EQ(resolver.current(), recognizedSong(oneMoreTime));

  // A different song replaces the current one, which moves to previous.
  EXPECT_EFFECT(resolver.recognized(aroundTheWorld, 200), effect(recognizedSong(aroundTheWorld), Change::newSong));
  EXPECT_EQ(resolver.previous(), recognizedSong(oneMoreTime));
  EXPECT_TRUE(resolver.isListeningContinuously());
  EXPECT_FALSE(resolver.boundaryAt());
}

TEST(NowPlayingResolver, EqualDisplayTitleIsTheSameRecognizedSong) {
  // "(Intro)" normalises to nothing, so only the display title tells these apart.
  NowPlayingResolver resolver("Radio Eins", reliable);
  const RecognizedTrack intro = makeTrack({.artist = "Band", .title = "(Intro)", .shazamID = "1"});
  const RecognizedTrack otherIntro = makeTrack({.artist = "Band", .title = "(Intro)", .shazamID = "2"});
  ASSERT_TRUE(resolver.recognized(intro, 0));
  EXPECT_EFFECT(resolver.recognized(otherIntro, 10), std::nullopt);
  const RecognizedTrack outro = makeTrack({.artist = "Band", .title = "(Outro)", .shazamID = "3"});
  EXPECT_EFFECT(resolver.recognized(outro, 20), effect(recognizedSong(outro), Change::newSong));
}

TEST(NowPlayingResolver, RecognizedSongEndedOnlyEndsARecognizedSong) {
  NowPlayingResolver resolver("Radio Eins", reliable);
  // With nothing current there is nothing to end.
  EXPECT_EFFECT(resolver.recognizedSongEnded(), std::nullopt);
  resolver.recognized(oneMoreTime, 0);
  // Ending clears current and keeps the song as previous; the second call finds no recognized song
  // left to end.
  EXPECT_EFFECT(resolver.recognizedSongEnded(), effect(std::nullopt, Change::ended));
  EXPECT_FALSE(resolver.current());
  EXPECT_EQ(resolver.previous(), recognizedSong(oneMoreTime));
  EXPECT_EFFECT(resolver.recognizedSongEnded(), std::nullopt);

  resolver.stationTitle("Daft Punk - Around the World", 10);
  // A station song is not ended by this call.
  EXPECT_EFFECT(resolver.recognizedSongEnded(), std::nullopt);
  EXPECT_EQ(resolver.current(), stationSong("Daft Punk - Around the World"));
}

TEST(NowPlayingResolver, CommandForANewStationSong) {
  struct Row {
    bool stationMetadataIsUnreliable;
    std::string title;
    bool listeningContinuouslyBefore;
    std::optional<Command> command;
    bool listeningContinuouslyAfter;
  };
  // An unreliable station never stops listening continuously, so it has no row with
  // "before" false.
  const std::vector<Row> rows = {
      {reliable, "Artist - Title", true, Command::listenForOneSong, false},
      {reliable, "Artist - Title", false, Command::listenForOneSong, false},
      {reliable, "Morning Show", true, Command::listenContinuously, true},
      {reliable, "Morning Show", false, Command::listenContinuously, true},
      {unreliable, "Artist - Title", true, std::nullopt, true},
      {unreliable, "Morning Show", true, std::nullopt, true},
  };
  // Every row starts a fresh resolver; for the "one song" rows a song-shaped opening title first
  // switches it out of continuous listening.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title + (row.stationMetadataIsUnreliable ? " unreliable" : " reliable") +
                 (row.listeningContinuouslyBefore ? " continuous" : " one song"));
    NowPlayingResolver resolver("Radio Eins", row.stationMetadataIsUnreliable);
    if (!row.listeningContinuouslyBefore) resolver.stationTitle("Opening Act - Warm Up", 0);
    ASSERT_EQ(resolver.isListeningContinuously(), row.listeningContinuouslyBefore);
    const std::optional<Song> before = resolver.current();

    // Worked rows: a reliable "Artist - Title" asks for one song and leaves continuous mode;
    // "Morning Show" lacks that shape and asks for continuous listening; an unreliable station
    // sends no command either way.
    EXPECT_EFFECT(resolver.stationTitle(row.title, 10), effect(stationSong(row.title), Change::newSong, row.command));
    EXPECT_EQ(resolver.isListeningContinuously(), row.listeningContinuouslyAfter);
    // The title's time 10 becomes the boundary, and whatever was shown before becomes previous.
    EXPECT_EQ(resolver.boundaryAt(), 10.0);
    EXPECT_EQ(resolver.previous(), before);
    EXPECT_EQ(resolver.lastAnnouncedTitle(), row.title);
  }
}

TEST(NowPlayingResolver, StreamNameCountsAsAStationName) {
  NowPlayingResolver resolver("Radio Eins", reliable);
  // Before the stream name is known, "R1 Live - Morning Show" looks like artist and title; once
  // "R1 Live" is the stream name the same shape reads as a show of the station, so listening turns
  // continuous.
  EXPECT_EQ(resolver.stationTitle("R1 Live - Morning Show", 0)->recognition, Command::listenForOneSong);
  resolver.setStreamName("R1 Live");
  EXPECT_EQ(resolver.stationTitle("R1 Live - Evening Show", 10)->recognition, Command::listenContinuously);
}

struct IdentRow {
  std::string title;
  bool isIdent;
};

// An ident is shown as a station song without announced title and sets no boundary.
void expectIdent(NowPlayingResolver& resolver, const std::string& title, bool isIdent) {
  // Every row feeds its title at time 5.
  const std::optional<Effect> result = resolver.stationTitle(title, 5);
  if (isIdent) {
    EXPECT_EFFECT(result, effect(identSong(title), Change::newSong));
    EXPECT_FALSE(resolver.boundaryAt());
    EXPECT_FALSE(resolver.lastAnnouncedTitle());
  } else {
    ASSERT_TRUE(result);
    // A title that is no ident must still come out as an ordinary station song with its announced
    // title.
    EXPECT_EQ(result->song, stationSong(title));
  }
}

TEST(NowPlayingResolver, StationIdentRule) {
  // By example: case, punctuation and spaces are ignored and further words may follow the name,
  // even after an en dash, but a spaced hyphen after the name makes an ordinary title; the full
  // name must come first.
  const std::vector<IdentRow> rows = {
      {"Radio Eins", true},
      {"RADIO EINS!", true},
      {"radioeins", true},
      {"Radio Eins Morning Show", true},
      {"Radio Eins \u2013 Morning Show", true},
      {"Radio Eins - Morning Show", false},
      {"Radio", false},
      {"Eins Radio", false},
      // Lower-cased only, not folded.
      {"Rádio Eins", false},
      // The stream name counts like the station name.
      {"R1 Live", true},
      {"r1-live: News", true},
      {"R1 Live - News", false},
      {"Artist - Title", false},
  };
  for (const IdentRow& row : rows) {
    SCOPED_TRACE(row.title);
    NowPlayingResolver resolver("Radio Eins", reliable);
    resolver.setStreamName("R1 Live");
    expectIdent(resolver, row.title, row.isIdent);
  }
}

TEST(NowPlayingResolver, StationIdentComparesCharactersNotCodeUnits) {
  // A decomposed accent is the same character as the precomposed one, and a name that
  // ends in its base letter is no prefix of it.
  const std::vector<IdentRow> rows = {
      {"Cafe\u0301 Nuit", true},
      {"CAFE\u0301 NUIT \u2013 Jazz", true},
      {"Cafe\u0301 Jazz", false},
      {"Caf\u00e9 Jazz", false},
  };
  for (const IdentRow& row : rows) {
    SCOPED_TRACE(row.title);
    NowPlayingResolver resolver("Caf\u00e9 Nuit", reliable);
    resolver.setStreamName("Cafe");
    expectIdent(resolver, row.title, row.isIdent);
  }
}

TEST(NowPlayingResolver, NamesWithoutLettersOrDigitsNeverMakeAnIdent) {
  // "***" and an empty stream name leave nothing after normalising; such an empty name would
  // prefix every title, so it must not count.
  NowPlayingResolver resolver("***", reliable);
  resolver.setStreamName("");
  EXPECT_EQ(resolver.stationTitle("Artist - Title", 0)->song, stationSong("Artist - Title"));
}

TEST(NowPlayingResolver, StationIdentSwitchesToContinuousListening) {
  NowPlayingResolver resolver("Radio Eins", reliable);
  resolver.stationTitle("Artist - Title", 0);
  ASSERT_FALSE(resolver.isListeningContinuously());

  // An ident after a song title asks for continuous listening; it becomes current but leaves the
  // boundary at the song title's time 0.
  EXPECT_EFFECT(resolver.stationTitle("Radio Eins", 100),
                effect(identSong("Radio Eins"), Change::newSong, Command::listenContinuously));
  EXPECT_TRUE(resolver.isListeningContinuously());
  EXPECT_EQ(resolver.previous(), stationSong("Artist - Title"));
  EXPECT_EQ(resolver.boundaryAt(), 0.0);

  // The ident already shown stays quiet; another ident text replaces it.
  EXPECT_EFFECT(resolver.stationTitle("Radio Eins", 110), std::nullopt);
  // "RADIO EINS" differs only in text from the ident shown, and still replaces it.
  EXPECT_EFFECT(resolver.stationTitle("RADIO EINS", 120), effect(identSong("RADIO EINS"), Change::newSong));

  // A recognised song replaces the ident.
  EXPECT_EFFECT(resolver.recognized(oneMoreTime, 130), effect(recognizedSong(oneMoreTime), Change::newSong));
  EXPECT_EQ(resolver.previous(), identSong("RADIO EINS"));
  // An ident does not replace a recognised song.
  EXPECT_EFFECT(resolver.stationTitle("Radio Eins", 140), std::nullopt);
  EXPECT_EQ(resolver.current(), recognizedSong(oneMoreTime));
}

TEST(NowPlayingResolver, RepeatedStationTitlesAreSuppressed) {
  NowPlayingResolver resolver("Radio Eins", reliable);
  ASSERT_TRUE(resolver.stationTitle("Artist - Title", 0));
  // A repeat is quiet and does not move the boundary.
  EXPECT_EFFECT(resolver.stationTitle("Artist - Title", 10), std::nullopt);
  EXPECT_EQ(resolver.boundaryAt(), 0.0);
  // Canonically equal texts are the same title.
  ASSERT_TRUE(resolver.stationTitle("Café - Song", 20));
  // A decomposed é equals the precomposed one, so this is a repeat.
  EXPECT_EFFECT(resolver.stationTitle("Cafe\u0301 - Song", 30), std::nullopt);

  // An ident, a cleared title or a title without letters in between: taken again.
  for (const std::optional<std::string>& between :
       {std::optional<std::string>("Radio Eins"), std::optional<std::string>(), std::optional<std::string>(" -- ")}) {
    // Each interruption resets what counts as a repeat, so the same title comes back as a new song
    // with its command.
    SCOPED_TRACE(between.value_or("(cleared)"));
    NowPlayingResolver interrupted("Radio Eins", reliable);
    ASSERT_TRUE(interrupted.stationTitle("Artist - Title", 0));
    ASSERT_TRUE(interrupted.stationTitle(between, 10));
    EXPECT_EFFECT(interrupted.stationTitle("Artist - Title", 20),
                  effect(stationSong("Artist - Title"), Change::newSong, Command::listenForOneSong));
  }
}

TEST(NowPlayingResolver, ClearedTitleEndsOnlyAStationSong) {
  struct Row {
    std::optional<std::string> before;
    std::optional<std::string> cleared;
    std::optional<Effect> expected;
  };
  // Rows: a song-shaped title ends with stop; " - " has no letters and counts as cleared; a show
  // title ends without a command; "" clears an ident; with nothing shown there is nothing to end.
  const std::vector<Row> rows = {
      {"Artist - Title", std::nullopt, effect(std::nullopt, Change::ended, Command::stop)},
      {"Artist - Title", " - ", effect(std::nullopt, Change::ended, Command::stop)},
      {"Morning Show", std::nullopt, effect(std::nullopt, Change::ended)},
      {"Radio Eins", "", effect(std::nullopt, Change::ended)},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before.value_or("(nothing)"));
    NowPlayingResolver resolver("Radio Eins", reliable);
    if (row.before) resolver.stationTitle(row.before, 0);
    const bool continuousBefore = resolver.isListeningContinuously();
    const std::optional<Song> current = resolver.current();
    EXPECT_EFFECT(resolver.stationTitle(row.cleared, 10), row.expected);
    EXPECT_FALSE(resolver.current());
    EXPECT_EQ(resolver.previous(), current);
    // Clearing never changes the listening mode.
    EXPECT_EQ(resolver.isListeningContinuously(), continuousBefore);
  }

  NowPlayingResolver resolver("Radio Eins", reliable);
  resolver.recognized(oneMoreTime, 0);
  // A blank title does not end a recognized song.
  EXPECT_EFFECT(resolver.stationTitle("  ", 10), std::nullopt);
  EXPECT_EQ(resolver.current(), recognizedSong(oneMoreTime));
}

TEST(NowPlayingResolver, RecognitionEnrichesAStationSong) {
  // A song-shaped title listens for one song, which the agreeing recognition then stops.
  NowPlayingResolver songShaped("Radio Eins", reliable);
  songShaped.stationTitle("Daft Punk - One More Time", 0);
  const Song enriched{.displayTitle = "Daft Punk - One More Time",
                      .source = TrackTitleSource::stationMetadata,
                      .announcedTitle = "Daft Punk - One More Time",
                      .recognized = oneMoreTime};
  // The agreeing recognition keeps the station's title on display, attaches the track and stops
  // one-song listening; the same recognition again is quiet.
  EXPECT_EFFECT(songShaped.recognized(oneMoreTime, 20), effect(enriched, Change::enriched, Command::stop));
  EXPECT_FALSE(songShaped.isListeningContinuously());
  EXPECT_EFFECT(songShaped.recognized(oneMoreTime, 26), std::nullopt);

  // While listening continuously nothing is sent.
  NowPlayingResolver titleOnly("Radio Eins", reliable);
  titleOnly.stationTitle("One More Time", 0);
  // "One More Time" lacks the artist-title shape, so the resolver was still listening continuously
  // and the enrichment sends no command.
  EXPECT_EFFECT(titleOnly.recognized(oneMoreTime, 20), effect(Song{.displayTitle = "One More Time",
                                                                   .source = TrackTitleSource::stationMetadata,
                                                                   .announcedTitle = "One More Time",
                                                                   .recognized = oneMoreTime},
                                                              Change::enriched));
  EXPECT_TRUE(titleOnly.isListeningContinuously());
}

TEST(NowPlayingResolver, StationTitleEnrichesARecognizedSong) {
  // The station's upper-case title becomes the display title and source, with the recognized track
  // kept.
  const Song enriched{.displayTitle = "DAFT PUNK - ONE MORE TIME",
                      .source = TrackTitleSource::stationMetadata,
                      .announcedTitle = "DAFT PUNK - ONE MORE TIME",
                      .recognized = oneMoreTime};
  struct Row {
    bool stationMetadataIsUnreliable;
    std::optional<Command> command;
    bool listeningContinuouslyAfter;
  };
  // Reliable metadata stops recognition and leaves continuous mode; unreliable sends nothing and
  // stays continuous.
  for (const Row& row : {Row{reliable, Command::stop, false}, Row{unreliable, std::nullopt, true}}) {
    SCOPED_TRACE(row.stationMetadataIsUnreliable ? "unreliable" : "reliable");
    NowPlayingResolver resolver("Radio Eins", row.stationMetadataIsUnreliable);
    resolver.recognized(oneMoreTime, 0);
    EXPECT_EFFECT(resolver.stationTitle("DAFT PUNK - ONE MORE TIME", 30),
                  effect(enriched, Change::enriched, row.command));
    EXPECT_EQ(resolver.isListeningContinuously(), row.listeningContinuouslyAfter);
    // Enrichment is no new song, so no previous song and no boundary are set.
    EXPECT_FALSE(resolver.previous());
    EXPECT_FALSE(resolver.boundaryAt());
    EXPECT_EFFECT(resolver.recognized(oneMoreTime, 36), std::nullopt);
  }
}

TEST(NowPlayingResolver, UnreliableStationTitlesDoNotDisplaceARecognizedSong) {
  NowPlayingResolver resolver("Radio Eins", unreliable);
  resolver.recognized(oneMoreTime, 0);
  // An unreliable station's show title is remembered as the last announced title but neither shown
  // nor made a boundary.
  EXPECT_EFFECT(resolver.stationTitle("Morning Show", 10), std::nullopt);
  EXPECT_EQ(resolver.current(), recognizedSong(oneMoreTime));
  EXPECT_EQ(resolver.lastAnnouncedTitle(), "Morning Show");
  EXPECT_FALSE(resolver.boundaryAt());

  // A title starting with the station name is ignored the same way.
  EXPECT_EFFECT(resolver.stationTitle("Radio Eins - Morning Show", 20), std::nullopt);
  // A song-shaped title still replaces the recognized song, without a command.
  EXPECT_EFFECT(resolver.stationTitle("Artist - Title", 30), effect(stationSong("Artist - Title"), Change::newSong));
  EXPECT_EQ(resolver.previous(), recognizedSong(oneMoreTime));

  // A reliable station's show title is shown and listened to.
  NowPlayingResolver reliableStation("Radio Eins", reliable);
  reliableStation.recognized(oneMoreTime, 0);
  // A reliable station's show title replaces the recognized song and asks for continuous
  // listening.
  EXPECT_EFFECT(reliableStation.stationTitle("Morning Show", 10),
                effect(stationSong("Morning Show"), Change::newSong, Command::listenContinuously));
}

TEST(NowPlayingResolver, LateResultForThePreviousSongWithin45Seconds) {
  struct Row {
    bool stationMetadataIsUnreliable;
    bool previousWasRecognized;
    double secondsAfterBoundary;
    std::optional<Effect> expected;
  };
  // Each row: a title at 1000, optionally a recognition at 1010 that enriches it, a new title at
  // 1100, then the first song recognized again after that boundary.
  const std::string current = "Daft Punk - Around the World";
  const Effect disputed = effect(stationSong(current), Change::disputed, Command::stop);
  const Effect corrected = effect(recognizedSong(oneMoreTime, current), Change::corrected);
  // Worked: at 1145.0 the result is 45 s late, still inside the window, and is dropped as
  // belonging to the previous song, as is one at 0 s; at 1145.125 it falls outside and contradicts
  // the current title, disputed with stop for reliable metadata, corrected to the recognized song
  // for unreliable.
  const std::vector<Row> rows = {
      {reliable, true, 45.0, std::nullopt},   {reliable, false, 45.0, std::nullopt},
      {reliable, true, 0.0, std::nullopt},    {reliable, true, 45.125, disputed},
      {reliable, false, 45.125, disputed},    {unreliable, true, 45.0, std::nullopt},
      {unreliable, false, 45.125, corrected},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.secondsAfterBoundary) +
                 (row.stationMetadataIsUnreliable ? " unreliable" : " reliable") +
                 (row.previousWasRecognized ? " recognized" : " announced"));
    NowPlayingResolver resolver("Radio Eins", row.stationMetadataIsUnreliable);
    resolver.stationTitle("Daft Punk - One More Time", 1000.0);
    if (row.previousWasRecognized) {
      ASSERT_EQ(resolver.recognized(oneMoreTime, 1010.0)->change, Change::enriched);
    }
    resolver.stationTitle(current, 1100.0);
    EXPECT_EFFECT(resolver.recognized(oneMoreTime, 1100.0 + row.secondsAfterBoundary), row.expected);
  }

  // Another song than the previous one is a contradiction at once.
  NowPlayingResolver resolver("Radio Eins", reliable);
  resolver.stationTitle("Daft Punk - One More Time", 1000.0);
  resolver.stationTitle(current, 1100.0);
  const RecognizedTrack other = makeTrack({.artist = "Moby", .title = "Porcelain"});
  // Moby one second after the boundary is not the previous song, so the window does not shield it.
  EXPECT_EFFECT(resolver.recognized(other, 1101.0), effect(stationSong(current), Change::disputed, Command::stop));
}

TEST(NowPlayingResolver, ContradictingRecognitionDisputesOrCorrects) {
  struct Row {
    const char* why;
    bool stationMetadataIsUnreliable;
    std::string title;
    std::optional<Effect> expected;
  };
  // A reliable song-shaped title wins and is disputed; an unreliable one or a show title gives way
  // to the recognition, which keeps the title as its announced title.
  const std::vector<Row> rows = {
      {"song-shaped title of a reliable station", reliable, "Moby - Porcelain",
       effect(stationSong("Moby - Porcelain"), Change::disputed, Command::stop)},
      {"song-shaped title of an unreliable station", unreliable, "Moby - Porcelain",
       effect(recognizedSong(aroundTheWorld, "Moby - Porcelain"), Change::corrected)},
      {"show title of a reliable station", reliable, "Morning Show",
       effect(recognizedSong(aroundTheWorld, "Morning Show"), Change::corrected)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    NowPlayingResolver resolver("Radio Eins", row.stationMetadataIsUnreliable);
    resolver.stationTitle(row.title, 0);
    EXPECT_EFFECT(resolver.recognized(aroundTheWorld, 100), row.expected);
    EXPECT_EQ(resolver.current(), row.expected->song);
    // A dispute or correction changes the current song in place and sets no previous song.
    EXPECT_FALSE(resolver.previous());
    // The station repeating its title changes nothing.
    EXPECT_EFFECT(resolver.stationTitle(row.title, 110), std::nullopt);
  }
}

TEST(NowPlayingResolver, CorrectionSwitchesToContinuousListening) {
  NowPlayingResolver resolver("Radio Eins", reliable);
  resolver.recognized(oneMoreTime, 0);
  // The enrichment stops recognition and leaves one-song listening.
  ASSERT_EQ(resolver.stationTitle("One More Time", 10)->recognition, Command::stop);
  ASSERT_FALSE(resolver.isListeningContinuously());

  // A different recognition corrects the enriched song and switches listening back to continuous.
  EXPECT_EFFECT(resolver.recognized(aroundTheWorld, 200), effect(recognizedSong(aroundTheWorld, "One More Time"),
                                                                 Change::corrected, Command::listenContinuously));
  EXPECT_TRUE(resolver.isListeningContinuously());
  EXPECT_FALSE(resolver.previous());
}

TEST(NowPlayingResolver, CaseNamesForTheLog) {
  // These names appear in log text.
  EXPECT_EQ(caseName(Change::newSong), "newSong");
  EXPECT_EQ(caseName(Change::enriched), "enriched");
  EXPECT_EQ(caseName(Change::corrected), "corrected");
  EXPECT_EQ(caseName(Change::disputed), "disputed");
  EXPECT_EQ(caseName(Change::ended), "ended");
}

}  // namespace
}  // namespace tovalune::recognition
