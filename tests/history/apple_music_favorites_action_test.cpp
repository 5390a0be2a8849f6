/*
 * Tests AppleMusicFavoritesAction end to end against the fake service, along with the free
 * functions that collect ISRCs, match catalog songs, build catalog paths and word the summary.
 * makeAction builds each action with the fixture's authorization, an in-memory defaults store and
 * a fake cloud store for the remembered playlist ID, and a show callback that records the ID and
 * replies with showText. The run helper starts an action, pumps Qt events until its completion
 * fires and returns the action's message, checking that it reports working only meanwhile. Log
 * lines go to a memory sink installed per test and detached afterwards.
 */
#include "history/apple_music_favorites_action.h"

#include "history/apple_music_fixture.h"
#include "history/history_fixture.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "support/fake_cloud_key_value_store.h"

namespace tovalune {
namespace {

using test::FakeMusicAuthorization;
using test::Response;
using IDs = std::vector<std::string>;

constexpr std::string_view kKey = FavoritesPlaylistIDStore::kKey;

PlayedTracks favoritesWith(const std::vector<std::optional<std::string>>& isrcs) {
  PlayedTracks favorites;
  for (const auto& isrc : isrcs) favorites.push_back(test::entry({.isrc = isrc}));
  return favorites;
}

class AppleMusicFavoritesActionTest : public test::AppleMusicTest {
 protected:
  AppleMusicFavoritesActionTest() { AppLog::configure(nullptr, sink); }
  ~AppleMusicFavoritesActionTest() override { AppLog::configure(nullptr, nullptr); }

  std::unique_ptr<AppleMusicFavoritesAction> makeAction(bool syncEnabled = false) {
    return std::make_unique<AppleMusicFavoritesAction>(AppleMusicFavoritesAction::Services{
        .mainThread = mainThread,
        .authorization = authorization,
        .apiBase = base(),
        .requestOptions = {},
        .playlistIDs = FavoritesPlaylistIDStore(defaults, cloudStore, syncEnabled),
        .showPlaylist =
            [this](const std::string& id, AppleMusicFavoritesAction::TextHandler done) {
              // Each show answers with whatever showText holds at that moment, which tests change
              // between runs.
              shown.push_back(id);
              done(showText);
            },
    });
  }

  // Runs to the end; the message.
  std::optional<std::string> run(AppleMusicFavoritesAction& action, const PlayedTracks& favorites) {
    bool ended = false;
    // The completion's argument is ignored; the result is read from message() once ended is set.
    action.run(favorites, [&](const std::optional<std::string>&) { ended = true; });
    EXPECT_TRUE(action.isWorking());
    EXPECT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return ended; }));
    EXPECT_FALSE(action.isWorking());
    return action.message();
  }

  // Catalog entries map ISRC1..ISRCn to s1..sn, matching the favorites numberedFavorites builds.
  void addCatalog(int count) {
    for (int i = 1; i <= count; ++i) service.addCatalogSong("ISRC" + std::to_string(i), "s" + std::to_string(i));
  }
  static PlayedTracks numberedFavorites(int count) {
    std::vector<std::optional<std::string>> isrcs;
    for (int i = 1; i <= count; ++i) isrcs.push_back("ISRC" + std::to_string(i));
    return favoritesWith(isrcs);
  }

  std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
  std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
  std::shared_ptr<test::FakeCloudKeyValueStore> cloudStore = std::make_shared<test::FakeCloudKeyValueStore>();
  std::vector<std::string> shown;
  std::optional<std::string> showText;
};

TEST_F(AppleMusicFavoritesActionTest, FirstRunCreatesThePlaylistAndRemembersIt) {
  addCatalog(3);
  auto action = makeAction();
  // Two codes resolve after trimming and uppercasing, NOTFOUND is absent from the catalog, and the
  // missing and blank codes are skipped: 3 added, 1 not in catalog, 2 skipped, and the message
  // sums the last two as 3 not found.
  const auto message = run(*action, favoritesWith({"ISRC1", " isrc2", "ISRC3", "NOTFOUND", std::nullopt, "  "}));
  EXPECT_EQ(message,
            "Created \u201CTovalune Favorites\u201D with 3 songs. 3 favorites could not be found in Apple Music.");
  // With no remembered ID there is no existence check, so the creating POST is the only library
  // request.
  ASSERT_EQ(service.libraryRequests().size(), 1U);
  EXPECT_EQ(service.playlistSongs("p.1"), (IDs{"s1", "s2", "s3"}));
  EXPECT_EQ(sink->messages(),
            std::vector<std::string>{"Apple Music playlist created: added=3 present=0 notInCatalog=1 skipped=2"});
  EXPECT_EQ(defaults->stringValue(kKey), "p.1");
  // With sync off the new ID is stored locally and nothing is pushed to the cloud store.
  EXPECT_TRUE(cloudStore->textPushes().empty());
  EXPECT_EQ(shown, IDs{"p.1"});
  // One look-up carries the normalised codes; blank and missing codes never reach it.
  EXPECT_EQ(service.catalogLookUps(), (std::vector<IDs>{{"ISRC1", "ISRC2", "ISRC3", "NOTFOUND"}}));
  EXPECT_EQ(service.server().requests()[0].target,
            "/v1/catalog/us/songs?filter%5Bisrc%5D=ISRC1,ISRC2,ISRC3,NOTFOUND");
}

