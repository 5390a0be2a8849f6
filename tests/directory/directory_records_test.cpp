#include <gtest/gtest.h>

#include "directory/directory_records.h"
#include "directory_fixtures.h"

namespace tovalune {
namespace {

using nlohmann::json;
using directory_test::directoryFixture;
using directory_test::directoryFixtureJson;

// A full element as the directory sends it, every documented key included.
json fullElement() { return directoryFixtureJson("stations_search.json").at(0); }

std::string arrayOf(const json& element) { return json::array({fullElement(), element}).dump(); }

TEST(DirectoryRecords, RealAnswerDecodesEveryRecord) {
  const auto stations = decodeStations(directoryFixture("stations_search.json"));
  ASSERT_TRUE(stations.ok()) << stations.error().errorDescription();
  ASSERT_EQ(stations->size(), 6U);
  const RadioBrowserStation& vinyl = stations->at(0);
  EXPECT_EQ(vinyl.stationUUID, "d1a54d2e-623e-4970-ab11-35f7b56c5ec3");
  EXPECT_EQ(vinyl.name, "Classic Vinyl HD");
  EXPECT_EQ(vinyl.streamURL.toString(), "https://icecast.walmradio.com:8443/classic");
  EXPECT_EQ(vinyl.homepageURL->toString(), "https://walmradio.com/classic");
  EXPECT_EQ(vinyl.tags.size(), 22U);
  EXPECT_EQ(vinyl.tags.front(), "1930");
  EXPECT_EQ(vinyl.countryCode, "US");
  EXPECT_EQ(vinyl.bitrate, 320);
  EXPECT_TRUE(vinyl.lastCheckOK);
  EXPECT_FALSE(vinyl.isHLS);
  EXPECT_EQ(vinyl.votes, 299322);
  EXPECT_EQ(vinyl.clickCount, 937);
  EXPECT_EQ(vinyl.lastCheckAt, parseDirectoryDate("2026-08-27T01:46:45Z"));
  EXPECT_TRUE(stations->at(5).isHLS);
}

TEST(DirectoryRecords, BrokenElementFailsTheWholeAnswerNamingTheFirstBadKey) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* failure;
  };
  const Case cases[] = {
      {"null homepage", [](json& e) { e["homepage"] = nullptr; }, "\"homepage\" is null"},
      {"missing url_resolved", [](json& e) { e.erase("url_resolved"); }, "\"url_resolved\" is missing"},
      {"hls true", [](json& e) { e["hls"] = true; }, "\"hls\" is not an integer"},
      {"fractional bitrate", [](json& e) { e["bitrate"] = 128.5; }, "\"bitrate\" is not an integer"},
      {"bitrate as text", [](json& e) { e["bitrate"] = "128"; }, "\"bitrate\" is not an integer"},
      {"bitrate past int64", [](json& e) { e["bitrate"] = 9223372036854775808ULL; }, "\"bitrate\" is not an integer"},
      {"name a number", [](json& e) { e["name"] = 5; }, "\"name\" is not a string"},
      // Both broken: the key decoded first is named.
      {"tags and votes", [](json& e) { e["votes"] = "1"; e.erase("tags"); }, "\"tags\" is missing"},
      {"url_resolved after clicktrend", [](json& e) { e.erase("url_resolved"); e["clicktrend"] = "x"; },
       "\"clicktrend\" is not an integer"},
      {"optional date a number", [](json& e) { e["lastcheckoktime_iso8601"] = 5; },
       "\"lastcheckoktime_iso8601\" is not a string"},
  };
  for (const auto& c : cases) {
    json element = fullElement();
    c.change(element);
    const auto result = decodeStations(arrayOf(element));
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error().kind, RadioBrowserClientError::Kind::decoding) << c.what;
    EXPECT_NE(result.error().errorDescription().find(c.failure), std::string::npos)
        << c.what << ": " << result.error().errorDescription();
  }
  EXPECT_FALSE(decodeStations("{}").ok());
  EXPECT_FALSE(decodeStations("[1]").ok());
  EXPECT_FALSE(decodeStations("[").ok());
  EXPECT_TRUE(decodeStations("[]").ok());
}

