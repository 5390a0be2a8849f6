/*
 * Runs the favourites-to-playlist action as a chain of asynchronous steps. The steps are:
 * authorization, then subscription and storefront checks, then catalog lookup in batches, then
 * finding or creating the playlist, then topping it up, then storing the id, logging and showing
 * the playlist. One Run object holds the state of a run and is passed to each step. Each step
 * either hands on to the next or ends in finish. Each completion is wrapped by guarded, so nothing
 * runs once this QObject is destroyed. `isWorking_` keeps runs one at a time; it is set in `run`
 * and cleared only in finish.
 */
#include "history/apple_music_favorites_action.h"

#include <QPointer>

#include <algorithm>

#include "concurrency/main_thread.h"
#include "library/log/app_log.h"
#include "platform/music/music_authorization.h"

namespace tovalune {

using platform::MusicRequestError;

// `catalogSongs` grows batch by batch. `match` is computed once, after the last batch is read.
struct AppleMusicFavoritesAction::Run {
  CollectedISRCs collected;
  std::string storefront;
  std::vector<CatalogSong> catalogSongs;
  CatalogMatch match;
  Done done;
};

template <class Handler>
auto AppleMusicFavoritesAction::guarded(Handler handler) {
  // The QPointer becomes null when this QObject is destroyed. The lambda forwards whatever
  // arguments it gets, so one wrapper fits every completion type.
  return [self = QPointer(this), handler = std::move(handler)](auto&&... arguments) mutable {
    if (self) handler(std::forward<decltype(arguments)>(arguments)...);
  };
}

// `requests_` is declared before `library_`, so it is built first and can be handed to the library
// by reference.
AppleMusicFavoritesAction::AppleMusicFavoritesAction(Services services, QObject* parent)
    : QObject(parent),
      mainThread_(services.mainThread),
      authorization_(services.authorization),
      playlistIDs_(std::move(services.playlistIDs)),
      showPlaylist_(std::move(services.showPlaylist)),
      requests_(services.authorization, services.apiBase, std::move(services.requestOptions)),
      library_(requests_, services.apiBase) {}

AppleMusicFavoritesAction::~AppleMusicFavoritesAction() = default;

void AppleMusicFavoritesAction::run(const PlayedTracks& favorites, Done done) {
  // A dropped run never calls its `done` and emits nothing.
  if (isWorking_) return;
  isWorking_ = true;
  Q_EMIT isWorkingChanged(true);
  auto run = std::make_shared<Run>();
  run->collected = collectISRCs(favorites);
  run->done = std::move(done);
  if (run->collected.isrcs.empty()) {
    const int skipped = run->collected.skipped;
    // Posted rather than called, so the caller sees `done` and the signals only after `run`
    // returns, as on every other path. `skipped` is copied out so the message can report it.
    mainThread_.post(this, [this, run, skipped] { finish(run, AppleMusicFavoritesError::nothingToAdd(skipped)); });
    return;
  }
  authorize(run);
}

void AppleMusicFavoritesAction::authorize(std::shared_ptr<Run> run) {
  authorization_.request(guarded([this, run](platform::MusicAuthorizationStatus status) {
    // Any status other than authorized, including a pending or restricted one, ends the run with
    // notAuthorized.
    if (status != platform::MusicAuthorizationStatus::authorized)
      return finish(run, AppleMusicFavoritesError::of(AppleMusicFavoritesError::Kind::notAuthorized));
    checkSubscription(run);
  }));
}

void AppleMusicFavoritesAction::checkSubscription(std::shared_ptr<Run> run) {
  authorization_.currentSubscription(guarded([this, run](platform::MusicResult<platform::MusicSubscription> result) {
    if (const auto* error = std::get_if<MusicRequestError>(&result)) return finish(run, *error);
    const auto& subscription = std::get<platform::MusicSubscription>(result);
    using Kind = AppleMusicFavoritesError::Kind;
    if (!subscription.canPlayCatalogContent) return finish(run, AppleMusicFavoritesError::of(Kind::noSubscription));
    // The playlist goes into the user's library, which must be in the cloud for that.
    if (!subscription.hasCloudLibraryEnabled) return finish(run, AppleMusicFavoritesError::of(Kind::cloudLibraryOff));
    const std::optional<std::string> storefront = authorization_.storefront();
    // A missing or empty storefront is handled as a request error, so the user gets the retry text
    // and the detail goes to the log.
    if (!storefront || storefront->empty())
      return finish(run, MusicRequestError{MusicRequestError::Kind::badURL, 0, "the catalog country is not known"});
    run->storefront = *storefront;
    lookUpBatch(run, 0);
  }));
}

void AppleMusicFavoritesAction::lookUpBatch(std::shared_ptr<Run> run, std::size_t start) {
  const auto& isrcs = run->collected.isrcs;
  if (start >= isrcs.size()) {
    run->match = matchCatalogSongs(run->collected, run->catalogSongs);
    if (run->match.songIDs.empty())
      return finish(run, AppleMusicFavoritesError::of(AppleMusicFavoritesError::Kind::noneInCatalog));
    return updatePlaylist(run);
  }
  // Codes are looked up `kISRCsPerCatalogRequest` at a time. Each batch is requested from the
  // previous reply, so results are appended in order. The first error ends the whole run, and
  // songs read so far are dropped.
  const std::size_t count = std::min(kISRCsPerCatalogRequest, isrcs.size() - start);
  const std::string path = catalogSongsPath(run->storefront, std::span(isrcs).subspan(start, count));
  library_.send(path, "GET", std::nullopt,
                guarded([this, run, next = start + count](platform::MusicResult<std::string> reply) {
                  if (const auto* error = std::get_if<MusicRequestError>(&reply)) return finish(run, *error);
                  auto songs = decodeCatalogSongs(std::get<std::string>(reply));
                  if (!songs) {
                    return finish(run, MusicRequestError{MusicRequestError::Kind::decoding, 0,
                                                         "the catalog reply could not be read"});
                  }
                  run->catalogSongs.insert(run->catalogSongs.end(), songs->begin(), songs->end());
                  lookUpBatch(run, next);
                }));
}

void AppleMusicFavoritesAction::updatePlaylist(std::shared_ptr<Run> run) {
  const std::optional<std::string> stored = playlistIDs_.storedPlaylistID();
  // With no stored id, a new playlist is created. A stored id the library answers 404 for is also
  // replaced by a new playlist.
  if (!stored) return createPlaylist(run);
  library_.playlistExists(*stored, guarded([this, run, stored = *stored](platform::MusicResult<bool> exists) {
    if (const auto* error = std::get_if<MusicRequestError>(&exists)) return finish(run, *error);
    if (!std::get<bool>(exists)) return createPlaylist(run);
    topUpPlaylist(run, stored);
  }));
}

void AppleMusicFavoritesAction::createPlaylist(std::shared_ptr<Run> run) {
  std::vector<std::string> songIDs = uniqueSongIDs(run->match.songIDs);
  // Counted after uniqueSongIDs, so the summary reports the ids actually sent. `present` is 0 for
  // a new playlist.
  const int added = static_cast<int>(songIDs.size());
  library_.createPlaylist(std::string(kFavoritesPlaylistName), std::string(kFavoritesPlaylistDescription),
                          std::move(songIDs),
                          guarded([this, run, added](platform::MusicResult<std::string> created) {
                            if (const auto* error = std::get_if<MusicRequestError>(&created))
                              return finish(run, *error);
                            complete(run, PlaylistSummary{std::get<std::string>(created), true, added, 0,
                                                          run->match.notInCatalog, run->match.skipped});
                          }));
}

void AppleMusicFavoritesAction::topUpPlaylist(std::shared_ptr<Run> run, std::string playlistID) {
  library_.catalogSongIDs(
      playlistID, guarded([this, run, playlistID](platform::MusicResult<std::set<std::string>> present) {
        if (const auto* error = std::get_if<MusicRequestError>(&present)) return finish(run, *error);
        // With 30 matched songs and 12 already in the playlist, 18 are missing: `added` is 18 and
        // `present` is 12. When nothing is missing, no request is sent.
        std::vector<std::string> missing = songsToAdd(run->match.songIDs, std::get<std::set<std::string>>(present));
        const int added = static_cast<int>(missing.size());
        PlaylistSummary summary{playlistID, false, added, static_cast<int>(run->match.songIDs.size()) - added,
                                run->match.notInCatalog, run->match.skipped};
        if (missing.empty()) return complete(run, summary);
        library_.addSongs(playlistID, std::move(missing),
                          guarded([this, run, summary](platform::MusicResult<std::monostate> result) {
                            if (const auto* error = std::get_if<MusicRequestError>(&result))
                              return finish(run, *error);
                            complete(run, summary);
                          }));
      }));
}

void AppleMusicFavoritesAction::complete(std::shared_ptr<Run> run, PlaylistSummary summary) {
  // The id is stored before the playlist is shown, so the next run tops up this playlist instead
  // of creating another one.
  playlistIDs_.storePlaylistID(summary.playlistID);
  AppLog::Category::logFavoritesPlaylistSummary(
      summary.created ? AppLog::PlaylistChange::created : AppLog::PlaylistChange::updated,
      {summary.added, summary.present, summary.notInCatalog, summary.skipped});
  showPlaylist_(summary.playlistID, guarded([this, run, summary](std::optional<std::string> extra) {
    std::optional<std::string> message = summaryMessage(summary);
    // A summary "A" and extra text "B" give "A B". If there is no summary, the extra text stands
    // alone.
    if (extra) message = message ? *message + " " + *extra : *extra;
    finish(run, std::move(message));
  }));
}

void AppleMusicFavoritesAction::finish(const std::shared_ptr<Run>& run, Outcome outcome) {
  // A text outcome may be none, which clears the previous message.
  if (auto* text = std::get_if<std::optional<std::string>>(&outcome)) {
    message_ = std::move(*text);
  } else if (const auto* failure = std::get_if<Failure>(&outcome)) {
    if (const auto* userError = std::get_if<AppleMusicFavoritesError>(failure)) {
      message_ = userError->description();
    } else {
      // Request errors are logged, and the user sees only the retry text. User errors show their
      // own description.
      AppLog::Category::logFavoritesPlaylistFailure(std::get<MusicRequestError>(*failure).description);
      message_ = kRetryText;
    }
  }
  Q_EMIT messageChanged();
  // Cleared before `done` is called, so `done` may start a new run and it is accepted.
  isWorking_ = false;
  Q_EMIT isWorkingChanged(false);
  if (run->done) run->done(message_);
}

}  // namespace tovalune