TEST_F(AppleMusicFavoritesActionTest, LaterRunsAddOnlyWhatIsMissing) {
  addCatalog(3);
  auto action = makeAction();
  run(*action, numberedFavorites(2));
  EXPECT_EQ(defaults->stringValue(kKey), "p.1");

  // Nothing new, nothing missing: the message is the show's text alone.
  showText = "It is on its way.";
  EXPECT_EQ(run(*action, numberedFavorites(2)), "It is on its way.");
  showText.reset();
  // With no show text and nothing to report, the message is empty.
  EXPECT_EQ(run(*action, numberedFavorites(2)), std::nullopt);
  EXPECT_EQ(service.libraryRequests().size(), 5U);  // create, then (exists, tracks) twice
  EXPECT_EQ(sink->messages().back(), "Apple Music playlist updated: added=0 present=2 notInCatalog=0 skipped=0");

  // Songs of the playlist already there count as present, repeats included.
  service.addCatalogSong("ISRC4", "s1");
  EXPECT_EQ(run(*action, favoritesWith({"ISRC1", "ISRC4", "ISRC3"})), std::nullopt);
  EXPECT_EQ(service.playlistSongs("p.1"), (IDs{"s1", "s2", "s3"}));
  EXPECT_EQ(service.libraryRequests().back().body, R"({"data":[{"id":"s3","type":"songs"}]})");
  EXPECT_EQ(sink->messages().back(), "Apple Music playlist updated: added=1 present=2 notInCatalog=0 skipped=0");
  // The playlist is shown after every run, including runs that add nothing.
  EXPECT_EQ(shown, (IDs{"p.1", "p.1", "p.1", "p.1"}));
}

TEST_F(AppleMusicFavoritesActionTest, DeletedPlaylistIsMadeAgain) {
  addCatalog(1);
  // The fake does not know this remembered ID, so its existence check reads as missing and the
  // action creates p.1 and stores that instead.
  defaults->set(kKey, std::string("deleted"));
  auto action = makeAction();
  EXPECT_EQ(run(*action, numberedFavorites(1)), "Created \u201CTovalune Favorites\u201D with one song.");
  EXPECT_EQ(service.libraryRequests()[0].target, "/v1/me/library/playlists/deleted");
  EXPECT_EQ(defaults->stringValue(kKey), "p.1");
}

TEST_F(AppleMusicFavoritesActionTest, CloudIDWinsOnlyWhileSyncIsOn) {
  // Both stored IDs name playlists already holding s1, so each run only checks and reads tracks,
  // two requests apiece.
  addCatalog(1);
  service.addPlaylist("cloud", {"s1"});
  service.addPlaylist("local", {"s1"});
  defaults->set(kKey, std::string("local"));
  cloudStore->setRemoteText(std::string(kKey), "cloud");

  auto synced = makeAction(true);
  run(*synced, numberedFavorites(1));
  // With sync on, the cloud ID is used over the local one, copied into defaults and pushed once,
  // with no synchronize call.
  EXPECT_EQ(service.libraryRequests()[0].target, "/v1/me/library/playlists/cloud");
  EXPECT_EQ(defaults->stringValue(kKey), "cloud");
  EXPECT_EQ(cloudStore->textPushes(), (std::vector<std::pair<std::string, std::string>>{{"AppleMusicFavoritesPlaylistID", "cloud"}}));
  EXPECT_EQ(cloudStore->synchronizeCount(), 0);

  defaults->set(kKey, std::string("local"));
  auto local = makeAction(false);
  run(*local, numberedFavorites(1));
  // The second action's existence check is the third library request and uses the local ID, with
  // no further push.
  EXPECT_EQ(service.libraryRequests()[2].target, "/v1/me/library/playlists/local");
  EXPECT_EQ(cloudStore->textPushes().size(), 1U);
}

