#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/matching/now_playing_resolver.h"
#include "recognition/matching/split_into_words.h"
#include "recognized_tracks.h"

namespace tovalune::recognition {
namespace {

using testing::makeTrack;
using Words = std::set<std::string>;

TEST(TitleMatching, SplitIntoWordsKeepsRunsOfLettersAndNumbers) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"AC/DC - Back in Black", {"AC", "DC", "Back", "in", "Black"}},
      {"don't", {"don", "t"}},
      {"Café 22", {"Café", "22"}},
      // A base letter with a combining mark is one character and stays in its word.
      {"Cafe\u0301-Noir", {"Cafe\u0301", "Noir"}},
      {"  --  ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitIntoWords(c.text), c.words) << c.text;
}

TEST(TitleMatching, WordSetFoldsAndDropsTheStopWords) {
  struct Case {
    std::string text;
    Words words;
  };
  const std::vector<Case> cases = {
      // All ten stop words, in any case and with punctuation around them.
      {"Feat. FT featuring THE a An and WITH vs. x", {}},
      // Only whole words are stop words.
      {"Xavier and the Theatre Ants", {"xavier", "theatre", "ants"}},
      {"Beyoncé & JAY-Z", {"beyonce", "jay", "z"}},
      {"Straße", {"strasse"}},
      {"Run Run Run", {"run"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NowPlayingResolver::wordSet(c.text), c.words) << c.text;
}

TEST(TitleMatching, TitleWordsAndCompactTitleFallBackToTheBracketedText) {
  struct Case {
    std::string title;
    Words words;
    std::string compact;
  };
  const std::vector<Case> cases = {
      {"Song (Live) [Remix] {Demo}", {"song"}, "song"},
      {"(Live)", {"live"}, "live"},
      {"[Intro] (Interlude)", {"intro", "interlude"}, "introinterlude"},
      // Only stop words outside the brackets: the words inside are used.
      {"The (Way)", {"way"}, "the"},
      {"Café-Del Mar!", {"cafe", "del", "mar"}, "cafedelmar"},
      {"The And", {}, "theand"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NowPlayingResolver::titleWords(c.title), c.words) << c.title;
    EXPECT_EQ(NowPlayingResolver::compactTitle(c.title), c.compact) << c.title;
  }
}

TEST(TitleMatching, AnnouncedTitleAgreementThresholds) {
  struct Case {
    const char* why;
    std::string announced;
    std::optional<std::string> artist;
    std::string title;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"artist and title announced", "Daft Punk - One More Time", "Daft Punk", "One More Time", true},
      {"folded", "BEYONCÉ – HALO", "Beyoncé", "Halo", true},
      {"bare title", "Halo", "Beyoncé", "Halo", true},
      {"bracketed notes are ignored", "Halo (Radio Edit) [2008]", "Beyoncé", "Halo", true},
      // 3 of 5 announced words are the song's (0.6) and 1 of 2 title words (0.5).
      {"both shares exactly at the threshold", "Alpha Gamma Delta Zeta Eta", "Gamma Delta Epsilon", "Alpha Beta", true},
      // 4 of 7 announced words are the song's: 0.57.
      {"announced share below 0.6", "Alpha Gamma Delta Epsilon One Two Three", "Gamma Delta Epsilon Zeta Eta",
       "Alpha Beta", false},
      {"title share exactly 0.5", "Delta Epsilon Alpha Beta", "Delta Epsilon", "Alpha Beta Gamma Omega", true},
      {"title share 1 of 3", "Delta Epsilon Alpha", "Delta Epsilon", "Alpha Beta Gamma", false},
      {"artist only", "Gamma Delta", "Gamma Delta", "Alpha", false},
      {"announcement of only stop words", "The And", "The And", "The And", false},
      {"track title of only stop words", "Band - The The", "Band", "The The", false},
      {"another song", "Daft Punk - Around the World", "Daft Punk", "One More Time", false},
      // Containment of the compact title (at least 4 characters) and of the compact artist.
      {"run-together announcement", "NowPlaying:ArtistNameSongTitle", "Artist Name", "Song Title", true},
      {"4-character compact title", "OceanBand-Blue", "Ocean Band", "Blue", true},
      {"3-character compact title never contained", "OceanBand-Sky", "Ocean Band", "Sky", false},
      {"contained title without artist", "TheBlueHour", std::nullopt, "Blue", true},
      {"contained title without the artist", "BlueMonday (cover)", "New Order", "Blue Monday", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NowPlayingResolver::announcedTitleMatches(c.announced, makeTrack({.artist = c.artist, .title = c.title})),
              c.matches)
        << c.why << ": " << c.announced;
  }
}

TEST(TitleMatching, LooksLikeSongTriesTheSeparatorsInOrder) {
  struct Case {
    std::string title;
    bool songShaped;
  };
  const std::vector<std::string> names = {"Radio Eins", "Café Paris"};
  const std::vector<Case> cases = {
      {"Artist - Title", true},
      {"Artist \u2013 Title", true},
      {"Artist \u2014 Title", true},
      {"Artist / Title", true},
      {"Artist-Title", false},
      {"Artist -Title", false},
      {"Artist/Title", false},
      {"Artist\t-\tTitle", false},
      {"Just A Title", false},
      // A side trimmed of blanks and tabs is empty: the next separator is tried.
      {"Radio Eins - ", false},
      {"Radio Eins - \t\u00A0", false},
      {" - Title", false},
      {" - Show \u2013 Artist", true},
      // Newlines are not trimmed, so the right side is not empty.
      {"Artist - \n", true},
      // The station's name in front: the rest decides.
      {"Radio Eins - Morning Show", false},
      {"RADIO-EINS - Artist - Title", true},
      {"CAFE PARIS \u2014 Jazz Hour", false},
      {"Radio Eins - Radio Eins - Artist / Title", true},
      // The station's name behind: the part before it decides.
      {"Morning Show / Radio Eins", false},
      {"Artist - Title / Radio Eins", true},
      // " - " is tried before " / ": taking " / " first would see "Radio Eins - Radio Eins"
      // as a non-name and call it a song.
      {"Show / Radio Eins - Radio Eins", false},
      {"Show \u2013 Radio Eins - Radio Eins", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NowPlayingResolver::looksLikeSong(c.title, names), c.songShaped) << c.title;
}

TEST(TitleMatching, LooksLikeSongIgnoresNamesWithoutLettersOrDigits) {
  EXPECT_TRUE(NowPlayingResolver::looksLikeSong("Artist - Title", {}));
  EXPECT_TRUE(NowPlayingResolver::looksLikeSong("*** - Title", {"***", ""}));
}

TEST(TitleMatching, NormalizedTitleDropsBracketsAndSuffixes) {
  struct Case {
    std::string title;
    std::string normalized;
  };
  const std::vector<Case> cases = {
      {"Song Title (Radio Edit) [feat. Someone]", "songtitle"},
      {"Song Title - 2011 Remaster", "songtitle"},
      {"Song {Live}", "song"},
      {"Song (Part (Two))", "song"},
      // Featuring credits, as whole words only.
      {"Song feat. Other", "song"},
      {"Song Ft Other", "song"},
      {"Song FEATURING Other - Remix", "song"},
      {"Left Feather", "leftfeather"},
      {"Aftermath", "aftermath"},
      // Part numbers need digits.
      {"Suite, Pt. 2", "suite"},
      {"Suite pt 2 - Reprise", "suite"},
      {"Suite, Pt. ٣", "suite"},
      {"Suite Pt.II", "suiteptii"},
      {"Apt 5", "apt5"},
      // Version suffixes need a spaced dash and a whole version word.
      {"Song - Extended Mix", "song"},
      {"Song - Live at Wembley", "song"},
      {"Song - Instrumental", "song"},
      {"Song - Remastered 2009", "song"},
      {"Song - Dub", "song"},
      {"Song - Mixtape", "songmixtape"},
      {"Song-Remix", "songremix"},
      {"Song - Other Song", "songothersong"},
      {"Live Forever", "liveforever"},
      // The dot stops at a line break, and the end anchor matches only before a final one.
      {"Song feat. A\n", "song"},
      {"Song feat. A\nB", "songfeatab"},
      {"(Intro)", ""},
      {"Café Noir", "cafenoir"},
  };
  for (const Case& c : cases) EXPECT_EQ(NowPlayingResolver::normalizedTitle(c.title), c.normalized) << c.title;
}

TEST(TitleMatching, SameSongThresholds) {
  struct Case {
    std::string titleA;
    std::optional<std::string> artistA;
    std::string titleB;
    std::optional<std::string> artistB;
    bool same;
  };
  const std::vector<Case> cases = {
      {"Wonderland", "Taylor Swift", "Wonderlands", "Taylor Swift", true},
      {"Halo - Radio Edit", "Beyoncé", "Halo", "Beyonce", true},
      // Equal titles skip the length rules.
      {"Hey (Live)", "Band", "Hey", "Band", true},
      // The shorter title needs 8 characters ...
      {"Daylight", "Band", "Daylights", "Band", true},
      {"Daylite", "Band", "Daylites", "Band", false},
      {"Hello", "Adele", "Hell", "Adele", false},
      // ... the longer one may add at most 3 ...
      {"Daylight", "Band", "Daylight Mix", "Band", true},
      {"Daylight", "Band", "Daylight Love", "Band", false},
      {"Song Title", "Band", "Song Title Extended", "Band", false},
      // ... and one must start with the other.
      {"Wonderland", "Band", "Wanderland", "Band", false},
      {"Wonderland", "Band", "Wonderlan", "Band", true},
      // Nothing left after normalising.
      {"(Intro)", "Band", "(Intro)", "Band", false},
      {"Song", "Band", "(Song)", "Band", false},
      // Artists: half the words of the smaller set in common.
      {"Song", "Alpha Beta", "Song", "Alpha Gamma", true},
      {"Song", "Alpha Beta Gamma", "Song", "Alpha Delta Epsilon", false},
      {"Song", "Alpha", "Song", "Alpha Beta Gamma", true},
      {"Song", "Daft Punk feat. Pharrell", "Song", "Daft Punk", true},
      {"Song", "Alpha", "Song", "Beta", false},
      // Without artist words the titles decide.
      {"Song", std::nullopt, "Song", "Alpha", true},
      {"Song", "The", "Song", "Alpha", true},
  };
  for (const Case& c : cases) {
    const RecognizedTrack a = makeTrack({.artist = c.artistA, .title = c.titleA});
    const RecognizedTrack b = makeTrack({.artist = c.artistB, .title = c.titleB});
    EXPECT_EQ(NowPlayingResolver::isSameSong(a, b), c.same) << c.titleA << " / " << c.titleB;
    EXPECT_EQ(NowPlayingResolver::isSameSong(b, a), c.same) << c.titleB << " / " << c.titleA;
  }
}

}  // namespace
}  // namespace tovalune::recognition
