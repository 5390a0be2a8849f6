// The review prompt: the policy's reasons in order, the tracker's listening days in local
// calendar days, and the request a second after the History window shows.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"
#include "shell/review/review_prompt.h"
#include "support/qt_widgets_application.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using Date = ReviewPromptPolicy::Date;

// A fixed zone makes day boundaries and the spring-forward case independent of the machine running
// the tests.
const QTimeZone kBerlin("Europe/Berlin");

// Turns a wall-clock time in that zone into the policy's Date, through milliseconds since the
// epoch.
Date berlin(int year, int month, int day, int hour, int minute = 0)
{
    const QDateTime local(QDate(year, month, day), QTime(hour, minute), kBerlin);
    return Date(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Each case breaks one condition of the ready state, or none at all; the first breaks two, to show
// that the channel is reported before silence or missing listening days.
TEST(ReviewPromptPolicy, ReasonsInTheirOrder)
{
    const Date now = berlin(2025, 6, 1, 12);
    // Five listening days, first seen 48 hours ago and never asked: this state passes every check,
    // as the "none" case confirms.
    const ReviewPromptPolicy::State ready{
        .listeningDays = 5, .versionFirstSeenAt = now - 48h, .lastRequestedAt = {}, .lastRequestedVersion = {}};
    // Copies the ready state and applies a single change, so each case differs from it in one
    // field.
    auto with = [&](auto change) {
        ReviewPromptPolicy::State state = ready;
        change(state);
        return state;
    };
    struct Case {
        const char* name;
        ReviewPromptPolicy::State state;
        // Defaults for a case: store channel, playing, and no blocking reason.
        DistributionChannel channel = DistributionChannel::appStore;
        bool isPlaying = true;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases = {
        {"TestFlight, before anything else", with([](auto& s) { s.listeningDays = 0; }),
         DistributionChannel::testFlight, false, "not a store copy (TestFlight)"},
        {"website", ready, DistributionChannel::website, true, "not a store copy (Website)"},
        {"development", ready, DistributionChannel::development, true, "not a store copy (Development)"},
        {"silent", with([](auto& s) { s.listeningDays = 0; }), DistributionChannel::appStore, false,
         "nothing is playing"},
        {"four days", with([](auto& s) { s.listeningDays = 4; }), DistributionChannel::appStore, true,
         "4 of 5 listening days"},
        {"asked for this version",
         with([&](auto& s) {
             // Asking for this same version blocks even after 400 days, so it is checked before
             // the 120-day gap.
             s.lastRequestedVersion = "2.0";
             s.lastRequestedAt = now - 400 * 24h;
         }),
         DistributionChannel::appStore, true, "already asked for 2.0"},
        {"119 days ago",
         with([&](auto& s) {
             s.lastRequestedVersion = "1.9";
             // 119 days and 23 hours is still under the gap, while exactly 120 days passes, so the
             // bound is inclusive.
             s.lastRequestedAt = now - 119 * 24h - 23h;
         }),
         DistributionChannel::appStore, true, "asked 119 days ago"},
        {"120 days ago passes",
         with([&](auto& s) {
             s.lastRequestedVersion = "1.9";
             s.lastRequestedAt = now - 120 * 24h;
         }),
         DistributionChannel::appStore, true, std::nullopt},
        {"first launch unknown", with([](auto& s) { s.versionFirstSeenAt.reset(); }), DistributionChannel::appStore,
         true, "first launch of 2.0 not recorded"},
        {"23 hours", with([&](auto& s) { s.versionFirstSeenAt = now - 23h; }), DistributionChannel::appStore, true,
         "2.0 was first launched less than a day ago"},
        {"24 hours", with([&](auto& s) { s.versionFirstSeenAt = now - 24h; }), DistributionChannel::appStore, true,
         std::nullopt},
        {"none", ready, DistributionChannel::appStore, true, std::nullopt},
    };
    for (const Case& policyCase : cases) {
        SCOPED_TRACE(policyCase.name);
        // The current version "2.0" is passed in, and the reasons quote it.
        EXPECT_EQ(ReviewPromptPolicy::blockingReason(policyCase.state, policyCase.channel, policyCase.isPlaying, "2.0",
                                                     now),
                  policyCase.reason);
    }
}

class ReviewPromptTracking : public ::testing::Test {
protected:
    // Every tracking test starts from the same fixed local morning unless it sets its own time.
    ReviewPromptTracking() { clock().setWallTime(berlin(2025, 3, 7, 9)); }

    // The tracker reads the main thread's manual clock, so advancing it moves the tracker's time
    // as well.
    ManualClock& clock() { return mainThread.manualClock(); }
    // Plays for `minutes`, then stops.
    void listen(std::chrono::minutes minutes)
    {
        // The time played is added to the day when playing stops.
        tracker.setPlaying(true);
        clock().advance(minutes);
        tracker.setPlaying(false);
    }
    // state() also counts a span that is still playing, as StateFlushesWhatIsPlayingNow shows.
    std::int64_t listeningDays() { return tracker.state("2.0").listeningDays; }
    std::optional<double> currentDaySeconds() const
    {
        return defaults->doubleValue(ReviewPromptTracker::kCurrentDaySecondsKey);
    }
    std::optional<std::string> currentDay() const { return defaults->stringValue(ReviewPromptTracker::kCurrentDayKey); }

    ManualMainThread mainThread;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    ReviewPromptTracker tracker{defaults, kBerlin, clock()};
};

TEST_F(ReviewPromptTracking, DayKeysAreLocalDatesWithoutLeadingZeros)
{
    // Keys are year-month-day in the tracker's zone without zero padding, so month 3 day 7 ends in
    // "-3-7".
    EXPECT_EQ(tracker.dayKey(berlin(2025, 3, 7, 0, 30)), "2025-3-7");
    // 23:30 UTC on 6 March is already the 7th in Berlin.
    EXPECT_EQ(tracker.dayKey(Date(std::chrono::sys_days(std::chrono::year(2025) / 3 / 6)) + 23h + 30min), "2025-3-7");
    // The last minute of a year still belongs to that year's key.
    EXPECT_EQ(tracker.dayKey(berlin(2024, 12, 31, 23, 59)), "2024-12-31");
}

TEST_F(ReviewPromptTracking, AnEveningAcrossMidnightIsSplitBetweenTheDays)
{
    // Starting 15 minutes before local midnight, 25 minutes gives 15 to one day and 10 (600 s) to
    // the next, and only the new day's total is kept.
    clock().setWallTime(berlin(2025, 3, 7, 23, 45));
    listen(25min);
    EXPECT_EQ(listeningDays(), 0) << "15 and 10 minutes: neither day reaches 20";
    EXPECT_EQ(currentDay(), "2025-3-8");
    EXPECT_EQ(currentDaySeconds(), 600.0);
}

TEST_F(ReviewPromptTracking, ADayCountsOnceWhenItsTotalReachesTwentyMinutes)
{
    // 19 minutes is not enough; 2 more make 21, which reaches 20, so the day counts; another 60
    // still count once, and the total kept is 81 × 60 = 4860 s.
    listen(19min);
    EXPECT_EQ(listeningDays(), 0);
    listen(2min);
    EXPECT_EQ(listeningDays(), 1);
    listen(60min);
    EXPECT_EQ(listeningDays(), 1) << "more listening the same day adds nothing";
    EXPECT_EQ(currentDaySeconds(), 81 * 60.0);
}

TEST_F(ReviewPromptTracking, ANewDayDropsThePreviousTotal)
{
    // 15 minutes on one day and 10 on the next: the earlier total is not carried over, so neither
    // day reaches 20 and 600 s remain.
    listen(15min);
    clock().setWallTime(berlin(2025, 3, 8, 9));
    listen(10min);
    EXPECT_EQ(listeningDays(), 0);
    EXPECT_EQ(currentDay(), "2025-3-8");
    EXPECT_EQ(currentDaySeconds(), 600.0);
}

TEST_F(ReviewPromptTracking, TheSpringForwardDayEndsAtLocalMidnight)
{
    // The last Sunday of March 2024 has 23 hours in Berlin.
    clock().setWallTime(berlin(2024, 3, 31, 0));
    // From local midnight on the 23-hour day, 23 h 30 min fills that day and 30 minutes of the
    // next; both reach 20 minutes, so 2 days, with 1800 s on the new one.
    listen(23h + 30min);
    EXPECT_EQ(listeningDays(), 2);
    EXPECT_EQ(currentDay(), "2024-4-1");
    EXPECT_EQ(currentDaySeconds(), 1800.0);
}

TEST_F(ReviewPromptTracking, StateFlushesWhatIsPlayingNow)
{
    // No stop happens: state() counts the 25 minutes so far, and playingSince moves to now so the
    // same span is not counted twice.
    tracker.setPlaying(true);
    clock().advance(25min);
    EXPECT_EQ(listeningDays(), 1);
    ASSERT_TRUE(tracker.playingSince().has_value());
    EXPECT_EQ(*tracker.playingSince(), clock().wallNow());
}

TEST_F(ReviewPromptTracking, TimeAsleepIsNotListening)
{
    tracker.setPlaying(true);
    clock().advance(10min);
    // About to sleep: what was heard counts, the sleep does not.
    tracker.setPlaying(false);
    // The 8 hours paused add nothing: 10 + 5 = 15 minutes = 900 s, below 20, so no day counts.
    clock().advance(8h);
    tracker.setPlaying(true);
    clock().advance(5min);
    tracker.setPlaying(false);
    EXPECT_EQ(currentDaySeconds(), 15 * 60.0);
    EXPECT_EQ(listeningDays(), 0);
}

TEST_F(ReviewPromptTracking, AVersionsFirstLaunchIsKeptUntilAnotherVersionRuns)
{
    // Noting the same version again keeps its first time; noting a different version restarts it,
    // and the old version then has none.
    const Date first = clock().wallNow();
    tracker.noteVersion("2.0");
    clock().advance(48h);
    tracker.noteVersion("2.0");
    EXPECT_EQ(tracker.state("2.0").versionFirstSeenAt, first);

    tracker.noteVersion("2.1");
    EXPECT_EQ(tracker.state("2.1").versionFirstSeenAt, clock().wallNow());
    EXPECT_EQ(tracker.state("2.0").versionFirstSeenAt, std::nullopt) << "recorded for another version";
}

TEST_F(ReviewPromptTracking, ValuesOfTheWrongTypeReadAsAbsent)
{
    // Every key holds a value of the wrong type (text for dates and days, a number for a date),
    // and each one reads as absent, giving the default State.
    defaults->set(ReviewPromptTracker::kVersionFirstSeenVersionKey, std::string("2.0"));
    defaults->set(ReviewPromptTracker::kVersionFirstSeenAtKey, std::string("2025-03-01T00:00:00Z"));
    defaults->set(ReviewPromptTracker::kLastRequestedAtKey, std::int64_t{1'700'000'000});
    defaults->set(ReviewPromptTracker::kListeningDaysKey, std::string("7"));
    EXPECT_EQ(tracker.state("2.0"), ReviewPromptPolicy::State{});

    // Recording a request writes values of the right types over the bad ones, so they read back.
    tracker.recordRequest("2.0");
    const auto state = tracker.state("2.0");
    EXPECT_EQ(state.lastRequestedAt, clock().wallNow());
    EXPECT_EQ(state.lastRequestedVersion, "2.0");
}

// A store copy of 2.0 whose user has listened enough: the check passes while playing.
class ReviewPromptRequest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    ReviewPromptRequest()
    {
        // Five days and a first launch 72 hours ago pass the policy, leaving only the channel and
        // playing state to decide.
        defaults->set(ReviewPromptTracker::kListeningDaysKey, std::int64_t{5});
        defaults->set(ReviewPromptTracker::kVersionFirstSeenVersionKey, std::string("2.0"));
        defaults->set(ReviewPromptTracker::kVersionFirstSeenAtKey, mainThread.manualClock().wallNow() - 72h);
    }

    std::unique_ptr<ReviewPrompt> makePrompt(DistributionChannel channel)
    {
        // requestReview only records the window, so the tests can see whether the prompt was asked
        // for and on which window.
        return std::make_unique<ReviewPrompt>(ReviewPrompt::Services{
            .mainThread = mainThread,
            .clock = mainThread.manualClock(),
            .defaults = defaults,
            .calendar = kBerlin,
            .buildInfo = AppBuildInfo{.version = "2.0", .build = "20", .sourceRevision = {}, .channel = channel},
            .requestReview = [this](QWidget& window) { prompted.push_back(&window); },
        });
    }

    ManualMainThread mainThread;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory(mainThread);
    std::vector<QWidget*> prompted;
    QWidget history;
};

TEST_F(ReviewPromptRequest, IsRecordedAtOnceAndAskedASecondLater)
{
    auto prompt = makePrompt(DistributionChannel::appStore);
    history.show();
    // The request is recorded at once, with version and time, before the delayed prompt.
    prompt->check(&history, true);
    EXPECT_EQ(defaults->stringValue(ReviewPromptTracker::kLastRequestedVersionKey), "2.0");
    EXPECT_EQ(defaults->dateValue(ReviewPromptTracker::kLastRequestedAtKey), mainThread.manualClock().wallNow());
    // At 999 ms nothing has been asked; at exactly one second the prompt goes to the History
    // window.
    mainThread.advance(999ms);
    EXPECT_TRUE(prompted.empty());
    mainThread.advance(1ms);
    EXPECT_EQ(prompted, std::vector<QWidget*>{&history});

    // The second check is blocked by the request just recorded for 2.0, and its logged reason is
    // captured in the sink.
    auto sink = std::make_shared<platform::MemoryLogSink>();
    AppLog::configure(nullptr, sink);
    prompt->check(&history, true);
    // The sink is removed again so that later tests do not log into it.
    AppLog::configure(nullptr, nullptr);
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"review prompt not requested: already asked for 2.0"});
}

TEST_F(ReviewPromptRequest, AWindowClosedWithinTheSecondGetsNoPrompt)
{
    auto prompt = makePrompt(DistributionChannel::appStore);
    history.show();
    prompt->check(&history, true);
    // Closing the window within the second cancels the prompt, but the request stays recorded.
    history.close();
    mainThread.advance(2s);
    EXPECT_TRUE(prompted.empty());
    EXPECT_EQ(defaults->stringValue(ReviewPromptTracker::kLastRequestedVersionKey), "2.0") << "recorded all the same";
}

TEST_F(ReviewPromptRequest, ATestFlightCopyOnlyLogsWhy)
{
    auto prompt = makePrompt(DistributionChannel::testFlight);
    history.show();
    auto sink = std::make_shared<platform::MemoryLogSink>();
    AppLog::configure(nullptr, sink);
    prompt->check(&history, true);
    // A null window is not checked at all, so only the first check logs and there is exactly one
    // entry.
    prompt->check(nullptr, true);
    AppLog::configure(nullptr, nullptr);
    ASSERT_EQ(sink->entries().size(), 1u) << "no History window: no check";
    EXPECT_EQ(sink->entries()[0].message, "review prompt not requested: not a store copy (TestFlight)");
    EXPECT_EQ(sink->entries()[0].category, "general");
    mainThread.advance(2s);
    EXPECT_TRUE(prompted.empty());
    // A blocked check records no request time.
    EXPECT_FALSE(defaults->contains(ReviewPromptTracker::kLastRequestedAtKey));
}

} // namespace
} // namespace tovalune::test
