#include "history/music_favorites_playback.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "support/fake_music_app_script.h"
#include "support/fake_url_opener.h"

namespace tovalune {
namespace {

using namespace std::chrono_literals;
using Kind = MusicFavoritesPlaybackResult::Kind;
using test::FakeMusicAppScript;

class MusicFavoritesPlaybackTest : public testing::Test {
 protected:
  // Routes the app log into this fixture's memory sink. The destructor unhooks it so later tests
  // do not log into this sink.
  MusicFavoritesPlaybackTest() { AppLog::configure(nullptr, sink); }
  ~MusicFavoritesPlaybackTest() override { AppLog::configure(nullptr, nullptr); }

  void play(std::chrono::milliseconds limit, platform::MusicAppScript& layer) {
    // A new playback is built on each call so a test can choose the script layer or drop the
    // owner.
    playback = std::make_unique<MusicFavoritesPlayback>(mainThread, layer, opener);
    playback->playFavoritesPlaylistInMusic("Tovalune Favorites", limit,
                                           [this](MusicFavoritesPlaybackResult answer) { result = answer; });
  }
  void play(std::chrono::milliseconds limit) { play(limit, script); }

  std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
  ManualMainThread mainThread;
  FakeMusicAppScript script;
  test::FakeUrlOpener opener;
  std::unique_ptr<MusicFavoritesPlayback> playback;
  std::optional<MusicFavoritesPlaybackResult> result;
};

TEST_F(MusicFavoritesPlaybackTest, ScriptEscapesTheName) {
  // Inside the AppleScript string each quote becomes \" and each backslash becomes \\, so the name
  // cannot end the string early.
  EXPECT_EQ(favoritesPlaylistScript(R"(My "Fav\ourites")"),
            "tell application \"Music\"\n"
            "    if not (exists playlist \"My \\\"Fav\\\\ourites\\\"\") then return \"missing\"\n"
            "    set favoritesPlaylist to playlist \"My \\\"Fav\\\\ourites\\\"\"\n"
            "    reveal favoritesPlaylist\n"
            "    play favoritesPlaylist\n"
            "    activate\n"
            "    return \"playing\"\n"
            "end tell");
}

TEST_F(MusicFavoritesPlaybackTest, PlaylistArrivingLaterIsPlayedAtTheNextAttempt) {
  // Attempts at 0, 2, 4 s miss; the playlist arrives at 5 s; the attempt at 6 s plays it.
  script.answers = {FakeMusicAppScript::answering("missing"), FakeMusicAppScript::answering("missing"),
                    FakeMusicAppScript::answering("missing"), FakeMusicAppScript::answering("playing")};
  play(30s);
  // By 5 s three attempts, at 0, 2 and 4 s, have answered missing; the fourth is due at 6 s.
  mainThread.advance(5s);
  EXPECT_FALSE(result.has_value());
  mainThread.advance(1s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->kind, Kind::playing);
  EXPECT_EQ(script.scripts.size(), 4U);
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(MusicFavoritesPlaybackTest, PlaylistNeverArrivingOpensTheAppOnceAtTheDeadline) {
  play(30s);
  mainThread.advance(29s);
  EXPECT_FALSE(result.has_value());
  mainThread.advance(1s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->kind, Kind::missing);
  // Attempts every 2 s from 0 to 30 s inclusive make 16 scripts, and the link is opened only after
  // the last one.
  EXPECT_EQ(script.scripts.size(), 16U);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"music://"});
  mainThread.advance(10s);
  EXPECT_EQ(script.scripts.size(), 16U);
  // A playlist that is still missing is not an error, so nothing is logged.
  EXPECT_TRUE(sink->entries().empty());

