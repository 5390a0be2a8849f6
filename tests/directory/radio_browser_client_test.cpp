/*
 * Drives a RadioBrowserClient against a FakeDirectory, a local server list plus mirror servers,
 * through a manual clock, and checks mirror discovery, the six-hour life of the mirror list,
 * failover between mirrors, request encoding and cancellation. Each test routes paths on the list
 * server or the mirrors, calls the client through the fixture's helpers and waits for the
 * completion. It then inspects the result, the captured log lines and the request counters that
 * FakeDirectory keeps. Time only moves when a test advances the manual clock, so cache expiry is
 * exact to the second.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "concurrency/manual_main_thread.h"
#include "directory_fixtures.h"
#include "fake_directory.h"
#include "library/captured_log.h"

namespace tovalune {
namespace {

using nlohmann::json;
using directory_test::await;
using directory_test::FakeDirectory;
using Kind = RadioBrowserClientError::Kind;
using std::chrono::seconds;

using directory_test::jsonResponse;

class RadioBrowserClientTest : public ::testing::Test {
 protected:
  // Starts the shared directory test environment once for the whole suite, before any fixture is
  // built.
  static void SetUpTestSuite() { directory_test::DirectoryTestEnvironment::start(); }

  // Builds the client on first use only. A test can therefore assign client_ with its own
  // configuration beforehand, and that client is the one every helper uses. The locale is read
  // only on that first call.
  RadioBrowserClient& client(std::string locale = "en_US") {
    if (!client_) client_ = std::make_unique<RadioBrowserClient>(directory.configuration(mainThread.manualClock(), locale));
    return *client_;
  }

  // Blocks until the completion runs. The cancellation source is a temporary that is never
  // cancelled, so these helpers never produce a cancelled result.
  DirectoryResult<std::string> send(RadioBrowserClient::Request request) {
    return await<std::string>([&](auto done) { client().send(request, CancellationSource().token(), done); });
  }
  // A plain GET of the path, with no form fields.
  DirectoryResult<std::string> get(std::string path) { return send({std::move(path), {}, RadioBrowserClient::Method::get, {}}); }

  std::vector<std::string> messages() const { return log.messages(); }
  std::size_t listFetches() const { return directory.serverList.requestCount(); }

  // Members are built in declaration order, so mainThread exists before log and directory take it.
  // client_ is destroyed first, before the fake servers and the clock it points at.
  ManualMainThread mainThread;
  test::CapturedAppLog log{mainThread};
  // The directory starts with two mirrors. That is why the failure test expects exactly two mirror
  // requests and two log lines.
  FakeDirectory directory{2};
  std::unique_ptr<RadioBrowserClient> client_;
};

// The second entry repeats the first name and the third is empty. The result is one mirror, with
// https put in front of the host and port.
TEST_F(RadioBrowserClientTest, DuplicateMirrorNamesGiveOneMirror) {
  const std::string name = "127.0.0.1:" + std::to_string(directory.mirrors[0]->port());
  directory.serverList.route("/json/servers",
                             jsonResponse(json::array({{{"name", name}}, {{"name", name}}, {{"name", ""}}}).dump()));
  const auto mirrors = await<std::vector<net::Url>>(
      [&](auto done) { client().serverURLs(mainThread.manualClock().wallNow(), CancellationSource().token(), done); });
  ASSERT_TRUE(mirrors.ok()) << mirrors.error().errorDescription();
  ASSERT_EQ(mirrors->size(), 1U);
  EXPECT_EQ(mirrors->front().toString(), "https://" + name);
}

// Every name with only punctuation, only a port, user info, a path, a query or a fragment is
// rejected. Only the bare host:port survives.
TEST_F(RadioBrowserClientTest, OnlyNamesThatAreAHostBecomeMirrors) {
  const std::string good = "127.0.0.1:" + std::to_string(directory.mirrors[0]->port());
  directory.serverList.route(
      "/json/servers", jsonResponse(json::array({{{"name", "@"}}, {{"name", ":8080"}}, {{"name", "user@" + good}},
                                                 {{"name", good + "/path"}}, {{"name", good + "?q"}},
                                                 {{"name", good + "#f"}}, {{"name", good}}})
                                        .dump()));
  const auto mirrors = await<std::vector<net::Url>>(
      [&](auto done) { client().serverURLs(mainThread.manualClock().wallNow(), CancellationSource().token(), done); });
  ASSERT_TRUE(mirrors.ok()) << mirrors.error().errorDescription();
  ASSERT_EQ(mirrors->size(), 1U);
  EXPECT_EQ(mirrors->front().toString(), "https://" + good);

  directory.serverList.route("/json/servers", jsonResponse(R"([{"name":"@"},{"name":":8080"}])"));
  // Seven hours is past the six-hour list life, so this call fetches the list again and gets
  // nothing usable.
  mainThread.manualClock().advance(std::chrono::hours(7));
  const auto none = await<std::vector<net::Url>>(
      [&](auto done) { client().serverURLs(mainThread.manualClock().wallNow(), CancellationSource().token(), done); });
  // Nothing usable: the list found before still serves.
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->size(), 1U);
}

// No list is ever cached here, so each get repeats discovery. An all-empty list, an HTTP error and
// entries without a name each fail in their own way, before any mirror is contacted and without
// logging.
TEST_F(RadioBrowserClientTest, DiscoveryFailures) {
  directory.serverList.route("/json/servers", jsonResponse(R"([{"name":""},{"name":""}])"));
  EXPECT_EQ(get("/json/x").error(), RadioBrowserClientError::noServers());
  directory.serverList.route("/json/servers", test::Response::error(503));
  EXPECT_EQ(get("/json/x").error(), RadioBrowserClientError::invalidResponse());
  directory.serverList.route("/json/servers", jsonResponse(R"([{"ip":"1.2.3.4"}])"));
  EXPECT_EQ(get("/json/x").error().kind, Kind::decoding);
  EXPECT_EQ(directory.mirrorRequestCount(), 0U);
  EXPECT_TRUE(messages().empty());
}

// 21,599 seconds is one second short of six hours (21,600 s). The list is still reused then, and
// it is fetched again once that last second passes.
TEST_F(RadioBrowserClientTest, MirrorListLivesSixHours) {
  directory.routeAll("/json/x", jsonResponse("[]"));
  ASSERT_TRUE(get("/json/x").ok());
  mainThread.manualClock().advance(seconds(21'599));
  ASSERT_TRUE(get("/json/x").ok());
  EXPECT_EQ(listFetches(), 1U);
  mainThread.manualClock().advance(seconds(1));
  ASSERT_TRUE(get("/json/x").ok());
  EXPECT_EQ(listFetches(), 2U);
}

TEST_F(RadioBrowserClientTest, FailedDiscoveryFallsBackToAnOldListOnceAndRetriesNextTime) {
  directory.routeAll("/json/x", jsonResponse("[1]"));
  ASSERT_TRUE(get("/json/x").ok());
  // Ten hours expires the cached list. The next discovery returns only an empty name, so it fails.
  mainThread.manualClock().advance(std::chrono::hours(10));
  directory.serverList.route("/json/servers", jsonResponse(R"([{"name":""}])"));
  const auto body = get("/json/x");
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "[1]");
  EXPECT_EQ(messages(), std::vector<std::string>{"Radio Browser server discovery failed; trying cached mirrors: "
                                                 "Radio Browser did not return an available server."});
  ASSERT_TRUE(get("/json/x").ok());
  // Three fetches: the first discovery, the failed one that fell back to the old mirrors, and a
  // new attempt here. The fallback does not renew the old list.
  EXPECT_EQ(listFetches(), 3U);
}

// No route exists for this path, so each mirror answers 404. Both mirrors are tried, each failure
// is logged once, and the caller gets that 404.
TEST_F(RadioBrowserClientTest, EveryMirrorFailingEndsWithTheLastErrorALineEachAndRediscovery) {
  const auto result = get("/json/missing");
  EXPECT_EQ(result.error(), RadioBrowserClientError::server(404));
  const auto lines = messages();
  ASSERT_EQ(lines.size(), 2U);
  for (const auto& line : lines) {
    EXPECT_TRUE(line.starts_with("Radio Browser request failed through 127.0.0.1: Radio Browser returned HTTP 404."))
        << line;
  }
  EXPECT_EQ(directory.mirrorRequestCount(), 2U);
  get("/json/missing");
  EXPECT_EQ(listFetches(), 2U);
}

TEST_F(RadioBrowserClientTest, HangingMirrorIsLeftForTheNext) {
  std::atomic<int> requests{0};
  const auto handler = [&requests](const test::CapturedRequest&) {
    // The counter is atomic because the fake servers may call the handler off the test thread. The
    // first request, on whichever mirror is tried first, gets no answer, and every later request
    // gets a body.
    return requests++ == 0 ? test::Response::noResponse() : jsonResponse("[2]");
  };
  for (const auto& mirror : directory.mirrors) mirror->route("/json/x", handler);
  const auto body = get("/json/x");
  ASSERT_TRUE(body.ok()) << body.error().errorDescription();
  EXPECT_EQ(*body, "[2]");
  ASSERT_EQ(messages().size(), 1U);
  EXPECT_TRUE(messages()[0].starts_with("Radio Browser request failed through 127.0.0.1: ")) << messages()[0];
}

TEST_F(RadioBrowserClientTest, TricklingMirrorIsCutOffAtTheWholeRequestLimit) {
  auto configuration = directory.configuration(mainThread.manualClock());
  // One second for the whole request. The 42-byte body below would need over twelve seconds at one
  // byte every 300 ms.
  configuration.requestTimeout = std::chrono::milliseconds(1'000);
  client_ = std::make_unique<RadioBrowserClient>(configuration);
  std::atomic<int> requests{0};
  const auto handler = [&requests](const test::CapturedRequest&) {
    // A byte every 300 ms never trips the inactivity limit.
    return requests++ == 0 ? jsonResponse("[" + std::string(40, ' ') + "]").withPacing(1, std::chrono::milliseconds(300))
                           : jsonResponse("[4]");
  };
  for (const auto& mirror : directory.mirrors) mirror->route("/json/x", handler);
  EXPECT_EQ(*get("/json/x"), "[4]");
  EXPECT_EQ(messages().size(), 1U);
}

TEST_F(RadioBrowserClientTest, OversizedBodyFailsOverAsAnInvalidResponse) {
  auto configuration = directory.configuration(mainThread.manualClock());
  // The first body is 5,002 bytes, above the 1,000-byte cap. It is rejected as an invalid
  // response, and the next mirror's small body succeeds.
  configuration.maxResponseBytes = 1000;
  client_ = std::make_unique<RadioBrowserClient>(configuration);
  std::atomic<int> requests{0};
  const auto handler = [&requests](const test::CapturedRequest&) {
    return requests++ == 0 ? jsonResponse(std::string(5000, ' ') + "[]") : jsonResponse("[3]");
  };
  for (const auto& mirror : directory.mirrors) mirror->route("/json/x", handler);
  EXPECT_EQ(*get("/json/x"), "[3]");
  ASSERT_EQ(messages().size(), 1U);
  EXPECT_TRUE(messages()[0].ends_with(": Radio Browser returned an invalid response.")) << messages()[0];
}

// A form POST and a GET go to the same path. The mirror requests are then told apart by method,
// because each request may go to a different mirror in either order.
TEST_F(RadioBrowserClientTest, FormPostsAndPlainGets) {
  directory.routeAll("/json/x", jsonResponse("[]"));
  ASSERT_TRUE(send({"/json/x", {}, RadioBrowserClient::Method::post, {{"uuids", "a b+c&d"}}}).ok());
  ASSERT_TRUE(get("/json/x").ok());
  const auto requests = directory.mirrorRequests();
  ASSERT_EQ(requests.size(), 2U);
  const auto& post = requests[0].method == "POST" ? requests[0] : requests[1];
  const auto& plain = requests[0].method == "POST" ? requests[1] : requests[0];
  EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
  // Form values are percent-encoded: space becomes %20, plus becomes %2B and ampersand becomes
  // %26, so the value's own + and & cannot split it.
  EXPECT_EQ(post.body, "uuids=a%20b%2Bc%26d");
  EXPECT_EQ(post.header("User-Agent"), RadioBrowserClient::userAgent());
  EXPECT_EQ(plain.method, "GET");
  EXPECT_FALSE(plain.hasHeader("Content-Type"));
  EXPECT_TRUE(plain.body.empty());
  EXPECT_EQ(plain.target, "/json/x");
}

// Two more mirrors make four. Every request succeeds at the first mirror it reaches, so firstTried
// records which mirror each request tried first.
TEST_F(RadioBrowserClientTest, EveryRequestShufflesTheMirrorsAnew) {
  directory.addMirror();
  directory.addMirror();
  std::mutex mutex;
  std::vector<int> firstTried;
  for (const auto& mirror : directory.mirrors) {
    const int port = mirror->port();
    mirror->route("/json/x", [&, port](const test::CapturedRequest&) {
      const std::lock_guard lock(mutex);
      firstTried.push_back(port);
      return jsonResponse("[]");
    });
  }
  // If the mirror order were fixed, all eight requests would hit one port. With a fresh shuffle,
  // the chance that all eight pick the same mirror is (1/4)^7. The list is still fetched only
  // once.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(get("/json/x").ok());
  EXPECT_EQ(listFetches(), 1U);
  EXPECT_GT(std::set<int>(firstTried.begin(), firstTried.end()).size(), 1U);
}

TEST_F(RadioBrowserClientTest, CancelledRequestKeepsTheListAndLogsNothing) {
  directory.routeAll("/json/x", jsonResponse("[]"));
  ASSERT_TRUE(get("/json/x").ok());
  directory.routeAll("/json/stations/search", test::Response::noResponse());
  CancellationSource cancellation;
  std::optional<DirectoryResult<std::vector<RadioBrowserStationGroup>>> result;
  client().search({.name = "slow"}, cancellation.token(), [&](auto value) { result.emplace(std::move(value)); });
  // The earlier get made one mirror request. A count of two means the search has reached a mirror
  // that will never answer, so the cancellation below interrupts a request in flight.
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return directory.mirrorRequestCount() >= 2; }));
  cancellation.cancel();
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return result.has_value(); }));
  EXPECT_EQ(result->error().kind, Kind::cancelled);
  EXPECT_TRUE(messages().empty()) << messages().front();
  ASSERT_TRUE(get("/json/x").ok());
  // The cancelled search neither dropped the list nor forced a new discovery.
  EXPECT_EQ(listFetches(), 1U);
}

}  // namespace
}  // namespace tovalune
