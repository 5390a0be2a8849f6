/*
 * Turns each notify() call into one desktop notification, posted through a first-in, first-out
 * queue. notify() checks the setting, asks for permission once, copies the entry into a Pending
 * and starts a post only when none is running. startNextPost() takes the oldest item and waits for
 * its artwork when it has a URL. post() then builds the request and hands it to the center, and
 * the center's completion calls finishPost(), which starts the next item. Callbacks hold a
 * QPointer, so a destroyed notifier drops late artwork and completions.
 */
#include "recognition/notifications/track_notifier.h"

#include <QPointer>

#include <utility>

#include "library/log/app_log.h"
#include "library/played_track.h"
#include "platform/settings/user_defaults.h"
#include "recognition/artwork/thumbnail_decoder.h"
#include "recognition/destinations/track_links.h"

namespace tovalune::recognition {

namespace {

// Only the reveal-recording button passes true for foreground.
platform::NotificationAction action(std::string_view identifier, std::string_view title, bool foreground = false)
{
    return platform::NotificationAction{std::string(identifier), std::string(title), foreground};
}

} // namespace

void TrackNotifier::registerCategories(platform::NotificationCenter& center)
{
    // The two shared buttons are built once. The exact and search categories differ only in the
    // first button's title, and the no-links category keeps just the favourite button.
    const auto spotify = action(kSpotifyAction, "Search Spotify");
    const auto favorite = action(kFavoriteAction, "Add to Favorites");
    center.setNotificationCategories({
        {std::string(kExactAppleMusicCategory), {action(kAppleMusicAction, "Open in Apple Music"), spotify, favorite}},
        {std::string(kSearchAppleMusicCategory), {action(kAppleMusicAction, "Search Apple Music"), spotify, favorite}},
        {std::string(kNoServiceLinksCategory), {favorite}},
        {std::string(kRecordingCategory), {action(kRevealRecordingAction, "Show in Folder", true)}},
    });
}

std::optional<std::string> TrackNotifier::trackIdentifier(const platform::NotificationUserInfo& userInfo)
{
    return userInfo.trackIdentifier;
}

void TrackNotifier::authorizationCompletion(bool, const std::optional<std::string>& error, MainThread& mainThread,
                                            std::function<void()> followUp)
{
    if (error) {
        AppLog::Category::notifications().log(AppLog::Level::error,
                                              [&] { return "authorization failed: " + *error; });
    }
    // followUp is posted rather than called, so it never runs inside the center's permission
    // callback.
    if (followUp)
        mainThread.post(std::move(followUp));
}

std::optional<std::string> TrackNotifier::categoryIdentifier(const PlayedTrack& entry,
                                                             const std::optional<std::string>& storefront)
{
    if (!entry.isRecognized() && !entry.hasCatalogIdentifier())
        return std::nullopt;
    // Otherwise the destination for the storefront picks the category: a track gives the exact
    // buttons, a search gives the search buttons, and unavailable leaves the switch for the
    // favourite-only category.
    switch (appleMusicDestination(entry, storefront).kind()) {
    case AppleMusicDestination::Kind::track:
        return std::string(kExactAppleMusicCategory);
    case AppleMusicDestination::Kind::search:
        return std::string(kSearchAppleMusicCategory);
    case AppleMusicDestination::Kind::unavailable:
        break;
    }
    return std::string(kNoServiceLinksCategory);
}

TrackNotifier::TrackNotifier(Services services, QObject* parent)
    : QObject(parent),
      center_(services.center),
      mainThread_(services.mainThread),
      defaults_(std::move(services.defaults)),
      loadArtwork_(std::move(services.loadArtwork)),
      storefront_(std::move(services.storefront)),
      announcePosted_(std::move(services.announcePosted))
{
    // An empty loader in Services falls back to the shared loader. The receiver is passed on so
    // that delivery can be dropped once the notifier is gone.
    if (!loadArtwork_) {
        loadArtwork_ = [](const net::Url& url, const QObject* receiver, ArtworkHandler done) {
            TrackArtworkLoader::shared().artwork(url, receiver, std::move(done));
        };
    }
}

TrackNotifier::~TrackNotifier() = default;

void TrackNotifier::notify(const PlayedTrack& entry)
{
    // Missing defaults or an unset key count as off, so nothing is queued and permission is not
    // asked.
    if (!defaults_ || !defaults_->boolValue(kSettingKey).value_or(false))
        return;
    // Permission is asked at most once per notifier, on the first notification that passes the
    // setting check.
    if (!didRequestAuthorization_) {
        didRequestAuthorization_ = true;
        // The post below does not wait for the answer.
        center_.requestAuthorization([&mainThread = mainThread_](bool granted, const std::optional<std::string>& error) {
            // The callback captures the main thread, not the notifier, and calls the static
            // handler, so the answer never touches the notifier.
            authorizationCompletion(granted, error, mainThread);
        });
    }
    // The entry's fields are stored by value in the Pending. Later changes to the entry therefore
    // do not alter what is shown.
    queue_.push_back(Pending{
        .title = entry.displayTitle(),
        .body = entry.stationName(),
        .identifier = entry.notificationIdentifier(),
        .category = categoryIdentifier(entry, storefront_),
        .artworkURL = entry.artworkURL(),
    });
    // While a post is in flight the new item only waits. finishPost() will reach it, which keeps
    // the order of notify() calls.
    if (!isPosting_)
        startNextPost();
}

void TrackNotifier::startNextPost()
{
    // An empty queue leaves isPosting_ false, so the next notify() starts posting again.
    if (queue_.empty())
        return;
    // The flag is set before any asynchronous step, so notify() calls that arrive while artwork
    // loads only queue.
    isPosting_ = true;
    Pending pending = std::move(queue_.front());
    queue_.pop_front();
    if (!pending.artworkURL) {
        // Posted from a job of its own, as when artwork is awaited, so notify() always returns first.
        mainThread_.post(this, [this, pending = std::move(pending)]() mutable { post(std::move(pending), std::nullopt); });
        return;
    }
    // The URL is copied out before pending is moved into the callback.
    const net::Url url = *pending.artworkURL;
    // The QPointer becomes null when the notifier is destroyed, so artwork that arrives late is
    // dropped.
    const QPointer<TrackNotifier> self(this);
    loadArtwork_(url, this, [self, pending = std::move(pending)](std::optional<DownloadedTrackArtwork> artwork) mutable {
        if (self)
            self->post(std::move(pending), std::move(artwork));
    });
}

void TrackNotifier::post(Pending pending, std::optional<DownloadedTrackArtwork> artwork)
{
    // Every request carries the same identifier, which is how each new notification replaces the
    // one before.
    platform::NotificationRequest request{
        .identifier = std::string(kRequestIdentifier),
        .title = std::move(pending.title),
        .body = std::move(pending.body),
        .categoryIdentifier = std::move(pending.category),
        .userInfo = {.trackIdentifier = std::move(pending.identifier)},
        .image = std::nullopt,
    };
    // Artwork is decoded down to 256 pixels. If decoding fails, the notification is still posted,
    // only without a picture.
    if (artwork) {
        // The pixels travel in the message, so no file is left for the server to read later.
        request.image = downsampledImage(artwork->data, kArtworkPixelSize);
        if (!request.image) {
            AppLog::Category::notifications().logMessage(
                AppLog::Level::debug, "could not create artwork attachment: the artwork is not a readable image");
        }
    }
    const QPointer<TrackNotifier> self(this);
    // The queue advances in this completion, not after add() returns. finishPost() runs on success
    // and on error alike, so a failed post does not hold back later ones.
    center_.add(std::move(request), [self](const std::optional<std::string>& error) {
        if (!self)
            return;
        if (error) {
            AppLog::Category::notifications().log(AppLog::Level::error, [&] { return "could not post: " + *error; });
        } else if (self->announcePosted_) {
            self->announcePosted_();
        }
        self->finishPost();
    });
}

// Only the center's completion calls this, so at most one request is outstanding with the center
// at a time.
void TrackNotifier::finishPost()
{
    isPosting_ = false;
    startNextPost();
}

} // namespace tovalune::recognition