  result.reset();
  // With a zero limit the first attempt is also the deadline. It runs once, as the 17th script,
  // reports missing before returning, and opens the link a second time.
  play(0ms);
  EXPECT_EQ(result, (MusicFavoritesPlaybackResult{Kind::missing, {}}));
  EXPECT_EQ(script.scripts.size(), 17U);
  EXPECT_EQ(opener.opened.size(), 2U);
}

TEST_F(MusicFavoritesPlaybackTest, AnswersOfOneAttempt) {
  struct Case {
    platform::MusicScriptOutcome outcome;
    MusicFavoritesPlaybackResult expected;
    std::vector<std::string> logged;
  };
  // -1743 and -1744 both map to not permitted, and -600 fails with the script's own message. A
  // failure without a code or message is logged as 0 and reported as unknown error. A script that
  // does not compile fails without any log entry.
  const std::vector<Case> cases = {
      {FakeMusicAppScript::failing(-1743, "Not authorized to send Apple events to Music."),
       {Kind::notPermitted, {}},
       {"Music script failed: -1743 Not authorized to send Apple events to Music."}},
      {FakeMusicAppScript::failing(-1744, "Needs consent."), {Kind::notPermitted, {}}, {"Music script failed: -1744 Needs consent."}},
      {FakeMusicAppScript::failing(-600, "Application isn't running."),
       {Kind::failed, "Application isn't running."},
       {"Music script failed: -600 Application isn't running."}},
      {{platform::MusicScriptOutcome::Kind::failed, {}, std::nullopt, std::nullopt},
       {Kind::failed, "unknown error"},
       {"Music script failed: 0 unknown error"}},
      {{platform::MusicScriptOutcome::Kind::notCompiled, {}, {}, {}}, {Kind::failed, "could not compile the Music script"}, {}},
      {FakeMusicAppScript::answering("Playing"), {Kind::missing, {}}, {}},
      {{platform::MusicScriptOutcome::Kind::answered, std::nullopt, {}, {}}, {Kind::missing, {}}, {}},
  };
  for (const Case& c : cases) {
    sink->clear();
    script.answers = {c.outcome};
    EXPECT_EQ(runFavoritesPlaylistScript(script, "Tovalune Favorites"), c.expected) << c.logged.size();
    EXPECT_EQ(sink->messages(), c.logged);
  }

  // Anything but missing ends the whole operation at once.
  script.answers = {FakeMusicAppScript::failing(-1743, "No.")};
  play(30s);
  EXPECT_EQ(result, (MusicFavoritesPlaybackResult{Kind::notPermitted, {}}));
  mainThread.advance(30s);
  // One script more than the cases used: the single attempt made by play(), with no retry in the
  // next 30 s.
  EXPECT_EQ(script.scripts.size(), cases.size() + 1);
  EXPECT_TRUE(opener.opened.empty());
  ASSERT_EQ(sink->entries().size(), 1U);
  EXPECT_EQ(sink->entries()[0].type, platform::LogType::error);
  EXPECT_EQ(sink->entries()[0].category, "general");
}

TEST_F(MusicFavoritesPlaybackTest, WithoutAMusicAppTheLinkIsOpenedAtOnce) {
  // This layer has no Music app to ask. The result is missing at once, the link is opened, and
  // advance() finds nothing scheduled to run.
  platform::UnavailableMusicAppScript linuxScript;
  play(30s, linuxScript);
  EXPECT_EQ(result, (MusicFavoritesPlaybackResult{Kind::missing, {}}));
  EXPECT_EQ(opener.opened, std::vector<std::string>{"music://"});
  EXPECT_EQ(mainThread.advance(30s), 0U);
}

TEST_F(MusicFavoritesPlaybackTest, OwnerGoneStopsTheWait) {
  play(30s);
  // Dropping the playback before the 2 s retry means no further attempt, no link and no callback.
  playback.reset();
  mainThread.advance(60s);
  EXPECT_EQ(script.scripts.size(), 1U);
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_FALSE(result.has_value());
}

TEST(FavoritesPlaybackNoteTest, TextsByResult) {
  // A playing result needs no note.
  EXPECT_EQ(favoritesPlaybackNote({Kind::playing, {}}), std::nullopt);
  EXPECT_EQ(favoritesPlaybackNote({Kind::missing, {}}),
            "It is on its way to the Music app and will appear under Playlists in a moment.");
  EXPECT_EQ(favoritesPlaybackNote({Kind::notPermitted, {}}),
            "To play it from here, allow Tovalune to control Music in System Settings \u2192 Privacy & Security \u2192 "
            "Automation.");
  EXPECT_EQ(favoritesPlaybackNote({Kind::failed, "x"}),
            "Music could not play it; find it under Playlists in the Music app.");
}

}  // namespace
}  // namespace tovalune