TEST(DirectoryRecords, ElementRules) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::function<void(const std::optional<RadioBrowserStation>&)> check;
  };
  const Case cases[] = {
      {"empty name dropped", [](json& e) { e["name"] = ""; }, [](const auto& s) { EXPECT_FALSE(s); }},
      {"empty uuid dropped", [](json& e) { e["stationuuid"] = ""; }, [](const auto& s) { EXPECT_FALSE(s); }},
      {"ftp url dropped", [](json& e) { e["url"] = "ftp://radio.example/live"; }, [](const auto& s) { EXPECT_FALSE(s); }},
      {"unparsable url dropped", [](json& e) { e["url"] = "http://bad host/"; }, [](const auto& s) { EXPECT_FALSE(s); }},
      {"one-space name kept", [](json& e) { e["name"] = " "; }, [](const auto& s) { ASSERT_TRUE(s); EXPECT_EQ(s->name, " "); }},
      {"capital scheme lower-cased", [](json& e) { e["url"] = "HTTP://Radio.Example/Live"; e["favicon"] = "Https://x.example/a.png"; },
       [](const auto& s) {
         ASSERT_TRUE(s);
         EXPECT_EQ(s->streamURL.toString(), "http://Radio.Example/Live");
         EXPECT_EQ(s->faviconURL->toString(), "https://x.example/a.png");
       }},
      {"empty url_resolved is the stream", [](json& e) { e["url_resolved"] = ""; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_EQ(s->resolvedURL, s->streamURL); }},
      {"non-web homepage absent", [](json& e) { e["homepage"] = "mailto:a@b.example"; e["favicon"] = ""; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_FALSE(s->homepageURL); EXPECT_FALSE(s->faviconURL); }},
      {"tags trimmed", [](json& e) { e["tags"] = " jazz , ,,  \tblues\n,jazz,"; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_EQ(s->tags, (std::vector<std::string>{"jazz", "blues", "jazz"})); }},
      {"flags other than 1 are false", [](json& e) { e["hls"] = 2; e["lastcheckok"] = -1; e["ssl_error"] = 2; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_FALSE(s->isHLS); EXPECT_FALSE(s->lastCheckOK); EXPECT_FALSE(s->sslError); }},
      {"flags of 1 are true", [](json& e) { e["hls"] = 1; e["lastcheckok"] = 1; e["ssl_error"] = 1; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_TRUE(s->isHLS); EXPECT_TRUE(s->lastCheckOK); EXPECT_TRUE(s->sslError); }},
      {"null ssl_error false", [](json& e) { e["ssl_error"] = nullptr; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_FALSE(s->sslError); }},
      {"missing clicks zero", [](json& e) { e.erase("clickcount"); e["clicktrend"] = nullptr; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_EQ(s->clickCount, 0); EXPECT_EQ(s->clickTrend, 0); }},
      {"whole float integer", [](json& e) { e["bitrate"] = 128.0; },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_EQ(s->bitrate, 128); }},
      {"bad date absent", [](json& e) { e["lastchecktime_iso8601"] = "2024-05-01 12:34:56"; e.erase("lastcheckoktime_iso8601"); },
       [](const auto& s) { ASSERT_TRUE(s); EXPECT_FALSE(s->lastCheckAt); EXPECT_FALSE(s->lastCheckOKAt); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json element = fullElement();
    c.change(element);
    const auto responses = decodeStationResponses(json::array({element}).dump());
    ASSERT_TRUE(responses.ok()) << responses.error().errorDescription();
    c.check(makeStation(responses->front()));
    EXPECT_EQ(decodeStations(json::array({element}).dump())->size(), makeStation(responses->front()) ? 1U : 0U);
  }
}

TEST(DirectoryRecords, DirectoryDates) {
  using std::chrono::seconds;
  const auto base = platform::StoreDate(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours(12) +
                                        std::chrono::minutes(34) + seconds(56));
  EXPECT_EQ(parseDirectoryDate("2024-05-01T12:34:56Z"), base);
  EXPECT_EQ(parseDirectoryDate("2024-05-01T14:34:56+0200"), base);
  EXPECT_EQ(parseDirectoryDate("2024-05-01T07:04:56-0530"), base);
  for (const char* bad : {"2024-05-01 12:34:56", "2024-05-01T12:34:56.123Z", "2024-05-01T12:34:56", "2024-02-30T00:00:00Z",
                          "2024-05-01T24:00:00Z", "2024-05-01T12:34:56+02:00", "2024-5-01T12:34:56Z", ""}) {
    EXPECT_EQ(parseDirectoryDate(bad), std::nullopt) << bad;
  }
}

TEST(DirectoryRecords, FilterValuesAndServers) {
  const auto values = decodeFilterValues(R"([{"name":"german","iso_639":null,"stationcount":900},{"name":"x","stationcount":1}])");
  ASSERT_TRUE(values.ok());
  EXPECT_EQ(values->at(0).name, "german");
  EXPECT_EQ(values->at(0).stationcount, 900);
  EXPECT_FALSE(decodeFilterValues(R"([{"name":"german"}])").ok());
  EXPECT_FALSE(decodeFilterValues(R"([{"name":"german","stationcount":"900"}])").ok());
  const auto servers = decodeServers(R"([{"ip":"1.2.3.4","name":"de1.example"}])");
  ASSERT_TRUE(servers.ok());
  EXPECT_EQ(servers->at(0).name, "de1.example");
  EXPECT_FALSE(decodeServers(R"([{"ip":"1.2.3.4"}])").ok());
}

TEST(DirectoryRecords, ClientErrorTexts) {
  EXPECT_EQ(RadioBrowserClientError::server(404).errorDescription(), "Radio Browser returned HTTP 404.");
  EXPECT_EQ(RadioBrowserClientError::noServers().errorDescription(), "Radio Browser did not return an available server.");
  EXPECT_EQ(RadioBrowserClientError::invalidResponse().errorDescription(), "Radio Browser returned an invalid response.");
}

}  // namespace
}  // namespace tovalune
