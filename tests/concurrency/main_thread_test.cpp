// The MainThread contract, held against the Qt and the manual implementation.

#include "main_thread_drivers.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovalune {
namespace {

using namespace std::chrono_literals;

// Typed fixture: each TYPED_TEST below runs once per driver type, with a fresh Driver owning the
// MainThread under test.
template <class Driver>
class MainThreadTest : public ::testing::Test {
protected:
    // Runs per suite, so the Qt application exists before any QtDriver constructs its
    // QtMainThread.
    static void SetUpTestSuite() { Driver::setUpSuite(); }
    static void TearDownTestSuite() { Driver::tearDownSuite(); }

    MainThread& mainThread() { return driver.mainThread; }

    // Work that should never run is shown not to by the time a later marker has.
    void letTimePassBeyond(std::chrono::milliseconds delay)
    {
        bool markerRan = false;
        // The handle must stay alive while waiting, because destroying a ScheduledTask cancels its
        // work.
        ScheduledTask marker = mainThread().postDelayed(delay, [&] { markerRan = true; });
        ASSERT_TRUE(driver.runUntil([&] { return markerRan; }));
    }

    Driver driver;
};

using Drivers = ::testing::Types<test::ManualDriver, test::QtDriver>;
class DriverNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        // Names the instantiations Manual and Qt in gtest output.
        return std::is_same_v<T, test::QtDriver> ? "Qt" : "Manual";
    }
};
TYPED_TEST_SUITE(MainThreadTest, Drivers, DriverNames);

TYPED_TEST(MainThreadTest, PostedWorkRunsLaterInOrderOnTheMainThread)
{
    std::vector<int> order;
    bool allOnMainThread = true;
    for (int i = 0; i < 3; ++i)
        this->mainThread().post([&, i] {
            order.push_back(i);
            allOnMainThread = allOnMainThread && this->mainThread().isCurrent();
        });
    // Checked right after posting from the main thread itself, where running inline would be
    // possible.
    EXPECT_TRUE(order.empty()) << "post must never run work inline";

    std::atomic<bool> fromWorkerRan = false;
    bool fromWorkerOnMainThread = false;
    std::thread worker([&] {
        // This thread is not the main thread, so the post below crosses threads.
        EXPECT_FALSE(this->mainThread().isCurrent());
        this->mainThread().post([&] {
            fromWorkerOnMainThread = this->mainThread().isCurrent();
            fromWorkerRan = true;
        });
    });
    worker.join();

    // Only the worker's task is awaited; the three posted earlier must have run by then, in order.
    ASSERT_TRUE(this->driver.runUntil([&] { return fromWorkerRan.load(); }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnMainThread);
    EXPECT_TRUE(fromWorkerOnMainThread);
}

TYPED_TEST(MainThreadTest, GuardedAndWeakPostsAreSkippedOnceTheOwnerIsGone)
{
    auto goneGuard = std::make_unique<QObject>();
    QObject liveGuard;
    auto goneOwner = std::make_shared<int>(1);
    auto liveOwner = std::make_shared<int>(2);
    std::vector<std::string> ran;

    // The QObject guards the task: destroying it before the loop runs means the task is skipped.
    this->mainThread().post(goneGuard.get(), [&] { ran.push_back("gone guard"); });
    this->mainThread().post(&liveGuard, [&] { ran.push_back("live guard"); });
    this->mainThread().postWeak(goneOwner, [&](int&) { ran.push_back("gone owner"); });
    // A shared_ptr and an explicit weak_ptr are both accepted; the callback gets a reference to
    // the live value.
    this->mainThread().postWeak(std::weak_ptr<int>(liveOwner), [&](int& value) {
        ran.push_back("live owner " + std::to_string(value));
    });
    goneGuard.reset();
    std::weak_ptr<int> goneWatch = goneOwner;
    goneOwner.reset();
    // Being expired right after reset shows that the queued postWeak holds no strong reference.
    EXPECT_TRUE(goneWatch.expired()) << "waiting work must not keep its owner alive";

    // Waits for two entries; a skipped task that ran anyway would also appear in ran and fail the
    // comparison.
    ASSERT_TRUE(this->driver.runUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"live guard", "live owner 2"}));
}

