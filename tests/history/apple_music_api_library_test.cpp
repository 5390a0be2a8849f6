/*
 * Drives AppleMusicAPILibrary against the loopback fake service, turning each callback call into a
 * direct result through the fixture's await and then inspecting the requests the fake captured.
 * The helpers wrap the four library operations. servePage and per-test intercepts replace the
 * fake's answers for chosen requests, and every other request falls through to the fake's own
 * playlist state. The tests cover how status codes map to existence, how each track's catalog ID
 * is read, paging and when it stops, which "next" links are refused, how creation splits songs
 * into batches, percent-encoding of playlist IDs, and that nothing is sent without authorization.
 */
#include "history/apple_music_api_library.h"

#include <nlohmann/json.hpp>

#include "history/apple_music_fixture.h"
#include "platform/music/music_data_request.h"
#include "platform/music/unavailable_music_authorization.h"

namespace tovalune {
namespace {

using platform::MusicRequestError;
using platform::MusicResult;
using test::Response;
using IDs = std::vector<std::string>;
using IDSet = std::set<std::string>;

IDs numberedIDs(int count) {
  IDs ids;
  for (int i = 1; i <= count; ++i) ids.push_back("s" + std::to_string(i));
  return ids;
}

std::string songsJSON(const IDs& ids) {
  nlohmann::json data = nlohmann::json::array();
  for (const auto& id : ids) data.push_back({{"id", id}, {"type", "songs"}});
  return data.dump();
}

// Returns the error a result holds, or null when it holds a value, so a test can assert failure
// before reading the error's fields.
template <class T>
const MusicRequestError* failure(const MusicResult<T>& result) {
  return std::get_if<MusicRequestError>(&result);
}

class AppleMusicAPILibraryTest : public test::AppleMusicTest {
 protected:
  MusicResult<bool> exists(const std::string& id) {
    return await<MusicResult<bool>>([&](auto done) { library.playlistExists(id, done); });
  }
  MusicResult<IDSet> songIDs(const std::string& id) {
    return await<MusicResult<IDSet>>([&](auto done) { library.catalogSongIDs(id, done); });
  }
  // Every playlist made here gets the same name and description, which the body checks in the
  // creation test rely on.
  MusicResult<std::string> create(IDs ids) {
    return await<MusicResult<std::string>>(
        [&](auto done) { library.createPlaylist("Tovalune Favorites", "Mine.", std::move(ids), done); });
  }
  MusicResult<std::monostate> add(const std::string& id, IDs ids) {
    return await<MusicResult<std::monostate>>([&](auto done) { library.addSongs(id, std::move(ids), done); });
  }
  // Serves `page` for the first tracks page of "p".
  void servePage(std::string page) {
    // Returning nullopt lets every other request, such as one for another playlist, reach the
    // fake's normal handling.
    service.setIntercept([page](const test::CapturedRequest& request) -> std::optional<Response> {
      if (request.path() == "/v1/me/library/playlists/p/tracks") return Response::fixed(page, "application/json");
      return std::nullopt;
    });
  }

  // The request sender is declared before the library built from it, so it is constructed first.
  platform::MusicDataRequest requests{authorization, base()};
  AppleMusicAPILibrary library{requests, base()};
};

TEST_F(AppleMusicAPILibraryTest, ExistenceByStatus) {
  service.setIntercept([](const test::CapturedRequest& request) -> std::optional<Response> {
    // The status to answer with is the last path segment, so exists("404") asks for
    // /v1/me/library/playlists/404 and gets a 404.
    const int status = std::stoi(request.path().substr(request.path().rfind('/') + 1));
    // A success is enough: its body is not read.
    if (status == 200) return Response::fixed("not json", "text/plain");
    return Response::error(status);
  });
  // Only 200 and 404 give a value; 401, 403 and 500 each come back as an error carrying that
  // status, not as false.
  EXPECT_EQ(std::get<bool>(exists("200")), true);
  EXPECT_EQ(std::get<bool>(exists("404")), false);
  for (const int status : {401, 403, 500}) {
    const auto result = exists(std::to_string(status));
    ASSERT_NE(failure(result), nullptr) << status;
    EXPECT_TRUE(failure(result)->isHttpStatus(status));
  }
  EXPECT_EQ(service.server().requests()[0].target, "/v1/me/library/playlists/200");
}

TEST_F(AppleMusicAPILibraryTest, CatalogIDOfEachTrack) {
  servePage(R"({"data":[
    {"relationships":{"catalog":{"data":[{"id":"rel"}]}},"attributes":{"playParams":{"catalogId":"own"}}},
    {"relationships":{"catalog":{"data":[]}},"attributes":{"playParams":{"catalogId":"fallback"}}},
    {"attributes":{"name":"no catalog id"}},
    {"relationships":null,"attributes":{"playParams":{"catalogId":"rel"}}}
  ],"next":null})");
  // The relationship's catalog ID wins over playParams ("rel", not "own"), an empty relationship
  // list falls back to playParams, a track with neither is skipped, and the fourth track's "rel"
  // merges into the set.
  EXPECT_EQ(std::get<IDSet>(songIDs("p")), (IDSet{"rel", "fallback"}));
  // The first page asks for the catalog relationship and 100 items, with no offset, and one page
  // with a null next is the only request.
  EXPECT_EQ(service.server().requests()[0].target, "/v1/me/library/playlists/p/tracks?include=catalog&limit=100");
  EXPECT_EQ(service.server().requestCount(), 1U);

