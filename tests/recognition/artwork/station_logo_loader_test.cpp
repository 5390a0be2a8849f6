/*
 * Drives StationLogoLoader against a loopback HTTP server and a manual clock to pin down its
 * rules. These cover which responses and schemes it accepts, the body cap, the ten-minute memory
 * of failed addresses, one download shared by concurrent callers, the disk cache and its folder
 * modes, and per-size thumbnails. Each test routes paths on the fixture's server, asks through
 * dataOf or Awaited handlers, and checks both the answer and the server's request count. That
 * count tells a network fetch apart from an answer out of memory or disk.
 */
#include "recognition/artwork/station_logo_loader.h"

#include "concurrency/clock.h"
#include "image_loader_test_support.h"
#include "qt_test_application.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

#include <QObject>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace tovalune::recognition {
namespace {

using test::Awaited;
using test::LoopbackServer;
using test::Response;
using test::asString;
using test::encodedImage;
using test::urlOf;

class StationLogoLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureQtApplication(); }

    // Starts a load and blocks until its handler runs; the loader's empty answer comes back as
    // nullopt. The overload below uses the fixture's loader.
    std::optional<QByteArray> dataOf(StationLogoLoader& loader, const std::string& url) {
        Awaited<QByteArray> answer;
        loader.data(urlOf(url), answer.handler());
        return answer.wait();
    }
    std::optional<QByteArray> dataOf(const std::string& url) { return dataOf(loader, url); }

    const QByteArray logo = encodedImage(Qt::red, 40, 20);
    ManualClock clock;
    test::TempDir cacheDir;
    LoopbackServer server;
    // Declared after clock and server, so it is built after them and destroyed before them.
    StationLogoLoader loader{test::testLoaderOptions(clock)};
};