TEST_F(AppleMusicFavoritesActionTest, CatalogLookUpsGoInBatchesOf25) {
  addCatalog(60);
  auto action = makeAction();
  EXPECT_EQ(run(*action, numberedFavorites(60)), "Created \u201CTovalune Favorites\u201D with 60 songs.");
  const auto lookUps = service.catalogLookUps();
  // 60 codes go in three look-ups of 25, 25 and 10, in favorite order.
  ASSERT_EQ(lookUps.size(), 3U);
  EXPECT_EQ(lookUps[0].size(), 25U);
  EXPECT_EQ(lookUps[1].size(), 25U);
  EXPECT_EQ(lookUps[2].size(), 10U);
  EXPECT_EQ(lookUps[1].front(), "ISRC26");
  EXPECT_EQ(lookUps[2].back(), "ISRC60");
  EXPECT_EQ(service.playlistSongs("p.1")->size(), 60U);
}

TEST_F(AppleMusicFavoritesActionTest, RefusalsAskNothingOfTheLibrary) {
  addCatalog(1);
  struct Case {
    std::function<void()> arrange;
    PlayedTracks favorites;
    std::string message;
  };
  // Each case is refused before any library request: no usable codes, authorization denied, two
  // kinds of subscription problem, and codes absent from the catalog.
  const std::vector<Case> cases = {
      {[] {}, {}, "None of the favorites has a recording code Apple Music can match."},
      {[] {}, favoritesWith({std::nullopt}), "The one favorite has no recording code Apple Music can match."},
      {[] {}, favoritesWith({"", " ", std::nullopt}), "None of the favorites has a recording code Apple Music can match."},
      {[this] { authorization.status = platform::MusicAuthorizationStatus::denied; }, numberedFavorites(1),
       "Tovalune is not allowed to use Apple Music. Signing in to Apple Music is not available on Linux."},
      {[this] { authorization.subscription = platform::MusicSubscription{false, true}; }, numberedFavorites(1),
       "Playing favorites in Apple Music needs an Apple Music subscription."},
      {[this] { authorization.subscription = platform::MusicSubscription{true, false}; }, numberedFavorites(1),
       "Turn on Sync Library in the Music app\u2019s settings so Tovalune can add a playlist to your library."},
      {[] {}, favoritesWith({"ELSEWHERE"}), "None of the favorites is available in Apple Music in your country."},
  };
  // Authorization is reset to authorized with a full subscription before each case so one case's
  // change does not leak into the next.
  for (const Case& c : cases) {
    authorization.status = platform::MusicAuthorizationStatus::authorized;
    authorization.subscription = platform::MusicSubscription{true, true};
    c.arrange();
    auto action = makeAction();
    EXPECT_EQ(run(*action, c.favorites), c.message);
  }
  EXPECT_TRUE(service.libraryRequests().empty());
  // Only the ELSEWHERE case gets as far as a catalog look-up; the others stop earlier.
  EXPECT_EQ(service.catalogLookUps().size(), 1U);
  EXPECT_TRUE(sink->messages().empty());
  EXPECT_TRUE(shown.empty());
}

TEST_F(AppleMusicFavoritesActionTest, ServiceFailuresGiveTheRetryTextAndOneErrorLine) {
  addCatalog(1);
  // Every POST fails with 500, so the creation fails after the catalog look-up succeeds.
  service.setIntercept([](const test::CapturedRequest& request) -> std::optional<Response> {
    if (request.method == "POST") return Response::error(500);
    return std::nullopt;
  });
  auto action = makeAction();
  EXPECT_EQ(run(*action, numberedFavorites(1)), AppleMusicFavoritesAction::kRetryText);
  ASSERT_EQ(sink->entries().size(), 1U);
  EXPECT_EQ(sink->entries()[0].type, platform::LogType::error);
  EXPECT_EQ(sink->entries()[0].message, "Apple Music favorites failed: POST /v1/me/library/playlists: HTTP status 500");
  // The failed run stores no playlist ID.
  EXPECT_FALSE(defaults->contains(kKey));

  // A subscription that cannot be read also gives the retry text, and the log line carries the
  // error's description.
  authorization.subscription = platform::MusicRequestError{platform::MusicRequestError::Kind::subscription, 0,
                                                           "the subscription could not be read"};
  EXPECT_EQ(run(*action, numberedFavorites(1)), AppleMusicFavoritesAction::kRetryText);
  EXPECT_EQ(sink->messages().back(), "Apple Music favorites failed: the subscription could not be read");
  // No log line may contain either token.
  for (const auto& message : sink->messages()) {
    EXPECT_EQ(message.find(FakeMusicAuthorization::kDeveloperToken), std::string::npos);
    EXPECT_EQ(message.find(FakeMusicAuthorization::kUserToken), std::string::npos);
  }
}

