/*
 * Tests the track notifier against a fake notification center, a hand-driven main thread and an
 * in-memory settings store. The fixture's artwork loader records each requested URL and answers
 * later through a task posted to the main thread, taking the bytes from the `artwork` map. A test
 * calls `notify`, then `runPending` to run the posted work (artwork delivery and the post itself),
 * then `center.answer()` to complete the outstanding request. Completing a post is what lets the
 * next queued post go out, so the order of these three calls decides what each assertion sees.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/captured_log.h"
#include "library/played_track.h"
#include "platform/settings/user_defaults.h"
#include "recognition/notifications/track_notifier.h"
#include "support/fake_notification_center.h"

namespace tovalune::recognition {
namespace {

// Solid blue PNG; the 1200x600 case checks that scaling keeps the 2:1 shape.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class TrackNotifierTest : public ::testing::Test {
protected:
    TrackNotifierTest()
    {
        // A URL missing from `artwork` answers `std::nullopt`, which stands for a failed download.
        notifier = std::make_unique<TrackNotifier>(TrackNotifier::Services{
            .center = center,
            .mainThread = mainThread,
            .defaults = defaults,
            .loadArtwork =
                [this](const net::Url& url, const QObject*, TrackNotifier::ArtworkHandler done) {
                    requestedArtwork.push_back(url.toString());
                    // Artwork arrives later, as from the real loader.
                    mainThread.post([this, url, done = std::move(done)] {
                        const auto found = artwork.find(url.toString());
                        done(found == artwork.end() ? std::nullopt : std::optional(found->second));
                    });
                },
            .storefront = "us",
            .announcePosted = [this] { ++announcements; },
        });
    }

    void enable() { defaults->set(TrackNotifier::kSettingKey, true); }

    // Fills an empty display title and station name, so each test sets only the fields it checks;
    // the station name becomes the body.
    static std::shared_ptr<PlayedTrack> song(PlayedTrack::Fields fields)
    {
        if (fields.displayTitle.empty())
            fields.displayTitle = "Artist - Song";
        if (fields.stationName.empty())
            fields.stationName = "Jazz FM";
        return PlayedTrack::make(std::move(fields));
    }

    // Members are built in declaration order: the log and the settings need `mainThread`, and
    // `notifier` comes last because it refers to `center` and `defaults`, and it is destroyed
    // first.
    ManualMainThread mainThread;
    test::CapturedAppLog log{mainThread};
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    test::FakeNotificationCenter center;
    std::map<std::string, DownloadedTrackArtwork> artwork;
    std::vector<std::string> requestedArtwork;
    int announcements = 0;
    std::unique_ptr<TrackNotifier> notifier;
};

TEST_F(TrackNotifierTest, PostsNothingUnlessTheSettingIsOn)
{
    // Both calls run with the setting off: first never set, then explicitly false. Neither posts
    // nor asks for permission.
    notifier->notify(*song({}));
    defaults->set(TrackNotifier::kSettingKey, false);
    notifier->notify(*song({}));
    mainThread.runPending();
    EXPECT_TRUE(center.requests.empty());
    EXPECT_EQ(center.authorizationRequests, 0);
    EXPECT_FALSE(notifier->didRequestAuthorization());
}

TEST_F(TrackNotifierTest, AsksForPermissionOnceAndPostsWithoutWaitingForTheAnswer)
{
    enable();
    notifier->notify(*song({.displayTitle = "First", .notificationIdentifier = "id-1"}));
    // Permission is requested during `notify` itself, yet the post goes out on `runPending` before
    // any answer.
    EXPECT_EQ(center.authorizationRequests, 1);
    mainThread.runPending();
    ASSERT_EQ(center.requests.size(), 1u);
    const auto& request = center.requests[0];
    // All track posts share this identifier, so each new one replaces the last on screen.
    EXPECT_EQ(request.identifier, "io.quorvane.Sorrelkin.notification.track.current");
    EXPECT_EQ(request.title, "First");
    EXPECT_EQ(request.body, "Jazz FM");
    EXPECT_EQ(request.userInfo, (platform::NotificationUserInfo{.trackIdentifier = "id-1"}));
    EXPECT_EQ(request.categoryIdentifier, std::nullopt);

    center.answer();
    notifier->notify(*song({.displayTitle = "Second"}));
    mainThread.runPending();
    EXPECT_EQ(center.authorizationRequests, 1);
    ASSERT_EQ(center.requests.size(), 2u);
    // A track without a notification identifier sends empty user info.
    EXPECT_EQ(center.requests[1].userInfo, platform::NotificationUserInfo{}) << "no identifier, no user info";
}

struct CategoryCase {
    std::string name;
    PlayedTrack::Fields fields;
    std::optional<std::string> category;
};

TEST_F(TrackNotifierTest, ChoosesTheButtonsByTheSongsLinks)
{
    // Traced cases: a recognised track with a valid streaming link gets the exact-link category;
    // an ISRC, or a link that is not valid, gets the search category; artist and title alone get
    // none.
    const std::vector<CategoryCase> cases{
        {"recognised with a valid Apple Music link",
         {.artist = "Artist", .title = "Song", .source = TrackTitleSource::recognized,
          .appleMusicURL = net::Url::parse("https://music.apple.com/us/album/x/123?i=456")},
         "io.quorvane.Sorrelkin.notification.track.exact-apple-music"},
        {"station metadata with an ISRC, no link",
         {.artist = "Artist", .title = "Song", .isrc = "USRC17607839"},
         "io.quorvane.Sorrelkin.notification.track.search-apple-music"},
        {"recognised with an invalid link",
         {.source = TrackTitleSource::recognized, .appleMusicURL = net::Url::parse("https://example.com/x")},
         "io.quorvane.Sorrelkin.notification.track.search-apple-music"},
        {"station metadata without identifiers", {.artist = "Artist", .title = "Song"}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto entry = song(testCase.fields);
        EXPECT_EQ(TrackNotifier::categoryIdentifier(*entry, "us"), testCase.category) << testCase.name;
    }
    // With no storefront, a blank title and an empty ISRC, the category offers only the favourites
    // button.
    EXPECT_EQ(TrackNotifier::categoryIdentifier(*song({.displayTitle = " ", .isrc = ""}), std::nullopt),
              "io.quorvane.Sorrelkin.notification.track.no-service-links")
        << "nothing to search for";
}

TEST_F(TrackNotifierTest, PostsOneAfterAnotherInCallOrder)
{
    enable();
    notifier->notify(*song({.displayTitle = "First"}));
    notifier->notify(*song({.displayTitle = "Second"}));
    mainThread.runPending();
    // A second post waits until the center answers the first.
    ASSERT_EQ(center.requests.size(), 1u) << "the second waits for the first";
    // Turning the setting off after queueing does not cancel the waiting post.
    defaults->set(TrackNotifier::kSettingKey, false);
    center.answer();
    mainThread.runPending();
    ASSERT_EQ(center.requests.size(), 2u) << "a waiting post still goes out";
    EXPECT_EQ(center.requests[1].title, "Second");
    EXPECT_EQ(center.requests[1].identifier, center.requests[0].identifier) << "the second replaces the first";
}

TEST_F(TrackNotifierTest, SendsArtworkScaledDownAndGoesWithoutWhenItCannotBeUsed)
{
    enable();
    artwork["https://art.example/large.png"] = {pngBytes(1200, 600), "png"};
    artwork["https://art.example/broken.jpg"] = {QByteArray("not an image"), "jpg"};
    // Each round delivers the artwork and posts it with `runPending`, then answers so the next
    // round can post.
    for (const char* url : {"https://art.example/large.png", "https://art.example/missing.png",
                            "https://art.example/broken.jpg"}) {
        notifier->notify(*song({.artworkURL = net::Url::parse(url)}));
        mainThread.runPending();
        center.answer();
    }
    mainThread.runPending();
    ASSERT_EQ(center.requests.size(), 3u);
    ASSERT_TRUE(center.requests[0].image);
    // 1200x600 scaled to fit 256 keeps the 2:1 ratio: 256x128.
    EXPECT_EQ(center.requests[0].image->size(), QSize(256, 128));
    EXPECT_FALSE(center.requests[1].image) << "the download failed";
    EXPECT_FALSE(center.requests[2].image) << "the bytes are no image";
    const auto messages = log.messages();
    // Only the undecodable bytes log this message; a failed download posts without an image and
    // logs nothing.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.starts_with("could not create artwork attachment: "); }),
              1);
}

TEST_F(TrackNotifierTest, LogsARefusedPostAndAnnouncesOnlyShownOnes)
{
    enable();
    notifier->notify(*song({}));
    mainThread.runPending();
    // An error answer is logged with its text and not announced.
    center.answer("The name org.freedesktop.Notifications was not provided");
    EXPECT_EQ(announcements, 0);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "could not post: The name org.freedesktop.Notifications was not provided"),
              messages.end());

    notifier->notify(*song({}));
    mainThread.runPending();
    center.answer();
    EXPECT_EQ(announcements, 1);
}

TEST_F(TrackNotifierTest, RegistersTheFourCategoriesEachTime)
{
    // Registering twice still leaves four categories.
    TrackNotifier::registerCategories(center);
    TrackNotifier::registerCategories(center);
    const auto& categories = center.notificationCategories();
    ASSERT_EQ(categories.size(), 4u);

    std::map<std::string, std::vector<std::string>> titles;
    std::vector<std::string> foreground;
    for (const auto& category : categories) {
        for (const auto& action : category.actions) {
            titles[category.identifier].push_back(action.title);
            if (action.foreground)
                foreground.push_back(action.title);
        }
    }
    EXPECT_EQ(titles["io.quorvane.Sorrelkin.notification.track.exact-apple-music"],
              (std::vector<std::string>{"Open in Apple Music", "Search Spotify", "Add to Favorites"}));
    EXPECT_EQ(titles["io.quorvane.Sorrelkin.notification.track.search-apple-music"],
              (std::vector<std::string>{"Search Apple Music", "Search Spotify", "Add to Favorites"}));
    EXPECT_EQ(titles["io.quorvane.Sorrelkin.notification.track.no-service-links"],
              (std::vector<std::string>{"Add to Favorites"}));
    EXPECT_EQ(titles["io.quorvane.Sorrelkin.notification.recording"], (std::vector<std::string>{"Show in Folder"}));
    EXPECT_EQ(foreground, (std::vector<std::string>{"Show in Folder"}));
    // The exact and search categories share their first action identifier.
    EXPECT_EQ(categories[0].actions[0].identifier, categories[1].actions[0].identifier)
        << "both Apple Music buttons send one action";

    // Track notifications give back their identifier; recording notifications give none.
    EXPECT_EQ(TrackNotifier::trackIdentifier({.trackIdentifier = "id-3"}), "id-3");
    EXPECT_EQ(TrackNotifier::trackIdentifier({.recordingFilename = "a.mp3", .isRecordingNotification = true}),
              std::nullopt);
}

TEST_F(TrackNotifierTest, AuthorizationCompletionLogsAnErrorAndRunsItsFollowUpLater)
{
    bool followedUp = false;
    // A failed authorization logs at once, but the follow-up is posted to the main thread, not run
    // inline.
    TrackNotifier::authorizationCompletion(false, "denied", mainThread, [&] { followedUp = true; });
    EXPECT_FALSE(followedUp);
    mainThread.runPending();
    EXPECT_TRUE(followedUp);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "authorization failed: denied"), messages.end());
}

} // namespace
} // namespace tovalune::recognition