TYPED_TEST(MainThreadTest, DelayedWorkRunsNoEarlierThanItsDelay)
{
    const auto start = this->mainThread().clock().now();
    // Zero marks not run yet, which relies on clock().now() never reading zero.
    std::chrono::nanoseconds ranAt{0};
    ScheduledTask task = this->mainThread().postDelayed(20ms, [&] { ranAt = this->mainThread().clock().now(); });
    ASSERT_TRUE(this->driver.runUntil([&] { return ranAt.count() != 0; }));
    EXPECT_GE(ranAt - start, 20ms);
}

TYPED_TEST(MainThreadTest, CancelledOrDroppedDelayedWorkNeverRunsAndReleasesItsCaptures)
{
    auto capture = std::make_shared<int>(0);
    bool cancelledRan = false;
    bool droppedRan = false;
    // The callback holds a copy of capture, so use_count shows whether cancelling released it.
    ScheduledTask cancelled = this->mainThread().postDelayed(5ms, [&, capture] { cancelledRan = true; });
    {
        // Leaving this scope destroys the handle, which cancels its work.
        ScheduledTask dropped = this->mainThread().postDelayed(5ms, [&] { droppedRan = true; });
    }
    cancelled.cancel();
    // 1 means cancel() released the callback and its copy of capture at once, not when the due
    // time passed.
    EXPECT_EQ(capture.use_count(), 1);
    ScheduledTask replaced = this->mainThread().postDelayed(5ms, [&] { droppedRan = true; });
    replaced = ScheduledTask(); // assigning over a handle cancels what it held

    // All three were due at 5ms; the 20ms marker proves that time has passed.
    this->letTimePassBeyond(20ms);
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(droppedRan);
}

TYPED_TEST(MainThreadTest, WorkCancelledFromInsideAnotherTaskDueAtTheSameTimeNeverRuns)
{
    ScheduledTask second;
    bool secondRan = false;
    // Both are due in the same round; the first cancels the second after the
    // round has already started.
    ScheduledTask first = this->mainThread().postDelayed(10ms, [&] { second.cancel(); });
    second = this->mainThread().postDelayed(10ms, [&] { secondRan = true; });

    // Posted work cancelling a timer before it is due.
    bool thirdRan = false;
    ScheduledTask third = this->mainThread().postDelayed(10ms, [&] { thirdRan = true; });
    // Posted work runs before the 10ms timer is due, so third is cancelled while it is still
    // waiting.
    this->mainThread().post([&] { third.cancel(); });

    this->letTimePassBeyond(30ms);
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(thirdRan);
}

TYPED_TEST(MainThreadTest, WorkCancelledFromAnotherThreadNeverRuns)
{
    std::atomic<bool> ran = false;
    ScheduledTask task = this->mainThread().postDelayed(20ms, [&] { ran = true; });
    std::thread([&] { task.cancel(); }).join();
    this->letTimePassBeyond(40ms);
    EXPECT_FALSE(ran);
}

TYPED_TEST(MainThreadTest, RepeatingWorkRunsUntilCancelledIncludingByItself)
{
    int outsideCount = 0;
    ScheduledTask outside = this->mainThread().postRepeating(2ms, [&] { ++outsideCount; });
    int selfCount = 0;
    ScheduledTask self;
    self = this->mainThread().postRepeating(2ms, [&] {
        // Cancelling its own handle from inside its callback must stop further repeats, leaving
        // selfCount at exactly 3.
        if (++selfCount == 3)
            self.cancel();
    });

    ASSERT_TRUE(this->driver.runUntil([&] { return outsideCount >= 3 && selfCount >= 3; }));
    outside.cancel();
    // Any run after cancel would raise outsideCount past this value.
    const int countAtCancel = outsideCount;
    this->letTimePassBeyond(20ms);
    EXPECT_EQ(outsideCount, countAtCancel);
    EXPECT_EQ(selfCount, 3);
}

TYPED_TEST(MainThreadTest, TimedWorkMayBeStartedFromAnotherThread)
{
    std::atomic<bool> ran = false;
    bool onMainThread = false;
    ScheduledTask task;
    // The handle is assigned on the other thread, which is joined before the test reads it.
    std::thread([&] {
        task = this->mainThread().postDelayed(5ms, [&] {
            onMainThread = this->mainThread().isCurrent();
            ran = true;
        });
    }).join();
    ASSERT_TRUE(this->driver.runUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onMainThread);
}

} // namespace
} // namespace tovalune
