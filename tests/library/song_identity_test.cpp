/*
 * Checks how SongIdentity turns a song's identifiers into one key with a source prefix. It takes
 * the first usable of ISRC, Apple Music ID, Shazam ID and folded display title. It also checks how
 * preferredIdentity decides whether a new key replaces one already held. The rows trace the
 * normalisation for each source and the cases where a blank identifier falls through to the next.
 */
#include "library/song_identity.h"

#include <gtest/gtest.h>

namespace tovalune {
namespace {

using Text = std::optional<std::string>;

// One row: the identifiers tried in order, the title used when none is usable, and the expected
// key.
struct IdentityCase {
  const char* name;
  Text isrc;
  Text appleMusicID;
  Text shazamID;
  std::string displayTitle;
  std::string key;
};

TEST(SongIdentity, KeyTakesTheStrongestIdentifier) {
  // ISRCs are upper-cased and keep only letters and numbers, so spaces, dashes, dots and newlines
  // go. The other IDs are only trimmed, and an empty string is skipped like an absent one. The
  // title is lower-cased and loses accents but is not trimmed, so a leading space survives after
  // the prefix.
  const IdentityCase cases[] = {
      {"isrc normalised", " us-xyz-24-00001 ", "123", "456", "Song", "isrc:USXYZ2400001"},
      {"isrc with inner spaces and dots", "gb.abc 99\n", std::nullopt, std::nullopt, "", "isrc:GBABC99"},
      {"isrc of punctuation only skipped", " - - ", "1234", std::nullopt, "", "appleMusic:1234"},
      // U+1D7D8 (a digit outside the BMP) is a number and stays.
      {"non-BMP digit kept", "us\U0001D7D8x", std::nullopt, std::nullopt, "", "isrc:US\U0001D7D8X"},
      {"blank apple music id skipped", std::nullopt, "   ", "777", "", "shazam:777"},
      {"apple music id trimmed", std::nullopt, " 1234 ", std::nullopt, "", "appleMusic:1234"},
      {"shazam id trimmed", std::nullopt, std::nullopt, "\t42\n", "", "shazam:42"},
      {"title folded", std::nullopt, std::nullopt, std::nullopt, "Caf\u00e9 Del Mar", "title:cafe del mar"},
      {"capitals fold alike", std::nullopt, std::nullopt, "", "CAFE DEL MAR", "title:cafe del mar"},
      {"title not trimmed", std::nullopt, std::nullopt, std::nullopt, " Caf\u00e9 Del Mar", "title: cafe del mar"},
      {"empty title", std::nullopt, std::nullopt, std::nullopt, "", "title:"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(SongIdentity::identity(testCase.isrc, testCase.appleMusicID, testCase.shazamID, testCase.displayTitle),
              testCase.key)
        << testCase.name;
  }
  // A blank ISRC normalises to absent, which is what lets identity fall through to the next
  // identifier.
  EXPECT_EQ(SongIdentity::normalizedISRC(std::nullopt), std::nullopt);
  EXPECT_EQ(SongIdentity::normalizedISRC(std::string(" ")), std::nullopt);
}

TEST(SongIdentity, PreferredIdentityUpgradesOnly) {
  // Ranking from the rows: isrc, then appleMusic, then shazam, then title, with unknown prefixes
  // as low as titles. A candidate replaces the held key only when it ranks strictly higher; equal
  // ranks keep the held key, and with nothing held the candidate is taken.
  EXPECT_EQ(SongIdentity::preferredIdentity(std::nullopt, "title:x"), "title:x");
  EXPECT_EQ(SongIdentity::preferredIdentity(std::string("shazam:1"), "isrc:A"), "isrc:A");
  EXPECT_EQ(SongIdentity::preferredIdentity(std::string("title:x"), "appleMusic:5"), "appleMusic:5");
  EXPECT_EQ(SongIdentity::preferredIdentity(std::string("isrc:A"), "isrc:B"), "isrc:A");
  EXPECT_EQ(SongIdentity::preferredIdentity(std::string("title:a"), "title:b"), "title:a");
  EXPECT_EQ(SongIdentity::preferredIdentity(std::string("appleMusic:5"), "shazam:1"), "appleMusic:5");
  // Any unknown prefix is as weak as a title.
  EXPECT_EQ(SongIdentity::preferredIdentity(std::string("other:1"), "title:b"), "other:1");
}

}  // namespace
}  // namespace tovalune
