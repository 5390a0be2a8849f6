/*
 * Tests how RadioBrowserStationGroup merges directory records that describe one station, how it
 * picks each group's name, details and streams, and how it orders the groups for a query. Records
 * are built with RecordBuilder, grouped with the en_US locale at a fixed time, and compared
 * through their station ids. Records join through shared stream addresses, or through the same
 * name plus a shared stream or homepage domain. Within a group, members are ranked by isPreferred,
 * and the merged station takes each field from the first member that has it.
 */
#include <gtest/gtest.h>

#include "directory/radio_browser_station_group.h"
#include "record_builder.h"

namespace tovalune {
namespace {

using Group = RadioBrowserStationGroup;
using directory_test::RecordBuilder;
using std::chrono::seconds;

// A fixed date keeps the freshness checks stable from run to run.
const Group::TimePoint kNow = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1};

// Groups with the fixed time and the en_US locale. The query defaults to empty.
std::vector<Group> grouped(const std::vector<RadioBrowserStation>& records, std::string_view query = "") {
  return Group::group(records, query, kNow, "en_US");
}

std::vector<std::string> uuidsOf(const std::vector<RadioBrowserStation>& records) {
  std::vector<std::string> uuids;
  for (const auto& record : records) uuids.push_back(record.stationUUID);
  return uuids;
}

std::vector<std::vector<std::string>> membersOf(const std::vector<Group>& groups) {
  std::vector<std::vector<std::string>> result;
  for (const auto& group : groups) result.push_back(uuidsOf(group.members));
  return result;
}

using Members = std::vector<std::vector<std::string>>;

// No records give no groups. The bitrate suffix is dropped from the name, and repeated tags that
// differ only in case collapse to their first spelling in their first order.
TEST(StationGrouping, EmptyAndSingleRecord) {
  EXPECT_TRUE(grouped({}).empty());
  const RadioBrowserStation record =
      RecordBuilder("a", "Radio Meadow (320k)", "http://radio.example.com/live").tags({"Jazz", "jazz", "Blues", "JAZZ"});
  const auto groups = grouped({record});
  ASSERT_EQ(groups.size(), 1U);
  EXPECT_EQ(groups[0].station.name, "Radio Meadow");
  EXPECT_EQ(groups[0].station.tags, (std::vector<std::string>{"Jazz", "Blues"}));
  EXPECT_EQ(groups[0].members, std::vector<RadioBrowserStation>{record});
  EXPECT_EQ(groups[0].streams, std::vector<RadioBrowserStation>{record});
  EXPECT_EQ(groups[0].id(), "a");
}

// These addresses differ in host case, a www prefix, a default port, a trailing slash, scheme with
// its default port, and path case. All four count as one stream, so only the most-voted record is
// kept as a stream.
TEST(StationGrouping, StreamAddressVariantsAreOneStream) {
  const auto groups = grouped({
      RecordBuilder("a", "One", "http://Radio.Example.com/Live").votes(3),
      RecordBuilder("b", "Two", "http://www.radio.example.com/live").votes(2),
      RecordBuilder("c", "Three", "http://radio.example.com:80/live/").votes(1),
      RecordBuilder("d", "Four", "https://radio.example.com:443/LIVE"),
  });
  ASSERT_EQ(groups.size(), 1U);
  EXPECT_EQ(groups[0].members.size(), 4U);
  EXPECT_EQ(uuidsOf(groups[0].streams), (std::vector<std::string>{"a"}));
}

TEST(StationGrouping, StreamKeysJoinTransitively) {
  // A and C share nothing but both share a key with B; D's stream is E's resolved one.
  const auto groups = grouped({
      RecordBuilder("a", "Alpha", "http://one.example/a").resolved("http://two.example/b").votes(5),
      RecordBuilder("x", "Other", "http://other.example/x").votes(4),
      RecordBuilder("b", "Beta", "http://two.example/b").resolved("http://three.example/c"),
      RecordBuilder("c", "Gamma", "http://three.example/c"),
      RecordBuilder("d", "Delta", "http://four.example/d").votes(1),
      RecordBuilder("e", "Epsilon", "http://five.example/e").resolved("http://four.example/d"),
  });
  // Groups come out by their best member's votes: 5, 4, 1. Members within a group follow the
  // preference order.
  EXPECT_EQ(membersOf(groups), (Members{{"a", "b", "c"}, {"x"}, {"d", "e"}}));
}

// The names clean to the same key. The stream hosts s1 and s2 share example.com, so the records
// join. The same names on example.com and example.org stay apart.
TEST(StationGrouping, SameNameJoinsOnlyWithASharedDomain) {
  const auto joinedGroups = grouped({
      RecordBuilder("a", "Jazz FM", "http://s1.example.com/jazz").votes(2),
      RecordBuilder("b", "JAZZ FM (128k)", "http://s2.example.com/jazz.mp3"),
  });
  EXPECT_EQ(membersOf(joinedGroups), (Members{{"a", "b"}}));
  // Both names are seven characters once cleaned, so a's two votes decide the display name.
  EXPECT_EQ(joinedGroups[0].station.name, "Jazz FM");

  const auto apart = grouped({
      RecordBuilder("a", "Jazz FM", "http://s1.example.com/jazz").votes(2),
      RecordBuilder("b", "JAZZ FM (128k)", "http://s2.example.org/jazz.mp3"),
  });
  EXPECT_EQ(membersOf(apart), (Members{{"a"}, {"b"}}));

  // A shared homepage domain is enough; a different name is not.
  const auto byHomepage = grouped({
      RecordBuilder("a", "Jazz FM", "http://cdn.one.net/x").homepage("https://jazzfm.example/").votes(2),
      RecordBuilder("b", "Jazz FM", "http://cdn.two.net/y").homepage("http://www.jazzfm.example/about").votes(1),
      RecordBuilder("c", "Rock FM", "http://cdn.three.net/z").homepage("https://jazzfm.example/"),
  });
  EXPECT_EQ(membersOf(byHomepage), (Members{{"a", "b"}, {"c"}}));
}

// Names made only of codec and bitrate words give no name key. a and b stay apart despite the same
// name and domain. c joins a because only a trailing slash separates their addresses.
TEST(StationGrouping, NoiseOnlyNamesJoinOnlyByStream) {
  const auto groups = grouped({
      RecordBuilder("a", "MP3 128k", "http://s1.example.com/a").votes(3),
      RecordBuilder("b", "MP3 128k", "http://s2.example.com/b").votes(2),
      RecordBuilder("c", "AAC", "http://s1.example.com/a/").votes(1),
  });
  EXPECT_EQ(membersOf(groups), (Members{{"a", "c"}, {"b"}}));
  // No usable name key: the preferred member's cleaned name, which keeps all-noise text.
  EXPECT_EQ(groups[0].station.name, "MP3 128k");
}

// Each record gets its own host, so only the names decide. Two plain "Radio X" spellings outvote
// one "Radio X Live". A one-to-one tie between those goes to "radioxlive". "Radio", used three
// times with no votes, loses to voted names. Names made only of noise give no key.
TEST(StationGrouping, DominantNameKeyExamples) {
  const auto key = [](std::vector<std::pair<const char*, std::int64_t>> names) {
    std::vector<RadioBrowserStation> records;
    int i = 0;
    for (const auto& [name, votes] : names) {
      records.push_back(RecordBuilder(std::to_string(i), name, "http://h" + std::to_string(i) + ".example/").votes(votes));
      ++i;
    }
    return Group::dominantNameKey(records, "en_US");
  };
  EXPECT_EQ(key({{"Radio X", 0}, {"Radio X (MP3)", 0}, {"Radio X Live", 0}}), "radiox");
  EXPECT_EQ(key({{"Radio X", 0}, {"Radio X Live", 0}}), "radioxlive");
  EXPECT_EQ(key({{"Radio", 0}, {"Radio", 0}, {"Radio", 0}, {"Radio X", 1}, {"Radio Y", 5}}), "radioy");
  EXPECT_EQ(key({{"Radio", 0}, {"Radio", 0}, {"Radio", 0}, {"Radio Y", 1}, {"Radio X", 1}}), "radiox");
  EXPECT_EQ(key({{"MP3", 0}, {"128k", 0}}), std::nullopt);
}

TEST(StationGrouping, DisplayNamePrefersTheShortestCleanedNameThenVotes) {
  const std::vector<RadioBrowserStation> members{
      RecordBuilder("a", "Jazz FM Stream", "http://a.example/").votes(1),
      RecordBuilder("b", "JAZZ FM - HQ", "http://b.example/").votes(1),
      RecordBuilder("c", "Jazz-FM", "http://c.example/").votes(9),
      RecordBuilder("d", "jazz fm", "http://d.example/").votes(3),
  };
  // jazzfm: "JAZZ FM" (7), "Jazz-FM" (7, more votes), "jazz fm" (7)
  EXPECT_EQ(Group::displayName(members, "en_US"), "Jazz-FM");
}

// a is checked OK, so it ranks before b. Codec, bitrate, votes and favicon come from a. Country,
// language and homepage are empty on a, so they come from b. Tags take a's first, then b's new
// ones, dropping "Pop" as a case variant of "pop".
TEST(StationGrouping, MergedDetailsComeFromTheFirstMemberThatHasThem) {
  const auto group = Group::makeGroup({
      RecordBuilder("b", "Station", "http://b.example/").codec("AAC").bitrate(64).country("Germany", "DE")
          .language("german").homepage("https://station.example/").tags({"Pop", "news"}),
      RecordBuilder("a", "Station", "https://a.example/").checkedOK().codec("MP3").bitrate(128).votes(7)
          .favicon("https://a.example/logo.png").tags({"pop", "Rock"}),
  }, "en_US");
  EXPECT_EQ(uuidsOf(group.members), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(group.station.stationUUID, "a");
  EXPECT_EQ(group.station.codec, "MP3");
  EXPECT_EQ(group.station.bitrate, 128);
  EXPECT_EQ(group.station.votes, 7);
  EXPECT_EQ(group.station.country, "Germany");
  EXPECT_EQ(group.station.countryCode, "DE");
  EXPECT_EQ(group.station.language, "german");
  EXPECT_EQ(group.station.homepageURL, directory_test::urlOf("https://station.example/"));
  EXPECT_EQ(group.station.faviconURL, directory_test::urlOf("https://a.example/logo.png"));
  EXPECT_EQ(group.station.tags, (std::vector<std::string>{"pop", "Rock", "news"}));
}

// Each case changes one field of the same base record. A passed check outranks 99 votes. An SSL
// error or HLS ranks lower. Votes outrank bitrate. A resolved https address, in any letter case,
// outranks bitrate. Some bitrate outranks none. The lower id "a" outranks "m" when all else is
// equal. No record is preferred over itself.
TEST(StationGrouping, PreferenceOrder) {
  const RadioBrowserStation base = RecordBuilder("m", "S", "http://s.example/");
  const auto with = [&base](auto change) {
    RadioBrowserStation record = base;
    change(record);
    return record;
  };
  EXPECT_TRUE(isPreferred(with([](auto& r) { r.lastCheckOK = true; }), with([](auto& r) { r.votes = 99; })));
  EXPECT_TRUE(isPreferred(base, with([](auto& r) { r.sslError = true; })));
  EXPECT_TRUE(isPreferred(base, with([](auto& r) { r.isHLS = true; })));
  EXPECT_TRUE(isPreferred(with([](auto& r) { r.votes = 2; }), with([](auto& r) { r.bitrate = 320; })));
  EXPECT_TRUE(isPreferred(with([](auto& r) { r.resolvedURL = directory_test::urlOf("HTTPS://s.example/"); }),
                          with([](auto& r) { r.bitrate = 320; })));
  EXPECT_TRUE(isPreferred(with([](auto& r) { r.bitrate = 128; }), base));
  EXPECT_TRUE(isPreferred(with([](auto& r) { r.stationUUID = "a"; }), base));
  EXPECT_FALSE(isPreferred(base, base));
}

// The query is trimmed and compared without case, so "Jazz" ranks last despite 1,000 votes. Among
// the matches, one vote ranks above five clicks. "Meadow 9" comes before "Meadow 10", so numbers
// compare by value. The records checked exactly at the age limit or in the future follow the
// unchecked ones. The stale record comes last of all matches despite its 100 votes.
TEST(StationGrouping, OrderByQueryFreshnessVotesClicksAndName) {
  using platform::toStoreDate;
  const auto old = toStoreDate(kNow - Group::kFreshCheckAge - seconds(1));
  const auto groups = grouped({
      RecordBuilder("stale", "Meadow Stale", "http://a.example/").votes(100).lastCheckOKAt(old),
      RecordBuilder("edge", "Meadow Edge", "http://b.example/").lastCheckOKAt(toStoreDate(kNow - Group::kFreshCheckAge)),
      RecordBuilder("other", "Jazz", "http://c.example/").votes(1000),
      RecordBuilder("future", "Meadow Future", "http://d.example/").lastCheckOKAt(toStoreDate(kNow + seconds(60))),
      RecordBuilder("clicks", "Meadow Clicks", "http://e.example/").clicks(5),
      RecordBuilder("voted", "Meadow Voted", "http://f.example/").votes(1),
      RecordBuilder("n10", "Meadow 10", "http://g.example/"),
      RecordBuilder("n9", "Meadow 9", "http://h.example/"),
  }, "  MEAD ");
  EXPECT_EQ(uuidsOf([&] {
              std::vector<RadioBrowserStation> stations;
              for (const auto& g : groups) stations.push_back(g.station);
              return stations;
            }()),
            (std::vector<std::string>{"voted", "clicks", "n9", "n10", "edge", "future", "stale", "other"}));
}

// Twenty groups that rank equal keep their input order. The ids count down, so ordering by id
// would reverse them.
TEST(StationGrouping, EqualGroupsKeepTheAnswersOrder) {
  std::vector<RadioBrowserStation> records;
  // All these hosts share example.com. With the same name, that would join the records, so the
  // next line gives each its own domain.
  for (int i = 0; i < 20; ++i) records.push_back(RecordBuilder("u" + std::to_string(19 - i), "Same", "http://h" + std::to_string(i) + ".example.com/x" ));
  // Same name on one domain would join them: give each its own domain.
  for (int i = 0; i < 20; ++i) records[i].streamURL = records[i].resolvedURL = directory_test::urlOf("http://s.example" + std::to_string(i) + ".org/");
  const auto groups = grouped(records);
  ASSERT_EQ(groups.size(), 20U);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(groups[i].id(), "u" + std::to_string(19 - i));
}

TEST(StationGrouping, NextStream) {
  const auto group = Group::makeGroup({
      RecordBuilder("a", "S", "http://one.example/").votes(3),
      RecordBuilder("b", "S", "http://two.example/").votes(2),
      RecordBuilder("b2", "S", "http://www.two.example/").votes(2),
      RecordBuilder("c", "S", "http://three.example/").votes(1),
  }, "en_US");
  // b2 is only a www variant of b, so it adds no stream.
  ASSERT_EQ(uuidsOf(group.streams), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(group.nextStream(group.streams[0])->stationUUID, "b");
  // The probe matches b's stream by address key, despite its case and missing slash, and gets the
  // stream after it.
  EXPECT_EQ(group.nextStream(RecordBuilder("z", "S", "http://TWO.example")), group.streams[2]);
  // The last stream and an address not in the group both have no next stream.
  EXPECT_EQ(group.nextStream(group.streams[2]), std::nullopt);
  EXPECT_EQ(group.nextStream(RecordBuilder("z", "S", "http://nowhere.example/")), std::nullopt);
}

TEST(StationGrouping, Summaries) {
  RadioBrowserStation record = RecordBuilder("a", "S", "http://a.example/").codec("MP3").bitrate(128);
  // The codec and bitrate are joined with a middle dot, and the bitrate is given in kbps.
  EXPECT_EQ(streamSummary(record), "MP3 \u00B7 128 kbps");
  record.codec.clear();
  record.bitrate = 0;
  // With neither codec nor bitrate there is no summary, unless the record is HLS.
  EXPECT_EQ(streamSummary(record), std::nullopt);
  record.isHLS = true;
  EXPECT_EQ(streamSummary(record), "HLS");
  EXPECT_EQ(locationSummary(record), std::nullopt);
  record.country = "Austria";
  EXPECT_EQ(locationSummary(record), "Austria");
  record.language = "german";
  // The location is the country, followed by the language when there is one.
  EXPECT_EQ(locationSummary(record), "Austria \u00B7 german");
}

}  // namespace
}  // namespace tovalune
