#include "recognition/artwork/track_artwork_loader.h"

#include "concurrency/clock.h"
#include "concurrency/manual_main_thread.h"
#include "image_loader_test_support.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "qt_test_application.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tovalune::recognition {
namespace {

using test::Awaited;
using test::LoopbackServer;
using test::Response;
using test::asString;
using test::encodedImage;
using test::urlOf;

TEST(TrackArtworkFileExtension, ComesFromTheMimeTypeElseThePath) {
    const struct {
        std::optional<std::string> mimeType;
        const char* url;
        std::optional<std::string> expected;
    } cases[] = {
        {"image/jpeg", "https://a.example/cover", "jpg"},
        {"image/jpg", "https://a.example/cover", "jpg"},
        {"IMAGE/PNG", "https://a.example/cover", "png"},
        {"image/gif", "https://a.example/cover.png", "gif"},
        {"image/webp", "https://a.example/cover", "webp"},
        {"image/heic", "https://a.example/cover", "heic"},
        {"image/heif", "https://a.example/cover", "heif"},
        {"image/svg+xml", "https://a.example/cover.png", "png"},
        {"application/octet-stream", "https://a.example/cover.jpeg", "jpeg"},
        {std::nullopt, "https://a.example/art/Cover.WEBP?size=600", "webp"},
        {std::nullopt, "https://a.example/cover", std::nullopt},
        {"text/html", "https://a.example/cover.html", std::nullopt},
        {"image/jpeg ", "https://a.example/cover", std::nullopt}, // compared whole
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.mimeType.value_or("(none)")) + " " + testCase.url);
        EXPECT_EQ(TrackArtworkLoader::fileExtension(testCase.mimeType, urlOf(testCase.url)), testCase.expected);
    }
}

class TrackArtworkLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureQtApplication(); }

    TrackArtworkLoaderTest() {
        defaults->set(AppLog::kLogLevelKey, std::string("debug"));
        AppLog::configure(defaults, logs);
    }
    ~TrackArtworkLoaderTest() override { AppLog::configure(nullptr, nullptr); }

    std::optional<DownloadedTrackArtwork> artworkOf(TrackArtworkLoader& loader, const std::string& url) {
        Awaited<DownloadedTrackArtwork> answer;
        loader.artwork(urlOf(url), answer.handler());
        return answer.wait();
    }
    std::optional<DownloadedTrackArtwork> artworkOf(const std::string& url) { return artworkOf(loader, url); }

    std::vector<std::string> notificationLogLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : logs->entries()) {
            if (entry.category == "notifications") {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    std::size_t countLines(const std::string& line) const {
        const auto lines = notificationLogLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    const QByteArray cover = encodedImage(Qt::blue, 200, 100, "JPEG");
    ManualMainThread mainThread;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    ManualClock clock;
    test::TempDir cacheDir;
    LoopbackServer server;
    TrackArtworkLoader loader{test::testLoaderOptions(clock)};
};

TEST_F(TrackArtworkLoaderTest, DeliversBodyWithItsExtension) {
    server.route("/cover", Response::fixed(asString(cover), "image/jpeg"));
    const std::string url = server.url("/cover");

    const auto artwork = artworkOf(url);
    ASSERT_TRUE(artwork.has_value());
    EXPECT_EQ(artwork->data, cover);
    EXPECT_EQ(artwork->fileExtension, "jpg");
    EXPECT_EQ(notificationLogLines(),
              std::vector<std::string>{"downloaded artwork bytes=" + std::to_string(cover.size()) + " url=" + url});

    // Kept in memory: no second request.
    EXPECT_EQ(artworkOf(url), artwork);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(TrackArtworkLoaderTest, AcceptsBodiesUpToTheCapWhateverTheyHold) {
    const std::string atCap(TrackArtworkLoader::kMaxArtworkBytes, '\x01');
    server.route("/at-cap.png", Response::fixed(atCap, "application/octet-stream"));
    server.route("/not-an-image", Response::fixed("plain words", "image/png"));

    const auto big = artworkOf(server.url("/at-cap.png"));
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->data.size(), TrackArtworkLoader::kMaxArtworkBytes);
    EXPECT_EQ(big->fileExtension, "png");

    // The bytes are not decoded here; the thumbnail is where they fail, unremembered.
    const auto words = artworkOf(server.url("/not-an-image"));
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(words->data, QByteArray("plain words"));
    EXPECT_EQ(words->fileExtension, "png");
    Awaited<QImage> thumbnail;
    loader.thumbnail(urlOf(server.url("/not-an-image")), 64, thumbnail.handler());
    EXPECT_EQ(thumbnail.wait(), std::nullopt);
    EXPECT_EQ(artworkOf(server.url("/not-an-image")), words);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(TrackArtworkLoaderTest, UnsupportedResponsesAreRefusedWithTheirLogLine) {
    const std::string pastCap(TrackArtworkLoader::kMaxArtworkBytes + 1, '\x01');
    const struct {
        const char* name;
        Response response;
    } cases[] = {
        {"not found", Response::fixed(asString(cover), "image/jpeg").withStatus(404)},
        {"empty body", Response::fixed("", "image/jpeg")},
        {"one byte past the cap", Response::fixed(pastCap, "image/jpeg")},
        {"no MIME type and no path extension", Response::fixed(asString(cover)).withoutHeader("Content-Type")},
        {"HTML", Response::fixed(asString(cover), "text/html")},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string url = server.url("/refused-" + std::to_string(index++));
        server.route(urlOf(url).path(), testCase.response);
        logs->clear();

        EXPECT_EQ(artworkOf(url), std::nullopt);
        EXPECT_EQ(notificationLogLines(), std::vector<std::string>{"artwork response was not a supported image " + url});
    }
}

TEST_F(TrackArtworkLoaderTest, TransportFailureIsLoggedWithItsError) {
    server.route("/reset", Response::resetConnection());
    const std::string url = server.url("/reset");

    EXPECT_EQ(artworkOf(url), std::nullopt);
    const auto lines = notificationLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("could not download artwork " + url + ": ")) << lines[0];
    EXPECT_GT(lines[0].size(), ("could not download artwork " + url + ": ").size());
}

TEST_F(TrackArtworkLoaderTest, NonHttpAddressIsRefusedAndRememberedForTenMinutes) {
    const std::string url = "file:///etc/hosts";
    const std::string line = "ignored non-HTTP artwork URL " + url;

    EXPECT_EQ(artworkOf(url), std::nullopt);
    EXPECT_EQ(artworkOf(url), std::nullopt);
    EXPECT_EQ(countLines(line), 1u); // the second call did not get as far as the download

    clock.advance(DownloadFailureMemory::kRetryDelay);
    EXPECT_EQ(artworkOf(url), std::nullopt);
    EXPECT_EQ(countLines(line), 2u);

    EXPECT_EQ(artworkOf("data:image/png;base64,AAAA"), std::nullopt);
    EXPECT_EQ(countLines("ignored non-HTTP artwork URL data:image/png;base64,AAAA"), 1u);
}

TEST_F(TrackArtworkLoaderTest, FailedAddressIsRefusedForTenMinutesThenTriedAgain) {
    // With a disk cache: the refused response must not come back from it on the retry.
    TrackArtworkLoader cached(test::testLoaderOptions(clock, cacheDir.path() / "TrackArtwork"));
    server.routeSequence("/cover", {Response::fixed(asString(cover), "text/html"),
                                    Response::fixed(asString(cover), "image/jpeg")});
    const std::string url = server.url("/cover");

    EXPECT_EQ(artworkOf(cached, url), std::nullopt);
    clock.advance(std::chrono::seconds(599));
    EXPECT_EQ(artworkOf(cached, url), std::nullopt);
    EXPECT_EQ(server.requestCount(), 1u);

    clock.advance(std::chrono::seconds(1));
    const auto artwork = artworkOf(cached, url);
    ASSERT_TRUE(artwork.has_value());
    EXPECT_EQ(artwork->data, cover);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(TrackArtworkLoaderTest, ConcurrentCallsShareOneDownload) {
    server.route("/cover", Response::fixed(asString(cover), "image/jpeg").withHeadDelay(std::chrono::milliseconds(50)));
    const std::string url = server.url("/cover");

    Awaited<DownloadedTrackArtwork> first;
    Awaited<DownloadedTrackArtwork> second;
    Awaited<QImage> thumbnail;
    loader.artwork(urlOf(url), first.handler());
    loader.artwork(urlOf(url), second.handler());
    loader.thumbnail(urlOf(url), 88, thumbnail.handler());

    ASSERT_TRUE(first.wait().has_value());
    EXPECT_EQ(second.wait(), first.wait());
    ASSERT_TRUE(thumbnail.wait().has_value());
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(countLines("downloaded artwork bytes=" + std::to_string(cover.size()) + " url=" + url), 1u);
}

TEST_F(TrackArtworkLoaderTest, HandlerOfADestroyedReceiverIsSkipped) {
    server.route("/cover", Response::fixed(asString(cover), "image/jpeg"));
    const net::Url url = urlOf(server.url("/cover"));

    Awaited<DownloadedTrackArtwork> dropped;
    Awaited<DownloadedTrackArtwork> kept;
    {
        QObject receiver;
        loader.artwork(url, &receiver, dropped.handler());
    }
    loader.artwork(url, kept.handler());

    EXPECT_TRUE(kept.wait().has_value());
    EXPECT_FALSE(dropped.arrived());
}

TEST_F(TrackArtworkLoaderTest, DiskCacheServesAnotherLoaderWithoutARequest) {
    const auto folder = cacheDir.path() / "Tovalune" / "TrackArtwork";
    server.route("/cover", Response::fixed(asString(cover), "image/jpeg"));
    {
        TrackArtworkLoader first(test::testLoaderOptions(clock, folder));
        EXPECT_TRUE(artworkOf(first, server.url("/cover")).has_value());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    TrackArtworkLoader second(test::testLoaderOptions(clock, folder));
    const auto artwork = artworkOf(second, server.url("/cover"));
    ASSERT_TRUE(artwork.has_value());
    EXPECT_EQ(artwork->data, cover);
    EXPECT_EQ(artwork->fileExtension, "jpg");
    EXPECT_EQ(server.requestCount(), 1u);
}

// A long listen brings a new cover with every song; memory keeps only the last few, and an
// older cover comes back from the disk without asking the server again.
TEST_F(TrackArtworkLoaderTest, CoversOfALongListenStayOnDiskNotInMemory) {
    const auto folder = cacheDir.path() / "Tovalune" / "TrackArtwork";
    TrackArtworkLoader listening(test::testLoaderOptions(clock, folder));
    constexpr int kSongs = 40;
    const std::string largeCover(500'000, 'c');
    server.setFallback([&](const test::CapturedRequest&) { return Response::fixed(largeCover, "image/jpeg"); });
    for (int song = 0; song < kSongs; ++song) {
        ASSERT_TRUE(artworkOf(listening, server.url("/cover/" + std::to_string(song))).has_value()) << song;
    }
    EXPECT_LE(listening.memoryCacheBytes(), 12'000'000) << "20 MB of covers were downloaded";

    const auto first = artworkOf(listening, server.url("/cover/0"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->data.size(), static_cast<qsizetype>(largeCover.size()));
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kSongs));
}

TEST_F(TrackArtworkLoaderTest, TransferStopsOnceTheBodyPassesTheCap) {
    const test::EndlessBody body;
    server.route("/endless.jpg", body.response("image/jpeg"));
    const std::string url = server.url("/endless.jpg");

    EXPECT_EQ(artworkOf(url), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return body.ended(); }));
    EXPECT_TRUE(body.clientLeft());
    EXPECT_LT(body.bytesWritten(), test::EndlessBody::kTotalBytes / 2);
    EXPECT_EQ(countLines("artwork response was not a supported image " + url), 1u);
}

TEST_F(TrackArtworkLoaderTest, ThumbnailFitsTheSizeAndIsCachedUnderItsKey) {
    server.route("/cover", Response::fixed(asString(cover), "image/jpeg"));
    const net::Url url = urlOf(server.url("/cover"));
    EXPECT_EQ(TrackArtworkLoader::thumbnailKey(88, url), "88|" + server.url("/cover"));

    Awaited<QImage> answer;
    loader.thumbnail(url, 88, answer.handler());
    const auto thumbnail = answer.wait();

    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->size(), QSize(88, 44));
    EXPECT_EQ(loader.cachedThumbnail(url, 88), thumbnail);
    EXPECT_EQ(loader.cachedThumbnail(url, 44), std::nullopt);
}

TEST_F(TrackArtworkLoaderTest, UserInfoStaysOutOfTheLog) {
    const std::string url = "ftp://user:secret@127.0.0.1/cover.jpg";
    EXPECT_EQ(artworkOf(url), std::nullopt);
    EXPECT_EQ(notificationLogLines(), std::vector<std::string>{"ignored non-HTTP artwork URL ftp://127.0.0.1/cover.jpg"});
}

} // namespace
} // namespace tovalune::recognition