TEST_F(AppleMusicFavoritesActionTest, AStartDuringARunIsDropped) {
  auto action = makeAction();
  const auto first = run(*action, {});
  // The fake holds every request unanswered, so the next run stays in progress after its first
  // request.
  service.setIntercept([](const test::CapturedRequest&) -> std::optional<Response> { return Response::noResponse(); });
  int ended = 0;
  action->run(numberedFavorites(1), [&](const std::optional<std::string>&) { ++ended; });
  ASSERT_TRUE(test::waitUntil(test::pumpQtEvents, [&] { return service.server().requestCount() == 1; }));
  // This start comes while the first is still working and is dropped: no request, no completion,
  // no new authorization request, and the message is still the one from the finished empty run.
  action->run(numberedFavorites(2), [&](const std::optional<std::string>&) { ++ended; });
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(service.server().requestCount(), 1U);
  EXPECT_TRUE(action->isWorking());
  EXPECT_EQ(action->message(), first);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(authorization.requestCount, 1);
}

TEST(AppleMusicFavoritesMatchingTest, CollectingISRCs) {
  const auto collected =
      collectISRCs(favoritesWith({" usrc1 ", "USRC1", "", std::nullopt, "\tusRc2\n", "usrc1\n"}));
  // Codes are trimmed and uppercased, repeats then collapse in first-seen order, and only the
  // blank and missing codes count as skipped, not the repeats.
  EXPECT_EQ(collected.isrcs, (IDs{"USRC1", "USRC2"}));
  EXPECT_EQ(collected.skipped, 2);
}

TEST(AppleMusicFavoritesMatchingTest, FirstSongOfAnISRCWinsAcrossReplies) {
  const CollectedISRCs collected{{"A", "B", "C"}, 1};
  // Reply codes are normalised too, so " b" matches B; the first song per code wins, keeping a1
  // and b1, and IDs follow the collected order A, B rather than reply order.
  const std::vector<CatalogSong> songs = {{"b1", " b"}, {"a1", "A"}, {"x", std::nullopt}, {"b2", "B"}, {"a2", "a"}};
  const auto match = matchCatalogSongs(collected, songs);
  EXPECT_EQ(match.songIDs, (IDs{"a1", "b1"}));
  // C got no song, so it is the one not in the catalog; the collected skipped count passes through
  // unchanged.
  EXPECT_EQ(match.notInCatalog, 1);
  EXPECT_EQ(match.skipped, 1);
}

TEST(AppleMusicFavoritesMatchingTest, ISRCsCannotAddFilterValuesOrParameters) {
  const IDs isrcs = {"A&limit=1", "B,C", "D#E?F+G%"};
  // Each code is percent-encoded, including &, =, comma, #, ?, + and %, so only the joining commas
  // stay literal.
  EXPECT_EQ(catalogSongsPath("us", isrcs),
            "/v1/catalog/us/songs?filter%5Bisrc%5D=A%26limit%3D1,B%2CC,D%23E%3FF%2BG%25");
  // The storefront's slash is encoded too, and an empty list still yields the filter with an empty
  // value.
  EXPECT_EQ(catalogSongsPath("x/y", {}), "/v1/catalog/x%2Fy/songs?filter%5Bisrc%5D=");
}

TEST(AppleMusicFavoritesMatchingTest, SummaryMessages) {
  const auto summary = [](bool created, int added, int notInCatalog, int skipped) {
    return summaryMessage({"p", created, added, 0, notInCatalog, skipped});
  };
  EXPECT_EQ(summary(true, 1, 0, 0), "Created \u201CTovalune Favorites\u201D with one song.");
  EXPECT_EQ(summary(true, 0, 0, 0), "Created \u201CTovalune Favorites\u201D with 0 songs.");
  // Unfound favorites are the not-in-catalog and skipped counts together, worded in singular or
  // plural.
  EXPECT_EQ(summary(true, 2, 1, 0),
            "Created \u201CTovalune Favorites\u201D with 2 songs. One favorite could not be found in Apple Music.");
  // For an existing playlist the added count is not mentioned, and with nothing unfound there is
  // no message at all.
  EXPECT_EQ(summary(false, 5, 1, 1), "2 favorites could not be found in Apple Music.");
  EXPECT_EQ(summary(false, 5, 0, 0), std::nullopt);
}

}  // namespace
}  // namespace tovalune
