#pragma once

// Announces song changes on the desktop: one notification per new or replaced history entry,
// with the song's title, the station's name, the song's artwork when it loads, and the
// buttons that fit the music-service links the song has. Each notification replaces the one
// before; they are posted strictly in the order of the notify() calls. Also owns the button
// categories of all the program's notifications. Main thread only.

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "concurrency/main_thread.h"
#include "net/url.h"
#include "platform/desktop/notification_center.h"
#include "recognition/artwork/track_artwork_loader.h"
#include "recognition/notifications/song_change_notifier.h"

namespace tovalune::platform {
class UserDefaults;
}

namespace tovalune::recognition {

class TrackNotifier final : public QObject, public SongChangeNotifier {
    Q_OBJECT

public:
    using ArtworkHandler = std::function<void(std::optional<DownloadedTrackArtwork>)>;
    // Loads artwork; `receiver` gone by the time it arrives means nobody wants it.
    using ArtworkLoader = std::function<void(const net::Url&, const QObject* receiver, ArtworkHandler)>;

    struct Services {
        // These must outlive the notifier.
        platform::NotificationCenter& center;
        MainThread& mainThread;
        // Where "TrackChangeNotifications" is read.
        std::shared_ptr<platform::UserDefaults> defaults;
        // Empty: the run's shared track-artwork loader.
        ArtworkLoader loadArtwork{};
        // appleMusicStorefront() of the current locale.
        std::optional<std::string> storefront{};
        // Called after each notification shown (UI tests); may be empty.
        std::function<void()> announcePosted{};
    };

    static constexpr std::string_view kSettingKey = "TrackChangeNotifications";
    static constexpr std::string_view kRequestIdentifier = "io.quorvane.Sorrelkin.notification.track.current";

    static constexpr std::string_view kExactAppleMusicCategory =
        "io.quorvane.Sorrelkin.notification.track.exact-apple-music";
    static constexpr std::string_view kSearchAppleMusicCategory =
        "io.quorvane.Sorrelkin.notification.track.search-apple-music";
    static constexpr std::string_view kNoServiceLinksCategory =
        "io.quorvane.Sorrelkin.notification.track.no-service-links";
    static constexpr std::string_view kRecordingCategory = "io.quorvane.Sorrelkin.notification.recording";

    static constexpr std::string_view kAppleMusicAction = "io.quorvane.Sorrelkin.notification.apple-music";
    static constexpr std::string_view kSpotifyAction = "io.quorvane.Sorrelkin.notification.spotify";
    static constexpr std::string_view kFavoriteAction = "io.quorvane.Sorrelkin.notification.favorite";
    static constexpr std::string_view kRevealRecordingAction = "io.quorvane.Sorrelkin.notification.recording.reveal";

    // Large enough for a sharp notification picture; the server gets the pixels in the message.
    static constexpr int kArtworkPixelSize = 256;

    // Sets the four categories (three for songs, one for recordings) on `center`, replacing
    // any set before.
    static void registerCategories(platform::NotificationCenter& center);
    // The history entry a notification was posted for.
    static std::optional<std::string> trackIdentifier(const platform::NotificationUserInfo& userInfo);
    // The end of a permission request: logs an error, then runs `followUp` in a main-thread job.
    static void authorizationCompletion(bool granted, const std::optional<std::string>& error,
                                        MainThread& mainThread, std::function<void()> followUp = {});
    // The buttons of an entry's notification: none for a song that is neither recognised nor
    // carries a catalogue identifier, else by where Apple Music leads.
    static std::optional<std::string> categoryIdentifier(const PlayedTrack& entry,
                                                         const std::optional<std::string>& storefront);

    explicit TrackNotifier(Services services, QObject* parent = nullptr);
    ~TrackNotifier() override;

    void notify(const PlayedTrack& entry) override;

    bool didRequestAuthorization() const { return didRequestAuthorization_; }

private:
    struct Pending {
        std::string title;
        std::string body;
        std::optional<std::string> identifier;
        std::optional<std::string> category;
        std::optional<net::Url> artworkURL;
    };

    void startNextPost();
    void post(Pending pending, std::optional<DownloadedTrackArtwork> artwork);
    void finishPost();

    platform::NotificationCenter& center_;
    MainThread& mainThread_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    ArtworkLoader loadArtwork_;
    std::optional<std::string> storefront_;
    std::function<void()> announcePosted_;
    bool didRequestAuthorization_ = false;
    // Waiting their turn, oldest first; the one being posted is not among them.
    std::deque<Pending> queue_;
    bool isPosting_ = false;
};

} // namespace tovalune::recognition
