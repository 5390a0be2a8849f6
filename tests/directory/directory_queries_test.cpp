#include <gtest/gtest.h>

#include "concurrency/manual_main_thread.h"
#include "directory_fixtures.h"
#include "fake_directory.h"
#include "library/captured_log.h"

namespace tovalune {
namespace {

using nlohmann::json;
using directory_test::await;
using std::chrono::seconds;

using directory_test::jsonResponse;

json stationElement(std::string uuid, std::string name, std::int64_t votes) {
  json element = directory_test::directoryFixtureJson("stations_search.json").at(0);
  element["stationuuid"] = std::move(uuid);
  element["name"] = std::move(name);
  element["votes"] = votes;
  return element;
}

class DirectoryQueriesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { directory_test::DirectoryTestEnvironment::start(); }

  void useLocale(std::string locale) {
    client_ = std::make_unique<RadioBrowserClient>(directory.configuration(mainThread.manualClock(), std::move(locale)));
  }

  // The query the mirrors received for one search.
  std::string searchQuery(const RadioBrowserSearch& search) {
    directory.routeAll("/json/stations/search", jsonResponse("[]"));
    const std::size_t before = directory.mirrorRequestCount();
    const auto result = await<std::vector<RadioBrowserStationGroup>>(
        [&](auto done) { client_->search(search, CancellationSource().token(), done); });
    EXPECT_TRUE(result.ok());
    const auto requests = directory.mirrorRequests();
    EXPECT_EQ(requests.size(), before + 1);
    return requests.empty() ? std::string() : requests.back().query().value_or("");
  }

  DirectoryResult<std::optional<RadioBrowserStation>> byURL(const std::string& url, const std::string& name) {
    return await<std::optional<RadioBrowserStation>>([&](auto done) {
      client_->stationByStreamURL(net::Url::parse(url).value(), name, CancellationSource().token(), done);
    });
  }

  DirectoryResult<std::vector<std::string>> languages() {
    return await<std::vector<std::string>>(
        [&](auto done) { client_->languageSuggestions(CancellationSource().token(), done); });
  }
  DirectoryResult<std::vector<std::string>> tags() {
    return await<std::vector<std::string>>(
        [&](auto done) { client_->tagSuggestions(CancellationSource().token(), done); });
  }

  ManualMainThread mainThread;
  test::CapturedAppLog log{mainThread};
  // One mirror keeps the captured requests in order.
  directory_test::FakeDirectory directory{1};
  std::unique_ptr<RadioBrowserClient> client_ =
      std::make_unique<RadioBrowserClient>(directory.configuration(mainThread.manualClock()));
};

TEST_F(DirectoryQueriesTest, SearchQueryItems) {
  struct Case {
    RadioBrowserSearch search;
    const char* query;
  };
  const Case cases[] = {
      {{}, "limit=100&offset=0&hidebroken=true&order=votes&reverse=true"},
      {{.limit = 0}, "limit=1&offset=0&hidebroken=true&order=votes&reverse=true"},
      {{.offset = -5, .limit = 500}, "limit=100&offset=0&hidebroken=true&order=votes&reverse=true"},
      {{.name = "  Jazz FM\n", .country = " Atlantis ", .language = " german", .tag = "rock ", .offset = 20, .limit = 50},
       "name=Jazz%20FM&country=Atlantis&language=german&tag=rock&limit=50&offset=20&hidebroken=true&order=votes&"
       "reverse=true"},
      {{.name = "R+B", .country = " germany "}, "name=R%2BB&countrycode=DE&limit=100&offset=0&hidebroken=true&order="
                                                "votes&reverse=true"},
  };
  for (const auto& c : cases) EXPECT_EQ(searchQuery(c.search), c.query);
}

TEST_F(DirectoryQueriesTest, TypedCountryUnderTheUsersLocale) {
  useLocale("de_DE");
  EXPECT_EQ(searchQuery({.country = " germany "}).substr(0, 14), "countrycode=DE");
  EXPECT_EQ(searchQuery({.country = "Deutschland"}).substr(0, 14), "countrycode=DE");
  EXPECT_EQ(searchQuery({.country = "Atlantis"}).substr(0, 16), "country=Atlantis");
}

TEST_F(DirectoryQueriesTest, SearchGroupsTheRealAnswer) {
  directory.routeAll("/json/stations/search", jsonResponse(directory_test::directoryFixture("stations_search.json")));
  const auto groups = await<std::vector<RadioBrowserStationGroup>>(
      [&](auto done) { client_->search({.name = "  bbc "}, CancellationSource().token(), done); });
  ASSERT_TRUE(groups.ok()) << groups.error().errorDescription();
  ASSERT_EQ(groups->size(), 6U);
  // The name as typed still ranks matching groups first.
  EXPECT_TRUE(groups->at(0).station.name.starts_with("BBC"));
  EXPECT_TRUE(groups->at(1).station.name.starts_with("BBC"));

  directory.routeAll("/json/stations/search", jsonResponse(R"([{"stationuuid":"a"}])"));
  const auto broken = await<std::vector<RadioBrowserStationGroup>>(
      [&](auto done) { client_->search({}, CancellationSource().token(), done); });
  EXPECT_EQ(broken.error().kind, RadioBrowserClientError::Kind::decoding);
}

TEST_F(DirectoryQueriesTest, LookUpByIdentifier) {
  directory.routeAll("/json/stations/byuuid",
                     jsonResponse(json::array({stationElement("", "dropped", 0), stationElement("u1", "One", 1)}).dump()));
  const auto found = await<std::optional<RadioBrowserStation>>(
      [&](auto done) { client_->stationByUUID("u1", CancellationSource().token(), done); });
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value()->stationUUID, "u1");
  EXPECT_EQ(directory.mirrorRequests().back().body, "uuids=u1");
  directory.routeAll("/json/stations/byuuid", jsonResponse("[]"));
  EXPECT_EQ(await<std::optional<RadioBrowserStation>>([&](auto done) {
              client_->stationByUUID("u2", CancellationSource().token(), done);
            }).value(),
            std::nullopt);
}

