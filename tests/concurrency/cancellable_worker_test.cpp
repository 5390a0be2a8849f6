/*
 * Tests that cancelling a CancellableWorker cuts its body's sleeps short, that destroying it
 * cancels and waits for the body even when the body destroys it, and that a cancelled token does
 * not sleep. Worker bodies share their state with the tests through atomics, which waitUntil
 * polls.
 */
#include "concurrency/cancellable_worker.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace tovalune {
namespace {

using namespace std::chrono_literals;

TEST(CancellableWorker, CancelCutsALongSleepShort)
{
    std::atomic<int> wakeUps = 0;
    std::atomic<bool> sleeping = false;
    std::atomic<bool> sawCancelled = false;
    CancellableWorker worker("io.quorvane.Sorrelkin.test.worker", [&](const CancellationToken& token) {
        // A short sleep that is not cut returns true.
        if (token.sleepFor(1ms))
            ++wakeUps;
        // The test cancels only after seeing this flag, so the 1ms sleep has already counted.
        sleeping = true;
        // "Until cancelled": so long that only cancellation ends it.
        while (token.sleepFor(std::chrono::nanoseconds::max()))
            ++wakeUps;
        sawCancelled = token.isCancelled();
    });
    ASSERT_TRUE(test::waitUntil([&] { return sleeping.load(); }));
    EXPECT_FALSE(worker.isCancelled());

    worker.cancel();
    EXPECT_TRUE(worker.isCancelled());
    EXPECT_TRUE(test::waitUntil([&] { return sawCancelled.load(); }));
    // Only the 1ms sleep counted; the cancelled sleep returned false and added nothing.
    EXPECT_EQ(wakeUps, 1);
}

TEST(CancellableWorker, DestructionCancelsAndWaitsForTheBody)
{
    std::atomic<bool> bodyDone = false;
    std::atomic<bool> sleeping = false;
    {
        CancellableWorker worker("io.quorvane.Sorrelkin.test.worker", [&](const CancellationToken& token) {
            sleeping = true;
            // Destruction has to cancel this hour-long sleep, or the closing brace would wait an
            // hour for the body.
            EXPECT_FALSE(token.sleepFor(1h));
            bodyDone = true;
        });
        ASSERT_TRUE(test::waitUntil([&] { return sleeping.load(); }));
    }
    EXPECT_TRUE(bodyDone);
}

TEST(CancellableWorker, MayBeDestroyedByItsOwnBody)
{
    std::unique_ptr<CancellableWorker> worker;
    std::atomic<bool> started = false;
    std::atomic<bool> sawCancelled = false;
    worker = std::make_unique<CancellableWorker>("io.quorvane.Sorrelkin.test.worker",
                                                 [&](const CancellationToken& token) {
                                                     while (!started)
                                                         token.sleepFor(1ms);
                                                     // The body destroys its own worker from the worker's
                                                     // thread; the test passes only if that neither
                                                     // deadlocks nor stops the body from seeing the
                                                     // cancellation.
                                                     worker.reset();
                                                     sawCancelled = token.isCancelled();
                                                 });
    started = true;
    EXPECT_TRUE(test::waitUntil([&] { return sawCancelled.load(); }));
}

TEST(CancellationSource, CancelledTokenDoesNotSleep)
{
    CancellationSource source;
    source.cancel();
    EXPECT_TRUE(source.token().isCancelled());
    EXPECT_FALSE(source.token().sleepFor(1h));
}

} // namespace
} // namespace tovalune
