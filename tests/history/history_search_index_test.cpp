// The History list's store search answers exactly as a plain scan with the same folding
// would, for every field, whatever the needle: short or long, accented, in any case, with
// punctuation, quotes, control characters or the search language's own operators, found or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "history/history_list_content.h"
#include "history_fixture.h"
#include "library/model_container.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_predicate.h"
#include "support/temp_dir.h"
#include "text/trim.h"

namespace tovalune::test {
namespace {

// This many rows means short needles match many entries, and a page of 30 cuts through the
// matches.
constexpr std::size_t kEntries = 800;
// Far more than the store holds, so a fetch with this limit returns every match.
constexpr std::size_t kEverything = 1'000'000;

using namespace std::literals;

// Control characters come from tags and station directories as they are; a NUL among
// them ends a C string early.
const std::string_view kWords[] = {"Café",  "CAFE",   "naïve",  "Ünder",   "straße", "Blue",  "blüe",  "Crème",
                                   "Œuvre", "ﬁne",    "Ｆｕｌｌ", "Ελλάδα",   "Москва", "İstanbul", "rock'n'roll",
                                   "AC/DC", "\"Quoted\"", "{braces}", "a:b",  "AND",   "OR",    "NEAR",  "x*",
                                   "🎵 Song", "e\u0301te", "ÉTÉ",   "-", "  spaced  ", "100%", "ç",
                                   "Nul\0Byte"sv, "\0Lead"sv, "Trail\0"sv, "Tab\tStop", "Line\nFeed",
                                   "Ctl\x01" "Char", "Ünï\0çødé"sv, "Bell\a\x1f" "End"};
constexpr std::size_t kWordCount = std::size(kWords);

class HistorySearchIndex : public ::testing::Test {
 protected:
  // The library is written to a file once per suite, and each test reads it back through a new
  // container.
  static void SetUpTestSuite() {
    folder = std::make_unique<TempDir>();
    path = folder->file("history.sqlite");
    auto writer = ModelContainer::open(ModelConfiguration::onDisk(path));
    ASSERT_TRUE(writer.ok());
    // A fixed seed, so every run builds the same 800 entries and a failing needle can be replayed.
    std::mt19937 random(7);
    const auto word = [&] { return std::string(kWords[random() % kWordCount]); };
    for (std::size_t i = 0; i < kEntries; ++i) {
      // Every fifth entry lacks an artist and every seventh lacks a title. For example, i = 10 has
      // a title but no artist, and i = 35 has neither, leaving only its display title. When i is a
      // multiple of 11, the display title is a lone word unrelated to the artist and title.
      const bool hasArtist = i % 5 != 0;
      const bool hasTitle = i % 7 != 0;
      const std::string artist = word() + " " + word();
      // When i is a multiple of 3 the title is a single word.
      const std::string title = word() + (i % 3 == 0 ? "" : " " + word());
      (*writer)->mainContext().insert(entry({
          .displayTitle = i % 11 == 0 ? word() : artist + " \u2013 " + title,
          .artist = hasArtist ? std::optional(artist) : std::nullopt,
          .title = hasTitle ? std::optional(title) : std::nullopt,
          .stationName = i % 4 == 0 ? "Radio " + word() : "Station " + std::to_string(i % 6),
          .firstHeardAt = StoreDate(std::chrono::minutes(i / 2)),
          .sequenceNumber = static_cast<std::int64_t>(i),
      }));
    }
    // The data is committed once here; every test then reads from the file through reopened().
    ASSERT_TRUE((*writer)->mainContext().save().ok());
  }
  static void TearDownTestSuite() { folder.reset(); }

  // A new container: every entry comes from the file, none from memory.
  static std::shared_ptr<ModelContainer> reopened() { return ModelContainer::open(ModelConfiguration::onDisk(path)).value(); }

  static inline std::unique_ptr<TempDir> folder;
  static inline std::filesystem::path path;
};

// This is the reference the store is checked against: a folded substring test over the display
// title, artist and title. The station name is included only when the search is not within one
// station. A missing artist or title counts as empty text.
bool anyContains(const PlayedTrack& track, const std::string& needle, bool withStation) {
  std::vector<std::string> fields{track.displayTitle(), track.artist().value_or(""), track.title().value_or("")};
  if (withStation) fields.push_back(track.stationName());
  return std::any_of(fields.begin(), fields.end(),
                     [&](const std::string& field) { return platform::foldedContains(field, needle); });
}

// Identifiers are kept in order, so comparing these vectors checks both which entries matched and
// their order.
std::vector<std::string> identifiers(const PlayedTracks& tracks) {
  std::vector<std::string> ids;
  for (const auto& track : tracks) ids.push_back(track->persistentModelID().uuid);
  return ids;
}

TEST_F(HistorySearchIndex, FindsWhatAPlainScanFinds) {
  auto container = reopened();
  // Sorted the same way as the history, so the scan below builds its expected list in the store's
  // order.
  auto all = container->mainContext().fetch(
      FetchDescriptor<PlayedTrack>{.predicate = std::nullopt, .sortBy = PlayedTrack::historySortDescriptors()});
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), kEntries);