  // Each body breaks the expected shape another way: a catalog object without data, null data, a
  // numeric catalog ID, no data array, and a top-level array; each is a decoding error, not an
  // empty set.
  for (const char* unreadable : {R"({"data":[{"relationships":{"catalog":{}}}]})", R"({"data":null})",
                                 R"({"data":[{"attributes":{"playParams":{"catalogId":7}}}]})", R"({"next":"x"})",
                                 "[]"}) {
    servePage(unreadable);
    const auto result = songIDs("p");
    ASSERT_NE(failure(result), nullptr) << unreadable;
    EXPECT_EQ(failure(result)->kind, MusicRequestError::Kind::decoding);
  }
}

TEST_F(AppleMusicAPILibraryTest, PagesUntilNoNextOr404) {
  // With two tracks per page, six tracks take three requests at offsets 0, 2 and 4, and the
  // repeated "a" appears once in the set.
  service.setPageSize(2);
  service.addPlaylist("p", {"a", "b", "c", "a", "e", "f"});
  EXPECT_EQ(std::get<IDSet>(songIDs("p")), (IDSet{"a", "b", "c", "e", "f"}));
  EXPECT_EQ(service.server().requestCount(), 3U);
  EXPECT_EQ(service.server().requests()[2].target,
            "/v1/me/library/playlists/p/tracks?include=catalog&limit=100&offset=4");
  // Reads carry both tokens but no Content-Type header, unlike the creation requests in a later
  // test.
  for (const auto& request : service.server().requests()) {
    EXPECT_TRUE(request.hasHeader("Authorization"));
    EXPECT_TRUE(request.hasHeader("Music-User-Token"));
    EXPECT_FALSE(request.hasHeader("Content-Type"));
  }

  // Fails only the third page, whose query ends in offset=4, so the first two pages still come
  // from the fake.
  const auto onThirdPage = [&](int status) {
    service.setIntercept([status](const test::CapturedRequest& request) -> std::optional<Response> {
      if (request.query() && request.query()->ends_with("offset=4")) return Response::error(status);
      return std::nullopt;
    });
  };
  // A 404 on a later page ends paging and keeps what the first two pages gave; a 500 there fails
  // the whole call instead.
  onThirdPage(404);
  EXPECT_EQ(std::get<IDSet>(songIDs("p")), (IDSet{"a", "b", "c"}));
  onThirdPage(500);
  const auto failed = songIDs("p");
  ASSERT_NE(failure(failed), nullptr);
  EXPECT_TRUE(failure(failed)->isHttpStatus(500));
  // A deleted playlist reads as empty.
  EXPECT_EQ(std::get<IDSet>(songIDs("gone")), IDSet{});
}

TEST_F(AppleMusicAPILibraryTest, NextMustStayOnTheOriginAndNotRepeat) {
  const std::string port = std::to_string(service.server().port());
  // Picks a port other than the server's: one lower, or 2 when the server is on port 1, so the
  // first link differs only in port.
  const std::string otherPort = std::to_string(service.server().port() == 1 ? 2 : service.server().port() - 1);
  // Refused links in order: another port, a scheme-relative link to another host, the same port
  // under the name localhost, https instead of http, an unparsable URL, and the exact target of
  // the first page request.
  for (const std::string& next : std::vector<std::string>{
           "http://127.0.0.1:" + otherPort + "/v1/x", "//example.invalid/v1/x", "http://localhost:" + port + "/v1/x",
           "https://127.0.0.1:" + port + "/v1/x", "http://[::1",
           "/v1/me/library/playlists/p/tracks?include=catalog&limit=100"}) {
    servePage(R"({"data":[{"attributes":{"playParams":{"catalogId":"a"}}}],"next":)" + nlohmann::json(next).dump() +
              "}");
    const std::size_t before = service.server().requestCount();
    const auto result = songIDs("p");
    ASSERT_NE(failure(result), nullptr) << next;
    // The first page only; the last "next" repeats a page already read.
    EXPECT_EQ(service.server().requestCount(), before + 1) << next;
  }
}

