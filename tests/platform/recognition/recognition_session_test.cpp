/*
 * Tests the recognition session interface through three pieces: the system factory when no service
 * exists, the message a RecognitionError chooses, and the fake factory that other tests use. A
 * session comes from a factory with a pair of handlers. It is fed PCM buffers through
 * matchStreamingBuffer and reports matches or no-matches back through those handlers, and Reports
 * records each call and the thread it ran on. The fake factory answers from a script of steps
 * first and from a reporter function after that. It records every fed buffer, and it delivers
 * either on the feeding thread or on its own queue, which flush drains.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/recognition/recognition_session.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "support/fake_recognition_session.h"

namespace tovalune::platform {
namespace {

PcmBuffer oneSecond() {
    // 16,000 mono samples at 16,000 Hz make exactly one second, so the fake's secondsAfter
    // advances by 1.0 per buffer.
    return PcmBuffer{.sampleRate = 16'000, .channelCount = 1, .samples = std::vector<float>(16'000, 0.25f)};
}

// What the handlers received, in order.
struct Reports {
    std::vector<std::string> titles;  // one entry per match: the first item's title
    std::vector<std::optional<RecognitionError>> noMatches;
    std::vector<std::thread::id> threads;

    RecognitionSessionHandlers handlers() {
        return {
            .onMatch =
                [this](const RecognitionMatch& match) {
                    // Takes the first media item, so every delivered match must carry at least
                    // one; a missing title is recorded as "-".
                    titles.push_back(match.mediaItems.front().title.value_or("-"));
                    threads.push_back(std::this_thread::get_id());
                },
            .onNoMatch =
                [this](const std::optional<RecognitionError>& error) {
                    noMatches.push_back(error);
                    threads.push_back(std::this_thread::get_id());
                },
        };
    }
};

TEST(UnavailableRecognitionService, SaysSoOnceAndDropsTheAudio) {
    const std::unique_ptr<RecognitionSessionFactory> factory = makeSystemRecognitionSessionFactory();
    EXPECT_FALSE(factory->isAvailable());
    EXPECT_EQ(factory->unavailableReason(), "No music recognition service is available on this system");

    Reports reports;
    const auto session = factory->makeSession(reports.handlers());
    for (int i = 0; i < 3; ++i) {
        session->matchStreamingBuffer(oneSecond());
    }
    // Three buffers are fed but only one no-match arrives, and it carries an error marked
    // unavailable.
    ASSERT_EQ(reports.noMatches.size(), 1u);
    ASSERT_TRUE(reports.noMatches.front().has_value());
    EXPECT_TRUE(reports.noMatches.front()->isUnavailable());
    EXPECT_TRUE(reports.titles.empty());
}

TEST(RecognitionError, MessagePrefersRecoverySuggestionThenDebugDescription) {
    RecognitionError error{.domain = "d",
                           .code = 2,
                           .localizedDescription = "described",
                           .recoverySuggestion = std::nullopt,
                           .debugDescription = std::nullopt};
    // With both optional fields empty the message falls back to localizedDescription; each later
    // step fills a field that outranks the one before it.
    EXPECT_EQ(error.message(), "described");
    error.debugDescription = "debug";
    EXPECT_EQ(error.message(), "debug");
    error.recoverySuggestion = "try again";
    EXPECT_EQ(error.message(), "try again");
    // An arbitrary domain and code are not treated as the unavailable error.
    EXPECT_FALSE(error.isUnavailable());
}

TEST(RecognitionSessionHandlers, NoReportAfterDetachEvenFromInsideAHandler) {
    test::FakeRecognitionSessionFactory factory;
    // alive is captured by value, so its use count shows whether the session still holds a copy of
    // the handler.
    auto alive = std::make_shared<int>(0);
    std::shared_ptr<RecognitionSession> session;
    int matches = 0;
    session = factory.makeSession({
        .onMatch =
            [&, alive](const RecognitionMatch&) {
                // Detaching inside onMatch must not destroy the running lambda, because the lines
                // after this one still use its captures.
                session->detachHandlers();
                // The handler and its captures outlive its own detach.
                ++*alive;
                ++matches;
            },
        .onNoMatch = {},
    });
    auto fake = factory.latestSession();
    fake->deliverMatch(test::fakeMatch(test::fakeMediaItem("Artist", "Song", 0.9, 30)));
    // The second delivery finds the handlers detached and calls nothing, so both counters stay at
    // 1.
    fake->deliverMatch(test::fakeMatch(test::fakeMediaItem("Artist", "Song", 0.9, 36)));
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(*alive, 1);
    EXPECT_TRUE(session->handlersDetached());
    EXPECT_EQ(alive.use_count(), 1) << "the handlers are released after the handler returned";
}

TEST(FakeRecognitionService, ScriptedStepsThenReporterPerFedBuffer) {
    test::FakeRecognitionSessionFactory factory;
    // The script is used one step per buffer; the nullopt step gives the first buffer no report at
    // all.
    factory.script({
        std::nullopt,
        test::ScriptedReport{test::fakeMatch(test::fakeMediaItem("A", "First", 0.8, 10))},
        test::ScriptedReport{test::ScriptedNoMatch{}},
    });
    factory.setReporter([](const test::FakeFeed& feed) -> std::optional<test::ScriptedReport> {
        // One report per 2 s of audio fed to the session.
        if (static_cast<int>(feed.secondsAfter) % 2 == 0) {
            return test::fakeMatch(test::fakeMediaItem("B", "Later", 0.7, feed.secondsAfter));
        }
        return std::nullopt;
    });
    Reports reports;
    const auto session = factory.makeSession(reports.handlers());
    for (int i = 0; i < 6; ++i) {
        session->matchStreamingBuffer(oneSecond());
    }
    // Buffers 1 to 3 take the script; of 4 to 6 the reporter answers at 4 s and 6 s.
    EXPECT_EQ(reports.titles, (std::vector<std::string>{"First", "Later", "Later"}));
    EXPECT_EQ(reports.noMatches.size(), 1u);
    const auto feeds = factory.feeds();
    ASSERT_EQ(feeds.size(), 6u);
    // bufferIndex counts from zero, so the sixth buffer is index 5, and secondsAfter is the total
    // audio fed up to and including it.
    EXPECT_EQ(feeds.back().bufferIndex, 5u);
    EXPECT_DOUBLE_EQ(feeds.back().secondsAfter, 6.0);
    EXPECT_EQ(feeds.back().sampleRate, 16'000);
}

TEST(FakeRecognitionService, ReportsOnItsOwnQueue) {
    test::FakeRecognitionSessionFactory factory(test::FakeRecognitionSessionFactory::Delivery::onOwnQueue);
    factory.script({test::ScriptedReport{test::ScriptedNoMatch{}}});
    Reports reports;
    const auto session = factory.makeSession(reports.handlers());
    session->matchStreamingBuffer(oneSecond());
    // flush lets the queue deliver before the recorded threads are checked.
    factory.flush();
    ASSERT_EQ(reports.threads.size(), 1u);
    EXPECT_NE(reports.threads.front(), std::this_thread::get_id());
}

}  // namespace
}  // namespace tovalune::platform