TEST_F(StationLogoLoaderTest, DeliversLogoBytesAndSendsItsUserAgent) {
    server.route("/logo.png", Response::fixed(asString(logo), "image/png"));

    EXPECT_EQ(dataOf(server.url("/logo.png")), logo);
    ASSERT_EQ(server.requestCount(), 1u);
    // The single request carried the loader's own User-Agent.
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Tovalune");

    // Kept in memory: no second request.
    EXPECT_EQ(dataOf(server.url("/logo.png")), logo);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(StationLogoLoaderTest, BodyOfExactlyTheCapIsAccepted) {
    QByteArray padded = logo;
    // Pads the 40×20 PNG with zero bytes up to kMaxLogoBytes; the assertion below shows the cap is
    // 5,000,000 bytes, so the body sits exactly on it.
    padded.append(StationLogoLoader::kMaxLogoBytes - logo.size(), '\0');
    ASSERT_EQ(padded.size(), 5'000'000);
    server.route("/big.png", Response::fixed(asString(padded), "image/png"));

    const std::optional<QByteArray> data = dataOf(server.url("/big.png"));
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(*data == padded); // not EXPECT_EQ: a failure would print five megabytes
}

TEST_F(StationLogoLoaderTest, RefusedResponsesGiveNothing) {
    QByteArray oversized = logo;
    // logo.size() + (cap + 1 − logo.size()) gives cap + 1 bytes, the smallest body past the cap.
    oversized.append(StationLogoLoader::kMaxLogoBytes + 1 - logo.size(), '\0');
    const struct {
        const char* name;
        Response response;
    } cases[] = {
        {"empty body", Response::fixed("", "image/png")},
        {"one byte past the cap", Response::fixed(asString(oversized), "image/png")},
        {"HTML", Response::fixed(asString(logo), "text/html")},
        {"no MIME type", Response::fixed(asString(logo)).withoutHeader("Content-Type")},
        {"MIME type in other letter case", Response::fixed(asString(logo), "Image/png")},
        {"not found", Response::fixed(asString(logo), "image/png").withStatus(404)},
        {"server error", Response::fixed(asString(logo), "image/png").withStatus(500)},
        {"bytes that are no image", Response::fixed("definitely not a picture", "image/png")},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh path per case keeps one case's remembered failure from refusing the next without
        // a request.
        const std::string path = "/refused-" + std::to_string(index++);
        server.route(path, testCase.response);
        const std::size_t before = server.requestCount();

        EXPECT_EQ(dataOf(server.url(path)), std::nullopt);
        // Exactly one new request per case shows the refusal came from judging the response, not
        // from failure memory.
        EXPECT_EQ(server.requestCount(), before + 1);
    }
}

TEST_F(StationLogoLoaderTest, OnlyHttpAndHttpsAreFetched) {
    server.route("/logo.png", Response::fixed(asString(logo), "image/png"));
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(server.port()) + "/logo.png";

    for (const std::string& url : {"ftp://" + hostAndPath, std::string("file:///etc/hosts"),
                                  std::string("data:image/png;base64,AAAA")}) {
        SCOPED_TRACE(url);
        // Refused every time, without being remembered as a failure.
        EXPECT_EQ(dataOf(url), std::nullopt);
        EXPECT_EQ(dataOf(url), std::nullopt);
    }
    // None of the three schemes reached the server, not even ftp, which names the server's own
    // port.
    EXPECT_EQ(server.requestCount(), 0u);

    // The scheme is matched regardless of letter case, unlike the MIME type in the previous test.
    EXPECT_EQ(dataOf("HTTP://" + hostAndPath), logo);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(StationLogoLoaderTest, FailedAddressIsRefusedForTenMinutesThenTriedAgain) {
    server.routeSequence("/flaky.png", {Response::error(503), Response::fixed(asString(logo), "image/png")});
    const std::string url = server.url("/flaky.png");

    EXPECT_EQ(dataOf(url), std::nullopt);
    clock.advance(std::chrono::seconds(599));
    // 599 seconds after the failure the address is still refused from memory, so the count stays
    // at one.
    EXPECT_EQ(dataOf(url), std::nullopt);
    EXPECT_EQ(server.requestCount(), 1u);

    // At exactly 600 seconds the memory lapses and the second routed response, the logo, is
    // fetched.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(dataOf(url), logo);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(StationLogoLoaderTest, FailureIsDatedFromTheStartOfItsLookUp) {
    // The answer comes after the clock moved on: the ten minutes count from the request.
    server.route("/late.png", [this](const test::CapturedRequest&) {
        // Runs while the request is being served, so the clock is 30 seconds later when the 404
        // arrives.
        clock.advance(std::chrono::seconds(30));
        return Response::error(404);
    });
    const std::string url = server.url("/late.png");
    EXPECT_EQ(dataOf(url), std::nullopt);

    // 30 + 570 = 600 seconds since the request began but only 570 since the answer; a second
    // request shows the failure was dated from the start.
    clock.advance(std::chrono::seconds(570));
    EXPECT_EQ(dataOf(url), std::nullopt);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(StationLogoLoaderTest, ConcurrentCallsShareOneDownload) {
    // The 50 ms head delay keeps the first download open while the second call and the thumbnail
    // request join it.
    server.route("/logo.png", Response::fixed(asString(logo), "image/png").withHeadDelay(std::chrono::milliseconds(50)));
    const net::Url url = urlOf(server.url("/logo.png"));

    Awaited<QByteArray> first;
    Awaited<QByteArray> second;
    Awaited<QImage> thumbnail;
    loader.data(url, first.handler());
    loader.data(url, second.handler());
    loader.thumbnail(url, 16, thumbnail.handler());

    EXPECT_EQ(first.wait(), logo);
    EXPECT_EQ(second.wait(), logo);
    EXPECT_TRUE(thumbnail.wait().has_value());
    // Three callers, one request.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(StationLogoLoaderTest, HandlerOfADestroyedReceiverIsSkipped) {
    server.route("/logo.png", Response::fixed(asString(logo), "image/png"));
    const net::Url url = urlOf(server.url("/logo.png"));

    Awaited<QByteArray> dropped;
    Awaited<QByteArray> kept;
    {
        QObject receiver;
        // Tied to receiver, which is destroyed at the end of this block, before any answer can
        // arrive.
        loader.data(url, &receiver, dropped.handler());
    }
    loader.data(url, kept.handler());

    EXPECT_EQ(kept.wait(), logo);
    // kept received the same download's answer, so the dropped handler would have run by now had
    // it not been skipped.
    EXPECT_FALSE(dropped.arrived());
}

TEST_F(StationLogoLoaderTest, DiskCacheServesAnotherLoaderWithoutARequest) {
    const auto folder = cacheDir.path() / "Tovalune" / "StationLogos";
    server.route("/logo.png", Response::fixed(asString(logo), "image/png"));
    {
        // Scoped so the first loader is destroyed before the second is built on the same folder.
        StationLogoLoader first(test::testLoaderOptions(clock, folder));
        EXPECT_EQ(dataOf(first, server.url("/logo.png")), logo);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    StationLogoLoader second(test::testLoaderOptions(clock, folder));
    EXPECT_EQ(dataOf(second, server.url("/logo.png")), logo);
    // The second loader answered from disk, so the count is still one.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(StationLogoLoaderTest, CacheFoldersAreTheUsersAlone) {
    const auto modeOf = [](const std::filesystem::path& folder) {
        struct stat status {};
        // lstat reports the path itself rather than a symlink's target; masking with 07777 keeps
        // the permission, setuid, setgid and sticky bits and drops the file type.
        EXPECT_EQ(::lstat(folder.c_str(), &status), 0) << folder;
        return status.st_mode & 07777;
    };
    // Under umask 022, plain creation would give 0755, so the 0700 checked below must come from
    // the loader. The old mask is put back at the end.
    const mode_t previousMask = ::umask(022);
    // Made by this run.
    const auto fresh = cacheDir.path() / "fresh" / "Tovalune" / "StationLogos";
    { StationLogoLoader made(test::testLoaderOptions(clock, fresh)); }
    EXPECT_EQ(modeOf(fresh), 0700u);
    // Both the StationLogos folder and its Tovalune parent are restricted.
    EXPECT_EQ(modeOf(fresh.parent_path()), 0700u);
    // Left open by an earlier run.
    const auto earlier = cacheDir.path() / "earlier" / "Tovalune" / "StationLogos";
    // The whole chain is made under umask 022, so the folder above Tovalune is 0755 too, which is
    // the value checked as unchanged below.
    std::filesystem::create_directories(earlier);
    ::chmod(earlier.c_str(), 0755);
    ::chmod(earlier.parent_path().c_str(), 0755);
    { StationLogoLoader tightened(test::testLoaderOptions(clock, earlier)); }
    EXPECT_EQ(modeOf(earlier), 0700u);
    EXPECT_EQ(modeOf(earlier.parent_path()), 0700u);
    // Above the program's own folder, nothing is touched.
    EXPECT_EQ(modeOf(earlier.parent_path().parent_path()), 0755u);
    ::umask(previousMask);
}

TEST_F(StationLogoLoaderTest, RefusedResponseIsNotAnsweredFromTheDiskCacheLater) {
    const auto folder = cacheDir.path() / "logos";
    server.routeSequence("/logo.png", {Response::fixed(asString(logo), "text/html"),
                                       Response::fixed(asString(logo), "image/png")});
    StationLogoLoader cached(test::testLoaderOptions(clock, folder));

    EXPECT_EQ(dataOf(cached, server.url("/logo.png")), std::nullopt);
    // Moving on by kRetryDelay ends the failure memory, so the next call goes to the server again.
    clock.advance(DownloadFailureMemory::kRetryDelay);
    EXPECT_EQ(dataOf(cached, server.url("/logo.png")), logo);
    // Two requests: the refused HTML body was not stored on disk to answer the second call.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(StationLogoLoaderTest, TransferStopsOnceTheBodyPassesTheCap) {
    const test::EndlessBody body;
    server.route("/endless.png", body.response("image/png"));

    EXPECT_EQ(dataOf(server.url("/endless.png")), std::nullopt);
    // Waits for the server side of the endless body to finish before asking how it ended.
    ASSERT_TRUE(test::waitUntil([&] { return body.ended(); }));
    EXPECT_TRUE(body.clientLeft());
    // Less than half the endless body was written, so the loader dropped the connection soon after
    // passing the cap.
    EXPECT_LT(body.bytesWritten(), test::EndlessBody::kTotalBytes / 2);
}

TEST_F(StationLogoLoaderTest, ThumbnailIsMadeOncePerSizeAndAddress) {
    server.route("/logo.png", Response::fixed(asString(logo), "image/png"));
    const net::Url url = urlOf(server.url("/logo.png"));
    // The key is the pixel size, a bar, then the URL text.
    EXPECT_EQ(StationLogoLoader::thumbnailKey(88, url), "88|" + server.url("/logo.png"));
    EXPECT_EQ(loader.cachedThumbnail(url, 16), std::nullopt);

    Awaited<QImage> answer;
    loader.thumbnail(url, 16, answer.handler());
    const std::optional<QImage> thumbnail = answer.wait();

    ASSERT_TRUE(thumbnail.has_value());
    // The 40×20 logo fitted to 16 pixels on its longer side gives 16×8.
    EXPECT_EQ(thumbnail->size(), QSize(16, 8));
    EXPECT_EQ(loader.cachedThumbnail(url, 16), thumbnail);
    // Cached only under the size asked for; 17 has a key of its own.
    EXPECT_EQ(loader.cachedThumbnail(url, 17), std::nullopt);
}

} // namespace
} // namespace tovalune::recognition