TEST_F(AppleMusicAPILibraryTest, CreateSendsFiftyThenAddsTheRestInOrder) {
  // 120 IDs split as 50 in the creating POST, then adds of 50 and 20, sent in that order.
  const auto created = create(numberedIDs(120));
  ASSERT_EQ(std::get<std::string>(created), "p.1");
  const auto sent = service.libraryRequests();
  ASSERT_EQ(sent.size(), 3U);
  const IDs all = numberedIDs(120);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, "/v1/me/library/playlists");
  const std::string attributes = R"("attributes":{"description":"Mine.","name":"Tovalune Favorites"})";
  EXPECT_EQ(sent[0].body, "{" + attributes + R"(,"relationships":{"tracks":{"data":)" +
                              songsJSON(IDs(all.begin(), all.begin() + 50)) + "}}}");
  EXPECT_EQ(sent[1].target, "/v1/me/library/playlists/p.1/tracks");
  EXPECT_EQ(sent[1].body, R"({"data":)" + songsJSON(IDs(all.begin() + 50, all.begin() + 100)) + "}");
  EXPECT_EQ(sent[2].body, R"({"data":)" + songsJSON(IDs(all.begin() + 100, all.end())) + "}");
  // The fake's playlist holds all 120 IDs in their original order, so no batch was reordered or
  // dropped.
  EXPECT_EQ(service.playlistSongs("p.1"), all);
  for (const auto& request : sent) {
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + test::FakeMusicAuthorization::kDeveloperToken);
    EXPECT_EQ(request.header("Music-User-Token"), test::FakeMusicAuthorization::kUserToken);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
  }

  // Exactly 50 IDs fit in the creating POST, so only one more request is made.
  ASSERT_EQ(std::get<std::string>(create(numberedIDs(50))), "p.2");
  EXPECT_EQ(service.libraryRequests().size(), 4U);
  ASSERT_EQ(std::get<std::string>(create({})), "p.3");
  // An empty list leaves the relationships object out of the body, keeping only the attributes.
  EXPECT_EQ(service.libraryRequests().back().body, "{" + attributes + "}");

  // Adding nothing sends nothing.
  EXPECT_EQ(std::get<std::monostate>(add("p.3", {})), std::monostate{});
  EXPECT_EQ(service.libraryRequests().size(), 5U);
}

TEST_F(AppleMusicAPILibraryTest, CreateFailures) {
  service.setIntercept([](const test::CapturedRequest& request) -> std::optional<Response> {
    // The creation answers 200 with an empty data array, so no playlist ID can be read and the
    // result is cannotParseResponse.
    if (request.target == "/v1/me/library/playlists") return Response::fixed(R"({"data":[]})", "application/json");
    return std::nullopt;
  });
  const auto empty = create({"s1"});
  ASSERT_NE(failure(empty), nullptr);
  EXPECT_EQ(failure(empty)->kind, MusicRequestError::Kind::cannotParseResponse);

  // The second add fails: the playlist keeps the create's and the first add's songs.
  int adds = 0;
  service.setIntercept([&adds](const test::CapturedRequest& request) -> std::optional<Response> {
    // Counts requests to any tracks path, so the second add, holding IDs 101 to 150, is the one
    // that fails.
    if (request.path().ends_with("/tracks") && ++adds == 2) return Response::error(500);
    return std::nullopt;
  });
  const auto failed = create(numberedIDs(160));
  ASSERT_NE(failure(failed), nullptr);
  EXPECT_TRUE(failure(failed)->isHttpStatus(500));
  // The last 10 IDs are never sent: four requests are the earlier failed create plus this create
  // and its two adds.
  EXPECT_EQ(service.playlistSongs("p.1")->size(), 100U);
  EXPECT_EQ(service.libraryRequests().size(), 4U);
}

TEST_F(AppleMusicAPILibraryTest, PlaylistIDsArePercentEncodedInEveryPath) {
  service.addPlaylist("a b?c/d", {"s1"});
  EXPECT_EQ(std::get<bool>(exists("a b?c/d")), true);
  EXPECT_EQ(std::get<IDSet>(songIDs("a b?c/d")), IDSet{"s1"});
  add("a b?c/d", {"s2"});
  const auto sent = service.libraryRequests();
  ASSERT_EQ(sent.size(), 3U);
  // Space and question mark are encoded but the slash is kept, alike in the existence, track-read
  // and add paths.
  EXPECT_EQ(sent[0].target, "/v1/me/library/playlists/a%20b%3Fc/d");
  EXPECT_EQ(sent[1].target, "/v1/me/library/playlists/a%20b%3Fc/d/tracks?include=catalog&limit=100");
  EXPECT_EQ(sent[2].target, "/v1/me/library/playlists/a%20b%3Fc/d/tracks");
  // The percent sign itself is encoded too, as %25.
  EXPECT_EQ(AppleMusicAPILibrary::playlistPath("x#1;%"), "/v1/me/library/playlists/x%231%3B%25");
}

TEST_F(AppleMusicAPILibraryTest, UnavailableAuthorizationSendsNothing) {
  // With an authorization that is never available the call fails with notAuthorized before any
  // request reaches the server.
  platform::UnavailableMusicAuthorization unavailable(mainThread);
  platform::MusicDataRequest linuxRequests(unavailable, base());
  AppleMusicAPILibrary linuxLibrary(linuxRequests, base());
  const auto result = await<MusicResult<bool>>([&](auto done) { linuxLibrary.playlistExists("p", done); });
  ASSERT_NE(failure(result), nullptr);
  EXPECT_EQ(failure(result)->kind, MusicRequestError::Kind::notAuthorized);
  EXPECT_EQ(service.server().requestCount(), 0U);
}

}  // namespace
}  // namespace tovalune
