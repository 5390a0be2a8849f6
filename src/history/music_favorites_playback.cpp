/*
 * Runs a script in the music application that reveals and plays a named playlist, maps each
 * outcome to a result kind, and retries while the playlist is missing. attemptScript makes one
 * run. The class's attempt repeats it through delayed posts on the main thread until a deadline,
 * then opens the music URL. retry_ holds the pending post, which is cancelled on a new request and
 * on destruction.
 */
#include "history/music_favorites_playback.h"

#include "concurrency/main_thread.h"
#include "library/log/app_log.h"
#include "platform/desktop/url_opener.h"
#include "platform/music/music_app_script.h"

namespace tovalune {
namespace {

// The escaped name goes in twice. The script first checks that the playlist exists and returns
// "missing" if not; otherwise it reveals, plays and activates, then returns "playing".
constexpr std::string_view kScriptStart = "tell application \"Music\"\n    if not (exists playlist \"";
constexpr std::string_view kScriptMiddle = "\") then return \"missing\"\n    set favoritesPlaylist to playlist \"";
constexpr std::string_view kScriptEnd =
    "\"\n    reveal favoritesPlaylist\n    play favoritesPlaylist\n    activate\n    return \"playing\"\nend tell";

// Apple-event errors: not permitted, and would need the user's consent.
constexpr std::int64_t kNotPermittedError = -1743;
constexpr std::int64_t kConsentNeededError = -1744;

// Every occurrence of `from` becomes `to`; all other characters are copied unchanged.
std::string replacedAll(std::string_view text, char from, std::string_view to) {
  std::string result;
  for (const char c : text) {
    if (c == from) {
      result += to;
    } else {
      result += c;
    }
  }
  return result;
}

struct Attempt {
  MusicFavoritesPlaybackResult result;
  // Set only when there is no music application, which tells attempt not to retry.
  bool appMissing = false;
};

Attempt attemptScript(platform::MusicAppScript& script, std::string_view playlistName) {
  using Kind = MusicFavoritesPlaybackResult::Kind;
  const platform::MusicScriptOutcome outcome = script.run(favoritesPlaylistScript(playlistName));
  switch (outcome.kind) {
    case platform::MusicScriptOutcome::Kind::noMusicApp:
      return {{Kind::missing, {}}, true};
    case platform::MusicScriptOutcome::Kind::notCompiled:
      return {{Kind::failed, "could not compile the Music script"}};
    case platform::MusicScriptOutcome::Kind::answered:
      // Any answer other than exactly "playing" counts as missing, so a retry follows.
      return {{outcome.answer == "playing" ? Kind::playing : Kind::missing, {}}};
    case platform::MusicScriptOutcome::Kind::failed:
      break;
  }
  // With no error number the value is 0, which matches neither permission code and so gives
  // failed.
  const std::int64_t number = outcome.errorNumber.value_or(0);
  const std::string message = outcome.errorMessage.value_or("unknown error");
  AppLog::Category::logMusicScriptFailure(number, message);
  if (number == kNotPermittedError || number == kConsentNeededError) return {{Kind::notPermitted, {}}};
  return {{Kind::failed, message}};
}

}  // namespace

std::string favoritesPlaylistScript(std::string_view playlistName) {
  // Backslashes first, so the ones added for quotes stay single.
  const std::string escaped = replacedAll(replacedAll(playlistName, '\\', "\\\\"), '"', "\\\"");
  return std::string(kScriptStart) + escaped + std::string(kScriptMiddle) + escaped + std::string(kScriptEnd);
}

MusicFavoritesPlaybackResult runFavoritesPlaylistScript(platform::MusicAppScript& script,
                                                        std::string_view playlistName) {
  return attemptScript(script, playlistName).result;
}

std::optional<std::string> favoritesPlaybackNote(const MusicFavoritesPlaybackResult& result) {
  switch (result.kind) {
    case MusicFavoritesPlaybackResult::Kind::playing:
      return std::nullopt;
    case MusicFavoritesPlaybackResult::Kind::notPermitted:
      return "To play it from here, allow Tovalune to control Music in System Settings \u2192 Privacy & Security \u2192 "
             "Automation.";
    case MusicFavoritesPlaybackResult::Kind::missing:
      return "It is on its way to the Music app and will appear under Playlists in a moment.";
    case MusicFavoritesPlaybackResult::Kind::failed:
      return "Music could not play it; find it under Playlists in the Music app.";
  }
  // Reached only if the kind holds a value outside the listed enumerators.
  return std::nullopt;
}

MusicFavoritesPlayback::MusicFavoritesPlayback(MainThread& mainThread, platform::MusicAppScript& script,
                                               platform::UrlOpener& opener)
    : mainThread_(mainThread), script_(script), opener_(opener) {}

MusicFavoritesPlayback::~MusicFavoritesPlayback() { retry_.cancel(); }

void MusicFavoritesPlayback::playFavoritesPlaylistInMusic(std::string playlistName, std::chrono::milliseconds limit,
                                                          Completion done) {
  // Cancelling the pending retry means an earlier run's `done` is never called.
  retry_.cancel();
  // The deadline is fixed once as now plus the limit, e.g. 30 seconds from the first attempt.
  attempt(std::move(playlistName), mainThread_.clock().now() + limit, std::move(done));
}

void MusicFavoritesPlayback::attempt(std::string playlistName, std::chrono::nanoseconds deadline, Completion done) {
  const Attempt attempt = attemptScript(script_, playlistName);
  // Playing, notPermitted and failed end the run at once.
  if (attempt.result.kind != MusicFavoritesPlaybackResult::Kind::missing) return done(attempt.result);
  if (!attempt.appMissing && mainThread_.clock().now() < deadline) {
    // The post copies the name, deadline and `done`, and captures this; the destructor cancels
    // retry_, so no post outlives the object. With 30 s and 2 s, about sixteen attempts run before
    // the application is opened.
    retry_ = mainThread_.postDelayed(kRetryInterval, [this, playlistName, deadline, done] {
      this->attempt(playlistName, deadline, done);
    });
    return;
  }
  // This is reached when the deadline has passed or no application exists: the application is
  // opened and missing is reported.
  opener_.open(std::string(kMusicAppURL), {});
  done(attempt.result);
}

}  // namespace tovalune