TEST_F(DirectoryQueriesTest, LookUpByStreamAddress) {
  directory.routeAll("/json/stations/byurl", jsonResponse(json::array({stationElement("u1", "Other Name", 1)}).dump()));
  EXPECT_EQ(byURL("https://user:secret@radio.example/a+b", "Mine").value()->stationUUID, "u1");
  EXPECT_EQ(directory.mirrorRequests().back().body, "url=https://radio.example/a%2Bb");

  directory.routeAll("/json/stations/byurl",
                     jsonResponse(json::array({stationElement("u1", "Jazz FM", 5), stationElement("u2", "Rock FM", 90),
                                               stationElement("u3", "JAZZ FM (128k)", 9)})
                                      .dump()));
  EXPECT_EQ(byURL("http://radio.example/", "jazz fm").value()->stationUUID, "u3");
  EXPECT_EQ(byURL("http://radio.example/", "Pop FM").value(), std::nullopt);
}

TEST_F(DirectoryQueriesTest, SuggestionsAreCleanedAndCachedSixHours) {
  directory.routeAll("/json/languages",
                     jsonResponse(R"([{"name":"german","stationcount":12},{"name":" ","stationcount":5},)"
                                  R"({"name":"German","iso_639":"de","stationcount":900},{"name":"none","stationcount":0},)"
                                  R"({"name":"Zulu 10","stationcount":7},{"name":"zulu 9","stationcount":7}])"));
  const auto first = languages();
  ASSERT_TRUE(first.ok()) << first.error().errorDescription();
  EXPECT_EQ(*first, (std::vector<std::string>{"German", "zulu 9", "Zulu 10"}));
  EXPECT_EQ(directory.mirrors[0]->requestsForPath("/json/languages").front().query(),
            "hidebroken=true&order=stationcount&reverse=true&limit=150");
  mainThread.manualClock().advance(seconds(21'599));
  EXPECT_EQ(*languages(), *first);
  EXPECT_EQ(directory.mirrors[0]->requestsForPath("/json/languages").size(), 1U);
  mainThread.manualClock().advance(seconds(1));
  EXPECT_EQ(*languages(), *first);
  EXPECT_EQ(directory.mirrors[0]->requestsForPath("/json/languages").size(), 2U);
}

TEST_F(DirectoryQueriesTest, FailedTagFetchAnswersFromAnOldCacheSilently) {
  EXPECT_EQ(tags().error(), RadioBrowserClientError::server(404));
  directory.routeAll("/json/tags", jsonResponse(R"([{"name":"jazz","stationcount":3}])"));
  ASSERT_TRUE(tags().ok());
  EXPECT_EQ(directory.mirrors[0]->requestsForPath("/json/tags").back().query(),
            "hidebroken=true&order=stationcount&reverse=true&limit=100");
  mainThread.manualClock().advance(std::chrono::hours(48));
  directory.routeAll("/json/tags", jsonResponse(R"([{"name":"jazz"}])"));
  log.clear();
  EXPECT_EQ(*tags(), std::vector<std::string>{"jazz"});
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace tovalune