  std::vector<std::string> needles = {"c", "é", "E", "ca", "çA", "caf", "CAFÉ", "cafe m", "ue", "üe", "nai",
                                      "NAÏVE", "ss", "strasse", "straße", "oeuv", "œu", "fi", "fine", "ｆｕｌ",
                                      "full", "ελλ", "λάδα", "моск", "istanbul", "i̇st", "rock'n", "'n'", "ac/dc",
                                      "/", "\"", "\"quoted", "quoted\"", "{brace", "a:b", ":", "and", "or", "near",
                                      "x*", "*", "🎵", "🎵 s", "ete", "été", "e\u0301", "\u0301", "\u2013", " \u2013 ",
                                      "  spaced", "100%", "%", "_", "radio", "station 3", "zzz", "qx", "q",
                                      "no such thing here", "byte", "l\0b"s, "nul byte", "\0lea"s, "lead",
                                      "trail", "ail\0"s, "stop", "b\ts", "tab stop", "line feed", "e\nf",
                                      "\x01" "char", "ctl char", "çødé", "ï\0ç"s, "ünï ç", "\a\x1f" "e",
                                      "bell  end", "\x1f"};
  // Each source word is also searched for exactly as written, NULs and control characters
  // included.
  for (std::size_t i = 0; i < kWordCount; ++i) needles.emplace_back(kWords[i]);

  for (const auto& needle : needles) {
    // The names "Station 3" come from entries where i % 6 is 3 and i % 4 is not 0, such as i = 3,
    // 15 and 27. Within that station the station name is not searched, just as anyContains leaves
    // it out.
    for (const bool inStation : {false, true}) {
      SCOPED_TRACE("needle \"" + needle + "\"" + (inStation ? " in Station 3" : ""));
      const StationSelection selection = inStation ? StationSelection::station("Station 3") : StationSelection::all();
      auto fetched = container->mainContext().fetch(historyFetchDescriptor(selection, needle, kEverything));
      ASSERT_TRUE(fetched.ok());
      // The search field's text is trimmed first.
      const std::string trimmed(text::trimWhitespaceAndNewlines(needle));
      PlayedTracks expected;
      for (const auto& track : *all) {
        if (inStation && track->stationName() != "Station 3") continue;
        if (anyContains(*track, trimmed, !inStation)) expected.push_back(track);
      }
      // A difference here means the store missed an entry, found an extra one, or returned matches
      // in another order.
      EXPECT_EQ(identifiers(*fetched), identifiers(expected));
    }
  }
}

TEST_F(HistorySearchIndex, APageOfAFrequentNeedleIsTheNewestMatches) {
  auto container = reopened();
  // The page with a limit of 30 holds one more entry than the limit: the 31 newest matches, in the
  // same order as the full answer.
  auto everything = container->mainContext().fetch(historyFetchDescriptor(StationSelection::all(), "caf", kEverything));
  auto page = container->mainContext().fetch(historyFetchDescriptor(StationSelection::all(), "caf", 30));
  ASSERT_TRUE(everything.ok() && page.ok());
  // There must be more than 31 matches, so the page really is cut short.
  ASSERT_GT(everything->size(), 31u);
  EXPECT_EQ(identifiers(*page), identifiers(PlayedTracks(everything->begin(), everything->begin() + 31)));
}

// A library of the earlier step kept a NUL in a text's search form, and its index ends
// that text there; opening the library indexes the texts again.
TEST(HistorySearchIndexUpgrade, AnIndexThatEndsAtANulIsBuiltAgain) {
  TempDir folder;
  const auto file = folder.file("history.sqlite");
  {
    auto container = ModelContainer::open(ModelConfiguration::onDisk(file));
    ASSERT_TRUE(container.ok());
    (*container)->mainContext().insert(entry({.displayTitle = "Song", .title = "Nul\0Byte"s}));
    ASSERT_TRUE((*container)->mainContext().save().ok());
  }
  {
    auto connection = platform::SqliteConnection::open(file.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(connection.ok());
    // Writes the search form holding the NUL straight into the search table, past the container,
    // as the earlier step stored it.
    auto earlierForm = connection->prepare("UPDATE PlayedTrack_search SET title = ?");
    ASSERT_TRUE(earlierForm.ok());
    ASSERT_TRUE(earlierForm->bind(1, platform::StoreValue{"nul\0byte"s}).ok());
    ASSERT_TRUE(earlierForm->run().ok());
    // This version marks the file as the earlier step, so the next open rebuilds the index.
    ASSERT_TRUE(connection->execute("PRAGMA user_version = 2").ok());
  }
  auto container = ModelContainer::open(ModelConfiguration::onDisk(file));
  ASSERT_TRUE(container.ok());
  auto found = (*container)->mainContext().fetch(historyFetchDescriptor(StationSelection::all(), "byte", kEverything));
  ASSERT_TRUE(found.ok());
  // "byte" lies after the NUL, so only an index built again from the whole text can find the
  // entry.
  EXPECT_EQ(found->size(), 1U);
}

}  // namespace
}  // namespace tovalune::test
